#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "zarnik/importer/Fields.h"

namespace zarnik::importer {

/// The columns of the IBAN/BIC list, FIELD(name, header text) in column order: the one list that
/// the enumeration, its count and the table of names and header texts are made from.
// clang-format off
#define ZARNIK_IBAN_BIC_FIELDS(FIELD)                 \
    FIELD(Leverancier, "Leverancier")                 \
    FIELD(Volgnummer_rekening, "Volgnummer rekening") \
    FIELD(BIC, "BIC")                                 \
    FIELD(IBAN, "IBAN")                               \
    FIELD(Default_rekening, "Default rekening")
// clang-format on

/// The 5 columns of the IBAN/BIC list, one bank account per row.
enum class IbanBicField {
#define ZARNIK_FIELD_ENUMERATOR(field, header) field,
    ZARNIK_IBAN_BIC_FIELDS(ZARNIK_FIELD_ENUMERATOR)
#undef ZARNIK_FIELD_ENUMERATOR
};

/// Number of values of IbanBicField.
inline constexpr std::size_t ibanBicFieldCount = 0
#define ZARNIK_FIELD_ONE(field, header) +1
    ZARNIK_IBAN_BIC_FIELDS(ZARNIK_FIELD_ONE);
#undef ZARNIK_FIELD_ONE

/// The column header text, matched and written exactly ("IBAN" for IBAN).
[[nodiscard]] std::string_view headerText(IbanBicField field);
/// The value's name ("IBAN").
[[nodiscard]] std::string_view name(IbanBicField field);
/// The text form: "IbanBicField." followed by the name.
[[nodiscard]] std::string toString(IbanBicField field);

template <>
[[nodiscard]] std::span<const IbanBicField> allFields<IbanBicField>();

}  // namespace zarnik::importer
