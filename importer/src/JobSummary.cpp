/*
 * Turns the report of a job into lines of plain text. Totals come first, then changes, warnings
 * and account findings; a section with nothing to tell adds no line, so only the first two lines
 * are always present. Small helpers build the counted words and comma lists that the lines share,
 * and nothing here alters the report.
 */
#include "zarnik/importer/JobSummary.h"

#include "zarnik/core/Error.h"

#include <cstddef>
#include <span>

namespace zarnik::importer {
namespace {

/// "1 supplier" or "3 suppliers".
std::string counted(std::size_t count, const std::string& one, const std::string& many) {
    // Only 1 takes the singular, so zero reads "0 suppliers".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string joined(std::span<const std::string> texts) {
    std::string text;
    for (const auto& item : texts) {
        // The separator goes before an item, once text holds something, so none trails the list.
        text += (text.empty() ? "" : ", ") + core::printable(item);
    }
    return text;
}

std::string choiceLine(const AccountChoice& choice) {
    return "supplier " + core::printable(choice.supplier) + " has " +
           std::to_string(choice.kept.size() + choice.leftOut.size()) + " accounts: kept " +
           joined(choice.kept) + " (" + std::string(kTwoKept) + "); left out " +
           joined(choice.leftOut);
}

std::string findingLine(const BankFinding& finding) {
    return (finding.kind == BankFinding::Kind::Error ? "bank detail error: "
                                                     : "bank detail note: ") +
           finding.message;
}

}  // namespace

std::string repeatedAccountText(const RepeatedAccount& repeat) {
    std::string text = "supplier " + repeat.supplier + " has the IBAN " +
                       core::quoted(repeat.iban) + " twice: the account is used once";
    // The BICs are named only when they differ, because then the one on the later row is dropped.
    if (repeat.bic != repeat.keptBic) {
        text += ", with the BIC " + core::quoted(repeat.keptBic) + " of its first row, not " +
                core::quoted(repeat.bic);
    }
    return text;
}

std::vector<std::string> summaryLines(const JobReport& report) {
    std::vector<std::string> lines;
    // rowsWritten counts the lines made, in a dry run too, so the wording must say that no file
    // was touched.
    lines.push_back(counted(report.rowsWritten, "supplier", "suppliers") +
                    (report.dryRun ? " would be written to " : " written to ") +
                    report.outputFile.string() + (report.dryRun ? " (dry run: nothing written)" : ""));
    lines.push_back(counted(report.rowsSelected, "row", "rows") + " selected: " +
                    counted(report.distinctSuppliers, "supplier number", "supplier numbers") +
                    ", " + std::to_string(report.suppliersWithAccounts) + " with IBAN/BIC");
    // Without a comparison there may still be a note, which is reason enough for the line.
    if (report.changes.compared || !report.changes.note.empty()) {
        lines.push_back(changesSummaryLine(report.changes));
    }
    for (const auto& warning : report.inputWarnings) {
        lines.push_back("warning: " + warning.message);
    }
    if (!report.withoutAccount.empty()) {
        lines.push_back(counted(report.withoutAccount.size(), "supplier", "suppliers") +
                        " without IBAN/BIC: " + joined(report.withoutAccount));
    }
    if (!report.duplicates.empty()) {
        lines.push_back(counted(report.duplicates.size(), "supplier number", "supplier numbers") +
                        " on more than one row: " + joined(report.duplicates));
    }
    for (const auto& repeat : report.repeatedAccounts) {
        lines.push_back(repeatedAccountText(repeat));
    }
    for (const auto& choice : report.moreThanTwoAccounts) {
        lines.push_back(choiceLine(choice));
    }
    for (const auto& finding : report.bankFindings) {
        lines.push_back(findingLine(finding));
    }
    return lines;
}

}  // namespace zarnik::importer
