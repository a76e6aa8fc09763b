/*
 * Makes supplier records from sheet rows and finds the supplier numbers that occur more than once.
 */
#include "zarnik/importer/LeverancierRecord.h"

#include "RecordColumns.h"

namespace zarnik::importer {

LeverancierRecord LeverancierRecord::fromRow(std::span<const std::string> headers,
                                             std::span<const std::string> row) {
    return detail::recordFromRow<LeverancierRecord, LeverancierField>(headers, row);
}

namespace LeverancierRecordExtension {

std::vector<std::string> getLeverancierIds(std::span<const LeverancierRecord> records) {
    std::vector<std::string> ids;
    ids.reserve(records.size());
    for (const LeverancierRecord& record : records) {
        // textOf throws when the number is missing, so one incomplete record fails the whole list.
        ids.emplace_back(detail::textOf(record, LeverancierField::Leverancier));
    }
    return ids;
}

core::TextSet dubbelen(std::span<const LeverancierRecord> records) {
    core::TextSet seen;
    core::TextSet repeated;
    for (const std::string& id : getLeverancierIds(records)) {
        // A number enters repeated from its second sight on: A, B, A, A gives just A.
        if (!seen.add(id)) {
            repeated.add(id);
        }
    }
    return repeated;
}

}  // namespace LeverancierRecordExtension
}  // namespace zarnik::importer
