/*
 * Ties each role a file plays in a job to its path and to the words messages use for it. Paths
 * come from one data folder and fixed file names, and the lookups fall back to a default instead
 * of failing.
 */
#include "zarnik/importer/JobFiles.h"

#include "zarnik/core/FileExtension.h"
#include "zarnik/importer/DataFolder.h"

#include <array>
#include <cstddef>
#include <utility>

namespace zarnik::importer {
namespace {

/// Indexed by JobFile: None, SupplierList, AccountList, Output.
constexpr std::array<JobFileLabels, 4> kLabels{{
    {"File", "file", "file", "file"},
    {"Supplier list", "supplier list", "supplier list", "supplierList"},
    {"IBAN/BIC list", "IBAN/BIC list", "IBAN/BIC list", "accountList"},
    {"Output file", "output file", "output", "output"},
}};

// Output must stay the last role, since its value plus one is compared with the number of rows.
static_assert(static_cast<std::size_t>(JobFile::Output) + 1 == kLabels.size());

}  // namespace

JobFiles JobFiles::inFolder(const std::filesystem::path& dataFolder) {
    using core::FileExtension::withParent;
    return {withParent(kLeverancierFileName, dataFolder), withParent(kIbanBicFileName, dataFolder),
            withParent(kOutputFileName, dataFolder)};
}

const std::filesystem::path& JobFiles::of(JobFile role) const noexcept {
    switch (role) {
        case JobFile::SupplierList:
            return leverancierFile;
        case JobFile::AccountList:
            return ibanBicFile;
        case JobFile::None:
        case JobFile::Output:
            break;
    }
    // None shares the output path, as would a value outside the enum.
    return outputFile;
}

std::filesystem::path& JobFiles::of(JobFile role) noexcept {
    return const_cast<std::filesystem::path&>(std::as_const(*this).of(role));
}

const JobFileLabels& labelsOf(JobFile role) noexcept {
    const auto index = static_cast<std::size_t>(role);
    // A value past the table, say 7, takes row 0, "File".
    return kLabels[index < kLabels.size() ? index : 0];
}

}  // namespace zarnik::importer
