// Delimited files made to hurt the reader: very long lines, very many lines and a quote that never
// closes. Each is read through the spreadsheet reader in a child process with bounded memory and
// must succeed or end in the parser's own error; it must never be slower than linear (a quadratic
// re-scan of ten million lines would not finish), recurse, or take unbounded memory.
#include "BoundedChild.h"
#include "TempDir.h"

#include "zarnik/spreadsheet/Spreadsheet.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

/// Writes the file piece by piece, so that the test process itself never holds it whole.
void writeRepeated(const std::filesystem::path& file, const std::string& head,
                   const std::string& piece, std::size_t count, const std::string& tail) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(head.data(), 1, head.size(), out);
    for (std::size_t i = 0; i < count; ++i) {
        std::fwrite(piece.data(), 1, piece.size(), out);
    }
    std::fwrite(tail.data(), 1, tail.size(), out);
    ASSERT_EQ(std::fclose(out), 0);
}

/// The sheets as "name rowsxcolumns, longest cell N" lines.
std::string readShape(const std::filesystem::path& file) {
    Spreadsheet spreadsheet(file);
    spreadsheet.readSync();
    std::string shape;
    for (const std::string& name : spreadsheet.getSheets()) {
        const auto& data = spreadsheet.getSheet(name).toRows();
        std::size_t longest = 0;
        for (const auto& row : data) {
            for (const auto& cell : row) {
                longest = std::max(longest, cell.size());
            }
        }
        shape += name + " " + std::to_string(data.size()) + "x" +
                 std::to_string(data.empty() ? 0 : data.front().size()) + ", longest cell " +
                 std::to_string(longest) + "\n";
    }
    return shape;
}

struct DelimitedCase {
    const char* name;
    const char* fileName;
    std::function<void(const std::filesystem::path&)> write;
    const char* result;
    const char* expected;
};

void PrintTo(const DelimitedCase& row, std::ostream* out) { *out << row.name; }

// clang-format off
const DelimitedCase kCases[] = {
    // One line of 100 MiB: 102400 fields of 1 KiB, and one field of 100 MiB that no dialect splits
    {"LineOf100MiBInFields", "fields.csv",
     [](const auto& file) { writeRepeated(file, std::string(1023, 'a'), "," + std::string(1023, 'b'), 100 * 1024 - 1, "\n"); },
     "ok", "Sheet1 1x102400, longest cell 1023\n"},
    {"LineOf100MiBInOneField", "field.csv",
     [](const auto& file) { writeRepeated(file, "", std::string(kMiB, 'a'), 100, "\n"); },
     "ok", "Sheet1 1x1, longest cell 104857600\n"},
    {"QuotedFieldOf100MiB", "quoted.csv",
     [](const auto& file) { writeRepeated(file, "\"", std::string(kMiB, 'q'), 100, "\",x\n"); },
     "ok", "Sheet1 1x2, longest cell 104857600\n"},
    // Ten million empty lines
    {"TenMillionEmptyLines", "empty.csv",
     [](const auto& file) { writeRepeated(file, "", "\n", 10'000'000, ""); },
     "ok", "Sheet1 10000000x0, longest cell 0\n"},
    // A quote that opens on the first line and never closes: the multi-line dialect carries the
    // row over every later line, and must do so without re-reading what it has read
    {"QuoteLeftOpenOverAMillionLines", "open.csv",
     [](const auto& file) { writeRepeated(file, "a,\"b\n", "text, more text\n", 1'000'000, ""); },
     "FormatError", "incomplete or invalid last row (line 1)"},
};
// clang-format on

class HostileDelimitedTest : public ::testing::TestWithParam<DelimitedCase> {};

TEST_P(HostileDelimitedTest, ReadsOrFailsClearlyInBoundedMemory) {
    const DelimitedCase& row = GetParam();
    const test::TempDir folder;
    const auto file = folder / row.fileName;
    row.write(file);

    const test::ChildOutcome outcome = test::runBounded([&] { return readShape(file); });

    EXPECT_EQ(outcome.result, row.result) << outcome.message;
    // A reading error names the file it came from.
    EXPECT_EQ(outcome.message, std::string_view(row.result) == "ok"
                                   ? std::string(row.expected)
                                   : file.string() + ": " + row.expected);
    EXPECT_LT(outcome.peakBytes, test::kPeakMemoryBound);
    test::recordOutcome(outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileDelimitedTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zarnik::spreadsheet
