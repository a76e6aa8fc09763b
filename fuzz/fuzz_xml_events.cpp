// The streamed reading of a part against the tree: whenever the stream takes a document, the
// tree must take it too and show exactly the same nodes. (Where the stream refuses, parts are
// read by the tree anyway.)
#include "FuzzInvariants.h"

#include "zarnik/core/XmlEvents.h"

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    Recorder streamed;
    try {
        zarnik::core::XmlStreamParser parser(streamed);
        // Cut the bytes once, somewhere the input chooses, so piece borders get their turn.
        const std::size_t cut = size == 0 ? 0 : static_cast<std::size_t>(data[0]) % size;
        parser.feed(document.substr(0, cut));
        parser.feed(document.substr(cut));
        parser.finish();
    } catch (const zarnik::core::Error&) {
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
