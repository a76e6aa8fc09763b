#include "ResultView.h"

#include "ChangesView.h"
#include "ReportText.h"
#include "RowsModel.h"

#include "zarnik/importer/ImportChanges.h"

#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace zarnik::gui {
namespace {

constexpr int kColumnWidth = 140;
constexpr int kWidestColumn = 320;
/// Rows looked at to fit a column to its texts, so that a big file does not hold up the window.
constexpr int kRowsToFit = 500;

/// Sorts numbers by their value, so supplier number 999 comes before 1001, and other texts as
/// the user's language sorts them.
class NaturalOrder : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    [[nodiscard]] bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QString leftText = left.data().toString();
        const QString rightText = right.data().toString();
        bool leftIsNumber = false;
        bool rightIsNumber = false;
        const qlonglong leftNumber = leftText.toLongLong(&leftIsNumber);
        const qlonglong rightNumber = rightText.toLongLong(&rightIsNumber);
        if (leftIsNumber && rightIsNumber) {
            return leftNumber < rightNumber;
        }
        return QString::localeAwareCompare(leftText, rightText) < 0;
    }
};

/// Each group as a bold title over a bulleted list of its findings.
QString findingsHtml(const std::vector<FindingGroup>& groups) {
    QString html;
    for (const auto& group : groups) {
        html += QStringLiteral("<p style=\"margin:6px 0 0 0\"><b>%1</b></p><ul style=\"margin:0\">")
                    .arg(group.title.toHtmlEscaped());
        for (const auto& item : group.items) {
            html += QStringLiteral("<li>%1</li>").arg(item.toHtmlEscaped());
        }
        html += QStringLiteral("</ul>");
    }
    return html;
}

/// A frame that turns blue with the focus, so that a view shows where Tab went even before
/// anything in it is selected. Both frames are two pixels wide, so nothing inside moves.
QString focusFrame(const char* view) {
    return QStringLiteral(
               "%1 { border: 1px solid #BDBDBD; padding: 1px; }"
               " %1:focus { border: 2px solid #2196F3; padding: 0px; }")
        .arg(QLatin1String(view));
}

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
    // The changes since the earlier file stand over the findings, beside the rows written.
    auto* left = new QSplitter(Qt::Vertical, this);
    left->setChildrenCollapsible(false);
    left->addWidget(buildChanges());
    left->addWidget(buildFindings());
    addWidget(left);
    addWidget(buildRows());
    setStretchFactor(0, 1);
    setStretchFactor(1, 2);
    setSizes({320, 660});
}

QWidget* ResultView::buildFindings() {
    // A text rather than a tree: a finding with its accounts is long and must wrap, not be cut.
    findingsView_ = new QTextBrowser(this);
    findingsView_->setObjectName(QStringLiteral("findingsView"));
    findingsView_->setOpenLinks(false);
    findingsView_->setTabChangesFocus(true);
    findingsView_->setFocusPolicy(Qt::StrongFocus);
    findingsView_->setStyleSheet(focusFrame("QTextBrowser"));
    return titled(new QLabel(QStringLiteral("Findings"), this), findingsView_, this);
}

QWidget* ResultView::buildChanges() {
    changesView_ = new ChangesView(this);
    changesView_->setStyleSheet(focusFrame("QTextBrowser"));
    return titled(new QLabel(QStringLiteral("Changes"), this), changesView_, this);
}

void ResultView::showChanges(const importer::ImportChanges* changes) {
    if (changes == nullptr) {
        changesView_->clearChanges();
        return;
    }
    changesView_->showChanges(*changes);
    rowsModel_->setMarks(rowMarks(*changes, static_cast<std::size_t>(rowsModel_->rowCount())));
}

QWidget* ResultView::buildRows() {
    rowsModel_ = new RowsModel(this);
    auto* sorted = new NaturalOrder(this);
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
    rowsView_->horizontalHeader()->setResizeContentsPrecision(kRowsToFit);
    rowsView_->verticalHeader()->setDefaultSectionSize(rowsView_->fontMetrics().height() + 8);
    rowsView_->setFocusPolicy(Qt::StrongFocus);
    // One Tab stop: the arrow keys move between the cells, Tab goes on to the next control.
    rowsView_->setTabKeyNavigation(false);
    rowsView_->setStyleSheet(focusFrame("QTableView"));
    rowsTitle_ = new QLabel(QStringLiteral("Rows written"), this);
    return titled(rowsTitle_, rowsView_, this);
}

void ResultView::showResult(const std::vector<FindingGroup>& groups,
                            const std::vector<std::string>& header,
                            const core::TextRows& rows) {
    findingsView_->setHtml(findingsHtml(groups));
    rowsModel_->setRows(header, rows.strings());
    fitColumns();
    rowsTitle_->setText(QStringLiteral("Rows written (%1)").arg(rowsModel_->rowCount()));
}

void ResultView::fitColumns() {
    rowsView_->resizeColumnsToContents();
    QHeaderView& header = *rowsView_->horizontalHeader();
    for (int column = 0; column < header.count(); ++column) {
        header.resizeSection(column, std::min(header.sectionSize(column), kWidestColumn));
    }
}

}  // namespace zarnik::gui
