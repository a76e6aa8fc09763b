#include "zarnik/spreadsheet/CSV.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/ReadCosts.h"

#include <algorithm>
#include <cstring>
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
                                        char quote, bool& tab) noexcept {
    // A plain loop: find_first_of tests each character against the set with a library call. It
    // notes a tab on the way, so that the field's text need not be scanned for one again.
    std::size_t runEnd = at;
    bool tabSeen = false;
    while (runEnd < text.size()) {
        const char c = text[runEnd];
        if (c == separator || c == quote) {
            break;
        }
        tabSeen |= c == '\t';
        ++runEnd;
    }
    tab = tabSeen;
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

/// Appends the body of a quoted field with each doubled quote made one and, for a body that spans
/// line ends, each line end (CR LF, LF or CR) made CR LF, as the lines joined with CR LF give it.
void appendUnescaped(std::string& out, std::string_view body, char quote, bool lines) {
    std::size_t start = 0;
    for (std::size_t at = 0; at < body.size(); ++at) {
        const char c = body[at];
        if (c == quote) {
            // Quotes stand in pairs in a body: keep the first, skip the second.
            out.append(body, start, at + 1 - start);
            start = ++at + 1;
        } else if (lines && (c == '\r' || c == '\n')) {
            out.append(body, start, at - start);
            out += "\r\n";
            if (c == '\r' && at + 1 < body.size() && body[at + 1] == '\n') {
                ++at;
            }
            start = at + 1;
        }
    }
    out.append(body, start);
}

/// The bytes appendUnescaped writes at most for the body.
std::size_t unescapedBound(std::string_view body, bool lines) noexcept {
    if (!lines) {
        return body.size();
    }
    std::size_t bound = body.size();
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] == '\n' || (body[at] == '\r' && (at + 1 == body.size() || body[at + 1] != '\n'))) {
            ++bound;
        }
    }
    return bound;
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

void CSV::grow(Cursor& cursor) {
    if (cursor.charge != nullptr) {
        cursor.charge->reserve(cursor.fields, cursor.fields.size() + 1);
    }
}

CSV::Outcome CSV::parseFrom(std::string_view text, Cursor& cursor) const {
    while (cursor.fieldStart < text.size()) {
        const std::size_t at = cursor.fieldStart;
        if (text[at] == separator_) {
            push(cursor, Span{at, at, false, false});
            cursor.fieldStart = at + 1;
            continue;
        }
        bool tab = false;
        std::optional<FieldMatch> match = matchUnquoted(text, at, separator_, quote_, tab);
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
        push(cursor, Span{match->groupStart, match->groupEnd, quoted, tab});
        cursor.fieldStart = match->matchEnd;
        cursor.scanned = 0;
    }
    return Outcome::Complete;
}

CSV::Row CSV::strings(std::string_view text, const Cursor& cursor) const {
    Row row;
    row.reserve(cursor.fields.size());
    for (const Span& span : cursor.fields) {
        const std::string_view group = text.substr(span.start, span.end - span.start);
        if (span.quoted) {
            row.push_back(unescapeQuoted(group, quote_));
        } else {
            row.emplace_back(group);
        }
    }
    return row;
}

std::optional<CSV::Row> CSV::parseIncompleteRow(std::string_view text) const {
    Cursor cursor;
    switch (parseFrom(text, cursor)) {
        case Outcome::Complete:
            return strings(text, cursor);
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
                return dialect_->strings(line, cursor_);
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
            width_ = cursor_.fields.size();
            Row row = dialect_->strings(*pending_, cursor_);
            pending_.reset();
            return row;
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

void CSV::Reader::fail(const char* message, std::size_t line) {
    finished_ = true;
    throw errorAtLine(message, line);
}

std::optional<std::span<const CSV::Field>> CSV::Reader::next() {
    if (finished_ || position_ >= text_.size()) {
        finished_ = true;
        return std::nullopt;
    }
    const std::size_t rowLine = ++line_;
    const std::size_t lineBreak = breaks_.next(position_);
    lineEnd_ = lineBreak == std::string_view::npos ? text_.size() : lineBreak;
    cursor_.fields.clear();
    cursor_.fieldStart = position_;
    cursor_.scanned = 0;
    cursor_.stuck = false;
    while (true) {
        // The text up to the end of the current line: the parse sees a line as parseLines does,
        // at the same places.
        const Outcome outcome = dialect_->parseFrom(text_.substr(0, lineEnd_), cursor_);
        if (outcome == Outcome::Complete) {
            break;
        }
        if (outcome == Outcome::Invalid || !dialect_->multiLine_) {
            fail(kInvalidRow, line_);
        }
        // A closing quote followed by neither S nor a line end: no later line completes the row.
        if (cursor_.stuck) {
            fail(kIncompleteLastRow, rowLine);
        }
        closeOverLines(rowLine);
    }
    position_ = lineEnd_ < text_.size() ? breaks_.after(lineEnd_) : text_.size();
    makeFields();
    return std::span<const Field>(fields_);
}

void CSV::Reader::closeOverLines(std::size_t rowLine) {
    // The field's scan reached the end of its line without a closing quote. The lines joined
    // with CR LF hold the same quotes as the text, a line end between any two, so the field
    // closes at the first quote after this line that is not one of a pair.
    const char quote = dialect_->quote_;
    const std::size_t open = cursor_.fieldStart;
    std::size_t closing = lineEnd_;
    while (true) {
        const void* found =
            closing < text_.size()
                ? std::memchr(text_.data() + closing, quote, text_.size() - closing)
                : nullptr;
        if (found == nullptr) {
            fail(kIncompleteLastRow, rowLine);
        }
        closing = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
        if (closing + 1 < text_.size() && text_[closing + 1] == quote) {
            closing += 2;
            continue;
        }
        break;
    }
    std::size_t lineBreak = lineEnd_;
    while (lineBreak != std::string_view::npos && lineBreak < closing) {
        ++line_;
        lineBreak = breaks_.next(breaks_.after(lineBreak));
    }
    lineEnd_ = lineBreak == std::string_view::npos ? text_.size() : lineBreak;
    const std::string_view line = text_.substr(0, lineEnd_);
    const std::size_t after = closing + 1;
    std::size_t next = 0;
    if (after < line.size() && line[after] == dialect_->separator_) {
        next = after + 1;
    } else if (lineEndAt(line, after)) {
        next = after;
    } else {
        fail(kIncompleteLastRow, rowLine);
    }
    push(cursor_, Span{open + 1, closing, true, false, true});
    cursor_.fieldStart = next;
    cursor_.scanned = 0;
}

void CSV::Reader::makeFields() {
    const char quote = dialect_->quote_;
    std::uint64_t unescaped = 0;
    for (const Span& span : cursor_.fields) {
        if (span.quoted) {
            unescaped += unescapedBound(text_.substr(span.start, span.end - span.start), span.lines);
        }
    }
    // Made room for first, so that the views into it stay where they are.
    scratch_.clear();
    if (unescaped > scratch_.capacity()) {
        charge_.charge(unescaped - scratch_.capacity(), 1);
        scratch_.reserve(unescaped);
    }
    fields_.clear();
    charge_.reserve(fields_, cursor_.fields.size());
    for (const Span& span : cursor_.fields) {
        const std::string_view text = text_.substr(span.start, span.end - span.start);
        if (!span.quoted) {
            fields_.push_back(Field{text, !span.tab});
        } else if (!span.lines && text.find(quote) == std::string_view::npos) {
            fields_.push_back(Field{text, false});
        } else {
            const std::size_t start = scratch_.size();
            appendUnescaped(scratch_, text, quote, span.lines);
            fields_.push_back(Field{std::string_view(scratch_).substr(start), false});
        }
    }
}

}  // namespace zarnik::spreadsheet
