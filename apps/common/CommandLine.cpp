/*
 * Turns a command's arguments into parsed options, and its failures into a message on the error
 * stream and an exit code. parseCommandLine comes first; countOf and readLimits then query the
 * same parsed app. The exit code is 2 for a command line that is refused and 1 for a failure while
 * running. Output goes to the streams the caller passes in.
 */
#include "CommandLine.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/FileError.h"
#include "zarnik/core/MemoryBudget.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include <CLI/CLI.hpp>

namespace zarnik::cli {

std::optional<int> parseCommandLine(CLI::App& app, std::string_view program,
                                    const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err) {
    const std::string name(program);
    // Holds pointers into name and args and owns no text, so both must stay unchanged until parse
    // returns.
    std::vector<const char*> argv;
    argv.reserve(args.size() + 1);
    if (args.empty()) {
        argv.push_back(name.c_str());
    }
    for (const auto& arg : args) {
        argv.push_back(arg.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::Success& done) {
        // CLI::Success derives from CLI::ParseError, so it must be caught first; otherwise --help
        // would be reported as a misuse with code 2.
        return app.exit(done, out, err);
    } catch (const CLI::ParseError& misuse) {
        err << program << ": error: " << misuse.what() << "\n\n" << app.help();
        return 2;
    }
    return std::nullopt;
}

std::size_t countOf(const CLI::App& app, std::string_view name) {
    const std::string wanted(name);
    for (const CLI::Option* option : app.get_options()) {
        // A name that no option carries ends in 0, the same as an option that was not given.
        if (option->check_name(wanted)) {
            return option->count();
        }
    }
    return 0;
}

int reportMisuse(std::string_view program, const Misuse& misuse, std::ostream& err) {
    err << program << ": error: " << misuse.what() << '\n';
    return 2;
}

spreadsheet::DecoderLimits readLimits(const CLI::App& app, const std::string& maxMemory) {
    spreadsheet::DecoderLimits limits;
    // Without the option the default limits stay and maxMemory is not parsed, so it may be empty.
    if (countOf(app, "--max-memory") > 0) {
        try {
            limits.setMemory(core::parseByteSize(maxMemory));
        } catch (const core::FormatError& error) {
            throw Misuse(std::string("--max-memory: ") + error.what());
        }
    }
    return limits;
}

int reportFailure(std::string_view program, const std::exception& error, std::ostream& err) {
    const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
    err << program
        << ": error: " << (fileError != nullptr ? core::describe(*fileError) : error.what())
        << '\n';
    return 1;
}

void reportOutOfMemory(std::string_view program, std::string_view file, std::ostream& err) noexcept {
    try {
        // In pieces, so that no text is made for it.
        err << program << ": error: ";
        if (!file.empty()) {
            err << file << ": ";
        }
        err << "out of memory\n";
        err.flush();
    } catch (...) {
        // A stream that throws when it cannot take a message: nothing more can be said.
    }
}

std::string outputFailure(int error) {
    // strerror may reuse its buffer on a later call, so the text is copied into a string at once.
    return "cannot write to standard output: " + std::string(std::strerror(error));
}

}  // namespace zarnik::cli
