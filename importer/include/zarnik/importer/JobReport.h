#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zarnik/core/Error.h"
#include "zarnik/core/TextRows.h"
#include "zarnik/importer/ImportChanges.h"

namespace zarnik::importer {

/// The steps of one run of the import job, in the order they happen.
enum class JobStep { ReadingSuppliers, ReadingAccounts, Joining, Writing };

/// Told at the start of each step, and again while a step makes progress where it can say how
/// far it is (done of total, in units the step chooses); total is 0 when the step cannot tell.
/// While a list is read, done of total are bytes: for a workbook the compressed bytes consumed
/// so far out of the file's size. Called on the thread that runs the job.
using JobProgress = std::function<void(JobStep step, std::uint64_t done, std::uint64_t total)>;

/// Which of the job's files a failure or a warning concerns.
enum class JobFile { None, SupplierList, AccountList, Output };

/// The same account listed twice for one supplier: the IBAN texts are equal once blanks are
/// removed and letters upper-cased. The first row's account is used; the repeat is dropped.
struct RepeatedAccount {
    std::string supplier;
    std::string iban;      ///< the IBAN text of the repeat as it stands in the list
    std::string bic;       ///< the BIC text of the repeat
    std::string keptBic;   ///< the BIC text of the account that is used
};

/// A supplier with more than two accounts: the two that went into the file and the rest.
struct AccountChoice {
    std::string supplier;
    std::vector<std::string> kept;     ///< IBANs of account 1 and account 2, in file order
    std::vector<std::string> leftOut;  ///< IBANs of the accounts left out, in list order
};

/// One finding of the bank-detail check on an account that goes into the file.
struct BankFinding {
    enum class Kind { Error, Note };
    std::string supplier;  ///< the supplier number
    std::string value;     ///< the IBAN or BIC text as it goes into the file
    std::string message;   ///< the whole finding in plain words, naming supplier and value
    Kind kind = Kind::Error;
};

/// A warning about the inputs that did not stop the job (a duplicate header among the columns
/// the job reads, a marked row without supplier number, a mark without an x).
struct InputWarning {
    JobFile file = JobFile::None;
    std::string message;  ///< in plain words, naming the file
};

/// What one run of the import job did: the facts the command line and the window show.
struct JobReport {
    std::filesystem::path supplierFile;
    std::filesystem::path accountFile;
    std::filesystem::path outputFile;

    std::size_t rowsSelected = 0;          ///< supplier rows with an import mark
    std::size_t rowsWritten = 0;           ///< lines written after the header line
    std::size_t distinctSuppliers = 0;     ///< distinct supplier numbers among the selected rows
    std::size_t suppliersWithAccounts = 0; ///< of those, the ones with at least one account

    std::vector<std::string> withoutAccount;        ///< supplier numbers, first-occurrence order
    std::vector<std::string> duplicates;            ///< supplier numbers on more than one row
    std::vector<RepeatedAccount> repeatedAccounts;  ///< in supplier order, then list order
    std::vector<AccountChoice> moreThanTwoAccounts; ///< in supplier order
    std::vector<BankFinding> bankFindings;          ///< in supplier order
    std::vector<InputWarning> inputWarnings;

    std::vector<std::string> header;             ///< the 55 header texts of the file
    core::TextRows rows;                         ///< the 55 texts of each line written

    /// What differs from the import file the run replaces (or would replace, in a dry run).
    ImportChanges changes;
    /// True for a dry run: everything was done but writing; no file was touched.
    bool dryRun = false;
};

/// What kind of mistake a failed run met, as far as the job can tell, so that the command line
/// and the window can say what to do about it. Other: nothing more is known than the message.
enum class FailureKind {
    Other,
    NothingMarked,          ///< no data row of the supplier list holds an x in its first cell
    EmptyFile,              ///< the list is a file of 0 bytes
    NotAWorkbook,           ///< an .xlsx, .xlsm or .ods name over bytes that are no such workbook
    WorkbookUnderTextName,  ///< an xlsx or ods workbook under a .csv or .tsv name
    OldExcel,               ///< an .xls name
    Folder,                 ///< the path is a folder
    NoExtension,            ///< the name has no extension
    ListsSwapped,           ///< the list has the other list's columns and not its own
    WrongSheet,             ///< the first sheet lacks the columns, a later one has them
    HeaderNotFirst,         ///< a later row holds the column headers
    CaseDiffers,            ///< a missing column stands in the header row in another case
    NotThisList,            ///< more than five of the columns the job reads are missing
};

/// The facts of a failure that the advice needs; which ones are set depends on the kind.
struct FailureFacts {
    FailureKind kind = FailureKind::Other;
    std::string format;         ///< WorkbookUnderTextName, NotAWorkbook: "xlsx" or "ods"
    std::string extension;      ///< the extension of the file name, without its point
    std::string firstSheet;     ///< WrongSheet: the sheet that is read
    std::string otherSheet;     ///< WrongSheet: the sheet that has the columns
    std::size_t row = 0;        ///< HeaderNotFirst: the row number of the header row
    std::string column;         ///< CaseDiffers: the column's letters; NothingMarked: the
                                ///< letters of the column headed "--import--", if any
    std::string found;          ///< CaseDiffers: the header as it stands in the list
    std::string expected;       ///< CaseDiffers: the header the job reads
    std::size_t required = 0;   ///< the number of columns the job reads from the list
    std::vector<std::string> missing;  ///< every column the job reads that the list lacks
};

/// The error of a failed run. Its message names the list or file it concerns ("supplier list
/// PATH: ...", "IBAN/BIC list PATH: ...", "output PATH: ..."), whatever layer raised it.
class JobError : public core::Error {
public:
    JobError(JobFile file, const std::string& message, FailureFacts facts = {})
        : core::Error(message), file_(file), facts_(std::move(facts)) {}
    [[nodiscard]] JobFile file() const noexcept { return file_; }
    /// What kind of mistake the failure is, for advice to the user.
    [[nodiscard]] const FailureFacts& facts() const noexcept { return facts_; }

private:
    JobFile file_;
    FailureFacts facts_;
};

}  // namespace zarnik::importer
