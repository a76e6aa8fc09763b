/*
 * Converts numbers to text and back without depending on the locale. For output, shortestDigits
 * splits a double into digits and a point position, from which plainForm or exponentForm builds
 * the text; doubleText adds to that what marks the value as a double. For input, integerValue is
 * tried first, and parseNumber falls back on splitNumeral, which checks the form, and parseDouble,
 * which computes the value. Malformed text gives a FormatError, except in tryParseInteger, which
 * returns nothing.
 */
#include "zarnik/core/NumberText.h"

#include "zarnik/core/Error.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

namespace zarnik::core {
namespace {

/// The shortest round-trip digits of a finite, non-zero magnitude and its decimal exponent, so
/// that the value is 0.d1d2d3... times ten to the power pointPosition.
struct ShortestDigits {
    std::string digits;
    int pointPosition = 0;
};

// The magnitude must be finite and not zero, as the callers' text is built from a real first digit
// and exponent. 1234.5 is written 1.2345e+03, which gives the digits 12345 and point position 4.
ShortestDigits shortestDigits(double magnitude) {
    std::array<char, 64> buffer{};
    // Scientific form without a precision is the shortest text that reads back exactly.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::scientific);
    const std::string_view text(buffer.data(),
                                static_cast<std::size_t>(result.ptr - buffer.data()));
    const auto exponentAt = text.find('e');
    ShortestDigits shortest;
    for (const char c : text.substr(0, exponentAt)) {
        if (c != '.') {
            shortest.digits += c;
        }
    }
    auto exponentText = text.substr(exponentAt + 1);
    // from_chars does not accept a plus sign and would leave the exponent at 0.
    if (!exponentText.empty() && exponentText.front() == '+') {
        exponentText.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // Scientific form has one digit before the point, while pointPosition counts from before the
    // first digit, hence one more.
    shortest.pointPosition = exponent + 1;
    return shortest;
}

std::string exponentForm(const ShortestDigits& shortest) {
    std::string text(1, shortest.digits.front());
    if (shortest.digits.size() > 1) {
        text += '.';
        text.append(shortest.digits, 1);
    }
    // Undoes the shift made in shortestDigits. Digits 15 with point position -6 give 1.5e-7; the
    // exponent is not padded with zeros.
    const int exponent = shortest.pointPosition - 1;
    text += exponent < 0 ? "e-" : "e+";
    text += std::to_string(std::abs(exponent));
    return text;
}

std::string plainForm(const ShortestDigits& shortest) {
    const auto& digits = shortest.digits;
    const int k = static_cast<int>(digits.size());
    const int n = shortest.pointPosition;
    // The point falls after, inside or before the digits. Digits 15 at position 4 give 1500,
    // digits 12345 at position 4 give 1234.5, and digits 15 at position -3 give 0.00015.
    if (k <= n) {
        return digits + std::string(static_cast<std::size_t>(n - k), '0');
    }
    if (n > 0) {
        const auto split = static_cast<std::size_t>(n);
        return digits.substr(0, split) + "." + digits.substr(split);
    }
    return "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
}

std::string notANumberMessage(std::string_view text) {
    return "not a number: " + quoted(text);
}

std::string notAnIntegerMessage(std::string_view text) {
    return "not an integer: " + quoted(text);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isDigit(text[pos])) {
        ++pos;
    }
    return pos;
}

/// The pieces of a decimal numeral: [sign] digits [. digits] [e|E [sign] digits], where the
/// mantissa needs at least one digit on either side of the point.
struct Numeral {
    // The views point into the text that was split, so that text must outlive the numeral.
    bool negative = false;
    std::string_view body;  // the text after the sign
    std::string_view integerDigits;
    std::string_view fractionDigits;
    bool hasPoint = false;
    std::string_view exponent;  // with its sign, without the letter
    bool hasExponent = false;
};

// The whole text must be one numeral, with no blanks around it. "5." and ".5" are accepted; ".",
// "1e+" and "12x" give nothing.
std::optional<Numeral> splitNumeral(std::string_view text) {
    Numeral numeral;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        numeral.negative = text[pos] == '-';
        ++pos;
    }
    numeral.body = text.substr(pos);
    const auto integerEnd = skipDigits(text, pos);
    numeral.integerDigits = text.substr(pos, integerEnd - pos);
    pos = integerEnd;
    if (pos < text.size() && text[pos] == '.') {
        numeral.hasPoint = true;
        const auto fractionEnd = skipDigits(text, pos + 1);
        numeral.fractionDigits = text.substr(pos + 1, fractionEnd - pos - 1);
        pos = fractionEnd;
    }
    if (numeral.integerDigits.empty() && numeral.fractionDigits.empty()) {
        return std::nullopt;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        numeral.hasExponent = true;
        auto digitsAt = pos + 1;
        if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-')) {
            ++digitsAt;
        }
        const auto exponentEnd = skipDigits(text, digitsAt);
        if (exponentEnd == digitsAt) {
            return std::nullopt;
        }
        numeral.exponent = text.substr(pos + 1, exponentEnd - pos - 1);
        pos = exponentEnd;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return numeral;
}

/// True when a numeral the double parser found out of range is too large rather than too small:
/// its first significant digit stands at or above the units place once the exponent is applied.
bool overflows(const Numeral& numeral) {
    // Digits are no longer added once the exponent has reached this bound, so a very long exponent
    // cannot overflow; its value stays below ten million.
    constexpr long long kClamp = 1'000'000;
    long long exponent = 0;
    bool negativeExponent = false;
    for (const char c : numeral.exponent) {
        if (c == '-') {
            negativeExponent = true;
        } else if (isDigit(c) && exponent < kClamp) {
            exponent = exponent * 10 + (c - '0');
        }
    }
    if (negativeExponent) {
        exponent = -exponent;
    }
    const auto firstInteger = numeral.integerDigits.find_first_not_of('0');
    if (firstInteger != std::string_view::npos) {
        // Counts the digits after the first significant one and adds the exponent: 12e400 gives 1
        // + 400, so it is too large.
        return static_cast<long long>(numeral.integerDigits.size() - firstInteger - 1) + exponent >=
               0;
    }
    const auto firstFraction = numeral.fractionDigits.find_first_not_of('0');
    // Leading zeros of the fraction count against the exponent: 0.01e400 gives -2 + 400 and is too
    // large, 0.001e-400 gives -3 - 400 and is too small.
    return -static_cast<long long>(firstFraction + 1) + exponent >= 0;
}

double parseDouble(std::string_view text, const Numeral& numeral) {
    // The sign is left out because from_chars takes no plus sign. Applying it at the end keeps the
    // minus of "-0.0". The text must have passed splitNumeral first, since from_chars would also
    // accept words such as "inf" and "nan".
    const auto body = numeral.body;
    double magnitude = 0.0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves magnitude untouched when the value is out of range, so the result is
        // chosen here: 1e400 becomes infinity and 1e-400 becomes zero.
        magnitude = overflows(numeral) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        throw FormatError(notANumberMessage(text));
    }
    return numeral.negative ? -magnitude : magnitude;
}

/// The integer value of [sign] digits, or nothing when the text has another form or does not
/// fit in 64 bits.
std::optional<std::int64_t> integerValue(std::string_view text, bool& tooLarge) noexcept {
    // Set to true only for well-formed digits that do not fit, in either direction, so that
    // callers can tell this from a wrong form.
    tooLarge = false;
    const bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
    const auto digits = text.substr(hasSign ? 1 : 0);
    // A second sign is refused here too, as in "+-5". Past this check the text is not empty, so
    // front() below is valid.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // from_chars takes a minus sign but no plus sign.
    const auto parsed = text.front() == '-' ? text : digits;
    // A minus sign is parsed along with the digits, so the lowest value, -9223372036854775808, is
    // accepted although its magnitude alone would not fit.
    std::int64_t value = 0;
    const auto result = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        tooLarge = true;
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string ecmaNumberText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    // Covers negative zero as well, which loses its sign here, and keeps zero away from
    // shortestDigits.
    if (value == 0.0) {
        return "0";
    }
    const auto shortest = shortestDigits(std::abs(value));
    const std::string sign = value < 0 ? "-" : "";
    // Plain notation exactly for 1e-6 <= |x| < 1e21.
    if (shortest.pointPosition > -6 && shortest.pointPosition <= 21) {
        // 1e-6 has point position -5 and 1e20 has 21, so both are written plainly; 1e-7 with -6
        // and 1e21 with 22 go to the exponent form.
        return sign + plainForm(shortest);
    }
    return sign + exponentForm(shortest);
}

std::string doubleText(double value) {
    // Handled before ecmaNumberText is called, because that drops the sign of zero.
    if (value == 0.0) {
        return std::signbit(value) ? "-0.0" : "0.0";
    }
    auto text = ecmaNumberText(value);
    // 5 becomes "5.0", while 1e+21 already shows that it is a double. Infinity and NaN contain
    // neither character, so they need the test for finite values.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Digits that fit in 64 bits give an integer, every other numeral a double: "5" is an integer,
// "5.0" and "9223372036854775808" are doubles. tooLarge is not looked at, as such a number is
// still valid here.
Number parseNumber(std::string_view text) {
    bool tooLarge = false;
    if (const auto integer = integerValue(text, tooLarge)) {
        return *integer;
    }
    const auto numeral = splitNumeral(text);
    if (!numeral) {
        throw FormatError(notANumberMessage(text));
    }
    return parseDouble(text, *numeral);
}

std::int64_t parseInteger(std::string_view text) {
    bool tooLarge = false;
    if (const auto integer = integerValue(text, tooLarge)) {
        return *integer;
    }
    // Only the message depends on this: "9223372036854775808" is out of range, while "1.5" is not
    // an integer at all.
    if (tooLarge) {
        throw FormatError("integer out of range: " + quoted(text));
    }
    throw FormatError(notAnIntegerMessage(text));
}

std::optional<std::int64_t> tryParseInteger(std::string_view text) noexcept {
    // Needed for the call only; a wrong form and a value out of range both come back as nothing.
    bool tooLarge = false;
    return integerValue(text, tooLarge);
}

}  // namespace zarnik::core
