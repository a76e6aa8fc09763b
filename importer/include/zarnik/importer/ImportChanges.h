#pragma once

#include "zarnik/core/TextRows.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::spreadsheet {
struct DecoderLimits;
}  // namespace zarnik::spreadsheet

namespace zarnik::importer {

/// One value that differs between the earlier import file and the new one. column is the
/// header text ("Telefoon"), or for a bank account "IBAN", "BIC" or "IBAN/BIC" (an account given
/// as "IBAN / BIC"); an empty text stands for no value (an account added or removed).
struct ColumnChange {
    std::string column;
    std::string before;
    std::string after;
};

/// One entry of the comparison: a changed bank account, a supplier added, removed or changed.
struct SupplierChange {
    enum class Kind { BankAccount, Added, Removed, Changed };
    Kind kind = Kind::Changed;
    std::string supplier;  ///< the supplier number (Zoekcode)
    std::string name;      ///< the supplier's name (Leverancier), from the new file if it is there
    /// BankAccount: the one account or account number that changed. Changed: every other
    /// column that differs, in column order. Added, Removed: empty.
    std::vector<ColumnChange> columns;
    /// The line of the new file, counted from 0 after the header; none for a supplier removed.
    std::size_t row = kNoRow;

    static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
};

/// What differs between the import file a run replaces and the one it writes.
struct ImportChanges {
    /// False when there was no usable earlier file; note then says why.
    bool compared = false;
    std::string note;
    /// Bank accounts first, then the suppliers added, removed and changed; within each kind in
    /// the order of the new file (removed: of the earlier file).
    std::vector<SupplierChange> entries;

    [[nodiscard]] std::size_t count(SupplierChange::Kind kind) const noexcept;
    [[nodiscard]] bool empty() const noexcept { return entries.empty(); }
};

/// The notes of a run without comparison.
inline constexpr std::string_view kNoEarlierFile =
    "no earlier multipress.tsv: every supplier is new";
inline constexpr std::string_view kOtherHeader = "the earlier file has another header: not compared";
inline constexpr std::string_view kOtherFieldCount =
    "the earlier file has a line with another number of fields: not compared";

/// The file name the replaced import file is kept under, beside the output.
inline constexpr std::string_view kPreviousFileName = "multipress.previous.tsv";

/// Compares the text of an earlier import file with the rows of the new one (55 texts each, in
/// column order). The earlier text is used only when its first line is exactly the Multipress
/// header line and every line has 55 fields; otherwise the result holds no entries and a note.
/// Suppliers are matched by their number, a number on several lines by its occurrence (the
/// first with the first). Texts are compared exactly as written. A row of another length than
/// 55 is refused with a StateError.
[[nodiscard]] ImportChanges compareImports(std::string_view previousText,
                                           const core::TextRows& rows);

/// Reads the earlier import file under the memory limit of limits and compares it as
/// compareImports does. Never throws for the earlier file: a file that is missing, cannot be
/// read or passes the limit gives a result without comparison and its note.
[[nodiscard]] ImportChanges compareWithFile(const std::filesystem::path& previousFile,
                                            const core::TextRows& rows,
                                            const spreadsheet::DecoderLimits& limits);

/// "since the last file: 3 added, 1 removed, 5 changed, 2 bank accounts changed", "since the
/// last file: no changes", or the note of a run without comparison after "since the last file: ".
[[nodiscard]] std::string changesSummaryLine(const ImportChanges& changes);

/// Every change as one line, bank accounts first: "bank account changed: supplier N (NAME):
/// IBAN 'OLD' -> 'NEW'", "added: supplier N (NAME)", "removed: supplier N (NAME)", "changed:
/// supplier N (NAME): COLUMN: 'OLD' -> 'NEW'". Texts are escaped and cut as in error messages;
/// two texts that differ only after the cut are marked so.
[[nodiscard]] std::vector<std::string> changeLines(const ImportChanges& changes);

/// Keeps the import file that is about to be replaced: a hard link to it (a copy where the
/// file system has none) under a temporary name beside it, made before the output is replaced
/// and put in place as kPreviousFileName only once the new output is written.
class PreviousFileKeeper {
public:
    /// Prepares the kept file for the output at resolvedOutput; nothing is done when there is no
    /// such file yet. Throws std::filesystem::filesystem_error when it cannot be made.
    explicit PreviousFileKeeper(const std::filesystem::path& resolvedOutput);
    /// Removes the temporary file when commit() did not run (a failed run changes nothing).
    ~PreviousFileKeeper();
    PreviousFileKeeper(const PreviousFileKeeper&) = delete;
    PreviousFileKeeper& operator=(const PreviousFileKeeper&) = delete;

    /// Renames the temporary file over kPreviousFileName in one step. The new output is written
    /// by then, so a failure here does not fail the run: it gives the warning's text ("" when
    /// done).
    [[nodiscard]] std::string commit();

    /// Where the kept file goes: kPreviousFileName beside resolvedOutput.
    [[nodiscard]] static std::filesystem::path pathFor(const std::filesystem::path& resolvedOutput);

private:
    std::filesystem::path temporary_;
    std::filesystem::path target_;
};

}  // namespace zarnik::importer
