#pragma once

#include "ListRecords.h"

#include "zarnik/importer/MultipressField.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zarnik::importer::detail {

/// The texts of one line of the import file, in the order of its columns.
using MultipressLineTexts = std::array<std::string_view, multipressFieldCount>;

/// The line of record supplier and the accounts used for it (record numbers of accounts, in the
/// order of use), as MultipressRecord::fromRows and asArray make it, into line: views of the
/// records' texts, valid while they are. More than two accounts are reported on the logger
/// "MultipressRecord" as fromRows reports them; a column the line takes that a list lacks is the
/// core::TypeError that asArray gives.
void multipressLine(const SupplierRecords& suppliers, std::size_t supplier,
                    const AccountRecords& accounts, std::span<const std::uint32_t> used,
                    MultipressLineTexts& line);

}  // namespace zarnik::importer::detail
