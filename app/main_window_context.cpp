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
        .pauseSupervisor = [this] { supervisorTimer->stop(); },
        .resumeSupervisor = [this] { supervisorTimer->start(); },
        .supervisorRunning = [this] { return supervisorTimer->isActive(); },
        .updateServerSettings = [this]() -> const vq::ServerSettings& { return updateServerSettings(); },
        .deleteMemory = [this](vq::Link& via, std::stop_token cancel) { return deleteDeviceMemory(via, cancel); },
        .showDownloadedSet = [this](const std::string& fileName) { showDownloadedSet(fileName); },
        .setUpdateServerSettings = [this](const vq::ServerSettings& settings) { setServerSettings(settings); },
    };
}
