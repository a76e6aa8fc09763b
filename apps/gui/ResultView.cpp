#include "ResultView.h"

#include "ReportText.h"
#include "RowsModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zarnik::gui {
namespace {

constexpr int kColumnWidth = 140;

/// A pane with a title above the view it names.
QWidget* titled(QLabel* title, QWidget* view, QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    title->setBuddy(view);
    layout->addWidget(title);
    layout->addWidget(view, 1);
    return pane;
}

}  // namespace

ResultView::ResultView(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("resultView"));
    setChildrenCollapsible(false);
    addWidget(buildFindings());
    addWidget(buildRows());
    setStretchFactor(0, 1);
    setStretchFactor(1, 2);
    setSizes({320, 660});
}

QWidget* ResultView::buildFindings() {
    findingsView_ = new QTreeWidget(this);
    findingsView_->setObjectName(QStringLiteral("findingsView"));
    findingsView_->setHeaderHidden(true);
    findingsView_->setWordWrap(true);
    findingsView_->setTextElideMode(Qt::ElideNone);
    findingsView_->setFocusPolicy(Qt::StrongFocus);
    return titled(new QLabel(QStringLiteral("Findings"), this), findingsView_, this);
}

QWidget* ResultView::buildRows() {
    rowsModel_ = new RowsModel(this);
    auto* sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(rowsModel_);
    rowsView_ = new QTableView(this);
    rowsView_->setObjectName(QStringLiteral("rowsView"));
    rowsView_->setModel(sorted);
    rowsView_->setSortingEnabled(true);
    // Until the user sorts, the rows stay in the file's order.
    rowsView_->sortByColumn(-1, Qt::AscendingOrder);
    rowsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rowsView_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    rowsView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rowsView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    rowsView_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    rowsView_->verticalHeader()->setDefaultSectionSize(rowsView_->fontMetrics().height() + 8);
    rowsView_->setFocusPolicy(Qt::StrongFocus);
    rowsTitle_ = new QLabel(QStringLiteral("Rows written"), this);
    return titled(rowsTitle_, rowsView_, this);
}

void ResultView::showResult(const std::vector<FindingGroup>& groups,
                            const std::vector<std::string>& header,
                            const std::vector<std::vector<std::string>>& rows) {
    findingsView_->clear();
    for (const auto& group : groups) {
        auto* groupItem = new QTreeWidgetItem(findingsView_, {group.title});
        QFont bold = groupItem->font(0);
        bold.setBold(true);
        groupItem->setFont(0, bold);
        for (const auto& item : group.items) {
            new QTreeWidgetItem(groupItem, {item});
        }
    }
    findingsView_->expandAll();
    rowsModel_->setRows(header, rows);
    rowsTitle_->setText(QStringLiteral("Rows written (%1)").arg(rowsModel_->rowCount()));
}

}  // namespace zarnik::gui
