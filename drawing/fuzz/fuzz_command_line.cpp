// Arbitrary bytes as command lines, one a line (at most 32): each runs on a drawing, makes at
// most one figure (POLYLINE and POLYGON too: one polyline), and keeps the last point within
// the drawing's coordinate range; a line refused as nonvalid makes nothing and leaves the last
// point. What the lines made is saved and read back, or the save is refused (a turn can carry
// a figure beyond the range) with nothing written. Messages go to scripted UI services. No
// crash, hang or huge allocation.

#include "Drawing.h"
#include "DrawingFuzz.h"
#include "OndaError.h"
#include "UIServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TScriptedUIServices messages;
    SetUIServices(&messages);
    TPCDrawing* drawing = &HeadlessDrawing();
    drawing->RealMode = false;
    drawing->LastCommandPoint = TPoint{};
    const QStringList lines =
        QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size() && i < 32; ++i) {
        const int before = drawing->FigureCount();
        const TPoint last = drawing->LastCommandPoint;
        drawing->ExecuteCommand(lines[i]);
        if (drawing->FigureCount() > before + 1) std::abort();
        for (const TUIRequest& request : messages.Requests())
            if (request.Text == QLatin1String("Nonvalid parameter entered") &&
                (drawing->FigureCount() != before || !(drawing->LastCommandPoint == last)))
                std::abort();
        const TPoint p = drawing->LastCommandPoint;
        if (p.X < -MaxCoordinate || p.X > MaxCoordinate || p.Y < -MaxCoordinate || p.Y > MaxCoordinate)
            std::abort();
        messages.Clear();
    }
    TMemoryStream file;
    try {
        drawing->SaveToStream(file);
    } catch (const EOndaError&) {
        if (file.Size() != 0) std::abort();
        file.Clear();
    }
    if (file.Size() != 0) {
        TPCDrawing back;
        back.SetPaintDeferred(true);
        file.SetPosition(0);
        back.LoadFromStream(file);
        if (back.FigureCount() != drawing->FigureCount()) std::abort();
    }
    drawing->Clear(0);
    drawing->SetMapScale(50);
    return 0;
}
