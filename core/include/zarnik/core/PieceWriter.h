#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zarnik::core {

/// Output laid out into a buffer and handed to a sink in pieces of some 64 KiB, so that a big
/// output is neither held whole nor handed on a few bytes at a time. Append to text(), call
/// flushIfFull() after each unit of output (a cell, a line) and flush() at the end.
class PieceWriter {
public:
    using Sink = std::function<void(std::string_view)>;

    explicit PieceWriter(Sink sink) : sink_(std::move(sink)) { text_.reserve(kPiece + kPiece / 4); }

    [[nodiscard]] std::string& text() noexcept { return text_; }
    void flushIfFull() {
        if (text_.size() >= kPiece) {
            flush();
        }
    }
    /// Hands on what the buffer holds.
    void flush() {
        if (!text_.empty()) {
            sink_(text_);
            text_.clear();
        }
    }

private:
    static constexpr std::size_t kPiece = std::size_t{64} << 10;

    Sink sink_;
    std::string text_;
};

}  // namespace zarnik::core
