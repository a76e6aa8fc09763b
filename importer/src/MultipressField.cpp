#include "zarnik/importer/MultipressField.h"

#include "FieldTable.h"

#include "zarnik/core/WhiteSpace.h"

#include <array>
#include <cstddef>
#include <ranges>

namespace zarnik::importer {
namespace {

// clang-format off
constexpr std::array<detail::FieldEntry<MultipressField>, multipressFieldCount> entries{{
    {MultipressField::Adres, "Adres", "Adres"},
    {MultipressField::Bankrekening_1, "Bankrekening_1", "Bankrekening 1"},
    {MultipressField::Bankrekening_2, "Bankrekening_2", "Bankrekening 2"},
    {MultipressField::Betalingstermijn, "Betalingstermijn", "Betalingstermijn"},
    {MultipressField::BIC_Code_1, "BIC_Code_1", "BIC Code 1"},
    {MultipressField::BIC_Code_2, "BIC_Code_2", "BIC Code 2"},
    {MultipressField::BTW_nummer, "BTW_nummer", "BTW nummer"},
    {MultipressField::BTW_percentage, "BTW_percentage", "BTW percentage"},
    {MultipressField::E_mail, "E_mail", "E-mail"},
    {MultipressField::Extra_adres_gegevens_1, "Extra_adres_gegevens_1", "Extra adres gegevens 1"},
    {MultipressField::Extra_adres_gegevens_2, "Extra_adres_gegevens_2", "Extra adres gegevens 2"},
    {MultipressField::Extra_adres_gegevens_3, "Extra_adres_gegevens_3", "Extra adres gegevens 3"},
    {MultipressField::Extra_adres_gegevens_4, "Extra_adres_gegevens_4", "Extra adres gegevens 4"},
    {MultipressField::Extra_adres_gegevens_5, "Extra_adres_gegevens_5", "Extra adres gegevens 5"},
    {MultipressField::Fax, "Fax", "Fax"},
    {MultipressField::Huisnummer, "Huisnummer", "Huisnummer"},
    {MultipressField::IBAN_Nummer_1, "IBAN_Nummer_1", "IBAN Nummer 1"},
    {MultipressField::IBAN_Nummer_2, "IBAN_Nummer_2", "IBAN Nummer 2"},
    {MultipressField::Internet, "Internet", "Internet"},
    {MultipressField::K_v_K_nummer, "K_v_K_nummer", "K.v.K. nummer"},
    {MultipressField::Klant, "Klant", "Klant"},
    {MultipressField::Land, "Land", "Land"},
    {MultipressField::Landcode, "Landcode", "Landcode"},
    {MultipressField::Leverancier, "Leverancier", "Leverancier"},
    {MultipressField::Mailcode, "Mailcode", "Mailcode"},
    {MultipressField::Mobiel, "Mobiel", "Mobiel"},
    {MultipressField::Naam_bank_1, "Naam_bank_1", "Naam bank 1"},
    {MultipressField::Naam_bank_2, "Naam_bank_2", "Naam bank 2"},
    {MultipressField::Opmerking_Algemeen, "Opmerking_Algemeen", "Opmerking (Algemeen)"},
    {MultipressField::Opmerking_Calculaties, "Opmerking_Calculaties", "Opmerking (Calculaties)"},
    {MultipressField::Opmerking_Factuur, "Opmerking_Factuur", "Opmerking (Factuur)"},
    {MultipressField::Opmerking_Orders, "Opmerking_Orders", "Opmerking (Orders)"},
    {MultipressField::Orderbegeleider, "Orderbegeleider", "Orderbegeleider"},
    {MultipressField::Orderbegeleidernr, "Orderbegeleidernr", "Orderbegeleidernr."},
    {MultipressField::Overlevering, "Overlevering", "Overlevering"},
    {MultipressField::Plaats, "Plaats", "Plaats"},
    {MultipressField::Postbus, "Postbus", "Postbus"},
    {MultipressField::Postbus_Plaats, "Postbus_Plaats", "Postbus Plaats"},
    {MultipressField::Postbus_Postcode, "Postbus_Postcode", "Postbus Postcode"},
    {MultipressField::Postcode, "Postcode", "Postcode"},
    {MultipressField::Rechtsvorm, "Rechtsvorm", "Rechtsvorm"},
    {MultipressField::Rekening_nummer, "Rekening_nummer", "Rekening (nummer)"},
    {MultipressField::Rekening_omschrijving, "Rekening_omschrijving", "Rekening (omschrijving)"},
    {MultipressField::Relatie, "Relatie", "Relatie"},
    {MultipressField::Relatie_sinds, "Relatie_sinds", "Relatie sinds"},
    {MultipressField::Relatie_via, "Relatie_via", "Relatie via"},
    {MultipressField::Relatienr, "Relatienr", "Relatienr."},
    {MultipressField::Soort_bedrijf, "Soort_bedrijf", "Soort bedrijf"},
    {MultipressField::Soort_relatie, "Soort_relatie", "Soort relatie"},
    {MultipressField::Taal, "Taal", "Taal"},
    {MultipressField::Telefoon, "Telefoon", "Telefoon"},
    {MultipressField::Toeslag_korting, "Toeslag_korting", "Toeslag/korting"},
    {MultipressField::Verkoper, "Verkoper", "Verkoper"},
    {MultipressField::Verkopernr, "Verkopernr", "Verkopernr."},
    {MultipressField::Zoekcode, "Zoekcode", "Zoekcode"},
}};
// clang-format on

static_assert(detail::inDeclarationOrder(entries));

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
    core::appendTabJoined(
        line, entries | std::views::transform(&detail::FieldEntry<MultipressField>::headerText));
    return line;
}

}  // namespace MultipressFieldExtension

}  // namespace zarnik::importer
