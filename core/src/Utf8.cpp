#include "zarnik/core/Utf8.h"

#include "zarnik/core/Error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>

#include <locale.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarnik::core::Utf8 {
namespace {

/// Length of the valid sequence at bytes[pos], or 0 when it is malformed.
std::size_t sequenceLength(std::string_view bytes, std::size_t pos) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
    const auto continuation = [&](std::size_t i) {
        return pos + i < bytes.size() && (byte(i) & 0xC0U) == 0x80U;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80U) {
        return 1;
    }
    if (lead >= 0xC2U && lead <= 0xDFU) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0U && lead <= 0xEFU) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        if (lead == 0xE0U && byte(1) < 0xA0U) {
            return 0;  // overlong
        }
        if (lead == 0xEDU && byte(1) >= 0xA0U) {
            return 0;  // surrogate
        }
        return 3;
    }
    if (lead >= 0xF0U && lead <= 0xF4U) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        if (lead == 0xF0U && byte(1) < 0x90U) {
            return 0;  // overlong
        }
        if (lead == 0xF4U && byte(1) >= 0x90U) {
            return 0;  // above U+10FFFF
        }
        return 4;
    }
    return 0;
}

/// Offset of the first malformed sequence, or npos.
std::size_t firstInvalid(std::string_view bytes) noexcept {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // ASCII runs are the common case: skip 32 bytes at a time where the processor has
        // SSE2 (every x86-64 has), then eight bytes at a time.
#if defined(__SSE2__)
        while (pos + 32 <= bytes.size()) {
            const auto* block = reinterpret_cast<const __m128i*>(bytes.data() + pos);
            const __m128i either = _mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1));
            if (_mm_movemask_epi8(either) != 0) {
                break;
            }
            pos += 32;
        }
#endif
        while (pos + 8 <= bytes.size()) {
            std::uint64_t chunk = 0;
            std::memcpy(&chunk, bytes.data() + pos, sizeof(chunk));
            if ((chunk & 0x8080808080808080ULL) != 0) {
                break;
            }
            pos += 8;
        }
        if (pos >= bytes.size()) {
            break;
        }
        const std::size_t length = sequenceLength(bytes, pos);
        if (length == 0) {
            return pos;
        }
        pos += length;
    }
    return std::string_view::npos;
}

/// The C.UTF-8 character classes, whatever the process locale: case mapping must not depend
/// on the user's settings.
locale_t unicodeLocale() {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

}  // namespace

void validate(std::string_view bytes) {
    if (const std::size_t offset = firstInvalid(bytes); offset != std::string_view::npos) {
        throw DecodingError("invalid UTF-8 at byte offset " + std::to_string(offset));
    }
}

bool isValid(std::string_view bytes) noexcept {
    return firstInvalid(bytes) == std::string_view::npos;
}

namespace {

/// Length of the sequence a byte leads, or 1 for a byte that leads none (malformed anyway).
std::size_t leadLength(unsigned char lead) noexcept {
    if (lead >= 0xF0U) {
        return lead <= 0xF7U ? 4 : 1;
    }
    if (lead >= 0xE0U) {
        return 3;
    }
    return lead >= 0xC0U ? 2 : 1;
}

}  // namespace

bool StreamValidator::feed(std::string_view bytes) {
    if (!pending_.empty()) {
        const std::size_t length = leadLength(static_cast<unsigned char>(pending_.front()));
        const std::size_t taken = std::min(length - pending_.size(), bytes.size());
        pending_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (pending_.size() < length) {
            return true;
        }
        if (!isValid(pending_)) {
            return false;
        }
        pending_.clear();
    }
    // A sequence may begin in the last three bytes and end in the next piece.
    std::size_t end = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0U) != 0x80U) {
            if (leadLength(byte) > back) {
                end = bytes.size() - back;
            }
            break;
        }
    }
    if (!isValid(bytes.substr(0, end))) {
        return false;
    }
    pending_.assign(bytes.substr(end));
    return true;
}

char32_t windows1252CodePoint(unsigned char byte) noexcept {
    // 0x80 to 0x9F as the WHATWG Encoding Standard maps them; the bytes Windows-1252 leaves open
    // keep their Latin-1 code points.
    static constexpr char16_t kHighControls[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80U && byte < 0xA0U ? kHighControls[byte - 0x80U] : byte;
}

namespace {

/// Text of one byte a character as UTF-8, each byte above ASCII taken as the code point
/// codePoint gives it.
/// The bytes of a code point's UTF-8 form.
std::size_t utf8Length(char32_t codePoint) noexcept {
    return codePoint < 0x80U ? 1 : codePoint < 0x800U ? 2 : codePoint < 0x10000U ? 3 : 4;
}

template <class CodePoint>
std::size_t singleByteSize(std::string_view bytes, CodePoint codePoint) noexcept {
    std::size_t size = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        size += byte < 0x80U ? 1 : utf8Length(codePoint(byte));
    }
    return size;
}

template <class CodePoint>
std::string fromSingleByte(std::string_view bytes, CodePoint codePoint) {
    std::string out;
    // Exactly the size it takes, so that what is charged for it is what it holds.
    out.reserve(singleByteSize(bytes, codePoint));
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80U) {
            out.push_back(c);
        } else {
            append(out, codePoint(byte));
        }
    }
    return out;
}

}  // namespace

std::string fromLatin1(std::string_view bytes) {
    return fromSingleByte(bytes, [](unsigned char byte) { return char32_t{byte}; });
}

std::string fromWindows1252(std::string_view bytes) {
    return fromSingleByte(bytes, windows1252CodePoint);
}

std::size_t windows1252Size(std::string_view bytes) noexcept {
    return singleByteSize(bytes, windows1252CodePoint);
}

std::size_t utf16Size(std::string_view bytes, ByteOrder order) noexcept {
    const bool bigEndian = order == ByteOrder::BigEndian;
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char16_t>(bigEndian ? (first << 8U) | second : (second << 8U) | first);
    };
    std::size_t size = 0;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const char16_t code = unit(at);
        if (code >= 0xD800U && code <= 0xDBFFU && at + 3 < bytes.size()) {
            const char16_t low = unit(at + 2);
            if (low >= 0xDC00U && low <= 0xDFFFU) {
                size += 4;
                at += 2;
                continue;
            }
        }
        // An unpaired surrogate is refused, and counted as the three bytes it would take.
        size += utf8Length(code);
    }
    return size;
}

std::string fromUtf16(std::string_view bytes, ByteOrder order) {
    if (bytes.size() % 2 != 0) {
        throw DecodingError("invalid UTF-16: odd number of bytes (" + std::to_string(bytes.size()) +
                            ")");
    }
    std::string text;
    // Exactly the size it takes, so that what is charged for it is what it holds.
    text.reserve(utf16Size(bytes, order));
    Utf16Decoder decoder(order == ByteOrder::BigEndian);
    if (!decoder.feed(bytes, text) || !decoder.finish()) {
        throw DecodingError("invalid UTF-16 at byte offset " +
                            std::to_string(decoder.errorOffset()) + ": unpaired surrogate");
    }
    return text;
}

char32_t next(std::string_view text, std::size_t& pos) noexcept {
    const auto byte = [&](std::size_t i) {
        return pos + i < text.size()
                   ? static_cast<char32_t>(static_cast<unsigned char>(text[pos + i]))
                   : 0U;
    };
    const char32_t lead = byte(0);
    if (lead < 0x80U) {
        pos += 1;
        return lead;
    }
    if (lead < 0xE0U) {
        const char32_t cp = ((lead & 0x1FU) << 6U) | (byte(1) & 0x3FU);
        pos += 2;
        return cp;
    }
    if (lead < 0xF0U) {
        const char32_t cp = ((lead & 0x0FU) << 12U) | ((byte(1) & 0x3FU) << 6U) | (byte(2) & 0x3FU);
        pos += 3;
        return cp;
    }
    const char32_t cp = ((lead & 0x07U) << 18U) | ((byte(1) & 0x3FU) << 12U) |
                        ((byte(2) & 0x3FU) << 6U) | (byte(3) & 0x3FU);
    pos += 4;
    return cp;
}

void append(std::string& out, char32_t codePoint) {
    const auto put = [&](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80U) {
        put(codePoint);
    } else if (codePoint < 0x800U) {
        put(0xC0U | (codePoint >> 6U));
        put(0x80U | (codePoint & 0x3FU));
    } else if (codePoint < 0x10000U) {
        put(0xE0U | (codePoint >> 12U));
        put(0x80U | ((codePoint >> 6U) & 0x3FU));
        put(0x80U | (codePoint & 0x3FU));
    } else {
        put(0xF0U | (codePoint >> 18U));
        put(0x80U | ((codePoint >> 12U) & 0x3FU));
        put(0x80U | ((codePoint >> 6U) & 0x3FU));
        put(0x80U | (codePoint & 0x3FU));
    }
}

std::size_t utf16Length(std::string_view text) noexcept {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0U) != 0x80U) {
            units += byte >= 0xF0U ? 2 : 1;  // a four-byte sequence is a surrogate pair
        }
    }
    return units;
}

std::strong_ordering compareUtf16(std::string_view a, std::string_view b) noexcept {
    // UTF-8 byte order is code point order, which differs from UTF-16 unit order only where a
    // code point above U+FFFF (written with a surrogate, D800-DFFF) meets one in E000-FFFF.
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t pos = 0;
    while (pos < common && a[pos] == b[pos]) {
        ++pos;
    }
    if (pos == common) {
        return a.size() <=> b.size();
    }
    while (pos > 0 && (static_cast<unsigned char>(a[pos]) & 0xC0U) == 0x80U) {
        --pos;  // back to the start of the differing code points (the prefix is shared)
    }
    std::size_t i = pos;
    std::size_t j = pos;
    const char32_t ca = next(a, i);
    const char32_t cb = next(b, j);
    const auto firstUnit = [](char32_t cp) -> char32_t {
        return cp >= 0x10000U ? 0xD800U + ((cp - 0x10000U) >> 10U) : cp;
    };
    if (firstUnit(ca) != firstUnit(cb)) {
        return firstUnit(ca) <=> firstUnit(cb);
    }
    return ca <=> cb;  // same high surrogate: the low surrogates follow code point order
}

std::string toLower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80U) {
            out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32U : byte));
            ++pos;
            continue;
        }
        const char32_t cp = next(text, pos);
        const auto wide = static_cast<std::wint_t>(cp);
        const locale_t locale = unicodeLocale();
        append(out, static_cast<char32_t>(locale != locale_t{} ? ::towlower_l(wide, locale)
                                                               : std::towlower(wide)));
    }
    return out;
}

bool Utf16Decoder::feed(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!haveByte_) {
            byte_ = b;
            haveByte_ = true;
            continue;
        }
        haveByte_ = false;
        const std::size_t unitAt = offset_;
        offset_ += 2;
        const auto unit = static_cast<char16_t>(bigEndian_ ? (byte_ << 8U) | b : (b << 8U) | byte_);
        if (highSurrogate_ != 0) {
            if (unit < 0xDC00 || unit > 0xDFFF) {
                return false;
            }
            append(out, 0x10000 + ((char32_t{highSurrogate_} - 0xD800) << 10U) + (unit - 0xDC00));
            highSurrogate_ = 0;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            highSurrogateAt_ = unitAt;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            errorAt_ = unitAt;
            return false;
        } else {
            append(out, unit);
        }
    }
    return true;
}

}  // namespace zarnik::core::Utf8
