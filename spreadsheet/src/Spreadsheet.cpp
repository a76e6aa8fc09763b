#include "zarnik/spreadsheet/Spreadsheet.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/FileExtension.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/spreadsheet/CSV.h"
#include "zarnik/spreadsheet/TableToSheet.h"

#include <algorithm>
#include <array>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnik::spreadsheet {
namespace {

constexpr std::array<std::string_view, 5> kSupportedExtensions = {"xlsx", "xlsm", "ods", "csv",
                                                                  "tsv"};
constexpr std::string_view kDelimitedSheetName = "Sheet1";

std::string unhandledFormat(std::string_view extension) {
    return "Unhandled format '." + std::string(extension) + "'.";
}

std::string lowerCase(std::string_view text) {
    if (core::Utf8::isValid(text)) {
        return core::Utf8::toLower(text);
    }
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

bool isWorkbook(std::string_view extension) {
    return extension == "xlsx" || extension == "xlsm" || extension == "ods";
}

std::vector<Row> parseAll(const CSV& dialect, const std::vector<std::string>& lines) {
    std::vector<Row> rows;
    // A line gives at most one row.
    rows.reserve(lines.size());
    CSV::Rows parsed = dialect.parseLines(lines);
    while (std::optional<Row> row = parsed.next()) {
        rows.push_back(std::move(*row));
    }
    return rows;
}

/// A comma or semicolon parse that found no separator in the first row was the wrong dialect.
bool tryNextDialect(const std::vector<Row>& rows) {
    return rows.empty() || rows.front().size() == 1;
}

/// The rows of the first of comma, semicolon and tab whose parse succeeds and looks right. A
/// dialect that meets a quote it cannot read is the wrong one too (a semicolon file with a comma
/// inside quotes), so its parse error only counts when no other dialect reads the lines; when
/// every dialect parsed but none looks right, the tab dialect's rows are taken.
std::vector<Row> parseGuessingDialect(const std::vector<std::string>& lines) {
    std::optional<core::FormatError> firstError;
    std::vector<Row> rows;
    for (const CSV* dialect : {&CSV::comma(), &CSV::semicolon(), &CSV::tab()}) {
        // The rows of a dialect that is given up go before the next parse: a large file is held
        // at most twice at any moment.
        rows = {};
        try {
            rows = parseAll(*dialect, lines);
        } catch (const core::FormatError& error) {
            if (!firstError) {
                firstError = error;
            }
            continue;
        }
        if (!tryNextDialect(rows)) {
            return rows;
        }
    }
    if (firstError) {
        throw *firstError;
    }
    return rows;
}

/// Handed out for names that are not in a spreadsheet. It is not Sheet::zero(), so that a caller
/// can tell "no such sheet" from "no sheets at all"; like Sheet::zero() it is read-only.
const Sheet& absentSheet() {
    static const Sheet sheet;
    return sheet;
}

}  // namespace

Spreadsheet::Spreadsheet(std::filesystem::path file, DecoderLimits limits)
    : file_(std::move(file)),
      extension_(lowerCase(core::FileExtension::getExtension(file_))),
      limits_(limits) {
    if (std::find(kSupportedExtensions.begin(), kSupportedExtensions.end(), extension_) ==
        kSupportedExtensions.end()) {
        throw core::UnsupportedError(unhandledFormat(extension_));
    }
}

std::vector<std::string> Spreadsheet::getSupportedFileExtensions() {
    return {kSupportedExtensions.begin(), kSupportedExtensions.end()};
}

Spreadsheet& Spreadsheet::readSync() {
    // File-system errors name the path already; every other reading error gets it here, once.
    try {
        if (isWorkbook(extension_)) {
            parseWithSpreadsheetDecoder();
        } else {
            parseDelimitedText();
        }
    } catch (const core::Error& error) {
        core::rethrowNamingFile(error, file_.string());
    }
    return *this;
}

std::future<Spreadsheet*> Spreadsheet::read() {
    std::packaged_task<Spreadsheet*()> task([this] { return &readSync(); });
    std::future<Spreadsheet*> result = task.get_future();
    task();
    return result;
}

std::vector<std::string> Spreadsheet::getSheets() const {
    std::vector<std::string> names;
    names.reserve(sheets_.size());
    for (const auto& [name, sheet] : sheets_) {
        names.push_back(name);
    }
    return names;
}

const Sheet& Spreadsheet::getSheet(std::string_view name) const {
    const Sheet* sheet = sheets_.find(name);
    return sheet != nullptr ? *sheet : absentSheet();
}

const Sheet& Spreadsheet::getFirstSheet() const {
    return isEmpty() ? Sheet::zero() : sheets_.front().second;
}

void Spreadsheet::parseDelimitedText() {
    std::vector<std::string> lines = core::splitLines(core::decodeText(core::readBytes(file_)));
    const bool tsv =
        core::StringExtension::equalsIgnoreCase(core::FileExtension::getExtension(file_), "tsv");
    std::vector<Row> rows = tsv ? parseAll(CSV::tab(), lines) : parseGuessingDialect(lines);
    lines = {};
    std::vector<StyleRow> style;
    style.reserve(rows.size());
    for (const Row& row : rows) {
        style.emplace_back(row.size(), &defaultStyle());
    }
    sheets_.set(std::string(kDelimitedSheetName), Sheet(std::move(rows), std::move(style)));
}

void Spreadsheet::parseWithSpreadsheetDecoder() {
    const std::unique_ptr<SpreadsheetDecoder> decoder =
        SpreadsheetDecoder::decodeBytes(core::readBytes(file_), limits_);
    // All sheets are built before any is stored, so a failed read adds none.
    // The tables are taken from the decoder, which keeps their cell styles, so that each gives
    // its texts to its sheet instead of being copied.
    core::TextMap<SpreadsheetTable> tables = decoder->takeTables();
    std::vector<std::pair<std::string, Sheet>> read;
    read.reserve(tables.size());
    for (auto& [name, table] : tables) {
        read.emplace_back(name, tableToSheet(std::move(table)));
    }
    for (auto& [name, sheet] : read) {
        sheets_.set(std::move(name), std::move(sheet));
    }
}

}  // namespace zarnik::spreadsheet
