#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"

#include <cstdint>
#include <limits>
#include <string>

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
    budget.release(30);
    EXPECT_TRUE(budget.fits(30));
    EXPECT_FALSE(budget.fits(31));
    budget.release(1000);
    EXPECT_EQ(budget.used(), 0U);
}

TEST(MemoryBudgetTest, ACountTimesASizeThatOverflowsIsRefused) {
    MemoryBudget budget(std::numeric_limits<std::uint64_t>::max());
    EXPECT_THROW(budget.charge(std::uint64_t{1} << 40, std::uint64_t{1} << 40, "cells"),
                 LimitError);
    EXPECT_EQ(budget.used(), 0U);
    budget.charge(3, 8, "cells");
    EXPECT_EQ(budget.used(), 24U);
}

TEST(MemoryBudgetTest, InflatedBytesHaveABoundOfTheirOwn) {
    MemoryBudget budget(10, 1000);
    budget.chargeInflated(1000, "part 'a.xml'");
    EXPECT_EQ(budget.used(), 0U);
    try {
        budget.chargeInflated(1, "part 'b.xml'");
        FAIL() << "inflating past the limit was allowed";
    } catch (const LimitError& error) {
        EXPECT_THAT(error.what(), StartsWith("reading part 'b.xml' needs more than the inflated "
                                             "limit of 1000 bytes"));
    }
    EXPECT_THROW(budget.chargeInflated(std::numeric_limits<std::uint64_t>::max(), "x"), LimitError);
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
        EXPECT_LT(std::string(error.what()).size(), 200U);
        EXPECT_THAT(error.what(), HasSubstr("not a size in bytes"));
    }
}

}  // namespace
}  // namespace zarnik::core
