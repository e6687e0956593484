// MainWindow's language, help and about commands: the language chooser, the help window with the
// page of the current language, the about box, and re-captioning after a change of language.
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include <filesystem>

#include "app/main_window.h"
#include "app_env/help_file.h"
#include "lang/ui/about_box.h"

using vq::ToQString;

void MainWindow::showModalBelowTop(QDialog& window) {
    window.move(x() + (width() - window.width()) / 2, y() + 200);
    window.exec();
}

void MainWindow::onLanguage() {
    vq::LanguageChooser window(captions, prompts_, *this, this);
    showModalBelowTop(window);
}

std::vector<std::string> MainWindow::helpFolders() const {
    std::error_code ec;
    return {std::filesystem::current_path(ec).string(), installedDataFolder};
}

void MainWindow::onHelpIndex() {
    // A missing page is said in a message that names it; the window opens only over a page.
    const std::string page = vq::FindHelpPage(captions, helpFolders(), prompts_);
    if (page.empty()) return;
    if (!helpWindow_) helpWindow_ = new vq::HelpWindow(captions, *helpViewer, this);
    helpWindow_->showPage(page);
}

void MainWindow::onAbout() {
    std::error_code ec;
    vq::AboutBox window(captions, std::filesystem::current_path(ec).string(), this);
    showModalBelowTop(window);
}

void MainWindow::languageApplied() {
    languageAction->setIcon(captions.flagPath.empty() ? QIcon() : QIcon(QString::fromStdString(captions.flagPath)));
    applyCaptions();
    // An open help window turns to the new language's page (its own words with it), where it
    // stands; it is not raised over the chooser.
    if (helpWindow_ && helpWindow_->isVisible()) {
        const std::string page = vq::FindHelpFile(vq::HelpFileName(captions.languageName), helpFolders());
        if (!page.empty()) helpWindow_->load(page);
    }
    // The title rule: the device while a VQ is connected, local work otherwise.
    if (device.connected == 1) {
        setTitle(vq::kProgramTitle + text("Form1_Comited_to_Caption") + vq::ToU16(link.deviceName()));
    } else {
        setTitle(vq::kProgramTitle + text("Form1_Not_commited_local_work"));
    }
}

void MainWindow::restartSupervisor() { supervisorTimer->start(); }

void MainWindow::languageMissing() {
    // As at start-up: a language that cannot be loaded ends the program with exit code 1.
    supervisorTimer->stop();
    emit programEndRequested(1);
}
