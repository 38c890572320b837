// The project's undo and redo: groups of actions, recording within the settings' limits, undo
// and redo of the top action, and the actions of a deleted sheet.

#include "Progetto.h"

#include "Cavi.h"
#include "Foglio.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "UndoFactory.h"

#include <algorithm>

// The settings are read afresh at each call, so a change in them counts from the next recording
// on. Without Impostazioni the defaults of TUndoSettings hold.
TProgetto::TUndoSettings TProgetto::UndoSettings() {
    TUndoSettings settings;
    if (Impostazioni) {
        settings.Enabled = Impostazioni->UndoEnabled;
        settings.Unlimited = Impostazioni->UndoUnlimited;
        settings.Levels = Impostazioni->UndoLevels;
    }
    return settings;
}

// The shared list goes first when there is one; otherwise the project's own stands in, so callers
// get a valid reference either way.
TListPuntatori& TProgetto::Registry() {
    return ListaPuntatori ? *ListaPuntatori : FOwnRegistry;
}

// Groups do not nest: there is one slot, and beginning a group replaces whatever it held. While it
// is filled, AddUndoAction collects into it.
void TProgetto::BeginUndoGroup(const QString& caption, TFoglio* sheet) {
    if (!UndoSettings().Enabled) return;
    FUndoGroup = std::make_unique<TGrpAzioneUndo>(caption, Registry(), sheet);
}

void TProgetto::BeginUndoGroup(const QString& caption, TSheetLink& sheet) {
    BeginUndoGroup(caption, SheetOf(sheet));
}

void TProgetto::EndUndoGroup() {
    // With undo switched off BeginUndoGroup opens nothing, so a missing group is an error just
    // while undo is enabled.
    if (!UndoSettings().Enabled) return;
    if (!FUndoGroup) throw EOndaError(MessageText(115));
    // The move empties FUndoGroup before AddUndoAction runs; the group therefore goes to the undo
    // list and is not added to itself.
    AddUndoAction(std::move(FUndoGroup));
}

void TProgetto::CancelUndoGroup() {
    if (!UndoSettings().Enabled) return;
    if (!FUndoGroup) throw EOndaError(MessageText(115));
    // The recorded actions are dropped with the group. Neither the undo nor the redo list is
    // touched.
    FUndoGroup.reset();
}

// Takes ownership in every case: an action that comes while undo is off or during a replay is
// destroyed here. A null action is accepted, which lets RecordUndo pass on whatever it has.
void TProgetto::AddUndoAction(std::unique_ptr<TAzioneUndo> action) {
    const TUndoSettings settings = UndoSettings();
    if (!action || FReplaying || !settings.Enabled) return;
    // Inside a group the redo list is left alone; it is cleared once, when the group itself is
    // added on closing.
    if (FUndoGroup) {
        FUndoGroup->AddAction(std::move(action));
        return;
    }
    // A group that recorded nothing is no edit: the redo list stays.
    if (action->IsEmptyGroup()) return;
    FUndoList.AddLimited(settings.Unlimited, settings.Levels, std::move(action));
    // A new edit makes the undone ones meaningless, since they were to be redone on a state that
    // no longer exists.
    FRedoList.Clear();
    NotifyUndoRedoChanged();
}

// Each case casts the object to the type its edit needs. On a mismatch the action stays null and
// AddUndoAction ignores it, so a wrong pairing records nothing.
void TProgetto::RecordUndo(TUndoEdit edit, TSheetLink& sheetLink, TOndaObject& object) {
    TFoglio* sheet = SheetOf(sheetLink);
    TUndoFactory* factory = UndoRecorder();
    if (!sheet || !factory) return;
    std::unique_ptr<TAzioneUndo> action;
    switch (edit) {
    case TUndoEdit::DeviceInserted:
        if (auto* device = dynamic_cast<TDispositivo*>(&object)) action = factory->MakeDeviceInserted(*sheet, *device);
        break;
    case TUndoEdit::LabelInserted:
        // The object is the label's owner.
        if (auto* device = dynamic_cast<TDispositivo*>(&object); device && device->DeviceLabel)
            action = factory->MakeLabelInserted(*sheet, *device->DeviceLabel);
        else if (auto* cable = dynamic_cast<TCavo*>(&object); cable && cable->Label)
            action = factory->MakeLabelInserted(*sheet, *cable->Label);
        break;
    case TUndoEdit::LabelMoved:
        if (auto* label = dynamic_cast<TEtichetta*>(&object)) action = factory->MakeLabelMoved(*sheet, *label);
        break;
    case TUndoEdit::LabelChanged:
        if (auto* label = dynamic_cast<TEtichetta*>(&object)) action = factory->MakeLabelChanged(*sheet, *label);
        break;
    case TUndoEdit::CableStyleChanged:
        if (auto* cable = dynamic_cast<TCavo*>(&object)) action = factory->MakeCableStyleChanged(*sheet, *cable);
        break;
    case TUndoEdit::CableLengthChanged:
        if (auto* cable = dynamic_cast<TCavo*>(&object)) action = factory->MakeCableLengthChanged(*sheet, *cable);
        break;
    }
    AddUndoAction(std::move(action));
}

void TProgetto::RecordReplacement(TSheetLink& sheetLink, TOndaObject& newObject, TOndaObject& oldObject) {
    TFoglio* sheet = SheetOf(sheetLink);
    TUndoFactory* factory = UndoRecorder();
    auto* staying = dynamic_cast<TCavo*>(&newObject);
    auto* replaced = dynamic_cast<TCavo*>(&oldObject);
    // Replacements are recorded for cables alone; if either object is something else, the casts
    // give null and nothing is recorded.
    if (!sheet || !factory || !staying || !replaced) return;
    AddUndoAction(factory->MakeCableReplaced(*sheet, *staying, *replaced));
}

void TProgetto::RecordSelectionArrangement(TSheetLink& sheetLink, bool align, int first, int second) {
    TFoglio* sheet = SheetOf(sheetLink);
    TUndoFactory* factory = UndoRecorder();
    if (!sheet || !factory) return;
    // The two numbers matter for an alignment; an ordering ignores them.
    AddUndoAction(align ? factory->MakeSelectionAligned(*sheet, first, second) : factory->MakeSelectionOrdered(*sheet));
}

// Gives nullptr without a host, during a replay or with undo off, which spares the callers from
// building an action that would be refused.
TUndoFactory* TProgetto::UndoRecorder() {
    if (!FHost || FReplaying || !UndoSettings().Enabled) return nullptr;
    return FHost->UndoFactory();
}

void TProgetto::Undo() {
    Replay(FUndoList, FRedoList);
}

void TProgetto::Redo() {
    Replay(FRedoList, FUndoList);
}

// Executes the top action of one list and puts its inverse on the other; Undo and Redo differ in
// the direction alone. The action stays in its list while it runs, so an exception from Execute
// leaves it there as the top one.
void TProgetto::Replay(TListUndo& from, TListUndo& to) {
    // Whatever happens, recording is back on afterwards.
    struct TReplaying {
        bool& Flag;
        explicit TReplaying(bool& flag) : Flag(flag) { Flag = true; }
        ~TReplaying() { Flag = false; }
    } replaying(FReplaying);

    TAzioneUndo* action = from.Top();
    if (!action) return;
    TFoglio* sheet = action->Sheet;
    if (sheet) {
        // An action whose sheet cannot be shown (it is no longer one of the project's) is
        // discarded rather than executed.
        bool shown = false;
        const std::vector<TFoglio*> sheets = GetAllSheets();
        // The sheet is looked up by address among the project's sheets before anything is called
        // on it, as the pointer may have outlived its sheet.
        if (std::find(sheets.begin(), sheets.end(), sheet) != sheets.end()) {
            try {
                SetCurrentSheet(sheet, false);
                NotifyShowSheet(*sheet);
                shown = true;
            } catch (const std::exception&) {
            }
        }
        if (!shown) {
            // The discarded action gives no inverse, so the other list does not change.
            from.TakeTop();
            NotifyUndoRedoChanged();
            return;
        }
    }
    std::unique_ptr<TAzioneUndo> inverse = action->Execute();
    if (sheet && sheet->SheetDrawing()) sheet->SheetDrawing()->Refresh();
    from.TakeTop();
    // The inverse goes straight into the list. AddUndoAction would refuse it while FReplaying is
    // set, and would clear the redo list for an ordinary edit.
    if (inverse) to.AddUnlimited(std::move(inverse));
    NotifyUndoRedoChanged();
}

// Clears both lists of the sheet's actions, and drops the open group if it was begun for this
// sheet, so that no later replay meets them.
void TProgetto::RemoveUndoActionsOfSheet(const TFoglio* sheet) {
    FUndoList.RemoveSheetActions(sheet);
    FRedoList.RemoveSheetActions(sheet);
    if (FUndoGroup && FUndoGroup->Sheet == sheet) FUndoGroup.reset();
    NotifyUndoRedoChanged();
}
