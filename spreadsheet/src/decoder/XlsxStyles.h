#pragma once

#include "zarnik/core/Xml.h"
#include "zarnik/spreadsheet/decoder/CellStyle.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarnik::spreadsheet::detail {

/// The built-in colour palette of a workbook that defines none, by palette index.
[[nodiscard]] const std::array<std::string_view, 64>& builtInPalette() noexcept;

/// What the styles part of a workbook tells about its cell formats.
struct XlsxStyles {
    /// The part has "cellXfs": without it (or without a styles part) no cell has a format.
    bool hasCellFormats = false;
    /// Number format id of each cell format, in the order of the "xf" children of "cellXfs".
    std::vector<std::int64_t> xfNumberFormatIds;
    /// Format code of each number format the workbook defines, by format id.
    std::unordered_map<std::int64_t, std::string> customNumberFormats;
    /// The colour palette: the built-in one, the workbook's, or the workbook's after the built-in.
    std::vector<std::string> indexedColors;
    /// One entry per "bgColor" of a pattern fill, or the pattern type of a fill without children.
    std::vector<std::string> fillBackgrounds;
    /// Colours of each cell format, addressed by a cell's "s" index.
    std::vector<CellStyle> cellStyles;
};

// The five steps take the root of the parsed styles part, or a null node when the workbook has
// none, and must run in this order: later steps read the tables of earlier ones.

/// Fills xfNumberFormatIds and hasCellFormats; a part without "cellXfs" has no cell formats.
void parseFormattingIndexes(core::XmlNode styles, XlsxStyles& out);
/// Fills customNumberFormats; a later "numFmt" with the same id wins.
void parseNumberFormatting(core::XmlNode styles, XlsxStyles& out);
/// Fills indexedColors, merging the workbook palette with the built-in one.
void parseColors(core::XmlNode styles, XlsxStyles& out);
/// Fills fillBackgrounds from every "patternFill" of the part.
void parsePatternFills(core::XmlNode styles, XlsxStyles& out);
/// Fills cellStyles, one per "xf" of "cellXfs", when the part has "cellStyleXfs".
void parseCellStyleDefinitions(core::XmlNode styles, XlsxStyles& out);

/// The "fontId" of an "xf": 0 when absent or not an integer, 1 for "true" in any letter case.
[[nodiscard]] std::int64_t getFontIndex(core::XmlNode xf);
/// The "fillId" of an "xf", read like getFontIndex.
[[nodiscard]] std::int64_t getColorIndex(core::XmlNode xf);
/// The "rgb" of the first "color" child of a font, or nothing.
[[nodiscard]] std::optional<std::string> nodeChildren(core::XmlNode font);

/// The text without leading and trailing ASCII white space (blank, tab, CR, LF, FF, VT).
[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept;

}  // namespace zarnik::spreadsheet::detail
