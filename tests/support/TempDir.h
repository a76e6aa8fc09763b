#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarnik::test {

/// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    /// path() / name.
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// Sets (or with nothing, unsets) an environment variable and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

/// Writes content to file (creating parent folders) and returns the path.
std::filesystem::path writeFile(const std::filesystem::path& file, std::string_view content);
/// The whole content of a file.
std::string readFile(const std::filesystem::path& file);
/// The names of the entries of a folder, sorted: a file left behind shows among them.
std::vector<std::string> entryNames(const std::filesystem::path& folder);

}  // namespace zarnik::test
