#include "zarnik/core/ZarnikPaths.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Logger.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

namespace zarnik::core {
namespace {

/// The platform's path separator, used to join the home folder's text with a folder name.
constexpr std::string_view kSeparator = "/";

std::filesystem::path inHome(const std::filesystem::path& home, std::string_view name) {
    return home.string() + std::string(kSeparator) + std::string(name);
}

/// A folder that cannot be inspected (for example for lack of permission) counts as missing.
bool isFolder(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

}  // namespace

PathsEnvironment PathsEnvironment::ofProcess() {
    PathsEnvironment environment;
    if (const char* home = std::getenv("HOME")) {
        environment.home = home;
    }
    environment.tmp = std::filesystem::temp_directory_path();
    // Left empty when the link cannot be read, so that resolving the executable's folder fails
    // with its own message.
    std::error_code ignored;
    environment.executable = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return environment;
}

ZarnikPaths::ZarnikPaths(const PathsEnvironment& environment) { ensureInitialized(environment); }

ZarnikPaths& ZarnikPaths::instance() {
    static std::mutex mutex;
    static std::optional<ZarnikPaths> registry;
    static std::atomic<ZarnikPaths*> ready{nullptr};
    if (auto* const created = ready.load(std::memory_order_acquire)) {
        return *created;
    }
    const std::lock_guard lock(mutex);
    if (!registry) {
        // A throwing creation leaves the optional empty: no registry exists afterwards, and the
        // next call resolves the folders again from scratch (for example once the missing
        // "Documents" folder has been made).
        registry.emplace(PathsEnvironment::ofProcess());
        ready.store(&*registry, std::memory_order_release);
    }
    return *registry;
}

ZarnikPaths& ZarnikPaths::required() {
    try {
        return instance();
    } catch (const UserFolderError& error) {
        throw UserFolderError(std::string(error.what()) +
                              " - create the folders Documents and Downloads in HOME, or set HOME");
    }
}

Logger& ZarnikPaths::logger() {
    static Logger& named = Logger::get("ZarnikPaths");
    return named;
}

void ZarnikPaths::ensureInitialized(const PathsEnvironment& environment) {
    initTmp(environment);
    initHome(environment);
    initDocuments();
    initDownloads();
    initFonts();
    initExecutable(environment);
}

void ZarnikPaths::initTmp(const PathsEnvironment& environment) {
    tmp_ = environment.tmp;
    logger().config("tmp: " + tmp_.string());
}

std::filesystem::path ZarnikPaths::homeFolder(const PathsEnvironment& environment) {
    // Without a usable HOME the current folder stands in; that is not an error.
    return environment.home && isFolder(*environment.home)
               ? std::filesystem::path(*environment.home)
               : std::filesystem::path(".");
}

std::filesystem::path ZarnikPaths::documentsFolder(const PathsEnvironment& environment) {
    return inHome(homeFolder(environment), "Documents");
}

void ZarnikPaths::initHome(const PathsEnvironment& environment) {
    home_ = homeFolder(environment);
    logger().config("home: " + home_.string());
}

void ZarnikPaths::initDocuments() {
    const auto documents = inHome(home_, "Documents");
    if (!isFolder(documents)) {
        throw UserFolderError("Unhandled resolver for 'documents' folder in " + home_.string() +
                              ".");
    }
    documents_ = documents;
    logger().config("documents: " + documents_.string());
}

void ZarnikPaths::initDownloads() {
    const auto downloads = inHome(home_, "Downloads");
    if (!isFolder(downloads)) {
        throw UserFolderError("Unhandled resolver for 'downloads' folder.");
    }
    downloads_ = downloads;
    logger().config("downloads: " + downloads_.string());
}

void ZarnikPaths::initFonts() {
    fonts_ = inHome(home_, ".fonts");
    if (!isFolder(fonts_)) {
        // One level only: the home folder is known to exist.
        std::filesystem::create_directory(fonts_);
    }
    logger().config("fonts: " + fonts_.string());
}

void ZarnikPaths::initExecutable(const PathsEnvironment& environment) {
    const auto folder = environment.executable.parent_path();
    if (!isFolder(folder)) {
        throw StateError("Unhandled resolver for 'executable' folder.");
    }
    executable_ = folder;
    logger().config("executable: " + executable_.string());
}

}  // namespace zarnik::core
