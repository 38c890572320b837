#include "SearchIcons.h"

void TrpTextSearchIcon::DrawGlyph(TrpIconCanvas& canvas, QColor color, int dx) const {
    const bool enabled = dx == 0;
    using namespace rpIconColors;
    // The lens: a rim, a pale glass with a highlight.
    canvas.FillEllipse(enabled ? color : Grey, 1 + dx, 1, 10 + dx, 10);
    canvas.FillEllipse(enabled ? White : Silver, 3 + dx, 3, 8 + dx, 8);
    canvas.FillBox(enabled ? Silver : Yellow, 4 + dx, 4, 5 + dx, 5);
    // The handle, three pixels wide, down to the right.
    for (int i = 0; i < 5; ++i) {
        canvas.FillBox(enabled ? color : Grey, 9 + i + dx, 9 + i, 10 + i + dx, 10 + i);
        canvas.Pixel(enabled ? ButtonFace() : Silver, 11 + i + dx, 9 + i);
    }
}
