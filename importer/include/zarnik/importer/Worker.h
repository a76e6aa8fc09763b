#pragma once

#include "zarnik/importer/JobReport.h"

#include <filesystem>
#include <iostream>
#include <ostream>
#include <vector>

#include "zarnik/spreadsheet/DecoderLimits.h"

namespace zarnik::core {
class Logger;
}  // namespace zarnik::core

namespace zarnik::importer {

enum class LeverancierField;
enum class IbanBicField;
namespace detail {
struct SupplierRows;
template <class Field>
class ListRecords;
class AccountJoin;
}  // namespace detail

/// The import job: from the supplier list and the IBAN/BIC list to the Multipress import file,
/// with a text-table preview and diagnostics on the logger "Worker".
class Worker {
public:
    /// Nothing is opened before run(). The preview goes to console; progress, when given, is
    /// told at the start of each step.
    Worker(std::filesystem::path leverancierFile, std::filesystem::path ibanBicFile,
           std::filesystem::path outputFile, std::ostream& console = std::cout,
           JobProgress progress = {});

    /// The limits under which each input file is read (by default DecoderLimits{}).
    void setReadLimits(const spreadsheet::DecoderLimits& limits) { readLimits_ = limits; }

    /// Runs the job once and gives what it did. Throws JobError naming the list or file the
    /// failure concerns, whatever layer raised it. An older output file is replaced only when
    /// the whole new content is written.
    JobReport run();

    /// A dry run does everything but write: the output and the kept earlier file stay as they
    /// are, and the report says what a run would change.
    void setDryRun(bool dryRun) noexcept { dryRun_ = dryRun; }

    /// Replaces the progress callback (none: nothing is told).
    void setProgress(JobProgress progress) { progress_ = std::move(progress); }

    [[nodiscard]] const std::filesystem::path& leverancierFile() const noexcept {
        return leverancierFile_;
    }
    [[nodiscard]] const std::filesystem::path& ibanBicFile() const noexcept { return ibanBicFile_; }
    [[nodiscard]] const std::filesystem::path& outputFile() const noexcept { return outputFile_; }

private:
    /// The logger "Worker", made at first use.
    [[nodiscard]] static core::Logger& logger();

    /// The records of the marked rows; a column the job reads that stands twice adds a warning.
    /// rows receives the header row, the row numbers of the records and the rows marked without
    /// an x; facts, on a failure, what kind of mistake it is.
    /// The records, the list's sheets while they are read, and everything else the job holds are
    /// charged to budget, the job's one budget of the read limits' size.
    [[nodiscard]] detail::ListRecords<LeverancierField> readLeverancierRecords(
        std::vector<InputWarning>& warnings, detail::SupplierRows& rows, FailureFacts& facts,
        core::MemoryBudget& budget) const;
    [[nodiscard]] detail::ListRecords<IbanBicField> readIbanBicRecords(
        std::vector<InputWarning>& warnings, FailureFacts& facts,
        core::MemoryBudget& budget) const;
    /// The lines of the file, one for each supplier with its accounts, made one by one.
    [[nodiscard]] static core::TextRows outputRows(
        const detail::ListRecords<LeverancierField>& suppliers,
        const detail::ListRecords<IbanBicField>& accounts, const detail::AccountJoin& join,
        core::MemoryBudget& budget);
    void writeOutput(JobReport& report) const;
    void tell(JobStep step, std::uint64_t done = 0, std::uint64_t total = 0) const;
    /// Tells the reading of a list as the progress of step; nothing without a progress.
    [[nodiscard]] spreadsheet::ReadProgress readProgress(JobStep step) const;

    std::filesystem::path leverancierFile_;
    std::filesystem::path ibanBicFile_;
    std::filesystem::path outputFile_;
    std::ostream* console_;
    JobProgress progress_;
    spreadsheet::DecoderLimits readLimits_;
    bool dryRun_ = false;
};

}  // namespace zarnik::importer
