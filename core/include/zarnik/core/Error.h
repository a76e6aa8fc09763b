#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zarnik::core {

/// Root of every error the system raises itself; what() is the message.
/// A plain Error is the "general exception" of the record rules.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A value that must be text is missing.
class TypeError : public Error {
public:
    using Error::Error;
};

/// A position outside a text or list.
class RangeError : public Error {
public:
    using Error::Error;
};

/// An operation that is not possible in the object's state (for example "No element").
class StateError : public Error {
public:
    using Error::Error;
};

/// Text that does not have the expected form: a number, a row of delimited text, a date.
class FormatError : public Error {
public:
    using Error::Error;
};

/// A format or file kind the system does not handle.
class UnsupportedError : public Error {
public:
    using Error::Error;
};

/// An XML part that cannot be parsed or lacks what the decoder needs.
class XmlError : public Error {
public:
    using Error::Error;
};

/// A ZIP archive that cannot be opened or an entry that cannot be read.
class ZipError : public Error {
public:
    using Error::Error;
};

/// Bytes that are not valid in the expected text encoding.
class DecodingError : public Error {
public:
    using Error::Error;
};

/// An input that would pass one of the named resource limits (sizes, ratios, cell counts).
class LimitError : public Error {
public:
    using Error::Error;
};

/// How much of an input text an error message quotes: a message must stay readable however long
/// the text a file puts where a name or a number belongs.
inline constexpr std::size_t kQuotedTextBytes = 100;

/// A text from an input as a message may show it: cut after kQuotedTextBytes bytes at a
/// character boundary and marked with "..." when longer, every control character (C0, DEL and
/// C1) written as an escape ("\n", "\r", "\t", "\x1b", "\x7f"; a C1 character as "\u0085"),
/// and a byte that is not part of valid UTF-8 as "\xff", so that no text can split a message
/// over lines or reach a terminal as a control sequence.
[[nodiscard]] std::string printable(std::string_view text);

/// printable(text) in single quotes, for an error message.
[[nodiscard]] std::string quoted(std::string_view text);

/// Called in a handler of an Error: throws it again as the same kind of error, its message
/// preceded by the file's path (as the caller gave it) and ": ", so that a reading error names
/// the file it came from; a message that already starts so is kept as it is.
[[noreturn]] void rethrowNamingFile(const Error& error, std::string_view file);

}  // namespace zarnik::core
