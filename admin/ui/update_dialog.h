// UpdateDialog, the update dialog: the VQ's current version, the firmware versions on the update
// server, and the download that, on consent, hands the file to the programming window.
#pragma once

#include <QDialog>
#include <QPoint>

#include <functional>

#include <stop_token>
#include <string>

#include "admin/ui/admin_context.h"
#include "ui_common/first_show.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace vq {

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(const AdminContext& context, bool bootLoaderActive, QWidget* parent = nullptr);

    // Where the programming window opens: 500 right of and 320 below this point (the settings
    // dialog's top-left corner).
    void setProgrammingAnchor(QPoint anchor) { programmingAnchor_ = anchor; }
    const std::string& selectedFileName() const { return selectedFileName_; }

    QLabel* currentVersionCaption = nullptr;
    QLabel* availableVersionCaption = nullptr;
    QLabel* currentVersionLabel = nullptr;
    QWidget* availableVersionPanel = nullptr;
    QComboBox* versionCombo = nullptr;  // the server's versions; one may be typed in as well
    QPushButton* downloadInstallButton = nullptr;
    QPushButton* cancelButton = nullptr;
    // The download's bytes received out of the size the server announced; hidden until it runs.
    QLabel* receivedLabel = nullptr;
    QProgressBar* progressBar = nullptr;

    // The item data role that marks the VQ's own version in the list.
    static constexpr int kOwnVersionRole = Qt::UserRole + 1;

public slots:
    void onActivate();
    bool ListUpdates();
    void onDownloadInstall();
    void onCancel();

    // Escape and the title bar close the dialog; while a listing or download runs they stop it
    // first (the dialog closes once it has ended); not while the programming runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::u16string text(const char* key) const;
    void message(const std::u16string& text);
    // The version shown in the edit field: the selected entry, or what was typed over it.
    std::string shownVersion() const;
    // Runs a listing or a download, cancellable by reject().
    void runTransfer(const std::function<void(std::stop_token)>& transfer);
    void showProgress(long received, long total);
    // After the download: the questions before programming; true to program.
    bool confirmProgramming(const std::string& version);

    AdminContext context_;
    bool bootLoaderActive_;
    QPoint programmingAnchor_;
    std::string selectedFileName_;
    vq::FirstShow firstShow_;
    bool busy_ = false;
    bool transferring_ = false;
    std::stop_source stop_;
};

}  // namespace vq
