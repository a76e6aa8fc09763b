#include "zarnik/core/TextRows.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::core {
namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(TextRowsTest, HoldsRowsOfAnyLengthAsTheyWereGiven) {
    TextRows rows;
    rows.add(std::vector<std::string>{"20045", "", "Inkt BV"});
    rows.add(std::vector<std::string_view>{});
    rows.add(std::vector<std::string>{std::string(300, 'x'), "é"});
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_THAT(rows[0], ElementsAre("20045", "", "Inkt BV"));
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(rows[2][0].size(), 300U);
    EXPECT_EQ(rows[2][1], "é");
    EXPECT_EQ(rows.strings(), (std::vector<std::vector<std::string>>{
                                  {"20045", "", "Inkt BV"}, {}, {std::string(300, 'x'), "é"}}));
    EXPECT_EQ(rows, TextRows(rows.strings()));
    // A copy stands alone; what is moved away leaves no rows behind.
    TextRows copy = rows;
    TextRows moved = std::move(rows);
    EXPECT_EQ(copy, moved);
    EXPECT_EQ(rows.size(), 0U);  // NOLINT(bugprone-use-after-move): the state after a move
    rows.add(std::vector<std::string>{"again"});
    EXPECT_THAT(rows[0], ElementsAre("again"));
    EXPECT_EQ(moved, copy);
    moved = std::move(rows);
    EXPECT_THAT(moved[0], ElementsAre("again"));
}

TEST(TextRowsTest, ChargesWhatItHoldsBeforeItGrowsAndGivesItBack) {
    constexpr std::uint64_t kLimit = std::uint64_t{2} << 20;
    MemoryBudget budget(kLimit);
    {
        TextRows rows(&budget, "the lines to write");
        rows.add(std::vector<std::string>{"a", "bc"});
        const std::uint64_t held = budget.used();
        EXPECT_GE(held, 3U + 2 * sizeof(std::uint32_t));
        EXPECT_EQ(rows.heldBytes(), held);
        // The text goes into blocks of 4 KiB and more, or of a row's text where that is more.
        EXPECT_LT(held, kLimit);
        rows.add(std::vector<std::string>{std::string(1000, 'y')});
        EXPECT_LT(budget.used(), held + 1000);  // in the block it has
        const std::uint64_t second = budget.used();
        EXPECT_THAT([&] { rows.add(std::vector<std::string>{std::string(kLimit, 'x')}); },
                    ThrowsMessage<LimitError>(StrEq(
                        "reading the lines to write needs more than the memory limit of 2097152 bytes")));
        // A refused row leaves the rows and the charge as they were.
        EXPECT_EQ(rows.size(), 2U);
        EXPECT_EQ(budget.used(), second);
    }
    EXPECT_EQ(budget.used(), 0U);
}

}  // namespace
}  // namespace zarnik::core
