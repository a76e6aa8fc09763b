/*
 * Turns a finished run into the words the user reads: a sentence for its outcome, titled groups of
 * findings, and a plain text that joins them. findingGroups() fills each group from the JobReport
 * through a small helper, and successText() calls it again just to count, so the number in the
 * sentence matches the groups. outcomeText() and failureDetails() choose by whether the JobOutcome
 * holds a report: with one the run is worded as a success, without one the error, its file and its
 * facts are used. Nothing is kept between calls.
 */
#include "ReportText.h"

#include "FailureAdvice.h"
#include "FileDialogs.h"
#include "JobRunner.h"

#include "zarnik/core/Error.h"
#include "zarnik/importer/JobFiles.h"
#include "zarnik/importer/JobReport.h"
#include "zarnik/importer/JobSummary.h"

#include <string>
#include <string_view>

namespace zarnik::gui {
namespace {

// Takes the text over as it is, read as UTF-8; supplier numbers and account texts that are put
// into a sentence here go through shown() instead.
QString q(const std::string& text) { return QString::fromStdString(text); }

/// A supplier number or an account text from a list, cut and its control characters escaped.
QString shown(const std::string& text) { return QString::fromStdString(core::printable(text)); }

/// "1 supplier", "3 suppliers".
QString counted(std::size_t count, const QString& one, const QString& many) {
    // Exactly 1 takes the singular, so 0 gives "0 suppliers".
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

QString joined(const std::vector<std::string>& texts) {
    QStringList list;
    for (const auto& text : texts) {
        list.append(shown(text));
    }
    return list.join(QStringLiteral(", "));
}

void addGroup(std::vector<FindingGroup>& groups, const QString& title, QStringList items) {
    if (!items.isEmpty()) {
        // The title is initialised before the items, so size() is read before the list is moved
        // away. Three items under "Bank details" give the title "Bank details (3)".
        groups.push_back(
            {QStringLiteral("%1 (%2)").arg(title).arg(items.size()), std::move(items)});
    }
}

QStringList suppliersWithout(const importer::JobReport& report) {
    QStringList items;
    for (const auto& supplier : report.withoutAccount) {
        items.append(QStringLiteral("supplier %1 has no IBAN/BIC").arg(shown(supplier)));
    }
    return items;
}

QStringList duplicates(const importer::JobReport& report) {
    QStringList items;
    for (const auto& supplier : report.duplicates) {
        items.append(QStringLiteral("supplier %1 is on more than one row").arg(shown(supplier)));
    }
    return items;
}

QStringList accountChoices(const importer::JobReport& report) {
    QStringList items;
    for (const auto& choice : report.moreThanTwoAccounts) {
        // The total is the sum of both lists: two accounts kept and one left out read "has 3
        // accounts".
        items.append(QStringLiteral("supplier %1 has %2 accounts: kept %3 (%4); left out %5")
                         .arg(shown(choice.supplier))
                         .arg(choice.kept.size() + choice.leftOut.size())
                         .arg(joined(choice.kept), q(std::string(importer::kTwoKept)),
                              joined(choice.leftOut)));
    }
    return items;
}

QStringList repeatedAccounts(const importer::JobReport& report) {
    QStringList items;
    for (const auto& repeat : report.repeatedAccounts) {
        items.append(q(importer::repeatedAccountText(repeat)));
    }
    return items;
}

QStringList bankFindings(const importer::JobReport& report) {
    QStringList items;
    for (const auto& finding : report.bankFindings) {
        // A note is set apart by its prefix alone; it still counts as a finding in successText().
        const bool note = finding.kind == importer::BankFinding::Kind::Note;
        items.append((note ? QStringLiteral("note: ") : QString()) + q(finding.message));
    }
    return items;
}

QStringList inputWarnings(const importer::JobReport& report) {
    QStringList items;
    for (const auto& warning : report.inputWarnings) {
        items.append(q(warning.message));
    }
    return items;
}

QString successText(const importer::JobReport& report) {
    std::size_t findings = 0;
    // Items are counted, not groups: two duplicates and one input warning make 3 findings.
    for (const auto& group : findingGroups(report)) {
        findings += static_cast<std::size_t>(group.items.size());
    }
    // A check (a dry run) writes nothing and says so.
    const QString label = report.dryRun ? QStringLiteral("Checked") : QStringLiteral("Done");
    const QString done =
        findings == 0
            ? label
            : QStringLiteral("%1 with %2").arg(
                  label, counted(findings, QStringLiteral("finding"), QStringLiteral("findings")));
    const QString written = report.dryRun ? QStringLiteral("would be written to")
                                          : QStringLiteral("written to");
    // Each arg() fills the lowest numbers still open, so the order of the calls matters: the first
    // fills %1 to %5, the next %6, and the verb comes last as %7 although it stands in the middle.
    // A run might read "Done with 2 findings: 3 suppliers written to out.csv (5 selected rows, 4
    // supplier numbers, 2 with IBAN/BIC)."
    return QStringLiteral("%1: %2 %7 %3 (%4, %5, %6 with IBAN/BIC).")
        .arg(done,
             counted(report.rowsWritten, QStringLiteral("supplier"), QStringLiteral("suppliers")),
             toQString(report.outputFile),
             counted(report.rowsSelected, QStringLiteral("selected row"),
                     QStringLiteral("selected rows")),
             counted(report.distinctSuppliers, QStringLiteral("supplier number"),
                     QStringLiteral("supplier numbers")))
        .arg(report.suppliersWithAccounts)
        .arg(written);
}

// Without a file to name, the heading stays general. Otherwise the output is what could not be
// "written", and any other file what could not be "used".
QString failureHeading(importer::JobFile file) {
    if (file == importer::JobFile::None) {
        return QStringLiteral("The import failed");
    }
    const std::string_view noun = importer::labelsOf(file).noun;
    // The length is passed along because a string_view need not end in a null character.
    return QStringLiteral("The %1 could not be %2")
        .arg(QString::fromUtf8(noun.data(), static_cast<qsizetype>(noun.size())),
             file == importer::JobFile::Output ? QStringLiteral("written")
                                               : QStringLiteral("used"));
}

}  // namespace

// The order of these calls is the order in which the groups are listed in the window and in the
// copied report.
std::vector<FindingGroup> findingGroups(const importer::JobReport& report) {
    std::vector<FindingGroup> groups;
    addGroup(groups, QStringLiteral("Suppliers without IBAN/BIC"), suppliersWithout(report));
    addGroup(groups, QStringLiteral("Duplicate supplier numbers"), duplicates(report));
    addGroup(groups, QStringLiteral("Accounts listed twice"), repeatedAccounts(report));
    addGroup(groups, QStringLiteral("Suppliers with more than two accounts"),
             accountChoices(report));
    addGroup(groups, QStringLiteral("Bank details"), bankFindings(report));
    addGroup(groups, QStringLiteral("Input warnings"), inputWarnings(report));
    return groups;
}

// A success returns first, so olderOutputKept has a say only after a failure. The caller has to
// know the answer; nothing here looks at the disk.
QString outcomeText(const JobOutcome& outcome, bool olderOutputKept) {
    if (outcome.report) {
        return successText(*outcome.report);
    }
    QString message = q(outcome.error);
    // The advice and the closing sentence follow the error directly, so it must end in a full
    // stop, but not in two.
    if (!message.endsWith(QLatin1Char('.'))) {
        message += QLatin1Char('.');
    }
    // What to do about it, when the job could tell what kind of mistake it is.
    const std::string advice = apps::failureAdvice(outcome.errorFile, outcome.facts);
    if (!advice.empty()) {
        message += QLatin1Char(' ') + q(advice);
    }
    // All three texts are filled in by one call, so a "%2" or "%3" inside the error message stays
    // as it is instead of being taken for a placeholder.
    return QStringLiteral("%1: %2 %3")
        .arg(failureHeading(outcome.errorFile), message,
             olderOutputKept ? QStringLiteral("The older output was kept.")
                             : QStringLiteral("No output was written."));
}

// A success gives an empty text, which reportText() leaves out instead of adding a blank line.
QString failureDetails(const JobOutcome& outcome) {
    return outcome.report ? QString() : q(apps::missingColumnsText(outcome.facts));
}

// The details stand between the outcome and the groups, and items are indented by two spaces under
// their title. Without details or groups the result is the outcome line and its newline.
QString reportText(const QString& outcomeLine, const std::vector<FindingGroup>& groups,
                   const QString& details) {
    QStringList lines{outcomeLine};
    if (!details.isEmpty()) {
        lines.append(details);
    }
    for (const auto& group : groups) {
        lines.append(group.title);
        for (const auto& item : group.items) {
            lines.append(QStringLiteral("  ") + item);
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace zarnik::gui
