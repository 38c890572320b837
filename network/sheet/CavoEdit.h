#pragma once
// The operations the sheet's editing commands call on one cable: the cable dialog with its
// undo records, the replacement of a cable by another catalogue article, the line style, the
// length label (the length in metres beside the cable), the sheet-scale dialog reached from a
// cable, the article's data sheet and the deletion of a cable with its path figures.
//
// The label operations never fail on a cable with an open end (a path that does not begin and
// end at a port circle): they drop its label instead.

#include "ArticleRows.h"
#include "SheetForms.h"
#include "Impostazioni.h"
#include "UIServices.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TCavo;
class TFoglio;
class TLabelFigure;
class TSchematicDrawing;

namespace CavoEdit {

// The automatic length text: the length with at most two decimals in the user's number
// format, then "m" ("12,5m" with a decimal comma).
QString LengthText(double length);

// The cable form (TCableParamsForm) for a cable of the sheet; mode 0 a cable just drawn
// (its length label may be made), 1 an existing cable. On a frozen sheet the form only shows
// the values. Cancelled, or answered with a length that is negative or no number, nothing
// changes; another article the project does not have raises EOndaError with message 113, one
// that was not offered (it does not fit both ends, or is superseded) EStreamError, before
// anything changes. Confirmed: the length and the line style (undo: the old style), another
// article (undo: the replacement) and the length label. Returns the
// replacement when another article was chosen (in no list yet; the caller puts it in place of
// the cable), else nullptr. applyStyleToEqual, when given, learns whether the user asked for
// the style on every cable of the article.
std::unique_ptr<TCavo> EditProperties(TFoglio& sheet, TCavo& cable, int mode,
                                      bool* applyStyleToEqual = nullptr);
// A new cable of the article (the project's own library first) in the cable's list, with the
// cable's length, label, label offsets, style and Valid; every figure of the path now belongs
// to it and its Path lists them (the old cable's Path is emptied). EOndaError with message 113
// when the project has no such article.
std::unique_ptr<TCavo> ReplaceByCatalogueItem(TFoglio& sheet, const QString& code, TCavo& cable,
                                              const QString& libraryId);
// Stores the three values and gives them to every segment of the path, redrawing each.
void SetLineStyle(TCavo& cable, int32_t penColor, int32_t penWidth, int32_t penStyle);
// A length label at the cable's anchor in the font on the layer when both path ends are
// ports; its text figure. Otherwise the cable's label is dropped and nullptr returned.
TLabelFigure* CreateLengthLabel(TCavo& cable, const TFontSpec& font, int layer, TSchematicDrawing& drawing);
// Shows a label read from a record at its stored place and orientation when both ends are
// ports; its text figure. Otherwise the label is dropped and nullptr returned.
TLabelFigure* AttachLabelFigure(TCavo& cable, int layer, TSchematicDrawing& drawing);
// Centres the label on the cable's anchor (both ends ports; else the label is dropped).
void AnchorLabel(TCavo& cable);
// Centres the label on the anchor, then moves it by the stored label offset (both ends ports;
// else the label is dropped).
void RepositionLabel(TCavo& cable);
// The label offset (the centre of the label's text frame less the anchor) with each part of at
// most 5 in size made 0 and both cut down to a multiple of 5 (both ends ports and a label;
// else the label is dropped).
void StoreLabelOffset(TCavo& cable);
// A label still showing the automatic text of the old length shows the current length.
void UpdateLengthLabel(TCavo& cable, double oldLength);
// The sheet-scale form (TSheetScaleForm); on OK with a scale of at least 1 the new scale and
// message 274: Yes recalculates every cable's length at that scale, No only marks the project
// modified. Nothing on a frozen sheet.
void EditSheetScale(TFoglio& sheet);
// The data-sheet form (TDataSheetForm) of the cable's article, with its technical text.
void ShowDataSheet(TFoglio& sheet, TCavo& cable);
// Takes the segments and nodes of the path off the drawing and frees them, lets the port
// circles at the ends go (they stay), takes the cable out of its list and frees it.
void DeleteWithFigures(TCavo& cable);
// Both ends of the drawn path are port circles.
bool EndsAtPorts(const TCavo& cable);

} // namespace CavoEdit
