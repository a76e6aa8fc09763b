#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnik::fuzz {

namespace detail {

inline std::uint32_t crc32(std::string_view data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
            }
            entries[i] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : data) {
        crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFFU] ^ (crc >> 8U);
    }
    return crc ^ 0xFFFFFFFFU;
}

inline void put16(std::string& out, std::size_t value) {
    out += static_cast<char>(value & 0xFFU);
    out += static_cast<char>((value >> 8U) & 0xFFU);
}

inline void put32(std::string& out, std::size_t value) {
    put16(out, value & 0xFFFFU);
    put16(out, (value >> 16U) & 0xFFFFU);
}

}  // namespace detail

/// A ZIP archive of stored (uncompressed) entries, so that the fuzzer's mutations of a part reach
/// the XML parser and the decoders instead of dying in the inflater.
inline std::string storedZip(
    const std::vector<std::pair<std::string_view, std::string_view>>& entries) {
    std::string archive;
    std::string directory;
    for (const auto& [name, content] : entries) {
        const std::uint32_t crc = detail::crc32(content);
        const std::size_t offset = archive.size();
        detail::put32(archive, 0x04034b50U);
        detail::put16(archive, 20);
        detail::put16(archive, 0);  // flags
        detail::put16(archive, 0);  // stored
        detail::put32(archive, 0);  // time and date
        detail::put32(archive, crc);
        detail::put32(archive, content.size());
        detail::put32(archive, content.size());
        detail::put16(archive, name.size());
        detail::put16(archive, 0);
        archive += name;
        archive += content;

        detail::put32(directory, 0x02014b50U);
        detail::put16(directory, 20);
        detail::put16(directory, 20);
        detail::put16(directory, 0);
        detail::put16(directory, 0);
        detail::put32(directory, 0);
        detail::put32(directory, crc);
        detail::put32(directory, content.size());
        detail::put32(directory, content.size());
        detail::put16(directory, name.size());
        detail::put32(directory, 0);  // extra and comment lengths
        detail::put32(directory, 0);  // disk and internal attributes
        detail::put32(directory, 0);  // external attributes
        detail::put32(directory, offset);
        directory += name;
    }
    const std::size_t directoryOffset = archive.size();
    archive += directory;
    detail::put32(archive, 0x06054b50U);
    detail::put32(archive, 0);
    detail::put16(archive, entries.size());
    detail::put16(archive, entries.size());
    detail::put32(archive, directory.size());
    detail::put32(archive, directoryOffset);
    detail::put16(archive, 0);
    return archive;
}

/// The input cut at NUL bytes, which no XML part may hold: the i-th piece is the i-th part.
inline std::vector<std::string_view> splitParts(std::string_view input) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        parts.push_back(input.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

}  // namespace zarnik::fuzz
