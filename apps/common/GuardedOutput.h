#pragma once

#include <optional>
#include <ostream>
#include <streambuf>

namespace zarnik::cli {

/// A stream buffer in front of a stream: passes every write on until one fails, notes the
/// reason of that failure, and from then on takes every write and passes none on. So a full or
/// closed standard output gives up what is printed there without stopping a job that has a
/// file to write.
class GuardedOutput final : public std::streambuf {
public:
    explicit GuardedOutput(std::ostream& target) noexcept : target_(target) {}

    /// The errno of the write that failed (EPIPE for a closed pipe); nothing while every write
    /// went through.
    [[nodiscard]] std::optional<int> failure() const noexcept { return failure_; }

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void noteFailure();

    std::ostream& target_;
    std::optional<int> failure_;
};

}  // namespace zarnik::cli
