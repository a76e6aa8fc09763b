// The import file the user already has survives every failure of the job: each failure the job
// knows leaves it byte for byte, and a job killed at any moment while it replaces the file leaves
// either the complete old file or the complete new one.
#include "TempDir.h"

#include "zarnik/core/Error.h"
#include "zarnik/importer/Worker.h"
#include "zarnik/test/TestPaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarnik::importer {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string kOlderOutput = "Leverancier\tNaam\nolder\toutput of an earlier run\n";

std::string fixture(const std::string& name) { return test::readFile(test::importInput(name)); }

/// The csv text without the column of that header (the fixtures hold no quoted fields).
std::string withoutColumn(const std::string& csv, const std::string& header) {
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    std::size_t column = 0;
    for (std::size_t start = 0; line.compare(start, header.size() + 1, header + ",") != 0 &&
                                line.compare(start, std::string::npos, header) != 0;
         start = line.find(',', start) + 1) {
        ++column;
    }
    std::string result;
    lines.seekg(0);
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) {
            cells.push_back(cell);
        }
        if (line.ends_with(',')) {
            cells.emplace_back();
        }
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(column));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            result += (i == 0 ? "" : ",") + cells[i];
        }
        result += '\n';
    }
    return result;
}

/// The kind of the error a job error was raised for, or "JobError" when it stands alone.
std::string causeOf(const JobError& error) {
    try {
        std::rethrow_if_nested(error);
    } catch (const fs::filesystem_error&) {
        return "filesystem_error";
    } catch (const core::UnsupportedError&) {
        return "UnsupportedError";
    } catch (const core::TypeError&) {
        return "TypeError";
    } catch (const core::ZipError&) {
        return "ZipError";
    } catch (const core::FormatError&) {
        return "FormatError";
    } catch (const std::exception&) {
        return "other error";
    }
    return "JobError";
}

/// "Kind of the cause: message" of the job error the job failed with, or "no error"; kind
/// receives the kind of mistake the job told.
std::string failureOf(const std::function<void()>& job, FailureKind& kind) {
    kind = FailureKind::Other;
    try {
        job();
    } catch (const JobError& error) {
        kind = error.facts().kind;
        return causeOf(error) + ": " + error.what();
    } catch (const std::exception& error) {
        return std::string("not a job error: ") + error.what();
    }
    return "no error";
}


struct FailureCase {
    const char* name;
    /// Supplier list and account list: a file name in the scratch folder and its content (no
    /// content: the file is not there).
    const char* suppliersName;
    std::function<std::optional<std::string>()> suppliers;
    const char* accountsName;
    std::function<std::optional<std::string>()> accounts;
    /// The output file, relative to the scratch folder.
    const char* output;
    /// The failure, with {dir} standing for the scratch folder.
    std::string failure;
    /// The kind of mistake the job tells of it.
    FailureKind kind = FailureKind::Other;
};

std::optional<std::string> mixedSuppliers() { return fixture("mixed/leveranciers.csv"); }
std::optional<std::string> mixedAccounts() { return fixture("mixed/ibanbic.csv"); }
std::optional<std::string> absent() { return std::nullopt; }
/// A folder in the place of the file.
const std::string kFolder = "<folder>";
std::optional<std::string> folder() { return kFolder; }
std::function<std::optional<std::string>()> mistake(const std::string& name) {
    return [name] { return fixture("mistakes/" + name); };
}
/// The signature of the compound file that holds an old binary workbook, and a little more.
std::optional<std::string> oldBinaryWorkbook() {
    return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
}

// clang-format off
const FailureCase kFailures[] = {
    // An input that cannot be read or has no spreadsheet format
    {"SupplierListMissing",     "leveranciers.csv", absent,         "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "filesystem_error: supplier list {dir}/leveranciers.csv: cannot open file: No such file or directory"},
    {"AccountListMissing",      "leveranciers.csv", mixedSuppliers, "ibanbic.csv", absent,        "multipress.tsv",
     "filesystem_error: IBAN/BIC list {dir}/ibanbic.csv: cannot open file: No such file or directory"},
    {"SupplierListUnsupported", "leveranciers.xls", mixedSuppliers, "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "UnsupportedError: supplier list {dir}/leveranciers.xls: Unhandled format '.xls'.", FailureKind::OldExcel},
    {"SupplierListIsAFolder",   "leveranciers.csv", folder,         "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "@", FailureKind::Folder},
    {"NameWithoutExtension",    "leveranciers",     mixedSuppliers, "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "@", FailureKind::NoExtension},
    {"EmptyCsv",                "leveranciers.csv", mistake("empty.csv"), "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "FormatError: supplier list {dir}/leveranciers.csv: its first sheet has no header row", FailureKind::EmptyFile},
    {"EmptyWorkbook",           "leveranciers.xlsx", mistake("empty.csv"), "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "@", FailureKind::EmptyFile},
    {"XlsxUnderCsvName",        "leveranciers.csv", mistake("workbook-named.csv"), "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "@", FailureKind::WorkbookUnderTextName},
    {"OdsUnderTsvName",         "leveranciers.csv", mixedSuppliers, "ibanbic.tsv", mistake("workbook-named.tsv"), "multipress.tsv",
     "@", FailureKind::WorkbookUnderTextName},
    // Nothing marked for import: no x anywhere, the marker column moved, no data row at all
    {"NothingMarked",           "leveranciers.csv", [] { return fixture("none-selected/leveranciers.csv"); },
     "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "JobError: supplier list {dir}/leveranciers.csv: no row is marked for import: the first column ('--import--') holds no x", FailureKind::NothingMarked},
    {"MarkerColumnMoved",       "leveranciers.csv", mistake("marker-moved.csv"), "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "@", FailureKind::NothingMarked},
    {"HeaderOnly",              "leveranciers.csv", mistake("header-only.csv"), "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "@", FailureKind::NothingMarked},
    // The columns are elsewhere: a later sheet, a later row, another case
    {"ColumnsOnALaterSheet",    "leveranciers.xlsx", mistake("second-sheet.xlsx"), "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "@", FailureKind::WrongSheet},
    {"TitleRowAboveTheHeader",  "leveranciers.csv", mistake("title-row.csv"), "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "@", FailureKind::HeaderNotFirst},
    {"HeaderInAnotherCase",     "leveranciers.csv", mistake("case.csv"), "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "FormatError: supplier list {dir}/leveranciers.csv: the header row has no column 'Naam'", FailureKind::CaseDiffers},
    {"NoSupplierListAtAll",     "leveranciers.csv", mistake("not-a-list.csv"), "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "@", FailureKind::NotThisList},
    {"SupplierListAsIbanBicList", "leveranciers.csv", mixedSuppliers, "ibanbic.csv", mixedSuppliers, "multipress.tsv",
     "@", FailureKind::ListsSwapped},
    {"AccountListNoWorkbook",   "leveranciers.csv", mixedSuppliers, "ibanbic.xlsx", mixedAccounts, "multipress.tsv",
     "ZipError: IBAN/BIC list {dir}/ibanbic.xlsx: cannot open zip archive: Not a zip archive", FailureKind::NotAWorkbook},
    // Not a list of the right kind: the IBAN/BIC list given as the supplier list, and a workbook
    // of the old binary format under the name of a new one
    {"IbanBicListAsSupplierList", "leveranciers.csv", mixedAccounts, "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "FormatError: supplier list {dir}/leveranciers.csv: the header row has no columns 'Naam', "
     "'Bankrek.nummer', 'Landcode', 'Postcode postb', 'Postbusnummer' and 13 more", FailureKind::ListsSwapped},
    {"OldWorkbookRenamed",      "leveranciers.xlsx", oldBinaryWorkbook, "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "UnsupportedError: supplier list {dir}/leveranciers.xlsx: this is an Excel 97-2003 (.xls) file; save it as .xlsx"},
    // A column the job reads is missing: refused as soon as the header row is read, even when
    // no row is marked for import
    {"NoFaxColumnNothingSelected", "leveranciers.csv",
     [] { return withoutColumn(fixture("none-selected/leveranciers.csv"), "Faxnummer"); },
     "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "FormatError: supplier list {dir}/leveranciers.csv: the header row has no column 'Faxnummer'"},
    {"NoLeverancierColumn",     "leveranciers.csv", [] { return withoutColumn(fixture("mixed/leveranciers.csv"), "Leverancier"); },
     "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "FormatError: supplier list {dir}/leveranciers.csv: the header row has no column 'Leverancier'"},
    {"NoBicColumn",             "leveranciers.csv", mixedSuppliers,
     "ibanbic.csv", [] { return withoutColumn(fixture("mixed/ibanbic.csv"), "BIC"); }, "multipress.tsv",
     "FormatError: IBAN/BIC list {dir}/ibanbic.csv: the header row has no column 'BIC'"},
    {"NoSourceColumn",          "leveranciers.csv", [] { return withoutColumn(fixture("mixed/leveranciers.csv"), "Naam"); },
     "ibanbic.csv", mixedAccounts, "multipress.tsv",
     "FormatError: supplier list {dir}/leveranciers.csv: the header row has no column 'Naam'"},
    {"NoIbanColumn",            "leveranciers.csv", mixedSuppliers,
     "ibanbic.csv", [] { return withoutColumn(fixture("mixed/ibanbic.csv"), "IBAN"); }, "multipress.tsv",
     "FormatError: IBAN/BIC list {dir}/ibanbic.csv: the header row has no column 'IBAN'"},
    // The output folder does not exist
    {"OutputFolderMissing",     "leveranciers.csv", mixedSuppliers, "ibanbic.csv", mixedAccounts, "missing/multipress.tsv",
     "filesystem_error: output {dir}/missing/multipress.tsv: cannot write file: No such file or directory"},
};
// clang-format on

TEST(WorkerOutputSafetyTest, EveryFailureLeavesTheOlderOutputByteForByte) {
    for (const FailureCase& row : kFailures) {
        SCOPED_TRACE(row.name);
        const test::TempDir dir;
        for (const auto& [name, content] : {std::pair(row.suppliersName, row.suppliers()),
                                            std::pair(row.accountsName, row.accounts())}) {
            if (content == kFolder) {
                fs::create_directory(dir / name);
            } else if (content) {
                test::writeFile(dir / name, *content);
            }
        }
        // Beside the missing folder stands an older output that the failed run must not touch.
        const fs::path older = dir / "multipress.tsv";
        test::writeFile(older, kOlderOutput);
        const std::vector<std::string> before = test::entryNames(dir.path());

        std::ostringstream console;
        FailureKind kind = FailureKind::Other;
        const std::string failure = failureOf(
            [&] {
                Worker(dir / row.suppliersName, dir / row.accountsName, dir / row.output, console)
                    .run();
            },
            kind);

        std::string expected = row.failure;
        for (std::size_t at; (at = expected.find("{dir}")) != std::string::npos;) {
            expected.replace(at, 5, dir.path().string());
        }
        // "@": only the kind is checked here; the message is the reading layer's own.
        if (expected != "@") {
            EXPECT_EQ(failure, expected);
        } else {
            EXPECT_THAT(failure, ::testing::HasSubstr(dir.path().string())) << failure;
        }
        EXPECT_EQ(kind, row.kind) << failure;
        EXPECT_EQ(test::readFile(older), kOlderOutput);
        // No temporary file, nor the missing folder, is left behind.
        EXPECT_EQ(test::entryNames(dir.path()), before);
    }
}

// ---- outputs that are no plain file: inputs, devices, folders, links ----

struct OutputPathCase {
    const char* name;
    /// Makes what stands at the output's place, in the scratch folder beside the two lists.
    std::function<void(const fs::path& dir)> make;
    /// The output given to the job, relative to the scratch folder.
    const char* output;
    /// The failure, with {dir} for the scratch folder; "" when the job succeeds.
    std::string failure;
    /// For a success: the file, relative to the scratch folder, that receives the import file.
    const char* written;
};

void link(const fs::path& dir, const char* name, const char* target) {
    fs::create_symlink(target, dir / name);
}

// clang-format off
const OutputPathCase kOutputPaths[] = {
    // The output must never replace a list: under its own name, a hard link or a symbolic link
    {"SupplierListItself", [](const fs::path&) {}, "leveranciers.csv",
     "UnsupportedError: output {dir}/leveranciers.csv: it is the supplier list itself", nullptr},
    {"HardLinkToTheAccountList", [](const fs::path& dir) { fs::create_hard_link(dir / "ibanbic.csv", dir / "out.tsv"); },
     "out.tsv", "UnsupportedError: output {dir}/out.tsv: it is the IBAN/BIC list itself", nullptr},
    {"SymbolicLinkToTheSupplierList", [](const fs::path& dir) { link(dir, "out.tsv", "leveranciers.csv"); },
     "out.tsv", "UnsupportedError: output {dir}/out.tsv: it is the supplier list itself", nullptr},
    // What is no regular file is refused, never replaced by one
    {"Fifo", [](const fs::path& dir) { ::mkfifo((dir / "fifo").c_str(), 0600); },
     "fifo", "UnsupportedError: output {dir}/fifo: not a regular file", nullptr},
    {"Folder", [](const fs::path& dir) { fs::create_directory(dir / "folder"); },
     "folder", "UnsupportedError: output {dir}/folder: not a regular file", nullptr},
    {"LinkToACharacterDevice", [](const fs::path& dir) { link(dir, "null", "/dev/null"); },
     "null", "UnsupportedError: output {dir}/null: not a regular file", nullptr},
    {"LinksInALoop", [](const fs::path& dir) { link(dir, "a", "b"); link(dir, "b", "a"); },
     "a", "UnsupportedError: output {dir}/a: a loop of symbolic links", nullptr},
    // A symbolic link stays; the file at the end of its chain is replaced, or created when its
    // folder exists
    {"ChainOfRelativeLinks", [](const fs::path& dir) {
         fs::create_directory(dir / "real");
         test::writeFile(dir / "real" / "target.tsv", kOlderOutput);
         link(dir, "first.tsv", "real/second.tsv");
         fs::create_symlink("target.tsv", dir / "real" / "second.tsv"); },
     "first.tsv", "", "real/target.tsv"},
    {"DanglingLink", [](const fs::path& dir) {
         fs::create_directory(dir / "real");
         link(dir, "out.tsv", (dir / "real" / "new.tsv").c_str()); },
     "out.tsv", "", "real/new.tsv"},
};
// clang-format on

TEST(WorkerOutputSafetyTest, AnOutputThatIsNoPlainFileIsRefusedOrFollowed) {
    const test::TempDir referenceDir;
    std::ostringstream console;
    Worker(test::importInput("mixed/leveranciers.csv"), test::importInput("mixed/ibanbic.csv"),
           referenceDir / "multipress.tsv", console)
        .run();
    const std::string expectedOutput = test::readFile(referenceDir / "multipress.tsv");

    for (const OutputPathCase& row : kOutputPaths) {
        SCOPED_TRACE(row.name);
        const test::TempDir dir;
        test::writeFile(dir / "leveranciers.csv", *mixedSuppliers());
        test::writeFile(dir / "ibanbic.csv", *mixedAccounts());
        row.make(dir.path());
        std::vector<std::string> before = test::entryNames(dir.path());
        struct stat linkBefore {};
        const bool outputIsLink = ::lstat((dir / row.output).c_str(), &linkBefore) == 0 &&
                                  S_ISLNK(linkBefore.st_mode);

        FailureKind kind = FailureKind::Other;
        const std::string failure = failureOf(
            [&] {
                Worker(dir / "leveranciers.csv", dir / "ibanbic.csv", dir / row.output, console)
                    .run();
            },
            kind);

        std::string expected = row.failure.empty() ? "no error" : row.failure;
        for (std::size_t at; (at = expected.find("{dir}")) != std::string::npos;) {
            expected.replace(at, 5, dir.path().string());
        }
        EXPECT_EQ(failure, expected);
        // The lists are untouched, and no file is added beside them, nor removed.
        EXPECT_EQ(test::readFile(dir / "leveranciers.csv"), *mixedSuppliers());
        EXPECT_EQ(test::readFile(dir / "ibanbic.csv"), *mixedAccounts());
        EXPECT_EQ(test::entryNames(dir.path()), before);
        if (outputIsLink) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / row.output)));
        }
        if (row.written != nullptr) {
            EXPECT_EQ(test::readFile(dir / row.written), expectedOutput);
            // The temporary file was renamed in the target's own folder.
            for (const std::string& name : test::entryNames((dir / row.written).parent_path())) {
                EXPECT_FALSE(name.starts_with(".")) << name;
            }
        }
    }
}

// ---- a job killed while it replaces a large output ----

/// A supplier list and an account list whose import file is a few megabytes.
void writeLargeInput(const fs::path& suppliers, const fs::path& accounts, int count) {
    const std::string supplierHeader =
        fixture("mixed/leveranciers.csv")
            .substr(0, fixture("mixed/leveranciers.csv").find('\n') + 1);
    std::string supplierText = supplierHeader;
    std::string accountText = "Leverancier,Volgnummer rekening,BIC,IBAN,Default rekening\n";
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(100000 + i);
        supplierText += "x," + id + ",Drukkerij " + id + ",Kade " + id +
                        ",1011 AA,Amsterdam,NL,NL," + "020-" + id + ",,NL" + id + ",NL00" + id +
                        "B01," + id + ",NL,,,,www.example.nl,F,info" + id +
                        "@example.nl,vestiging " + id + "\n";
        accountText += id + ",1,RABONL2U,NL11RABO0000" + id + ",J\n";
        accountText += id + ",2,ABNANL2A,NL22ABNA0000" + id + ",N\n";
    }
    test::writeFile(suppliers, supplierText);
    test::writeFile(accounts, accountText);
}

fs::path importBinary() {
    return fs::path(test::kBinaryDir) / "apps" / "import" / "multipress-import";
}

/// Starts the import command on the files, with its console going nowhere.
pid_t startImport(const fs::path& suppliers, const fs::path& accounts, const fs::path& output) {
    const std::string binary = importBinary().string();
    const std::string suppliersArg = suppliers.string();
    const std::string accountsArg = accounts.string();
    const std::string outputArg = output.string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execl(binary.c_str(), binary.c_str(), "--suppliers", suppliersArg.c_str(), "--accounts",
                accountsArg.c_str(), "--output", outputArg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

/// True while the child has not ended; an ended child is left to be reaped.
bool running(pid_t child) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(WorkerOutputSafetyTest, AJobKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    ASSERT_TRUE(fs::exists(importBinary())) << "build multipress-import first";
    const test::TempDir dir;
    const fs::path suppliers = dir / "leveranciers.csv";
    const fs::path accounts = dir / "ibanbic.csv";
    writeLargeInput(suppliers, accounts, 3000);

    // A complete run gives the new content, and how long a run takes on this machine.
    const fs::path reference = dir / "reference" / "multipress.tsv";
    fs::create_directory(reference.parent_path());
    const auto start = std::chrono::steady_clock::now();
    const int status = waitFor(startImport(suppliers, accounts, reference));
    const auto duration = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string newOutput = test::readFile(reference);
    ASSERT_GT(newOutput.size(), std::size_t{512} << 10);
    EXPECT_THAT(test::entryNames(reference.parent_path()), ElementsAre("multipress.tsv"));

    // The older file is as large, so that a file cut short or mixed could not pass for it.
    std::string olderOutput;
    while (olderOutput.size() < newOutput.size()) {
        olderOutput += kOlderOutput;
    }
    const fs::path outputFolder = dir / "out";
    const fs::path output = outputFolder / "multipress.tsv";
    int keptOld = 0;
    int tookNew = 0;
    int killedWhileWriting = 0;
    const auto killAndCheck = [&](const std::function<void(pid_t)>& wait) {
        test::writeFile(output, olderOutput);
        const pid_t child = startImport(suppliers, accounts, output);
        wait(child);
        ::kill(child, SIGKILL);
        (void)waitFor(child);

        const std::string content = test::readFile(output);
        EXPECT_TRUE(content == olderOutput || content == newOutput)
            << "the output holds " << content.size() << " bytes of neither file";
        (content == olderOutput ? keptOld : tookNew) += 1;
        // A kill leaves no chance to clean up: the temporary files of the killed run may remain
        // beside the target, under their own names. The kept earlier file, when it is there,
        // is the whole older file. Anything else is not allowed.
        for (const std::string& name : test::entryNames(outputFolder)) {
            if (name == "multipress.previous.tsv") {
                EXPECT_EQ(test::readFile(outputFolder / name), olderOutput);
                fs::remove(outputFolder / name);
            } else if (name != "multipress.tsv") {
                EXPECT_TRUE(name.starts_with(".multipress.tsv.tmp-") ||
                            name.starts_with(".multipress.previous.tsv.tmp-"))
                    << name;
                fs::remove(outputFolder / name);
                ++killedWhileWriting;
            }
        }
    };

    // Kills spread over the whole run and a little beyond it: in reading, mapping and writing.
    constexpr int kSpread = 10;
    for (int kill = 0; kill <= kSpread; ++kill) {
        SCOPED_TRACE("kill at " + std::to_string(kill) + "/" + std::to_string(kSpread - 1));
        killAndCheck([&](pid_t) { std::this_thread::sleep_for(duration * kill / (kSpread - 1)); });
    }
    // Kills aimed at the write itself: once the temporary file appears, after a varying pause.
    for (const auto pause : {0, 50, 200, 500, 1000, 2000, 5000, 10000, 20000}) {
        SCOPED_TRACE("kill " + std::to_string(pause) + " us after the write began");
        killAndCheck([&](pid_t child) {
            while (test::entryNames(outputFolder).size() < 2 && running(child)) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
        });
    }
    RecordProperty("keptOld", keptOld);
    RecordProperty("tookNew", tookNew);
    RecordProperty("killedWhileWriting", killedWhileWriting);

    // Left alone, the job replaces the older file and leaves nothing else beside it but the
    // older file kept.
    test::writeFile(output, olderOutput);
    const int finished = waitFor(startImport(suppliers, accounts, output));
    EXPECT_TRUE(WIFEXITED(finished) && WEXITSTATUS(finished) == 0);
    EXPECT_EQ(test::readFile(output), newOutput);
    EXPECT_THAT(test::entryNames(outputFolder), ElementsAre("multipress.previous.tsv", "multipress.tsv"));
    EXPECT_EQ(test::readFile(outputFolder / "multipress.previous.tsv"), olderOutput);
}

}  // namespace
}  // namespace zarnik::importer
