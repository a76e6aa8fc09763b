#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace zarnik::core::Utf8 {

/// Throws DecodingError when bytes are not strict UTF-8 (no overlongs, no surrogates,
/// nothing above U+10FFFF, no truncated sequence).
void validate(std::string_view bytes);

/// True when bytes are strict UTF-8.
[[nodiscard]] bool isValid(std::string_view bytes) noexcept;

/// Checks strict UTF-8 handed over in pieces, whose borders may fall inside a sequence.
class StreamValidator {
public:
    /// False once the bytes seen so far cannot begin strict UTF-8.
    [[nodiscard]] bool feed(std::string_view bytes);
    /// False when the bytes seen, taken whole, are not strict UTF-8 (a sequence left open).
    [[nodiscard]] bool finish() const noexcept { return pending_.empty(); }

private:
    /// The start of a sequence that the last piece cut off.
    std::string pending_;
};

/// Decodes strict UTF-16 of one byte order, handed over in pieces whose borders may fall
/// inside a code unit or a surrogate pair, into UTF-8.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) noexcept : bigEndian_(bigEndian) {}

    /// Appends the UTF-8 of the next bytes to out; false once they cannot be strict UTF-16
    /// (a surrogate without its partner).
    [[nodiscard]] bool feed(std::string_view bytes, std::string& out);
    /// False when the bytes seen end inside a code unit or a surrogate pair.
    [[nodiscard]] bool finish() const noexcept { return !haveByte_ && highSurrogate_ == 0; }
    /// The byte offset, counted over everything fed, of the code unit that begins the sequence
    /// that feed or finish refused.
    [[nodiscard]] std::size_t errorOffset() const noexcept {
        return highSurrogate_ != 0 ? highSurrogateAt_ : errorAt_;
    }

private:
    bool bigEndian_;
    bool haveByte_ = false;
    unsigned char byte_ = 0;
    char16_t highSurrogate_ = 0;
    std::size_t offset_ = 0;
    std::size_t highSurrogateAt_ = 0;
    std::size_t errorAt_ = 0;
};

/// Each byte taken as the code point of the same value, written as UTF-8.
[[nodiscard]] std::string fromLatin1(std::string_view bytes);

/// Each byte taken as Windows-1252 (as the WHATWG Encoding Standard maps it: 0x80 gives U+20AC,
/// the five bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D their Latin-1 code points), written as UTF-8.
[[nodiscard]] std::string fromWindows1252(std::string_view bytes);

/// The bytes of the UTF-8 text fromWindows1252 makes of bytes.
[[nodiscard]] std::size_t windows1252Size(std::string_view bytes) noexcept;

/// The code point of a Windows-1252 byte as the WHATWG Encoding Standard maps it; the five bytes
/// Windows-1252 leaves open (0x81, 0x8D, 0x8F, 0x90, 0x9D) give their Latin-1 code points.
[[nodiscard]] char32_t windows1252CodePoint(unsigned char byte) noexcept;

enum class ByteOrder { LittleEndian, BigEndian };

/// Strict UTF-16 of that byte order (without a byte-order mark) written as UTF-8. Throws
/// DecodingError naming the byte offset for an odd number of bytes or an unpaired surrogate.
[[nodiscard]] std::string fromUtf16(std::string_view bytes, ByteOrder order);

/// The bytes of the UTF-8 text fromUtf16 makes of bytes; for bytes it refuses, at least what it
/// makes of them before it throws.
[[nodiscard]] std::size_t utf16Size(std::string_view bytes, ByteOrder order) noexcept;

/// Length of valid UTF-8 text in UTF-16 code units (a code point above U+FFFF counts 2).
[[nodiscard]] std::size_t utf16Length(std::string_view text) noexcept;

/// Compares two valid UTF-8 texts by their UTF-16 code units: at the first difference the
/// smaller unit comes first, and a text that begins the other comes first.
[[nodiscard]] std::strong_ordering compareUtf16(std::string_view a, std::string_view b) noexcept;

/// Decodes the code point at text[pos] of valid UTF-8 and advances pos past it.
[[nodiscard]] char32_t next(std::string_view text, std::size_t& pos) noexcept;

/// Appends the UTF-8 form of a code point.
void append(std::string& out, char32_t codePoint);

/// Unicode lower-casing of valid UTF-8 text (simple case mapping per code point).
[[nodiscard]] std::string toLower(std::string_view text);

}  // namespace zarnik::core::Utf8
