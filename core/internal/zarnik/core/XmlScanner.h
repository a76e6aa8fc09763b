#pragma once

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/XmlEvents.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zarnik::core {

/// Where a step of XmlScanner leaves a document: read on, or handed over to the general parser
/// (XmlStreamParser), which then reads it from its first byte. A hand-over comes before any
/// event is shown, and once it has come every later step says so again.
enum class XmlScan { Reading, HandedOver };

/// A fast reader for the plain UTF-8 documents that hold a workbook's cells. It shows exactly
/// the events XmlStreamParser shows, for documents handed over in pieces of any size, and
/// refuses what XmlStreamParser refuses (DecodingError for bytes that are not strict UTF-8,
/// XmlError for a document that is not well-formed). It reads a plain tag (names in ASCII,
/// values without references to resolve) in one pass, attributes in place instead of token by
/// token, and each piece where it is, keeping only the markup a piece leaves open.
///
/// Names are XML 1.0's, with the characters beyond ASCII that XmlStreamParser takes in them.
///
/// It hands over (XmlScan::HandedOver) what it leaves to XmlStreamParser: UTF-16 and an XML
/// declaration other than version 1.0 in UTF-8. Both are known before the root element opens,
/// and comments and processing instructions before the root are held until then, so no event
/// has been shown. A document type declaration is refused (XmlDoctypeError), as by every
/// parser here.
///
/// With a budget, what it holds is charged at place before it grows: its buffer (a tag that
/// spans many pieces stays in it whole), the text node being read, the pieces of the tag
/// being read and the namespace declarations in scope (LimitError when refused).
class XmlScanner {
public:
    explicit XmlScanner(XmlEvents& events, const XmlNamespaces* namespaces = nullptr,
                        MemoryBudget* budget = nullptr, std::string place = {});
    XmlScanner(const XmlScanner&) = delete;
    XmlScanner& operator=(const XmlScanner&) = delete;
    ~XmlScanner();

    [[nodiscard]] XmlScan feed(std::string_view bytes);
    /// Ends the document; throws when it is incomplete.
    [[nodiscard]] XmlScan finish();
    /// Whether any event has been shown.
    [[nodiscard]] bool shown() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Reads a document with XmlScanner, and with XmlStreamParser when the scanner leaves it to
/// the general parser before showing anything: the bytes seen until then are handed over, so
/// the document is still read once. The events, the results and the errors are those of
/// XmlStreamParser. With a budget, both parsers and the bytes held for a hand-over are charged
/// to it at place.
class XmlPartParser {
public:
    explicit XmlPartParser(XmlEvents& events, const XmlNamespaces* namespaces = nullptr,
                           MemoryBudget* budget = nullptr, std::string place = {});

    void feed(std::string_view bytes);
    void finish();

private:
    /// Gives the general parser what came so far.
    void handOver();
    void dropUnshown();

    XmlEvents& events_;
    const XmlNamespaces* namespaces_;
    XmlScanner scanner_;
    std::optional<XmlStreamParser> general_;
    /// The bytes fed while the scanner has shown nothing yet, and their charge.
    HeldCharge unshownHeld_;
    std::string unshown_;
};

}  // namespace zarnik::core
