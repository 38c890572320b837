#pragma once
// A figure's pen and brush: the five style values every figure has (colours $00BBGGRR, styles
// the stored ordinals), taken as one value where a figure is drawn in another pen and brush
// than its own.

#include <cstdint>

struct TPenBrush {
    int32_t PenWidth = 1;
    uint32_t PenColor = 0;
    int32_t PenStyle = 0;
    uint32_t BrushColor = 0;
    int32_t BrushStyle = 0;
    friend bool operator==(const TPenBrush&, const TPenBrush&) = default;
};
