#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

/// The storage of a sheet's cells (see Sheet): kept apart from the sheet's interface.
namespace zarnik::spreadsheet {

namespace detail {

/// A growable array of plain values that grows in place where the allocator can (realloc: a
/// large block is moved by remapping its pages, not by copying them), for the few large buffers
/// of a sheet.
template <class Value>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<Value>);

public:
    GrowingArray() = default;
    GrowingArray(GrowingArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    GrowingArray& operator=(GrowingArray&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    ~GrowingArray() { std::free(data_); }

    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] const Value* data() const noexcept { return data_; }
    [[nodiscard]] std::size_t max_size() const noexcept {  // NOLINT(readability-identifier-naming)
        return std::numeric_limits<std::size_t>::max() / sizeof(Value);
    }
    [[nodiscard]] const Value& operator[](std::size_t i) const noexcept { return data_[i]; }
    [[nodiscard]] Value& operator[](std::size_t i) noexcept { return data_[i]; }
    [[nodiscard]] const Value& back() const noexcept { return data_[size_ - 1]; }

    /// Room for capacity values; throws std::bad_alloc when there is no memory for it.
    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) {
            return;
        }
        if (capacity > max_size()) {
            throw std::bad_alloc();
        }
        void* grown = std::realloc(data_, capacity * sizeof(Value));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<Value*>(grown);
        capacity_ = capacity;
    }
    /// Within the capacity.
    void push_back(Value value) noexcept { data_[size_++] = value; }  // NOLINT(readability-identifier-naming)
    /// Within the capacity.
    void append(const Value* values, std::size_t count) noexcept {
        if (count != 0) {
            std::memcpy(data_ + size_, values, count * sizeof(Value));
            size_ += count;
        }
    }
    /// Within the capacity; new values are value-initialised.
    void resize(std::size_t size) noexcept {
        for (std::size_t i = size_; i < size; ++i) {
            data_[i] = Value();
        }
        size_ = size;
    }

private:
    Value* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace detail

}  // namespace zarnik::spreadsheet
