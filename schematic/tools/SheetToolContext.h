#pragma once
// What the sheet's tools ask of the sheet a drawing stands on and of that sheet's project,
// beyond the drawing itself (TJCad). The drawing reaches its sheet and project through the
// network model's links (TSheetLink, TProjectLink); the program's sheet (TFoglio) and project
// (TProgetto) offer more, and this is the one place that looks for them. A drawing of another
// sheet (a test's, a headless tool's) or of none gets the link's answers, or nothing.

#include "Geometry.h"

#include <vector>

class TFigure;
class TFoglio;
class TJCad;
class TPortFigure;
class TProgetto;
class TProjectLink;
class TSheetLink;
struct TFigureStyle;

class TSheetToolContext {
public:
    // sheet may be nullptr (the hidden renderer).
    TSheetToolContext(TJCad& cad, TSheetLink* sheet);

    TJCad& Cad() const { return FCad; }
    TSheetLink* SheetLink() const { return FSheetLink; }
    TProjectLink* ProjectLink() const;

    // The program's sheet and project, for the sheet's own commands (the context menu, the
    // cable topology, the styles); nullptr on a drawing of another sheet or of none.
    TFoglio* Sheet() const { return FSheet; }
    TProgetto* Project() const { return FProject; }

    // ---- the sheet ------------------------------------------------------------------------
    // The sheet goes back to the selection mode and the project's listeners learn it.
    void ReturnToSelection();
    // Hand panning on or off, through the sheet (else on the drawing alone); the listeners
    // learn the pan button's state.
    void SetPanMode(bool on);
    // The sheet extends the selection for a move (the cables' ends that follow), and joins
    // the free ports and nodes that meet after it.
    void PrepareSelectionForMove();
    void JoinPointsOfSelection();
    void JoinPointsOf(const std::vector<TFigure*>& figures);
    // The parameter form of the selection; false when no sheet takes it.
    bool EditParametersOfSelection();
    void ToggleLabelOfSelection();

    // ---- the project ----------------------------------------------------------------------
    void SetModified();
    // The calculation results of the port's model point.
    void ShowPortResults(TPortFigure& port);
    // The listeners learn the drawing's scale, that the selection tool is back, the style of
    // the selection (kind 0 for none).
    void NotifyZoomChanged();
    void NotifySelectTool();
    void NotifySelectionStyle(int kind, const TFigureStyle& style);
    // Cancels the open undo group (ends it where the project cannot cancel).
    void CancelUndoGroup();
    // Undo records, each made only while the project records undo: the selection about to be
    // moved, a figure about to be changed in place, a free figure just added.
    void RecordSelectionMove(TRect bounds);
    void RecordFigureChange(TFigure& figure);
    void RecordFigureAdded(TFigure& figure);

private:
    TJCad& FCad;
    TSheetLink* FSheetLink = nullptr;
    TFoglio* FSheet = nullptr;
    TProgetto* FProject = nullptr;
};
