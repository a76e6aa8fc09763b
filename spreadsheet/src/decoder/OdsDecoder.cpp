#include "zarnik/spreadsheet/decoder/OdsDecoder.h"

#include "IsoDateTime.h"
#include "XlsxValues.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/NumberText.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/core/WhiteSpace.h"
#include "zarnik/core/Xml.h"
#include "zarnik/core/XmlEvents.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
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

/// The OpenDocument namespaces under the prefixes the decoder asks for, whatever prefixes a
/// document binds them to.
const core::XmlNamespaces& odsNamespaces() {
    static const core::XmlNamespaces namespaces{
        {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", "office"},
        {"urn:oasis:names:tc:opendocument:xmlns:table:1.0", "table"},
        {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", "text"},
        {"urn:oasis:names:tc:opendocument:xmlns:style:1.0", "style"},
        {"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0", "fo"},
        {"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0", "number"},
    };
    return namespaces;
}

/// The formula a spreadsheet program writes for a cell that holds the boolean true as a number.
constexpr std::string_view kTrueFormula = "of:=TRUE()";

core::XmlError missingAttribute(std::string_view element, std::string_view name) {
    return core::XmlError("element " + core::quoted(element) + " without attribute " +
                          core::quoted(name));
}

/// A table name without the white space around it. The set is Unicode's White_Space (U+0085
/// but not U+FEFF): a name is typed by a user, and a byte-order mark inside one is kept as typed.
std::string trimmed(std::string_view text) {
    return std::string(core::trim(text, core::WhiteSpace::Unicode));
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

/// A repetition count as a number of copies. A count below 1 is taken as 1, as spreadsheet
/// programs do: dropping the element would shift every later cell or row out of its place.
std::uint64_t copies(std::int64_t repeated) noexcept {
    return repeated > 1 ? static_cast<std::uint64_t>(repeated) : 1;
}

/// The copies a repetition attribute asks for, for naming a cell's place only: a count that is
/// not an integer counts 1 here (it fails when the table is expanded).
std::uint64_t placeCopies(std::optional<std::string_view> repeated) {
    if (!repeated) {
        return 1;
    }
    const std::optional<std::int64_t> count = core::tryParseInteger(*repeated);
    return count ? copies(*count) : 1;
}

/// The count of a text:s element: a decimal integer, with the white space of XML Schema (space,
/// tab, line feed, carriage return) allowed around it; 1 for a count below 1 or not a number. A
/// count too large for 64 bits is the largest count, which the text limit then refuses.
std::uint64_t spaceCount(std::string_view text) noexcept {
    constexpr std::string_view kSchemaWhiteSpace = " \t\n\r";
    const std::size_t first = text.find_first_not_of(kSchemaWhiteSpace);
    text = first == std::string_view::npos
               ? std::string_view()
               : text.substr(first, text.find_last_not_of(kSchemaWhiteSpace) + 1 - first);
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (end != text.data() + text.size() || text.empty()) {
        return 1;
    }
    if (error == std::errc::result_out_of_range) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return count < 1 ? 1 : count;
}

/// Column letters of a column number from 1: 1 "A", 27 "AA".
std::string columnLetters(std::uint64_t column) {
    std::string letters;
    for (; column > 0; column = (column - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return letters;
}

/// Where a cell stands in its expanded table, to name it in an error.
struct CellPlace {
    const std::string* sheet = nullptr;
    std::uint64_t row = 1;
    std::uint64_t column = 1;

    [[nodiscard]] std::string name() const {
        return "cell '" + columnLetters(column) + std::to_string(row) + "' of sheet " +
               core::quoted(sheet != nullptr ? *sheet : std::string());
    }
};

/// Columns of a table whose default cell style pads whole numbers with leading zeros: from
/// column first (from 1) up to, not including, column end, to digits digits.
struct PaddedColumns {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::size_t digits = 0;
};

/// The digits a number style pads to, read from its attributes and child elements as they come:
/// only a style made of one number:number with at least two integer digits, no decimals and no
/// grouping pads (anything else, such as a text or a condition, shows more than the number).
class NumberStyleReader {
public:
    void start(std::string name) {
        name_ = std::move(name);
        elements_ = 0;
        digits_ = 0;
    }
    /// An element inside the style; attribute(name) gives its attribute of that name.
    template <class Attribute>
    void element(std::string_view name, const Attribute& attribute) {
        if (elements_++ != 0 || name != "number:number") {
            return;
        }
        const std::optional<std::string_view> decimals = attribute("number:decimal-places");
        if ((decimals && *decimals != "0") || attribute("number:grouping") == "true") {
            return;
        }
        const std::optional<std::string_view> integerDigits =
            attribute("number:min-integer-digits");
        const std::optional<std::int64_t> digits =
            integerDigits ? core::tryParseInteger(*integerDigits) : std::nullopt;
        if (digits && *digits >= 2 &&
            static_cast<std::uint64_t>(*digits) <= detail::kMostPaddedDigits) {
            digits_ = static_cast<std::size_t>(*digits);
        }
    }
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    /// The digits, or 0 when the style does not pad.
    [[nodiscard]] std::size_t digits() const noexcept { return elements_ == 1 ? digits_ : 0; }

private:
    std::string name_;
    std::size_t elements_ = 0;
    std::size_t digits_ = 0;
};

/// The white space of an inline element of a paragraph: text:s gives text:c spaces (a decimal
/// count, 1 when absent, below 1 or not a number), text:tab a tab, text:line-break a line feed.
/// Any other element gives nothing. Before the spaces are made they must keep the cell's text
/// within a quarter of the file's memory budget (256 MiB by default: the text is held again
/// while its sheet is made) and they are charged to the budget, so a count of a billion is
/// refused, never allocated.
template <class Attribute>
void appendInlineSpace(std::string& text, std::string_view element, const Attribute& attribute,
                       const CellPlace& place, core::MemoryBudget& budget) {
    if (element == "text:tab") {
        text += '\t';
    } else if (element == "text:line-break") {
        text += '\n';
    } else if (element == "text:s") {
        std::uint64_t count = 1;
        if (const std::optional<std::string_view> c = attribute("text:c")) {
            count = spaceCount(*c);
        }
        const std::uint64_t maxTextBytes = budget.limit() / cost::kBudgetPerLargestText;
        if (count > maxTextBytes || text.size() > maxTextBytes - count) {
            throw core::LimitError(place.name() + ": " + std::to_string(count) +
                                   " spaces pass the text limit of " +
                                   std::to_string(maxTextBytes) + " bytes");
        }
        budget.charge(count, place.name());
        text.append(count, ' ');
    }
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
                    "table " + core::quoted(XmlNode(node).attribute("table:name").value_or("")) +
                    " is nested in more than " + std::to_string(kMaxTableNesting) + " tables");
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

/// Whether a column element belongs to the table itself, not to a table nested in one of its
/// cells.
bool ownColumn(const XmlNode& column, const XmlNode& table) {
    for (pugi::xml_node node = column.raw().parent(); node && node != table.raw();
         node = node.parent()) {
        if (std::string_view(node.name()) == "table:table") {
            return false;
        }
    }
    return true;
}

/// typedValue without the cell's place in its errors.
template <class Attribute>
std::optional<CellValue> typedValueAsWritten(std::string_view element, const Attribute& attribute) {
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

/// The value a cell's attributes decide, or nothing when its paragraphs decide. attribute(name)
/// gives an attribute's value or nothing. A value that does not have its type's form is an
/// error naming the cell.
template <class Attribute>
std::optional<CellValue> typedValue(std::string_view element, const Attribute& attribute,
                                    const CellPlace& place) {
    try {
        return typedValueAsWritten(element, attribute);
    } catch (const core::FormatError& error) {
        throw core::FormatError(place.name() + ": " + error.what());
    }
}

/// A row element as read: the values and styles of its cells up to its last cell with a value,
/// and the repetition counts as written, read only for rows that are kept.
struct TableRow {
    std::vector<CellValue> values;
    std::vector<const CellStyle*> styles;
    std::optional<std::string> repeatedText;
    /// Cell index and count text of the cells that carry a repetition count.
    std::vector<std::pair<std::size_t, std::string>> cellRepeatedTexts;
    std::vector<std::int64_t> repeated;
};

/// The table being read. Its rows are expanded as they come, each once a row with a value
/// follows it or it has one itself (trailing empty rows are never kept, so their counts cost
/// nothing); what the table would be as a whole is decided as if it were expanded at its end:
/// the first repetition count that is no integer fails it, and otherwise a size past the
/// limits does, with the size of the whole table, before anything past the limits is made.
struct TableProgress {
    SpreadsheetTable table;
    /// The rows and the widest row of the kept rows so far, with their repetitions.
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    /// The first repetition count that is no integer.
    std::exception_ptr badCount;
    /// The kept rows so far pass the size limits: nothing more is expanded.
    bool tooLarge = false;
};

/// What a row as read takes besides its texts, which are charged as they are read.
std::uint64_t rowBytes(std::size_t cells) {
    return DecoderFrame::kRowBytes + cells * DecoderFrame::kCellBytes;
}

/// The bytes of text of a row as read.
std::uint64_t textBytes(const std::vector<CellValue>& values) {
    std::uint64_t bytes = 0;
    for (const CellValue& value : values) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            bytes += text->size();
        }
    }
    return bytes;
}

}  // namespace

struct OdsDecoder::State {
    explicit State(OdsDecoder& owner) : decoder(owner) {}

    class ContentReader;
    class StylesReader;
    class AllStylesReader;

    void parseContent();
    bool streamContent();
    /// Shows the tree of content.xml to a content reader: every style first, then each table
    /// with its rows one by one.
    void replayContent(const core::XmlDocument& document);
    /// Expands the rows read since the last kept row, the last of them with a value, into the
    /// table, and gives them up.
    void expandRows(std::vector<TableRow>& rows, TableProgress& progress, const std::string& name);
    /// Drops the trailing empty rows and ends the table: fails it as a whole, or normalises it
    /// and keeps it.
    void finishTable(std::vector<TableRow>& rows, TableProgress& progress, const std::string& name);
    /// Reads every number style and cell style of content.xml, wherever it stands, before the
    /// tables are read; false when a table stands inside a style, which needs the tree.
    bool readAllStyles();
    /// Keeps a cell style as read: its data style, and its entry when it has table-cell
    /// properties (the colour of background, or the default style without one). A later style
    /// of the same name replaces it.
    void keepCellStyle(const std::string& name, const std::optional<std::string>& dataStyle,
                       bool hasProperties, const std::optional<std::string>& background);
    /// Bookkeeping of the styles of content.xml, charged to the budget like the cells.
    void chargeStyleText(std::size_t textBytes) {
        decoder.budget().charge(textBytes + kCellBytes, "content.xml");
    }
    /// Charges the expanded copies of a row to the budget, before any is made.
    void chargeExpandedRow(std::string_view name, const TableRow& row, std::uint64_t count);
    /// The style of a cell with that style name; the default style for none or an unknown one.
    [[nodiscard]] const CellStyle* styleNamed(std::optional<std::string_view> name) const;

    /// Reads the number styles and the data styles of the cell styles of styles.xml, where an
    /// office program keeps the number styles it names in the cell styles of the content.
    void parseStylesPart();

    OdsDecoder& decoder;
    core::TextMap<const CellStyle*> cellStylesByName;
    /// The number styles that pad whole numbers with leading zeros, with their digits, and the
    /// data style of each cell style, from styles.xml and then content.xml.
    core::TextMap<std::size_t> paddedNumberStyles;
    core::TextMap<std::string> dataStyleNames;
    /// Owns the styles read from the document; a deque keeps their addresses, which the tables'
    /// style rows point to, when more are added.
    std::deque<CellStyle> cellStyles;
};

/// Reads content.xml from its events, the one place of every rule of the content: a style and
/// its colour, the rows of a table, the cells of a row up to its last value, a cell's value and
/// the text of its paragraphs. Only the cells of the current table are held.
///
/// The stream shows the document in its own order, which holds only while styles come before
/// the tables and no table, row or style opens inside another of its kind. A reader of the
/// stream that meets anything else notes what the content needs (needs) and takes no more
/// events. A style after a table needs only the styles first: the part is streamed twice more,
/// once for its styles alone (Pass::Styles) and once for its tables alone (Pass::Tables). A
/// style inside a style or a table needs every style of the document first, wherever it stands
/// (readAllStyles); the tables are then streamed alone, a style inside one being only content of
/// the table. Tables or rows nested in each other need the tree, shown in the order the content
/// means (replayContent): every style, then every table with its rows, each row shown whole.
/// What a style or a row holds is then its content, whatever elements it nests.
class OdsDecoder::State::ContentReader final : public core::XmlEvents {
public:
    /// What a reader reads: the stream whole, only its styles or only its tables, or a tree
    /// (from replayContent, one style or row at a time).
    enum class Pass { Stream, Styles, Tables, Tree };
    /// What the content needs that the stream in its order cannot give, from the least to the
    /// most.
    enum class Need { Nothing, StylesFirst, AllStyles, Tree };

    /// allStylesRead: every style of the document is known already (Pass::Tables after
    /// readAllStyles), so a style inside a table is only content of the table.
    ContentReader(State& state, Pass pass, bool allStylesRead = false)
        : state_(state), pass_(pass), allStylesRead_(allStylesRead) {}

    [[nodiscard]] Need needs() const noexcept { return needs_; }

    void startElement(std::string_view name, const core::XmlAttributes& attributes) override {
        if (needs_ != Need::Nothing) {
            return;
        }
        if (skipDepth_ != 0) {
            ++depth_;
            return;
        }
        if (pass_ == Pass::Styles && name == "table:table") {
            skipDepth_ = ++depth_;
            return;
        }
        if (pass_ == Pass::Tables && tableDepth_ == 0 && styleDepth_ == 0 &&
            numberStyleDepth_ == 0 && (name == "style:style" || name == "number:number-style")) {
            skipDepth_ = ++depth_;
            return;
        }
        const std::size_t depth = depth_++;
        if (numberStyleDepth_ != 0) {
            numberStyle_.element(
                name, [&](std::string_view attribute) { return attributes.find(attribute); });
        } else if (styleDepth_ != 0) {
            if (name == "style:style") {
                need(Need::AllStyles);
            } else if (name == "table:table") {
                nested();
            }
            if (!styleHasProperties_ && name == "style:table-cell-properties") {
                styleHasProperties_ = true;
                keep(styleBackground_, attributes.find("fo:background-color"));
            }
        } else if (tableDepth_ != 0) {
            inTable(name, attributes, depth);
        } else if (name == "style:style") {
            // The tree shows every style before the first table.
            if (sawTable_) {
                need(Need::StylesFirst);
                return;
            }
            styleDepth_ = depth_;
            styleName_ = required(name, attributes, "style:name");
            (void)required(name, attributes, "style:family");
            styleHasProperties_ = false;
            keep(styleDataStyle_, attributes.find("style:data-style-name"));
        } else if (name == "number:number-style") {
            if (sawTable_) {
                need(Need::StylesFirst);
                return;
            }
            numberStyleDepth_ = depth_;
            numberStyle_.start(required(name, attributes, "style:name"));
        } else if (name == "table:table") {
            if (!sawTable_) {
                resolvePaddedStyles();
            }
            sawTable_ = true;
            tableDepth_ = depth_;
            tableName_ = trimmed(required(name, attributes, "table:name"));
            rows_.clear();
            progress_ = TableProgress{};
            nextRow_ = 1;
            paddedColumns_.clear();
            nextTableColumn_ = 1;
        }
    }
    void endElement() override {
        if (needs_ != Need::Nothing) {
            return;
        }
        if (skipDepth_ != 0) {
            skipDepth_ = depth_ == skipDepth_ ? 0 : skipDepth_;
            --depth_;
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
            endRow();
        } else if (depth == tableDepth_) {
            tableDepth_ = 0;
            state_.finishTable(rows_, progress_, tableName_);
        } else if (depth == styleDepth_) {
            styleDepth_ = 0;
            endStyle();
        } else if (depth == numberStyleDepth_) {
            numberStyleDepth_ = 0;
            if (const std::size_t digits = numberStyle_.digits(); digits != 0) {
                charge(numberStyle_.name().size());
                state_.paddedNumberStyles.set(numberStyle_.name(), digits);
            }
        }
    }
    void text(std::string_view value) override {
        if (paragraphDepth_ != 0 && needs_ == Need::Nothing) {
            appendNormalizedNewLine(cellText_, value);
        }
    }
    void otherNode(core::XmlNode::Kind kind, std::string_view value) override {
        // A CDATA section is character data like any other text.
        if (kind == core::XmlNode::Kind::CData) {
            text(value);
        }
    }

private:
    /// A table inside a style, or a table or row inside a table's row: the stream cannot place
    /// it, while in the tree it is content of what is being shown.
    void nested() { need(Need::Tree); }

    /// Notes what the content needs, unless the tree shows it already; the most it needs wins.
    void need(Need what) {
        if (pass_ != Pass::Tree && what > needs_) {
            needs_ = what;
        }
    }

    static void keep(std::optional<std::string>& slot, std::optional<std::string_view> value) {
        slot = value ? std::optional<std::string>(*value) : std::nullopt;
    }

    static std::string required(std::string_view element, const core::XmlAttributes& attributes,
                                std::string_view name) {
        if (auto value = attributes.find(name)) {
            return std::string(*value);
        }
        throw missingAttribute(element, name);
    }

    /// A style with table-cell properties gets an entry: its background colour, or the default
    /// style when the properties give none. A later style of the same name replaces it.
    void endStyle() {
        state_.keepCellStyle(styleName_, styleDataStyle_, styleHasProperties_, styleBackground_);
    }

    void charge(std::size_t textBytes) { state_.chargeStyleText(textBytes); }

    /// The cell styles whose data style pads whole numbers: known once every style is read.
    void resolvePaddedStyles() {
        for (const auto& [style, dataStyle] : state_.dataStyleNames) {
            if (const std::size_t* digits = state_.paddedNumberStyles.find(dataStyle)) {
                charge(style.size());
                paddedStyles_.set(style, *digits);
            }
        }
    }

    /// The digits the cell style of that name pads whole numbers to; 0 for none.
    [[nodiscard]] std::size_t paddingOf(std::optional<std::string_view> style) const {
        if (!style) {
            return 0;
        }
        const std::size_t* digits = paddedStyles_.find(*style);
        return digits != nullptr ? *digits : 0;
    }

    /// A column element of the table: the columns it stands for, and whether their default cell
    /// style pads.
    void tableColumn(const core::XmlAttributes& attributes) {
        const std::uint64_t first = nextTableColumn_;
        nextTableColumn_ =
            saturatingAdd(nextTableColumn_, placeCopies(attributes.find("table:number-columns-repeated")));
        if (const std::size_t digits = paddingOf(attributes.find("table:default-cell-style-name"));
            digits != 0) {
            state_.decoder.budget().charge(sizeof(PaddedColumns), "content.xml");
            paddedColumns_.push_back({first, nextTableColumn_, digits});
        }
    }

    /// The digits a float cell pads to: its own style decides, or without one its row's default
    /// cell style, or without that its column's.
    [[nodiscard]] std::size_t cellPadding(const core::XmlAttributes& attributes) const {
        if (const auto style = attributes.find("table:style-name")) {
            return paddingOf(style);
        }
        if (rowDefaultStyle_) {
            return paddingOf(*rowDefaultStyle_);
        }
        for (const PaddedColumns& columns : paddedColumns_) {
            if (place_.column >= columns.first && place_.column < columns.end) {
                return columns.digits;
            }
        }
        return 0;
    }

    /// A whole float value of a cell whose style pads it, as the text with its leading zeros.
    void padNumber(std::optional<CellValue>& value, const core::XmlAttributes& attributes) const {
        if (!value || paddedStyles_.empty() || attributes.find("office:value-type") != "float") {
            return;
        }
        std::optional<core::Number> number;
        if (const auto* integer = std::get_if<std::int64_t>(&*value)) {
            number = *integer;
        } else if (const auto* real = std::get_if<double>(&*value)) {
            number = *real;
        }
        if (!number) {
            return;
        }
        if (const std::size_t digits = cellPadding(attributes); digits != 0) {
            if (auto padded = detail::zeroPaddedText(*number, digits)) {
                state_.decoder.chargeHeldText(tableName_, padded->size());
                *value = std::move(*padded);
            }
        }
    }

    /// An element inside the current table that opens at depth.
    void inTable(std::string_view name, const core::XmlAttributes& attributes, std::size_t depth) {
        const bool row = name == "table:table-row";
        if (name == "style:style" && !allStylesRead_) {
            need(Need::AllStyles);
        } else if (name == "table:table" || (row && rowDepth_ != 0)) {
            nested();
        } else if (rowDepth_ == 0 && name == "table:table-column") {
            tableColumn(attributes);
            return;
        } else if (row) {
            // Rows at any depth belong to the table: those in header-row and group containers
            // as well as those of a table nested in a cell, which the tree shows after the row
            // they stand in.
            startRow(attributes);
            return;
        }
        if (rowDepth_ != 0 && depth == rowDepth_ &&
            (name == "table:table-cell" || name == "table:covered-table-cell")) {
            startCell(name, attributes);
        } else if (cellDepth_ != 0 && depth == cellDepth_ && name == "text:p" && !cellTyped_) {
            if (paragraphs_++ != 0) {
                cellText_ += '\n';
            }
            paragraphDepth_ = depth_;
        } else if (paragraphDepth_ != 0) {
            appendInlineSpace(
                cellText_, name,
                [&](std::string_view attribute) { return attributes.find(attribute); }, place_,
                state_.decoder.budget());
        }
    }

    void startRow(const core::XmlAttributes& attributes) {
        rowDepth_ = depth_;
        state_.decoder.chargeRows(tableName_, 1);
        TableRow& row = rows_.emplace_back();
        keep(row.repeatedText, attributes.find("table:number-rows-repeated"));
        keep(rowDefaultStyle_, attributes.find("table:default-cell-style-name"));
        place_.row = nextRow_;
        nextRow_ = saturatingAdd(nextRow_, placeCopies(row.repeatedText));
        nextColumn_ = 1;
    }

    /// Trailing empty cells go, so that their repetition counts cost nothing. A row with a value
    /// is kept, and with it the empty rows before it.
    void endRow() {
        TableRow& row = rows_.back();
        while (!row.values.empty() && std::holds_alternative<std::monostate>(row.values.back())) {
            row.values.pop_back();
            row.styles.pop_back();
            state_.decoder.budget().release(kCellBytes);
        }
        if (!row.values.empty()) {
            state_.expandRows(rows_, progress_, tableName_);
        }
    }

    /// A cell's value comes from its typed attributes, or else from its paragraphs: the cell
    /// has a text as soon as it has one paragraph, even an empty one.
    void startCell(std::string_view name, const core::XmlAttributes& attributes) {
        cellDepth_ = depth_;
        state_.decoder.chargeCells(tableName_, 1);
        TableRow& row = rows_.back();
        row.styles.push_back(state_.styleNamed(attributes.find("table:style-name")));
        const std::optional<std::string_view> repeated =
            attributes.find("table:number-columns-repeated");
        if (repeated) {
            row.cellRepeatedTexts.emplace_back(row.values.size(), std::string(*repeated));
        }
        place_.column = nextColumn_;
        nextColumn_ = saturatingAdd(nextColumn_, placeCopies(repeated));
        std::optional<CellValue> value = typedValue(
            name, [&](std::string_view attribute) { return attributes.find(attribute); }, place_);
        padNumber(value, attributes);
        cellTyped_ = value.has_value();
        row.values.push_back(value ? std::move(*value) : CellValue());
        paragraphs_ = 0;
        cellText_.clear();
    }

    void endCell() {
        if (!cellTyped_ && paragraphs_ != 0) {
            state_.decoder.chargeHeldText(tableName_, cellText_.size());
            rows_.back().values.back() = std::move(cellText_);
            cellText_.clear();
        }
    }

    State& state_;
    Pass pass_;
    bool allStylesRead_;
    Need needs_ = Need::Nothing;
    std::size_t depth_ = 0;
    /// The element whose content this pass leaves out, if any.
    std::size_t skipDepth_ = 0;
    bool sawTable_ = false;
    // The style being read.
    std::size_t styleDepth_ = 0;
    std::string styleName_;
    bool styleHasProperties_ = false;
    std::optional<std::string> styleBackground_;
    std::optional<std::string> styleDataStyle_;
    // The number style being read, and the cell styles that pad whole numbers.
    std::size_t numberStyleDepth_ = 0;
    NumberStyleReader numberStyle_;
    core::TextMap<std::size_t> paddedStyles_;
    // The columns of the current table whose default cell style pads, where the next column
    // element begins, and the default cell style of the current row.
    std::vector<PaddedColumns> paddedColumns_;
    std::uint64_t nextTableColumn_ = 1;
    std::optional<std::string> rowDefaultStyle_;
    // The table, row, cell and paragraph being read; a depth of 0 means none.
    std::size_t tableDepth_ = 0;
    std::string tableName_;
    std::vector<TableRow> rows_;
    TableProgress progress_;
    std::size_t rowDepth_ = 0;
    std::size_t cellDepth_ = 0;
    bool cellTyped_ = false;
    std::size_t paragraphs_ = 0;
    std::size_t paragraphDepth_ = 0;
    std::string cellText_;
    // Where the current cell stands, and where the next row and cell begin.
    CellPlace place_{&tableName_};
    std::uint64_t nextRow_ = 1;
    std::uint64_t nextColumn_ = 1;
};

OdsDecoder::OdsDecoder(core::ZipArchive archive, const DecoderLimits& limits,
                       core::MemoryBudget* budget, RowSink& sink)
    : DecoderFrame(std::move(archive), limits, budget, sink),
      state_(std::make_unique<State>(*this)) {
    state_->parseContent();
}

OdsDecoder::~OdsDecoder() = default;

/// Reads the number styles and the data styles of the cell styles of styles.xml from its events:
/// every "number:number-style" anywhere with the elements anywhere inside it (a style nested in
/// another is one of the outer one's elements, and a style of its own), every "style:style"
/// anywhere that names a data style. What it finds is charged as it is found and kept in the
/// order the styles begin, to be taken once the whole part has been read.
class OdsDecoder::State::StylesReader final : public core::XmlEvents {
public:
    StylesReader(core::MemoryBudget& budget) : budget_(budget) {}

    /// The number styles that pad, with their digits, and the cell styles with their data
    /// styles.
    std::vector<std::pair<std::string, std::size_t>> paddedNumberStyles;
    std::vector<std::pair<std::string, std::string>> dataStyleNames;

    void startElement(std::string_view name, const core::XmlAttributes& attributes) override {
        ++depth_;
        for (OpenStyle& open : open_) {
            open.reader.element(name, [&](std::string_view attribute) {
                return attributes.find(attribute);
            });
        }
        if (name == "number:number-style") {
            if (const auto styleName = attributes.find("style:name")) {
                budget_.charge(styleName->size() + sizeof(OpenStyle) + kCellBytes, "styles.xml");
                open_.push_back({depth_, paddedNumberStyles.size(), {}});
                open_.back().reader.start(std::string(*styleName));
                paddedNumberStyles.emplace_back();
            }
        } else if (name == "style:style") {
            const auto styleName = attributes.find("style:name");
            const auto dataStyle = attributes.find("style:data-style-name");
            if (styleName && dataStyle) {
                budget_.charge(styleName->size() + dataStyle->size() + kCellBytes, "styles.xml");
                dataStyleNames.emplace_back(*styleName, *dataStyle);
            }
        }
    }
    void endElement() override {
        if (!open_.empty() && open_.back().depth == depth_) {
            OpenStyle& style = open_.back();
            paddedNumberStyles[style.index] = {style.reader.name(), style.reader.digits()};
            open_.pop_back();
        }
        --depth_;
    }
    void text(std::string_view) override {}
    void otherNode(core::XmlNode::Kind, std::string_view) override {}

private:
    struct OpenStyle {
        std::size_t depth;
        std::size_t index;
        NumberStyleReader reader;
    };

    core::MemoryBudget& budget_;
    std::size_t depth_ = 0;
    std::vector<OpenStyle> open_;
};

/// Reads every "number:number-style" and every "style:style" of content.xml, wherever it stands
/// (inside another style, a table or a cell), as the content means them when styles nest: a
/// number style is made of every element inside it, a nested one included, and a cell style takes
/// the first table-cell properties anywhere inside it, even those of a style nested in it. The
/// styles open at once are read side by side, each in constant time per element, and kept in
/// the order they begin, charged to the budget as they are kept. The first number style and the
/// first cell style without a name they need are noted, to be refused once the whole part has
/// been read: every number style is taken before any cell style, and an error of the XML comes
/// before either. A table inside a style is content the tables' stream would not see: it needs
/// the tree.
class OdsDecoder::State::AllStylesReader final : public core::XmlEvents {
public:
    struct NumberStyle {
        std::string name;
        std::size_t digits = 0;
    };
    struct CellStyleRead {
        std::string name;
        std::optional<std::string> dataStyle;
        bool hasProperties = false;
        std::optional<std::string> background;
    };

    explicit AllStylesReader(core::MemoryBudget& budget) : held_(&budget, "content.xml") {}

    /// The number styles and the cell styles in the order they begin.
    std::vector<NumberStyle> numberStyles;
    std::vector<CellStyleRead> cellStyles;
    /// The first refusal of a number style and of a cell style, if any.
    std::exception_ptr numberStyleError;
    std::exception_ptr cellStyleError;
    /// A table stands inside a style.
    bool tableInStyle = false;

    void startElement(std::string_view name, const core::XmlAttributes& attributes) override {
        ++depth_;
        const auto attribute = [&](std::string_view a) { return attributes.find(a); };
        // The first element inside the number style begun last decides its digits; every later
        // one only makes it more than one element, which elements_ counts for all at once.
        if (firstOfNumberStyle_) {
            firstOfNumberStyle_ = false;
            openNumberStyles_.back().reader.element(name, attribute);
        }
        ++elements_;
        if (name == "table:table" && (!openNumberStyles_.empty() || !openCellStyles_.empty())) {
            tableInStyle = true;
        }
        if (name == "number:number-style") {
            startNumberStyle(attributes);
        } else if (name == "style:style") {
            startCellStyle(attributes);
        } else if (name == "style:table-cell-properties") {
            // The open styles without properties are the innermost ones: each gets the first
            // properties once.
            for (std::size_t i = firstWithoutProperties_; i < openCellStyles_.size(); ++i) {
                CellStyleRead& style = cellStyles[openCellStyles_[i].index];
                style.hasProperties = true;
                keep(style.background, attributes.find("fo:background-color"));
            }
            firstWithoutProperties_ = openCellStyles_.size();
        }
    }
    void endElement() override {
        if (!openNumberStyles_.empty() && openNumberStyles_.back().depth == depth_) {
            OpenNumberStyle& open = openNumberStyles_.back();
            const bool oneElement = elements_ - open.elementsBefore == 1;
            numberStyles[open.index].digits = oneElement ? open.reader.digits() : 0;
            firstOfNumberStyle_ = false;
            openNumberStyles_.pop_back();
        }
        if (!openCellStyles_.empty() && openCellStyles_.back().depth == depth_) {
            openCellStyles_.pop_back();
            firstWithoutProperties_ = std::min(firstWithoutProperties_, openCellStyles_.size());
        }
        --depth_;
    }
    void text(std::string_view) override {}
    void otherNode(core::XmlNode::Kind, std::string_view) override {}

private:
    struct OpenNumberStyle {
        std::size_t depth;
        std::size_t index;
        /// The elements begun before its first one.
        std::uint64_t elementsBefore;
        NumberStyleReader reader;
    };
    struct OpenCellStyle {
        std::size_t depth;
        std::size_t index;
    };

    static void keep(std::optional<std::string>& slot, std::optional<std::string_view> value) {
        slot = value ? std::optional<std::string>(*value) : std::nullopt;
    }

    /// Charges a style kept, or open, before it is made.
    void hold(std::uint64_t bytes) { held_.charge(1, bytes); }

    void startNumberStyle(const core::XmlAttributes& attributes) {
        const std::optional<std::string_view> name = attributes.find("style:name");
        if (!name) {
            if (!numberStyleError) {
                numberStyleError =
                    std::make_exception_ptr(missingAttribute("number:number-style", "style:name"));
            }
            return;
        }
        hold(sizeof(NumberStyle) + sizeof(OpenNumberStyle) + name->size() + kCellBytes);
        openNumberStyles_.push_back({depth_, numberStyles.size(), elements_, {}});
        openNumberStyles_.back().reader.start(std::string(*name));
        numberStyles.push_back({std::string(*name), 0});
        firstOfNumberStyle_ = true;
    }

    void startCellStyle(const core::XmlAttributes& attributes) {
        const std::optional<std::string_view> name = attributes.find("style:name");
        const std::optional<std::string_view> family = attributes.find("style:family");
        if (!name || !family) {
            if (!cellStyleError) {
                cellStyleError = std::make_exception_ptr(
                    missingAttribute("style:style", !name ? "style:name" : "style:family"));
            }
            return;
        }
        const std::optional<std::string_view> dataStyle = attributes.find("style:data-style-name");
        hold(sizeof(CellStyleRead) + sizeof(OpenCellStyle) + name->size() +
             (dataStyle ? dataStyle->size() : 0) + kCellBytes);
        openCellStyles_.push_back({depth_, cellStyles.size()});
        CellStyleRead& style = cellStyles.emplace_back();
        style.name = std::string(*name);
        keep(style.dataStyle, dataStyle);
    }

    core::HeldCharge held_;
    std::size_t depth_ = 0;
    std::uint64_t elements_ = 0;
    bool firstOfNumberStyle_ = false;
    std::vector<OpenNumberStyle> openNumberStyles_;
    std::vector<OpenCellStyle> openCellStyles_;
    /// The open cell styles from this one on have no table-cell properties yet.
    std::size_t firstWithoutProperties_ = 0;
};

bool OdsDecoder::State::readAllStyles() {
    AllStylesReader reader(decoder.budget());
    (void)core::readXmlPart(decoder.archive(), "content.xml", reader, decoder.budget(),
                            &odsNamespaces());
    if (reader.tableInStyle) {
        return false;
    }
    if (reader.numberStyleError) {
        std::rethrow_exception(reader.numberStyleError);
    }
    for (const AllStylesReader::NumberStyle& style : reader.numberStyles) {
        if (style.digits != 0) {
            chargeStyleText(style.name.size());
            paddedNumberStyles.set(style.name, style.digits);
        }
    }
    if (reader.cellStyleError) {
        std::rethrow_exception(reader.cellStyleError);
    }
    for (const AllStylesReader::CellStyleRead& style : reader.cellStyles) {
        keepCellStyle(style.name, style.dataStyle, style.hasProperties, style.background);
    }
    return true;
}

void OdsDecoder::State::keepCellStyle(const std::string& name,
                                      const std::optional<std::string>& dataStyle,
                                      bool hasProperties,
                                      const std::optional<std::string>& background) {
    if (dataStyle) {
        chargeStyleText(name.size() + dataStyle->size());
        dataStyleNames.set(name, *dataStyle);
    }
    if (!hasProperties) {
        return;
    }
    const CellStyle* cellStyle = &defaultCellStyle();
    if (background) {
        cellStyle = &cellStyles.emplace_back(CellStyle{"FF000000", backgroundColor(*background)});
    }
    cellStylesByName.set(name, cellStyle);
}

void OdsDecoder::State::parseStylesPart() {
    // A styles part that cannot be read gives no number styles; the content decides the rest.
    core::MemoryBudget& budget = decoder.budget();
    const std::uint64_t usedBefore = budget.used();
    StylesReader reader(budget);
    try {
        if (!core::readXmlPart(decoder.archive(), "styles.xml", reader, budget,
                               &odsNamespaces())) {
            return;
        }
    } catch (const core::LimitError&) {
        throw;
    } catch (const core::Error&) {
        budget.release(budget.used() - usedBefore);
        return;
    }
    for (auto& [name, digits] : reader.paddedNumberStyles) {
        if (digits != 0) {
            paddedNumberStyles.set(std::move(name), digits);
        }
    }
    for (auto& [name, dataStyle] : reader.dataStyleNames) {
        dataStyleNames.set(std::move(name), std::move(dataStyle));
    }
}

void OdsDecoder::State::parseContent() {
    parseStylesPart();
    if (!streamContent()) {
        // An absent part reads as no bytes, which the XML parser refuses like an empty one.
        ContentReader reader(*this, ContentReader::Pass::Stream);
        core::readXmlText("", reader);
    }
}

/// Reads content.xml as it inflates, so that only the cells of the current table are held,
/// never the part or a tree of it. A style after a table, which no writer makes, has the part
/// streamed twice more: its styles, then its tables; a style inside a style or a table, which
/// no writer makes either, as well, with every style of the part read first. Tables or rows
/// nested in each other have it read as a tree and shown in the order its content means, when
/// it is small enough for one.
bool OdsDecoder::State::streamContent() {
    core::MemoryBudget& budget = decoder.budget();
    const std::uint64_t usedBefore = budget.used();
    using Pass = ContentReader::Pass;
    using Need = ContentReader::Need;
    // What a stream's reader kept goes with its tables when the part is read another way.
    const auto restart = [&] {
        budget.release(budget.used() - usedBefore);
        decoder.clearTables();
        cellStylesByName.clear();
    };
    const auto stream = [&](ContentReader& reader) {
        try {
            return core::readXmlPart(decoder.archive(), "content.xml", reader, budget,
                                     &odsNamespaces());
        } catch (const core::LimitError&) {
            throw;
        } catch (const core::Error&) {
            // After the reader has given up on the stream, the other way decides.
            if (reader.needs() == Need::Nothing) {
                throw;
            }
        }
        return true;
    };
    ContentReader reader(*this, Pass::Stream);
    const bool found = stream(reader);
    Need needs = reader.needs();
    if (needs == Need::StylesFirst) {
        restart();
        ContentReader styles(*this, Pass::Styles);
        (void)stream(styles);
        needs = styles.needs();
        if (needs == Need::Nothing) {
            ContentReader tables(*this, Pass::Tables);
            (void)stream(tables);
            needs = tables.needs();
        }
    }
    if (needs == Need::AllStyles) {
        restart();
        needs = Need::Tree;
        if (readAllStyles()) {
            ContentReader tables(*this, Pass::Tables, true);
            (void)stream(tables);
            needs = tables.needs();
        }
    }
    if (needs != Need::Tree) {
        return found;
    }
    const std::uint64_t size = decoder.archive().declaredSize("content.xml").value_or(0);
    if (size > core::kTreeFallbackBytes) {
        throw core::XmlError(
            "content.xml with styles after a table, or tables or rows nested in each other, "
            "is read as a tree, and this part is too large for one");
    }
    restart();
    const auto document = core::readXmlTree(decoder.archive(), "content.xml", budget,
                                            &odsNamespaces());
    replayContent(*document);
    return true;
}

void OdsDecoder::State::replayContent(const core::XmlDocument& document) {
    decoder.clearTables();
    cellStylesByName.clear();
    ContentReader reader(*this, ContentReader::Pass::Tree);
    const XmlNode root = document.root();
    for (const XmlNode& style : root.descendants("number:number-style")) {
        core::show(style, reader);
    }
    for (const XmlNode& style : root.descendants("style:style")) {
        core::show(style, reader);
    }
    for (const XmlNode& table : findTables(root)) {
        core::showStart(table, reader);
        for (const XmlNode& column : table.descendants("table:table-column")) {
            if (ownColumn(column, table)) {
                core::show(column, reader);
            }
        }
        for (const XmlNode& row : table.descendants("table:table-row")) {
            core::show(row, reader);
        }
        reader.endElement();
    }
}

void OdsDecoder::State::expandRows(std::vector<TableRow>& rows, TableProgress& progress,
                                   const std::string& name) {
    core::MemoryBudget& budget = decoder.budget();
    for (TableRow& row : rows) {
        std::uint64_t count = 1;
        if (!progress.badCount) {
            try {
                count = copies(row.repeatedText ? core::parseInteger(*row.repeatedText) : 1);
                row.repeated.assign(row.values.size(), 1);
                for (const auto& [index, text] : row.cellRepeatedTexts) {
                    if (index < row.values.size()) {
                        row.repeated[index] = core::parseInteger(text);
                    }
                }
            } catch (const core::FormatError&) {
                progress.badCount = std::current_exception();
            }
        }
        if (!progress.badCount) {
            std::uint64_t length = 0;
            for (const std::int64_t repeated : row.repeated) {
                length = saturatingAdd(length, copies(repeated));
            }
            progress.rows = saturatingAdd(progress.rows, count);
            progress.columns = std::max(progress.columns, length);
            if (!progress.tooLarge) {
                try {
                    decoder.checkSheetSize(name, progress.rows, progress.columns);
                } catch (const core::LimitError&) {
                    // Failed at the table's end, with the size of the whole table.
                    progress.tooLarge = true;
                }
            }
        }
        if (!progress.badCount && !progress.tooLarge) {
            chargeExpandedRow(name, row, count);
            ValueRow values;
            CellStyleRow styles;
            for (std::size_t j = 0; j < row.values.size(); ++j) {
                const std::uint64_t cellCopies = copies(row.repeated[j]);
                for (std::uint64_t copy = 0; copy < cellCopies; ++copy) {
                    values.push_back(copyValue(row.values[j]));
                }
                styles.insert(styles.end(), cellCopies, row.styles[j]);
                countFilledColumn(progress.table, values, row.values[j]);
            }
            decoder.appendRow(progress.table, std::move(values), std::move(styles), name, count);
        }
        // The row's cells are no longer needed once its values are copied.
        budget.release(rowBytes(row.values.size()) + textBytes(row.values));
    }
    rows.clear();
}

void OdsDecoder::State::finishTable(std::vector<TableRow>& rows, TableProgress& progress,
                                    const std::string& name) {
    // Only empty rows follow the last kept row.
    decoder.budget().release(rows.size() * rowBytes(0));
    rows.clear();
    if (progress.badCount) {
        std::rethrow_exception(progress.badCount);
    }
    if (progress.tooLarge) {
        decoder.checkSheetSize(name, progress.rows, progress.columns);
    }
    decoder.normalizeTable(progress.table, name);
    decoder.mutableTables().set(name, std::move(progress.table));
}

void OdsDecoder::State::chargeExpandedRow(std::string_view name, const TableRow& row,
                                          std::uint64_t count) {
    // The size of the table is checked already, so these sums stay far from overflowing.
    std::uint64_t cells = 0;
    std::uint64_t text = 0;
    for (std::size_t j = 0; j < row.values.size(); ++j) {
        const std::uint64_t cellCopies = copies(row.repeated[j]);
        cells += cellCopies;
        if (const auto* value = std::get_if<std::string>(&row.values[j])) {
            text += cellCopies * value->size();
        }
    }
    decoder.budget().charge(count, kRowBytes + cells * kCellBytes, sheetPlace(name));
    decoder.chargeText(name, text, count);
}

const CellStyle* OdsDecoder::State::styleNamed(std::optional<std::string_view> name) const {
    if (name) {
        if (const CellStyle* const* found = cellStylesByName.find(*name)) {
            return *found;
        }
    }
    return &defaultCellStyle();
}

}  // namespace zarnik::spreadsheet
