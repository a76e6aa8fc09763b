#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/spreadsheet/Index.h"
#include "zarnik/spreadsheet/SheetStorage.h"
#include "zarnik/spreadsheet/Style.h"

namespace zarnik::core {
class Logger;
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
/// end of each cell's text in a second, each cell's style as a small number in a third (none at
/// all while every cell has the default style) and where each row starts in a fourth. A row
/// keeps only the cells it was given: the cells that pad it to the sheet's width are empty, of
/// the default style, and take nothing. Cells are read as string_views into the sheet, valid as
/// long as the sheet.
class Sheet {
public:
    class RowView;
    using Indexer = std::function<core::TextMap<std::int64_t>(const Sheet&)>;

    /// An empty sheet.
    Sheet();
    Sheet(Sheet&&) noexcept;
    Sheet& operator=(Sheet&&) noexcept;
    ~Sheet();
    /// Takes the rows and normalises them; each row is given up once its cells are in the sheet.
    explicit Sheet(std::vector<Row> data, std::vector<StyleRow> style = {});
    /// The same, charging what the sheet keeps (its texts and cells) to budget
    /// before it is made, at place (such as "sheet 'Data'"). The caller still holds the charge of
    /// the rows it hands over, and gives it back once the sheet is made.
    Sheet(std::vector<Row> data, std::vector<StyleRow> style, core::MemoryBudget& budget,
          std::string_view place);

    /// The most text one row holds: a cell's text ends are counted from its row's text.
    static constexpr std::uint64_t kMaxRowTextBytes = std::numeric_limits<std::uint32_t>::max();

    /// Builds a sheet from rows of any length, given row by row, cell by cell. Each text is
    /// normalised as it is added; make() pads the rows and cuts the empty last columns and rows. Every buffer is charged to the budget, when there is one, before it
    /// is made or grown.
    class Builder {
    public:
        Builder(core::MemoryBudget* budget, std::string_view place);

        /// Makes room for cells cells in rows rows and textBytes bytes of text (at most what the
        /// texts take once normalised: see normalisedSizeBound), so that a builder told the
        /// sizes up front never grows.
        void reserve(std::uint64_t rows, std::uint64_t cells, std::uint64_t textBytes);
        /// Adds the next cell of the current row: its text, normalised, and its style (nullptr
        /// for the default).
        void add(std::string_view text, const Style* style);
        /// The same for a text of the default style that is known to hold no tab, CR or LF
        /// (a field whose scan saw none): only its ends are looked at again.
        void addUnbroken(std::string_view text);
        /// Ends the current row; a row without cells is an empty row.
        void endRow();
        /// The rows ended so far.
        [[nodiscard]] std::size_t rowCount() const noexcept {
            return rowStarts_.empty() ? 0 : rowStarts_.size() - 1;
        }
        /// The normalised sheet of the rows (a row begun and not ended counts as ended), made of
        /// the builder's buffers. Without columns, the rows are as long as the longest; with
        /// columns, each is cut or padded to that many cells first. With rows, the rows after
        /// the first rows go first.
        [[nodiscard]] Sheet make(std::optional<std::size_t> columns = std::nullopt,
                                 std::optional<std::size_t> rows = std::nullopt) &&;

        /// An upper bound of the bytes text takes once normalised: replacing line breaks and
        /// tabs by entity words is the only step that lengthens a text.
        [[nodiscard]] static std::uint64_t normalisedSizeBound(std::string_view text) noexcept;

    private:
        friend class Sheet;

        [[nodiscard]] std::uint32_t styleNumber(const Style* style);
        /// Room for extra more values in grid, charged before it grows.
        template <class Value>
        void makeRoom(detail::GrowingArray<Value>& grid, std::uint64_t extra);
        /// Ends the cell whose text was appended last: its end in the row's text, within the
        /// limit of a row's text.
        void endCell();

        /// What the builder has charged to its budget, given back when the builder goes without
        /// making a sheet (a dialect that is given up, an error part way).
        core::HeldCharge held_;
        detail::GrowingArray<char> text_;
        detail::GrowingArray<std::uint32_t> ends_;
        detail::GrowingArray<std::uint32_t> styles_;
        detail::GrowingArray<std::uint64_t> rowStarts_;
        detail::GrowingArray<std::uint64_t> rowTexts_;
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
        const std::uint64_t first = rowStarts_[row];
        return column < rowStarts_[row + 1] - first ? cellAt(first, column, rowTexts_[row])
                                                    : std::string_view();
    }
    /// The cells of a row, from 0 and within the sheet.
    [[nodiscard]] RowView row(std::size_t row) const noexcept;
    /// The style of a cell, row and column from 0 and within the sheet.
    [[nodiscard]] const Style& styleAt(std::size_t row, std::size_t column) const noexcept {
        const std::uint64_t first = rowStarts_[row];
        if (styles_.empty() || column >= rowStarts_[row + 1] - first) {
            return defaultStyle();
        }
        return *palette_[styles_[first + column]];
    }
    /// The rows by first-cell text and the columns by header text, made at the first call (safe
    /// from several threads at once). Reading a file never makes it, so a read is not charged
    /// for it: a caller that asks for it holds a hash entry and a copy of the text for every
    /// row and header besides the sheet.
    [[nodiscard]] const Index& index() const;

    /// A copy of the texts, row by row: for small sheets and tests.
    [[nodiscard]] std::vector<Row> toRows() const;
    /// A copy of the styles, row by row, with any style rows given beyond the data rows after
    /// them: for small sheets and tests.
    [[nodiscard]] std::vector<StyleRow> toStyleRows() const;
    /// The style rows given beyond the data rows, which toStyleRows puts after them.
    [[nodiscard]] const std::vector<StyleRow>& extraStyleRows() const noexcept {
        return extraStyleRows_;
    }

    /// A copy of the first row; empty when there are no rows. Reports duplicate header texts
    /// on the logger "Sheet".
    [[nodiscard]] std::vector<std::string> getHeaders() const;
    /// Rows with cells joined by "\t", each followed by "\n"; "" without rows.
    [[nodiscard]] std::string toString() const;

private:
    /// The text of cell column of the row whose cells start at first and its text at rowText.
    [[nodiscard]] std::string_view cellAt(std::uint64_t first, std::uint64_t column,
                                          std::uint64_t rowText) const noexcept {
        const std::uint32_t start = column == 0 ? 0 : ends_[first + column - 1];
        return {text_.data() + rowText + start, ends_[first + column] - start};
    }

    /// The sheet of the rows, each row given up once its cells are in the sheet.
    [[nodiscard]] static Sheet ofRows(std::vector<Row> data, std::vector<StyleRow> style,
                                      core::MemoryBudget* budget, std::string_view place);
    /// The logger "Sheet", made at first use.
    [[nodiscard]] static core::Logger& logger();


    std::size_t rowCount_ = 0;
    std::size_t columnCount_ = 0;
    detail::GrowingArray<char> text_;
    /// Where the text of each cell kept ends, counted from the start of its row's text; a cell
    /// starts where the one before it in its row ends.
    detail::GrowingArray<std::uint32_t> ends_;
    /// The style of each cell kept as its place in palette_; empty when every cell has the
    /// default.
    detail::GrowingArray<std::uint32_t> styles_;
    std::vector<const Style*> palette_;
    /// Where each row's cells start in ends_, and after them where the cells end; empty for a
    /// sheet without rows.
    detail::GrowingArray<std::uint64_t> rowStarts_;
    /// Where each row's text starts in text_.
    detail::GrowingArray<std::uint64_t> rowTexts_;
    std::vector<StyleRow> extraStyleRows_;
    /// The index, made once on demand.
    struct LazyIndex;
    std::unique_ptr<LazyIndex> index_;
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
        Iterator(const RowView& row, std::size_t column) noexcept
            : sheet_(row.sheet_),
              first_(row.first_),
              kept_(row.kept_),
              text_(row.text_),
              column_(column) {}

        std::string_view operator*() const noexcept {
            return column_ < kept_ ? sheet_->cellAt(first_, column_, text_) : std::string_view();
        }
        std::string_view operator[](difference_type n) const noexcept { return *(*this + n); }
        Iterator& operator++() noexcept { ++column_; return *this; }
        Iterator operator++(int) noexcept { Iterator before = *this; ++column_; return before; }
        Iterator& operator--() noexcept { --column_; return *this; }
        Iterator operator--(int) noexcept { Iterator before = *this; --column_; return before; }
        Iterator& operator+=(difference_type n) noexcept {
            column_ = static_cast<std::size_t>(static_cast<difference_type>(column_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) noexcept { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) noexcept { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) noexcept { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) noexcept { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) noexcept {
            return static_cast<difference_type>(a.column_) - static_cast<difference_type>(b.column_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
            return a.column_ == b.column_;
        }
        friend auto operator<=>(const Iterator& a, const Iterator& b) noexcept {
            return a.column_ <=> b.column_;
        }

    private:
        const Sheet* sheet_ = nullptr;
        std::uint64_t first_ = 0;
        std::uint64_t kept_ = 0;
        std::uint64_t text_ = 0;
        std::size_t column_ = 0;
    };

    RowView(const Sheet& sheet, std::size_t row) noexcept
        : sheet_(&sheet),
          first_(sheet.rowStarts_[row]),
          kept_(sheet.rowStarts_[row + 1] - first_),
          text_(sheet.rowTexts_[row]),
          size_(sheet.columnCount_) {}

    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] std::string_view operator[](std::size_t column) const noexcept {
        return column < kept_ ? sheet_->cellAt(first_, column, text_) : std::string_view();
    }
    [[nodiscard]] std::string_view front() const noexcept { return (*this)[0]; }
    [[nodiscard]] std::string_view back() const noexcept { return (*this)[size_ - 1]; }
    [[nodiscard]] Iterator begin() const noexcept { return {*this, 0}; }
    [[nodiscard]] Iterator end() const noexcept { return {*this, size_}; }
    /// A copy of the texts.
    [[nodiscard]] Row toRow() const { return Row(begin(), end()); }

private:
    const Sheet* sheet_;
    std::uint64_t first_;
    std::uint64_t kept_;
    std::uint64_t text_;
    std::size_t size_;
};

inline Sheet::RowView Sheet::row(std::size_t row) const noexcept { return RowView(*this, row); }

}  // namespace zarnik::spreadsheet
