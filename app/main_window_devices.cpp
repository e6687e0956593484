// MainWindow's "Devices..." and "Connect" in the VQ menu, and the offer of the devices window when
// no VQ is known yet. The window works on the working folder's vq_devices.
#include <QMenu>

#include <filesystem>

#include "app/main_window.h"
#include "link/bluez_adapter.h"
#include "link/known_devices.h"
#include "link/ui/devices_window.h"

using vq::ToQString;

namespace {

// The English text where a language file lacks one of these newer keys.
QString CaptionOr(const vq::CaptionTable& captions, const char* key, const char* english) {
    const std::u16string found = vq::LookupCaption(captions, std::string_view(key));
    return found.empty() ? QString::fromUtf8(english) : ToQString(found);
}

}  // namespace

void MainWindow::createDeviceItems() {
    vqMenu->addSeparator();
    devicesAction = vqMenu->addAction(QStringLiteral("Devices..."));
    devicesAction->setObjectName(QStringLiteral("devicesAction"));
    connect(devicesAction, &QAction::triggered, this, &MainWindow::onDevices);
    connectAction = vqMenu->addAction(QStringLiteral("Connect"));
    connectAction->setObjectName(QStringLiteral("connectAction"));
    connect(connectAction, &QAction::triggered, this, &MainWindow::onConnect);
    connectAction->setEnabled(false);
}

void MainWindow::captionDeviceItems() {
    devicesAction->setText(CaptionOr(captions, "Form1_Devices_Menu_Caption", "Devices..."));
    connectAction->setText(CaptionOr(captions, "Form1_Connect_Menu_Caption", "Connect"));
}

void MainWindow::onDevices() {
    std::error_code ec;
    const std::string file = (std::filesystem::current_path(ec) / vq::kKnownDevicesFile).string();
    vq::BluezAdapter bluez;
    vq::DevicesWindow window(file, captions, prompts_, bluez, this);
    showModalAtOffset(window);
}

void MainWindow::onConnect() {
    supervisor_.connectAgain();
    offerDevicesWindow();
}

void MainWindow::offerDevicesWindow() {
    if (device.connected == 1 || !knownListEmpty_) return;
    // The one question of a start with no VQ known; most users take it, so Yes is the default.
    const QString question = CaptionOr(captions, "Form1_Open_Devices_Question",
                                       "No VQ is known yet. Open the devices window to find one?");
    if (prompts_.askYesNoDefaultYes(question.toStdU16String(), text("Form1_Attention_Local_Caption"),
                                    vq::MessageIcon::Question))
        onDevices();
}
