#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zarnik::cli {

/// The sheet-dump command: prints the sheets of one spreadsheet file as TSV, CSV or JSON, or
/// with --raw the decoder's tables of a workbook as JSON.
class SheetDump {
public:
    /// Runs the command with args (the program name first). The dump goes to out once the file
    /// is read, row by row; help and version texts too. Errors go to err as
    /// "sheet-dump: error: ...", among them "cannot write to standard output: REASON" when out
    /// fails; a closed pipe ends the dump quietly. Gives the exit code: 0 on success (and for a
    /// closed pipe), 1 when reading or writing fails, 2 for a wrong command line.
    [[nodiscard]] static int run(const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err);
};

}  // namespace zarnik::cli
