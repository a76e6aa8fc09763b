#pragma once

#include <cstddef>
#include <functional>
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

/// The rows of a table as the table writer asks for them, one at a time, so that they may be
/// held in any form.
class TextTableRows {
public:
    TextTableRows() = default;
    TextTableRows(const TextTableRows&) = delete;
    TextTableRows& operator=(const TextTableRows&) = delete;
    virtual ~TextTableRows() = default;
    [[nodiscard]] virtual std::size_t size() const = 0;
    /// The cells of row into cells, replacing what it held.
    virtual void cells(std::size_t row, std::vector<std::string_view>& cells) const = 0;
};

/// The table of formatTextTable handed to write in pieces as it is laid out, so that it is
/// never held whole; throws as formatTextTable does, before anything is written.
void writeTextTable(const TextTableRows& rows, const std::function<void(std::string_view)>& write);

/// True when text, with ECMAScript white space at both ends ignored, reads as an integer
/// (optional sign and decimal digits, or optional sign, "0x"/"0X" and hexadecimal digits) or as
/// a floating-point number (optional sign and "NaN", "Infinity" or decimal digits with an
/// optional point, further digits and exponent; a leading point is allowed). "" is no number.
[[nodiscard]] bool isNumberText(std::string_view text);

}  // namespace zarnik::core
