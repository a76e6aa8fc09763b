#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarnik::core {

/// Lays rows of texts out as a text table: row 0 is the header, cells are filled out with blanks
/// to their column's width (in UTF-16 code units) and separated by " | ", and a divider of
/// hyphens follows the header when there are further rows. A column whose cells below the header
/// are all empty or numbers is right-aligned. Lines are joined with line feeds; no line feed
/// follows the last one. Rows shorter than the widest row count their missing cells as empty.
/// Throws RangeError("Must not be empty") for no rows and
/// RangeError("rawRows contains zero columns.") when no row has a cell.
[[nodiscard]] std::string formatTextTable(const std::vector<std::vector<std::string>>& rows);

/// True when text, with ECMAScript white space at both ends ignored, reads as an integer
/// (optional sign and decimal digits, or optional sign, "0x"/"0X" and hexadecimal digits) or as
/// a floating-point number (optional sign and "NaN", "Infinity" or decimal digits with an
/// optional point, further digits and exponent; a leading point is allowed). "" is no number.
[[nodiscard]] bool isNumberText(std::string_view text);

}  // namespace zarnik::core
