#pragma once

#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/Style.h"
#include "zarnik/spreadsheet/decoder/CellStyle.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

#include <cstdint>
#include <unordered_map>

/// How the decoded values and cell styles of a table become the cells of a sheet: shared by the
/// conversion of whole tables and by the decoders that add their rows to a sheet as they read
/// them.
namespace zarnik::spreadsheet::detail {

/// The sheet style of a cell style. A table holds pointers to a handful of cell styles, so each
/// is turned into its shared Style once.
class StyleCache {
public:
    [[nodiscard]] const Style* styleOf(const CellStyle* cellStyle);

private:
    std::unordered_map<const CellStyle*, const Style*> styles_;
};

/// At most how many bytes the text of a value takes in a sheet.
[[nodiscard]] std::uint64_t sheetTextBound(const CellValue& value) noexcept;

/// True when the value gives a cell without text.
[[nodiscard]] bool isEmptyText(const CellValue& value) noexcept;

/// Adds the value as the builder's next cell: a text as it stands, any other value as its text
/// (cellText).
void addValue(Sheet::Builder& builder, const CellValue& value, const Style* style);

}  // namespace zarnik::spreadsheet::detail
