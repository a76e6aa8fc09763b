#pragma once

#include "zarnik/importer/JobReport.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace zarnik::importer {

/// The length of an IBAN of the country (two capital letters), or 0 for a country that has no
/// IBAN in the registry.
[[nodiscard]] std::size_t ibanLength(std::string_view country) noexcept;

/// True when the IBAN, written without blanks, passes the mod-97 test of its check digits:
/// moved to the end, with letters counted as 10 to 35, the four leading characters make the
/// whole a number whose remainder by 97 is 1. False for any character but capital letters and
/// digits, and for a text shorter than five characters.
[[nodiscard]] bool hasValidCheckDigits(std::string_view iban) noexcept;

/// The findings on one account of a supplier as it goes into the import file: its IBAN text
/// (ISO 13616: country, the country's length, check digits; blanks inside are allowed and
/// noted) and the BIC code taken from its BIC cell (MultipressRecord::bicCode; ISO 9362: bank
/// code of 4 letters, country of 2 letters, location of 2 letters or digits, an optional branch
/// of 3). A blank at the start or end of either cell is an error; a BIC whose country differs
/// from the IBAN's is a note. A finding on a BIC cell that holds more than its code quotes the
/// cell beside the code. No findings: both are sound.
[[nodiscard]] std::vector<BankFinding> checkBankDetails(std::string_view supplier,
                                                        std::string_view iban,
                                                        std::string_view bicCell);

}  // namespace zarnik::importer
