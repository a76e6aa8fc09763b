#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zarnik::core {

/// Transparent hash so that maps keyed by std::string can be searched with a string_view.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

/// A map that keeps insertion order. Storing an existing key replaces its value in place,
/// so the key keeps its first position.
template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<>>
class OrderedMap {
public:
    using value_type = std::pair<Key, Value>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;

    /// Stores value under key; an existing key keeps its position and takes the new value.
    Value& set(Key key, Value value) {
        if (auto found = positions_.find(key); found != positions_.end()) {
            Value& slot = entries_[found->second].second;
            slot = std::move(value);
            return slot;
        }
        positions_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
        return entries_.back().second;
    }

    /// The value stored under key, or nullptr.
    template <class K>
    [[nodiscard]] const Value* find(const K& key) const {
        auto found = positions_.find(key);
        return found == positions_.end() ? nullptr : &entries_[found->second].second;
    }
    template <class K>
    [[nodiscard]] Value* find(const K& key) {
        auto found = positions_.find(key);
        return found == positions_.end() ? nullptr : &entries_[found->second].second;
    }
    template <class K>
    [[nodiscard]] bool contains(const K& key) const {
        return positions_.find(key) != positions_.end();
    }

    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
    void clear() noexcept {
        entries_.clear();
        positions_.clear();
    }
    /// Makes room for count keys at once, so filling the map rehashes nothing.
    void reserve(std::size_t count) {
        entries_.reserve(count);
        positions_.reserve(count);
    }

    [[nodiscard]] const_iterator begin() const noexcept { return entries_.begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return entries_.end(); }
    [[nodiscard]] iterator begin() noexcept { return entries_.begin(); }
    [[nodiscard]] iterator end() noexcept { return entries_.end(); }
    [[nodiscard]] const value_type& front() const { return entries_.front(); }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

private:
    std::vector<value_type> entries_;
    std::unordered_map<Key, std::size_t, Hash, Equal> positions_;
};

/// A set that keeps insertion order; adding an element that is present changes nothing.
template <class Key, class Hash = std::hash<Key>, class Equal = std::equal_to<>>
class OrderedSet {
public:
    using const_iterator = typename std::vector<Key>::const_iterator;

    /// Adds key; false when it was already present.
    bool add(const Key& key) {
        if (!positions_.emplace(key, elements_.size()).second) {
            return false;
        }
        elements_.push_back(key);
        return true;
    }
    template <class K>
    [[nodiscard]] bool contains(const K& key) const {
        return positions_.find(key) != positions_.end();
    }
    [[nodiscard]] std::size_t size() const noexcept { return elements_.size(); }
    [[nodiscard]] bool empty() const noexcept { return elements_.empty(); }
    [[nodiscard]] const std::vector<Key>& elements() const noexcept { return elements_; }
    [[nodiscard]] const_iterator begin() const noexcept { return elements_.begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return elements_.end(); }

    friend bool operator==(const OrderedSet& a, const OrderedSet& b) { return a.elements_ == b.elements_; }

private:
    std::vector<Key> elements_;
    std::unordered_map<Key, std::size_t, Hash, Equal> positions_;
};

/// Insertion-ordered map and set keyed by text, searchable with a string_view.
template <class Value>
using TextMap = OrderedMap<std::string, Value, TextHash, std::equal_to<>>;
using TextSet = OrderedSet<std::string, TextHash, std::equal_to<>>;

}  // namespace zarnik::core
