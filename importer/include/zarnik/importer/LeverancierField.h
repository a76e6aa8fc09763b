/*
 * Gives the columns of the supplier address list one typed vocabulary, so that code names a column
 * by an enumerator instead of by position or text. One macro list pairs each enumerator with its
 * header text, and it is expanded once for the enumeration and once for the count, so the two
 * cannot drift apart. The list macro stays defined after the header, while the helper macros that
 * expand it are undefined straight after use. Record<LeverancierField> takes the enumerator's
 * number as an index, which ties the order of the list to how records find their values. The
 * functions are only declared here.
 */
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "zarnik/importer/Fields.h"

namespace zarnik::importer {

/// The columns of the supplier address list, FIELD(name, header text) in column order: the one
/// list that the enumeration, its count and the table of names and header texts are made from.
// clang-format off
#define ZARNIK_LEVERANCIER_FIELDS(FIELD)                            \
    FIELD(Import, "--import--")                                     \
    FIELD(Leverancier, "Leverancier")                               \
    FIELD(Filler1, "*Filler*")                                      \
    FIELD(Naam, "Naam")                                             \
    FIELD(Externe_referentie, "Externe referentie")                 \
    FIELD(Bankrek_nummer, "Bankrek.nummer")                         \
    FIELD(Landcode, "Landcode")                                     \
    FIELD(Postcode_postb, "Postcode postb")                         \
    FIELD(Postbusnummer, "Postbusnummer")                           \
    FIELD(Huisnummer, "Huisnummer")                                 \
    FIELD(Toevoeging, "Toevoeging")                                 \
    FIELD(Grootboekrekening, "Grootboekrekening")                   \
    FIELD(Trefwoord, "Trefwoord")                                   \
    FIELD(Telefoonnummer, "Telefoonnummer")                         \
    FIELD(Taalcode, "Taalcode")                                     \
    FIELD(P7_leverancier_code, "P7 leverancier code")               \
    FIELD(Branchecode, "Branchecode")                               \
    FIELD(Selectiecode, "Selectiecode")                             \
    FIELD(Filler2, "*Filler*")                                      \
    FIELD(Vervaldgn_code, "Vervaldgn code")                         \
    FIELD(Valutacode, "Valutacode")                                 \
    FIELD(Filler3, "*Filler*")                                      \
    FIELD(Postcode, "Postcode")                                     \
    FIELD(Blokkeercode, "Blokkeercode")                             \
    FIELD(Filler4, "*Filler*")                                      \
    FIELD(Kredietbeperking, "Kredietbeperking %")                   \
    FIELD(Klantnummer, "Klantnummer")                               \
    FIELD(Filler5, "*Filler*")                                      \
    FIELD(Woonplaats, "Woonplaats")                                 \
    FIELD(Filler6, "*Filler*")                                      \
    FIELD(Telex, "Telex")                                           \
    FIELD(Aut_betalen, "Aut.betalen?")                              \
    FIELD(Laatste_kcp_vv, "Laatste kcp vv?")                        \
    FIELD(Default_BTW_code, "Default BTW code")                     \
    FIELD(Faxnummer, "Faxnummer")                                   \
    FIELD(Gironummer, "Gironummer")                                 \
    FIELD(Datum_ingevoerd, "Datum ingevoerd")                       \
    FIELD(Datum_laatste_wyz, "Datum laatste wyz.")                  \
    FIELD(Filler7, "*Filler*")                                      \
    FIELD(Rayoncode, "Rayoncode")                                   \
    FIELD(Externe_F_A_nummer, "Externe F.A. nummer")                \
    FIELD(Exact_mut_aant, "Exact mut.aant.")                        \
    FIELD(Exact_mut_datum, "Exact mut.datum")                       \
    FIELD(Filler8, "*Filler*")                                      \
    FIELD(Btwnummer, "Btwnummer")                                   \
    FIELD(Adres, "Adres")                                           \
    FIELD(Postbus_woonplaats, "Postbus woonplaats")                 \
    FIELD(Modemnummer, "Modemnummer")                               \
    FIELD(Filler9, "*Filler*")                                      \
    FIELD(ISO_2_letterige_landcode, "ISO 2-letterige landcode")     \
    FIELD(Filler10, "*Filler*")                                     \
    FIELD(Laatste_dader, "Laatste dader")                           \
    FIELD(Autorisator_persoonnummer, "Autorisator persoonnummer")   \
    FIELD(Filler11, "*Filler*")                                     \
    FIELD(Filler12, "*Filler*")                                     \
    FIELD(Export_Afas, "Export Afas")                               \
    FIELD(Default_grootboek_rekening, "Default grootboek rekening") \
    FIELD(Default_kostenplaats, "Default kostenplaats")             \
    FIELD(Homepage_adres, "Homepage adres")                         \
    FIELD(ISDN_nummer, "ISDN-nummer")                               \
    FIELD(Filler13, "FILLER")                                       \
    FIELD(Mailcode_1, "Mailcode #1")                                \
    FIELD(Mailcode_2, "Mailcode #2")                                \
    FIELD(Mailcode_3, "Mailcode #3")                                \
    FIELD(Mailcode_4, "Mailcode #4")                                \
    FIELD(Mailcode_5, "Mailcode #5")                                \
    FIELD(Mailcode_6, "Mailcode #6")                                \
    FIELD(E_mail_adres, "E-mail adres")
// clang-format on

/// The 68 columns of the supplier address list, one supplier per row. Header texts are not
/// unique: Filler1 to Filler12 all read "*Filler*".
enum class LeverancierField {
// Keeps the name and drops the header text, so each entry becomes one enumerator followed by a
// comma; the comma left after the last one is allowed in an enumeration. No entry sets a value, so
// numbering starts at 0 and follows the list: Import is 0, Leverancier 1, Filler1 2, Naam 3. An
// entry inserted in the middle raises the number of each one after it, so a number stored outside
// the program would then mean another column.
#define ZARNIK_FIELD_ENUMERATOR(field, header) field,
    // Enumerator names must differ even where header texts repeat, which is why the filler columns
    // carry a number; a header text alone cannot tell Filler1 from Filler2. The last entry,
    // E_mail_adres, gets 67, one less than the count of 68. Record keeps the place of a field in
    // one byte and reserves 255 for a field not held, so the list has ample room to grow. Worker.h
    // declares this enumeration ahead without an underlying type, so giving it one here other than
    // int would break that declaration.
    ZARNIK_LEVERANCIER_FIELDS(ZARNIK_FIELD_ENUMERATOR)
#undef ZARNIK_FIELD_ENUMERATOR
};

/// Number of values of LeverancierField.
inline constexpr std::size_t leverancierFieldCount = 0
#define ZARNIK_FIELD_ONE(field, header) +1
    ZARNIK_LEVERANCIER_FIELDS(ZARNIK_FIELD_ONE);
#undef ZARNIK_FIELD_ONE

/// The column header text, matched and written exactly ("Naam" for Naam).
[[nodiscard]] std::string_view headerText(LeverancierField field);
/// The value's name ("Naam").
[[nodiscard]] std::string_view name(LeverancierField field);
/// The text form: "LeverancierField." followed by the name.
[[nodiscard]] std::string toString(LeverancierField field);

// The function has no parameter from which the field type could be deduced, so a caller names it,
// as in allFields<LeverancierField>(). The specialization has to be declared before any code uses
// it, since otherwise the general template could be instantiated for this type, which the language
// forbids. A full specialization is an ordinary function, so its body belongs in one source file
// unless it is marked inline. The span only refers to the fields, so what it points to must
// outlive each caller's use.
template <>
[[nodiscard]] std::span<const LeverancierField> allFields<LeverancierField>();

}  // namespace zarnik::importer
