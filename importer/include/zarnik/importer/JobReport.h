#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "zarnik/core/Error.h"
#include "zarnik/importer/ImportChanges.h"

namespace zarnik::importer {

/// The steps of one run of the import job, in the order they happen.
enum class JobStep { ReadingSuppliers, ReadingAccounts, Joining, Writing };

/// Told at the start of each step, and again while a step makes progress where it can say how
/// far it is (done of total, in units the step chooses); total is 0 when the step cannot tell.
/// Called on the thread that runs the job.
using JobProgress = std::function<void(JobStep step, std::uint64_t done, std::uint64_t total)>;

/// Which of the job's files a failure or a warning concerns.
enum class JobFile { None, SupplierList, AccountList, Output };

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

/// A warning about the inputs that did not stop the job (no row selected, a duplicate header
/// among the columns the job reads).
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
    std::vector<AccountChoice> moreThanTwoAccounts; ///< in supplier order
    std::vector<BankFinding> bankFindings;          ///< in supplier order
    std::vector<InputWarning> inputWarnings;

    std::vector<std::string> header;             ///< the 55 header texts of the file
    std::vector<std::vector<std::string>> rows;  ///< the 55 texts of each line written

    /// What differs from the import file the run replaces (or would replace, in a dry run).
    ImportChanges changes;
    /// True for a dry run: everything was done but writing; no file was touched.
    bool dryRun = false;

    /// True when anything above deserves the user's attention (every list but rows).
    [[nodiscard]] bool hasFindings() const noexcept {
        return !withoutAccount.empty() || !duplicates.empty() || !moreThanTwoAccounts.empty() ||
               !bankFindings.empty() || !inputWarnings.empty();
    }
};

/// The error of a failed run. Its message names the list or file it concerns ("supplier list
/// PATH: ...", "IBAN/BIC list PATH: ...", "output PATH: ..."), whatever layer raised it.
class JobError : public core::Error {
public:
    JobError(JobFile file, const std::string& message) : core::Error(message), file_(file) {}
    [[nodiscard]] JobFile file() const noexcept { return file_; }

private:
    JobFile file_;
};

}  // namespace zarnik::importer
