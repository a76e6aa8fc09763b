#include "XlsxStyles.h"

#include "zarnik/core/NumberText.h"
#include "zarnik/core/StringExtension.h"

#include <cstddef>
#include <utility>

namespace zarnik::spreadsheet::detail {
namespace {

// An attribute read as text that is absent reads as these four letters, which then take part
// in comparisons like any colour text.
constexpr std::string_view kAbsent = "null";
constexpr std::string_view kWhite = "FFFFFFFF";
constexpr std::string_view kBlack = "FF000000";

std::string attributeText(core::XmlNode element, std::string_view name) {
    return std::string(element.attribute(name).value_or(kAbsent));
}

bool inRange(std::int64_t index, std::size_t size) noexcept {
    return index >= 0 && static_cast<std::uint64_t>(index) < size;
}

bool isTrueIgnoringCase(std::string_view text) noexcept {
    constexpr std::string_view kTrue = "true";
    if (text.size() != kTrue.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kTrue[i]) {
            return false;
        }
    }
    return true;
}

/// Index attributes of a cell format never fail: a word "true" counts as 1, any other
/// non-number as 0.
std::int64_t lenientIndex(core::XmlNode xf, std::string_view name) {
    const auto text = xf.attribute(name);
    if (!text) {
        return 0;
    }
    const auto value = trimmed(*text);
    if (const auto index = core::tryParseInteger(value)) {
        return *index;
    }
    return isTrueIgnoringCase(value) ? 1 : 0;
}

/// The colour of a "bgColor" (or any colour element): its rgb text, unless only a palette index
/// is given; an index the palette cannot resolve stays as its own text.
std::string resolvedColor(core::XmlNode color, const std::vector<std::string>& palette) {
    auto rgb = attributeText(color, "rgb");
    auto indexed = attributeText(color, "indexed");
    if (rgb != kAbsent || indexed == kAbsent) {
        return rgb;
    }
    if (const auto index = core::tryParseInteger(indexed);
        index && inRange(*index, palette.size())) {
        return palette[static_cast<std::size_t>(*index)];
    }
    return indexed;
}

/// "none" and the empty text mean no fill, which is white.
std::string withoutNone(std::string text) {
    if (text == "none" || text.empty()) {
        return std::string(kWhite);
    }
    return text;
}

std::string backgroundOf(std::int64_t fillIndex, const XlsxStyles& styles) {
    std::string text;
    if (inRange(fillIndex, styles.fillBackgrounds.size())) {
        text = withoutNone(styles.fillBackgrounds[static_cast<std::size_t>(fillIndex)]);
    } else if (inRange(fillIndex, styles.indexedColors.size())) {
        // Without a fill at that position the palette entry of the same index stands in.
        text = withoutNone(styles.indexedColors[static_cast<std::size_t>(fillIndex)]);
    } else {
        text = kWhite;
    }
    // A bare number is a palette index that did not resolve.
    if (core::StringExtension::isInteger(text)) {
        return std::string(kWhite);
    }
    return text;
}

}  // namespace

const std::array<std::string_view, 64>& builtInPalette() noexcept {
    // Rows of eight; 0-7 and 8-15 repeat the eight basic colours.
    // clang-format off
    static constexpr std::array<std::string_view, 64> kPalette = {
    "FF000000", "FFFFFFFF", "FFFF0000", "FF00FF00", "FF0000FF", "FFFFFF00", "FFFF00FF", "FF00FFFF",
    "FF000000", "FFFFFFFF", "FFFF0000", "FF00FF00", "FF0000FF", "FFFFFF00", "FFFF00FF", "FF00FFFF",
    "FF800000", "FF008000", "FF000080", "FF808000", "FF800080", "FF008080", "FFC0C0C0", "FF808080",
    "FF9999FF", "FF993366", "FFFFFFCC", "FFCCFFFF", "FF660066", "FFFF8080", "FF0066CC", "FFCCCCFF",
    "FF000080", "FFFF00FF", "FFFFFF00", "FF00FFFF", "FF800080", "FF800000", "FF008080", "FF0000FF",
    "FF00CCFF", "FFCCFFFF", "FFCCFFCC", "FFFFFF99", "FF99CCFF", "FFFF99CC", "FFCC99FF", "FFFFCC99",
    "FF3366FF", "FF33CCCC", "FF99CC00", "FFFFCC00", "FFFF9900", "FFFF6600", "FF666699", "FF969696",
    "FF003366", "FF339966", "FF003300", "FF333300", "FF993300", "FF993366", "FF333399", "FF333333",
    };
    // clang-format on
    return kPalette;
}

void parseFormattingIndexes(core::XmlNode styles, XlsxStyles& out) {
    const auto cellXfs = styles ? styles.firstDescendant("cellXfs") : core::XmlNode{};
    if (!cellXfs) {
        return;
    }
    out.hasCellFormats = true;
    for (const auto& xf : cellXfs.childElements("xf")) {
        const auto id = xf.attribute("numFmtId");
        out.xfNumberFormatIds.push_back(id ? core::parseInteger(*id) : 0);
    }
}

void parseNumberFormatting(core::XmlNode styles, XlsxStyles& out) {
    if (!styles) {
        return;
    }
    const auto numFmts = styles.firstDescendant("numFmts");
    if (!numFmts) {
        return;
    }
    for (const auto& numFmt : numFmts.childElements("numFmt")) {
        if (const auto id = numFmt.attribute("numFmtId")) {
            out.customNumberFormats.insert_or_assign(core::parseInteger(*id),
                                                     attributeText(numFmt, "formatCode"));
        }
    }
}

void parseColors(core::XmlNode styles, XlsxStyles& out) {
    std::vector<std::string> read;
    if (styles) {
        if (const auto palette = styles.firstDescendant("indexedColors")) {
            for (const auto& rgbColor : palette.childElements("rgbColor")) {
                read.push_back(attributeText(rgbColor, "rgb"));
            }
        }
    }
    const auto& builtIn = builtInPalette();
    if (read.size() >= builtIn.size()) {
        out.indexedColors = std::move(read);
        return;
    }
    // A short workbook palette never replaces built-in entries: it follows them.
    out.indexedColors.assign(builtIn.begin(), builtIn.end());
    out.indexedColors.insert(out.indexedColors.end(), std::make_move_iterator(read.begin()),
                             std::make_move_iterator(read.end()));
}

void parsePatternFills(core::XmlNode styles, XlsxStyles& out) {
    if (!styles) {
        return;
    }
    for (const auto& patternFill : styles.descendants("patternFill")) {
        if (!patternFill.hasChildNodes()) {
            out.fillBackgrounds.push_back(attributeText(patternFill, "patternType"));
            continue;
        }
        // Only "bgColor" counts, so a fill without one, or with two, shifts every later entry
        // against the fill list.
        for (const auto& bgColor : patternFill.childElements("bgColor")) {
            out.fillBackgrounds.push_back(resolvedColor(bgColor, out.indexedColors));
        }
    }
}

void parseCellStyleDefinitions(core::XmlNode styles, XlsxStyles& out) {
    if (!styles || !styles.firstDescendant("cellStyleXfs")) {
        return;
    }
    const auto cellXfs = styles.firstDescendant("cellXfs");
    if (!cellXfs) {
        return;
    }
    const auto fonts = styles.descendants("font");
    for (const auto& xf : cellXfs.childElements("xf")) {
        const auto fontIndex = getFontIndex(xf);
        std::optional<std::string> fontColor;
        if (inRange(fontIndex, fonts.size())) {
            fontColor = nodeChildren(fonts[static_cast<std::size_t>(fontIndex)]);
        }
        out.cellStyles.push_back(CellStyle{
            .foreground = fontColor.value_or(std::string(kBlack)),
            .background = backgroundOf(getColorIndex(xf), out),
        });
    }
}

std::int64_t getFontIndex(core::XmlNode xf) { return lenientIndex(xf, "fontId"); }

std::int64_t getColorIndex(core::XmlNode xf) { return lenientIndex(xf, "fillId"); }

std::optional<std::string> nodeChildren(core::XmlNode font) {
    const auto color = font.firstChildElement("color");
    if (!color) {
        return std::nullopt;
    }
    const auto rgb = color.attribute("rgb");
    if (!rgb) {
        return std::nullopt;
    }
    return std::string(*rgb);
}


std::string_view trimmed(std::string_view text) noexcept {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto start = text.find_first_not_of(kSpace);
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(kSpace) - start + 1);
}

}  // namespace zarnik::spreadsheet::detail
