/*
 * Reads a ZIP archive's central directory straight from its bytes, to estimate the memory it will
 * need and to locate each entry's compressed data. Both public functions scan backwards for the
 * end record, take the directory's offset and entry count from it or from the zip64 record, and
 * hold them against the archive's size. The estimate turns a failure into 0; the span reader
 * throws, and goes on to check every record, its local header and overlaps.
 */
#include "ZipDirectory.h"

#include "MemoryCosts.h"

#include "zarnik/core/Error.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace zarnik::core::detail {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

ZipError directoryError(const std::string& detail) {
    return ZipError("cannot open zip archive: " + detail);
}

/// Little-endian reads that refuse to reach past the end of the bytes.
class Reader {
public:
    explicit Reader(std::string_view bytes) noexcept : bytes_(bytes) {}

    [[nodiscard]] bool has(std::uint64_t at, std::uint64_t size) const noexcept {
        // Compares by subtraction because at + size could wrap for a 64-bit offset taken from the
        // archive; the first test keeps the subtraction itself from wrapping.
        return at <= bytes_.size() && size <= bytes_.size() - at;
    }
    [[nodiscard]] std::uint64_t read(std::uint64_t at, unsigned size) const {
        if (!has(at, size)) {
            throw directoryError("a header reaches past the end of the archive");
        }
        std::uint64_t value = 0;
        // Goes from the highest byte down, so the bytes 50 4B 05 06 give 0x06054b50 on any host.
        for (unsigned i = size; i-- > 0;) {
            value = (value << 8) | static_cast<unsigned char>(bytes_[at + i]);
        }
        return value;
    }
    [[nodiscard]] std::uint64_t size() const noexcept { return bytes_.size(); }

private:
    std::string_view bytes_;
};

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t entries = 0;
};

/// The end-of-directory record is the last one in the final 64 KiB plus its own size.
std::uint64_t findEnd(const Reader& bytes) {
    if (bytes.size() < kEndSize) {
        throw directoryError("no end of central directory");
    }
    // A trailing comment holds at most 0xFFFF bytes, so an archive of 100000 bytes is searched no
    // lower than 34443.
    const std::uint64_t lowest =
        bytes.size() > kEndSize + 0xFFFF ? bytes.size() - kEndSize - 0xFFFF : 0;
    // The test runs before the decrement, so the scan starts at the last place a record fits and
    // still tries lowest, even when that is 0.
    for (std::uint64_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
        if (bytes.read(at, 4) == kEndSignature) {
            return at;
        }
    }
    throw directoryError("no end of central directory");
}

Directory findDirectory(const Reader& bytes) {
    const std::uint64_t end = findEnd(bytes);
    Directory directory{bytes.read(end + 16, 4), bytes.read(end + 10, 2)};
    // A field of all ones sends the reader to the zip64 record, found through the 20-byte locator
    // just before the end record. Without a locator the values stay as read.
    const bool zip64 = directory.offset == 0xFFFFFFFF || directory.entries == 0xFFFF;
    if (zip64 && end >= 20 && bytes.read(end - 20, 4) == kZip64LocatorSignature) {
        const std::uint64_t record = bytes.read(end - 20 + 8, 8);
        if (bytes.read(record, 4) != kZip64EndSignature) {
            throw directoryError("no zip64 end of central directory");
        }
        directory.entries = bytes.read(record + 32, 8);
        directory.offset = bytes.read(record + 48, 8);
    }
    return directory;
}

/// Replaces the fields that the central record marks as stored in its zip64 extra field.
void readZip64Extra(const Reader& bytes, std::uint64_t extra, std::uint64_t extraSize,
                    std::uint64_t& size, std::uint64_t& compressed, std::uint64_t& local) {
    std::uint64_t at = extra;
    while (at + 4 <= extra + extraSize) {
        const std::uint64_t id = bytes.read(at, 2);
        const std::uint64_t length = bytes.read(at + 2, 2);
        if (id == kZip64ExtraId) {
            std::uint64_t field = at + 4;
            const std::uint64_t fieldEnd = field + length;
            // The block holds only values whose 32-bit field is all ones, in this order: if only
            // local is 0xFFFFFFFF, its 8 bytes come first. A value that does not fit in the block
            // keeps its 0xFFFFFFFF.
            for (std::uint64_t* value : {&size, &compressed, &local}) {
                if (*value == 0xFFFFFFFF && field + 8 <= fieldEnd) {
                    *value = bytes.read(field, 8);
                    field += 8;
                }
            }
            return;
        }
        at += 4 + length;
    }
}

// The offset must not exceed the archive's size, or the subtraction wraps; both callers test that
// first. The end record's bytes count too, so this is an upper bound.
std::uint64_t maxEntries(const Reader& bytes, const Directory& directory) noexcept {
    return (bytes.size() - directory.offset) / kCentralSize;
}

}  // namespace

std::uint64_t directoryMemory(std::string_view archive) {
    const Reader bytes(archive);
    try {
        const Directory directory = findDirectory(bytes);
        if (directory.offset > bytes.size()) {
            return 0;
        }
        // A false count cannot swell the estimate: 65535 claimed entries with 460 bytes left count
        // as 10.
        const std::uint64_t entries = std::min(directory.entries, maxEntries(bytes, directory));
        return entries * cost::kZipEntryBytes +
               (bytes.size() - directory.offset) * cost::kZipDirectoryBytesPerByte;
    } catch (const ZipError&) {
        return 0;
    }
}

std::vector<EntrySpan> entrySpans(std::string_view archive) {
    const Reader bytes(archive);
    const Directory directory = findDirectory(bytes);
    if (directory.offset > bytes.size()) {
        throw directoryError("the central directory lies past the end of the archive");
    }
    // Every central record takes at least kCentralSize bytes: a count beyond that is a lie.
    if (directory.entries > maxEntries(bytes, directory)) {
        throw directoryError("more entries than the central directory can hold");
    }
    std::vector<EntrySpan> spans;
    spans.reserve(static_cast<std::size_t>(directory.entries));
    std::uint64_t at = directory.offset;
    for (std::uint64_t i = 0; i < directory.entries; ++i) {
        if (bytes.read(at, 4) != kCentralSignature) {
            throw directoryError("a central directory record is damaged");
        }
        std::uint64_t compressed = bytes.read(at + 20, 4);
        std::uint64_t size = bytes.read(at + 24, 4);
        const std::uint64_t nameSize = bytes.read(at + 28, 2);
        const std::uint64_t extraSize = bytes.read(at + 30, 2);
        const std::uint64_t commentSize = bytes.read(at + 32, 2);
        std::uint64_t local = bytes.read(at + 42, 4);
        readZip64Extra(bytes, at + kCentralSize + nameSize, extraSize, size, compressed, local);
        if (bytes.read(local, 4) != kLocalSignature) {
            throw directoryError("an entry has no local header where the directory places it");
        }
        // The name and extra lengths come from the local header, as its extra field may differ
        // from the central one. With local 0, an 8-byte name and no extra, data starts at 38.
        const std::uint64_t dataStart =
            local + kLocalSize + bytes.read(local + 26, 2) + bytes.read(local + 28, 2);
        // The data lies between its local header and the central directory.
        if (dataStart > directory.offset || compressed > directory.offset - dataStart) {
            throw directoryError("entry " + std::to_string(i) + " claims " +
                                 std::to_string(compressed) +
                                 " compressed bytes, more than the archive holds at its place");
        }
        spans.push_back({dataStart, compressed});
        at += kCentralSize + nameSize + extraSize + commentSize;
    }
    // Sorts a copy, because callers look spans up by directory position. Empty entries are left
    // out: one placed within another's data shares no bytes with it.
    std::vector<EntrySpan> sorted;
    std::copy_if(spans.begin(), spans.end(), std::back_inserter(sorted),
                 [](const EntrySpan& span) { return span.compressedSize != 0; });
    std::sort(sorted.begin(), sorted.end(),
              [](const EntrySpan& a, const EntrySpan& b) { return a.dataStart < b.dataStart; });
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        // Once sorted, neighbours are enough to compare. A span of 100 bytes at 38 lets the next
        // start at 138, not 137. The sum cannot wrap, since every span ends by the directory's
        // offset.
        if (sorted[i].dataStart < sorted[i - 1].dataStart + sorted[i - 1].compressedSize) {
            throw directoryError("the data of two entries overlap");
        }
    }
    return spans;
}

}  // namespace zarnik::core::detail
