// The options of vq-service, parsed with QCommandLineParser.
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

#include "app_env/about.h"

namespace vq {

bool AsksForInformationOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

CommandLine ParseCommandLine(const QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("vq-service"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "VQ-SERVICE, the PC companion of the VQ pulsator tester.\n\n"
        "Started in a folder that holds its working files (resources/settings.container and\n"
        "languages/) it works there; otherwise it works in ~/VQ-SERVICE, which it makes and fills\n"
        "from the installed data on the first start."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption workdir(QStringLiteral("workdir"),
                                     QStringLiteral("Work in DIR (made and filled when it lacks files)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption checkStart(
        QStringLiteral("check-start"),
        QStringLiteral("Check an installation: start, answer every message box with its default button "
                       "(printing it on the standard error), print the state the program comes up in and end."));
    parser.addOption(workdir);
    parser.addOption(checkStart);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "vq-service: unexpected argument '%s'\n(try vq-service --help)\n",
                     qPrintable(parser.positionalArguments().first()));
        std::exit(1);
    }
    return {parser.value(workdir), parser.isSet(checkStart)};
}

}  // namespace vq
