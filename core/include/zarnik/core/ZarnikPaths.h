#pragma once

#include "zarnik/core/Error.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zarnik::core {

class Logger;

/// A folder that must exist in the home folder, "Documents" or "Downloads", is missing.
class UserFolderError : public StateError {
public:
    using StateError::StateError;
};

/// What the registry reads from the process: given explicitly so that tests can build fresh
/// registries without touching the real home folder.
struct PathsEnvironment {
    /// The value of HOME, or nothing when unset.
    std::optional<std::string> home;
    /// The platform's temporary folder.
    std::filesystem::path tmp;
    /// The resolved absolute path of the running executable.
    std::filesystem::path executable;

    /// The environment of this process.
    [[nodiscard]] static PathsEnvironment ofProcess();
};

/// The user's standard folders, resolved once per process. Resolving them requires "Documents"
/// and "Downloads" in the home folder and creates ".fonts" there, so only what uses those
/// folders resolves them: no file-name function, no reading of a spreadsheet and no run of the
/// job does. A program that needs one folder alone asks for it with documentsFolder().
class ZarnikPaths {
public:
    /// Resolves the six folders in order (tmp, home, documents, downloads, fonts, executable),
    /// creating ".fonts" in the home folder when missing. Throws at the first step that fails.
    explicit ZarnikPaths(const PathsEnvironment& environment);

    /// The process-wide registry, created from the process environment on first use.
    /// A failed creation leaves no registry, and the next call tries again.
    [[nodiscard]] static ZarnikPaths& instance();

    /// As instance(), for a tool that needs the user's folders: a missing "Documents" or
    /// "Downloads" folder fails with a UserFolderError whose message goes on to say what to do
    /// ("... - create the folders Documents and Downloads in HOME, or set HOME").
    static ZarnikPaths& required();

    /// The documents folder as the registry names it (home + "/Documents", home being HOME when
    /// it names a folder and "." otherwise), without resolving the registry: nothing is required
    /// or created, and the folder may not exist.
    [[nodiscard]] static std::filesystem::path documentsFolder(const PathsEnvironment& environment);

    [[nodiscard]] const std::filesystem::path& tmp() const noexcept { return tmp_; }
    [[nodiscard]] const std::filesystem::path& home() const noexcept { return home_; }
    [[nodiscard]] const std::filesystem::path& documents() const noexcept { return documents_; }
    [[nodiscard]] const std::filesystem::path& downloads() const noexcept { return downloads_; }
    [[nodiscard]] const std::filesystem::path& fonts() const noexcept { return fonts_; }
    [[nodiscard]] const std::filesystem::path& executable() const noexcept { return executable_; }

private:
    void ensureInitialized(const PathsEnvironment& environment);
    void initTmp(const PathsEnvironment& environment);
    void initHome(const PathsEnvironment& environment);
    void initDocuments();
    void initDownloads();
    void initFonts();
    void initExecutable(const PathsEnvironment& environment);
    static Logger& logger();
    [[nodiscard]] static std::filesystem::path homeFolder(const PathsEnvironment& environment);

    std::filesystem::path tmp_;
    std::filesystem::path home_;
    std::filesystem::path documents_;
    std::filesystem::path downloads_;
    std::filesystem::path fonts_;
    std::filesystem::path executable_;
};

}  // namespace zarnik::core
