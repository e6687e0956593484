// vq-service: the application object and the main window; exit code 1 when the start-up failed.
#include <QApplication>
#include <QMessageBox>

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/check_start.h"
#include "app/command_line.h"
#include "app/session_bus.h"
#include "ui_common/prompts.h"
#include "app/main_window.h"
#include "app_env/work_folder.h"

namespace {

// Chooses the working folder, makes and fills it when it is a new one, and enters it.
bool EnterWorkFolder(const vq::CommandLine& options, vq::Prompts& prompts) {
    std::error_code ec;
    const vq::WorkFolderChoice choice =
        vq::ChooseWorkFolder(options.workdir.toStdString(), std::filesystem::current_path(ec).string(), vq::HomeFolder());
    std::string error;
    if (choice.fill &&
        !vq::FillWorkFolder(choice.folder, vq::InstalledDataFolder(),
                            vq::DefaultLanguageForLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                                         std::getenv("LANG")),
                            error)) {
        error = choice.folder + ": " + error;
    } else {
        std::filesystem::current_path(choice.folder, ec);
        if (!ec) return true;
        error = choice.folder + ": " + ec.message();
    }
    std::fprintf(stderr, "vq-service: cannot work in %s\n", error.c_str());
    prompts.show(u"Brak folderu roboczego / No working folder\r\n" + vq::ToU16(error), u"UWAGA!",
                 vq::MessageIcon::Error);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (vq::AsksForInformationOnly(argc, argv)) {
        QCoreApplication info(argc, argv);
        vq::ParseCommandLine(info);  // prints and ends
    }
    vq::DoWithoutSessionBusUnlessOneRuns();
    // Fontconfig reads its configuration and font caches (several milliseconds) while the
    // application object connects to the display; the first text the window measures needs them.
    std::thread fonts([] { FcInit(); });
    QApplication app(argc, argv);
    fonts.join();
    const vq::CommandLine options = vq::ParseCommandLine(app);
    vq::QtPrompts boxes;
    vq::PrintedPrompts printed;
    vq::Prompts& prompts = options.checkStart ? static_cast<vq::Prompts&>(printed) : boxes;
    if (!EnterWorkFolder(options, prompts)) return 1;

    std::unique_ptr<MainWindow> form;
    // Only the start-up catches what escapes, and shows it.
    try {
        form = std::make_unique<MainWindow>(prompts);
        form->installedDataFolder = vq::InstalledDataFolder();
        boxes.setParent(form.get());
        // The windows ask for the end of the program; only here is it ended.
        QObject::connect(form.get(), &MainWindow::programEndRequested, &app,
                         [](int exitCode) { QCoreApplication::exit(exitCode); });
        form->show();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("VQ-SERVICE"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
    if (form->startupResult() != StartupResult::Ready) return 1;
    if (options.checkStart) vq::ReportStartAndQuit(*form);
    return app.exec();
}
