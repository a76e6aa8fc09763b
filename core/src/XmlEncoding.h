#pragma once

#include "zarnik/core/Error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarnik::core::detail {

/// The encodings of one byte a character that a document not in UTF-16 may declare.
enum class XmlByteEncoding { Utf8, Ascii, Latin1, Windows1252 };

/// Bytes within which an XML declaration must end to be read for its encoding.
inline constexpr std::size_t kXmlDeclarationBytes = 1024;

/// The encoding a document not in UTF-16 declares at its start (UTF-8 without a declaration or
/// without an encoding in it), or nothing while the declaration may still be incomplete (more
/// bytes can come unless last). Names are compared without case, with the usual aliases.
/// Throws XmlError naming any other encoding.
inline std::optional<XmlByteEncoding> declaredByteEncoding(std::string_view bytes, bool last) {
    using namespace std::string_view_literals;
    const bool marked = bytes.starts_with("\xEF\xBB\xBF"sv);
    if (marked) {
        bytes.remove_prefix(3);
    }
    constexpr std::string_view kOpening = "<?xml";
    if (!bytes.starts_with(kOpening)) {
        if (!last && kOpening.starts_with(bytes)) {
            return std::nullopt;
        }
        return XmlByteEncoding::Utf8;
    }
    const std::size_t close = bytes.substr(0, kXmlDeclarationBytes).find("?>");
    if (close == std::string_view::npos) {
        if (!last && bytes.size() < kXmlDeclarationBytes) {
            return std::nullopt;
        }
        // Not a declaration the parsers accept; they say so.
        return XmlByteEncoding::Utf8;
    }
    const std::string_view declaration = bytes.substr(0, close);
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) {
        return XmlByteEncoding::Utf8;
    }
    std::size_t at = key + 8;
    const auto skipSpace = [&] {
        while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '\t' ||
                                           declaration[at] == '\n' || declaration[at] == '\r')) {
            ++at;
        }
    };
    skipSpace();
    if (at >= declaration.size() || declaration[at] != '=') {
        return XmlByteEncoding::Utf8;
    }
    ++at;
    skipSpace();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return XmlByteEncoding::Utf8;
    }
    const std::size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos) {
        return XmlByteEncoding::Utf8;
    }
    const std::string_view name = declaration.substr(at + 1, end - at - 1);
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    std::optional<XmlByteEncoding> encoding;
    if (lower == "utf-8" || lower == "utf8") {
        encoding = XmlByteEncoding::Utf8;
    } else if (lower == "us-ascii" || lower == "ascii") {
        encoding = XmlByteEncoding::Ascii;
    } else if (lower == "iso-8859-1" || lower == "latin1" || lower == "iso_8859-1") {
        encoding = XmlByteEncoding::Latin1;
    } else if (lower == "windows-1252" || lower == "cp1252") {
        encoding = XmlByteEncoding::Windows1252;
    } else if (lower == "utf-16") {
        throw XmlError("xml: the document declares encoding " + quoted(name) +
                       " but is not in UTF-16");
    }
    if (!encoding) {
        throw XmlError("xml: the declared encoding " + quoted(name) + " is not supported");
    }
    if (marked && *encoding != XmlByteEncoding::Utf8) {
        throw XmlError("xml: the document begins with a UTF-8 byte-order mark but declares "
                       "encoding " +
                       quoted(name));
    }
    return encoding;
}

/// The name of an encoding in decoding errors.
inline std::string_view nameOf(XmlByteEncoding encoding) noexcept {
    switch (encoding) {
        case XmlByteEncoding::Ascii:
            return "US-ASCII";
        case XmlByteEncoding::Latin1:
            return "ISO-8859-1";
        case XmlByteEncoding::Windows1252:
            return "windows-1252";
        case XmlByteEncoding::Utf8:
            break;
    }
    return "UTF-8";
}

/// Appends bytes of a one-byte encoding (not Utf8) as UTF-8; false at a byte the encoding does
/// not define (above 0x7F in US-ASCII; 0x81, 0x8D, 0x8F, 0x90 and 0x9D in windows-1252).
inline bool appendAsUtf8(std::string_view bytes, XmlByteEncoding encoding, std::string& out) {
    // windows-1252 0x80 to 0x9F; 0 where it defines no character.
    static constexpr std::array<std::uint16_t, 32> kWindows1252 = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    out.reserve(out.size() + bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
            continue;
        }
        std::uint32_t code = byte;
        if (encoding == XmlByteEncoding::Ascii) {
            return false;
        }
        if (encoding == XmlByteEncoding::Windows1252 && byte < 0xA0) {
            code = kWindows1252[byte - 0x80];
            if (code == 0) {
                return false;
            }
        }
        if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
}

}  // namespace zarnik::core::detail
