#pragma once

// What the decoder tests read back from a decoded workbook. Header only: the support library
// itself does not link the spreadsheet library.

#include "zarnik/spreadsheet/decoder/CellStyle.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

#include <string>
#include <vector>

namespace zarnik::test {

/// The names of the decoded tables, in the workbook's order.
inline std::vector<std::string> tableNames(const spreadsheet::SpreadsheetDecoder& decoder) {
    std::vector<std::string> names;
    for (const auto& [name, table] : decoder.tables()) {
        names.push_back(name);
    }
    return names;
}

/// The background of every cell, row by row; "" for a cell without style.
inline std::vector<std::vector<std::string>> backgroundsOf(
    const spreadsheet::SpreadsheetTable& table) {
    std::vector<std::vector<std::string>> backgrounds;
    for (const spreadsheet::CellStyleRow& row : table.styleRows) {
        auto& line = backgrounds.emplace_back();
        for (const spreadsheet::CellStyle* style : row) {
            line.push_back(style == nullptr ? "" : style->background);
        }
    }
    return backgrounds;
}

}  // namespace zarnik::test
