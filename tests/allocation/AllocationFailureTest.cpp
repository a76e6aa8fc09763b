// Reading, the job and the command-line tools when memory runs out at any moment: this binary replaces the allocator so
// that the N-th allocation from the moment it is armed fails, and every one after it, and runs
// each case once for every N until a run needs fewer allocations than N. Every run must end in
// an exception of the system or std::bad_alloc, never in a crash, a hang or another end.
//
// operator new is replaced in every build. malloc and its kin are replaced too where this works,
// in builds without AddressSanitizer, which brings its own malloc: there the C libraries
// (libzip, zlib, expat, pugixml's default allocator) meet the failures as well and must report
// them as errors that the system turns into exceptions. Under AddressSanitizer only operator new
// fails.
#include "../spreadsheet/XlsxPackage.h"
#include "TempDir.h"
#include "ZipBuilder.h"

#include "ImportCommand.h"
#include "SheetDump.h"

#include "zarnik/core/Error.h"
#include "zarnik/importer/Worker.h"
#include "zarnik/spreadsheet/Spreadsheet.h"
#include "zarnik/test/TestPaths.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZARNIK_TEST_UNDER_ASAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARNIK_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

/// Whether allocations are counted and fail once allocationsLeft is used up.
std::atomic<bool> armed{false};
std::atomic<std::int64_t> allocationsLeft{0};

bool failsNow() noexcept {
    return armed.load(std::memory_order_relaxed) &&
           allocationsLeft.fetch_sub(1, std::memory_order_relaxed) <= 0;
}

}  // namespace

#ifndef ZARNIK_TEST_UNDER_ASAN
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) { return failsNow() ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) {
    return failsNow() ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    return failsNow() ? nullptr : __libc_realloc(pointer, size);
}
void free(void* pointer) { __libc_free(pointer); }
}

namespace {
void* allocate(std::size_t size) { return __libc_malloc(size == 0 ? 1 : size); }
void release(void* pointer) noexcept { __libc_free(pointer); }
}  // namespace
#else
namespace {
void* allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void release(void* pointer) noexcept { std::free(pointer); }
}  // namespace
#endif

void* operator new(std::size_t size) {
    void* pointer = failsNow() ? nullptr : allocate(size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return failsNow() ? nullptr : allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return failsNow() ? nullptr : allocate(size);
}
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace zarnik {
namespace {

using test::ZipBuilder;
using test::ZipMethod;

/// Runs body with the allocator armed to fail from the n-th allocation on; true when body
/// returned, false when it ended in a clean exception. Any other end fails the test.
bool runFailingAt(std::int64_t n, const std::function<void()>& body, std::string& failure) {
    allocationsLeft = n;
    armed = true;
    bool completed = false;
    try {
        body();
        completed = true;
    } catch (const core::Error&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& error) {
        failure = std::string("foreign exception: ") + error.what();
    } catch (...) {
        failure = "unknown exception";
    }
    armed = false;
    return completed;
}

/// Fails the allocations of body at every place in turn; the last run completes.
void expectCleanAtEveryAllocation(const std::function<void()>& body) {
    // Once without failures, so that the process-wide registries (standard locations, loggers)
    // exist before any run: they live as long as the process and are no part of the runs.
    body();
    for (std::int64_t n = 0;; ++n) {
        std::string failure;
        const bool completed = runFailingAt(n, body, failure);
        ASSERT_EQ(failure, "") << "allocation " << n;
        if (completed) {
            ::testing::Test::RecordProperty("allocations", std::to_string(n));
            return;
        }
    }
}

std::string odsPackage() {
    const std::string content =
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
        R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0">)"
        R"(<office:automatic-styles><style:style style:name="ce1" style:family="table-cell">)"
        R"(<style:table-cell-properties fo:background-color="#ffcc00"/></style:style>)"
        R"(</office:automatic-styles><office:body><office:spreadsheet><table:table table:name="T">)"
        R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:style-name="ce1")"
        R"( table:number-columns-repeated="3"><text:p>a long enough text to leave the small buffer</text:p>)"
        R"(<text:p>second</text:p></table:table-cell><table:table-cell office:value-type="float")"
        R"( office:value="2.5"/></table:table-row></table:table></office:spreadsheet></office:body>)"
        R"(</office:document-content>)";
    return ZipBuilder()
        .add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", ZipMethod::Stored)
        .add("content.xml", content)
        .build();
}

std::string xlsxPackage() {
    return test::xlsxPackage(test::XlsxParts{
        .rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" s="1"><v>44000</v></c></row>)"
                R"(<row r="3"><c r="B3" t="inlineStr"><is><t>inline	text</t></is></c></row>)",
        .styles = test::stylesXml(
            R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
            R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFF0000"/></patternFill></fill></fills>)"
            R"(<cellXfs count="2"><xf numFmtId="0" fillId="0"/><xf numFmtId="14" fillId="1" applyFill="1"/></cellXfs>)"),
        .sharedStrings = test::sharedStringsXml(
            "<si><t>a shared text that is longer than the small buffer</t></si>")});
}

class AllocationFailureTest : public ::testing::Test {
protected:
    const test::TempDir folder_;
};

TEST_F(AllocationFailureTest, ReadingEndsCleanlyWhereverMemoryRunsOut) {
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"book.xlsx", xlsxPackage()},
        {"book.ods", odsPackage()},
        {"list.csv", "Nummer,Naam\r\n1,\"Smit, J.\"\r\n2,\"een\nregel\"\r\n"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const auto path = test::writeFile(folder_ / file.name, file.bytes);
        expectCleanAtEveryAllocation([&] { spreadsheet::Spreadsheet(path).readSync(); });
    }
}

TEST_F(AllocationFailureTest, TheJobEndsCleanlyWhereverMemoryRunsOut) {
    const std::filesystem::path input = std::filesystem::path(test::kTestDataDir) / "import/mixed";
    const auto output = folder_ / "multipress.tsv";
    expectCleanAtEveryAllocation([&] {
        std::ostringstream console;
        importer::Worker(input / "leveranciers.csv", input / "ibanbic.csv", output, console).run();
    });
    EXPECT_TRUE(std::filesystem::exists(output));
}

/// Standard error as a terminal or a file is: writing to it allocates nothing. Holds what was
/// written in a buffer set aside before the run.
class ErrorOutput : public std::streambuf {
public:
    ErrorOutput() : buffer_(std::size_t{1} << 16, '\0') {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    [[nodiscard]] std::string text() const { return {pbase(), pptr()}; }

private:
    std::string buffer_;
};

/// Runs a command with the allocations failing at every place in turn. Each run ends either
/// complete, with the output and messages of a run without failures, or with exit 1 and a
/// message of the system: never a shortened output reported as success, never a lost log
/// record, never the text of a raw exception.
void runAtEveryAllocation(const std::function<int(std::ostream&, std::ostream&)>& command) {
    std::ostringstream completeOut;
    ErrorOutput completeBuffer;
    std::ostream completeErr(&completeBuffer);
    ASSERT_EQ(command(completeOut, completeErr), 0) << completeBuffer.text();
    for (std::int64_t n = 0;; ++n) {
        std::ostringstream out;
        ErrorOutput buffer;
        std::ostream err(&buffer);
        allocationsLeft = n;
        armed = true;
        const int code = command(out, err);
        armed = false;
        if (code == 0) {
            ASSERT_EQ(out.str(), completeOut.str()) << "allocation " << n;
            ASSERT_EQ(buffer.text(), completeBuffer.text()) << "allocation " << n;
            ::testing::Test::RecordProperty("allocations", std::to_string(n));
            return;
        }
        ASSERT_EQ(code, 1) << "allocation " << n << ": " << buffer.text();
        EXPECT_EQ(buffer.text().find("bad_alloc"), std::string::npos) << "allocation " << n;
    }
}

void expectAMessageAtEveryAllocation(
    const std::function<int(std::ostream&, std::ostream&)>& command) {
    // The process's own standard error too, where a library that meets a failure it cannot
    // pass on might print it.
    std::FILE* const processErrors = std::tmpfile();
    ASSERT_NE(processErrors, nullptr);
    std::fflush(stderr);
    const int savedErrors = ::dup(STDERR_FILENO);
    ::dup2(::fileno(processErrors), STDERR_FILENO);
    struct Restore {
        int saved;
        ~Restore() {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
        }
    };
    {
        const Restore restore{savedErrors};
        runAtEveryAllocation(command);
    }
    std::rewind(processErrors);
    std::string printed;
    for (int c = std::fgetc(processErrors); c != EOF; c = std::fgetc(processErrors)) {
        printed += static_cast<char>(c);
    }
    std::fclose(processErrors);
    EXPECT_EQ(printed, "");
}

TEST_F(AllocationFailureTest, TheToolsEndInAMessageWhereverMemoryRunsOut) {
    const auto book = test::writeFile(folder_ / "book.xlsx", xlsxPackage());
    for (const char* format : {"tsv", "csv", "json"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> args{"sheet-dump", book.string(), "--format", format};
        expectAMessageAtEveryAllocation(
            [&](std::ostream& out, std::ostream& err) { return cli::SheetDump::run(args, out, err); });
    }
    const std::filesystem::path input = std::filesystem::path(test::kTestDataDir) / "import/mixed";
    const std::vector<std::string> args{
        "multipress-import", "--suppliers", (input / "leveranciers.csv").string(), "--accounts",
        (input / "ibanbic.csv").string(), "--output", (folder_ / "multipress.tsv").string(),
        "--verbose"};
    // Each run writes the file afresh, with the log records on standard error; the earlier
    // file goes without an allocation, as the allocations fail from the start of the run.
    const std::string output = (folder_ / "multipress.tsv").string();
    expectAMessageAtEveryAllocation([&](std::ostream& out, std::ostream& err) {
        ::unlink(output.c_str());
        return cli::ImportCommand::run(args, out, err);
    });
}

}  // namespace
}  // namespace zarnik
