#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "zarnik/core/OrderedMap.h"

namespace zarnik::importer {

/// A record: an insertion-ordered map from the fields of one vocabulary to cell texts. A record
/// tells a field it does not hold (get gives nullptr) from a field held with no value (get gives
/// an empty optional).
template <class Field>
class Record {
public:
    using Value = std::optional<std::string>;

    /// The value held for field, or nullptr when the field is not held.
    [[nodiscard]] const Value* get(Field field) const { return map_.find(field); }
    void set(Field field, Value value) { map_.set(field, std::move(value)); }
    [[nodiscard]] bool contains(Field field) const { return map_.contains(field); }
    [[nodiscard]] std::size_t size() const noexcept { return map_.size(); }
    [[nodiscard]] auto begin() const noexcept { return map_.begin(); }
    [[nodiscard]] auto end() const noexcept { return map_.end(); }

    friend bool operator==(const Record&, const Record&) = default;

private:
    core::OrderedMap<Field, Value> map_;
};

}  // namespace zarnik::importer
