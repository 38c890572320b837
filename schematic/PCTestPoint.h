#pragma once
// The figure of a test point on layer 5 of a sheet: a block of text lines (the test point's
// name and values), a frame filled in the tooltip colour 10 units outside the block, and a
// dotted leader line from the centre of the port's circle to the frame corner nearest to it.
// The test point makes the figure, gives it its lines and frees it; the figure refers back to
// the test point for editing and for refreshing its text while the sheet zooms.
//
// The members are, in drawing order, the leader (a TLine), the frame (a TRectangle) and the
// text block (a TPCMultiLine). Moving the figure moves frame and text; the leader keeps its
// start on the port and its end is aimed again at the frame. The figure's extent is the
// frame's.

#include "Groups.h"
#include "SchematicLinks.h"
#include "UID.h"

#include <cstdint>
#include <memory>
#include <vector>

class TLine;
class TParamTestPoint;
class TPCMultiLine;
class TRectangle;
struct TCoordinate;

class TPCTestPoint : public TFigureGrp, public TTestPointFigure, public TUIDCarrier {
public:
    // Distance of the frame from the text block on every side.
    static constexpr int32_t FrameMargin = 10;

    // The figure of a test point whose port's circle has its centre at (x, y): a text block of
    // the parameters' name at their left and top in their font (size as the text height),
    // measured with the drawing's engine; the frame around it; the leader from (x, y) to the
    // nearest frame corner. Then the figure's top-left corner goes down onto the 5-unit grid
    // and the figure is kept inside the work area of a sheet drawing. A new UID, no test point.
    TPCTestPoint(int32_t x, int32_t y, const TParamTestPoint& params, TLayer* layer, bool finished,
                 TDrawingHost* drawing);
    // The blank instance of the figure-record reader.
    TPCTestPoint(TLayer* layer, TDrawingHost* drawing, bool finished);
    // The test point forgets its figure.
    ~TPCTestPoint() override;

    QString ClassName() const override { return QStringLiteral("TPCTestPoint"); }

    // The members; nullptr when the figure lacks one (a damaged record).
    TLine* Leader() const;
    TRectangle* Frame() const;
    TPCMultiLine* Text() const;

    // ---- as the test point sees it
    TFigure& Figure() override { return *this; }
    TSchematicItem* SchematicItem() override { return this; }
    void Redraw() override;
    TTestPoint* TestPoint() const override { return FTestPoint; }
    void SetTestPoint(TTestPoint* testPoint) override { FTestPoint = testPoint; }
    void SetLines(const QStringList& lines) override;
    // The texts of the lines, first line first.
    QStringList Lines() const;
    std::optional<TFontSpec> GetFont() const override;
    void SetFont(const TFontSpec& font) override;
    QString GetFontName() const override;
    void SetFontName(const QString& name) override;
    TRect TextExtent() override;
    void FollowContactPoint(int32_t dx, int32_t dy) override;
    // Takes the figure out of its drawing and frees it: it must not be used after.
    void RemoveAndFree() override;

    // The moving end of the leader (at the frame) and its fixed end (at the port), unless the
    // test-point layer is not shown or the port's device is selected (the leader then moves
    // with the device).
    void AddLeaderToDragList(std::vector<TCoordinate>& list) const;

    // ---- figure operations
    void AddGripHandles(std::vector<TModPoint*>& list) override {}
    // The test point's form, unless the drawing is read-only, the layer is not shown or there
    // is no test point; true when the form was shown.
    bool EditContent() override;
    // The frame's extent.
    void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    // Inside the frame's extent, edges included, while the layer is shown.
    bool HitTest(int32_t x, int32_t y) override;
    // The members; during a zoom step of a sheet drawing the test point's text is rebuilt.
    void Draw(TPCDrawEngine& engine, bool greyed) override;
    // Only while the layer is shown.
    void Select() override;
    // The grips, then a dotted black outline 2 units outside the frame.
    void DrawGrips(TPCDrawEngine& engine, bool greyed) override;
    // A symbol-like group without layer or drawing holding the frame's ghost and, when the
    // port's device is selected too, the leader's.
    std::unique_ptr<TFigure> MakeGhost() const override;
    // "Elimina Test-Point" (menu 65): the test point deleted with undo; nothing on a frozen
    // sheet.
    void FillPopupMenu(TPopupMenu& menu, int32_t& next) override;
    void PopupCommand(int32_t command) override;

private:
    // The leader's end goes to the frame corner nearest to its start (ties to the right and
    // bottom edges).
    void AimLeader();
    // The frame's corners FrameMargin outside the text block.
    void FitFrame();
    bool LayerShown() const;
    // The port's device is selected.
    bool DeviceSelected() const;

    TTestPoint* FTestPoint = nullptr;
};

// The frame corner nearest to (x, y): left or right, top or bottom, whichever is strictly
// nearer, the right and the bottom edge on a tie.
TPoint NearestFrameCorner(int32_t x, int32_t y, const TRect& frame);

// The test-point figure class in the figure-class registry.
void RegisterTestPointFigureClasses();
