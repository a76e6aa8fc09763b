/*
 * Presents what an import changed against the earlier file in three forms: a mark for each written
 * row, plain lines for copying, and HTML in a text browser. rowMarks works from the change
 * entries, while the other two use the lines that the importer words. showChanges sorts those
 * lines into sections by their opening words, so its prefixes must match what changeLines writes.
 * The view keeps no copy of the changes; each call replaces the whole text.
 */
#include "ChangesView.h"

#include "zarnik/importer/ImportChanges.h"

#include <QColor>
#include <string>

namespace zarnik::gui {
namespace {

using Kind = importer::SupplierChange::Kind;

QString q(const std::string& text) { return QString::fromStdString(text); }

/// One list of lines under a bold title with its count; nothing when there are no lines.
QString group(const QString& title, const QStringList& lines) {
    // An empty result lets the caller append every section without checking, and no title with
    // "(0)" appears.
    if (lines.isEmpty()) {
        return {};
    }
    // Title and lines are escaped so that a "<" or "&" in a supplier's data shows as text. Each
    // arg call fills the lowest marker left, so a title must not hold one such as %1 itself.
    QString html = QStringLiteral("<p style=\"margin:6px 0 0 0\"><b>%1 (%2)</b></p><ul style=\"margin:0\">")
                       .arg(title.toHtmlEscaped())
                       .arg(lines.size());
    for (const auto& line : lines) {
        html += QStringLiteral("<li>%1</li>").arg(line.toHtmlEscaped());
    }
    return html + QStringLiteral("</ul>");
}

/// The lines of changeLines that start with prefix, without it.
QStringList linesOf(const std::vector<std::string>& lines, const std::string& prefix) {
    QStringList result;
    for (const auto& line : lines) {
        // Only the start of the line counts: with the prefix "added: ", "added: 1001" gives
        // "1001". A line that matches none of the prefixes asked for shows up in no section.
        if (line.starts_with(prefix)) {
            result.append(q(line.substr(prefix.size())));
        }
    }
    return result;
}

}  // namespace

std::vector<RowMark> rowMarks(const importer::ImportChanges& changes, std::size_t rowCount) {
    std::vector<RowMark> marks(rowCount, RowMark::None);
    for (const auto& entry : changes.entries) {
        // Keeps the index below inside marks: an entry whose row lies past the rows written has
        // nothing to mark.
        if (entry.row >= rowCount) {
            continue;
        }
        RowMark& mark = marks[entry.row];
        switch (entry.kind) {
            case Kind::BankAccount:
                mark = RowMark::BankAccountChanged;
                break;
            case Kind::Added:
                mark = RowMark::Added;
                break;
            case Kind::Changed:
                // A plain change only fills an unmarked row. So a row with both a changed bank
                // account and another change ends as BankAccountChanged, whichever entry comes
                // first.
                if (mark == RowMark::None) {
                    mark = RowMark::Changed;
                }
                break;
            case Kind::Removed:
                break;
        }
    }
    return marks;
}

QString markText(RowMark mark) {
    switch (mark) {
        case RowMark::Added:
            return QStringLiteral("new");
        case RowMark::Changed:
            return QStringLiteral("changed");
        case RowMark::BankAccountChanged:
            return QStringLiteral("BANK ACCOUNT CHANGED");
        case RowMark::None:
            break;
    }
    return {};
}

QColor markColour(RowMark mark) {
    switch (mark) {
        case RowMark::Added:
            return {0xDD, 0xF3, 0xDD};
        case RowMark::Changed:
            return {0xFF, 0xF1, 0xC6};
        case RowMark::BankAccountChanged:
            return {0xFF, 0xC9, 0xC9};
        case RowMark::None:
            break;
    }
    // A default QColor is invalid, which lets a caller tell "no colour" from a real one with
    // isValid().
    return {};
}

QStringList changesReportLines(const importer::ImportChanges& changes) {
    // Both conditions are needed: a report that compared nothing but has a note still gives its
    // summary line.
    if (!changes.compared && changes.note.empty()) {
        return {};  // a report that did not look at an earlier file
    }
    QStringList lines{q(importer::changesSummaryLine(changes))};
    for (const auto& line : importer::changeLines(changes)) {
        lines.append(QStringLiteral("  ") + q(line));
    }
    return lines;
}

ChangesView::ChangesView(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("changesView"));
    setOpenLinks(false);
    // Tab moves on to the next widget instead of being used inside the text, and StrongFocus lets
    // both Tab and a click reach the view.
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
}

void ChangesView::showChanges(const importer::ImportChanges& changes) {
    // Two cases need no sections: a comparison that found nothing, and no comparison at all, where
    // the note is shown instead.
    if (!changes.compared || changes.empty()) {
        const QString text = changes.compared ? QStringLiteral("No changes since the last file.")
                                              : q(changes.note);
        setHtml(QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
        return;
    }
    const auto lines = importer::changeLines(changes);
    QString html;
    // These lines do not come back under "Changes" below, although they contain "changed: ",
    // because linesOf matches the prefix only at the start of a line.
    const QStringList bank = linesOf(lines, "bank account changed: ");
    if (!bank.isEmpty()) {
        // The marker takes a whole phrase, so the wording fits the number: 1 gives "1 bank account
        // changed: confirm it with the supplier", 3 gives "3 bank accounts changed: confirm each
        // one with the supplier".
        html += QStringLiteral(
                    "<table width=\"100%\" cellpadding=\"6\" style=\"background-color:#ffd6d6;"
                    "border:2px solid #c62828\"><tr><td><p style=\"color:#b71c1c\"><b>&#9888; "
                    "%1 with the supplier by phone before paying to it</b></p>"
                    "<ul style=\"margin:0\">")
                    .arg(bank.size() == 1
                             ? QStringLiteral("1 bank account changed: confirm it")
                             : QStringLiteral("%1 bank accounts changed: confirm each one")
                                   .arg(bank.size()));
        for (const auto& line : bank) {
            html += QStringLiteral("<li>%1</li>").arg(line.toHtmlEscaped());
        }
        html += QStringLiteral("</ul></td></tr></table>");
    }
    html += group(QStringLiteral("Suppliers added"), linesOf(lines, "added: "));
    html += group(QStringLiteral("Suppliers removed"), linesOf(lines, "removed: "));
    html += group(QStringLiteral("Changes"), linesOf(lines, "changed: "));
    setHtml(html);
}

void ChangesView::clearChanges() { clear(); }

}  // namespace zarnik::gui
