#include "zarnik/spreadsheet/TableToSheet.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/NumberText.h"
#include "zarnik/spreadsheet/SheetCells.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace zarnik::spreadsheet {
namespace {

std::size_t count(std::int64_t value) noexcept {
    return value > 0 ? static_cast<std::size_t>(value) : 0;
}

}  // namespace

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

/// At most how many bytes the text of a value takes in a sheet: a text as normalised, an
/// integer 20 characters, a double 24 ("-2.2250738585072014e-308"), a boolean 5.
std::uint64_t detail::sheetTextBound(const CellValue& value) noexcept {
    return std::visit(
        [](const auto& held) -> std::uint64_t {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<Held, std::string>) {
                return Sheet::Builder::normalisedSizeBound(held);
            } else if constexpr (std::is_same_v<Held, bool>) {
                return 5;
            } else if constexpr (std::is_same_v<Held, double>) {
                return 24;
            } else {
                return 20;
            }
        },
        value);
}

/// Adds the value as the next cell: a text as it stands, any other value as its text.
void detail::addValue(Sheet::Builder& builder, const CellValue& value, const Style* style) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        builder.add(*text, style);
    } else if (std::holds_alternative<std::monostate>(value)) {
        builder.add({}, style);
    } else {
        builder.add(cellText(value), style);
    }
}

bool detail::isEmptyText(const CellValue& value) noexcept {
    const auto* text = std::get_if<std::string>(&value);
    return std::holds_alternative<std::monostate>(value) || (text != nullptr && text->empty());
}

namespace {

/// The sheet of a table; a table handed over (Table not const) gives up each row of values
/// once it is converted, so the two never hold the whole table at once. A row keeps its cells
/// up to the last one with a text or a style of its own: the sheet pads the rest. With a
/// budget, the sheet is charged before it is made and each table row given back once
/// converted.
template <class Table>
Sheet toSheet(Table& table, core::MemoryBudget* budget = nullptr, std::string_view name = {}) {
    constexpr bool kTaken = !std::is_const_v<Table>;
    const std::size_t rowCount = count(table.maxRows);
    const std::size_t columnCount = count(table.maxCols);
    const std::string place = budget != nullptr ? "sheet " + core::quoted(name) : std::string();
    detail::StyleCache styles;
    const auto styleAt = [&](std::size_t i, std::size_t j) {
        const bool hasStyle = i < table.styleRows.size() && j < table.styleRows[i].size();
        return styles.styleOf(hasStyle ? table.styleRows[i][j] : nullptr);
    };
    const auto keptCells = [&](std::size_t i) {
        const ValueRow* values = i < table.rows.size() ? &table.rows[i] : nullptr;
        for (std::size_t j = columnCount; j > 0; --j) {
            const bool hasText = values != nullptr && j - 1 < values->size() &&
                                 !detail::isEmptyText((*values)[j - 1]);
            if (hasText || styleAt(i, j - 1) != &defaultStyle()) {
                return j;
            }
        }
        return std::size_t{0};
    };
    std::vector<std::size_t> kept(rowCount);
    std::uint64_t cells = 0;
    std::uint64_t textBytes = 0;
    for (std::size_t i = 0; i < rowCount; ++i) {
        kept[i] = keptCells(i);
        cells += kept[i];
        for (std::size_t j = 0; i < table.rows.size() && j < kept[i] && j < table.rows[i].size();
             ++j) {
            textBytes += detail::sheetTextBound(table.rows[i][j]);
        }
    }
    Sheet::Builder builder(budget, place);
    builder.reserve(rowCount, cells, textBytes);
    for (std::size_t i = 0; i < rowCount; ++i) {
        auto* values = i < table.rows.size() ? &table.rows[i] : nullptr;
        for (std::size_t j = 0; j < kept[i]; ++j) {
            if (values != nullptr && j < values->size()) {
                detail::addValue(builder, (*values)[j], styleAt(i, j));
            } else {
                builder.add({}, styleAt(i, j));
            }
        }
        builder.endRow();
        if constexpr (kTaken) {
            if (values != nullptr) {
                if (budget != nullptr) {
                    budget->release(SpreadsheetDecoder::kRowBytes +
                                    values->size() * SpreadsheetDecoder::kCellBytes);
                }
                ValueRow().swap(*values);
            }
        }
    }
    return std::move(builder).make(columnCount);
}

}  // namespace

Sheet tableToSheet(const SpreadsheetTable& table) { return toSheet(table); }

Sheet tableToSheet(SpreadsheetTable&& table) {
    Sheet sheet = toSheet(table);
    table = SpreadsheetTable{};
    return sheet;
}

Sheet tableToSheet(SpreadsheetTable&& table, core::MemoryBudget& budget, std::string_view name) {
    Sheet sheet = toSheet(table, &budget, name);
    table = SpreadsheetTable{};
    return sheet;
}

}  // namespace zarnik::spreadsheet
