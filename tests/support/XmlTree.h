#pragma once

#include "zarnik/core/Xml.h"
#include "zarnik/core/XmlEvents.h"

#include <memory>
#include <string_view>

namespace pugi {
class xml_document;
}  // namespace pugi

namespace zarnik::test {

/// A reference reader of XML for the tests: the whole document parsed by pugixml, a parser
/// independent of the reader's, under the reader's rules (strict UTF-8, UTF-16 and the byte
/// encodings an office part may declare, no document type, references only to the predefined
/// entities and allowed characters, distinct attributes, one root element), with names given as
/// the namespaces say. The tests hold the reader's events against its nodes.
class XmlTree {
public:
    /// Throws DecodingError, XmlError or XmlDoctypeError where the reader's parsers refuse; an
    /// empty or element-less text gives "Expected a single root element".
    [[nodiscard]] static XmlTree parse(std::string_view bytes,
                                       const core::XmlNamespaces* namespaces = nullptr);

    XmlTree(XmlTree&&) noexcept;
    ~XmlTree();

    /// Shows the nodes of the document as events, in document order.
    void walk(core::XmlEvents& events) const;

private:
    XmlTree();
    std::unique_ptr<pugi::xml_document> document_;
};

/// Parses the bytes as a tree and walks it.
void walkTree(std::string_view bytes, core::XmlEvents& events,
              const core::XmlNamespaces* namespaces = nullptr);

}  // namespace zarnik::test
