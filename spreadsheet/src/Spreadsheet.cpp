#include "zarnik/spreadsheet/Spreadsheet.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/FileExtension.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/spreadsheet/CSV.h"
#include "zarnik/spreadsheet/ReadCosts.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <future>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDelimitedPlace = "the rows";

/// The text of a delimited file: UTF-16 or UTF-32 after its byte-order mark, strict UTF-8 without
/// a leading byte-order mark, and Windows-1252 when the bytes are neither. The file is read once
/// and held once, as UTF-8; the rows are read straight from it.
class DelimitedText {
public:
    DelimitedText(const std::filesystem::path& file, core::MemoryBudget& budget)
        : held_(&budget, "the file"), text_(core::readBytes(file, &budget)) {
        // Charged as it was read.
        held_.adopt(text_.size());
        std::string_view text = text_;
        if (text.starts_with(kByteOrderMark)) {
            text.remove_prefix(kByteOrderMark.size());
        }
        const bool unicodeMark = text_.starts_with("\xFF\xFE") || text_.starts_with("\xFE\xFF") ||
                                 text_.starts_with(std::string_view("\0\0\xFE\xFF", 4));
        if (unicodeMark || !core::Utf8::isValid(text)) {
            // Decoded into UTF-8 beside the bytes, charged at the size it will have before it
            // is made (a Windows-1252 byte above 0x7F takes two or three bytes, two bytes of
            // UTF-16 one to three); then the bytes go and only the text is held.
            held_.charge(core::decodedTextSize(text_), 1);
            const std::uint64_t bytes = text_.size();
            text_ = core::decodeText(std::move(text_));
            text = text_;
            held_.release(bytes);
        }
        view_ = text;
    }

    [[nodiscard]] std::string_view text() const noexcept { return view_; }

private:
    /// What the text is charged, given back when it goes.
    core::HeldCharge held_;
    std::string text_;
    /// The text without its byte-order mark.
    std::string_view view_;
};

/// What the lines of a text can give in a dialect, known before a row is parsed: every field but
/// the last of a line ends at a separator, an empty line gives none, and the fields hold at most
/// the text of the lines (before the sheet's entity words and the line ends of quoted fields).
struct LineCounts {
    std::uint64_t lines = 0;
    std::uint64_t fields = 0;
    std::uint64_t text = 0;
};

LineCounts countLines(const CSV& dialect, std::string_view text) {
    LineCounts counts;
    core::LineBreaks breaks(text);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lineBreak = breaks.next(start);
        const std::size_t end = lineBreak == std::string_view::npos ? text.size() : lineBreak;
        if (end > start) {
            counts.fields += 1 + static_cast<std::uint64_t>(std::count(
                                     text.begin() + static_cast<std::ptrdiff_t>(start),
                                     text.begin() + static_cast<std::ptrdiff_t>(end),
                                     dialect.separator()));
        }
        counts.text += end - start;
        ++counts.lines;
        start = end < text.size() ? breaks.after(end) : text.size();
    }
    return counts;
}

/// The rows of the text in the dialect, each added to a sheet builder as it is read, with room
/// made up front for at most a row per line, the most fields the lines can hold and their text;
/// firstRowFields tells how many fields the first row had (0 without rows).
Sheet::Builder parseAll(const CSV& dialect, std::string_view text, core::MemoryBudget& budget,
                        std::size_t& firstRowFields) {
    const LineCounts counts = countLines(dialect, text);
    Sheet::Builder builder(&budget, kDelimitedPlace);
    builder.reserve(counts.lines, counts.fields, counts.text);
    firstRowFields = 0;
    // What the reader holds while it reads a row is charged as it grows.
    CSV::Reader reader(dialect, text, &budget);
    while (const std::optional<std::span<const CSV::Field>> row = reader.next()) {
        if (builder.rowCount() == 0) {
            firstRowFields = row->size();
        }
        for (const CSV::Field& field : *row) {
            if (field.noBreaks) {
                builder.addUnbroken(field.text);
            } else {
                builder.add(field.text, nullptr);
            }
        }
        builder.endRow();
    }
    return builder;
}

/// A comma or semicolon parse that found no separator in the first row was the wrong dialect.
bool tryNextDialect(const Sheet::Builder& rows, std::size_t firstRowFields) {
    return rows.rowCount() == 0 || firstRowFields == 1;
}

/// The rows of the tab-separated lines: with quoted fields as office programs write them, or,
/// when the lines do not parse so (a stray quote), with the double quote as an ordinary
/// character.
Sheet::Builder parseTabs(std::string_view text, core::MemoryBudget& budget,
                         std::size_t& firstRowFields) {
    try {
        return parseAll(CSV::quotedTab(), text, budget, firstRowFields);
    } catch (const core::FormatError&) {
        return parseAll(CSV::tab(), text, budget, firstRowFields);
    }
}

/// The rows of the first of comma, semicolon and tab whose parse succeeds and looks right. A
/// dialect that meets a quote it cannot read is the wrong one too (a semicolon file with a comma
/// inside quotes), so its parse error only counts when no other dialect reads the lines. The
/// tabs come last: their quoted form is taken whenever it parses; otherwise the unquoted form's
/// rows are taken when they look right, or when no dialect failed.
Sheet::Builder parseGuessingDialect(std::string_view text, core::MemoryBudget& budget) {
    std::optional<core::FormatError> firstError;
    for (const CSV* dialect : {&CSV::comma(), &CSV::semicolon()}) {
        std::size_t firstRowFields = 0;
        try {
            // The rows of a dialect that is given up go, and their charge with them, before
            // the next parse: a large file is held at most twice at any moment.
            Sheet::Builder rows = parseAll(*dialect, text, budget, firstRowFields);
            if (!tryNextDialect(rows, firstRowFields)) {
                return rows;
            }
        } catch (const core::FormatError& error) {
            if (!firstError) {
                firstError = error;
            }
        }
    }
    std::size_t firstRowFields = 0;
    try {
        return parseAll(CSV::quotedTab(), text, budget, firstRowFields);
    } catch (const core::FormatError&) {
        // The lines hold a quote that only the unquoted tabs read.
    }
    std::optional<Sheet::Builder> rows;
    try {
        rows.emplace(parseAll(CSV::tab(), text, budget, firstRowFields));
    } catch (const core::FormatError&) {
        if (firstError) {
            throw *firstError;
        }
        throw;
    }
    if (firstError && tryNextDialect(*rows, firstRowFields)) {
        throw *firstError;
    }
    return std::move(*rows);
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
    core::MemoryBudget budget = limits_.newBudget();
    return readSync(budget);
}

Spreadsheet& Spreadsheet::readSync(core::MemoryBudget& budget) {
    // File-system errors name the path already; every other reading error gets it here, once.
    try {
        if (isWorkbook(extension_)) {
            parseWithSpreadsheetDecoder(budget);
        } else {
            parseDelimitedText(budget);
        }
    } catch (const std::bad_alloc&) {
        // Whatever was being built is gone by now, so there is room for the message.
        throw core::LimitError(file_.string() + ": out of memory while reading");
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

void Spreadsheet::parseDelimitedText(core::MemoryBudget& budget) {
    std::optional<DelimitedText> text;
    text.emplace(file_, budget);
    const std::string_view delimited = text->text();
    if (progress_) {
        // The bytes are in; what is left, the rows, takes little time beside reading them.
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(file_, unknown);
        if (!unknown) {
            progress_(size, size);
        }
    }
    const bool tsv =
        core::StringExtension::equalsIgnoreCase(core::FileExtension::getExtension(file_), "tsv");
    std::size_t firstRowFields = 0;
    Sheet::Builder rows = tsv ? parseTabs(delimited, budget, firstRowFields)
                              : parseGuessingDialect(delimited, budget);
    text.reset();
    sheets_.set(std::string(kDelimitedSheetName), std::move(rows).make());
}

void Spreadsheet::parseWithSpreadsheetDecoder(core::MemoryBudget& budget) {
    // All sheets are built before any is stored, so a failed read adds none.
    core::TextMap<Sheet> read = SpreadsheetDecoder::decodeSheets(core::readBytes(file_, &budget),
                                                                 limits_, budget, progress_);
    for (auto& [name, sheet] : read) {
        sheets_.set(std::move(name), std::move(sheet));
    }
}

}  // namespace zarnik::spreadsheet
