#pragma once

#include "zarnik/core/NumberText.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zarnik::spreadsheet::detail {

/// The number a cell text stands for: an integer for a decimal integer numeral, a double for
/// any other decimal numeral. Throws FormatError for anything else.
[[nodiscard]] CellValue numberValue(std::string_view text);

/// The most digits a number format of zeros pads to: an office program's format code holds at
/// most 255 characters, and the texts stay bounded.
inline constexpr std::size_t kMostPaddedDigits = 255;

/// The number of digits a number format code made of n zeros (n >= 2, at most
/// kMostPaddedDigits) pads to; 0 for any other code.
[[nodiscard]] std::size_t zeroPadding(std::string_view code) noexcept;

/// A whole number below 10^15 in absolute value written with at least digits digits, zeros in
/// front, "-" before them when negative (zero gets no sign); nothing for any other number.
[[nodiscard]] std::optional<std::string> zeroPaddedText(const core::Number& number,
                                                        std::size_t digits);

/// The value of a numeric cell whose cell format has number format formatId: a number, a text
/// (formats "0.0" and "@"), or the text of a date, a time of day or an elapsed time.
/// customFormats holds the format codes the workbook defines, by id; date1904 tells that the
/// workbook counts its dates from 1904.
[[nodiscard]] CellValue formattedValue(
    std::string_view text, std::int64_t formatId,
    const std::unordered_map<std::int64_t, std::string>& customFormats, bool date1904 = false);

/// A serial day number counted from 1899-12-30 (from 1904-01-01 when date1904) as civil date
/// and time without zone, "YYYY-MM-DDTHH:MM:SS.mmm". Years outside 0..9999 are written with a
/// sign and six digits ("+010000-01-01T00:00:00.000"). Throws FormatError when the date lies
/// beyond the years -32767..32767.
[[nodiscard]] std::string dateText(const core::Number& serial, bool date1904 = false);

/// A serial day number as elapsed time, "[-]H...H:MM:SS": the whole hours without dropping
/// days (at least two digits), milliseconds cut off; 1.5 gives "36:00:00".
[[nodiscard]] std::string elapsedText(const core::Number& serial);

/// A text with its escapes _xHHHH_ (the UTF-16 code unit U+HHHH, hex digits in either case)
/// decoded: _x005F_ gives "_", two escapes that form a surrogate pair give one character, and
/// _x0000_ or a lone surrogate stay as written. After the escapes, every carriage return and
/// line feed pair is made one line feed (_x000D_ before a line feed is a line break); a lone
/// carriage return stays.
[[nodiscard]] std::string decodeEscapes(std::string text);

/// The text of a date cell's ISO 8601 value: a date or date-time as "YYYY-MM-DDTHH:MM:SS.mmm"
/// (a zone applied to UTC and dropped), a time of day as "HH:MM:SS", a duration ("PT1H30M")
/// as elapsed time "HH:MM:SS" with the seconds' fraction as written. Throws FormatError for
/// any other text.
[[nodiscard]] std::string isoDateValueText(std::string_view value);

/// The time of day of a serial day number, "HH:MM:SS": whole days are dropped, milliseconds cut
/// off, and a negative serial counts back from midnight (-0.25 gives "18:00:00").
/// Throws FormatError when the serial in milliseconds does not fit in 64 bits.
[[nodiscard]] std::string timeText(const core::Number& serial);

}  // namespace zarnik::spreadsheet::detail
