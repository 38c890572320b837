#pragma once
// Device symbols drawn with figures, for the catalogue items that the tool builds and for the
// demonstration sheet.
//
// A symbol is a frame filled in the colour of the device's family, a glyph that tells what
// the device does (a triangle for an amplifier, a fan of lines for a splitter, an antenna for
// a terrestrial source, a dish for a satellite one, a crossbar for a multiswitch, ...) and a
// wire from every port on the frame's edge to the glyph. The result is the symbol image of a
// catalogue item: a device-symbol block whose extent is exactly the frame, (0, 0) to
// (width, height), so that the port circles placed at the symbol's corner plus the ports'
// offsets sit on its edges. Glyphs that show a direction turn with the signal: it enters at
// the first input (or leaves at the first output) and crosses the symbol.

#include "ImmagineSimbolo.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TJCad;
class TPCDrawing;

// A port as the symbol shows it: its offset from the symbol's top-left corner (on an edge, not
// at a corner), its kind (TContactPointKind) and, for an input, its InputFlag (a mix-in input,
// joined after the amplification) or, for an amplifier output, its OutputFlag (a pass-through
// output, fed before it).
struct TSymbolPort {
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t Kind = 0;
    bool Flag = false;
};

// The glyphs by name.
const QStringList& SymbolGlyphs();

// The smallest side of a symbol and the step every size and port offset keeps.
constexpr int32_t SymbolMinimumSide = 40;
constexpr int32_t SymbolGrid = 10;

// The symbol of width x height with the glyph and the ports' wires, its rectangle (0, 0,
// width, height); the frame takes the glyph family's colour unless fill ($00BBGGRR) is given.
// The figures are made on the drawing's base layer and not added to it. Raises EOndaError for
// an unknown glyph, a side below the minimum or off the grid, or a port off the frame's edges
// or at a corner.
std::unique_ptr<TMSImmagine> MakeSymbolImage(TPCDrawing& drawing, int32_t width, int32_t height,
                                             const QString& glyph, const std::vector<TSymbolPort>& ports,
                                             std::optional<uint32_t> fill = std::nullopt);

// The whole page of a sheet drawing as its view paints it at the scale (percent), with a margin
// of 80 pixels: how the demonstration sheet and the catalogue's symbol test show their sheets.
QImage RenderSheetPage(TJCad& sheet, int32_t scale);
