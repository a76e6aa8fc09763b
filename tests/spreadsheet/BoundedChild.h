#pragma once

#include "zarnik/core/Error.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARNIK_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZARNIK_TEST_UNDER_ASAN 1
#endif

namespace zarnik::test {

/// How a case run in a child process ended.
struct ChildOutcome {
    /// "ok" when the body returned, otherwise the kind of error that left it ("LimitError",
    /// "std::bad_alloc", ...), "signal N" for a crash, or "exit N" for an unexpected exit.
    std::string result;
    /// what() of the error, or what the body reported on success.
    std::string message;
    /// Peak resident memory of the child in bytes.
    std::uint64_t peakBytes = 0;
    /// Wall time of the child, for the record only: tests assert no times.
    double seconds = 0;
};

/// The address space a case may use beyond what the child inherits from the test runner (which
/// grows with every case run before it in the same process). AddressSanitizer reserves terabytes of address space for its
/// shadow memory, so under it the limit is left off and only the peak resident memory tells.
inline constexpr std::uint64_t kChildAddressSpace = std::uint64_t{1} << 30;

namespace detail {

inline std::string errorKind(const std::exception& error) {
    // Most derived first: each kind of the family is told apart by name.
    if (dynamic_cast<const core::LimitError*>(&error) != nullptr) return "LimitError";
    if (dynamic_cast<const core::ZipError*>(&error) != nullptr) return "ZipError";
    if (dynamic_cast<const core::XmlError*>(&error) != nullptr) return "XmlError";
    if (dynamic_cast<const core::DecodingError*>(&error) != nullptr) return "DecodingError";
    if (dynamic_cast<const core::FormatError*>(&error) != nullptr) return "FormatError";
    if (dynamic_cast<const core::UnsupportedError*>(&error) != nullptr) return "UnsupportedError";
    if (dynamic_cast<const core::RangeError*>(&error) != nullptr) return "RangeError";
    if (dynamic_cast<const core::StateError*>(&error) != nullptr) return "StateError";
    if (dynamic_cast<const core::TypeError*>(&error) != nullptr) return "TypeError";
    if (dynamic_cast<const core::Error*>(&error) != nullptr) return "Error";
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "std::bad_alloc";
    return std::string("foreign exception ") + typeid(error).name();
}

/// The address space the calling process has mapped, from /proc/self/statm; 0 when unknown.
inline std::uint64_t mappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

inline void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const auto written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace detail

/// Runs body in a forked child under an address-space limit of addressSpace more than it starts
/// with (not under AddressSanitizer, which reserves far more address space than it uses) and
/// reports how it ended and how much memory it took. The body returns a text that describes its
/// result, so that a test can check what a successful case produced.
inline ChildOutcome runBounded(const std::function<std::string()>& body,
                               [[maybe_unused]] std::uint64_t addressSpace = kChildAddressSpace) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return {"pipe failed", "", 0, 0};
    }
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
#ifndef ZARNIK_TEST_UNDER_ASAN
        const rlim_t bound = detail::mappedBytes() + addressSpace;
        const rlimit limit{bound, bound};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        std::string report;
        try {
            report = "ok\n" + body();
        } catch (const std::exception& error) {
            report = detail::errorKind(error) + "\n" + error.what();
        } catch (...) {
            report = "unknown exception\n";
        }
        detail::writeAll(channel[1], report);
        // No destructors or exit handlers of the test runner in the child.
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    for (;;) {
        const auto count = ::read(channel[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        report.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    ChildOutcome outcome;
    outcome.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (WIFSIGNALED(status)) {
        outcome.result = "signal " + std::to_string(WTERMSIG(status));
    } else if (WEXITSTATUS(status) != 0 || report.empty()) {
        outcome.result = "exit " + std::to_string(WEXITSTATUS(status));
    } else {
        const std::size_t newline = report.find('\n');
        outcome.result = report.substr(0, newline);
        outcome.message = newline == std::string::npos ? "" : report.substr(newline + 1);
    }
    return outcome;
}

/// Records the child's peak memory and time in the test report (--gtest_output), where the
/// families of hostile files are compared between builds.
inline void recordOutcome(const ChildOutcome& outcome) {
    ::testing::Test::RecordProperty("peakMiB", std::to_string(outcome.peakBytes >> 20));
    ::testing::Test::RecordProperty("childMilliseconds",
                                    std::to_string(static_cast<long>(outcome.seconds * 1000)));
}

/// Peak memory a hostile case may take: well under the address-space limit, with room for the
/// sanitizer's bookkeeping.
#ifdef ZARNIK_TEST_UNDER_ASAN
inline constexpr std::uint64_t kPeakMemoryBound = std::uint64_t{1536} << 20;
#else
inline constexpr std::uint64_t kPeakMemoryBound = kChildAddressSpace;
#endif

}  // namespace zarnik::test
