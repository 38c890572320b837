#pragma once
// The edits a user makes on a sheet of the program, made here without a window: a device
// inserted from a catalogue item, a cable drawn click by click with the cable tool, a test
// point put on a port. Each goes through the sheet's own operations, as the program's tools
// call them.

#include "Geometry.h"

#include <QString>
#include <optional>
#include <vector>

class TCavo;
class TCavoLibreria;
class TDispositivo;
class TDispositivoLibreria;
class TFoglio;
class TLibreria;
class TParamDispositivo;
class TPuntoContatto;
class TTestPoint;

// A device of the item (found in library) inserted as the device tool inserts one: the sheet
// makes it from the item with its symbol's top-left corner at (x, y) and its port circles, and
// takes it into its device list; then the settings (the parameter snapshot the insertion
// asked for on a scratch device, with the turns and mirror; none for a device without
// settings) are given to it, its orientation applied and, when the settings ask for labels on
// new devices, its label made. Raises EOndaError when the sheet makes no device (a frozen
// sheet) or the item's symbol makes no device symbol.
TDispositivo& InsertDevice(TFoglio& sheet, const TDispositivoLibreria& item, const TLibreria& library,
                           int32_t x, int32_t y, TParamDispositivo* settings);

// A cable of the item (found in library) drawn with the cable tool from one port's circle to
// the other's through the bends, one line a click: the first line makes the cable, each further
// one lengthens it from its end node; the last one ends on the port, and the cable's dialog
// (answered by the UI services) confirms it. Then the cable takes its length. The ports must
// be free and may be joined (TCavo::CanConnectTo). Raises EOndaError when the sheet refuses a
// line.
TCavo& DrawCable(TFoglio& sheet, const TCavoLibreria& item, const TLibreria& library, TPuntoContatto& from,
                 TPuntoContatto& to, double length, const std::vector<TPoint>& bends);

// A test point on the port, its text block's top-left corner at at (by default where the program
// puts a new one, NewTestPointParams), in the settings' test-point font.
TTestPoint& AddTestPoint(TPuntoContatto& port, const QString& name, std::optional<TPoint> at,
                         bool showValues);
