#pragma once

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/spreadsheet/ReadCosts.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zarnik::core {
class ZipArchive;
}  // namespace zarnik::core

namespace zarnik::spreadsheet {

class RowSink;

/// The frame of the concrete decoders: the archive, the limits and the memory budget of the
/// file, the checks of a sheet's size, and the rows, which it hands to a row sink whatever the
/// sink makes of them.
class DecoderFrame : public SpreadsheetDecoder {
public:
    /// What a cell and a row of a decoded table take besides their texts (see ReadCosts.h).
    static constexpr std::uint64_t kCellBytes = cost::kCellBytes;
    static constexpr std::uint64_t kRowBytes = cost::kRowBytes;

    /// "sheet 'NAME'", the place of a sheet in a refusal of the budget.
    [[nodiscard]] static std::string sheetPlace(std::string_view name);
    /// A copy of the value whose text is copied before it enters the new value: a copy made
    /// inside the variant can leave, when memory runs out, a half-made value that is then
    /// destroyed as the wrong kind.
    [[nodiscard]] static CellValue copyValue(const CellValue& value);
    /// A copy of the row made with copyValue.
    [[nodiscard]] static ValueRow copyRow(const ValueRow& row);

protected:
    /// Charges to budget, or to a budget of its own made from limits when budget is null, and
    /// hands every row to sink. The sink is used only while the concrete decoder's constructor
    /// decodes.
    DecoderFrame(core::ZipArchive archive, const DecoderLimits& limits, core::MemoryBudget* budget,
                 RowSink& sink);
    ~DecoderFrame() override;

    [[nodiscard]] static bool isEmptyRow(const ValueRow& row) noexcept;
    [[nodiscard]] static bool isNotEmptyRow(const ValueRow& row) noexcept {
        return !isEmptyRow(row);
    }
    /// The rows appended to the table so far.
    [[nodiscard]] std::uint64_t rowCount(const SpreadsheetTable& table) const noexcept;
    /// Appends empty rows until the table holds count rows; the sink charges what it keeps of
    /// them.
    void padRows(SpreadsheetTable& table, std::uint64_t count, std::string_view name);
    /// Appends the row copies times (at least once), counting it as filled (maxRows) when it
    /// holds a value; each copy was charged as a row of its cells, and the texts charged with
    /// chargeText since the last row was appended are those of these copies.
    void appendRow(SpreadsheetTable& table, ValueRow values, CellStyleRow styles,
                   std::string_view name, std::uint64_t copies = 1);
    static void countFilledColumn(SpreadsheetTable& table, const ValueRow& row,
                                  const CellValue& value) noexcept;
    /// Ends the table at maxRows x maxCols; throws LimitError naming the table when the grid
    /// would pass limits().maxCells, and counts it towards the workbook.
    void normalizeTable(SpreadsheetTable& table, std::string_view name);
    /// Refuses, before anything is made, a sheet of rows x columns cells that is larger than a
    /// spreadsheet program's sheet, than limits().maxCells, or than what the sheets decoded so
    /// far leave of it. The one message of every decoder for a sheet too large.
    void checkSheetSize(std::string_view name, std::uint64_t rows, std::uint64_t columns) const;
    /// Charges count cells (without their texts) of the named sheet to the budget.
    void chargeCells(std::string_view name, std::uint64_t count);
    /// Charges count rows (without their cells) of the named sheet to the budget.
    void chargeRows(std::string_view name, std::uint64_t count);
    /// Charges copies of a text of the named sheet, as the cells of the next row appended will
    /// hold it, to the budget. The sink of that row keeps the charge with the text, or gives it
    /// back once it has made something else of it, so each text is charged once.
    void chargeText(std::string_view name, std::uint64_t bytes, std::uint64_t copies = 1);
    /// Charges a text of the named sheet that the decoder holds on the way to a row and gives
    /// back itself (the cells of an ods row before they are repeated).
    void chargeHeldText(std::string_view name, std::uint64_t bytes);
    [[nodiscard]] static std::string normalizeNewLine(std::string_view text);
    /// Appends normalizeNewLine(text) to out without a text of its own in between.
    static void appendNormalizedNewLine(std::string& out, std::string_view text);

    [[nodiscard]] core::ZipArchive& archive() noexcept { return *archive_; }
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
    /// Charges count items of unitBytes (not 0) each of the named sheet.
    void chargeAt(std::string_view name, std::uint64_t count, std::uint64_t unitBytes);
    /// Begins the table in the sink unless it is the table begun.
    void open(SpreadsheetTable& table, std::string_view name);

    core::MemoryBudget ownBudget_;
    core::MemoryBudget* budget_;
    /// Only the decoders see the archive's type.
    std::unique_ptr<core::ZipArchive> archive_;
    RowSink* sink_;
    /// The table begun in the sink; null between tables.
    const SpreadsheetTable* open_ = nullptr;
    DecoderLimits limits_;
    /// What chargeText charged for the texts of the row appended next.
    std::uint64_t rowText_ = 0;
    /// Cells of the tables normalised so far, a row counting at least one.
    std::uint64_t workbookCells_ = 0;
};

}  // namespace zarnik::spreadsheet
