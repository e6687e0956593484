// SettingsDialog, the device settings dialog: the VQ's version, clock, stored count and switch-off time;
// the clock set from the PC, Apply / Cancel / OK, the download and delete, the printer address
// window, the update dialog and the hand-over of a VQ waiting in its boot loader.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <stop_token>

#include "admin/device_settings.h"
#include "admin/ui/admin_context.h"
#include "link/link.h"
#include "ui_common/first_show.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace vq {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Talks to the VQ through `link` (the main window's link, or a test's wrapper of it).
    SettingsDialog(const AdminContext& context, Link& link, QWidget* parent = nullptr);

    // Fields of the dialog.
    SettingsError ErrorCode = SettingsError::None;
    uint8_t Ready = 0;
    uint32_t SavedCount = 0;
    uint32_t SavedAutoOff = 0;
    uint8_t BootLoaderActive = 0;  // the VQ answered from its boot loader in this activation

    // The firmware version as shown (the update and programming windows read it).
    QString versionText() const;
    Link& link() { return link_; }
    AdminContext& context() { return context_; }

    // Opens the update dialog; OpenUpdateDialog unless a test replaces it.
    std::function<void(bool bootLoaderActive)> openUpdateDialog;
    // Opens the download and printer address windows; tests may replace them.
    std::function<void()> openDownloadWindow;
    std::function<void()> openPrinterWindow;

    QWidget* Panel1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;   // firmware version
    QPushButton* Button8 = nullptr;  // check for update
    QLabel* Label8 = nullptr;
    QPushButton* Button9 = nullptr;  // printer settings
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;   // device clock
    QPushButton* Button1 = nullptr;  // set from PC
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;   // stored count
    QLabel* Label22 = nullptr;  // "(%3d max.)"
    QPushButton* Button2 = nullptr;  // send to PC
    QPushButton* Button3 = nullptr;  // delete
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // switch-off minutes 1..9
    QLabel* Label21 = nullptr;
    QPushButton* Button6 = nullptr;  // OK
    QPushButton* Button5 = nullptr;  // Cancel
    QPushButton* Button4 = nullptr;  // Apply
    QTimer* Timer1 = nullptr;

    void ReadDeviceSettings();
    void ReadPrinterAddress();

public slots:
    void FormActivate();
    void Timer1Timer();
    void ComboBox1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button8Click();
    void Button9Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // Runs `work` off the window thread while the window's event loop goes on. The work gets a
    // copy of the device values, which the window thread takes back once it has ended. False when
    // Escape or the title bar's close stopped it: its results then count for nothing.
    bool runSequence(const std::function<void(SettingsValues& values, std::stop_token stop)>& work);
    // Runs a window opened from this dialog; errors wait until it has closed.
    void runChildWindow(const std::function<void()>& open);
    void showReadValues(const SettingsRead& read);
    void selectAutoOff();
    void followDefault();
    void FormClose();

    AdminContext context_;
    Link& link_;
    vq::FirstShow firstShow_;
    bool closed_ = false;
    bool busy_ = false;
    bool closeAsked_ = false;
    int childWindows_ = 0;
    std::stop_source cancel_;
};

}  // namespace vq
