// Entry point of the GoogleTest suites. The first file-name operation of a process resolves the
// user's standard folders from HOME (and creates ".fonts" there), so every test process starts
// with HOME pointing at a prepared scratch folder: no test touches the real home folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TempDir.h"

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const zarnik::test::TempDir home;
    std::filesystem::create_directory(home / "Documents");
    std::filesystem::create_directory(home / "Downloads");
    const zarnik::test::ScopedEnv scopedHome("HOME", home.path().string());
    return RUN_ALL_TESTS();
}
