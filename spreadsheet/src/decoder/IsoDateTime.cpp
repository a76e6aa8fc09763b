#include "IsoDateTime.h"

#include "zarnik/core/Error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarnik::spreadsheet::detail {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

struct DateTime {
    std::int64_t year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    /// Minutes east of UTC; absent for a local (zone-less) value.
    std::optional<int> offsetMinutes;
};

[[noreturn]] void throwInvalidDate(std::string_view value) {
    throw core::FormatError("invalid date " + core::quoted(value));
}

bool isLeapYear(std::int64_t year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month) noexcept {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (civil calendar arithmetic in
// eras of 400 years, valid for every year an int64 of days can hold).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) noexcept {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

void civilFromDays(std::int64_t days, DateTime& out) noexcept {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    out.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    out.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    out.year = yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0);
}

/// Reads the date-time grammar left to right; every method fails with the whole value named.
class DateTimeReader {
public:
    explicit DateTimeReader(std::string_view value) : value_(value) {}

    DateTime read() {
        DateTime result;
        readDate(result);
        if (pos_ < value_.size() && (value_[pos_] == 'T' || value_[pos_] == ' ')) {
            ++pos_;
            readTime(result);
            readZone(result);
        }
        if (pos_ != value_.size()) {
            throwInvalidDate(value_);
        }
        validate(result);
        return result;
    }

private:
    void readDate(DateTime& result) {
        bool negative = false;
        if (peekIs('+') || peekIs('-')) {
            negative = value_[pos_++] == '-';
        }
        const std::size_t start = pos_;
        result.year = digits(4, 6);
        if (negative) {
            result.year = -result.year;
        } else if (pos_ - start > 4 && start == 0) {
            // More than four year digits need a sign, as the expanded ISO form writes them.
            throwInvalidDate(value_);
        }
        expect('-');
        result.month = static_cast<int>(digits(2, 2));
        expect('-');
        result.day = static_cast<int>(digits(2, 2));
    }

    void readTime(DateTime& result) {
        result.hour = static_cast<int>(digits(2, 2));
        expect(':');
        result.minute = static_cast<int>(digits(2, 2));
        if (!peekIs(':')) {
            return;
        }
        ++pos_;
        result.second = static_cast<int>(digits(2, 2));
        if (!peekIs('.') && !peekIs(',')) {
            return;
        }
        ++pos_;
        // Digits past microseconds are cut off: the printed form shows at most six.
        int scale = 100'000;
        const std::size_t start = pos_;
        while (pos_ < value_.size() && isDigit(value_[pos_])) {
            result.microsecond += (value_[pos_] - '0') * scale;
            scale /= 10;
            ++pos_;
        }
        if (pos_ == start) {
            throwInvalidDate(value_);
        }
    }

    void readZone(DateTime& result) {
        if (peekIs('Z') || peekIs('z')) {
            ++pos_;
            result.offsetMinutes = 0;
            return;
        }
        if (!peekIs('+') && !peekIs('-')) {
            return;
        }
        const int sign = value_[pos_++] == '-' ? -1 : 1;
        const auto hours = static_cast<int>(digits(2, 2));
        int minutes = 0;
        if (peekIs(':')) {
            ++pos_;
            minutes = static_cast<int>(digits(2, 2));
        } else if (pos_ < value_.size()) {
            minutes = static_cast<int>(digits(2, 2));
        }
        if (hours > 23 || minutes > 59) {
            throwInvalidDate(value_);
        }
        result.offsetMinutes = sign * (hours * 60 + minutes);
    }

    void validate(const DateTime& result) const {
        const bool endOfDay = result.hour == 24 && result.minute == 0 && result.second == 0 &&
                              result.microsecond == 0;
        if (result.month < 1 || result.month > 12 || result.day < 1 ||
            result.day > daysInMonth(result.year, result.month) ||
            (result.hour > 23 && !endOfDay) || result.minute > 59 || result.second > 59) {
            throwInvalidDate(value_);
        }
    }

    std::int64_t digits(std::size_t fewest, std::size_t most) {
        std::int64_t number = 0;
        const std::size_t start = pos_;
        while (pos_ < value_.size() && pos_ - start < most && isDigit(value_[pos_])) {
            number = number * 10 + (value_[pos_] - '0');
            ++pos_;
        }
        if (pos_ - start < fewest) {
            throwInvalidDate(value_);
        }
        return number;
    }

    void expect(char c) {
        if (!peekIs(c)) {
            throwInvalidDate(value_);
        }
        ++pos_;
    }

    [[nodiscard]] bool peekIs(char c) const noexcept {
        return pos_ < value_.size() && value_[pos_] == c;
    }
    static bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

    std::string_view value_;
    std::size_t pos_ = 0;
};

/// Carries 24:00 into the next day and, for a zoned value, moves the fields to UTC. A zone-less
/// value is local time and printed back as local time, so its fields stay as written; this holds
/// for a time that a daylight-saving change skips as well.
void normalize(DateTime& value) noexcept {
    std::int64_t seconds = daysFromCivil(value.year, value.month, value.day) * kSecondsPerDay +
                           value.hour * 3600 + value.minute * 60 + value.second;
    seconds -= std::int64_t{value.offsetMinutes.value_or(0)} * 60;
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    civilFromDays(days, value);
    value.hour = static_cast<int>(secondOfDay / 3600);
    value.minute = static_cast<int>(secondOfDay / 60 % 60);
    value.second = static_cast<int>(secondOfDay % 60);
}

void appendPadded(std::string& out, std::int64_t number, std::size_t width) {
    std::string text = std::to_string(number);
    if (text.size() < width) {
        out.append(width - text.size(), '0');
    }
    out += text;
}

std::string print(const DateTime& value) {
    std::string out;
    if (value.year >= 0 && value.year <= 9999) {
        appendPadded(out, value.year, 4);
    } else {
        out += value.year < 0 ? '-' : '+';
        appendPadded(out, value.year < 0 ? -value.year : value.year, 6);
    }
    out += '-';
    appendPadded(out, value.month, 2);
    out += '-';
    appendPadded(out, value.day, 2);
    out += 'T';
    appendPadded(out, value.hour, 2);
    out += ':';
    appendPadded(out, value.minute, 2);
    out += ':';
    appendPadded(out, value.second, 2);
    out += '.';
    if (value.microsecond % 1000 == 0) {
        appendPadded(out, value.microsecond / 1000, 3);
    } else {
        appendPadded(out, value.microsecond, 6);
    }
    if (value.offsetMinutes) {
        out += 'Z';
    }
    return out;
}

/// An ISO 8601 duration of days and time: [-]P[nD][T[nH][nM][n[.f]S]].
struct Duration {
    bool negative = false;
    std::uint64_t hours = 0;
    std::uint64_t minutes = 0;
    std::uint64_t seconds = 0;
    /// The digits after the seconds' decimal point, as written; empty for none.
    std::string_view fraction;
};

class DurationReader {
public:
    explicit DurationReader(std::string_view text) noexcept : text_(text) {}

    /// The duration, or nothing when the text is not one: a component out of order or twice,
    /// no component at all, a "T" with nothing after it, or a number beyond 64 bits.
    std::optional<Duration> read() {
        Duration duration;
        duration.negative = take('-');
        if (!take('P')) {
            return std::nullopt;
        }
        std::uint64_t days = 0;
        const bool hasDays = number(days);
        if (overflow_ || (hasDays && !take('D'))) {
            return std::nullopt;
        }
        std::uint64_t hours = 0;
        const bool hasTime = take('T');
        if (hasTime) {
            const std::size_t timeStart = at_;
            if (!component('H', hours) || !component('M', duration.minutes) || !seconds(duration) ||
                at_ == timeStart) {
                return std::nullopt;
            }
        }
        if ((!hasDays && !hasTime) || at_ != text_.size() || !total(days, hours, duration)) {
            return std::nullopt;
        }
        return duration;
    }

private:
    bool take(char c) noexcept {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    /// Reads decimal digits; false when there are none (or too many for 64 bits).
    bool number(std::uint64_t& out) noexcept {
        const std::size_t start = at_;
        out = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            const auto digit = static_cast<std::uint64_t>(text_[at_] - '0');
            if (out > (UINT64_MAX - digit) / 10) {
                overflow_ = true;
            }
            out = out * 10 + digit;
            ++at_;
        }
        return at_ > start && !overflow_;
    }

    /// An optional "<n><unit>": digits followed by another letter belong to a later component
    /// and are left unread. False only on overflow.
    bool component(char unit, std::uint64_t& out) noexcept {
        const std::size_t start = at_;
        if (!number(out)) {
            at_ = start;
            out = 0;
            return !overflow_;
        }
        if (take(unit)) {
            return true;
        }
        // Digits that belong to a later component.
        at_ = start;
        out = 0;
        return true;
    }

    bool seconds(Duration& duration) noexcept {
        const std::size_t start = at_;
        if (!number(duration.seconds)) {
            at_ = start;
            duration.seconds = 0;
            return !overflow_;
        }
        if (take('.')) {
            const std::size_t fractionStart = at_;
            // The fraction is kept as written, so its length does not matter.
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
            if (at_ == fractionStart) {
                return false;
            }
            duration.fraction = text_.substr(fractionStart, at_ - fractionStart);
        }
        return take('S');
    }

    /// Whole minutes and hours carried up, and the days as hours; false on overflow.
    static bool total(std::uint64_t days, std::uint64_t hours, Duration& duration) noexcept {
        duration.minutes += duration.seconds / 60;
        duration.seconds %= 60;
        hours += duration.minutes / 60;
        duration.minutes %= 60;
        if (days > (UINT64_MAX - hours) / 24) {
            return false;
        }
        duration.hours = days * 24 + hours;
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool overflow_ = false;
};

std::string twoDigits(std::uint64_t value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

/// Total hours (at least two digits), minutes and seconds, "-" in front when negative.
std::string print(const Duration& duration) {
    std::string text = duration.negative ? "-" : "";
    text += twoDigits(duration.hours) + ":" + twoDigits(duration.minutes) + ":" +
            twoDigits(duration.seconds);
    if (!duration.fraction.empty()) {
        text += ".";
        text += duration.fraction;
    }
    return text;
}

}  // namespace

std::string odsDateText(std::string_view value) {
    DateTime dateTime = DateTimeReader(value).read();
    normalize(dateTime);
    return print(dateTime);
}

std::string utcDateText(std::string_view value) {
    DateTime dateTime = DateTimeReader(value).read();
    normalize(dateTime);
    dateTime.microsecond -= dateTime.microsecond % 1000;
    dateTime.offsetMinutes.reset();
    return print(dateTime);
}

std::optional<std::string> durationText(std::string_view value) {
    const std::optional<Duration> duration = DurationReader(value).read();
    if (!duration) {
        return std::nullopt;
    }
    return print(*duration);
}

std::string odsTimeText(std::string_view value) {
    std::optional<std::string> text = durationText(value);
    if (!text) {
        throw core::FormatError("invalid time " + core::quoted(value));
    }
    return std::move(*text);
}

}  // namespace zarnik::spreadsheet::detail
