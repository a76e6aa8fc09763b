// What the import job reports as changed since the import file it replaces: pairs of an earlier
// file and new rows, each with the exact lines the user reads.
#include "TempDir.h"

#include "zarnik/core/TextFile.h"
#include "zarnik/importer/ImportChanges.h"
#include "zarnik/importer/MultipressField.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zarnik::importer {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using F = MultipressField;
using Row = std::vector<std::string>;

/// A line of 55 texts: the supplier number and name, the given columns, the rest empty.
Row row(const std::string& number, const std::string& name, const std::map<F, std::string>& more = {}) {
    // Every cell starts as an empty text, so a row has its full width however few columns a case
    // names.
    Row cells(multipressFieldCount);
    // The supplier number stands under Zoekcode and the supplier's name under Leverancier; the
    // comparison finds a supplier by the first and shows the second in brackets.
    cells[static_cast<std::size_t>(F::Zoekcode)] = number;
    cells[static_cast<std::size_t>(F::Leverancier)] = name;
    // Applied last, so an entry for Zoekcode or Leverancier would replace the number or name set
    // above.
    for (const auto& [field, text] : more) {
        cells[static_cast<std::size_t>(field)] = text;
    }
    return cells;
}

// One account is an IBAN and a BIC with the same index; the two columns have to be filled
// together.
const std::map<F, std::string> kAccountA = {{F::IBAN_Nummer_1, "NL91ABNA0417164300"},
                                            {F::BIC_Code_1, "ABNANL2A"}};
// The first account equals kAccountA, so going from that map to this one adds exactly one account
// and changes none.
const std::map<F, std::string> kTwoAccounts = {
    {F::IBAN_Nummer_1, "NL91ABNA0417164300"}, {F::BIC_Code_1, "ABNANL2A"},
    {F::IBAN_Nummer_2, "NL69INGB0123456789"}, {F::BIC_Code_2, "INGBNL2A"}};

// Builds an earlier file in the form the comparison accepts: the exact header, then one line for
// each row, all ended by a plain line feed. Without rows the result is the header line alone,
// which is still a valid earlier file.
std::string fileText(const std::vector<Row>& rows) {
    std::string text = MultipressFieldExtension::header() + "\n";
    for (const auto& cells : rows) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The tab goes before each cell but the first, so 55 cells give 54 tabs even when the
            // last cells are empty, and the line keeps the number of fields the header has.
            text += (i == 0 ? "" : "\t") + cells[i];
        }
        text += '\n';
    }
    return text;
}

// One earlier file, the new rows, and the report expected from comparing them.
struct ChangeCase {
    // Also used as the test's name, so it must be unique and hold only characters that googletest
    // allows there, such as letters and digits.
    const char* name;
    // Raw text instead of rows, so that a case can also give a file that is refused. The header
    // must match byte for byte: an empty file, other columns or a carriage return before the line
    // feed all end in "not compared". One line with another number of fields has the same effect
    // for the whole file.
    std::string previous;
    std::vector<Row> rows;
    std::string summary;
    // Stays empty both when nothing changed and when the files were not compared; only the summary
    // tells the two apart.
    std::vector<std::string> lines;
};

// Googletest finds this by the argument's namespace and prints the case's name in place of its
// contents. It must stay in the namespace of ChangeCase.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ImportChangesTest : public ::testing::TestWithParam<ChangeCase> {};

// Bank accounts are compared as a set for each supplier, apart from the columns that hold them.
// Swapping account 1 and 2 is therefore no bank account change but four ordinary column changes,
// while a new IBAN or BIC gives one bank account line and no column lines.
TEST_P(ImportChangesTest, ReportsExactlyWhatDiffers) {
    const ChangeCase& c = GetParam();
    const ImportChanges changes = compareImports(c.previous, core::TextRows(c.rows));
    // The summary counts suppliers, not lines: the case with a new name and a new telephone number
    // expects two lines but "1 changed". A supplier with both an added account and a new Plaats
    // counts once under each heading.
    EXPECT_EQ(changesSummaryLine(changes), c.summary);
    // The order of the lines is part of the check. Bank account lines come before column lines,
    // added suppliers before changed ones, and the columns of one supplier follow the field order.
    // A changed supplier is shown with its new name.
    EXPECT_THAT(changeLines(changes), ElementsAreArray(c.lines));
}

// Longer than the 100 bytes that a report line shows of a text. A letter put after these 120 falls
// behind the cut, so both sides look the same and the line has to say that they differ further on.
const std::string kLong(120, 'a');

// Rows pair by supplier number, and a repeated number pairs by occurrence. With 20045 on two
// earlier and three new lines, Delft meets Delft, Gouda meets Leiden, and Breda is left over as
// added. Rows without a number pair among themselves in the same way, so the second of them is
// added too. A number that stands in both Bankrekening 1 and Rekening (nummer) is reported once,
// under both column names.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ImportChangesTest,
    ::testing::Values(
        ChangeCase{"Unchanged",
                   fileText({row("20001", "Alfa BV", kAccountA), row("20002", "Beta BV")}),
                   {row("20001", "Alfa BV", kAccountA), row("20002", "Beta BV")},
                   "since the last file: no changes",
                   {}},
        ChangeCase{"Added",
                   fileText({row("20001", "Alfa BV")}),
                   {row("20001", "Alfa BV"), row("20310", "Gamma BV", kAccountA)},
                   "since the last file: 1 added, 0 removed, 0 changed, 0 bank accounts changed",
                   {"added: supplier 20310 (Gamma BV)"}},
        ChangeCase{"Removed",
                   fileText({row("20001", "Alfa BV"), row("20002", "Beta BV")}),
                   {row("20002", "Beta BV")},
                   "since the last file: 0 added, 1 removed, 0 changed, 0 bank accounts changed",
                   {"removed: supplier 20001 (Alfa BV)"}},
        ChangeCase{"ChangedName",
                   fileText({row("20052", "Delta BV", {{F::Telefoon, "010-1234567"}})}),
                   {row("20052", "Delta Groep BV", {{F::Telefoon, "010-7654321"}})},
                   "since the last file: 0 added, 0 removed, 1 changed, 0 bank accounts changed",
                   {"changed: supplier 20052 (Delta Groep BV): Leverancier: 'Delta BV' -> "
                    "'Delta Groep BV'",
                    "changed: supplier 20052 (Delta Groep BV): Telefoon: '010-1234567' -> "
                    "'010-7654321'"}},
        ChangeCase{"ChangedIban",
                   fileText({row("20045", "Epsilon BV", kAccountA)}),
                   {row("20045", "Epsilon BV",
                        {{F::IBAN_Nummer_1, "NL02ABNA0123456789"}, {F::BIC_Code_1, "ABNANL2A"}})},
                   "since the last file: 0 added, 0 removed, 0 changed, 1 bank account changed",
                   {"bank account changed: supplier 20045 (Epsilon BV): IBAN "
                    "'NL91ABNA0417164300' -> 'NL02ABNA0123456789'"}},
        ChangeCase{"ChangedBic",
                   fileText({row("20045", "Epsilon BV", kAccountA)}),
                   {row("20045", "Epsilon BV",
                        {{F::IBAN_Nummer_1, "NL91ABNA0417164300"}, {F::BIC_Code_1, "ABNANL2AXXX"}})},
                   "since the last file: 0 added, 0 removed, 0 changed, 1 bank account changed",
                   {"bank account changed: supplier 20045 (Epsilon BV): BIC 'ABNANL2A' -> "
                    "'ABNANL2AXXX'"}},
        ChangeCase{"AccountAddedAndOtherColumnChanged",
                   fileText({row("20045", "Epsilon BV", kAccountA)}),
                   {row("20045", "Epsilon BV",
                        [] {
                            // Works on a copy, as the shared constant serves other cases. The
                            // extra column makes one supplier produce both kinds of change.
                            auto more = kTwoAccounts;
                            more[F::Plaats] = "Utrecht";
                            return more;
                        }())},
                   "since the last file: 0 added, 0 removed, 1 changed, 1 bank account changed",
                   {"bank account changed: supplier 20045 (Epsilon BV): IBAN/BIC '' -> "
                    "'NL69INGB0123456789 / INGBNL2A'",
                    "changed: supplier 20045 (Epsilon BV): Plaats: '' -> 'Utrecht'"}},
        ChangeCase{"AccountsSwappedAreAnOrdinaryChange",
                   fileText({row("20045", "Epsilon BV", kTwoAccounts)}),
                   {row("20045", "Epsilon BV",
                        {{F::IBAN_Nummer_2, "NL91ABNA0417164300"}, {F::BIC_Code_2, "ABNANL2A"},
                         {F::IBAN_Nummer_1, "NL69INGB0123456789"}, {F::BIC_Code_1, "INGBNL2A"}})},
                   "since the last file: 0 added, 0 removed, 1 changed, 0 bank accounts changed",
                   {"changed: supplier 20045 (Epsilon BV): BIC Code 1: 'ABNANL2A' -> 'INGBNL2A'",
                    "changed: supplier 20045 (Epsilon BV): BIC Code 2: 'INGBNL2A' -> 'ABNANL2A'",
                    "changed: supplier 20045 (Epsilon BV): IBAN Nummer 1: 'NL91ABNA0417164300' "
                    "-> 'NL69INGB0123456789'",
                    "changed: supplier 20045 (Epsilon BV): IBAN Nummer 2: 'NL69INGB0123456789' "
                    "-> 'NL91ABNA0417164300'"}},
        ChangeCase{"OwnAccountNumberInBothColumns",
                   fileText({row("20046", "Zeta BV",
                                 {{F::Bankrekening_1, "123456789"}, {F::Rekening_nummer, "123456789"}})}),
                   {row("20046", "Zeta BV",
                        {{F::Bankrekening_1, "987654321"}, {F::Rekening_nummer, "987654321"}})},
                   "since the last file: 0 added, 0 removed, 0 changed, 1 bank account changed",
                   {"bank account changed: supplier 20046 (Zeta BV): Bankrekening 1 and Rekening "
                    "(nummer) '123456789' -> '987654321'"}},
        ChangeCase{"NumberOnTwoLinesMatchedByOccurrence",
                   fileText({row("20045", "Epsilon BV", {{F::Plaats, "Delft"}}),
                             row("20045", "Epsilon BV", {{F::Plaats, "Gouda"}}),
                             row("", "Zonder nummer")}),
                   {row("20045", "Epsilon BV", {{F::Plaats, "Delft"}}),
                    row("20045", "Epsilon BV", {{F::Plaats, "Leiden"}}),
                    row("20045", "Epsilon BV", {{F::Plaats, "Breda"}}),
                    row("", "Zonder nummer"), row("", "Ook zonder nummer")},
                   "since the last file: 2 added, 0 removed, 1 changed, 0 bank accounts changed",
                   {"added: supplier 20045 (Epsilon BV)",
                    "added: supplier without number (Ook zonder nummer)",
                    "changed: supplier 20045 (Epsilon BV): Plaats: 'Gouda' -> 'Leiden'"}},
        ChangeCase{"TextsThatDifferOnlyAfterTheCut",
                   fileText({row("20001", "Alfa BV", {{F::Adres, kLong + "b"}})}),
                   {row("20001", "Alfa BV", {{F::Adres, kLong + "c"}})},
                   "since the last file: 0 added, 0 removed, 1 changed, 0 bank accounts changed",
                   {"changed: supplier 20001 (Alfa BV): Adres: '" + kLong.substr(0, 100) +
                    "...' -> '" + kLong.substr(0, 100) +
                    "...' (the texts differ after the first 100 bytes)"}},
        ChangeCase{"HeaderOnlyEarlierFile",
                   fileText({}),
                   {row("20001", "Alfa BV")},
                   "since the last file: 1 added, 0 removed, 0 changed, 0 bank accounts changed",
                   {"added: supplier 20001 (Alfa BV)"}},
        ChangeCase{"EmptyEarlierFile",
                   "",
                   {row("20001", "Alfa BV")},
                   "since the last file: the earlier file has another header: not compared",
                   {}},
        ChangeCase{"OtherHeader",
                   "Leverancier\tNaam\n20001\tAlfa BV\n",
                   {row("20001", "Alfa BV")},
                   "since the last file: the earlier file has another header: not compared",
                   {}},
        ChangeCase{"HeaderWithCarriageReturn",
                   MultipressFieldExtension::header() + "\r\n",
                   {row("20001", "Alfa BV")},
                   "since the last file: the earlier file has another header: not compared",
                   {}},
        ChangeCase{"LineWithAnotherNumberOfFields",
                   fileText({row("20001", "Alfa BV")}) + "20002\tBeta BV\n",
                   {row("20001", "Alfa BV")},
                   "since the last file: the earlier file has a line with another number of "
                   "fields: not compared",
                   {}}),
    [](const auto& param) { return std::string(param.param.name); });

// Whatever is wrong with the earlier file, the comparison returns a note with compared set to
// false and does not throw. The last step reads a good file, to show that the same call does
// compare when it can.
TEST(ImportChangesFileTest, NoEarlierFileUnreadableOrTooLargeGivesANoteInsteadOfAFailure) {
    test::TempDir dir;
    const std::vector<Row> rows = {row("20001", "Alfa BV")};
    const spreadsheet::DecoderLimits limits;

    // The folder is new and empty, so this path does not exist. The note takes the file's name
    // from the path.
    const auto none = compareWithFile(dir.path() / "multipress.tsv", core::TextRows(rows), limits);
    EXPECT_FALSE(none.compared);
    EXPECT_EQ(changesSummaryLine(none), "since the last file: no earlier multipress.tsv: every "
                                        "supplier is new");
    // A first run does not list each supplier as added; the note says it for all of them.
    EXPECT_THAT(none.entries, IsEmpty());

    // A folder stands where a file is expected: the path exists but cannot be read as text. The
    // reason in brackets may depend on the system, so only the start of the note is checked.
    const auto folder = compareWithFile(dir.path(), core::TextRows(rows), limits);
    EXPECT_FALSE(folder.compared);
    EXPECT_THAT(folder.note, ::testing::StartsWith("the earlier file cannot be read ("));

    const fs::path earlier = dir.path() / "earlier.tsv";
    // The header alone has 54 tabs and 55 texts that are not empty, so the file is at least 109
    // bytes long, too much for the memory limit of 100 set below.
    test::writeFile(earlier, fileText({row("20001", "Alfa BV"), row("20002", "Beta BV")}));
    spreadsheet::DecoderLimits small;
    small.setMemory(100);
    const auto tooLarge = compareWithFile(earlier, core::TextRows(rows), small);
    EXPECT_FALSE(tooLarge.compared);
    EXPECT_THAT(tooLarge.note, ::testing::EndsWith("): not compared"));

    // The same file under the default limits is read, so the refusal above came from the limit and
    // not from the contents.
    const auto read = compareWithFile(earlier, core::TextRows(rows), limits);
    EXPECT_THAT(changeLines(read), ElementsAre("removed: supplier 20002 (Beta BV)"));
}

// The keeper has to exist before the output is replaced, because it holds on to the bytes that are
// there at that time. Only commit turns them into the kept file; a keeper destroyed without it
// leaves nothing behind.
TEST(PreviousFileKeeperTest, KeepsTheReplacedBytesOnlyWhenCommitted) {
    test::TempDir dir;
    const fs::path output = dir.path() / "out.tsv";
    // The kept file lies in the output's folder, but its name does not follow the output's name:
    // out.tsv is kept under this name as well.
    const fs::path kept = dir.path() / "multipress.previous.tsv";
    test::writeFile(output, "first\n");
    {
        PreviousFileKeeper keeper(output);
        // The run fails: nothing is kept, no temporary file is left.
    }
    EXPECT_FALSE(fs::exists(kept));
    {
        // The output still holds "first\n" here, as the block above wrote nothing. Swapping this
        // line with the next would keep the new text instead of the old.
        PreviousFileKeeper keeper(output);
        core::writeFileAtomically(output, "second\n");
        // Comes after the write, so the earlier bytes are kept only once the new file is in place.
        EXPECT_EQ(keeper.commit(), "");
    }
    EXPECT_EQ(test::readFile(kept), "first\n");
    // Two entries are the output and the kept file. A third would be a temporary file left by the
    // keeper or the atomic write, in this block or the one before.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace zarnik::importer
