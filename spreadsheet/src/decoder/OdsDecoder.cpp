#include "zarnik/spreadsheet/decoder/OdsDecoder.h"

#include "ColumnLetters.h"
#include "IsoDateTime.h"
#include "XlsxValues.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/NumberText.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/core/WhiteSpace.h"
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

/// Where a cell stands in its expanded table, to name it in an error.
struct CellPlace {
    const std::string* sheet = nullptr;
    std::uint64_t row = 1;
    std::uint64_t column = 1;

    [[nodiscard]] std::string name() const {
        return "cell '" + detail::columnLetters(column) + std::to_string(row) + "' of sheet " +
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
/// refused, never allocated. A tab or a line break is charged as well: the cell's text is charged
/// as it grows.
template <class Attribute>
void appendInlineSpace(std::string& text, std::string_view element, const Attribute& attribute,
                       const CellPlace& place, core::MemoryBudget& budget) {
    if (element == "text:tab" || element == "text:line-break") {
        budget.charge(1, place.name());
        text += element == "text:tab" ? '\t' : '\n';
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
    /// Expands the rows read since the last kept row, the last of them with a value, into the
    /// table, and gives them up.
    void expandRows(std::vector<TableRow>& rows, TableProgress& progress, const std::string& name);
    /// Drops the trailing empty rows and ends the table: fails it as a whole, or normalises it
    /// and keeps it.
    void finishTable(std::vector<TableRow>& rows, TableProgress& progress, const std::string& name);
    /// Reads every number style and cell style of content.xml, wherever it stands, before the
    /// tables are read.
    void readAllStyles();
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
/// the text of its paragraphs. Only the cells of the table being written are held, with the rows
/// of the tables nested in it.
///
/// Styles come before the tables in every file a writer makes. A reader that meets a style after
/// a table, or one inside a style, a number style or a table, notes what the content needs
/// (needs) and takes no more events. A style after a table needs only the styles first: the part
/// is streamed twice more, once for its styles alone (Pass::Styles) and once for its tables alone
/// (Pass::Tables). A style inside another element needs every style of the document first,
/// wherever it stands (readAllStyles); the tables are then streamed alone, a style being only
/// content there.
///
/// Tables are written in the order they begin, each with its rows in the order they begin. A
/// row belongs to every table around it: the rows of a table nested in a cell are rows of the
/// table of that cell as well, and are read once for each. A table nested in another is written
/// after it, so its rows are held, charged, until the tables before it are written; a row inside
/// another row of its table comes after that row, and is held until that row ends.
class OdsDecoder::State::ContentReader final : public core::XmlEvents {
public:
    /// What a reader reads: the stream whole, only its styles or only its tables.
    enum class Pass { Stream, Styles, Tables };
    /// What the content needs that the stream in its order cannot give, from the least to the
    /// most.
    enum class Need { Nothing, StylesFirst, AllStyles };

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
        const std::size_t depth = depth_++;
        if (numberStyleDepth_ != 0) {
            if (name == "style:style" || name == "number:number-style" || name == "table:table") {
                need(Need::AllStyles);
                return;
            }
            numberStyle_.element(
                name, [&](std::string_view attribute) { return attributes.find(attribute); });
        } else if (styleDepth_ != 0) {
            if (name == "style:style" || name == "number:number-style" || name == "table:table") {
                need(Need::AllStyles);
                return;
            }
            if (!styleHasProperties_ && name == "style:table-cell-properties") {
                styleHasProperties_ = true;
                keep(styleBackground_, attributes.find("fo:background-color"));
            }
        } else if (!open_.empty()) {
            inTables(name, attributes, depth);
        } else if (name == "style:style") {
            if (pass_ == Pass::Tables) {
                // Every style is known: this one is only content, which may hold a table.
                return;
            }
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
            if (pass_ == Pass::Tables) {
                return;
            }
            if (sawTable_) {
                need(Need::StylesFirst);
                return;
            }
            numberStyleDepth_ = depth_;
            numberStyle_.start(required(name, attributes, "style:name"));
        } else if (name == "table:table") {
            beginTable(attributes);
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
        if (!open_.empty()) {
            endInTables(depth);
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
        if (needs_ != Need::Nothing) {
            return;
        }
        for (std::size_t i = 0; i < activeRows_; ++i) {
            if (rows_[i].paragraphDepth != 0) {
                rows_[i].appendText(value, state_.decoder);
            }
        }
    }
    void otherNode(core::XmlNodeKind kind, std::string_view value) override {
        // A CDATA section is character data like any other text.
        if (kind == core::XmlNodeKind::CData) {
            text(value);
        }
    }

private:
    /// A row read as it comes, for the table that keeps it.
    struct PendingRow {
        TableRow row;
        /// The row element has ended.
        bool complete = false;
    };

    /// A table begun and not yet written.
    struct Table {
        std::string name;
        /// The depth of its element while it is open; 0 once it has ended.
        std::size_t depth = 0;
        /// Rows of its own that are open.
        std::size_t openRows = 0;
        /// Where the next row and the next column element begin.
        std::uint64_t nextRow = 1;
        std::uint64_t nextColumn = 1;
        /// The columns whose default cell style pads.
        std::vector<PaddedColumns> paddedColumns;
        /// The rows begun and not yet written, in the order they begin.
        std::deque<PendingRow> pending;
        /// The rows written since the last kept row, and what the table holds so far.
        std::vector<TableRow> unkept;
        TableProgress progress;
    };

    /// A row being read for one table around it: its cells, each cell's value and the text of
    /// its paragraphs. Depths are those of the elements, 0 meaning none.
    struct RowReader {
        Table* table = nullptr;
        TableRow* row = nullptr;
        PendingRow* slot = nullptr;
        std::size_t rowDepth = 0;
        std::size_t cellDepth = 0;
        std::size_t paragraphDepth = 0;
        bool cellTyped = false;
        std::size_t paragraphs = 0;
        std::optional<std::string> defaultStyle;
        std::string cellText;
        /// Where the current cell stands, and where the next cell begins.
        CellPlace place;
        std::uint64_t nextColumn = 1;

        /// Text of a paragraph of the cell, charged to the budget before it is held.
        void appendText(std::string_view value, OdsDecoder& owner) {
            owner.chargeHeldText(table->name, value.size());
            const std::size_t before = cellText.size();
            appendNormalizedNewLine(cellText, value);
            // A line break written as CR LF is held as one byte.
            owner.budget().release(value.size() - (cellText.size() - before));
        }
    };

    /// A table nested in a cell is read once more for every table around it, and a row holds a
    /// reader for every table around it. Spreadsheet programs nest neither; deeper nesting is
    /// refused, which keeps the work within this many readings of an element.
    static constexpr std::size_t kMaxTableNesting = 16;
    static constexpr std::size_t kMaxRowNesting = 16;

    /// Notes what the content needs; the most it needs wins.
    void need(Need what) { needs_ = std::max(needs_, what); }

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

    /// An element inside the open tables, outside any style, whose parent has depth depth.
    void inTables(std::string_view name, const core::XmlAttributes& attributes, std::size_t depth) {
        if ((name == "style:style" || name == "number:number-style") && !allStylesRead_) {
            need(Need::AllStyles);
            return;
        }
        if (name == "table:table") {
            beginTable(attributes);
            return;
        }
        if (name == "table:table-row") {
            // Rows at any depth belong to the tables around them: those in header-row and group
            // containers as well as those of a table nested in a cell.
            beginRow(attributes);
            return;
        }
        if (name == "table:table-column" && open_.back()->openRows == 0) {
            tableColumn(*open_.back(), attributes);
            return;
        }
        for (std::size_t i = 0; i < activeRows_; ++i) {
            element(rows_[i], name, attributes, depth);
        }
    }

    /// An element inside a row being read, whose parent has depth depth.
    void element(RowReader& reader, std::string_view name, const core::XmlAttributes& attributes,
                 std::size_t depth) {
        if (depth == reader.rowDepth &&
            (name == "table:table-cell" || name == "table:covered-table-cell")) {
            startCell(reader, name, attributes);
        } else if (reader.cellDepth != 0 && depth == reader.cellDepth && name == "text:p" &&
                   !reader.cellTyped) {
            if (reader.paragraphs++ != 0) {
                reader.appendText("\n", state_.decoder);
            }
            reader.paragraphDepth = depth_;
        } else if (reader.paragraphDepth != 0) {
            appendInlineSpace(
                reader.cellText, name,
                [&](std::string_view attribute) { return attributes.find(attribute); },
                reader.place, state_.decoder.budget());
        }
    }

    void endInTables(std::size_t depth) {
        Table& innermost = *open_.back();
        if (depth == innermost.depth) {
            innermost.depth = 0;
            open_.pop_back();
            writeReadyRows();
            return;
        }
        if (activeRows_ == 0) {
            return;
        }
        // The readers of a row are the last ones, one for each table around it.
        if (rows_[activeRows_ - 1].rowDepth == depth) {
            --openRowElements_;
            while (activeRows_ != 0 && rows_[activeRows_ - 1].rowDepth == depth) {
                endRow(rows_[--activeRows_]);
            }
            writeReadyRows();
            return;
        }
        for (std::size_t i = 0; i < activeRows_; ++i) {
            RowReader& reader = rows_[i];
            if (depth == reader.paragraphDepth) {
                reader.paragraphDepth = 0;
            } else if (depth == reader.cellDepth) {
                reader.cellDepth = 0;
                endCell(reader);
            }
        }
    }

    void beginTable(const core::XmlAttributes& attributes) {
        if (open_.size() >= kMaxTableNesting) {
            throw core::LimitError("table " +
                                   core::quoted(attributes.find("table:name").value_or("")) +
                                   " is nested in more than " + std::to_string(kMaxTableNesting) +
                                   " tables");
        }
        std::string name = trimmed(required("table:table", attributes, "table:name"));
        if (!sawTable_) {
            resolvePaddedStyles();
        }
        sawTable_ = true;
        Table& table = tables_.emplace_back();
        table.name = std::move(name);
        table.depth = depth_;
        open_.push_back(&table);
    }

    /// A column element of the table: the columns it stands for, and whether their default cell
    /// style pads.
    void tableColumn(Table& table, const core::XmlAttributes& attributes) {
        const std::uint64_t first = table.nextColumn;
        table.nextColumn = saturatingAdd(
            table.nextColumn, placeCopies(attributes.find("table:number-columns-repeated")));
        if (const std::size_t digits = paddingOf(attributes.find("table:default-cell-style-name"));
            digits != 0) {
            state_.decoder.budget().charge(sizeof(PaddedColumns), "content.xml");
            table.paddedColumns.push_back({first, table.nextColumn, digits});
        }
    }

    /// A row begins for every open table, each reading it as its own.
    void beginRow(const core::XmlAttributes& attributes) {
        if (openRowElements_ >= kMaxRowNesting) {
            throw core::LimitError("a row of table " + core::quoted(open_.back()->name) +
                                   " is nested in more than " + std::to_string(kMaxRowNesting) +
                                   " rows");
        }
        ++openRowElements_;
        const std::optional<std::string_view> repeated =
            attributes.find("table:number-rows-repeated");
        const std::optional<std::string_view> defaultStyle =
            attributes.find("table:default-cell-style-name");
        for (Table* table : open_) {
            state_.decoder.chargeRows(table->name, 1);
            PendingRow& slot = table->pending.emplace_back();
            keep(slot.row.repeatedText, repeated);
            ++table->openRows;
            if (activeRows_ == rows_.size()) {
                rows_.emplace_back();
            }
            // A reader's slot is used again, keeping what its text has grown to.
            RowReader& reader = rows_[activeRows_++];
            reader.table = table;
            reader.row = &slot.row;
            reader.slot = &slot;
            reader.rowDepth = depth_;
            reader.cellDepth = 0;
            reader.paragraphDepth = 0;
            keep(reader.defaultStyle, defaultStyle);
            reader.place = CellPlace{&table->name, table->nextRow, 1};
            reader.nextColumn = 1;
            table->nextRow = saturatingAdd(table->nextRow, placeCopies(repeated));
        }
    }

    /// Trailing empty cells go, so that their repetition counts cost nothing; the row waits for
    /// the rows of its table that began before it.
    void endRow(RowReader& reader) {
        TableRow& row = *reader.row;
        while (!row.values.empty() && std::holds_alternative<std::monostate>(row.values.back())) {
            row.values.pop_back();
            row.styles.pop_back();
            state_.decoder.budget().release(kCellBytes);
        }
        reader.slot->complete = true;
        --reader.table->openRows;
    }

    /// Writes the rows of the first table that have ended with every row before them, and each
    /// table that has ended with all its rows, in the order the tables began.
    void writeReadyRows() {
        while (!tables_.empty()) {
            Table& table = tables_.front();
            while (!table.pending.empty() && table.pending.front().complete) {
                writeRow(table, std::move(table.pending.front().row));
                table.pending.pop_front();
            }
            if (table.depth != 0 || !table.pending.empty()) {
                return;
            }
            state_.finishTable(table.unkept, table.progress, table.name);
            tables_.pop_front();
        }
    }

    /// A row with a value is kept, and with it the empty rows before it.
    void writeRow(Table& table, TableRow row) {
        const bool kept = !row.values.empty();
        table.unkept.push_back(std::move(row));
        if (kept) {
            state_.expandRows(table.unkept, table.progress, table.name);
        }
    }

    /// The digits a float cell pads to: its own style decides, or without one its row's default
    /// cell style, or without that its column's.
    [[nodiscard]] std::size_t cellPadding(const RowReader& reader,
                                          const core::XmlAttributes& attributes) const {
        if (const auto style = attributes.find("table:style-name")) {
            return paddingOf(style);
        }
        if (reader.defaultStyle) {
            return paddingOf(*reader.defaultStyle);
        }
        for (const PaddedColumns& columns : reader.table->paddedColumns) {
            if (reader.place.column >= columns.first && reader.place.column < columns.end) {
                return columns.digits;
            }
        }
        return 0;
    }

    /// A whole float value of a cell whose style pads it, as the text with its leading zeros.
    void padNumber(std::optional<CellValue>& value, const RowReader& reader,
                   const core::XmlAttributes& attributes) const {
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
        if (const std::size_t digits = cellPadding(reader, attributes); digits != 0) {
            if (auto padded = detail::zeroPaddedText(*number, digits)) {
                state_.decoder.chargeHeldText(reader.table->name, padded->size());
                *value = std::move(*padded);
            }
        }
    }

    /// A cell's value comes from its typed attributes, or else from its paragraphs: the cell
    /// has a text as soon as it has one paragraph, even an empty one.
    void startCell(RowReader& reader, std::string_view name,
                   const core::XmlAttributes& attributes) {
        reader.cellDepth = depth_;
        state_.decoder.chargeCells(reader.table->name, 1);
        TableRow& row = *reader.row;
        row.styles.push_back(state_.styleNamed(attributes.find("table:style-name")));
        const std::optional<std::string_view> repeated =
            attributes.find("table:number-columns-repeated");
        if (repeated) {
            row.cellRepeatedTexts.emplace_back(row.values.size(), std::string(*repeated));
        }
        reader.place.column = reader.nextColumn;
        reader.nextColumn = saturatingAdd(reader.nextColumn, placeCopies(repeated));
        std::optional<CellValue> value = typedValue(
            name, [&](std::string_view attribute) { return attributes.find(attribute); },
            reader.place);
        padNumber(value, reader, attributes);
        reader.cellTyped = value.has_value();
        row.values.push_back(value ? std::move(*value) : CellValue());
        reader.paragraphs = 0;
        reader.cellText.clear();
    }

    /// The text of the paragraphs, charged as it was read, becomes the cell's value.
    static void endCell(RowReader& reader) {
        if (!reader.cellTyped && reader.paragraphs != 0) {
            reader.row->values.back() = std::move(reader.cellText);
            reader.cellText.clear();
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
    /// The tables begun and not yet written, in the order they begin (a deque keeps the
    /// addresses the readers hold), and those open around the current element, outermost
    /// first.
    std::deque<Table> tables_;
    std::vector<Table*> open_;
    /// The readers of the open rows, in the order the rows began, the first activeRows_ of them;
    /// the rest are kept to be used again.
    std::vector<RowReader> rows_;
    std::size_t activeRows_ = 0;
    /// Row elements open.
    std::size_t openRowElements_ = 0;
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
    void otherNode(core::XmlNodeKind, std::string_view) override {}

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
    void otherNode(core::XmlNodeKind, std::string_view) override {}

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

void OdsDecoder::State::readAllStyles() {
    AllStylesReader reader(decoder.budget());
    (void)core::readXmlPart(decoder.archive(), "content.xml", reader, decoder.budget(),
                            &odsNamespaces());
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

/// Reads content.xml as it inflates, so that only the cells of the table being written are
/// held, never the part or a tree of it. A style after a table, which no writer makes, has the
/// part streamed twice more: its styles, then its tables; a style inside a style, a number style
/// or a table, which no writer makes either, as well, with every style of the part read first.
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
        readAllStyles();
        ContentReader tables(*this, Pass::Tables, true);
        (void)stream(tables);
    }
    return found;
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
