#include "CommandLine.h"

#include "zarnik/core/FileError.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include <CLI/CLI.hpp>

namespace zarnik::cli {

std::optional<int> parseCommandLine(CLI::App& app, std::string_view program,
                                    const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err) {
    const std::string name(program);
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
        if (option->check_name(wanted)) {
            return option->count();
        }
    }
    return 0;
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
    return "cannot write to standard output: " + std::string(std::strerror(error));
}

std::streamsize GuardedOutput::xsputn(const char* text, std::streamsize count) {
    if (!failure_) {
        errno = 0;
        target_.write(text, count);
        noteFailure();
    }
    return count;
}

GuardedOutput::int_type GuardedOutput::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        const char character = traits_type::to_char_type(c);
        xsputn(&character, 1);
    }
    return traits_type::not_eof(c);
}

int GuardedOutput::sync() {
    if (!failure_) {
        errno = 0;
        target_.flush();
        noteFailure();
    }
    return 0;
}

void GuardedOutput::noteFailure() {
    // The failing write of the stream beneath left its reason in errno; a stream that keeps
    // none failed with an input/output error.
    if (!target_) {
        failure_ = errno != 0 ? errno : EIO;
    }
}

}  // namespace zarnik::cli
