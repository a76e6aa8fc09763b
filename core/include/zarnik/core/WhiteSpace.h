#pragma once

#include <string_view>

namespace zarnik::core {

/// The white-space sets that the trims of the system remove. They differ on purpose: each
/// caller keeps the set of the behaviour it reproduces, and says which one it uses and why.
enum class WhiteSpace {
    /// U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
    /// U+202F, U+205F, U+3000 and U+FEFF: what a sheet trims from its cells.
    Sheet,
    /// The sheet's set without U+0085: white space and line terminators as ECMAScript's trim
    /// sees them (it counts U+FEFF but not NEXT LINE).
    EcmaScript,
    /// The sheet's set without U+FEFF: the characters of Unicode's White_Space property.
    Unicode,
    /// U+0009 to U+000D and U+0020 only: the white space of XML and C's isspace.
    Ascii,
};

/// True when the code point belongs to the set.
[[nodiscard]] bool isWhiteSpace(char32_t c, WhiteSpace set) noexcept;

/// The text without the set's characters at either end. A character counts only where its
/// exact UTF-8 form stands, so bytes that are not UTF-8 are kept, never misread.
[[nodiscard]] std::string_view trim(std::string_view text, WhiteSpace set) noexcept;

}  // namespace zarnik::core
