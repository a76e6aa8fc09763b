#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "zarnik/importer/Fields.h"

namespace zarnik::importer {

/// The 68 columns of the supplier address list, one supplier per row. Header texts are not
/// unique: Filler1 to Filler12 all read "*Filler*".
enum class LeverancierField {
    Import,
    Leverancier,
    Filler1,
    Naam,
    Externe_referentie,
    Bankrek_nummer,
    Landcode,
    Postcode_postb,
    Postbusnummer,
    Huisnummer,
    Toevoeging,
    Grootboekrekening,
    Trefwoord,
    Telefoonnummer,
    Taalcode,
    P7_leverancier_code,
    Branchecode,
    Selectiecode,
    Filler2,
    Vervaldgn_code,
    Valutacode,
    Filler3,
    Postcode,
    Blokkeercode,
    Filler4,
    Kredietbeperking,
    Klantnummer,
    Filler5,
    Woonplaats,
    Filler6,
    Telex,
    Aut_betalen,
    Laatste_kcp_vv,
    Default_BTW_code,
    Faxnummer,
    Gironummer,
    Datum_ingevoerd,
    Datum_laatste_wyz,
    Filler7,
    Rayoncode,
    Externe_F_A_nummer,
    Exact_mut_aant,
    Exact_mut_datum,
    Filler8,
    Btwnummer,
    Adres,
    Postbus_woonplaats,
    Modemnummer,
    Filler9,
    ISO_2_letterige_landcode,
    Filler10,
    Laatste_dader,
    Autorisator_persoonnummer,
    Filler11,
    Filler12,
    Export_Afas,
    Default_grootboek_rekening,
    Default_kostenplaats,
    Homepage_adres,
    ISDN_nummer,
    Filler13,
    Mailcode_1,
    Mailcode_2,
    Mailcode_3,
    Mailcode_4,
    Mailcode_5,
    Mailcode_6,
    E_mail_adres,
};

/// Number of values of LeverancierField.
inline constexpr std::size_t leverancierFieldCount = 68;

/// The column header text, matched and written exactly ("Naam" for Naam).
[[nodiscard]] std::string_view headerText(LeverancierField field);
/// The value's name ("Naam").
[[nodiscard]] std::string_view name(LeverancierField field);
/// The text form: "LeverancierField." followed by the name.
[[nodiscard]] std::string toString(LeverancierField field);

template <>
[[nodiscard]] std::span<const LeverancierField> allFields<LeverancierField>();

}  // namespace zarnik::importer
