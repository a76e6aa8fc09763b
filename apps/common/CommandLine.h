#pragma once

#include "GuardedOutput.h"

#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

namespace zarnik::cli {

/// Parses args (the program name first, as in argv) into app. Gives nothing when the command
/// goes on; otherwise the exit code: 0 after --help or --version (printed on out), 2 for a
/// misuse, reported on err as "<program>: error: <what>" followed by the usage.
[[nodiscard]] std::optional<int> parseCommandLine(CLI::App& app, std::string_view program,
                                                  const std::vector<std::string>& args,
                                                  std::ostream& out, std::ostream& err);

/// A command line that parsed but that the command refuses (a wrong combination, a size that is
/// no size): reported as "<program>: error: <what>", without the usage, with exit code 2.
class Misuse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reports misuse on err as "<program>: error: <what>"; gives 2.
int reportMisuse(std::string_view program, const Misuse& misuse, std::ostream& err);

/// The limits of reading, with the memory that --max-memory asks for when app was given it
/// (maxMemory is the option's text: bytes with an optional K, M or G). A text that is no size
/// throws Misuse "--max-memory: <why>".
[[nodiscard]] spreadsheet::DecoderLimits readLimits(const CLI::App& app,
                                                    const std::string& maxMemory);

/// How often the option of that name was given. Unlike App::count, which cannot pass on an
/// allocation failure (it ends the process), it lets std::bad_alloc through.
[[nodiscard]] std::size_t countOf(const CLI::App& app, std::string_view name);

/// Reports a failure that ends a command: "<program>: error: <message>" on err; gives 1.
int reportFailure(std::string_view program, const std::exception& error, std::ostream& err);

/// Reports on err that memory ran out: "<program>: error: <file>: out of memory", or without
/// the file when none is known yet. Writes no more than the stream already holds room for, as
/// far as it can.
void reportOutOfMemory(std::string_view program, std::string_view file, std::ostream& err) noexcept;

/// "cannot write to standard output: REASON" for the errno of a failed write.
[[nodiscard]] std::string outputFailure(int error);

}  // namespace zarnik::cli
