// MainWindow's items of the farms' archive in the PC menu: "Farms..." (the Farms window, also
// with a VQ connected, not while the live preview runs) and "Add to Archive..." for the set the
// window shows. Opening a visit in the Farms window shows its set in the grid.
#include <QMenu>

#include <filesystem>

#include "app/main_window.h"
#include "archive/ui/add_to_archive.h"
#include "archive/ui/farms_window.h"

namespace {

std::string WorkFolder() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

}  // namespace

void MainWindow::createArchiveItems() {
    pcMenu->addSeparator();
    farmsAction = pcMenu->addAction(QStringLiteral("Farms..."));
    farmsAction->setObjectName(QStringLiteral("farmsAction"));
    connect(farmsAction, &QAction::triggered, this, &MainWindow::onFarms);
    addToArchiveAction = pcMenu->addAction(QStringLiteral("Add to Archive..."));
    addToArchiveAction->setObjectName(QStringLiteral("addToArchiveAction"));
    connect(addToArchiveAction, &QAction::triggered, this, &MainWindow::onAddToArchive);
    // The menu's items follow what the window shows each time it opens.
    connect(pcMenu, &QMenu::aboutToShow, this, [this] { enableArchiveItems(); });
    enableArchiveItems();
}

void MainWindow::captionArchiveItems() {
    farmsAction->setText(vq::FarmsText(captions, "Form1_Farms_Caption"));
    addToArchiveAction->setText(vq::FarmsText(captions, "Form1_Add_To_Archive_Caption"));
}

void MainWindow::enableArchiveItems() {
    const bool preview = livePreviewOnScreen();
    farmsAction->setEnabled(!preview);
    addToArchiveAction->setEnabled(!preview && !set.sourcePath.empty() && set.count > 0 && resultsPanel->isVisible());
}

void MainWindow::onFarms() {
    vq::FarmsWindow window(WorkFolder(), captions, prompts_, wv,
                           [this](const std::string& setPath) { showSetFile(QString::fromStdString(setPath)); }, this);
    showModalAtOffset(window);
}

void MainWindow::onAddToArchive() {
    if (set.sourcePath.empty()) return;
    vq::AddSetToArchive(this, WorkFolder(), set.sourcePath, captions, prompts_, wv);
}
