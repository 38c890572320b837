// The style commands of the sheet drawing (pen, brush and font of the one selected figure, as
// the main window's style controls apply them), the style it reports for a selection, the
// stacking order of the selection and the background marking of free figures.

#include "JCad.h"
#include "SheetToolContext.h"

#include "CavoEdit.h"
#include "Cavi.h"
#include "Dispositivi.h"
#include "Etichette.h"
#include "Foglio.h"
#include "Localizzazione.h"
#include "PCFreeFigures.h"
#include "PCText.h"
#include "Progetto.h"
#include "SheetDrawing.h"
#include "Utils.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// The free figures that take a pen (1), a pen and a brush (2) or a font (3) from the style
// controls; 0 for the others.
int FreeStyleKind(const TFigure& figure) {
    if (dynamic_cast<const TPCLine*>(&figure)) return 1;
    if (dynamic_cast<const TPCCircle*>(&figure) || dynamic_cast<const TPCRectangle*>(&figure) ||
        dynamic_cast<const TPCEllipse*>(&figure))
        return 2;
    if (dynamic_cast<const TPCMultiLineDraw*>(&figure)) return 3;
    return 0;
}

// The cable of a segment or node, or nullptr.
TCavo* CableOfFigure(TFigure& figure) {
    if (auto* segment = dynamic_cast<TSegmentFigure*>(&figure)) return segment->Cable();
    if (auto* node = dynamic_cast<TNodeFigure*>(&figure)) return node->Cable();
    return nullptr;
}

} // namespace

// ---- styles -----------------------------------------------------------------------------------

int TJCad::StyleKindOf(const TFigure& figure) {
    if (dynamic_cast<const TSegmentFigure*>(&figure) || dynamic_cast<const TNodeFigure*>(&figure)) return 1;
    if (dynamic_cast<const TLabelFigure*>(&figure)) return 3;
    return FreeStyleKind(figure);
}

TFigure* TJCad::SingleStyledSelection() const {
    const std::vector<TFigure*> selected = SelectedFigures();
    if (selected.size() != 1) return nullptr;
    return StyleKindOf(*selected.front()) != 0 ? selected.front() : nullptr;
}

void TJCad::NotifyFigureStyle(TFigure& figure) {
    if (!FToolContext->Project()) return;
    TFigureStyle style;
    int kind = 0;
    if (TCavo* cable = CableOfFigure(figure)) {
        kind = 1;
        style.Values[fsPenStyle] = cable->PenStyle;
        style.Values[fsPenColor] = cable->PenColor;
        style.Values[fsPenWidth] = cable->PenWidth;
    } else if (auto* label = dynamic_cast<TText*>(&figure); label && dynamic_cast<TLabelFigure*>(&figure)) {
        kind = 3;
        style.FontName = label->Font.Name;
        style.FontSize = TextHeightToFontSize(label->Height);
    } else if (auto* text = dynamic_cast<TPCMultiLineDraw*>(&figure)) {
        kind = 3;
        if (const std::optional<TFontSpec> font = text->GetFont()) {
            style.FontName = font->Name;
            // The lines keep their text height as the font's size value.
            style.FontSize = TextHeightToFontSize(font->Size);
        }
    } else {
        kind = StyleKindOf(figure);
        style.Values[fsPenStyle] = figure.PenStyle;
        style.Values[fsBrushColor] = int(figure.BrushColor);
        style.Values[fsPenColor] = int(figure.PenColor);
        style.Values[fsBrushStyle] = figure.BrushStyle;
        style.Values[fsPenWidth] = figure.PenWidth;
    }
    FToolContext->NotifySelectionStyle(kind, style);
}

void TJCad::NotifySelectionStyle() {
    if (TFigure* figure = SingleStyledSelection()) {
        NotifyFigureStyle(*figure);
        return;
    }
    FToolContext->NotifySelectionStyle(0, TFigureStyle());
}

void TJCad::ApplySelectedStyle(int value, TStyleValue which) {
    TFigure* figure = FReadOnly ? nullptr : SingleStyledSelection();
    if (!figure) return;
    const bool brush = which == TStyleValue::BrushStyle || which == TStyleValue::BrushColor;
    TCavo* cable = CableOfFigure(*figure);
    // A cable's segments and nodes take their style from the cable, which has no fill: a brush
    // leaves them as they are. (Recorded as a figure's change, its undo would put a copy of the
    // segment or node in the place of the one the cable's path holds.)
    if (brush && cable) return;
    if (!cable && dynamic_cast<TLabelFigure*>(figure)) return; // a label's colour is its font's
    TProjectLink* project = Project();
    {
        TEditGroup group(*this, MessageText(cable ? 90 : 98));
        if (cable) {
            if (project && FSheet) project->RecordUndo(TUndoEdit::CableStyleChanged, *FSheet, *cable);
            int32_t color = cable->PenColor, width = cable->PenWidth, style = cable->PenStyle;
            if (which == TStyleValue::PenStyle) style = value;
            if (which == TStyleValue::PenWidth) width = value;
            if (which == TStyleValue::PenColor) color = value;
            CavoEdit::SetLineStyle(*cable, color, width, style);
        } else {
            FToolContext->RecordFigureChange(*figure);
            switch (which) {
            case TStyleValue::PenStyle:
                figure->PenStyle = value;
                break;
            case TStyleValue::PenWidth:
                figure->PenWidth = value;
                break;
            case TStyleValue::PenColor:
                figure->PenColor = TColor(value);
                break;
            case TStyleValue::BrushStyle:
                figure->BrushStyle = value;
                break;
            case TStyleValue::BrushColor:
                figure->BrushColor = TColor(value);
                break;
            }
            figure->Dirty = true;
        }
        group.Close();
    }
    if (project) project->SetModified(true);
    Refresh();
    SelectFigure(figure);
    NotifyFigureStyle(*figure);
}

void TJCad::SetSelectedPenStyle(int32_t style) {
    ApplySelectedStyle(style, TStyleValue::PenStyle);
}

void TJCad::SetSelectedPenWidth(int32_t width) {
    ApplySelectedStyle(width, TStyleValue::PenWidth);
}

void TJCad::SetSelectedPenColor(TColor color) {
    ApplySelectedStyle(int(color), TStyleValue::PenColor);
}

void TJCad::SetSelectedBrushStyle(int32_t style) {
    ApplySelectedStyle(style, TStyleValue::BrushStyle);
}

void TJCad::SetSelectedBrushColor(TColor color) {
    ApplySelectedStyle(int(color), TStyleValue::BrushColor);
}

void TJCad::SetSelectedTextFont(const QString& fontName, int size) {
    TFigure* figure = FReadOnly ? nullptr : SingleStyledSelection();
    if (!figure || fontName.isEmpty() || size < 1) return;
    TProjectLink* project = Project();
    if (auto* labelText = dynamic_cast<TLabelFigure*>(figure)) {
        TEtichetta* label = labelText->Label();
        if (!label) return;
        TEditGroup group(*this, MessageText(83));
        // Recorded before the change: the action keeps the old font.
        if (project && FSheet) project->RecordUndo(TUndoEdit::LabelChanged, *FSheet, *label);
        TFontSpec font = label->GetFontCopy();
        font.Name = fontName;
        font.Size = size;
        label->SetFont(font);
        group.Close();
    } else if (auto* text = dynamic_cast<TPCMultiLineDraw*>(figure)) {
        const std::optional<TFontSpec> current = text->GetFont();
        if (!current) return;
        TEditGroup group(*this, MessageText(98));
        FToolContext->RecordFigureChange(*figure);
        TFontSpec font = *current;
        font.Name = fontName;
        font.Size = size;
        // A drawing text takes the size in points; its lines are laid out again.
        text->SetFont(font);
        text->SetLines(text->Lines());
        group.Close();
    } else {
        return;
    }
    figure->Dirty = true;
    if (project) project->SetModified(true);
    Refresh();
    SelectFigure(figure);
    NotifyFigureStyle(*figure);
}

// ---- stacking order ---------------------------------------------------------------------------

int TJCad::FirstForegroundIndex() const {
    const auto& figures = Figures();
    for (size_t i = 0; i < figures.size(); ++i) {
        const auto* free = dynamic_cast<const TSheetFreeFigure*>(figures[i].get());
        if (!free || !free->IsBackground()) return int(i);
    }
    return -1;
}

std::vector<TFigure*> TJCad::CompanionsOf(TFigure& figure) const {
    std::vector<TFigure*> companions;
    auto* symbol = dynamic_cast<TDeviceSymbol*>(&figure);
    TDispositivo* device = symbol ? symbol->Device() : nullptr;
    if (!device) return companions;
    if (device->Points)
        for (int i = 0; i < device->Points->Count(); ++i)
            if (TPortFigure* port = device->Points->Item(i).Figure; port && !port->Figure().Selected)
                companions.push_back(&port->Figure());
    if (device->DeviceLabel && device->DeviceLabel->TextFigure &&
        !device->DeviceLabel->TextFigure->Figure().Selected)
        companions.push_back(&device->DeviceLabel->TextFigure->Figure());
    return companions;
}

std::vector<TFigure*> TJCad::FiguresToOrder(const std::vector<TFigure*>& figures) const {
    std::vector<TFigure*> all;
    for (TFigure* figure : figures) {
        all.push_back(figure);
        for (TFigure* companion : CompanionsOf(*figure)) all.push_back(companion);
    }
    return all;
}

void TJCad::MoveFiguresInOrder(TFigure& figure, int index) {
    MoveFigureTo(figure, index);
    // The device's ports and label follow it, right after it.
    int at = IndexOfFigure(&figure);
    for (TFigure* companion : CompanionsOf(figure)) {
        const int from = IndexOfFigure(companion);
        if (from < 0) continue;
        const int target = from < at ? at : at + 1;
        MoveFigureTo(*companion, target);
        at = IndexOfFigure(companion);
    }
}

void TJCad::OrderFigures(const std::vector<TFigure*>& figures, int code) {
    if (code == 1) {
        for (TFigure* figure : figures)
            if (IndexOfFigure(figure) >= 0) MoveFiguresInOrder(*figure, FigureCount() - 1);
    } else if (code == 0) {
        const int first = FirstForegroundIndex();
        if (first < 0) return;
        for (auto it = figures.rbegin(); it != figures.rend(); ++it)
            if (IndexOfFigure(*it) >= 0) MoveFiguresInOrder(**it, first);
    } else {
        return;
    }
    Refresh();
}

void TJCad::OrderSelection(uint8_t mode) {
    OrderFigures(SelectedFigures(), mode);
}

// ---- background -------------------------------------------------------------------------------

void TJCad::SetFiguresAsBackground(const std::vector<TFigure*>& figures, bool toBack) {
    if (FReadOnly) return;
    for (TFigure* figure : figures)
        if (auto* free = dynamic_cast<TSheetFreeFigure*>(figure); free && !free->IsBackground())
            free->MakeBackground();
    if (!toBack) return;
    // The free figures of the list that the drawing holds open it, in the list's order (a
    // figure listed twice where it is first listed), the others follow in theirs: the order
    // made in one pass, since a sheet's load sends its whole background block back.
    const int count = FigureCount();
    std::unordered_map<const TFigure*, int> index;
    index.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        index.emplace(FigureAt(i), i);
    std::vector<TFigure*> order;
    order.reserve(size_t(count));
    std::unordered_set<const TFigure*> first;
    for (TFigure* figure : figures)
        if (dynamic_cast<TSheetFreeFigure*>(figure) && index.count(figure) && first.insert(figure).second)
            order.push_back(figure);
    if (order.empty()) return;
    for (int i = 0; i < count; ++i)
        if (!first.count(FigureAt(i))) order.push_back(FigureAt(i));
    // Each in turn to its place; the one there goes where it came from.
    for (int r = 0; r < count; ++r) {
        const int at = index[order[size_t(r)]];
        if (at == r) continue;
        index[FigureAt(r)] = at;
        ExchangeFigures(r, at);
        index[order[size_t(r)]] = r;
    }
}

void TJCad::MarkBackgroundFigures(const std::vector<TFigure*>& figures) {
    SetFiguresAsBackground(figures, false);
}
