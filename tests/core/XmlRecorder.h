/*
 * Appends parser events to one growing string in the order they arrive, with values in brackets so
 * that empty and blank ones stay visible.
 */
#pragma once

#include "zarnik/core/XmlEvents.h"

#include <string>
#include <string_view>

namespace zarnik::test {

/// Writes every event as one line, so two readers can be compared as texts.
class Recorder : public core::XmlEvents {
public:
    std::string log;

    void startElement(std::string_view name, const core::XmlAttributes& attributes) override {
        log += "<" + std::string(name);
        attributes.forEach([&](std::string_view key, std::string_view value) {
            log += " " + std::string(key) + "=[" + std::string(value) + "]";
        });
        log += ">\n";
    }
    void endElement() override { log += "</>\n"; }
    void text(std::string_view text) override { log += "text[" + std::string(text) + "]\n"; }
    void otherNode(core::XmlNodeKind kind, std::string_view value) override {
        // The kind is logged as its enumerator's number, so an expected text that spells out such
        // a line depends on the values in XmlNodeKind.
        log += "node" + std::to_string(static_cast<int>(kind)) + "[" + std::string(value) + "]\n";
    }
};

}  // namespace zarnik::test
