#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarnik::spreadsheet::detail {

// The ISO 8601 dates, times of day and durations that workbooks store (ods date and time values,
// xlsx cells of type d), read once here and printed as the texts a sheet shows.

/// The text of an ods date value: an ISO 8601 date or date-time printed back as
/// "YYYY-MM-DDTHH:MM:SS.mmm" (six fraction digits when the value has a non-zero sub-millisecond
/// part). A value without zone comes out with its fields as written; a value with "Z" or an
/// offset is converted to UTC and ends in "Z". Throws FormatError for any other text.
[[nodiscard]] std::string odsDateText(std::string_view value);

/// An ISO 8601 date or date-time as a zone-less date text "YYYY-MM-DDTHH:MM:SS.mmm": a value
/// with "Z" or an offset is moved to UTC, and the zone is not written; a date alone gets
/// T00:00:00.000; digits past milliseconds are cut off. Throws FormatError for any other text.
[[nodiscard]] std::string utcDateText(std::string_view value);

/// The text of an ods time value, an ISO 8601 duration [-]P[nD][T[nH][nM][n[.f]S]]: total hours
/// (days x 24 + hours, at least two digits), minutes and seconds (two digits each, whole minutes
/// and hours carried up), the seconds' fraction as written, "-" in front when negative:
/// "PT13H45M30S" gives "13:45:30", "P1DT2H3M4S" "26:03:04", "PT07H05M00.5S" "07:05:00.5".
/// Throws FormatError("invalid time '<value>'") for any other text.
[[nodiscard]] std::string odsTimeText(std::string_view value);

/// The same text of an ISO 8601 duration as odsTimeText, or nothing when value is not one.
[[nodiscard]] std::optional<std::string> durationText(std::string_view value);

}  // namespace zarnik::spreadsheet::detail
