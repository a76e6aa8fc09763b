#include "MyApp.h"

#include "zarnik/core/LargePageHeap.h"
#include "zarnik/core/Version.h"
#include "zarnik/importer/DataFolder.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int kUsageError = 2;

std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

}  // namespace

int main(int argc, char* argv[]) {
    zarnik::core::useLargePageHeap(argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zarnik"));
    QApplication::setApplicationName(QStringLiteral("multipress-import-gui"));
    QApplication::setApplicationVersion(QStringLiteral(ZARNIK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(zarnik::gui::MyApp::title());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("Read and write the job's files in <dir> instead of %1.")
            .arg(QString::fromUtf8(zarnik::importer::kDataFolder.data(),
                                   static_cast<qsizetype>(zarnik::importer::kDataFolder.size()))),
        QStringLiteral("dir"));
    parser.addOption(dataDir);
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "multipress-import-gui: error: %s\n\n%s",
                     qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return kUsageError;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "multipress-import-gui: error: unexpected argument '%s'\n\n%s",
                     qPrintable(parser.positionalArguments().constFirst()),
                     qPrintable(parser.helpText()));
        return kUsageError;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp();
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parser.showVersion();
    }

    const std::filesystem::path dataFolder =
        parser.isSet(dataDir) ? toPath(parser.value(dataDir))
                              : std::filesystem::path(zarnik::importer::kDataFolder);
    zarnik::gui::MyApp myApp(app, dataFolder);
    myApp.show();
    return QApplication::exec();
}
