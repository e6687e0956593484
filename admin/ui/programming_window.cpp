// The programming window: the progress bar and the tick that runs ProgramFirmware on the device
// session's worker, so the window repaints and the bar moves while the blocks go out.
#include "admin/ui/comm_error_report.h"
#include "admin/ui/programming_window.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "admin/download.h"
#include "admin/firmware_programming.h"
#include "ui_common/link_sequence.h"
#include "ui_common/modal_window.h"

namespace vq {

ProgrammingWindow::ProgrammingWindow(const AdminContext& context, bool bootLoaderActive, QWidget* parent)
    : QDialog(parent), context_(context), bootLoaderActive_(bootLoaderActive), runner_(*this, context.session) {
    setFont(QFont("Tahoma", 8));
    setFixedSize(336, 100);
    setWindowTitle(QString::fromUtf8("Programowanie VQ"));
    progressBar = new QProgressBar(this);
    progressBar->setGeometry(40, 24, 256, 17);
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    // The programming was asked for in the update dialog and starts by itself: the one button is
    // Cancel, which Enter presses too, and which can stop it only until the VQ is handed to its
    // boot loader (then it is disabled).
    cancelButton = new QPushButton(QString::fromUtf8("Anuluj"), this);
    cancelButton->setGeometry(130, 62, 75, 25);
    connect(cancelButton, &QPushButton::clicked, this, &ProgrammingWindow::reject);
    MakeModalWindow(*this, cancelButton);
    MarkAsSequenceCancel(this);
    programmingTimer = new QTimer(this);
    programmingTimer->setInterval(1000);
    connect(programmingTimer, &QTimer::timeout, this, &ProgrammingWindow::onProgrammingTick);
}

void ProgrammingWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { onActivate(); });
}

void ProgrammingWindow::onActivate() {
    setWindowTitle(ToQString(LookupCaption(context_.captions, "Form13_VQ_Programming_Caption")));
    cancelButton->setText(ToQString(LookupCaption(context_.captions, "Form8_Cancel_Caption")));
    errorCode_ = ProgramResult::Ok;
    programmingTimer->start();
}

void ProgrammingWindow::onProgrammingTick() {
    // The programming runs once; its boxes may let further ticks come.
    if (ticked_) return;
    ticked_ = true;
    programmingTimer->stop();

    const std::optional<ContainerKey> key = ReadContainerKey(kContainerKeyFile);
    ProgrammingHooks hooks;
    hooks.stopTimers = [this] {
        OnUiThread([this] {
            context_.pauseSupervisor();
            programmingTimer->stop();
        });
    };
    hooks.progressMaximum = [this](int maximum, long) {
        QMetaObject::invokeMethod(progressBar, [bar = progressBar, maximum] {
            bar->setRange(0, maximum);
            bar->setValue(0);
        }, Qt::QueuedConnection);
    };
    hooks.progressStep = [this] {
        QMetaObject::invokeMethod(progressBar, [bar = progressBar] {
            // A step past the maximum (the last, partial block) leaves the bar full.
            bar->setValue(std::min(bar->value() + 1, bar->maximum()));
        }, Qt::QueuedConnection);
    };
    hooks.handedOver = [this] {
        handedOver_ = true;
        QMetaObject::invokeMethod(cancelButton, [button = cancelButton] { button->setEnabled(false); },
                                  Qt::QueuedConnection);
    };
    const std::string fileName = context_.device.FirmwareFileName;
    const bool waiting = bootLoaderActive_;
    auto result = std::make_shared<ProgramResult>(ProgramResult::Ok);
    Link& link = context_.link;
    // On the session's worker; the session connects again after it (the supervisor's part).
    const bool started = runner_.start(
        [&link, result, key, fileName, waiting, hooks](std::stop_token stop) {
            *result = key ? ProgramFirmware(link, fileName, *key, waiting, hooks, stop) : ProgramResult::BadFile;
        },
        [this, result, waiting](bool) { programmingEnded(*result, waiting); }, SequenceRunner::Kind::Programming);
    if (!started) programmingEnded(ProgramResult::Cancelled, waiting);
}

void ProgrammingWindow::programmingEnded(ProgramResult result, bool waiting) {
    errorCode_ = result;
    if (errorCode_ == ProgramResult::Cancelled) {
        // Stopped before the hand-over: the VQ runs its old firmware, nothing to report.
        context_.device.ProgrammingResult = 0;
        context_.session.connect([](Link&, std::stop_token) { return true; });
        accept();
        return;
    }
    context_.device.ProgrammingResult = 1;
    if (errorCode_ != ProgramResult::Ok) {
        ReportCommError(context_, "programming", ProgramResultText(errorCode_), errorCode_);
        // A VQ that never left its firmware is still there: nothing is pending for the
        // supervisor, and the settings dialog stays open.
        context_.device.ProgrammingResult = ProgrammingLeftNormalMode(errorCode_, waiting) ? -1 : 0;
    }
    // The VQ never left its firmware: the same link is its link still, and the session is idle
    // with it again at once (the settings dialog goes on with it).
    if (context_.device.ProgrammingResult == 0) context_.session.connect([](Link&, std::stop_token) { return true; });
    accept();
}

void ProgrammingWindow::reject() {
    // Before its tick nothing is programmed: the window simply goes.
    if (!ticked_) {
        ticked_ = true;
        programmingTimer->stop();
        QDialog::reject();
        return;
    }
    if (runner_.busy() && !handedOver_) runner_.requestStop();
}

void ProgrammingWindow::closeEvent(QCloseEvent* event) {
    if (!ticked_) {
        reject();
        return;
    }
    // The window closes itself once the programming has ended.
    if (runner_.busy() && !handedOver_) runner_.requestStop();
    event->ignore();
}

}  // namespace vq
