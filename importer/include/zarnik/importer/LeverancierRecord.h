#pragma once

#include "zarnik/core/OrderedMap.h"
#include "zarnik/importer/LeverancierField.h"
#include "zarnik/importer/Record.h"

#include <span>
#include <string>
#include <vector>

namespace zarnik::importer {

/// One supplier: the cells of one row of the supplier address list, keyed by column.
class LeverancierRecord : public Record<LeverancierField> {
public:
    /// The record of row: each field takes the cell under the first header equal to its header
    /// text; a field whose header is missing is not held. Throws core::Error whose message is
    /// the row's cells joined when any cell holds a tab, CR or LF. The job reads a whole sheet the
    /// same way with the columns found once; this is that reading for one row.
    [[nodiscard]] static LeverancierRecord fromRow(std::span<const std::string> headers,
                                                   std::span<const std::string> row);
};

// NOLINTNEXTLINE(readability-identifier-naming): documented name of the extension set
namespace LeverancierRecordExtension {

/// The supplier numbers of the records, in order, duplicates included; a record without a
/// supplier number as text is a core::TypeError.
[[nodiscard]] std::vector<std::string> getLeverancierIds(
    std::span<const LeverancierRecord> records);

/// The supplier numbers that occur more than once, in the order of their second occurrence;
/// empty when all differ.
[[nodiscard]] core::TextSet dubbelen(std::span<const LeverancierRecord> records);

}  // namespace LeverancierRecordExtension
}  // namespace zarnik::importer
