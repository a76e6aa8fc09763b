#pragma once

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

#include <string>
#include <string_view>

namespace zarnik::spreadsheet {

/// The text of a decoded cell value: a text unchanged, null "", an integer in decimal, a boolean
/// "true" or "false", a double as its shortest round-trip text (core::doubleText: "12.0", "1e+21",
/// "NaN").
[[nodiscard]] std::string cellText(const CellValue& value);

/// A sheet of the table's maxRows x maxCols cells, each with its text and its style: a Style with
/// the cell style's colours, or defaultStyle() for a cell without one. Positions the table does
/// not hold count as empty cells without style.
[[nodiscard]] Sheet tableToSheet(const SpreadsheetTable& table);

/// The same sheet from a table that is handed over: its texts move into the sheet and its rows
/// are released as they are converted; the table is left empty.
[[nodiscard]] Sheet tableToSheet(SpreadsheetTable&& table);

/// The same, for a table whose decoder charged it to budget: each row of the sheet is charged
/// before it is made and the table's row given back once it is converted; name is the sheet's.
[[nodiscard]] Sheet tableToSheet(SpreadsheetTable&& table, core::MemoryBudget& budget,
                                 std::string_view name);

}  // namespace zarnik::spreadsheet
