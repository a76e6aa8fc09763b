/*
 * Describes the columns of the import file: their order, names and header texts come from one
 * table built at compile time. The header line is made from the same table that gives allFields
 * its order, so headings and cells line up.
 */
#include "zarnik/importer/MultipressField.h"

#include "FieldTable.h"

#include "zarnik/core/StringExtension.h"

#include <array>
#include <cstddef>
#include <ranges>

namespace zarnik::importer {
namespace {

// clang-format off
#define ZARNIK_FIELD_ENTRY(field, header) {MultipressField::field, #field, header},
constexpr std::array<detail::FieldEntry<MultipressField>, multipressFieldCount> entries{{
    ZARNIK_MULTIPRESS_FIELDS(ZARNIK_FIELD_ENTRY)
}};
#undef ZARNIK_FIELD_ENTRY
// clang-format on

static_assert(detail::inDeclarationOrder(entries));

// allFields hands out a span over this array, so it must outlive every such span.
constexpr std::array<MultipressField, entries.size()> fields = detail::fieldsOf(entries);

}  // namespace

std::string_view headerText(MultipressField field) {
    return detail::entryOf(entries, field).headerText;
}

std::string_view name(MultipressField field) { return detail::entryOf(entries, field).name; }

std::string toString(MultipressField field) {
    return detail::textForm("MultipressField", name(field));
}

template <>
std::span<const MultipressField> allFields<MultipressField>() {
    return fields;
}

namespace MultipressFieldExtension {

std::string header() {
    std::string line;
    // Worker splits this line at tabs again, so a header text must not hold one.
    core::appendTabJoined(
        line, entries | std::views::transform(&detail::FieldEntry<MultipressField>::headerText));
    return line;
}

}  // namespace MultipressFieldExtension

}  // namespace zarnik::importer
