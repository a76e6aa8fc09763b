#include "zarnik/importer/LeverancierField.h"

#include "FieldTable.h"

#include <array>
#include <cstddef>

namespace zarnik::importer {
namespace {

// clang-format off
constexpr std::array<detail::FieldEntry<LeverancierField>, leverancierFieldCount> entries{{
    {LeverancierField::Import, "Import", "--import--"},
    {LeverancierField::Leverancier, "Leverancier", "Leverancier"},
    {LeverancierField::Filler1, "Filler1", "*Filler*"},
    {LeverancierField::Naam, "Naam", "Naam"},
    {LeverancierField::Externe_referentie, "Externe_referentie", "Externe referentie"},
    {LeverancierField::Bankrek_nummer, "Bankrek_nummer", "Bankrek.nummer"},
    {LeverancierField::Landcode, "Landcode", "Landcode"},
    {LeverancierField::Postcode_postb, "Postcode_postb", "Postcode postb"},
    {LeverancierField::Postbusnummer, "Postbusnummer", "Postbusnummer"},
    {LeverancierField::Huisnummer, "Huisnummer", "Huisnummer"},
    {LeverancierField::Toevoeging, "Toevoeging", "Toevoeging"},
    {LeverancierField::Grootboekrekening, "Grootboekrekening", "Grootboekrekening"},
    {LeverancierField::Trefwoord, "Trefwoord", "Trefwoord"},
    {LeverancierField::Telefoonnummer, "Telefoonnummer", "Telefoonnummer"},
    {LeverancierField::Taalcode, "Taalcode", "Taalcode"},
    {LeverancierField::P7_leverancier_code, "P7_leverancier_code", "P7 leverancier code"},
    {LeverancierField::Branchecode, "Branchecode", "Branchecode"},
    {LeverancierField::Selectiecode, "Selectiecode", "Selectiecode"},
    {LeverancierField::Filler2, "Filler2", "*Filler*"},
    {LeverancierField::Vervaldgn_code, "Vervaldgn_code", "Vervaldgn code"},
    {LeverancierField::Valutacode, "Valutacode", "Valutacode"},
    {LeverancierField::Filler3, "Filler3", "*Filler*"},
    {LeverancierField::Postcode, "Postcode", "Postcode"},
    {LeverancierField::Blokkeercode, "Blokkeercode", "Blokkeercode"},
    {LeverancierField::Filler4, "Filler4", "*Filler*"},
    {LeverancierField::Kredietbeperking, "Kredietbeperking", "Kredietbeperking %"},
    {LeverancierField::Klantnummer, "Klantnummer", "Klantnummer"},
    {LeverancierField::Filler5, "Filler5", "*Filler*"},
    {LeverancierField::Woonplaats, "Woonplaats", "Woonplaats"},
    {LeverancierField::Filler6, "Filler6", "*Filler*"},
    {LeverancierField::Telex, "Telex", "Telex"},
    {LeverancierField::Aut_betalen, "Aut_betalen", "Aut.betalen?"},
    {LeverancierField::Laatste_kcp_vv, "Laatste_kcp_vv", "Laatste kcp vv?"},
    {LeverancierField::Default_BTW_code, "Default_BTW_code", "Default BTW code"},
    {LeverancierField::Faxnummer, "Faxnummer", "Faxnummer"},
    {LeverancierField::Gironummer, "Gironummer", "Gironummer"},
    {LeverancierField::Datum_ingevoerd, "Datum_ingevoerd", "Datum ingevoerd"},
    {LeverancierField::Datum_laatste_wyz, "Datum_laatste_wyz", "Datum laatste wyz."},
    {LeverancierField::Filler7, "Filler7", "*Filler*"},
    {LeverancierField::Rayoncode, "Rayoncode", "Rayoncode"},
    {LeverancierField::Externe_F_A_nummer, "Externe_F_A_nummer", "Externe F.A. nummer"},
    {LeverancierField::Exact_mut_aant, "Exact_mut_aant", "Exact mut.aant."},
    {LeverancierField::Exact_mut_datum, "Exact_mut_datum", "Exact mut.datum"},
    {LeverancierField::Filler8, "Filler8", "*Filler*"},
    {LeverancierField::Btwnummer, "Btwnummer", "Btwnummer"},
    {LeverancierField::Adres, "Adres", "Adres"},
    {LeverancierField::Postbus_woonplaats, "Postbus_woonplaats", "Postbus woonplaats"},
    {LeverancierField::Modemnummer, "Modemnummer", "Modemnummer"},
    {LeverancierField::Filler9, "Filler9", "*Filler*"},
    {LeverancierField::ISO_2_letterige_landcode, "ISO_2_letterige_landcode", "ISO 2-letterige landcode"},
    {LeverancierField::Filler10, "Filler10", "*Filler*"},
    {LeverancierField::Laatste_dader, "Laatste_dader", "Laatste dader"},
    {LeverancierField::Autorisator_persoonnummer, "Autorisator_persoonnummer", "Autorisator persoonnummer"},
    {LeverancierField::Filler11, "Filler11", "*Filler*"},
    {LeverancierField::Filler12, "Filler12", "*Filler*"},
    {LeverancierField::Export_Afas, "Export_Afas", "Export Afas"},
    {LeverancierField::Default_grootboek_rekening, "Default_grootboek_rekening", "Default grootboek rekening"},
    {LeverancierField::Default_kostenplaats, "Default_kostenplaats", "Default kostenplaats"},
    {LeverancierField::Homepage_adres, "Homepage_adres", "Homepage adres"},
    {LeverancierField::ISDN_nummer, "ISDN_nummer", "ISDN-nummer"},
    {LeverancierField::Filler13, "Filler13", "FILLER"},
    {LeverancierField::Mailcode_1, "Mailcode_1", "Mailcode #1"},
    {LeverancierField::Mailcode_2, "Mailcode_2", "Mailcode #2"},
    {LeverancierField::Mailcode_3, "Mailcode_3", "Mailcode #3"},
    {LeverancierField::Mailcode_4, "Mailcode_4", "Mailcode #4"},
    {LeverancierField::Mailcode_5, "Mailcode_5", "Mailcode #5"},
    {LeverancierField::Mailcode_6, "Mailcode_6", "Mailcode #6"},
    {LeverancierField::E_mail_adres, "E_mail_adres", "E-mail adres"},
}};
// clang-format on

static_assert(detail::inDeclarationOrder(entries));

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
