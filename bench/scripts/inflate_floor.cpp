// The floor of reading a workbook: inflates the named entries of a ZIP file through a 64 KiB
// buffer and discards the bytes; prints how many came out. With --isal the entries are inflated
// by ISA-L (the inflater of the reader itself) instead of zlib. Built by compare.sh alone.
// usage: inflate_floor [--isal] FILE ENTRY...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

namespace {

// Goes from the highest byte down, so each shift makes room for the next lower one: bytes 34 12 at
// width 2 give 0x12, then 0x1234. A width above 4 would lose the top bytes; reading past the end
// throws std::out_of_range through at().
std::uint32_t little(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// Set by main before the first inflateEntry call, which reads it for each deflated entry.
bool useIsal = false;

std::uint64_t inflateZlib(const unsigned char* data, std::uint32_t compressed,
                          std::string_view name) {
    z_stream stream{};
    // Negative window bits select raw deflate: ZIP entries carry no zlib header, and a positive
    // value would make inflate demand one.
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = compressed;
    std::vector<unsigned char> buffer(64 * 1024);
    std::uint64_t total = 0;
    int status = Z_OK;
    // Truncated input ends the loop too: inflate then returns Z_BUF_ERROR for want of progress,
    // which the check below reports as corrupt.
    while (status == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        total += buffer.size() - stream.avail_out;
    }
    // Comes before the check so that the stream's memory is freed on the throwing path as well.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("corrupt entry " + std::string(name));
    }
    return total;
}

std::uint64_t inflateIsal(const unsigned char* data, std::uint32_t compressed,
                          std::string_view name) {
    // On the heap because the state embeds its own large working buffers.
    const auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->next_in = const_cast<unsigned char*>(data);
    state->avail_in = compressed;
    std::vector<unsigned char> buffer(64 * 1024);
    std::uint64_t total = 0;
    while (state->block_state != ISAL_BLOCK_FINISH) {
        state->next_out = buffer.data();
        state->avail_out = static_cast<std::uint32_t>(buffer.size());
        if (isal_inflate(state.get()) < 0 ||
            (state->avail_out == buffer.size() && state->avail_in == 0)) {
            throw std::runtime_error("corrupt entry " + std::string(name));
        }
        total += buffer.size() - state->avail_out;
    }
    return total;
}

// Walks the central directory and stops at the first entry whose name matches exactly.
std::uint64_t inflateEntry(const std::string& zip, std::string_view wanted) {
    // The end record closes the archive, hence the search from the back; it holds the entry count
    // at 10 and the directory's offset at 16.
    const std::size_t end = zip.rfind("PK\5\6");
    std::size_t at = little(zip, end + 16, 4);
    for (std::uint32_t n = little(zip, end + 10, 2); n > 0; --n) {
        const std::uint32_t method = little(zip, at + 10, 2);
        const std::uint32_t compressed = little(zip, at + 20, 4);
        const std::uint32_t nameLength = little(zip, at + 28, 2);
        // Name, extra field and comment follow the 46 fixed bytes: lengths 9, 0 and 0 put the next
        // header 55 bytes on.
        const std::size_t skip = nameLength + little(zip, at + 30, 2) + little(zip, at + 32, 2);
        const std::uint32_t local = little(zip, at + 42, 4);
        if (std::string_view(zip).substr(at + 46, nameLength) != wanted) {
            at += 46 + skip;
            continue;
        }
        // The local header's own lengths are used, since its extra field may differ from the
        // directory's: local 1000, name 19, extra 0 give 1049.
        const std::size_t data =
            local + 30 + little(zip, local + 26, 2) + little(zip, local + 28, 2);
        // A stored entry is counted by its size alone; every other method is treated as deflate.
        if (method == 0) {
            return compressed;
        }
        const auto* begin = reinterpret_cast<const unsigned char*>(zip.data() + data);
        return useIsal ? inflateIsal(begin, compressed, wanted)
                       : inflateZlib(begin, compressed, wanted);
    }
    throw std::runtime_error("no entry " + std::string(wanted));
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && std::string_view(argv[1]) == "--isal") {
        useIsal = true;
        first = 2;
    }
    std::ifstream file(argv[first], std::ios::binary);
    const std::string zip{std::istreambuf_iterator<char>(file), {}};
    std::uint64_t total = 0;
    // Entry names start right after FILE: at index 2, or 3 with --isal.
    for (int i = first + 1; i < argc; ++i) {
        total += inflateEntry(zip, argv[i]);
    }
    std::printf("%llu\n", static_cast<unsigned long long>(total));
}
