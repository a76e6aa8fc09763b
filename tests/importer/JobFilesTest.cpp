/*
 * Checks that the paths of a job's two input lists and its output are built from a folder and
 * found again by role.
 */
#include "zarnik/importer/JobFiles.h"

#include "zarnik/importer/DataFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnik::importer {
namespace {

namespace fs = std::filesystem;

TEST(JobFilesTest, PlacesTheDefaultNamesInTheDataFolderWithOrWithoutATrailingSeparator) {
    const JobFiles expected{fs::path("/data") / kLeverancierFileName,
                            fs::path("/data") / kIbanBicFileName,
                            fs::path("/data") / kOutputFileName};
    // Joining paths adds a separator only where the folder has none, so both spellings give equal
    // paths.
    for (const std::string folder : {"/data", "/data/"}) {
        EXPECT_EQ(JobFiles::inFolder(folder), expected) << folder;
    }
    EXPECT_EQ(JobFiles::inFolder("data").ibanBicFile, fs::path("data") / kIbanBicFileName);
}

TEST(JobFilesTest, GivesTheFileOfEachRoleAndTheOutputForNone) {
    JobFiles files{"suppliers.xlsx", "accounts.xlsx", "out.tsv"};
    EXPECT_EQ(files.of(JobFile::SupplierList), "suppliers.xlsx");
    EXPECT_EQ(files.of(JobFile::AccountList), "accounts.xlsx");
    EXPECT_EQ(files.of(JobFile::Output), "out.tsv");
    EXPECT_EQ(files.of(JobFile::None), "out.tsv");
    // The lookup returns a reference to the member, so assigning through it changes the job's own
    // path.
    files.of(JobFile::AccountList) = "other.csv";
    EXPECT_EQ(files.ibanBicFile, "other.csv");
}

}  // namespace
}  // namespace zarnik::importer
