/*
 * Keeps an owning tree: a parent holds its children through unique_ptr, and a child points back at
 * its parent. Insert sets the back pointer and Extract clears it, so both directions change
 * together; Add goes through Insert. The sheet and group searches run depth first, a node before
 * its children, while Contains climbs the parents instead.
 */
#include "MainTrees.h"

#include <algorithm>
#include <stdexcept>

int TTreeNode::IndexOf(const TTreeNode* child) const {
    for (size_t i = 0; i < FChildren.size(); ++i)
        if (FChildren[i].get() == child) return static_cast<int>(i);
    return -1;
}

TTreeNode& TTreeNode::Add(std::unique_ptr<TTreeNode> child) {
    return Insert(ChildCount(), std::move(child));
}

TTreeNode& TTreeNode::Insert(int index, std::unique_ptr<TTreeNode> child) {
    if (index < 0 || index > ChildCount()) throw std::out_of_range("TTreeNode::Insert");
    // Set before the move on the next line, which leaves child empty.
    child->FParent = this;
    return **FChildren.insert(FChildren.begin() + index, std::move(child));
}

std::unique_ptr<TTreeNode> TTreeNode::Extract(TTreeNode& child) {
    const int index = IndexOf(&child);
    // A node further down is not found here: only direct children can be extracted.
    if (index < 0) return nullptr;
    // Moved out first, so the erase destroys an empty slot and not the node.
    std::unique_ptr<TTreeNode> taken = std::move(FChildren[static_cast<size_t>(index)]);
    FChildren.erase(FChildren.begin() + index);
    taken->FParent = nullptr;
    return taken;
}

bool TTreeNode::Contains(const TTreeNode* node) const {
    for (; node; node = node->FParent)
        if (node == this) return true;
    return false;
}

TTreeNode* TTreeNode::FirstSheetNode() {
    if (Kind == TNodeKind::Sheet) return this;
    for (const auto& child : FChildren)
        if (TTreeNode* found = child->FirstSheetNode()) return found;
    return nullptr;
}

TTreeNode* TTreeNode::FindSheet(const TFoglio* sheet) {
    if (Kind == TNodeKind::Sheet && Sheet == sheet) return this;
    for (const auto& child : FChildren)
        if (TTreeNode* found = child->FindSheet(sheet)) return found;
    return nullptr;
}

TTreeNode* TTreeNode::FindGroup(const TGruppoFogli* group) {
    if (Kind == TNodeKind::SheetGroup && Group == group) return this;
    for (const auto& child : FChildren)
        if (TTreeNode* found = child->FindGroup(group)) return found;
    return nullptr;
}

int TTreeNode::FirstSheetChild() const {
    const auto it = std::find_if(FChildren.begin(), FChildren.end(),
                                 [](const auto& child) { return child->Kind == TNodeKind::Sheet; });
    // Without a sheet this is end() minus begin(), an index Insert accepts as an append.
    return static_cast<int>(it - FChildren.begin());
}
