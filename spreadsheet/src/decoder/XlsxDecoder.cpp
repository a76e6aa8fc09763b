#include "zarnik/spreadsheet/decoder/XlsxDecoder.h"

#include "ColumnLetters.h"
#include "XlsxStyles.h"
#include "XlsxValues.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/NumberText.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/core/Xml.h"
#include "zarnik/core/XmlEvents.h"
#include "zarnik/core/ZipArchive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace zarnik::spreadsheet {
namespace {

using core::quoted;

// The transitional and the Strict form of a package name the same things in two namespaces
// each; a reader that knows both reads them alike.
constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kStrictRelationshipsNamespace =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";
/// Relationship types of the office program's own (macro sheets) live under this base.
constexpr std::string_view kOfficeRelationshipsBase =
    "http://schemas.microsoft.com/office/2006/relationships";
constexpr std::string_view kWorkbookPart = "xl/workbook.xml";
constexpr std::string_view kPackageRelationsPart = "_rels/.rels";

/// Element names as the decoder asks for them: SpreadsheetML and package relationships without
/// prefix, the relationship id attributes with "r:".
const core::XmlNamespaces& xlsxNamespaces() {
    static const core::XmlNamespaces namespaces{
        {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", ""},
        {"http://purl.oclc.org/ooxml/spreadsheetml/main", ""},
        {"http://schemas.openxmlformats.org/package/2006/relationships", ""},
        {kRelationshipsNamespace, "r"},
        {kStrictRelationshipsNamespace, "r"},
    };
    return namespaces;
}

/// The last segment of a relationship type of a known base ("worksheet", "styles", ...), or
/// nothing for a type of any other base.
std::optional<std::string_view> relationshipKind(std::string_view type) {
    for (const std::string_view base :
         {kRelationshipsNamespace, kStrictRelationshipsNamespace, kOfficeRelationshipsBase}) {
        if (type.size() > base.size() + 1 && type.starts_with(base) && type[base.size()] == '/') {
            return type.substr(base.size() + 1);
        }
    }
    return std::nullopt;
}

/// Whether the name of a document's root element names a workbook, whatever prefix it carries
/// (a name of another namespace keeps its prefix): a word processing document or a
/// presentation is not.
bool isWorkbookElement(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "workbook";
}

/// A "sheet" element of the workbook: its name and relationship id, as written.
struct WorkbookSheet {
    std::optional<std::string> name;
    std::optional<std::string> id;
};

/// What the decoder reads of the workbook part: the name of its root element, the date1904
/// attribute of the first "workbookPr" anywhere, and every "sheet" anywhere, in document order.
class WorkbookReader final : public core::XmlEvents {
public:
    WorkbookReader(core::MemoryBudget& budget, std::string place)
        : budget_(budget), place_(std::move(place)) {}

    std::optional<std::string> root;
    std::optional<std::string> date1904;
    bool sawProperties = false;
    std::vector<WorkbookSheet> sheets;

    void startElement(std::string_view name, const core::XmlAttributes& attributes) override {
        if (!root) {
            root.emplace(name);
        }
        if (name == "workbookPr" && !sawProperties) {
            sawProperties = true;
            date1904 = text(attributes.find("date1904"));
        } else if (name == "sheet") {
            WorkbookSheet sheet{text(attributes.find("name")), text(attributes.find("r:id"))};
            // The list's entry and its texts.
            budget_.charge(sizeof(WorkbookSheet) + (sheet.name ? sheet.name->size() : 0) +
                               (sheet.id ? sheet.id->size() : 0),
                           place_);
            sheets.push_back(std::move(sheet));
        }
    }
    void endElement() override {}
    void text(std::string_view) override {}
    void otherNode(core::XmlNodeKind, std::string_view) override {}

private:
    static std::optional<std::string> text(std::optional<std::string_view> value) {
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }

    core::MemoryBudget& budget_;
    std::string place_;
};

/// Sheets that hold no cells: a chart, a dialog or a macro sheet gives no table.
bool isSheetWithoutCells(std::string_view kind) {
    return kind == "chartsheet" || kind == "dialogsheet" || kind == "macrosheet" ||
           kind == "xlMacrosheet" || kind == "xlIntlMacrosheet";
}

// The largest sheet an office program writes; anything beyond is refused before a row or a
// column of padding is allocated for it.
constexpr std::int64_t kMaxRows = 1'048'576;
constexpr std::int64_t kMaxColumns = 16'384;
/// How many sheets may share one worksheet part.
constexpr std::size_t kMaxSheetsPerPart = 16;

/// The folder of a part name, with its closing "/", or "" for a part at the package root.
std::string_view folderOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

/// The relationships part of a part: "_rels/NAME.rels" in the part's folder.
std::string relationsPartOf(std::string_view part) {
    const std::string_view folder = folderOf(part);
    return std::string(folder) + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

/// The entry a relationship Target names: an absolute Target ("/xl/...") from the package root,
/// any other from the folder of the part that names it; "." and ".." segments are resolved (a
/// ".." at the root stays there). This holds for the styles and shared strings parts as for
/// worksheets, so that a package written with absolute Targets loses neither its number formats
/// nor its texts.
std::string resolvePart(std::string_view folder, std::string_view target) {
    return core::resolvedEntryName(
        target.starts_with('/') ? std::string(target) : std::string(folder) + std::string(target));
}

core::LimitError beyondLastColumn(std::string_view sheet, std::string_view cellId) {
    return core::LimitError("cell " + quoted(cellId) + " of sheet " + quoted(sheet) +
                            " lies beyond the last column " + std::to_string(kMaxColumns));
}

core::XmlError cellWithout(std::string_view what, std::string_view sheet, std::string_view cellId) {
    return core::XmlError("cell " + quoted(cellId) + " of sheet " + quoted(sheet) + " has no " +
                          std::string(what));
}

/// An optional attribute value kept across the events of one element; the buffer is reused
/// from cell to cell.
struct KeptAttribute {
    std::string value;
    bool present = false;

    void keep(std::optional<std::string_view> found) {
        present = found.has_value();
        if (present) {
            value.assign(*found);
        }
    }
    [[nodiscard]] std::optional<std::string_view> view() const {
        return present ? std::optional<std::string_view>(value) : std::nullopt;
    }
};

/// The attributes of a cell that decoding reads; the first of a name counts.
struct CellAttributes {
    std::optional<std::string_view> reference;
    std::optional<std::string_view> type;
    std::optional<std::string_view> style;
};

/// What a cell element holds for decoding: its attributes, whether it has any child node, the
/// value of its first "v" child and the values of its "t" descendants outside phonetic runs.
struct CellContent {
    KeptAttribute reference;
    KeptAttribute type;
    KeptAttribute style;
    bool hasChildNodes = false;
    /// A formula child: the cell's value is the cached "v", if the writer left one.
    bool hasF = false;
    bool hasV = false;
    std::string v;
    bool hasT = false;
    std::string t;

    void start(const core::XmlAttributes& attributes) {
        // One pass over the attributes, taking the first of each name as find would: every
        // cell passes here.
        std::optional<std::string_view> referenceValue;
        std::optional<std::string_view> typeValue;
        std::optional<std::string_view> styleValue;
        const auto takeFirst = [](std::optional<std::string_view>& slot, std::string_view value) {
            if (!slot) {
                slot = value;
            }
        };
        attributes.forEach([&](std::string_view name, std::string_view value) {
            if (name.size() != 1) {
                return;
            }
            switch (name[0]) {
                case 'r':
                    takeFirst(referenceValue, value);
                    break;
                case 't':
                    takeFirst(typeValue, value);
                    break;
                case 's':
                    takeFirst(styleValue, value);
                    break;
                default:
                    break;
            }
        });
        reference.keep(referenceValue);
        type.keep(typeValue);
        style.keep(styleValue);
        hasChildNodes = false;
        hasF = false;
        hasV = false;
        v.clear();
        hasT = false;
        t.clear();
    }
    [[nodiscard]] CellAttributes attributes() const {
        // An empty style index (s="") names no style, as if the cell had none.
        const auto styleIndex = style.view();
        return {reference.view(), type.view(),
                styleIndex && styleIndex->empty() ? std::nullopt : styleIndex};
    }
};

/// The row being read: its number and the values and styles written so far. The padding before
/// a value is written out only when the value lands behind it; trailing padding would be cut by
/// normalisation anyway.
struct RowBuilder {
    std::int64_t number = 0;
    ValueRow values;
    CellStyleRow styles;
    /// The widest the sheet has been checked to be with this row (checkSheetSize): a cell
    /// within it needs no check.
    std::uint64_t checkedColumns = 0;
};

/// Whether name is the short name given, compared in place: the names of a worksheet's rows and
/// cells are compared for every element of the part.
template <std::size_t N>
constexpr bool isName(std::string_view name, const char (&expected)[N]) noexcept {
    if (name.size() != N - 1) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (name[i] != expected[i]) {
            return false;
        }
    }
    return true;
}

/// Where the last cell of a row stood, for the cells after it that give no reference and for
/// the order of those that do; and the reference of the next column in this row ("B7" after a
/// cell in A7), which a writer gives nearly every cell: a cell with exactly that reference
/// stands in that column without its reference being read again.
class CellPlace {
public:
    /// The row of that number begins.
    void startRow(std::int64_t row) {
        column_ = 0;
        written_.clear();
        next_ = 'A' + std::to_string(row);
        letters_ = 1;
    }
    [[nodiscard]] std::int64_t column() const noexcept { return column_; }
    /// The reference the next column has in this row.
    [[nodiscard]] std::string_view next() const noexcept { return next_; }
    /// The last cell as its reference names it.
    [[nodiscard]] std::string reference() const {
        return written_.empty() && column_ != 0
                   ? detail::columnLetters(static_cast<std::uint64_t>(column_)) +
                         next_.substr(letters_)
                   : written_;
    }
    /// The next cell stands in column, its reference written as reference; expected: it is
    /// next().
    void place(std::int64_t column, std::string_view reference, bool expected) {
        if (expected) {
            written_.clear();
            letters_ = detail::advanceColumnLetters(next_, letters_);
        } else {
            written_.assign(reference);
            const std::string letters =
                detail::columnLetters(static_cast<std::uint64_t>(column) + 1);
            next_.replace(0, letters_, letters);
            letters_ = letters.size();
        }
        column_ = column;
    }

private:
    std::int64_t column_ = 0;
    /// The last reference as written, when it was not the one expected.
    std::string written_;
    /// The letters of the next column (the first letters_ bytes), then the row's number.
    std::string next_;
    std::size_t letters_ = 0;
};

/// Whether a cell element with child nodes gives a value: a formula without its cached value,
/// or a value left empty, gives none (formulas are never evaluated); an empty text of type
/// "str" is the empty text, and an inline string has no "v" at all.
bool holdsValue(const CellContent& cell, std::optional<std::string_view> type) {
    if (type == "inlineStr") {
        return true;
    }
    if (!cell.hasV) {
        return !cell.hasF;
    }
    return !cell.v.empty() || type == "str";
}

/// Calls take(type, target, id) for every "Relationship" element of a relationships part, in
/// document order, with the attributes it has.
template <class Take>
class RelationshipsReader final : public core::XmlEvents {
public:
    explicit RelationshipsReader(Take take) : take_(std::move(take)) {}

    void startElement(std::string_view name, const core::XmlAttributes& attributes) override {
        if (name == "Relationship") {
            take_(attributes.find("Type"), attributes.find("Target"), attributes.find("Id"));
        }
    }
    void endElement() override {}
    void text(std::string_view) override {}
    void otherNode(core::XmlNodeKind, std::string_view) override {}

private:
    Take take_;
};

}  // namespace

struct XlsxDecoder::State {
    explicit State(XlsxDecoder& owner) : decoder(owner) {}

    XlsxDecoder& decoder;
    /// xfNumberFormatIds, customNumberFormats, indexedColors, fillBackgrounds and cellStyles.
    detail::XlsxStyles styles;
    std::vector<std::string> sharedStrings;
    /// The workbook part and the folder its relationship Targets start from.
    std::string workbookPart;
    std::string workbookFolder;
    std::unordered_map<std::string, std::string, core::TextHash, std::equal_to<>> worksheetTargets;
    /// Relationship ids of chart, dialog and macro sheets, which give no table.
    std::unordered_set<std::string, core::TextHash, std::equal_to<>> sheetsWithoutCells;
    /// The workbook counts its dates from 1904-01-01 instead of 1899-12-30.
    bool date1904 = false;
    std::optional<std::string> stylesTarget;
    std::optional<std::string> sharedStringsTarget;
    /// The sheets of the workbook part, read before anything else; nothing when it is missing.
    std::optional<std::vector<WorkbookSheet>> workbookSheets;
    /// How many sheets have named each worksheet part so far.
    std::unordered_map<std::string, std::size_t, core::TextHash, std::equal_to<>> partUses;

    void parseRelations();
    void readStyles();
    class SharedStringsReader;
    void parseSharedStrings();
    void parseContent();
    void parseTable(const WorkbookSheet& sheet);
    void parseRow(RowBuilder& builder, SpreadsheetTable& table, std::string_view sheet);
    void parseCell(const CellContent& cell, SpreadsheetTable& table, std::string_view sheet,
                   RowBuilder& row, CellPlace& last);
    /// A text value of the sheet, charged to the budget before it is copied.
    [[nodiscard]] CellValue textValue(const std::string& text, std::string_view sheet) const;
    [[nodiscard]] CellValue cellValue(const CellContent& cell, const CellAttributes& attributes,
                                      std::string_view sheet) const;
    [[nodiscard]] CellValue numberValue(const CellAttributes& attributes, std::string_view text,
                                        std::string_view sheet) const;
    [[nodiscard]] const CellStyle* cellStyle(const CellAttributes& attributes) const;

    /// The number of a row: its "r", or the row after the last one when it has none.
    [[nodiscard]] static std::int64_t getRowNumber(std::optional<std::string_view> number,
                                                   std::int64_t last, std::string_view sheet);
    [[nodiscard]] static std::int64_t getCellNumber(std::string_view cellId,
                                                    std::string_view sheet);
};

std::optional<std::string> XlsxDecoder::findWorkbookPart(core::ZipArchive& archive) {
    if (archive.contains(kWorkbookPart)) {
        return std::string(kWorkbookPart);
    }
    // A package may keep its workbook anywhere; its relationships say where.
    const auto relations = archive.read(kPackageRelationsPart);
    if (!relations) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    RelationshipsReader reader([&](std::optional<std::string_view> type,
                                   std::optional<std::string_view> target,
                                   std::optional<std::string_view>) {
        if (!found && type && target && relationshipKind(*type) == "officeDocument") {
            if (auto part = resolvePart("", *target); archive.contains(part)) {
                found = std::move(part);
            }
        }
    });
    try {
        core::readXmlText(*relations, reader, &xlsxNamespaces());
        return found;
    } catch (const core::XmlDoctypeError&) {
        throw core::doctypeInPart("part " + quoted(kPackageRelationsPart));
    } catch (const core::Error&) {
        // Package relationships that cannot be read name no workbook.
    }
    return std::nullopt;
}

XlsxDecoder::XlsxDecoder(core::ZipArchive archive, const DecoderLimits& limits,
                         core::MemoryBudget* budget, RowSink& sink)
    : DecoderFrame(std::move(archive), limits, budget, sink),
      state_(std::make_unique<State>(*this)) {
    state_->workbookPart = findWorkbookPart(this->archive()).value_or(std::string(kWorkbookPart));
    state_->workbookFolder = folderOf(state_->workbookPart);
    // The main document is read first: a package whose main document is no workbook (a word
    // processing document or a presentation named .xlsx) is no spreadsheet at all.
    WorkbookReader workbook(this->budget(), "part " + quoted(state_->workbookPart));
    if (core::readXmlPart(this->archive(), state_->workbookPart, workbook, this->budget(),
                          &xlsxNamespaces())) {
        if (workbook.root && !isWorkbookElement(*workbook.root)) {
            throw core::UnsupportedError("Spreadsheet format unsupported");
        }
        state_->date1904 = workbook.date1904 == "1" || workbook.date1904 == "true";
        state_->workbookSheets = std::move(workbook.sheets);
    }
    state_->parseRelations();
    state_->readStyles();
    state_->parseSharedStrings();
    state_->parseContent();
}

XlsxDecoder::~XlsxDecoder() = default;

void XlsxDecoder::State::parseRelations() {
    const std::string relationsPart = relationsPartOf(workbookPart);
    const std::string place = "part " + quoted(relationsPart);
    core::MemoryBudget& budget = decoder.budget();
    RelationshipsReader reader([&](std::optional<std::string_view> type,
                                   std::optional<std::string_view> target,
                                   std::optional<std::string_view> id) {
        const auto kind = type ? relationshipKind(*type) : std::nullopt;
        if (kind == "styles") {
            stylesTarget = target;
        } else if (kind == "sharedStrings") {
            sharedStringsTarget = target;
        } else if (kind == "worksheet") {
            if (!id || !target) {
                throw core::XmlError("worksheet relationship without Id or Target in " +
                                     quoted(relationsPart));
            }
            // An entry of the map: its two texts and a node of some hundred bytes.
            budget.charge(id->size() + target->size() + cost::kMapEntryBytes, place);
            worksheetTargets.insert_or_assign(std::string(*id), std::string(*target));
        } else if (kind && isSheetWithoutCells(*kind) && id) {
            budget.charge(id->size() + cost::kMapEntryBytes, place);
            sheetsWithoutCells.emplace(*id);
        }
    });
    (void)core::readXmlPart(decoder.archive(), relationsPart, reader, budget, &xlsxNamespaces());
}

void XlsxDecoder::State::readStyles() {
    // Without a styles part (or without its entry) the reader's tables are those of no part.
    const std::string name = stylesTarget ? resolvePart(workbookFolder, *stylesTarget) : "";
    detail::XlsxStylesReader reader(decoder.budget(), "part " + quoted(name));
    if (stylesTarget) {
        (void)core::readXmlPart(decoder.archive(), name, reader, decoder.budget(),
                                &xlsxNamespaces());
    }
    styles = reader.finish();
}

/// Reads the shared strings part from its events, the one place of its rules: every "si"
/// anywhere gives one text, the text children (CDATA sections among them) of every "t" anywhere
/// inside it, the runs of a rich text joined in the order they begin, each with CR LF made LF,
/// then the escapes decoded. The runs inside a phonetic run ("rPh") of the item are left out:
/// that is the reading guide an office program shows above the text, not part of it.
///
/// No writer nests items or runs in each other, and while none does, each run's text goes
/// straight into its item. A nested one switches the reader to holding every run of the
/// outermost item apart until that item ends: an item inside another is a text of its own and
/// its runs belong to the outer item as well, a run inside another comes after it, and the
/// texts keep the order their items begin in.
class XlsxDecoder::State::SharedStringsReader final : public core::XmlEvents {
public:
    SharedStringsReader(std::vector<std::string>& texts, core::MemoryBudget& budget,
                        std::string place)
        : texts_(texts), budget_(budget), place_(std::move(place)) {}

    void startElement(std::string_view name, const core::XmlAttributes&) override {
        ++depth_;
        if (!items_.empty()) {
            startNested(name);
        } else if (name == "si") {
            if (siDepth_ != 0) {
                holdRuns();
                startNested(name);
            } else {
                siDepth_ = depth_;
                item_.clear();
            }
        } else if (name == "rPh" && siDepth_ != 0 && rPhDepth_ == 0) {
            rPhDepth_ = depth_;
        } else if (name == "t" && siDepth_ != 0) {
            if (tDepth_ != 0) {
                holdRuns();
                startNested(name);
            } else if (rPhDepth_ == 0) {
                tDepth_ = depth_;
            }
        }
    }
    void endElement() override {
        if (!items_.empty()) {
            endNested();
        } else if (depth_ == tDepth_) {
            tDepth_ = 0;
        } else if (depth_ == rPhDepth_) {
            rPhDepth_ = 0;
        } else if (depth_ == siDepth_) {
            siDepth_ = 0;
            // Twenty million empty items are twenty million texts.
            budget_.charge(cost::kSharedStringBytes, place_);
            texts_.push_back(detail::decodeEscapes(std::move(item_)));
            item_.clear();
        }
        --depth_;
    }
    void text(std::string_view value) override {
        if (!items_.empty()) {
            if (!openRuns_.empty() && runs_[openRuns_.back()].depth == depth_) {
                budget_.charge(value.size(), place_);
                appendNormalizedNewLine(runs_[openRuns_.back()].text, value);
            }
        } else if (tDepth_ != 0 && depth_ == tDepth_) {
            budget_.charge(value.size(), place_);
            appendNormalizedNewLine(item_, value);
        }
    }
    void otherNode(core::XmlNodeKind kind, std::string_view value) override {
        if (kind == core::XmlNodeKind::CData) {
            text(value);
        }
    }

private:
    /// An item open while runs are held: where it opened, its place in the texts and its first
    /// run.
    struct HeldItem {
        std::size_t depth;
        std::size_t text;
        std::size_t firstRun;
    };
    /// A run held: where it opened, the deepest phonetic run around it then (0 for none) and
    /// its text.
    struct HeldRun {
        std::size_t depth;
        std::size_t phonetic;
        std::string text;
    };

    /// Takes the item being read and what is open in it over into the held runs: what it has
    /// read so far is its first run.
    void holdRuns() {
        budget_.charge(sizeof(HeldItem) + sizeof(HeldRun) + 2 * sizeof(std::size_t), place_);
        items_.push_back({siDepth_, reserveText(), 0});
        runs_.push_back({tDepth_, 0, std::move(item_)});
        item_.clear();
        if (tDepth_ != 0) {
            openRuns_.push_back(0);
        }
        if (rPhDepth_ != 0) {
            phonetic_.push_back(rPhDepth_);
        }
        siDepth_ = 0;
        tDepth_ = 0;
        rPhDepth_ = 0;
    }

    /// A place in the texts for an item, kept in the order the items begin.
    std::size_t reserveText() {
        budget_.charge(2 * sizeof(std::string), place_);
        texts_.emplace_back();
        return texts_.size() - 1;
    }

    void startNested(std::string_view name) {
        if (name == "si") {
            budget_.charge(sizeof(HeldItem), place_);
            items_.push_back({depth_, reserveText(), runs_.size()});
        } else if (name == "rPh") {
            budget_.charge(sizeof(std::size_t), place_);
            phonetic_.push_back(depth_);
        } else if (name == "t") {
            budget_.charge(sizeof(HeldRun) + sizeof(std::size_t), place_);
            runs_.push_back({depth_, phonetic_.empty() ? 0 : phonetic_.back(), {}});
            openRuns_.push_back(runs_.size() - 1);
        }
    }

    void endNested() {
        if (!openRuns_.empty() && runs_[openRuns_.back()].depth == depth_) {
            openRuns_.pop_back();
        } else if (!phonetic_.empty() && phonetic_.back() == depth_) {
            phonetic_.pop_back();
        } else if (items_.back().depth == depth_) {
            const HeldItem item = items_.back();
            items_.pop_back();
            // The runs inside the item that no phonetic run inside it holds.
            std::string text;
            for (std::size_t run = item.firstRun; run < runs_.size(); ++run) {
                if (runs_[run].phonetic < item.depth) {
                    budget_.charge(runs_[run].text.size(), place_);
                    text += runs_[run].text;
                }
            }
            texts_[item.text] = detail::decodeEscapes(std::move(text));
            if (items_.empty()) {
                runs_.clear();
                openRuns_.clear();
                phonetic_.clear();
            }
        }
    }

    std::vector<std::string>& texts_;
    core::MemoryBudget& budget_;
    std::string place_;
    std::size_t depth_ = 0;
    // The item being read while nothing nests: its text so far and where it, its phonetic run
    // and its run opened (0 for none).
    std::string item_;
    std::size_t siDepth_ = 0;
    std::size_t rPhDepth_ = 0;
    std::size_t tDepth_ = 0;
    // Once something nests, until the outermost item ends: the open items, every run begun
    // inside the outermost, the open runs and the open phonetic runs.
    std::vector<HeldItem> items_;
    std::vector<HeldRun> runs_;
    std::vector<std::size_t> openRuns_;
    std::vector<std::size_t> phonetic_;
};

void XlsxDecoder::State::parseSharedStrings() {
    if (!sharedStringsTarget) {
        return;
    }
    const std::string part = resolvePart(workbookFolder, *sharedStringsTarget);
    SharedStringsReader reader(sharedStrings, decoder.budget(), "part " + quoted(part));
    core::readXmlPart(decoder.archive(), part, reader, decoder.budget(), &xlsxNamespaces());
}

void XlsxDecoder::State::parseContent() {
    // A missing part reads as no bytes, which the parser refuses like an empty one.
    if (!workbookSheets) {
        WorkbookReader empty(decoder.budget(), "part " + quoted(workbookPart));
        core::readXmlText("", empty);
        return;
    }
    // Hidden sheets are decoded like the others.
    for (const WorkbookSheet& sheet : *workbookSheets) {
        parseTable(sheet);
    }
}

void XlsxDecoder::State::parseTable(const WorkbookSheet& sheet) {
    const auto& nameAttribute = sheet.name;
    if (!nameAttribute) {
        throw core::XmlError("sheet without name in " + quoted(workbookPart));
    }
    const std::string name(detail::trimmed(*nameAttribute));
    const auto& id = sheet.id;
    if (!id) {
        throw core::XmlError("sheet " + quoted(name) + " has no relationship id");
    }
    // An empty id is a placeholder an office program leaves for a sheet without a part (a very
    // hidden one): like a chart sheet, it gives no table.
    if (id->empty()) {
        return;
    }
    const auto target = worksheetTargets.find(*id);
    if (target == worksheetTargets.end()) {
        if (sheetsWithoutCells.contains(*id)) {
            return;
        }
        throw core::XmlError("sheet " + quoted(name) + " has no worksheet relationship " +
                             quoted(*id));
    }
    SpreadsheetTable& table = decoder.mutableTables().set(name, SpreadsheetTable{});
    const auto path = resolvePart(workbookFolder, target->second);
    // Each sheet parses and walks its part anew, so a part named by thousands of sheets would be
    // read thousands of times; office programs give every sheet a part of its own.
    if (++partUses[path] > kMaxSheetsPerPart) {
        throw core::LimitError("worksheet part " + quoted(path) + " is named by more than " +
                               std::to_string(kMaxSheetsPerPart) + " sheets");
    }
    // The part is read as it inflates, row by row: only the table grows, never a copy of the
    // part or a tree of it.
    class Reader final : public core::XmlEvents {
    public:
        Reader(State& state, SpreadsheetTable& table, std::string_view sheet)
            : state_(state), table_(table), sheet_(sheet) {}

        bool sawSheetData = false;

        void startElement(std::string_view name, const core::XmlAttributes& attributes) override {
            const std::size_t depth = depth_++;
            if (cellDepth_ != 0) {
                inCell(name, depth);
            } else if (depth == 0) {
                inWorksheet_ = name == "worksheet";
            } else if (depth == 1) {
                // Only the first "sheetData" of the worksheet holds the rows.
                inSheetData_ = inWorksheet_ && !sawSheetData && name == "sheetData";
                sawSheetData = sawSheetData || inSheetData_;
            } else if (depth == 2 && inSheetData_ && isName(name, "row")) {
                inRow_ = true;
                row_ = RowBuilder{};
                row_.number = getRowNumber(attributes.find("r"), lastRow_, sheet_);
                lastRow_ = row_.number;
                lastCell_.startRow(row_.number);
                row_.values.reserve(static_cast<std::size_t>(table_.maxCols));
                row_.styles.reserve(static_cast<std::size_t>(table_.maxCols));
            } else if (depth == 3 && inRow_ && isName(name, "c")) {
                cellDepth_ = depth_;
                cell_.start(attributes);
            }
        }
        void endElement() override {
            const std::size_t depth = --depth_;
            if (cellDepth_ != 0) {
                if (depth == vDepth_) {
                    vDepth_ = 0;
                }
                if (depth == tDepth_) {
                    tDepth_ = 0;
                }
                if (depth == rPhDepth_) {
                    rPhDepth_ = 0;
                }
                if (depth + 1 == cellDepth_) {
                    cellDepth_ = 0;
                    state_.parseCell(cell_, table_, sheet_, row_, lastCell_);
                }
            } else if (depth == 2 && inRow_) {
                inRow_ = false;
                state_.parseRow(row_, table_, sheet_);
            } else if (depth == 1) {
                inSheetData_ = false;
            }
        }
        void text(std::string_view value) override {
            if (cellDepth_ == 0) {
                return;
            }
            if (depth_ == cellDepth_) {
                cell_.hasChildNodes = true;
            }
            if (vDepth_ != 0 && depth_ == vDepth_ + 1) {
                appendNormalizedNewLine(cell_.v, value);
            }
            if (tDepth_ != 0 && depth_ == tDepth_ + 1) {
                appendNormalizedNewLine(cell_.t, value);
            }
        }
        void otherNode(core::XmlNodeKind kind, std::string_view value) override {
            // A CDATA section is character data like any other text.
            if (kind == core::XmlNodeKind::CData) {
                text(value);
            } else if (cellDepth_ != 0 && depth_ == cellDepth_) {
                cell_.hasChildNodes = true;
            }
        }

    private:
        /// An element inside the cell, which opens at depth.
        void inCell(std::string_view name, std::size_t depth) {
            if (depth == cellDepth_) {
                cell_.hasChildNodes = true;
                cell_.hasF = cell_.hasF || isName(name, "f");
                if (!cell_.hasV && isName(name, "v")) {
                    cell_.hasV = true;
                    vDepth_ = depth;
                }
            }
            // The runs of an inline rich text are joined, as those of a shared string are;
            // a phonetic run is the reading guide shown above the text, not part of it.
            if (isName(name, "rPh") && rPhDepth_ == 0) {
                rPhDepth_ = depth;
            } else if (isName(name, "t") && tDepth_ == 0 && rPhDepth_ == 0) {
                cell_.hasT = true;
                tDepth_ = depth;
            }
        }

        State& state_;
        SpreadsheetTable& table_;
        std::string_view sheet_;
        /// Elements open at the moment.
        std::size_t depth_ = 0;
        bool inWorksheet_ = false;
        bool inSheetData_ = false;
        bool inRow_ = false;
        /// The number of the last row element, and where the last cell of its row stood.
        std::int64_t lastRow_ = 0;
        CellPlace lastCell_;
        RowBuilder row_;
        /// Depth of the children of the open cell, or 0 outside a cell.
        std::size_t cellDepth_ = 0;
        CellContent cell_;
        /// Depth of the first "v" child, of a "t" descendant and of a phonetic run while they
        /// are open.
        std::size_t vDepth_ = 0;
        std::size_t tDepth_ = 0;
        std::size_t rPhDepth_ = 0;
    };

    Reader reader(*this, table, name);
    const bool found =
        core::readXmlPart(decoder.archive(), path, reader, decoder.budget(), &xlsxNamespaces());
    if (!found) {
        throw core::XmlError("worksheet part " + quoted(path) + " of sheet " + quoted(name) +
                             " is missing");
    }
    if (!reader.sawSheetData) {
        throw core::XmlError("worksheet part " + quoted(path) + " has no worksheet/sheetData");
    }
    decoder.normalizeTable(table, name);
}

void XlsxDecoder::State::parseRow(RowBuilder& builder, SpreadsheetTable& table,
                                  std::string_view sheet) {
    const std::int64_t number = builder.number;
    if (number > kMaxRows) {
        throw core::LimitError("row " + std::to_string(number) + " of sheet " + quoted(sheet) +
                               " lies beyond the last row " + std::to_string(kMaxRows));
    }
    if (isNotEmptyRow(builder.values)) {
        // A filled row lands at its number; the rows it skips stay empty. An empty row element
        // adds one row wherever it stands.
        const std::uint64_t rows = decoder.rowCount(table);
        const auto landing = std::max<std::uint64_t>(
            rows + 1, static_cast<std::uint64_t>(std::max<std::int64_t>(number, 0)));
        const auto columns = static_cast<std::uint64_t>(table.maxCols);
        decoder.checkSheetSize(sheet, landing, columns);
        decoder.padRows(table, landing - 1, sheet);
        decoder.chargeRows(sheet, 1);
        decoder.appendRow(table, std::move(builder.values), std::move(builder.styles), sheet);
    } else {
        decoder.chargeRows(sheet, 1);
        decoder.appendRow(table, {}, {}, sheet);
    }
}

void XlsxDecoder::State::parseCell(const CellContent& cell, SpreadsheetTable& table,
                                   std::string_view sheet, RowBuilder& row, CellPlace& last) {
    CellAttributes attributes = cell.attributes();
    // A cell without reference stands after the cell before it, as one with the reference
    // expected there does.
    std::string implicitReference;
    std::int64_t column = last.column() + 1;
    const bool expected = !attributes.reference || *attributes.reference == last.next();
    if (!attributes.reference) {
        implicitReference = last.next();
        attributes.reference = implicitReference;
    } else if (!expected) {
        column = getCellNumber(*attributes.reference, sheet);
    }
    const std::string_view reference = *attributes.reference;
    if (column <= last.column()) {
        throw core::XmlError("cell " + quoted(reference) + " of sheet " + quoted(sheet) +
                             " is not after the cell " + quoted(last.reference()) + " before it");
    }
    if (column > kMaxColumns) {
        throw beyondLastColumn(sheet, reference);
    }
    last.place(column, reference, expected);
    if (!cell.hasChildNodes || !holdsValue(cell, attributes.type)) {
        return;
    }
    CellValue value = cellValue(cell, attributes, sheet);
    const CellStyle* style = cellStyle(attributes);
    const auto position = static_cast<std::size_t>(column - 1);
    const std::uint64_t columns =
        std::max<std::uint64_t>(static_cast<std::uint64_t>(table.maxCols), position + 1);
    if (columns > row.checkedColumns) {
        decoder.checkSheetSize(sheet, decoder.rowCount(table) + 1, columns);
        row.checkedColumns = columns;
    }
    decoder.chargeCells(sheet, position + 1 - std::min(position, row.values.size()));
    row.values.resize(position);
    row.styles.resize(position, nullptr);
    row.values.push_back(std::move(value));
    row.styles.push_back(style);
    countFilledColumn(table, row.values, row.values.back());
}

CellValue XlsxDecoder::State::textValue(const std::string& text, std::string_view sheet) const {
    // Every cell holds its own copy of a shared string, so a long one used by many cells
    // costs its length for each of them.
    decoder.chargeText(sheet, text.size());
    std::string copy(text);
    return CellValue(std::move(copy));
}

CellValue XlsxDecoder::State::cellValue(const CellContent& cell, const CellAttributes& attributes,
                                        std::string_view sheet) const {
    const std::string_view cellId = *attributes.reference;
    const auto& type = attributes.type;
    if (type == "inlineStr") {
        if (!cell.hasT) {
            throw cellWithout("t", sheet, cellId);
        }
        return textValue(detail::decodeEscapes(cell.t), sheet);
    }
    if (!cell.hasV) {
        throw cellWithout("v", sheet, cellId);
    }
    const std::string& text = cell.v;
    if (type == "s") {
        const std::int64_t index = core::parseInteger(text);
        if (index < 0 || static_cast<std::uint64_t>(index) >= sharedStrings.size()) {
            throw core::RangeError("shared string index " + std::to_string(index) + " of cell " +
                                   quoted(cellId) + " in sheet " + quoted(sheet) +
                                   " is outside the " + std::to_string(sharedStrings.size()) +
                                   " shared strings");
        }
        return textValue(sharedStrings[static_cast<std::size_t>(index)], sheet);
    }
    if (type == "b") {
        return text == "1";
    }
    if (type == "e") {
        return textValue(text, sheet);
    }
    if (type == "str") {
        return textValue(detail::decodeEscapes(text), sheet);
    }
    if (type == "d") {
        try {
            return detail::isoDateValueText(text);
        } catch (const core::FormatError& error) {
            throw core::FormatError("cell " + quoted(cellId) + " of sheet " + quoted(sheet) + ": " +
                                    error.what());
        }
    }
    return numberValue(attributes, text, sheet);
}

CellValue XlsxDecoder::State::numberValue(const CellAttributes& attributes, std::string_view text,
                                          std::string_view sheet) const {
    const std::string_view cellId = *attributes.reference;
    const auto& styleAttribute = attributes.style;
    // Without cell formats (no styles part, or one without cellXfs) no cell has a number
    // format, whatever its "s" says.
    if (!styleAttribute || !styles.hasCellFormats) {
        return detail::numberValue(text);
    }
    const std::int64_t index = core::parseInteger(*styleAttribute);
    const auto& formatIds = styles.xfNumberFormatIds;
    if (index < 0 || static_cast<std::uint64_t>(index) >= formatIds.size()) {
        throw core::RangeError("style index " + std::to_string(index) + " of cell " +
                               quoted(cellId) + " in sheet " + quoted(sheet) + " is outside the " +
                               std::to_string(formatIds.size()) + " cell formats");
    }
    CellValue value = detail::formattedValue(text, formatIds[static_cast<std::size_t>(index)],
                                             styles.customNumberFormats, date1904);
    // A formatted text (a date, a number with its leading zeros) is bounded, but counts as text.
    if (const auto* formatted = std::get_if<std::string>(&value)) {
        decoder.chargeText(sheet, formatted->size());
    }
    return value;
}

const CellStyle* XlsxDecoder::State::cellStyle(const CellAttributes& attributes) const {
    const auto& styleAttribute = attributes.style;
    const std::int64_t index = styleAttribute ? core::parseInteger(*styleAttribute) : -1;
    if (index < 0) {
        return &defaultCellStyle();
    }
    if (static_cast<std::uint64_t>(index) < styles.cellStyles.size()) {
        return &styles.cellStyles[static_cast<std::size_t>(index)];
    }
    // A format the styles part does not colour (or a workbook without cell styles) keeps the
    // style row aligned with the value row; an entry without style reads like the default.
    return nullptr;
}

std::int64_t XlsxDecoder::State::getRowNumber(std::optional<std::string_view> number,
                                              std::int64_t last, std::string_view sheet) {
    if (!number) {
        return last + 1;
    }
    const std::int64_t row = core::parseInteger(*number);
    // Rows come in ascending order; any other order would put values in the wrong rows.
    if (row < 1 || row <= last) {
        throw core::XmlError(
            "row " + quoted(*number) + " of sheet " + quoted(sheet) +
            (last == 0 ? std::string(" is no row number")
                       : " is not after the row " + quoted(std::to_string(last)) + " before it"));
    }
    return row;
}

std::int64_t XlsxDecoder::State::getCellNumber(std::string_view cellId, std::string_view sheet) {
    const std::int64_t column = cellCoordsFromCellId(cellId).first;
    if (column > kMaxColumns) {
        throw beyondLastColumn(sheet, cellId);
    }
    return column;
}

}  // namespace zarnik::spreadsheet
