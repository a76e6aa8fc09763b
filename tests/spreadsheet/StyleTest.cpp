/*
 * Checks that styles print and compare by content, and that interning gives equal values one
 * shared object, also when several threads ask at once. Sharing is tested by comparing addresses,
 * because equal contents alone would not prove it.
 */
#include "zarnik/spreadsheet/Style.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>
#include <vector>

namespace zarnik::spreadsheet {
namespace {

TEST(StyleTest, PrintsAllFields) {
    EXPECT_EQ(defaultStyle().toString(),
              "Style(align=left, fontColor=FF000000, backgroundColor=FFFFFFFF, bold=false, "
              "italic=false)");
    EXPECT_EQ(Style(Style{"right", "FFFF0000", "FF00FF00", true, true}).toString(),
              "Style(align=right, fontColor=FFFF0000, backgroundColor=FF00FF00, bold=true, "
              "italic=true)");
}

TEST(StyleTest, InternsEqualValuesOnce) {
    const Style red{.fontColor = "FFFF0000"};
    const Style redFill{.backgroundColor = "FFFF0000"};

    EXPECT_EQ(&Style::intern(Style{}), &defaultStyle());
    EXPECT_EQ(&Style::intern(red), &Style::intern(Style{.fontColor = "FFFF0000"}));
    // The same colour text in another field must give another object, so a lookup that ignored the
    // field would fail here.
    EXPECT_NE(&Style::intern(red), &Style::intern(redFill));
    EXPECT_EQ(Style::intern(redFill), redFill);
}

TEST(StyleTest, EqualValuesHashEqually) {
    const std::hash<Style> hash;
    EXPECT_EQ(hash(Style{.bold = true}), hash(Style{.bold = true}));
    // Compares the values and not their hashes, since unequal values may share a hash.
    EXPECT_NE(Style{.bold = true}, Style{.italic = true});
}

TEST(StyleTest, InternsFromManyThreadsToOneInstance) {
    constexpr int threadCount = 4;
    std::array<const Style*, threadCount> found{};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&found, i] {
            for (int n = 0; n < 200; ++n) {
                // The last digit cycles through 0 to 9, so the threads compete for the same ten
                // values; n = 199 gives FF000009.
                const Style& style =
                    Style::intern(Style{.backgroundColor = "FF00000" + std::to_string(n % 10)});
                if (n == 199) {
                    // Each thread writes its own slot, and the joins come before the reads, so no
                    // lock is needed.
                    found[static_cast<std::size_t>(i)] = &style;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const Style* style : found) {
        EXPECT_EQ(style, found[0]);
        EXPECT_EQ(style->backgroundColor, "FF000009");
    }
}

}  // namespace
}  // namespace zarnik::spreadsheet
