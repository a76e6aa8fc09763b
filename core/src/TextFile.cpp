#include "zarnik/core/TextFile.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

namespace zarnik::core {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error(what, file,
                                            std::error_code(error, std::system_category()));
}

/// Closes a descriptor when it goes out of scope; close() reports its own failure.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const noexcept { return fd_; }

    /// Closes now; false with errno set when the system reports an error (such as a delayed
    /// write failure). Not retried on EINTR, as the descriptor is released either way.
    bool close() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view content) noexcept {
    while (!content.empty()) {
        const auto written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

/// A fresh file beside the target, named after it so that a left-over (after a crash) is
/// recognisable, with a process-wide counter and the process id to keep names unique.
std::filesystem::path createTemporaryFile(const std::filesystem::path& file, int& fd) {
    static std::atomic<unsigned> counter{0};
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    for (int attempt = 0;; ++attempt) {
        // Appended piece by piece: g++ 12 at -O3 misreads "." + string as an overlapping copy.
        std::string name = ".";
        name += file.filename().string();
        name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        const auto candidate = folder / name;
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return candidate;
        }
        if (errno != EEXIST || attempt >= 100) {
            throwFileError("cannot write file", file, errno);
        }
    }
}

/// Flushes and closes the temporary file and renames it over the target, keeping who may read
/// the target; errno tells why it failed.
bool replaceWith(FileDescriptor& temporary, const std::filesystem::path& temporaryPath,
                 const std::filesystem::path& file) noexcept {
    struct stat existing {};
    if (::stat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(temporary.get(), existing.st_mode & 07777) != 0) {
        return false;
    }
    return ::fsync(temporary.get()) == 0 && temporary.close() &&
           ::rename(temporaryPath.c_str(), file.c_str()) == 0;
}

/// The code unit of UTF-32 at byte at.
std::uint32_t utf32Unit(std::string_view bytes, std::size_t at, bool bigEndian) noexcept {
    std::uint32_t unit = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : 3 - i)]);
        unit = (unit << 8U) | byte;
    }
    return unit;
}

/// The bytes of the UTF-8 text fromUtf32 makes of bytes, or for bytes it refuses at least what it
/// makes of them before it throws.
std::uint64_t utf32Size(std::string_view bytes, bool bigEndian) noexcept {
    std::uint64_t size = 0;
    for (std::size_t at = 0; at + 3 < bytes.size(); at += 4) {
        const std::uint32_t unit = utf32Unit(bytes, at, bigEndian);
        size += unit < 0x80U ? 1 : unit < 0x800U ? 2 : unit < 0x10000U ? 3 : 4;
    }
    return size;
}

/// Strict UTF-32 of one byte order, without its mark, as UTF-8. Throws DecodingError for a
/// length that is no multiple of four and, naming its byte offset, for a unit that is no code
/// point (a surrogate, or above U+10FFFF).
std::string fromUtf32(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 4 != 0) {
        throw DecodingError("invalid UTF-32: number of bytes not a multiple of 4 (" +
                            std::to_string(bytes.size()) + ")");
    }
    std::string text;
    text.reserve(utf32Size(bytes, bigEndian));
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        const std::uint32_t unit = utf32Unit(bytes, at, bigEndian);
        if (unit > 0x10FFFFU || (unit >= 0xD800U && unit <= 0xDFFFU)) {
            throw DecodingError("invalid UTF-32 at byte offset " + std::to_string(at) +
                                ": not a code point");
        }
        Utf8::append(text, static_cast<char32_t>(unit));
    }
    return text;
}

void syncFolder(const std::filesystem::path& file) noexcept {
    // Best effort: the new content is complete either way, this only makes the rename durable.
    // Even the folder's path can fail to be made when memory runs out.
    try {
        const auto folder =
            file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

std::string readBytes(const std::filesystem::path& file, MemoryBudget* budget) {
    // Without blocking: opening a FIFO would otherwise wait for a writer forever.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        throwFileError("cannot open file", file, errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        throwFileError("cannot read file", file, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throwFileError("cannot read file", file, EISDIR);
    }
    // A device such as /dev/zero has no end, and a FIFO or a socket no size to trust.
    if (!S_ISREG(status.st_mode)) {
        throw UnsupportedError(file.string() + ": not a regular file");
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (budget != nullptr) {
        budget->charge(size, "the file");
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    // A file that grows while it is read is read as it was when opened; one that shrinks ends
    // where it ends.
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto count = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError("cannot read file", file, errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return bytes;
}

namespace {

/// Calls line(view) for every line of text, as splitLines splits it.
template <class Line>
void forEachLine(std::string_view text, Line line) {
    std::size_t start = 0;
    LineBreaks breaks(text);
    while (start < text.size()) {
        const auto end = breaks.next(start);
        if (end == std::string_view::npos) {
            line(text.substr(start));
            return;
        }
        line(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

}  // namespace

std::vector<std::string_view> lineViews(std::string_view text, MemoryBudget* budget) {
    // Counted first: a file of millions of short lines would otherwise pass through vectors of
    // twice its final size while growing.
    std::size_t count = 0;
    forEachLine(text, [&count](std::string_view) { ++count; });
    if (budget != nullptr) {
        budget->charge(count, sizeof(std::string_view), "the lines");
    }
    std::vector<std::string_view> lines;
    lines.reserve(count);
    forEachLine(text, [&lines](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::vector<std::string> splitLines(std::string_view text) {
    const std::vector<std::string_view> views = lineViews(text);
    return {views.begin(), views.end()};
}

std::vector<std::string> readUtf8Lines(const std::filesystem::path& file) {
    const auto bytes = readBytes(file);
    std::string_view text = bytes;
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    Utf8::validate(text);
    return splitLines(text);
}

std::vector<std::string> readLatin1Lines(const std::filesystem::path& file) {
    return splitLines(Utf8::fromLatin1(readBytes(file)));
}

std::uint64_t decodedTextSize(std::string_view bytes) noexcept {
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4))) {
        return utf32Size(bytes.substr(4), false);
    }
    if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return utf32Size(bytes.substr(4), true);
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return Utf8::utf16Size(bytes.substr(2), Utf8::ByteOrder::LittleEndian);
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return Utf8::utf16Size(bytes.substr(2), Utf8::ByteOrder::BigEndian);
    }
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    return Utf8::isValid(bytes) ? bytes.size() : Utf8::windows1252Size(bytes);
}

std::string decodeText(std::string bytes) {
    // The UTF-32 marks first: FF FE 00 00 begins with the UTF-16 mark, and UTF-32 read as
    // UTF-16 would be a text full of NULs.
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4))) {
        return fromUtf32(std::string_view(bytes).substr(4), false);
    }
    if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return fromUtf32(std::string_view(bytes).substr(4), true);
    }
    // FF FE cannot begin UTF-8, and FE FF is "þÿ" in Latin-1, which no text starts with.
    if (bytes.starts_with("\xFF\xFE")) {
        return Utf8::fromUtf16(std::string_view(bytes).substr(2), Utf8::ByteOrder::LittleEndian);
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return Utf8::fromUtf16(std::string_view(bytes).substr(2), Utf8::ByteOrder::BigEndian);
    }
    // The UTF-8 mark goes also before the single-byte reading: a text saved as UTF-8 with a mark
    // and then edited with a stray single byte would otherwise begin with the three letters of it.
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.erase(0, kByteOrderMark.size());
    }
    if (Utf8::isValid(bytes)) {
        return bytes;
    }
    return Utf8::fromWindows1252(bytes);
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view content) {
    writeFileAtomically(file, [content](const FileWriter& write) { write(content); });
}

void writeFileAtomically(const std::filesystem::path& file,
                         const std::function<void(const FileWriter&)>& produce) {
    int rawFd = -1;
    const auto temporaryPath = createTemporaryFile(file, rawFd);
    FileDescriptor temporary(rawFd);
    const auto giveUp = [&](int error) {
        if (temporary.get() >= 0) {
            temporary.close();
        }
        ::unlink(temporaryPath.c_str());
        if (error != 0) {
            throwFileError("cannot write file", file, error);
        }
    };
    try {
        produce([&temporary, &file](std::string_view piece) {
            if (!writeAll(temporary.get(), piece)) {
                throwFileError("cannot write file", file, errno);
            }
        });
    } catch (...) {
        giveUp(0);
        throw;
    }
    if (!replaceWith(temporary, temporaryPath, file)) {
        giveUp(errno);
    }
    syncFolder(file);
}

}  // namespace zarnik::core
