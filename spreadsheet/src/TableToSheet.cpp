#include "zarnik/spreadsheet/TableToSheet.h"

#include "zarnik/core/NumberText.h"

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
template <class Table>
Sheet toSheet(Table& table) {
    constexpr bool kTaken = !std::is_const_v<Table>;
    const std::size_t rowCount = count(table.maxRows);
    const std::size_t columnCount = count(table.maxCols);
    StyleCache styles;
    std::vector<Row> data(rowCount);
    std::vector<StyleRow> style(rowCount);
    for (std::size_t i = 0; i < rowCount; ++i) {
        auto* values = i < table.rows.size() ? &table.rows[i] : nullptr;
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
                data[i].push_back(cellText((*values)[j]));
            }
            const bool hasStyle = cellStyles != nullptr && j < cellStyles->size();
            style[i].push_back(styles.styleOf(hasStyle ? (*cellStyles)[j] : nullptr));
        }
        if constexpr (kTaken) {
            if (values != nullptr) {
                ValueRow().swap(*values);
            }
        }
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

}  // namespace zarnik::spreadsheet
