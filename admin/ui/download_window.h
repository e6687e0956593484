// DownloadWindow, the download window: a progress bar while the VQ's results are copied into a new set
// file, the closing messages, and a timer that reports the error code and closes the window.
#pragma once

#include <QDialog>

#include <QElapsedTimer>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "admin/download.h"
#include "admin/ui/admin_context.h"
#include "link/link.h"
#include "ui_common/first_show.h"
#include "ui_common/sequence_runner.h"

class QLabel;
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
    // After a cancel in the dump: "Stopping: the VQ is still sending, about N s", while the rest
    // of the dump, which nothing can stop, is read and dropped; the bar follows it.
    QLabel* stoppingLabel = nullptr;
    QTimer* reportTimer = nullptr;
    QTimer* stoppingTimer = nullptr;  // the stopping text and bar, five times a second
    bool downloading() const { return runner_.busy(); }
    bool stopping() const { return stopping_; }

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
    void downloadEnded(const DownloadOutcome& out);
    void showStopping();

    AdminContext context_;
    Link& link_;
    vq::FirstShow firstShow_;
    SequenceRunner runner_;
    // What the worker reports of the dump (blocks done, in all), read by the window's thread.
    struct Progress;
    std::shared_ptr<Progress> progress_;
    bool stopping_ = false;
    QElapsedTimer stoppingClock_;
    double stoppingBytes_ = 0;    // the rest of the dump when the cancel came, at most
    double bytesPerSecond_ = 0;   // the link's rate as the dump showed it
};

}  // namespace vq
