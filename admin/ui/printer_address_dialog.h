// PrinterAddressDialog, the printer address window: the address the VQ holds and a new one written with
// "#PMW", read back and shown for a few seconds before the window closes.
#pragma once

#include <QDialog>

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

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;     // the current address
    QLabel* Label3 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;  // the new address, 12 letters or digits, upper case
    QPushButton* Button1 = nullptr;  // set
    QPushButton* Button2 = nullptr;  // cancel

public slots:
    void FormActivate();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();

    SettingsDialog& settings_;
    int showDelayMs_ = 3000;
    vq::FirstShow firstShow_;
    bool busy_ = false;
};

}  // namespace vq
