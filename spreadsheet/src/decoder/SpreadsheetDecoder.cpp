#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/core/XmlEvents.h"
#include "zarnik/core/ZipArchive.h"
#include "zarnik/spreadsheet/decoder/DecoderFrame.h"
#include "zarnik/spreadsheet/decoder/OdsDecoder.h"
#include "zarnik/spreadsheet/decoder/RowSink.h"
#include "zarnik/spreadsheet/decoder/XlsxDecoder.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnik::spreadsheet {

namespace {

/// MIME type by format name. Only the "ods" entry takes part in format detection.
const core::TextMap<std::string>& spreasheetExtensionMap() {
    static const core::TextMap<std::string> map = [] {
        core::TextMap<std::string> types;
        types.set("ods", "application/vnd.oasis.opendocument.spreadsheet");
        types.set("xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        return types;
    }();
    return map;
}

constexpr std::string_view kPasswordProtected =
    "the file is password-protected (encrypted); save it without a password";

/// Refuses a file in the compound-file container of older office programs, which is no ZIP:
/// an encrypted workbook (whose package is kept encrypted inside such a container) or an old
/// binary Excel workbook, each with a message that tells how to make it readable.
void refuseCompoundFile(std::string_view bytes) {
    using namespace std::string_view_literals;
    constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv;
    if (!bytes.starts_with(kCompoundFileSignature)) {
        return;
    }
    // The stream names of the container's directory are UTF-16LE.
    constexpr std::string_view kEncryptionInfo =
        "E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0"sv;
    if (bytes.find(kEncryptionInfo) != std::string_view::npos) {
        throw core::UnsupportedError(std::string(kPasswordProtected));
    }
    throw core::UnsupportedError("this is an Excel 97-2003 (.xls) file; save it as .xlsx");
}

/// A file entry of an OpenDocument manifest: its path and media type, and whether it has an
/// encryption-data child.
struct ManifestEntry {
    std::optional<std::string> fullPath;
    std::optional<std::string> mediaType;
    bool encrypted = false;
};

/// Whether an OpenDocument package's manifest has a file entry (anywhere) for which test holds.
/// A manifest that is missing or cannot be read says nothing.
template <class Test>
bool manifestHasEntry(core::ZipArchive& archive, const Test& test) {
    const auto manifest = archive.read("META-INF/manifest.xml");
    if (!manifest) {
        return false;
    }
    static const core::XmlNamespaces namespaces{
        {"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0", "manifest"}};
    class Reader final : public core::XmlEvents {
    public:
        explicit Reader(const Test& test) : test_(test) {}
        bool found = false;

        void startElement(std::string_view name, const core::XmlAttributes& attributes) override {
            ++depth_;
            if (!open_.empty() && open_.back().first + 1 == depth_ &&
                name == "manifest:encryption-data") {
                open_.back().second.encrypted = true;
            }
            if (name == "manifest:file-entry") {
                const auto text = [&](std::string_view attribute) {
                    const auto value = attributes.find(attribute);
                    return value ? std::optional<std::string>(*value) : std::nullopt;
                };
                open_.push_back(
                    {depth_, {text("manifest:full-path"), text("manifest:media-type"), false}});
            }
        }
        void endElement() override {
            if (!open_.empty() && open_.back().first == depth_) {
                found = found || test_(open_.back().second);
                open_.pop_back();
            }
            --depth_;
        }
        void text(std::string_view) override {}
        void otherNode(core::XmlNodeKind, std::string_view) override {}

    private:
        const Test& test_;
        std::size_t depth_ = 0;
        std::vector<std::pair<std::size_t, ManifestEntry>> open_;
    } reader(test);
    try {
        core::readXmlText(*manifest, reader, &namespaces);
        return reader.found;
    } catch (const core::XmlDoctypeError&) {
        throw core::doctypeInPart("part " + core::quoted("META-INF/manifest.xml"));
    } catch (const core::Error&) {
        // A manifest that cannot be read says nothing; the content decides.
    }
    return false;
}

/// An OpenDocument package whose manifest says its content is encrypted.
bool hasEncryptedContent(core::ZipArchive& archive) {
    return manifestHasEntry(archive, [](const ManifestEntry& entry) {
        return entry.fullPath == "content.xml" && entry.encrypted;
    });
}

/// A package without "mimetype" whose manifest gives the package root the spreadsheet type.
bool manifestSaysSpreadsheet(core::ZipArchive& archive) {
    const std::string& type = *spreasheetExtensionMap().find(std::string_view("ods"));
    return manifestHasEntry(archive, [&](const ManifestEntry& entry) {
        return entry.fullPath == "/" && entry.mediaType == type;
    });
}

/// "ods", "xlsx", or nothing when the archive is no workbook this system reads.
std::optional<std::string_view> detectFormat(core::ZipArchive& archive) {
    // A "mimetype" entry decides alone: compared exactly, without trimming.
    // A mimetype longer than any type name is no ods, and is not inflated to find that out.
    constexpr std::uint64_t kLongestMimetype = 256;
    if (archive.declaredSize("mimetype") > kLongestMimetype) {
        return std::nullopt;
    }
    if (const std::optional<std::string_view> mimetype = archive.read("mimetype")) {
        core::Utf8::validate(*mimetype);
        if (*mimetype == *spreasheetExtensionMap().find(std::string_view("ods"))) {
            return "ods";
        }
        return std::nullopt;
    }
    // Without "mimetype" the manifest tells an OpenDocument spreadsheet, as office programs read
    // it.
    if (manifestSaysSpreadsheet(archive)) {
        return "ods";
    }
    if (XlsxDecoder::findWorkbookPart(archive)) {
        return "xlsx";
    }
    return std::nullopt;
}

std::unique_ptr<SpreadsheetDecoder> newSpreadsheetDecoder(core::ZipArchive archive,
                                                          const DecoderLimits& limits,
                                                          core::MemoryBudget* budget,
                                                          RowSink& sink) {
    const std::optional<std::string_view> format = detectFormat(archive);
    if (format == "ods" && hasEncryptedContent(archive)) {
        throw core::UnsupportedError(std::string(kPasswordProtected));
    }
    if (format == "ods") {
        return std::make_unique<OdsDecoder>(std::move(archive), limits, budget, sink);
    }
    if (format == "xlsx") {
        return std::make_unique<XlsxDecoder>(std::move(archive), limits, budget, sink);
    }
    throw core::UnsupportedError("Spreadsheet format unsupported");
}

/// The largest sheet a spreadsheet program makes; no real file expands beyond it.
constexpr std::uint64_t kMaxSheetRows = 1'048'576;
constexpr std::uint64_t kMaxSheetColumns = 16'384;

core::LimitError tableTooLarge(std::string_view name, std::uint64_t rows, std::uint64_t columns,
                               std::string_view bound) {
    return core::LimitError("sheet " + core::quoted(name) + " is too large: " +
                            std::to_string(rows) + " rows x " + std::to_string(columns) +
                            " columns exceeds " + std::string(bound));
}

std::uint64_t count(std::int64_t counter) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(counter, 0));
}

/// rows x columns, or the largest count for a product that does not fit.
std::uint64_t cellCount(std::uint64_t rows, std::uint64_t columns) {
    if (columns != 0 && rows > std::numeric_limits<std::uint64_t>::max() / columns) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return rows * columns;
}

}  // namespace

std::unique_ptr<SpreadsheetDecoder> SpreadsheetDecoder::decodeBytes(std::string bytes,
                                                                    const DecoderLimits& limits) {
    refuseCompoundFile(bytes);
    TableSink tables;
    return newSpreadsheetDecoder(core::ZipArchive::open(std::move(bytes), limits.zip), limits,
                                 nullptr, tables);
}

std::unique_ptr<SpreadsheetDecoder> SpreadsheetDecoder::decodeBytes(std::string bytes,
                                                                    const DecoderLimits& limits,
                                                                    core::MemoryBudget& budget) {
    refuseCompoundFile(bytes);
    TableSink tables;
    return newSpreadsheetDecoder(core::ZipArchive::open(std::move(bytes), limits.zip, &budget),
                                 limits, &budget, tables);
}

core::TextMap<Sheet> SpreadsheetDecoder::decodeSheets(std::string bytes,
                                                      const DecoderLimits& limits,
                                                      core::MemoryBudget& budget,
                                                      const ReadProgress& progress) {
    refuseCompoundFile(bytes);
    const std::uint64_t total = bytes.size();
    core::TextMap<Sheet> sheets;
    core::ZipArchive archive = core::ZipArchive::open(std::move(bytes), limits.zip, &budget);
    if (progress) {
        progress(0, total);
        archive.setProgress(
            [&progress, total](std::uint64_t consumed) { progress(consumed, total); });
    }
    SheetSink sink(sheets);
    newSpreadsheetDecoder(std::move(archive), limits, &budget, sink);
    return sheets;
}

SpreadsheetDecoder::~SpreadsheetDecoder() = default;

DecoderFrame::DecoderFrame(core::ZipArchive archive, const DecoderLimits& limits,
                           core::MemoryBudget* budget, RowSink& sink)
    : ownBudget_(limits.newBudget()),
      budget_(budget != nullptr ? budget : &ownBudget_),
      archive_(std::make_unique<core::ZipArchive>(std::move(archive))),
      sink_(&sink),
      limits_(limits) {
    archive_->setBudget(budget_);
}

DecoderFrame::~DecoderFrame() = default;

bool DecoderFrame::isEmptyRow(const ValueRow& row) noexcept {
    return std::all_of(row.begin(), row.end(), [](const CellValue& value) {
        return std::holds_alternative<std::monostate>(value);
    });
}

void DecoderFrame::open(SpreadsheetTable& table, std::string_view name) {
    if (open_ != &table) {
        sink_->beginTable(table, name, budget());
        open_ = &table;
    }
}

std::uint64_t DecoderFrame::rowCount(const SpreadsheetTable& table) const noexcept {
    // A table not begun in the sink holds what it was given: rows only from a table sink.
    return open_ == &table ? sink_->rowCount() : table.rows.size();
}

void DecoderFrame::padRows(SpreadsheetTable& table, std::uint64_t count, std::string_view name) {
    open(table, name);
    sink_->padRows(count);
}

void DecoderFrame::appendRow(SpreadsheetTable& table, ValueRow values, CellStyleRow styles,
                             std::string_view name, std::uint64_t copies) {
    const bool filled = isNotEmptyRow(values);
    open(table, name);
    const std::uint64_t text = std::exchange(rowText_, 0);
    sink_->addRow(std::move(values), std::move(styles), std::max<std::uint64_t>(copies, 1), text);
    if (filled) {
        table.maxRows = std::max(table.maxRows, static_cast<std::int64_t>(sink_->rowCount()));
    }
}

void DecoderFrame::countFilledColumn(SpreadsheetTable& table, const ValueRow& row,
                                           const CellValue& value) noexcept {
    if (!std::holds_alternative<std::monostate>(value)) {
        table.maxCols = std::max(table.maxCols, static_cast<std::int64_t>(row.size()));
    }
}

void DecoderFrame::normalizeTable(SpreadsheetTable& table, std::string_view name) {
    const std::uint64_t rows = count(table.maxRows);
    const std::uint64_t columns = count(table.maxCols);
    checkCellLimit(name, rows, columns);
    // Trailing empty rows and columns go; empty rows between filled ones stay as empty rows.
    open(table, name);
    sink_->endTable(static_cast<std::size_t>(rows), static_cast<std::size_t>(columns));
    open_ = nullptr;
    // A text charged for no row appended stays charged: it is not the next table's.
    rowText_ = 0;
    workbookCells_ += cellCount(rows, std::max<std::uint64_t>(columns, 1));
}

void DecoderFrame::clearTables() noexcept {
    mutableTables().clear();
    sink_->clear();
    open_ = nullptr;
    rowText_ = 0;
    workbookCells_ = 0;
}

void DecoderFrame::checkSheetSize(std::string_view name, std::uint64_t rows,
                                        std::uint64_t columns) const {
    if (rows > kMaxSheetRows || columns > kMaxSheetColumns) {
        throw tableTooLarge(name, rows, columns,
                            std::to_string(kMaxSheetRows) + " rows x " +
                                std::to_string(kMaxSheetColumns) + " columns");
    }
    checkCellLimit(name, rows, columns);
}

void DecoderFrame::checkCellLimit(std::string_view name, std::uint64_t rows,
                                        std::uint64_t columns) const {
    const std::uint64_t limit = limits_.maxCells;
    if (cellCount(rows, columns) > limit) {
        throw tableTooLarge(name, rows, columns,
                            "the limit of " + std::to_string(limit) + " cells");
    }
    // The same few bytes can stand for many sheets (sheets sharing a worksheet part, nested
    // tables), so the whole workbook shares the limit. A row costs at least one cell even when
    // it holds none.
    if (workbookCells_ + cellCount(rows, std::max<std::uint64_t>(columns, 1)) > limit) {
        throw tableTooLarge(name, rows, columns,
                            "what the workbook may hold: " + std::to_string(limit) +
                                " cells in all");
    }
}

void DecoderFrame::chargeAt(std::string_view name, std::uint64_t count, std::uint64_t unitBytes) {
    // Charged for every cell: the sheet's place is needed only for a refusal.
    if (count <= budget().remaining() / unitBytes) {
        budget().charge(count * unitBytes, std::string_view());
    } else {
        budget().charge(count, unitBytes, sheetPlace(name));
    }
}

void DecoderFrame::chargeCells(std::string_view name, std::uint64_t count) {
    if (count != 0) {
        chargeAt(name, count, kCellBytes);
    }
}

void DecoderFrame::chargeRows(std::string_view name, std::uint64_t count) {
    if (count != 0) {
        chargeAt(name, count, kRowBytes);
    }
}

void DecoderFrame::chargeText(std::string_view name, std::uint64_t bytes, std::uint64_t copies) {
    if (bytes != 0 && copies != 0) {
        chargeAt(name, copies, bytes);
        // Charged, so the product is within the limit.
        rowText_ += copies * bytes;
    }
}

void DecoderFrame::chargeHeldText(std::string_view name, std::uint64_t bytes) {
    if (bytes != 0) {
        chargeAt(name, 1, bytes);
    }
}

std::string DecoderFrame::sheetPlace(std::string_view name) {
    return "sheet " + core::quoted(name);
}

CellValue DecoderFrame::copyValue(const CellValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::string copy(*text);
        return CellValue(std::move(copy));
    }
    // The other kinds copy without allocating.
    return value;
}

ValueRow DecoderFrame::copyRow(const ValueRow& row) {
    ValueRow copy;
    copy.reserve(row.size());
    for (const CellValue& value : row) {
        copy.push_back(copyValue(value));
    }
    return copy;
}

std::string DecoderFrame::normalizeNewLine(std::string_view text) {
    std::string result;
    appendNormalizedNewLine(result, text);
    return result;
}

void DecoderFrame::appendNormalizedNewLine(std::string& out, std::string_view text) {
    // Most texts hold no carriage return, and then there is nothing to normalise.
    if (text.find('\r') == std::string_view::npos) {
        out += text;
        return;
    }
    out.reserve(out.size() + text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
            continue;
        }
        out += text[pos];
    }
}

}  // namespace zarnik::spreadsheet
