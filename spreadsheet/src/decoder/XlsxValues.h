#pragma once

#include "zarnik/core/NumberText.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zarnik::spreadsheet::detail {

/// The number a cell text stands for: an integer for a decimal integer numeral, a double for
/// any other decimal numeral. Throws FormatError for anything else.
[[nodiscard]] CellValue numberValue(std::string_view text);

/// The value of a numeric cell whose cell format has number format formatId: a number, a text
/// (formats "0.0" and "@"), or the text of a date or time. customFormats holds the format
/// codes the workbook defines, by id.
[[nodiscard]] CellValue formattedValue(
    std::string_view text, std::int64_t formatId,
    const std::unordered_map<std::int64_t, std::string>& customFormats);

/// A serial day number counted from 1899-12-30 as civil date and time without zone,
/// "YYYY-MM-DDTHH:MM:SS.mmm". Years outside 0..9999 are written with a sign and six digits
/// ("+010000-01-01T00:00:00.000"). Throws FormatError when the date lies beyond the years
/// -32767..32767.
[[nodiscard]] std::string dateText(const core::Number& serial);

/// The time of day of a serial day number, "HH:MM:SS": whole days are dropped, milliseconds cut
/// off, and a negative serial counts back from midnight (-0.25 gives "18:00:00").
/// Throws FormatError when the serial in milliseconds does not fit in 64 bits.
[[nodiscard]] std::string timeText(const core::Number& serial);

}  // namespace zarnik::spreadsheet::detail
