#include "zarnik/core/WhiteSpace.h"

#include <cstddef>

namespace zarnik::core {
namespace {

bool isContinuation(unsigned char byte) noexcept { return (byte & 0xC0U) == 0x80U; }

/// The code point whose UTF-8 form starts at text[pos] and is length bytes long, or nothing
/// (U+FFFFFFFF) when those bytes are no such form. Every set member takes one to three bytes.
char32_t codePointAt(std::string_view text, std::size_t pos, std::size_t length) noexcept {
    constexpr char32_t kNone = 0xFFFFFFFF;
    if (pos + length > text.size()) {
        return kNone;
    }
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    switch (length) {
        case 1:
            return at(0) < 0x80U ? at(0) : kNone;
        // An overlong form (such as C0 A0 for a blank) is no character.
        case 2: {
            const char32_t c = (at(0) & 0xE0U) == 0xC0U && isContinuation(at(1))
                                   ? ((at(0) & 0x1FU) << 6U) | (at(1) & 0x3FU)
                                   : kNone;
            return c >= 0x80 ? c : kNone;
        }
        case 3: {
            const char32_t c =
                (at(0) & 0xF0U) == 0xE0U && isContinuation(at(1)) && isContinuation(at(2))
                    ? ((at(0) & 0x0FU) << 12U) | ((at(1) & 0x3FU) << 6U) | (at(2) & 0x3FU)
                    : kNone;
            return c >= 0x800 ? c : kNone;
        }
        default:
            return kNone;
    }
}

/// Byte length of the set's character that starts at text[pos], or 0.
std::size_t lengthAt(std::string_view text, std::size_t pos, WhiteSpace set) noexcept {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0x80U ? 1 : (lead & 0xE0U) == 0xC0U ? 2 : 3;
    return isWhiteSpace(codePointAt(text, pos, length), set) ? length : 0;
}

/// Byte length of the set's character that ends just before text[end], or 0; it never reaches
/// before begin.
std::size_t lengthBefore(std::string_view text, std::size_t begin, std::size_t end,
                         WhiteSpace set) noexcept {
    for (std::size_t length = 1; length <= 3 && length <= end - begin; ++length) {
        if (isWhiteSpace(codePointAt(text, end - length, length), set)) {
            return length;
        }
    }
    return 0;
}

}  // namespace

bool isWhiteSpace(char32_t c, WhiteSpace set) noexcept {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) {
        return true;
    }
    if (set == WhiteSpace::Ascii) {
        return false;
    }
    if (c == 0x85) {
        return set != WhiteSpace::EcmaScript;
    }
    if (c == 0xFEFF) {
        return set != WhiteSpace::Unicode;
    }
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text, WhiteSpace set) noexcept {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        const std::size_t length = lengthAt(text, begin, set);
        if (length == 0) {
            break;
        }
        begin += length;
    }
    while (end > begin) {
        const std::size_t length = lengthBefore(text, begin, end, set);
        if (length == 0) {
            break;
        }
        end -= length;
    }
    return text.substr(begin, end - begin);
}

}  // namespace zarnik::core
