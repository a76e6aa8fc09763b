#pragma once

#include <QString>
#include <QStringList>
#include <QTextBrowser>
#include <vector>

namespace zarnik::importer {
struct ImportChanges;
}  // namespace zarnik::importer

namespace zarnik::gui {

/// How a row written relates to the earlier import file.
enum class RowMark { None, Added, Changed, BankAccountChanged };

/// The mark of each of rowCount rows written: a changed bank account wins over any other
/// change.
[[nodiscard]] std::vector<RowMark> rowMarks(const importer::ImportChanges& changes,
                                            std::size_t rowCount);

/// The word a mark shows in the rows table ("" for none), and its colour.
[[nodiscard]] QString markText(RowMark mark);
[[nodiscard]] QColor markColour(RowMark mark);

/// The changes as plain lines for the clipboard: the summary line, then every change; none
/// for a report that did not look at an earlier file.
[[nodiscard]] QStringList changesReportLines(const importer::ImportChanges& changes);

/// The changes since the earlier import file: changed bank accounts first, in a red box that
/// asks to confirm them, then the suppliers added, removed and changed; or why nothing was
/// compared.
class ChangesView : public QTextBrowser {
    Q_OBJECT

public:
    explicit ChangesView(QWidget* parent = nullptr);

    void showChanges(const importer::ImportChanges& changes);
    /// Nothing to show (before a run, after a failed one).
    void clearChanges();
};

}  // namespace zarnik::gui
