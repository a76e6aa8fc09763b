#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/// Character data outside the root element, as the scanner names it (the general parser names
/// what it meets there in its own words).
[[nodiscard]] inline XmlError textOutsideRoot() {
    return XmlError("xml parse error: text outside the root element");
}

/// The error for a part (place: "part 'NAME'") that holds a document type declaration.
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

/// The nodes besides elements and text that a reader of a document is shown (XmlEvents).
enum class XmlNodeKind { CData, Comment, ProcessingInstruction };

}  // namespace zarnik::core
