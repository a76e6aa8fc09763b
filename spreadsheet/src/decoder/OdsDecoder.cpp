#include "zarnik/spreadsheet/decoder/OdsDecoder.h"

#include "OdsDateTime.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/NumberText.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/core/Xml.h"
#include "zarnik/core/XmlEvents.h"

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

/// The OpenDocument namespaces under the prefixes the decoder asks for, whatever prefixes a
/// document binds them to.
const core::XmlNamespaces& odsNamespaces() {
    static const core::XmlNamespaces namespaces{
        {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", "office"},
        {"urn:oasis:names:tc:opendocument:xmlns:table:1.0", "table"},
        {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", "text"},
        {"urn:oasis:names:tc:opendocument:xmlns:style:1.0", "style"},
        {"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0", "fo"},
    };
    return namespaces;
}

/// The formula a spreadsheet program writes for a cell that holds the boolean true as a number.
constexpr std::string_view kTrueFormula = "of:=TRUE()";

core::XmlError missingAttribute(std::string_view element, std::string_view name) {
    return core::XmlError("element '" + std::string(element) + "' without attribute '" +
                          std::string(name) + "'");
}

std::string_view requiredAttribute(const XmlNode& element, std::string_view name) {
    if (auto value = element.attribute(name)) {
        return *value;
    }
    throw missingAttribute(element.name(), name);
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

/// The value a cell's attributes decide, or nothing when its paragraphs decide. attribute(name)
/// gives an attribute's value or nothing.
template <class Attribute>
std::optional<CellValue> typedValue(std::string_view element, const Attribute& attribute) {
    const auto required = [&](std::string_view name) {
        if (auto value = attribute(name)) {
            return *value;
        }
        throw missingAttribute(element, name);
    };
    const std::optional<std::string_view> type = attribute("office:value-type");
    if (type == "float" || type == "percentage" || type == "currency") {
        const core::Number number = core::parseNumber(required("office:value"));
        if (attribute("table:formula") == kTrueFormula) {
            return std::visit([](auto n) { return CellValue(n == 1); }, number);
        }
        return std::visit([](auto n) { return CellValue(n); }, number);
    }
    if (type == "boolean") {
        return core::Utf8::toLower(required("office:boolean-value")) == "true";
    }
    if (type == "date") {
        return detail::odsDateText(required("office:date-value"));
    }
    if (type == "time") {
        return detail::odsTimeText(required("office:time-value"));
    }
    return std::nullopt;
}

/// A row element as read, from the stream or from the tree: the values and styles of its cells
/// up to its last cell with a value, and the repetition counts as written, read only for rows
/// that are kept.
struct TableRow {
    std::vector<CellValue> values;
    std::vector<const CellStyle*> styles;
    std::optional<std::string> repeatedText;
    /// Cell index and count text of the cells that carry a repetition count.
    std::vector<std::pair<std::size_t, std::string>> cellRepeatedTexts;
    std::vector<std::int64_t> repeated;
};

}  // namespace

struct OdsDecoder::State {
    explicit State(OdsDecoder& owner) : decoder(owner) {}

    void parseContent();
    void parseStyles(const core::XmlDocument& document);
    bool streamContent();
    void parseTable(const XmlNode& element, const std::string& name);
    static std::vector<XmlNode> findRows(const XmlNode& table);
    [[nodiscard]] TableRow readRow(const XmlNode& row) const;
    /// Expands the rows of a table, the last one read, into its table.
    void finishTable(std::vector<TableRow>& rows, const std::string& name);
    void checkTableSize(std::string_view name, const std::vector<TableRow>& rows,
                        const std::vector<std::int64_t>& rowsRepeated);
    /// The style of a cell with that style name; the default style for none or an unknown one.
    [[nodiscard]] const CellStyle* styleNamed(std::optional<std::string_view> name) const;
    static std::vector<XmlNode> findCells(const XmlNode& row);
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

OdsDecoder::OdsDecoder(core::ZipArchive archive, const DecoderLimits& limits,
                       core::MemoryBudget* budget)
    : SpreadsheetDecoder(std::move(archive), limits, budget),
      state_(std::make_unique<State>(*this)) {
    state_->parseContent();
}

OdsDecoder::~OdsDecoder() = default;

void OdsDecoder::State::parseContent() {
    if (!streamContent()) {
        // An absent part reads as no bytes, which the XML parser refuses like an empty one.
        (void)core::XmlDocument::parse(std::string_view());
    }
}

/// Reads content.xml as it inflates: styles first, then each table row by row, so that only the
/// cells of the current table are held, never the part or a tree of it. A document whose
/// styles follow a table, or whose tables or rows nest, is read as a tree instead.
bool OdsDecoder::State::streamContent() {
    class Reader final : public core::XmlEvents {
    public:
        explicit Reader(State& state) : state_(state) {}

        /// Set when the tree has been decoded instead and the events are to be ignored.
        bool done = false;

        void startElement(std::string_view name, const core::XmlAttributes& attributes) override {
            if (done) {
                return;
            }
            const std::size_t depth = depth_++;
            if (styleDepth_ != 0) {
                if (name == "style:style" || name == "table:table") {
                    throw needsTree();
                }
                if (!styleHasProperties_ && name == "style:table-cell-properties") {
                    styleHasProperties_ = true;
                    keep(styleBackground_, attributes.find("fo:background-color"));
                }
            } else if (name == "style:style") {
                if (sawTable_) {
                    throw needsTree();
                }
                styleDepth_ = depth_;
                styleName_ = required(name, attributes, "style:name");
                (void)required(name, attributes, "style:family");
                styleHasProperties_ = false;
            } else if (name == "table:table") {
                if (tableDepth_ != 0) {
                    throw needsTree();
                }
                sawTable_ = true;
                tableDepth_ = depth_;
                tableName_ = trimmed(required(name, attributes, "table:name"));
                rows_.clear();
            } else if (tableDepth_ != 0) {
                inTable(name, attributes, depth);
            }
        }
        void endElement() override {
            if (done) {
                return;
            }
            const std::size_t depth = depth_--;
            if (depth == paragraphDepth_) {
                paragraphDepth_ = 0;
            } else if (depth == cellDepth_) {
                cellDepth_ = 0;
                endCell();
            } else if (depth == rowDepth_) {
                rowDepth_ = 0;
                auto& row = rows_.back();
                while (!row.values.empty() &&
                       std::holds_alternative<std::monostate>(row.values.back())) {
                    row.values.pop_back();
                    row.styles.pop_back();
                }
            } else if (depth == tableDepth_) {
                tableDepth_ = 0;
                state_.finishTable(rows_, tableName_);
            } else if (depth == styleDepth_) {
                styleDepth_ = 0;
                if (styleHasProperties_) {
                    const CellStyle* cellStyle = &defaultCellStyle();
                    if (styleBackground_) {
                        cellStyle = &state_.cellStyles.emplace_back(
                            CellStyle{"FF000000", backgroundColor(*styleBackground_)});
                    }
                    state_.cellStylesByName.set(styleName_, cellStyle);
                }
            }
        }
        void text(std::string_view value) override {
            if (!done && paragraphDepth_ != 0) {
                appendNormalizedNewLine(cellText_, value);
            }
        }
        void otherNode(core::XmlNode::Kind, std::string_view) override {}

    private:
        static core::XmlError needsTree() { return core::XmlError("read as a tree"); }

        static void keep(std::optional<std::string>& slot, std::optional<std::string_view> value) {
            slot = value ? std::optional<std::string>(*value) : std::nullopt;
        }

        static std::string required(std::string_view element,
                                    const core::XmlAttributes& attributes, std::string_view name) {
            if (auto value = attributes.find(name)) {
                return std::string(*value);
            }
            throw missingAttribute(element, name);
        }

        /// An element inside the current table that opens at depth.
        void inTable(std::string_view name, const core::XmlAttributes& attributes,
                     std::size_t depth) {
            if (name == "table:table-row") {
                // Rows at any depth belong to the table; a row inside a row would need the tree
                // to order them.
                if (rowDepth_ != 0) {
                    throw needsTree();
                }
                rowDepth_ = depth_;
                TableRow& row = rows_.emplace_back();
                keep(row.repeatedText, attributes.find("table:number-rows-repeated"));
            } else if (rowDepth_ != 0 && depth == rowDepth_ &&
                       (name == "table:table-cell" || name == "table:covered-table-cell")) {
                startCell(name, attributes);
            } else if (cellDepth_ != 0 && depth == cellDepth_ && name == "text:p" &&
                       !cellTyped_) {
                if (paragraphs_++ != 0) {
                    cellText_ += '\n';
                }
                paragraphDepth_ = depth_;
            }
        }

        void startCell(std::string_view name, const core::XmlAttributes& attributes) {
            cellDepth_ = depth_;
            TableRow& row = rows_.back();
            row.styles.push_back(state_.styleNamed(attributes.find("table:style-name")));
            if (auto repeated = attributes.find("table:number-columns-repeated")) {
                row.cellRepeatedTexts.emplace_back(row.values.size(), std::string(*repeated));
            }
            std::optional<CellValue> value = typedValue(
                name, [&](std::string_view attribute) { return attributes.find(attribute); });
            cellTyped_ = value.has_value();
            row.values.push_back(value ? std::move(*value) : CellValue());
            paragraphs_ = 0;
            cellText_.clear();
        }

        void endCell() {
            if (!cellTyped_ && paragraphs_ != 0) {
                rows_.back().values.back() = cellText_;
            }
        }

        State& state_;
        std::size_t depth_ = 0;
        bool sawTable_ = false;
        // The style being read.
        std::size_t styleDepth_ = 0;
        std::string styleName_;
        bool styleHasProperties_ = false;
        std::optional<std::string> styleBackground_;
        // The table, row, cell and paragraph being read; a depth of 0 means none.
        std::size_t tableDepth_ = 0;
        std::string tableName_;
        std::vector<TableRow> rows_;
        std::size_t rowDepth_ = 0;
        std::size_t cellDepth_ = 0;
        bool cellTyped_ = false;
        std::size_t paragraphs_ = 0;
        std::size_t paragraphDepth_ = 0;
        std::string cellText_;
    };

    Reader reader(*this);
    return core::readXmlPart(decoder.archive(), "content.xml", reader,
                             [&](const core::XmlDocument& document) {
                                 reader.done = true;
                                 decoder.mutableTables().clear();
                                 cellStylesByName.clear();
                                 workbookCells = 0;
                                 parseStyles(document);
                                 for (const XmlNode& table : findTables(document.root())) {
                                     parseTable(table,
                                                trimmed(requiredAttribute(table, "table:name")));
                                 }
                             },
                             &odsNamespaces());
}

void OdsDecoder::State::finishTable(std::vector<TableRow>& rows, const std::string& name) {
    // Trailing empty rows go before any repetition is looked at, so their counts cost nothing.
    while (!rows.empty() && rows.back().values.empty()) {
        rows.pop_back();
    }
    std::vector<std::int64_t> rowsRepeated;
    rowsRepeated.reserve(rows.size());
    for (TableRow& row : rows) {
        rowsRepeated.push_back(row.repeatedText ? core::parseInteger(*row.repeatedText) : 1);
        row.repeated.assign(row.values.size(), 1);
        for (const auto& [index, text] : row.cellRepeatedTexts) {
            if (index < row.values.size()) {
                row.repeated[index] = core::parseInteger(text);
            }
        }
    }
    checkTableSize(name, rows, rowsRepeated);

    SpreadsheetTable table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TableRow& row = rows[i];
        ValueRow values;
        CellStyleRow styles;
        for (std::size_t j = 0; j < row.values.size(); ++j) {
            values.insert(values.end(), copies(row.repeated[j]), row.values[j]);
            styles.insert(styles.end(), copies(row.repeated[j]), row.styles[j]);
            countFilledColumn(table, values, row.values[j]);
        }
        // The row's cells are no longer needed once its values are copied.
        row = TableRow{};
        const std::uint64_t count = copies(rowsRepeated[i]);
        if (count == 0) {
            countFilledRow(table, values);
            continue;
        }
        for (std::uint64_t copy = 1; copy < count; ++copy) {
            table.rows.push_back(values);
            table.styleRows.push_back(styles);
        }
        table.rows.push_back(std::move(values));
        table.styleRows.push_back(std::move(styles));
        countFilledRow(table, table.rows.back());
    }
    rows.clear();
    decoder.normalizeTable(table, name);
    decoder.mutableTables().set(name, std::move(table));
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
    std::vector<TableRow> rows;
    for (const XmlNode& row : findRows(element)) {
        rows.push_back(readRow(row));
    }
    finishTable(rows, name);
}

std::vector<XmlNode> OdsDecoder::State::findRows(const XmlNode& table) {
    // Rows at any depth: those in header-row and group containers, and those of a table nested
    // in a cell, belong to this table too.
    return table.descendants("table:table-row");
}

TableRow OdsDecoder::State::readRow(const XmlNode& row) const {
    TableRow result;
    if (auto repeated = row.attribute("table:number-rows-repeated")) {
        result.repeatedText = std::string(*repeated);
    }
    for (const XmlNode& cell : findCells(row)) {
        if (auto repeated = cell.attribute("table:number-columns-repeated")) {
            result.cellRepeatedTexts.emplace_back(result.values.size(), std::string(*repeated));
        }
        result.values.push_back(readCell(cell));
        result.styles.push_back(styleNamed(cell.attribute("table:style-name")));
    }
    while (!result.values.empty() && std::holds_alternative<std::monostate>(result.values.back())) {
        result.values.pop_back();
        result.styles.pop_back();
    }
    return result;
}

/// Refuses, before anything is expanded, a table whose repetitions would make it larger than any
/// spreadsheet program's sheet or than the cell limit: a file of a few hundred bytes can ask for
/// billions of cells between two values.
void OdsDecoder::State::checkTableSize(std::string_view name, const std::vector<TableRow>& rows,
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

const CellStyle* OdsDecoder::State::styleNamed(std::optional<std::string_view> name) const {
    if (name) {
        if (const CellStyle* const* found = cellStylesByName.find(*name)) {
            return *found;
        }
    }
    return &defaultCellStyle();
}

CellValue OdsDecoder::State::readCell(const XmlNode& cell) {
    if (auto value = typedValue(cell.name(), [&](std::string_view name) {
            return cell.attribute(name);
        })) {
        return std::move(*value);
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
            appendNormalizedNewLine(text, node.value());
        }
    }
    return text;
}

}  // namespace zarnik::spreadsheet
