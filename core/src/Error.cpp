/*
 * Prepares text for error messages and puts a file's name in front of an error's message. quoted
 * wraps the result of printable, which walks the text one UTF-8 sequence at a time and escapes
 * control characters and bytes that are not valid UTF-8. rethrowNamingFile tries the error kinds
 * in turn through rethrowAs, so that handlers catching a particular kind still match after the
 * message has changed.
 */
#include "zarnik/core/Error.h"

#include <algorithm>
#include <string>

namespace zarnik::core {
namespace {

bool isContinuation(unsigned char byte) noexcept { return (byte & 0xC0U) == 0x80U; }

/// The length of the strict UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) noexcept {
    // Reads without a bounds check: at must lie inside the text, and later bytes may be read only
    // after the length check below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80U) {
        return 1;
    }
    std::size_t length = 0;
    // These bounds apply to the second byte alone; some lead bytes narrow them. Later bytes may be
    // anything from 0x80 to 0xBF.
    unsigned char low = 0x80U;
    unsigned char high = 0xBFU;
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        low = lead == 0xE0U ? 0xA0U : low;    // no overlong form
        high = lead == 0xEDU ? 0x9FU : high;  // no surrogate
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        low = lead == 0xF0U ? 0x90U : low;    // no overlong form
        high = lead == 0xF4U ? 0x8FU : high;  // nothing above U+10FFFF
    } else {
        // Reached by stray continuation bytes, by 0xC0 and 0xC1, which could only start overlong
        // forms, and by 0xF5 and above, which would pass U+10FFFF.
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused without
    // reading past it. E0 80 80 fails because 80 is below A0.
    if (text.size() - at < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(i))) {
            return 0;
        }
    }
    return length;
}

template <class Kind>
void rethrowAs(const Error& error, const std::string& message) {
    if (dynamic_cast<const Kind*>(&error) != nullptr) {
        throw Kind(message);
    }
}

}  // namespace

std::string printable(std::string_view text) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    const auto hexEscape = [](std::string& out, std::string_view prefix, unsigned value, int digits) {
        out += prefix;
        // Writes the highest digit first: 0x1b with two digits gives 1 at shift 4, then b at shift
        // 0.
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
            out += kHex[(value >> static_cast<unsigned>(shift)) & 0xFU];
        }
    };
    std::string out;
    out.reserve(std::min(text.size(), kQuotedTextBytes) + 3);
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8SequenceLength(text, at);
        // An invalid byte is taken alone, so reading resumes at the very next byte and valid text
        // after it is kept.
        const std::size_t taken = length == 0 ? 1 : length;
        // The limit counts bytes of the input, not of the escaped output, and a sequence that
        // would cross it is left out whole rather than split.
        if (at + taken > kQuotedTextBytes) {
            out += "...";
            break;
        }
        if (length == 0) {
            hexEscape(out, "\\x", lead, 2);
        } else if (lead == '\n') {
            out += "\\n";
        } else if (lead == '\r') {
            out += "\\r";
        } else if (lead == '\t') {
            out += "\\t";
        } else if (lead < 0x20U || lead == 0x7FU) {
            hexEscape(out, "\\x", lead, 2);
        } else if (lead == 0xC2U && static_cast<unsigned char>(text[at + 1]) < 0xA0U) {
            // U+0080 to U+009F: the C1 controls.
            hexEscape(out, "\\u", static_cast<unsigned char>(text[at + 1]), 4);
        } else {
            out.append(text.substr(at, length));
        }
        at += taken;
    }
    return out;
}

std::string quoted(std::string_view text) {
    // Appended piece by piece: g++ 12 at -O3 misreads "'" + string as an overlapping copy.
    std::string result = "'";
    result += printable(text);
    result += '\'';
    return result;
}

// Never returns: an error of none of the listed kinds leaves as a plain Error.
void rethrowNamingFile(const Error& error, std::string_view file) {
    const std::string prefix = std::string(file) + ": ";
    const std::string_view what = error.what();
    // A message that already starts with the file's name is kept, so passing through here twice
    // does not name the file twice.
    const std::string message = what.starts_with(prefix) ? std::string(what) : prefix + std::string(what);
    // The cast in rethrowAs also matches derived classes, so a kind derived from another in this
    // list must be tried before its base, or it would lose its own type.
    rethrowAs<TypeError>(error, message);
    rethrowAs<RangeError>(error, message);
    rethrowAs<StateError>(error, message);
    rethrowAs<FormatError>(error, message);
    rethrowAs<UnsupportedError>(error, message);
    rethrowAs<XmlError>(error, message);
    rethrowAs<ZipError>(error, message);
    rethrowAs<DecodingError>(error, message);
    rethrowAs<LimitError>(error, message);
    throw Error(message);
}

}  // namespace zarnik::core
