#pragma once
// Report objects in a tree: a relative has at most one parent and an ordered list of children
// that it owns. The tree is apart from the name space (TrpOwner): the parent decides the order
// and the freeing of its children, the owner the component names.
//
// Ownership: a relative without a parent belongs to whoever made it. Giving it a parent
// (SetParent) hands it to the parent, which frees it with itself (children last to first);
// taking the parent away (SetParent(nullptr), Detach) hands it back to the caller. A child
// freed directly leaves its parent first.

#include "Communicator.h"

#include <cstdint>
#include <memory>
#include <vector>

class TrpRelative : public TrpCommunicator {
public:
    explicit TrpRelative(TrpOwner* owner = nullptr);
    ~TrpRelative() override;

    QString ClassName() const override { return QStringLiteral("TrpRelative"); }

    // Whether the component's design position on its form is streamed.
    virtual bool HasDesignPosition() const { return false; }
    // Runs after a change was passed to the parent.
    virtual void AfterChange() {}

    TrpRelative* Parent() const { return FParent; }
    // Moves the object to another parent (see the ownership note above). A parent that is this
    // object or one of its descendants is refused.
    virtual void SetParent(TrpRelative* parent);
    // Takes the object from its parent and hands it to the caller; null without parent.
    std::unique_ptr<TrpRelative> Detach();

    virtual int GetAllChildCount() const { return ChildCount(); }
    virtual TrpRelative* GetChildObject(int index) const { return GetChild(index); }
    // The children list; descendants may file children in lists of their own.
    virtual void AddChild(TrpRelative* child);
    virtual void InsertChild(int index, TrpRelative* child);
    virtual int IndexOfChild(const TrpRelative* child) const;
    // Removes the child from the list (the caller takes it over); its former index or -1.
    virtual int RemoveChild(TrpRelative* child);
    // Takes the other relative's place and children (see the source).
    virtual void TakeOver(TrpRelative* other);

    void Changed() override;
    void SetOwnerComponent(TrpOwner* owner) override;
    TrpCommunicator* GetCommunicatorParent() const override { return FParent; }
    // Puts the children in the order of their stored positions when OrderedChildren is set.
    void Loaded() override;

    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    // The child at an index; EOndaError outside the list.
    TrpRelative* GetChild(int index) const;
    // The index among the parent's children, -1 without parent.
    int Position() const;
    int Index() const { return Position(); }
    // Outside reading: moves the object to the index (kept within the parent's children) and
    // reports the change; while reading: only stores it for Loaded.
    void SetPosition(int position);

    int ChildType() const { return FChildType; }
    // Stores the kind code; with a parent, the object leaves and rejoins it so the parent can
    // file it again.
    void SetChildType(int childType);
    bool FreeingChildren() const { return FFreeingChildren; }
    bool OrderedChildren() const { return FOrderedChildren; }
    void SetOrderedChildren(bool ordered) { FOrderedChildren = ordered; }
    // Frees the children from the last to the first.
    void FreeChildren();
    // Counts the changes of the children list (and of what a child tells its parent through
    // ChildrenChanged): what a parent works out from its children holds while this stands.
    uint64_t ChildrenVersion() const { return FChildrenVersion; }
    void ChildrenChanged() { ++FChildrenVersion; }

protected:
    void MoveToIndex(int index);

private:
    // Renumbers the children from the index on (their FIndexInParent).
    void NumberChildrenFrom(int index);

    std::vector<std::unique_ptr<TrpRelative>> FChildren;
    TrpRelative* FParent = nullptr;
    uint64_t FChildrenVersion = 0;
    // The place in the parent's children list while the object is in it, else -1: finding a child
    // and taking the last one out cost the same however many children a parent has.
    int FIndexInParent = -1;
    int FChildType = 0;
    int FStoredPosition = -1;
    bool FFreeingChildren = false;
    bool FOrderedChildren = false;
};

// Hands a new object to a parent and returns it (null, the object freed, when refused).
template <class T>
T* AdoptChild(TrpRelative* parent, std::unique_ptr<T> child) {
    T* object = child.release();
    object->SetParent(parent);
    if (object->Parent() == parent) return object;
    delete object;
    return nullptr;
}
