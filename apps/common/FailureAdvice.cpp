/*
 * Words what the user is told after a failed import run, from the kind of failure and the facts
 * noted about it. failureAdvice picks a sentence by kind, and missingColumnsText adds the full
 * list of columns only where that tells more. Both just build text from the facts: they keep no
 * state and open no file.
 */
#include "FailureAdvice.h"

#include "zarnik/core/Error.h"

#include <cstddef>
#include <string_view>

namespace zarnik::apps {
namespace {

using importer::FailureKind;
using importer::JobFile;

/// The missing columns the sentence names at most; the error line names as many.
constexpr std::size_t kNamedColumns = 5;
// Stands in the middle of sentences ("must be a ... or .tsv file."), so it has no full stop. Its
// uses wrap it in std::string because a string_view does not join to a string with + before C++26.
constexpr std::string_view kReadable = ".xlsx, .xlsm, .ods, .csv or .tsv";

// Any value but AccountList is named as the supplier list; otherListName must stay the exact
// mirror of this choice.
std::string listName(JobFile file) {
    return file == JobFile::AccountList ? "IBAN/BIC list" : "supplier list";
}

std::string otherListName(JobFile file) {
    return file == JobFile::AccountList ? "supplier list" : "IBAN/BIC list";
}

// Stops at the end of texts or after most entries, whichever comes first: with most 3, two texts
// give both and seven give the first three. No texts give "".
std::string quotedList(const std::vector<std::string>& texts, std::size_t most) {
    std::string list;
    for (std::size_t i = 0; i < texts.size() && i < most; ++i) {
        list += (i == 0 ? "" : ", ") + core::quoted(texts[i]);
    }
    return list;
}

}  // namespace

std::string failureAdvice(JobFile file, const importer::FailureFacts& facts) {
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // added later.
    switch (facts.kind) {
        case FailureKind::NothingMarked:
            // With no column noted the user has to add the marks; with one noted the marks exist
            // but stand in the wrong place, so the advice is to move that column.
            return facts.column.empty()
                       ? "Put an x in the first column of each row of the supplier list that is "
                         "to be imported."
                       : "Move the column " + facts.column +
                             " to the front of the supplier list, so that its x marks the rows "
                             "to import.";
        case FailureKind::EmptyFile:
            return "The file is empty: choose the " + listName(file) +
                   " itself, or save it again from its program.";
        case FailureKind::NotAWorkbook:
            return "This is not a readable " + facts.format +
                   " workbook: damaged, or another kind of file saved with this name.";
        case FailureKind::WorkbookUnderTextName:
            // The dots are added here, so format and extension are expected without one: "xlsx"
            // and "csv" give "saved with a .csv name: rename it to end in .xlsx."
            return "This is an " + facts.format + " workbook saved with a ." + facts.extension +
                   " name: rename it to end in ." + facts.format + ".";
        case FailureKind::OldExcel:
            return "Excel 97-2003 files are not read: save it as .xlsx, .ods or .csv.";
        case FailureKind::Folder:
            return "This is a folder: choose the " + listName(file) + " itself, a " +
                   std::string(kReadable) + " file.";
        case FailureKind::NoExtension:
            return "The name has no extension, so its kind is unknown: the " + listName(file) +
                   " must be a " + std::string(kReadable) + " file.";
        case FailureKind::ListsSwapped:
            return "This looks like the " + otherListName(file) + ": are the two lists swapped?";
        case FailureKind::WrongSheet:
            return "The first sheet " + core::quoted(facts.firstSheet) + " is read; the sheet " +
                   core::quoted(facts.otherSheet) + " has the columns: move it to the front.";
        case FailureKind::HeaderNotFirst:
            // The row is printed as it comes, with nothing added, so it must already count the way
            // the user sees rows.
            return "Row " + std::to_string(facts.row) +
                   " holds the column headers; the first row must: delete the rows above it.";
        case FailureKind::CaseDiffers:
            return "Column " + facts.column + " " + core::quoted(facts.found) +
                   " differs only in case from " + core::quoted(facts.expected) + ": rename it.";
        case FailureKind::NotThisList:
            // The "n " completes the article: "an IBAN/BIC list" but "a supplier list". With 4 of
            // 6 columns missing, the sentence gives both numbers and names the first 3 as
            // examples.
            return "This does not look like a" +
                   std::string(file == JobFile::AccountList ? "n " : " ") + listName(file) + ": " +
                   std::to_string(facts.missing.size()) + " of the " +
                   std::to_string(facts.required) +
                   " columns the job reads are missing, for example " +
                   quotedList(facts.missing, 3) + ".";
        case FailureKind::Other:
            break;
    }
    return {};
}

std::string missingColumnsText(const importer::FailureFacts& facts) {
    // Where the columns are elsewhere, the advice says where; their names add nothing.
    const bool elsewhere = facts.kind == FailureKind::ListsSwapped ||
                           facts.kind == FailureKind::WrongSheet ||
                           facts.kind == FailureKind::HeaderNotFirst;
    // Five missing columns give "", since the error line has room for them; six give a sentence
    // that names all six.
    if (elsewhere || facts.missing.size() <= kNamedColumns) {
        return {};
    }
    return "The " + std::to_string(facts.missing.size()) +
           " missing columns: " + quotedList(facts.missing, facts.missing.size()) + ".";
}

}  // namespace zarnik::apps
