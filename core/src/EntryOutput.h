#pragma once

#include "zarnik/core/Error.h"
#include "zarnik/core/ZipLimits.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zarnik::core {
class MemoryBudget;
}

namespace zarnik::core::detail {

/// The size of the pieces an entry is handed out in: small enough to stay in the cache while a
/// streaming parser reads them.
inline constexpr std::size_t kPieceSize = 64 * 1024;

/// "cannot read zip entry 'NAME': DETAIL", the error of an entry whose bytes cannot be read.
[[nodiscard]] ZipError entryError(std::string_view name, const std::string& detail);

/// The bytes of one archive entry as they come out, stored or inflated, piece by piece. Each
/// piece is checked before the sink sees it: against the entry's declared size, the inflate
/// ratio (against the compressed bytes consumed so far) and the budget of inflated bytes. At
/// the end the checksum and the size of the whole are checked.
class EntryOutput {
public:
    using Sink = std::function<void(std::string_view)>;

    /// progress, when set, is told the compressed bytes consumed so far with each piece.
    EntryOutput(std::string_view name, std::uint64_t declared, const ZipLimits& limits,
                MemoryBudget* budget, const Sink& sink,
                std::function<void(std::uint64_t)> progress = {});

    /// Hands over the stored data of an entry as it lies in the archive, without copying it.
    void copyStored(std::string_view data);
    /// Inflates raw deflate data (the deflate method of ZIP) and hands over what comes out.
    /// The stream's end decides where the data ends: bytes after it are not read, and data
    /// that ends before the stream does gives what came out so far (which the checksum and
    /// size checks of finish then judge, as zlib behind libzip did).
    void inflate(std::string_view data);
    /// Checks and hands over one piece that came out of `consumed` compressed bytes so far.
    void put(std::string_view piece, std::uint64_t consumed);
    /// Checks the whole entry once its data has ended: the checksum when the archive gives
    /// one, then the size.
    void finish(std::optional<std::uint32_t> expectedCrc) const;

private:
    std::string_view name_;
    /// "part 'NAME'", where the inflated bytes are charged.
    std::string place_;
    std::uint64_t declared_;
    const ZipLimits& limits_;
    MemoryBudget* budget_;
    const Sink& sink_;
    std::function<void(std::uint64_t)> progress_;
    std::uint64_t produced_ = 0;
    std::uint32_t crc_ = 0;
};

}  // namespace zarnik::core::detail
