// Writing a PDF through a temporary file that replaces the target when complete.
#include "print/qt/pdf_file.h"

#include <sys/stat.h>

#include <QIODevice>
#include <QPdfWriter>

#include "base/replace_file.h"

namespace vq {
namespace {

// The last bytes written are kept: enough for the PDF's last trailer and startxref.
constexpr std::size_t kKeptEnd = 64 * 1024;

// The PDF engine's output: every byte into the replacement, and a note when one was lost.
class ReplacementDevice : public QIODevice {
public:
    explicit ReplacementDevice(FileReplacement& file) : file_(file) {}
    bool isSequential() const override { return true; }
    bool failed() const { return failed_; }
    std::size_t written() const { return written_; }
    const std::string& end() const { return end_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (failed_ || !file_.write(data, static_cast<std::size_t>(length))) {
            failed_ = true;
            return -1;
        }
        written_ += static_cast<std::size_t>(length);
        end_.append(data, static_cast<std::size_t>(length));
        if (end_.size() > 2 * kKeptEnd) end_.erase(0, end_.size() - kKeptEnd);
        return length;
    }

private:
    FileReplacement& file_;
    bool failed_ = false;
    std::size_t written_ = 0;
    std::string end_;
};

// A regular file or a link may be replaced; a device, FIFO, socket or folder never.
bool MayReplace(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

}  // namespace

PdfFileResult WritePdfFile(const std::string& path, const std::function<bool(QPdfWriter&)>& draw,
                           const PdfFileEnd& finish) {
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
    if (device.failed()) return PdfFileResult::CannotWrite;
    if (finish) {
        std::string more;
        if (device.written() == 0 || !finish(device.end(), device.written(), more)) return PdfFileResult::NotDrawn;
        if (!file.write(more.data(), more.size())) return PdfFileResult::CannotWrite;
    }
    if (!file.commit()) return PdfFileResult::CannotWrite;
    return PdfFileResult::Written;
}

}  // namespace vq
