#include "zarnik/core/FileError.h"

#include <string_view>

namespace zarnik::core {

std::string fileErrorText(const std::filesystem::filesystem_error& error) {
    // The library's text repeats the paths in brackets after a fixed prefix; users read the
    // path first, so it is given apart.
    std::string message = error.what();
    constexpr std::string_view kPrefix = "filesystem error: ";
    if (message.starts_with(kPrefix)) {
        message.erase(0, kPrefix.size());
    }
    for (const auto* path : {&error.path2(), &error.path1()}) {
        const std::string suffix = " [" + path->string() + "]";
        if (!path->empty() && message.ends_with(suffix)) {
            message.erase(message.size() - suffix.size());
        }
    }
    return message;
}

std::string describe(const std::filesystem::filesystem_error& error) {
    const std::string message = fileErrorText(error);
    return error.path1().empty() ? message : error.path1().string() + ": " + message;
}

}  // namespace zarnik::core
