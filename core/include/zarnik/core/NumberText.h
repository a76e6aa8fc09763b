#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zarnik::core {

/// The shortest text that reads back as the same double, in the ECMAScript number-to-text form:
/// plain notation for 1e-6 <= |x| < 1e21, else exponent form ("1e+21", "1.5e-7"); "NaN",
/// "Infinity", "-Infinity"; negative zero gives "0".
[[nodiscard]] std::string ecmaNumberText(double value);

/// As ecmaNumberText, with ".0" added to an integral value in plain notation
/// (12.0 gives "12.0", 1e20 gives "100000000000000000000.0", -0.0 gives "-0.0").
[[nodiscard]] std::string doubleText(double value);

/// A number read from text: a decimal integer numeral gives an integer, any other decimal
/// numeral (fraction, exponent) a double.
using Number = std::variant<std::int64_t, double>;

/// Reads text as a decimal number (optional sign, digits, optional fraction and exponent).
/// An integer numeral too large for 64 bits gives a double. Throws FormatError otherwise,
/// naming the text.
[[nodiscard]] Number parseNumber(std::string_view text);

/// Reads text as a decimal integer (optional sign, digits only). Throws FormatError otherwise.
[[nodiscard]] std::int64_t parseInteger(std::string_view text);

/// As parseInteger, but gives nothing for text that is not an integer.
[[nodiscard]] std::optional<std::int64_t> tryParseInteger(std::string_view text) noexcept;

}  // namespace zarnik::core
