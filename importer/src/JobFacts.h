#pragma once

#include "zarnik/core/OrderedMap.h"
#include "zarnik/importer/IbanBicRecord.h"
#include "zarnik/importer/JobReport.h"
#include "zarnik/importer/LeverancierRecord.h"

#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnik::spreadsheet {
class Spreadsheet;
}  // namespace zarnik::spreadsheet

namespace zarnik::importer::detail {

/// Each selected supplier's accounts (pointers into the account list), in the order they are
/// used.
using AccountLists = std::vector<std::vector<const IbanBicRecord*>>;

/// The columns the job reads from one list, and those of the other list, for telling a list
/// that is not the one asked for.
struct ListColumns {
    std::string_view name;  ///< "supplier list" or "IBAN/BIC list"
    std::span<const std::string> required;
    std::string_view otherName;
    std::span<const std::string> otherRequired;
};

/// Fails with a core::FormatError unless the first sheet's headers hold every text of
/// columns.required; the message names the missing header texts as the user sees them, in the
/// order given, five at most. facts receives what the workbook tells of the mistake: the other
/// list, a later sheet or row that has the columns, a header in another case, a list that is
/// not this one at all.
void requireColumns(const spreadsheet::Spreadsheet& book, std::span<const std::string> headers,
                    const ListColumns& columns, FailureFacts& facts);

/// What a list that could not be read is, told from its name and its first bytes; kind Other
/// when nothing is known. error is the reading error, or null when the read gave no header row.
[[nodiscard]] FailureFacts classifyFile(const std::filesystem::path& file,
                                        const std::exception* error);

/// The letters of a column, counted from 0: A, ..., Z, AA, ...
[[nodiscard]] std::string columnLetters(std::size_t index);

/// What the reading of the supplier list tells beyond its records.
struct SupplierRows {
    std::vector<std::string> headers;
    std::vector<std::size_t> rowNumbers;  ///< the row number of each record, counted from 1
    /// Rows not selected whose first cell holds a mark that is not an x ("ja", "Y", "1", a
    /// check mark): row number and cell.
    std::vector<std::pair<std::size_t, std::string>> marksWithoutX;
};

/// True for a first cell that looks meant as an import mark but holds no x.
[[nodiscard]] bool isMarkWithoutX(std::string_view cell);

/// The message of a supplier list in which no row is marked, naming the first column and, when
/// another column has the header "--import--", that column; facts receives its kind.
[[nodiscard]] std::string nothingMarked(std::span<const std::string> headers, FailureFacts& facts);

/// The input warnings of the supplier list: marks without an x, marked rows without supplier
/// number.
[[nodiscard]] std::vector<InputWarning> supplierRowWarnings(
    const std::filesystem::path& file, const SupplierRows& rows,
    std::span<const LeverancierRecord> suppliers);

/// A warning for each text of required that stands more than once in headers: the first such
/// column is the one read.
[[nodiscard]] std::vector<InputWarning> repeatedColumns(JobFile which,
                                                        const std::filesystem::path& file,
                                                        std::span<const std::string> headers,
                                                        std::span<const std::string> required);

/// Each supplier's accounts: ascending by BIC text compared by UTF-16 code units, equal BICs
/// in the order of the account list. An account whose IBAN equals an earlier one of the same
/// supplier once blanks are removed and letters upper-cased is a repeat and left out; repeats,
/// when given, receives each repeat once per supplier number.
[[nodiscard]] AccountLists joinAccounts(std::span<const LeverancierRecord> suppliers,
                                        std::span<const IbanBicRecord> accounts,
                                        std::vector<RepeatedAccount>* repeats = nullptr);

/// Fills the counts, the suppliers without account and the duplicate supplier numbers.
void countSuppliers(JobReport& report, std::span<const std::string> ids,
                    std::span<const std::string> accountIds, const core::TextSet& dubbelen);

/// Takes the empty supplier number of marked rows without one out of the counts and lists,
/// which then hold supplier numbers only; ids are the supplier numbers of the marked rows.
void dropEmptyNumber(JobReport& report, std::span<const std::string> ids);

/// The suppliers with more than two accounts, each number once: the two that go into the file
/// and the others in the order of the account list.
[[nodiscard]] std::vector<AccountChoice> accountChoices(
    std::span<const LeverancierRecord> suppliers, const AccountLists& joined);

/// The findings of the bank-detail check on the accounts that go into the file, each supplier
/// number once, in supplier order.
[[nodiscard]] std::vector<BankFinding> bankFindings(std::span<const LeverancierRecord> suppliers,
                                                    const AccountLists& joined);

}  // namespace zarnik::importer::detail
