#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/core/ZipLimits.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

namespace zarnik::core {
class ZipArchive;
}  // namespace zarnik::core

namespace zarnik::spreadsheet {

/// Resource limits of decoding; a file that would pass one fails with a LimitError.
struct DecoderLimits {
    core::ZipLimits zip;
    /// Largest normalised grid (rows x columns) of one table, and of all tables together.
    std::uint64_t maxCells = 50'000'000;
    /// Memory that reading one file may take, in bytes (see core::MemoryBudget): cells and
    /// texts, styles, shared strings and document trees. A text that many cells share (an xlsx
    /// shared string) counts once per cell, as each cell holds its own copy.
    std::uint64_t maxMemoryBytes = core::MemoryBudget::kDefaultBytes;
    /// Bytes that the archive of one file may inflate in all.
    std::uint64_t maxInflatedBytes = core::MemoryBudget::kDefaultInflatedBytes;

    /// Sets the memory a file may take, and the inflated bytes in proportion (four times).
    void setMemory(std::uint64_t bytes) noexcept {
        maxMemoryBytes = bytes;
        constexpr std::uint64_t kInflatedPerByte =
            core::MemoryBudget::kDefaultInflatedBytes / core::MemoryBudget::kDefaultBytes;
        maxInflatedBytes = bytes > std::numeric_limits<std::uint64_t>::max() / kInflatedPerByte
                               ? std::numeric_limits<std::uint64_t>::max()
                               : bytes * kInflatedPerByte;
    }

    /// A fresh budget of these limits for reading one file.
    [[nodiscard]] core::MemoryBudget newBudget() const {
        return core::MemoryBudget(maxMemoryBytes, maxInflatedBytes);
    }
};

/// How far reading a file is: done of total bytes. For a workbook done counts the compressed
/// bytes of the archive consumed so far, and total is the file's size, never a size the file
/// declares. Called on the thread that reads.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

/// A decoded workbook: its tables by sheet name, in the order the decoder met them.
/// Decoding happens in the concrete decoder's constructor; afterwards nothing changes.
class SpreadsheetDecoder {
public:
    /// What a cell of a decoded table takes besides its text: its value and its style.
    static constexpr std::uint64_t kCellBytes = sizeof(CellValue) + sizeof(const CellStyle*);
    /// What a row takes besides its cells: its value list and its style list.
    static constexpr std::uint64_t kRowBytes = sizeof(ValueRow) + sizeof(CellStyleRow);

    /// Recognises the package kind of the file content and decodes it whole. Throws
    /// UnsupportedError("Spreadsheet format unsupported") for a ZIP that is no known workbook,
    /// and the errors of the archive, the XML parser and the decoders.
    [[nodiscard]] static std::unique_ptr<SpreadsheetDecoder> decodeBytes(
        std::string bytes, const DecoderLimits& limits = {});
    /// The same, charging what decoding keeps to budget, which the caller shares (the reader
    /// charges the sheets it builds to the same budget) and which must outlive the decoder.
    [[nodiscard]] static std::unique_ptr<SpreadsheetDecoder> decodeBytes(
        std::string bytes, const DecoderLimits& limits, core::MemoryBudget& budget);
    /// The sheets of the workbook by name, in the order of its tables: each table as
    /// tableToSheet makes it, but with every row added to its sheet as it is read, so that no
    /// table of values is ever held. Charged to budget like decodeBytes. progress, when set,
    /// is told how far the archive has been read.
    [[nodiscard]] static core::TextMap<Sheet> decodeSheets(std::string bytes,
                                                           const DecoderLimits& limits,
                                                           core::MemoryBudget& budget,
                                                           const ReadProgress& progress = {});

    virtual ~SpreadsheetDecoder();
    SpreadsheetDecoder(const SpreadsheetDecoder&) = delete;
    SpreadsheetDecoder& operator=(const SpreadsheetDecoder&) = delete;

    /// The decoded tables by name.
    [[nodiscard]] const core::TextMap<SpreadsheetTable>& tables() const noexcept { return tables_; }

    /// Hands the decoded tables over and leaves the decoder without any. Their cell styles still
    /// belong to the decoder, which must outlive them.
    [[nodiscard]] core::TextMap<SpreadsheetTable> takeTables() {
        core::TextMap<SpreadsheetTable> taken = std::move(tables_);
        tables_.clear();
        return taken;
    }

protected:
    /// Charges to budget, or to a budget of its own made from limits when budget is null. With
    /// sheets, each table goes there as a sheet once normalised, its rows added as they come,
    /// and the table itself keeps no rows.
    SpreadsheetDecoder(core::ZipArchive archive, const DecoderLimits& limits,
                       core::MemoryBudget* budget = nullptr,
                       core::TextMap<Sheet>* sheets = nullptr);

    [[nodiscard]] static bool isEmptyRow(const ValueRow& row) noexcept;
    [[nodiscard]] static bool isNotEmptyRow(const ValueRow& row) noexcept { return !isEmptyRow(row); }
    static void countFilledRow(SpreadsheetTable& table, const ValueRow& row) noexcept;
    /// The rows appended to the table so far.
    [[nodiscard]] std::uint64_t rowCount(const SpreadsheetTable& table) const noexcept;
    /// Appends empty rows until the table holds count rows; each was charged as a row.
    void padRows(SpreadsheetTable& table, std::uint64_t count, std::string_view name);
    /// Appends the row copies times (at least once), counting it as filled (maxRows) when it
    /// holds a value; each copy was charged as a row of its cells. Building sheets, the copies
    /// go to the table's sheet and their charge is given back.
    void appendRow(SpreadsheetTable& table, ValueRow values, CellStyleRow styles,
                   std::string_view name, std::uint64_t copies = 1);
    /// Empties the table, and its sheet so far, to read it again from the start.
    void restartTable(SpreadsheetTable& table) noexcept;
    static void countFilledColumn(SpreadsheetTable& table, const ValueRow& row,
                                  const CellValue& value) noexcept;
    /// Cuts and pads the table to maxRows x maxCols, charging the padding first; throws
    /// LimitError naming the table when the grid would pass limits().maxCells, and counts it
    /// towards the workbook. Building sheets, the table's sheet is made instead and kept under
    /// name.
    void normalizeTable(SpreadsheetTable& table, std::string_view name);
    /// Refuses, before anything is made, a sheet of rows x columns cells that is larger than a
    /// spreadsheet program's sheet, than limits().maxCells, or than what the sheets decoded so
    /// far leave of it. The one message of every decoder for a sheet too large.
    void checkSheetSize(std::string_view name, std::uint64_t rows, std::uint64_t columns) const;
    /// Charges count cells (without their texts) of the named sheet to the budget.
    void chargeCells(std::string_view name, std::uint64_t count);
    /// Charges count rows (without their cells) of the named sheet to the budget.
    void chargeRows(std::string_view name, std::uint64_t count);
    /// Charges a text of the named sheet, as the cell will hold it, to the budget.
    void chargeText(std::string_view name, std::uint64_t bytes);
    /// "sheet 'NAME'", the place of a sheet in a refusal of the budget.
    [[nodiscard]] static std::string sheetPlace(std::string_view name);
    /// A copy of the value whose text is copied before it enters the new value: a copy made
    /// inside the variant can leave, when memory runs out, a half-made value that is then
    /// destroyed as the wrong kind.
    [[nodiscard]] static CellValue copyValue(const CellValue& value);
    /// A copy of the row made with copyValue.
    [[nodiscard]] static ValueRow copyRow(const ValueRow& row);
    [[nodiscard]] static std::string normalizeNewLine(std::string_view text);
    /// Appends normalizeNewLine(text) to out without a text of its own in between.
    static void appendNormalizedNewLine(std::string& out, std::string_view text);

    [[nodiscard]] core::ZipArchive& archive() noexcept { return *archive_; }
    [[nodiscard]] core::TextMap<SpreadsheetTable>& mutableTables() noexcept { return tables_; }
    /// Forgets the tables decoded so far, and the cells they counted towards the workbook, when
    /// a part is read again from the start.
    void clearTables() noexcept;
    [[nodiscard]] const DecoderLimits& limits() const noexcept { return limits_; }
    /// The memory budget of the file being decoded: charge what is kept before making it,
    /// naming the place ("sheet 'Data'", "part 'content.xml'").
    [[nodiscard]] core::MemoryBudget& budget() noexcept { return *budget_; }

private:
    /// The part of checkSheetSize that limits() decides.
    void checkCellLimit(std::string_view name, std::uint64_t rows, std::uint64_t columns) const;

    /// sheetPlace(name), made once per sheet.
    [[nodiscard]] const std::string& placeOf(std::string_view name);

    /// Where the rows go when the decoder builds sheets.
    struct SheetSink;
    /// The sheet being built for the table.
    [[nodiscard]] Sheet::Builder& sheetBuilder(const SpreadsheetTable& table, std::string_view name);

    core::MemoryBudget ownBudget_;
    core::MemoryBudget* budget_;
    /// Only the decoders see the archive's type.
    std::unique_ptr<core::ZipArchive> archive_;
    core::TextMap<SpreadsheetTable> tables_;
    std::unique_ptr<SheetSink> sink_;
    DecoderLimits limits_;
    /// The last sheet charged, and its place.
    bool placeMade_ = false;
    std::string placeName_;
    std::string place_;
    /// Cells of the tables normalised so far, a row counting at least one.
    std::uint64_t workbookCells_ = 0;
    /// Kept false by every decoder; nothing depends on them.
    [[maybe_unused]] bool update_ = false;
    [[maybe_unused]] bool resolveSpans_ = false;
};

/// Column and row of a cell reference, both from 1: "AA10" gives {27, 10}. The letters are those
/// of the reference wherever they stand; the rest after as many leading characters is the row.
/// Throws FormatError when the row text is not a decimal integer.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> cellCoordsFromCellId(std::string_view cellId);

/// Column number of column letters, from 1: "A" 1, "AA" 27; any other character counts as 1.
[[nodiscard]] std::int64_t lettersToNumeric(std::string_view letters) noexcept;

}  // namespace zarnik::spreadsheet
