#include "zarnik/importer/JobSummary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::importer {
namespace {

using ::testing::ElementsAre;

TEST(JobSummaryTest, GivesEveryFactOfARunInItsOwnLabelledLine) {
    JobReport report;
    report.outputFile = "/data/multipress.tsv";
    report.rowsSelected = 44;
    report.rowsWritten = 44;
    report.distinctSuppliers = 43;
    report.suppliersWithAccounts = 39;
    report.withoutAccount = {"20031", "20101", "20213", "20290"};
    report.duplicates = {"20045"};
    report.moreThanTwoAccounts = {
        {"20157", {"NL96ABNA0123456789", "NL97KNAB0123456789"}, {"NL51RABO0123456789"}}};
    report.bankFindings = {
        {"20045", "NL00KNAB0123456789",
         "supplier 20045: IBAN NL00KNAB0123456789 fails its check digits",
         BankFinding::Kind::Error},
        {"20157", "RABODE2U", "supplier 20157: BIC RABODE2U is of country DE, its IBAN of NL",
         BankFinding::Kind::Note}};
    report.inputWarnings = {
        {JobFile::AccountList,
         "ibanbic.xlsx has the column 'IBAN' 2 times; the job reads the first"}};

    EXPECT_THAT(
        summaryLines(report),
        ElementsAre("44 suppliers written to /data/multipress.tsv",
                    "44 rows selected: 43 supplier numbers, 39 with IBAN/BIC",
                    "warning: ibanbic.xlsx has the column 'IBAN' 2 times; the job reads the first",
                    "4 suppliers without IBAN/BIC: 20031, 20101, 20213, 20290",
                    "1 supplier number on more than one row: 20045",
                    "supplier 20157 has 3 accounts: kept NL96ABNA0123456789, NL97KNAB0123456789; "
                    "left out NL51RABO0123456789",
                    "bank detail error: supplier 20045: IBAN NL00KNAB0123456789 fails its check "
                    "digits",
                    "bank detail note: supplier 20157: BIC RABODE2U is of country DE, its IBAN of "
                    "NL"));
}

TEST(JobSummaryTest, ARunWithoutSelectedRowsShowsItsWarningAndNoEmptyLists) {
    JobReport report;
    report.outputFile = "out.tsv";
    report.inputWarnings = {
        {JobFile::SupplierList, "no row of lev.xlsx has an x in its first column"}};
    EXPECT_THAT(summaryLines(report),
                ElementsAre("0 suppliers written to out.tsv",
                            "0 rows selected: 0 supplier numbers, 0 with IBAN/BIC",
                            "warning: no row of lev.xlsx has an x in its first column"));

    report.inputWarnings.clear();
    report.rowsSelected = report.rowsWritten = report.distinctSuppliers = 1;
    report.withoutAccount = {"7"};
    EXPECT_THAT(summaryLines(report),
                ElementsAre("1 supplier written to out.tsv",
                            "1 row selected: 1 supplier number, 0 with IBAN/BIC",
                            "1 supplier without IBAN/BIC: 7"));
}

TEST(JobSummaryTest, ADryRunSaysNothingWasWrittenAndWhatWouldChange) {
    JobReport report;
    report.outputFile = "out.tsv";
    report.rowsSelected = report.rowsWritten = report.distinctSuppliers = 1;
    report.dryRun = true;
    report.changes.compared = true;
    EXPECT_THAT(summaryLines(report),
                ElementsAre("1 supplier would be written to out.tsv (dry run: nothing written)",
                            "1 row selected: 1 supplier number, 0 with IBAN/BIC",
                            "since the last file: no changes"));
}

}  // namespace
}  // namespace zarnik::importer
