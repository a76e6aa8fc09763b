#pragma once

#include <filesystem>
#include <string>

namespace zarnik::core {

// NOLINTNEXTLINE(readability-identifier-naming): documented name of the extension set
namespace FileExtension {

/// The platform's path separator. It needs no folder of the user's: file-name functions never
/// set up the standard locations (ZarnikPaths), so they require nothing in the home folder and
/// create nothing there.
[[nodiscard]] std::string pathSeparator();

/// The separator for splitting this path: a backslash when the path holds one and the platform
/// separator is not a backslash; else "/" when the path holds "/" and the platform separator is
/// not "/"; else the platform separator.
[[nodiscard]] std::string getPathSeparator(const std::filesystem::path& file);

/// The last piece of the path split at getPathSeparator(); "" when the path ends with it.
[[nodiscard]] std::string getName(const std::filesystem::path& file);

/// The piece of the name after its last "."; "" when the name holds no ".". Case unchanged.
[[nodiscard]] std::string getExtension(const std::filesystem::path& file);

/// directory + separator + file, with every doubled separator then replaced by one in a single
/// left-to-right pass (so three separators in a row leave two).
[[nodiscard]] std::filesystem::path withParent(const std::filesystem::path& file,
                                               const std::filesystem::path& directory);

}  // namespace FileExtension
}  // namespace zarnik::core
