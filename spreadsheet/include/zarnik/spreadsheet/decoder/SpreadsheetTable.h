#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "zarnik/spreadsheet/decoder/CellStyle.h"

namespace zarnik::spreadsheet {

/// A decoded cell value: null (empty cell), text, integer, double or boolean.
using CellValue = std::variant<std::monostate, std::string, std::int64_t, double, bool>;
using ValueRow = std::vector<CellValue>;
/// Cell styles of a row; nullptr is a cell without style. Pointers stay valid as long as the
/// decoder that made the table.
using CellStyleRow = std::vector<const CellStyle*>;

/// One decoded sheet.
struct SpreadsheetTable {
    std::vector<ValueRow> rows;
    std::vector<CellStyleRow> styleRows;
    /// Rows up to and including the last row that holds a non-null value.
    std::int64_t maxRows = 0;
    /// Greatest row length at which a non-null value was appended.
    std::int64_t maxCols = 0;
};

}  // namespace zarnik::spreadsheet
