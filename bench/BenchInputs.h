#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zarnik::bench {

/// Rows x columns of mixed cells: texts (some non-ASCII), integers, decimals, dates and, for the
/// delimited forms, quoted fields with separators, doubled quotes and line breaks.
struct Shape {
    std::size_t rows;
    std::size_t columns;
};

/// A delimited text of the shape in the dialect (separator and quote), header row first.
/// Line breaks inside quoted fields appear only when multiLine is set.
[[nodiscard]] std::string delimitedText(Shape shape, char separator, char quote, bool multiLine);

/// The cell texts of the shape as rows, with stray blanks, tabs and empty trailing columns that
/// normalisation must clean.
[[nodiscard]] std::vector<std::vector<std::string>> rawRows(Shape shape);

/// An xlsx package of one sheet of the shape: shared strings, numbers, dates and filled cells.
[[nodiscard]] std::string xlsxWorkbook(Shape shape);

/// An ods package of one table of the shape, with the same kinds of cells.
[[nodiscard]] std::string odsWorkbook(Shape shape);

/// The supplier list (68 columns, every other row marked for import) and the IBAN/BIC list of
/// accounts spread over the suppliers, as comma-separated texts.
[[nodiscard]] std::string supplierCsv(std::size_t suppliers);
[[nodiscard]] std::string ibanBicCsv(std::size_t suppliers, std::size_t accounts);

}  // namespace zarnik::bench
