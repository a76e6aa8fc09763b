/*
 * Checks reading, decoding, line splitting and writing of files, on real files in a temporary
 * folder for each test. Reading accepts regular files only and can charge a MemoryBudget; the line
 * readers decode first and then split, and they return UTF-8 whatever the encoding of the file.
 * Writing must replace the target completely or leave it untouched, so the failure tests provoke
 * an error during the write or the rename and then look for the old content and for leftover
 * files. Errors are expected to name the path that the caller passed.
 */
#include "zarnik/core/TextFile.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"

#include "TempDir.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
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


/// Expects call to throw a file-system error for file with the given cause.
template <typename Call>
void expectFileError(Call call, const fs::path& file, std::errc cause) {
    // The work comes in as a callable so that it runs inside this try. An exception of another
    // type passes through and fails the test in gtest.
    try {
        call();
        ADD_FAILURE() << "expected a file-system error for " << file;
    } catch (const fs::filesystem_error& error) {
        // For a failed write this must be the target and not the name of a temporary file, which
        // would mean nothing to the caller.
        EXPECT_EQ(error.path1(), file);
        // std::errc compares by meaning, so the code matches whichever error category reports the
        // same condition.
        EXPECT_EQ(error.code(), cause) << error.what();
    }
}

/// Limits the size of files this process may write, so that a write fails part-way.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // A write past the limit raises SIGXFSZ, whose default action ends the process. Ignored,
        // the write fails with an ordinary error (EFBIG) that the code under test can report.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous_;
        // Only the soft limit is lowered. The hard limit stays, because an unprivileged process
        // could not raise it again in the destructor.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Limit and signal handler belong to the whole process, so keep the scope short: every other
    // file written meanwhile is limited as well. The limit is lifted before the signal gets its
    // old effect back.
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the old settings a second time, possibly while another limit is in
    // force.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(TextFileTest, ReadsBytesUnchanged) {
    const test::TempDir folder;
    // The length is given because the literal contains a NUL; without it the string would end
    // after "a".
    const std::string bytes("a\0b\r\n\xFF\xFE", 7);
    EXPECT_EQ(readBytes(test::writeFile(folder / "binary", bytes)), bytes);
    EXPECT_EQ(readBytes(test::writeFile(folder / "empty", "")), "");
    const std::string large(200000, 'x');
    EXPECT_EQ(readBytes(test::writeFile(folder / "large", large)), large);
}

TEST(TextFileTest, ReadFailureNamesThePathAndCause) {
    const test::TempDir folder;
    expectFileError([&] { (void)readBytes(folder / "missing.csv"); }, folder / "missing.csv",
                    std::errc::no_such_file_or_directory);
    // A folder is reported as a file-system error with its cause, unlike the FIFO and the devices
    // in the next test, which give an UnsupportedError.
    expectFileError([&] { (void)readUtf8Lines(folder.path()); }, folder.path(),
                    std::errc::is_a_directory);
}

// A device has no end and a FIFO may never be written: neither is waited for nor read, also
// behind a symbolic link.
TEST(TextFileTest, ReadsRegularFilesOnly) {
    const test::TempDir folder;
    const auto fifo = folder / "list.csv";
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opens it
    // in the plain way would hang this test and not fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zeros = folder / "zeros.xlsx";
    std::filesystem::create_symlink("/dev/zero", zeros);
    for (const auto& file : {fifo, zeros, std::filesystem::path("/dev/null")}) {
        SCOPED_TRACE(file);
        // The message names the path that was passed, for zeros the link and not the device behind
        // it.
        EXPECT_THAT([&] { (void)readBytes(file); },
                    ThrowsMessage<UnsupportedError>(StrEq(file.string() + ": not a regular file")));
    }
}

TEST(TextFileTest, ChargesTheFileAndItsLinesToTheBudget) {
    const test::TempDir folder;
    const auto file = folder / "a.csv";
    test::writeFile(file, "a,b\nc,d\n");
    MemoryBudget budget(1000);
    EXPECT_EQ(readBytes(file, &budget), "a,b\nc,d\n");
    // The file has 8 bytes, and the charge stays on the budget after the call returns.
    EXPECT_EQ(budget.used(), 8U);
    const auto lines = lineViews("a,b\nc,d\r\n", &budget);
    // Splitting charges one string_view per line and not the text again, because the views point
    // into the text they were given. That text must therefore outlive them.
    EXPECT_EQ(budget.used(), 8U + 2 * sizeof(std::string_view));
    // One byte less than the file needs.
    MemoryBudget small(7);
    EXPECT_THAT([&] { (void)readBytes(file, &small); },
                ThrowsMessage<LimitError>(StrEq(
                    "reading the file needs more than the memory limit of 7 bytes")));
}

TEST(TextFileTest, SplitsLinesAtEveryLineEnd) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"empty",            "",               {}},
        {"noLineEnd",        "a",              {"a"}},
        {"finalLineEnd",     "a\n",            {"a"}},
        {"onlyLineEnd",      "\n",             {""}},
        {"eachKind",         "a\r\nb\nc\rd",   {"a", "b", "c", "d"}},
        {"blankLinesKept",   "a\n\n\r\n\rb",   {"a", "", "", "", "b"}},
        {"lfThenCr",         "a\n\rb",         {"a", "", "b"}},
        {"finalCrLf",        "a\tb\r\n",       {"a\tb"}},
        {"twoFinalLineEnds", "a\n\n",          {"a", ""}},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A carriage return followed by a line feed is one line end, the reverse order is two,
        // hence the empty line in "a\n\rb". A final line end closes the last line and does not
        // open another: "a\n" is one line, "\n" is one empty line, and the empty text has none.
        EXPECT_EQ(splitLines(row.text), row.lines);
    }
}

TEST(TextFileTest, ReadsUtf8LinesSkippingOneByteOrderMark) {
    const test::TempDir folder;
    const auto file = test::writeFile(folder / "list.csv",
                                      "\xEF\xBB\xBFNaam;Plaats\r\nCaf\xC3\xA9;\xEF\xBB\xBF\n");
    // Only a mark at the very start is dropped; the same three bytes at the end of the second line
    // are content and stay.
    EXPECT_THAT(readUtf8Lines(file), ElementsAre("Naam;Plaats", "Caf\xC3\xA9;\xEF\xBB\xBF"));
    // A file that holds nothing but the mark counts as empty and gives no lines, not one empty
    // line.
    EXPECT_THAT(readUtf8Lines(test::writeFile(folder / "bom.csv", "\xEF\xBB\xBF")), IsEmpty());
}

TEST(TextFileTest, RejectsMalformedUtf8) {
    const test::TempDir folder;
    const auto file = test::writeFile(folder / "latin1.csv", "Naam\nCaf\xE9\n");
    // The offset counts from the start of the file and not of the line: "Naam" and its line feed
    // take bytes 0 to 4, "Caf" 5 to 7. 0xE9 opens a three-byte sequence in UTF-8, and the line
    // feed after it cannot continue one.
    EXPECT_THAT([&] { (void)readUtf8Lines(file); },
                ThrowsMessage<DecodingError>(StrEq("invalid UTF-8 at byte offset 8")));
}

TEST(TextFileTest, ReadsLatin1LinesByteForCodePoint) {
    const test::TempDir folder;
    const auto file = test::writeFile(folder / "latin1.csv", "Caf\xE9\r\nna\xEFve\xA0\n");
    // Each byte is the code point of the same value, so 0xE9 becomes the two bytes C3 A9 and the
    // no-break space 0xA0 becomes C2 A0. No byte value is malformed in Latin-1.
    EXPECT_THAT(readLatin1Lines(file), ElementsAre("Caf\xC3\xA9", "na\xC3\xAFve\xC2\xA0"));
}

// The size of a decoded text is known before it is made, exactly, in every encoding; for bytes
// that are refused it is at least what was made before the error.
TEST(TextFileTest, KnowsTheSizeOfTheDecodedTextBeforeMakingIt) {
    using namespace std::string_literals;
    // clang-format off
    const std::string cases[] = {
        "plain ASCII", "\xEF\xBB\xBF" "UTF-8 \xC3\xA9 with its mark",
        "Windows-1252 \x80 \x93quoted\x94 \xE9 \x81", "\xEF\xBB\xBF" "marked, then \xE9",
        "\xFF\xFE" "a\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE"s,   // a, é, €, U+1F600
        "\xFE\xFF\0a\0\xE9\x20\xAC\xD8\x3D\xDE\x00"s,
        "\xFF\xFE\0\0" "a\0\0\0\xE9\0\0\0\0\xF6\x01\0"s,       // UTF-32: a, é, U+1F600
        "\0\0\xFE\xFF\0\0\x20\xAC"s,
    };
    // clang-format on
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        // Must be equal and not merely large enough, for each encoding and with the byte order
        // mark left out of the text.
        EXPECT_EQ(decodedTextSize(bytes), decodeText(bytes).size());
    }
    // An unpaired surrogate and a unit beyond U+10FFFF are refused; the sizes still bound them.
    EXPECT_EQ(decodedTextSize("\xFF\xFE" "a\0\x00\xDC"s), 4U);
    // Read in little-endian order the unit is 0x110000, the first value past the Unicode range. It
    // counts as 4 bytes, the length of the longest UTF-8 sequence.
    EXPECT_EQ(decodedTextSize("\xFF\xFE\0\0" "\0\0\x11\0"s), 4U);
}

TEST(TextFileTest, WritesAndReplacesWholeFiles) {
    const test::TempDir folder;
    const auto file = folder / "multipress.tsv";
    writeFileAtomically(file, "first\n");
    EXPECT_EQ(test::readFile(file), "first\n");

    // Gives the file permissions that a newly created one is unlikely to have. A replacement that
    // did not carry them over would change who can read the file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFileAtomically(file, "Naam\tPlaats\n\xC3\xA9\n");
    EXPECT_EQ(test::readFile(file), "Naam\tPlaats\n\xC3\xA9\n");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    writeFileAtomically(file, "");
    EXPECT_EQ(test::readFile(file), "");
    // After three writes the folder holds the target alone, so no temporary file stays behind on
    // success either.
    EXPECT_THAT(test::entryNames(folder.path()), ElementsAre("multipress.tsv"));
}

TEST(TextFileTest, FailedWriteLeavesTheTargetAndNoTemporaryFile) {
    const test::TempDir folder;
    const auto file = test::writeFile(folder / "multipress.tsv", "old content\n");
    {
        // 16 of the 1000 bytes fit, so the failure comes after the write has begun. The block ends
        // the limit before the checks below.
        const ScopedFileSizeLimit limit(16);
        expectFileError([&] { writeFileAtomically(file, std::string(1000, 'n')); }, file,
                        std::errc::file_too_large);
    }
    // Writing straight into the target would have destroyed the old content by now.
    EXPECT_EQ(test::readFile(file), "old content\n");
    EXPECT_THAT(test::entryNames(folder.path()), ElementsAre("multipress.tsv"));
}

TEST(TextFileTest, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
    const test::TempDir folder;
    const auto target = folder / "output";
    // Makes "output" a folder with something in it, which a file cannot replace.
    test::writeFile(target / "inside.txt", "kept");
    // Here the content can be written in full and only the last step fails, so the cleanup has to
    // cover that step too.
    expectFileError([&] { writeFileAtomically(target, "new"); }, target, std::errc::is_a_directory);
    EXPECT_EQ(test::readFile(target / "inside.txt"), "kept");
    EXPECT_THAT(test::entryNames(folder.path()), ElementsAre("output"));

    // The missing parent folder is reported and not created, as the unchanged listing below
    // confirms.
    expectFileError([&] { writeFileAtomically(folder / "absent" / "out.tsv", "new"); },
                    folder / "absent" / "out.tsv", std::errc::no_such_file_or_directory);
    EXPECT_THAT(test::entryNames(folder.path()), ElementsAre("output"));
}

}  // namespace
}  // namespace zarnik::core
