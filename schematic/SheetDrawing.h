#pragma once
// The sheet's drawing as the sheet asks for it: TJCad is the sheet drawing (JCad.h); this file
// adds the factory that makes one per sheet and the two small interfaces through which the
// drawing reaches the sheet's free figures.

#include "FoglioDrawing.h"

#include <QString>
#include <memory>

class TFoglio;
class TStatusPanel;

// A free figure of a sheet (a picture, line, circle, rectangle, ellipse or multi-line drawing
// text) that can be made a background figure.
class TSheetFreeFigure {
public:
    virtual ~TSheetFreeFigure() = default;
    virtual bool IsBackground() const = 0;
    // Sets the background flag and moves the figure to layer 6 "Sfondo".
    virtual void MakeBackground() = 0;
};

// Makes each sheet's TJCad: without a parent object (the sheet owns it), hidden, the vertical
// origin at the top, grid and ruler hidden; panel 1 shows the y position, panel 2 the x
// position. A host window that shows the drawings docks the one that is shown.
class TSheetCadFactory : public TSheetDrawingFactory {
public:
    std::unique_ptr<TSheetDrawing> CreateSheetDrawing(TFoglio& sheet, TStatusPanel* panel1,
                                                      TStatusPanel* panel2) override;
};
