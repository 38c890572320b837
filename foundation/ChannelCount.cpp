#include "ChannelCount.h"

namespace {

struct TChannelPoint {
    int Channels;
    double Db;
};

// Channel counts rise strictly from point to point; counts between points are interpolated.
// clang-format off
constexpr TChannelPoint ChannelPoints[] = {
    {2, -2.0}, {3, 0.0},  {4, 1.5},  {5, 2.0},  {6, 3.0},   {7, 3.5},   {8, 4.0},   {9, 4.5},
    {10, 5.0}, {12, 5.5}, {15, 6.5}, {20, 8.0}, {30, 10.0}, {45, 11.0}, {54, 12.0},
};
// clang-format on
constexpr int PointCount = static_cast<int>(sizeof(ChannelPoints) / sizeof(ChannelPoints[0]));

static_assert(PointCount == 15);

// Every segment has a width, so the interpolation never divides by zero.
constexpr bool StrictlyRising() {
    for (int i = 1; i < PointCount; ++i)
        if (ChannelPoints[i].Channels <= ChannelPoints[i - 1].Channels) return false;
    return true;
}
static_assert(StrictlyRising());

} // namespace

double ChannelCountDb(int channelCount) {
    // The segment starts at the highest point at or below the count; below the first point the
    // first segment is used, and at or beyond the last point the last segment.
    int k = 0;
    for (int i = 0; i < PointCount; ++i)
        if (ChannelPoints[i].Channels <= channelCount) k = i;
    if (k == PointCount - 1) k = PointCount - 2;
    const TChannelPoint& a = ChannelPoints[k];
    const TChannelPoint& b = ChannelPoints[k + 1];
    // Evaluated in extended precision in this order, then rounded once to a double.
    const long double slope =
        (static_cast<long double>(b.Db) - a.Db) / (static_cast<long double>(b.Channels) - a.Channels);
    const long double value =
        static_cast<long double>(a.Db) + slope * (static_cast<long double>(channelCount) - a.Channels);
    return static_cast<double>(value);
}
