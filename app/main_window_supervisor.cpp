// MainWindow's side of the connection supervisor: the start-up delay, the supervisor tick, the
// controls the supervisor switches, and the VQ menu commands.
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <algorithm>

#include "admin/reconnect.h"
#include "ui_common/link_sequence.h"
#include "app/main_window.h"
#include "link/known_devices.h"

using vq::ToQString;

void MainWindow::onStartupDelayTick() {
    // Ticks that come while a start-up message box is open count for nothing: the delay starts
    // once the window is ready, and a failed start-up never connects.
    if (startupResult_ != StartupResult::Ready) return;
    ++startupDelayTicks_;
    if (startupDelayTicks_ == 1) {
        setWindowTitle(ToQString(vq::kProgramTitle));
        return;
    }
    supervisorTimer->start();
    startupDelayTimer->stop();
}

void MainWindow::onSupervisorTick() { supervisor_.tick(); }

vq::OpenResult MainWindow::connectKnownDevice(std::stop_token stop) {
    // On the session's worker, up to minutes for a list of absent VQs: the window goes on
    // meanwhile, and its close stops the attempts.
    const vq::KnownDeviceList known = vq::ReadKnownDevices();
    knownListEmpty_ = known.devices.empty();
    for (const std::string& line : known.logLines) link.log("%s", line.c_str());
    return vq::ConnectFirstKnown(link, known.devices, stop);
}

bool MainWindow::reconnectAfterRestart(std::string& version, std::stop_token stop) {
    // On the session's worker: the link is the worker's alone while the session reconnects.
    const std::string name = link.deviceName();
    const vq::KnownDeviceList known = vq::ReadKnownDevices();
    const auto entry = std::find_if(known.devices.begin(), known.devices.end(),
                                    [&](const vq::KnownDevice& d) { return vq::SameDeviceName(d.name, name); });
    if (entry == known.devices.end()) return false;
    vq::LinkStopScope stopping(link, stop);
    return vq::ReconnectAfterRestart(link, *entry, version, restartWaitMs);
}

void MainWindow::showConnectionLabel() { connectionLabel->setText(ToQString(text("Form1_Connection_Caption"))); }

void MainWindow::connectionStepEnded(bool first) {
    if (first) offerDevicesWindow();
}

void MainWindow::runDeviceSettings() {
    if (openDeviceSettings) openDeviceSettings();
}

void MainWindow::clearConnectionLabel() { connectionLabel->clear(); }

void MainWindow::setTitle(const std::u16string& title) { setWindowTitle(ToQString(title)); }

void MainWindow::applyEnabledCommands() {
    using C = vq::UserCommand;
    // Until the first connection step has ended the window is starting: nothing is offered.
    const vq::UserCommands on = supervisor_.started() ? session_->enabledCommands(device.storedCount != 0)
                                                      : vq::UserCommands{};
    const std::pair<QAction*, C> items[] = {
        {vqMenu->menuAction(), C::VqMenu},
        {connectAction, C::ConnectToVq},
        {devicesAction, C::VqDevices},
        {deviceSettingsAction, C::DeviceSettings},
        {vqResultsMenu->menuAction(), C::ResultsMenu},
        {downloadAction, C::SendToPc},
        {deleteMemoryAction, C::DeleteMemory},
        {livePreviewAction, C::LivePreview},
        {switchOffAction, C::SwitchVqOff},
        {pcMenu->menuAction(), C::PcMenu},
        {criteriaAction, C::Criteria},
        {languageAction, C::Language},
        {helpMenu->menuAction(), C::Help},
        {helpIndexAction, C::Help},
        {aboutAction, C::About},
        {saveDiagnosticLogAction, C::SaveDiagnosticLog},
    };
    for (const auto& [item, command] : items) item->setEnabled(on.has(command));
    // The results panel's "Exit" ends the preview while it is on the screen; otherwise it closes
    // the shown set, which touches no link.
    if (livePreviewOnScreen()) exitButton->setEnabled(on.has(C::ExitLivePreview));
    else exitButton->setEnabled(true);
    // Inside the PC menu: the archive's items follow the shown set and the preview.
    enableArchiveItems();
}

void MainWindow::stopSupervisor() { supervisorTimer->stop(); }

void MainWindow::startSupervisor() { supervisorTimer->start(); }

void MainWindow::hidePreviewHint() { previewHintLabel->hide(); }

void MainWindow::onSwitchOff() {
    // "AT+RST\r" once, on the session's worker; the supervisor notices the silence later.
    if (!session_->enabledCommands().has(vq::UserCommand::SwitchVqOff)) return;
    session_->switchOff();
}

void MainWindow::onDeleteMemory() {
    if (!session_->enabledCommands().has(vq::UserCommand::DeleteMemory)) return;
    deleteDeviceMemory(link);
}
