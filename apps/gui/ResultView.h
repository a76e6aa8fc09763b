#pragma once

#include "zarnik/core/TextRows.h"

#include <QSplitter>
#include <string>
#include <vector>

class QLabel;
class QTableView;
class QTextBrowser;

namespace zarnik::importer {
struct ImportChanges;
}  // namespace zarnik::importer

namespace zarnik::gui {

class ChangesView;
class RowsModel;
struct FindingGroup;

/// The result of a run side by side: its findings, grouped, and the rows it wrote, in a table
/// that sorts by a click on a column's header. Empty until a run ends.
class ResultView : public QSplitter {
    Q_OBJECT

public:
    explicit ResultView(QWidget* parent = nullptr);

    /// Shows the findings and the rows of a run; a failed run shows none of either.
    void showResult(const std::vector<FindingGroup>& groups, const std::vector<std::string>& header,
                    const core::TextRows& rows);

    /// Shows the changes since the earlier file and marks the rows shown by showResult; none
    /// clears them (a failed run).
    void showChanges(const importer::ImportChanges* changes);

private:
    [[nodiscard]] QWidget* buildFindings();
    [[nodiscard]] QWidget* buildChanges();
    [[nodiscard]] QWidget* buildRows();
    /// Each column as wide as its texts, within bounds; the user can still resize it.
    void fitColumns();

    QTextBrowser* findingsView_ = nullptr;
    ChangesView* changesView_ = nullptr;
    QLabel* rowsTitle_ = nullptr;
    QTableView* rowsView_ = nullptr;
    RowsModel* rowsModel_ = nullptr;
};

}  // namespace zarnik::gui
