#include "zarnik/spreadsheet/TableToSheet.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/NumberText.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace zarnik::spreadsheet {
namespace {

std::size_t count(std::int64_t value) noexcept {
    return value > 0 ? static_cast<std::size_t>(value) : 0;
}

/// The sheet style of a cell style. A table holds pointers to a handful of cell styles, so each
/// is turned into its shared Style once.
class StyleCache {
public:
    const Style* styleOf(const CellStyle* cellStyle) {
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

private:
    std::unordered_map<const CellStyle*, const Style*> styles_;
};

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

namespace {

/// The sheet of a table; a table handed over (Table not const) gives up its texts to the sheet
/// and each row of values once it is converted, so the two never hold the whole table at once.
/// With a budget, each sheet row is charged before it is made and each table row given back.
template <class Table>
Sheet toSheet(Table& table, core::MemoryBudget* budget = nullptr, std::string_view name = {}) {
    constexpr bool kTaken = !std::is_const_v<Table>;
    const std::size_t rowCount = count(table.maxRows);
    const std::size_t columnCount = count(table.maxCols);
    const std::string place = budget != nullptr ? "sheet " + core::quoted(name) : std::string();
    if (budget != nullptr) {
        budget->charge(rowCount, Sheet::kRowBytes, place);
    }
    StyleCache styles;
    std::vector<Row> data(rowCount);
    std::vector<StyleRow> style(rowCount);
    for (std::size_t i = 0; i < rowCount; ++i) {
        auto* values = i < table.rows.size() ? &table.rows[i] : nullptr;
        if (budget != nullptr) {
            budget->charge(columnCount, Sheet::kCellBytes, place);
        }
        const CellStyleRow* cellStyles = i < table.styleRows.size() ? &table.styleRows[i] : nullptr;
        data[i].reserve(columnCount);
        style[i].reserve(columnCount);
        for (std::size_t j = 0; j < columnCount; ++j) {
            const bool hasValue = values != nullptr && j < values->size();
            if (!hasValue) {
                data[i].emplace_back();
            } else if (auto* text = std::get_if<std::string>(&(*values)[j]); kTaken && text) {
                data[i].push_back(std::move(*text));
            } else {
                std::string written = cellText((*values)[j]);
                if (budget != nullptr) {
                    budget->charge(written.size(), place);
                }
                data[i].push_back(std::move(written));
            }
            const bool hasStyle = cellStyles != nullptr && j < cellStyles->size();
            style[i].push_back(styles.styleOf(hasStyle ? (*cellStyles)[j] : nullptr));
        }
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
    if (budget != nullptr) {
        return Sheet(std::move(data), std::move(style), *budget, place);
    }
    return Sheet(std::move(data), std::move(style));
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
