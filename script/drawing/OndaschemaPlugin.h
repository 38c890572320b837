#ifndef ONDASCHEMA_PLUGIN_H
#define ONDASCHEMA_PLUGIN_H
/* The functions the program exports to its plug-ins, which drive the drawing the host has
 * attached for the run. C calling convention. Texts are zero-terminated UTF-8; flags are int32
 * values of which the low byte counts (0 false); colours are $00BBGGRR; figures are int32
 * handles. Streams are byte buffers: data and size to read, buffer and capacity to write (the
 * size needed is returned). Lists are an int32 buffer and its capacity (the count is returned,
 * at most capacity entries are written). A device context is a 32-bit ARGB pixel buffer: its
 * address, width, height and bytes per line.
 *
 * Every function returns an int32: a getter its value, a figure maker the figure's handle, a
 * list or stream its count or size, anything else 1. With no drawing attached, off the main
 * thread, or on a bad argument (an unknown handle, a null or non-UTF-8 text, a count out of
 * range, a layer number outside the layers) a function changes nothing and returns 0; a failing
 * operation shows its message and returns 0. So does a value the drawing refuses as its command
 * line refuses it, with the command line's message "Nonvalid parameter entered": a figure, a
 * move or an array beyond the drawing's coordinate range (26.8 km either way of the origin,
 * 268435456 drawing units), a negative radius, a page size outside 1 to 268435456. A call the
 * drawing ignores returns 0 too: pcSetScale outside 1 to 3000, pcSetActiveLayer outside the
 * layers, a command line pcExecuteCommand refuses or does not know, a toolbar command the
 * drawing does not know. pcUndo, pcRedo and pcPrintPreview always return 0: the drawing's undo
 * and redo replay nothing and it has no print preview.
 *
 * A plug-in is a shared library exporting OndaschemaPluginRun, which the host calls once on its
 * main thread with the drawing attached; its result is the plug-in's. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The entry every plug-in exports. */
int OndaschemaPluginRun(void);

/* The most points pcvbPolyLine takes. */
#define ONDA_VB_POLYLINE_POINTS 1025

int32_t pcHideGrids(void);
int32_t pcShowGrids(void);
int32_t pcIsGrids(void);
int32_t pcHideRulers(void);
int32_t pcShowRulers(void);
int32_t pcIsRulers(void);
int32_t pcHidePanel(void);
int32_t pcShowPanel(void);
int32_t pcIsPanel(void);
int32_t pcHideGuides(void);
int32_t pcShowGuides(void);
int32_t pcIsGuides(void);
int32_t pcSetScale(int32_t percent);
int32_t pcGetScale(void);
int32_t pcSetBgColor(int32_t colour);
int32_t pcGetBgColor(void);
int32_t pcSetGridColor(int32_t colour);
int32_t pcGetGridColor(void);
int32_t pcGetGridStep(void);
int32_t pcSetGridStep(int32_t step);
int32_t pcGetWWidth(void);
int32_t pcSetWWidth(int32_t width);
int32_t pcGetWHeight(void);
int32_t pcSetWHeight(int32_t height);
int32_t pcGetActiveLayer(void);
int32_t pcSetActiveLayer(int32_t layer);
int32_t pcSetPageLayout(int32_t layout);
int32_t pcGetPageLayout(void);
int32_t pcSetPageOrient(int32_t orientation);
int32_t pcGetPageOrient(void);
int32_t pcSetGuideTrace(int32_t trace);
int32_t pcGetGuideTrace(void);
int32_t pcSelectAll(int32_t layer);
int32_t pcDeSelectAll(int32_t layer);
int32_t pcNewLayer(const char* name);
int32_t pcDeleteLayer(const char* name);
int32_t pcDeleteLayerWithNbr(int32_t layer);
int32_t pcDeleteAllUserLayers(void);
int32_t pcShowLayer(int32_t layer);
int32_t pcHideLayer(int32_t layer);
int32_t pcShowAllLayers(void);
int32_t pcHideAllLayers(void);
int32_t pcExHideLayer(int32_t layer);
int32_t pcFlueLayer(int32_t layer);
int32_t pcExFlueLayer(int32_t layer);
int32_t pcMergeAllLayers(void);
int32_t pcMergeVisibleLayers(void);
int32_t pcRefresh(void);
int32_t pcRefreshSelection(void);
int32_t pcDraw(void);
int32_t pcDrawToDC(uint32_t* pixels, int32_t width, int32_t height, int32_t bytesPerLine, int32_t offsetX,
                   int32_t offsetY, int32_t scale);
int32_t pcStretchToDC(uint32_t* pixels, int32_t width, int32_t height, int32_t bytesPerLine, int32_t left,
                      int32_t top, int32_t right, int32_t bottom);
int32_t pcUndo(void);
int32_t pcRedo(void);
int32_t pcGroupSelection(void);
int32_t pcUnGroupSelection(void);
int32_t pcDrawFigures(void);
int32_t pcDrawSelectionPoints(void);
int32_t pcDrawFigureGuides(void);
int32_t pcOrderSelection(int32_t order);
int32_t pcRemoveSelection(void);
int32_t pcRotateSelection(int32_t angle, int32_t x, int32_t y);
int32_t pcMirrorSelection(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t copy);
int32_t pcInvertArcsOfSelection(void);
int32_t pcArrangeArcStyleOfSelection(int32_t style);
int32_t pcConvertToBezier(void);
int32_t pcConvertToPolyline(void);
int32_t pcFlipImagesOfSelection(int32_t direction);
int32_t pcSetTransparentOfSelection(int32_t flag);
int32_t pcScaleSelection(int32_t percentX, int32_t percentY, int32_t x, int32_t y);
int32_t pcModifySelection(int32_t kind, int32_t value);
int32_t pcGetSelectionBounds(int32_t* maxX, int32_t* maxY, int32_t* minX, int32_t* minY);
int32_t pcAlignSelection(int32_t horizontal, int32_t vertical);
int32_t pcReselect(void);
int32_t pcGetSelectionCount(void);
int32_t pcCollectSelectedFigures(int32_t* buffer, int32_t capacity);
int32_t pcCheckByPoint(int32_t layer, int32_t x, int32_t y);
int32_t pcSelectByPoint(int32_t layer, int32_t x, int32_t y, int32_t add);
int32_t pcSelectWithInArea(int32_t layer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t add);
int32_t pcMoveSelection(int32_t dx, int32_t dy);
int32_t pcDuplicateSelection(int32_t dx, int32_t dy);
int32_t pcArrayRectSelection(int32_t dx, int32_t dy, int32_t columns, int32_t rows);
int32_t pcArrayPolarSelection(int32_t x, int32_t y, int32_t angleStep);
int32_t pcMakeSelectionBlock(const char* name);
int32_t pcBoundLineToFigures(int32_t line, int32_t startFigure, int32_t endFigure);
int32_t pcBoundLinePoint(int32_t figure, int32_t end, int32_t x, int32_t y);
int32_t pcUnBoundLine(void);
int32_t pcMakeSelectedLinesPolyline(void);
int32_t pcClipSelBitmapToSelFigure(void);
int32_t pcSaveToFile(int32_t ignored, const char* fileName, int32_t ignoredToo);
int32_t pcLoadFromFile(const char* fileName, int32_t ignored);
int32_t pcLoadFromStream(const void* data, int32_t size);
int32_t pcSaveToStream(void* buffer, int32_t capacity);
int32_t pcInsertBlockwithFileName(int32_t layer, const char* fileName, int32_t x, int32_t y);
int32_t pcInsertBlockFromStream(int32_t layer, const void* data, int32_t size, int32_t x, int32_t y);
int32_t pcExportAsWmf(const char* fileName);
int32_t pcSaveAsBitmap(const char* fileName);
int32_t pcPrintDrawing(const char* title);
int32_t pcPrintByTiling(const char* title, int32_t tileWidth, int32_t tileHeight);
int32_t pcImportDXF(const char* fileName, int32_t oneLayerPerDxfLayer, int32_t pointsAsVertices);
int32_t pcClear(int32_t layer);
int32_t pcCopyToClipBoard(void);
int32_t pcCutToClipBoard(void);
int32_t pcPasteFromClipBoard(int32_t value);
int32_t pcGetLayerNbr(const char* name);
int32_t pcFindFigureByName(const char* name);
int32_t pcLine(int32_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth,
               int32_t penStyle, int32_t penColor, int32_t rowStyle, int32_t select);
int32_t pcVertex(int32_t layer, int32_t x, int32_t y, int32_t select);
int32_t pcPolyLine(int32_t layer, const int32_t* points, int32_t high, int32_t count, int32_t penWidth,
                   int32_t penStyle, int32_t penColor, int32_t rowStyle, int32_t brushStyle,
                   int32_t brushColor, int32_t closed, int32_t select);
int32_t pcvbPolyLine(int32_t layer, const int32_t* points, int32_t count, int32_t penWidth, int32_t penStyle,
                     int32_t penColor, int32_t rowStyle, int32_t brushStyle, int32_t brushColor,
                     int32_t closed, int32_t select);
int32_t pcEllipse(int32_t layer, int32_t x, int32_t y, int32_t radiusX, int32_t radiusY, int32_t angle,
                  int32_t penWidth, int32_t penStyle, int32_t penColor, int32_t brushStyle,
                  int32_t brushColor, int32_t select);
int32_t pcCircle(int32_t layer, int32_t x, int32_t y, int32_t radius, int32_t penWidth, int32_t penStyle,
                 int32_t penColor, int32_t brushStyle, int32_t brushColor, int32_t select);
int32_t pcArc(int32_t layer, int32_t x, int32_t y, int32_t radius, int32_t startAngle, int32_t endAngle,
              int32_t penWidth, int32_t penStyle, int32_t penColor, int32_t brushStyle, int32_t brushColor,
              int32_t arcStyle, int32_t select);
int32_t pcRectangle(int32_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth,
                    int32_t penStyle, int32_t penColor, int32_t brushStyle, int32_t brushColor,
                    int32_t select);
int32_t pcInsertBitmap(int32_t layer, int32_t x, int32_t y, const char* fileName, int32_t transparent,
                       int32_t select);
int32_t pcInsertWMF(int32_t layer, int32_t x, int32_t y, const char* fileName, int32_t select);
int32_t pcImportWMF(int32_t layer, const char* fileName, int32_t flag);
int32_t pcTextOut(int32_t layer, int32_t x, int32_t y, int32_t angle, int32_t height, double widthFactor,
                  const char* text, const char* fontName, int32_t charset, int32_t select);
int32_t pcRunMacro(const char* text);
int32_t pcPrintPreview(void);
int32_t pcCountBlock(const char* name);
int32_t pcGetSelectionHandles(int32_t* buffer, int32_t capacity);
int32_t pcGetSelectionHandle(int32_t index);
int32_t pcShowPropertyWindow(void);
int32_t pcExecuteCommand(const char* text);
int32_t pcExecuteTBCommand(int32_t command);

/* The export ordinals. */
#define ONDA_ORDINAL_pcHideGrids 1
#define ONDA_ORDINAL_pcShowGrids 2
#define ONDA_ORDINAL_pcIsGrids 3
#define ONDA_ORDINAL_pcHideRulers 4
#define ONDA_ORDINAL_pcShowRulers 5
#define ONDA_ORDINAL_pcIsRulers 6
#define ONDA_ORDINAL_pcHidePanel 7
#define ONDA_ORDINAL_pcShowPanel 8
#define ONDA_ORDINAL_pcIsPanel 9
#define ONDA_ORDINAL_pcHideGuides 10
#define ONDA_ORDINAL_pcShowGuides 11
#define ONDA_ORDINAL_pcIsGuides 12
#define ONDA_ORDINAL_pcSetScale 13
#define ONDA_ORDINAL_pcGetScale 14
#define ONDA_ORDINAL_pcSetBgColor 15
#define ONDA_ORDINAL_pcGetBgColor 16
#define ONDA_ORDINAL_pcSetGridColor 17
#define ONDA_ORDINAL_pcGetGridColor 18
#define ONDA_ORDINAL_pcGetGridStep 19
#define ONDA_ORDINAL_pcSetGridStep 20
#define ONDA_ORDINAL_pcGetWWidth 21
#define ONDA_ORDINAL_pcSetWWidth 22
#define ONDA_ORDINAL_pcGetWHeight 23
#define ONDA_ORDINAL_pcSetWHeight 24
#define ONDA_ORDINAL_pcGetActiveLayer 25
#define ONDA_ORDINAL_pcSetActiveLayer 26
#define ONDA_ORDINAL_pcSetPageLayout 27
#define ONDA_ORDINAL_pcGetPageLayout 28
#define ONDA_ORDINAL_pcSetPageOrient 29
#define ONDA_ORDINAL_pcGetPageOrient 30
#define ONDA_ORDINAL_pcSetGuideTrace 31
#define ONDA_ORDINAL_pcGetGuideTrace 32
#define ONDA_ORDINAL_pcSelectAll 33
#define ONDA_ORDINAL_pcDeSelectAll 34
#define ONDA_ORDINAL_pcNewLayer 35
#define ONDA_ORDINAL_pcDeleteLayer 36
#define ONDA_ORDINAL_pcDeleteLayerWithNbr 37
#define ONDA_ORDINAL_pcDeleteAllUserLayers 38
#define ONDA_ORDINAL_pcShowLayer 39
#define ONDA_ORDINAL_pcHideLayer 40
#define ONDA_ORDINAL_pcShowAllLayers 41
#define ONDA_ORDINAL_pcHideAllLayers 42
#define ONDA_ORDINAL_pcExHideLayer 43
#define ONDA_ORDINAL_pcFlueLayer 44
#define ONDA_ORDINAL_pcExFlueLayer 45
#define ONDA_ORDINAL_pcMergeAllLayers 46
#define ONDA_ORDINAL_pcMergeVisibleLayers 47
#define ONDA_ORDINAL_pcRefresh 48
#define ONDA_ORDINAL_pcRefreshSelection 49
#define ONDA_ORDINAL_pcDraw 50
#define ONDA_ORDINAL_pcDrawToDC 51
#define ONDA_ORDINAL_pcStretchToDC 52
#define ONDA_ORDINAL_pcUndo 53
#define ONDA_ORDINAL_pcRedo 54
#define ONDA_ORDINAL_pcGroupSelection 55
#define ONDA_ORDINAL_pcUnGroupSelection 56
#define ONDA_ORDINAL_pcDrawFigures 57
#define ONDA_ORDINAL_pcDrawSelectionPoints 58
#define ONDA_ORDINAL_pcDrawFigureGuides 59
#define ONDA_ORDINAL_pcOrderSelection 60
#define ONDA_ORDINAL_pcRemoveSelection 61
#define ONDA_ORDINAL_pcRotateSelection 62
#define ONDA_ORDINAL_pcMirrorSelection 63
#define ONDA_ORDINAL_pcInvertArcsOfSelection 64
#define ONDA_ORDINAL_pcArrangeArcStyleOfSelection 65
#define ONDA_ORDINAL_pcConvertToBezier 66
#define ONDA_ORDINAL_pcConvertToPolyline 67
#define ONDA_ORDINAL_pcFlipImagesOfSelection 68
#define ONDA_ORDINAL_pcSetTransparentOfSelection 69
#define ONDA_ORDINAL_pcScaleSelection 70
#define ONDA_ORDINAL_pcModifySelection 71
#define ONDA_ORDINAL_pcGetSelectionBounds 72
#define ONDA_ORDINAL_pcAlignSelection 73
#define ONDA_ORDINAL_pcReselect 74
#define ONDA_ORDINAL_pcGetSelectionCount 75
#define ONDA_ORDINAL_pcCollectSelectedFigures 76
#define ONDA_ORDINAL_pcCheckByPoint 77
#define ONDA_ORDINAL_pcSelectByPoint 78
#define ONDA_ORDINAL_pcSelectWithInArea 79
#define ONDA_ORDINAL_pcMoveSelection 80
#define ONDA_ORDINAL_pcDuplicateSelection 81
#define ONDA_ORDINAL_pcArrayRectSelection 82
#define ONDA_ORDINAL_pcArrayPolarSelection 83
#define ONDA_ORDINAL_pcMakeSelectionBlock 84
#define ONDA_ORDINAL_pcBoundLineToFigures 85
#define ONDA_ORDINAL_pcBoundLinePoint 86
#define ONDA_ORDINAL_pcUnBoundLine 87
#define ONDA_ORDINAL_pcMakeSelectedLinesPolyline 88
#define ONDA_ORDINAL_pcClipSelBitmapToSelFigure 89
#define ONDA_ORDINAL_pcSaveToFile 90
#define ONDA_ORDINAL_pcLoadFromFile 91
#define ONDA_ORDINAL_pcLoadFromStream 92
#define ONDA_ORDINAL_pcSaveToStream 93
#define ONDA_ORDINAL_pcInsertBlockwithFileName 94
#define ONDA_ORDINAL_pcInsertBlockFromStream 95
#define ONDA_ORDINAL_pcExportAsWmf 96
#define ONDA_ORDINAL_pcSaveAsBitmap 97
#define ONDA_ORDINAL_pcPrintDrawing 98
#define ONDA_ORDINAL_pcPrintByTiling 99
#define ONDA_ORDINAL_pcImportDXF 100
#define ONDA_ORDINAL_pcClear 101
#define ONDA_ORDINAL_pcCopyToClipBoard 102
#define ONDA_ORDINAL_pcCutToClipBoard 103
#define ONDA_ORDINAL_pcPasteFromClipBoard 104
#define ONDA_ORDINAL_pcGetLayerNbr 105
#define ONDA_ORDINAL_pcFindFigureByName 106
#define ONDA_ORDINAL_pcLine 107
#define ONDA_ORDINAL_pcVertex 108
#define ONDA_ORDINAL_pcPolyLine 109
#define ONDA_ORDINAL_pcvbPolyLine 110
#define ONDA_ORDINAL_pcEllipse 111
#define ONDA_ORDINAL_pcCircle 112
#define ONDA_ORDINAL_pcArc 113
#define ONDA_ORDINAL_pcRectangle 114
#define ONDA_ORDINAL_pcInsertBitmap 115
#define ONDA_ORDINAL_pcInsertWMF 116
#define ONDA_ORDINAL_pcImportWMF 117
#define ONDA_ORDINAL_pcTextOut 118
#define ONDA_ORDINAL_pcRunMacro 119
#define ONDA_ORDINAL_pcPrintPreview 120
#define ONDA_ORDINAL_pcCountBlock 121
#define ONDA_ORDINAL_pcGetSelectionHandles 122
#define ONDA_ORDINAL_pcGetSelectionHandle 123
#define ONDA_ORDINAL_pcShowPropertyWindow 124
#define ONDA_ORDINAL_pcExecuteCommand 125
#define ONDA_ORDINAL_pcExecuteTBCommand 126

/* The number of exported functions. */
#define ONDA_EXPORT_COUNT 126

#ifdef __cplusplus
}
#endif

#endif
