#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "zarnik/importer/Fields.h"

namespace zarnik::importer {

/// The 55 columns of the Multipress supplier import file, in output order.
enum class MultipressField {
    Adres,
    Bankrekening_1,
    Bankrekening_2,
    Betalingstermijn,
    BIC_Code_1,
    BIC_Code_2,
    BTW_nummer,
    BTW_percentage,
    E_mail,
    Extra_adres_gegevens_1,
    Extra_adres_gegevens_2,
    Extra_adres_gegevens_3,
    Extra_adres_gegevens_4,
    Extra_adres_gegevens_5,
    Fax,
    Huisnummer,
    IBAN_Nummer_1,
    IBAN_Nummer_2,
    Internet,
    K_v_K_nummer,
    Klant,
    Land,
    Landcode,
    Leverancier,
    Mailcode,
    Mobiel,
    Naam_bank_1,
    Naam_bank_2,
    Opmerking_Algemeen,
    Opmerking_Calculaties,
    Opmerking_Factuur,
    Opmerking_Orders,
    Orderbegeleider,
    Orderbegeleidernr,
    Overlevering,
    Plaats,
    Postbus,
    Postbus_Plaats,
    Postbus_Postcode,
    Postcode,
    Rechtsvorm,
    Rekening_nummer,
    Rekening_omschrijving,
    Relatie,
    Relatie_sinds,
    Relatie_via,
    Relatienr,
    Soort_bedrijf,
    Soort_relatie,
    Taal,
    Telefoon,
    Toeslag_korting,
    Verkoper,
    Verkopernr,
    Zoekcode,
};

/// Number of values of MultipressField.
inline constexpr std::size_t multipressFieldCount = 55;

/// The column header text, matched and written exactly ("Betalingstermijn" for Betalingstermijn).
[[nodiscard]] std::string_view headerText(MultipressField field);
/// The value's name ("Betalingstermijn").
[[nodiscard]] std::string_view name(MultipressField field);
/// The text form: "MultipressField." followed by the name.
[[nodiscard]] std::string toString(MultipressField field);

template <>
[[nodiscard]] std::span<const MultipressField> allFields<MultipressField>();

// NOLINTNEXTLINE(readability-identifier-naming): documented name of the extension set
namespace MultipressFieldExtension {

/// The header line of the import file: the 55 header texts in declaration order, separated by
/// tabs, without line end.
[[nodiscard]] std::string header();

}  // namespace MultipressFieldExtension

}  // namespace zarnik::importer
