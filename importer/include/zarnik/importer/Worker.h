#pragma once

#include <filesystem>
#include <iostream>
#include <ostream>
#include <vector>

#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

namespace zarnik::core {
class Logger;
}  // namespace zarnik::core

namespace zarnik::importer {

class LeverancierRecord;
class IbanBicRecord;
class MultipressRecord;

/// The import job: from the supplier list and the IBAN/BIC list to the Multipress import file,
/// with a text-table preview and diagnostics on the logger "Worker".
class Worker {
public:
    /// Nothing is opened before run(). The preview goes to console.
    Worker(std::filesystem::path leverancierFile, std::filesystem::path ibanBicFile,
           std::filesystem::path outputFile, std::ostream& console = std::cout);

    /// The limits under which each input file is read (by default DecoderLimits{}).
    void setReadLimits(const spreadsheet::DecoderLimits& limits) { readLimits_ = limits; }

    /// Runs the job once; throws the error of the step that failed. An older output file is
    /// replaced only when the whole new content is written.
    void run();

    [[nodiscard]] const std::filesystem::path& leverancierFile() const noexcept { return leverancierFile_; }
    [[nodiscard]] const std::filesystem::path& ibanBicFile() const noexcept { return ibanBicFile_; }
    [[nodiscard]] const std::filesystem::path& outputFile() const noexcept { return outputFile_; }

private:
    /// The logger "Worker", made at first use.
    [[nodiscard]] static core::Logger& logger();

    [[nodiscard]] std::vector<LeverancierRecord> readLeverancierRecords() const;
    [[nodiscard]] std::vector<IbanBicRecord> readIbanBicRecords() const;
    [[nodiscard]] static std::vector<MultipressRecord> generateMultipressRecords(
        const std::vector<LeverancierRecord>& suppliers, const std::vector<IbanBicRecord>& accounts);

    std::filesystem::path leverancierFile_;
    std::filesystem::path ibanBicFile_;
    std::filesystem::path outputFile_;
    std::ostream* console_;
    spreadsheet::DecoderLimits readLimits_;
};

}  // namespace zarnik::importer
