/*
 * Starts the window program: it reads the command line, settles the data folder and hands control
 * to Qt's event loop. The raw arguments are scanned first, because a call for help or the version
 * gets a QCoreApplication and any other start a QApplication. Both ways set up their parser with
 * describe and check it with parse, which needs the application object to exist, as it takes the
 * arguments from there. A wrong command line ends either way with kUsageError.
 */
#include "LargePageHeap.h"
#include "MyApp.h"
#include "MyHomePage.h"

#include "zarnik/core/Version.h"
#include "zarnik/core/ZarnikPaths.h"
#include "zarnik/importer/DataFolder.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kUsageError = 2;

std::filesystem::path toPath(const QString& text) {
    // encodeName gives the bytes that the file system uses for names, so a folder with accented
    // letters is found under its own name.
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

QString buildTimeFolder() {
    // The size is passed along, so the text needs no terminating zero.
    return QString::fromUtf8(zarnik::importer::kDataFolder.data(),
                             static_cast<qsizetype>(zarnik::importer::kDataFolder.size()));
}

QCommandLineOption dataDirOption() {
    // The last argument, the value's name, makes the option take a value; without it --data-dir
    // would be a plain flag.
    return QCommandLineOption(
        QStringLiteral("data-dir"),
        QStringLiteral("Show the job's files in <dir> instead of the data folder fixed at build "
                       "time, %1, for this start; files chosen earlier are remembered for the "
                       "next one.")
            .arg(buildTimeFolder()),
        QStringLiteral("dir"));
}

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        zarnik::gui::MyApp::title() +
        QStringLiteral(
            "\n\nOpens the window that converts the supplier address list and the IBAN/BIC list "
            "into multipress.tsv, the supplier import file of Multipress. Without --data-dir it "
            "shows the files chosen last, else those of the data folder fixed at build time, "
            "else it starts in the Documents folder of the home folder."
            "\n\nExit codes: 0 the window was closed; 2 the command line was wrong."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(dataDirOption());
}

/// True when the command line asks for the help or the version, which are printed without
/// opening a window, so without a display.
bool asksForHelpOrVersion(int argc, char* argv[]) {
    // Starts at 1 to skip the program name. Only whole arguments match, so a bundled form such as
    // -hv is not seen here and is left to the parser.
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) {
                return true;
            }
        }
    }
    return false;
}

/// Parses the command line of app; on a wrong one prints why and the help, and returns false.
bool parse(QCommandLineParser& parser) {
    // QCommandLineParser::process would end the program itself on an error, with status 1; parse
    // only reports it, so that main can return 2.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "multipress-import-gui: error: %s\n\n%s",
                     qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "multipress-import-gui: error: unexpected argument '%s'\n\n%s",
                     qPrintable(parser.positionalArguments().constFirst()),
                     qPrintable(parser.helpText()));
        return false;
    }
    // showHelp and showVersion print and end the process with status 0, so neither returns. The
    // errors are checked before them: --help beside an unknown option still gives 2.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        parser.showHelp();
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parser.showVersion();
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    zarnik::apps::useLargePageHeap(argv);
    // The preview goes to standard output; a pipe that has gone gives that up, as a failed
    // write, instead of ending the window.
    std::signal(SIGPIPE, SIG_IGN);
    // Set ahead of both branches, since the version text is made of the application's name and
    // version.
    QCoreApplication::setOrganizationName(QStringLiteral("Zarnik"));
    QCoreApplication::setApplicationName(QStringLiteral("multipress-import-gui"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARNIK_VERSION));

    if (asksForHelpOrVersion(argc, argv)) {
        // A core application needs no display; the window's one does.
        const QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        describe(parser);
        return parse(parser) ? 0 : kUsageError;
    }

    // Has to come before the parsing: QApplication takes the options it knows itself, such as
    // -style, out of the arguments, and the parser would reject them as unknown.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    describe(parser);
    if (!parse(parser)) {
        return kUsageError;
    }
    using zarnik::gui::DataFolder;
    const DataFolder dataFolder =
        parser.isSet(QStringLiteral("data-dir"))
            ? DataFolder(toPath(parser.value(QStringLiteral("data-dir"))),
                         DataFolder::Origin::CommandLine)
            : DataFolder::atStart(std::filesystem::path(zarnik::importer::kDataFolder),
                                  zarnik::core::ZarnikPaths::documentsFolder(
                                      zarnik::core::PathsEnvironment::ofProcess()));
    // Declared after app, so it is destroyed first, while the application object that it was given
    // still exists.
    zarnik::gui::MyApp myApp(app, dataFolder);
    myApp.show();
    return QApplication::exec();
}
