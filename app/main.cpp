// vq-service: the application object and the main window; exit code 1 when the start-up failed,
// 64 for a wrong command line, 69 when there is no display to show the window on.
#include <QApplication>
#include <QMessageBox>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/check_start.h"
#include "app/command_line.h"
#include "app/session_bus.h"
#include "ui_common/prompts.h"
#include "app/main_window.h"
#include "app_env/work_folder.h"
#include "base/replace_file.h"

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
        if (!ec) {
            // What a replacement killed midway (kill -9, a power cut) left behind goes now.
            vq::RemoveStaleTemporaries(".");
            return true;
        }
        error = choice.folder + ": " + ec.message();
    }
    std::fprintf(stderr, "vq-service: cannot work in %s\n", error.c_str());
    prompts.show(u"Brak folderu roboczego / No working folder\r\n" + vq::ToU16(error), u"UWAGA!",
                 vq::MessageIcon::Error);
    return false;
}

// The display the window would go to, said in one line when there is none: Qt would print
// several lines and abort.
bool LeavesTheDisplayToQt() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string chosen = platform ? platform : "";
    // Another platform (offscreen, vnc, eglfs ...) needs no display server.
    if (!chosen.empty() && chosen.rfind("xcb", 0) != 0 && chosen.rfind("wayland", 0) != 0) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 && *x11) || (wayland && *wayland)) return true;
    std::fprintf(stderr,
                 "vq-service: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set): "
                 "start it in a desktop session\n");
    return false;
}

// While the application object connects to the display: a display that cannot be opened ends
// the program with one line and kNoDisplay instead of Qt's abort; the platform's own warnings
// about it are held back.
QtMessageHandler gQtMessages = nullptr;
QByteArray gHeldBack;
void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const char* x11 = std::getenv("DISPLAY");
        const QByteArray why = gHeldBack.isEmpty() ? QByteArray() : " (" + gHeldBack + ")";
        std::fprintf(stderr, "vq-service: the display %s cannot be opened: start it in a desktop session%s\n",
                     x11 && *x11 ? x11 : "", why.constData());
        std::fflush(stderr);
        std::_Exit(vq::kNoDisplay);
    }
    if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        if (gHeldBack.isEmpty()) gHeldBack = message.simplified().toLocal8Bit();
        return;
    }
    if (gQtMessages) gQtMessages(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int refused = vq::CheckCommandLine(argc, argv)) return refused;
    if (vq::AsksForInformationOnly(argc, argv)) {
        QCoreApplication info(argc, argv);
        vq::ParseCommandLine(info);  // prints and ends
    }
    vq::DoWithoutSessionBusUnlessOneRuns();
    // Fontconfig reads its configuration and font caches (several milliseconds) while the
    // application object connects to the display; the first text the window measures needs them.
    if (!LeavesTheDisplayToQt()) return vq::kNoDisplay;
    std::thread fonts([] { FcInit(); });
    gQtMessages = qInstallMessageHandler(OnStartMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(gQtMessages);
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
