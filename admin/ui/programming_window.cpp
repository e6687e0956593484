// The programming window: the progress bar and the tick that runs ProgramFirmware off the window
// thread, so the window repaints and the bar moves while the blocks go out.
#include "admin/ui/programming_window.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "admin/download.h"
#include "admin/firmware_programming.h"
#include "base/flag_scope.h"
#include "ui_common/link_sequence.h"
#include "ui_common/modal_window.h"

namespace vq {

ProgrammingWindow::ProgrammingWindow(const AdminContext& context, bool bootLoaderActive, QWidget* parent)
    : QDialog(parent), context_(context), bootLoaderActive_(bootLoaderActive) {
    setFont(QFont("Tahoma", 8));
    setFixedSize(336, 100);
    setWindowTitle(QString::fromUtf8("Programowanie VQ"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(40, 24, 256, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // The programming was asked for in the update dialog and starts by itself: the one button is
    // Cancel, which Enter presses too, and which can stop it only until the VQ is handed to its
    // boot loader (then it is disabled).
    Button1 = new QPushButton(QString::fromUtf8("Anuluj"), this);
    Button1->setGeometry(130, 62, 75, 25);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &ProgrammingWindow::reject);
    MakeModalWindow(*this, Button1);
    MarkAsSequenceCancel(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &ProgrammingWindow::Timer1Timer);
}

void ProgrammingWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { FormActivate(); });
}

void ProgrammingWindow::FormActivate() {
    setWindowTitle(ToQString(LookupCaption(context_.captions, "Form13_VQ_Programming_Caption")));
    Button1->setText(ToQString(LookupCaption(context_.captions, "Form8_Cancel_Caption")));
    errorCode_ = ProgramResult::Ok;
    Timer1->start();
}

void ProgrammingWindow::Timer1Timer() {
    // The programming runs once; its boxes may let further ticks come.
    if (ticked_) return;
    ticked_ = true;
    Timer1->stop();

    const std::optional<ContainerKey> key = ReadContainerKey(kContainerKeyFile);
    ProgrammingHooks hooks;
    hooks.stopTimers = [this] {
        OnUiThread([this] {
            context_.pauseSupervisor();
            Timer1->stop();
        });
    };
    hooks.progressMaximum = [this](int maximum, long) {
        QMetaObject::invokeMethod(ProgressBar1, [bar = ProgressBar1, maximum] {
            bar->setRange(0, maximum);
            bar->setValue(0);
        }, Qt::QueuedConnection);
    };
    hooks.progressStep = [this] {
        QMetaObject::invokeMethod(ProgressBar1, [bar = ProgressBar1] {
            // A step past the maximum (the last, partial block) leaves the bar full.
            bar->setValue(std::min(bar->value() + 1, bar->maximum()));
        }, Qt::QueuedConnection);
    };
    hooks.handedOver = [this] {
        handedOver_ = true;
        QMetaObject::invokeMethod(Button1, [button = Button1] { button->setEnabled(false); }, Qt::QueuedConnection);
    };
    const std::string fileName = context_.device.FirmwareFileName;
    const bool waiting = bootLoaderActive_;
    {
        FlagScope busy(busy_);
        RunLinkSequence(context_.gate, [&](std::stop_token stop) {
            errorCode_ = key ? ProgramFirmware(context_.link, fileName, *key, waiting, hooks, stop) : ProgramResult::BadFile;
        }, cancel_.get_token());
    }
    if (errorCode_ == ProgramResult::Cancelled) {
        // Stopped before the hand-over: the VQ runs its old firmware, nothing to report.
        context_.device.ProgrammingResult = 0;
        accept();
        return;
    }
    context_.device.ProgrammingResult = 1;
    if (errorCode_ != ProgramResult::Ok) {
        context_.link.log("!ERROR! | programming: %s (result %d)\n", ProgramResultText(errorCode_),
                          CodeNumber(errorCode_));
        context_.prompts.show(CommErrorText(context_.captions, errorCode_),
                              LookupCaption(context_.captions, "Form1_Attention_Caption"), MessageIcon::Error);
        // A VQ that never left its firmware is still there: nothing is pending for the
        // supervisor, and the settings dialog stays open.
        context_.device.ProgrammingResult = ProgrammingLeftNormalMode(errorCode_, waiting) ? -1 : 0;
    }
    accept();
}

void ProgrammingWindow::reject() {
    // Before its tick nothing is programmed: the window simply goes.
    if (!ticked_) {
        ticked_ = true;
        Timer1->stop();
        QDialog::reject();
        return;
    }
    if (busy_ && !handedOver_) cancel_.request_stop();
}

void ProgrammingWindow::closeEvent(QCloseEvent* event) {
    if (!ticked_) {
        reject();
        return;
    }
    // The window closes itself once the programming has ended.
    if (busy_ && !handedOver_) cancel_.request_stop();
    event->ignore();
}

}  // namespace vq
