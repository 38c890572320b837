#include "ChannelCount.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ChannelCountDb, TablePointsInterpolationAndExtensions) {
    struct TCase {
        int Channels;
        double Db;
    };
    const TCase cases[] = {
        // Tabulated counts give their own value.
        {2, -2.0},
        {3, 0.0},
        {4, 1.5},
        {5, 2.0},
        {6, 3.0},
        {7, 3.5},
        {8, 4.0},
        {9, 4.5},
        {10, 5.0},
        {12, 5.5},
        {15, 6.5},
        {20, 8.0},
        {30, 10.0},
        {45, 11.0},
        {54, 12.0},
        // Between points: linear.
        {11, 5.25},
        {13, 5.5 + 1.0 / 3.0},
        {14, 5.5 + 2.0 / 3.0},
        {17, 6.5 + 0.6},
        {25, 9.0},
        {40, 10.0 + 10.0 / 15.0},
        {50, 11.0 + 5.0 / 9.0},
        // Below 2 channels the first segment goes on: 2n - 6.
        {1, -4.0},
        {0, -6.0},
        {-1, -8.0},
        {INT_MIN, 2.0 * INT_MIN - 6.0},
        // Above 54 channels the last segment goes on with 1/9 dB a channel.
        {63, 13.0},
        {72, 14.0},
        {55, 12.0 + 1.0 / 9.0},
        {INT_MAX, 12.0 + (INT_MAX - 54.0) / 9.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ChannelCountDb(c.Channels), c.Db) << c.Channels << " channels";
}

TEST(ChannelCountDb, TabulatedValuesAreExact) {
    const int counts[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 20, 30, 45, 54};
    const double values[] = {-2.0, 0.0, 1.5, 2.0, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5, 6.5, 8.0, 10.0, 11.0, 12.0};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(ChannelCountDb(counts[i]), values[i]) << counts[i];
}

TEST(ChannelCountDb, RisesWithTheChannelCount) {
    // Continuous and strictly rising: a wrong segment choice shows as a step or a fall.
    for (int n = -10; n < 300; ++n) {
        const double here = ChannelCountDb(n);
        const double next = ChannelCountDb(n + 1);
        EXPECT_GT(next, here) << n;
        EXPECT_LE(next - here, 2.0 + 1e-12) << n;
    }
}

} // namespace
