// Writing a PDF through a temporary file that replaces the target when complete.
#include "print/qt/pdf_file.h"

#include <sys/stat.h>

#include <QIODevice>
#include <QPdfWriter>

#include "base/replace_file.h"

namespace vq {
namespace {

// The PDF engine's output: every byte into the replacement, and a note when one was lost.
class ReplacementDevice : public QIODevice {
public:
    explicit ReplacementDevice(FileReplacement& file) : file_(file) {}
    bool isSequential() const override { return true; }
    bool failed() const { return failed_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (failed_ || !file_.write(data, static_cast<std::size_t>(length))) {
            failed_ = true;
            return -1;
        }
        return length;
    }

private:
    FileReplacement& file_;
    bool failed_ = false;
};

// A regular file or a link may be replaced; a device, FIFO, socket or folder never.
bool MayReplace(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

}  // namespace

PdfFileResult WritePdfFile(const std::string& path, const std::function<bool(QPdfWriter&)>& draw) {
    if (path.empty() || !MayReplace(path)) return PdfFileResult::CannotWrite;
    FileReplacement file(path);
    if (!file.isOpen()) return PdfFileResult::CannotWrite;
    ReplacementDevice device(file);
    if (!device.open(QIODevice::WriteOnly)) return PdfFileResult::CannotWrite;
    bool drawn;
    {
        QPdfWriter writer(&device);
        drawn = draw(writer);
    }
    device.close();
    if (!drawn) return PdfFileResult::NotDrawn;
    if (device.failed() || !file.commit()) return PdfFileResult::CannotWrite;
    return PdfFileResult::Written;
}

}  // namespace vq
