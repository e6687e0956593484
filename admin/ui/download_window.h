// DownloadWindow, the download window: a progress bar while the VQ's results are copied into a new set
// file, the closing messages, and a timer that reports the error code and closes the window.
#pragma once

#include <QDialog>

#include <cstdint>
#include <stop_token>
#include <string>

#include "admin/download.h"
#include "admin/ui/admin_context.h"
#include "link/link.h"
#include "ui_common/first_show.h"

class QProgressBar;
class QPushButton;
class QTimer;

namespace vq {

class DownloadWindow : public QDialog {
    Q_OBJECT
public:
    DownloadWindow(const AdminContext& context, Link& link, QWidget* parent = nullptr);

    DownloadError errorCode = DownloadError::None;
    bool downloadFinished = false;  // the download has ended and its result was shown
    std::string fileName;  // the set file written, empty when none
    // The user chose "Show" in the closing box: the opener shows fileName in the results grid.
    bool showSetAsked = false;

    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;  // stops the download, keeping the results received whole
    QTimer* reportTimer = nullptr;

public slots:
    void onActivate();
    void onReportTick();
    void onCancel();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // The closing box; a whole set is named and offered to be shown.
    void showResult(const DownloadOutcome& out);

    AdminContext context_;
    Link& link_;
    vq::FirstShow firstShow_;
    bool busy_ = false;
    bool closeAsked_ = false;
    std::stop_source cancel_;
};

}  // namespace vq
