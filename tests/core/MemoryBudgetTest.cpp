/*
 * Checks how bytes are charged against a limit before they are used. MemoryBudget keeps the
 * account and throws LimitError for a charge that does not fit, HeldCharge ties charges to a scope
 * and gives them back at its end unless they are kept, and parseByteSize reads a size from text.
 * Most cases sit right at a limit or at the edge of 64 bits, where a careless sum or product would
 * wrap.
 */
#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::core {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(MemoryBudgetTest, ChargesUpToTheLimitAndRefusesWithoutCharging) {
    MemoryBudget budget(100);
    budget.charge(60, "sheet 'A'");
    budget.charge(40, "sheet 'A'");
    EXPECT_EQ(budget.used(), 100U);
    EXPECT_EQ(budget.remaining(), 0U);
    try {
        budget.charge(1, "sheet 'B'");
        FAIL() << "a charge past the limit was taken";
    } catch (const LimitError& error) {
        EXPECT_STREQ(error.what(),
                     "reading sheet 'B' needs more than the memory limit of 100 bytes");
    }
    // A refused charge leaves the account as it was, and released bytes can be charged again.
    EXPECT_EQ(budget.used(), 100U);
    // 100 less 30 leaves 70 used, so exactly 30 more fit and 31 do not.
    budget.release(30);
    EXPECT_TRUE(budget.fits(30));
    EXPECT_FALSE(budget.fits(31));
    // Only 70 bytes are charged at this point. The release stops at zero, where a plain unsigned
    // subtraction would wrap to a huge amount.
    budget.release(1000);
    EXPECT_EQ(budget.used(), 0U);
    // The peak is the most charged at once; a refused charge is no part of it.
    budget.charge(10, "sheet 'C'");
    EXPECT_EQ(budget.peak(), 100U);
}

TEST(MemoryBudgetTest, ACountTimesASizeThatOverflowsIsRefused) {
    // With the largest possible limit, only the overflow itself can cause the refusal: 2^40 times
    // 2^40 is 2^80, which wraps to 0 in 64 bits and would pass as a free charge.
    MemoryBudget budget(std::numeric_limits<std::uint64_t>::max());
    EXPECT_THROW(budget.charge(std::uint64_t{1} << 40, std::uint64_t{1} << 40, "cells"),
                 LimitError);
    EXPECT_EQ(budget.used(), 0U);
    budget.charge(3, 8, "cells");
    EXPECT_EQ(budget.used(), 24U);
}

TEST(MemoryBudgetTest, InflatedBytesHaveABoundOfTheirOwn) {
    MemoryBudget budget(10, 1000);
    // 1000 inflated bytes pass although the memory limit is 10, and none of them appear in used().
    budget.chargeInflated(1000, "part 'a.xml'");
    EXPECT_EQ(budget.used(), 0U);
    try {
        budget.chargeInflated(1, "part 'b.xml'");
        FAIL() << "inflating past the limit was allowed";
    } catch (const LimitError& error) {
        EXPECT_THAT(error.what(), StartsWith("reading part 'b.xml' needs more than the inflated "
                                             "limit of 1000 bytes"));
    }
    // 1000 plus the largest 64-bit value wraps to 999, so comparing a plain sum with the limit
    // would let this through.
    EXPECT_THROW(budget.chargeInflated(std::numeric_limits<std::uint64_t>::max(), "x"), LimitError);
}

TEST(HeldChargeTest, HoldsWhatItChargesUntilItGoesOrHandsItOn) {
    MemoryBudget budget(1000);
    {
        HeldCharge held(&budget, "sheet 'A'");
        // Traced: 5 * 8 holds 40, holdAtLeast(50) adds 10, holdAtLeast(20) adds nothing, and
        // reserving five 8-byte items adds 40, which makes 90.
        held.charge(5, 8);
        held.holdAtLeast(50);  // only the rise above what is held
        held.holdAtLeast(20);
        std::vector<std::uint64_t> items;
        held.reserve(items, 5);  // capacity 0 -> 5
        EXPECT_GE(items.capacity(), 5U);
        EXPECT_EQ(held.held(), 90U);
        held.release(30);
        // 60 are still held, and only those go back. Returning more would free bytes that other
        // holders of the same budget have charged.
        held.release(1000);  // never more than it holds
        EXPECT_EQ(held.held(), 0U);
        held.charge(1, 40);
        // The move hands the 40 bytes over without charging them again, and they are released once
        // although both objects end here.
        HeldCharge moved(std::move(held));
        EXPECT_EQ(moved.held(), 40U);
        EXPECT_EQ(budget.used(), 40U);
    }
    EXPECT_EQ(budget.used(), 0U);

    // What is kept is handed on with what it paid for: the budget keeps it.
    {
        HeldCharge held(&budget, "sheet 'A'");
        held.charge(3, 10);
        held.keep();
    }
    EXPECT_EQ(budget.used(), 30U);

    // A refusal names the place and leaves the charge as it was.
    HeldCharge held(&budget, "sheet 'B'");
    // The 30 kept bytes are still charged, so this brings the budget to 930 and leaves room for
    // 70. Both attempts below ask for 100.
    held.charge(1, 900);
    EXPECT_THAT([&] { held.charge(2, 50); },
                ::testing::ThrowsMessage<LimitError>(::testing::StrEq(
                    "reading sheet 'B' needs more than the memory limit of 1000 bytes")));
    std::vector<char> buffer;
    EXPECT_THROW(held.reserve(buffer, 100), LimitError);
    // The charge is made before the memory is reserved, so a refusal leaves the vector
    // unallocated.
    EXPECT_EQ(buffer.capacity(), 0U);
    EXPECT_EQ(held.held(), 900U);
    EXPECT_EQ(budget.used(), 930U);
}

TEST(MemoryBudgetTest, ParsesSizesWithBinaryUnits) {
    const struct {
        const char* text;
        std::uint64_t bytes;
    } good[] = {{"1", 1},
                {"1048576", 1048576},
                {"512K", 512U << 10},
                {"64m", 64U << 20},
                {"2G", std::uint64_t{2} << 30},
                {"17179869183G", std::uint64_t{17179869183} << 30}};
    // 17179869183 is 2^34 - 1, the largest count of G that fits: times 2^30 it stays below 2^64.
    // One more gives exactly 2^64 and stands in the refused list below.
    for (const auto& c : good) {
        EXPECT_EQ(parseByteSize(c.text), c.bytes) << c.text;
    }
    for (const char* bad : {"", "K", "0", "0M", "-1", "1.5G", "1T", "1 G", "12KB", "17179869184G",
                            "99999999999999999999"}) {
        EXPECT_THROW((void)parseByteSize(bad), FormatError) << bad;
    }
    try {
        (void)parseByteSize(std::string(5000, '9') + "x");
    } catch (const FormatError& error) {
        // The message may quote only a part of the 5001 characters, so that hostile or broken
        // input cannot blow it up.
        EXPECT_LT(std::string(error.what()).size(), 200U);
        EXPECT_THAT(error.what(), HasSubstr("not a size in bytes"));
    }
}

}  // namespace
}  // namespace zarnik::core
