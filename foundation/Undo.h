#pragma once
// The undo core: actions that find their objects by UID, groups of actions, and the undo
// and redo lists. The concrete actions of the schematic derive from TAzioneUndo; the
// project owns one undo list and one redo list and opens and closes the groups.

#include "UID.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TFoglio; // the sheet an action works on (network model)

class TAzioneUndo {
public:
    explicit TAzioneUndo(TListPuntatori& registry, TFoglio* sheet = nullptr)
        : Registry(registry), Sheet(sheet) {}
    virtual ~TAzioneUndo() = default;
    TAzioneUndo(const TAzioneUndo&) = delete;
    TAzioneUndo& operator=(const TAzioneUndo&) = delete;

    // Performs the undo (or redo) and returns the inverse action, or nothing.
    virtual std::unique_ptr<TAzioneUndo> Execute() { return nullptr; }
    // True for a group that holds no action (never stored on a list).
    virtual bool IsEmptyGroup() const { return false; }

    QString Caption;
    TListPuntatori& Registry;
    TFoglio* Sheet = nullptr;
    QStringList UIDs; // the UIDs of the objects the action refers to, in its class's order

protected:
    // Records the object's UID and registers the object under it.
    void RecordUID(TOndaObject& object);
    // The object of the i-th recorded UID; raises message 119 when it resolves to nothing.
    TOndaObject* Resolve(int i);
};

// An action made of actions, executed from the last to the first. Its inverse holds the
// members' inverses in the reverse order, so executing it replays the edit's steps forward.
class TGrpAzioneUndo : public TAzioneUndo {
public:
    TGrpAzioneUndo(const QString& caption, TListPuntatori& registry, TFoglio* sheet = nullptr);

    // Appends a member; the group owns it.
    void AddAction(std::unique_ptr<TAzioneUndo> action);
    int Count() const { return static_cast<int>(FActions.size()); }
    TAzioneUndo* Action(int i) const { return FActions.at(static_cast<size_t>(i)).get(); }
    bool IsEmptyGroup() const override { return FActions.empty(); }

    // When a member fails, the members already undone are redone through their inverses,
    // so the model is left as it was before the group ran; then the failure goes on.
    std::unique_ptr<TAzioneUndo> Execute() override;

private:
    std::vector<std::unique_ptr<TAzioneUndo>> FActions;
};

// An undo or redo list: owned actions, oldest first, the top at the end.
class TListUndo {
public:
    // Appends the action; unless unlimited, frees the oldest actions until at most limit
    // remain (a limit of 0 keeps nothing). An empty group is refused (-1) and freed.
    int AddLimited(bool unlimited, int limit, std::unique_ptr<TAzioneUndo> action);
    // Appends without limit; an empty group is refused (-1) and freed.
    int AddUnlimited(std::unique_ptr<TAzioneUndo> action);

    int Count() const { return static_cast<int>(FActions.size()); }
    TAzioneUndo* Top() const { return FActions.empty() ? nullptr : FActions.back().get(); }
    TAzioneUndo* Action(int i) const { return FActions.at(static_cast<size_t>(i)).get(); }
    // Removes the top action and hands it over (nothing when the list is empty).
    std::unique_ptr<TAzioneUndo> TakeTop();
    // Frees every action.
    void Clear() { FActions.clear(); }
    // Frees the actions that work on the sheet (it is being deleted).
    void RemoveSheetActions(const TFoglio* sheet);

private:
    std::vector<std::unique_ptr<TAzioneUndo>> FActions;
};
