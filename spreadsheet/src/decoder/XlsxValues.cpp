#include "XlsxValues.h"

#include "zarnik/core/Error.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

namespace zarnik::spreadsheet::detail {
namespace {

using std::chrono::days;
using std::chrono::milliseconds;
using std::chrono::sys_days;
using Instant = std::chrono::sys_time<milliseconds>;

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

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

/// The serial in milliseconds: times 24, times 3600, times 1000 in this order, then cut toward
/// zero. The order matters for doubles, whose rounding it decides.
std::int64_t offsetMilliseconds(const core::Number& serial) {
    if (const auto* integer = std::get_if<std::int64_t>(&serial)) {
        std::int64_t product = 0;
        if (__builtin_mul_overflow(*integer, std::int64_t{24}, &product) ||
            __builtin_mul_overflow(product, std::int64_t{3600}, &product) ||
            __builtin_mul_overflow(product, std::int64_t{1000}, &product)) {
            throw serialOutOfRange(serial);
        }
        return product;
    }
    const double product = std::trunc(std::get<double>(serial) * 24.0 * 3600.0 * 1000.0);
    // 2^63 is exact as a double; a NaN fails both comparisons.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(product >= -kLimit && product < kLimit)) {
        throw serialOutOfRange(serial);
    }
    return static_cast<std::int64_t>(product);
}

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
    out += year < 0 ? '-' : '+';
    appendPadded(out, year < 0 ? -std::int64_t{year} : year, 6);
}

void appendTimeOfDay(std::string& out, std::int64_t millisecondOfDay) {
    appendPadded(out, millisecondOfDay / 3'600'000, 2);
    out += ':';
    appendPadded(out, millisecondOfDay / 60'000 % 60, 2);
    out += ':';
    appendPadded(out, millisecondOfDay / 1000 % 60, 2);
}

}  // namespace

CellValue numberValue(std::string_view text) {
    return std::visit([](auto value) { return CellValue(value); }, core::parseNumber(text));
}

CellValue formattedValue(std::string_view text, std::int64_t formatId,
                         const std::unordered_map<std::int64_t, std::string>& customFormats) {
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
            return std::string(text);
        }
        if (code == "dd/mm/yy" || code == "dd/mm/yyyy") {
            formatId = 14;
        } else if (code == "hh:mm:ss") {
            formatId = 18;
        } else if (code.find("#0") != std::string::npos) {
            return numberValue(text);
        }
    }
    if ((formatId >= 14 && formatId <= 17) || formatId == 22) {
        return dateText(core::parseNumber(text));
    }
    if ((formatId >= 18 && formatId <= 21) || (formatId >= 45 && formatId <= 47)) {
        return timeText(core::parseNumber(text));
    }
    return numberValue(text);
}

std::string dateText(const core::Number& serial) {
    const std::int64_t offset = offsetMilliseconds(serial);
    // Civil time without zone: every day has exactly 86,400,000 milliseconds.
    constexpr sys_days kEpoch = std::chrono::year{1899} / std::chrono::December / 30;
    constexpr sys_days kFirstDay = std::chrono::year::min() / std::chrono::January / 1;
    constexpr sys_days kLastDay = std::chrono::year::max() / std::chrono::December / 31;
    constexpr std::int64_t kFirst = Instant(kFirstDay - kEpoch).time_since_epoch().count();
    constexpr std::int64_t kLast =
        Instant(kLastDay - kEpoch + days{1}).time_since_epoch().count() - 1;
    if (offset < kFirst || offset > kLast) {
        throw serialOutOfRange(serial);
    }
    const Instant instant = Instant(kEpoch) + milliseconds{offset};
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
    const std::int64_t millisecondOfDay =
        (offset % kMillisecondsPerDay + kMillisecondsPerDay) % kMillisecondsPerDay;
    std::string out;
    appendTimeOfDay(out, millisecondOfDay);
    return out;
}

}  // namespace zarnik::spreadsheet::detail
