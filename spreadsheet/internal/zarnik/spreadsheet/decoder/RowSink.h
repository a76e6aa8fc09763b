#pragma once

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/Style.h"
#include "zarnik/spreadsheet/decoder/CellStyle.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zarnik::spreadsheet {

/// The text of a decoded cell value as a sheet holds it: a text unchanged, null "", an integer
/// in decimal, a boolean "true" or "false", a double as its shortest round-trip text
/// (core::doubleText: "12.0", "1e+21", "NaN").
[[nodiscard]] std::string cellText(const CellValue& value);

namespace detail {

/// The sheet style of a cell style. A table holds pointers to a handful of cell styles, so each
/// is turned into its shared Style once.
class StyleCache {
public:
    [[nodiscard]] const Style* styleOf(const CellStyle* cellStyle);

private:
    std::unordered_map<const CellStyle*, const Style*> styles_;
};

}  // namespace detail

/// Where the frame of the decoders hands the rows of the tables it decodes, one table after the
/// other: begin table, add rows, end table. The decoders themselves never see a sink.
///
/// Charges: a row handed to addRow was charged by the decoder as it was read (its value and
/// style lists, see DecoderFrame::kRowBytes and kCellBytes, and the texts it charged, which
/// addRow is told); a sink that keeps the row keeps its charge, a sink that turns it into
/// something else charges that and gives the row's charge back, so that nothing is charged twice.
/// The rows that padRows adds were never read: the sink charges what it makes of them.
class RowSink {
public:
    virtual ~RowSink() = default;

    /// Starts the table of that name, whose sizes (maxRows, maxCols) the decoder keeps in table,
    /// charging what the sink makes of it to budget; a table begun and not ended is forgotten.
    virtual void beginTable(SpreadsheetTable& table, std::string_view name,
                            core::MemoryBudget& budget) = 0;
    /// The rows of the table begun so far.
    [[nodiscard]] virtual std::uint64_t rowCount() const noexcept = 0;
    /// Adds copies (at least one) of the row, whose texts the decoder charged textBytes for, all
    /// copies together (a text it did not charge, such as a date written as text, is not in it).
    virtual void addRow(ValueRow values, CellStyleRow styles, std::uint64_t copies,
                        std::uint64_t textBytes) = 0;
    /// Adds empty rows until the table holds count rows, charging what it keeps of them first.
    virtual void padRows(std::uint64_t count) = 0;
    /// Ends the table at its normalised size: rows x columns cells.
    virtual void endTable(std::size_t rows, std::size_t columns) = 0;
    /// Forgets every table made so far, when a part is read again from the start.
    virtual void clear() noexcept = 0;
};

/// Keeps the rows in the decoder's tables, cut and padded to their size: the tables that
/// `sheet-dump --raw` prints and the decoder tests read.
class TableSink final : public RowSink {
public:
    void beginTable(SpreadsheetTable& table, std::string_view name,
                    core::MemoryBudget& budget) override;
    [[nodiscard]] std::uint64_t rowCount() const noexcept override;
    void addRow(ValueRow values, CellStyleRow styles, std::uint64_t copies,
                std::uint64_t textBytes) override;
    void padRows(std::uint64_t count) override;
    void endTable(std::size_t rows, std::size_t columns) override;
    void clear() noexcept override { table_ = nullptr; }

private:
    core::MemoryBudget* budget_ = nullptr;
    SpreadsheetTable* table_ = nullptr;
    std::string name_;
};

/// Adds each row to the sheet of its table as it comes, so that no table of values is ever
/// held: the sheets the reader keeps.
class SheetSink final : public RowSink {
public:
    explicit SheetSink(core::TextMap<Sheet>& sheets) : sheets_(sheets) {}

    void beginTable(SpreadsheetTable& table, std::string_view name,
                    core::MemoryBudget& budget) override;
    [[nodiscard]] std::uint64_t rowCount() const noexcept override {
        return building_ ? building_->rowCount() : 0;
    }
    void addRow(ValueRow values, CellStyleRow styles, std::uint64_t copies,
                std::uint64_t textBytes) override;
    void padRows(std::uint64_t count) override;
    void endTable(std::size_t rows, std::size_t columns) override;
    void clear() noexcept override {
        building_.reset();
        sheets_.clear();
    }

private:
    core::MemoryBudget* budget_ = nullptr;
    core::TextMap<Sheet>& sheets_;
    std::string name_;
    std::optional<Sheet::Builder> building_;
    detail::StyleCache styles_;
};

}  // namespace zarnik::spreadsheet
