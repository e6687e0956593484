// PrinterAddressDialog, the printer address window: the address the VQ holds and a new one written with
// "#PMW", read back and shown for a few seconds before the window closes.
#pragma once

#include <QDialog>

#include <string>

#include "admin/device_settings.h"
#include "ui_common/first_show.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vq {

class SettingsDialog;

class PrinterAddressDialog : public QDialog {
    Q_OBJECT
public:
    // Opened from the settings dialog, whose link and read of the address it uses.
    explicit PrinterAddressDialog(SettingsDialog& settings, QWidget* parent = nullptr);

    // How long the new address stays on the screen before the window closes (3 s).
    void setShowDelay(int milliseconds) { showDelayMs_ = milliseconds; }

    QLabel* currentAddressCaption = nullptr;
    QLabel* currentAddressLabel = nullptr;  // the address the VQ holds
    QLabel* newAddressCaption = nullptr;
    QLineEdit* newAddressEdit = nullptr;  // the new address, 12 letters or digits, upper case
    QPushButton* setButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    void onActivate();
    void onSet();
    void onCancel();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The address read by the settings dialog, shown once the window is built.
    void showCurrentAddress();
    // After the write: the address the VQ holds now.
    void addressReadBack(const std::string& address, const std::u16string& title, SettingsError errorBefore);

    SettingsDialog& settings_;
    int showDelayMs_ = 3000;
    vq::FirstShow firstShow_;
    bool closingSoon_ = false;  // the address read back is shown a moment before the window goes
};

}  // namespace vq
