/*
 * Builds one table from the field macro and answers each lookup from it by the field's index. The
 * table's order is checked at compile time; a value outside it raises a range error.
 */
#include "zarnik/importer/IbanBicField.h"

#include "FieldTable.h"

#include <array>
#include <cstddef>

namespace zarnik::importer {
namespace {

// clang-format off
#define ZARNIK_FIELD_ENTRY(field, header) {IbanBicField::field, #field, header},
constexpr std::array<detail::FieldEntry<IbanBicField>, ibanBicFieldCount> entries{{
    ZARNIK_IBAN_BIC_FIELDS(ZARNIK_FIELD_ENTRY)
}};
#undef ZARNIK_FIELD_ENTRY
// clang-format on

static_assert(detail::inDeclarationOrder(entries));

constexpr std::array<IbanBicField, entries.size()> fields = detail::fieldsOf(entries);

}  // namespace

std::string_view headerText(IbanBicField field) {
    return detail::entryOf(entries, field).headerText;
}

std::string_view name(IbanBicField field) { return detail::entryOf(entries, field).name; }

std::string toString(IbanBicField field) { return detail::textForm("IbanBicField", name(field)); }

template <>
std::span<const IbanBicField> allFields<IbanBicField>() {
    // The span views an array that lives for the whole run, so callers may keep it.
    return fields;
}

}  // namespace zarnik::importer
