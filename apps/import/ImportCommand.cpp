#include "ImportCommand.h"

#include "CommandLine.h"
#include "FailureAdvice.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/Logger.h"
#include "zarnik/core/Version.h"
#include "zarnik/importer/DataFolder.h"
#include "zarnik/importer/JobFiles.h"
#include "zarnik/importer/JobSummary.h"
#include "zarnik/importer/Worker.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include <CLI/CLI.hpp>

namespace zarnik::cli {
namespace {

constexpr std::string_view kProgram = "multipress-import";

struct Options {
    std::string dataDir;
    std::string suppliers;
    std::string accounts;
    std::string output;
    std::string maxMemory;
    bool verbose = false;
    bool quiet = false;
    bool noPreview = false;
    bool changes = false;
    bool dryRun = false;
    bool hasDataDir = false;
    bool hasSuppliers = false;
    bool hasAccounts = false;
    bool hasOutput = false;
};

constexpr std::string_view kDescription =
    "Converts the supplier address list and the IBAN/BIC list into the Multipress supplier import "
    "file and prints a preview of it on standard output.";

std::string footer() {
    return "Without options the files are, in the data folder " +
           std::string(importer::kDataFolder) + ":\n  " +
           std::string(importer::kLeverancierFileName) + "\n  " +
           std::string(importer::kIbanBicFileName) + "\n  " +
           std::string(importer::kOutputFileName) +
           "\n\nAfter a successful run a summary is printed on standard error. It says what "
           "changed since the import file the run replaces; that file is kept beside it as " +
           std::string(importer::kPreviousFileName) +
           ". With --dry-run nothing is written or kept, and exit code 0 says the file would be "
           "written."
           "\n\nExit codes:\n  0  the import file was written"
           "\n  1  the job failed; an older import file is left as it was"
           "\n  2  the command line was wrong";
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
    app.add_option("--max-memory", options.maxMemory,
                   "Memory that the job may take, the lists as they are read included, in bytes "
                   "with an optional K, M or G (default 1G)")
        ->option_text("SIZE");
    app.add_flag("--verbose", options.verbose,
                 "Print the log records on standard error as LEVEL LOGGER: MESSAGE");
    app.add_flag("--quiet", options.quiet, "Print no summary after a successful run");
    app.add_flag("--no-preview", options.noPreview,
                 "Print no preview table of the import file on standard output");
    app.add_flag("--changes", options.changes,
                 "Print every change since the earlier import file on standard error, one per "
                 "line, bank accounts first");
    app.add_flag("--dry-run", options.dryRun,
                 "Do everything but write: print the preview, the summary and the changes; no "
                 "file is written or kept");
}

/// The three files: a file option wins; otherwise the file of the data folder, composed as the
/// window composes it.
importer::JobFiles jobFiles(const Options& options) {
    importer::JobFiles files = importer::JobFiles::inFolder(
        options.hasDataDir ? std::filesystem::path(options.dataDir)
                           : std::filesystem::path(importer::kDataFolder));
    if (options.hasSuppliers) {
        files.leverancierFile = options.suppliers;
    }
    if (options.hasAccounts) {
        files.ibanBicFile = options.accounts;
    }
    if (options.hasOutput) {
        files.outputFile = options.output;
    }
    return files;
}

/// A list that is missing where the files are placed by default: the build-time data folder
/// is the likely cause, so the message names it and the options that set the files.
[[noreturn]] void rethrowWithDataFolderHint(const importer::JobError& error, const Options& options,
                                            const importer::JobFiles& files) {
    const bool defaultSuppliers = error.file() == importer::JobFile::SupplierList &&
                                  !options.hasSuppliers &&
                                  !std::filesystem::exists(files.leverancierFile);
    const bool defaultAccounts = error.file() == importer::JobFile::AccountList &&
                                 !options.hasAccounts &&
                                 !std::filesystem::exists(files.ibanBicFile);
    if (options.hasDataDir || (!defaultSuppliers && !defaultAccounts)) {
        throw;
    }
    throw importer::JobError(error.file(),
                             std::string(error.what()) +
                                 " (the data folder fixed at build time is " +
                                 std::string(importer::kDataFolder) +
                                 "; give another with --data-dir, or the lists "
                                 "with --suppliers and --accounts)",
                             error.facts());
}

/// With --changes (or a dry run, which exists to show them): every change, one per line.
void printChanges(const Options& options, const importer::JobReport& report, std::ostream& err) {
    if (options.changes || options.dryRun) {
        for (const auto& line : importer::changeLines(report.changes)) {
            err << line << '\n';
        }
    }
}

int runJob(const Options& options, const spreadsheet::DecoderLimits& limits, std::ostream& out,
           std::ostream& err) {
    std::optional<core::ScopedLogHandler> printer;
    if (options.verbose) {
        printer.emplace([&err](const core::LogRecord& record) {
            err << core::levelName(record.level) << ' ' << record.loggerName << ": "
                << record.message << '\n';
        });
    }
    const importer::JobFiles files = jobFiles(options);
    // A failed or closed standard output gives up the preview, never the file. A stream
    // without a buffer takes every write and keeps nothing.
    GuardedOutput guarded(out);
    std::ostream console(options.noPreview ? nullptr : &guarded);
    importer::JobReport report;
    try {
        importer::Worker worker(files.leverancierFile, files.ibanBicFile, files.outputFile,
                                console);
        worker.setReadLimits(limits);
        worker.setDryRun(options.dryRun);
        report = worker.run();
    } catch (const importer::JobError& error) {
        rethrowWithDataFolderHint(error, options, files);
    } catch (const std::bad_alloc&) {
        // Beyond the steps that name their list: joining, checking and the preview.
        throw importer::JobError(importer::JobFile::None,
                                 "out of memory with the supplier list " +
                                     files.leverancierFile.string() + " and the IBAN/BIC list " +
                                     files.ibanBicFile.string());
    }
    // The preview ends without a line feed; the summary goes to its own stream.
    console.flush();
    if (!options.quiet) {
        // On a terminal the preview and the summary show together, so the summary starts on a
        // line of its own there.
        if (!options.noPreview && &out == &std::cout && isatty(STDOUT_FILENO) == 1) {
            err << '\n';
        }
        for (const auto& line : importer::summaryLines(report)) {
            err << line << '\n';
        }
    }
    printChanges(options, report, err);
    // The file is written; a reader that went away (EPIPE) is no failure.
    if (const auto failure = guarded.failure(); failure && *failure != EPIPE) {
        err << kProgram << ": error: " << outputFailure(*failure) << '\n';
        return 1;
    }
    return 0;
}

/// The command; an allocation failure leaves it as std::bad_alloc.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{std::string(kDescription), std::string(kProgram)};
    app.footer(footer());
    Options options;
    addOptions(app, options);
    if (const auto exitCode = parseCommandLine(app, kProgram, args, out, err)) {
        return *exitCode;
    }
    options.hasDataDir = countOf(app, "--data-dir") > 0;
    options.hasSuppliers = countOf(app, "--suppliers") > 0;
    options.hasAccounts = countOf(app, "--accounts") > 0;
    options.hasOutput = countOf(app, "--output") > 0;
    spreadsheet::DecoderLimits limits;
    try {
        limits = readLimits(app, options.maxMemory);
    } catch (const Misuse& misuse) {
        return reportMisuse(kProgram, misuse, err);
    }

    // The boundary of the command: every failure of the job ends here with its own message,
    // followed by what to do about it when the job could tell.
    try {
        return runJob(options, limits, out, err);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const importer::JobError& error) {
        const int status = reportFailure(kProgram, error, err);
        for (const std::string& line : {apps::failureAdvice(error.file(), error.facts()),
                                        apps::missingColumnsText(error.facts())}) {
            if (!line.empty()) {
                err << kProgram << ": " << line << '\n';
            }
        }
        return status;
    } catch (const std::exception& error) {
        return reportFailure(kProgram, error, err);
    }
}

}  // namespace

int ImportCommand::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return runCommand(args, out, err);
    } catch (const std::bad_alloc&) {
        // Reading the lists and the job's steps name the list; this is the command line, the
        // summary or a message.
        reportOutOfMemory(kProgram, "", err);
        return 1;
    }
}

}  // namespace zarnik::cli
