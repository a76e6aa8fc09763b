/*
 * Cuts, compares and classifies UTF-8 text and joins string lists into bracketed text. Ranges
 * count code points rather than bytes: a table of byte offsets turns the caller's positions into
 * byte positions before the text is cut. Nothing is kept between calls except one compiled regular
 * expression, and text results are fresh strings, not views into the argument.
 */
#include "zarnik/core/StringExtension.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Utf8.h"

#include <algorithm>
#include <vector>

namespace zarnik::core {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

/// Byte offsets of every code point start of text, plus the text's size at the end.
std::vector<std::size_t> codePointOffsets(std::string_view text) {
    std::vector<std::size_t> offsets;
    std::size_t pos = 0;
    while (pos < text.size()) {
        offsets.push_back(pos);
        (void)Utf8::next(text, pos);
    }
    // This closing entry keeps the table from being empty, so size() - 1 in getRange cannot wrap.
    // "aé" gives 0, 1, 3.
    offsets.push_back(text.size());
    return offsets;
}

std::string startBeyondTextMessage(std::size_t start, std::size_t length) {
    return "start " + std::to_string(start) + " is beyond the text of length " +
           std::to_string(length);
}

std::string startAfterEndMessage(std::size_t start, std::size_t end) {
    return "start " + std::to_string(start) + " is after end " + std::to_string(end);
}

std::string joined(std::span<const std::string> items, std::string_view open,
                   std::string_view close) {
    std::string text(open);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += items[i];
    }
    text += close;
    return text;
}

}  // namespace

const std::regex& reInteger() {
    static const std::regex pattern(R"(^[+-]?\d+$)", std::regex::ECMAScript);
    return pattern;
}

namespace StringExtension {

// Without a match the whole text comes back. "a=b=c" with "=" gives "b=c".
std::string afterFirst(std::string_view text, std::string_view pattern) {
    const auto found = text.find(pattern);
    if (found == std::string_view::npos) {
        return std::string(text);
    }
    return std::string(text.substr(found + pattern.size()));
}

std::string getRange(std::string_view text, std::size_t start, std::optional<std::size_t> end) {
    const auto offsets = codePointOffsets(text);
    const auto length = offsets.size() - 1;
    if (start > length) {
        throw RangeError(startBeyondTextMessage(start, length));
    }
    // A missing or too large end means the rest of the text; start is never adjusted.
    const auto last = std::min(end.value_or(length), length);
    // An end that was cut to length cannot be below start here, so the message names the caller's
    // own end. In "aéb", 1 to 2 takes bytes 1 to 3, "é".
    if (start > last) {
        throw RangeError(startAfterEndMessage(start, last));
    }
    return std::string(text.substr(offsets[start], offsets[last] - offsets[start]));
}

bool equalsIgnoreCase(std::string_view text, std::string_view other) {
    return Utf8::toLower(text) == Utf8::toLower(other);
}

bool isInteger(std::string_view text) {
    // Same answer as matching reInteger(), without running the regex engine per cell.
    const auto digits = text.substr(!text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0);
    // all_of holds for an empty range, so "" and "+" need the first test.
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), isAsciiDigit);
}

std::string listText(std::span<const std::string> items) { return joined(items, "[", "]"); }

std::string setText(std::span<const std::string> items) { return joined(items, "{", "}"); }

}  // namespace StringExtension
}  // namespace zarnik::core
