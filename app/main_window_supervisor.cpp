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

void MainWindow::onSupervisorTick() {
    const bool first = !supervisor_.firstTickDone();
    supervisor_.tick();
    if (first && supervisor_.firstTickDone()) offerDevicesWindow();
}

vq::OpenResult MainWindow::connectKnownDevice() {
    // Up to minutes for a list of absent VQs: the window goes on meanwhile, and its close stops
    // the attempts.
    vq::OpenResult result = vq::OpenResult::NotFound;
    vq::RunLinkSequence(supervisor_, [&](std::stop_token stop) {
        const vq::KnownDeviceList known = vq::ReadKnownDevices();
        knownListEmpty_ = known.devices.empty();
        for (const std::string& line : known.logLines) link.log("%s", line.c_str());
        result = vq::ConnectFirstKnown(link, known.devices, stop);
    }, stopOnClose_.get_token());
    closeIfAsked();
    return result;
}

bool MainWindow::reconnectAfterRestart(std::string& version) {
    const std::string name = link.deviceName();
    const vq::KnownDeviceList known = vq::ReadKnownDevices();
    const auto entry = std::find_if(known.devices.begin(), known.devices.end(),
                                    [&](const vq::KnownDevice& d) { return vq::SameDeviceName(d.name, name); });
    if (entry == known.devices.end()) return false;
    const vq::KnownDevice device = *entry;
    connectionLabel->setText(ToQString(text("Form1_Connection_Caption")));
    bool back = false;
    vq::RunLinkSequence(supervisor_, [&] { back = vq::ReconnectAfterRestart(link, device, version, restartWaitMs); });
    connectionLabel->clear();
    return back;
}

void MainWindow::runDeviceSettings() {
    if (openDeviceSettings) openDeviceSettings();
}

void MainWindow::clearConnectionLabel() { connectionLabel->clear(); }

void MainWindow::setTitle(const std::u16string& title) { setWindowTitle(ToQString(title)); }

void MainWindow::enableMenus(bool withVq) {
    // The VQ menu stays open in local work for its devices window and Connect; what needs the VQ
    // is closed then.
    vqMenu->menuAction()->setEnabled(true);
    for (QAction* item : {vqResultsMenu->menuAction(), deviceSettingsAction, switchOffAction}) item->setEnabled(withVq);
    livePreviewAction->setEnabled(false);
    connectAction->setEnabled(!withVq);
    devicesAction->setEnabled(true);
    if (withVq) {
        downloadAction->setEnabled(true);
        deleteMemoryAction->setEnabled(true);
        // The preview keeps its menu item disabled until "Wyjście".
        livePreviewAction->setEnabled(!livePreviewOnScreen());
    }
    enableArchiveMenus(withVq);
    criteriaAction->setEnabled(true);
    helpMenu->menuAction()->setEnabled(true);
    languageAction->setEnabled(true);
}

void MainWindow::enableStoredCountItems(bool enabled) {
    downloadAction->setEnabled(enabled);
    deleteMemoryAction->setEnabled(enabled);
}

void MainWindow::stopSupervisor() { supervisorTimer->stop(); }

void MainWindow::startSupervisor() { supervisorTimer->start(); }

void MainWindow::hidePreviewHint() { previewHintLabel->hide(); }

void MainWindow::onSwitchOff() {
    static const uint8_t kSwitchOff[] = {'A', 'T', '+', 'R', 'S', 'T', '\r'};
    link.exchange(kSwitchOff, sizeof kSwitchOff, nullptr, 0, nullptr, 0, 0);
}

void MainWindow::onDeleteMemory() {
    deleteDeviceMemory(link);
    enableStoredCountItems(device.storedCount != 0);
}
