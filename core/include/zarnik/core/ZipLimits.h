#pragma once

#include <cstdint>

namespace zarnik::core {

/// Resource limits under which entries are inflated; each is refused with a LimitError the
/// moment it is passed.
struct ZipLimits {
    /// Largest entry size accepted, checked against the declared size before inflating.
    std::uint64_t maxEntrySize = std::uint64_t{2} << 30;
    /// Largest ratio of inflated to compressed size, checked once more than
    /// ratioCheckThreshold bytes have come out: real parts of tens of megabytes inflate beyond
    /// 100:1, while a bomb of 1000:1 is stopped after a fraction of a second.
    std::uint64_t maxInflateRatio = 100;
    std::uint64_t ratioCheckThreshold = std::uint64_t{64} << 20;
};

}  // namespace zarnik::core
