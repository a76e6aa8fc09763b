// The floor of reading a workbook: inflates the named entries of a ZIP file with zlib through a
// 64 KiB buffer and discards the bytes; prints how many came out. Built by compare.sh alone.
// usage: inflate_floor FILE ENTRY...
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::uint32_t little(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

std::uint64_t inflateEntry(const std::string& zip, std::string_view wanted) {
    const std::size_t end = zip.rfind("PK\5\6");
    std::size_t at = little(zip, end + 16, 4);
    for (std::uint32_t n = little(zip, end + 10, 2); n > 0; --n) {
        const std::uint32_t method = little(zip, at + 10, 2);
        const std::uint32_t compressed = little(zip, at + 20, 4);
        const std::uint32_t nameLength = little(zip, at + 28, 2);
        const std::size_t skip = nameLength + little(zip, at + 30, 2) + little(zip, at + 32, 2);
        const std::uint32_t local = little(zip, at + 42, 4);
        if (std::string_view(zip).substr(at + 46, nameLength) != wanted) {
            at += 46 + skip;
            continue;
        }
        const std::size_t data = local + 30 + little(zip, local + 26, 2) + little(zip, local + 28, 2);
        if (method == 0) {
            return compressed;
        }
        z_stream stream{};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
        stream.avail_in = compressed;
        std::vector<unsigned char> buffer(64 * 1024);
        std::uint64_t total = 0;
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            status = inflate(&stream, Z_NO_FLUSH);
            total += buffer.size() - stream.avail_out;
        }
        inflateEnd(&stream);
        if (status != Z_STREAM_END) {
            throw std::runtime_error("corrupt entry " + std::string(wanted));
        }
        return total;
    }
    throw std::runtime_error("no entry " + std::string(wanted));
}

}  // namespace

int main(int argc, char** argv) {
    std::ifstream file(argv[1], std::ios::binary);
    const std::string zip{std::istreambuf_iterator<char>(file), {}};
    std::uint64_t total = 0;
    for (int i = 2; i < argc; ++i) {
        total += inflateEntry(zip, argv[i]);
    }
    std::printf("%llu\n", static_cast<unsigned long long>(total));
}
