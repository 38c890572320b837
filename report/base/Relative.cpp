/*
 * Keeps a tree in which a parent owns its children through an ordered list, while the child holds
 * a plain pointer back and its own index in that list. SetParent joins both sides: it leaves the
 * old list, sets the pointer and appends to the new list. The list methods leave the child's
 * parent pointer alone, so a move among siblings needs no SetParent.
 */
#include "Relative.h"

#include <algorithm>

TrpRelative::TrpRelative(TrpOwner* owner) : TrpCommunicator(owner) {}

TrpRelative::~TrpRelative() {
    SetParent(nullptr);
    FreeChildren();
}

void TrpRelative::SetParent(TrpRelative* parent) {
    if (parent == FParent) return;
    // The walk up from the new parent meets this object if the move would close a ring. The old
    // parent then stays, and callers see the refusal by comparing Parent().
    for (const TrpRelative* p = parent; p; p = p->FParent)
        if (p == this) return;
    if (FParent) FParent->RemoveChild(this);
    FParent = parent;
    if (parent) parent->AddChild(this);
}

std::unique_ptr<TrpRelative> TrpRelative::Detach() {
    if (!FParent) return nullptr;
    SetParent(nullptr);
    return std::unique_ptr<TrpRelative>(this);
}

void TrpRelative::AddChild(TrpRelative* child) {
    child->FIndexInParent = ChildCount();
    FChildren.emplace_back(child);
    ChildrenChanged();
}

void TrpRelative::InsertChild(int index, TrpRelative* child) {
    index = std::clamp(index, 0, ChildCount());
    FChildren.emplace(FChildren.begin() + index, child);
    NumberChildrenFrom(index);
    ChildrenChanged();
}

int TrpRelative::IndexOfChild(const TrpRelative* child) const {
    if (!child) return -1;
    const int index = child->FIndexInParent;
    // The stored index may belong to another parent's list, so it counts only if that slot holds
    // this very child.
    return index >= 0 && index < ChildCount() && FChildren[static_cast<size_t>(index)].get() == child ? index
                                                                                                      : -1;
}

int TrpRelative::RemoveChild(TrpRelative* child) {
    const int index = IndexOfChild(child);
    if (index < 0) return -1;
    FChildren[static_cast<size_t>(index)].release(); // the caller takes it over
    FChildren.erase(FChildren.begin() + index);
    child->FIndexInParent = -1;
    NumberChildrenFrom(index);
    ChildrenChanged();
    return index;
}

void TrpRelative::NumberChildrenFrom(int index) {
    for (int i = index; i < ChildCount(); ++i)
        FChildren[static_cast<size_t>(i)]->FIndexInParent = i;
}

TrpRelative* TrpRelative::GetChild(int index) const {
    if (index < 0 || index >= ChildCount())
        throw EOndaError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FChildren[static_cast<size_t>(index)].get();
}

void TrpRelative::FreeChildren() {
    FFreeingChildren = true;
    // The list is read anew in each round, so a child's destructor may itself take siblings out of
    // it.
    while (!FChildren.empty()) {
        // Out of the list first: the child's own detaching then finds nothing to remove.
        std::unique_ptr<TrpRelative> child = std::move(FChildren.back());
        FChildren.pop_back();
        ChildrenChanged();
        child->FIndexInParent = -1;
        child.reset();
    }
    FFreeingChildren = false;
}

int TrpRelative::Position() const {
    return FParent ? FParent->IndexOfChild(this) : -1;
}

void TrpRelative::SetPosition(int position) {
    if (IsReading()) {
        FStoredPosition = position;
        return;
    }
    MoveToIndex(position);
    Changed();
}

void TrpRelative::MoveToIndex(int index) {
    if (!FParent) return;
    const int count = FParent->ChildCount();
    if (index < 0) index = 0;
    if (count > 0 && index >= count) index = count - 1;
    const int current = FParent->IndexOfChild(this);
    if (current == index || current < 0) return;
    // Later siblings move down on removal, so the index is the final one: in A B C D, moving A to
    // 2 leaves B C D, then gives B C A D.
    FParent->RemoveChild(this);
    FParent->InsertChild(index, this);
}

void TrpRelative::SetChildType(int childType) {
    TrpRelative* parent = FParent;
    if (!parent) {
        FChildType = childType;
        return;
    }
    // The child leaves under its old type, so a parent that files by type can still find it.
    // Rejoining puts it last in this list, even if the type is unchanged.
    parent->RemoveChild(this);
    FChildType = childType;
    parent->AddChild(this);
}

void TrpRelative::Changed() {
    TrpCommunicator::Changed();
    if (FParent) FParent->Changed();
    AfterChange();
}

void TrpRelative::SetOwnerComponent(TrpOwner* owner) {
    TrpOwner* old = Owner();
    if (owner == old) return;
    TrpCommunicator::SetOwnerComponent(owner);
    for (const auto& child : FChildren)
        if (child->Owner() == old) child->SetOwnerComponent(owner);
}

void TrpRelative::Loaded() {
    TrpCommunicator::Loaded();
    if (!FOrderedChildren || FChildren.empty()) return;
    const int count = ChildCount();
    // The slots are filled before any move because MoveToIndex alters the list being walked.
    // Positions outside the list are ignored, and of two equal ones the later child wins. A B C
    // stored as 2, 0, 1 become B A C, then B C A.
    std::vector<TrpRelative*> slot(static_cast<size_t>(count), nullptr);
    for (const auto& child : FChildren) {
        const int stored = child->FStoredPosition;
        if (stored >= 0 && stored < count) slot[static_cast<size_t>(stored)] = child.get();
    }
    for (int i = 0; i < count; ++i)
        if (TrpRelative* child = slot[static_cast<size_t>(i)]) child->MoveToIndex(i);
}

void TrpRelative::TakeOver(TrpRelative* other) {
    if (!other || other == this) return;
    FOrderedChildren = other->FOrderedChildren;
    SetParent(other->Parent());
    FreeChildren();
    // Taking child 0 each time keeps the order, as SetParent removes it from the other's list. A
    // refused child would stay there and keep the loop running, hence the break.
    while (other->ChildCount() > 0) {
        TrpRelative* child = other->GetChild(0);
        const bool sharedOwner = child->Owner() == other->Owner();
        child->SetParent(this);
        if (child->Parent() != this) break; // refused (this object lies below the other's child)
        if (sharedOwner) child->SetOwnerComponent(Owner());
    }
}
