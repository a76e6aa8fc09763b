#include "TempDir.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Logger.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/importer/Worker.h"
#include "zarnik/spreadsheet/Spreadsheet.h"
#include "zarnik/test/TestPaths.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::importer {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

fs::path input(const std::string& name) { return test::importInput(name); }
std::string golden(const std::string& name) {
    return test::readFile(fs::path(test::kTestDataDir) / "golden" / name);
}

/// Every record that passes the threshold, as "LEVEL LOGGER: MESSAGE", in order.
class LogCapture {
public:
    LogCapture()
        : handler_([this](const core::LogRecord& record) {
              lines_.push_back(std::string(core::levelName(record.level)) + " " +
                               record.loggerName + ": " + record.message);
          }) {}

    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    core::ScopedLogHandler handler_;
};

class WorkerTest : public ::testing::Test {
protected:
    // The job needs no folder of the user's: an empty scratch home keeps the real one out.
    static void SetUpTestSuite() {
        home_ = std::make_unique<test::TempDir>();
        homeEnv_ = std::make_unique<test::ScopedEnv>("HOME", home_->path().string());
    }
    static void TearDownTestSuite() {
        homeEnv_.reset();
        home_.reset();
    }

    /// Runs a worker on the fixtures; gives what it wrote to its console.
    std::string run(const fs::path& suppliers, const fs::path& accounts, const fs::path& output) {
        std::ostringstream console;
        (void)Worker(suppliers, accounts, output, console).run();
        return console.str();
    }

    /// As run, for a run that must fail with message; gives what reached the console before
    /// the failure.
    std::string runFailing(const fs::path& suppliers, const fs::path& accounts,
                           const fs::path& output, const std::string& message) {
        std::ostringstream console;
        EXPECT_THAT([&] { (void)Worker(suppliers, accounts, output, console).run(); },
                    ThrowsMessage<JobError>(StrEq(message)));
        return console.str();
    }

    /// The names in the output folder, so that a left-behind temporary file shows.
    std::vector<std::string> outputFolder() const { return test::entryNames(dir_.path()); }

    test::TempDir dir_;
    fs::path output_ = dir_ / "multipress.tsv";

private:
    static inline std::unique_ptr<test::TempDir> home_;
    static inline std::unique_ptr<test::ScopedEnv> homeEnv_;
};

TEST_F(WorkerTest, WritesTheImportFileAndThePreviewOfTheSelectedSuppliers) {
    const std::string preview =
        run(input("mixed/leveranciers.csv"), input("mixed/ibanbic.csv"), output_);
    EXPECT_EQ(preview, golden("mixed-preview.txt"));
    EXPECT_EQ(test::readFile(output_), golden("mixed.tsv"));
    EXPECT_THAT(outputFolder(), ElementsAre("multipress.tsv"));
}

/// The cells of each line of a tab-separated text.
std::vector<std::vector<std::string>> tsvCells(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;
             start = tab + 1) {
            cells.push_back(line.substr(start, tab - start));
        }
        cells.push_back(line.substr(start));
        lines.push_back(std::move(cells));
    }
    return lines;
}

std::vector<std::string> messagesOf(const std::vector<BankFinding>& findings) {
    std::vector<std::string> messages;
    for (const auto& finding : findings) {
        messages.push_back(finding.message);
    }
    return messages;
}

TEST_F(WorkerTest, ReportsWhatItDidOnTheExampleData) {
    const fs::path suppliers = input("mixed/leveranciers.csv");
    const fs::path accounts = input("mixed/ibanbic.csv");
    std::ostringstream console;
    const JobReport report = Worker(suppliers, accounts, output_, console).run();

    EXPECT_EQ(report.supplierFile, suppliers);
    EXPECT_EQ(report.accountFile, accounts);
    EXPECT_EQ(report.outputFile, output_);
    EXPECT_EQ(report.rowsSelected, 5U);
    EXPECT_EQ(report.rowsWritten, 5U);
    EXPECT_EQ(report.distinctSuppliers, 4U);
    EXPECT_EQ(report.suppliersWithAccounts, 3U);
    EXPECT_THAT(report.withoutAccount, ElementsAre("102"));
    EXPECT_THAT(report.duplicates, ElementsAre("101"));
    // 103 has three accounts: two share the BIC that sorts first and go into the file; the
    // third, first in the account list, is left out.
    ASSERT_EQ(report.moreThanTwoAccounts.size(), 1U);
    EXPECT_EQ(report.moreThanTwoAccounts[0].supplier, "103");
    EXPECT_THAT(report.moreThanTwoAccounts[0].kept,
                ElementsAre("DE22ABNA0000000103", "DE33ABNA0000000103"));
    EXPECT_THAT(report.moreThanTwoAccounts[0].leftOut, ElementsAre("DE11INGB0000000103"));
    // Only accounts that go into the file are checked, each supplier number once, although
    // 101 stands on two rows; the left-out account of 103 is not checked.
    EXPECT_THAT(messagesOf(report.bankFindings),
                ElementsAre("supplier 101: IBAN NL22ABNA0000000101 fails its check digits",
                            "supplier 101: IBAN NL11RABO0000000101 fails its check digits",
                            "supplier 103: IBAN DE22ABNA0000000103 has 18 characters; an IBAN "
                            "of DE has 22",
                            "supplier 103: IBAN DE33ABNA0000000103 has 18 characters; an IBAN "
                            "of DE has 22",
                            "supplier 106: IBAN NL66TRIO0000000106 fails its check digits"));
    EXPECT_THAT(report.inputWarnings, IsEmpty());
    // The header and rows are the file's lines, cell by cell.
    const auto file = tsvCells(golden("mixed.tsv"));
    ASSERT_EQ(file.size(), 6U);
    EXPECT_EQ(report.header, file[0]);
    EXPECT_EQ(report.header.size(), 55U);
    EXPECT_EQ(report.rows.strings(), std::vector(file.begin() + 1, file.end()));
}

TEST_F(WorkerTest, WarnsOfARepeatedColumnItReads) {
    // The header row of the example with "Naam" and "IBAN" each standing twice; a repeated
    // column the job does not read is no warning.
    std::string supplierText = test::readFile(input("mixed/leveranciers.csv"));
    const std::string header = supplierText.substr(0, supplierText.find('\n'));
    const fs::path suppliers = dir_ / "leveranciers.csv";
    // The sheet fills the short row out to the header's length.
    test::writeFile(suppliers, header + ",Naam,Telex,Telex\nx,101\n");
    const fs::path accounts = dir_ / "ibanbic.csv";
    test::writeFile(accounts, "Leverancier,BIC,IBAN,IBAN\n101,ABNANL2A,NL91ABNA0417164300,x\n");
    fs::create_directory(dir_ / "out");
    std::ostringstream console;
    const JobReport report = Worker(suppliers, accounts, dir_ / "out" / "m.tsv", console).run();

    ASSERT_EQ(report.inputWarnings.size(), 2U);
    EXPECT_EQ(report.inputWarnings[0].file, JobFile::SupplierList);
    EXPECT_EQ(report.inputWarnings[0].message,
              suppliers.string() + " has the column 'Naam' 2 times; the job reads the first");
    EXPECT_EQ(report.inputWarnings[1].file, JobFile::AccountList);
    EXPECT_EQ(report.inputWarnings[1].message,
              accounts.string() + " has the column 'IBAN' 2 times; the job reads the first");
}

TEST_F(WorkerTest, HoldsItsOwnWorkInTheBudgetOfTheListsItReads) {
    // Two thousand marked suppliers with an account each. Each list alone reads within the
    // budget the job is given; the records, the lines and the rest of the job do not fit
    // beside them, and the job says so instead of taking what it likes.
    std::string supplierText = test::readFile(input("mixed/leveranciers.csv"));
    const std::string header = supplierText.substr(0, supplierText.find('\n'));
    std::string suppliers = header + "\n";
    std::string accounts = "Leverancier,BIC,IBAN\n";
    for (int n = 0; n < 2000; ++n) {
        const std::string number = std::to_string(100000 + n);
        suppliers += "x," + number + ",,Drukkerij nummer " + number + "\n";
        accounts += number + ",ABNANL2A,NL91ABNA04171" + number + "\n";
    }
    const fs::path supplierFile = test::writeFile(dir_ / "leveranciers.csv", suppliers);
    const fs::path accountFile = test::writeFile(dir_ / "ibanbic.csv", accounts);
    std::uint64_t largestRead = 0;
    for (const fs::path& list : {supplierFile, accountFile}) {
        core::MemoryBudget budget;
        spreadsheet::Spreadsheet(list).readSync(budget);
        largestRead = std::max(largestRead, budget.used());
    }
    spreadsheet::DecoderLimits limits;
    limits.setMemory(largestRead + largestRead / 4);

    std::ostringstream console;
    Worker tight(supplierFile, accountFile, output_, console);
    tight.setReadLimits(limits);
    EXPECT_THAT([&] { (void)tight.run(); },
                ThrowsMessage<JobError>(::testing::HasSubstr(
                    "needs more than the memory limit of " +
                    std::to_string(limits.maxMemoryBytes) + " bytes")));
    EXPECT_FALSE(fs::exists(output_));

    // The same job under the usual limit.
    EXPECT_EQ(Worker(supplierFile, accountFile, output_, console).run().rowsWritten, 2000U);
}

TEST_F(WorkerTest, WarnsOfMarksWithoutAnXAndOfMarkedRowsWithoutSupplierNumber) {
    const fs::path suppliers = input("mistakes/marks.csv");
    std::ostringstream console;
    const JobReport report = Worker(suppliers, input("mixed/ibanbic.csv"), output_, console).run();

    const std::string list = "supplier list " + suppliers.string() + ": ";
    std::vector<std::string> messages;
    for (const auto& warning : report.inputWarnings) {
        EXPECT_EQ(warning.file, JobFile::SupplierList);
        messages.push_back(warning.message);
    }
    const std::string onlyX =
        " in its first column and is not imported: only an x marks a row "
        "for import";
    EXPECT_THAT(
        messages,
        ElementsAre(list + "row 12 is marked for import but has no supplier number",
                    list + "row 8 holds 'ja'" + onlyX, list + "row 9 holds 'Y'" + onlyX,
                    list + "row 10 holds '1'" + onlyX, list + "row 11 holds '\u2713'" + onlyX));
    // The row without number is written as before; the counts tell supplier numbers only, and
    // agree with the lists.
    EXPECT_EQ(report.rowsSelected, 6U);
    EXPECT_EQ(report.rowsWritten, 6U);
    EXPECT_EQ(report.distinctSuppliers, 4U);
    EXPECT_EQ(report.suppliersWithAccounts, 3U);
    EXPECT_THAT(report.withoutAccount, ElementsAre("102"));
    EXPECT_THAT(report.duplicates, ElementsAre("101"));
}

TEST_F(WorkerTest, TheSameAccountListedTwiceIsUsedOnce) {
    // Supplier 101's RABO account again with blanks in its IBAN and another BIC text, and
    // supplier 103's ING account again in small letters: the import file is that of the list
    // without the repeats, and the surplus report counts three distinct accounts.
    const LogCapture log;
    std::ostringstream console;
    const JobReport report = Worker(input("mixed/leveranciers.csv"),
                                    input("mistakes/ibanbic-repeats.csv"), output_, console)
                                 .run();
    EXPECT_EQ(test::readFile(output_), golden("mixed.tsv"));
    EXPECT_EQ(console.str(), golden("mixed-preview.txt"));
    ASSERT_EQ(report.repeatedAccounts.size(), 2U);
    EXPECT_EQ(report.repeatedAccounts[0].supplier, "101");
    EXPECT_EQ(report.repeatedAccounts[0].iban, "NL11 RABO 0000 0001 01");
    EXPECT_EQ(report.repeatedAccounts[0].bic, "RABONL2U");
    EXPECT_EQ(report.repeatedAccounts[0].keptBic, "RABO RABONL2U");
    EXPECT_EQ(report.repeatedAccounts[1].supplier, "103");
    EXPECT_EQ(report.repeatedAccounts[1].iban, "de11ingb0000000103");
    EXPECT_EQ(report.repeatedAccounts[1].bic, report.repeatedAccounts[1].keptBic);
    EXPECT_THAT(
        std::vector<std::string>(log.lines().begin() + 1, log.lines().begin() + 5),
        ElementsAre("SEVERE MultipressRecord: Maximum number of IBAN BIC records is 2, got 3.",
                    "INFO MultipressRecord: [\t, 103, 2, ABN ABNANL2A, DE22ABNA0000000103, N]",
                    "INFO MultipressRecord: [\t, 103, 3, ABN ABNANL2A, DE33ABNA0000000103, N]",
                    "INFO MultipressRecord: [\t, 103, 1, ING INGBNL2A, DE11INGB0000000103, J]"));
    // The account list's own numbers are logged as they stand, repeats included.
    EXPECT_EQ(log.lines()[log.lines().size() - 2],
              "INFO Worker: [999, 101, 103, 104, 103, 101, 106, 103, 101, 103]");
}

TEST_F(WorkerTest, ManyAccountsOfOneSupplierAreJoinedAsAFew) {
    // Supplier 101 with pairs of accounts, each listed again in small letters with blanks, and
    // two accounts without IBAN at the end. The two of a pair share a BIC, the pairs' BICs
    // falling down the list: the last pair is used, in list order, and the rest is left out in
    // list order. A few accounts and many take the same road.
    std::string supplierText = test::readFile(input("mixed/leveranciers.csv"));
    const std::string header = supplierText.substr(0, supplierText.find('\n'));
    const fs::path suppliers = test::writeFile(dir_ / "leveranciers.csv", header + "\nx,101\n");
    for (const int pairs : {1, 10}) {
        SCOPED_TRACE(std::to_string(pairs) + " pairs");
        const int count = 2 * pairs;
        std::string accounts = "Leverancier,BIC,IBAN\n";
        std::vector<std::string> ibans;
        std::vector<std::string> bics;
        for (int k = 0; k < count; ++k) {
            const std::string digits = std::to_string(100000 + k);
            ibans.push_back("NL00TEST0000" + digits);
            bics.push_back("ZZ" + std::to_string(900 + (count - 1 - k) / 2));
            accounts += "101," + bics.back() + "," + ibans.back() + "\n";
            accounts += "101,REPEAT,nl00 test 0000 " + digits + "\n";
        }
        accounts += "101,ZZZ,\n101,ZZZ,\n";
        const fs::path accountFile = test::writeFile(dir_ / "ibanbic.csv", accounts);
        std::ostringstream console;
        const JobReport report = Worker(suppliers, accountFile, output_, console).run();

        ASSERT_EQ(report.repeatedAccounts.size(), static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            const RepeatedAccount& repeat = report.repeatedAccounts[static_cast<std::size_t>(k)];
            EXPECT_EQ(repeat.supplier, "101");
            EXPECT_EQ(repeat.iban, "nl00 test 0000 " + std::to_string(100000 + k));
            EXPECT_EQ(repeat.bic, "REPEAT");
            EXPECT_EQ(repeat.keptBic, bics[static_cast<std::size_t>(k)]);
        }
        ASSERT_EQ(report.moreThanTwoAccounts.size(), 1U);
        std::vector<std::string> leftOut(ibans.begin(), ibans.end() - 2);
        leftOut.insert(leftOut.end(), 2, "");
        EXPECT_THAT(report.moreThanTwoAccounts[0].kept,
                    ElementsAre(ibans[ibans.size() - 2], ibans.back()));
        EXPECT_EQ(report.moreThanTwoAccounts[0].leftOut, leftOut);
    }
}

TEST_F(WorkerTest, LogsItsStepsAndTheSurplusAccountsInOrder) {
    const LogCapture log;
    (void)run(input("mixed/leveranciers.csv"), input("mixed/ibanbic.csv"), output_);
    EXPECT_THAT(
        log.lines(),
        ElementsAre("INFO Worker: Start...",
                    "SEVERE MultipressRecord: Maximum number of IBAN BIC records is 2, got 3.",
                    "INFO MultipressRecord: [\t, 103, 2, ABN ABNANL2A, DE22ABNA0000000103, N]",
                    "INFO MultipressRecord: [\t, 103, 3, ABN ABNANL2A, DE33ABNA0000000103, N]",
                    "INFO MultipressRecord: [\t, 103, 1, ING INGBNL2A, DE11INGB0000000103, J]",
                    "INFO Worker: Geen IBAN BIC voor: {102}",
                    "INFO Worker: Dubbele vestigingen: {101}", "INFO Worker: 5", "INFO Worker: 4",
                    "INFO Worker: 3", "INFO Worker: [101, 102, 103, 106, 101]",
                    "INFO Worker: [999, 101, 103, 104, 103, 101, 106, 103]",
                    "INFO Worker: Ready..."));
}

TEST_F(WorkerTest, NothingMarkedFailsBeforeAnythingIsWritten) {
    struct Case {
        const char* list;
        const char* message;
        const char* column;
    };
    // clang-format off
    const Case cases[] = {
        {"none-selected/leveranciers.csv",
         "no row is marked for import: the first column ('--import--') holds no x", ""},
        {"mistakes/marker-moved.csv",
         "no row is marked for import: the first column ('Leverancier') holds no x; the column "
         "'--import--' is column F; move it to the front", "F"},
        {"mistakes/header-only.csv",
         "no row is marked for import: the first column ('--import--') holds no x", ""},
    };
    // clang-format on
    test::writeFile(output_, "older output\n");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.list);
        const LogCapture log;
        std::ostringstream console;
        try {
            (void)Worker(input(row.list), input("mixed/ibanbic.csv"), output_, console).run();
            ADD_FAILURE() << "no failure";
        } catch (const JobError& error) {
            EXPECT_EQ(error.what(),
                      "supplier list " + input(row.list).string() + ": " + row.message);
            EXPECT_EQ(error.file(), JobFile::SupplierList);
            EXPECT_EQ(error.facts().kind, FailureKind::NothingMarked);
            EXPECT_EQ(error.facts().column, row.column);
        }
        EXPECT_EQ(console.str(), "");
        EXPECT_EQ(test::readFile(output_), "older output\n");
        EXPECT_THAT(outputFolder(), ElementsAre("multipress.tsv"));
        EXPECT_THAT(log.lines(), ElementsAre("INFO Worker: Start..."));
    }
}

TEST_F(WorkerTest, RunsAgainFromScratch) {
    std::ostringstream console;
    Worker worker(input("mixed/leveranciers.csv"), input("mixed/ibanbic.csv"), output_, console);
    (void)worker.run();
    (void)worker.run();
    EXPECT_EQ(console.str(), golden("mixed-preview.txt") + golden("mixed-preview.txt"));
    EXPECT_EQ(test::readFile(output_), golden("mixed.tsv"));
}

TEST_F(WorkerTest, TellsEachStepInOrderUpToAFailure) {
    // Each step is told at its start; the reading of a list tells its bytes too, here the
    // whole delimited file once it is in.
    std::vector<JobStep> steps;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> supplierBytes;
    const auto record = [&steps, &supplierBytes](JobStep step, std::uint64_t done,
                                                 std::uint64_t total) {
        if (steps.empty() || steps.back() != step) {
            steps.push_back(step);
        }
        if (step == JobStep::ReadingSuppliers && total != 0) {
            supplierBytes.emplace_back(done, total);
        }
    };
    std::ostringstream console;
    Worker worker(input("mixed/leveranciers.csv"), input("mixed/ibanbic.csv"), output_, console,
                  record);
    (void)worker.run();
    EXPECT_THAT(steps, ElementsAre(JobStep::ReadingSuppliers, JobStep::ReadingAccounts,
                                   JobStep::Joining, JobStep::Writing));
    const std::uint64_t size = fs::file_size(input("mixed/leveranciers.csv"));
    EXPECT_THAT(supplierBytes, ElementsAre(std::pair(size, size)));

    steps.clear();
    Worker failing(input("mixed/leveranciers.csv"), dir_ / "missing.csv", output_, console);
    failing.setProgress(record);
    EXPECT_THROW((void)failing.run(), JobError);
    EXPECT_THAT(steps, ElementsAre(JobStep::ReadingSuppliers, JobStep::ReadingAccounts));
}

TEST_F(WorkerTest, AFailureBeforeTheWriteLeavesTheOlderOutputAsItWas) {
    test::writeFile(output_, "older output\n");
    const LogCapture log;
    const std::string missing = (dir_ / "missing.csv").string();
    EXPECT_EQ(
        runFailing(dir_ / "missing.csv", input("mixed/ibanbic.csv"), output_,
                   "supplier list " + missing + ": cannot open file: No such file or directory"),
        "");
    EXPECT_EQ(
        runFailing(input("mixed/leveranciers.csv"), dir_ / "missing.csv", output_,
                   "IBAN/BIC list " + missing + ": cannot open file: No such file or directory"),
        "");
    EXPECT_EQ(test::readFile(output_), "older output\n");
    EXPECT_THAT(log.lines(), ElementsAre("INFO Worker: Start...", "INFO Worker: Start..."));
}

TEST_F(WorkerTest, AnUnsupportedInputFailsBeforeAnythingIsWritten) {
    test::writeFile(output_, "older output\n");
    std::ostringstream console;
    Worker worker(input("mixed/leveranciers.csv"), dir_ / "accounts.xls", output_, console);
    EXPECT_THAT([&worker] { (void)worker.run(); },
                ThrowsMessage<JobError>(StrEq("IBAN/BIC list " + (dir_ / "accounts.xls").string() +
                                              ": Unhandled format '.xls'.")));
    EXPECT_EQ(console.str(), "");
    EXPECT_EQ(test::readFile(output_), "older output\n");
}

TEST_F(WorkerTest, AMissingOutputFolderFailsAfterThePreview) {
    const LogCapture log;
    const fs::path output = dir_ / "missing" / "multipress.tsv";
    const std::string preview =
        runFailing(input("mixed/leveranciers.csv"), input("mixed/ibanbic.csv"), output,
                   "output " + output.string() + ": cannot write file: No such file or directory");
    EXPECT_EQ(preview, golden("mixed-preview.txt"));
    EXPECT_THAT(outputFolder(), IsEmpty());
    EXPECT_NE(log.lines().back(), "INFO Worker: Ready...");
}

TEST_F(WorkerTest, AFailedWriteLeavesNoTemporaryFileBehind) {
    // A folder in the place of the output file is no file to replace: refused, and nothing is
    // written beside it or into it.
    test::writeFile(output_ / "kept.txt", "kept");
    (void)runFailing(input("mixed/leveranciers.csv"), input("mixed/ibanbic.csv"), output_,
                     "output " + output_.string() + ": not a regular file");
    EXPECT_THAT(outputFolder(), ElementsAre("multipress.tsv"));
    EXPECT_EQ(test::readFile(output_ / "kept.txt"), "kept");
}

TEST_F(WorkerTest, AListOfBlankLinesHasNoHeaderRow) {
    // Blank lines make rows without any cell: there is no header to find a column under.
    const fs::path suppliers = input("blank-lines.csv");
    std::ostringstream console;
    Worker worker(suppliers, input("mixed/ibanbic.csv"), output_, console);
    EXPECT_THAT([&worker] { (void)worker.run(); },
                ThrowsMessage<JobError>(StrEq("supplier list " + suppliers.string() +
                                              ": its first sheet has no header row")));
    EXPECT_FALSE(fs::exists(output_));
}

}  // namespace
}  // namespace zarnik::importer
