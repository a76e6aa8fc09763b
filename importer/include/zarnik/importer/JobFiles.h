#pragma once

#include "zarnik/importer/JobReport.h"

#include <filesystem>
#include <string_view>

namespace zarnik::importer {

/// The three files of the import job.
struct JobFiles {
    std::filesystem::path leverancierFile;
    std::filesystem::path ibanBicFile;
    std::filesystem::path outputFile;

    bool operator==(const JobFiles&) const = default;

    /// The files of the job in dataFolder: each default name placed below it with
    /// FileExtension::withParent, so that a folder given with a trailing separator gives the
    /// same paths. Needs no folder of the user's.
    [[nodiscard]] static JobFiles inFolder(const std::filesystem::path& dataFolder);

    /// The file of one role; JobFile::None has no file and gives the output file.
    [[nodiscard]] const std::filesystem::path& of(JobFile role) const noexcept;
    [[nodiscard]] std::filesystem::path& of(JobFile role) noexcept;
};

/// What the job and the window call one of the job's files.
struct JobFileLabels {
    /// On its own, as a row or heading shows it: "Supplier list", "IBAN/BIC list", "Output file".
    std::string_view title;
    /// Inside a sentence: "supplier list", "IBAN/BIC list", "output file".
    std::string_view noun;
    /// Before the path in a message of the job: "supplier list PATH: ...", "output PATH: ...".
    std::string_view beforePath;
    /// A short name without blanks, for keys of saved settings.
    std::string_view key;
};

/// The labels of role, from one table; JobFile::None is "File", "file", "file" and "file".
[[nodiscard]] const JobFileLabels& labelsOf(JobFile role) noexcept;

}  // namespace zarnik::importer
