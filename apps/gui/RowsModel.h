#pragma once

#include "ChangesView.h"

#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace zarnik::gui {

/// The rows written by a run as a read-only table: the file's header texts as column titles
/// and one row per line written.
class RowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    /// Replaces the table; every row has as many cells as header (missing ones show empty).
    void setRows(std::vector<std::string> header, std::vector<std::vector<std::string>> rows);
    /// Marks the rows new or changed since the earlier file: a colour behind the row and the
    /// word beside its number (one mark per row; missing ones are none).
    void setMarks(std::vector<RowMark> marks);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<RowMark> marks_;

    [[nodiscard]] RowMark markOf(int row) const;
};

}  // namespace zarnik::gui
