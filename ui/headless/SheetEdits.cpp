/*
 * Puts devices, cables and test points on a sheet by calling the sheet's own operations, and
 * raises EOndaError where one of them gives nothing back. Devices come first, since a cable needs
 * the port contacts of two of them, each with a figure on the drawing. A failure undoes nothing
 * here: a device already added or legs already made are left as they are when the exception
 * leaves.
 */
#include "SheetEdits.h"

#include "Cavi.h"
#include "Dispositivi.h"
#include "Figure.h"
#include "Foglio.h"
#include "Impostazioni.h"
#include "OndaError.h"
#include "SchematicLinks.h"
#include "TestPoint.h"
#include "Utils.h"

TDispositivo& InsertDevice(TFoglio& sheet, const TDispositivoLibreria& item, const TLibreria& library,
                           int32_t x, int32_t y, TParamDispositivo* settings) {
    std::unique_ptr<TDispositivo> made = sheet.CreateDeviceFromItem(item, &library, x, y);
    if (!made) throw EOndaError(QStringLiteral("the sheet %1 takes no device").arg(sheet.Name));
    // The sheet's list takes ownership here; made must not be used after the move, so the rest
    // works on the reference the list returns.
    TDispositivo& device = sheet.Devices().Add(std::move(made));
    if (!device.SymbolFigure)
        throw EOndaError(QStringLiteral("the symbol of %1 is not a device symbol").arg(device.Code));
    // The settings bring the turns and the mirror, so they must be in place before the orientation
    // is applied.
    if (settings) device.SetParams(*settings);
    device.ApplyOrientation();
    if (Impostazioni && Impostazioni->InsertLabelDevice && sheet.Drawing())
        device.CreateLabel(Impostazioni->FontLabelDispositivi, slText, *sheet.Drawing());
    return device;
}

TCavo& DrawCable(TFoglio& sheet, const TCavoLibreria& item, const TLibreria& library, TPuntoContatto& from,
                 TPuntoContatto& to, double length, const std::vector<TPoint>& bends) {
    TSheetDrawing* drawing = sheet.SheetDrawing();
    if (!drawing || !from.Figure || !to.Figure)
        throw EOndaError(QStringLiteral("a port to join has no circle on the sheet's drawing"));
    TFigure* start = &from.Figure->Figure();
    TCavo* cable = nullptr;
    // One leg more than there are bends: two bends give port to bend 0, bend 0 to bend 1, bend 1
    // to port; no bends give a single leg from port to port.
    for (size_t leg = 0; leg <= bends.size(); ++leg) {
        const bool last = leg == bends.size();
        // The line of one click: from the junction it starts on to the next bend, open there, or
        // to the far port's circle.
        TFigure* end = last ? &to.Figure->Figure() : nullptr;
        const TPoint a = start->GetPoint(1);
        const TPoint b = last ? end->GetPoint(1) : bends[leg];
        TSegmentFigure* drawn = drawing->NewCableSegment(a, b);
        drawn->JoinStartTo(start);
        if (end) drawn->JoinEndTo(end);
        TSegmentFigure* made = nullptr;
        try {
            made = leg == 0 ? sheet.CreateCableWithItem(item, &library, *drawn, a, b)
                            : sheet.ExtendCableWithSegment(1, a, b, *drawn);
        } catch (...) {
            // The drawn line is only a guide for the sheet, which returns a segment of its own; it
            // has to go on failure as well as on success, or it would be left on the drawing.
            drawn->RemoveAndFree();
            throw;
        }
        drawn->RemoveAndFree();
        if (!made || !made->Cable())
            throw EOndaError(QStringLiteral("the sheet refuses the cable's line %1").arg(leg + 1));
        cable = made->Cable();
        // The next leg starts from the last element of the cable's path, the end just reached.
        start = last ? nullptr : cable->Path.back();
    }
    // Set after the last leg, so nothing done while drawing can replace the given length.
    cable->Length = length;
    return *cable;
}

TTestPoint& AddTestPoint(TPuntoContatto& port, const QString& name, std::optional<TPoint> at,
                         bool showValues) {
    return TTestPoint::Create(port, NewTestPointParams(port, name, showValues, at));
}
