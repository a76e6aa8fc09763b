#include "zarnik/core/Logger.h"

#include "zarnik/core/Error.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace zarnik::core {
namespace {

std::atomic<int> threshold{static_cast<int>(Level::Info)};
std::atomic<std::uint64_t> nextHandlerId{1};

spdlog::level::level_enum toSpdlog(Level level) noexcept {
    switch (level) {
        case Level::Config:
            return spdlog::level::debug;
        case Level::Info:
            return spdlog::level::info;
        case Level::Severe:
            return spdlog::level::err;
    }
    return spdlog::level::err;
}

Level fromSpdlog(spdlog::level::level_enum level) noexcept {
    if (level <= spdlog::level::debug) {
        return Level::Config;
    }
    return level == spdlog::level::info ? Level::Info : Level::Severe;
}

/// Every logger of the process by name. It is never destroyed, so that code running during
/// static destruction can still log.
struct Registry {
    std::mutex mutex;
    std::map<std::string, Logger*, std::less<>> loggers;
};

Registry& registry() {
    static auto* const instance = new Registry;
    return *instance;
}

}  // namespace

/// The handlers of one logger. A handler is called outside the lock, so it may itself log or
/// detach handlers, and handlers can be attached on one thread while another thread logs.
struct Logger::Impl {
    using HandlerList = std::vector<std::pair<std::uint64_t, std::shared_ptr<const LogHandler>>>;
    class Sink;

    std::mutex mutex;
    HandlerList handlers;
    std::shared_ptr<spdlog::logger> output;

    [[nodiscard]] HandlerList snapshot() {
        const std::lock_guard lock(mutex);
        return handlers;
    }

    static void dispatch(Logger& logger, const LogRecord& record) {
        for (const auto& entry : logger.impl_->snapshot()) {
            (*entry.second)(record);
        }
    }
};

/// Hands every record of its logger to that logger's handlers and then to the root's.
class Logger::Impl::Sink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    explicit Sink(Logger& logger) : logger_(logger) {}

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        const LogRecord record{fromSpdlog(message.level), logger_.name(),
                               std::string(message.payload.data(), message.payload.size())};
        dispatch(logger_, record);
        if (&logger_ != &Logger::root()) {
            dispatch(Logger::root(), record);
        }
    }

    void flush_() override {}

private:
    Logger& logger_;
};

std::string_view levelName(Level level) noexcept {
    switch (level) {
        case Level::Config:
            return "CONFIG";
        case Level::Info:
            return "INFO";
        case Level::Severe:
            return "SEVERE";
    }
    return "SEVERE";
}

Logger::Logger(std::string name) : name_(std::move(name)), impl_(std::make_unique<Impl>()) {
    // The sink sees everything that passes our own threshold check in log().
    impl_->output = std::make_shared<spdlog::logger>(name_, std::make_shared<Impl::Sink>(*this));
    impl_->output->set_level(spdlog::level::trace);
    // spdlog catches what a handler throws and prints it on standard error itself. A record that
    // cannot be handed on for want of memory ends what is being done, as any other allocation
    // failure does, in the program's own message; any other failure of a handler is an error of
    // the program, passed on as one.
    impl_->output->set_error_handler([](const std::string& message) {
        if (message == std::bad_alloc().what()) {
            throw std::bad_alloc();
        }
        throw StateError("a log handler failed: " + message);
    });
}

Logger::~Logger() = default;

Logger& Logger::get(std::string_view name) {
    auto& loggers = registry();
    const std::lock_guard lock(loggers.mutex);
    const auto found = loggers.loggers.find(name);
    if (found != loggers.loggers.end()) {
        return *found->second;
    }
    // Loggers live for the whole process; references handed out must never dangle.
    auto* const logger = new Logger(std::string(name));
    loggers.loggers.emplace(logger->name_, logger);
    return *logger;
}

Logger& Logger::root() {
    static Logger& rootLogger = get("");
    return rootLogger;
}

bool Logger::isLoggable(Level level) noexcept {
    return static_cast<int>(level) >= threshold.load(std::memory_order_relaxed);
}

void Logger::setThreshold(Level level) noexcept {
    threshold.store(static_cast<int>(level), std::memory_order_relaxed);
}

void Logger::log(Level level, std::string_view message) {
    if (!isLoggable(level)) {
        return;
    }
    impl_->output->log(toSpdlog(level), spdlog::string_view_t(message.data(), message.size()));
}

std::uint64_t Logger::addHandler(LogHandler handler) {
    const auto id = nextHandlerId.fetch_add(1);
    const std::lock_guard lock(impl_->mutex);
    impl_->handlers.emplace_back(id, std::make_shared<const LogHandler>(std::move(handler)));
    return id;
}

void Logger::removeHandler(std::uint64_t id) {
    const std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->handlers, [id](const auto& entry) { return entry.first == id; });
}

ScopedLogHandler::ScopedLogHandler(LogHandler handler, Logger& logger)
    : logger_(logger), id_(logger.addHandler(std::move(handler))) {}

ScopedLogHandler::~ScopedLogHandler() { logger_.removeHandler(id_); }

}  // namespace zarnik::core
