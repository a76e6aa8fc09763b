#pragma once

#include "XmlNameScope.h"

#include "zarnik/core/XmlEvents.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::core::detail {

/// The attributes of a parser that hands them as NUL-ended name and value pairs ending in a
/// null pointer, as views.
class XmlAttributeViews {
public:
    [[nodiscard]] XmlAttributes of(const char* const* pairs) {
        views_.clear();
        for (const char* const* pair = pairs; *pair != nullptr; ++pair) {
            views_.emplace_back(*pair);
        }
        return {views_.data(), views_.size() / 2};
    }

private:
    std::vector<std::string_view> views_;
};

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

    /// Opens the element's namespace scope and shows it.
    void start(XmlEvents& events, std::string_view name, const XmlAttributes& attributes) {
        if (!scope_) {
            events.startElement(name, attributes);
            return;
        }
        scope_->open();
        attributes.forEach([&](std::string_view key, std::string_view value) {
            (void)scope_->declare(key, value);
        });
        const bool renamedElement = scope_->rename(name, false, elementName_);
        bool renamedAttribute = false;
        std::size_t count = 0;
        attributes.forEach([&](std::string_view key, std::string_view) {
            if (attributeNames_.size() == count) {
                attributeNames_.emplace_back();
            }
            // An empty name marks an attribute shown as written.
            if (scope_->rename(key, true, attributeNames_[count])) {
                renamedAttribute = true;
            } else {
                attributeNames_[count].clear();
            }
            ++count;
        });
        if (!renamedAttribute) {
            events.startElement(renamedElement ? std::string_view(elementName_) : name, attributes);
            return;
        }
        shownPairs_.clear();
        std::size_t i = 0;
        attributes.forEach([&](std::string_view key, std::string_view value) {
            const std::string& renamed = attributeNames_[i++];
            shownPairs_.push_back(renamed.empty() ? key : std::string_view(renamed));
            shownPairs_.push_back(value);
        });
        events.startElement(renamedElement ? std::string_view(elementName_) : name,
                            XmlAttributes(shownPairs_.data(), count));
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
    std::vector<std::string_view> shownPairs_;
};

}  // namespace zarnik::core::detail
