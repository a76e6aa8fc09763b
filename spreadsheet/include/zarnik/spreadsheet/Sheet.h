#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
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

/// The texts of one row, as a caller hands them to a sheet.
using Row = std::vector<std::string>;
/// One style per cell; entries point at shared instances (Style::intern, defaultStyle()).
using StyleRow = std::vector<const Style*>;

/// A normalised worksheet: all rows of one length, cells without CR, LF or tab, trimmed, and no
/// empty last column or row (unless every cell is empty).
///
/// The cells are kept compactly: the texts of all cells one after the other in one buffer, the
/// end of each cell's text in a second, and each cell's style as a small number in a third
/// (none at all while every cell has the default style). Cells are read as string_views into
/// the sheet, valid as long as the sheet.
class Sheet {
public:
    class RowView;
    using Indexer = std::function<core::TextMap<std::int64_t>(const Sheet&)>;

    /// An empty sheet.
    Sheet();
    /// Takes the rows and normalises them; each row is given up once its cells are in the sheet.
    explicit Sheet(std::vector<Row> data, std::vector<StyleRow> style = {});
    /// The same, charging what the sheet keeps (its texts, the cells and the index) to budget
    /// before it is made, at place (such as "sheet 'Data'"). The caller still holds the charge of
    /// the rows it hands over, and gives it back once the sheet is made.
    Sheet(std::vector<Row> data, std::vector<StyleRow> style, core::MemoryBudget& budget,
          std::string_view place);

    /// What a cell of a sheet takes besides its text: the end of its text and its style.
    static constexpr std::uint64_t kCellBytes = sizeof(std::uint64_t) + sizeof(std::uint32_t);

    /// Builds a sheet of exactly rowCount x columnCount cells, given row by row, cell by cell,
    /// in order. Each text is normalised as it is added; make() cuts the empty last columns and
    /// rows and indexes the sheet.
    class Builder {
    public:
        /// textBytes: at most how many bytes the texts take once normalised (see
        /// normalisedSizeBound); the buffers are reserved, and charged to budget when there is
        /// one, before any cell is added.
        Builder(std::size_t rowCount, std::size_t columnCount, std::uint64_t textBytes,
                core::MemoryBudget* budget, std::string_view place);

        /// Adds the next cell: its text, normalised, and its style (nullptr for the default).
        void add(std::string_view text, const Style* style);
        /// Adds the next cell with an empty text and the default style.
        void addEmpty();
        /// The normalised sheet, made of the builder's buffers.
        [[nodiscard]] Sheet make() &&;

        /// An upper bound of the bytes text takes once normalised: replacing line breaks and
        /// tabs by entity words is the only step that lengthens a text.
        [[nodiscard]] static std::uint64_t normalisedSizeBound(std::string_view text) noexcept;

    private:
        friend class Sheet;
        [[nodiscard]] std::uint32_t styleNumber(const Style* style);

        core::MemoryBudget* budget_;
        std::string place_;
        std::size_t rowCount_;
        std::size_t columnCount_;
        std::uint64_t textLimit_;
        std::string text_;
        std::vector<std::uint64_t> ends_;
        std::vector<std::uint32_t> styles_;
        /// Whether a cell of a style of its own was added, and styles_ is kept.
        bool styled_ = false;
        std::vector<const Style*> palette_;
        /// Style rows given beyond the rows of the data, kept as they came.
        std::vector<StyleRow> extraStyleRows_;
        const Style* lastStyle_ = nullptr;
        std::uint32_t lastStyleNumber_ = 0;
    };

    /// The shared empty sheet.
    [[nodiscard]] static const Sheet& zero();

    [[nodiscard]] std::size_t rowCount() const noexcept { return rowCount_; }
    /// Length of every row; 0 without rows.
    [[nodiscard]] std::size_t getColumnCount() const noexcept { return columnCount_; }
    /// The text of a cell, row and column from 0 and within the sheet.
    [[nodiscard]] std::string_view cell(std::size_t row, std::size_t column) const noexcept {
        return cellAt(row * columnCount_ + column);
    }
    /// The cells of a row, from 0 and within the sheet.
    [[nodiscard]] RowView row(std::size_t row) const noexcept;
    /// The style of a cell, row and column from 0 and within the sheet.
    [[nodiscard]] const Style& styleAt(std::size_t row, std::size_t column) const noexcept {
        return styles_.empty() ? defaultStyle() : *palette_[styles_[row * columnCount_ + column]];
    }
    [[nodiscard]] const Index& index() const noexcept { return index_; }

    /// A copy of the texts, row by row: for small sheets and tests.
    [[nodiscard]] std::vector<Row> toRows() const;
    /// A copy of the styles, row by row, with any style rows given beyond the data rows after
    /// them: for small sheets and tests.
    [[nodiscard]] std::vector<StyleRow> toStyleRows() const;

    /// A copy of the first row; empty when there are no rows. Reports duplicate header texts
    /// on the logger "Sheet".
    [[nodiscard]] std::vector<std::string> getHeaders() const;
    /// Rows with cells joined by "\t", each followed by "\n"; "" without rows.
    [[nodiscard]] std::string toString() const;

private:
    [[nodiscard]] std::string_view cellAt(std::size_t cell) const noexcept {
        const std::uint64_t start = cell == 0 ? 0 : ends_[cell - 1];
        return std::string_view(text_).substr(start, ends_[cell] - start);
    }

    /// The sheet of the rows, each row given up once its cells are in the sheet.
    [[nodiscard]] static Sheet ofRows(std::vector<Row> data, std::vector<StyleRow> style,
                                      core::MemoryBudget* budget, std::string_view place);
    /// The logger "Sheet", made at first use.
    [[nodiscard]] static core::Logger& logger();

    void doUpdate(core::MemoryBudget* budget, std::string_view place);

    std::size_t rowCount_ = 0;
    std::size_t columnCount_ = 0;
    std::string text_;
    /// Where the text of each cell ends in text_, row by row; a cell starts where the one before
    /// it ends.
    std::vector<std::uint64_t> ends_;
    /// The style of each cell as its place in palette_; empty when every cell has the default.
    std::vector<std::uint32_t> styles_;
    std::vector<const Style*> palette_;
    std::vector<StyleRow> extraStyleRows_;
    Index index_;
    Indexer rowIndexer_;
    Indexer columnIndexer_;
};

/// The cells of one row of a sheet, as string_views into it.
class Sheet::RowView {
public:
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const Sheet* sheet, std::size_t cell) : sheet_(sheet), cell_(cell) {}

        std::string_view operator*() const noexcept { return sheet_->cellAt(cell_); }
        std::string_view operator[](difference_type n) const noexcept { return *(*this + n); }
        Iterator& operator++() noexcept { ++cell_; return *this; }
        Iterator operator++(int) noexcept { Iterator before = *this; ++cell_; return before; }
        Iterator& operator--() noexcept { --cell_; return *this; }
        Iterator operator--(int) noexcept { Iterator before = *this; --cell_; return before; }
        Iterator& operator+=(difference_type n) noexcept {
            cell_ = static_cast<std::size_t>(static_cast<difference_type>(cell_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) noexcept { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) noexcept { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) noexcept { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) noexcept { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) noexcept {
            return static_cast<difference_type>(a.cell_) - static_cast<difference_type>(b.cell_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
            return a.cell_ == b.cell_;
        }
        friend auto operator<=>(const Iterator& a, const Iterator& b) noexcept {
            return a.cell_ <=> b.cell_;
        }

    private:
        const Sheet* sheet_ = nullptr;
        std::size_t cell_ = 0;
    };

    RowView(const Sheet& sheet, std::size_t firstCell, std::size_t size) noexcept
        : sheet_(&sheet), first_(firstCell), size_(size) {}

    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] std::string_view operator[](std::size_t column) const noexcept {
        return sheet_->cellAt(first_ + column);
    }
    [[nodiscard]] std::string_view front() const noexcept { return (*this)[0]; }
    [[nodiscard]] std::string_view back() const noexcept { return (*this)[size_ - 1]; }
    [[nodiscard]] Iterator begin() const noexcept { return {sheet_, first_}; }
    [[nodiscard]] Iterator end() const noexcept { return {sheet_, first_ + size_}; }
    /// A copy of the texts.
    [[nodiscard]] Row toRow() const { return Row(begin(), end()); }

private:
    const Sheet* sheet_;
    std::size_t first_;
    std::size_t size_;
};

inline Sheet::RowView Sheet::row(std::size_t row) const noexcept {
    return RowView(*this, row * columnCount_, columnCount_);
}

}  // namespace zarnik::spreadsheet
