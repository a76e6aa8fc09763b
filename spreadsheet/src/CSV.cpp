#include "zarnik/spreadsheet/CSV.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/ReadCosts.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

// The field forms of a row are defined by four ECMAScript patterns built from the dialect's
// separator S and quote Q, tried in this order at the start of the remaining text:
//   S                              (single-line)
//   ([^QS]+)(?:S|$)                (multi-line)
//   Q((?:Q{2}|[^Q])*)Q(?:S|$)      (multi-line)
//   Q                              (single-line)
// A backtracking regex engine recurses once per character of a field, which overflows the stack
// on large fields, so the matchers below compute the match the patterns would give, in one
// forward pass and constant stack. In multi-line mode "$" holds at the end of the text and just
// before "\n", "\r", U+2028 and U+2029. A quoted field's text is its body with each doubled
// quote read as one quote, which is how every program that writes delimited text escapes it.

namespace zarnik::spreadsheet {
namespace {

const char* const kInvalidRow = "Invalid row!";
const char* const kIncompleteLastRow = "incomplete or invalid last row";

/// True when a line terminator starts at position at (U+2028 and U+2029 in their UTF-8 form).
bool lineTerminatorAt(std::string_view text, std::size_t at) noexcept {
    if (at >= text.size()) {
        return false;
    }
    const char c = text[at];
    if (c == '\n' || c == '\r') {
        return true;
    }
    return c == '\xE2' && at + 2 < text.size() && text[at + 1] == '\x80' &&
           (text[at + 2] == '\xA8' || text[at + 2] == '\xA9');
}

/// Where multi-line "$" matches.
bool lineEndAt(std::string_view text, std::size_t at) noexcept {
    return at == text.size() || lineTerminatorAt(text, at);
}

struct FieldMatch {
    /// Capture group 1 is [groupStart, groupEnd).
    std::size_t groupStart;
    std::size_t groupEnd;
    /// End of the whole match, separator included.
    std::size_t matchEnd;
};

/// ([^QS]+)(?:S|$) at position at. The class first takes the longest run; when neither S nor "$"
/// follows the run (a quote stops it), the class gives characters back one at a time, and the
/// first shorter run that is followed by "$" (a line terminator; S cannot occur inside the run)
/// is the match.
std::optional<FieldMatch> matchUnquoted(std::string_view text, std::size_t at, char separator,
                                        char quote) noexcept {
    // A plain loop: find_first_of tests each character against the set with a library call.
    std::size_t runEnd = at;
    while (runEnd < text.size() && text[runEnd] != separator && text[runEnd] != quote) {
        ++runEnd;
    }
    if (runEnd == at) {
        return std::nullopt;
    }
    if (runEnd < text.size() && text[runEnd] == separator) {
        return FieldMatch{at, runEnd, runEnd + 1};
    }
    if (lineEndAt(text, runEnd)) {
        return FieldMatch{at, runEnd, runEnd};
    }
    for (std::size_t end = runEnd - 1; end > at; --end) {
        if (lineTerminatorAt(text, end)) {
            return FieldMatch{at, end, end};
        }
    }
    return std::nullopt;
}

struct QuotedScan {
    std::optional<FieldMatch> match;
    /// Without a match: how far the body was scanned.
    std::size_t scanned = 0;
    /// Without a match: the scan stopped at a closing quote that neither S nor "$" follows.
    bool stuck = false;
};

/// Q((?:Q{2}|[^Q])*)Q(?:S|$) for the quote at position at, with the body scanned from position
/// from (at + 1, or where an earlier scan of the same field reached the end of the text). The
/// repetition's path is forced: a quote followed by a quote can only be a pair, any other
/// character only itself. So the body runs to the first quote that is not followed by a quote,
/// and only that quote can close the field: backing off to an earlier pair would put a quote
/// right after the closing one, where neither S nor "$" can match.
QuotedScan scanQuoted(std::string_view text, std::size_t at, std::size_t from, char separator,
                      char quote) noexcept {
    std::size_t position = from;
    while (true) {
        position = text.find(quote, position);
        if (position == std::string_view::npos) {
            return QuotedScan{std::nullopt, text.size(), false};
        }
        if (position + 1 < text.size() && text[position + 1] == quote) {
            position += 2;
            continue;
        }
        break;
    }
    const std::size_t after = position + 1;
    if (after < text.size() && text[after] == separator) {
        return QuotedScan{FieldMatch{at + 1, position, after + 1}, 0, false};
    }
    if (lineEndAt(text, after)) {
        return QuotedScan{FieldMatch{at + 1, position, after}, 0, false};
    }
    return QuotedScan{std::nullopt, position, true};
}

/// The body of a quoted field with each doubled quote made one. The body holds quotes only in
/// pairs, so the pairs are found from the left without ambiguity.
std::string unescapeQuoted(std::string_view body, char quote) {
    std::string text;
    text.reserve(body.size());
    std::size_t start = 0;
    for (std::size_t at = body.find(quote); at != std::string_view::npos;
         at = body.find(quote, start)) {
        text.append(body, start, at + 1 - start);
        start = at + 2;
    }
    text.append(body, start);
    return text;
}

/// A parse error of the lines, with the number of the line (from 1) where it was found.
core::FormatError errorAtLine(const char* message, std::size_t line) {
    return core::FormatError(std::string(message) + " (line " + std::to_string(line) + ")");
}

}  // namespace

const CSV& CSV::tab() {
    static const CSV dialect('\t', '\x1B', false);
    return dialect;
}

const CSV& CSV::comma() {
    static const CSV dialect(',', '"', true);
    return dialect;
}

const CSV& CSV::semicolon() {
    static const CSV dialect(';', '"', true);
    return dialect;
}

const CSV& CSV::quotedTab() {
    static const CSV dialect('\t', '"', true);
    return dialect;
}

CSV::Outcome CSV::parseFrom(std::string_view text, Cursor& cursor) const {
    while (cursor.fieldStart < text.size()) {
        const std::size_t at = cursor.fieldStart;
        if (text[at] == separator_) {
            cursor.fields.emplace_back();
            cursor.fieldStart = at + 1;
            continue;
        }
        std::optional<FieldMatch> match = matchUnquoted(text, at, separator_, quote_);
        bool quoted = false;
        if (!match && text[at] == quote_) {
            const std::size_t from = cursor.scanned > at ? cursor.scanned : at + 1;
            QuotedScan scan = scanQuoted(text, at, from, separator_, quote_);
            if (!scan.match) {
                // A text that starts with the quote but holds no complete quoted field yet.
                cursor.scanned = scan.scanned;
                cursor.stuck = scan.stuck;
                return Outcome::Incomplete;
            }
            match = scan.match;
            quoted = true;
        }
        if (!match) {
            return Outcome::Invalid;
        }
        const std::string_view group =
            text.substr(match->groupStart, match->groupEnd - match->groupStart);
        if (quoted) {
            cursor.fields.push_back(unescapeQuoted(group, quote_));
        } else {
            cursor.fields.emplace_back(group);
        }
        cursor.fieldStart = match->matchEnd;
        cursor.scanned = 0;
    }
    return Outcome::Complete;
}

std::optional<CSV::Row> CSV::parseIncompleteRow(std::string_view text) const {
    Cursor cursor;
    switch (parseFrom(text, cursor)) {
        case Outcome::Complete:
            return std::move(cursor.fields);
        case Outcome::Incomplete:
            return std::nullopt;
        case Outcome::Invalid:
            break;
    }
    throw core::FormatError(kInvalidRow);
}

CSV::Rows CSV::parseLines(std::span<const std::string_view> lines,
                          core::MemoryBudget* budget) const {
    return Rows(*this, lines, budget);
}

CSV::Rows CSV::parseLines(std::span<const std::string> lines) const { return Rows(*this, lines); }

void CSV::Rows::chargePending(std::string_view line) {
    // Before the line is joined to the pending row and the row parsed again: the joined text in
    // a string that may have doubled to hold it, and the fields, old and new, whose texts come
    // out of that text. The line adds at most a field per separator, and the open field may
    // close; each field is a string in a vector that may have doubled.
    const std::uint64_t joined = (pending_ ? pending_->size() + 2 : 0) + line.size();
    std::uint64_t capacity = joined;
    if (pending_ && joined <= pending_->capacity()) {
        capacity = pending_->capacity();
    } else if (pending_) {
        capacity = std::max<std::uint64_t>(joined, 2 * pending_->capacity());
    }
    const std::uint64_t fields =
        cursor_.fields.size() + 1 +
        static_cast<std::uint64_t>(std::count(line.begin(), line.end(), dialect_->separator_));
    pendingCharge_.holdAtLeast(capacity + joined + 2 * fields * cost::kFieldBytes, "the rows");
}

std::optional<CSV::Row> CSV::Rows::next() {
    while (!finished_ && position_ < lines_.size()) {
        const std::string_view line = lines_[position_++];
        if (!pending_) {
            cursor_ = CSV::Cursor{};
            // A line of n bytes holds at most n + 1 fields.
            cursor_.fields.reserve(std::min(width_, line.size() + 1));
            const Outcome outcome = dialect_->parseFrom(line, cursor_);
            if (outcome == Outcome::Complete) {
                width_ = cursor_.fields.size();
                return std::move(cursor_.fields);
            }
            if (outcome == Outcome::Invalid || !dialect_->multiLine_) {
                finished_ = true;
                throw errorAtLine(kInvalidRow, position_);
            }
            chargePending(line);
            pending_.emplace(line);
            pendingStart_ = position_;
            continue;
        }
        chargePending(line);
        pending_->append("\r\n").append(line);
        // Once the closing quote is followed by something other than S or a line end, no later
        // line can complete the row: it stays pending to the end.
        if (cursor_.stuck) {
            continue;
        }
        const Outcome outcome = dialect_->parseFrom(*pending_, cursor_);
        if (outcome == Outcome::Invalid) {
            finished_ = true;
            throw errorAtLine(kInvalidRow, position_);
        }
        if (outcome == Outcome::Complete) {
            pending_.reset();
            width_ = cursor_.fields.size();
            return std::move(cursor_.fields);
        }
    }
    const bool unfinished = !finished_ && pending_.has_value();
    finished_ = true;
    if (unfinished) {
        // Named by the line where the row that never closes begins.
        throw errorAtLine(kIncompleteLastRow, pendingStart_);
    }
    return std::nullopt;
}

}  // namespace zarnik::spreadsheet
