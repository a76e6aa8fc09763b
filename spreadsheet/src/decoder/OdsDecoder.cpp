#include "zarnik/spreadsheet/decoder/OdsDecoder.h"

#include "OdsDateTime.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/NumberText.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/core/Xml.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zarnik::spreadsheet {
namespace {

using core::XmlNode;

/// The largest sheet a spreadsheet program makes; no real file expands beyond it.
constexpr std::uint64_t kMaxSheetRows = 1'048'576;
constexpr std::uint64_t kMaxSheetColumns = 16'384;

/// The formula a spreadsheet program writes for a cell that holds the boolean true as a number.
constexpr std::string_view kTrueFormula = "of:=TRUE()";

std::string_view requiredAttribute(const XmlNode& element, std::string_view name) {
    if (auto value = element.attribute(name)) {
        return *value;
    }
    throw core::XmlError("element '" + std::string(element.name()) + "' without attribute '" +
                         std::string(name) + "'");
}

bool isWhiteSpace(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

/// The text without the Unicode white space around it.
std::string trimmed(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        if (!isWhiteSpace(core::Utf8::next(text, pos))) {
            begin = std::min(begin, start);
            end = pos;
        }
    }
    return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

/// "FF" + the colour text without its first "#", upper-cased ("#ffcc00" gives "FFFFCC00").
std::string backgroundColor(std::string_view text) {
    std::string color = "FF";
    color += text;
    if (const auto hash = color.find('#', 2); hash != std::string::npos) {
        color.erase(hash, 1);
    }
    // Colour texts are ASCII; other letters have no colour meaning and are left as written.
    std::transform(color.begin(), color.end(), color.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return color;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

/// A repetition count as a number of copies: none for a count of zero or less.
std::uint64_t copies(std::int64_t repeated) noexcept {
    return repeated > 0 ? static_cast<std::uint64_t>(repeated) : 0;
}

std::string tooLargeMessage(std::string_view name, std::uint64_t rows, std::uint64_t columns,
                            std::string_view bound) {
    return "sheet '" + std::string(name) + "' is too large: " + std::to_string(rows) + " rows x " +
           std::to_string(columns) + " columns exceeds " + std::string(bound);
}

/// The rows of a table nested in a cell belong to every table around it, so each level of nesting
/// reads the rows below it once more. Spreadsheet programs do not nest tables; deeper nesting is
/// refused, which keeps the work within this many passes over the document.
constexpr std::size_t kMaxTableNesting = 16;

/// The "table:table" elements of the document in document order, in one walk without recursion;
/// a table inside more than kMaxTableNesting others is refused with a LimitError.
std::vector<XmlNode> findTables(const XmlNode& document) {
    const auto isTable = [](pugi::xml_node node) {
        return node.type() == pugi::node_element && std::string_view(node.name()) == "table:table";
    };
    std::vector<XmlNode> tables;
    // Tables open around the current node.
    std::size_t depth = 0;
    const pugi::xml_node start = document.raw();
    pugi::xml_node node = start.first_child();
    while (node) {
        if (isTable(node)) {
            if (depth >= kMaxTableNesting) {
                throw core::LimitError(
                    "table '" + std::string(XmlNode(node).attribute("table:name").value_or("")) +
                    "' is nested in more than " + std::to_string(kMaxTableNesting) + " tables");
            }
            tables.emplace_back(node);
        }
        if (pugi::xml_node child = node.first_child()) {
            depth += isTable(node) ? 1U : 0U;
            node = child;
            continue;
        }
        while (node != start && !node.next_sibling()) {
            node = node.parent();
            depth -= isTable(node) ? 1U : 0U;
        }
        if (node == start) {
            break;
        }
        node = node.next_sibling();
    }
    return tables;
}

/// The cells of one row element up to its last cell with a value, with their values read once.
struct RowCells {
    std::vector<XmlNode> cells;
    std::vector<CellValue> values;
    /// Repetition count of each cell, read only for rows that are kept.
    std::vector<std::int64_t> repeated;
};

}  // namespace

struct OdsDecoder::State {
    explicit State(OdsDecoder& owner) : decoder(owner) {}

    void parseContent();
    void parseStyles(const core::XmlDocument& document);
    void parseTable(const XmlNode& element, const std::string& name);
    static std::vector<XmlNode> findRows(const XmlNode& table);
    RowCells readRowCells(const XmlNode& row) const;
    void checkTableSize(std::string_view name, const std::vector<RowCells>& rows,
                        const std::vector<std::int64_t>& rowsRepeated);
    void parseRow(const RowCells& row, std::int64_t repeated, SpreadsheetTable& table) const;
    static std::int64_t getRowRepeated(const XmlNode& row);
    static std::vector<XmlNode> findCells(const XmlNode& row);
    void parseCell(const XmlNode& cell, const CellValue& value, std::int64_t repeated,
                   SpreadsheetTable& table, ValueRow& values, CellStyleRow& styles) const;
    static std::int64_t getCellRepeated(const XmlNode& cell);
    static CellValue readCell(const XmlNode& cell);
    static std::string readString(const XmlNode& element);

    OdsDecoder& decoder;
    core::TextMap<const CellStyle*> cellStylesByName;
    /// Owns the styles read from the document; a deque keeps their addresses, which the tables'
    /// style rows point to, when more are added.
    std::deque<CellStyle> cellStyles;
    /// Cells of the tables decoded so far, each table counted at its full expanded size.
    std::uint64_t workbookCells = 0;
};

OdsDecoder::OdsDecoder(core::ZipArchive archive, const DecoderLimits& limits)
    : SpreadsheetDecoder(std::move(archive), limits), state_(std::make_unique<State>(*this)) {
    state_->parseContent();
}

OdsDecoder::~OdsDecoder() = default;

void OdsDecoder::State::parseContent() {
    // An absent part reads as no bytes, which the XML parser refuses like an empty one.
    const std::optional<std::string_view> bytes = decoder.archive().read("content.xml");
    const core::XmlDocument document = core::XmlDocument::parse(bytes.value_or(std::string_view()));
    parseStyles(document);
    for (const XmlNode& table : findTables(document.root())) {
        parseTable(table, trimmed(requiredAttribute(table, "table:name")));
    }
}

void OdsDecoder::State::parseStyles(const core::XmlDocument& document) {
    cellStylesByName.clear();
    for (const XmlNode& style : document.root().descendants("style:style")) {
        const std::string_view name = requiredAttribute(style, "style:name");
        static_cast<void>(requiredAttribute(style, "style:family"));
        const XmlNode properties = style.firstDescendant("style:table-cell-properties");
        if (!properties) {
            continue;
        }
        const CellStyle* cellStyle = &defaultCellStyle();
        if (auto color = properties.attribute("fo:background-color")) {
            cellStyle = &cellStyles.emplace_back(CellStyle{"FF000000", backgroundColor(*color)});
        }
        cellStylesByName.set(std::string(name), cellStyle);
    }
}

void OdsDecoder::State::parseTable(const XmlNode& element, const std::string& name) {
    const std::vector<XmlNode> rowElements = findRows(element);
    std::vector<RowCells> rows;
    rows.reserve(rowElements.size());
    for (const XmlNode& row : rowElements) {
        rows.push_back(readRowCells(row));
    }
    // Trailing empty rows go before any repetition is looked at, so their counts cost nothing.
    while (!rows.empty() && rows.back().cells.empty()) {
        rows.pop_back();
    }
    std::vector<std::int64_t> rowsRepeated;
    rowsRepeated.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowsRepeated.push_back(getRowRepeated(rowElements[i]));
        for (const XmlNode& cell : rows[i].cells) {
            rows[i].repeated.push_back(getCellRepeated(cell));
        }
    }
    checkTableSize(name, rows, rowsRepeated);

    SpreadsheetTable table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        parseRow(rows[i], rowsRepeated[i], table);
    }
    decoder.normalizeTable(table, name);
    decoder.mutableTables().set(name, std::move(table));
}

std::vector<XmlNode> OdsDecoder::State::findRows(const XmlNode& table) {
    // Rows at any depth: those in header-row and group containers, and those of a table nested
    // in a cell, belong to this table too.
    return table.descendants("table:table-row");
}

RowCells OdsDecoder::State::readRowCells(const XmlNode& row) const {
    RowCells result;
    result.cells = findCells(row);
    result.values.reserve(result.cells.size());
    for (const XmlNode& cell : result.cells) {
        result.values.push_back(readCell(cell));
    }
    while (!result.values.empty() && std::holds_alternative<std::monostate>(result.values.back())) {
        result.values.pop_back();
        result.cells.pop_back();
    }
    return result;
}

/// Refuses, before anything is expanded, a table whose repetitions would make it larger than any
/// spreadsheet program's sheet or than the cell limit: a file of a few hundred bytes can ask for
/// billions of cells between two values.
void OdsDecoder::State::checkTableSize(std::string_view name, const std::vector<RowCells>& rows,
                                       const std::vector<std::int64_t>& rowsRepeated) {
    std::uint64_t rowCount = 0;
    std::uint64_t columnCount = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowCount = saturatingAdd(rowCount, copies(rowsRepeated[i]));
        std::uint64_t length = 0;
        for (const std::int64_t repeated : rows[i].repeated) {
            length = saturatingAdd(length, copies(repeated));
        }
        columnCount = std::max(columnCount, length);
    }
    if (rowCount > kMaxSheetRows || columnCount > kMaxSheetColumns) {
        throw core::LimitError(tooLargeMessage(name, rowCount, columnCount,
                                               std::to_string(kMaxSheetRows) + " rows x " +
                                                   std::to_string(kMaxSheetColumns) + " columns"));
    }
    const std::uint64_t maxCells = decoder.limits().maxCells;
    if (rowCount * columnCount > maxCells) {
        throw core::LimitError(tooLargeMessage(
            name, rowCount, columnCount, "the limit of " + std::to_string(maxCells) + " cells"));
    }
    // The same few bytes can be repeated as many tables (or nested tables, whose rows count for
    // every table around them), so the whole workbook shares the limit. A row costs at least
    // one cell even when it holds none.
    workbookCells =
        saturatingAdd(workbookCells, rowCount * std::max<std::uint64_t>(columnCount, 1));
    if (workbookCells > maxCells) {
        throw core::LimitError(tooLargeMessage(
            name, rowCount, columnCount,
            "what the workbook may hold: " + std::to_string(maxCells) + " cells in all"));
    }
}

void OdsDecoder::State::parseRow(const RowCells& row, std::int64_t repeated,
                                 SpreadsheetTable& table) const {
    ValueRow values;
    CellStyleRow styles;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        parseCell(row.cells[i], row.values[i], row.repeated[i], table, values, styles);
    }
    for (std::uint64_t copy = 0; copy < copies(repeated); ++copy) {
        table.rows.push_back(values);
        table.styleRows.push_back(styles);
    }
    countFilledRow(table, values);
}

std::int64_t OdsDecoder::State::getRowRepeated(const XmlNode& row) {
    const auto repeated = row.attribute("table:number-rows-repeated");
    return repeated ? core::parseInteger(*repeated) : 1;
}

std::vector<XmlNode> OdsDecoder::State::findCells(const XmlNode& row) {
    std::vector<XmlNode> cells;
    for (const XmlNode& child : row.childNodes()) {
        if (child.isElement() &&
            (child.name() == "table:table-cell" || child.name() == "table:covered-table-cell")) {
            cells.push_back(child);
        }
    }
    return cells;
}

void OdsDecoder::State::parseCell(const XmlNode& cell, const CellValue& value,
                                  std::int64_t repeated, SpreadsheetTable& table, ValueRow& values,
                                  CellStyleRow& styles) const {
    const CellStyle* style = &defaultCellStyle();
    if (auto styleName = cell.attribute("table:style-name")) {
        if (const CellStyle* const* found = cellStylesByName.find(*styleName)) {
            style = *found;
        }
    }
    values.insert(values.end(), copies(repeated), value);
    styles.insert(styles.end(), copies(repeated), style);
    countFilledColumn(table, values, value);
}

std::int64_t OdsDecoder::State::getCellRepeated(const XmlNode& cell) {
    const auto repeated = cell.attribute("table:number-columns-repeated");
    return repeated ? core::parseInteger(*repeated) : 1;
}

CellValue OdsDecoder::State::readCell(const XmlNode& cell) {
    const std::optional<std::string_view> type = cell.attribute("office:value-type");
    if (type == "float" || type == "percentage" || type == "currency") {
        const core::Number number = core::parseNumber(requiredAttribute(cell, "office:value"));
        if (cell.attribute("table:formula") == kTrueFormula) {
            return std::visit([](auto n) { return CellValue(n == 1); }, number);
        }
        return std::visit([](auto n) { return CellValue(n); }, number);
    }
    if (type == "boolean") {
        return core::Utf8::toLower(requiredAttribute(cell, "office:boolean-value")) == "true";
    }
    if (type == "date") {
        return detail::odsDateText(requiredAttribute(cell, "office:date-value"));
    }
    if (type == "time") {
        return detail::odsTimeText(requiredAttribute(cell, "office:time-value"));
    }
    const std::vector<XmlNode> paragraphs = cell.childElements("text:p");
    if (paragraphs.empty()) {
        return std::monostate();
    }
    std::string text = readString(paragraphs.front());
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
        text += '\n';
        text += readString(paragraphs[i]);
    }
    return text;
}

std::string OdsDecoder::State::readString(const XmlNode& element) {
    // The text nodes below the element in document order, walked with a stack of our own so that
    // deep nesting costs memory, not call depth. Elements such as text:s, text:tab and
    // text:line-break hold no text and so give nothing.
    std::string text;
    std::vector<std::pair<std::vector<XmlNode>, std::size_t>> stack;
    stack.emplace_back(element.childNodes(), 0);
    while (!stack.empty()) {
        auto& [nodes, next] = stack.back();
        if (next == nodes.size()) {
            stack.pop_back();
            continue;
        }
        const XmlNode node = nodes[next++];
        if (node.kind() == XmlNode::Kind::Element) {
            stack.emplace_back(node.childNodes(), 0);
        } else if (node.kind() == XmlNode::Kind::Text) {
            text += normalizeNewLine(node.value());
        }
    }
    return text;
}

}  // namespace zarnik::spreadsheet
