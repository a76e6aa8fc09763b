/*
 * Tracks XML namespace declarations per open element and turns prefixed names into the names a
 * reader compares against. declare() works out, once per declaration, the head that will replace a
 * prefix and pushes it on that prefix's stack; close() pops whatever the innermost element pushed.
 * renamed() splits a name at its colon and fetches the innermost head through a small memo of
 * recent lookups. Each declare() must fall between an open() and its matching close(), because
 * both count in the last entry of declaredAt_.
 */
#include "XmlNameScope.h"

#include "MemoryCosts.h"

namespace zarnik::core {

XmlNamespaces::XmlNamespaces(
    std::initializer_list<std::pair<std::string_view, std::string_view>> prefixes) {
    for (const auto& [uri, prefix] : prefixes) {
        prefixes_.emplace_back(uri, prefix);
    }
}

// Linear search in the order given, so the first entry wins if a namespace name is listed twice.
std::optional<std::string_view> XmlNamespaces::prefixOf(std::string_view uri) const {
    for (const auto& [known, prefix] : prefixes_) {
        if (known == uri) {
            return std::string_view(prefix);
        }
    }
    return std::nullopt;
}

namespace detail {

namespace {

constexpr std::string_view kXmlns = "xmlns";


}  // namespace

bool XmlNameScope::declare(std::string_view name, std::string_view value) {
    std::string_view prefix;
    // Most attributes are no declaration: told by their first byte.
    if (name.size() < kXmlns.size() || name.front() != 'x') {
        // The size test runs first, so front() is never reached with an empty name.
        return false;
    }
    if (name == kXmlns) {
        prefix = {};
    } else if (name.size() > kXmlns.size() + 1 && name.starts_with(kXmlns) &&
               name[kXmlns.size()] == ':') {
        // "xmlns:p" has 7 bytes and yields "p"; a bare "xmlns:" has 6, fails the size test and is
        // no declaration.
        prefix = name.substr(kXmlns.size() + 1);
    } else {
        return false;
    }
    // The prefix is kept twice (as the key of its bindings and in the list of declarations),
    // the namespace name once, in the binding's head.
    const std::uint64_t bytes = cost::kXmlDeclarationBytes + 2 * prefix.size() + value.size();
    // Charged before any member changes, so an exception here leaves the scope as it was.
    held_.holdAtLeast(inScope_ + bytes, place_);
    inScope_ += bytes;
    Binding binding;
    binding.empty = value.empty();
    if (const auto known = namespaces_.prefixOf(value)) {
        binding.head = known->empty() ? std::string() : std::string(*known) + ":";
    } else {
        binding.head = "{" + std::string(value) + "}";
    }
    // For prefix "w", head "w:" has size 2 = 1 + 1 and matches, while head "x:" or "{uri}" does
    // not.
    binding.asWritten = prefix.empty() ? binding.head.empty()
                                       : binding.head.size() == prefix.size() + 1 &&
                                             binding.head.starts_with(prefix) &&
                                             binding.head.back() == ':';
    if (prefix.empty()) {
        defaults_.push_back(std::move(binding));
    } else {
        auto found = bindings_.find(prefix);
        if (found == bindings_.end()) {
            found = bindings_.emplace(std::string(prefix), std::vector<Binding>{}).first;
        }
        found->second.push_back(std::move(binding));
    }
    declared_.push_back({std::string(prefix), bytes});
    ++declaredAt_.back();
    ++generation_;
    return true;
}

// Undoes the element's declarations newest first, so the back of each stack is the binding being
// closed, even when one element declared a prefix twice.
void XmlNameScope::close() {
    for (std::size_t count = declaredAt_.back(); count > 0; --count) {
        const Declared& last = declared_.back();
        if (last.prefix.empty()) {
            defaults_.pop_back();
        } else {
            // A prefix no longer declared goes, so what is kept is what is in scope.
            const auto found = bindings_.find(last.prefix);
            found->second.pop_back();
            if (found->second.empty()) {
                bindings_.erase(found);
            }
        }
        // last refers into declared_, so its bytes are read before the pop. Only inScope_ falls;
        // held_ is left at its peak.
        inScope_ -= last.bytes;
        declared_.pop_back();
        // Remembered pointers may now dangle; the new generation keeps binding() from returning
        // them.
        ++generation_;
    }
    declaredAt_.pop_back();
}

const XmlNameScope::Binding* XmlNameScope::binding(std::string_view prefix) const {
    if (prefix.empty()) {
        return lookUp(prefix);
    }
    for (const Remembered& entry : remembered_) {
        if (entry.generation == generation_ && entry.prefix == prefix) {
            return entry.binding;
        }
    }
    // Slots are overwritten in turn. A null result is remembered too, so an undeclared prefix is
    // not hashed again.
    Remembered& entry = remembered_[nextRemembered_];
    nextRemembered_ = (nextRemembered_ + 1) % kRemembered;
    entry.prefix.assign(prefix);
    entry.binding = lookUp(prefix);
    entry.generation = generation_;
    return entry.binding;
}

const XmlNameScope::Binding* XmlNameScope::lookUp(std::string_view prefix) const {
    const std::vector<Binding>* stack = &defaults_;
    if (!prefix.empty()) {
        const auto found = bindings_.find(prefix);
        if (found == bindings_.end()) {
            return nullptr;
        }
        stack = &found->second;
    }
    // Only the innermost binding counts: an empty one hides outer declarations instead of falling
    // back to them. The returned pointer holds until the next declare() or close().
    if (stack->empty() || stack->back().empty) {
        return nullptr;
    }
    return &stack->back();
}

std::optional<XmlNameScope::Renamed> XmlNameScope::renamed(std::string_view qualified,
                                                           bool isAttribute) const {
    const std::size_t colon = qualified.find(':');
    std::string_view local = qualified;
    const Binding* bound = nullptr;
    if (colon == std::string_view::npos) {
        // An attribute without prefix is in no namespace, whatever the default namespace is.
        if (isAttribute) {
            return std::nullopt;
        }
        bound = binding({});
    } else {
        const std::string_view prefix = qualified.substr(0, colon);
        // The reserved prefixes keep their names; an undeclared prefix leaves the name as
        // written, as a document without namespaces has always been read.
        if (prefix == "xml" || prefix == kXmlns) {
            return std::nullopt;
        }
        bound = binding(prefix);
        local = qualified.substr(colon + 1);
    }
    if (bound == nullptr || bound->asWritten) {
        return std::nullopt;
    }
    // With "p" bound to an unlisted "urn:x", "p:a" gives head "{urn:x}" and local "a". Head views
    // the binding and local views qualified, so neither may outlive its source.
    return Renamed{bound->head, local};
}

// On false, out is untouched. qualified must not view out, which is overwritten before local is
// appended.
bool XmlNameScope::rename(std::string_view qualified, bool isAttribute, std::string& out) const {
    const auto name = renamed(qualified, isAttribute);
    if (!name) {
        return false;
    }
    out.assign(name->head);
    out.append(name->local);
    return true;
}

}  // namespace detail
}  // namespace zarnik::core
