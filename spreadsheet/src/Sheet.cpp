#include "zarnik/spreadsheet/Sheet.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Logger.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/WhiteSpace.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace zarnik::spreadsheet {
namespace {

using IndexMap = core::TextMap<std::int64_t>;

/// What an entry of an index takes besides its text: its node, its place in the order, its
/// bucket.
constexpr std::string_view softHyphen = "\xC2\xAD";

bool isLineBreakOrTab(unsigned char byte) noexcept {
    return byte == '\t' || byte == '\n' || byte == '\r';
}

/// A cell is trimmed of the whole sheet set, U+0085 and U+FEFF included: cells come from every
/// kind of file, and a byte-order mark or NEXT LINE at the edge of a cell is never content.
std::string_view trim(std::string_view text) noexcept {
    return core::trim(text, core::WhiteSpace::Sheet);
}

/// True when the text is empty or has a visible ASCII character at each end: no white space,
/// nor the first byte of a soft hyphen or the last byte of any other character, so the trims
/// have nothing to take.
bool hasPlainEnds(std::string_view text) noexcept {
    const auto visibleAscii = [](char c) { return c > ' ' && c < '\x7F'; };
    return text.empty() || (visibleAscii(text.front()) && visibleAscii(text.back()));
}

/// True when conversion would leave the cell as it is, checked without building anything:
/// the common case for millions of cells.
bool isPlainCell(std::string_view text) noexcept {
    if (text.empty()) {
        return true;
    }
    if (!hasPlainEnds(text) && (text.starts_with(softHyphen) || trim(text).size() != text.size())) {
        return false;
    }
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return isLineBreakOrTab(static_cast<unsigned char>(c)); });
}

/// CR LF, then the remaining LF, then the remaining CR, then tab, become entity words. The
/// words hold none of these characters, so one left-to-right pass gives the same result as
/// four passes in that order.
std::string replaceLineBreaksAndTabs(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "&crlf;";
            ++i;
        } else if (c == '\n') {
            out += "&hrt;";
        } else if (c == '\r') {
            out += "&srt;";
        } else if (c == '\t') {
            out += "&tab;";
        } else {
            out += c;
        }
    }
    return out;
}

std::string doConvertSpecialCharactersOnCell(std::string_view text) {
    const std::string replaced = replaceLineBreaksAndTabs(text);
    std::string_view result = trim(replaced);
    // Only one leading soft hyphen goes, and what it uncovers is not trimmed again.
    if (result.starts_with(softHyphen)) {
        result.remove_prefix(softHyphen.size());
    }
    return std::string(result);
}

/// How much longer replaceLineBreaksAndTabs makes the text: each tab, line feed and carriage
/// return becomes a word of five characters, a carriage return with its line feed one of six.
std::uint64_t growthOfReplacing(std::string_view text) noexcept {
    std::uint64_t replaced = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLineBreakOrTab(static_cast<unsigned char>(text[i]))) {
            ++replaced;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        }
    }
    return 4 * replaced;
}

IndexMap defaultRowIndexer(const Sheet& sheet) {
    IndexMap map;
    if (sheet.rowCount() == 0 || sheet.getColumnCount() == 0) {
        return map;
    }
    // A repeated first-cell text keeps its first position and maps to its last row.
    map.reserve(sheet.rowCount());
    for (std::size_t i = 0; i < sheet.rowCount(); ++i) {
        map.set(std::string(sheet.cell(i, 0)), static_cast<std::int64_t>(i));
    }
    return map;
}

IndexMap defaultColumnIndexer(const Sheet& sheet) {
    IndexMap map;
    if (sheet.rowCount() == 0 || sheet.getColumnCount() == 0) {
        return map;
    }
    std::int64_t number = 0;
    for (const std::string_view header : sheet.row(0)) {
        map.set(std::string(header), number++);
    }
    return map;
}

/// What the default index takes: an entry with its text for every row and every column.
void doUpdateIndex(const Sheet& sheet, Index& index, const Sheet::Indexer& rowIndexer,
                   const Sheet::Indexer& columnIndexer) {
    index.clear();
    // The indexers give maps of distinct keys, so taking them whole equals adding their entries
    // one by one to the emptied maps.
    index.rowIndex = rowIndexer(sheet);
    index.columnIndex = columnIndexer(sheet);
}

std::string duplicateHeadersMessage(const core::TextSet& duplicates) {
    return "Not all headers are unique. " + core::StringExtension::listText(duplicates.elements());
}

}  // namespace

Sheet::Builder::Builder(core::MemoryBudget* budget, std::string_view place)
    : held_(budget, std::string(place)), palette_{&defaultStyle()} {
    makeRoom(rowStarts_, 1);
    rowStarts_.push_back(0);
    makeRoom(rowTexts_, 1);
    rowTexts_.push_back(0);
}

std::uint64_t Sheet::Builder::normalisedSizeBound(std::string_view text) noexcept {
    return isPlainCell(text) ? text.size() : text.size() + growthOfReplacing(text);
}

template <class Value>
void Sheet::Builder::makeRoom(detail::GrowingArray<Value>& grid, std::uint64_t extra) {
    const std::uint64_t capacity = grid.capacity();
    if (grid.size() + extra <= capacity) {
        return;
    }
    const std::uint64_t grown = std::max({2 * capacity, grid.size() + extra, std::uint64_t{16}});
    held_.charge(grown, sizeof(Value));
    if (grown > grid.max_size()) {
        throw std::length_error("a sheet of more cells than can be numbered");
    }
    grid.reserve(grown);
    held_.release(capacity * sizeof(Value));
}

void Sheet::Builder::reserve(std::uint64_t rows, std::uint64_t cells, std::uint64_t textBytes) {
    makeRoom(rowStarts_, rows);
    makeRoom(rowTexts_, rows);
    makeRoom(ends_, cells);
    makeRoom(text_, textBytes);
}

std::uint32_t Sheet::Builder::styleNumber(const Style* style) {
    if (style == nullptr || style == &defaultStyle()) {
        return 0;
    }
    if (style == lastStyle_) {
        return lastStyleNumber_;
    }
    const auto found = std::find(palette_.begin(), palette_.end(), style);
    if (found != palette_.end()) {
        lastStyleNumber_ = static_cast<std::uint32_t>(found - palette_.begin());
    } else {
        if (palette_.size() == std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("more distinct cell styles than a sheet can number");
        }
        palette_.push_back(style);
        lastStyleNumber_ = static_cast<std::uint32_t>(palette_.size() - 1);
    }
    lastStyle_ = style;
    return lastStyleNumber_;
}

void Sheet::Builder::add(std::string_view text, const Style* style) {
    const std::uint32_t number = styleNumber(style);
    if (number != 0 && !styled_) {
        // The first cell of a style of its own: from here on every cell keeps its style.
        makeRoom(styles_, ends_.capacity());
        styles_.resize(ends_.size());
        styled_ = true;
    }
    makeRoom(ends_, 1);
    if (styled_) {
        makeRoom(styles_, 1);
    }
    if (isPlainCell(text)) {
        makeRoom(text_, text.size());
        text_.append(text.data(), text.size());
    } else {
        const std::string converted = doConvertSpecialCharactersOnCell(text);
        makeRoom(text_, converted.size());
        text_.append(converted.data(), converted.size());
    }
    endCell();
    if (styled_) {
        styles_.push_back(number);
    }
}

void Sheet::Builder::endCell() {
    const std::uint64_t rowText = text_.size() - rowTexts_.back();
    if (rowText > kMaxRowTextBytes) {
        throw core::LimitError(std::string(held_.place()) + ": a row holds more than " +
                               std::to_string(kMaxRowTextBytes) + " bytes of text");
    }
    ends_.push_back(static_cast<std::uint32_t>(rowText));
}

void Sheet::Builder::addUnbroken(std::string_view text) {
    if (styled_ || !hasPlainEnds(text)) {
        add(text, nullptr);
        return;
    }
    // Within the room a reserve made, as usual for a delimited file, only the checks.
    if (ends_.size() == ends_.capacity()) {
        makeRoom(ends_, 1);
    }
    if (text_.size() + text.size() > text_.capacity()) {
        makeRoom(text_, text.size());
    }
    text_.append(text.data(), text.size());
    endCell();
}

void Sheet::Builder::endRow() {
    makeRoom(rowStarts_, 1);
    makeRoom(rowTexts_, 1);
    rowStarts_.push_back(ends_.size());
    rowTexts_.push_back(text_.size());
}

namespace {

/// The cells of row i that lie within width.
std::uint64_t cellsWithin(const detail::GrowingArray<std::uint64_t>& rowStarts, std::size_t i,
                          std::size_t width) noexcept {
    return std::min<std::uint64_t>(rowStarts[i + 1] - rowStarts[i], width);
}

/// The width without the empty last columns; width itself when every cell is empty (such a
/// sheet keeps all its columns). A cell is empty when its text ends where the one before it
/// in its row ends.
std::size_t filledWidth(const detail::GrowingArray<std::uint32_t>& ends,
                        const detail::GrowingArray<std::uint64_t>& rowStarts,
                        std::size_t width) noexcept {
    std::size_t filled = 0;
    for (std::size_t i = 0; i + 1 < rowStarts.size() && filled < width; ++i) {
        const std::uint64_t first = rowStarts[i];
        for (std::uint64_t j = cellsWithin(rowStarts, i, width); j > filled; --j) {
            const std::uint32_t start = j == 1 ? 0 : ends[first + j - 2];
            if (ends[first + j - 1] != start) {
                filled = static_cast<std::size_t>(j);
                break;
            }
        }
    }
    return filled == 0 ? width : filled;
}

/// The rows without the empty last rows; all of them when every row is empty (such a sheet
/// keeps all its rows).
std::size_t filledRows(const detail::GrowingArray<std::uint32_t>& ends,
                       const detail::GrowingArray<std::uint64_t>& rowStarts,
                       std::size_t width) noexcept {
    const std::size_t rows = rowStarts.size() - 1;
    for (std::size_t i = rows; i-- > 0;) {
        // A row is empty when its cells within the width end where its text starts.
        const std::uint64_t kept = cellsWithin(rowStarts, i, width);
        if (kept > 0 && ends[rowStarts[i] + kept - 1] != 0) {
            return i + 1;
        }
    }
    return rows;
}

}  // namespace

Sheet Sheet::Builder::make(std::optional<std::size_t> columns, std::optional<std::size_t> rows) && {
    if (ends_.size() > rowStarts_.back()) {
        endRow();
    }
    if (rows && *rows < rowCount()) {
        rowStarts_.resize(*rows + 1);
        rowTexts_.resize(*rows + 1);
    }
    std::size_t width = 0;
    if (columns) {
        width = *columns;
    } else {
        for (std::size_t i = 0; i < rowCount(); ++i) {
            width = std::max<std::size_t>(width, rowStarts_[i + 1] - rowStarts_[i]);
        }
    }
    width = filledWidth(ends_, rowStarts_, width);
    const std::size_t kept = filledRows(ends_, rowStarts_, width);
    rowStarts_.resize(kept + 1);
    rowTexts_.resize(kept + 1);
    ends_.resize(rowStarts_.back());
    if (styled_) {
        styles_.resize(ends_.size());
    }

    Sheet sheet;
    sheet.rowCount_ = kept;
    sheet.columnCount_ = width;
    sheet.text_ = std::move(text_);
    sheet.ends_ = std::move(ends_);
    sheet.styles_ = std::move(styles_);
    sheet.palette_ = std::move(palette_);
    sheet.rowStarts_ = std::move(rowStarts_);
    sheet.rowTexts_ = std::move(rowTexts_);
    sheet.extraStyleRows_ = std::move(extraStyleRows_);
    held_.keep();
    return sheet;
}

Sheet Sheet::ofRows(std::vector<Row> data, std::vector<StyleRow> style,
                    core::MemoryBudget* budget, std::string_view place) {
    std::size_t width = 0;
    for (const Row& row : data) {
        width = std::max(width, row.size());
    }
    // A row keeps its given cells, and the cells after them that its style row gives a style.
    const auto keptCells = [&](std::size_t i) {
        const std::size_t styled = i < style.size() ? std::min(style[i].size(), width) : 0;
        return std::max(data[i].size(), styled);
    };
    std::uint64_t cells = 0;
    std::uint64_t textBytes = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        cells += keptCells(i);
        for (const std::string& cell : data[i]) {
            textBytes += Builder::normalisedSizeBound(cell);
        }
    }
    Builder builder(budget, place);
    builder.reserve(data.size(), cells, textBytes);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const StyleRow* styles = i < style.size() ? &style[i] : nullptr;
        const std::size_t kept = keptCells(i);
        for (std::size_t j = 0; j < kept; ++j) {
            const Style* cellStyle = styles != nullptr && j < styles->size() ? (*styles)[j] : nullptr;
            builder.add(j < data[i].size() ? std::string_view(data[i][j]) : std::string_view(),
                        cellStyle);
        }
        builder.endRow();
        Row().swap(data[i]);
    }
    // Style rows beyond the rows of the data are not the sheet's to change.
    for (std::size_t i = data.size(); i < style.size(); ++i) {
        builder.extraStyleRows_.push_back(std::move(style[i]));
    }
    return std::move(builder).make(width);
}

Sheet::Sheet()
    : index_(std::make_unique<LazyIndex>()),
      rowIndexer_(defaultRowIndexer),
      columnIndexer_(defaultColumnIndexer) {}

Sheet::Sheet(Sheet&&) noexcept = default;
Sheet& Sheet::operator=(Sheet&&) noexcept = default;
Sheet::~Sheet() = default;

Sheet::Sheet(std::vector<Row> data, std::vector<StyleRow> style)
    : Sheet(ofRows(std::move(data), std::move(style), nullptr, {})) {}

Sheet::Sheet(std::vector<Row> data, std::vector<StyleRow> style, core::MemoryBudget& budget,
             std::string_view place)
    : Sheet(ofRows(std::move(data), std::move(style), &budget, place)) {}

const Sheet& Sheet::zero() {
    static const Sheet sheet;
    return sheet;
}

core::Logger& Sheet::logger() {
    static core::Logger& instance = core::Logger::get("Sheet");
    return instance;
}

struct Sheet::LazyIndex {
    std::once_flag made;
    Index index;
};

const Index& Sheet::index() const {
    std::call_once(index_->made, [this] {
        doUpdateIndex(*this, index_->index, rowIndexer_, columnIndexer_);
    });
    return index_->index;
}

std::vector<Row> Sheet::toRows() const {
    std::vector<Row> rows;
    rows.reserve(rowCount_);
    for (std::size_t i = 0; i < rowCount_; ++i) {
        rows.push_back(row(i).toRow());
    }
    return rows;
}

std::vector<StyleRow> Sheet::toStyleRows() const {
    std::vector<StyleRow> rows;
    rows.reserve(rowCount_ + extraStyleRows_.size());
    for (std::size_t i = 0; i < rowCount_; ++i) {
        StyleRow& styles = rows.emplace_back();
        styles.reserve(columnCount_);
        for (std::size_t j = 0; j < columnCount_; ++j) {
            styles.push_back(&styleAt(i, j));
        }
    }
    rows.insert(rows.end(), extraStyleRows_.begin(), extraStyleRows_.end());
    return rows;
}

std::vector<std::string> Sheet::getHeaders() const {
    if (rowCount_ == 0) {
        return {};
    }
    std::vector<std::string> headers = row(0).toRow();
    core::TextSet seen;
    core::TextSet duplicates;
    for (const std::string& header : headers) {
        if (!seen.add(header)) {
            duplicates.add(header);
        }
    }
    if (!duplicates.empty()) {
        logger().severe(duplicateHeadersMessage(duplicates));
    }
    return headers;
}

std::string Sheet::toString() const {
    std::string text;
    text.reserve(text_.size() + rowCount_ * (columnCount_ + 1));
    for (std::size_t i = 0; i < rowCount_; ++i) {
        core::appendTabJoined(text, row(i));
        text += '\n';
    }
    return text;
}

}  // namespace zarnik::spreadsheet
