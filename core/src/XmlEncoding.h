#pragma once

#include "zarnik/core/Error.h"
#include "zarnik/core/Utf8.h"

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
        throw XmlError(
            "xml: the document begins with a UTF-8 byte-order mark but declares "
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
    out.reserve(out.size() + bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
            continue;
        }
        if (encoding == XmlByteEncoding::Ascii) {
            return false;
        }
        char32_t code = byte;
        if (encoding == XmlByteEncoding::Windows1252) {
            code = Utf8::windows1252CodePoint(byte);
            // The bytes Windows-1252 leaves open keep their own values: no character here.
            if (code < 0xA0) {
                return false;
            }
        }
        Utf8::append(out, code);
    }
    return true;
}

}  // namespace zarnik::core::detail
