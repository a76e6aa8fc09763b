#pragma once

#include <cstdint>
#include <string>

namespace zarnik::spreadsheet::detail {

/// The column letters of a column number from 1: 1 gives "A", 27 gives "AA"; 0 gives "".
[[nodiscard]] inline std::string columnLetters(std::uint64_t column) {
    std::string letters;
    for (; column > 0; column = (column - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return letters;
}

/// Turns the letters at the start of text (length of them) into those of the next column:
/// "B7" after "A7", "AA7" after "Z7"; returns the new length.
inline std::size_t advanceColumnLetters(std::string& text, std::size_t length) {
    for (std::size_t i = length; i > 0; --i) {
        if (text[i - 1] != 'Z') {
            ++text[i - 1];
            return length;
        }
        text[i - 1] = 'A';
    }
    text.insert(text.begin(), 'A');
    return length + 1;
}

}  // namespace zarnik::spreadsheet::detail
