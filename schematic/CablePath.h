#pragma once
// A cable's drawn path rebuilt from the path elements of its record: port circles found by
// the sheet, new nodes and segments made from the stored points, each end of a segment bound
// to its neighbour in the path. The other way, from the figures to the elements, is the
// cable's own writer (TCavo::SaveToStream).

#include "PercorsoCavo.h"

#include <functional>
#include <memory>
#include <vector>

class TCavo;
class TPCDrawing;
class TPortFigure;

// The port circle that a port element of the path (at elementIndex) names, found by the sheet
// (by the device's index or UID and the port's place on the device); nullptr when the sheet
// has no such port. It may raise the sheet's own failure.
using TPathPortResolver = std::function<TPortFigure*(int elementIndex, const TParamPuntoContatto& element)>;

// Builds cable.Path from the elements on the drawing. The elements must alternate a port or
// node, a segment, a port or node, ..., at least three of them, and each port must be free (no
// line joined) and appear once; otherwise EStreamError. A port the resolver does not find
// raises EOndaError with message 112. All checks come before the drawing is touched: a refused
// path adds nothing.
//
// Each node element becomes a new node (layer 2), each segment element a new segment (layer 0)
// in the cable's line style; both are appended to the drawing's figure list and belong to the
// cable, and so do the port circles. A segment's start is bound to the figure before it and
// its end to the one after it; a segment whose stored start is not the figure before it was
// drawn the other way and is bound the other way round, so that the path is written back as
// it was read. Each segment's points then go onto the centres of its two figures.
//
// The figures take new UIDs; TCavo::ApplyStoredUIDs gives them the stored ones. cable.Path must
// be empty (EOndaError otherwise).
void BuildCablePath(const std::vector<std::unique_ptr<TParamCavo>>& elements, TCavo& cable,
                    TPCDrawing& drawing, const TPathPortResolver& portFor);
