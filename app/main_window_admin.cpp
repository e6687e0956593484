// MainWindow's administration commands: the device settings dialog ("ustawienia VQ ...", and by the
// supervisor right after a connection), the download window ("wyślij do PC") and the delete of
// the VQ's memory, each run on the device session's worker.
#include <QAction>
#include <QDir>

#include "admin/delete_memory.h"
#include "admin/ui/settings_dialog.h"
#include "admin/ui/download_window.h"
#include "ui_common/link_sequence.h"
#include "app/main_window.h"

void MainWindow::createAdministration() {
    connect(downloadAction, &QAction::triggered, this, &MainWindow::onDownload);
    connect(deviceSettingsAction, &QAction::triggered, this, &MainWindow::onDeviceSettings);
    openDeviceSettings = [this] { onDeviceSettings(); };
}

void MainWindow::onDeviceSettings() {
    if (!session_->enabledCommands().has(vq::UserCommand::DeviceSettings)) return;
    vq::SettingsDialog window(adminContext(), link, this);
    showModalAtOffset(window);
}

void MainWindow::onDownload() {
    if (!session_->enabledCommands().has(vq::UserCommand::SendToPc)) return;
    vq::DownloadWindow window(adminContext(), link, this);
    window.move(x() + (width() - window.width()) / 2, 330);
    window.exec();
    if (window.showSetAsked) showDownloadedSet(window.fileName);
}

void MainWindow::showDownloadedSet(const std::string& fileName) {
    // The live preview holds the grid until "Wyjście"; the set waits in its file then.
    if (fileName.empty() || livePreviewOnScreen()) return;
    showSetFile(QDir::current().absoluteFilePath(QString::fromStdString(fileName)));
}

bool MainWindow::deleteDeviceMemory(vq::SequenceRunner& runner, vq::Link& via, std::function<void(int)> finished) {
    // The boxes are shown by the window thread; the engine works on a copy of the count.
    auto boxes = std::make_shared<vq::UiThreadMessages>(prompts_);
    auto storedCount = std::make_shared<int>(device.storedCount);
    auto result = std::make_shared<int>(0);
    return runner.start(
        [this, &via, boxes, storedCount, result](std::stop_token stop) {
            *result = vq::DeleteDeviceMemory(via, *storedCount, *boxes, captions, nullptr, stop);
        },
        [this, storedCount, result, finished = std::move(finished)](bool) {
            device.storedCount = *storedCount;
            applyEnabledCommands();
            if (finished) finished(*result);
        });
}

bool MainWindow::deleteDeviceMemory(vq::Link& via) { return deleteDeviceMemory(*runner_, via, {}); }
