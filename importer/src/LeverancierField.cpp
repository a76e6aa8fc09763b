/*
 * Gives each supplier list field its header text, its name and its place in the vocabulary, all
 * from one table built at compile time, so the lookups and allFields cannot disagree.
 */
#include "zarnik/importer/LeverancierField.h"

#include "FieldTable.h"

#include <array>
#include <cstddef>

namespace zarnik::importer {
namespace {

// clang-format off
#define ZARNIK_FIELD_ENTRY(field, header) {LeverancierField::field, #field, header},
// #field makes the name the enumerator's own spelling.
constexpr std::array<detail::FieldEntry<LeverancierField>, leverancierFieldCount> entries{{
    ZARNIK_LEVERANCIER_FIELDS(ZARNIK_FIELD_ENTRY)
}};
#undef ZARNIK_FIELD_ENTRY
// clang-format on

static_assert(detail::inDeclarationOrder(entries));

// Has static storage, because allFields returns a span over it.
constexpr std::array<LeverancierField, entries.size()> fields = detail::fieldsOf(entries);

}  // namespace

std::string_view headerText(LeverancierField field) {
    return detail::entryOf(entries, field).headerText;
}

std::string_view name(LeverancierField field) { return detail::entryOf(entries, field).name; }

std::string toString(LeverancierField field) {
    return detail::textForm("LeverancierField", name(field));
}

template <>
std::span<const LeverancierField> allFields<LeverancierField>() {
    return fields;
}

}  // namespace zarnik::importer
