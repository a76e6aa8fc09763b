#pragma once

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/core/Xml.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarnik::core::detail {

/// The namespace declarations in scope while a document is read element by element, and the
/// names a reader gives to elements and attributes by what their prefixes stand for.
///
/// Every lookup is at most one hash probe, and each declaration is pushed and popped once, so a
/// document costs time in proportion to its size whatever its attributes and nesting.
///
/// With a budget, each declaration is charged at place before it is kept: what its bookkeeping
/// takes plus its text. The most ever in scope at once stays charged until the scope goes.
class XmlNameScope {
public:
    explicit XmlNameScope(const XmlNamespaces& namespaces, MemoryBudget* budget = nullptr,
                          std::string place = {})
        : namespaces_(namespaces), held_(budget), place_(std::move(place)) {}

    /// Opens an element: declare(name, value) for each attribute, then its name and
    /// attributes can be renamed, then close() when it ends.
    void open() { declaredAt_.push_back(0); }
    /// Takes the attribute name = value as a namespace declaration when it is one
    /// ("xmlns" or "xmlns:p"); returns whether it was.
    bool declare(std::string_view name, std::string_view value);
    void close();

    /// The name the reader gives an element or attribute: head in place of its prefix, then
    /// its local name.
    struct Renamed {
        std::string_view head;
        std::string_view local;

        [[nodiscard]] std::size_t size() const noexcept { return head.size() + local.size(); }
    };
    /// How the reader names an element or attribute written as qualified; nothing when it keeps
    /// the name as written.
    [[nodiscard]] std::optional<Renamed> renamed(std::string_view qualified,
                                                 bool isAttribute) const;
    /// The name the reader gives an element or attribute written as qualified, into out;
    /// false when it keeps the name as written.
    bool rename(std::string_view qualified, bool isAttribute, std::string& out) const;

private:
    struct Binding {
        /// What replaces "prefix:" in a name: "" or "p:" for a known namespace, "{uri}" for
        /// any other, which no reader asks for.
        std::string head;
        /// The namespace name is empty: xmlns="" undeclares the default namespace.
        bool empty = false;
        /// The head is what it replaces ("p:" for the prefix p, "" for the default
        /// namespace): names in this binding keep the name as written.
        bool asWritten = false;
    };

    const Binding* binding(std::string_view prefix) const;
    const Binding* lookUp(std::string_view prefix) const;

    /// The last prefixes looked up and what they were bound to while the bindings stood as they
    /// did (generation): a document names a handful of prefixes on every element, and each
    /// would otherwise be hashed again and again.
    struct Remembered {
        std::string prefix;
        const Binding* binding = nullptr;
        std::uint64_t generation = 0;
    };
    static constexpr std::size_t kRemembered = 4;

    const XmlNamespaces& namespaces_;
    /// The bindings of each prefix, innermost last; the default namespace apart, as every
    /// element without prefix asks for it.
    std::unordered_map<std::string, std::vector<Binding>, TextHash, std::equal_to<>> bindings_;
    std::vector<Binding> defaults_;
    /// Prefixes declared, in order, with what each was charged, and how many each open element
    /// declared.
    struct Declared {
        std::string prefix;
        std::uint64_t bytes = 0;
    };
    std::vector<Declared> declared_;
    std::vector<std::size_t> declaredAt_;
    /// The declarations in scope, charged at their largest.
    HeldCharge held_;
    std::string place_;
    std::uint64_t inScope_ = 0;
    /// Changes with every declaration made or closed; 0 is never a remembered generation.
    std::uint64_t generation_ = 1;
    mutable std::array<Remembered, kRemembered> remembered_{};
    mutable std::size_t nextRemembered_ = 0;
};

}  // namespace zarnik::core::detail
