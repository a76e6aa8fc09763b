#include "zarnik/spreadsheet/ReadCosts.h"

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

/// The bytes the allocator has handed out and not got back, small and mapped blocks alike.
std::uint64_t allocated() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/// The most that building count things with add took at once beyond what was allocated before,
/// measured after every one of them.
template <class Add>
std::uint64_t peakOf(std::size_t count, Add add) {
    const std::uint64_t before = allocated();
    std::uint64_t peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        add(i);
        const std::uint64_t now = allocated();
        peak = std::max(peak, now > before ? now - before : 0);
    }
    return peak;
}

/// Whether the allocator counts what it hands out (an instrumented build may replace it).
bool allocatorCounts() {
    const std::uint64_t before = allocated();
    std::vector<char> block(1 << 16);
    return allocated() > before && block.size() != 0;
}

// The charges of the read are at least what the objects they stand for allocate, measured with
// the allocator's own count as the decoders build them: rows grown cell by cell (widths just past
// a doubling are the worst), texts long enough to be allocated, a shared string list grown item
// by item.
TEST(ReadCostsTest, ChargesAtLeastWhatIsAllocated) {
    if (!allocatorCounts()) {
        GTEST_SKIP() << "the allocator does not count its blocks in this build";
    }
    const std::string text(100, 'x');
    for (const std::size_t width : {1U, 2U, 3U, 5U, 9U, 17U, 33U, 100U, 1000U}) {
        std::vector<ValueRow> rows(100);
        std::vector<CellStyleRow> styles(100);
        const std::uint64_t peak = peakOf(100 * width, [&](std::size_t i) {
            rows[i / width].push_back(CellValue(text));
            styles[i / width].push_back(nullptr);
        });
        EXPECT_LE(peak, 100 * width * (cost::kCellBytes + text.size())) << "width " << width;
    }
    {
        std::vector<ValueRow> rows;
        std::vector<CellStyleRow> styles;
        const std::uint64_t peak = peakOf(1025, [&](std::size_t) {
            rows.emplace_back();
            styles.emplace_back();
        });
        EXPECT_LE(peak, 1025 * cost::kRowBytes);
    }
    for (const std::size_t length : {0U, 16U, 24U, 40U}) {
        std::vector<std::string> list;
        const std::uint64_t peak =
            peakOf(1025, [&](std::size_t) { list.emplace_back(length, 'x'); });
        EXPECT_LE(peak, 1025 * (cost::kSharedStringBytes + length)) << "length " << length;
    }
    for (const std::size_t length : {0U, 16U, 24U, 40U}) {
        std::vector<std::string> fields;
        const std::uint64_t peak =
            peakOf(1025, [&](std::size_t) { fields.emplace_back(length, 'x'); });
        // A parsed row's field list is charged twice, for its growth.
        EXPECT_LE(peak, 1025 * (2 * cost::kFieldBytes + length)) << "length " << length;
    }
}

}  // namespace
}  // namespace zarnik::spreadsheet
