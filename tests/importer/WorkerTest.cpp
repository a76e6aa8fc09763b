#include "TempDir.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Logger.h"
#include "zarnik/importer/Worker.h"
#include "zarnik/test/TestPaths.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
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

fs::path input(const std::string& name) { return fs::path(test::kTestDataDir) / "import" / name; }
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
    // The first file-name operation of the process sets up the standard locations, which need
    // "Documents" and "Downloads" in the home folder.
    static void SetUpTestSuite() {
        home_ = std::make_unique<test::TempDir>();
        fs::create_directory(home_->path() / "Documents");
        fs::create_directory(home_->path() / "Downloads");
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
    std::vector<std::string> outputFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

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

TEST_F(WorkerTest, NothingSelectedGivesTheHeaderLineAlone) {
    const LogCapture log;
    const std::string preview =
        run(input("none-selected/leveranciers.csv"), input("mixed/ibanbic.csv"), output_);
    EXPECT_EQ(preview, golden("none-selected-preview.txt"));
    EXPECT_EQ(test::readFile(output_), golden("none-selected.tsv"));
    EXPECT_THAT(log.lines(),
                ElementsAre("INFO Worker: Start...", "INFO Worker: Geen IBAN BIC voor: {}",
                            "INFO Worker: Dubbele vestigingen: {}", "INFO Worker: 0",
                            "INFO Worker: 0", "INFO Worker: 0", "INFO Worker: []",
                            "INFO Worker: [999, 101, 103, 104, 103, 101, 106, 103]",
                            "INFO Worker: Ready..."));
}

TEST_F(WorkerTest, RunsAgainFromScratch) {
    std::ostringstream console;
    Worker worker(input("mixed/leveranciers.csv"), input("mixed/ibanbic.csv"), output_, console);
    (void)worker.run();
    (void)worker.run();
    EXPECT_EQ(console.str(), golden("mixed-preview.txt") + golden("mixed-preview.txt"));
    EXPECT_EQ(test::readFile(output_), golden("mixed.tsv"));
}

TEST_F(WorkerTest, TellsTheStartOfEachStepUpToAFailure) {
    std::vector<JobStep> steps;
    std::ostringstream console;
    Worker worker(input("mixed/leveranciers.csv"), input("mixed/ibanbic.csv"), output_, console,
                  [&steps](JobStep step, std::uint64_t, std::uint64_t) { steps.push_back(step); });
    (void)worker.run();
    EXPECT_THAT(steps, ElementsAre(JobStep::ReadingSuppliers, JobStep::ReadingAccounts,
                                   JobStep::Joining, JobStep::Writing));

    steps.clear();
    Worker failing(input("mixed/leveranciers.csv"), dir_ / "missing.csv", output_, console);
    failing.setProgress(
        [&steps](JobStep step, std::uint64_t, std::uint64_t) { steps.push_back(step); });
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
    // A folder in the place of the output file cannot be replaced by a file.
    test::writeFile(output_ / "kept.txt", "kept");
    (void)runFailing(input("mixed/leveranciers.csv"), input("mixed/ibanbic.csv"), output_,
                     "output " + output_.string() + ": cannot write file: Is a directory");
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
