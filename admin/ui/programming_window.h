// ProgrammingWindow, the programming window: one tick after it opens it programs the VQ with the firmware
// file the update dialog downloaded, shows a failure and closes itself.
#pragma once

#include <QDialog>

#include <atomic>
#include <stop_token>

#include "admin/firmware_programming.h"
#include "admin/ui/admin_context.h"
#include "ui_common/first_show.h"

class QProgressBar;
class QPushButton;
class QTimer;

namespace vq {

class ProgrammingWindow : public QDialog {
    Q_OBJECT
public:
    ProgrammingWindow(const AdminContext& context, bool bootLoaderActive, QWidget* parent = nullptr);

    ProgramResult errorCode() const { return errorCode_; }

    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;
    // Its one tick, after the window is shown, runs the programming.
    QTimer* programmingTimer = nullptr;

public slots:
    void onActivate();
    void onProgrammingTick();

    // Escape (and the title bar's close) stop a programming only until the VQ is handed to its
    // boot loader; the window closes itself when the programming has ended.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void programmingEnded(ProgramResult result, bool waiting);

    AdminContext context_;
    bool bootLoaderActive_;
    ProgramResult errorCode_ = ProgramResult::Ok;
    vq::FirstShow firstShow_;
    bool ticked_ = false;  // the one tick came (or the window went before it)
    std::atomic<bool> handedOver_{false};
    SequenceRunner runner_;
};

}  // namespace vq
