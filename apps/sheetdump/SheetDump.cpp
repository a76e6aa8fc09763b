#include "SheetDump.h"

#include "CommandLine.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/FileExtension.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/PieceWriter.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/core/Version.h"
#include "zarnik/spreadsheet/Spreadsheet.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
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
    std::string maxMemory;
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
    throw std::runtime_error("no sheet named " + core::quoted(*options.sheet));
}

/// Standard output refused a write. A closed pipe (the reader went away, as "| head" does) ends
/// the command quietly; any other error ends it with its reason.
class OutputError : public std::runtime_error {
public:
    explicit OutputError(int error)
        : std::runtime_error("cannot write to standard output: " + std::string(std::strerror(error))),
          error_(error) {}
    [[nodiscard]] bool closedPipe() const noexcept { return error_ == EPIPE; }

private:
    int error_;
};

/// The dump on its way out: handed to the stream in pieces as it is laid out, every write
/// checked, so that the dump of a big sheet is never held whole.
class Output {
public:
    explicit Output(std::ostream& out)
        : out_(out), pieces_([this](std::string_view piece) { write(piece); }) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::string& text() noexcept { return pieces_.text(); }
    void flushIfFull() { pieces_.flushIfFull(); }
    /// Writes what is buffered and flushes the stream.
    void finish() {
        pieces_.flush();
        errno = 0;
        out_.flush();
        check();
    }

private:
    void write(std::string_view piece) {
        errno = 0;
        out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        check();
    }
    void check() const {
        if (!out_) {
            // The stream's failing write left its reason in errno; a stream that keeps none
            // failed with an input/output error.
            throw OutputError(errno != 0 ? errno : EIO);
        }
    }

    std::ostream& out_;
    core::PieceWriter pieces_;
};

/// Appends a CSV field, quoted when it holds a comma, a quote or a line end, inner quotes
/// doubled.
void appendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

/// Writes the rows cell by cell as they are laid out, so that a big sheet is not held a second
/// time as one text.
void writeDelimited(const spreadsheet::Spreadsheet& book, const std::vector<std::string>& names,
                    bool csv, Output& output) {
    std::string& out = output.text();
    for (const std::string& name : names) {
        if (names.size() > 1) {
            // A name holding a tab or a line break would break the line that shows it.
            out += "# " + core::printable(name) + "\n";
        }
        const Sheet& sheet = book.getSheet(name);
        for (std::size_t i = 0; i < sheet.rowCount(); ++i) {
            const Sheet::RowView row = sheet.row(i);
            for (std::size_t j = 0; j < row.size(); ++j) {
                if (j > 0) {
                    out += csv ? ',' : '\t';
                }
                if (csv) {
                    appendCsvField(out, row[j]);
                } else {
                    out += row[j];
                }
                output.flushIfFull();
            }
            out += '\n';
        }
    }
    output.finish();
}

/// The length of the UTF-8 sequence that byte starts, 0 for a byte that starts none; and the
/// range its second byte must be in.
struct Utf8Lead {
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

Utf8Lead utf8Lead(unsigned char byte) noexcept {
    if (byte >= 0xC2U && byte <= 0xDFU) {
        return {2, 0x80U, 0xBFU};
    }
    if (byte >= 0xE0U && byte <= 0xEFU) {
        return {3, byte == 0xE0U ? std::uint8_t{0xA0U} : std::uint8_t{0x80U},
                byte == 0xEDU ? std::uint8_t{0x9FU} : std::uint8_t{0xBFU}};
    }
    if (byte >= 0xF0U && byte <= 0xF4U) {
        return {4, byte == 0xF0U ? std::uint8_t{0x90U} : std::uint8_t{0x80U},
                byte == 0xF4U ? std::uint8_t{0x8FU} : std::uint8_t{0xBFU}};
    }
    return {0, 0, 0};
}

/// Appends a JSON string: quotes, backslashes and control characters escaped (the short forms
/// where JSON has them, otherwise "\u00XX"), other characters as they are. A sequence that is
/// not UTF-8 becomes U+FFFD at the byte where it fails, and that byte, when it is not the first
/// of the sequence, is read again on its own.
void appendJsonString(std::string& out, std::string_view text) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80U) {
            const Utf8Lead lead = utf8Lead(byte);
            if (lead.length == 0) {
                out += kReplacement;
                ++at;
                continue;
            }
            std::size_t next = at + 1;
            bool valid = true;
            for (std::size_t i = 1; i < lead.length; ++i, ++next) {
                const auto low = i == 1 ? lead.low : std::uint8_t{0x80U};
                const auto high = i == 1 ? lead.high : std::uint8_t{0xBFU};
                if (next >= text.size() || static_cast<unsigned char>(text[next]) < low ||
                    static_cast<unsigned char>(text[next]) > high) {
                    valid = false;
                    break;
                }
            }
            if (valid) {
                out.append(text.substr(at, lead.length));
            } else {
                out += kReplacement;
            }
            at = next;
            continue;
        }
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20U) {
                out += "\\u00";
                out += kHex[byte >> 4U];
                out += kHex[byte & 0xFU];
            } else {
                out += static_cast<char>(byte);
            }
        }
        ++at;
    }
    out += '"';
}

/// Writes the sheets as one JSON document, {"sheets": [{"name", "data", "style"}, ...]}, row by
/// row: the texts of each row, then the font and background colour of each cell.
void writeJson(const spreadsheet::Spreadsheet& book, const std::vector<std::string>& names,
               Output& output) {
    std::string& out = output.text();
    out += "{\"sheets\":[";
    for (std::size_t n = 0; n < names.size(); ++n) {
        const Sheet& sheet = book.getSheet(names[n]);
        out += n > 0 ? ",{\"name\":" : "{\"name\":";
        appendJsonString(out, names[n]);
        out += ",\"data\":[";
        for (std::size_t i = 0; i < sheet.rowCount(); ++i) {
            out += i > 0 ? ",[" : "[";
            const Sheet::RowView row = sheet.row(i);
            for (std::size_t j = 0; j < row.size(); ++j) {
                if (j > 0) {
                    out += ',';
                }
                appendJsonString(out, row[j]);
                output.flushIfFull();
            }
            out += ']';
        }
        out += "],\"style\":[";
        const auto appendStyle = [&out](const spreadsheet::Style& style) {
            out += '[';
            appendJsonString(out, style.fontColor);
            out += ',';
            appendJsonString(out, style.backgroundColor);
            out += ']';
        };
        for (std::size_t i = 0; i < sheet.rowCount(); ++i) {
            out += i > 0 ? ",[" : "[";
            for (std::size_t j = 0; j < sheet.getColumnCount(); ++j) {
                if (j > 0) {
                    out += ',';
                }
                appendStyle(sheet.styleAt(i, j));
                output.flushIfFull();
            }
            out += ']';
        }
        bool first = sheet.rowCount() == 0;
        for (const spreadsheet::StyleRow& row : sheet.extraStyleRows()) {
            out += first ? "[" : ",[";
            first = false;
            for (std::size_t j = 0; j < row.size(); ++j) {
                if (j > 0) {
                    out += ',';
                }
                appendStyle(*row[j]);
            }
            out += ']';
            output.flushIfFull();
        }
        out += "]}";
    }
    out += "]}\n";
    output.finish();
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
void dump(const Options& options, const spreadsheet::DecoderLimits& limits, std::ostream& out) {
    Output output(out);
    const std::filesystem::path file(options.file);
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
        output.text() = rawJson(*decoder, options);
        output.finish();
        return;
    }
    book.readSync();
    const std::vector<std::string> names = selectNames(book.getSheets(), options);
    if (options.format == "json") {
        writeJson(book, names, output);
        return;
    }
    writeDelimited(book, names, options.format == "csv", output);
}

/// The command, with the options it parsed left in options.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               Options& options) {
    CLI::App app("Prints the sheets of a spreadsheet file (xlsx, xlsm, ods, csv, tsv).",
                 std::string(kProgram));
    addOptions(app, options);
    if (const auto exitCode = parseCommandLine(app, kProgram, args, out, err)) {
        return *exitCode;
    }
    options.formatGiven = countOf(app, "--format") > 0;

    // The boundary of the command: every failure ends here with its own message.
    try {
        dump(options, readLimits(app, options.maxMemory), out);
        return 0;
    } catch (const OutputError& error) {
        if (error.closedPipe()) {
            return 0;
        }
        err << kProgram << ": error: " << error.what() << '\n';
        return 1;
    } catch (const Misuse& misuse) {
        return reportMisuse(kProgram, misuse, err);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        return reportFailure(kProgram, error, err);
    }
}

}  // namespace

int SheetDump::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        return runCommand(args, out, err, options);
    } catch (const std::bad_alloc&) {
        // Wherever memory ran out: reading the command line, the file, the output or a message.
        reportOutOfMemory(kProgram, options.file, err);
        return 1;
    }
}

}  // namespace zarnik::cli
