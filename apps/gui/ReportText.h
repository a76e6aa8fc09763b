#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zarnik::importer {
struct JobReport;
}  // namespace zarnik::importer

namespace zarnik::gui {

struct JobOutcome;

/// One group of the findings of a run, in plain words.
struct FindingGroup {
    QString title;      ///< what the group is about, with its count
    QStringList items;  ///< one line per finding, each naming its supplier number

    bool operator==(const FindingGroup&) const = default;
};

/// The findings of report grouped: suppliers without IBAN/BIC, duplicate supplier numbers,
/// accounts listed twice, suppliers with more than two accounts, bank details, input warnings.
/// Empty groups are left out, so a run without findings gives none.
[[nodiscard]] std::vector<FindingGroup> findingGroups(const importer::JobReport& report);

/// The outcome of a run in one paragraph. After a failure it names the list the failure
/// concerns, says what to do when the job could tell what kind of mistake it is, and whether the
/// older output was kept (olderOutputKept) or there is none.
[[nodiscard]] QString outcomeText(const JobOutcome& outcome, bool olderOutputKept);

/// What a failure's report adds to its outcome: every missing column when the error could not
/// name them all; empty otherwise.
[[nodiscard]] QString failureDetails(const JobOutcome& outcome);

/// The outcome line, the details and the grouped findings as plain text, for the clipboard.
[[nodiscard]] QString reportText(const QString& outcomeLine,
                                 const std::vector<FindingGroup>& groups,
                                 const QString& details = {});

}  // namespace zarnik::gui
