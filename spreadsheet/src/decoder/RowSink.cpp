#include "zarnik/spreadsheet/decoder/RowSink.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/NumberText.h"
#include "zarnik/spreadsheet/decoder/DecoderFrame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zarnik::spreadsheet {

std::string cellText(const CellValue& value) {
    return std::visit(
        [](const auto& held) -> std::string {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<Held, std::string>) {
                return held;
            } else if constexpr (std::is_same_v<Held, bool>) {
                return held ? "true" : "false";
            } else if constexpr (std::is_same_v<Held, double>) {
                return core::doubleText(held);
            } else {
                return std::to_string(held);
            }
        },
        value);
}

const Style* detail::StyleCache::styleOf(const CellStyle* cellStyle) {
    if (cellStyle == nullptr) {
        return &defaultStyle();
    }
    auto [found, added] = styles_.try_emplace(cellStyle, nullptr);
    if (added) {
        found->second = &Style::intern(
            Style{"left", cellStyle->foreground, cellStyle->background, false, false});
    }
    return found->second;
}

namespace {

/// Adds the value as the next cell: a text as it stands, any other value as its text.
void addValue(Sheet::Builder& builder, const CellValue& value, const Style* style) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        builder.add(*text, style);
    } else if (std::holds_alternative<std::monostate>(value)) {
        builder.add({}, style);
    } else {
        builder.add(cellText(value), style);
    }
}

/// Cells that cutting and padding the rows to columnCount adds.
template <class Row>
std::uint64_t paddingCells(const std::vector<Row>& rows, std::size_t rowCount,
                           std::size_t columnCount) {
    std::uint64_t added = 0;
    for (std::size_t i = 0; i < std::min(rows.size(), rowCount); ++i) {
        if (rows[i].size() < columnCount) {
            added += columnCount - rows[i].size();
        }
    }
    return added;
}

/// Cuts the rows to rowCount and every row to columnCount, padding short rows with empty.
template <class Row, class Cell>
void cutAndPad(std::vector<Row>& rows, std::size_t rowCount, std::size_t columnCount,
               const Cell& empty) {
    if (rows.size() > rowCount) {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(rowCount), rows.end());
    }
    for (Row& row : rows) {
        row.resize(columnCount, empty);
    }
}

}  // namespace

void TableSink::beginTable(SpreadsheetTable& table, std::string_view name,
                           core::MemoryBudget& budget) {
    table_ = &table;
    name_.assign(name);
    budget_ = &budget;
}

std::uint64_t TableSink::rowCount() const noexcept {
    return table_ != nullptr ? table_->rows.size() : 0;
}

void TableSink::addRow(ValueRow values, CellStyleRow styles, std::uint64_t copies,
                       std::uint64_t /*textBytes*/) {
    // Each copy was charged as a row of its cells and texts, and the table keeps it.
    for (std::uint64_t copy = 1; copy < copies; ++copy) {
        table_->rows.push_back(DecoderFrame::copyRow(values));
        table_->styleRows.push_back(styles);
    }
    table_->rows.push_back(std::move(values));
    table_->styleRows.push_back(std::move(styles));
}

void TableSink::padRows(std::uint64_t count) {
    if (count > table_->rows.size()) {
        budget_->charge(count - table_->rows.size(), DecoderFrame::kRowBytes,
                        DecoderFrame::sheetPlace(name_));
    }
    table_->rows.resize(count);
    table_->styleRows.resize(count);
}

void TableSink::endTable(std::size_t rows, std::size_t columns) {
    // One filled cell far down and to the right pads every row before it: charged first.
    const std::uint64_t padding = paddingCells(table_->rows, rows, columns);
    if (padding != 0) {
        budget_->charge(padding, DecoderFrame::kCellBytes, DecoderFrame::sheetPlace(name_));
    }
    cutAndPad(table_->rows, rows, columns, CellValue{});
    cutAndPad(table_->styleRows, rows, columns, static_cast<const CellStyle*>(nullptr));
    table_ = nullptr;
}

void SheetSink::beginTable(SpreadsheetTable& /*table*/, std::string_view name,
                           core::MemoryBudget& budget) {
    budget_ = &budget;
    name_.assign(name);
    building_.emplace(budget_, DecoderFrame::sheetPlace(name));
}

void SheetSink::addRow(ValueRow values, CellStyleRow styles, std::uint64_t copies,
                       std::uint64_t textBytes) {
    for (std::uint64_t copy = 0; copy < copies; ++copy) {
        for (std::size_t j = 0; j < values.size(); ++j) {
            const CellStyle* style = j < styles.size() ? styles[j] : nullptr;
            addValue(*building_, values[j], styles_.styleOf(style));
        }
        building_->endRow();
    }
    // The sheet holds the cells now, its text charged as the builder made room for it: the row
    // and its copies are gone, and their texts with them.
    budget_->release(copies * (DecoderFrame::kRowBytes + values.size() * DecoderFrame::kCellBytes) +
                     textBytes);
}

void SheetSink::padRows(std::uint64_t count) {
    const std::uint64_t added = count > building_->rowCount() ? count - building_->rowCount() : 0;
    // The builder charges the rows it keeps.
    for (std::uint64_t i = 0; i < added; ++i) {
        building_->endRow();
    }
}

void SheetSink::endTable(std::size_t rows, std::size_t columns) {
    // The sheet pads its rows without holding the padding.
    Sheet sheet = std::move(*building_).make(columns, rows);
    building_.reset();
    sheets_.set(name_, std::move(sheet));
}

}  // namespace zarnik::spreadsheet
