/*
 * Checks the logger by attaching handlers that collect records and comparing what arrived with the
 * records expected, in order. Loggers are found by name and stay the same objects for the whole
 * process, and the threshold is static, so state can reach from one test into the next. The tests
 * therefore take logger names of their own, attach handlers through ScopedLogHandler so that they
 * go when the test ends, and set a changed threshold back. The last tests call the logger from
 * inside a handler and from several threads at once.
 */
#include "zarnik/core/Logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zarnik::core {

// Lets the matchers print a record when an expectation fails.
static void PrintTo(const LogRecord& record, std::ostream* out) {
    *out << levelName(record.level) << " " << record.loggerName << ": " << record.message;
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Collects the records a handler receives, from any thread.
class Capture {
public:
    // The returned handler keeps a pointer to this Capture, so it must be detached before the
    // Capture is destroyed. The tests declare the Capture first; destruction in reverse order then
    // removes the ScopedLogHandler before it.
    LogHandler handler() {
        return [this](const LogRecord& record) {
            const std::lock_guard lock(mutex_);
            records_.push_back(record);
        };
    }

    // Returns a copy made under the lock, so that a matcher can walk the result without holding
    // the mutex.
    std::vector<LogRecord> records() {
        const std::lock_guard lock(mutex_);
        return records_;
    }

private:
    std::mutex mutex_;
    std::vector<LogRecord> records_;
};

TEST(LoggerTest, NamesTheLevels) {
    EXPECT_EQ(levelName(Level::Config), "CONFIG");
    EXPECT_EQ(levelName(Level::Info), "INFO");
    EXPECT_EQ(levelName(Level::Severe), "SEVERE");
}

TEST(LoggerTest, KeepsOneLoggerPerName) {
    EXPECT_EQ(&Logger::get("LoggerTest.same"), &Logger::get("LoggerTest.same"));
    EXPECT_NE(&Logger::get("LoggerTest.same"), &Logger::get("LoggerTest.other"));
    // The empty name is the root logger, which is why records logged on the root carry an empty
    // loggerName.
    EXPECT_EQ(&Logger::get(""), &Logger::root());
    EXPECT_EQ(Logger::get("LoggerTest.same").name(), "LoggerTest.same");
}

TEST(LoggerTest, DropsRecordsBelowInfo) {
    Capture capture;
    auto& logger = Logger::get("LoggerTest.threshold");
    const ScopedLogHandler attached(capture.handler(), logger);
    // Relies on the threshold standing at Info, so a test that lowers it and does not restore it
    // would break this one.
    EXPECT_FALSE(Logger::isLoggable(Level::Config));
    EXPECT_TRUE(Logger::isLoggable(Level::Info));

    logger.config("tmp: /tmp");
    logger.info("count 3");
    logger.severe("broken");

    EXPECT_THAT(capture.records(),
                ElementsAre(LogRecord{Level::Info, "LoggerTest.threshold", "count 3"},
                            LogRecord{Level::Severe, "LoggerTest.threshold", "broken"}));
}

TEST(LoggerTest, LowerThresholdLetsConfigThrough) {
    Capture capture;
    auto& logger = Logger::get("LoggerTest.config");
    const ScopedLogHandler attached(capture.handler(), logger);
    Logger::setThreshold(Level::Config);
    logger.config("home: /home/x");
    // The threshold is shared by every logger. Setting it back keeps the other tests valid and
    // also shows that the change applies to the next record.
    Logger::setThreshold(Level::Info);
    logger.config("dropped again");

    EXPECT_THAT(capture.records(),
                ElementsAre(LogRecord{Level::Config, "LoggerTest.config", "home: /home/x"}));
}

TEST(LoggerTest, RootHandlersSeeEveryLoggerAndOthersOnlyTheirOwn) {
    Capture root;
    Capture first;
    auto& a = Logger::get("LoggerTest.a");
    auto& b = Logger::get("LoggerTest.b");
    // Without a logger argument the handler is attached to the root, where it also receives what a
    // and b log.
    const ScopedLogHandler onRoot(root.handler());
    const ScopedLogHandler onA(first.handler(), a);

    a.info("from a");
    b.severe("from b");
    Logger::root().info("from root");

    EXPECT_THAT(first.records(), ElementsAre(LogRecord{Level::Info, "LoggerTest.a", "from a"}));
    // The records keep the name of the logger that was called; passing through the root does not
    // rename them.
    EXPECT_THAT(root.records(), ElementsAre(LogRecord{Level::Info, "LoggerTest.a", "from a"},
                                            LogRecord{Level::Severe, "LoggerTest.b", "from b"},
                                            LogRecord{Level::Info, "", "from root"}));
}

TEST(LoggerTest, HandlerIsDetachedWhenItsScopeEnds) {
    Capture capture;
    auto& logger = Logger::get("LoggerTest.scope");
    {
        const ScopedLogHandler attached(capture.handler(), logger);
        logger.info("seen");
    }
    logger.info("not seen");
    // The same check without the scope object: the id from addHandler is what removeHandler needs.
    const auto id = logger.addHandler(capture.handler());
    logger.removeHandler(id);
    logger.info("not seen either");

    EXPECT_THAT(capture.records(), ElementsAre(LogRecord{Level::Info, "LoggerTest.scope", "seen"}));
}

TEST(LoggerTest, PrintsNothingWithoutHandler) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Even the highest level used here must not fall back to standard error. This holds only while
    // no handler is attached to the root.
    Logger::get("LoggerTest.silent").severe("nobody listens");
    Logger::root().info("nobody at all");
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), IsEmpty());
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty());
}

TEST(LoggerTest, HandlerMayLogAndDetachWhileBeingCalled) {
    Capture capture;
    auto& logger = Logger::get("LoggerTest.reentrant");
    const ScopedLogHandler attached(capture.handler(), logger);
    // Declared before the handler because the lambda captures it by reference: the id is known
    // only after addHandler returns, and it is read when the first record arrives.
    std::uint64_t selfId = 0;
    selfId = logger.addHandler([&](const LogRecord& record) {
        // Removal must come before the logging, or the echo would call this handler again without
        // end. A logger that held a plain mutex while calling handlers would deadlock here.
        // "first" yields "echo first" once, and "second" finds only the capture attached.
        logger.removeHandler(selfId);
        logger.info("echo " + record.message);
    });

    logger.info("first");
    logger.info("second");

    EXPECT_THAT(capture.records(),
                ElementsAre(LogRecord{Level::Info, "LoggerTest.reentrant", "first"},
                            LogRecord{Level::Info, "LoggerTest.reentrant", "echo first"},
                            LogRecord{Level::Info, "LoggerTest.reentrant", "second"}));
}

TEST(LoggerTest, DeliversEveryRecordWhenThreadsLogAndAttachAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRecords = 500;
    // Atomic because the root handler runs on all four logging threads.
    std::atomic<int> delivered{0};
    const ScopedLogHandler counting([&](const LogRecord& /*record*/) { delivered.fetch_add(1); },
                                    Logger::root());

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            auto& logger = Logger::get("LoggerTest.thread" + std::to_string(t));
            for (int i = 0; i < kRecords; ++i) {
                // Attaching and detaching in every round changes handler lists while other threads
                // deliver. This handler does nothing, so only the one on the root counts.
                const ScopedLogHandler churn([](const LogRecord& /*record*/) {}, logger);
                logger.info("record " + std::to_string(i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // With 4 threads of 500 records each, 2000 calls are expected; a lost or doubled delivery
    // changes the sum.
    EXPECT_EQ(delivered.load(), kThreads * kRecords);
}

}  // namespace
}  // namespace zarnik::core
