#pragma once

#include "XmlNameScope.h"

#include "zarnik/core/XmlEvents.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zarnik::core::detail {

/// Shows the elements a parser reads under the names the reader gives them: as written, or,
/// when it knows namespaces, by what their prefixes stand for. Every parser that shows events
/// goes through here, so all of them name elements and attributes alike.
class XmlElementNames {
public:
    explicit XmlElementNames(const XmlNamespaces* namespaces) {
        if (namespaces != nullptr) {
            scope_.emplace(*namespaces);
        }
    }

    /// Opens the element's namespace scope and shows it. pairs: name, value, ..., then null.
    void start(XmlEvents& events, const char* name, const char* const* pairs) {
        if (!scope_) {
            events.startElement(name, XmlAttributes(pairs));
            return;
        }
        scope_->open();
        std::size_t count = 0;
        for (const char* const* pair = pairs; *pair != nullptr; pair += 2, ++count) {
            (void)scope_->declare(pair[0], pair[1]);
        }
        const bool renamedElement = scope_->rename(name, false, elementName_);
        bool renamedAttribute = false;
        attributeNames_.resize(std::max(attributeNames_.size(), count));
        for (std::size_t i = 0; i < count; ++i) {
            // An empty name marks an attribute shown as written.
            if (scope_->rename(pairs[2 * i], true, attributeNames_[i])) {
                renamedAttribute = true;
            } else {
                attributeNames_[i].clear();
            }
        }
        const char* const* shown = pairs;
        if (renamedAttribute) {
            attributePairs_.clear();
            for (std::size_t i = 0; i < count; ++i) {
                attributePairs_.push_back(attributeNames_[i].empty() ? pairs[2 * i]
                                                                     : attributeNames_[i].c_str());
                attributePairs_.push_back(pairs[2 * i + 1]);
            }
            attributePairs_.push_back(nullptr);
            shown = attributePairs_.data();
        }
        events.startElement(renamedElement ? std::string_view(elementName_) : name,
                            XmlAttributes(shown));
    }

    /// Shows the end of the current element and closes its scope.
    void end(XmlEvents& events) {
        events.endElement();
        if (scope_) {
            scope_->close();
        }
    }

private:
    std::optional<XmlNameScope> scope_;
    /// The renamed names of the current element and its attribute list as shown.
    std::string elementName_;
    std::vector<std::string> attributeNames_;
    std::vector<const char*> attributePairs_;
};

}  // namespace zarnik::core::detail
