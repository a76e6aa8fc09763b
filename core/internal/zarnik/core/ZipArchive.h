#pragma once

#include "zarnik/core/ZipLimits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::core {

class MemoryBudget;

/// An entry name as the decoders resolve a part's name: a leading "/" dropped, empty and "."
/// segments left out, ".." taking away the segment before it (at the root it stays there).
/// Two entries whose names resolve alike are one part to a decoder.
[[nodiscard]] std::string resolvedEntryName(std::string_view name);

/// A ZIP archive held in memory. Entries are found by exact, case-sensitive name, inflated on
/// first read and kept, so a part read by several steps is inflated once.
class ZipArchive {
public:
    /// Opens the bytes as an archive; throws ZipError when they are not one, when an entry claims
    /// more compressed bytes than the archive holds at its place, or when the data of two entries
    /// overlap. With a budget, the directory, every entry kept and every byte inflated are
    /// charged to it.
    [[nodiscard]] static ZipArchive open(std::string bytes, const ZipLimits& limits = {},
                                         MemoryBudget* budget = nullptr);

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    /// True when an entry of exactly that name exists.
    [[nodiscard]] bool contains(std::string_view name) const;
    /// The size the entry declares for its inflated bytes, or nothing when there is no such entry.
    /// Throws ZipError when it cannot be read.
    [[nodiscard]] std::optional<std::uint64_t> declaredSize(std::string_view name) const;
    /// Charges what is read from now on to budget (none: nothing is charged), and the memory
    /// the directory takes when the archive was opened under another budget or none. The budget
    /// must outlive the reads. Throws LimitError when the directory does not fit.
    void setBudget(MemoryBudget* budget);

    /// The inflated bytes of the entry (empty for an entry without data), or nothing when there is
    /// no such entry. The view stays valid as long as the archive. Throws ZipError for a corrupt
    /// or encrypted entry and LimitError when a limit is passed.
    [[nodiscard]] std::optional<std::string_view> read(std::string_view name);

    /// Hands the entry's inflated bytes to sink piece by piece as they come out, under the same
    /// checks as read, without keeping them; false when there is no such entry. A part that read
    /// already holds is handed over whole. The pieces are valid only during the call of sink.
    bool readChunks(std::string_view name, const std::function<void(std::string_view)>& sink);
    /// From now on tells progress, as entries are read, the compressed bytes of the archive
    /// consumed so far in all: each entry's data counts as far as it has been read, so the
    /// figure grows up to at most the archive's size and never rests on a size an entry
    /// declares. None: nothing is told.
    void setProgress(std::function<void(std::uint64_t consumed)> progress);

    /// Names of all entries, in the order of the central directory.
    [[nodiscard]] std::vector<std::string> entryNames() const;

private:
    struct Impl;
    explicit ZipArchive(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zarnik::core
