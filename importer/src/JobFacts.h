#pragma once

#include "zarnik/core/OrderedMap.h"
#include "zarnik/importer/IbanBicRecord.h"
#include "zarnik/importer/JobReport.h"
#include "zarnik/importer/LeverancierRecord.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zarnik::importer::detail {

/// Each selected supplier's accounts (pointers into the account list), in the order they are
/// used.
using AccountLists = std::vector<std::vector<const IbanBicRecord*>>;

/// Fails with a core::FormatError unless headers holds every text of required; the message
/// names the missing header texts as the user sees them, in the order given.
void requireColumns(std::span<const std::string> headers, std::span<const std::string> required);

/// A warning for each text of required that stands more than once in headers: the first such
/// column is the one read.
[[nodiscard]] std::vector<InputWarning> repeatedColumns(JobFile which,
                                                        const std::filesystem::path& file,
                                                        std::span<const std::string> headers,
                                                        std::span<const std::string> required);

/// The warning of a supplier list in which no row is marked for import.
[[nodiscard]] InputWarning noRowSelected(const std::filesystem::path& file);

/// Each supplier's accounts: ascending by BIC text compared by UTF-16 code units, equal BICs
/// in the order of the account list.
[[nodiscard]] AccountLists joinAccounts(std::span<const LeverancierRecord> suppliers,
                                        std::span<const IbanBicRecord> accounts);

/// Fills the counts, the suppliers without account and the duplicate supplier numbers.
void countSuppliers(JobReport& report, std::span<const std::string> ids,
                    std::span<const std::string> accountIds, const core::TextSet& dubbelen);

/// The suppliers with more than two accounts, each number once: the two that go into the file
/// and the others in the order of the account list.
[[nodiscard]] std::vector<AccountChoice> accountChoices(
    std::span<const LeverancierRecord> suppliers, const AccountLists& joined);

/// The findings of the bank-detail check on the accounts that go into the file, each supplier
/// number once, in supplier order.
[[nodiscard]] std::vector<BankFinding> bankFindings(std::span<const LeverancierRecord> suppliers,
                                                    const AccountLists& joined);

}  // namespace zarnik::importer::detail
