#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarnik::importer {

/// A record: an insertion-ordered map from the fields of one vocabulary to cell texts. A record
/// tells a field it does not hold (get gives nullptr) from a field held with no value (get gives
/// an empty optional).
///
/// The fields of a vocabulary are a few dozen small numbers, so the map is two flat arrays: the
/// entries in insertion order, and each field's place among them by its number. A job holds
/// tens of thousands of records of dozens of fields: no heap block per field.
template <class Field>
class Record {
public:
    using FieldType = Field;
    using Value = std::optional<std::string>;
    using value_type = std::pair<Field, Value>;

    /// The value held for field, or nullptr when the field is not held.
    [[nodiscard]] const Value* get(Field field) const {
        const std::size_t index = static_cast<std::size_t>(field);
        if (index >= places_.size() || places_[index] == kNotHeld) {
            return nullptr;
        }
        return &entries_[places_[index]].second;
    }
    /// Stores value for field; a field held already keeps its place and takes the new value.
    void set(Field field, Value value) {
        const std::size_t index = static_cast<std::size_t>(field);
        if (index >= places_.size()) {
            places_.resize(index + 1, kNotHeld);
        }
        if (places_[index] != kNotHeld) {
            entries_[places_[index]].second = std::move(value);
            return;
        }
        entries_.emplace_back(field, std::move(value));
        places_[index] = static_cast<std::uint32_t>(entries_.size() - 1);
    }
    [[nodiscard]] bool contains(Field field) const { return get(field) != nullptr; }
    /// Room for fields fields, so that setting them allocates nothing more.
    void reserve(std::size_t fields) {
        entries_.reserve(fields);
        places_.reserve(fields);
    }
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] auto begin() const noexcept { return entries_.begin(); }
    [[nodiscard]] auto end() const noexcept { return entries_.end(); }

    /// Equal when the same fields hold the same values in the same order.
    friend bool operator==(const Record& a, const Record& b) { return a.entries_ == b.entries_; }

private:
    static constexpr std::uint32_t kNotHeld = UINT32_MAX;

    std::vector<value_type> entries_;
    std::vector<std::uint32_t> places_;
};

}  // namespace zarnik::importer
