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
#include "ui_common/sequence_runner.h"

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

    // Fields of the dialog. Ready: the VQ was read and no step of the dialog runs (the link check
    // runs then).
    SettingsError ErrorCode = SettingsError::None;
    uint8_t Ready = 0;
    uint32_t SavedCount = 0;
    uint32_t SavedAutoOff = 0;
    uint8_t BootLoaderActive = 0;  // the VQ answered from its boot loader in this activation

    // The firmware version as shown (the update and programming windows read it).
    QString versionText() const;
    Link& link() { return link_; }
    AdminContext& context() { return context_; }
    // The dialog's sequences, one at a time; a window opened from it runs its own through it too.
    SequenceRunner& runner() { return runner_; }
    bool busy() const { return runner_.busy(); }

    // Opens the update dialog; OpenUpdateDialog unless a test replaces it.
    std::function<void(bool bootLoaderActive)> openUpdateDialog;
    // Opens the download and printer address windows; tests may replace them.
    std::function<void()> openDownloadWindow;
    std::function<void()> openPrinterWindow;
    // Opens the update server window ("Update Server..."); tests may replace it.
    std::function<void()> openServerWindow;

    // The VQ's values, shown from the first tick of the link check on.
    QWidget* devicePanel = nullptr;
    QLabel* readingLabel = nullptr;  // "Reading the VQ..." while the values are read
    QLabel* versionCaption = nullptr;
    QLabel* versionLabel = nullptr;  // the firmware version
    QPushButton* checkForUpdateButton = nullptr;
    QPushButton* updateServerButton = nullptr;  // the update server window
    QLabel* printerCaption = nullptr;
    QPushButton* printerSettingsButton = nullptr;  // opens the printer address window
    QLabel* clockCaption = nullptr;
    QLabel* clockLabel = nullptr;  // the VQ's clock
    QPushButton* setClockButton = nullptr;  // the clock from the PC
    QLabel* storedCountCaption = nullptr;
    QLabel* storedCountLabel = nullptr;
    QLabel* maxCountLabel = nullptr;  // "(%3d max.)"
    QPushButton* sendToPcButton = nullptr;  // opens the download window
    QPushButton* deleteButton = nullptr;
    QLabel* autoOffCaption = nullptr;
    QComboBox* autoOffCombo = nullptr;  // switch-off minutes 1..9
    QLabel* minutesCaption = nullptr;  // "[min]"
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* applyButton = nullptr;
    // Checks the link once a second and reports an error that a step left.
    QTimer* linkCheckTimer = nullptr;

    // Each step runs on the device session's worker and returns at once; `then` follows on the
    // window's thread once it has ended (not after a step that was stopped or could not start).
    void ReadDeviceSettings(std::function<void()> then = {});
    void ReadPrinterAddress(std::function<void()> then = {});

public slots:
    void onActivate();
    void onLinkCheckTick();
    void onAutoOffChanged();
    void onSetClock();
    void onSendToPc();
    void onDelete();
    void onApply();
    void onCancel();
    void onOk();
    void onCheckForUpdate();
    void onPrinterSettings();
    void onUpdateServer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // Runs `work` on the session's worker. The work gets a copy of the device values, which the
    // window thread takes back once it has ended; then `then` hears whether it ran to its end
    // (false when Escape or the title bar's close stopped it: its results count for nothing).
    // False when it could not start (another use holds the link).
    bool runSequence(std::function<void(SettingsValues& values, std::stop_token stop)> work,
                     std::function<void(bool ran)> then);
    void settingsRead(const SettingsRead& read, const std::function<void()>& then);
    void activated();
    // Runs a window opened from this dialog; errors wait until it has closed.
    void runChildWindow(const std::function<void()>& open);
    void showReadValues(const SettingsRead& read);
    void selectAutoOff();
    void followDefault();
    void onClosed();

    AdminContext context_;
    Link& link_;
    vq::FirstShow firstShow_;
    SequenceRunner runner_;
    bool closed_ = false;
    bool checking_ = false;  // a link check of the dialog waits for the session
    int childWindows_ = 0;
};

}  // namespace vq
