#include "zarnik/core/XmlScanner.h"

#include "XmlElementNames.h"
#include "XmlEncoding.h"
#include "XmlNameCharacters.h"
#include "XmlUtf16.h"

#include "zarnik/core/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zarnik::core {

namespace {

using namespace std::string_view_literals;

constexpr std::size_t kNone = std::string_view::npos;

constexpr bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Control characters other than tab, line feed and carriage return: XML 1.0 forbids them.
constexpr bool isControl(unsigned char c) noexcept {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

constexpr bool isNameStart(unsigned char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

constexpr bool isNameChar(unsigned char c) noexcept {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

/// What a byte is to a name: no part of one, a character that may only follow its first, one
/// that may begin it too, or the lead byte of a character beyond ASCII, looked up in full.
enum class NameByte : std::uint8_t { Other, Inside, Anywhere, Beyond };

constexpr std::array<NameByte, 256> kNameBytes = [] {
    std::array<NameByte, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        table[c] = c >= 0xC0           ? NameByte::Beyond
                   : isNameStart(byte) ? NameByte::Anywhere
                   : isNameChar(byte)  ? NameByte::Inside
                                       : NameByte::Other;
    }
    return table;
}();

/// The character whose UTF-8 lead byte is at at, and its length; length 0 when it does not end
/// before end. The bytes have been checked as UTF-8.
std::uint32_t decodeAt(const char* at, const char* end, std::size_t& length) noexcept {
    const auto lead = static_cast<unsigned char>(*at);
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (end - at < static_cast<std::ptrdiff_t>(length)) {
        length = 0;
        return 0;
    }
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(at[i]) & 0x3F);
    }
    return code;
}

/// Whether the complete character beyond ASCII at at may stand in a name there (first: as its
/// first character); its length in length.
bool nameCharacterAt(const char* at, const char* end, bool first, std::size_t& length) noexcept {
    const std::uint32_t code = decodeAt(at, end, length);
    if (length == 0) {
        return false;
    }
    const detail::XmlNamePlace place = detail::xmlNamePlace(code);
    return place == detail::XmlNamePlace::Anywhere ||
           (!first && place == detail::XmlNamePlace::Inside);
}

/// The end of the ASCII name that begins at at: at itself when none does. It stops at the
/// first byte that is no name character in ASCII, a character beyond it included.
const char* asciiNameEnd(const char* at, const char* end) noexcept {
    if (at == end || kNameBytes[static_cast<unsigned char>(*at)] != NameByte::Anywhere) {
        return at;
    }
    ++at;
    while (at < end) {
        const NameByte kind = kNameBytes[static_cast<unsigned char>(*at)];
        if (kind != NameByte::Anywhere && kind != NameByte::Inside) {
            break;
        }
        ++at;
    }
    return at;
}

/// The end of the name that begins at at: at itself when none does. Names are XML 1.0's, with
/// the characters beyond ASCII that the general parser takes.
const char* nameEnd(const char* at, const char* end) noexcept {
    const char* const start = at;
    while (at < end) {
        const NameByte kind = kNameBytes[static_cast<unsigned char>(*at)];
        if (kind == NameByte::Anywhere || (kind == NameByte::Inside && at != start)) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        if (kind != NameByte::Beyond || !nameCharacterAt(at, end, at == start, length)) {
            break;
        }
        at += length;
    }
    return at;
}

/// The bytes a loop over plain characters stops at: the given ones, the forbidden control
/// characters, and 0xEF, the lead byte of U+FFFE and U+FFFF, which XML 1.0 forbids as well.
using StopTable = std::array<bool, 256>;

constexpr StopTable stopsAt(std::string_view bytes) noexcept {
    StopTable table{};
    for (unsigned c = 0; c < 256; ++c) {
        table[c] = isControl(static_cast<unsigned char>(c)) || c == 0xEF;
    }
    for (const char c : bytes) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

constexpr StopTable kTextStops = stopsAt("<&\r]");
constexpr StopTable kDoubleQuotedStops = stopsAt("<&\"\t\n\r");
constexpr StopTable kSingleQuotedStops = stopsAt("<&'\t\n\r");
constexpr StopTable kCheckedStops = stopsAt("");

const char* skipPlain(const char* at, const char* end, const StopTable& stops) noexcept {
    while (at < end && !stops[static_cast<unsigned char>(*at)]) {
        ++at;
    }
    return at;
}

/// Whether the three bytes at at are U+FFFE or U+FFFF (the caller has seen 0xEF).
bool isNonCharacter(const char* at, const char* end) noexcept {
    return end - at >= 3 && static_cast<unsigned char>(at[1]) == 0xBF &&
           (static_cast<unsigned char>(at[2]) == 0xBE || static_cast<unsigned char>(at[2]) == 0xBF);
}

bool isXmlChar(std::uint32_t code) noexcept {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void appendUtf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// The value of a character reference's digits, or nothing when they are empty, not digits of
/// their base, or above the last character.
std::optional<std::uint32_t> referenceValue(std::string_view digits, bool hex) noexcept {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF) {
            return std::nullopt;
        }
    }
    return value;
}

/// Appends what the reference body (between "&" and ";") stands for; false when it is not a
/// predefined entity or a reference to a character XML 1.0 allows.
bool resolveReference(std::string_view body, std::string& out) {
    if (body.starts_with('#')) {
        const bool hex = body.size() > 1 && body[1] == 'x';
        const auto code = referenceValue(body.substr(hex ? 2 : 1), hex);
        if (!code || !isXmlChar(*code)) {
            return false;
        }
        appendUtf8(*code, out);
        return true;
    }
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
        {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
    for (const auto& [name, character] : kEntities) {
        if (body == name) {
            out += character;
            return true;
        }
    }
    return false;
}

/// The one form of XML declaration read here: version 1.0, optionally UTF-8 and standalone.
bool isPlainDeclaration(std::string_view body) {
    // body: what follows "<?xml", up to "?>".
    std::size_t at = 0;
    const auto spaces = [&] {
        const std::size_t from = at;
        while (at < body.size() && isSpace(body[at])) {
            ++at;
        }
        return at > from;
    };
    const auto pseudoAttribute = [&](std::string_view name, auto acceptValue) {
        const std::size_t from = at;
        if (!spaces() || body.substr(at, name.size()) != name) {
            at = from;
            return false;
        }
        at += name.size();
        spaces();
        if (at >= body.size() || body[at] != '=') {
            return false;
        }
        ++at;
        spaces();
        if (at >= body.size() || (body[at] != '"' && body[at] != '\'')) {
            return false;
        }
        const std::size_t close = body.find(body[at], at + 1);
        if (close == kNone || !acceptValue(body.substr(at + 1, close - at - 1))) {
            return false;
        }
        at = close + 1;
        return true;
    };
    if (!pseudoAttribute("version", [](std::string_view v) { return v == "1.0"; })) {
        return false;
    }
    const std::size_t beforeEncoding = at;
    if (!pseudoAttribute("encoding", [](std::string_view v) {
            return v.size() == 5 && (v[0] | 0x20) == 'u' && (v[1] | 0x20) == 't' &&
                   (v[2] | 0x20) == 'f' && v.substr(3) == "-8";
        })) {
        at = beforeEncoding;
    }
    const std::size_t beforeStandalone = at;
    if (!pseudoAttribute("standalone",
                         [](std::string_view v) { return v == "yes" || v == "no"; })) {
        at = beforeStandalone;
    }
    spaces();
    return at == body.size();
}

enum class Place { Prolog, Content, Epilog };

/// The first bytes of a piece added to markup left open by the piece before: a tag ends within
/// them mostly, and the piece is then read in place.
constexpr std::size_t kFirstTailStep = 256;

}  // namespace

struct XmlScanner::Impl {
    Impl(XmlEvents& target, const XmlNamespaces* namespaces, MemoryBudget* budget,
         std::string chargedAt)
        : events(target),
          charged(budget, std::move(chargedAt)),
          names(namespaces, budget, charged.place()) {}

    XmlEvents& events;
    /// The buffers and lists below, charged before they grow and reused: each costs its
    /// largest size once.
    HeldCharge charged;
    detail::XmlElementNames names;
    Utf8::StreamValidator utf8;
    /// The bytes being read, from pos: the piece fed, or tail with as much of the piece as
    /// the markup it holds needs; offset counts the bytes of the document before buffer.
    std::string_view buffer;
    /// The bytes a piece left unread (markup that goes on in the next piece), kept for it.
    std::string tail;
    std::size_t pos = 0;
    std::size_t offset = 0;
    /// How far past pos the search for the end of the markup at pos has gone, and the quote
    /// it is inside: a part that arrives in small pieces is searched once, not once a piece.
    std::size_t searched = 0;
    char quote = 0;
    bool decided = false;
    /// The document is left to the general parser; set before any event is shown.
    bool handOver = false;
    bool atStart = true;
    bool anyShown = false;
    Place place = Place::Prolog;
    /// Comments and processing instructions before the root, shown when it opens: until
    /// then a document can still be handed over without a single event shown.
    std::vector<XmlNodeKind> held;
    /// The text node being read.
    std::string pending;
    /// The names of the open elements, one after the other, and where each begins.
    std::string openNames;
    std::vector<std::size_t> openStarts;
    /// The element being opened: its name, then the name and value of each attribute. A name,
    /// and a value without references or white space to normalise, stays in the tag where it
    /// was read; any other value is written out in scratch.
    struct Piece {
        /// The piece in the tag, or null for one in scratch from start.
        const char* at;
        std::size_t start;
        std::size_t size;
    };
    std::vector<Piece> pieces;
    std::string scratch;
    /// The attributes as shown: views of the pieces.
    std::vector<std::string_view> views;
    /// The attribute names of a tag with many, sorted to find one given twice.
    std::vector<std::string_view> sortedNames;

    [[noreturn]] void fail(std::size_t at, std::string_view what) const {
        throw XmlError("xml parse error at byte offset " + std::to_string(offset + at) + ": " +
                       std::string(what));
    }
    void failAt(const char* at, std::string_view what) const {
        fail(static_cast<std::size_t>(at - buffer.data()), what);
    }

    void moveTo(std::size_t next) {
        pos = next;
        searched = 0;
        quote = 0;
    }

    /// Settles the encoding by the first bytes; false when the document is handed over.
    bool decide();
    /// Reads a piece after the first: the markup left open in tail first.
    void readPiece(std::string_view bytes);
    /// Keeps what buffer holds unread in tail, which buffer then shows.
    void keepTail();
    void run(bool last);
    bool readText(bool last);
    bool readOutsideText();
    bool readMarkup(bool last);
    bool readDeclaration(bool last);
    bool readComment(bool last);
    bool readInstruction(bool last);
    bool readCdata(bool last);
    bool readEndTag(bool last);
    /// Shows the end of the open element, whose end tag's '>' is end bytes after pos.
    bool showEndTag(std::size_t end);
    bool readStartTag(bool last);
    /// Reads the tag at pos in one pass into views when it is whole in buffer, with names in
    /// ASCII and values without references or white space to normalise; returns the index of
    /// its '>' (relative to pos), or kNone for any other tag, which is then read the general
    /// way.
    std::size_t readPlainTag();
    /// Shows the start tag read into views, whose '>' is end bytes after pos.
    bool showStartTag(std::size_t end);
    /// Reads a name at at as the next piece; returns the byte after it.
    const char* readName(const char* at, const char* end);
    void readAttributes(const char* at, const char* end);
    void readAttributeValue(const char* at, const char* end, char delimiter);
    void checkDistinctAttributes(const char* at);
    const char* readReference(const char* at, const char* end, bool last, std::string& out);
    void checkCharacters(const char* at, const char* end) const;

    /// The index of the first '>' at or after from (relative to pos) whose preceding bytes
    /// are closing, or kNone after recording how far the search went.
    std::size_t findEnd(std::size_t from, std::string_view closing);
    /// The end of a start tag: the first '>' outside quotes.
    std::size_t findTagEnd();

    void flush() {
        if (!pending.empty()) {
            anyShown = true;
            events.text(pending);
            pending.clear();
        }
    }
    void showOther(XmlNodeKind kind, std::string_view value) {
        if (place == Place::Prolog) {
            charged.reserve(held, held.size() + 1);
            held.push_back(kind);
            return;
        }
        flush();
        anyShown = true;
        events.otherNode(kind, value);
    }
};

bool XmlScanner::Impl::decide() {
    decided = true;
    // UTF-16 and the other encodings are the general parser's.
    if (detail::xmlUtf16Start(buffer) ||
        detail::declaredByteEncoding(buffer, true) != detail::XmlByteEncoding::Utf8) {
        handOver = true;
        return false;
    }
    if (!utf8.feed(buffer)) {
        throw DecodingError("invalid UTF-8");
    }
    if (buffer.starts_with("\xEF\xBB\xBF"sv)) {
        moveTo(3);
    }
    return true;
}

void XmlScanner::Impl::run(bool last) {
    while (pos < buffer.size()) {
        const bool done = buffer[pos] == '<'        ? readMarkup(last)
                          : place == Place::Content ? readText(last)
                                                    : readOutsideText();
        if (!done) {
            return;
        }
    }
}

bool XmlScanner::Impl::readOutsideText() {
    atStart = false;
    const char* data = buffer.data();
    const char* at = data + pos;
    const char* end = data + buffer.size();
    while (at < end && isSpace(*at)) {
        ++at;
    }
    if (at < end && *at != '<') {
        throw textOutsideRoot();
    }
    moveTo(static_cast<std::size_t>(at - data));
    return true;
}

bool XmlScanner::Impl::readText(bool last) {
    const char* data = buffer.data();
    const char* at = data + pos;
    const char* end = data + buffer.size();
    const auto wait = [&] {
        // Only the bytes from at are kept; the search for a reference's end resumes.
        if (data + pos != at) {
            moveTo(static_cast<std::size_t>(at - data));
        }
        return false;
    };
    for (;;) {
        const char* run = at;
        at = skipPlain(at, end, kTextStops);
        // The run, and what the byte after it stands for: a line end, a byte, or the at most
        // four bytes of a reference.
        charged.reserve(pending, pending.size() + static_cast<std::size_t>(at - run) + 4);
        pending.append(run, at);
        if (at == end) {
            moveTo(buffer.size());
            return true;
        }
        switch (*at) {
            case '<':
                moveTo(static_cast<std::size_t>(at - data));
                return true;
            case '\r':
                if (at + 1 == end && !last) {
                    return wait();
                }
                pending += '\n';
                at += (at + 1 < end && at[1] == '\n') ? 2 : 1;
                break;
            case ']':
                if (end - at < 3 && !last) {
                    return wait();
                }
                if (end - at >= 3 && at[1] == ']' && at[2] == '>') {
                    failAt(at, "\"]]>\" in text");
                }
                pending += ']';
                ++at;
                break;
            case '&': {
                const char* next = readReference(at, end, last, pending);
                if (next == nullptr) {
                    return wait();
                }
                at = next;
                break;
            }
            default:
                if (static_cast<unsigned char>(*at) == 0xEF) {
                    if (end - at < 3 && !last) {
                        return wait();
                    }
                    if (isNonCharacter(at, end)) {
                        failAt(at, "not an XML character");
                    }
                    pending += *at++;
                    break;
                }
                failAt(at, "not an XML character");
        }
    }
}

const char* XmlScanner::Impl::readReference(const char* at, const char* end, bool last,
                                            std::string& out) {
    // A reference is a name or '#' and digits: the search stops at the first other byte.
    const char* data = buffer.data();
    const char* body = at + 1;
    const char* scan = body;
    if (data + pos == at) {
        scan = std::max(scan, at + searched);
    }
    while (scan < end && (isNameChar(static_cast<unsigned char>(*scan)) || *scan == '#')) {
        ++scan;
    }
    if (scan == end) {
        if (!last && data + pos == at) {
            searched = static_cast<std::size_t>(scan - at);
        }
        if (last) {
            failAt(at, "unclosed reference");
        }
        return nullptr;
    }
    if (*scan != ';' ||
        !resolveReference(std::string_view(body, static_cast<std::size_t>(scan - body)), out)) {
        failAt(at, "a reference to an undefined entity or a forbidden character");
    }
    return scan + 1;
}

void XmlScanner::Impl::checkCharacters(const char* at, const char* end) const {
    for (;;) {
        at = skipPlain(at, end, kCheckedStops);
        if (at == end) {
            return;
        }
        if (static_cast<unsigned char>(*at) != 0xEF || isNonCharacter(at, end)) {
            failAt(at, "not an XML character");
        }
        ++at;
    }
}

std::size_t XmlScanner::Impl::findEnd(std::size_t from, std::string_view closing) {
    const std::size_t size = buffer.size() - pos;
    std::size_t at = std::max(from + closing.size(), searched);
    const char* data = buffer.data() + pos;
    while (at < size) {
        const void* found = std::memchr(data + at, '>', size - at);
        if (found == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (std::string_view(data + at - closing.size(), closing.size()) == closing) {
            return at;
        }
        ++at;
    }
    searched = size;
    return kNone;
}

std::size_t XmlScanner::Impl::findTagEnd() {
    const std::size_t size = buffer.size() - pos;
    const char* data = buffer.data() + pos;
    std::size_t at = std::max<std::size_t>(searched, 1);
    while (at < size) {
        if (quote != 0) {
            const void* found = std::memchr(data + at, quote, size - at);
            if (found == nullptr) {
                break;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
            quote = 0;
            continue;
        }
        const char c = data[at];
        if (c == '>') {
            return at;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        }
        ++at;
    }
    searched = size;
    return kNone;
}

bool XmlScanner::Impl::readMarkup(bool last) {
    const std::string_view rest = std::string_view(buffer).substr(pos);
    const auto incomplete = [&](std::string_view what) {
        if (last) {
            fail(buffer.size(), what);
        }
        return false;
    };
    if (atStart) {
        if (rest.size() < 6 && !last && "<?xml"sv.starts_with(rest.substr(0, 5))) {
            return false;
        }
        if (rest.starts_with("<?xml") && rest.size() >= 6 && (isSpace(rest[5]) || rest[5] == '?')) {
            return readDeclaration(last);
        }
        atStart = false;
    }
    if (rest.size() < 2) {
        return incomplete("unclosed token");
    }
    switch (rest[1]) {
        case '/':
            return readEndTag(last);
        case '?':
            return readInstruction(last);
        case '!':
            break;
        default:
            return readStartTag(last);
    }
    for (const std::string_view opening : {"<!--"sv, "<![CDATA["sv, "<!DOCTYPE"sv}) {
        if (rest.starts_with(opening)) {
            if (opening == "<!--") {
                return readComment(last);
            }
            if (opening == "<![CDATA[") {
                return readCdata(last);
            }
            if (place == Place::Prolog) {
                throw XmlDoctypeError();
            }
            fail(pos, "a document type declaration after the root element");
        }
        if (rest.size() < opening.size() && opening.starts_with(rest)) {
            return incomplete("unclosed token");
        }
    }
    fail(pos, "not well-formed");
}

bool XmlScanner::Impl::readDeclaration(bool last) {
    const std::size_t end = findEnd(5, "?");
    if (end == kNone) {
        if (last) {
            fail(buffer.size(), "unclosed XML declaration");
        }
        return false;
    }
    if (!isPlainDeclaration(std::string_view(buffer).substr(pos + 5, end - 6))) {
        // Another version or encoding: the general parser reads the document from its start.
        handOver = true;
        return false;
    }
    atStart = false;
    moveTo(pos + end + 1);
    return true;
}

bool XmlScanner::Impl::readComment(bool last) {
    const std::size_t end = findEnd(4, "--");
    if (end == kNone) {
        if (last) {
            fail(buffer.size(), "unclosed comment");
        }
        return false;
    }
    const std::string_view content = std::string_view(buffer).substr(pos + 4, end - 6);
    if (content.find("--") != kNone || content.ends_with('-')) {
        fail(pos, "\"--\" in a comment");
    }
    checkCharacters(content.data(), content.data() + content.size());
    showOther(XmlNodeKind::Comment, {});
    moveTo(pos + end + 1);
    return true;
}

bool XmlScanner::Impl::readInstruction(bool last) {
    const std::size_t end = findEnd(2, "?");
    if (end == kNone) {
        if (last) {
            fail(buffer.size(), "unclosed processing instruction");
        }
        return false;
    }
    const std::string_view body = std::string_view(buffer).substr(pos + 2, end - 3);
    const auto target = static_cast<std::size_t>(
        nameEnd(body.data(), body.data() + body.size()) - body.data());
    if (target == 0 || (target < body.size() && !isSpace(body[target]))) {
        fail(pos, "not well-formed processing instruction");
    }
    if (target == 3 && (body[0] | 0x20) == 'x' && (body[1] | 0x20) == 'm' &&
        (body[2] | 0x20) == 'l') {
        fail(pos, "reserved processing instruction target");
    }
    checkCharacters(body.data() + target, body.data() + body.size());
    showOther(XmlNodeKind::ProcessingInstruction, {});
    moveTo(pos + end + 1);
    return true;
}

bool XmlScanner::Impl::readCdata(bool last) {
    if (place != Place::Content) {
        fail(pos, "a CDATA section outside the root element");
    }
    const std::size_t end = findEnd(9, "]]");
    if (end == kNone) {
        if (last) {
            fail(buffer.size(), "unclosed CDATA section");
        }
        return false;
    }
    const char* at = buffer.data() + pos + 9;
    const char* stop = buffer.data() + pos + end - 2;
    checkCharacters(at, stop);
    flush();
    charged.reserve(pending, static_cast<std::size_t>(stop - at));
    // Line ends as in text: CR LF and a lone CR become LF.
    for (;;) {
        const char* cr =
            static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(stop - at)));
        if (cr == nullptr) {
            pending.append(at, stop);
            break;
        }
        pending.append(at, cr);
        pending += '\n';
        at = cr + ((cr + 1 < stop && cr[1] == '\n') ? 2 : 1);
    }
    anyShown = true;
    events.otherNode(XmlNodeKind::CData, pending);
    pending.clear();
    moveTo(pos + end + 1);
    return true;
}

bool XmlScanner::Impl::readEndTag(bool last) {
    const char* data = buffer.data() + pos;
    const std::size_t size = buffer.size() - pos;
    if (place == Place::Content) {
        // The common end tag, the open element's name and '>' at once.
        const std::string_view open = std::string_view(openNames).substr(openStarts.back());
        if (size > open.size() + 2 && data[open.size() + 2] == '>' &&
            std::equal(open.begin(), open.end(), data + 2)) {
            return showEndTag(open.size() + 2);
        }
    }
    const void* found = std::memchr(data + std::max<std::size_t>(searched, 2), '>',
                                    size - std::max<std::size_t>(searched, 2));
    if (found == nullptr) {
        searched = std::max<std::size_t>(size, 2);
        if (last) {
            fail(buffer.size(), "unclosed end tag");
        }
        return false;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    if (place != Place::Content) {
        fail(pos, "an end tag outside the root element");
    }
    const std::string_view open = std::string_view(openNames).substr(openStarts.back());
    std::string_view body(data + 2, end - 2);
    if (!body.starts_with(open)) {
        fail(pos, "mismatched tag");
    }
    body.remove_prefix(open.size());
    if (!std::all_of(body.begin(), body.end(), isSpace)) {
        fail(pos, "mismatched tag");
    }
    return showEndTag(end);
}

bool XmlScanner::Impl::showEndTag(std::size_t end) {
    flush();
    anyShown = true;
    names.end(events);
    openNames.resize(openStarts.back());
    openStarts.pop_back();
    if (openStarts.empty()) {
        place = Place::Epilog;
    }
    moveTo(pos + end + 1);
    return true;
}

std::size_t XmlScanner::Impl::readPlainTag() {
    const char* const tag = buffer.data() + pos;
    const char* const end = buffer.data() + buffer.size();
    views.clear();
    const char* at = asciiNameEnd(tag + 1, end);
    if (at == tag + 1) {
        return kNone;
    }
    charged.reserve(views, 1);
    views.emplace_back(tag + 1, static_cast<std::size_t>(at - tag - 1));
    for (;;) {
        const char* const before = at;
        while (at < end && isSpace(*at)) {
            ++at;
        }
        if (at == end) {
            return kNone;
        }
        if (*at == '>') {
            break;
        }
        if (*at == '/') {
            if (end - at >= 2 && at[1] == '>') {
                ++at;
                break;
            }
            return kNone;
        }
        const char* const name = at;
        at = asciiNameEnd(at, end);
        if (before == name || at == name) {
            return kNone;
        }
        const char* const nameEnd = at;
        while (at < end && isSpace(*at)) {
            ++at;
        }
        if (at == end || *at != '=') {
            return kNone;
        }
        ++at;
        while (at < end && isSpace(*at)) {
            ++at;
        }
        if (at == end || (*at != '"' && *at != '\'')) {
            return kNone;
        }
        const char delimiter = *at++;
        const char* const value = at;
        at = skipPlain(at, end, delimiter == '"' ? kDoubleQuotedStops : kSingleQuotedStops);
        if (at == end || *at != delimiter) {
            return kNone;
        }
        charged.reserve(views, views.size() + 2);
        views.emplace_back(name, static_cast<std::size_t>(nameEnd - name));
        views.emplace_back(value, static_cast<std::size_t>(at - value));
        ++at;
    }
    return static_cast<std::size_t>(at - tag);
}

bool XmlScanner::Impl::readStartTag(bool last) {
    // The common tag in one pass; any other, and a tag that did not fit into the bytes at
    // hand, the general way: its end first, then its names and values.
    std::size_t end = place == Place::Content && searched == 0 ? readPlainTag() : kNone;
    if (end != kNone) {
        const char* const tag = buffer.data() + pos;
        checkDistinctAttributes(tag[end - 1] == '/' ? tag + end - 1 : tag + end);
        return showStartTag(end);
    }
    // A '<' that cannot open a name is refused at once rather than at the next '>'.
    const char* const nameAt = buffer.data() + pos + 1;
    if (const auto first = static_cast<unsigned char>(*nameAt); first < 0x80) {
        if (!isNameStart(first)) {
            fail(pos, "not well-formed (invalid token)");
        }
    } else if (std::size_t length = 0;
               !nameCharacterAt(nameAt, buffer.data() + buffer.size(), true, length) &&
               length != 0) {
        fail(pos, "not well-formed (invalid token)");
    }
    end = findTagEnd();
    if (end == kNone) {
        if (last) {
            fail(buffer.size(), "unclosed start tag");
        }
        return false;
    }
    if (place == Place::Epilog) {
        fail(pos, "junk after document element");
    }
    const char* tag = buffer.data() + pos;
    const bool empty = tag[end - 1] == '/' && end > 1;
    readAttributes(tag + 1, tag + (empty ? end - 1 : end));
    return showStartTag(end);
}

bool XmlScanner::Impl::showStartTag(std::size_t end) {
    const bool empty = buffer[pos + end - 1] == '/' && end > 1;
    if (place == Place::Prolog) {
        place = Place::Content;
        for (const XmlNodeKind kind : held) {
            anyShown = true;
            events.otherNode(kind, {});
        }
        held.clear();
    }
    flush();
    anyShown = true;
    const std::string_view name = views.front();
    names.start(events, name, XmlAttributes(views.data() + 1, views.size() / 2));
    if (empty) {
        names.end(events);
        if (openStarts.empty()) {
            place = Place::Epilog;
        }
    } else {
        charged.reserve(openStarts, openStarts.size() + 1);
        charged.reserve(openNames, openNames.size() + name.size());
        openStarts.push_back(openNames.size());
        openNames += name;
    }
    moveTo(pos + end + 1);
    return true;
}

const char* XmlScanner::Impl::readName(const char* at, const char* end) {
    const char* start = at;
    at = nameEnd(at, end);
    if (at == start) {
        failAt(start, "not well-formed (invalid token)");
    }
    charged.reserve(pieces, pieces.size() + 1);
    pieces.push_back({start, 0, static_cast<std::size_t>(at - start)});
    return at;
}

void XmlScanner::Impl::readAttributes(const char* at, const char* end) {
    pieces.clear();
    scratch.clear();
    at = readName(at, end);
    for (;;) {
        const char* before = at;
        while (at < end && isSpace(*at)) {
            ++at;
        }
        if (at == end) {
            break;
        }
        if (at == before) {
            failAt(at, "not well-formed (invalid token)");
        }
        at = readName(at, end);
        while (at < end && isSpace(*at)) {
            ++at;
        }
        if (at == end || *at != '=') {
            failAt(at, "not well-formed (invalid token)");
        }
        ++at;
        while (at < end && isSpace(*at)) {
            ++at;
        }
        if (at == end || (*at != '"' && *at != '\'')) {
            failAt(at, "not well-formed (invalid token)");
        }
        const char delimiter = *at++;
        const char* close = static_cast<const char*>(
            std::memchr(at, delimiter, static_cast<std::size_t>(end - at)));
        if (close == nullptr) {
            failAt(at, "not well-formed (invalid token)");
        }
        readAttributeValue(at, close, delimiter);
        at = close + 1;
    }
    // Views only now: scratch has stopped growing.
    charged.reserve(views, pieces.size());
    views.clear();
    for (const Piece& piece : pieces) {
        views.emplace_back(piece.at != nullptr ? piece.at : scratch.data() + piece.start,
                           piece.size);
    }
    checkDistinctAttributes(end);
}

void XmlScanner::Impl::readAttributeValue(const char* at, const char* end, char delimiter) {
    const StopTable& stops = delimiter == '"' ? kDoubleQuotedStops : kSingleQuotedStops;
    const char* const value = at;
    at = skipPlain(at, end, stops);
    charged.reserve(pieces, pieces.size() + 1);
    if (at == end) {
        pieces.push_back({value, 0, static_cast<std::size_t>(end - value)});
        return;
    }
    // A value with references or white space to normalise is written out, never longer than
    // it is written.
    charged.reserve(scratch, scratch.size() + static_cast<std::size_t>(end - value));
    const std::size_t start = scratch.size();
    scratch.append(value, at);
    while (at != end) {
        switch (*at) {
            case '\t':
            case '\n':
                scratch += ' ';
                ++at;
                break;
            case '\r':
                scratch += ' ';
                at += (at + 1 < end && at[1] == '\n') ? 2 : 1;
                break;
            case '&': {
                const char* next = readReference(at, end, true, scratch);
                at = next;
                break;
            }
            default:
                if (static_cast<unsigned char>(*at) == 0xEF && !isNonCharacter(at, end)) {
                    scratch += *at++;
                    break;
                }
                failAt(at, *at == '<' ? "\"<\" in an attribute value" : "not an XML character");
        }
        const char* run = at;
        at = skipPlain(at, end, stops);
        scratch.append(run, at);
    }
    pieces.push_back({nullptr, start, scratch.size() - start});
}

void XmlScanner::Impl::checkDistinctAttributes(const char* at) {
    const std::size_t count = views.size() / 2;
    const auto nameOf = [&](std::size_t i) { return views[1 + 2 * i]; };
    if (count <= 16) {
        for (std::size_t i = 1; i < count; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (nameOf(i) == nameOf(j)) {
                    failAt(at, "duplicate attribute");
                }
            }
        }
        return;
    }
    // Sorted, so an element with many attributes costs n log n, not n squared.
    charged.reserve(sortedNames, count);
    sortedNames.clear();
    for (std::size_t i = 0; i < count; ++i) {
        sortedNames.push_back(nameOf(i));
    }
    std::sort(sortedNames.begin(), sortedNames.end());
    if (std::adjacent_find(sortedNames.begin(), sortedNames.end()) != sortedNames.end()) {
        failAt(at, "duplicate attribute");
    }
}

XmlScanner::XmlScanner(XmlEvents& events, const XmlNamespaces* namespaces, MemoryBudget* budget,
                       std::string place)
    : impl_(std::make_unique<Impl>(events, namespaces, budget, std::move(place))) {}

XmlScanner::~XmlScanner() = default;

XmlScan XmlScanner::feed(std::string_view bytes) {
    Impl& impl = *impl_;
    if (impl.handOver) {
        return XmlScan::HandedOver;
    }
    if (!impl.decided) {
        impl.charged.reserve(impl.tail, impl.tail.size() + bytes.size());
        impl.tail.append(bytes);
        impl.buffer = impl.tail;
        // The first bytes say the encoding: UTF-16, or the one the declaration names.
        if (impl.tail.size() < detail::kXmlUtf16Probe ||
            (!detail::xmlUtf16Start(impl.tail) &&
             !detail::declaredByteEncoding(impl.tail, false))) {
            return XmlScan::Reading;
        }
        if (!impl.decide()) {
            return XmlScan::HandedOver;
        }
        impl.run(false);
    } else {
        if (!impl.utf8.feed(bytes)) {
            throw DecodingError("invalid UTF-8");
        }
        impl.readPiece(bytes);
    }
    if (impl.handOver) {
        return XmlScan::HandedOver;
    }
    impl.keepTail();
    return XmlScan::Reading;
}

void XmlScanner::Impl::readPiece(std::string_view bytes) {
    if (!tail.empty()) {
        // The markup the last piece left open goes on in this one: the piece is added to the
        // tail in growing steps until the reading has left the tail's own bytes, and then
        // read where it is.
        const std::size_t own = tail.size();
        std::size_t taken = 0;
        std::size_t step = kFirstTailStep;
        while (taken < bytes.size()) {
            const std::size_t more = std::min(step, bytes.size() - taken);
            charged.reserve(tail, tail.size() + more);
            tail.append(bytes.substr(taken, more));
            taken += more;
            step *= 2;
            buffer = tail;
            run(false);
            if (handOver) {
                return;
            }
            if (pos >= own) {
                break;
            }
        }
        if (pos < own) {
            return;
        }
        // Read on in the piece from the same byte: what was searched stays searched.
        pos -= own;
        offset += own;
        tail.clear();
    }
    buffer = bytes;
    run(false);
}

void XmlScanner::Impl::keepTail() {
    const std::string_view unread = buffer.substr(pos);
    if (buffer.data() == tail.data()) {
        tail.erase(0, pos);
    } else {
        // A tag that spans many pieces is held whole until it ends.
        charged.reserve(tail, unread.size());
        tail.assign(unread);
    }
    offset += pos;
    pos = 0;
    buffer = tail;
}

XmlScan XmlScanner::finish() {
    Impl& impl = *impl_;
    if (impl.handOver || (!impl.decided && !impl.decide())) {
        return XmlScan::HandedOver;
    }
    if (!impl.utf8.finish()) {
        throw DecodingError("invalid UTF-8");
    }
    impl.run(true);
    if (impl.handOver) {
        return XmlScan::HandedOver;
    }
    if (impl.place != Place::Epilog) {
        impl.fail(impl.buffer.size(),
                  impl.place == Place::Prolog ? "no element found" : "unclosed element");
    }
    return XmlScan::Reading;
}

bool XmlScanner::shown() const noexcept { return impl_->anyShown; }

// ---- the scanner first, the general parser when it must ----

XmlPartParser::XmlPartParser(XmlEvents& events, const XmlNamespaces* namespaces,
                             MemoryBudget* budget, std::string place)
    : events_(events),
      namespaces_(namespaces),
      scanner_(events, namespaces, budget, place),
      unshownHeld_(budget, std::move(place)) {}

void XmlPartParser::handOver() {
    general_.emplace(events_, namespaces_, unshownHeld_.budget(), unshownHeld_.place());
    general_->feed(unshown_);
    dropUnshown();
}

void XmlPartParser::dropUnshown() {
    unshown_ = std::string();
    unshownHeld_.release();
}

void XmlPartParser::feed(std::string_view bytes) {
    if (general_) {
        general_->feed(bytes);
        return;
    }
    if (!scanner_.shown()) {
        unshownHeld_.reserve(unshown_, unshown_.size() + bytes.size());
        unshown_.append(bytes);
    }
    if (scanner_.feed(bytes) == XmlScan::HandedOver) {
        handOver();
    } else if (scanner_.shown() && !unshown_.empty()) {
        dropUnshown();
    }
}

void XmlPartParser::finish() {
    if (!general_ && scanner_.finish() == XmlScan::HandedOver) {
        handOver();
    }
    if (general_) {
        general_->finish();
    }
}

}  // namespace zarnik::core
