/*
 * Keeps two separate counts, each with its own limit: memory held, which release lowers again, and
 * bytes inflated, which only grow here. A charge that does not fit ends in refuse, which throws
 * LimitError naming the place. parseByteSize reads a size written with an optional unit.
 */
#include "zarnik/core/MemoryBudget.h"

#include "zarnik/core/Error.h"

#include <algorithm>
#include <limits>

namespace zarnik::core {

void MemoryBudget::charge(std::uint64_t count, std::uint64_t unitBytes, std::string_view place) {
    // Without this check the product could wrap: 2^61 units of 8 bytes would come out as 0 and be
    // charged as nothing.
    if (unitBytes != 0 && count > std::numeric_limits<std::uint64_t>::max() / unitBytes) {
        refuse(place, "memory", limit_);
    }
    charge(count * unitBytes, place);
}

void MemoryBudget::release(std::uint64_t bytes) noexcept {
    // Stops at zero, since an unsigned count would otherwise wrap to a huge one.
    used_ = bytes < used_ ? used_ - bytes : 0;
}

void MemoryBudget::chargeInflated(std::uint64_t bytes, std::string_view place) {
    // Subtracting from the limit avoids an overflowing sum. With a limit of 100 and 90 used, 10
    // more fit and 11 are refused, leaving the count unchanged.
    if (bytes > inflatedLimit_ || inflated_ > inflatedLimit_ - bytes) {
        refuse(place, "inflated", inflatedLimit_);
    }
    inflated_ += bytes;
}

void MemoryBudget::refuse(std::string_view place, std::string_view what,
                          std::uint64_t limit) const {
    std::string message = "reading ";
    message += place.empty() ? std::string_view("the file") : place;
    message += " needs more than the ";
    message += what;
    message += " limit of " + std::to_string(limit) + " bytes";
    throw LimitError(message);
}

std::uint64_t parseByteSize(std::string_view text) {
    const auto invalid = [text] {
        return FormatError("not a size in bytes: " + quoted(text) +
                           " (a number with an optional K, M or G)");
    };
    unsigned shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k':
                shift = 10;
                break;
            case 'M':
            case 'm':
                shift = 20;
                break;
            case 'G':
            case 'g':
                shift = 30;
                break;
            default:
                break;
        }
    }
    const std::string_view digits = shift == 0 ? text : text.substr(0, text.size() - 1);
    if (digits.empty()) {
        throw invalid();
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        // Tested before multiplying, so that value * 10 + 9 still fits in 64 bits.
        if (c < '0' || c > '9' || value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) {
            throw invalid();
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Zero is refused, and so is a value whose shift would lose high bits. "16M" gives 16 << 20,
    // that is 16777216.
    if (value == 0 || value > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
        throw invalid();
    }
    return value << shift;
}

}  // namespace zarnik::core
