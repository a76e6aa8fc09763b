#pragma once

#include "zarnik/importer/IbanBicField.h"
#include "zarnik/importer/Record.h"

#include <span>
#include <string>
#include <vector>

namespace zarnik::importer {

/// One bank account: the cells of one row of the IBAN/BIC list, keyed by column.
class IbanBicRecord : public Record<IbanBicField> {
public:
    /// The record of row: each field takes the cell under the first header equal to its header
    /// text; a field whose header is missing is not held. Throws core::Error whose message is
    /// the row's cells joined when any cell holds a tab, CR or LF. The job reads a whole sheet the
    /// same way with the columns found once; this is that reading for one row.
    [[nodiscard]] static IbanBicRecord fromRow(std::span<const std::string> headers,
                                               std::span<const std::string> row);

    /// The 5 texts in field order, "" for a field not held; core::TypeError for a field held
    /// with no value.
    [[nodiscard]] std::vector<std::string> asArray() const;
};

// NOLINTNEXTLINE(readability-identifier-naming): documented name of the extension set
namespace IbanbicRecordExtension {

/// The supplier numbers of the records, in order, duplicates included; a record without a
/// supplier number as text is a core::TypeError.
[[nodiscard]] std::vector<std::string> getLeverancierIds(std::span<const IbanBicRecord> records);

}  // namespace IbanbicRecordExtension
}  // namespace zarnik::importer
