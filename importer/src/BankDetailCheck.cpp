#include "zarnik/importer/BankDetailCheck.h"

#include "zarnik/core/Error.h"
#include "zarnik/importer/MultipressRecord.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace zarnik::importer {
namespace {

// clang-format off
/// The length of the IBANs of each country, from the SWIFT IBAN Registry, release 98
/// (December 2024), sorted by country code.
constexpr std::array<std::pair<std::string_view, std::size_t>, 89> kIbanLengths{{
    {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22},
    {"BH", 22}, {"BI", 27}, {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22}, {"CY", 28}, {"CZ", 24},
    {"DE", 22}, {"DJ", 27}, {"DK", 18}, {"DO", 28}, {"EE", 20}, {"EG", 29}, {"ES", 24}, {"FI", 18},
    {"FK", 18}, {"FO", 18}, {"FR", 27}, {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27},
    {"GT", 28}, {"HN", 28}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IL", 23}, {"IQ", 23}, {"IS", 26},
    {"IT", 27}, {"JO", 30}, {"KW", 30}, {"KZ", 20}, {"LB", 28}, {"LC", 32}, {"LI", 21}, {"LT", 20},
    {"LU", 20}, {"LV", 21}, {"LY", 25}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19}, {"MN", 20},
    {"MR", 27}, {"MT", 31}, {"MU", 30}, {"NI", 28}, {"NL", 18}, {"NO", 15}, {"OM", 23}, {"PK", 24},
    {"PL", 28}, {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"RU", 33}, {"SA", 24},
    {"SC", 31}, {"SD", 18}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27}, {"SO", 23}, {"ST", 25},
    {"SV", 28}, {"TL", 23}, {"TN", 24}, {"TR", 26}, {"UA", 29}, {"VA", 22}, {"VG", 24}, {"XK", 20},
    {"YE", 30},
}};
// clang-format on

bool isCapital(char c) noexcept { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isCapitalOrDigit(char c) noexcept { return isCapital(c) || isDigit(c); }

template <class Test>
bool all(std::string_view text, Test test) {
    return std::all_of(text.begin(), text.end(), test);
}

/// Collects the findings on one account, each naming the supplier and the value.
class Findings {
public:
    explicit Findings(std::string_view supplier) : supplier_(supplier) {}

    void error(std::string_view value, const std::string& what) {
        add(value, what, BankFinding::Kind::Error);
    }
    void note(std::string_view value, const std::string& what) {
        add(value, what, BankFinding::Kind::Note);
    }
    [[nodiscard]] std::vector<BankFinding> take() { return std::move(findings_); }

private:
    void add(std::string_view value, const std::string& what, BankFinding::Kind kind) {
        findings_.push_back({std::string(supplier_), std::string(value),
                             "supplier " + core::printable(supplier_) + ": " + what, kind});
    }

    std::string_view supplier_;
    std::vector<BankFinding> findings_;
};

/// A blank at either end reaches the import file as it stands: an error. Gives the text
/// without those blanks, for the checks that follow; "" for a text of blanks alone.
std::string_view checkEnds(Findings& findings, std::string_view kind, std::string_view value) {
    const auto first = value.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        if (!value.empty()) {
            findings.error(
                value, std::string(kind) + " " + core::quoted(value) + " is nothing but blanks");
        }
        return {};
    }
    const auto last = value.find_last_not_of(' ');
    if (first > 0 || last + 1 < value.size()) {
        findings.error(value, std::string(kind) + " " + core::quoted(value) +
                                  " has a blank at its " +
                                  (first > 0 && last + 1 < value.size() ? "start and end"
                                   : first > 0                          ? "start"
                                                                        : "end"));
    }
    return value.substr(first, last + 1 - first);
}

/// The country of a sound IBAN; "" when the IBAN has an error.
std::string checkIban(Findings& findings, std::string_view value) {
    const std::string_view trimmed = checkEnds(findings, "IBAN", value);
    if (trimmed.empty()) {
        if (value.empty()) {
            findings.error(value, "the IBAN is empty");
        }
        return {};
    }
    // The IBAN without its blanks; an IBAN as it is mostly written has none, and is used as
    // it stands.
    std::string withoutBlanks;
    std::string_view iban = trimmed;
    if (trimmed.find(' ') != std::string_view::npos) {
        std::copy_if(trimmed.begin(), trimmed.end(), std::back_inserter(withoutBlanks),
                     [](char c) { return c != ' '; });
        iban = withoutBlanks;
        findings.note(value, "IBAN " + core::printable(trimmed) +
                                 " holds blanks; the file takes it "
                                 "as it stands");
    }
    const auto fault = [&findings, value, trimmed](const std::string& what) {
        findings.error(value, "IBAN " + core::printable(trimmed) + " " + what);
        return std::string();
    };
    if (!all(iban, isCapitalOrDigit)) {
        return fault("holds characters other than capital letters and digits");
    }
    const std::string_view country = iban.substr(0, 2);
    if (iban.size() < 4 || !isCapital(iban[0]) || !isCapital(iban[1]) || !isDigit(iban[2]) ||
        !isDigit(iban[3])) {
        return fault("does not start with a country code and two check digits");
    }
    const std::size_t length = ibanLength(country);
    if (length == 0) {
        return fault("has the country code " + std::string(country) + ", which has no IBAN");
    }
    if (iban.size() != length) {
        return fault("has " + std::to_string(iban.size()) + " characters; an IBAN of " +
                     std::string(country) + " has " + std::to_string(length));
    }
    if (!hasValidCheckDigits(iban)) {
        return fault("fails its check digits");
    }
    return std::string(country);
}

/// What is wrong with the shape of a BIC, or "" when it has the shape of ISO 9362.
std::string bicShapeFault(std::string_view bic) {
    if (bic.size() != 8 && bic.size() != 11) {
        return "has " + std::to_string(bic.size()) + " characters, not 8 or 11";
    }
    if (!all(bic.substr(0, 4), isCapital)) {
        return "does not start with a bank code of 4 capital letters";
    }
    if (!all(bic.substr(4, 2), isCapital)) {
        return "has no country code of 2 capital letters after its bank code";
    }
    if (!all(bic.substr(6), isCapitalOrDigit)) {
        return "has a location or branch code that is not capital letters and digits";
    }
    return {};
}

/// The checks read the code that goes into the file; a cell that holds more than the code (a
/// bank name in front of it) is quoted beside it, so the user finds the text in the list.
void checkBic(Findings& findings, std::string_view cell, std::string_view iban,
              std::string_view ibanCountry) {
    const std::string_view trimmed = checkEnds(findings, "BIC", cell);
    const std::string bic = MultipressRecord::bicCode(cell);
    if (bic.empty()) {
        // Payments in the euro area need the IBAN alone, so a missing BIC is no error.
        if (cell.empty()) {
            findings.note(bic, "no BIC with IBAN " + core::printable(iban));
        }
        return;
    }
    const auto shown = [&bic, trimmed, cell] {
        return "BIC " + core::printable(bic) +
               (bic == trimmed ? "" : " (in the list " + core::quoted(cell) + ")");
    };
    if (const std::string fault = bicShapeFault(bic); !fault.empty()) {
        findings.error(bic, shown() + " " + fault);
        return;
    }
    const std::string_view country = std::string_view(bic).substr(4, 2);
    if (!ibanCountry.empty() && country != ibanCountry) {
        findings.note(bic, shown() + " is of country " + std::string(country) + ", its IBAN of " +
                               std::string(ibanCountry));
    }
}

}  // namespace

std::size_t ibanLength(std::string_view country) noexcept {
    if (country.size() != 2) {
        return 0;
    }
    // Codes of two letters compare as the numbers their two bytes make, without a library call.
    const auto code = [](std::string_view text) {
        return static_cast<unsigned>(static_cast<unsigned char>(text[0])) << 8U |
               static_cast<unsigned char>(text[1]);
    };
    const unsigned wanted = code(country);
    const auto found =
        std::lower_bound(kIbanLengths.begin(), kIbanLengths.end(), wanted,
                         [&code](const auto& entry, unsigned key) { return code(entry.first) < key; });
    return found != kIbanLengths.end() && code(found->first) == wanted ? found->second : 0;
}

bool hasValidCheckDigits(std::string_view iban) noexcept {
    if (iban.size() < 5 || !all(iban, isCapitalOrDigit)) {
        return false;
    }
    // The number is carried in 64 bits and reduced modulo 97 only when two more digits might
    // not fit, so an IBAN of any length fits in an integer without a division for every digit.
    constexpr std::uint64_t kRoomForTwoDigits = (UINT64_MAX - 99) / 100;
    std::uint64_t remainder = 0;
    const auto add = [&remainder](char c) {
        const unsigned value =
            isDigit(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'A') + 10;
        remainder = remainder * (value < 10 ? 10 : 100) + value;
        if (remainder > kRoomForTwoDigits) {
            remainder %= 97;
        }
    };
    std::for_each(iban.begin() + 4, iban.end(), add);
    std::for_each(iban.begin(), iban.begin() + 4, add);
    return remainder % 97 == 1;
}

std::vector<BankFinding> checkBankDetails(std::string_view supplier, std::string_view iban,
                                          std::string_view bicCell) {
    Findings findings(supplier);
    const std::string country = checkIban(findings, iban);
    checkBic(findings, bicCell, iban, country);
    return findings.take();
}

}  // namespace zarnik::importer
