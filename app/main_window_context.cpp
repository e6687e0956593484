// The administration windows' view of the main window: its link and device values, captions,
// prompts, the device session, the supervisor's gate and timer, and the delete of the VQ's memory.
#include <QTimer>

#include "app/main_window.h"

vq::AdminContext MainWindow::adminContext() {
    return vq::AdminContext{
        .link = link,
        .device = device,
        .captions = captions,
        .prompts = prompts_,
        .session = *session_,
        .gate = supervisor_,
        .mainWindow = this,
        .pauseSupervisor = [this] { supervisorTimer->stop(); },
        .resumeSupervisor = [this] { supervisorTimer->start(); },
        .supervisorRunning = [this] { return supervisorTimer->isActive(); },
        .updateServerSettings = [this]() -> const vq::ServerSettings& { return updateServerSettings(); },
        .deleteMemory = [this](vq::SequenceRunner& runner, vq::Link& via, std::function<void(int)> finished) {
            return deleteDeviceMemory(runner, via, std::move(finished));
        },
        .showDownloadedSet = [this](const std::string& fileName) { showDownloadedSet(fileName); },
        .setUpdateServerSettings = [this](const vq::ServerSettings& settings) { setServerSettings(settings); },
    };
}
