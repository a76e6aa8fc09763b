/*
 * Turns the text of spreadsheet cells into numbers or display text. formattedValue parses the
 * text, picks a branch from the custom format code or the format id, and passes date and time
 * serials to dateText, timeText or elapsedText. Those three share offsetMilliseconds, which fixes
 * rounding and overflow in one place, so they differ only in how they split the resulting
 * milliseconds. decodeEscapes and isoDateValueText stand apart from the number path: one decodes
 * escaped characters, the other normalises ISO 8601 values. Nothing is kept between calls, and
 * unusable input ends in a FormatError.
 */
#include "XlsxValues.h"

#include "IsoDateTime.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Utf8.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace zarnik::spreadsheet::detail {
namespace {

using std::chrono::days;
using std::chrono::milliseconds;
using std::chrono::sys_days;
using Instant = std::chrono::sys_time<milliseconds>;

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Builds the error and leaves the throwing to the caller, so each check reads as a throw that ends
// its branch. The message shows the serial itself, not the milliseconds derived from it.
core::FormatError serialOutOfRange(const core::Number& serial) {
    const auto text = std::visit(
        [](auto value) {
            if constexpr (std::is_same_v<decltype(value), double>) {
                return core::ecmaNumberText(value);
            } else {
                return std::to_string(value);
            }
        },
        serial);
    return core::FormatError("date or time serial out of range: " + core::quoted(text));
}

/// The serial in milliseconds: times 24, times 3600, times 1000 in this order, then rounded to
/// the nearest millisecond, halves away from zero (a time stored a few billionths of a day
/// below its minute is that minute). The order matters for doubles, whose rounding it decides.
std::int64_t offsetMilliseconds(const core::Number& serial) {
    if (const auto* integer = std::get_if<std::int64_t>(&serial)) {
        std::int64_t product = 0;
        // Whole days stay in integer arithmetic and are exact. Each step is checked by itself
        // because signed overflow is undefined; the largest serial that passes is 106751991167
        // days.
        if (__builtin_mul_overflow(*integer, std::int64_t{24}, &product) ||
            __builtin_mul_overflow(product, std::int64_t{3600}, &product) ||
            __builtin_mul_overflow(product, std::int64_t{1000}, &product)) {
            throw serialOutOfRange(serial);
        }
        return product;
    }
    const double product = std::round(std::get<double>(serial) * 24.0 * 3600.0 * 1000.0);
    // 2^63 is exact as a double; a NaN fails both comparisons.
    constexpr double kLimit = 9223372036854775808.0;
    // The range is half open: -2^63 fits in 64 bits, 2^63 does not. The test has to come before
    // the cast, which is undefined for a double outside the target range; infinities are refused
    // here as well.
    if (!(product >= -kLimit && product < kLimit)) {
        throw serialOutOfRange(serial);
    }
    return static_cast<std::int64_t>(product);
}

// The width is a minimum, so longer numbers are written in full. Values must not be negative: a
// minus sign would count as a digit and land behind the zeros, -5 at width 3 giving "0-5". Callers
// write the sign themselves.
void appendPadded(std::string& out, std::int64_t value, std::size_t width) {
    auto digits = std::to_string(value);
    if (digits.size() < width) {
        out.append(width - digits.size(), '0');
    }
    out += digits;
}

void appendYear(std::string& out, int year) {
    if (year >= 0 && year <= 9999) {
        appendPadded(out, year, 4);
        return;
    }
    // The sign marks the six-digit form, so 10000 becomes "+010000" and -1 becomes "-000001".
    out += year < 0 ? '-' : '+';
    appendPadded(out, year < 0 ? -std::int64_t{year} : year, 6);
}

// Expects 0 to 86,399,999, which keeps the hours at 23 or below. Milliseconds are cut off, not
// rounded: 3,661,999 gives "01:01:01".
void appendTimeOfDay(std::string& out, std::int64_t millisecondOfDay) {
    appendPadded(out, millisecondOfDay / 3'600'000, 2);
    out += ':';
    appendPadded(out, millisecondOfDay / 60'000 % 60, 2);
    out += ':';
    appendPadded(out, millisecondOfDay / 1000 % 60, 2);
}

/// The code unit of an escape _xHHHH_ at text[pos], or nothing when none stands there.
std::optional<char16_t> escapeAt(std::string_view text, std::size_t pos) {
    constexpr std::size_t kLength = 7;
    // The length is tested before any character is read, so pos may lie at or past the end.
    // decodeEscapes relies on this when it looks for a second escape right behind the first.
    if (pos + kLength > text.size() || text[pos] != '_' || text[pos + 1] != 'x' ||
        text[pos + kLength - 1] != '_') {
        return std::nullopt;
    }
    char16_t unit = 0;
    for (std::size_t i = pos + 2; i < pos + kLength - 1; ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // Four hex digits reach at most 0xFFFF, so the unit cannot overflow. For "005F" it goes 0,
        // 0, 5, then 5 * 16 + 15 = 95, the underscore.
        unit = static_cast<char16_t>(unit * 16 + digit);
    }
    return unit;
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Being noreturn, it lets isoDateValueText end in its catch block without a return value.
[[noreturn]] void throwInvalidValue(std::string_view value) {
    throw core::FormatError("invalid date, time or duration " + core::quoted(value));
}

/// "HH:MM[:SS[.f]]" as "HH:MM:SS", or nothing when the value is no time of day.
std::optional<std::string> timeOfDayText(std::string_view value) {
    // Checks the bounds before reading, so a position near or past the end simply gives false.
    const auto twoDigits = [&](std::size_t at) {
        return at + 2 <= value.size() && value[at] >= '0' && value[at] <= '9' &&
               value[at + 1] >= '0' && value[at + 1] <= '9';
    };
    if (!twoDigits(0) || value.size() < 5 || value[2] != ':' || !twoDigits(3)) {
        return std::nullopt;
    }
    std::string seconds = "00";
    std::size_t pos = 5;
    if (pos < value.size() && value[pos] == ':') {
        if (!twoDigits(pos + 1)) {
            return std::nullopt;
        }
        seconds = std::string(value.substr(pos + 1, 2));
        pos += 3;
        if (pos < value.size() && value[pos] == '.') {
            // Remembers where the fraction starts, so that a point with no digit after it, as in
            // "12:30:15.", is refused.
            const std::size_t digits = ++pos;
            while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9') {
                ++pos;
            }
            if (pos == digits) {
                return std::nullopt;
            }
        }
    }
    // Both sides have exactly two digits here, so comparing them as text orders them as numbers.
    // "24:00" and a seconds part of 60 are refused, as is anything left over, such as a zone. A
    // fraction has been checked but is dropped without rounding: "12:30:59.9" gives "12:30:59".
    if (pos != value.size() || value.substr(0, 2) > "23" || value.substr(3, 2) > "59" ||
        seconds > "59") {
        return std::nullopt;
    }
    return std::string(value.substr(0, 5)) + ":" + seconds;
}

}  // namespace

std::optional<std::string> zeroPaddedText(const core::Number& number, std::size_t digits) {
    // Beyond 10^15 a double no longer holds every integer, and its digits would be made up.
    constexpr double kLargestPadded = 1e15;
    std::int64_t whole = 0;
    if (const auto* integer = std::get_if<std::int64_t>(&number)) {
        whole = *integer;
        // The same limit as for doubles, so a number pads alike however it was parsed. It also
        // keeps the negation below from overflowing.
        if (whole >= static_cast<std::int64_t>(kLargestPadded) ||
            whole <= -static_cast<std::int64_t>(kLargestPadded)) {
            return std::nullopt;
        }
    } else {
        const double value = std::get<double>(number);
        // Written as a negated comparison so that a NaN is refused too. The cast below needs a
        // finite whole value.
        if (!(std::fabs(value) < kLargestPadded) || std::trunc(value) != value) {
            return std::nullopt;
        }
        whole = static_cast<std::int64_t>(value);
    }
    std::string text;
    if (whole < 0) {
        text += '-';
    }
    // The sign is not counted as a digit: -42 padded to 5 gives "-00042". A double of -0.0 has
    // become integer 0 by now and gets no sign.
    appendPadded(text, whole < 0 ? -whole : whole, digits);
    return text;
}

std::size_t zeroPadding(std::string_view code) noexcept {
    // A single "0" asks for no padding and gives 0, which formattedValue takes as no match.
    if (code.size() < 2 || code.size() > kMostPaddedDigits ||
        code.find_first_not_of('0') != std::string_view::npos) {
        return 0;
    }
    return code.size();
}

CellValue numberValue(std::string_view text) {
    // The generic lambda keeps the parsed type: an integer stays an integer and a double stays a
    // double.
    return std::visit([](auto value) { return CellValue(value); }, core::parseNumber(text));
}

CellValue formattedValue(std::string_view text, std::int64_t formatId,
                         const std::unordered_map<std::int64_t, std::string>& customFormats,
                         bool date1904) {
    // The built-in format of elapsed hours, which never wrap at a day.
    constexpr std::int64_t kElapsedFormat = 46;
    // A format code defined by the workbook is consulted before the built-in meaning of its id. A
    // code that matches none of the cases leaves formatId unchanged, and the ranges further down
    // then decide.
    if (const auto custom = customFormats.find(formatId); custom != customFormats.end()) {
        const std::string& code = custom->second;
        if (code == "General") {
            return numberValue(text);
        }
        if (code == "0.0") {
            const double value = std::visit([](auto number) { return static_cast<double>(number); },
                                            core::parseNumber(text));
            // A whole number shows without its fraction, as text; any other stays a double.
            auto shown = core::doubleText(value);
            if (shown.ends_with(".0")) {
                shown.resize(shown.size() - 2);
                return shown;
            }
            return value;
        }
        if (code == "@") {
            // Returned without parsing, so leading zeros survive and text that is no number does
            // not throw.
            return std::string(text);
        }
        // "00000" (a postcode) or "0000000000" (an account number): a whole number with its
        // leading zeros, as text.
        if (const std::size_t digits = zeroPadding(code); digits != 0) {
            const core::Number number = core::parseNumber(text);
            if (auto padded = zeroPaddedText(number, digits)) {
                return std::move(*padded);
            }
            // A fraction, or a number of 10^15 or more, cannot be padded faithfully and stays a
            // number.
            return std::visit([](auto value) { return CellValue(value); }, number);
        }
        if (code == "dd/mm/yy" || code == "dd/mm/yyyy") {
            // Known codes are mapped to a built-in id so that they share the branches below. The
            // code's order of day, month and year has no effect on the text dateText writes.
            formatId = 14;
        } else if (code == "hh:mm:ss") {
            formatId = 18;
        } else if (code == "[h]:mm:ss") {
            formatId = kElapsedFormat;
        } else if (code.find("#0") != std::string::npos) {
            // Matches anywhere in the code, so "#,##0.00" counts too. Returning here keeps the id
            // from being read as a date or time below.
            return numberValue(text);
        }
    }
    if ((formatId >= 14 && formatId <= 17) || formatId == 22) {
        return dateText(core::parseNumber(text), date1904);
    }
    // Has to stand before the time-of-day test, whose range 45 to 47 includes this id. For 1.5
    // this branch gives "36:00:00", the next one would give "12:00:00".
    if (formatId == kElapsedFormat) {
        return elapsedText(core::parseNumber(text));
    }
    if ((formatId >= 18 && formatId <= 21) || (formatId >= 45 && formatId <= 47)) {
        return timeText(core::parseNumber(text));
    }
    return numberValue(text);
}

std::string dateText(const core::Number& serial, bool date1904) {
    const std::int64_t offset = offsetMilliseconds(serial);
    // Civil time without zone: every day has exactly 86,400,000 milliseconds.
    constexpr sys_days kEpoch1900 = std::chrono::year{1899} / std::chrono::December / 30;
    constexpr sys_days kEpoch1904 = std::chrono::year{1904} / std::chrono::January / 1;
    // The two epochs lie 1462 days apart: serial 44000 is 2020-06-18 from the first and 2024-06-19
    // from the second.
    const sys_days epoch = date1904 ? kEpoch1904 : kEpoch1900;
    constexpr sys_days kFirstDay = std::chrono::year::min() / std::chrono::January / 1;
    constexpr sys_days kLastDay = std::chrono::year::max() / std::chrono::December / 31;
    const std::int64_t first = Instant(kFirstDay - epoch).time_since_epoch().count();
    // Both limits are offsets from the chosen epoch, and this one is the last millisecond of the
    // last day. Testing the offset before it is added keeps the date within the years
    // std::chrono::year can hold.
    const std::int64_t last = Instant(kLastDay - epoch + days{1}).time_since_epoch().count() - 1;
    if (offset < first || offset > last) {
        throw serialOutOfRange(serial);
    }
    const Instant instant = Instant(epoch) + milliseconds{offset};
    // Rounds down, not towards zero, because instants before 1970 are negative. Serial 0.5 thus
    // stays on 1899-12-30 with 12 hours left, and the remainder always lies within one day.
    const sys_days day = std::chrono::floor<days>(instant);
    const std::chrono::year_month_day date{day};
    std::string out;
    appendYear(out, static_cast<int>(date.year()));
    out += '-';
    appendPadded(out, static_cast<unsigned>(date.month()), 2);
    out += '-';
    appendPadded(out, static_cast<unsigned>(date.day()), 2);
    out += 'T';
    const std::int64_t millisecondOfDay = (instant - day).count();
    appendTimeOfDay(out, millisecondOfDay);
    out += '.';
    appendPadded(out, millisecondOfDay % 1000, 3);
    return out;
}

std::string timeText(const core::Number& serial) {
    const std::int64_t offset = offsetMilliseconds(serial);
    // The remainder of a negative offset is negative in C++, so a day is added and the remainder
    // taken again. For -0.25, -21,600,000 becomes 64,800,000, which is 18:00:00.
    const std::int64_t millisecondOfDay =
        (offset % kMillisecondsPerDay + kMillisecondsPerDay) % kMillisecondsPerDay;
    std::string out;
    appendTimeOfDay(out, millisecondOfDay);
    return out;
}

std::string elapsedText(const core::Number& serial) {
    // Cut to whole seconds before the sign is looked at, so less than a second below zero gives
    // "00:00:00" without a minus. After the division the negation cannot overflow.
    const std::int64_t seconds = offsetMilliseconds(serial) / 1000;
    const std::int64_t magnitude = seconds < 0 ? -seconds : seconds;
    std::string out = seconds < 0 ? "-" : "";
    appendPadded(out, magnitude / 3600, 2);
    out += ':';
    appendPadded(out, magnitude / 60 % 60, 2);
    out += ':';
    appendPadded(out, magnitude % 60, 2);
    return out;
}

std::string decodeEscapes(std::string text) {
    if (text.find("_x") == std::string::npos) {
        return text;
    }
    constexpr std::size_t kLength = 7;
    std::string out;
    out.reserve(text.size());
    // Set only when an escape itself yields a carriage return or line feed; otherwise the merging
    // pass at the end is skipped.
    bool decodedLineBreak = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto unit = escapeAt(text, pos);
        if (!unit) {
            out += text[pos++];
            continue;
        }
        if (isHighSurrogate(*unit)) {
            if (const auto low = escapeAt(text, pos + kLength); low && isLowSurrogate(*low)) {
                // Each half carries ten bits: _xD83D__xDE00_ gives 0x10000 + 0xF400 + 0x200 =
                // U+1F600.
                core::Utf8::append(out, 0x10000 + ((char32_t{*unit} - 0xD800) << 10U) +
                                            (char32_t{*low} - 0xDC00));
                pos += 2 * kLength;
                continue;
            }
        }
        // U+0000 and a surrogate without its partner stand for no character: they stay as
        // written, whole, so their closing "_" starts no escape of its own.
        if (*unit == 0 || isHighSurrogate(*unit) || isLowSurrogate(*unit)) {
            out.append(text, pos, kLength);
        } else {
            // Decoded output is not scanned again, so _x005F_x000D_ gives the literal text
            // "_x000D_" and no carriage return.
            core::Utf8::append(out, *unit);
            decodedLineBreak = decodedLineBreak || *unit == u'\r' || *unit == u'\n';
        }
        pos += kLength;
    }
    // Line breaks are made one line feed after the escapes are decoded, so that the escaped
    // carriage return before a line feed (_x000D_ and a line break, as office programs write a
    // cell's line break) goes with the others; a lone one stays.
    if (decodedLineBreak) {
        std::size_t kept = 0;
        for (std::size_t at = 0; at < out.size(); ++at) {
            // Compacts in place, which works because kept never runs ahead of at. Only a carriage
            // return directly before a line feed is dropped, so two of them before a line feed
            // leave one.
            if (out[at] != '\r' || at + 1 == out.size() || out[at + 1] != '\n') {
                out[kept++] = out[at];
            }
        }
        out.resize(kept);
    }
    return out;
}

std::string isoDateValueText(std::string_view value) {
    // The forms are tried in turn: duration and time of day report a mismatch by returning
    // nothing, the date parser by throwing. Its FormatError is replaced by one that quotes the
    // whole value; other exceptions, such as std::bad_alloc, pass through.
    if (auto duration = durationText(value)) {
        return *duration;
    }
    if (auto time = timeOfDayText(value)) {
        return *time;
    }
    try {
        return utcDateText(value);
    } catch (const core::FormatError&) {
        throwInvalidValue(value);
    }
}

}  // namespace zarnik::spreadsheet::detail
