// The commands of the sheet drawing that are not mouse gestures: the context menu and its
// commands, zooming (steps and the mouse wheel) and saving the sheet as a bitmap.

#include "JCad.h"

#include "Clipboard.h"
#include "Foglio.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "PCDispositivo.h"
#include "PCSegmento.h"
#include "Progetto.h"
#include "SheetToolContext.h"
#include "SheetTools.h"
#include "UIServices.h"

#include <algorithm>
#include <cmath>

namespace {

// The common items of the context menu: tag, menu text number, shortcut.
struct TCommonItem {
    int32_t Tag;
    int Text;
    const char* Shortcut;
};

constexpr TCommonItem EditItems[] = {{ctCut, 13, "Ctrl+X"}, {ctCopy, 14, "Ctrl+C"}, {ctPaste, 15, "Ctrl+V"},
                                     {ctDelete, 16, "Del"}};
constexpr TCommonItem TurnItems[] = {{ctTurnRight, 33, "F4"}, {ctTurnLeft, 34, ""}, {ctTurnHalf, 35, ""},
                                     {ctMirrorHorizontal, 36, "F6"}, {ctMirrorVertical, 37, "F5"}};
constexpr TCommonItem OrderItems[] = {{ctToFront, 19, ""}, {ctToBack, 20, ""}};
// Tags 11 to 18: align codes 1 to 8.
constexpr int AlignTexts[] = {24, 25, 26, 27, 28, 29, 30, 31};

TPopupItem Item(int32_t tag, int text, const char* shortcut, bool enabled) {
    TPopupItem item;
    item.Caption = MenuText(text);
    item.Command = tag;
    item.Enabled = enabled;
    item.Shortcut = QString::fromLatin1(shortcut);
    return item;
}

TPopupItem Separator() {
    TPopupItem item;
    item.Caption = QStringLiteral("-");
    return item;
}

bool ClipboardHoldsDevices() {
    // Only the presence of the format is tested; the data itself is not read until a paste.
    return Clipboard().Has(RegisterClipboardFormat(QStringLiteral("Ondaschema Devices")));
}

// The cable of a segment or node of a valid cable, or nullptr.
TCavo* ValidCableOf(TFigure* figure) {
    TCavo* cable = nullptr;
    if (auto* segment = dynamic_cast<TSegmentFigure*>(figure)) cable = segment->Cable();
    if (auto* node = dynamic_cast<TNodeFigure*>(figure)) cable = node->Cable();
    return cable && cable->Valid ? cable : nullptr;
}

} // namespace

// ---- the context menu -------------------------------------------------------------------------

TPopupMenu TJCad::BuildContextMenu(int32_t x, int32_t y, bool& show) {
    // The point is kept unsnapped because PopupMenuClick needs it later, for the paste position
    // and to find the port again.
    FPopupPoint = {x, y};
    return FTool->ContextMenu(x, y, show);
}

TPCPuntoContatto* TJCad::SelectedDevicePortAt(int32_t x, int32_t y) const {
    // A port is looked for only when the selection is exactly one device. If several ports cover
    // the point, the first in ContactPoints order is taken.
    const std::vector<TFigure*> selected = SelectedFigures();
    auto* device = selected.size() == 1 ? dynamic_cast<TPCDispositivo*>(selected.front()) : nullptr;
    if (!device) return nullptr;
    for (TPCPuntoContatto* port : device->ContactPoints())
        if (port->Covers(x, y)) return port;
    return nullptr;
}

TPopupMenu TJCad::SheetMenu(int32_t x, int32_t y) {
    TPopupMenu menu;
    const std::vector<TFigure*> selected = SelectedFigures();
    TFoglio* sheet = FToolContext->Sheet();
    bool common = true;
    // With nothing selected, a point that hits the visible background layer gets a menu without
    // the common items.
    if (selected.empty()) {
        const TLayer* background = LayerAt(slSfondo);
        if (background && background->ViewState == vsVisible && CheckByPoint(slSfondo, x, y)) common = false;
    }
    if (common) {
        const bool none = FReadOnly || selected.empty();
        for (const TCommonItem& c : EditItems) {
            // Paste depends on the clipboard and not on the selection, so it can be enabled when
            // the other edit items are not.
            const bool enabled = c.Tag == ctPaste ? !FReadOnly && ClipboardHoldsDevices() : !none;
            menu.push_back(Item(c.Tag, c.Text, c.Shortcut, enabled));
        }
        menu.push_back(Separator());
        for (const TCommonItem& c : TurnItems) menu.push_back(Item(c.Tag, c.Text, c.Shortcut, !none));
        menu.push_back(Separator());
        // The tag -1 marks an item that only opens a submenu; ShowContextMenu runs no command
        // below zero.
        TPopupItem order = Item(-1, 18, "", !none);
        for (const TCommonItem& c : OrderItems) order.Items.push_back(Item(c.Tag, c.Text, c.Shortcut, !none));
        menu.push_back(order);
        TPopupItem align = Item(-1, 23, "", !none);
        // Align code n gets the tag ctAlignFirst + n - 1 and the text at index n - 1, so code 3
        // has tag ctAlignFirst + 2 and text 26. PopupMenuClick reverses this sum, so both must
        // change together.
        for (int code = 1; code <= 8; ++code)
            align.Items.push_back(Item(ctAlignFirst + code - 1, AlignTexts[code - 1], "", !none));
        menu.push_back(align);
        menu.push_back(Separator());
        bool joinable = false;
        if (!FReadOnly && sheet) {
            // A single inner node is enough, because PopupMenuClick adds its neighbours before
            // joining. Otherwise at least five figures must be selected, the size of the smallest
            // run: two segments, the node between them and the two outer ends.
            joinable = sheet->IsSingleInnerNode(selected) ||
                       (selected.size() >= 5 && sheet->CanJoinSelectedSegments(selected));
        }
        menu.push_back(Item(ctJoinSegments, 62, "", joinable));
        const auto cableItem = [](TFigure* f) { return ValidCableOf(f) != nullptr; };
        const auto deviceItem = [](TFigure* f) { return dynamic_cast<TDeviceSymbol*>(f) != nullptr; };
        if (std::any_of(selected.begin(), selected.end(), cableItem))
            menu.push_back(Item(ctSubstituteCable, 40, "", !FReadOnly));
        if (std::any_of(selected.begin(), selected.end(), deviceItem))
            menu.push_back(Item(ctSubstituteDevice, 39, "F2", !FReadOnly));
        menu.push_back(Separator());
        menu.push_back(Separator());
    }
    // The same counter goes first to the selected figure and then to the port, which keeps both
    // sets of commands above the fixed tags. PopupMenuClick tells them apart by PopupBase.
    int32_t next = ctFirstFigureCommand;
    if (selected.size() == 1) selected.front()->FillPopupMenu(menu, next);
    // Over a port of the device selected, the port's own items follow the device's.
    if (TPCPuntoContatto* port = SelectedDevicePortAt(x, y)) {
        // The port's items are collected apart so that the separator is added only when there are
        // some.
        TPopupMenu portItems;
        port->FillPopupMenu(portItems, next);
        if (!portItems.empty()) {
            menu.push_back(Separator());
            menu.insert(menu.end(), portItems.begin(), portItems.end());
        }
    }
    return menu;
}

void TJCad::ShowContextMenu(int32_t x, int32_t y) {
    bool show = true;
    FPopupMenu = BuildContextMenu(x, y, show);
    FPopupPoint = {x, y};
    // If the tool clears show, or there is no host, the menu stays in FPopupMenu but is not
    // displayed and no command runs.
    if (!show || !Host()) return;
    // The host wants panel coordinates, so the point goes from drawing to surface and then to
    // panel. The copies leave x and y in drawing units.
    int32_t sx = x, sy = y;
    DrawingToScreen(sx, sy);
    const int32_t command = Host()->PopupMenu(FPopupMenu, SurfaceToPanel(QPoint(sx, sy)));
    if (command >= 0) PopupMenuClick(command);
}

void TJCad::PopupMenuClick(int32_t tag) {
    // On a read-only sheet the fixed commands are refused here, even when their tag arrives by
    // another way than the menu. The figures' own commands still go through.
    if (FReadOnly && tag < ctFirstFigureCommand) return;
    int32_t x = FPopupPoint.X, y = FPopupPoint.Y;
    // Only the paste uses the snapped copy. The port lookup below goes back to FPopupPoint, since
    // snapping could move the point off the port.
    SnapPointToGrid5(x, y);
    TFoglio* sheet = FToolContext->Sheet();
    TProgetto* progetto = FToolContext->Project();
    const std::vector<TFigure*> selected = SelectedFigures();
    switch (tag) {
    case ctCut:
        if (sheet) sheet->CutSelection();
        break;
    case ctCopy:
        if (sheet) sheet->CopyToClipboard();
        break;
    case ctPaste:
        if (sheet) sheet->PasteAt(x, y);
        break;
    case ctDelete:
        if (sheet) {
            // Answered No, the group is cancelled: an empty group would empty the redo list.
            TEditGroup group(*this, MessageText(92));
            if (sheet->DeleteSelection(true)) group.Close();
        }
        break;
    case ctTurnRight:
        TransformSelection(stTurnRight);
        break;
    case ctTurnLeft:
        TransformSelection(stTurnLeft);
        break;
    case ctTurnHalf:
        TransformSelection(stTurnHalf);
        break;
    case ctMirrorHorizontal:
        TransformSelection(stMirrorHorizontal);
        break;
    case ctMirrorVertical:
        TransformSelection(stMirrorVertical);
        break;
    case ctToFront:
    case ctToBack:
        if (sheet) sheet->OrderSelection(tag == ctToFront ? 1 : 2);
        break;
    case ctJoinSegments:
        if (sheet) {
            // A lone inner node is first widened to its surroundings. For node N between segments
            // S1 and S2 with outer ends A and B, the run becomes N, S1, A, S2, B. The search skips
            // ends already in the run, so N is not added again through its segments.
            std::vector<TFigure*> run = selected;
            if (sheet->IsSingleInnerNode(selected)) {
                auto* node = dynamic_cast<TNodeFigure*>(selected.front());
                for (int i = 0; node && i < 2; ++i)
                    if (TSegmentFigure* segment = node->GetJoinedSegment(i)) {
                        run.push_back(&segment->Figure());
                        for (TFigure* end : {segment->StartFigure(), segment->EndFigure()})
                            if (end && std::find(run.begin(), run.end(), end) == run.end()) run.push_back(end);
                    }
                AddToSelection(run);
                Refresh();
                // The run is read back from the selection, so JoinSegments gets the figures as the
                // drawing holds them selected.
                run = SelectedFigures();
            }
            sheet->JoinSegments(false, run);
        }
        break;
    case ctSubstituteCable:
        if (progetto) progetto->SubstituteCables(progetto->GetSupersededItems());
        break;
    case ctSubstituteDevice:
        if (progetto) progetto->SubstituteDevices(progetto->GetSupersededItems());
        break;
    default:
        if (tag >= ctAlignFirst && tag < ctAlignFirst + 8) {
            if (sheet) sheet->AlignSelection(tag - ctAlignFirst + 1);
        } else if (tag >= ctFirstFigureCommand && !selected.empty()) {
            // The items of the port under the menu's point come after the device's.
            TPCPuntoContatto* port = SelectedDevicePortAt(FPopupPoint.X, FPopupPoint.Y);
            // Tags from the port's base upwards belong to the port. With a device base of 1000 and
            // a port base of 1004, tag 1005 goes to the port and 1002 to the device. A port whose
            // base is not above the device's is passed over.
            if (port && port->PopupBase > selected.front()->PopupBase && tag >= port->PopupBase)
                port->PopupCommand(tag);
            else
                selected.front()->PopupCommand(tag);
        }
        break;
    }
    Refresh();
    UpdatePropertyWindow();
}

// ---- aligning ---------------------------------------------------------------------------------

void TJCad::AlignSelection(uint8_t vertical, uint8_t horizontal) {
    const std::vector<TFigure*> selected = SelectedFigures();
    // A single figure has nothing to be aligned with.
    if (selected.size() < 2) return;
    std::vector<TFigure*> figures;
    // Segments and ports are not moved themselves, yet they still count in the bounds below, which
    // are those of the whole selection.
    for (TFigure* figure : selected)
        if (!dynamic_cast<TSegmentFigure*>(figure) && !dynamic_cast<TPortFigure*>(figure)) figures.push_back(figure);
    // The bounds are taken once, before any figure moves, so that every figure is aligned to the
    // same edges and centre.
    const TRect bounds = SelectionBounds();
    const double cx = (double(bounds.Left) + bounds.Right) / 2;
    const double cy = (double(bounds.Top) + bounds.Bottom) / 2;
    const auto extentOf = [](TFigure& figure) {
        int32_t r = 0, b = 0, l = 0, t = 0;
        figure.GetExtent(r, b, l, t);
        return TRect{l, t, r, b};
    };
    // The resulting corner is snapped, not the distance, so a figure that was off the grid ends on
    // it. A figure whose corner does not change is not moved.
    const auto moveSnapped = [](TFigure& figure, const TRect& extent, int32_t dx, int32_t dy) {
        int32_t x = extent.Left + dx, y = extent.Top + dy;
        SnapPointToGrid5(x, y);
        if (x != extent.Left || y != extent.Top) figure.MoveBy(x - extent.Left, y - extent.Top);
    };
    // For both arguments, codes 1 to 3 line figures up: on the left or top edge, on the right or
    // bottom edge, or on the centre. Code 4 is left to the loop below. Both directions can be
    // given in one call.
    if ((vertical >= 1 && vertical <= 3) || (horizontal >= 1 && horizontal <= 3)) {
        for (TFigure* figure : figures) {
            const TRect e = extentOf(*figure);
            double dx = 0, dy = 0;
            if (horizontal == 1) dx = double(bounds.Left) - e.Left;
            if (horizontal == 2) dx = double(bounds.Right) - e.Right;
            // With bounds from 0 to 100 the centre is 50; a figure from 10 to 30 has its centre at
            // 20 and moves by 30.
            if (horizontal == 3) dx = cx - (double(e.Left) + e.Right) / 2;
            if (vertical == 1) dy = double(bounds.Top) - e.Top;
            if (vertical == 2) dy = double(bounds.Bottom) - e.Bottom;
            if (vertical == 3) dy = cy - (double(e.Top) + e.Bottom) / 2;
            moveSnapped(*figure, e, int32_t(std::lround(dx)), int32_t(std::lround(dy)));
        }
    }
    for (const bool alongY : {true, false}) {
        // Code 4 spaces figures evenly: given as horizontal it works along Y, given as vertical
        // along X. It needs at least three figures, because the first and last in the sorted order
        // stay where they are.
        if ((alongY ? horizontal : vertical) != 4 || figures.size() <= 2) continue;
        std::vector<std::pair<TRect, TFigure*>> sorted;
        // The extents are read afresh in each pass, since the alignment above or the pass along Y
        // may have moved the figures.
        for (TFigure* figure : figures) sorted.emplace_back(extentOf(*figure), figure);
        // Figures are ordered by their top or left edge. The stable sort keeps the selection order
        // for equal edges.
        std::stable_sort(sorted.begin(), sorted.end(), [alongY](const auto& a, const auto& b) {
            return alongY ? a.first.Top < b.first.Top : a.first.Left < b.first.Left;
        });
        const auto centre = [alongY](const TRect& e) {
            return alongY ? (double(e.Top) + e.Bottom) / 2 : (double(e.Left) + e.Right) / 2;
        };
        // The order follows edges, not centres, so with figures of different sizes the extreme
        // centres need not be at the ends of the list. They are searched for over all entries.
        double smallest = centre(sorted.front().first), largest = smallest;
        for (const auto& entry : sorted) {
            smallest = std::min(smallest, centre(entry.first));
            largest = std::max(largest, centre(entry.first));
        }
        // There are at least three entries here, so the divisor is never zero. Centres at 0, 20
        // and 100 give a step of 50, and the middle figure moves by 50 + 0 - 20 = 30.
        const double step = (largest - smallest) / double(sorted.size() - 1);
        for (size_t i = 1; i + 1 < sorted.size(); ++i) {
            const int32_t shift = int32_t(std::lround(double(i) * step + smallest - centre(sorted[i].first)));
            int32_t dx = alongY ? 0 : shift, dy = alongY ? shift : 0;
            // Here the distance is snapped instead of the corner, so a figure keeps its offset
            // from the grid.
            SnapPointToGrid5(dx, dy);
            if (dx || dy) sorted[i].second->MoveBy(dx, dy);
        }
    }
    Refresh();
}

// ---- zoom -------------------------------------------------------------------------------------

TRect TJCad::VisibleRectangle() const {
    int32_t left = 0, top = 0;
    int32_t right = SurfaceSize().width(), bottom = SurfaceSize().height();
    ScreenToDrawing(left, top);
    ScreenToDrawing(right, bottom);
    // The drawing's axes may run left or up on the screen, so the converted corners can come out
    // swapped; they are put in order here.
    return TRect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

void TJCad::ZoomBy(int sign) {
    const TRect view = VisibleRectangle();
    // A tenth of the view is taken off or added on each side. A view 1000 wide shows 800 after a
    // step in and 1200 after a step out.
    const int32_t dx = int32_t(std::lround(view.Width() * 0.1)) * sign;
    const int32_t dy = int32_t(std::lround(view.Height() * 0.1)) * sign;
    ZoomToRectangle({view.Left + dx, view.Top + dy, view.Right - dx, view.Bottom - dy});
}

void TJCad::ZoomIn() {
    // The limit is tested before the step, so a step that starts at exactly 2000 is still made.
    if (Scale() > 2000) return;
    ZoomBy(1);
}

void TJCad::ZoomOut() {
    if (Scale() < 10) return;
    ZoomBy(-1);
}

void TJCad::ZoomAt(QPoint surfacePoint, bool in) {
    // The limits of ZoomIn and ZoomOut are repeated here so that at a limit the method leaves
    // before it touches the scroll position or the redraw state.
    if (in ? Scale() > 2000 : Scale() < 10) return;
    int32_t x1 = surfacePoint.x(), y1 = surfacePoint.y();
    // This is the drawing point under the pointer before the zoom. The same surface point is
    // converted again afterwards and the view scrolled by the difference: if 500 has become 520,
    // scrolling by 20 brings 500 back under the pointer.
    ScreenToDrawing(x1, y1);
    if (in)
        ZoomIn();
    else
        ZoomOut();
    // Painting is off while the view is scrolled into place. SetScale is called with the unchanged
    // scale only after painting is on again, when the position is final.
    PaintEnabled = false;
    int32_t x2 = surfacePoint.x(), y2 = surfacePoint.y();
    ScreenToDrawing(x2, y2);
    ScrollByDrawingUnits(x2 - x1, y2 - y1);
    PaintEnabled = true;
    SetScale(Scale());
    GhostShown = false;
    RedrawState = rdNoErase;
}

void TJCad::MouseWheel(bool up, QPoint panelPoint, bool& handled) {
    ZoomAt(PanelToSurface(panelPoint), up);
    FToolContext->NotifyZoomChanged();
    handled = true;
}

// ---- the drawing component's toolbar commands ---------------------------------------------------

bool TJCad::ExecuteTBCommand(int32_t command) {
    // The table is indexed by command - 73, so its order is fixed by the command numbers: 73 sets
    // 100, 74 fits the window and 81 sets 175.
    constexpr int32_t FixedScales[] = {100, 0, 50, 75, 25, 150, 200, 125, 175}; // 0: fit
    switch (command) {
    case 9:
        SaveSheetAsBitmap();
        break;
    case 12:
        SetMouseMode(0);
        ToolClassName = QStringLiteral("None");
        ResetTool();
        // The selection tool (the calculation view's own in that view) until the next mode.
        if (!FPanMode)
            UseTool(FWorkMode == swmCalculation ? static_cast<TSheetTool&>(FTools->Calculation) : FTools->Selection);
        break;
    case 68:
        ShowPropertyWindow();
        break;
    case 82:
        ZoomIn();
        break;
    case 83:
        ZoomOut();
        break;
    case 112:
        SelectAllVisible();
        Refresh();
        break;
    case 113:
        DeselectAllLayers();
        Refresh();
        break;
    default:
        if (command >= 73 && command <= 81) {
            const int32_t scale = FixedScales[command - 73];
            if (scale == 0)
                FitToWindow();
            else
                SetScale(scale);
            GhostShown = false;
            RedrawState = rdNoErase;
            break;
        }
        // False tells the caller that the command is not one of these; the handled cases leave the
        // switch and return true.
        return false;
    }
    return true;
}

// ---- the sheet as a bitmap --------------------------------------------------------------------

QString TJCad::SaveSheetAsBitmap() {
    TFileRequest request;
    request.Filter = QStringLiteral("Windows Bitmap (*.bmp)|*.BMP");
    request.DefaultExt = QStringLiteral("bmp");
    request.OverwritePrompt = true;
    // An empty result means that the dialog was cancelled or gave no name, and nothing was saved.
    if (!UIServices().SaveFileDialog(request) || request.FileName.isEmpty()) return {};
    QString name = request.FileName;
    // The ending is compared without regard to case: "plan.BMP" stays as it is, "plan" becomes
    // "plan.bmp" and "plan.png" becomes "plan.png.bmp".
    if (!name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) name += QStringLiteral(".bmp");
    SaveAsBitmap(name);
    return name;
}
