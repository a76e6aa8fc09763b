// The job compares the import file it replaces with the new one, keeps the replaced file as
// multipress.previous.tsv, and in a dry run touches no file at all.
#include "TempDir.h"

#include "zarnik/importer/Worker.h"
#include "zarnik/test/TestPaths.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::importer {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Each test drives a real Worker over fixture lists, then checks both the JobReport it returns and
// the files left in a scratch folder. Every call of run() builds a new Worker, so successive runs
// in a test are linked only by the files on disk: the output of one run is what the next compares
// with and keeps under the other name. The order of runs and of hand-written files in a test
// therefore decides what is compared.
fs::path input(const std::string& name) { return test::importInput(name); }

class WorkerChangesTest : public ::testing::Test {
protected:
    JobReport run(bool dryRun = false, const fs::path& accounts = input("mixed/ibanbic.csv")) {
        std::ostringstream console;
        Worker worker(input("mixed/leveranciers.csv"), accounts, output_, console);
        worker.setDryRun(dryRun);
        JobReport report = worker.run();
        preview_ = console.str();
        return report;
    }

    std::vector<std::string> folder() const { return test::entryNames(dir_.path()); }

    // Must stay declared before the two paths: members are initialised in declaration order, and
    // both paths are built from it.
    test::TempDir dir_;
    fs::path output_ = dir_ / "multipress.tsv";
    // Never handed to the Worker, which picks this name itself; the two must agree.
    fs::path previous_ = dir_ / "multipress.previous.tsv";
    std::string preview_;
};

TEST_F(WorkerChangesTest, ASecondRunReportsNoChangesAndKeepsTheReplacedFile) {
    const JobReport first = run();
    EXPECT_FALSE(first.changes.compared);
    EXPECT_EQ(first.changes.note, "no earlier multipress.tsv: every supplier is new");
    EXPECT_THAT(folder(), ElementsAre("multipress.tsv"));
    const std::string written = test::readFile(output_);

    const JobReport second = run();
    EXPECT_TRUE(second.changes.compared);
    EXPECT_TRUE(second.changes.empty());
    EXPECT_EQ(test::readFile(previous_), written);
    EXPECT_THAT(folder(), UnorderedElementsAre("multipress.tsv", "multipress.previous.tsv"));
}

TEST_F(WorkerChangesTest, OneEditedIbanIsReportedAsExactlyThatAccount) {
    (void)run();
    const std::string before = test::readFile(output_);
    std::string accounts = test::readFile(input("mixed/ibanbic.csv"));
    const std::string old = "NL66TRIO0000000106";
    // If the fixture no longer holds this IBAN, find gives npos and replace throws, so the test
    // cannot go on with an unedited list.
    accounts.replace(accounts.find(old), old.size(), "NL77TRIO0000000106");
    const fs::path edited = test::writeFile(dir_ / "in" / "ibanbic.csv", accounts);

    const JobReport report = run(false, edited);
    EXPECT_THAT(changeLines(report.changes),
                ElementsAre("bank account changed: supplier 106 (Inkt & Co): IBAN "
                            "'NL66TRIO0000000106' -> 'NL77TRIO0000000106'"));
    // The replaced file is kept whole; the next run replaces the kept one in turn.
    EXPECT_EQ(test::readFile(previous_), before);
    // This run's output holds the edited IBAN and so differs from the first one; a job that left
    // the kept file alone would fail the last check.
    const std::string second = test::readFile(output_);
    (void)run();
    EXPECT_EQ(test::readFile(previous_), second);
}

TEST_F(WorkerChangesTest, ADryRunWritesNothingAndLeavesTheOutputWithItsTime) {
    JobReport report = run(true);
    EXPECT_TRUE(report.dryRun);
    EXPECT_FALSE(preview_.empty());
    EXPECT_THAT(folder(), ::testing::IsEmpty());

    (void)run();
    (void)run();
    // Two real runs come first because only the second creates the kept file. This text then has a
    // header the job does not compare.
    test::writeFile(output_, "older output\n");
    const auto time = fs::last_write_time(output_);
    const std::string kept = test::readFile(previous_);
    // Lets the clock move on, so that a rewrite with the same bytes would still show in the file
    // time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    report = run(true);
    EXPECT_EQ(report.changes.note, "the earlier file has another header: not compared");
    EXPECT_EQ(test::readFile(output_), "older output\n");
    EXPECT_EQ(fs::last_write_time(output_), time);
    EXPECT_EQ(test::readFile(previous_), kept);
}

TEST_F(WorkerChangesTest, AFailedRunChangesNeitherTheOutputNorTheKeptFile) {
    (void)run();
    test::writeFile(output_, "older output\n");
    // The two files get different texts, so a move of one over the other would show.
    test::writeFile(previous_, "kept before\n");
    std::ostringstream console;
    Worker failing(input("mixed/leveranciers.csv"), dir_ / "missing.csv", output_, console);
    EXPECT_THROW((void)failing.run(), JobError);
    EXPECT_EQ(test::readFile(output_), "older output\n");
    EXPECT_EQ(test::readFile(previous_), "kept before\n");
    EXPECT_THAT(folder(), UnorderedElementsAre("multipress.tsv", "multipress.previous.tsv"));
}

}  // namespace
}  // namespace zarnik::importer
