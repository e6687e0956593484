// The download window: the download runs off the window thread, the progress bar follows it,
// and the timer reports the outcome.
#include "admin/ui/tform5.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>

#include "admin/download.h"
#include "ui_common/link_sequence.h"
#include "app/tform1.h"

namespace vq {

TForm5::TForm5(TForm1& form1, Link& link, QWidget* parent) : QDialog(parent), form1_(form1), link_(link) {
    setObjectName(QStringLiteral("Form5"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(249, 59);
    setWindowTitle(QStringLiteral("wysyłanie do PC"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 24, 233, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm5::Timer1Timer);
    Timer1->start();
}

void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (activated_) return;
    activated_ = true;
    QTimer::singleShot(0, this, &TForm5::FormActivate);
}

void TForm5::FormActivate() {
    setWindowTitle(ToQString(LookupCaption(form1_.captions, "Form5_Send_To_Pc_Caption")));
    Tag = 0;
    errorCode = 0;
    Timer1->start();

    QProgressBar* bar = ProgressBar1;
    const auto progress = [bar](int done, int total) {
        QMetaObject::invokeMethod(bar, [bar, done, total] {
            bar->setMaximum(total);
            bar->setValue(done);
        }, Qt::QueuedConnection);
    };
    const std::string device = form1_.link.deviceName();
    DownloadOutcome out;
    busy_ = true;
    RunLinkSequence(form1_.supervisor(), [&] {
        out = RunDownload(link_, device, ".", form1_.device.storedCount, progress);
    });
    busy_ = false;
    fileName = out.fileName;
    if (out.count > 0) {
        ProgressBar1->setMaximum(out.count);
        ProgressBar1->setValue(out.blocksWritten);
    }
    // An error, the set file's own included, is reported by the timer as a communication error.
    if (out.errorCode != kDownloadOk) {
        errorCode = out.errorCode;
        return;
    }
    ShowDownloadResult(out, form1_.prompts(), form1_.captions);
    Tag = 1;
}

void TForm5::Timer1Timer() {
    if (busy_) return;
    if (errorCode != 0) {
        Timer1->stop();
        form1_.prompts().show(CommErrorText(form1_.captions, errorCode),
                              LookupCaption(form1_.captions, "Form1_Attention_Caption"), MessageIcon::Error);
        close();
        return;
    }
    if (Tag != 0) close();
}

void TForm5::keyPressEvent(QKeyEvent* event) {
    // The window closes by itself when the download has ended.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm5::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm5::done(int result) {
    Timer1->stop();
    QDialog::done(result);
}

}  // namespace vq
