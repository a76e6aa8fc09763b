/*
 * Checks how the user's folders are resolved, in what order, and what is created or thrown on the
 * way. Most tests fill a PathsEnvironment with folders below a temporary root and build a
 * ZarnikPaths from it, so the real home folder plays no part. The tests of the shared instance run
 * in a new process each, because a registry once created stays for the rest of the process. The
 * current folder, HOME and the log threshold belong to the whole process, so tests change them
 * only around the code that needs them.
 */
#include "zarnik/core/ZarnikPaths.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/FileExtension.h"
#include "zarnik/core/Logger.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zarnik::core {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

/// Makes a folder the current folder and goes back to the previous one afterwards.
class ScopedCurrentPath {
public:
    // The old folder is read in the initializer list, before the body switches. If the switch
    // throws, the destructor does not run and there is nothing to go back from.
    explicit ScopedCurrentPath(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCurrentPath() {
        // The overload with an error code does not throw. An exception leaving a destructor would
        // end the whole test program.
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }
    // A copy would switch the current folder back a second time, at the end of its own life.
    ScopedCurrentPath(const ScopedCurrentPath&) = delete;
    ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

private:
    fs::path previous_;
};

/// A home folder in a temporary folder and an environment pointing at it.
class ZarnikPathsTest : public ::testing::Test {
protected:
    // Documents and Downloads are left out on purpose of the set-up: a test adds them with
    // makeUserFolders, or leaves one out to see the failure.
    ZarnikPathsTest() {
        fs::create_directories(root_ / "bin");
        fs::create_directory(home());
        environment_.home = home().string();
        // This folder is never created. The tests still expect it back unchanged, so tmp is taken
        // as given.
        environment_.tmp = root_ / "tmp";
        // Only the bin folder exists, not the program in it: resolving needs no more than the
        // parent folder.
        environment_.executable = root_ / "bin" / "multipress-import-gui";
    }

    [[nodiscard]] fs::path home() const { return root_ / "home"; }

    void makeUserFolders(const fs::path& folder) const {
        fs::create_directory(folder / "Documents");
        fs::create_directory(folder / "Downloads");
    }

    // GoogleTest builds a new fixture for each test, so a test may change the folders and the
    // environment freely.
    test::TempDir root_;
    PathsEnvironment environment_;
};

TEST_F(ZarnikPathsTest, ResolvesTheSixFoldersAndCreatesFonts) {
    makeUserFolders(home());
    const auto prefix = home().string();

    const ZarnikPaths paths(environment_);

    EXPECT_EQ(paths.tmp(), root_ / "tmp");
    // Compared as strings because path equality overlooks a doubled separator: "/h//Documents" and
    // "/h/Documents" are equal as paths.
    EXPECT_EQ(paths.home().string(), prefix);
    EXPECT_EQ(paths.documents().string(), prefix + "/Documents");
    EXPECT_EQ(paths.downloads().string(), prefix + "/Downloads");
    EXPECT_EQ(paths.fonts().string(), prefix + "/.fonts");
    EXPECT_EQ(paths.executable(), root_ / "bin");
    EXPECT_TRUE(fs::is_directory(home() / ".fonts"));

    // A second registry finds the fonts folder and leaves it as it is.
    test::writeFile(home() / ".fonts" / "kept.ttf", "font");
    const ZarnikPaths again(environment_);
    EXPECT_EQ(test::readFile(home() / ".fonts" / "kept.ttf"), "font");
}

TEST_F(ZarnikPathsTest, LogsEachFolderAtConfig) {
    makeUserFolders(home());
    // Declared before the handler that refers to it, so it is destroyed after the handler is gone.
    std::vector<std::string> messages;
    const ScopedLogHandler capture(
        [&](const LogRecord& record) {
            EXPECT_EQ(record.level, Level::Config);
            messages.push_back(record.message);
        },
        Logger::get("ZarnikPaths"));

    { const ZarnikPaths dropped(environment_); }
    // The messages are at Config level, which the threshold does not let through until it is
    // lowered below.
    EXPECT_THAT(messages, IsEmpty());

    Logger::setThreshold(Level::Config);
    const ZarnikPaths paths(environment_);
    Logger::setThreshold(Level::Info);
    const auto prefix = home().string();
    // The messages also show the order of the steps: fonts comes after both user folders and
    // before the executable. The failure tests below rely on this order.
    EXPECT_THAT(
        messages,
        ElementsAre("tmp: " + (root_ / "tmp").string(), "home: " + prefix,
                    "documents: " + prefix + "/Documents", "downloads: " + prefix + "/Downloads",
                    "fonts: " + prefix + "/.fonts", "executable: " + (root_ / "bin").string()));
}

TEST_F(ZarnikPathsTest, MissingDocumentsStopsBeforeLaterSteps) {
    fs::create_directory(home() / "Downloads");
    EXPECT_THAT([&] { const ZarnikPaths paths(environment_); },
                ThrowsMessage<StateError>(StrEq("Unhandled resolver for 'documents' folder in " +
                                                home().string() + ".")));
    // The fonts folder is the only one that resolving creates, so its absence shows that the
    // constructor stopped before that step.
    EXPECT_FALSE(fs::exists(home() / ".fonts"));
}

TEST_F(ZarnikPathsTest, MissingDownloadsStopsBeforeLaterSteps) {
    fs::create_directory(home() / "Documents");
    // A plain file of the right name is not enough: the entry must be a folder.
    test::writeFile(home() / "Downloads", "a file is not a folder");
    EXPECT_THAT([&] { const ZarnikPaths paths(environment_); },
                ThrowsMessage<StateError>(StrEq("Unhandled resolver for 'downloads' folder.")));
    EXPECT_FALSE(fs::exists(home() / ".fonts"));
}

TEST_F(ZarnikPathsTest, MissingExecutableFolderFailsAfterFonts) {
    makeUserFolders(home());
    environment_.executable = root_ / "gone" / "multipress-import-gui";
    EXPECT_THAT([&] { const ZarnikPaths paths(environment_); },
                ThrowsMessage<StateError>(StrEq("Unhandled resolver for 'executable' folder.")));
    // What was created before the failure stays: the constructor throws, but the fonts folder is
    // not taken away again.
    EXPECT_TRUE(fs::is_directory(home() / ".fonts"));

    // An empty path has no parent folder and is refused with the same message as a missing one.
    environment_.executable.clear();
    EXPECT_THAT([&] { const ZarnikPaths paths(environment_); },
                ThrowsMessage<StateError>(StrEq("Unhandled resolver for 'executable' folder.")));
}

TEST_F(ZarnikPathsTest, FontsCreationFailureIsTheFileSystemError) {
    makeUserFolders(home());
    test::writeFile(home() / ".fonts", "a file where the folder should be");
    try {
        const ZarnikPaths paths(environment_);
        // Without this line the test would pass silently if nothing were thrown.
        FAIL() << "expected a file-system error";
    } catch (const fs::filesystem_error& error) {
        // The error reaches the caller as the file system raised it, not turned into a StateError,
        // so its code and path can be checked directly.
        EXPECT_EQ(error.code(), std::errc::file_exists);
        EXPECT_EQ(error.path1().string(), home().string() + "/.fonts");
    }
}

TEST_F(ZarnikPathsTest, FallsBackToTheCurrentFolderWithoutUsableHome) {
    const fs::path work = root_ / "work";
    fs::create_directory(work);
    makeUserFolders(work);
    // A local, so the current folder is switched back before the fixture removes the temporary
    // root that holds it.
    const ScopedCurrentPath inWork(work);

    // A home that is unset, missing on disk or empty gives the same result. The first round
    // creates .fonts and the later ones find it there.
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>((root_ / "absent").string()),
          std::optional<std::string>("")}) {
        SCOPED_TRACE(home.value_or("(unset)"));
        environment_.home = home;
        const ZarnikPaths paths(environment_);
        EXPECT_EQ(paths.home().string(), ".");
        EXPECT_EQ(paths.documents().string(), "./Documents");
        EXPECT_EQ(paths.downloads().string(), "./Downloads");
        EXPECT_EQ(paths.fonts().string(), "./.fonts");
        // The results are relative to the current folder, so the absolute path shows where the
        // fonts folder really went.
        EXPECT_TRUE(fs::is_directory(work / ".fonts"));
    }
}

TEST_F(ZarnikPathsTest, CurrentFolderWithoutDocumentsEndsInTwoPoints) {
    const ScopedCurrentPath inRoot(root_.path());
    environment_.home.reset();
    // The message ends in the home folder "." followed by its full stop. The two points do not
    // mean the parent folder.
    EXPECT_THAT(
        [&] { const ZarnikPaths paths(environment_); },
        ThrowsMessage<StateError>(StrEq("Unhandled resolver for 'documents' folder in ..")));
}

TEST_F(ZarnikPathsTest, ProcessEnvironmentReadsHomeAndTheExecutable) {
    const test::ScopedEnv env("HOME", home().string());
    const auto environment = PathsEnvironment::ofProcess();
    EXPECT_EQ(environment.home, home().string());
    EXPECT_EQ(environment.tmp, fs::temp_directory_path());
    EXPECT_TRUE(environment.executable.is_absolute());
    EXPECT_TRUE(fs::is_regular_file(environment.executable));

    const test::ScopedEnv unset("HOME", std::nullopt);
    // The environment is read anew at each call, so this one sees HOME unset although the call
    // above found it.
    EXPECT_EQ(PathsEnvironment::ofProcess().home, std::nullopt);
}

/// Runs a check in a freshly started copy of this test program, where no registry exists yet,
/// whatever other tests of this run did before.
template <typename Check>
void inFreshProcess(Check check) {
    // In this style the child starts the test program again and runs only this test, so static
    // objects begin uncreated. A plain fork would inherit whatever earlier tests had set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The check returns 0 for success, and that becomes the exit code the parent compares. It has
    // returned before std::exit runs, so its locals, such as the temporary folder, are already
    // destroyed.
    EXPECT_EXIT(std::exit(check()), ::testing::ExitedWithCode(0), "");
}

TEST(ZarnikPathsInstanceTest, FileNameFunctionsLeaveTheHomeFolderAlone) {
    // Unset, empty, missing: a file-name function needs no user folder and creates nothing.
    inFreshProcess([] {
        // Has no Documents folder, so setting up the registry here would throw and fail the check.
        const test::TempDir home;
        for (const std::optional<std::string>& value :
             {std::optional<std::string>(), std::optional(home.path().string()),
              std::optional((home / "missing").string())}) {
            const test::ScopedEnv env("HOME", value);
            if (FileExtension::getExtension("dir/file.xlsx") != "xlsx" ||
                FileExtension::withParent("b.csv", "a") != "a/b.csv" ||
                FileExtension::pathSeparator() != "/") {
                std::cerr << "a file-name function failed\n";
                return 1;
            }
        }
        if (!fs::is_empty(home.path())) {
            std::cerr << "something was created in the home folder\n";
            return 1;
        }
        return 0;
    });
}

TEST(ZarnikPathsInstanceTest, FirstAccessCreatesTheRegistryOnce) {
    inFreshProcess([] {
        const test::TempDir home;
        fs::create_directory(home / "Documents");
        fs::create_directory(home / "Downloads");
        const test::ScopedEnv env("HOME", home.path().string());

        auto& first = ZarnikPaths::instance();
        if (!fs::is_directory(home / ".fonts")) {
            std::cerr << "first access did not set up the folders\n";
            return 1;
        }
        // Removed as a marker: a second creation would make it again. The address alone would not
        // show that, since an object rebuilt in the same place keeps its address.
        fs::remove(home / ".fonts");
        if (&first != &ZarnikPaths::instance() || fs::exists(home / ".fonts") ||
            first.home() != home.path()) {
            std::cerr << "the registry was created again\n";
            return 1;
        }
        return 0;
    });
}

TEST(ZarnikPathsInstanceTest, FailedFirstCreationIsRetriedOnTheNextCall) {
    inFreshProcess([] {
        const test::TempDir home;
        const test::ScopedEnv env("HOME", home.path().string());
        try {
            (void)ZarnikPaths::instance();
            std::cerr << "creation without Documents succeeded\n";
            return 1;
        } catch (const StateError& error) {
            if (std::string(error.what()) !=
                "Unhandled resolver for 'documents' folder in " + home.path().string() + ".") {
                std::cerr << "unexpected message: " << error.what() << "\n";
                return 1;
            }
        }
        // With both folders in place the second call can succeed. This needs the failed first call
        // to have left no registry, and no lasting error, behind.
        fs::create_directory(home / "Documents");
        fs::create_directory(home / "Downloads");
        if (ZarnikPaths::instance().home() != home.path() || !fs::is_directory(home / ".fonts")) {
            std::cerr << "second call did not create the registry\n";
            return 1;
        }
        return 0;
    });
}

TEST_F(ZarnikPathsTest, DocumentsFolderAloneRequiresAndCreatesNothing) {
    // Documents does not exist here, so the path is only put together and not checked.
    EXPECT_EQ(ZarnikPaths::documentsFolder(environment_), home() / "Documents");
    environment_.home.reset();
    EXPECT_EQ(ZarnikPaths::documentsFolder(environment_), fs::path("./Documents"));
    // Neither Documents nor .fonts was made, so the call went without the set-up that a
    // ZarnikPaths object does.
    EXPECT_TRUE(fs::is_empty(home()));
}

}  // namespace
}  // namespace zarnik::core
