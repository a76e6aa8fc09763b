#pragma once

#include <cstddef>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>

namespace zarnik::core {

/// "^[+-]?\d+$", single-line and case-sensitive, created once.
[[nodiscard]] const std::regex& reInteger();

// NOLINTNEXTLINE(readability-identifier-naming): documented name of the extension set
namespace StringExtension {

/// The part of text after the first occurrence of pattern; the whole text when it does not occur.
[[nodiscard]] std::string afterFirst(std::string_view text, std::string_view pattern);

/// Code points [start, end) of text; end absent means to the end and is lowered to the length
/// when larger. A start beyond the text (or after end) throws RangeError.
[[nodiscard]] std::string getRange(std::string_view text, std::size_t start,
                                   std::optional<std::size_t> end = std::nullopt);

/// True when both texts are equal after lower-casing.
[[nodiscard]] bool equalsIgnoreCase(std::string_view text, std::string_view other);

/// True when the whole text matches reInteger().
[[nodiscard]] bool isInteger(std::string_view text);

/// The text form of a list: "[a, b]"; "[]" when empty.
[[nodiscard]] std::string listText(std::span<const std::string> items);

/// The text form of a set: "{a, b}"; "{}" when empty.
[[nodiscard]] std::string setText(std::span<const std::string> items);

}  // namespace StringExtension

/// Appends the texts to out with a tab between each two (none before the first or after the
/// last): the line of a tab-separated row.
template <class Texts>
void appendTabJoined(std::string& out, const Texts& texts) {
    bool first = true;
    for (const auto& text : texts) {
        if (!first) {
            out += '\t';
        }
        first = false;
        out += text;
    }
}

}  // namespace zarnik::core
