#pragma once

#include <string>

namespace zarnik::spreadsheet {

/// The colours of a decoded cell, each eight hexadecimal digits alpha, red, green, blue.
struct CellStyle {
    /// Text colour.
    std::string foreground;
    /// Fill colour.
    std::string background;

    friend bool operator==(const CellStyle&, const CellStyle&) = default;

    /// "CellStyle(foreground: FF000000, background: FFFFFFFF)".
    [[nodiscard]] std::string toString() const;
};

/// The shared style of a cell that names no style: foreground "FF000000", background "FFFFFFFF".
[[nodiscard]] const CellStyle& defaultCellStyle();

}  // namespace zarnik::spreadsheet
