/*
 * Follows a row from the two input lists to the output. fromRow turns headers and cells into a
 * supplier or account record, fromRows joins one supplier with its accounts into an output record,
 * and asArray gives that record's texts in field order. Two kinds of absence must be kept apart:
 * asArray gives an empty text for a field that was never set, but throws a TypeError for a field
 * set to no value. Most suppliers here hold their own field names as cells, so a wrong mapping
 * shows up as a wrong name.
 */
#include "zarnik/core/Error.h"
#include "zarnik/core/Logger.h"
#include "zarnik/importer/IbanBicRecord.h"
#include "zarnik/importer/LeverancierRecord.h"
#include "zarnik/importer/MultipressRecord.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zarnik::importer {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

using Texts = std::vector<std::string>;

/// The header line of a supplier list with every known column, in declaration order.
Texts leverancierHeaders() {
    Texts headers;
    for (const LeverancierField field : allFields<LeverancierField>()) {
        headers.emplace_back(headerText(field));
    }
    return headers;
}

/// A supplier row whose every cell holds its field's name ("Naam" under "Naam").
Texts leverancierNames() {
    Texts row;
    for (const LeverancierField field : allFields<LeverancierField>()) {
        row.emplace_back(name(field));
    }
    return row;
}

// All 68 fields have a text here. The twelve fillers that share a header all hold "Filler1", the
// text of the first such column.
LeverancierRecord fullLeverancier() {
    return LeverancierRecord::fromRow(leverancierHeaders(), leverancierNames());
}

// The columns stand in the field order of IbanBicField, so a row can be written in the order in
// which asArray returns it.
const Texts ibanBicHeaders{"Leverancier", "Volgnummer rekening", "BIC", "IBAN", "Default rekening"};

// The supplier number, sequence number and default mark are fixed, because the tests that use this
// vary only the BIC and the IBAN.
IbanBicRecord ibanBic(const std::string& bic, const std::string& iban) {
    return IbanBicRecord::fromRow(ibanBicHeaders, Texts{"1001", "1", bic, iban, "J"});
}

/// The records that reach the logger "MultipressRecord" while the object lives.
class MultipressLogCapture {
public:
    // The handler keeps a pointer to this object, so a capture must stay where it was created and
    // not be copied or moved.
    MultipressLogCapture()
        : handler_([this](const core::LogRecord& record) { records_.push_back(record); },
                   core::Logger::get("MultipressRecord")) {}

    // Reduces each record to its level and message, so that a test can compare with plain pairs
    // and nothing else in the record matters.
    [[nodiscard]] std::vector<std::pair<core::Level, std::string>> records() const {
        std::vector<std::pair<core::Level, std::string>> result;
        for (const core::LogRecord& record : records_) {
            result.emplace_back(record.level, record.message);
        }
        return result;
    }

private:
    // Declared before handler_, so it is built first and destroyed last. In the other order the
    // handler could still add a record to a vector that is already gone.
    std::vector<core::LogRecord> records_;
    core::ScopedLogHandler handler_;
};

TEST(RecordTest, FromRowIgnoresColumnOrderAndUnknownColumns) {
    Texts headers = leverancierHeaders();
    Texts row = leverancierNames();
    // Both lists are turned round together, so each cell stays under its own header while no
    // column keeps its old place by rule.
    std::reverse(headers.begin(), headers.end());
    std::reverse(row.begin(), row.end());
    // The unknown column goes in at the same index in both lists. Otherwise the cells behind it
    // would move under the wrong headers.
    headers.insert(headers.begin() + 3, "Onbekend");
    row.insert(row.begin() + 3, "ignored");

    const LeverancierRecord record = LeverancierRecord::fromRow(headers, row);

    // 69 columns went in; the unknown one is not stored and raises no error.
    ASSERT_EQ(record.size(), 68U);
    for (const LeverancierField field : allFields<LeverancierField>()) {
        // All fillers share one header, so they take the first filler column: the last one here.
        const bool filler = headerText(field) == "*Filler*";
        EXPECT_EQ(*record.get(field), filler ? "Filler12" : name(field)) << toString(field);
        EXPECT_EQ(*fullLeverancier().get(field), filler ? "Filler1" : name(field));
    }
}

TEST(RecordTest, FromRowTakesFirstColumnOfRepeatedHeader) {
    const LeverancierRecord record = LeverancierRecord::fromRow(
        Texts{"Naam", "Leverancier", "Naam", "*Filler*"}, Texts{"eerste", "1001", "tweede", ""});

    EXPECT_EQ(*record.get(LeverancierField::Naam), "eerste");
    EXPECT_EQ(*record.get(LeverancierField::Leverancier), "1001");
    EXPECT_EQ(*record.get(LeverancierField::Filler7), "");
    EXPECT_EQ(record.get(LeverancierField::Adres), std::nullopt);
    // Three different headers give 14 values: Naam, Leverancier, and the twelve filler fields that
    // all read the one "*Filler*" column.
    EXPECT_EQ(record.size(), 14U);
}

TEST(RecordTest, FromRowRefusesLineBreaksAndTabsInAnyCell) {
    struct Case {
        const char* name;
        Texts row;
        // The error's message is the whole row with its cells joined without a separator: "1001",
        // "a", "\r", "c", "d" and an empty cell become "1001a\rcd".
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"LineFeedInUnknownColumn", {"1001", "a", "b", "c", "d", "x\ny"}, "1001abcdx\ny"},
        {"CarriageReturn",          {"1001", "a", "\r", "c", "d", ""},    "1001a\rcd"},
        {"Tab",                     {"\t", "a", "b", "c", "d", ""},       "\tabcd"},
    };
    // clang-format on
    Texts headers = ibanBicHeaders;
    // A sixth header that belongs to no field. A line break below it is still refused, so the
    // check covers the cells of unknown columns too.
    headers.emplace_back("Opmerking");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_THAT([&] { (void)IbanBicRecord::fromRow(headers, row.row); },
                    ThrowsMessage<core::Error>(StrEq(row.message)));
        EXPECT_THAT([&] { (void)LeverancierRecord::fromRow(headers, row.row); },
                    ThrowsMessage<core::Error>(StrEq(row.message)));
    }
}

// Column numbers in the message count from 0. The missing cell under "x" is not reported, as no
// field has that header; the first column that is needed and has no cell is number 2.
TEST(RecordTest, FromRowRefusesRowShorterThanItsHeaders) {
    EXPECT_THAT(
        [] {
            (void)IbanBicRecord::fromRow(Texts{"Leverancier", "x", "IBAN"}, Texts{"1001"});
        },
        ThrowsMessage<core::RangeError>(StrEq("no cell for column 2 'IBAN' in a row of 1 cells")));
}

TEST(RecordTest, IbanBicAsArrayFollowsFieldOrder) {
    const IbanBicRecord record =
        IbanBicRecord::fromRow(Texts{"IBAN", "Leverancier", "BIC"}, Texts{"NL01", "1001", "B"});
    // The two fields without a column were never set, so they come out as empty texts.
    EXPECT_THAT(record.asArray(), ElementsAre("1001", "", "B", "NL01", ""));

    IbanBicRecord noValue = record;
    // Setting a field to no value differs from leaving it out: the field is now present without a
    // text, and asArray refuses it.
    noValue.set(IbanBicField::IBAN, std::nullopt);
    EXPECT_THAT([&] { (void)noValue.asArray(); },
                ThrowsMessage<core::TypeError>(StrEq("no text in field IbanBicField.IBAN")));
}

// The map gives the source of each output field: Leverancier takes the supplier's Naam, Zoekcode
// takes its number, and Bankrek_nummer goes to two fields. The map names 20 of the 55 fields, so
// the other 35 must come out empty. A supplier without accounts must not cause a log record
// either.
TEST(RecordTest, FromRowsMapsSupplierFields) {
    // clang-format off
    const std::map<MultipressField, std::string> filled{
        {MultipressField::Adres,            "Adres"},
        {MultipressField::Bankrekening_1,   "Bankrek_nummer"},
        {MultipressField::BTW_nummer,       "Btwnummer"},
        {MultipressField::E_mail,           "E_mail_adres"},
        {MultipressField::Fax,              "Faxnummer"},
        {MultipressField::Internet,         "Homepage_adres"},
        {MultipressField::Klant,            "Klantnummer"},
        {MultipressField::Land,             "Landcode"},
        {MultipressField::Landcode,         "ISO_2_letterige_landcode"},
        {MultipressField::Leverancier,      "Naam"},
        {MultipressField::Mailcode,         "Mailcode_1"},
        {MultipressField::Plaats,           "Woonplaats"},
        {MultipressField::Postbus,          "Postbusnummer"},
        {MultipressField::Postbus_Plaats,   "Postbus_woonplaats"},
        {MultipressField::Postbus_Postcode, "Postcode_postb"},
        {MultipressField::Postcode,         "Postcode"},
        {MultipressField::Rekening_nummer,  "Bankrek_nummer"},
        {MultipressField::Taal,             "Taalcode"},
        {MultipressField::Telefoon,         "Telefoonnummer"},
        {MultipressField::Zoekcode,         "Leverancier"},
    };
    // clang-format on
    const MultipressLogCapture capture;

    // Needs the capture above to exist already, as it sees only what is logged during its
    // lifetime.
    const Texts texts = MultipressRecord::fromRows(fullLeverancier(), {}).asArray();

    ASSERT_EQ(texts.size(), 55U);
    for (const MultipressField field : allFields<MultipressField>()) {
        const auto found = filled.find(field);
        EXPECT_EQ(texts[static_cast<std::size_t>(field)],
                  found == filled.end() ? "" : found->second)
            << toString(field);
    }
    EXPECT_THAT(capture.records(), IsEmpty());
}

TEST(RecordTest, FromRowsUsesTheFirstTwoAccounts) {
    struct Case {
        const char* name;
        std::vector<IbanBicRecord> accounts;
        Texts expected;  // BIC_Code_1, BIC_Code_2, IBAN_Nummer_1, IBAN_Nummer_2
    };
    // The last word is the code, so this BIC text must end up as ABNANL2A.
    const IbanBicRecord threeWords = ibanBic("ABN AMRO ABNANL2A", "NL01ABNA");
    const IbanBicRecord oneWord = ibanBic("RABONL2U", "NL02RABO");
    const IbanBicRecord lastBlank = ibanBic("INGB ", "NL03INGB");
    // clang-format off
    const Case cases[] = {
        {"None",  {},                                {"", "", "", ""}},
        {"One",   {threeWords},                      {"ABNANL2A", "", "NL01ABNA", ""}},
        {"Two",   {oneWord, lastBlank},              {"RABONL2U", "INGB", "NL02RABO", "NL03INGB"}},
        {"Three", {lastBlank, threeWords, oneWord},  {"INGB", "ABNANL2A", "NL03INGB", "NL01ABNA"}},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Texts texts = MultipressRecord::fromRows(fullLeverancier(), row.accounts).asArray();
        // Places 4 and 5 are the two BIC codes, 16 and 17 the two IBANs, so account 1 is at 4 and
        // 16. The accounts are taken in the order given, without sorting: in the last case the
        // third one, RABONL2U, is left out.
        EXPECT_THAT((Texts{texts[4], texts[5], texts[16], texts[17]}), row.expected);
    }
}

// Blanks at the end are skipped first and then the text back to the blank before it is taken: "ING
// INGBNL2A  " gives "INGBNL2A". A text without any word gives an empty code and no error.
TEST(RecordTest, TheBicCodeIsTheLastWordOfTheBicText) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"INGBNL2A",                    "INGBNL2A"},
        {"ING INGBNL2A",                "INGBNL2A"},
        {"ABN AMRO ABNANL2A",           "ABNANL2A"},
        {"ABN AMRO BANK ABNANL2A",      "ABNANL2A"},
        {"DEUTSCHE BANK DEUTDEDB",      "DEUTDEDB"},
        {"INGBNL2A ",                   "INGBNL2A"},
        {" INGBNL2A",                   "INGBNL2A"},
        {"ING  INGBNL2A",               "INGBNL2A"},
        {"ING INGBNL2A  ",              "INGBNL2A"},
        {"   ",                         ""},
        {"",                            ""},
    };
    // clang-format on
    for (const auto& [text, code] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MultipressRecord::bicCode(text), code);
        // The same texts go through the whole conversion as well, so that the first BIC column
        // holds the code and not the full text.
        const Texts texts =
            MultipressRecord::fromRows(fullLeverancier(), std::vector{ibanBic(text, "NL01")})
                .asArray();
        EXPECT_EQ(texts[4], code);
    }
}

TEST(RecordTest, FromRowsReportsMoreThanTwoAccounts) {
    const std::vector<IbanBicRecord> accounts{ibanBic("A B", "NL01"), ibanBic("C", "NL02"),
                                              ibanBic("D", "NL03")};
    // Has to be created before the call, or the records would be missed.
    const MultipressLogCapture capture;

    (void)MultipressRecord::fromRows(fullLeverancier(), accounts);

    using core::Level;
    // One severe record gives the count, then each account follows as an info record, including
    // the two that are used. The BIC is logged as it stood in the list, "A B", and not as its code
    // "B".
    EXPECT_THAT(
        capture.records(),
        ElementsAre(std::pair{Level::Severe, "Maximum number of IBAN BIC records is 2, got 3."},
                    std::pair{Level::Info, "[\t, 1001, 1, A B, NL01, J]"},
                    std::pair{Level::Info, "[\t, 1001, 1, C, NL02, J]"},
                    std::pair{Level::Info, "[\t, 1001, 1, D, NL03, J]"}));
}

// The moment of failure depends on the field. A missing BIC already fails in fromRows, which needs
// its text to find the code, and the error names the input field. A missing IBAN or Adres is
// carried over as no value and fails in asArray, so the error names the output field.
TEST(RecordTest, MissingColumnsAreTypeErrors) {
    const IbanBicRecord noBic =
        IbanBicRecord::fromRow(Texts{"Leverancier", "IBAN"}, Texts{"1", "NL01"});
    const IbanBicRecord noIban =
        IbanBicRecord::fromRow(Texts{"Leverancier", "BIC"}, Texts{"1", "B"});
    Texts headersWithoutAdres = leverancierHeaders();
    // Renaming the header makes the column unknown, which leaves Adres without a value while the
    // row keeps its length.
    headersWithoutAdres[static_cast<std::size_t>(LeverancierField::Adres)] = "Straat";
    const LeverancierRecord noAdres =
        LeverancierRecord::fromRow(headersWithoutAdres, leverancierNames());

    EXPECT_THAT([&] { (void)MultipressRecord::fromRows(fullLeverancier(), std::vector{noBic}); },
                ThrowsMessage<core::TypeError>(StrEq("no text in field IbanBicField.BIC")));
    EXPECT_THAT(
        [&] { (void)MultipressRecord::fromRows(fullLeverancier(), std::vector{noIban}).asArray(); },
        ThrowsMessage<core::TypeError>(StrEq("no text in field MultipressField.IBAN_Nummer_1")));
    EXPECT_THAT([&] { (void)MultipressRecord::fromRows(noAdres, {}).asArray(); },
                ThrowsMessage<core::TypeError>(StrEq("no text in field MultipressField.Adres")));
    // A third account is only reported, so its missing BIC does no harm.
    const std::vector<IbanBicRecord> accounts{ibanBic("A", "NL01"), ibanBic("B", "NL02"), noBic};
    const MultipressLogCapture capture;
    EXPECT_NO_THROW((void)MultipressRecord::fromRows(fullLeverancier(), accounts).asArray());
}

TEST(RecordTest, AsArrayGivesAllTextsInFieldOrder) {
    const Texts texts =
        MultipressRecord::fromRows(fullLeverancier(), std::vector{ibanBic("X BIC1", "NL01")})
            .asArray();

    ASSERT_EQ(texts.size(), 55U);
    // The BIC code is at place 4, behind two empty fields; only the last word of "X BIC1" is kept.
    EXPECT_THAT(std::vector(texts.begin(), texts.begin() + 9),
                ElementsAre("Adres", "Bankrek_nummer", "", "", "BIC1", "", "Btwnummer", "",
                            "E_mail_adres"));
    EXPECT_THAT(std::vector(texts.end() - 6, texts.end()),
                ElementsAre("Taalcode", "Telefoonnummer", "", "", "", "Leverancier"));
    // Nothing was ever set in this record, so it gives 55 empty texts instead of an error.
    EXPECT_EQ(MultipressRecord().asArray(), Texts(55));
}

// A supplier with nothing but its number, which is all that the listing functions read.
LeverancierRecord leverancier(const std::string& id) {
    return LeverancierRecord::fromRow(Texts{"Leverancier"}, Texts{id});
}

// The list of numbers keeps the order and the repeats of its input. The duplicates hold each
// repeated number once: B occurs three times, A twice, and C only once, so it is left out. A
// stands before B although B comes first in the input.
TEST(RecordTest, ListsSupplierNumbersAndDuplicates) {
    const std::vector<LeverancierRecord> suppliers{leverancier("B"), leverancier("A"),
                                                   leverancier("A"), leverancier("B"),
                                                   leverancier("C"), leverancier("B")};
    const std::vector<IbanBicRecord> accounts{
        ibanBic("X", "NL01"),
        IbanBicRecord::fromRow(ibanBicHeaders, Texts{"1002", "", "", "", ""})};

    EXPECT_THAT(LeverancierRecordExtension::getLeverancierIds(suppliers),
                ElementsAre("B", "A", "A", "B", "C", "B"));
    EXPECT_THAT(LeverancierRecordExtension::dubbelen(suppliers).elements(), ElementsAre("A", "B"));
    EXPECT_THAT(IbanbicRecordExtension::getLeverancierIds(accounts), ElementsAre("1001", "1002"));
    EXPECT_THAT(LeverancierRecordExtension::getLeverancierIds({}), IsEmpty());
    EXPECT_TRUE(LeverancierRecordExtension::dubbelen({}).empty());
}

// A record without a number is an error and is not skipped. The first supplier has one, so it is
// the second that stops the call.
TEST(RecordTest, RecordWithoutSupplierNumberIsTypeError) {
    const std::vector<LeverancierRecord> suppliers{
        leverancier("A"), LeverancierRecord::fromRow(Texts{"Naam"}, Texts{"n"})};
    const std::vector<IbanBicRecord> accounts{IbanBicRecord::fromRow(Texts{"BIC"}, Texts{"b"})};

    EXPECT_THAT(
        [&] { (void)LeverancierRecordExtension::getLeverancierIds(suppliers); },
        ThrowsMessage<core::TypeError>(StrEq("no text in field LeverancierField.Leverancier")));
    EXPECT_THAT(
        [&] { (void)LeverancierRecordExtension::dubbelen(suppliers); },
        ThrowsMessage<core::TypeError>(StrEq("no text in field LeverancierField.Leverancier")));
    EXPECT_THAT([&] { (void)IbanbicRecordExtension::getLeverancierIds(accounts); },
                ThrowsMessage<core::TypeError>(StrEq("no text in field IbanBicField.Leverancier")));
}

}  // namespace
}  // namespace zarnik::importer
