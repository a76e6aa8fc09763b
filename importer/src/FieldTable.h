#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "zarnik/core/Error.h"

namespace zarnik::importer::detail {

/// One value of a field vocabulary with its name and column header text.
template <class Field>
struct FieldEntry {
    Field field;
    std::string_view name;
    std::string_view headerText;
};

/// True when entry i describes the value with index i, so that a field's index finds its entry.
template <class Field, std::size_t N>
constexpr bool inDeclarationOrder(const std::array<FieldEntry<Field>, N>& entries) {
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(entries[i].field) != i) {
            return false;
        }
    }
    return true;
}

template <class Field, std::size_t N>
constexpr std::array<Field, N> fieldsOf(const std::array<FieldEntry<Field>, N>& entries) {
    std::array<Field, N> fields{};
    for (std::size_t i = 0; i < N; ++i) {
        fields[i] = entries[i].field;
    }
    return fields;
}

/// The entry of field; a value outside the vocabulary (made by a cast) is a range error.
template <class Field, std::size_t N>
const FieldEntry<Field>& entryOf(const std::array<FieldEntry<Field>, N>& entries, Field field) {
    const auto index = static_cast<std::size_t>(field);
    if (index >= N) {
        throw core::RangeError("field index " + std::to_string(index) +
                               " is outside the vocabulary of " + std::to_string(N) + " values");
    }
    return entries[index];
}

/// "Vocabulary.Name".
inline std::string textForm(std::string_view vocabulary, std::string_view name) {
    std::string text;
    text.reserve(vocabulary.size() + 1 + name.size());
    text.append(vocabulary).append(".").append(name);
    return text;
}

}  // namespace zarnik::importer::detail
