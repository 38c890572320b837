// The view and modes part of the main window's logic: the working modes and the tool buttons that
// show them (selection, insertion, connection, the drawing tools, the calculation view and the
// bill of materials), zoom and pan, the view choices and the toolbars shown, and the style
// controls with the default style of new figures.

#include "MainLogic.h"

#include "Foglio.h"
#include "FontDialogModel.h"
#include "Formatting.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "ProgettoFile.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The item of a value in a list of count items starting at value first; -1 outside.
int ListItem(int value, int first, int count) {
    return value >= first && value - first < count ? value - first : -1;
}

} // namespace

namespace {

// Each tool and the sheet's work mode it stands for.
constexpr std::pair<TMainTool, TSheetWorkMode> ToolModes[] = {
    {mtSelection, swmSelection}, {mtInsertion, swmDevice},         {mtConnection, swmCable},
    {mtDrawing, swmFreeLine},    {mtCalculation, swmCalculation}, {mtList, swmList},
};

} // namespace

TMainTool TMainLogic::ToolOfSheetMode(TSheetWorkMode mode) {
    for (const auto& [tool, sheetMode] : ToolModes)
        if (sheetMode == mode) return tool;
    return mtSelection;
}

TSheetWorkMode TMainLogic::SheetModeOfTool(TMainTool tool) {
    for (const auto& [toolOfMode, sheetMode] : ToolModes)
        if (toolOfMode == tool) return sheetMode;
    return swmSelection;
}

void TMainLogic::ShowToolbar(const QString& toolbar, bool shown) {
    FView_.ShowToolbar(toolbar, shown);
}

void TMainLogic::Zoom(void (TPCDrawBox::*step)()) {
    if (auto* box = dynamic_cast<TPCDrawBox*>(CurrentDrawing())) {
        (box->*step)();
        ShowZoom();
    }
}

void TMainLogic::ZoomIn() {
    Zoom(&TPCDrawBox::ZoomIn);
}

void TMainLogic::ZoomOut() {
    Zoom(&TPCDrawBox::ZoomOut);
}

void TMainLogic::FitPage() {
    Zoom(&TPCDrawBox::FitToWindow);
}

void TMainLogic::ActualSize() {
    Zoom(&TPCDrawBox::ActualSize);
}

void TMainLogic::ZoomSelection() {
    // The device ghost is the pointer while the insertion tool is on.
    if (FCurrentTool == mtInsertion) return;
    // The dragged band zooms; the drawing then returns to the selection mode, whose change
    // shows the new scale.
    if (auto* box = dynamic_cast<TPCDrawBox*>(CurrentDrawing())) box->ZoomArea();
}

void TMainLogic::ZoomTextEntered(const QString& text) {
    QString number = text.trimmed();
    if (number.endsWith(u'%')) number.chop(1);
    bool ok = false;
    const int value = number.trimmed().toInt(&ok);
    if (!ok) return;
    auto* box = dynamic_cast<TPCDrawBox*>(CurrentDrawing());
    if (!box) return;
    box->SetScale(std::clamp(value, 10, 2000));
    ShowZoom();
}

void TMainLogic::PanButtonClick(bool down) {
    TFoglio* sheet = FProject ? FProject->CurrentSheet() : nullptr;
    if (down && FCurrentTool != mtSelection && FCurrentTool != mtCalculation) {
        FView_.SetPanDown(false);
        return;
    }
    if (sheet) sheet->SetPanMode(down);
}

void TMainLogic::SetViewChoice(const QString& id, bool checked) {
    const TCommandDef* def = FindCommand(id);
    if (def && def->Parent == QLatin1String("View1") && def->Checkable && def->Handler)
        def->Handler(*this, TickInput(checked));
}

void TMainLogic::SetViewChoice(TViewChoice choice, bool checked) {
    using TSetter = void (TProgetto::*)(bool);
    struct TChoice {
        bool TViewChoices::*Field;
        TSetter Setter;
    };
    // By TViewChoice.
    static const TChoice choices[] = {
        {&TViewChoices::Nodes, &TProgetto::SetShowNodes},
        {&TViewChoices::ColourConnectedNodes, &TProgetto::SetColourConnectedNodes},
        {&TViewChoices::Labels, &TProgetto::SetShowLabels},
        {&TViewChoices::TextDraw, &TProgetto::SetShowTextDrawLayer},
        {&TViewChoices::Draw, &TProgetto::SetShowDrawLayer},
        {&TViewChoices::Background, &TProgetto::SetShowBackgroundLayer},
        {&TViewChoices::TestPoints, &TProgetto::SetShowTestPoints},
        {&TViewChoices::DeviceNumbers, &TProgetto::SetShowProgressiveIDs},
        {&TViewChoices::Grid, &TProgetto::SetShowGrid},
        {&TViewChoices::Ruler, &TProgetto::SetShowRuler},
    };
    const TChoice& c = choices[static_cast<size_t>(choice)];
    FView.*c.Field = checked;
    if (FProject && c.Setter) RunGuarded([&] { (FProject.get()->*c.Setter)(checked); });
}

void TMainLogic::SetWorkMode(TSheetWorkMode mode) {
    if (!FProject) return;
    // The switch shows and hides layers, recolours the ports and scrolls to the first device, each
    // asking the sheet for a repaint: the sheet is painted once, at the end (about ten times
    // before, a tenth of a second on a sheet of 20,000 devices).
    std::optional<TPCDrawBox::TPaintHold> hold;
    if (TJCad* cad = CurrentCad()) hold.emplace(*cad);
    if (FProject->SetWorkMode(mode)) {
        FView_.ShowCalculationLayout(mode == swmCalculation);
        ShowSheetWorkMode(mode);
    } else {
        if (mode == swmCalculation) FProject->CollectSelectedFigures();
        FView_.ShowCalculationLayout(false);
        FProject->SetWorkMode(swmSelection);
        ShowTool(mtSelection);
        if (mode == swmCalculation) FProject->ShowFirstSelectedFigure();
    }
    UpdateCommands();
}

void TMainLogic::ShowSheetWorkMode(TSheetWorkMode sheetMode) {
    ShowTool(ToolOfSheetMode(sheetMode));
}

void TMainLogic::ShowTool(TMainTool tool) {
    const bool wasList = FCurrentTool == mtList;
    FCurrentTool = tool;
    // Into or out of the bill-of-materials view: the library tree takes the view's form.
    if ((tool == mtList) != wasList && FLibraries) BuildLibraryTree();
    // The drawing tools start with the pen of the default style and show the draw layer.
    ShowStyleControls(tool == mtDrawing ? 1 : 0, FDefaultStyle);
    if (FProject) FProject->SetShowDrawLayer(tool == mtDrawing || FView.Draw);
    ShowZoom();
    FView_.ShowTool(tool);
    UpdateCommands();
}

void TMainLogic::ShowZoom() {
    if (auto* box = dynamic_cast<TPCDrawBox*>(CurrentDrawing()))
        FView_.SetZoomText(QString::number(box->Scale()) + u'%');
}

void TMainLogic::SelectButtonClick() {
    SetWorkMode(swmSelection);
}

void TMainLogic::InsertionTool() {
    TLibreria* library = nullptr;
    TDispositivoLibreria* device = FView_.ChosenDevice(&library);
    InsertButtonClick(device, library);
    // The tool buttons show the mode, which stays when nothing was chosen.
    FView_.ShowTool(FCurrentTool);
}

void TMainLogic::InsertButtonClick(TDispositivoLibreria* item, TLibreria* library) {
    if (!FProject || !item) return;
    FProject->SetInsertDeviceItem(item, library);
    SetWorkMode(FProject->GetInsertDeviceItem() ? swmDevice : swmSelection);
}

void TMainLogic::ConnectButtonClick() {
    if (!FProject) return;
    // The settings' default cables first, then the first cable of every library.
    TCavoLibreria* cable = nullptr;
    TLibreria* library = nullptr;
    if (Impostazioni)
        for (const TDefaultCableRef* ref :
             {&Impostazioni->DefaultCoaxialCable, &Impostazioni->DefaultFiberCable,
              &Impostazioni->DefaultGraphicCable})
            if (!cable && ref->IsSet()) cable = FProject->FindCableItem(ref->Code, ref->Library);
    if (!cable) {
        const TCableItems all = FLibraries->GetAllCables(true);
        if (!all.empty()) cable = all.front();
    }
    if (cable) library = FLibraries->FindLibraryOfCable(cable, true);
    if (cable) FProject->SetInsertCableItem(cable, library);
    SetWorkMode(swmCable);
}

void TMainLogic::DrawingTool(TDrawingTool tool) {
    if (!FProject) return;
    SetWorkMode(swmFreeLine);
    // A sheet that refused the mode leaves the window in the selection tool.
    if (FCurrentTool != mtDrawing) return;
    const TDrawingToolInfo& info = DrawingToolInfo(tool);
    ShowStyleControls(info.StyleKind, FDefaultStyle);
    if (TJCad* cad = CurrentCad()) cad->SetDrawingTool(QLatin1String(info.FigureClass), info.Layer);
    FView_.ShowDrawingTool(QLatin1String(info.Button));
}

void TMainLogic::CalculationTool() {
    if (FCurrentTool != mtCalculation) SetWorkMode(swmCalculation);
}

void TMainLogic::ListTool() {
    if (FCurrentTool != mtList) SetWorkMode(swmList);
}

bool TMainLogic::EditCalculationRange() {
    if (!Impostazioni || !Impostazioni->EditCalculationRange()) return false;
    // The ports take the colours of the new limits and the results are shown again.
    if (FProject && FProject->GetViewMode() == TProgetto::vmCalculation) {
        FProject->RefreshCalculationView();
        FProject->RefreshResultsState();
        FProject->ShowPointResults(FProject->ShownPoint());
    }
    return true;
}

QStringList TMainLogic::LimitsSummary() {
    if (!Impostazioni) return {};
    const int limits = 255 + static_cast<int>(Impostazioni->CurrentLimitsChoice());
    return {MessageText(limits), MessageText(Impostazioni->OnlyOutlet ? 258 : 259),
            MessageText(Impostazioni->ColorateQuality ? 260 : 261)};
}

void TMainLogic::StyleChosen(TStyleComboKind combo, int itemOrColour) {
    switch (combo) {
    case TStyleComboKind::PenColor:
        StyleColorChosen(fsPenColor, TColor(itemOrColour));
        break;
    case TStyleComboKind::BrushColor:
        StyleColorChosen(fsBrushColor, TColor(itemOrColour));
        break;
    case TStyleComboKind::PenWidth:
        StyleItemChosen(fsPenWidth, itemOrColour);
        break;
    case TStyleComboKind::PenStyle:
        StyleItemChosen(fsPenStyle, itemOrColour);
        break;
    case TStyleComboKind::BrushStyle:
        StyleItemChosen(fsBrushStyle, itemOrColour);
        break;
    }
}

QStringList TMainLogic::FontComboNames(const QStringList& families) {
    const QString standard = QStringLiteral("Default");
    QStringList names;
    for (const QString& family : families)
        if (!family.isEmpty() && family.compare(standard, Qt::CaseInsensitive) != 0) names.append(family);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    names.prepend(standard);
    return names;
}

const QStringList& TMainLogic::FontComboSizes() {
    return TFontDialogModel::StandardSizes();
}

void TMainLogic::ShowStyleControls(int kind, const TFigureStyle& style) {
    if (kind < 0 || kind > 3) kind = 0;
    FStyleKind = kind;
    TStyleControls controls;
    controls.Kind = kind;
    if (kind == 1 || kind == 2) {
        controls.PenColor = TColor(style.Values[fsPenColor]);
        controls.PenWidthItem = ListItem(style.Values[fsPenWidth], 1, PenWidthItems);
        controls.PenStyleItem = ListItem(style.Values[fsPenStyle], 0, PenStyleItems);
    }
    if (kind == 2) {
        controls.BrushColor = TColor(style.Values[fsBrushColor]);
        controls.BrushStyleItem = ListItem(style.Values[fsBrushStyle], 0, BrushStyleItems);
    }
    if (kind == 3) {
        controls.FontName = style.FontName;
        if (style.FontSize > 0) controls.FontSize = QString::number(style.FontSize);
    }
    FView_.ShowStyleControls(controls);
    UpdateCommands();
}

void TMainLogic::StyleItemChosen(TFigureStyleValue which, int item) {
    switch (which) {
    case fsPenWidth:
        if (item >= 0 && item < PenWidthItems) ApplyStyleValue(which, item + 1);
        break;
    case fsPenStyle:
        if (item >= 0 && item < PenStyleItems) ApplyStyleValue(which, item);
        break;
    case fsBrushStyle:
        if (item >= 0 && item < BrushStyleItems) ApplyStyleValue(which, item);
        break;
    default:
        break;
    }
}

void TMainLogic::StyleColorChosen(TFigureStyleValue which, TColor color) {
    if (which == fsPenColor || which == fsBrushColor) ApplyStyleValue(which, int(color & 0xFFFFFF));
}

void TMainLogic::ApplyStyleValue(TFigureStyleValue which, int value) {
    FDefaultStyle.Values[which] = value;
    if (FProject) FProject->SetDefaultFigureStyle(FDefaultStyle);
    TJCad* cad = CurrentCad();
    if (!cad) return;
    RunGuarded([&] {
        switch (which) {
        case fsPenColor:
            cad->SetSelectedPenColor(TColor(value));
            break;
        case fsBrushColor:
            cad->SetSelectedBrushColor(TColor(value));
            break;
        case fsPenWidth:
            cad->SetSelectedPenWidth(value);
            break;
        case fsPenStyle:
            cad->SetSelectedPenStyle(value);
            break;
        case fsBrushStyle:
            cad->SetSelectedBrushStyle(value);
            break;
        }
    });
}

void TMainLogic::FontChosen(const QString& name, const QString& sizeText) {
    const QString fontName = name.trimmed();
    int size = 0;
    if (fontName.isEmpty() || !TryParseInt(sizeText.trimmed(), size) || size < 1 || size > MaxFontSize)
        return;
    FDefaultStyle.FontName = fontName;
    FDefaultStyle.FontSize = size;
    if (FProject) FProject->SetDefaultFigureStyle(FDefaultStyle);
    if (TJCad* cad = CurrentCad()) RunGuarded([&] { cad->SetSelectedTextFont(fontName, size); });
}
