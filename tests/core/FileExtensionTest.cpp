#include "zarnik/core/FileExtension.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zarnik::core {
namespace {

/// Points HOME at a prepared folder, so that a first use of the separator in this process
/// creates the standard locations there and not in the real home folder.
class FileExtensionTest : public ::testing::Test {
protected:
    FileExtensionTest() {
        std::filesystem::create_directory(home_ / "Documents");
        std::filesystem::create_directory(home_ / "Downloads");
    }

    test::TempDir home_;
    test::ScopedEnv env_{"HOME", home_.path().string()};
};

struct NameCase {
    const char* path;
    const char* separator;
    const char* name;
    const char* extension;
};

TEST_F(FileExtensionTest, SplitsNamesAndExtensions) {
    // clang-format off
    const NameCase cases[] = {
        // plain paths with the platform separator
        {"/Users/Shared/data/multipress.tsv", "/",  "multipress.tsv",    "tsv"},
        {"2022-08-30/Leveranciers.XLSX",      "/",  "Leveranciers.XLSX", "XLSX"},
        {"archive.tar.gz",                    "/",  "archive.tar.gz",    "gz"},
        {"noextension",                       "/",  "noextension",       ""},
        {"dir.d/file",                        "/",  "file",              ""},
        {".fonts",                            "/",  ".fonts",            "fonts"},
        {"trailing.",                         "/",  "trailing.",         ""},
        {"folder/",                           "/",  "",                  ""},
        {"",                                  "/",  "",                  ""},
        // a backslash anywhere makes it the separator, even beside slashes
        {"C:\\data\\list.csv",                "\\", "list.csv",          "csv"},
        {"a/b\\c.ods",                        "\\", "c.ods",             "ods"},
        {"a\\b/c.ods",                        "\\", "b/c.ods",           "ods"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(FileExtension::getPathSeparator(row.path), row.separator);
        EXPECT_EQ(FileExtension::getName(row.path), row.name);
        EXPECT_EQ(FileExtension::getExtension(row.path), row.extension);
    }
    EXPECT_EQ(FileExtension::pathSeparator(), "/");
}

TEST_F(FileExtensionTest, WithParentCollapsesDoubledSeparatorsInOnePass) {
    struct Case {
        const char* file;
        const char* directory;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        // the relative names keep their inner separator
        {"2022-08-30/Leveranciers.xlsx", "/Users/Shared/data", "/Users/Shared/data/2022-08-30/Leveranciers.xlsx"},
        {"multipress.tsv",               "/Users/Shared/data/", "/Users/Shared/data/multipress.tsv"},
        {"a",                            "",                    "/a"},
        // three separators in a row leave two, four leave two, five leave three
        {"/a",                           "dir/",                "dir//a"},
        {"a///b",                        "d",                   "d/a//b"},
        {"b",                            "a////",               "a///b"},
        // a backslash is not the separator here
        {"x.csv",                        "C:\\data\\",          "C:\\data\\/x.csv"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(FileExtension::withParent(row.file, row.directory).string(), row.expected);
    }
}

}  // namespace
}  // namespace zarnik::core
