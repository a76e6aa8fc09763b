#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "zarnik/importer/Fields.h"

namespace zarnik::importer {

/// The columns of the Multipress supplier import file, FIELD(name, header text) in column
/// order: the one list that the enumeration, its count and the table of names and header texts
/// are made from.
// clang-format off
#define ZARNIK_MULTIPRESS_FIELDS(FIELD)                     \
    FIELD(Adres, "Adres")                                   \
    FIELD(Bankrekening_1, "Bankrekening 1")                 \
    FIELD(Bankrekening_2, "Bankrekening 2")                 \
    FIELD(Betalingstermijn, "Betalingstermijn")             \
    FIELD(BIC_Code_1, "BIC Code 1")                         \
    FIELD(BIC_Code_2, "BIC Code 2")                         \
    FIELD(BTW_nummer, "BTW nummer")                         \
    FIELD(BTW_percentage, "BTW percentage")                 \
    FIELD(E_mail, "E-mail")                                 \
    FIELD(Extra_adres_gegevens_1, "Extra adres gegevens 1") \
    FIELD(Extra_adres_gegevens_2, "Extra adres gegevens 2") \
    FIELD(Extra_adres_gegevens_3, "Extra adres gegevens 3") \
    FIELD(Extra_adres_gegevens_4, "Extra adres gegevens 4") \
    FIELD(Extra_adres_gegevens_5, "Extra adres gegevens 5") \
    FIELD(Fax, "Fax")                                       \
    FIELD(Huisnummer, "Huisnummer")                         \
    FIELD(IBAN_Nummer_1, "IBAN Nummer 1")                   \
    FIELD(IBAN_Nummer_2, "IBAN Nummer 2")                   \
    FIELD(Internet, "Internet")                             \
    FIELD(K_v_K_nummer, "K.v.K. nummer")                    \
    FIELD(Klant, "Klant")                                   \
    FIELD(Land, "Land")                                     \
    FIELD(Landcode, "Landcode")                             \
    FIELD(Leverancier, "Leverancier")                       \
    FIELD(Mailcode, "Mailcode")                             \
    FIELD(Mobiel, "Mobiel")                                 \
    FIELD(Naam_bank_1, "Naam bank 1")                       \
    FIELD(Naam_bank_2, "Naam bank 2")                       \
    FIELD(Opmerking_Algemeen, "Opmerking (Algemeen)")       \
    FIELD(Opmerking_Calculaties, "Opmerking (Calculaties)") \
    FIELD(Opmerking_Factuur, "Opmerking (Factuur)")         \
    FIELD(Opmerking_Orders, "Opmerking (Orders)")           \
    FIELD(Orderbegeleider, "Orderbegeleider")               \
    FIELD(Orderbegeleidernr, "Orderbegeleidernr.")          \
    FIELD(Overlevering, "Overlevering")                     \
    FIELD(Plaats, "Plaats")                                 \
    FIELD(Postbus, "Postbus")                               \
    FIELD(Postbus_Plaats, "Postbus Plaats")                 \
    FIELD(Postbus_Postcode, "Postbus Postcode")             \
    FIELD(Postcode, "Postcode")                             \
    FIELD(Rechtsvorm, "Rechtsvorm")                         \
    FIELD(Rekening_nummer, "Rekening (nummer)")             \
    FIELD(Rekening_omschrijving, "Rekening (omschrijving)") \
    FIELD(Relatie, "Relatie")                               \
    FIELD(Relatie_sinds, "Relatie sinds")                   \
    FIELD(Relatie_via, "Relatie via")                       \
    FIELD(Relatienr, "Relatienr.")                          \
    FIELD(Soort_bedrijf, "Soort bedrijf")                   \
    FIELD(Soort_relatie, "Soort relatie")                   \
    FIELD(Taal, "Taal")                                     \
    FIELD(Telefoon, "Telefoon")                             \
    FIELD(Toeslag_korting, "Toeslag/korting")               \
    FIELD(Verkoper, "Verkoper")                             \
    FIELD(Verkopernr, "Verkopernr.")                        \
    FIELD(Zoekcode, "Zoekcode")
// clang-format on

/// The 55 columns of the Multipress supplier import file, in output order.
enum class MultipressField {
#define ZARNIK_FIELD_ENUMERATOR(field, header) field,
    ZARNIK_MULTIPRESS_FIELDS(ZARNIK_FIELD_ENUMERATOR)
#undef ZARNIK_FIELD_ENUMERATOR
};

/// Number of values of MultipressField.
inline constexpr std::size_t multipressFieldCount = 0
#define ZARNIK_FIELD_ONE(field, header) +1
    ZARNIK_MULTIPRESS_FIELDS(ZARNIK_FIELD_ONE);
#undef ZARNIK_FIELD_ONE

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
