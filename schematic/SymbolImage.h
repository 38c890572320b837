#pragma once
// A device symbol drawn alone into an image, as a sheet draws it: for the previews of the forms
// and the icons of the library list, which show a symbol without a sheet of their own.

#include "Canvas.h"

#include <QImage>
#include <QSize>

class TMSImmagine;

// How large the image is: the symbol's own size in millimetres times Scale at the screen's
// resolution; with a Box, that picture scaled down (never up) to fit inside the box and centred
// on an image of the box's size.
struct TSymbolImageSize {
    double Scale = 1.0;
    QSize Box;
};

// The symbol turned by quarterTurns quarter turns anticlockwise (0 to 3), drawn on the
// background colour. A null image when the symbol cannot be drawn: a damaged symbol, or a
// picture larger than any symbol (4096 pixels a side).
QImage DeviceSymbolImage(TMSImmagine& symbol, int quarterTurns, const TSymbolImageSize& size,
                         TColor background = clWhite);
// The same from a symbol's record as a catalogue item stores it; a null image for a record that
// holds no symbol.
QImage DeviceSymbolImage(const QByteArray& symbolRecord, int quarterTurns, const TSymbolImageSize& size,
                         TColor background = clWhite);
