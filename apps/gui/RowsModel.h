#pragma once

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

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace zarnik::gui
