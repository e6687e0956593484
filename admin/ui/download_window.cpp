// The download window: the download runs on the device session's worker, the progress bar
// follows it, a cancelled dump says how long the VQ still sends, and the timer reports the outcome.
#include "admin/ui/comm_error_report.h"
#include "admin/ui/download_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "admin/download.h"
#include "link/encodings.h"
#include "link/forwarding_link.h"
#include "link/protocol.h"
#include "ui_common/link_sequence.h"
#include "ui_common/modal_window.h"
#include "ui_common/plain_label.h"

namespace vq {

namespace {

// The VQ's own rate, taken until the dump has shown the link's.
constexpr double kVqBytesPerSecond = 1000;
constexpr int kStoppingTickMs = 200;

}  // namespace

// Written by the worker after each block, read by the window's thread.
struct DownloadWindow::Progress {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<long long> startedMs{0};  // steady clock, when the dump was asked for
    std::atomic<long long> lastBlockMs{0};
};

namespace {

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The download's link as the window watches it: the count the VQ answered, and the moment its
// dump was asked for, so that a cancel before the first block knows how much is still to come.
class DumpWatch : public ForwardingLink {
public:
    DumpWatch(Link& link, std::atomic<int>& total, std::atomic<long long>& dumpAskedMs)
        : ForwardingLink(link), total_(total), dumpAskedMs_(dumpAskedMs) {}
    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int timeoutMs) override {
        const std::string_view sent(reinterpret_cast<const char*>(request), request ? requestLength : 0);
        if (sent == "#MO\r") dumpAskedMs_ = NowMs();
        const int r = ForwardingLink::exchange(request, requestLength, reply, replyLength, prefix, prefixLength, timeoutMs);
        int count = 0;
        if (sent == "#MQ\r" && r >= 0 && reply != nullptr && ParseCountReply(reply, 5, count)) total_ = count;
        return r;
    }

private:
    std::atomic<int>& total_;
    std::atomic<long long>& dumpAskedMs_;
};

}  // namespace

DownloadWindow::DownloadWindow(const AdminContext& context, Link& link, QWidget* parent)
    : QDialog(parent), context_(context), link_(link), runner_(*this, context.session) {
    setObjectName(QStringLiteral("DownloadWindow"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(249, 88);
    setWindowTitle(QStringLiteral("wysyłanie do PC"));
    progressBar = new QProgressBar(this);
    progressBar->setGeometry(8, 24, 233, 17);
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    cancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
    cancelButton->setGeometry(87, 52, 75, 25);
    cancelButton->setAutoDefault(false);
    // In the button's place while the VQ still sends: two lines below the bar.
    stoppingLabel = PlainLabel(this);
    stoppingLabel->setObjectName(QStringLiteral("stoppingLabel"));
    stoppingLabel->setGeometry(8, 46, 233, 36);
    stoppingLabel->setWordWrap(true);
    stoppingLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stoppingLabel->hide();
    // Its one button: Enter and Escape both stop the download.
    MakeModalWindow(*this, cancelButton);
    MarkAsSequenceCancel(cancelButton);
    MarkAsSequenceCancel(this);
    connect(cancelButton, &QPushButton::clicked, this, &DownloadWindow::onCancel);
    reportTimer = new QTimer(this);
    reportTimer->setInterval(1000);
    connect(reportTimer, &QTimer::timeout, this, &DownloadWindow::onReportTick);
    reportTimer->start();
    stoppingTimer = new QTimer(this);
    stoppingTimer->setInterval(kStoppingTickMs);
    connect(stoppingTimer, &QTimer::timeout, this, &DownloadWindow::showStopping);
}

void DownloadWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.runAfterShown(*this, [this] { onActivate(); });
}

void DownloadWindow::onActivate() {
    setWindowTitle(ToQString(LookupCaption(context_.captions, "Form5_Send_To_Pc_Caption")));
    cancelButton->setText(ToQString(LookupCaption(context_.captions, "Form8_Cancel_Caption")));
    downloadFinished = false;
    errorCode = DownloadError::None;
    reportTimer->start();

    auto progress = std::make_shared<Progress>();
    progress_ = progress;
    QProgressBar* bar = progressBar;
    const auto onBlock = [this, bar, progress](int done, int total) {
        progress->done = done;
        progress->total = total;
        progress->lastBlockMs = NowMs();
        QMetaObject::invokeMethod(bar, [this, bar, done, total] {
            // While stopping the bar follows the rest of the dump instead.
            if (stopping_) return;
            bar->setMaximum(total);
            bar->setValue(done);
        }, Qt::QueuedConnection);
    };
    const std::string device = context_.link.deviceName();
    auto out = std::make_shared<DownloadOutcome>();
    auto storedCount = std::make_shared<int>(context_.device.storedCount);
    Link& link = link_;
    // Cancel stops the download and drains the dump; the session's own stop (the program ending)
    // abandons it whole.
    const bool started = runner_.startWithEnding(
        [&link, device, onBlock, out, storedCount, progress](std::stop_token stop, std::stop_token ending) {
            DumpWatch watched(link, progress->total, progress->startedMs);
            *out = RunDownload(watched, device, ".", *storedCount, onBlock, stop, ending);
        },
        [this, out, storedCount](bool) {
            context_.device.storedCount = *storedCount;
            downloadEnded(*out);
        });
    if (!started) {
        // Another use holds the link (or there is no VQ): nothing was asked.
        errorCode = DownloadError::CountFailed;
        cancelButton->setEnabled(false);
    }
}

void DownloadWindow::downloadEnded(const DownloadOutcome& out) {
    stoppingTimer->stop();
    stopping_ = false;
    stoppingLabel->hide();
    cancelButton->show();
    cancelButton->setEnabled(false);
    fileName = out.fileName;
    if (out.count > 0) {
        progressBar->setMaximum(out.count);
        progressBar->setValue(out.blocksWritten);
    }
    // An error, the set file's own included, is reported by the timer as a communication error.
    if (out.errorCode != DownloadError::None) {
        errorCode = out.errorCode;
        return;
    }
    showResult(out);
    downloadFinished = true;
}

void DownloadWindow::showResult(const DownloadOutcome& out) {
    // The set lies in the working folder, where the download wrote it.
    const DownloadMessage box = DownloadResultMessage(out, context_.captions, QDir::currentPath().toStdString());
    if (box.text.empty()) return;
    if (!box.offersSet) {
        context_.prompts.show(box.text, box.title, box.icon);
        return;
    }
    auto caption = [this](const char* key, const char16_t* english) {
        const std::u16string text = LookupCaption(context_.captions, std::string_view(key));
        return text.empty() ? std::u16string(english) : text;
    };
    showSetAsked = context_.prompts.offerAction(box.text, box.title, box.icon, caption("Form5_Show_Set_Caption", u"Show"),
                                                caption("Form5_Close_Caption", u"Close"));
}

void DownloadWindow::onReportTick() {
    if (runner_.busy()) return;
    if (errorCode != DownloadError::None) {
        reportTimer->stop();
        ReportCommError(context_, "download", DownloadErrorText(errorCode), errorCode);
        close();
        return;
    }
    if (downloadFinished) close();
}

void DownloadWindow::onCancel() {
    // The download ends at its next exchange; the window then reports what was kept and closes.
    // Inside the dump the VQ sends the rest of it, which nothing can stop: the window says so,
    // with the time it takes, until the rest has been read and dropped.
    if (!runner_.busy() || runner_.stopRequested()) return;
    runner_.requestStop();
    cancelButton->setEnabled(false);
    const int total = progress_ ? progress_->total.load() : 0;
    const int done = progress_ ? progress_->done.load() : 0;
    if (total <= 0 || done >= total) return;
    const long long elapsed = progress_->lastBlockMs.load() - progress_->startedMs.load();
    if (progress_->startedMs.load() == 0) return;  // the dump was not asked for yet: nothing to drain
    bytesPerSecond_ = done > 0 && elapsed > 0 ? done * static_cast<double>(kMemoryBlockSize) * 1000.0 / elapsed
                                               : kVqBytesPerSecond;
    stoppingBytes_ = static_cast<double>(total - done) * kMemoryBlockSize;
    stopping_ = true;
    stoppingClock_.start();
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    cancelButton->hide();
    stoppingLabel->show();
    showStopping();
    stoppingTimer->start();
}

// "Stopping: the VQ is still sending, about N s" with the seconds left of the rest of the dump
// at the link's rate, and the bar through it.
void DownloadWindow::showStopping() {
    if (!stopping_) return;
    const double seconds = stoppingClock_.elapsed() / 1000.0;
    const double total = stoppingBytes_ / bytesPerSecond_;
    const int left = std::max(1, static_cast<int>(std::ceil(total - seconds)));
    progressBar->setValue(std::min(999, static_cast<int>(seconds / total * 1000)));
    stoppingLabel->setText(ToQString(
        WithArguments(LookupCaption(context_.captions, "Form5_Stopping_Caption"), {std::to_string(left)})));
}

void DownloadWindow::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button; the window closes by itself when the download has ended.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        onCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DownloadWindow::closeEvent(QCloseEvent* event) {
    // The title bar's close during the download cancels it; the window closes after it.
    if (runner_.busy()) {
        onCancel();
        runner_.closeWhenIdle();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DownloadWindow::done(int result) {
    reportTimer->stop();
    stoppingTimer->stop();
    QDialog::done(result);
}

}  // namespace vq
