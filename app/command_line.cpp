// The options of vq-service, parsed with QCommandLineParser.
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app_env/about.h"

namespace vq {

// Reads the arguments in two passes. The plain scan of argv needs no Qt object, so main can learn
// before it makes a QApplication that just help or the version is wanted, and parse with a
// QCoreApplication instead. The full parse either returns the accepted options or ends the process
// itself, so its caller has no error to handle.
bool AsksForInformationOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

namespace {

constexpr const char* kUsageLine = "usage: vq-service [--workdir DIR] [--check-start] | --help | --version";

// The options of vq-service on `parser`.
struct Options {
    QCommandLineOption workdir{QStringLiteral("workdir"), QStringLiteral("Work in DIR (made and filled when it lacks files)."),
                               QStringLiteral("DIR")};
    QCommandLineOption checkStart{
        QStringLiteral("check-start"),
        QStringLiteral("Check an installation: start, answer every message box with its default button "
                       "(printing it on the standard error), print the state the program comes up in and end.")};

    explicit Options(QCommandLineParser& parser) {
        parser.setApplicationDescription(QStringLiteral(
            "VQ-SERVICE, the PC companion of the VQ pulsator tester.\n\n"
            "Started in a folder that holds its working files (resources/settings.container and\n"
            "languages/) it works there; otherwise it works in ~/VQ-SERVICE, which it makes and fills\n"
            "from the installed data on the first start."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(workdir);
        parser.addOption(checkStart);
    }
};

int Refuse(const QString& why) {
    std::fprintf(stderr, "vq-service: %s\n%s\n(vq-service --help shows the options)\n", qPrintable(why), kUsageLine);
    return kCommandLineUsage;
}

}  // namespace

int CheckCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const Options options(parser);
    if (!parser.parse(arguments)) return Refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.isSet(options.workdir) && parser.value(options.workdir).isEmpty())
        return Refuse(QStringLiteral("--workdir needs a folder"));
    return 0;
}

CommandLine ParseCommandLine(const QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("vq-service"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
    QCommandLineParser parser;
    const Options options(parser);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        std::exit(Refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first())));
    return {parser.value(options.workdir), parser.isSet(options.checkStart)};
}

}  // namespace vq
