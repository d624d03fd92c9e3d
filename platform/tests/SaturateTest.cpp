// qv::SaturateCast: values beyond the target's range stop at its ends, fractions truncate towards
// zero, NaN is 0, and what fits passes unchanged, for floating and integer sources alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/Saturate.h"

namespace {

// Feeds SaturateCast values at, just inside and well beyond the ends of each target type. The
// first test walks a table of doubles, the others state one expectation per edge. Nothing is
// shared between the tests but the two constants below, so they run in any order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SaturateCast, FloatingToInt32)
{
    struct Case
    {
        double in;
        int32_t out;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483646.9, 2147483646},
        {2147483647.0, INT32_MAX},
        {2147483647.5, INT32_MAX},
        {1e300, INT32_MAX},
        {kInf, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {-kInf, INT32_MIN},
        {kNaN, 0},
    };
    // The printed input names the failing row. The NaN row works because the integer results are
    // compared, not the NaN, which never equals itself.
    for (const Case& c : cases)
        EXPECT_EQ(qv::SaturateCast<int32_t>(c.in), c.out) << c.in;
    EXPECT_EQ(qv::SaturateCast<int32_t>(3e9f), INT32_MAX) << "a float source";
    EXPECT_EQ(qv::SaturateCast<int32_t>(-3e9f), INT32_MIN);
}

TEST(SaturateCast, FloatingToUnsignedStopsAtZero)
{
    EXPECT_EQ(qv::SaturateCast<uint32_t>(-1.0), 0u);
    // Reaches zero by truncation, where -1.0 above has to be stopped at the lower end.
    EXPECT_EQ(qv::SaturateCast<uint32_t>(-0.5), 0u);
    EXPECT_EQ(qv::SaturateCast<uint32_t>(kNaN), 0u);
    EXPECT_EQ(qv::SaturateCast<uint32_t>(0.99), 0u);
    // A double holds this value exactly, so truncation gives one below the maximum and shows the
    // range does not stop early.
    EXPECT_EQ(qv::SaturateCast<uint32_t>(4294967294.5), 4294967294u);
    EXPECT_EQ(qv::SaturateCast<uint32_t>(4294967295.0), UINT32_MAX);
    EXPECT_EQ(qv::SaturateCast<uint32_t>(1e12), UINT32_MAX);
    // 2^63 - 1 rounds up to 2^63 as a double: everything below converts, everything from it stops.
    EXPECT_EQ(qv::SaturateCast<int64_t>(9.3e18), INT64_MAX);
    EXPECT_EQ(qv::SaturateCast<int64_t>(-9.3e18), INT64_MIN);
    EXPECT_EQ(qv::SaturateCast<uint64_t>(2e19), UINT64_MAX);
}

TEST(SaturateCast, IntegerToIntegerAcrossSignedness)
{
    EXPECT_EQ(qv::SaturateCast<int32_t>(int64_t(1) << 40), INT32_MAX);
    EXPECT_EQ(qv::SaturateCast<int32_t>(-(int64_t(1) << 40)), INT32_MIN);
    EXPECT_EQ(qv::SaturateCast<int32_t>(int64_t(-5)), -5);
    // 0x80000000 is 2147483648, one past INT32_MAX; a plain cast would give INT32_MIN.
    EXPECT_EQ(qv::SaturateCast<int32_t>(uint32_t(0x80000000u)), INT32_MAX);
    EXPECT_EQ(qv::SaturateCast<int32_t>(UINT64_MAX), INT32_MAX);
    EXPECT_EQ(qv::SaturateCast<uint32_t>(-1), 0u);
    // A plain cast would wrap to 70000 - 65536 = 4464.
    EXPECT_EQ(qv::SaturateCast<uint16_t>(70000), 65535);
    EXPECT_EQ(qv::SaturateCast<int64_t>(UINT64_MAX), INT64_MAX);
    // Evaluated while compiling, so the cast must stay constexpr.
    static_assert(qv::SaturateCast<int8_t>(300) == 127);
}

TEST(SaturateCast, DoubleToFloatHoldsAtTheLargestFinite)
{
    EXPECT_EQ(qv::SaturateCast<float>(1e300), std::numeric_limits<float>::max());
    EXPECT_EQ(qv::SaturateCast<float>(-1e300), -std::numeric_limits<float>::max());
    // A float could hold NaN, yet the result is still 0.
    EXPECT_EQ(qv::SaturateCast<float>(kNaN), 0.0f);
    EXPECT_EQ(qv::SaturateCast<float>(1.5), 1.5f);
}

} // namespace
