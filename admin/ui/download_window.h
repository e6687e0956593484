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
    int Tag = 0;           // done: the download has finished
    std::string fileName;  // the set file written, empty when none

    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;  // Cancel: stops the download, keeping the results received whole
    QTimer* Timer1 = nullptr;

public slots:
    void FormActivate();
    void Timer1Timer();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    AdminContext context_;
    Link& link_;
    vq::FirstShow firstShow_;
    bool busy_ = false;
    bool closeAsked_ = false;
    std::stop_source cancel_;
};

}  // namespace vq
