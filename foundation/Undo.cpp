/*
 * Implements undo and redo through inverse actions: executing a group yields another group that
 * reverses it, and the lists own the actions until they are taken from the top or freed. Objects
 * are recorded as UIDs and looked up in the registry again on use, not kept as pointers.
 */
#include "Undo.h"

#include "Localizzazione.h"
#include "OndaError.h"

#include <algorithm>

void TAzioneUndo::RecordUID(TOndaObject& object) {
    const QString uid = GetUID(object);
    UIDs.append(uid);
    Registry.Register(uid, &object);
}

// A bad index and a UID that the registry does not find raise the same message, so the caller gets
// a non-null pointer or an exception.
TOndaObject* TAzioneUndo::Resolve(int i) {
    if (i < 0 || i >= UIDs.size()) throw EOndaError(MessageText(119));
    TOndaObject* object = Registry.Find(UIDs[i]);
    if (!object) throw EOndaError(MessageText(119));
    return object;
}

TGrpAzioneUndo::TGrpAzioneUndo(const QString& caption, TListPuntatori& registry, TFoglio* sheet)
    : TAzioneUndo(registry, sheet) {
    Caption = caption;
}

void TGrpAzioneUndo::AddAction(std::unique_ptr<TAzioneUndo> action) {
    if (action) FActions.push_back(std::move(action));
}

std::unique_ptr<TAzioneUndo> TGrpAzioneUndo::Execute() {
    auto inverse = std::make_unique<TGrpAzioneUndo>(Caption, Registry, Sheet);
    try {
        // For members A, B, C the inverse collects C', B', A', and executing it runs A', B', C'.
        // AddAction drops a member's null inverse.
        for (auto it = FActions.rbegin(); it != FActions.rend(); ++it)
            inverse->AddAction((*it)->Execute());
    } catch (...) {
        // Put back what was undone so far; a second failure there cannot be helped and the
        // first one is the one to report.
        try {
            inverse->Execute();
        } catch (...) {
        }
        throw;
    }
    return inverse;
}

int TListUndo::AddLimited(bool unlimited, int limit, std::unique_ptr<TAzioneUndo> action) {
    if (!action || action->IsEmptyGroup()) return -1;
    FActions.push_back(std::move(action));
    if (!unlimited) {
        // A negative limit counts as 0. With 5 actions and a limit of 3 the first 2 are erased;
        // with 0 the new action goes too, and the result is -1.
        const size_t keep = static_cast<size_t>(std::max(0, limit));
        if (FActions.size() > keep)
            FActions.erase(FActions.begin(),
                           FActions.begin() + static_cast<std::ptrdiff_t>(FActions.size() - keep));
    }
    return FActions.empty() ? -1 : Count() - 1;
}

int TListUndo::AddUnlimited(std::unique_ptr<TAzioneUndo> action) {
    return AddLimited(true, 0, std::move(action));
}

std::unique_ptr<TAzioneUndo> TListUndo::TakeTop() {
    if (FActions.empty()) return nullptr;
    std::unique_ptr<TAzioneUndo> top = std::move(FActions.back());
    FActions.pop_back();
    return top;
}

void TListUndo::RemoveSheetActions(const TFoglio* sheet) {
    std::erase_if(FActions, [sheet](const std::unique_ptr<TAzioneUndo>& a) { return a->Sheet == sheet; });
}
