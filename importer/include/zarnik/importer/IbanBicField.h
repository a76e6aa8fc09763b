#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "zarnik/importer/Fields.h"

namespace zarnik::importer {

/// The 5 columns of the IBAN/BIC list, one bank account per row.
enum class IbanBicField {
    Leverancier,
    Volgnummer_rekening,
    BIC,
    IBAN,
    Default_rekening,
};

/// Number of values of IbanBicField.
inline constexpr std::size_t ibanBicFieldCount = 5;

/// The column header text, matched and written exactly ("IBAN" for IBAN).
[[nodiscard]] std::string_view headerText(IbanBicField field);
/// The value's name ("IBAN").
[[nodiscard]] std::string_view name(IbanBicField field);
/// The text form: "IbanBicField." followed by the name.
[[nodiscard]] std::string toString(IbanBicField field);

template <>
[[nodiscard]] std::span<const IbanBicField> allFields<IbanBicField>();

}  // namespace zarnik::importer
