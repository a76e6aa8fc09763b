#include "zarnik/spreadsheet/Sheet.h"

#include "zarnik/core/Logger.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/WhiteSpace.h"

#include <algorithm>
#include <cstdint>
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

std::size_t getMaximumRowLength(const std::vector<Row>& data) {
    std::size_t maximum = 0;
    for (const Row& row : data) {
        maximum = std::max(maximum, row.size());
    }
    return maximum;
}

void doAdjustRowsToLength(std::vector<Row>& data, std::vector<StyleRow>& style,
                          std::size_t length, const Charge& charge) {
    std::uint64_t padding = 0;
    for (const Row& row : data) {
        padding += length - row.size();
    }
    charge(padding, Sheet::kCellBytes);
    if (style.size() < data.size()) {
        style.resize(data.size());
    }
    const std::size_t rowCount = data.size();
    for (std::size_t i = 0; i < rowCount; ++i) {
        if (data[i].size() < length) {
            data[i].resize(length);
        }
        if (style[i].size() < length) {
            style[i].resize(length, &defaultStyle());
        }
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

void doConvertSpecialCharacters(std::vector<Row>& data, const Charge& charge) {
    // A text of tabs grows fivefold, and a text shared by thousands of cells is copied into each:
    // the growth of the whole sheet is charged before the first text is converted, together
    // with the largest text that is held twice while it is converted.
    std::uint64_t growth = 0;
    std::uint64_t largest = 0;
    for (const Row& row : data) {
        for (const std::string& cell : row) {
            if (!isPlainCell(cell)) {
                const std::uint64_t cellGrowth = growthOfReplacing(cell);
                growth += cellGrowth;
                largest = std::max<std::uint64_t>(largest, cell.size() + cellGrowth);
            }
        }
    }
    charge(growth + largest);
    charge.release(largest);
    for (Row& row : data) {
        for (std::string& cell : row) {
            if (isPlainCell(cell)) {
                continue;
            }
            std::string converted = doConvertSpecialCharactersOnCell(cell);
            if (converted != cell) {
                cell = std::move(converted);
            }
        }
    }
}

std::size_t getEmptyLastColumns(const std::vector<Row>& data) {
    if (data.empty() || data.front().empty()) {
        return 0;
    }
    const std::size_t width = data.front().size();
    for (std::size_t i = 1; i <= width; ++i) {
        for (const Row& row : data) {
            if (row.size() < i || !row[row.size() - i].empty()) {
                return i - 1;
            }
        }
    }
    // Every cell is empty: such a sheet keeps all its columns.
    return 0;
}

void doRemoveLastColumns(std::vector<Row>& data, std::vector<StyleRow>& style, std::size_t count) {
    const std::size_t width = data.front().size();
    const std::size_t first = width - count;
    const auto cut = [first, width](auto& row) {
        if (row.size() > first) {
            row.erase(row.begin() + static_cast<std::ptrdiff_t>(first),
                      row.begin() + static_cast<std::ptrdiff_t>(std::min(width, row.size())));
        }
    };
    for (std::size_t i = 0; i < data.size(); ++i) {
        cut(data[i]);
        cut(style[i]);
    }
}

bool isEmptyRow(const Row& row) {
    return std::all_of(row.begin(), row.end(),
                       [](const std::string& cell) { return cell.empty(); });
}

std::size_t getEmptyLastRows(const std::vector<Row>& data) {
    for (std::size_t i = data.size(); i-- > 0;) {
        if (!isEmptyRow(data[i])) {
            return data.size() - 1 - i;
        }
    }
    // Every row is empty: such a sheet keeps all its rows.
    return 0;
}

void doRemoveLastRows(std::vector<Row>& data, std::vector<StyleRow>& style, std::size_t count) {
    const std::size_t first = data.size() - count;
    data.resize(first);
    // Style rows beyond the data rows are not the sheet's to cut.
    style.erase(style.begin() + static_cast<std::ptrdiff_t>(first),
                style.begin() + static_cast<std::ptrdiff_t>(first + count));
}

IndexMap defaultRowIndexer(const Sheet& sheet) {
    IndexMap map;
    if (sheet.data().empty() || sheet.getColumnCount() == 0) {
        return map;
    }
    // A repeated first-cell text keeps its first position and maps to its last row.
    map.reserve(sheet.data().size());
    std::int64_t number = 0;
    for (const Row& row : sheet.data()) {
        map.set(row.front(), number++);
    }
    return map;
}

IndexMap defaultColumnIndexer(const Sheet& sheet) {
    IndexMap map;
    if (sheet.data().empty() || sheet.getColumnCount() == 0) {
        return map;
    }
    std::int64_t number = 0;
    for (const std::string& header : sheet.data().front()) {
        map.set(header, number++);
    }
    return map;
}

/// What the default index takes: an entry with its text for every row and every column.
void chargeIndex(const std::vector<Row>& data, const Charge& charge) {
    if (data.empty() || data.front().empty()) {
        return;
    }
    std::uint64_t bytes = 0;
    for (const Row& row : data) {
        bytes += kIndexEntryBytes + row.front().size();
    }
    for (const std::string& header : data.front()) {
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

Sheet::Sheet() : Sheet(std::vector<Row>{}) {}

Sheet::Sheet(std::vector<Row> data, std::vector<StyleRow> style)
    : data_(std::move(data)),
      style_(std::move(style)),
      rowIndexer_(defaultRowIndexer),
      columnIndexer_(defaultColumnIndexer) {
    doUpdate(nullptr, {});
}

Sheet::Sheet(std::vector<Row> data, std::vector<StyleRow> style, core::MemoryBudget& budget,
             std::string_view place)
    : data_(std::move(data)),
      style_(std::move(style)),
      rowIndexer_(defaultRowIndexer),
      columnIndexer_(defaultColumnIndexer) {
    doUpdate(&budget, place);
}

const Sheet& Sheet::zero() {
    static const Sheet sheet;
    return sheet;
}

core::Logger& Sheet::logger() {
    static core::Logger& instance = core::Logger::get("Sheet");
    return instance;
}

void Sheet::doUpdate(core::MemoryBudget* budget, std::string_view place) {
    const Charge charge(budget, place);
    doAdjustRowsToLength(data_, style_, getMaximumRowLength(data_), charge);
    doConvertSpecialCharacters(data_, charge);
    if (const std::size_t count = getEmptyLastColumns(data_); count > 0) {
        doRemoveLastColumns(data_, style_, count);
    }
    if (const std::size_t count = getEmptyLastRows(data_); count > 0) {
        doRemoveLastRows(data_, style_, count);
    }
    chargeIndex(data_, charge);
    doUpdateIndex(*this, index_, rowIndexer_, columnIndexer_);
}

std::vector<std::string> Sheet::getHeaders() const {
    if (data_.empty()) {
        return {};
    }
    std::vector<std::string> headers = data_.front();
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

std::size_t Sheet::getColumnCount() const noexcept {
    return data_.empty() ? 0 : data_.front().size();
}

std::string Sheet::toString() const {
    std::string text;
    for (const Row& row : data_) {
        core::appendTabJoined(text, row);
        text += '\n';
    }
    return text;
}

}  // namespace zarnik::spreadsheet
