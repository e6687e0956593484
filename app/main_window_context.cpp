// The administration windows' view of the main window: its link and device values, captions,
// prompts, the supervisor's gate, link check and timer, and the delete of the VQ's memory.
#include <QTimer>

#include "app/main_window.h"

vq::AdminContext MainWindow::adminContext() {
    return vq::AdminContext{
        .link = link,
        .device = device,
        .captions = captions,
        .prompts = prompts_,
        .gate = supervisor_,
        .linkCheck = supervisor_.linkCheck(),
        .mainWindow = this,
        .pauseSupervisor = [this] { Timer1->stop(); },
        .resumeSupervisor = [this] { Timer1->start(); },
        .supervisorRunning = [this] { return Timer1->isActive(); },
        .updateServerSettings = [this]() -> const vq::ServerSettings& { return updateServerSettings(); },
        .deleteMemory = [this](vq::Link& via, std::stop_token cancel) { return DeleteDeviceMemory(via, cancel); },
    };
}
