#pragma once

#include "ListRecords.h"

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/importer/JobReport.h"

#include <cstdint>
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
    /// What the row numbers and the marks take, charged before they grow.
    core::HeldCharge charge{nullptr};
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
    const SupplierRecords& suppliers);

/// A warning for each text of required that stands more than once in headers: the first such
/// column is the one read.
[[nodiscard]] std::vector<InputWarning> repeatedColumns(JobFile which,
                                                        const std::filesystem::path& file,
                                                        std::span<const std::string> headers,
                                                        std::span<const std::string> required);

/// The supplier numbers of the marked rows and the accounts joined to each, found once for the
/// counts, the findings and the lines of a job. Each supplier gets the accounts of its number,
/// ascending by BIC text compared by UTF-16 code units, equal BICs in the order of the account
/// list. An account whose IBAN equals an earlier one of the same supplier once blanks are
/// removed and letters upper-cased is a repeat and left out. The records must stay while the
/// join is used: it holds views of their numbers only while it is made, and record numbers
/// after.
class AccountJoin {
public:
    /// Joins accounts to suppliers; repeats, when given, receives each repeat once per supplier
    /// number, in supplier order and then list order. What the join holds, and what it takes
    /// while it is made, is charged to budget (when given) before it is made.
    AccountJoin(const SupplierRecords& suppliers, const AccountRecords& accounts,
                core::MemoryBudget* budget, std::vector<RepeatedAccount>* repeats = nullptr);

    [[nodiscard]] std::size_t size() const noexcept { return first_.size(); }
    /// True for the first supplier record of its number.
    [[nodiscard]] bool isFirst(std::size_t supplier) const noexcept {
        return first_[supplier] == supplier;
    }
    /// The first supplier record of the number of supplier.
    [[nodiscard]] std::size_t firstOf(std::size_t supplier) const noexcept {
        return first_[supplier];
    }
    /// The first records of the numbers on more than one row, in the order of their second row.
    [[nodiscard]] std::span<const std::uint32_t> repeated() const noexcept { return repeated_; }
    /// The accounts of supplier in the order of use, as record numbers of the account list.
    [[nodiscard]] std::span<const std::uint32_t> accountsOf(std::size_t supplier) const noexcept {
        const std::size_t first = first_[supplier];
        return std::span<const std::uint32_t>(accounts_).subspan(starts_[first],
                                                                 counts_[first]);
    }

private:
    /// For each supplier record the first record of its number.
    std::vector<std::uint32_t> first_;
    /// For each first record, where its accounts start in accounts_ and how many there are.
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> counts_;
    std::vector<std::uint32_t> accounts_;
    std::vector<std::uint32_t> repeated_;
    core::HeldCharge charge_;
};

/// Fills the counts and the suppliers without account.
void countSuppliers(JobReport& report, const SupplierRecords& suppliers, const AccountJoin& join);

/// The supplier numbers on more than one row, in the order of their second occurrence.
[[nodiscard]] std::vector<std::string> duplicateNumbers(const SupplierRecords& suppliers,
                                                        const AccountJoin& join);

/// Takes the empty supplier number of marked rows without one out of the counts and lists,
/// which then hold supplier numbers only.
void dropEmptyNumber(JobReport& report, const SupplierRecords& suppliers);

/// The suppliers with more than two accounts, each number once: the two that go into the file
/// and the others in the order of the account list.
[[nodiscard]] std::vector<AccountChoice> accountChoices(const SupplierRecords& suppliers,
                                                        const AccountRecords& accounts,
                                                        const AccountJoin& join);

/// The findings of the bank-detail check on the accounts that go into the file, each supplier
/// number once, in supplier order.
[[nodiscard]] std::vector<BankFinding> bankFindings(const SupplierRecords& suppliers,
                                                    const AccountRecords& accounts,
                                                    const AccountJoin& join);

}  // namespace zarnik::importer::detail
