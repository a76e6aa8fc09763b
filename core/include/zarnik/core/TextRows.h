#pragma once

#include "zarnik/core/MemoryBudget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::core {

/// Rows of texts held as blocks of text and the ends of the cells in them: a row takes the bytes
/// of its texts and four bytes a cell, where rows of strings take a string of 32 bytes a cell and
/// a block on the heap for every longer text. For the lines a job writes, of which there may be
/// hundreds of thousands. The text grows a block at a time and is never moved, so that it never
/// takes twice its size while it grows.
///
/// With a budget, everything it holds is charged before it is made, at the place given, and
/// given back when the rows go.
class TextRows {
public:
    /// The cells of one row, valid while the rows are neither changed nor gone.
    class Row {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::string_view;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = std::string_view;

            Iterator() = default;
            Iterator(const Row* row, std::size_t at) noexcept : row_(row), at_(at) {}
            std::string_view operator*() const noexcept { return (*row_)[at_]; }
            Iterator& operator++() noexcept {
                ++at_;
                return *this;
            }
            Iterator operator++(int) noexcept {
                Iterator old = *this;
                ++at_;
                return old;
            }
            friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
                return a.at_ == b.at_;
            }

        private:
            const Row* row_ = nullptr;
            std::size_t at_ = 0;
        };

        using value_type = std::string_view;
        using const_iterator = Iterator;

        Row(const char* text, std::span<const std::uint32_t> ends) noexcept
            : text_(text), ends_(ends) {}

        [[nodiscard]] std::size_t size() const noexcept { return ends_.size(); }
        [[nodiscard]] bool empty() const noexcept { return ends_.empty(); }
        [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
            const std::uint32_t start = i == 0 ? 0 : ends_[i - 1];
            return {text_ + start, ends_[i] - start};
        }
        [[nodiscard]] Iterator begin() const noexcept { return {this, 0}; }
        [[nodiscard]] Iterator end() const noexcept { return {this, size()}; }
        /// The cells as strings of their own.
        [[nodiscard]] std::vector<std::string> strings() const;

    private:
        const char* text_;
        std::span<const std::uint32_t> ends_;
    };

    /// The most text one row holds: its cells' ends are counted from its start.
    static constexpr std::uint64_t kMaxRowTextBytes = UINT32_MAX;

    TextRows() : charge_(nullptr) {}
    explicit TextRows(MemoryBudget* budget, std::string_view place = "the rows")
        : charge_(budget), place_(place) {}
    /// Rows of strings as rows of texts, charged to nothing.
    TextRows(std::initializer_list<std::vector<std::string>> rows);
    explicit TextRows(const std::vector<std::vector<std::string>>& rows);
    /// What is moved from holds no rows and takes new ones in blocks of its own.
    TextRows(TextRows&& other) noexcept;
    TextRows& operator=(TextRows&& other) noexcept;
    /// A copy holds the same rows, charged to nothing.
    TextRows(const TextRows& other);
    TextRows& operator=(const TextRows& other);
    ~TextRows() = default;

    /// Room for rows more rows of cells more cells in all, charged now, so that adding them
    /// grows only the text.
    void reserve(std::size_t rows, std::size_t cells);

    /// Adds a row of the cells (strings, views or anything a view is made of); throws
    /// LimitError when the budget refuses or the row holds more than kMaxRowTextBytes of text.
    /// A refused row leaves the rows as they were.
    template <class Cells>
    void add(const Cells& cells) {
        std::uint64_t textBytes = 0;
        std::size_t count = 0;
        for (const auto& cell : cells) {
            textBytes += std::string_view(cell).size();
            ++count;
        }
        char* text = makeRoom(count, textBytes);
        const std::size_t first = ends_.size();
        std::uint32_t end = 0;
        for (const auto& cell : cells) {
            const std::string_view view(cell);
            std::copy(view.begin(), view.end(), text + end);
            end += static_cast<std::uint32_t>(view.size());
            ends_.push_back(end);
        }
        rows_.push_back({text, first});
    }

    [[nodiscard]] std::size_t size() const noexcept { return rows_.size(); }
    [[nodiscard]] bool empty() const noexcept { return rows_.empty(); }
    [[nodiscard]] Row operator[](std::size_t row) const noexcept {
        const std::size_t first = rows_[row].cell;
        const std::size_t next = row + 1 < rows_.size() ? rows_[row + 1].cell : ends_.size();
        return {rows_[row].text, std::span<const std::uint32_t>(ends_).subspan(first, next - first)};
    }
    /// The rows as rows of strings: for small tables and tests.
    [[nodiscard]] std::vector<std::vector<std::string>> strings() const;
    /// The bytes held.
    [[nodiscard]] std::uint64_t heldBytes() const noexcept { return charge_.held(); }

    /// Equal when they hold the same rows of the same texts.
    friend bool operator==(const TextRows& a, const TextRows& b) noexcept;

private:
    struct Start {
        const char* text = nullptr;
        std::size_t cell = 0;
    };

    /// Charges and makes room for a row of count cells and textBytes of text; where its text
    /// goes.
    char* makeRoom(std::size_t count, std::uint64_t textBytes);

    /// The text, in blocks that never move, and the room left in the last.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t freeBytes_ = 0;
    std::size_t lastBlockBytes_ = 0;
    std::vector<std::uint32_t> ends_;
    std::vector<Start> rows_;
    HeldCharge charge_;
    std::string place_;
};

}  // namespace zarnik::core
