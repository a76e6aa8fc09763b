// The streamed reading of a part against the tree: whenever the stream takes a document, the
// tree must take it too and show exactly the same nodes. (Where the stream refuses, parts are
// read by the tree anyway.) And the scanner against the stream: it takes exactly what the stream
// takes, with the same events, or hands the document over before showing any.
#include "FuzzInvariants.h"

#include "zarnik/core/XmlEvents.h"
#include "zarnik/core/XmlScanner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class Recorder : public zarnik::core::XmlEvents {
public:
    std::string log;

    void startElement(std::string_view name,
                      const zarnik::core::XmlAttributes& attributes) override {
        log += '<';
        log += name;
        attributes.forEach([&](std::string_view key, std::string_view value) {
            log += ' ';
            log += key;
            log += "=[";
            log += value;
            log += ']';
        });
        log += ">\n";
    }
    void endElement() override { log += "</>\n"; }
    void text(std::string_view text) override {
        log += "text[";
        log += text;
        log += "]\n";
    }
    void otherNode(zarnik::core::XmlNode::Kind kind, std::string_view value) override {
        log += std::to_string(static_cast<int>(kind));
        log += '[';
        log += value;
        log += "]\n";
    }
};

}  // namespace

/// The outcome of a parser fed the document in two pieces cut at cut. A document type
/// declaration is a refusal of its own, which every parser must agree on.
enum class Outcome { Taken, Refused, RefusedDoctype, HandedOver };

template <class Parser>
Outcome parse(std::string_view document, std::size_t cut, Recorder& recorder) {
    Parser parser(recorder);
    try {
        parser.feed(document.substr(0, cut));
        parser.feed(document.substr(cut));
        parser.finish();
    } catch (const zarnik::core::XmlUnsupportedError&) {
        const bool ascii =
            std::all_of(document.begin(), document.end(), [](char c) { return c >= 0; });
        zarnik::fuzz::require(recorder.log.empty() || !ascii,
                              "a hand-over comes before any event, but for names outside ASCII");
        return Outcome::HandedOver;
    } catch (const zarnik::core::XmlDoctypeError&) {
        return Outcome::RefusedDoctype;
    } catch (const zarnik::core::Error&) {
        return Outcome::Refused;
    }
    return Outcome::Taken;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    // Cut the bytes once, somewhere the input chooses, so piece borders get their turn; the
    // scanner gets a second cut of its own.
    const std::size_t cut = size == 0 ? 0 : static_cast<std::size_t>(data[0]) % size;
    const std::size_t scannerCut = size < 2 ? 0 : static_cast<std::size_t>(data[1]) * 7 % size;
    Recorder streamed;
    const Outcome stream = parse<zarnik::core::XmlStreamParser>(document, cut, streamed);
    Recorder scanned;
    const Outcome scanner = parse<zarnik::core::XmlScanner>(document, scannerCut, scanned);
    if (scanner == Outcome::Taken) {
        zarnik::fuzz::require(stream == Outcome::Taken, "the stream takes what the scanner takes");
        zarnik::fuzz::require(scanned.log == streamed.log, "the scanner shows the stream's events");
    } else if (scanner == Outcome::Refused || scanner == Outcome::RefusedDoctype) {
        // Which of two faults is met first may depend on where the pieces were cut.
        zarnik::fuzz::require(stream == Outcome::Refused || stream == Outcome::RefusedDoctype,
                              "the scanner refuses only what the stream does");
    }
    if (stream == Outcome::RefusedDoctype) {
        bool refused = false;
        try {
            (void)zarnik::core::XmlDocument::parse(document);
        } catch (const zarnik::core::Error&) {
            refused = true;
        }
        zarnik::fuzz::require(refused, "the tree refuses a document type the stream refuses");
    }
    if (stream != Outcome::Taken) {
        return 0;
    }
    Recorder tree;
    try {
        zarnik::core::walk(zarnik::core::XmlDocument::parse(document).root(), tree);
    } catch (const zarnik::core::Error& error) {
        std::cerr << error.what() << '\n';
        zarnik::fuzz::require(false, "the tree takes what the stream takes");
    }
    zarnik::fuzz::require(streamed.log == tree.log, "the stream shows the tree's nodes");
    return 0;
}
