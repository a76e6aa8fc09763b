/*
 * Turns the stored or deflated bytes of one archive entry into checked pieces for a sink. Both
 * copyStored and inflate pass what they get through put, which checks a piece and adds it to the
 * running size and checksum before the sink sees it. The size and checksum of the whole are known
 * only at the end, so finish has to be called after the data, and the sink may already have seen
 * pieces of an entry that finish then refuses.
 */
#include "EntryOutput.h"

#include "zarnik/core/MemoryBudget.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

namespace zarnik::core::detail {
namespace {

/// ISA-L counts its input in 32 bits: longer data is fed in slices of this size.
constexpr std::uint64_t kInputSlice = std::uint64_t{1} << 30;

LimitError entryLongerThanDeclared(std::string_view name, std::uint64_t declared) {
    return LimitError("zip entry " + quoted(name) + " inflates to more than its declared size of " +
                      std::to_string(declared) + " bytes");
}

LimitError entryRatioTooHigh(std::string_view name, std::uint64_t ratio) {
    return LimitError("zip entry " + quoted(name) + " inflates to more than " +
                      std::to_string(ratio) + " times its compressed size");
}

/// True when inflated > ratio * compressed, without overflowing.
bool passesRatio(std::uint64_t inflated, std::uint64_t compressed, std::uint64_t ratio) {
    // A product beyond 64 bits is larger than any inflated count, so the ratio cannot be passed.
    // With ratio 100 and 1000 compressed bytes, 100000 inflated bytes are accepted and 100001 are
    // not.
    if (ratio != 0 && compressed > std::numeric_limits<std::uint64_t>::max() / ratio) {
        return false;
    }
    return inflated > ratio * compressed;
}

const unsigned char* unsignedBytes(const char* bytes) noexcept {
    return reinterpret_cast<const unsigned char*>(bytes);
}

}  // namespace

ZipError entryError(std::string_view name, const std::string& detail) {
    return ZipError("cannot read zip entry " + quoted(name) + ": " + detail);
}

// name, limits and sink are kept as a view and references, not copied, so they must outlive this
// object. A lambda given directly as sink would become a temporary std::function that dies too
// early.
EntryOutput::EntryOutput(std::string_view name, std::uint64_t declared, const ZipLimits& limits,
                         MemoryBudget* budget, const Sink& sink,
                         std::function<void(std::uint64_t)> progress)
    : name_(name),
      place_("part " + quoted(name)),
      declared_(declared),
      limits_(limits),
      budget_(budget),
      sink_(sink),
      progress_(std::move(progress)) {}

void EntryOutput::copyStored(std::string_view data) {
    // Stored bytes count one to one as consumed. 150000 bytes go out as 65536, 65536 and 18928; an
    // empty entry never reaches the sink.
    for (std::size_t at = 0; at < data.size(); at += kPieceSize) {
        const std::string_view piece = data.substr(at, kPieceSize);
        put(piece, at + piece.size());
    }
}

void EntryOutput::inflate(std::string_view data) {
    // The state holds ISA-L's decoding tables (85 KiB): on the heap, so that running out of
    // memory is a std::bad_alloc like any other.
    const auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    std::array<char, kPieceSize> piece{};
    std::uint64_t fed = 0;
    while (state->block_state != ISAL_BLOCK_FINISH) {
        // ISA-L gets a new slice only once it has used up the last one; fed counts the bytes given
        // to it, not those it has decoded.
        if (state->avail_in == 0 && fed < data.size()) {
            const std::uint64_t slice = std::min<std::uint64_t>(data.size() - fed, kInputSlice);
            // ISA-L reads through this pointer and never writes.
            state->next_in = const_cast<std::uint8_t*>(unsignedBytes(data.data() + fed));
            state->avail_in = static_cast<std::uint32_t>(slice);
            fed += slice;
        }
        const std::uint32_t inputBefore = state->avail_in;
        state->next_out = reinterpret_cast<std::uint8_t*>(piece.data());
        state->avail_out = static_cast<std::uint32_t>(piece.size());
        if (isal_inflate(state.get()) < 0) {
            throw entryError(name_, "the deflate data is damaged");
        }
        const std::size_t size = piece.size() - state->avail_out;
        // A pass that neither wrote nor read anything would repeat forever, so the loop has to end
        // here. A pass that only took input simply goes on.
        if (size == 0 && state->avail_in == inputBefore) {
            if (state->avail_in == 0 && fed == data.size()) {
                return;  // the data ends before its stream
            }
            throw entryError(name_, "the deflate data is damaged");
        }
        if (size != 0) {
            // Input not yet taken is subtracted: with 1000 bytes fed and 300 left, the piece is
            // judged against 700.
            put(std::string_view(piece.data(), size), fed - state->avail_in);
        }
    }
}

void EntryOutput::put(std::string_view piece, std::uint64_t consumed) {
    // Exactly the declared size is allowed: with 100 declared, 60 then 40 bytes pass, while 60
    // then 41 throw before the sink gets the second piece.
    if (produced_ + piece.size() > declared_) {
        throw entryLongerThanDeclared(name_, declared_);
    }
    produced_ += piece.size();
    // The ratio is taken over the totals so far, not over this piece, and only once the output is
    // past the threshold.
    if (produced_ > limits_.ratioCheckThreshold &&
        passesRatio(produced_, consumed, limits_.maxInflateRatio)) {
        throw entryRatioTooHigh(name_, limits_.maxInflateRatio);
    }
    if (budget_ != nullptr) {
        budget_->chargeInflated(piece.size(), place_);
    }
    crc_ = crc32_gzip_refl(crc_, unsignedBytes(piece.data()), piece.size());
    sink_(piece);
    // Told after the sink returns, so a piece on which the sink throws is not reported.
    if (progress_) {
        progress_(consumed);
    }
}

void EntryOutput::finish(std::optional<std::uint32_t> expectedCrc) const {
    if (expectedCrc && *expectedCrc != crc_) {
        throw entryError(name_, "CRC error");
    }
    // put has already refused any excess, so what is caught here is an entry that came out too
    // short, such as a deflate stream cut off early.
    if (produced_ != declared_) {
        throw entryError(name_, "it inflates to " + std::to_string(produced_) +
                                    " bytes, not the declared " + std::to_string(declared_));
    }
}

}  // namespace zarnik::core::detail
