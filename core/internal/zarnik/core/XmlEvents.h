#pragma once

#include "zarnik/core/Xml.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zarnik::core {

class MemoryBudget;
class ZipArchive;

/// The attributes of an element as an event shows them: qualified names as written, values
/// normalised as XML requires. Views into the parser's buffers, valid only during the event.
class XmlAttributes {
public:
    /// pairs: name, value, name, value, ...; count pairs in all.
    XmlAttributes(const std::string_view* pairs, std::size_t count) noexcept
        : pairs_(pairs), count_(count) {}

    /// Value of the first attribute whose qualified name equals name, or nothing.
    [[nodiscard]] std::optional<std::string_view> find(std::string_view name) const noexcept {
        const std::string_view* const end = pairs_ + 2 * count_;
        for (const std::string_view* pair = pairs_; pair != end; pair += 2) {
            if (pair[0] == name) {
                return pair[1];
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] std::size_t size() const noexcept { return count_; }

    /// Calls visit(name, value) for every attribute in document order.
    template <class Visit>
    void forEach(Visit visit) const {
        const std::string_view* const end = pairs_ + 2 * count_;
        for (const std::string_view* pair = pairs_; pair != end; pair += 2) {
            visit(pair[0], pair[1]);
        }
    }

private:
    const std::string_view* pairs_;
    std::size_t count_;
};

/// A reader of a document's nodes in document order: text arrives as whole text nodes (the
/// character data between two pieces of markup, references resolved, line ends normalised),
/// never in pieces. Nodes outside the root element other than comments
/// and processing instructions are not shown.
class XmlEvents {
public:
    XmlEvents() = default;
    XmlEvents(const XmlEvents&) = delete;
    XmlEvents& operator=(const XmlEvents&) = delete;
    virtual ~XmlEvents() = default;

    virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void endElement() = 0;
    virtual void text(std::string_view text) = 0;
    /// A CDATA section (value: its content), a comment or a processing instruction (value:
    /// empty; no reader needs it, and the parsers differ on their line ends).
    virtual void otherNode(XmlNodeKind kind, std::string_view value) = 0;
};

/// Parses a document handed over in pieces of any size and shows its nodes as events while it
/// reads, holding no more of the document than the open elements and the current text node.
/// Throws DecodingError when the bytes are not strict UTF-8 and XmlError when they are not a
/// well-formed document, XmlDoctypeError when it holds a document type declaration.
/// An exception thrown by the events ends the parse and leaves feed or finish unchanged.
class XmlStreamParser {
public:
    /// With namespaces, elements and attributes are shown under the names they say
    /// (XmlNamespaces). A document that begins with a UTF-16 byte-order mark or with "<?" in
    /// UTF-16 is read as strict UTF-16 of that order (DecodingError otherwise); any other in the
    /// encoding it declares: UTF-8, US-ASCII, ISO-8859-1 or windows-1252 (XmlError naming any
    /// other).
    ///
    /// With a budget, what it holds is charged at place before it is kept, expat's own memory
    /// included: a refusal ends the parse in the budget's LimitError.
    explicit XmlStreamParser(XmlEvents& events, const XmlNamespaces* namespaces = nullptr,
                             MemoryBudget* budget = nullptr, std::string place = {});
    XmlStreamParser(const XmlStreamParser&) = delete;
    XmlStreamParser& operator=(const XmlStreamParser&) = delete;
    ~XmlStreamParser();

    void feed(std::string_view bytes);
    /// Ends the document; throws when it is incomplete.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Shows the nodes of a document held whole as events, read as a part is (XmlPartParser): an
/// empty text is refused like an empty part, so a missing part may be read as one.
void readXmlText(std::string_view text, XmlEvents& events, const XmlNamespaces* namespaces = nullptr);

/// Shows the nodes of a part of the archive as events, parsed while the entry inflates, so the
/// part is never held whole: by XmlScanner, or by XmlStreamParser for what the scanner hands
/// over before any event (XmlPartParser). Returns false, showing nothing, when the archive has
/// no such entry. The result and every error are the stream's: an error of the parsers, of
/// the reader or of the events themselves ends the read. What the parsers hold while they read
/// (their buffers, the attributes of a tag, the namespace declarations in scope, expat's own
/// memory) is charged to budget as the part's as it grows.
/// With namespaces, names are given as they say.
bool readXmlPart(ZipArchive& archive, std::string_view name, XmlEvents& events,
                 MemoryBudget& budget, const XmlNamespaces* namespaces = nullptr);

}  // namespace zarnik::core
