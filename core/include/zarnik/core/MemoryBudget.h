#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zarnik::core {

/// The memory that reading one file may take, in bytes. Everything a reader keeps (cells, texts
/// as they will be stored, styles, shared strings, index entries, document trees) is charged
/// before it is made, so a file built to exhaust memory ends in a LimitError that names the file
/// and the place, instead of an allocation that fails or a machine that swaps.
///
/// The inflated bytes of an archive are counted apart: they are work, not memory held (a part
/// read as a stream is thrown away piece by piece), and they get a larger bound of their own.
class MemoryBudget {
public:
    static constexpr std::uint64_t kDefaultBytes = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kDefaultInflatedBytes = std::uint64_t{4} << 30;

    explicit MemoryBudget(std::uint64_t limitBytes = kDefaultBytes,
                          std::uint64_t inflatedLimitBytes = kDefaultInflatedBytes) noexcept
        : limit_(limitBytes), inflatedLimit_(inflatedLimitBytes) {}

    /// Charges bytes for what is read at place (such as "sheet 'Data'" or
    /// "part 'xl/sharedStrings.xml'"). Throws LimitError, charging nothing, when the total would
    /// pass the limit.
    void charge(std::uint64_t bytes, std::string_view place) {
        if (bytes > remaining()) {
            refuse(place, "memory", limit_);
        }
        used_ += bytes;
        peak_ = std::max(peak_, used_);
    }
    /// Charges count items of unitBytes each; a product that overflows is refused like one that
    /// passes the limit.
    void charge(std::uint64_t count, std::uint64_t unitBytes, std::string_view place);
    /// Gives back bytes charged earlier for something that is gone again (a temporary, a tree
    /// that was dropped). Never below zero.
    void release(std::uint64_t bytes) noexcept;
    /// True when bytes more would still fit.
    [[nodiscard]] bool fits(std::uint64_t bytes) const noexcept { return bytes <= remaining(); }

    [[nodiscard]] std::uint64_t used() const noexcept { return used_; }
    /// The most that was charged at any moment: what reading the file needed of the limit.
    [[nodiscard]] std::uint64_t peak() const noexcept { return peak_; }
    [[nodiscard]] std::uint64_t limit() const noexcept { return limit_; }
    [[nodiscard]] std::uint64_t remaining() const noexcept {
        return used_ < limit_ ? limit_ - used_ : 0;
    }

    /// Counts bytes inflated from the archive at place; throws LimitError once the whole
    /// file has inflated more than its inflated limit.
    void chargeInflated(std::uint64_t bytes, std::string_view place);
    [[nodiscard]] std::uint64_t inflated() const noexcept { return inflated_; }
    [[nodiscard]] std::uint64_t inflatedLimit() const noexcept { return inflatedLimit_; }

private:
    [[noreturn]] void refuse(std::string_view place, std::string_view what,
                             std::uint64_t limit) const;

    std::uint64_t limit_;
    std::uint64_t used_ = 0;
    std::uint64_t peak_ = 0;
    std::uint64_t inflatedLimit_;
    std::uint64_t inflated_ = 0;
};

/// What an owner holds of a budget, given back when the owner goes: the memory of a buffer, a
/// table or a sheet that grows while a file is read. The one scoped charge of the readers: each
/// charge is made once, before what it pays for is made, and given back once, when that is gone
/// (or handed on with keep()). Refusals name place. Without a budget it only counts.
class HeldCharge {
public:
    explicit HeldCharge(MemoryBudget* budget, std::string place = {}) noexcept
        : budget_(budget), place_(std::move(place)) {}
    HeldCharge(HeldCharge&& other) noexcept
        : budget_(other.budget_),
          place_(std::move(other.place_)),
          held_(std::exchange(other.held_, 0)) {}
    HeldCharge(const HeldCharge&) = delete;
    HeldCharge& operator=(const HeldCharge&) = delete;
    HeldCharge& operator=(HeldCharge&& other) noexcept {
        if (this != &other) {
            release();
            budget_ = other.budget_;
            place_ = std::move(other.place_);
            held_ = std::exchange(other.held_, 0);
        }
        return *this;
    }
    ~HeldCharge() { release(); }

    /// Charges count items of unitBytes each more; throws LimitError, holding what it held,
    /// when the budget refuses.
    void charge(std::uint64_t count, std::uint64_t unitBytes) {
        if (budget_ != nullptr) {
            budget_->charge(count, unitBytes, place_);
        }
        held_ += count * unitBytes;
    }
    /// Holds at least bytes in all, charging the difference at place first; throws LimitError,
    /// holding what it held, when the budget refuses. A buffer that is reused costs its largest
    /// size once.
    void holdAtLeast(std::uint64_t bytes, std::string_view place) {
        if (bytes <= held_) {
            return;
        }
        if (budget_ != nullptr) {
            budget_->charge(bytes - held_, place);
        }
        held_ = bytes;
    }
    void holdAtLeast(std::uint64_t bytes) { holdAtLeast(bytes, place_); }
    /// Makes room for size items in items, charging first what its capacity grows by: to twice
    /// the old capacity, as an append would grow it, or to size when that is more. Throws
    /// LimitError, leaving items as they were, when the budget refuses.
    template <class Container>
    void reserve(Container& items, std::size_t size) {
        const std::size_t capacity = items.capacity();
        if (size <= capacity) {
            return;
        }
        const std::size_t grown = std::max(size, 2 * capacity);
        charge(grown - capacity, sizeof(typename Container::value_type));
        items.reserve(grown);
    }
    /// Takes over bytes charged to the budget already, to give them back with the rest.
    void adopt(std::uint64_t bytes) noexcept { held_ += bytes; }
    /// Gives back up to bytes of what is held, for what is gone again.
    void release(std::uint64_t bytes) noexcept {
        bytes = std::min(bytes, held_);
        if (budget_ != nullptr) {
            budget_->release(bytes);
        }
        held_ -= bytes;
    }
    /// Gives back everything held.
    void release() noexcept { release(held_); }
    /// Hands what is held over to whatever now holds the memory: nothing is given back.
    void keep() noexcept { held_ = 0; }

    [[nodiscard]] std::uint64_t held() const noexcept { return held_; }
    [[nodiscard]] MemoryBudget* budget() const noexcept { return budget_; }
    [[nodiscard]] const std::string& place() const noexcept { return place_; }

private:
    MemoryBudget* budget_;
    std::string place_;
    std::uint64_t held_ = 0;
};

/// A size with an optional binary unit: "1048576", "512K", "64M", "2G" (also "k", "m", "g").
/// Throws FormatError for anything else, zero, or a size that does not fit 64 bits.
[[nodiscard]] std::uint64_t parseByteSize(std::string_view text);

}  // namespace zarnik::core
