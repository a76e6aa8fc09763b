#pragma once

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/ZipLimits.h"

#include <cstdint>
#include <functional>
#include <limits>

namespace zarnik::spreadsheet {

/// Resource limits of decoding; a file that would pass one fails with a LimitError.
struct DecoderLimits {
    core::ZipLimits zip;
    /// Largest normalised grid (rows x columns) of one table, and of all tables together.
    std::uint64_t maxCells = 50'000'000;
    /// Memory that reading one file may take, in bytes (see core::MemoryBudget): cells and
    /// texts, styles, shared strings and document trees. A text that many cells share (an xlsx
    /// shared string) counts once per cell, as each cell holds its own copy.
    std::uint64_t maxMemoryBytes = core::MemoryBudget::kDefaultBytes;
    /// Bytes that the archive of one file may inflate in all.
    std::uint64_t maxInflatedBytes = core::MemoryBudget::kDefaultInflatedBytes;

    /// Sets the memory a file may take, and the inflated bytes in proportion (four times).
    void setMemory(std::uint64_t bytes) noexcept {
        maxMemoryBytes = bytes;
        constexpr std::uint64_t kInflatedPerByte =
            core::MemoryBudget::kDefaultInflatedBytes / core::MemoryBudget::kDefaultBytes;
        maxInflatedBytes = bytes > std::numeric_limits<std::uint64_t>::max() / kInflatedPerByte
                               ? std::numeric_limits<std::uint64_t>::max()
                               : bytes * kInflatedPerByte;
    }

    /// A fresh budget of these limits for reading one file.
    [[nodiscard]] core::MemoryBudget newBudget() const {
        return core::MemoryBudget(maxMemoryBytes, maxInflatedBytes);
    }
};

/// How far reading a file is: done of total bytes. For a workbook done counts the compressed
/// bytes of the archive consumed so far, and total is the file's size, never a size the file
/// declares. Called on the thread that reads.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

}  // namespace zarnik::spreadsheet
