#include "SheetDump.h"

#include "CommandLine.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/FileExtension.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/core/Version.h"
#include "zarnik/spreadsheet/Spreadsheet.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

namespace zarnik::cli {
namespace {

using Json = nlohmann::ordered_json;
using spreadsheet::Sheet;

constexpr std::string_view kProgram = "sheet-dump";

struct Options {
    std::string file;
    std::string format = "tsv";
    std::optional<std::string> sheet;
    bool raw = false;
    bool formatGiven = false;
    std::optional<std::string> maxMemory;
};

/// A command line that names a wrong combination for the file; reported like a parse error.
class Misuse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void addOptions(CLI::App& app, Options& options) {
    app.set_version_flag("--version", std::string(kProgram) + " " + ZARNIK_VERSION);
    app.add_option("FILE", options.file, "Spreadsheet file: xlsx, xlsm, ods, csv or tsv")
        ->required();
    app.add_option("--format", options.format, "Output format (default tsv)")
        ->check(CLI::IsMember({"tsv", "csv", "json"}));
    app.add_option("--sheet", options.sheet, "Print only the sheet of this name")
        ->option_text("NAME");
    app.add_flag("--raw", options.raw,
                 "Print the decoded tables of a workbook as JSON, before they become sheets");
    app.add_option("--max-memory", options.maxMemory,
                   "Memory that reading the file may take, in bytes with an optional K, M or G "
                   "(default 1G)")
        ->option_text("SIZE");
}

std::string dumpJson(const Json& json) {
    // Cell texts are UTF-8 already; replacing keeps the dump alive for a stray byte.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

/// The limits of reading, with the memory the command line asks for; a size that is no size is
/// a misuse.
spreadsheet::DecoderLimits readLimits(const std::optional<std::string>& maxMemory) {
    spreadsheet::DecoderLimits limits;
    if (maxMemory) {
        try {
            limits.setMemory(core::parseByteSize(*maxMemory));
        } catch (const core::FormatError& error) {
            throw Misuse(std::string("--max-memory: ") + error.what());
        }
    }
    return limits;
}

/// The names of the sheets to print: all, or the one asked for, which must exist.
template <class Names>
std::vector<std::string> selectNames(const Names& names, const Options& options) {
    if (!options.sheet) {
        return {names.begin(), names.end()};
    }
    for (const std::string& name : names) {
        if (name == *options.sheet) {
            return {name};
        }
    }
    throw std::runtime_error("no sheet named '" + *options.sheet + "'");
}

/// A CSV field, quoted when it holds a comma, a quote or a line end, inner quotes doubled.
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

/// Writes the rows in chunks as they are laid out, so that a big sheet is not held a second
/// time as one text.
void writeDelimited(const spreadsheet::Spreadsheet& book, const std::vector<std::string>& names,
                    bool csv, std::ostream& out) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string chunk;
    chunk.reserve(kChunk + kChunk / 4);
    const auto flush = [&chunk, &out] {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.clear();
    };
    for (const std::string& name : names) {
        if (names.size() > 1) {
            chunk += "# " + name + "\n";
        }
        const Sheet& sheet = book.getSheet(name);
        for (std::size_t i = 0; i < sheet.rowCount(); ++i) {
            const Sheet::RowView row = sheet.row(i);
            for (std::size_t j = 0; j < row.size(); ++j) {
                if (j > 0) {
                    chunk += csv ? ',' : '\t';
                }
                if (csv) {
                    chunk += csvField(row[j]);
                } else {
                    chunk += row[j];
                }
            }
            chunk += '\n';
            if (chunk.size() >= kChunk) {
                flush();
            }
        }
    }
    flush();
}

std::string sheetsJson(const spreadsheet::Spreadsheet& book,
                       const std::vector<std::string>& names) {
    Json sheets = Json::array();
    for (const std::string& name : names) {
        const Sheet& sheet = book.getSheet(name);
        Json styles = Json::array();
        for (const spreadsheet::StyleRow& row : sheet.toStyleRows()) {
            Json styleRow = Json::array();
            for (const spreadsheet::Style* style : row) {
                styleRow.push_back(Json::array({style->fontColor, style->backgroundColor}));
            }
            styles.push_back(std::move(styleRow));
        }
        sheets.push_back(
            Json{{"name", name}, {"data", sheet.toRows()}, {"style", std::move(styles)}});
    }
    return dumpJson(Json{{"sheets", std::move(sheets)}});
}

/// A decoded value as JSON; a double that JSON cannot hold is spelled out in an object.
Json valueJson(const spreadsheet::CellValue& value) {
    return std::visit(
        [](const auto& held) -> Json {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<Held, double>) {
                if (std::isnan(held)) {
                    return Json{{"double", "NaN"}};
                }
                if (std::isinf(held)) {
                    return Json{{"double", held > 0 ? "Infinity" : "-Infinity"}};
                }
                return held;
            } else {
                return held;
            }
        },
        value);
}

std::string rawJson(const spreadsheet::SpreadsheetDecoder& decoder, const Options& options) {
    std::vector<std::string> allNames;
    for (const auto& [name, table] : decoder.tables()) {
        allNames.push_back(name);
    }
    Json tables = Json::array();
    for (const std::string& name : selectNames(allNames, options)) {
        const spreadsheet::SpreadsheetTable& table = *decoder.tables().find(name);
        Json rows = Json::array();
        for (const spreadsheet::ValueRow& row : table.rows) {
            Json values = Json::array();
            for (const spreadsheet::CellValue& value : row) {
                values.push_back(valueJson(value));
            }
            rows.push_back(std::move(values));
        }
        Json styleRows = Json::array();
        for (const spreadsheet::CellStyleRow& row : table.styleRows) {
            Json styles = Json::array();
            for (const spreadsheet::CellStyle* style : row) {
                styles.push_back(style == nullptr
                                     ? Json(nullptr)
                                     : Json::array({style->foreground, style->background}));
            }
            styleRows.push_back(std::move(styles));
        }
        tables.push_back(Json{{"name", name},
                              {"maxRows", table.maxRows},
                              {"maxCols", table.maxCols},
                              {"rows", std::move(rows)},
                              {"styleRows", std::move(styleRows)}});
    }
    return dumpJson(Json{{"tables", std::move(tables)}});
}

/// The spreadsheet of the file. Its constructor rejects an unknown extension before anything is
/// read; that error names the file too, like every error of reading it.
spreadsheet::Spreadsheet openNamingFile(const std::filesystem::path& file,
                                        const spreadsheet::DecoderLimits& limits) {
    try {
        return spreadsheet::Spreadsheet(file, limits);
    } catch (const core::Error& error) {
        core::rethrowNamingFile(error, file.string());
    }
}

/// Writes the dump to out; nothing is written before the file is read and the sheets chosen.
void dump(const Options& options, std::ostream& out) {
    const std::filesystem::path file(options.file);
    const spreadsheet::DecoderLimits limits = readLimits(options.maxMemory);
    spreadsheet::Spreadsheet book = openNamingFile(file, limits);
    if (options.raw) {
        if (options.formatGiven && options.format != "json") {
            throw Misuse("--raw prints JSON only");
        }
        const std::string extension = core::FileExtension::getExtension(file);
        if (core::StringExtension::equalsIgnoreCase(extension, "csv") ||
            core::StringExtension::equalsIgnoreCase(extension, "tsv")) {
            throw Misuse("--raw reads workbooks only (xlsx, xlsm, ods), not '." + extension + "'");
        }
        core::MemoryBudget budget = limits.newBudget();
        std::unique_ptr<spreadsheet::SpreadsheetDecoder> decoder;
        try {
            decoder = spreadsheet::SpreadsheetDecoder::decodeBytes(core::readBytes(file, &budget),
                                                                   limits, budget);
        } catch (const core::Error& error) {
            // Named like the errors of a read through the spreadsheet.
            core::rethrowNamingFile(error, file.string());
        }
        out << rawJson(*decoder, options);
        return;
    }
    book.readSync();
    const std::vector<std::string> names = selectNames(book.getSheets(), options);
    if (options.format == "json") {
        out << sheetsJson(book, names);
        return;
    }
    writeDelimited(book, names, options.format == "csv", out);
}

}  // namespace

int SheetDump::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app("Prints the sheets of a spreadsheet file (xlsx, xlsm, ods, csv, tsv).",
                 std::string(kProgram));
    Options options;
    addOptions(app, options);
    if (const auto exitCode = parseCommandLine(app, kProgram, args, out, err)) {
        return *exitCode;
    }
    options.formatGiven = app.count("--format") > 0;

    // The boundary of the command: every failure ends here with its own message.
    try {
        dump(options, out);
        out.flush();
        return 0;
    } catch (const Misuse& misuse) {
        err << kProgram << ": error: " << misuse.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        return reportFailure(kProgram, error, err);
    }
}

}  // namespace zarnik::cli
