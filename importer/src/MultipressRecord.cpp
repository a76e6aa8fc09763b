/*
 * Maps one supplier and up to two of its accounts to the columns of the import file, by two tables
 * of field pairs. Two routes use the same tables: fromRows fills a record whose texts asArray then
 * returns, while multipressLine writes views of the list texts straight into a line. Both log
 * surplus accounts first and treat a missing column they need as a type error, so a change to one
 * route has to be made in the other as well.
 */
#include "zarnik/importer/MultipressRecord.h"

#include "MultipressLine.h"
#include "RecordColumns.h"

#include "zarnik/core/Logger.h"
#include "zarnik/core/StringExtension.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zarnik::importer {
namespace {

// Also the length of ibanBicFields, so a higher limit needs another pair of output fields there.
constexpr std::size_t maximumIbanBics = 2;

// clang-format off
/// Each output field filled from the supplier, with its source field.
constexpr std::array<std::pair<MultipressField, LeverancierField>, 20> fromLeverancier{{
    {MultipressField::Adres,            LeverancierField::Adres},
    {MultipressField::Bankrekening_1,   LeverancierField::Bankrek_nummer},
    {MultipressField::BTW_nummer,       LeverancierField::Btwnummer},
    {MultipressField::E_mail,           LeverancierField::E_mail_adres},
    {MultipressField::Fax,              LeverancierField::Faxnummer},
    {MultipressField::Internet,         LeverancierField::Homepage_adres},
    {MultipressField::Klant,            LeverancierField::Klantnummer},
    {MultipressField::Land,             LeverancierField::Landcode},
    {MultipressField::Landcode,         LeverancierField::ISO_2_letterige_landcode},
    {MultipressField::Leverancier,      LeverancierField::Naam},
    {MultipressField::Mailcode,         LeverancierField::Mailcode_1},
    {MultipressField::Plaats,           LeverancierField::Woonplaats},
    {MultipressField::Postbus,          LeverancierField::Postbusnummer},
    {MultipressField::Postbus_Plaats,   LeverancierField::Postbus_woonplaats},
    {MultipressField::Postbus_Postcode, LeverancierField::Postcode_postb},
    {MultipressField::Postcode,         LeverancierField::Postcode},
    {MultipressField::Rekening_nummer,  LeverancierField::Bankrek_nummer},
    {MultipressField::Taal,             LeverancierField::Taalcode},
    {MultipressField::Telefoon,         LeverancierField::Telefoonnummer},
    {MultipressField::Zoekcode,         LeverancierField::Leverancier},
}};

/// The output fields of the first and the second account.
constexpr std::array<std::pair<MultipressField, MultipressField>, maximumIbanBics> ibanBicFields{{
    {MultipressField::BIC_Code_1, MultipressField::IBAN_Nummer_1},
    {MultipressField::BIC_Code_2, MultipressField::IBAN_Nummer_2},
}};
// clang-format on

std::string tooManyIbanBicsMessage(std::size_t count) {
    return "Maximum number of IBAN BIC records is " + std::to_string(maximumIbanBics) + ", got " +
           std::to_string(count) + ".";
}

/// The account as a list headed by a tab, so that it lines up when a handler prints it.
std::string ibanBicListText(std::vector<std::string> texts) {
    std::vector<std::string> items{"\t"};
    for (std::string& text : texts) {
        items.push_back(std::move(text));
    }
    return core::StringExtension::listText(items);
}

/// The last word of a BIC text: see MultipressRecord::bicCode.
std::string_view bicCodeOf(std::string_view bicText) {
    // Trailing blanks go first, or the last word would come out empty. For "ABCD EF  " last is 6,
    // text is "ABCD EF", blank is 4 and the result is "EF".
    const std::size_t last = bicText.find_last_not_of(' ');
    // Empty text or nothing but blanks gives an empty code.
    if (last == std::string_view::npos) {
        return {};
    }
    const std::string_view text = bicText.substr(0, last + 1);
    const std::size_t blank = text.find_last_of(' ');
    return blank == std::string_view::npos ? text : text.substr(blank + 1);
}

}  // namespace

MultipressRecord MultipressRecord::fromRows(const LeverancierRecord& leverancier,
                                            std::span<const IbanBicRecord> ibanBics) {
    // Surplus accounts are reported, not refused: with three, all three are logged and the first
    // two are used.
    if (ibanBics.size() > maximumIbanBics) {
        logger().severe(tooManyIbanBicsMessage(ibanBics.size()));
        for (const IbanBicRecord& ibanBic : ibanBics) {
            logger().info(ibanBicListText(ibanBic.asArray()));
        }
    }
    MultipressRecord record;
    // A source column missing from the supplier list still gives a held field with no value,
    // so that asArray reports it instead of writing an empty column.
    for (const auto& [target, source] : fromLeverancier) {
        const auto value = leverancier.get(source);
        record.set(target, value ? *value : Value());
    }
    const std::size_t used = std::min(ibanBics.size(), maximumIbanBics);
    for (std::size_t i = 0; i < used; ++i) {
        const IbanBicRecord& ibanBic = ibanBics[i];
        const auto& [bicField, ibanField] = ibanBicFields[i];
        // A BIC without a value throws here at once, whereas an IBAN without one is set as a held
        // field and fails later, in asArray.
        record.set(bicField, bicCode(detail::textOf(ibanBic, IbanBicField::BIC)));
        const auto iban = ibanBic.get(IbanBicField::IBAN);
        record.set(ibanField, iban ? *iban : Value());
    }
    return record;
}

std::string MultipressRecord::bicCode(std::string_view bicText) {
    return std::string(bicCodeOf(bicText));
}

// Bankrek_nummer feeds two output fields, so the 20 pairs give 19 sources, in the order of their
// first use.
std::vector<LeverancierField> MultipressRecord::leverancierSources() {
    std::vector<LeverancierField> sources;
    for (const auto& [target, source] : fromLeverancier) {
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
            sources.push_back(source);
        }
    }
    return sources;
}

std::vector<std::string> MultipressRecord::asArray() const { return detail::textsOf(*this); }

void detail::multipressLine(const SupplierRecords& suppliers, std::size_t supplier,
                            const AccountRecords& accounts, std::span<const std::uint32_t> used,
                            MultipressLineTexts& line) {
    if (used.size() > maximumIbanBics) {
        static core::Logger& log = core::Logger::get("MultipressRecord");
        log.severe(tooManyIbanBicsMessage(used.size()));
        for (const std::uint32_t account : used) {
            log.info(ibanBicListText(accounts.texts(account)));
        }
    }
    const std::size_t usedCount = std::min(used.size(), maximumIbanBics);
    // fromRows fails on the BIC before asArray gets to look at the other fields, so this check
    // comes before the rest; without accounts the column is not needed.
    if (usedCount > 0 && !accounts.keeps(IbanBicField::BIC)) {
        throw noTextError(toString(IbanBicField::BIC));
    }
    // A column the line takes that a list lacks is a field held with no value, which
    // MultipressRecord::asArray refuses: the first such field in the order of the line.
    std::array<bool, multipressFieldCount> missing{};
    // Worker passes the same array for each supplier; without this, account texts of the one
    // before would stay in the line of a supplier with fewer accounts.
    line.fill(std::string_view());
    for (const auto& [target, source] : fromLeverancier) {
        // text gives "" for a column the list lacks, which looks like an empty cell, so the lack
        // is noted apart.
        missing[static_cast<std::size_t>(target)] = !suppliers.keeps(source);
        line[static_cast<std::size_t>(target)] = suppliers.text(supplier, source);
    }
    for (std::size_t i = 0; i < usedCount; ++i) {
        const auto& [bicField, ibanField] = ibanBicFields[i];
        line[static_cast<std::size_t>(bicField)] =
            bicCodeOf(accounts.text(used[i], IbanBicField::BIC));
        // The BIC needs no such flag, as its column was checked above.
        missing[static_cast<std::size_t>(ibanField)] = !accounts.keeps(IbanBicField::IBAN);
        line[static_cast<std::size_t>(ibanField)] = accounts.text(used[i], IbanBicField::IBAN);
    }
    // Checked only once the line is full, because the pairs need not follow the column order and
    // the first lacking column in that order must be the one named.
    for (const MultipressField field : allFields<MultipressField>()) {
        if (missing[static_cast<std::size_t>(field)]) {
            throw noTextError(toString(field));
        }
    }
}

core::Logger& MultipressRecord::logger() {
    // Looked up once, on the first call, and kept for the run.
    static core::Logger& instance = core::Logger::get("MultipressRecord");
    return instance;
}

}  // namespace zarnik::importer
