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

void MainWindow::Timer3Timer() {
    // Ticks that come while a start-up message box is open count for nothing: the delay starts
    // once the window is ready, and a failed start-up never connects.
    if (startupResult_ != StartupResult::Ready) return;
    ++timer3Ticks_;
    if (timer3Ticks_ == 1) {
        setWindowTitle(ToQString(vq::kProgramTitle));
        return;
    }
    Timer1->start();
    Timer3->stop();
}

void MainWindow::Timer1Timer() {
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
    Label1->setText(ToQString(text("Form1_Connection_Caption")));
    bool back = false;
    vq::RunLinkSequence(supervisor_, [&] { back = vq::ReconnectAfterRestart(link, device, version, restartWaitMs); });
    Label1->clear();
    return back;
}

void MainWindow::runDeviceSettings() {
    if (openDeviceSettings) openDeviceSettings();
}

void MainWindow::clearConnectionLabel() { Label1->clear(); }

void MainWindow::setTitle(const std::u16string& title) { setWindowTitle(ToQString(title)); }

void MainWindow::enableMenus(bool withVq) {
    // The VQ menu stays open in local work for its devices window and Connect; what needs the VQ
    // is closed then.
    VQ->menuAction()->setEnabled(true);
    for (QAction* item : {Stateout1->menuAction(), ustawienia2, wyczPT1}) item->setEnabled(withVq);
    Monitor1->setEnabled(false);
    Connect1->setEnabled(!withVq);
    Devices1->setEnabled(true);
    if (withVq) {
        pobierz1->setEnabled(true);
        skasuj1->setEnabled(true);
        // The preview keeps its menu item disabled until "Wyjście".
        Monitor1->setEnabled(!livePreviewOnScreen());
    }
    PC->menuAction()->setEnabled(!withVq);
    kryteria1->setEnabled(true);
    Pomoc1->menuAction()->setEnabled(true);
    Jzyk2->setEnabled(true);
}

void MainWindow::enableStoredCountItems(bool enabled) {
    pobierz1->setEnabled(enabled);
    skasuj1->setEnabled(enabled);
}

void MainWindow::stopSupervisor() { Timer1->stop(); }

void MainWindow::startSupervisor() { Timer1->start(); }

void MainWindow::hidePreviewHint() { Label7->hide(); }

void MainWindow::wyczPT1Click() {
    static const uint8_t kSwitchOff[] = {'A', 'T', '+', 'R', 'S', 'T', '\r'};
    link.exchange(kSwitchOff, sizeof kSwitchOff, nullptr, 0, nullptr, 0, 0);
}

void MainWindow::skasuj1Click() {
    DeleteDeviceMemory(link);
    enableStoredCountItems(device.storedCount != 0);
}
