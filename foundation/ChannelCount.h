#pragma once
// The correction in dB that the intermodulation of an amplifier stage receives for the number
// of channels the stage carries: a fixed table of fifteen points (2 channels -2 dB ... 54
// channels 12 dB) read piecewise-linearly. Below 2 channels the first segment and above 54
// channels the last segment are extended; there is no clamp at either end.

// The dB correction for channelCount channels.
double ChannelCountDb(int channelCount);
