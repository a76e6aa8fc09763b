/*
 * Builds a record from a row and its headers and turns records back into texts, through templates
 * keyed by the field values.
 */
#include "zarnik/importer/IbanBicRecord.h"

#include "RecordColumns.h"

namespace zarnik::importer {

IbanBicRecord IbanBicRecord::fromRow(std::span<const std::string> headers,
                                     std::span<const std::string> row) {
    return detail::recordFromRow<IbanBicRecord, IbanBicField>(headers, row);
}

std::vector<std::string> IbanBicRecord::asArray() const { return detail::textsOf(*this); }

namespace IbanbicRecordExtension {

// Gives one text per record in the given order, repeats and empty texts included, so result i
// belongs to records[i].
std::vector<std::string> getLeverancierIds(std::span<const IbanBicRecord> records) {
    std::vector<std::string> ids;
    ids.reserve(records.size());
    for (const IbanBicRecord& record : records) {
        ids.emplace_back(detail::textOf(record, IbanBicField::Leverancier));
    }
    return ids;
}

}  // namespace IbanbicRecordExtension
}  // namespace zarnik::importer
