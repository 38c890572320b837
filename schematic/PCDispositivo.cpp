/*
 * Draws a device and its ports on a sheet and keeps the figures in step with the device model,
 * cable labels and undo record. CompleteTool builds a device on the sheet, turns it and joins its
 * points within one undo group. Later moves run from the symbol to its port circles, and from a
 * circle to its cable's label and test point, while a circle normally passes selection on to its
 * symbol. Symbol, circle and port refer to one another by plain pointers, so whichever goes first
 * has to clear the links that lead to it.
 */
#include "PCDispositivo.h"

#include "Cavi.h"
#include "Dispositivi.h"
#include "DispositiviPassivi.h"
#include "Drawing.h"
#include "Etichette.h"
#include "Foglio.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Localizzazione.h"
#include "Rectangles.h"
#include "TestPoint.h"
#include "TextFigure.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>

namespace {

// The colour of bounding-box grips.
constexpr TColor BoundsGripColour = 0x008000;

// The drawing's layer n, or its first layer when it has fewer.
TLayer* LayerOfSheet(TDrawingHost& drawing, int n) {
    if (n >= 0 && n < drawing.LayerCount()) return drawing.LayerAt(n);
    // A drawing without layers gives nullptr, which the circle's constructor then receives as its
    // layer.
    return drawing.LayerCount() > 0 ? drawing.LayerAt(0) : nullptr;
}

TPCDrawing* DrawingOf(const TFigure& figure) {
    return dynamic_cast<TPCDrawing*>(figure.Drawing);
}

} // namespace

// ---- the cable label following its cable -----------------------------------------------------

namespace {

// Emptiness is tested before front and back are read. A path holding a single port passes, since
// it is then both ends.
bool EndsAtPorts(const TCavo& cable) {
    return !cable.Path.empty() && dynamic_cast<TPortFigure*>(cable.Path.front()) &&
           dynamic_cast<TPortFigure*>(cable.Path.back());
}

} // namespace

// Records where the label's centre lies relative to the anchor computed from the path. It has to
// run while path and label still stand in their old places, because RepositionCableLabel adds this
// offset to the new anchor.
void StoreCableLabelOffset(TCavo& cable) {
    if (!EndsAtPorts(cable) || !cable.Label || !cable.Label->TextFigure) return;
    const TRect e = ExtentOf(cable.Label->TextFigure->Figure());
    const TPoint anchor = TEtichetta::GetCableAnchor(cable.Path);
    auto offset = [](double centre, int32_t anchorValue) {
        // The offset snaps to steps of 5 and drops to 0 close to the anchor: 13 becomes 13 / 5 * 5
        // = 10, -13 becomes -10, and 5 becomes 0. The clamp limits are themselves multiples of 5,
        // so a huge distance still ends on a step and fits 32 bits.
        int64_t v = static_cast<int64_t>(std::nearbyint(centre - anchorValue));
        if (v >= -5 && v <= 5) v = 0;
        return static_cast<int32_t>(std::clamp<int64_t>(v / 5 * 5, INT32_MIN / 5 * 5, INT32_MAX / 5 * 5));
    };
    // Left and right are added as doubles, because the sum of two 32-bit coordinates could
    // overflow.
    cable.LabelOffsetX = offset((double(e.Left) + e.Right) / 2.0, anchor.X);
    cable.LabelOffsetY = offset((double(e.Top) + e.Bottom) / 2.0, anchor.Y);
}

// Asks for the anchor again, since the path may have moved since the offset was stored. The same
// conditions guard StoreCableLabelOffset, so a cable that stored no offset is not repositioned
// from an old one.
void RepositionCableLabel(TCavo& cable) {
    if (!EndsAtPorts(cable) || !cable.Label || !cable.Label->TextFigure) return;
    const TPoint anchor = TEtichetta::GetCableAnchor(cable.Path);
    cable.Label->CentreOn(AddCoord(anchor.X, cable.LabelOffsetX), AddCoord(anchor.Y, cable.LabelOffsetY));
    cable.Label->StorePosition();
}

void MoveKeepingCableLabel(TCavo* cable, TCircle& junction, int32_t dx, int32_t dy) {
    // A selected label is left where it is, so that a move of the selection that includes it does
    // not shift it twice.
    const bool follow =
        cable && cable->Label && cable->Label->TextFigure && !cable->Label->TextFigure->Figure().Selected;
    // Store, move, reposition: with the store after the move, the offset would be measured from
    // the new anchor and the label would stay behind.
    if (follow) StoreCableLabelOffset(*cable);
    // The qualified call bypasses virtual dispatch. TPCPuntoContatto::MoveBy calls this function,
    // so a virtual call here would recurse without end.
    junction.TCircle::MoveBy(dx, dy);
    if (follow) RepositionCableLabel(*cable);
}

// ---- TPCDispositivo ---------------------------------------------------------------------------

TPCDispositivo::TPCDispositivo(TLayer* layer, TDrawingHost* drawing) : TPCDispositivo(layer, drawing, true) {}

TPCDispositivo::TPCDispositivo(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TBlock(layer, drawing, finished) {
    SetUID(*this, NewUID());
    MakeDefaultName();
}

std::unique_ptr<TFigure> TPCDispositivo::Copy() const {
    auto symbol = BlankCopyOf(*this);
    // If the members cannot be copied, the half-made symbol is dropped and the caller gets
    // nullptr.
    if (!CopyBlockTo(*symbol)) return nullptr;
    symbol->Highlight = Highlight;
    return symbol;
}

// The circles are not destroyed here, only cut loose: one that outlives the symbol would otherwise
// search the dead symbol's list in its own destructor. The device's link is cleared only if it
// still names this symbol, so a replacement already set there survives.
TPCDispositivo::~TPCDispositivo() {
    for (TPCPuntoContatto* circle : FContactPoints)
        circle->FDevice = nullptr;
    if (FDevice && FDevice->SymbolFigure == this) FDevice->SymbolFigure = nullptr;
}

std::unique_ptr<TFigure> TPCDispositivo::RubberForPoint(int32_t x, int32_t y) {
    return std::make_unique<TCircle>(x, y, 10, 1, psSolid, clBlack, bsClear, clWhite, nullptr, false,
                                     nullptr);
}

void TPCDispositivo::Redraw() {
    DrawOnPicture();
}

// Port coordinates count from the upper left corner of the symbol's extent: with Left at 100, a
// port with X 20 gets its circle at 120. The new circles are appended to FContactPoints, so
// earlier ones must be freed before a second call.
void TPCDispositivo::CreateContactPointFigures(TListPC& ports) {
    if (!Drawing) return;
    const TRect e = ExtentOf(*this);
    TLayer* layer = LayerOfSheet(*Drawing, slPuntiContatto);
    FContactPoints.reserve(FContactPoints.size() + size_t(ports.Count()));
    for (const auto& port : ports) {
        auto circle = std::make_unique<TPCPuntoContatto>(AddCoord(e.Left, port->X), AddCoord(e.Top, port->Y),
                                                         layer, Drawing);
        // The drawing takes ownership in the next step and leaves the unique_ptr empty, so the
        // plain pointer is kept for setting the links.
        TPCPuntoContatto* placed = circle.get();
        Drawing->AppendFigure(std::move(circle));
        placed->FDevice = this;
        placed->FPort = port.get();
        port->Figure = placed;
        FContactPoints.push_back(placed);
    }
}

void TPCDispositivo::FreeContactPointFigures() {
    while (!FContactPoints.empty()) {
        TPCPuntoContatto* circle = FContactPoints.back();
        // The circle leaves the list and loses FDevice before it is freed. Its destructor would
        // otherwise look for itself in a list that no longer holds it and erase at the end
        // iterator.
        FContactPoints.pop_back();
        circle->FDevice = nullptr;
        // A port that already points to another circle keeps that link.
        if (circle->FPort && circle->FPort->Figure == circle) circle->FPort->Figure = nullptr;
        circle->FPort = nullptr;
        circle->ExtractAndFree();
    }
}

void TPCDispositivo::RemoveAndFree() {
    // The circles go first, while the symbol and its list of them still exist.
    FreeContactPointFigures();
    ExtractAndFree();
}

bool TPCDispositivo::HasTextMember() const {
    const std::vector<TFigure*> members = MembersAtPlace().Figures;
    return std::any_of(members.begin(), members.end(),
                       [](const TFigure* member) { return dynamic_cast<const TText*>(member) != nullptr; });
}

void TPCDispositivo::CollectCableEnds(std::vector<TCoordinate>& list) const {
    for (const TPCPuntoContatto* circle : FContactPoints)
        circle->CollectCableEnds(list);
}

// The whole bounding rectangle counts, edges included, so a click between the symbol's lines also
// hits. A symbol without members is never hit.
bool TPCDispositivo::HitTest(int32_t x, int32_t y) {
    if (MemberCount() == 0) return false;
    const TRect e = ExtentOf(*this);
    return e.Left <= x && x <= e.Right && e.Top <= y && y <= e.Bottom;
}

void TPCDispositivo::DrawGrips(TPCDrawEngine& engine, bool greyed) {
    TFigure::DrawGrips(engine, greyed);
    const TRect e = ExtentOf(*this);
    const TPoint frame[4] = {{e.Left, e.Top}, {e.Right, e.Top}, {e.Right, e.Bottom}, {e.Left, e.Bottom}};
    // The frame gets a region that lives only for this call, which keeps it apart from the
    // symbol's own hit region.
    std::unique_ptr<TRegion> scratch = std::make_unique<TRegion>();
    engine.SetPenMode(pmCopy);
    if (Highlight)
        engine.DrawPolygon(frame, scratch, bsClear, 0, psSolid, 2, 255);
    else
        engine.DrawPolygon(frame, scratch, bsClear, 0, psDot, 1, 0);
    // The frame lies on the symbol's own outline, where it cannot be seen: the bounding-box
    // marks at the corners show the selection. They are drawn only, never grips to drag (the
    // device moves as a whole).
    for (const TPoint& corner : frame)
        engine.DrawGrip(corner.X, corner.Y, greyed ? clGreyed : BoundsGripColour, 5, gsCircle);
}

void TPCDispositivo::MoveBy(int32_t dx, int32_t dy) {
    TBlock::MoveBy(dx, dy);
    // The circles are not members of the block and must be moved separately. Their own MoveBy also
    // carries cable labels and test points along.
    for (TPCPuntoContatto* circle : FContactPoints)
        circle->MoveBy(dx, dy);
    if (!FDevice || !FDevice->LabelFollows || !FDevice->DeviceLabel) return;
    TLabelFigure* text = FDevice->DeviceLabel->TextFigure;
    // As with cable labels, a selected text is left to the move of the selection.
    if (!text || text->Figure().Selected) return;
    text->Figure().MoveBy(dx, dy);
    if (auto* sheet = dynamic_cast<TSchematicDrawing*>(Drawing))
        sheet->KeepFigureInWorkArea(text->Figure(), true);
}

// Returns false whether or not the parameters were edited, so the result says nothing about a
// change.
bool TPCDispositivo::EditContent() {
    if (FDevice && FDevice->HasParameters) FDevice->EditParameters(FDevice->Sheet(), true, false);
    return false;
}

// Builds a stand-alone figure without layer or drawing. The last member is not ghosted but
// replaced by an invisible rectangle of the same extent: of four members, three are ghosted and
// the fourth only keeps its room. No members give an empty ghost.
std::unique_ptr<TFigure> TPCDispositivo::MakeGhost() const {
    auto ghost = std::make_unique<TPCDispositivo>(nullptr, nullptr, false);
    const TMembersAtPlace members = MembersAtPlace();
    const int count = static_cast<int>(members.Figures.size());
    for (int i = 0; i + 1 < count; ++i)
        ghost->AddFigure(members.Figures[size_t(i)]->MakeGhost());
    if (count > 0) {
        const TRect e = ExtentOf(*members.Figures.back());
        ghost->AddFigure(std::make_unique<TRectangle>(e.Left, e.Top, e.Right, e.Bottom, 1, psClear, clNoColor,
                                                      bsClear, clNoColor, nullptr, false, nullptr));
    }
    return ghost;
}

TJCad* TPCDispositivo::SheetDrawing() const {
    return dynamic_cast<TJCad*>(Drawing);
}

void TPCDispositivo::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    // PopupCommand subtracts this base to find the entry: with next at 40, an entry at offset 2
    // carries 42, and 42 - 40 gives 2 again. A disabled entry carries -1.
    PopupBase = next;
    TJCad* cad = SheetDrawing();
    const bool readOnly = cad && cad->IsReadOnly();
    const bool calculationView = cad && cad->GetWorkMode() == swmCalculation;
    auto item = [&](int menuNumber, const QString& shortcut, bool enabled, int32_t offset,
                    const QString& link) {
        QString caption = MenuText(menuNumber);
        // A null string means that the caption has no link to fill in; a link name that is merely
        // empty still replaces the placeholder.
        if (!link.isNull()) caption = ReplaceAllText(caption, QStringLiteral("<LINK>"), link);
        if (!shortcut.isEmpty()) caption += QLatin1Char('\t') + shortcut;
        menu.push_back(TPopupItem{caption, enabled ? next + offset : -1, false, {}});
    };
    auto* link = dynamic_cast<TSheetLinkDevice*>(FDevice);
    if (calculationView) {
        if (link) item(130, QString(), !readOnly, 0, link->LinkName());
        // The full range of numbers is used up even though at most one entry was added, so the
        // next figure's commands start at the same distance in both views.
        next += dcCommandCount;
        return;
    }
    item(66, QStringLiteral("F8"), FDevice && FDevice->HasParameters, dcEditParameters, QString());
    item(67, QString(), FDevice != nullptr, dcDataSheet, QString());
    // The caption follows the two branches of LabelCommand: one text when there is a label to
    // realign, the other when one is to be created.
    item(FDevice && FDevice->DeviceLabel ? 69 : 68, QStringLiteral("F9"), FDevice && !readOnly, dcLabel,
         QString());
    if (link) item(130, QString(), !readOnly, dcShowLink, link->LinkName());
    next += dcCommandCount;
}

void TPCDispositivo::PopupCommand(int32_t command) {
    if (!FDevice) return;
    TJCad* cad = SheetDrawing();
    const bool readOnly = cad && cad->IsReadOnly();
    const int32_t offset = command - PopupBase;
    auto* link = dynamic_cast<TSheetLinkDevice*>(FDevice);
    // The work mode has to be tested before the switch, because the calculation view puts the link
    // entry at offset 0 instead of dcShowLink.
    if (cad && cad->GetWorkMode() == swmCalculation) {
        if (offset == 0 && link && !readOnly) link->ShowPartner();
        return;
    }
    switch (offset) {
    case dcEditParameters:
        EditContent();
        break;
    case dcDataSheet:
        FDevice->ShowDataSheet(FDevice->Sheet());
        break;
    case dcLabel:
        if (!readOnly) LabelCommand();
        break;
    case dcShowLink:
        if (link && !readOnly) link->ShowPartner();
        break;
    default:
        break;
    }
}

// Needs a device, which PopupCommand has checked. Realigning is recorded before the label moves,
// so that the old position can be kept; an insertion is recorded afterwards, when the label
// exists.
void TPCDispositivo::LabelCommand() {
    TSheetLink* sheet = FDevice->Sheet();
    if (FDevice->DeviceLabel) {
        if (sheet && SettingsUndoEnabled())
            sheet->Project().RecordUndo(TUndoEdit::LabelMoved, *sheet, *FDevice->DeviceLabel);
        FDevice->RealignLabel();
    } else {
        TSchematicDrawing* drawing = sheet ? sheet->Drawing() : nullptr;
        // A device without a sheet, or whose sheet has no drawing, falls back to the drawing that
        // holds the symbol.
        if (!drawing) drawing = dynamic_cast<TSchematicDrawing*>(Drawing);
        if (!drawing) return;
        const TFontSpec font = Impostazioni ? Impostazioni->FontLabelDispositivi : TFontSpec{};
        TLabelFigure* made = FDevice->CreateLabel(font, slText, *drawing);
        if (made && sheet && SettingsUndoEnabled())
            sheet->Project().RecordUndo(TUndoEdit::LabelInserted, *sheet, *FDevice);
    }
    if (sheet) sheet->Project().MarkChanged(true, false);
}

// Returns the placed symbol, or nullptr if the sheet is missing, the drawing is read-only, the
// parameters are cancelled or no symbol results.
TPCDispositivo* TPCDispositivo::CompleteTool(TJCad& drawing, TFigure& tool) {
    TSheetLink* sheet = drawing.Sheet();
    if (!sheet || drawing.IsReadOnly()) return nullptr;
    TProjectLink& project = sheet->Project();

    // The parameters are asked of a scratch device before anything is made.
    std::unique_ptr<TDispositivo> scratch = project.CreateInsertDevice();
    if (!scratch) return nullptr;
    if (scratch->HasParameters && !scratch->EditParameters(sheet, true, true)) return nullptr;
    // The answers are taken out as a snapshot because the scratch device is dropped before the
    // real one is made.
    std::unique_ptr<TParamDispositivo> snapshot = scratch->GetParams();
    scratch.reset();

    // Read once, so that opening, recording and closing the group all follow the same answer.
    const bool undo = SettingsUndoEnabled();
    if (undo) project.BeginUndoGroup(MessageText(79), *sheet);
    const TPoint at = tool.GetPoint(1);
    TDispositivo* device = sheet->CreateDeviceAt(at.X, at.Y);
    auto* symbol = device ? dynamic_cast<TPCDispositivo*>(device->SymbolFigure) : nullptr;
    if (!symbol) {
        // The group is already open here and has to be closed on this way out too.
        if (undo) project.EndUndoGroup();
        return nullptr;
    }
    if (undo) project.RecordUndo(TUndoEdit::DeviceInserted, *sheet, *device);
    if (snapshot) device->SetParams(*snapshot);

    // A mixer or splitter used the other way round stands turned by half a turn.
    int turns = drawing.GhostTurns % 4;
    // The direction is read from the placed device after SetParams. A ghost with 3 turns and a
    // reversed device gives (3 + 2) % 4 = 1.
    if (const auto* reversible = dynamic_cast<const TDispositivoReversibile*>(device);
        reversible && !reversible->NormalDirection)
        turns = (turns + 2) % 4;
    device->QuarterTurns = static_cast<uint8_t>(turns);
    device->Mirror = drawing.GhostMirror == 4 ? 4 : 0;
    device->ApplyOrientation();
    // Comes after ApplyOrientation, because a quarter turn can change the extent that has to fit
    // the work area.
    drawing.KeepFigureInWorkArea(*symbol, false);

    if (Impostazioni && Impostazioni->InsertLabelDevice) {
        TLabelFigure* label =
            device->CreateLabel(Impostazioni->FontLabelDispositivi, slText, drawing);
        if (label && undo) project.RecordUndo(TUndoEdit::LabelInserted, *sheet, *device);
    }
    // Joining waits until the symbol has been turned and brought into the work area, so the ports
    // are matched at their final places.
    sheet->JoinPointsOfFigure(*symbol);
    if (undo) project.EndUndoGroup();
    return symbol;
}

// ---- TPCPuntoContatto -------------------------------------------------------------------------

TPCPuntoContatto::TPCPuntoContatto(int32_t x, int32_t y, TLayer* layer, TDrawingHost* drawing)
    : TCircle(x, y, CircleRadius, 1, psSolid, UnconnectedColor, bsHorizontal, UnconnectedColor, layer, true,
              drawing) {
    SetUID(*this, NewUID());
    MakeDefaultName();
}

TPCPuntoContatto::TPCPuntoContatto(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TCircle(layer, drawing, finished) {
    SetUID(*this, NewUID());
    MakeDefaultName();
}

// A circle with FDevice set must be in that symbol's list, since erasing relies on find
// succeeding. CreateContactPointFigures sets both together and FreeContactPointFigures undoes
// both.
TPCPuntoContatto::~TPCPuntoContatto() {
    if (FPort && FPort->Figure == this) FPort->Figure = nullptr;
    if (FDevice) {
        auto& circles = FDevice->FContactPoints;
        circles.erase(std::find(circles.begin(), circles.end(), this));
    }
}

void TPCPuntoContatto::Redraw() {
    DrawOnPicture();
}

// Indexes count from 0. Null stands both for an index out of range and for a joined line that is
// not a cable segment.
TSegmentFigure* TPCPuntoContatto::GetJoinedSegment(int index) const {
    if (index < 0 || index >= static_cast<int>(JoinedLines.size())) return nullptr;
    return dynamic_cast<TSegmentFigure*>(JoinedLines[static_cast<size_t>(index)]);
}

// Works on the circle's side of the join; unlike MarkUnconnected, it does not ask the line to
// release its own binding.
void TPCPuntoContatto::UnjoinSegment(TFigure* segment) {
    RemoveJoinedLine(segment);
    PenColor = UnconnectedColor;
    BrushColor = UnconnectedColor;
}

void TPCPuntoContatto::MarkUnconnected(int index) {
    if (index >= 0 && index < static_cast<int>(JoinedLines.size())) {
        // The pointer is fetched first because ReleaseJoinsTo may already change JoinedLines,
        // after which the index could name another line.
        TFigure* line = JoinedLines[static_cast<size_t>(index)];
        line->ReleaseJoinsTo(this);
        RemoveJoinedLine(line); // a line that keeps no binding of its own
    }
    // Reached for an index out of range too, so such a call simply recolours the circle.
    PenColor = UnconnectedColor;
    BrushColor = UnconnectedColor;
}

// Lists the unselected lines at a junction as moving end followed by fixed end. With the centre at
// (100,50), a line to (200,50) gives 100, 50, 200, 50 whichever way round it was drawn. If the
// first point is not at the centre, the second is taken as the moving one.
void CollectCableEndsAt(const TFigure& junction, std::vector<TCoordinate>& list) {
    const TPoint centre = junction.GetPoint(1);
    std::vector<const TFigure*> seen;
    for (const TFigure* line : junction.JoinedLines) {
        // A line can be joined to the same junction more than once, but is listed a single time.
        if (line->Selected || std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
        seen.push_back(line);
        const TPoint first = line->GetPoint(1);
        const TPoint second = line->GetPoint(2);
        const bool firstMoves = first == centre;
        const TPoint moving = firstMoves ? first : second;
        const TPoint fixed = firstMoves ? second : first;
        list.push_back(TCoordinate{moving.X, moving.Y, fixed.X, fixed.Y});
    }
}

void TPCPuntoContatto::CollectCableEnds(std::vector<TCoordinate>& list) const {
    CollectCableEndsAt(*this, list);
}

// The circle is selected by itself only while the contact point layer is active or when it has no
// symbol; otherwise the whole symbol is selected in its place.
void TPCPuntoContatto::Select() {
    TPCDrawing* drawing = DrawingOf(*this);
    if ((drawing && drawing->ActiveLayer() == slPuntiContatto) || !FDevice) {
        TCircle::Select();
        return;
    }
    if (!FDevice->Selected) FDevice->Select();
}

void TPCPuntoContatto::Deselect() {
    TPCDrawing* drawing = DrawingOf(*this);
    if ((drawing && drawing->ActiveLayer() == slPuntiContatto) || !FDevice) {
        TCircle::Deselect();
        return;
    }
    // A symbol that the drawing no longer lists is left alone; without a drawing that test is
    // skipped.
    if (FDevice->Selected && (!drawing || drawing->IndexOfFigure(FDevice) >= 0)) FDevice->Deselect();
}

bool TPCPuntoContatto::HitTest(int32_t x, int32_t y) {
    // Once the symbol is selected its circles stop answering, so a click on a port reaches the
    // symbol.
    if (FDevice && FDevice->Selected) return false;
    return TCircle::HitTest(x, y);
}

void TPCPuntoContatto::MoveBy(int32_t dx, int32_t dy) {
    // Without a cable this is a plain move of the circle.
    MoveKeepingCableLabel(FCable, *this, dx, dy);
    if (FPort && FPort->TestPoint && FPort->TestPoint->Figure)
        FPort->TestPoint->Figure->FollowContactPoint(dx, dy);
}

// A pure distance test that, unlike HitTest, ignores the selection. The rim counts: with radius 5,
// a point 3 across and 4 down gives 9 + 16 = 25 and is covered. Doubles keep the squares from
// overflowing.
bool TPCPuntoContatto::Covers(int32_t x, int32_t y) const {
    const TPoint centre = GetPoint(1);
    const double dx = double(x) - centre.X, dy = double(y) - centre.Y;
    return dx * dx + dy * dy <= double(Radius) * Radius;
}

void TPCPuntoContatto::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    PopupBase = next;
    const auto* cad = dynamic_cast<const TJCad*>(Drawing);
    if (!FPort || (cad && cad->IsReadOnly()) || !EditableSheetOf(FPort)) return;
    menu.push_back(TPopupItem{MenuText(FPort->TestPoint ? 65 : 64), next});
    // Only one number is used, and only if the entry was added.
    ++next;
}

void TPCPuntoContatto::PopupCommand(int32_t command) {
    if (command != PopupBase || !FPort) return;
    // The sheet is looked up again, so a command arriving after the sheet was frozen does nothing.
    TFoglio* sheet = EditableSheetOf(FPort);
    if (!sheet) return;
    if (FPort->TestPoint)
        sheet->RemoveTestPoint(*FPort);
    else
        sheet->AddTestPoint(*FPort);
}

void TPCPuntoContatto::Draw(TPCDrawEngine& engine, bool greyed) {
    SetDrawMode(engine);
    const auto* sheet = dynamic_cast<const TJCad*>(Drawing);
    const int32_t scale = sheet ? sheet->Scale() : 100;
    // An output may draw the circle in another pen and fill (a print with the results).
    const TPenBrush style =
        engine.Restyled(*this).value_or(TPenBrush{PenWidth, PenColor, PenStyle, BrushColor, BrushStyle});
    // The pen width follows the sheet's scale in percent: width 1 at scale 200 becomes 2. Without
    // a sheet drawing the scale is 100 and the width stays as it is.
    const int32_t width = RoundToInt(double(scale) * style.PenWidth / 100.0);
    engine.DrawCircle(GetPoint(1), Radius, Region, style.BrushStyle, DrawColor(style.BrushColor, greyed),
                      style.PenStyle, width, DrawColor(style.PenColor, greyed));
}

// Gives nullptr for a null port, a port without a device, a device that is not on a TFoglio, and a
// frozen sheet, so callers need just one test.
TFoglio* EditableSheetOf(const TPuntoContatto* port) {
    const TDispositivo* device = port ? port->GetDevice() : nullptr;
    auto* sheet = device ? dynamic_cast<TFoglio*>(device->Sheet()) : nullptr;
    return sheet && !sheet->IsFrozen() ? sheet : nullptr;
}

// ---- registry ---------------------------------------------------------------------------------

void RegisterDeviceFigureClasses() {
    // The device tool is completed by TPCDispositivo::CompleteTool, which places the device on
    // the sheet itself: the registry's generic completion has nothing to hand back.
    TFigureClass device;
    device.Name = QStringLiteral("TPCDispositivo");
    device.Create = [](TLayer* layer, TDrawingHost* drawing, bool finished) -> std::unique_ptr<TFigure> {
        return std::make_unique<TPCDispositivo>(layer, drawing, finished);
    };
    device.ShapeKind = &TPCDispositivo::ClassShapeKind;
    device.SingleStepPlacement = &TPCDispositivo::SingleStepPlacement;
    device.RubberForPoint = &TPCDispositivo::RubberForPoint;
    device.CompleteTool = &TFigure::CompleteTool;
    FigureClasses().Add(device);
    // Port circles are made with their device, never drawn with a tool.
    TFigureClass port = MakeFigureClass<TPCPuntoContatto>(QStringLiteral("TPCPuntoContatto"));
    // The base versions are set after MakeFigureClass, replacing whatever it filled in for these
    // two entries.
    port.RubberForPoint = &TFigure::RubberForPoint;
    port.CompleteTool = &TFigure::CompleteTool;
    FigureClasses().Add(port);
}
