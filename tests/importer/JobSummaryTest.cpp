/*
 * Fills a JobReport by hand and checks the text lines that summaryLines makes of it. The first two
 * lines, rows written and rows selected, are there for any report; the others appear only when
 * their list or flag in the report is filled. The tests compare the complete list of lines, so
 * wording, order, singular and plural forms, and the absence of further lines are all fixed.
 */
#include "zarnik/importer/JobSummary.h"

#include "zarnik/importer/BankDetailCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::importer {
namespace {

using ::testing::ElementsAre;

TEST(JobSummaryTest, GivesEveryFactOfARunInItsOwnLabelledLine) {
    JobReport report;
    report.outputFile = "/data/multipress.tsv";
    // The numbers fit together: 39 suppliers with accounts and 4 without make 43 distinct numbers,
    // and the one number on two rows makes 44 rows.
    report.rowsSelected = 44;
    report.rowsWritten = 44;
    report.distinctSuppliers = 43;
    report.suppliersWithAccounts = 39;
    report.withoutAccount = {"20031", "20101", "20213", "20290"};
    report.duplicates = {"20045"};
    // After the supplier and the IBAN come the BIC that was dropped and the BIC that was used.
    // They are equal for 20010, so its line names no BIC; for 20017 they differ and the line names
    // both.
    report.repeatedAccounts = {{"20010", "NL98 INGB 0626 0743 77", "INGBNL2A", "INGBNL2A"},
                               {"20017", "NL87SNSB6061622003", "SNSBNL2A", "ASNBNL21"}};
    // The first list holds the accounts kept and the second those left out; the "3 accounts" in
    // the line is the sum of both.
    report.moreThanTwoAccounts = {
        {"20157", {"NL96ABNA0123456789", "NL97KNAB0123456789"}, {"NL51RABO0123456789"}}};
    // The kind selects the words in front, "bank detail error" or "bank detail note", and the
    // message follows as it stands.
    report.bankFindings = {
        {"20045", "NL00KNAB0123456789",
         "supplier 20045: IBAN NL00KNAB0123456789 fails its check digits",
         BankFinding::Kind::Error},
        {"20157", "RABODE2U", "supplier 20157: BIC RABODE2U is of country DE, its IBAN of NL",
         BankFinding::Kind::Note}};
    report.inputWarnings = {
        {JobFile::AccountList,
         "ibanbic.xlsx has the column 'IBAN' 2 times; the job reads the first"}};

    // Input warnings come straight after the two count lines, ahead of the lists of suppliers and
    // the bank findings.
    EXPECT_THAT(
        summaryLines(report),
        ElementsAre("44 suppliers written to /data/multipress.tsv",
                    "44 rows selected: 43 supplier numbers, 39 with IBAN/BIC",
                    "warning: ibanbic.xlsx has the column 'IBAN' 2 times; the job reads the first",
                    "4 suppliers without IBAN/BIC: 20031, 20101, 20213, 20290",
                    "1 supplier number on more than one row: 20045",
                    "supplier 20010 has the IBAN 'NL98 INGB 0626 0743 77' twice: the account is "
                    "used once",
                    "supplier 20017 has the IBAN 'NL87SNSB6061622003' twice: the account is used "
                    "once, with the BIC 'ASNBNL21' of its first row, not 'SNSBNL2A'",
                    "supplier 20157 has 3 accounts: kept NL96ABNA0123456789, NL97KNAB0123456789 "
                    "(the first two by BIC, as the import file allows two); left out "
                    "NL51RABO0123456789",
                    "bank detail error: supplier 20045: IBAN NL00KNAB0123456789 fails its check "
                    "digits",
                    "bank detail note: supplier 20157: BIC RABODE2U is of country DE, its IBAN of "
                    "NL"));
}

TEST(JobSummaryTest, ARunShowsItsWarningsAndNoEmptyLists) {
    JobReport report;
    report.outputFile = "out.tsv";
    // distinctSuppliers stays 0, as for a selected row without a supplier number: the row is
    // written but counts as no supplier number.
    report.rowsSelected = report.rowsWritten = 1;
    report.inputWarnings = {{JobFile::SupplierList,
                             "supplier list lev.xlsx: row 3 is marked for import but has no "
                             "supplier number"}};
    EXPECT_THAT(summaryLines(report),
                ElementsAre("1 supplier written to out.tsv",
                            "1 row selected: 0 supplier numbers, 0 with IBAN/BIC",
                            "warning: supplier list lev.xlsx: row 3 is marked for import but has "
                            "no supplier number"));

    // The same report goes on with the warnings removed, so their line has to disappear while the
    // new list adds its own.
    report.inputWarnings.clear();
    report.rowsSelected = report.rowsWritten = report.distinctSuppliers = 1;
    report.withoutAccount = {"7"};
    EXPECT_THAT(summaryLines(report),
                ElementsAre("1 supplier written to out.tsv",
                            "1 row selected: 1 supplier number, 0 with IBAN/BIC",
                            "1 supplier without IBAN/BIC: 7"));
}

// Supplier numbers, IBANs and BICs come from the lists: a megabyte of text is cut, and a line
// feed or a terminal escape sequence is shown escaped, in the summary and in the findings.
TEST(JobSummaryTest, TextsFromTheListsAreCutAndShowNoControlCharacters) {
    const std::string escape = "20010\x1b[2J\x1b]0;owned\x07";
    // 1,048,576 digits, far over the 100 characters shown.
    const std::string huge(1 << 20, '9');
    JobReport report;
    report.outputFile = "out.tsv";
    report.withoutAccount = {escape, "1\n2"};
    report.duplicates = {huge};
    report.moreThanTwoAccounts = {{escape, {"NL\r1", huge}, {"\t"}}};
    // These values lead to three findings. The long IBAN ends in a blank and starts with digits
    // where a country code belongs, and the BIC has a wrong length. Its line feed counts as one
    // character, giving 5, although it is shown as two.
    for (auto& finding : checkBankDetails(escape, huge + " ", "AB\nCD")) {
        report.bankFindings.push_back(std::move(finding));
    }
    // The doubled backslashes stand for single ones: each control character appears as visible
    // text such as \x1b, so it has no effect on a terminal.
    const std::string shownEscape = "20010\\x1b[2J\\x1b]0;owned\\x07";
    const std::string shownHuge = std::string(100, '9') + "...";
    const std::vector<std::string> lines = summaryLines(report);
    EXPECT_THAT(lines,
                ElementsAre("0 suppliers written to out.tsv",
                            "0 rows selected: 0 supplier numbers, 0 with IBAN/BIC",
                            "2 suppliers without IBAN/BIC: " + shownEscape + ", 1\\n2",
                            "1 supplier number on more than one row: " + shownHuge,
                            "supplier " + shownEscape + " has 3 accounts: kept NL\\r1, " +
                                shownHuge + " (the first two by BIC, as the import file allows two); left out \\t",
                            "bank detail error: supplier " + shownEscape + ": IBAN '" +
                                shownHuge + "' has a blank at its end",
                            "bank detail error: supplier " + shownEscape + ": IBAN " + shownHuge +
                                " does not start with a country code and two check digits",
                            "bank detail error: supplier " + shownEscape +
                                ": BIC AB\\nCD has 5 characters, not 8 or 11"));
}

TEST(JobSummaryTest, ADryRunSaysNothingWasWrittenAndWhatWouldChange) {
    JobReport report;
    report.outputFile = "out.tsv";
    report.rowsSelected = report.rowsWritten = report.distinctSuppliers = 1;
    // Changes only the wording of the first line. rowsWritten is still set and then tells how many
    // rows would have been written.
    report.dryRun = true;
    // With compared set and no entries the summary says "no changes". The tests above leave it at
    // its default and get no line about the last file.
    report.changes.compared = true;
    EXPECT_THAT(summaryLines(report),
                ElementsAre("1 supplier would be written to out.tsv (dry run: nothing written)",
                            "1 row selected: 1 supplier number, 0 with IBAN/BIC",
                            "since the last file: no changes"));
}

}  // namespace
}  // namespace zarnik::importer
