#pragma once

#include <filesystem>
#include <string>

namespace zarnik::core {

/// What went wrong, as a user reads it: the library's text without its fixed prefix and
/// without the paths it appends in brackets ("cannot open file: No such file or directory").
[[nodiscard]] std::string fileErrorText(const std::filesystem::filesystem_error& error);

/// The path the error concerns, then what went wrong ("x.csv: cannot open file: ...").
[[nodiscard]] std::string describe(const std::filesystem::filesystem_error& error);

}  // namespace zarnik::core
