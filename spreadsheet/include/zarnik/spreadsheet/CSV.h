#pragma once

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/TextFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::spreadsheet {

/// A delimited-text dialect and its row parser.
class CSV {
public:
    using Row = std::vector<std::string>;

    CSV(char separator, char quote, bool multiLine) noexcept
        : separator_(separator), quote_(quote), multiLine_(multiLine) {}

    /// Tab separator, escape (U+001B) as quote, single-line.
    [[nodiscard]] static const CSV& tab();
    /// Comma separator, double quote, multi-line.
    [[nodiscard]] static const CSV& comma();
    /// Semicolon separator, double quote, multi-line.
    [[nodiscard]] static const CSV& semicolon();
    /// Tab separator, double quote, multi-line: the tab-separated text that office programs
    /// write, with a field quoted when it holds a tab, a quote or a line break.
    [[nodiscard]] static const CSV& quotedTab();

    [[nodiscard]] char separator() const noexcept { return separator_; }
    [[nodiscard]] char quote() const noexcept { return quote_; }
    [[nodiscard]] bool multiLine() const noexcept { return multiLine_; }

    /// The fields of one row, or nothing when the text ends inside a quoted field. A quoted
    /// field's doubled quotes become one quote each; an unquoted field is kept as written.
    /// Throws FormatError("Invalid row!") for text that fits no field form.
    [[nodiscard]] std::optional<Row> parseIncompleteRow(std::string_view text) const;

    /// Rows of the lines, produced one at a time as the consumer asks for them. With a budget,
    /// the text a row that reaches over several lines gathers is charged to it ("the rows")
    /// before it is joined, and held until the rows are gone.
    class Rows;
    [[nodiscard]] Rows parseLines(std::span<const std::string_view> lines,
                                  core::MemoryBudget* budget = nullptr) const;
    [[nodiscard]] Rows parseLines(std::span<const std::string> lines) const;

    /// A field of a row that a Reader hands out: its text (a quoted field's doubled quotes made
    /// one, and each line end it spans made CR LF), and whether the scan that found it saw that
    /// it holds no tab, CR or LF.
    struct Field {
        std::string_view text;
        bool noBreaks = false;
    };
    /// The rows of a whole text, read straight from it: the same rows and errors as parseLines
    /// gives for its lines (lineViews), without a view per line or a string per field.
    class Reader;

private:
    /// How far the parse of one row got: its complete fields and where the rest of the text
    /// starts. When a quoted field leaves the row open, the cursor also keeps how far that field
    /// was scanned, so that a continuation resumes there instead of re-reading the whole row
    /// (the outcome is the same: nothing before the open field depends on what follows it).
    struct Span {
        std::size_t start;
        std::size_t end;
        /// A quoted field: its doubled quotes are made one.
        bool quoted;
        /// An unquoted field that holds a tab.
        bool tab;
        /// A quoted field that spans line ends.
        bool lines = false;
    };
    struct Cursor {
        /// The fields found, as places in the text parsed.
        std::vector<Span> fields;
        /// Charged before fields grows, when set.
        core::HeldCharge* charge = nullptr;
        std::size_t fieldStart = 0;
        /// Scan position inside the open quoted field; 0 when no field is open.
        std::size_t scanned = 0;
        /// The open field's closing quote is followed by a character no continuation changes.
        bool stuck = false;
    };
    enum class Outcome { Complete, Incomplete, Invalid };

    /// Parses text from the cursor on; Invalid when the rest fits no field form.
    Outcome parseFrom(std::string_view text, Cursor& cursor) const;
    /// Adds a field to the cursor, charging its growth first.
    static void push(Cursor& cursor, const Span& span) {
        if (cursor.fields.size() == cursor.fields.capacity()) {
            grow(cursor);
        }
        cursor.fields.push_back(span);
    }
    static void grow(Cursor& cursor);
    /// The fields of the cursor as strings of text.
    [[nodiscard]] Row strings(std::string_view text, const Cursor& cursor) const;

    char separator_;
    char quote_;
    bool multiLine_;
};

/// A lazy sequence of rows: next() gives the next row or nothing at the end, and throws
/// FormatError when the consumer reaches a bad row, naming the line (from 1) where it was found:
/// "Invalid row! (line 2)", or for a row still open after the last line the line where it
/// begins, "incomplete or invalid last row (line 5)"; after an error the sequence is over.
class CSV::Rows {
public:
    Rows(const CSV& dialect, std::span<const std::string_view> lines,
         core::MemoryBudget* budget = nullptr) noexcept
        : dialect_(&dialect), lines_(lines), pendingCharge_(budget) {}
    /// Rows of lines held as strings: the rows keep views of them.
    Rows(const CSV& dialect, std::span<const std::string> lines)
        : dialect_(&dialect), ownViews_(lines.begin(), lines.end()), lines_(ownViews_),
          pendingCharge_(nullptr) {}

    [[nodiscard]] std::optional<Row> next();

private:
    const CSV* dialect_;
    std::vector<std::string_view> ownViews_;
    std::span<const std::string_view> lines_;
    std::size_t position_ = 0;
    std::optional<std::string> pending_;
    /// What the pending row may take with the next line joined to it, charged before it is.
    void chargePending(std::string_view line);

    /// The most a pending row took: its text, the fields parsed from it and the room they grew
    /// into.
    core::HeldCharge pendingCharge_;
    /// Number (from 1) of the line where the pending row begins.
    std::size_t pendingStart_ = 0;
    /// Parse state of the pending text.
    CSV::Cursor cursor_;
    /// Fields of the last row given: the next row starts with room for as many (never more than
    /// its line could hold), instead of growing one field at a time.
    std::size_t width_ = 0;
    /// Set after the last row or an error: the sequence is over.
    bool finished_ = false;
};

/// The rows of one text, each handed out as views of its fields. next() gives the fields of the
/// next row, valid until the next call, or nothing at the end; it throws FormatError as
/// Rows::next does, and after an error the sequence is over. The text is read once, line by line;
/// a quoted field that runs over line ends is followed over them where it stands. With a budget,
/// what the reader holds (the places of a row's fields and the unescaped texts) is charged to it
/// ("the rows") before it is made, and held until the reader goes.
class CSV::Reader {
public:
    Reader(const CSV& dialect, std::string_view text, core::MemoryBudget* budget = nullptr)
        : dialect_(&dialect), text_(text), breaks_(text), charge_(budget, "the rows") {
        cursor_.charge = &charge_;
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    [[nodiscard]] std::optional<std::span<const Field>> next();

private:
    /// Ends the sequence with the error at that line.
    [[noreturn]] void fail(const char* message, std::size_t line);
    /// Follows the quoted field open at cursor_.fieldStart over the line ends to its closing
    /// quote, and moves line_ and lineEnd_ to the line where it closes.
    void closeOverLines(std::size_t rowLine);
    /// The fields of the cursor as views, unescaped texts in scratch_.
    void makeFields();

    const CSV* dialect_;
    std::string_view text_;
    core::LineBreaks breaks_;
    /// What the reader holds: the places of the fields, the fields and the unescaped texts.
    core::HeldCharge charge_;
    /// Where the next line starts, and where the current one ends.
    std::size_t position_ = 0;
    std::size_t lineEnd_ = 0;
    /// Number (from 1) of the current line.
    std::size_t line_ = 0;
    CSV::Cursor cursor_;
    std::vector<Field> fields_;
    std::string scratch_;
    bool finished_ = false;
};

}  // namespace zarnik::spreadsheet
