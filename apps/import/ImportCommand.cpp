#include "ImportCommand.h"

#include "CommandLine.h"

#include "zarnik/core/FileExtension.h"
#include "zarnik/core/Logger.h"
#include "zarnik/core/Version.h"
#include "zarnik/importer/DataFolder.h"
#include "zarnik/importer/Worker.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <CLI/CLI.hpp>

namespace zarnik::cli {
namespace {

constexpr std::string_view kProgram = "multipress-import";

struct Options {
    std::string dataDir;
    std::string suppliers;
    std::string accounts;
    std::string output;
    bool verbose = false;
    bool hasDataDir = false;
    bool hasSuppliers = false;
    bool hasAccounts = false;
    bool hasOutput = false;
};

struct JobFiles {
    std::filesystem::path leverancierFile;
    std::filesystem::path ibanBicFile;
    std::filesystem::path outputFile;
};

constexpr std::string_view kDescription =
    "Converts the supplier address list and the IBAN/BIC list into the Multipress supplier import "
    "file and prints a preview of it on standard output.";

std::string footer() {
    return "Without options the files are, in the data folder " +
           std::string(importer::kDataFolder) + ":\n  " +
           std::string(importer::kLeverancierFileName) + "\n  " +
           std::string(importer::kIbanBicFileName) + "\n  " +
           std::string(importer::kOutputFileName);
}

void addOptions(CLI::App& app, Options& options) {
    app.set_version_flag("--version", std::string(kProgram) + " " + ZARNIK_VERSION);
    app.add_option("--data-dir", options.dataDir, "Data folder that holds the three files")
        ->option_text("DIR");
    app.add_option("--suppliers", options.suppliers,
                   "Supplier address list, instead of the one in the data folder")
        ->option_text("FILE");
    app.add_option("--accounts", options.accounts,
                   "IBAN/BIC list, instead of the one in the data folder")
        ->option_text("FILE");
    app.add_option("--output", options.output,
                   "Import file to write, instead of the one in the data folder")
        ->option_text("FILE");
    app.add_flag("--verbose", options.verbose,
                 "Print the log records on standard error as LEVEL LOGGER: MESSAGE");
}

/// The three files: a file option wins; otherwise the name is placed in the data folder the
/// same way the window composes it.
JobFiles jobFiles(const Options& options) {
    const std::filesystem::path folder = options.hasDataDir
                                             ? std::filesystem::path(options.dataDir)
                                             : std::filesystem::path(importer::kDataFolder);
    const auto pick = [&folder](bool given, const std::string& file, std::string_view name) {
        return given ? std::filesystem::path(file)
                     : core::FileExtension::withParent(std::filesystem::path(name), folder);
    };
    return {pick(options.hasSuppliers, options.suppliers, importer::kLeverancierFileName),
            pick(options.hasAccounts, options.accounts, importer::kIbanBicFileName),
            pick(options.hasOutput, options.output, importer::kOutputFileName)};
}

/// "<path>: <what happened>" for a file-system error, without the library's own prefix and the
/// bracketed paths it appends.
int runJob(const Options& options, std::ostream& out, std::ostream& err) {
    std::optional<core::ScopedLogHandler> printer;
    if (options.verbose) {
        printer.emplace([&err](const core::LogRecord& record) {
            err << core::levelName(record.level) << ' ' << record.loggerName << ": "
                << record.message << '\n';
        });
    }
    const JobFiles files = jobFiles(options);
    importer::Worker(files.leverancierFile, files.ibanBicFile, files.outputFile, out).run();
    return 0;
}

}  // namespace

int ImportCommand::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{std::string(kDescription), std::string(kProgram)};
    app.footer(footer());
    Options options;
    addOptions(app, options);
    if (const auto exitCode = parseCommandLine(app, kProgram, args, out, err)) {
        return *exitCode;
    }
    options.hasDataDir = app.count("--data-dir") > 0;
    options.hasSuppliers = app.count("--suppliers") > 0;
    options.hasAccounts = app.count("--accounts") > 0;
    options.hasOutput = app.count("--output") > 0;

    // The boundary of the command: every failure of the job ends here with its own message.
    try {
        return runJob(options, out, err);
    } catch (const std::exception& error) {
        return reportFailure(kProgram, error, err);
    }
}

}  // namespace zarnik::cli
