#include "zarnik/core/ZipArchive.h"

#include "EntryOutput.h"
#include "ZipDirectory.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/OrderedMap.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <zip.h>

namespace zarnik::core {

namespace {

using detail::entryError;

/// The most that deflate can make of one byte; nothing is reserved beyond it.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

ZipError openError(const std::string& detail) {
    return ZipError("cannot open zip archive: " + detail);
}

LimitError entryTooLarge(std::string_view name, std::uint64_t size, std::uint64_t limit) {
    return LimitError("zip entry " + quoted(name) + " is too large: " + std::to_string(size) +
                      " bytes exceeds the limit of " + std::to_string(limit) + " bytes");
}

struct FileClose {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

/// Reads an entry of a method other than stored or deflated through libzip, which checks its
/// checksum itself; the ratio is checked against the entry's whole compressed size.
void readThroughLibzip(std::string_view name, zip_file_t& file, std::uint64_t compressed,
                       detail::EntryOutput& output) {
    std::array<char, detail::kPieceSize> chunk{};
    while (true) {
        const zip_int64_t count = zip_fread(&file, chunk.data(), chunk.size());
        if (count < 0) {
            throw entryError(name, zip_file_strerror(&file));
        }
        if (count == 0) {
            return;
        }
        output.put(std::string_view(chunk.data(), static_cast<std::size_t>(count)), compressed);
    }
}

}  // namespace

std::string resolvedEntryName(std::string_view name) {
    std::vector<std::string_view> segments;
    std::string_view rest = name;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
    }
    std::string resolved;
    for (const std::string_view segment : segments) {
        resolved += resolved.empty() ? "" : "/";
        resolved += segment;
    }
    return resolved;
}

struct ZipArchive::Impl {
    /// The archive reads straight from these bytes, so they live as long as it does.
    std::string bytes;
    ZipLimits limits;
    MemoryBudget* budget = nullptr;
    /// What the opened directory takes; charged to the budget before it is read, or when a
    /// budget is given to an archive opened without one.
    std::uint64_t indexBytes = 0;
    zip_t* archive = nullptr;
    /// Where each entry's data lies, by index, as checked against the archive.
    std::vector<detail::EntrySpan> spans;
    /// Entry index by raw name; the first of duplicated names wins.
    std::unordered_map<std::string, zip_uint64_t, TextHash, std::equal_to<>> indexByName;
    std::vector<std::string> names;
    /// Inflated contents by name; nodes never move, so views into them stay valid.
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> inflated;
    /// Told the compressed bytes consumed in all; the entries read through count in `consumed`.
    std::function<void(std::uint64_t)> progress;
    mutable std::uint64_t consumed = 0;

    Impl(std::string data, const ZipLimits& zipLimits)
        : bytes(std::move(data)), limits(zipLimits) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        if (archive != nullptr) {
            zip_discard(archive);
        }
    }

    void open();
    void indexEntries();
    [[nodiscard]] zip_stat_t stat(std::string_view name, zip_uint64_t index) const;
    [[nodiscard]] std::string inflate(std::string_view name, zip_uint64_t index) const;
    /// Inflates the entry through a small buffer, checking every limit as the bytes come out;
    /// reserve learns, before any byte, how many bytes the entry may at most give.
    void inflateChunks(std::string_view name, zip_uint64_t index,
                       const std::function<void(std::uint64_t)>& reserve,
                       const std::function<void(std::string_view)>& sink) const;
};

void ZipArchive::Impl::open() {
    // libzip takes an empty input for a new, empty archive; an empty file is no archive.
    if (bytes.empty()) {
        throw openError("Not a zip archive");
    }
    // What the archive library and the name index will hold, charged before either reads it.
    indexBytes = detail::directoryMemory(bytes);
    if (budget != nullptr) {
        budget->charge(indexBytes, "the archive's directory");
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        const std::string detail = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw openError(detail);
    }
    // Without ZIP_CHECKCONS: office programs and libraries write archives whose local headers
    // differ harmlessly from the central directory. Every entry read still checks its size and
    // checksum.
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        const std::string detail = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw openError(detail);
    }
    zip_error_fini(&error);
    indexEntries();
    spans = detail::entrySpans(bytes);
    if (spans.size() != names.size()) {
        throw openError("the central directory does not match its end record");
    }
}

void ZipArchive::Impl::indexEntries() {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // Raw names: the bytes as stored, compared exactly, no code-page guessing.
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (name == nullptr) {
            throw openError(zip_strerror(archive));
        }
        names.emplace_back(name);
        if (!indexByName.emplace(names.back(), index).second) {
            throw openError("entry " + quoted(name) + " is in the archive twice");
        }
    }
    // The decoders find a part under its name with "." and ".." resolved and without empty
    // segments, so two names that differ only there would name one part.
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> resolvedNames;
    for (const std::string& name : names) {
        const std::string resolved = resolvedEntryName(name);
        if (resolved == name) {
            continue;
        }
        if (indexByName.contains(resolved)) {
            throw openError("entry " + quoted(name) + " is in the archive twice, as " +
                            quoted(resolved));
        }
        if (const auto [other, added] = resolvedNames.emplace(resolved, name); !added) {
            throw openError("entry " + quoted(name) + " is in the archive twice, as " +
                            quoted(other->second));
        }
    }
}

zip_stat_t ZipArchive::Impl::stat(std::string_view name, zip_uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
        throw entryError(name, zip_strerror(archive));
    }
    if ((stat.valid & ZIP_STAT_SIZE) == 0 || (stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
        throw entryError(name, "size unknown");
    }
    return stat;
}

std::string ZipArchive::Impl::inflate(std::string_view name, zip_uint64_t index) const {
    std::string content;
    // Kept for the archive's life: charged as it grows, the reservation first.
    std::uint64_t charged = 0;
    const auto charge = [&](std::uint64_t size) {
        if (budget != nullptr && size > charged) {
            budget->charge(size - charged, "part " + quoted(name));
            charged = size;
        }
    };
    inflateChunks(
        name, index,
        [&](std::uint64_t size) {
            charge(size);
            content.reserve(static_cast<std::size_t>(size));
        },
        [&](std::string_view chunk) {
            charge(content.size() + chunk.size());
            content.append(chunk);
        });
    return content;
}

void ZipArchive::Impl::inflateChunks(std::string_view name, zip_uint64_t index,
                                     const std::function<void(std::uint64_t)>& reserve,
                                     const std::function<void(std::string_view)>& sink) const {
    const zip_stat_t stat = this->stat(name, index);
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
        throw ZipError("zip entry " + quoted(name) + " is encrypted");
    }
    const std::uint64_t declared = stat.size;
    if (declared > limits.maxEntrySize) {
        throw entryTooLarge(name, declared, limits.maxEntrySize);
    }
    // The compressed bytes the entry can really have: what lies at its place in the archive.
    const std::uint64_t compressed =
        std::min<std::uint64_t>(stat.comp_size, spans[index].compressedSize);
    const bool methodKnown = (stat.valid & ZIP_STAT_COMP_METHOD) != 0;
    const bool stored = methodKnown && stat.comp_method == ZIP_CM_STORE;
    const bool deflated = methodKnown && stat.comp_method == ZIP_CM_DEFLATE;

    // Stored and deflated entries, all that office programs write, are read from their span
    // directly; libzip reads the other methods it knows.
    std::unique_ptr<zip_file_t, FileClose> file;
    if (!stored && !deflated) {
        file.reset(zip_fopen_index(archive, index, 0));
        if (!file) {
            throw entryError(name, zip_strerror(archive));
        }
    }
    // No more than those bytes can give, so a lying header cannot claim memory.
    const std::uint64_t mostPossible =
        stored || compressed > std::numeric_limits<std::uint64_t>::max() / kDeflateMaxRatio
            ? compressed
            : compressed * kDeflateMaxRatio;
    reserve(std::min(declared, mostPossible));

    // The share of this entry read so far counts on top of the entries read before it.
    std::function<void(std::uint64_t)> entryProgress;
    if (progress) {
        entryProgress = [this](std::uint64_t entryConsumed) {
            progress(std::min<std::uint64_t>(consumed + entryConsumed, bytes.size()));
        };
    }
    detail::EntryOutput output(name, declared, limits, budget, sink, std::move(entryProgress));
    const std::string_view data = std::string_view(bytes).substr(
        static_cast<std::size_t>(spans[index].dataStart), static_cast<std::size_t>(compressed));
    if (stored) {
        output.copyStored(data);
    } else if (deflated) {
        output.inflate(data);
    } else {
        readThroughLibzip(name, *file, compressed, output);
    }
    output.finish((stat.valid & ZIP_STAT_CRC) != 0 ? std::optional<std::uint32_t>(stat.crc)
                                                   : std::nullopt);
    consumed = std::min<std::uint64_t>(consumed + compressed, bytes.size());
    if (progress) {
        progress(consumed);
    }
}

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

ZipArchive ZipArchive::open(std::string bytes, const ZipLimits& limits, MemoryBudget* budget) {
    auto impl = std::make_unique<Impl>(std::move(bytes), limits);
    impl->budget = budget;
    impl->open();
    return ZipArchive(std::move(impl));
}

bool ZipArchive::contains(std::string_view name) const {
    return impl_->indexByName.find(name) != impl_->indexByName.end();
}

std::optional<std::uint64_t> ZipArchive::declaredSize(std::string_view name) const {
    const auto entry = impl_->indexByName.find(name);
    if (entry == impl_->indexByName.end()) {
        return std::nullopt;
    }
    return impl_->stat(name, entry->second).size;
}

void ZipArchive::setProgress(std::function<void(std::uint64_t consumed)> progress) {
    impl_->progress = std::move(progress);
}

void ZipArchive::setBudget(MemoryBudget* budget) {
    if (budget != nullptr && budget != impl_->budget) {
        budget->charge(impl_->indexBytes, "the archive's directory");
    }
    impl_->budget = budget;
}

std::optional<std::string_view> ZipArchive::read(std::string_view name) {
    if (auto cached = impl_->inflated.find(name); cached != impl_->inflated.end()) {
        return std::string_view(cached->second);
    }
    const auto entry = impl_->indexByName.find(name);
    if (entry == impl_->indexByName.end()) {
        return std::nullopt;
    }
    std::string content = impl_->inflate(name, entry->second);
    const auto stored = impl_->inflated.emplace(std::string(name), std::move(content)).first;
    return std::string_view(stored->second);
}

bool ZipArchive::readChunks(std::string_view name,
                            const std::function<void(std::string_view)>& sink) {
    if (auto cached = impl_->inflated.find(name); cached != impl_->inflated.end()) {
        sink(cached->second);
        return true;
    }
    const auto entry = impl_->indexByName.find(name);
    if (entry == impl_->indexByName.end()) {
        return false;
    }
    impl_->inflateChunks(
        name, entry->second, [](std::uint64_t) {}, sink);
    return true;
}

std::vector<std::string> ZipArchive::entryNames() const { return impl_->names; }

}  // namespace zarnik::core
