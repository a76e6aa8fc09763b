#include "zarnik/core/FileExtension.h"

#include <string_view>

namespace zarnik::core::FileExtension {

// Reading a file or composing a path must not depend on the user's folders: a library user
// with an unset, empty or read-only HOME reads spreadsheets all the same, and nothing appears in
// the home folder. The standard locations are resolved only by whoever uses one of them.
std::string pathSeparator() { return "/"; }

std::string getPathSeparator(const std::filesystem::path& file) {
    const auto separator = pathSeparator();
    const auto& text = file.native();
    if (text.find('\\') != std::string::npos && separator != "\\") {
        return "\\";
    }
    if (text.find('/') != std::string::npos && separator != "/") {
        return "/";
    }
    return separator;
}

std::string getName(const std::filesystem::path& file) {
    const auto separator = getPathSeparator(file);
    const auto& text = file.native();
    const auto last = text.rfind(separator);
    return last == std::string::npos ? text : text.substr(last + separator.size());
}

std::string getExtension(const std::filesystem::path& file) {
    const auto name = getName(file);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::filesystem::path withParent(const std::filesystem::path& file,
                                 const std::filesystem::path& directory) {
    const auto separator = pathSeparator();
    const auto joined = directory.native() + separator + file.native();
    const auto doubled = separator + separator;
    // Doubled separators collapse in one left-to-right pass, so three in a row leave two.
    std::string collapsed;
    std::size_t pos = 0;
    while (pos < joined.size()) {
        if (joined.compare(pos, doubled.size(), doubled) == 0) {
            collapsed += separator;
            pos += doubled.size();
        } else {
            collapsed += joined[pos];
            ++pos;
        }
    }
    return collapsed;
}

}  // namespace zarnik::core::FileExtension
