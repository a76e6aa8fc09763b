// The scanner against the stream, events and errors: the scanner takes exactly what the stream
// takes, with the same events, or hands the document over before showing any; what it refuses
// the stream refuses with the same kind of error.
#include "FuzzInvariants.h"

#include "zarnik/core/Utf8.h"
#include "zarnik/core/XmlEvents.h"
#include "zarnik/core/XmlScanner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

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
    void otherNode(zarnik::core::XmlNodeKind kind, std::string_view value) override {
        log += std::to_string(static_cast<int>(kind));
        log += '[';
        log += value;
        log += "]\n";
    }
};

}  // namespace

/// What a parser fed the document in two pieces made of it: taken, handed over by the scanner,
/// or refused with an error of one of the kinds the parsers throw, and its message.
enum class Outcome { Taken, HandedOver, RefusedDoctype, RefusedXml, RefusedDecoding };

struct Result {
    Outcome outcome = Outcome::Taken;
    std::string message;

    [[nodiscard]] bool refused() const {
        return outcome != Outcome::Taken && outcome != Outcome::HandedOver;
    }
};

template <class Parser>
Result parse(std::string_view document, std::size_t cut, Recorder& recorder) {
    Parser parser(recorder);
    bool handedOver = false;
    const auto step = [&](auto call) {
        if constexpr (std::is_same_v<Parser, zarnik::core::XmlScanner>) {
            handedOver = handedOver || call() == zarnik::core::XmlScan::HandedOver;
        } else {
            call();
        }
    };
    try {
        step([&] { return parser.feed(document.substr(0, cut)); });
        if (!handedOver) {
            step([&] { return parser.feed(document.substr(cut)); });
        }
        if (!handedOver) {
            step([&] { return parser.finish(); });
        }
    } catch (const zarnik::core::XmlDoctypeError& error) {
        return {Outcome::RefusedDoctype, error.what()};
    } catch (const zarnik::core::XmlError& error) {
        return {Outcome::RefusedXml, error.what()};
    } catch (const zarnik::core::DecodingError& error) {
        return {Outcome::RefusedDecoding, error.what()};
    }
    return {handedOver ? Outcome::HandedOver : Outcome::Taken, {}};
}

bool validUtf8(std::string_view bytes) {
    zarnik::core::Utf8::StreamValidator validator;
    return validator.feed(bytes) && validator.finish();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    // Cut the bytes once, somewhere the input chooses, so piece borders get their turn; the
    // scanner gets a second cut of its own.
    const std::size_t cut = size == 0 ? 0 : static_cast<std::size_t>(data[0]) % size;
    const std::size_t scannerCut = size < 2 ? 0 : static_cast<std::size_t>(data[1]) * 7 % size;
    Recorder streamed;
    const Result stream = parse<zarnik::core::XmlStreamParser>(document, cut, streamed);
    Recorder scanned;
    const Result scanner = parse<zarnik::core::XmlScanner>(document, scannerCut, scanned);
    if (scanner.outcome == Outcome::HandedOver) {
        zarnik::fuzz::require(scanned.log.empty(), "a hand-over comes before any event");
    } else if (scanner.outcome == Outcome::Taken) {
        zarnik::fuzz::require(stream.outcome == Outcome::Taken,
                              "the stream takes what the scanner takes");
        zarnik::fuzz::require(scanned.log == streamed.log, "the scanner shows the stream's events");
    } else {
        zarnik::fuzz::require(stream.refused(), "the scanner refuses only what the stream does");
        // The errors agree in kind. Bytes that are not UTF-8 in a malformed document may be met
        // first or second, as the pieces were cut; a document type after a fault is not read.
        const bool bothFaults = !validUtf8(document) || scanner.outcome == Outcome::RefusedDoctype ||
                                stream.outcome == Outcome::RefusedDoctype;
        zarnik::fuzz::require(scanner.outcome == stream.outcome || bothFaults,
                              "the scanner refuses with the stream's kind of error");
    }
    return 0;
}
