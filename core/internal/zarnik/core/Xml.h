#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "zarnik/core/Error.h"

namespace zarnik::core {

/// A document with a document type declaration. Workbook parts never carry one (office writers
/// do not write it), and its entities are how attacks on XML readers begin, so every parser here
/// refuses it; the reader of a part names the part (doctypeInPart).
class XmlDoctypeError : public XmlError {
public:
    XmlDoctypeError() : XmlError("xml: a document type declaration, which workbook parts never have") {}
    using XmlError::XmlError;
};

/// The error for a part (place: "part 'NAME'") that holds a document type declaration.
/// Character data outside the root element, as the scanner and the tree name it (the general
/// parser names what it meets there in its own words).
[[nodiscard]] inline XmlError textOutsideRoot() {
    return XmlError("xml parse error: text outside the root element");
}

[[nodiscard]] inline XmlDoctypeError doctypeInPart(std::string_view place) {
    return XmlDoctypeError(std::string(place) + " has a DOCTYPE, which workbook parts never have");
}

/// The namespaces a reader knows and the prefix by which it names their elements and
/// attributes. A document read with them names such an element or attribute with the reader's
/// prefix whatever prefix the document binds ("" for none: x:sheet in the main namespace becomes
/// sheet); one in any other namespace gets a name no reader asks for ("{uri}local"). Names in no
/// namespace, and names whose prefix the document never declares, stay as written.
class XmlNamespaces {
public:
    /// Pairs of namespace URI and the reader's prefix; several URIs may share a prefix.
    XmlNamespaces(std::initializer_list<std::pair<std::string_view, std::string_view>> prefixes);

    /// The reader's prefix of a namespace, or nothing for one it does not know.
    [[nodiscard]] std::optional<std::string_view> prefixOf(std::string_view uri) const;

private:
    std::vector<std::pair<std::string, std::string>> prefixes_;
};

/// A node of a parsed XML document: a cheap handle, valid as long as its document.
/// Names are matched exactly as written (prefix, colon, local part).
class XmlNode {
public:
    enum class Kind { Null, Document, Element, Text, CData, Comment, ProcessingInstruction, Other };

    XmlNode() = default;
    explicit XmlNode(pugi::xml_node node) : node_(node) {}

    [[nodiscard]] Kind kind() const noexcept;
    [[nodiscard]] bool isElement() const noexcept { return node_.type() == pugi::node_element; }
    [[nodiscard]] explicit operator bool() const noexcept { return static_cast<bool>(node_); }

    /// Qualified name of an element as written; "" for other nodes.
    [[nodiscard]] std::string_view name() const noexcept;
    /// Character data of a text or CDATA node, entities resolved; "" for other nodes.
    [[nodiscard]] std::string_view value() const noexcept;

    /// True when the node has any child node (element, text, CDATA, comment, PI).
    [[nodiscard]] bool hasChildNodes() const noexcept;
    /// All child nodes in document order.
    [[nodiscard]] std::vector<XmlNode> childNodes() const;
    /// Child elements whose qualified name equals name, in document order.
    [[nodiscard]] std::vector<XmlNode> childElements(std::string_view name) const;
    /// The first child element of that name, or a null node.
    [[nodiscard]] XmlNode firstChildElement(std::string_view name) const;
    /// Descendant elements of that name, depth first in document order, the node itself excluded.
    /// Walks without recursion, so nesting depth costs no stack.
    [[nodiscard]] std::vector<XmlNode> descendants(std::string_view name) const;
    /// The first descendant element of that name, or a null node.
    [[nodiscard]] XmlNode firstDescendant(std::string_view name) const;

    /// Value of the first attribute whose qualified name equals name, or nothing.
    [[nodiscard]] std::optional<std::string_view> attribute(std::string_view name) const;
    /// Value of the first attribute whose local part is localName and whose prefix resolves,
    /// through the xmlns declarations in scope, to namespaceUri; or nothing.
    [[nodiscard]] std::optional<std::string_view> attributeNS(std::string_view localName,
                                                              std::string_view namespaceUri) const;

    [[nodiscard]] pugi::xml_node raw() const noexcept { return node_; }
    friend bool operator==(const XmlNode&, const XmlNode&) = default;

private:
    pugi::xml_node node_;
};

/// First of a selection: the first node, or StateError("No element") for an empty one.
[[nodiscard]] XmlNode first(const std::vector<XmlNode>& selection);

/// A parsed XML document that keeps every node kind: whitespace-only text, comments,
/// processing instructions and CDATA. A document type declaration is refused (XmlDoctypeError),
/// so no entity but the predefined ones and character references is ever met.
class XmlDocument {
public:
    /// Decodes bytes as strict UTF-8 (DecodingError) and parses them (XmlError; an empty or
    /// element-less text gives "Expected a single root element"). Bytes that begin with a
    /// UTF-16 byte-order mark, or with "<?" in UTF-16, are decoded as strict UTF-16 of that
    /// order instead, and bytes that declare US-ASCII, ISO-8859-1 or windows-1252 in that
    /// encoding (XmlError naming any other declared encoding). With namespaces, element and attribute names are given as they say.
    [[nodiscard]] static XmlDocument parse(std::string_view bytes,
                                           const XmlNamespaces* namespaces = nullptr);

    XmlDocument(XmlDocument&&) noexcept = default;
    XmlDocument& operator=(XmlDocument&&) noexcept = default;

    /// The document node, whose children are the top-level nodes.
    [[nodiscard]] XmlNode root() const noexcept { return XmlNode(*document_); }

private:
    XmlDocument();
    std::unique_ptr<pugi::xml_document> document_;
};

}  // namespace zarnik::core
