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
    VQ->addSeparator();
    Devices1 = VQ->addAction(QStringLiteral("Devices..."));
    Devices1->setObjectName(QStringLiteral("Devices1"));
    connect(Devices1, &QAction::triggered, this, &MainWindow::Devices1Click);
    Connect1 = VQ->addAction(QStringLiteral("Connect"));
    Connect1->setObjectName(QStringLiteral("Connect1"));
    connect(Connect1, &QAction::triggered, this, &MainWindow::Connect1Click);
    Connect1->setEnabled(false);
}

void MainWindow::captionDeviceItems() {
    Devices1->setText(CaptionOr(captions, "Form1_Devices_Menu_Caption", "Devices..."));
    Connect1->setText(CaptionOr(captions, "Form1_Connect_Menu_Caption", "Connect"));
}

void MainWindow::Devices1Click() {
    std::error_code ec;
    const std::string file = (std::filesystem::current_path(ec) / vq::kKnownDevicesFile).string();
    vq::BluezAdapter bluez;
    vq::DevicesWindow window(file, captions, prompts_, bluez, this);
    showModalAtOffset(window);
}

void MainWindow::Connect1Click() { supervisor_.connectAgain(); }

void MainWindow::offerDevicesWindow() {
    if (device.connected == 1 || !knownListEmpty_) return;
    const QString question = CaptionOr(captions, "Form1_Open_Devices_Question",
                                       "No VQ is known yet. Open the devices window now, to find and pair a VQ "
                                       "or add one by its address?");
    if (prompts_.askYesNo(question.toStdU16String(), text("Form1_Attention_Local_Caption"), vq::MessageIcon::Question))
        Devices1Click();
}
