#pragma once
// The free drawing of a sheet: pictures (TPCImmagineWMF), lines, circles, rectangles and
// ellipses on layer 8 "Draw" and blocks of text lines (TPCMultiLineDraw) on layer 7 "TextDraw".
// Each is a figure of the drawing core that also carries a UID (so that undo finds it again), a
// background flag (a background figure lies on layer 6 "Sfondo" and is never selected), the
// visibility rules of its layer, the work-area rules of the sheet and the project's default
// figure style.
//
// Layer rules, for every class: on a hidden layer a figure is not hit, overlaps no area and is
// not drawn; it is selected only while its layer is shown plainly (not greyed) and it is no
// background figure.
//
// Tool completion (the class operation CompleteTool) opens an undo group "Inserimento Immagine"
// on the sheet's project when undo is on and closes it when the completion ends, however it
// ends; a figure made marks the project modified and records its insertion for undo. The new
// figure is handed back for the drawing to append.
//
// Record: after the base class's fields, tag 100 the background flag (byte) and tag 200 the UID
// (text).

#include "Ellipses.h"
#include "Lines.h"
#include "PCText.h"
#include "PictureFigures.h"
#include "Rectangles.h"
#include "SheetDrawing.h"
#include "UID.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

class TMetafile;

// A figure class of the drawing core that carries a new UID from its construction.
template <class TBase> class TWithUID : public TBase, public TUIDCarrier {
public:
    template <class... TArgs> explicit TWithUID(TArgs&&... args) : TBase(std::forward<TArgs>(args)...) {
        SetUID(*this, NewUID());
    }
};

// What every free figure adds to its class (which carries the UID): the background flag, the
// layer rules and the two record fields above. A copy (Clone) is made from the figure's record
// and takes a new UID.
template <class TBase> class TFreeFigure : public TBase, public TSheetFreeFigure {
    static_assert(std::is_base_of_v<TUIDCarrier, TBase>);

public:
    using TBase::TBase;

    bool IsBackground() const override { return FBackground; }
    // The flag set, the figure moved to layer 6.
    void MakeBackground() override;

    bool HitTest(int32_t x, int32_t y) override;
    bool OverlapsRect(const TRect& rect) override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void Select() override;
    std::unique_ptr<TFigure> Clone() const override;
    void SaveToStream(TStream& stream) const override;
    void LoadField(const TFigureField& field) override;

protected:
    bool LayerHidden() const;
    // The layer is shown plainly and the figure is no background figure.
    bool Selectable() const;
    // Inside the extent, edges included.
    bool InsideExtent(int32_t x, int32_t y);
    // A dotted black frame of width 1 through the corners of the extent.
    void DrawExtentFrame(TPCDrawEngine& engine);

private:
    bool FBackground = false;
};

// A free figure whose grips are dragged only inside the work area: the pointer is clamped into
// it before the base's handling.
template <class TBase> class TWorkAreaGrips : public TFreeFigure<TBase> {
public:
    using TFreeFigure<TBase>::TFreeFigure;

    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
    void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                     Qt::KeyboardModifiers shift) override;
};

class TPCImmagineWMF : public TFreeFigure<TWithUID<TWMFObject>> {
public:
    // A picture at (x, y), x kept within 0..WorkWidth - 100 and y within 0..WorkHeight - 100 of a
    // sheet drawing. A finished one takes a copy of the metafile (nullptr: an empty one), whose
    // size is shrunk to fit the work area to the right of and below the point; its frame runs
    // from (x, y) by that size (right and down on a sheet), pen width 1 in black.
    TPCImmagineWMF(int32_t x, int32_t y, const TMetafile* metafile, TLayer* layer, bool finished,
                   TDrawingHost* drawing);
    // The blank instance of the figure-record reader.
    TPCImmagineWMF(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TPCImmagineWMF"); }
    // Asks for a DXF, EMF or WMF file and places its picture at the tool's point 1, the mouse
    // off meanwhile. nullptr when cancelled, or (after a message naming the file and the reason)
    // when the file cannot be loaded or its name has none of the three extensions.
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    bool HitTest(int32_t x, int32_t y) override;
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
};

class TPCLine : public TWorkAreaGrips<TWithUID<TLine>> {
public:
    TPCLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
            TColor penColor, int32_t rowStyle, TLayer* layer, bool finished, TDrawingHost* drawing);
    TPCLine(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TPCLine"); }
    // The tool's two points are clamped into the work area (the tool keeps the clamped points);
    // the line joins them in the default pen and the drawing's default line ends.
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // The line again, solid white in its own width, then dotted in its colour, width 1.
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
};

class TPCCircle : public TFreeFigure<TWithUID<TCircle>> {
public:
    // A clear brush (style 1) takes the colour 0.
    TPCCircle(int32_t x, int32_t y, int32_t radius, int32_t penWidth, int32_t penStyle, TColor penColor,
              int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished, TDrawingHost* drawing);
    TPCCircle(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TPCCircle"); }
    // The tool's centre with its radius (10 for 0) cut so that the circle stays in the work
    // area, in the default pen and brush; nullptr when the cut leaves no radius (the centre on
    // or beyond an edge).
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // The outline again with a clear brush, solid white in its own width, then dotted in its
    // pen colour, width 1.
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
    // The ghost's radius: the distance to the pointer, cut as in completion.
    void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                          Qt::KeyboardModifiers shift) override;
};

class TPCRectangle : public TWorkAreaGrips<TWithUID<TRectangle>> {
public:
    // A clear brush (style 1) takes the colour 0.
    TPCRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth, int32_t penStyle,
                 TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer, bool finished,
                 TDrawingHost* drawing);
    TPCRectangle(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TPCRectangle"); }
    // The tool's opposite corners (points 1 and 3) are clamped into the work area (the tool keeps
    // them); the rectangle spans them in the default pen and brush.
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // The corners of the extent with a clear brush, solid white in its own width, then dotted
    // in its pen colour, width 1.
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
};

class TPCEllipse : public TFreeFigure<TWithUID<TEllipse>> {
public:
    // The ellipse of the three points (as TEllipse::CreateByPoints); a clear brush (style 1)
    // takes the colour 0.
    TPCEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t penWidth,
               int32_t penStyle, TColor penColor, int32_t brushStyle, TColor brushColor, TLayer* layer,
               bool finished, TDrawingHost* drawing);
    TPCEllipse(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TPCEllipse"); }
    // The tool's three points as they are, in the default pen and brush.
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
};

// A block of TJText lines drawn freely on a sheet, first line first; placed with one click as a
// box, its text then asked for.
class TPCMultiLineDraw : public TFreeFigure<TPCMultiLine> {
public:
    // One line at (x, y) in the font (height the font's size unconverted), measured once.
    TPCMultiLineDraw(int32_t x, int32_t y, const QString& text, const TFontSpec& font, TLayer* layer,
                     bool finished, TDrawingHost* drawing);
    // One line per text, the first at (x, y), each next one 5 units below the one before.
    TPCMultiLineDraw(int32_t x, int32_t y, const QStringList& lines, const TFontSpec& font, TLayer* layer,
                     bool finished, TDrawingHost* drawing);
    TPCMultiLineDraw(TLayer* layer, TDrawingHost* drawing, bool finished);

    QString ClassName() const override { return QStringLiteral("TPCMultiLineDraw"); }
    static int ClassShapeKind() { return skBox; }
    static bool SingleStepPlacement() { return true; }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t x, int32_t y) {
        return RubberForShapeKind(skBox, x, y);
    }
    // The text editor (several lines, the settings' device-label font, empty); the lines
    // entered, in the editor's font, at the tool's point 1, kept in the work area. nullptr when
    // cancelled or when the text is blank.
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool);

    // Every line: colour, name and character set of the font, height FontSizeToTextHeight of
    // its size; the lines and the block are marked for measuring again.
    void SetFont(const TFontSpec& font) override;
    // Every line, each marked for measuring again.
    void SetFontName(const QString& name) override;

    int ShapeKind() const override { return skBox; }
    // The flag set; the block and every line go to layer 6.
    void MakeBackground() override;
    bool HitTest(int32_t x, int32_t y) override;
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    void Select() override;
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
    // "Modifica parametri" (menu 66, F8), disabled on a read-only drawing; none in the
    // calculation view.
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    void PopupCommand(int32_t command) override;
    // The text editor on the lines and their font; on OK (undo recorded first) the font and the
    // lines are taken, the block kept in the work area and the project marked modified. False
    // when read-only or cancelled.
    bool EditContent() override;
};

// The free figure classes in the figure-class registry.
void RegisterFreeFigureClasses();
