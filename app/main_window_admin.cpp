// MainWindow's administration commands: the device settings dialog ("ustawienia VQ ...", and by the
// supervisor right after a connection), the download window ("wyślij do PC") and the delete of
// the VQ's memory, each run off the window thread.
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
    vq::SettingsDialog window(adminContext(), link, this);
    showModalAtOffset(window);
}

void MainWindow::onDownload() {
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

int MainWindow::deleteDeviceMemory(vq::Link& via, std::stop_token cancel) {
    int result = 0;
    vq::UiThreadMessages boxes(prompts_);
    int storedCount = device.storedCount;
    std::stop_source stop;
    std::stop_callback onClose(stopOnClose_.get_token(), [&stop] { stop.request_stop(); });
    std::stop_callback onCancel(cancel, [&stop] { stop.request_stop(); });
    vq::RunLinkSequence(supervisor_, [&](std::stop_token token) {
        result = vq::DeleteDeviceMemory(via, storedCount, boxes, captions, nullptr, token);
    }, stop.get_token());
    device.storedCount = storedCount;
    closeIfAsked();
    return result;
}
