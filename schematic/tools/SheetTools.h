#pragma once
// The tools of one sheet drawing, one of each, made with the drawing; the drawing's current
// tool is one of them.

#include "AreaZoomTool.h"
#include "CableTool.h"
#include "CalculationTool.h"
#include "DeviceTool.h"
#include "FreeFigureTool.h"
#include "PanTool.h"
#include "SchematicLinks.h"
#include "SelectionTool.h"

class TSheetTools {
public:
    explicit TSheetTools(TSheetToolContext& context)
        : Selection(context), Calculation(context), Pan(context, Selection), AreaZoom(context),
          Device(context), Cable(context), Free(context) {}

    // The tool of a working mode; the selection's for the list view, which has none.
    TSheetTool& OfMode(TSheetWorkMode mode);

    TSelectionTool Selection;
    TCalculationTool Calculation;
    TPanTool Pan;
    TAreaZoomTool AreaZoom;
    TDeviceTool Device;
    TCableTool Cable;
    TFreeFigureTool Free;
};
