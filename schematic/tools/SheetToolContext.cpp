/*
 * Carries the tools' requests from a drawing to its sheet and project. The constructor finds the
 * program's own sheet and project once; later calls only test the stored pointers. What the links
 * can answer goes through ProjectLink, and the rest does nothing, or returns false, when the
 * pointer it needs is null. An undo record needs a project, its recorder and the program's sheet
 * together.
 */
#include "SheetToolContext.h"

#include "Foglio.h"
#include "JCad.h"
#include "Progetto.h"
#include "Undo.h"
#include "UndoFactory.h"

// A dynamic_cast of a null pointer gives nullptr, so FSheet needs no check of its own; the project
// is reached through the sheet, so there the null case is tested first.
TSheetToolContext::TSheetToolContext(TJCad& cad, TSheetLink* sheet)
    : FCad(cad), FSheetLink(sheet), FSheet(dynamic_cast<TFoglio*>(sheet)),
      FProject(sheet ? dynamic_cast<TProgetto*>(&sheet->Project()) : nullptr) {}

TProjectLink* TSheetToolContext::ProjectLink() const {
    return FSheetLink ? &FSheetLink->Project() : nullptr;
}

// ---- the sheet ----------------------------------------------------------------------------------

void TSheetToolContext::ReturnToSelection() {
    // The mode is set before the notification, so listeners that read it back find the new one.
    if (FSheetLink) FSheetLink->SetWorkMode(swmSelection);
    if (TProjectLink* project = ProjectLink()) project->NotifyWorkModeChanged();
}

void TSheetToolContext::SetPanMode(bool on) {
    if (FSheet)
        FSheet->SetPanMode(on);
    else
        FCad.SetPanMode(on);
    if (TProjectLink* project = ProjectLink()) project->NotifyPanModeChanged(on);
}

void TSheetToolContext::PrepareSelectionForMove() {
    if (FSheet) FSheet->PrepareSelectionForMove();
}

void TSheetToolContext::JoinPointsOfSelection() {
    if (FSheet) FSheet->JoinPointsOfSelection();
}

void TSheetToolContext::JoinPointsOf(const std::vector<TFigure*>& figures) {
    if (FSheet) FSheet->JoinPointsOfList(figures);
}

// True means that a sheet took the request, not that a parameter was changed.
bool TSheetToolContext::EditParametersOfSelection() {
    if (!FSheet) return false;
    FSheet->EditParametersOfSelection();
    return true;
}

void TSheetToolContext::ToggleLabelOfSelection() {
    if (FSheet) FSheet->ToggleLabelOfSelection();
}

// ---- the project --------------------------------------------------------------------------------

void TSheetToolContext::SetModified() {
    if (TProjectLink* project = ProjectLink()) project->SetModified(true);
}

// A port without a model point has no results to show and is passed over.
void TSheetToolContext::ShowPortResults(TPortFigure& port) {
    if (FProject && port.Port()) FProject->ShowPointResults(port.Port());
}

void TSheetToolContext::NotifyZoomChanged() {
    if (FProject) FProject->NotifyZoomChanged(FCad.Scale());
}

void TSheetToolContext::NotifySelectTool() {
    if (FProject) FProject->NotifySelectTool();
}

void TSheetToolContext::NotifySelectionStyle(int kind, const TFigureStyle& style) {
    if (FProject) FProject->NotifySelectionStyle(kind, style);
}

void TSheetToolContext::CancelUndoGroup() {
    if (FProject)
        FProject->CancelUndoGroup();
    else if (FSheetLink)
        FSheetLink->Project().EndUndoGroup();
}

// The record must be made while the figures still stand at their old place. Bounds are handed over
// as Top, then Left: the vertical value comes first.
void TSheetToolContext::RecordSelectionMove(TRect bounds) {
    TProjectLink* project = ProjectLink();
    TUndoFactory* undo = project ? project->UndoRecorder() : nullptr;
    if (undo && FSheet) project->AddUndo(undo->MakeSelectionMoved(*FSheet, bounds.Top, bounds.Left));
}

void TSheetToolContext::RecordFigureChange(TFigure& figure) {
    TProjectLink* project = ProjectLink();
    TUndoFactory* undo = project ? project->UndoRecorder() : nullptr;
    if (undo && FSheet) project->AddUndo(undo->MakeFigureChanged(*FSheet, figure));
}

void TSheetToolContext::RecordFigureAdded(TFigure& figure) {
    TProjectLink* project = ProjectLink();
    TUndoFactory* undo = project ? project->UndoRecorder() : nullptr;
    if (undo && FSheet) project->AddUndo(undo->MakeFigureAdded(*FSheet, figure));
}
