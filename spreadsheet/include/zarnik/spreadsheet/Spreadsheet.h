#pragma once

#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zarnik/core/OrderedMap.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/DecoderLimits.h"

namespace zarnik::spreadsheet {

/// One spreadsheet file, opened by its extension, with its sheets by name in reading order.
class Spreadsheet {
public:
    /// Throws UnsupportedError("Unhandled format '.<ext>'.") for an extension (lower-cased) that is
    /// not supported. Reads nothing.
    explicit Spreadsheet(std::filesystem::path file, DecoderLimits limits = {});

    /// "xlsx", "xlsm", "ods", "csv", "tsv".
    [[nodiscard]] static std::vector<std::string> getSupportedFileExtensions();

    /// Reads the file into the sheets and returns this spreadsheet. Everything the read keeps is
    /// charged to a memory budget of limits' size for this file; passing it is a LimitError, and
    /// running out of memory is one too ("FILE: out of memory while reading"). A reading error is
    /// thrown as its own kind with the message "<path as given>: <what went wrong>";
    /// file-system errors are std::filesystem::filesystem_error, which carries the path itself.
    Spreadsheet& readSync();
    /// The same, charging budget instead of a budget of its own: a caller that reads several
    /// files and keeps working on them holds them in one budget. What the sheets keep stays
    /// charged after the read; the caller gives it back when it drops them.
    Spreadsheet& readSync(core::MemoryBudget& budget);
    /// Tells progress how far readSync is while it reads a workbook (see ReadProgress), and
    /// the file's size as done and total once a delimited file's bytes are in.
    void setProgress(ReadProgress progress) { progress_ = std::move(progress); }
    /// Does readSync's work before returning; the future is ready with this spreadsheet or
    /// readSync's error.
    [[nodiscard]] std::future<Spreadsheet*> read();

    [[nodiscard]] const std::filesystem::path& file() const noexcept { return file_; }
    [[nodiscard]] std::vector<std::string> getSheets() const;
    [[nodiscard]] bool isEmpty() const noexcept { return sheets_.empty(); }
    /// The sheet of that name; for an absent name, a shared empty sheet that is not stored and
    /// is not Sheet::zero() (read-only, like Sheet::zero()).
    [[nodiscard]] const Sheet& getSheet(std::string_view name) const;
    /// Sheet::zero() when empty; otherwise the first sheet.
    [[nodiscard]] const Sheet& getFirstSheet() const;

private:
    void parseDelimitedText(core::MemoryBudget& budget);
    void parseWithSpreadsheetDecoder(core::MemoryBudget& budget);

    std::filesystem::path file_;
    std::string extension_;
    DecoderLimits limits_;
    ReadProgress progress_;
    core::TextMap<Sheet> sheets_;
};

}  // namespace zarnik::spreadsheet
