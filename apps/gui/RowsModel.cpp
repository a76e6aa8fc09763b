/*
 * Serves a read-only table to a Qt view from three vectors: the column titles, the rows of text
 * and one mark per row. setRows replaces the table and drops the marks, so setMarks has to come
 * after it for the new rows to show any. The view then asks data for cells and headerData for
 * titles and row numbers, and both look up a row's mark through markOf.
 */
#include "RowsModel.h"

#include <utility>

namespace zarnik::gui {

void RowsModel::setRows(std::vector<std::string> header,
                        std::vector<std::vector<std::string>> rows) {
    beginResetModel();
    header_ = std::move(header);
    rows_ = std::move(rows);
    // Marks go by row position, so old ones would colour unrelated new rows.
    marks_.clear();
    endResetModel();
}

void RowsModel::setMarks(std::vector<RowMark> marks) {
    marks_ = std::move(marks);
    if (!rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole});
        // The row numbers show the mark in words as well as in colour, so the vertical header has
        // to be redrawn along with the cells.
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
}

RowMark RowsModel::markOf(int row) const {
    const auto at = static_cast<std::size_t>(row);
    // A negative row has become a huge index, so one comparison guards both ends: with two marks,
    // rows 2 and -1 both give None.
    return at < marks_.size() ? marks_[at] : RowMark::None;
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(header_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (index.isValid() && role == Qt::BackgroundRole) {
        const RowMark mark = markOf(index.row());
        return mark == RowMark::None ? QVariant() : QVariant(markColour(mark));
    }
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    // With three titles and a row of two cells, column 2 shows empty instead of reading past the
    // row.
    return column < row.size() ? QString::fromStdString(row[column]) : QString();
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role == Qt::BackgroundRole) {
        const RowMark mark = markOf(section);
        return mark == RowMark::None ? QVariant() : QVariant(markColour(mark));
    }
    if (role != Qt::DisplayRole || section < 0) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        // The mark in words beside the number, so that it does not rest on the colour alone.
        const QString mark = markText(markOf(section));
        return mark.isEmpty() ? QVariant(section + 1)
                              : QVariant(QStringLiteral("%1 %2").arg(section + 1).arg(mark));
    }
    const auto column = static_cast<std::size_t>(section);
    return column < header_.size() ? QString::fromStdString(header_[column]) : QVariant();
}

}  // namespace zarnik::gui
