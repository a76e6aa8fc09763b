#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zarnik::cli {

/// The multipress-import command: runs the import job on the build-time data folder, or on
/// the folder and files given as options.
class ImportCommand {
public:
    /// Runs the command with args (the program name first). The preview goes to out; help and
    /// version texts too. Errors go to err as "multipress-import: error: ...". Gives the exit
    /// code: 0 on success, 1 when the job fails, 2 for a wrong command line.
    [[nodiscard]] static int run(const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err);
};

}  // namespace zarnik::cli
