#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zarnik/core/OrderedMap.h"
#include "zarnik/spreadsheet/Index.h"
#include "zarnik/spreadsheet/Style.h"

namespace zarnik::core {
class Logger;
class MemoryBudget;
}  // namespace zarnik::core

namespace zarnik::spreadsheet {

using Row = std::vector<std::string>;
/// One style per cell; entries point at shared instances (Style::intern, defaultStyle()).
using StyleRow = std::vector<const Style*>;

/// A normalised worksheet: all rows of one length, cells without CR, LF or tab, trimmed, and no
/// empty last column or row (unless every cell is empty).
class Sheet {
public:
    using Indexer = std::function<core::TextMap<std::int64_t>(const Sheet&)>;

    /// An empty sheet.
    Sheet();
    /// Takes the rows and normalises them in place.
    explicit Sheet(std::vector<Row> data, std::vector<StyleRow> style = {});
    /// The same, charging what normalising adds (padding, longer texts, the index) to budget
    /// before it is made, at place (such as "sheet 'Data'").
    Sheet(std::vector<Row> data, std::vector<StyleRow> style, core::MemoryBudget& budget,
          std::string_view place);

    /// What a cell of a sheet takes besides its text: its text object and its style.
    static constexpr std::uint64_t kCellBytes = sizeof(std::string) + sizeof(const Style*);
    /// What a row takes besides its cells.
    static constexpr std::uint64_t kRowBytes = sizeof(Row) + sizeof(StyleRow);

    /// The shared empty sheet.
    [[nodiscard]] static const Sheet& zero();

    [[nodiscard]] const std::vector<Row>& data() const noexcept { return data_; }
    [[nodiscard]] const std::vector<StyleRow>& style() const noexcept { return style_; }
    [[nodiscard]] const Index& index() const noexcept { return index_; }

    /// A copy of the first row; empty when there are no rows. Reports duplicate header texts
    /// on the logger "Sheet".
    [[nodiscard]] std::vector<std::string> getHeaders() const;
    /// Length of the first row; 0 without rows.
    [[nodiscard]] std::size_t getColumnCount() const noexcept;
    /// Rows with cells joined by "\t", each followed by "\n"; "" without rows.
    [[nodiscard]] std::string toString() const;

private:
    /// The logger "Sheet", made at first use.
    [[nodiscard]] static core::Logger& logger();

    void doUpdate(core::MemoryBudget* budget, std::string_view place);

    std::vector<Row> data_;
    std::vector<StyleRow> style_;
    Index index_;
    Indexer rowIndexer_;
    Indexer columnIndexer_;
};

}  // namespace zarnik::spreadsheet
