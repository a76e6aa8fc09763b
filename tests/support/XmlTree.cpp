#include "XmlTree.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Utf8.h"

#include "XmlNameScope.h"
#include "XmlEncoding.h"
#include "XmlUtf16.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace zarnik::test {

using core::DecodingError;
namespace Utf8 = core::Utf8;
using core::XmlDoctypeError;
using core::XmlError;
using core::XmlNamespaces;
namespace detail = core::detail;

namespace {

// Every node kind is kept: whitespace-only text, comments, processing instructions and CDATA.
// The document type declaration is checked and skipped; its entities are never expanded, and a
// reference to one stays in the text as written. Attribute values are normalised as XML requires
// (tab, CR and LF become blanks). Parsed as a fragment so that text outside the root element
// reaches the tree and can be refused instead of being dropped unseen.
constexpr unsigned kParseOptions = pugi::parse_pi | pugi::parse_comments | pugi::parse_cdata |
                                   pugi::parse_ws_pcdata | pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_wconv_attribute | pugi::parse_fragment;

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

XmlError singleRootExpected() { return XmlError("Expected a single root element"); }

XmlError parseError(std::ptrdiff_t offset, std::string description) {
    if (!description.empty()) {
        description[0] =
            static_cast<char>(std::tolower(static_cast<unsigned char>(description[0])));
    }
    return XmlError("xml parse error at byte offset " + std::to_string(offset) + ": " +
                    description);
}

bool isXmlSpace(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

/// Outside the root element XML allows only markup and white space, and exactly one element.
void checkTopLevel(pugi::xml_document& document) {
    int elements = 0;
    for (pugi::xml_node node = document.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        switch (node.type()) {
            case pugi::node_element:
                ++elements;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                if (!isXmlSpace(node.value()) || node.type() == pugi::node_cdata) {
                    throw core::textOutsideRoot();
                }
                // White space between top-level markup is no content of the document.
                document.remove_child(node);
                break;
            case pugi::node_null:
            case pugi::node_document:
            case pugi::node_comment:
            case pugi::node_pi:
            case pugi::node_declaration:
            case pugi::node_doctype:
                break;
        }
        node = next;
    }
    if (elements != 1) {
        throw singleRootExpected();
    }
}

/// Gives every element and attribute of the document the name the namespaces say, in one walk
/// that keeps the declarations in scope.
void renameAll(pugi::xml_node document, const XmlNamespaces& namespaces) {
    detail::XmlNameScope scope(namespaces);
    std::string renamed;
    const auto enter = [&](pugi::xml_node element) {
        scope.open();
        for (pugi::xml_attribute attribute : element.attributes()) {
            (void)scope.declare(attribute.name(), attribute.value());
        }
        if (scope.rename(element.name(), false, renamed)) {
            element.set_name(renamed.c_str());
        }
        for (pugi::xml_attribute attribute : element.attributes()) {
            if (scope.rename(attribute.name(), true, renamed)) {
                attribute.set_name(renamed.c_str());
            }
        }
    };
    pugi::xml_node node = document.first_child();
    while (node) {
        const bool element = node.type() == pugi::node_element;
        if (element) {
            enter(node);
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
            scope.close();
        }
        while (node != document && !node.next_sibling()) {
            node = node.parent();
            if (node != document) {
                scope.close();
            }
        }
        if (node == document) {
            return;
        }
        node = node.next_sibling();
    }
}

/// The UTF-8 of a document written in UTF-16; throws DecodingError when it is not strict UTF-16.
std::string fromUtf16(std::string_view bytes, const detail::XmlUtf16Start& start) {
    Utf8::Utf16Decoder decoder(start.bigEndian);
    std::string text;
    text.reserve(bytes.size());
    if (!decoder.feed(bytes.substr(start.markLength), text) || !decoder.finish()) {
        throw DecodingError("invalid UTF-16");
    }
    return text;
}

/// True for the code points XML 1.0 allows in a document.
bool isXmlChar(std::uint64_t c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

/// The code point of the character reference "&#...;" at text[at], or nothing when the text
/// there is no complete reference (left to the parser to judge).
std::optional<std::uint64_t> characterReference(std::string_view text, std::size_t at) {
    std::size_t pos = at + 2;
    const bool hex = pos < text.size() && text[pos] == 'x';
    pos += hex ? 1 : 0;
    std::uint64_t value = 0;
    const std::size_t digitsStart = pos;
    for (; pos < text.size() && text[pos] != ';'; ++pos) {
        const char c = text[pos];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        // Anything past the last code point stays past it.
        value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<unsigned>(digit),
                                        0x110000);
    }
    if (pos == digitsStart || pos == text.size()) {
        return std::nullopt;
    }
    return value;
}

/// Refuses the reference at text[at] ('&') unless it is a predefined entity or a character
/// reference to a character XML 1.0 allows. The tree parser would keep any other as text, such
/// as "&nope;" or "&#-65;", and would cut the text at "&#0;".
void checkReference(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 ||
                                 text[end] == '#' || text[end] == '_' || text[end] == ':' ||
                                 text[end] == '-' || text[end] == '.')) {
        ++end;
    }
    const std::string_view body = text.substr(at + 1, end - at - 1);
    if (end == text.size() || text[end] != ';' || body.empty()) {
        throw parseError(static_cast<std::ptrdiff_t>(at), "not well-formed (invalid token)");
    }
    if (body.starts_with('#')) {
        const auto value = characterReference(text, at);
        if (!value) {
            throw parseError(static_cast<std::ptrdiff_t>(at), "not well-formed (invalid token)");
        }
        if (!isXmlChar(*value)) {
            throw parseError(static_cast<std::ptrdiff_t>(at),
                             "reference to invalid character number");
        }
        return;
    }
    for (const std::string_view name : {"amp", "lt", "gt", "quot", "apos"}) {
        if (body == name) {
            return;
        }
    }
    throw parseError(static_cast<std::ptrdiff_t>(at), "undefined entity");
}

/// Refuses a document type declaration (which the tree parser would skip, leaving references
/// to its entities as text), any reference but to a predefined entity or an allowed character
/// (checkReference) and the control characters XML 1.0 forbids, all of which the tree parser
/// would take. CDATA sections, comments and processing instructions hold no references.
void checkMarkup(std::string_view text) {
    const auto control = std::find_if(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    });
    if (control != text.end()) {
        throw parseError(control - text.begin(), "not well-formed (invalid token)");
    }
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kLiteral = {
        {{"<![CDATA[", "]]>"}, {"<!--", "-->"}, {"<?", "?>"}}};
    std::size_t pos = text.find_first_of("&<");
    while (pos != std::string_view::npos) {
        std::size_t next = pos + 1;
        if (text[pos] == '<') {
            if (text.substr(pos).starts_with("<!DOCTYPE")) {
                throw XmlDoctypeError();
            }
            for (const auto& [open, close] : kLiteral) {
                if (text.substr(pos).starts_with(open)) {
                    const std::size_t end = text.find(close, pos + open.size());
                    next = end == std::string_view::npos ? text.size() : end + close.size();
                    break;
                }
            }
        } else {
            checkReference(text, pos);
        }
        pos = text.find_first_of("&<", next);
    }
}

/// Refuses an element with two attributes of one name, which the tree parser would take.
/// Walks without recursion; an element with many attributes costs n log n.
void checkDistinctAttributes(const pugi::xml_node root) {
    std::vector<std::string_view> names;
    pugi::xml_node node = root.first_child();
    while (node) {
        names.clear();
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            names.emplace_back(attribute.name());
        }
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
            throw parseError(static_cast<std::ptrdiff_t>(node.offset_debug()),
                             "duplicate attribute");
        }
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
        }
        if (node == root) {
            return;
        }
        node = node.next_sibling();
    }
}

}  // namespace

XmlTree XmlTree::parse(std::string_view bytes, const XmlNamespaces* namespaces) {
    std::string decoded;
    if (const auto utf16 = detail::xmlUtf16Start(bytes)) {
        decoded = fromUtf16(bytes, *utf16);
        bytes = decoded;
    } else if (const auto encoding = detail::declaredByteEncoding(bytes, true);
               encoding != detail::XmlByteEncoding::Utf8) {
        if (!detail::appendAsUtf8(bytes, *encoding, decoded)) {
            throw DecodingError("invalid " + std::string(detail::nameOf(*encoding)));
        }
        bytes = decoded;
    }
    Utf8::validate(bytes);
    checkMarkup(bytes);
    // The parser reads a NUL as the end of the text and would drop whatever follows it.
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        throw parseError(static_cast<std::ptrdiff_t>(nul), "Invalid character U+0000");
    }
    XmlTree document;
    const pugi::xml_parse_result result = document.document_->load_buffer(
        bytes.data(), bytes.size(), kParseOptions, pugi::encoding_utf8);
    if (result.status == pugi::status_no_document_element) {
        throw singleRootExpected();
    }
    if (!result) {
        throw parseError(result.offset, result.description());
    }
    checkTopLevel(*document.document_);
    checkDistinctAttributes(*document.document_);
    if (namespaces != nullptr) {
        renameAll(*document.document_, *namespaces);
    }
    return document;
}

XmlTree::XmlTree() : document_(std::make_unique<pugi::xml_document>()) {}
XmlTree::XmlTree(XmlTree&&) noexcept = default;
XmlTree::~XmlTree() = default;

namespace {

class TreeAttributes {
public:
    core::XmlAttributes of(pugi::xml_node element) {
        pairs_.clear();
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            pairs_.emplace_back(attribute.name());
            pairs_.emplace_back(attribute.value());
        }
        return {pairs_.data(), pairs_.size() / 2};
    }

private:
    std::vector<std::string_view> pairs_;
};

/// Shows one node; an element only opens, its end comes when the walk leaves it.
void show(pugi::xml_node node, core::XmlEvents& events, TreeAttributes& attributes) {
    switch (node.type()) {
        case pugi::node_element:
            events.startElement(node.name(), attributes.of(node));
            break;
        case pugi::node_pcdata:
            events.text(node.value());
            break;
        case pugi::node_cdata:
            events.otherNode(core::XmlNodeKind::CData, node.value());
            break;
        case pugi::node_comment:
            events.otherNode(core::XmlNodeKind::Comment, {});
            break;
        case pugi::node_pi:
            events.otherNode(core::XmlNodeKind::ProcessingInstruction, {});
            break;
        case pugi::node_null:
        case pugi::node_document:
        case pugi::node_declaration:
        case pugi::node_doctype:
            break;
    }
}

}  // namespace

void XmlTree::walk(core::XmlEvents& events) const {
    const pugi::xml_node root = *document_;
    TreeAttributes attributes;
    pugi::xml_node node = root.first_child();
    while (node) {
        show(node, events, attributes);
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        if (node.type() == pugi::node_element) {
            events.endElement();
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            if (node != root) {
                events.endElement();
            }
        }
        if (node == root) {
            return;
        }
        node = node.next_sibling();
    }
}

void walkTree(std::string_view bytes, core::XmlEvents& events, const XmlNamespaces* namespaces) {
    XmlTree::parse(bytes, namespaces).walk(events);
}

}  // namespace zarnik::test
