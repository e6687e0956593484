// The download window: the download runs off the window thread, the progress bar follows it,
// and the timer reports the outcome.
#include "admin/ui/comm_error_report.h"
#include "admin/ui/download_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "admin/download.h"
#include "base/flag_scope.h"
#include "ui_common/link_sequence.h"
#include "ui_common/modal_window.h"

namespace vq {

DownloadWindow::DownloadWindow(const AdminContext& context, Link& link, QWidget* parent) : QDialog(parent), context_(context), link_(link) {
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
    // Its one button: Enter and Escape both stop the download.
    MakeModalWindow(*this, cancelButton);
    MarkAsSequenceCancel(cancelButton);
    MarkAsSequenceCancel(this);
    connect(cancelButton, &QPushButton::clicked, this, &DownloadWindow::onCancel);
    reportTimer = new QTimer(this);
    reportTimer->setInterval(1000);
    connect(reportTimer, &QTimer::timeout, this, &DownloadWindow::onReportTick);
    reportTimer->start();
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

    QProgressBar* bar = progressBar;
    const auto progress = [bar](int done, int total) {
        QMetaObject::invokeMethod(bar, [bar, done, total] {
            bar->setMaximum(total);
            bar->setValue(done);
        }, Qt::QueuedConnection);
    };
    const std::string device = context_.link.deviceName();
    DownloadOutcome out;
    int storedCount = context_.device.storedCount;
    {
        FlagScope busy(busy_);
        // Cancel stops the download; the program ending (the sequence's own stop) abandons it whole.
        RunLinkSequence(context_.gate, [&](std::stop_token ending) {
            std::stop_source stop;
            std::stop_callback onCancel(cancel_.get_token(), [&stop] { stop.request_stop(); });
            std::stop_callback onEnding(ending, [&stop] { stop.request_stop(); });
            out = RunDownload(link_, device, ".", storedCount, progress, stop.get_token(), ending);
        });
    }
    cancelButton->setEnabled(false);
    context_.device.storedCount = storedCount;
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
    if (closeAsked_) close();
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
    if (busy_) return;
    if (errorCode != DownloadError::None) {
        reportTimer->stop();
        ReportCommError(context_, "download", DownloadErrorText(errorCode), errorCode);
        close();
        return;
    }
    if (downloadFinished) close();
}

void DownloadWindow::onCancel() {
    // The download ends at its next exchange; the window then reports what was kept and closes
    // (after the VQ has sent the rest of its dump, which nothing can stop).
    if (!busy_) return;
    cancel_.request_stop();
    cancelButton->setEnabled(false);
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
    if (busy_) {
        closeAsked_ = true;
        onCancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DownloadWindow::done(int result) {
    reportTimer->stop();
    QDialog::done(result);
}

}  // namespace vq
