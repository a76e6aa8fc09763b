#include "XlsxStyles.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/NumberText.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/WhiteSpace.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace zarnik::spreadsheet::detail {
namespace {

// An attribute read as text that is absent reads as these four letters, which then take part
// in comparisons like any colour text.
constexpr std::string_view kAbsent = "null";
constexpr std::string_view kWhite = "FFFFFFFF";
constexpr std::string_view kBlack = "FF000000";
/// A number format of the map besides its text: the node with its key, its string and its link,
/// and its share of the bucket array.
constexpr std::uint64_t kNumberFormatBytes = 64;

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
/// non-number as 0, no attribute as 0.
std::int64_t lenientIndex(std::optional<std::string_view> text) noexcept {
    if (!text) {
        return 0;
    }
    const auto value = trimmed(*text);
    if (const auto index = core::tryParseInteger(value)) {
        return *index;
    }
    return isTrueIgnoringCase(value) ? 1 : 0;
}

/// Keeps the error of reading id as an integer when none is kept yet: it ends the read only
/// once the whole part is known to be well-formed.
void keepFirstError(std::exception_ptr& error, std::string_view id) {
    if (error) {
        return;
    }
    try {
        (void)core::parseInteger(id);
    } catch (const core::Error&) {
        error = std::current_exception();
    }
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

XlsxStylesReader::XlsxStylesReader(core::MemoryBudget& budget, std::string place)
    : place_(std::move(place)), kept_(&budget, place_), held_(&budget, place_) {}

void XlsxStylesReader::startElement(std::string_view name, const core::XmlAttributes& attributes) {
    childNode();
    const std::size_t parent = depth_++;
    if (formatsDepth_ != 0 && parent == formatsDepth_ && name == "xf") {
        startFormat(attributes);
    } else if (numberFormatsDepth_ != 0 && parent == numberFormatsDepth_ && name == "numFmt") {
        startNumberFormat(attributes);
    } else if (paletteDepth_ != 0 && parent == paletteDepth_ && name == "rgbColor") {
        startPaletteColor(attributes);
    }
    // These count wherever they stand.
    if (name == "patternFill") {
        startPatternFill(attributes, depth_);
    } else if (name == "bgColor") {
        if (!openFills_.empty() && openFills_.back().depth == parent) {
            startBackground(attributes);
        }
    } else if (name == "font") {
        startFont(depth_);
    } else if (name == "color") {
        if (!openFonts_.empty() && openFonts_.back().depth == parent) {
            startFontColor(attributes);
        }
    } else if (name == "cellXfs") {
        if (!styles_.hasCellFormats) {
            styles_.hasCellFormats = true;
            formatsDepth_ = depth_;
        }
    } else if (name == "numFmts") {
        if (!sawNumberFormats_) {
            sawNumberFormats_ = true;
            numberFormatsDepth_ = depth_;
        }
    } else if (name == "indexedColors") {
        if (!sawPalette_) {
            sawPalette_ = true;
            paletteDepth_ = depth_;
        }
    } else if (name == "cellStyleXfs") {
        sawStyleFormats_ = true;
    }
}

void XlsxStylesReader::endElement() {
    if (!openFills_.empty() && openFills_.back().depth == depth_) {
        endPatternFill();
    }
    if (!openFonts_.empty() && openFonts_.back().depth == depth_) {
        openFonts_.pop_back();
    }
    if (formatsDepth_ == depth_) {
        formatsDepth_ = 0;
    }
    if (numberFormatsDepth_ == depth_) {
        numberFormatsDepth_ = 0;
    }
    if (paletteDepth_ == depth_) {
        paletteDepth_ = 0;
    }
    --depth_;
}

void XlsxStylesReader::text(std::string_view) { childNode(); }

void XlsxStylesReader::otherNode(core::XmlNodeKind, std::string_view) { childNode(); }

void XlsxStylesReader::childNode() noexcept {
    // Any node, white space and comments included, makes a fill one "with children".
    if (!openFills_.empty() && openFills_.back().depth == depth_) {
        openFills_.back().hasChildNodes = true;
    }
}

void XlsxStylesReader::startFormat(const core::XmlAttributes& attributes) {
    std::int64_t formatId = 0;
    if (const auto id = attributes.find("numFmtId")) {
        if (const auto parsed = core::tryParseInteger(*id)) {
            formatId = *parsed;
        } else {
            keepFirstError(formatIdError_, *id);
        }
    }
    kept_.reserve(styles_.xfNumberFormatIds, styles_.xfNumberFormatIds.size() + 1);
    styles_.xfNumberFormatIds.push_back(formatId);
    held_.reserve(formatColors_, formatColors_.size() + 1);
    formatColors_.push_back(FormatColors{.font = lenientIndex(attributes.find("fontId")),
                                         .fill = lenientIndex(attributes.find("fillId"))});
}

void XlsxStylesReader::startNumberFormat(const core::XmlAttributes& attributes) {
    const auto id = attributes.find("numFmtId");
    if (!id) {
        return;
    }
    const auto parsed = core::tryParseInteger(*id);
    if (!parsed) {
        keepFirstError(numberFormatIdError_, *id);
        return;
    }
    const std::string_view code = attributes.find("formatCode").value_or(kAbsent);
    kept_.charge(1, kNumberFormatBytes + code.size());
    styles_.customNumberFormats.insert_or_assign(*parsed, std::string(code));
}

void XlsxStylesReader::startPaletteColor(const core::XmlAttributes& attributes) {
    const std::string_view rgb = attributes.find("rgb").value_or(kAbsent);
    kept_.reserve(workbookPalette_, workbookPalette_.size() + 1);
    keepText(rgb);
    workbookPalette_.emplace_back(rgb);
}

void XlsxStylesReader::startPatternFill(const core::XmlAttributes& attributes, std::size_t depth) {
    nestedFills_ = nestedFills_ || !openFills_.empty();
    const std::string_view type = attributes.find("patternType").value_or(kAbsent);
    held_.reserve(openFills_, openFills_.size() + 1);
    held_.charge(1, type.size());
    openFills_.push_back(OpenFill{.depth = depth,
                                  .fill = fillCount_++,
                                  .patternType = std::string(type),
                                  .hasChildNodes = false});
}

void XlsxStylesReader::endPatternFill() {
    OpenFill fill = std::move(openFills_.back());
    openFills_.pop_back();
    held_.release(fill.patternType->size());
    if (!fill.hasChildNodes) {
        keepText(*fill.patternType);
        addFillEntry(fill.fill, std::move(*fill.patternType), false);
    }
}

void XlsxStylesReader::startBackground(const core::XmlAttributes& attributes) {
    // The rgb text, unless only a palette index is given: that is resolved once the palette is
    // known. An absent attribute reads as "null" in the comparison, like any text.
    const std::string_view rgb = attributes.find("rgb").value_or(kAbsent);
    const std::string_view indexed = attributes.find("indexed").value_or(kAbsent);
    const bool byIndex = rgb == kAbsent && indexed != kAbsent;
    const std::string_view text = byIndex ? indexed : rgb;
    keepText(text);
    addFillEntry(openFills_.back().fill, std::string(text), byIndex);
}

void XlsxStylesReader::addFillEntry(std::uint64_t fill, std::string text, bool paletteIndex) {
    held_.reserve(fillEntries_, fillEntries_.size() + 1);
    fillEntries_.push_back(
        FillEntry{.fill = fill, .text = std::move(text), .paletteIndex = paletteIndex});
}

void XlsxStylesReader::startFont(std::size_t depth) {
    held_.reserve(fontColors_, fontColors_.size() + 1);
    held_.reserve(openFonts_, openFonts_.size() + 1);
    fontColors_.emplace_back();
    openFonts_.push_back(
        OpenFont{.depth = depth, .font = fontColors_.size() - 1, .sawColor = false});
}

void XlsxStylesReader::startFontColor(const core::XmlAttributes& attributes) {
    // Only the first "color" of a font counts, with or without rgb.
    OpenFont& font = openFonts_.back();
    if (font.sawColor) {
        return;
    }
    font.sawColor = true;
    if (const auto rgb = attributes.find("rgb")) {
        held_.charge(1, rgb->size());
        fontColors_[font.font].emplace(*rgb);
    }
}

void XlsxStylesReader::keepText(std::string_view text) { kept_.charge(1, text.size()); }

XlsxStyles XlsxStylesReader::finish() {
    // The errors the steps of the reading meet first: cell formats before number formats.
    if (formatIdError_) {
        std::rethrow_exception(formatIdError_);
    }
    if (numberFormatIdError_) {
        std::rethrow_exception(numberFormatIdError_);
    }
    styles_.indexedColors = palette();
    styles_.fillBackgrounds = fillBackgrounds(styles_.indexedColors);
    if (sawStyleFormats_ && styles_.hasCellFormats) {
        styles_.cellStyles = cellStyles(styles_);
    }
    kept_.keep();
    held_.release();
    formatColors_ = {};
    fontColors_ = {};
    return std::move(styles_);
}

std::vector<std::string> XlsxStylesReader::palette() {
    const auto& builtIn = builtInPalette();
    if (workbookPalette_.size() >= builtIn.size()) {
        return std::move(workbookPalette_);
    }
    // A short workbook palette never replaces built-in entries: it follows them.
    // The built-in entries are the same fixed two kilobytes for every workbook, one without a
    // styles part too; the workbook's colours are charged again for their place here.
    std::vector<std::string> colors;
    kept_.charge(workbookPalette_.size(), sizeof(std::string));
    colors.reserve(builtIn.size() + workbookPalette_.size());
    colors.assign(builtIn.begin(), builtIn.end());
    colors.insert(colors.end(), std::make_move_iterator(workbookPalette_.begin()),
                  std::make_move_iterator(workbookPalette_.end()));
    workbookPalette_ = {};
    return colors;
}

std::vector<std::string> XlsxStylesReader::fillBackgrounds(
    const std::vector<std::string>& palette) {
    if (nestedFills_) {
        // A fill's entries come before those of the fills that begin inside it.
        std::stable_sort(fillEntries_.begin(), fillEntries_.end(),
                         [](const FillEntry& a, const FillEntry& b) { return a.fill < b.fill; });
    }
    std::vector<std::string> backgrounds;
    kept_.charge(fillEntries_.size(), sizeof(std::string));
    backgrounds.reserve(fillEntries_.size());
    for (FillEntry& entry : fillEntries_) {
        if (entry.paletteIndex) {
            // An index the palette cannot resolve stays as its own text.
            if (const auto index = core::tryParseInteger(entry.text);
                index && inRange(*index, palette.size())) {
                keepText(palette[static_cast<std::size_t>(*index)]);
                entry.text = palette[static_cast<std::size_t>(*index)];
            }
        }
        backgrounds.push_back(std::move(entry.text));
    }
    fillEntries_ = {};
    return backgrounds;
}

std::vector<CellStyle> XlsxStylesReader::cellStyles(const XlsxStyles& styles) {
    std::vector<CellStyle> made;
    kept_.charge(formatColors_.size(), sizeof(CellStyle));
    made.reserve(formatColors_.size());
    for (const FormatColors& format : formatColors_) {
        std::string foreground(kBlack);
        if (inRange(format.font, fontColors_.size())) {
            if (const auto& color = fontColors_[static_cast<std::size_t>(format.font)]) {
                foreground = *color;
            }
        }
        std::string background = backgroundOf(format.fill, styles);
        kept_.charge(1, foreground.size() + background.size());
        made.push_back(
            CellStyle{.foreground = std::move(foreground), .background = std::move(background)});
    }
    return made;
}

std::string_view trimmed(std::string_view text) noexcept {
    // Attribute values of the package are machine-written numbers and names: only ASCII white
    // space (that of XML) can stand around them.
    return core::trim(text, core::WhiteSpace::Ascii);
}

}  // namespace zarnik::spreadsheet::detail
