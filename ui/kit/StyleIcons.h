#pragma once
// The small pictures of drawing styles that style combos show: a colour swatch, a line of a
// width or of a pen style, a patch of a brush style.

#include <QColor>
#include <QIcon>

// The drawing's pen styles that style lists offer (solid, dash, dot, dash-dot, dash-dot-dot).
inline constexpr int PenStyleIconCount = 5;

// A 24 x 14 swatch of the colour with a frame.
QIcon ColourSwatch(const QColor& colour);
// A 60 x 12 solid black line of the width.
QIcon LineWidthIcon(int width);
// A 60 x 12 thin black line of the drawing's pen style (0 to PenStyleIconCount - 1).
QIcon PenStyleIcon(int style);
// A 24 x 14 framed patch of the drawing's brush style in black (bsClear: the frame alone).
QIcon BrushStyleIcon(int style);
