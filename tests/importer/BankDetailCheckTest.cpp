/*
 * Pins down what the bank detail checks report, both the exact text and the order of the findings.
 * Two tests walk tables: one takes each listed country's IBAN at its right length, one short and
 * one long, the other feeds hand-made IBAN and BIC pairs to checkBankDetails. Both turn the
 * findings into strings through describe, so a changed word, kind or order in a message breaks a
 * row. The remaining tests look at what the strings hide: the fields of a finding, and the check
 * digit sum on numbers too long for a 64-bit integer. The tests share no changing state and can
 * run in any order.
 */
#include "zarnik/importer/BankDetailCheck.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::importer {
namespace {

using Kind = BankFinding::Kind;

/// A finding as "ERROR message" or "NOTE message", so a table shows kind and text at once.
std::vector<std::string> describe(const std::vector<BankFinding>& findings) {
    std::vector<std::string> lines;
    for (const auto& finding : findings) {
        // The parentheses matter: + binds tighter than ?:, so without them an error would come out
        // as the bare word "ERROR " with its message lost. Whatever is not Kind::Error is labelled
        // NOTE, so a further kind would need its own branch here.
        lines.push_back((finding.kind == Kind::Error ? "ERROR " : "NOTE ") + finding.message);
    }
    return lines;
}

// One row per country. The two letters serve three times: as the argument of ibanLength, as the
// country inside a made-up BIC, and in the expected message. A new row therefore needs no other
// change in the test.
struct CountryCase {
    const char* country;
    // Counts the whole IBAN, with the country code and check digits included: 15 for NO is 2
    // letters, 2 check digits and 11 more characters.
    std::size_t length;
    // Must have valid check digits and no blanks, because the test expects no finding at all for
    // it.
    const char* example;  ///< the registry's example IBAN of the country
};

// clang-format off
const CountryCase kCountries[] = {
    {"AD", 24, "AD1200012030200359100100"},
    {"AE", 23, "AE070331234567890123456"},
    {"AL", 28, "AL47212110090000000235698741"},
    {"AT", 20, "AT611904300234573201"},
    {"AZ", 28, "AZ21NABZ00000000137010001944"},
    {"BA", 20, "BA391290079401028494"},
    {"BE", 16, "BE68539007547034"},
    {"BG", 22, "BG80BNBG96611020345678"},
    {"BH", 22, "BH67BMAG00001299123456"},
    {"BI", 27, "BI4210000100010000332045181"},
    {"BR", 29, "BR1800360305000010009795493C1"},
    {"BY", 28, "BY13NBRB3600900000002Z00AB00"},
    {"CH", 21, "CH9300762011623852957"},
    {"CR", 22, "CR05015202001026284066"},
    {"CY", 28, "CY17002001280000001200527600"},
    {"CZ", 24, "CZ6508000000192000145399"},
    {"DE", 22, "DE89370400440532013000"},
    {"DJ", 27, "DJ2100010000000154000100186"},
    {"DK", 18, "DK5000400440116243"},
    {"DO", 28, "DO28BAGR00000001212453611324"},
    {"EE", 20, "EE382200221020145685"},
    {"EG", 29, "EG380019000500000000263180002"},
    {"ES", 24, "ES9121000418450200051332"},
    {"FI", 18, "FI2112345600000785"},
    {"FK", 18, "FK88SC123456789012"},
    {"FO", 18, "FO6264600001631634"},
    {"FR", 27, "FR1420041010050500013M02606"},
    {"GB", 22, "GB29NWBK60161331926819"},
    {"GE", 22, "GE29NB0000000101904917"},
    {"GI", 23, "GI75NWBK000000007099453"},
    {"GL", 18, "GL8964710001000206"},
    {"GR", 27, "GR1601101250000000012300695"},
    {"GT", 28, "GT82TRAJ01020000001210029690"},
    {"HN", 28, "HN88CABF00000000000250005469"},
    {"HR", 21, "HR1210010051863000160"},
    {"HU", 28, "HU42117730161111101800000000"},
    {"IE", 22, "IE29AIBK93115212345678"},
    {"IL", 23, "IL620108000000099999999"},
    {"IQ", 23, "IQ98NBIQ850123456789012"},
    {"IS", 26, "IS140159260076545510730339"},
    {"IT", 27, "IT60X0542811101000000123456"},
    {"JO", 30, "JO94CBJO0010000000000131000302"},
    {"KW", 30, "KW81CBKU0000000000001234560101"},
    {"KZ", 20, "KZ86125KZT5004100100"},
    {"LB", 28, "LB62099900000001001901229114"},
    {"LC", 32, "LC55HEMM000100010012001200023015"},
    {"LI", 21, "LI21088100002324013AA"},
    {"LT", 20, "LT121000011101001000"},
    {"LU", 20, "LU280019400644750000"},
    {"LV", 21, "LV80BANK0000435195001"},
    {"LY", 25, "LY83002048000020100120361"},
    {"MC", 27, "MC5811222000010123456789030"},
    {"MD", 24, "MD24AG000225100013104168"},
    {"ME", 22, "ME25505000012345678951"},
    {"MK", 19, "MK07250120000058984"},
    {"MN", 20, "MN121234123456789123"},
    {"MR", 27, "MR1300020001010000123456753"},
    {"MT", 31, "MT84MALT011000012345MTLCAST001S"},
    {"MU", 30, "MU17BOMM0101101030300200000MUR"},
    {"NI", 28, "NI45BAPR00000013000003558124"},
    {"NL", 18, "NL91ABNA0417164300"},
    {"NO", 15, "NO9386011117947"},
    {"OM", 23, "OM810180000001299123456"},
    {"PK", 24, "PK36SCBL0000001123456702"},
    {"PL", 28, "PL61109010140000071219812874"},
    {"PS", 29, "PS92PALS000000000400123456702"},
    {"PT", 25, "PT50000201231234567890154"},
    {"QA", 29, "QA58DOHB00001234567890ABCDEFG"},
    {"RO", 24, "RO49AAAA1B31007593840000"},
    {"RS", 22, "RS35260005601001611379"},
    {"RU", 33, "RU0304452522540817810538091310419"},
    {"SA", 24, "SA0380000000608010167519"},
    {"SC", 31, "SC18SSCB11010000000000001497USD"},
    {"SD", 18, "SD2129010501234001"},
    {"SE", 24, "SE4550000000058398257466"},
    {"SI", 19, "SI56263300012039086"},
    {"SK", 24, "SK3112000000198742637541"},
    {"SM", 27, "SM86U0322509800000000270100"},
    {"SO", 23, "SO211000001001000100141"},
    {"ST", 25, "ST68000100010051845310112"},
    {"SV", 28, "SV62CENR00000000000000700025"},
    {"TL", 23, "TL380080012345678910157"},
    {"TN", 24, "TN5910006035183598478831"},
    {"TR", 26, "TR330006100519786457841326"},
    {"UA", 29, "UA213223130000026007233566001"},
    {"VA", 22, "VA59001123000012345678"},
    {"VG", 24, "VG96VPVG0000012345678901"},
    {"XK", 20, "XK051212012345678906"},
    {"YE", 30, "YE15CBYE0001018861234567891234"},
};
// clang-format on

TEST(BankDetailCheckTest, EveryRegistryCountryTakesItsLengthAndNoOther) {
    for (const CountryCase& row : kCountries) {
        // Adds the country to a failure message; without it a failing row could not be told from
        // the others.
        SCOPED_TRACE(row.country);
        const std::string iban = row.example;
        // Checks the table against itself before the code is tested, so a mistyped example is not
        // mistaken for a wrong length in ibanLength. A failed ASSERT leaves the whole test, so the
        // countries after that row are not run.
        ASSERT_EQ(iban.size(), row.length);
        EXPECT_EQ(ibanLength(row.country), row.length);
        // A BIC of the same country: nothing to report.
        const std::string bic = std::string("ABCD") + row.country + "2A";
        // Empty means no notes either. The BIC needs the row's country at its fifth and sixth
        // character, as in ABCDNO2A, or a note about differing countries would appear.
        EXPECT_THAT(describe(checkBankDetails("1", iban, bic)), ::testing::IsEmpty());

        // One character short and one too many: the length is what is wrong.
        const std::string shortIban = iban.substr(0, iban.size() - 1);
        // A digit is added rather than a blank or a sign, so that the characters stay allowed and
        // the length remains the fault to report.
        const std::string longIban = iban + "0";
        // The tail shared by both messages, for example "NO has 15".
        const std::string expected =
            std::string(row.country) + " has " + std::to_string(row.length);
        // ElementsAre asks for exactly one finding, so a wrong length must not bring a check digit
        // error along with it. For NO the shortened NO938601111794 gives "has 14 characters; an
        // IBAN of NO has 15".
        EXPECT_THAT(describe(checkBankDetails("1", shortIban, bic)),
                    ::testing::ElementsAre("ERROR supplier 1: IBAN " + shortIban + " has " +
                                           std::to_string(row.length - 1) +
                                           " characters; an IBAN of " + expected));
        EXPECT_THAT(describe(checkBankDetails("1", longIban, bic)),
                    ::testing::ElementsAre("ERROR supplier 1: IBAN " + longIban + " has " +
                                           std::to_string(row.length + 1) +
                                           " characters; an IBAN of " + expected));
    }
}

// One account and everything that must be reported on it. Several rows fix which fault wins when
// an IBAN has more than one: NoCheckDigits has 14 characters instead of 18, yet only its form is
// reported, and UnknownCountry would fail the check digits too, yet only its country is named.
struct AccountCase {
    const char* name;
    const char* iban;
    // An empty string and a blank one differ: NoBic expects a note, BlankBic an error. With
    // several words the last one is taken as the code and the words are not joined, so "ABNA NL2A"
    // is judged as NL2A with 4 characters, although both words together would make 8.
    const char* bic;
    // Full lines as describe builds them, in the order reported, with IBAN findings before BIC
    // findings. An empty list means that nothing may be reported, not even a note.
    std::vector<std::string> findings;
};

// clang-format off
const AccountCase kAccounts[] = {
    // sound accounts, with a BIC of 8 and of 11 characters
    {"Sound",              "NL91ABNA0417164300",     "ABNANL2A",    {}},
    {"SoundWithBranch",    "DE89370400440532013000", "COBADEFFXXX", {}},
    // the IBAN's check digits
    {"CheckDigitsZero",    "NL00KNAB0123456789",     "KNABNL2H",
     {"ERROR supplier 20045: IBAN NL00KNAB0123456789 fails its check digits"}},
    {"TwoDigitsSwapped",   "NL91ABNA0417164030",     "ABNANL2A",
     {"ERROR supplier 20045: IBAN NL91ABNA0417164030 fails its check digits"}},
    // the IBAN's form
    {"UnknownCountry",     "XX91ABNA0417164300",     "ABNANL2A",
     {"ERROR supplier 20045: IBAN XX91ABNA0417164300 has the country code XX, which has no IBAN"}},
    {"SmallLetters",       "nl91abna0417164300",     "ABNANL2A",
     {"ERROR supplier 20045: IBAN nl91abna0417164300 holds characters other than capital letters and digits"}},
    {"NoCheckDigits",      "NLAB0417164300",         "ABNANL2A",
     {"ERROR supplier 20045: IBAN NLAB0417164300 does not start with a country code and two check digits"}},
    {"Punctuation",        "NL91-ABNA-0417164300",   "ABNANL2A",
     {"ERROR supplier 20045: IBAN NL91-ABNA-0417164300 holds characters other than capital letters and digits"}},
    {"EmptyIban",          "",                       "ABNANL2A",
     {"ERROR supplier 20045: the IBAN is empty"}},
    // blanks: inside the IBAN they are allowed but noted; at either end they are errors
    {"BlanksInside",       "NL91 ABNA 0417 1643 00", "ABNANL2A",
     {"NOTE supplier 20045: IBAN NL91 ABNA 0417 1643 00 holds blanks; the file takes it as it stands"}},
    {"IbanTrailingBlank",  "NL91ABNA0417164300 ",    "ABNANL2A",
     {"ERROR supplier 20045: IBAN 'NL91ABNA0417164300 ' has a blank at its end"}},
    {"IbanLeadingBlank",   " NL91ABNA0417164300",    "ABNANL2A",
     {"ERROR supplier 20045: IBAN ' NL91ABNA0417164300' has a blank at its start"}},
    {"BlankBic",           "NL91ABNA0417164300",     " ",
     {"ERROR supplier 20045: BIC ' ' is nothing but blanks"}},
    {"BlankIban",          "  ",                     "ABNANL2A",
     {"ERROR supplier 20045: IBAN '  ' is nothing but blanks"}},
    {"BicBlanksAround",    "NL91ABNA0417164300",     " ABNANL2A ",
     {"ERROR supplier 20045: BIC ' ABNANL2A ' has a blank at its start and end"}},
    // the BIC's shape
    {"BicTooShort",        "NL91ABNA0417164300",     "ABNANL2",
     {"ERROR supplier 20045: BIC ABNANL2 has 7 characters, not 8 or 11"}},
    {"BicOfNine",          "NL91ABNA0417164300",     "ABNANL2AX",
     {"ERROR supplier 20045: BIC ABNANL2AX has 9 characters, not 8 or 11"}},
    {"BicBankCodeDigit",   "NL91ABNA0417164300",     "ABN1NL2A",
     {"ERROR supplier 20045: BIC ABN1NL2A does not start with a bank code of 4 capital letters"}},
    {"BicCountryDigit",    "NL91ABNA0417164300",     "ABNAN12A",
     {"ERROR supplier 20045: BIC ABNAN12A has no country code of 2 capital letters after its bank code"}},
    {"BicSmallLocation",   "NL91ABNA0417164300",     "ABNANL2a",
     {"ERROR supplier 20045: BIC ABNANL2a has a location or branch code that is not capital letters and digits"}},
    // a bank name in front of the code: the code is checked, the cell quoted beside it
    {"BankNameInFront",    "DE89370400440532013000", "DEUTSCHE BANK DEUTDEDB", {}},
    {"BankNameDoubleBlank","NL91ABNA0417164300",     "ABN  ABNANL2A", {}},
    {"BicWordsLeft",       "NL91ABNA0417164300",     "ABNA NL2A",
     {"ERROR supplier 20045: BIC NL2A (in the list 'ABNA NL2A') has 4 characters, not 8 or 11"}},
    {"BankNameShortCode",  "NL91ABNA0417164300",     "ABN AMRO BANK ABNANL2",
     {"ERROR supplier 20045: BIC ABNANL2 (in the list 'ABN AMRO BANK ABNANL2') has 7 characters, not 8 or 11"}},
    {"BankNameOtherCountry", "NL91ABNA0417164300",   "DEUTSCHE BANK DEUTDEDB",
     {"NOTE supplier 20045: BIC DEUTDEDB (in the list 'DEUTSCHE BANK DEUTDEDB') is of country DE, its IBAN of NL"}},
    {"BankNameTrailingBlank", "NL91ABNA0417164300",  "ING INGBNL2A ",
     {"ERROR supplier 20045: BIC 'ING INGBNL2A ' has a blank at its end"}},
    // notes: a BIC of another country than its IBAN, and no BIC at all
    {"BicOtherCountry",    "NL91ABNA0417164300",     "RABODE2U",
     {"NOTE supplier 20045: BIC RABODE2U is of country DE, its IBAN of NL"}},
    {"NoBic",              "NL91ABNA0417164300",     "",
     {"NOTE supplier 20045: no BIC with IBAN NL91ABNA0417164300"}},
    // both wrong: the IBAN's finding first; without a sound IBAN no country is compared
    {"BothWrong",          "NL00KNAB0123456789",     "RABODE2",
     {"ERROR supplier 20045: IBAN NL00KNAB0123456789 fails its check digits",
      "ERROR supplier 20045: BIC RABODE2 has 7 characters, not 8 or 11"}},
    {"BadIbanOtherBic",    "NL00KNAB0123456789",     "RABODE2U",
     {"ERROR supplier 20045: IBAN NL00KNAB0123456789 fails its check digits"}},
};
// clang-format on

TEST(BankDetailCheckTest, ReportsWhatIsWrongWithAnAccount) {
    for (const AccountCase& row : kAccounts) {
        SCOPED_TRACE(row.name);
        // Compares the whole list, so an extra finding fails as well as a missing one.
        // BlanksInside shows why this counts: its 22 characters include 4 blanks, and the single
        // note expected means that the blanks must not count towards the length of 18. EXPECT lets
        // the remaining rows run after a failure.
        EXPECT_EQ(describe(checkBankDetails("20045", row.iban, row.bic)), row.findings);
    }
}

// Checks the fields that describe leaves out. The blank at the end of the IBAN is an error, yet
// the note on the BIC still follows; in the row BadIbanOtherBic, where the check digits fail, no
// such note is expected.
TEST(BankDetailCheckTest, AFindingKeepsTheSupplierAndTheValueAsTheyGoIntoTheFile) {
    const auto findings = checkBankDetails("20157", "NL91ABNA0417164300 ", "RABODE2U");
    // Must be an ASSERT, since the lines below index the list and would read past its end if a
    // finding were missing.
    ASSERT_EQ(findings.size(), 2U);
    EXPECT_EQ(findings[0].supplier, "20157");
    // The blank at the end has to survive: value holds the cell as given, not a trimmed copy.
    EXPECT_EQ(findings[0].value, "NL91ABNA0417164300 ");
    EXPECT_EQ(findings[1].value, "RABODE2U");
    EXPECT_EQ(findings[1].kind, Kind::Note);
}

// The check moves the first four characters to the end, writes each letter as two digits (A is 10,
// Z is 35) and wants a remainder of 1 after division by 97. The LC example becomes a number of 38
// digits and the RU one of 35, while 64 bits hold at most 20, so the remainder has to be carried
// along piece by piece.
TEST(BankDetailCheckTest, CheckDigitsOfLongIbansDoNotOverflow) {
    // The longest IBANs of the registry, with letters in the account part.
    EXPECT_TRUE(hasValidCheckDigits("LC55HEMM000100010012001200023015"));
    EXPECT_TRUE(hasValidCheckDigits("RU0304452522540817810538091310419"));
    // Differs from the line above only in its last digit. That lowers the rearranged number by
    // 1,000,000 and moves the remainder from 1 to 71, so a function that accepted every long IBAN
    // would fail here.
    EXPECT_FALSE(hasValidCheckDigits("RU0304452522540817810538091310418"));
    // Nothing follows the check digits here, so the function has to cope with an empty account
    // part. By the same rule NL91 becomes 232191, which leaves 70, not 1.
    EXPECT_FALSE(hasValidCheckDigits("NL91"));
}

}  // namespace
}  // namespace zarnik::importer
