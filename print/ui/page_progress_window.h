// The progress window of a long print run: the work runs on a worker thread while this window
// shows "Page 12 of 82" and a bar, and Cancel asks the work to stop before its next page. The
// window thread stays free the whole time.
#pragma once

#include <QDialog>

#include <atomic>
#include <functional>

#include "lang/caption_table.h"
#include "print/qt/print_document.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vq {

class PageProgressWindow : public QDialog {
    Q_OBJECT
public:
    PageProgressWindow(const CaptionTable& captions, const std::u16string& title, QWidget* parent = nullptr);

    QLabel* pageLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;

    // Runs `work` on a worker thread, this window shown (modal) until it has returned. The
    // progress function `work` gets is to be told before each page; it returns false once Cancel
    // was pressed. `work` must touch nothing the window thread changes meanwhile.
    void run(const std::function<void(const PageProgress& progress)>& work);
    bool cancelled() const { return cancelled_.load(); }
    // The page last told (from 0; -1 before the first) and the page count.
    int page() const { return page_.load(); }
    int count() const { return count_.load(); }

public slots:
    void onCancel();

protected:
    void reject() override;  // Escape and the window's close button cancel

private:
    void showProgress();

    const CaptionTable& captions_;
    std::atomic<int> page_{-1}, count_{0};
    std::atomic<bool> cancelled_{false};
    bool running_ = false;
};

}  // namespace vq
