/*
 * Keeps a test point's label together as a group of three members whose geometry depends on one
 * another in one direction: the measured text fixes the frame, and the frame with the port's
 * position fixes where the leader ends. A change of content therefore runs through text, frame and
 * leader in that order, while a move of the port touches the leader alone. The figure and its test
 * point refer to each other, so deletion and destruction break the link before the figure goes.
 * The frame also stands for the whole figure in clicks, extent and selection outline.
 */
#include "PCTestPoint.h"

#include "Foglio.h"
#include "JCad.h"
#include "Lines.h"
#include "Localizzazione.h"
#include "PCDispositivo.h"
#include "PCText.h"
#include "PuntiContatto.h"
#include "Rectangles.h"
#include "TestPoint.h"

#include <QGuiApplication>
#include <QPalette>
#include <cstdlib>

namespace {

// The rectangle `margin` units outside r on every side.
TRect Grown(const TRect& r, int32_t margin) {
    // The margin is widened to 64 bits before it is negated. With margin 10, a rectangle 110..190
    // by 60..80 becomes 100..200 by 50..90.
    return TRect{AddCoord(r.Left, -int64_t(margin)), AddCoord(r.Top, -int64_t(margin)),
                 AddCoord(r.Right, margin), AddCoord(r.Bottom, margin)};
}

// Point k (current, and the reference point where the figure keeps one) becomes p.
void PlacePoint(TFigure& figure, int k, TPoint p) {
    figure.SetPoint(k, p);
    // Figures may keep fewer reference points than current points, so the index is checked first;
    // where both exist they must stay equal.
    if (k <= figure.RefPointCount()) figure.SetRefPoint(k, p);
}

// The platform's tooltip background: the frame's fill. Without a GUI application, the usual
// light yellow.
TColor TooltipBackground() {
    // The palette needs a GUI application. The cast also gives null when there is no application
    // object at all, so both cases take the fixed colour.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0xE1FFFF;
    return QColorToColor(QGuiApplication::palette().color(QPalette::ToolTipBase));
}

} // namespace

// Each axis is decided on its own, with 64-bit differences so that far-apart coordinates cannot
// overflow. For a frame 100..200 by 50..90 and the point (120, 80), left wins by 20 to 80 and
// bottom by 10 to 30, giving (100, 90).
TPoint NearestFrameCorner(int32_t x, int32_t y, const TRect& frame) {
    const auto distance = [](int32_t a, int32_t b) { return std::llabs(int64_t(a) - b); };
    return TPoint{distance(x, frame.Left) < distance(x, frame.Right) ? frame.Left : frame.Right,
                  distance(y, frame.Top) < distance(y, frame.Bottom) ? frame.Top : frame.Bottom};
}

TPCTestPoint::TPCTestPoint(int32_t x, int32_t y, const TParamTestPoint& params, TLayer* layer, bool finished,
                           TDrawingHost* drawing)
    : TFigureGrp(layer, drawing, finished) {
    SetUID(*this, NewUID());
    // The text is made first because the frame is measured from it, yet it is added last: Leader,
    // Frame and Text find the members by the positions 0, 1 and 2.
    auto text = std::make_unique<TPCMultiLine>(params.Left, params.Top, params.Name, params.Font, layer,
                                               finished, drawing);
    const TRect frame = Grown(ExtentOf(*text), FrameMargin);
    const TPoint end = NearestFrameCorner(x, y, frame);
    AddFigure(
        std::make_unique<TLine>(x, y, end.X, end.Y, 1, psDot, clBlack, rsNone, layer, finished, drawing));
    AddFigure(std::make_unique<TRectangle>(frame.Left, frame.Top, frame.Right, frame.Bottom, 1, psSolid,
                                           clBlack, bsSolid, TooltipBackground(), layer, finished, drawing));
    AddFigure(std::move(text));
    MakeDefaultName();
    if (auto* sheet = dynamic_cast<TSchematicDrawing*>(drawing)) sheet->KeepFigureInWorkArea(*this, false);
}

// No members are added here, which is one reason the other methods check Leader, Frame and Text
// for null.
TPCTestPoint::TPCTestPoint(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TFigureGrp(layer, drawing, finished) {
    SetUID(*this, NewUID());
    MakeDefaultName();
}

TPCTestPoint::~TPCTestPoint() {
    // The test point may already refer to another figure; it is told to let go only while it still
    // refers to this one.
    if (FTestPoint && FTestPoint->Figure == this) FTestPoint->DetachFigure();
}

TLine* TPCTestPoint::Leader() const {
    // A member of another type at this position also gives nullptr, as it does for the frame and
    // the text.
    return dynamic_cast<TLine*>(MemberIfOwn(0));
}

TRectangle* TPCTestPoint::Frame() const {
    return dynamic_cast<TRectangle*>(MemberIfOwn(1));
}

TPCMultiLine* TPCTestPoint::Text() const {
    return dynamic_cast<TPCMultiLine*>(MemberIfOwn(2));
}

// ---- as the test point sees it ----------------------------------------------------------------

void TPCTestPoint::Redraw() {
    DrawOnPicture();
}

void TPCTestPoint::SetLines(const QStringList& lines) {
    TPCMultiLine* text = Text();
    if (!text) return;
    // With no line the block would lose its place and its font.
    text->SetLines(lines.isEmpty() ? QStringList{QString()} : lines);
    text->Dirty = true;
    text->DrawOnPicture();
    FitFrame();
    // Lines grown wider or longer (the levels after a calculation, a longer name) keep the box
    // inside the work area, as its placement did; a box inside stays where it is.
    if (auto* sheet = dynamic_cast<TSchematicDrawing*>(Drawing)) sheet->KeepFigureInWorkArea(*this, true);
    // The leader is aimed last because it reads the frame's extent, which both the refit and the
    // shift into the work area can change.
    AimLeader();
    if (TLine* leader = Leader()) leader->Dirty = true;
    Dirty = true;
}

QStringList TPCTestPoint::Lines() const {
    const TPCMultiLine* text = Text();
    return text ? text->Lines() : QStringList();
}

std::optional<TFontSpec> TPCTestPoint::GetFont() const {
    const TPCMultiLine* text = Text();
    return text ? text->GetFont() : std::nullopt;
}

void TPCTestPoint::SetFont(const TFontSpec& font) {
    // Frame and leader are left as they are here; SetLines is what refits them.
    if (TPCMultiLine* text = Text()) text->SetFont(font);
}

QString TPCTestPoint::GetFontName() const {
    const TPCMultiLine* text = Text();
    return text ? text->GetFontName() : QString();
}

void TPCTestPoint::SetFontName(const QString& name) {
    if (TPCMultiLine* text = Text()) text->SetFontName(name);
}

TRect TPCTestPoint::TextExtent() {
    TPCMultiLine* text = Text();
    return text ? ExtentOf(*text) : TRect{};
}

// Only the start moves with the port, but the nearest corner can change with it. With a frame from
// 100 to 200, a start at x 140 aims at the left edge; moved by 20 to 160, it aims at the right.
void TPCTestPoint::FollowContactPoint(int32_t dx, int32_t dy) {
    TLine* leader = Leader();
    if (!leader) return;
    PlacePoint(*leader, 1, OffsetPoint(leader->GetPoint(1), dx, dy));
    AimLeader();
}

void TPCTestPoint::RemoveAndFree() {
    if (FTestPoint && FTestPoint->Figure == this) FTestPoint->DetachFigure();
    FTestPoint = nullptr;
    Deleted = true;
    // The local owner destroys the figure when the function returns, so no member may be used
    // afterwards. The link was cleared above, so the destructor does not detach a second time.
    // Without a drawing nothing is freed here.
    std::unique_ptr<TFigure> owned = Drawing ? Drawing->ExtractFigure(this) : nullptr;
}

void TPCTestPoint::AddLeaderToDragList(std::vector<TCoordinate>& list) const {
    const TLine* leader = Leader();
    if (!leader || !LayerShown() || DeviceSelected()) return;
    const TPoint moving = leader->GetPoint(2);
    const TPoint fixed = leader->GetPoint(1);
    list.push_back(TCoordinate{moving.X, moving.Y, fixed.X, fixed.Y});
}

// ---- figure operations ------------------------------------------------------------------------

bool TPCTestPoint::EditContent() {
    if (auto* sheet = dynamic_cast<TSchematicDrawing*>(Drawing); sheet && sheet->IsReadOnly()) return false;
    if (!LayerShown() || !FTestPoint) return false;
    FTestPoint->EditProperties();
    return true;
}

void TPCTestPoint::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    // The number is remembered so that PopupCommand can recognise its own item. If next is 7, the
    // item gets 7 and the following figure or menu part starts at 8.
    PopupBase = next;
    const auto* sheet = dynamic_cast<const TSchematicDrawing*>(Drawing);
    if (!FTestPoint || (sheet && sheet->IsReadOnly()) || !EditableSheetOf(FTestPoint->Point)) return;
    menu.push_back(TPopupItem{MenuText(65), next});
    ++next;
}

void TPCTestPoint::PopupCommand(int32_t command) {
    if (command != PopupBase || !FTestPoint) return;
    // The figure goes with its test point: nothing of it is used after.
    if (TPuntoContatto* port = FTestPoint->Point)
        if (TFoglio* sheet = EditableSheetOf(port)) sheet->RemoveTestPoint(*port);
}

// The leader is left out on purpose of the extent, so a click on the line outside the frame does
// not hit the figure. Only a figure without a frame falls back to the group's extent.
void TPCTestPoint::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    if (TRectangle* frame = Frame())
        frame->GetExtent(maxX, maxY, minX, minY);
    else
        TFigureGrp::GetExtent(maxX, maxY, minX, minY);
}

void TPCTestPoint::MoveBy(int32_t dx, int32_t dy) {
    if (TRectangle* frame = Frame()) frame->MoveBy(dx, dy);
    if (TPCMultiLine* text = Text()) text->MoveBy(dx, dy);
    AimLeader();
}

bool TPCTestPoint::HitTest(int32_t x, int32_t y) {
    if (!LayerShown()) return false;
    const TRect e = ExtentOf(*this);
    return e.Left <= x && x <= e.Right && e.Top <= y && y <= e.Bottom;
}

void TPCTestPoint::Draw(TPCDrawEngine& engine, bool greyed) {
    TFigureGrp::Draw(engine, greyed);
    // The text is measured again at the new scale and the frame refitted.
    const auto* sheet = dynamic_cast<const TJCad*>(Drawing);
    if (sheet && sheet->Zooming && FTestPoint) FTestPoint->RefreshText();
}

void TPCTestPoint::Select() {
    if (LayerShown()) TFigureGrp::Select();
}

void TPCTestPoint::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TFigureGrp::DrawGrips(engine, greyed);
    const TRect e = Grown(ExtentOf(*this), 2);
    const TPoint outline[4] = {{e.Left, e.Top}, {e.Right, e.Top}, {e.Right, e.Bottom}, {e.Left, e.Bottom}};
    std::unique_ptr<TRegion> scratch = std::make_unique<TRegion>();
    engine.SetPenMode(pmCopy);
    engine.DrawPolygon(outline, scratch, bsClear, 0, psDot, 1, clBlack);
}

std::unique_ptr<TFigure> TPCTestPoint::MakeGhost() const {
    auto ghost = std::make_unique<TPCDispositivo>(nullptr, nullptr, false);
    if (const TRectangle* frame = Frame()) ghost->AddFigure(frame->MakeGhost());
    // This complements AddLeaderToDragList: with the device selected the whole leader moves and
    // belongs in the ghost; otherwise its start stays on the port and the drag list supplies the
    // line with one moving end.
    if (const TLine* leader = Leader(); leader && DeviceSelected()) ghost->AddFigure(leader->MakeGhost());
    return ghost;
}

// ---- helpers ----------------------------------------------------------------------------------

void TPCTestPoint::AimLeader() {
    TLine* leader = Leader();
    TRectangle* frame = Frame();
    if (!leader || !frame) return;
    const TPoint start = leader->GetPoint(1);
    PlacePoint(*leader, 2, NearestFrameCorner(start.X, start.Y, ExtentOf(*frame)));
    leader->DropRegion();
}

void TPCTestPoint::FitFrame() {
    TRectangle* frame = Frame();
    if (!frame) return;
    // The corners run clockwise from the top left, points 1 to 4. SetLines returns early when
    // there is no text block, so the empty rectangle from TextExtent does not reach this point.
    const TRect r = Grown(TextExtent(), FrameMargin);
    PlacePoint(*frame, 1, TPoint{r.Left, r.Top});
    PlacePoint(*frame, 2, TPoint{r.Right, r.Top});
    PlacePoint(*frame, 3, TPoint{r.Right, r.Bottom});
    PlacePoint(*frame, 4, TPoint{r.Left, r.Bottom});
    frame->DropRegion();
    frame->Dirty = true;
}

bool TPCTestPoint::LayerShown() const {
    // A figure without a layer counts as shown.
    return !Layer || Layer->ViewState == vsVisible;
}

bool TPCTestPoint::DeviceSelected() const {
    // A missing test point, port or port figure counts as not selected.
    const TPuntoContatto* point = FTestPoint ? FTestPoint->Point : nullptr;
    return point && point->Figure && point->Figure->IsDeviceSelected();
}

// ---- registry ---------------------------------------------------------------------------------

void RegisterTestPointFigureClasses() {
    // Made by its test point, never drawn with a tool.
    FigureClasses().Add(MakeFigureClass<TPCTestPoint>(QStringLiteral("TPCTestPoint")));
}
