#pragma once

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/XmlEvents.h"
#include "zarnik/spreadsheet/decoder/CellStyle.h"

#include <array>
#include <cstdint>
#include <exception>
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

/// Reads the styles part from its events, the one place of its rules:
/// - the first "cellXfs" anywhere holds the cell formats: each "xf" child gives a number format
///   id (its "numFmtId", 0 without) and, read leniently, a font and a fill index;
/// - the "numFmt" children of the first "numFmts" anywhere define format codes by id, a later
///   one of the same id winning;
/// - the "rgbColor" children of the first "indexedColors" anywhere make the workbook palette;
/// - every "patternFill" anywhere, in the order the fills begin, gives the resolved colour of
///   each of its "bgColor" children, or its pattern type when it has no child node at all;
/// - every "font" anywhere, in the order they begin, has the "rgb" of its first "color" child;
/// - cell styles are made only when the part has a "cellStyleXfs" anywhere.
///
/// The palette and "cellStyleXfs" may come after what needs them (real writers put the palette
/// last), so what needs them is kept until finish(): the fills' palette indexes, the fonts'
/// colours and the formats' font and fill indexes. A malformed format id ends the read at
/// finish(), the cell formats' before the number formats', whatever their order in the part.
///
/// Everything kept is charged at place before it is kept; what only serves the read is given
/// back by finish().
class XlsxStylesReader final : public core::XmlEvents {
public:
    XlsxStylesReader(core::MemoryBudget& budget, std::string place);

    void startElement(std::string_view name, const core::XmlAttributes& attributes) override;
    void endElement() override;
    void text(std::string_view text) override;
    void otherNode(core::XmlNodeKind kind, std::string_view value) override;

    /// The tables of the part read so far; of no part at all when it saw no event. Throws the
    /// first malformed format id (FormatError).
    [[nodiscard]] XlsxStyles finish();

private:
    /// The font and fill index of a cell format, until the palette and fills are known.
    struct FormatColors {
        std::int64_t font = 0;
        std::int64_t fill = 0;
    };
    /// One entry of the fill backgrounds, with the fill it belongs to: a text, or a palette
    /// index to resolve once the palette is known.
    struct FillEntry {
        std::uint64_t fill = 0;
        std::string text;
        bool paletteIndex = false;
    };
    /// An open "patternFill": its depth, its place among the fills, its pattern type until it
    /// is known to have no child nodes.
    struct OpenFill {
        std::size_t depth = 0;
        std::uint64_t fill = 0;
        std::optional<std::string> patternType;
        bool hasChildNodes = false;
    };
    /// An open "font": its depth and entry, and whether its first "color" child was seen.
    struct OpenFont {
        std::size_t depth = 0;
        std::size_t font = 0;
        bool sawColor = false;
    };

    void childNode() noexcept;
    void startFormat(const core::XmlAttributes& attributes);
    void startNumberFormat(const core::XmlAttributes& attributes);
    void startPaletteColor(const core::XmlAttributes& attributes);
    void startPatternFill(const core::XmlAttributes& attributes, std::size_t depth);
    void startBackground(const core::XmlAttributes& attributes);
    void startFont(std::size_t depth);
    void startFontColor(const core::XmlAttributes& attributes);
    void endPatternFill();
    void addFillEntry(std::uint64_t fill, std::string text, bool paletteIndex);
    void keepText(std::string_view text);

    [[nodiscard]] std::vector<std::string> palette();
    [[nodiscard]] std::vector<std::string> fillBackgrounds(const std::vector<std::string>& palette);
    [[nodiscard]] std::vector<CellStyle> cellStyles(const XlsxStyles& styles);

    std::string place_;
    /// What the tables keep, handed on by finish().
    core::HeldCharge kept_;
    /// What only serves the read.
    core::HeldCharge held_;
    XlsxStyles styles_;

    /// Open elements; the depth of an element counts itself.
    std::size_t depth_ = 0;
    /// Depth of the first "cellXfs", "numFmts" and "indexedColors" while it is open (0 when
    /// not), and whether each was seen.
    std::size_t formatsDepth_ = 0;
    std::size_t numberFormatsDepth_ = 0;
    std::size_t paletteDepth_ = 0;
    bool sawNumberFormats_ = false;
    bool sawPalette_ = false;
    bool sawStyleFormats_ = false;

    std::vector<FormatColors> formatColors_;
    std::vector<std::string> workbookPalette_;
    std::vector<FillEntry> fillEntries_;
    std::vector<OpenFill> openFills_;
    std::uint64_t fillCount_ = 0;
    /// A fill began inside another: its entries follow the outer fill's, so they are sorted.
    bool nestedFills_ = false;
    std::vector<std::optional<std::string>> fontColors_;
    std::vector<OpenFont> openFonts_;

    std::exception_ptr formatIdError_;
    std::exception_ptr numberFormatIdError_;
};

/// The text without leading and trailing ASCII white space (blank, tab, CR, LF, FF, VT).
[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept;

}  // namespace zarnik::spreadsheet::detail
