#pragma once

#include "XmlNameScope.h"

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/XmlEvents.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::core::detail {

/// The attributes of a parser that hands them as NUL-ended name and value pairs ending in a
/// null pointer, as views; the list of views is charged to budget at place before it grows.
class XmlAttributeViews {
public:
    explicit XmlAttributeViews(MemoryBudget* budget = nullptr, std::string place = {})
        : held_(budget, std::move(place)) {}

    [[nodiscard]] XmlAttributes of(const char* const* pairs) {
        std::size_t size = 0;
        while (pairs[size] != nullptr) {
            ++size;
        }
        held_.reserve(views_, size);
        views_.clear();
        for (const char* const* pair = pairs; *pair != nullptr; ++pair) {
            views_.emplace_back(*pair);
        }
        return {views_.data(), views_.size() / 2};
    }

private:
    HeldCharge held_;
    std::vector<std::string_view> views_;
};

/// Shows the elements a parser reads under the names the reader gives them: as written, or,
/// when it knows namespaces, by what their prefixes stand for. Every parser that shows events
/// goes through here, so all of them name elements and attributes alike.
///
/// With a budget, the namespace declarations in scope, the renamed names and the renamed list
/// of attributes are charged at place before they are kept.
class XmlElementNames {
public:
    explicit XmlElementNames(const XmlNamespaces* namespaces, MemoryBudget* budget = nullptr,
                             const std::string& place = {})
        : held_(budget, place) {
        if (namespaces != nullptr) {
            scope_.emplace(*namespaces, budget, place);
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
        const bool renamedElement = rename(name, false, elementName_);
        bool renamedAttribute = false;
        held_.reserve(attributeNames_, attributes.size());
        std::size_t count = 0;
        attributes.forEach([&](std::string_view key, std::string_view) {
            if (attributeNames_.size() == count) {
                attributeNames_.emplace_back();
            }
            // An empty name marks an attribute shown as written.
            if (rename(key, true, attributeNames_[count])) {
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
        held_.reserve(shownPairs_, 2 * count);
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
    /// The name the reader gives qualified, into out, charged before out grows: a short name
    /// with a long namespace name can be renamed to many times its size.
    bool rename(std::string_view qualified, bool isAttribute, std::string& out) {
        const auto renamed = scope_->renamed(qualified, isAttribute);
        if (!renamed) {
            return false;
        }
        held_.reserve(out, renamed->size());
        out.assign(renamed->head);
        out.append(renamed->local);
        return true;
    }

    /// What the renamed names and the list below take, charged as they grow.
    HeldCharge held_;
    std::optional<XmlNameScope> scope_;
    /// The renamed names of the current element and its attribute list as shown.
    std::string elementName_;
    std::vector<std::string> attributeNames_;
    std::vector<std::string_view> shownPairs_;
};

}  // namespace zarnik::core::detail
