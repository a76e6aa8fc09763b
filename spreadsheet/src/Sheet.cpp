#include "zarnik/spreadsheet/Sheet.h"

#include "zarnik/core/Logger.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/WhiteSpace.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace zarnik::spreadsheet {
namespace {

using IndexMap = core::TextMap<std::int64_t>;

/// What an entry of an index takes besides its text: its node, its place in the order, its
/// bucket.
constexpr std::uint64_t kIndexEntryBytes = 96;

/// Charges to the budget when there is one.
class Charge {
public:
    Charge(core::MemoryBudget* budget, std::string_view place) : budget_(budget), place_(place) {}

    void operator()(std::uint64_t bytes) const {
        if (budget_ != nullptr && bytes != 0) {
            budget_->charge(bytes, place_);
        }
    }
    void operator()(std::uint64_t count, std::uint64_t unitBytes) const {
        if (budget_ != nullptr && count != 0) {
            budget_->charge(count, unitBytes, place_);
        }
    }
    void release(std::uint64_t bytes) const noexcept {
        if (budget_ != nullptr) {
            budget_->release(bytes);
        }
    }

private:
    core::MemoryBudget* budget_;
    std::string_view place_;
};

constexpr std::string_view softHyphen = "\xC2\xAD";

bool isLineBreakOrTab(unsigned char byte) noexcept {
    return byte == '\t' || byte == '\n' || byte == '\r';
}

/// A cell is trimmed of the whole sheet set, U+0085 and U+FEFF included: cells come from every
/// kind of file, and a byte-order mark or NEXT LINE at the edge of a cell is never content.
std::string_view trim(std::string_view text) noexcept {
    return core::trim(text, core::WhiteSpace::Sheet);
}

/// True when conversion would leave the cell as it is, checked without building anything:
/// the common case for millions of cells.
bool isPlainCell(std::string_view text) noexcept {
    if (text.empty()) {
        return true;
    }
    if (text.starts_with(softHyphen) || trim(text).size() != text.size()) {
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

/// Appends the cell's text as the sheet keeps it.
void appendNormalised(std::string& out, std::string_view text) {
    if (isPlainCell(text)) {
        out += text;
    } else {
        out += doConvertSpecialCharactersOnCell(text);
    }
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

std::uint64_t startOf(const std::vector<std::uint64_t>& ends, std::size_t cell) noexcept {
    return cell == 0 ? 0 : ends[cell - 1];
}

/// The number of empty last columns, 0 when every cell is empty (such a sheet keeps all its
/// columns): the last columns after the last column that holds a text in any row.
std::size_t emptyLastColumns(const std::vector<std::uint64_t>& ends, std::size_t rowCount,
                             std::size_t columnCount) noexcept {
    std::size_t filledWidth = 0;
    for (std::size_t i = 0; i < rowCount && filledWidth < columnCount; ++i) {
        const std::size_t first = i * columnCount;
        for (std::size_t j = columnCount; j > filledWidth; --j) {
            const std::size_t cell = first + j - 1;
            if (ends[cell] != startOf(ends, cell)) {
                filledWidth = j;
                break;
            }
        }
    }
    return filledWidth == 0 ? 0 : columnCount - filledWidth;
}

/// The number of empty last rows, 0 when every row is empty (such a sheet keeps all its rows).
std::size_t emptyLastRows(const std::vector<std::uint64_t>& ends, std::size_t rowCount,
                          std::size_t columnCount) noexcept {
    for (std::size_t i = rowCount; i-- > 0;) {
        // A row is empty when its text ends where it starts.
        if (columnCount > 0 && ends[(i + 1) * columnCount - 1] != startOf(ends, i * columnCount)) {
            return rowCount - 1 - i;
        }
    }
    return 0;
}

/// Keeps the first width entries of every row of a grid of rowCount rows of columnCount entries.
template <class Entry>
void keepFirstColumns(std::vector<Entry>& grid, std::size_t rowCount, std::size_t columnCount,
                      std::size_t width) {
    if (grid.empty()) {
        return;
    }
    for (std::size_t i = 1; i < rowCount; ++i) {
        std::copy_n(grid.begin() + static_cast<std::ptrdiff_t>(i * columnCount), width,
                    grid.begin() + static_cast<std::ptrdiff_t>(i * width));
    }
    grid.resize(rowCount * width);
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
void chargeIndex(const Sheet& sheet, const Charge& charge) {
    if (sheet.rowCount() == 0 || sheet.getColumnCount() == 0) {
        return;
    }
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < sheet.rowCount(); ++i) {
        bytes += kIndexEntryBytes + sheet.cell(i, 0).size();
    }
    for (const std::string_view header : sheet.row(0)) {
        bytes += kIndexEntryBytes + header.size();
    }
    charge(bytes);
}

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

Sheet::Builder::Builder(std::size_t rowCount, std::size_t columnCount, std::uint64_t textBytes,
                        core::MemoryBudget* budget, std::string_view place)
    : budget_(budget),
      place_(place),
      rowCount_(rowCount),
      columnCount_(columnCount),
      textLimit_(textBytes),
      palette_{&defaultStyle()} {
    const Charge charge(budget_, place_);
    std::uint64_t cells = 0;
    if (__builtin_mul_overflow(std::uint64_t{rowCount}, std::uint64_t{columnCount}, &cells)) {
        charge(std::numeric_limits<std::uint64_t>::max());
        throw std::length_error("a sheet of more cells than can be numbered");
    }
    charge(cells, sizeof(std::uint64_t));
    charge(textBytes);
    ends_.reserve(cells);
    text_.reserve(textBytes);
}

std::uint64_t Sheet::Builder::normalisedSizeBound(std::string_view text) noexcept {
    return isPlainCell(text) ? text.size() : text.size() + growthOfReplacing(text);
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
        const std::uint64_t cells = static_cast<std::uint64_t>(rowCount_) * columnCount_;
        Charge(budget_, place_)(cells, sizeof(std::uint32_t));
        styles_.reserve(cells);
        styles_.assign(ends_.size(), 0);
        styled_ = true;
    }
    if (!text.empty()) {
        const std::uint64_t bound = normalisedSizeBound(text);
        if (text_.size() + bound > textLimit_) {
            // More text than the bound the builder was made with: grow, charging the new
            // buffer before it is made and giving the old one back after.
            const std::uint64_t grown = std::max(2 * textLimit_, text_.size() + bound);
            const Charge charge(budget_, place_);
            charge(grown);
            text_.reserve(grown);
            charge.release(textLimit_);
            textLimit_ = grown;
        }
        appendNormalised(text_, text);
    }
    ends_.push_back(text_.size());
    if (styled_) {
        styles_.push_back(number);
    }
}

void Sheet::Builder::addEmpty() {
    ends_.push_back(text_.size());
    if (styled_) {
        styles_.push_back(0);
    }
}

Sheet Sheet::Builder::make() && {
    Sheet sheet;
    sheet.rowCount_ = rowCount_;
    sheet.columnCount_ = columnCount_;
    if (const std::size_t count = emptyLastColumns(ends_, rowCount_, columnCount_); count > 0) {
        const std::size_t width = columnCount_ - count;
        keepFirstColumns(ends_, rowCount_, columnCount_, width);
        keepFirstColumns(styles_, rowCount_, columnCount_, width);
        sheet.columnCount_ = width;
    }
    if (const std::size_t count = emptyLastRows(ends_, rowCount_, sheet.columnCount_); count > 0) {
        sheet.rowCount_ = rowCount_ - count;
        ends_.resize(sheet.rowCount_ * sheet.columnCount_);
        if (!styles_.empty()) {
            styles_.resize(ends_.size());
        }
    }
    sheet.text_ = std::move(text_);
    sheet.ends_ = std::move(ends_);
    sheet.styles_ = std::move(styles_);
    sheet.palette_ = std::move(palette_);
    sheet.extraStyleRows_ = std::move(extraStyleRows_);
    sheet.doUpdate(budget_, place_);
    return sheet;
}

Sheet Sheet::ofRows(std::vector<Row> data, std::vector<StyleRow> style,
                  core::MemoryBudget* budget, std::string_view place) {
    std::size_t width = 0;
    std::uint64_t textBytes = 0;
    for (const Row& row : data) {
        width = std::max(width, row.size());
        for (const std::string& cell : row) {
            textBytes += Sheet::Builder::normalisedSizeBound(cell);
        }
    }
    Sheet::Builder builder(data.size(), width, textBytes, budget, place);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const StyleRow* styles = i < style.size() ? &style[i] : nullptr;
        for (std::size_t j = 0; j < width; ++j) {
            const Style* cellStyle =
                styles != nullptr && j < styles->size() ? (*styles)[j] : nullptr;
            if (j < data[i].size()) {
                builder.add(data[i][j], cellStyle);
            } else {
                builder.add({}, cellStyle);
            }
        }
        Row().swap(data[i]);
    }
    // Style rows beyond the rows of the data are not the sheet's to change.
    for (std::size_t i = data.size(); i < style.size(); ++i) {
        builder.extraStyleRows_.push_back(std::move(style[i]));
    }
    return std::move(builder).make();
}

Sheet::Sheet() : rowIndexer_(defaultRowIndexer), columnIndexer_(defaultColumnIndexer) {}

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

void Sheet::doUpdate(core::MemoryBudget* budget, std::string_view place) {
    chargeIndex(*this, Charge(budget, place));
    doUpdateIndex(*this, index_, rowIndexer_, columnIndexer_);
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
    text.reserve(text_.size() + ends_.size());
    for (std::size_t i = 0; i < rowCount_; ++i) {
        core::appendTabJoined(text, row(i));
        text += '\n';
    }
    return text;
}

}  // namespace zarnik::spreadsheet
