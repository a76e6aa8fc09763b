/*
 * Prints a style's two colours and supplies one shared default style.
 */
#include "zarnik/spreadsheet/decoder/CellStyle.h"

namespace zarnik::spreadsheet {

std::string CellStyle::toString() const {
    return "CellStyle(foreground: " + foreground + ", background: " + background + ")";
}

const CellStyle& defaultCellStyle() {
    // Static, because style rows keep pointers to it.
    static const CellStyle style{"FF000000", "FFFFFFFF"};
    return style;
}

}  // namespace zarnik::spreadsheet
