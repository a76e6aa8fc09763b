#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zarnik::core {

/// The levels the system logs at, with their numeric weights.
enum class Level : int { Config = 700, Info = 800, Severe = 1000 };

/// "CONFIG", "INFO" or "SEVERE".
[[nodiscard]] std::string_view levelName(Level level) noexcept;

/// One log record as a handler sees it.
struct LogRecord {
    Level level;
    std::string loggerName;
    std::string message;

    friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

using LogHandler = std::function<void(const LogRecord&)>;

/// A named logger. Every logger hangs under one root whose threshold is INFO; records below
/// the threshold are dropped. No handler is attached by default, so nothing is printed.
/// Handlers attached to a logger see its records; handlers attached to the root see all.
class Logger {
public:
    /// The logger of that name, created at first use and kept for the life of the process.
    [[nodiscard]] static Logger& get(std::string_view name);
    /// The root logger (name "").
    [[nodiscard]] static Logger& root();

    [[nodiscard]] const std::string& name() const noexcept { return name_; }

    /// True when a record of this level passes the root threshold.
    [[nodiscard]] static bool isLoggable(Level level) noexcept;
    /// Sets the root threshold (INFO unless changed).
    static void setThreshold(Level level) noexcept;

    void log(Level level, std::string_view message);
    void config(std::string_view message) { log(Level::Config, message); }
    void info(std::string_view message) { log(Level::Info, message); }
    void severe(std::string_view message) { log(Level::Severe, message); }

    /// Attaches a handler; the returned id detaches it again.
    std::uint64_t addHandler(LogHandler handler);
    void removeHandler(std::uint64_t id);

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    ~Logger();

private:
    explicit Logger(std::string name);

    struct Impl;
    std::string name_;
    std::unique_ptr<Impl> impl_;
};

/// Attaches a handler for the lifetime of the object (to the root unless a logger is given).
class ScopedLogHandler {
public:
    explicit ScopedLogHandler(LogHandler handler, Logger& logger = Logger::root());
    ~ScopedLogHandler();
    ScopedLogHandler(const ScopedLogHandler&) = delete;
    ScopedLogHandler& operator=(const ScopedLogHandler&) = delete;

private:
    Logger& logger_;
    std::uint64_t id_;
};

}  // namespace zarnik::core
