#pragma once
// Paints what a draw box's panel shows, in panel coordinates: the two rulers, the button bar
// with its five zoom buttons, the surface (the off-screen bitmap with the XOR overlay laid
// over it), the corner square and, on request, plain scroll bars. The window host paints with
// it (its real scroll bars cover the plain ones); a picture of the whole view can be made with
// it without any window.

#include "DrawBox.h"

#include <QImage>
#include <QPainter>
#include <QRect>

// Paints the part of the panel inside dirty (an empty rect: all of it).
void PaintPanel(QPainter& painter, TPCDrawBox& box, const QRect& dirty, bool drawScrollBars);

// The whole panel as an image of its client size, scroll bars included; the surface is
// painted first when it never was.
QImage RenderPanel(TPCDrawBox& box);
