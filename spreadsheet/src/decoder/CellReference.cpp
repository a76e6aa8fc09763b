#include "zarnik/core/NumberText.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace zarnik::spreadsheet {

namespace {

/// The upper-case letter code of a code point, or 0 when it is no ASCII letter.
char32_t letterOnly(char32_t codePoint) noexcept {
    if (codePoint >= U'A' && codePoint <= U'Z') {
        return codePoint;
    }
    if (codePoint >= U'a' && codePoint <= U'z') {
        return codePoint - 32;
    }
    return 0;
}

bool isContinuationByte(char byte) noexcept {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

/// Length in bytes of the character that starts at text[pos]. Only ASCII letters matter here,
/// so a malformed sequence just ends at the next byte that could start a character.
std::size_t characterLength(std::string_view text, std::size_t pos) noexcept {
    std::size_t end = pos + 1;
    if (static_cast<unsigned char>(text[pos]) >= 0x80U) {
        while (end < text.size() && isContinuationByte(text[end])) {
            ++end;
        }
    }
    return end - pos;
}

std::int64_t letterDigit(char c) noexcept {
    if (c >= 'A' && c <= 'Z') {
        return c - 64;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 96;
    }
    return 1;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> cellCoordsFromCellId(std::string_view cellId) {
    std::string letters;
    for (std::size_t pos = 0; pos < cellId.size(); pos += characterLength(cellId, pos)) {
        const char32_t letter = letterOnly(static_cast<unsigned char>(cellId[pos]));
        if (letter != 0) {
            letters += static_cast<char>(letter);
        }
    }
    // The row is what follows as many leading characters as there were letters.
    std::size_t rowStart = 0;
    for (std::size_t skipped = 0; skipped < letters.size() && rowStart < cellId.size(); ++skipped) {
        rowStart += characterLength(cellId, rowStart);
    }
    const std::int64_t row = core::parseInteger(cellId.substr(rowStart));
    return {lettersToNumeric(letters), row};
}

std::int64_t lettersToNumeric(std::string_view letters) noexcept {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t result = 0;
    std::int64_t weight = 1;
    bool weightOverflowed = false;
    // Walked from the last character to the first; every character adds at least its weight,
    // so once the weight leaves the 64-bit range the result stays at the largest value.
    for (std::size_t end = letters.size(); end > 0;) {
        std::size_t start = end - 1;
        while (start > 0 && isContinuationByte(letters[start]) &&
               static_cast<unsigned char>(letters[start - 1]) >= 0x80U) {
            --start;
        }
        const std::int64_t digit = letterDigit(letters[start]);
        std::int64_t term = 0;
        if (weightOverflowed || __builtin_mul_overflow(digit, weight, &term) ||
            __builtin_add_overflow(result, term, &result)) {
            return kMax;
        }
        weightOverflowed = __builtin_mul_overflow(weight, std::int64_t{26}, &weight);
        end = start;
    }
    return result;
}

}  // namespace zarnik::spreadsheet
