#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace zarnik::cli {

/// Parses args (the program name first, as in argv) into app. Gives nothing when the command
/// goes on; otherwise the exit code: 0 after --help or --version (printed on out), 2 for a
/// misuse, reported on err as "<program>: error: <what>" followed by the usage.
[[nodiscard]] std::optional<int> parseCommandLine(CLI::App& app, std::string_view program,
                                                  const std::vector<std::string>& args,
                                                  std::ostream& out, std::ostream& err);

/// Reports a failure that ends a command: "<program>: error: <message>" on err; gives 1.
int reportFailure(std::string_view program, const std::exception& error, std::ostream& err);

}  // namespace zarnik::cli
