#include "Outline.h"

// ---- Tree nodes

int TrpTreeNode::AbsoluteChildNodeCount() const {
    int count = ChildNodeCount();
    for (int i = 0; i < ChildNodeCount(); ++i)
        count += ChildNodes(i)->AbsoluteChildNodeCount();
    return count;
}

int TrpTreeNode::Level() const {
    int level = 0;
    for (const TrpTreeNode* node = ParentNode(); node; node = node->ParentNode())
        ++level;
    return level;
}

TrpTreeNode* TrpTreeNode::Add() {
    return AdoptChild(this, CreateSame());
}

TrpTreeNode* TrpTreeNode::CloneNode(TrpTreeNode* newParent, bool recurse) const {
    std::unique_ptr<TrpTreeNode> copy = CreateSame();
    copy->Assign(*this);
    TrpTreeNode* result = newParent ? AdoptChild(newParent, std::move(copy)) : copy.release();
    if (result && recurse)
        for (int i = 0; i < ChildNodeCount(); ++i)
            ChildNodes(i)->CloneNode(result, true);
    return result;
}

TrpTreeNode* TrpTreeNode::GetFirstChild() const {
    return ChildNodeCount() > 0 ? ChildNodes(0) : nullptr;
}

TrpTreeNode* TrpTreeNode::GetLastChild() const {
    return ChildNodeCount() > 0 ? ChildNodes(ChildNodeCount() - 1) : nullptr;
}

TrpTreeNode* TrpTreeNode::GetLastChildDescendent() const {
    TrpTreeNode* node = GetLastChild();
    while (node && node->GetLastChild())
        node = node->GetLastChild();
    return node;
}

TrpTreeNode* TrpTreeNode::GetNextSibling() const {
    const TrpTreeNode* parent = ParentNode();
    if (!parent) return nullptr;
    const int index = Position() + 1;
    return index < parent->ChildNodeCount() ? parent->ChildNodes(index) : nullptr;
}

TrpTreeNode* TrpTreeNode::GetPreviousSibling() const {
    const TrpTreeNode* parent = ParentNode();
    if (!parent) return nullptr;
    const int index = Position() - 1;
    return index >= 0 ? parent->ChildNodes(index) : nullptr;
}

TrpTreeNode* TrpTreeNode::GetNext() const {
    if (TrpTreeNode* child = GetFirstChild()) return child;
    for (const TrpTreeNode* node = this; node; node = node->ParentNode())
        if (TrpTreeNode* sibling = node->GetNextSibling()) return sibling;
    return nullptr;
}

TrpTreeNode* TrpTreeNode::GetPrevious() const {
    TrpTreeNode* sibling = GetPreviousSibling();
    if (!sibling) return ParentNode();
    TrpTreeNode* last = sibling->GetLastChildDescendent();
    return last ? last : sibling;
}

// ---- Outline nodes

void TrpOutlineNode::Assign(const TrpTreeNode& source) {
    if (const auto* node = dynamic_cast<const TrpOutlineNode*>(&source)) {
        Caption = node->Caption;
        NodeType = node->NodeType;
        PageReference = node->PageReference;
    }
}

void TrpOutlineNode::SetNodeCreator(TrpCommunicator* creator) {
    // The link stays after the creator is cleared: the creator may still know the node in other
    // ways and unlinks it once it forgets it.
    if (FNodeCreator == creator) return;
    FNodeCreator = creator;
    if (FNodeCreator) AddNotifyTarget(FNodeCreator);
}

void TrpOutlineNode::Notify(TrpCommunicator* sender, int operation) {
    TrpTreeNode::Notify(sender, operation);
    if (operation == opFreeing && sender == FNodeCreator) FNodeCreator = nullptr;
}

std::unique_ptr<TrpOutlineNode> TrpOutlineNode::CopyTree(const TrpOutlineNode* node) {
    if (!node || node->NodeType != ntRoot) return nullptr;
    auto root = std::make_unique<TrpOutlineNode>();
    root->NodeType = ntRoot;
    root->Caption = node->Caption;
    root->PageReference = node->PageReference;
    CopyChildren(*node, *root);
    return root;
}

void TrpOutlineNode::CopyChildren(const TrpOutlineNode& source, TrpOutlineNode& destination) {
    for (int i = 0; i < source.ChildCount(); ++i) {
        const TrpOutlineNode* child = source.OutlineChild(i);
        if (!child->Active) {
            CopyChildren(*child, destination);
        } else if (child->NodeType == ntPage && HasPageNode(destination, child->PageReference)) {
            continue;
        } else {
            auto copy = std::make_unique<TrpOutlineNode>();
            copy->Assign(*child);
            TrpOutlineNode* added = AdoptChild(&destination, std::move(copy));
            CopyChildren(*child, *added);
        }
    }
}

bool TrpOutlineNode::HasPageNode(const TrpOutlineNode& node, int page) {
    for (int i = 0; i < node.ChildCount(); ++i) {
        const TrpOutlineNode* child = node.OutlineChild(i);
        if (child->NodeType == ntPage && child->PageReference == page) return true;
    }
    return false;
}

bool TrpOutlineNode::HasReceivingChild(const TrpOutlineNode& node) {
    for (int i = 0; i < node.ChildCount(); ++i)
        if (node.OutlineChild(i)->NodeCreator()) return true;
    return false;
}

bool TrpOutlineNode::SameAs(const TrpOutlineNode& other) const {
    if (Caption != other.Caption || PageReference != other.PageReference || NodeType != other.NodeType ||
        ChildCount() != other.ChildCount())
        return false;
    for (int i = 0; i < ChildCount(); ++i)
        if (!OutlineChild(i)->SameAs(*other.OutlineChild(i))) return false;
    return true;
}

// ---- The outline on a page

bool TrpOutlineDrawCommand::IsEqual(const TrpDrawCommand& other) const {
    const auto* outline = dynamic_cast<const TrpOutlineDrawCommand*>(&other);
    if (!outline || !TrpDrawCommand::IsEqual(other) || Completed != outline->Completed) return false;
    if (!FRootNode || !outline->FRootNode) return !FRootNode && !outline->FRootNode;
    return FRootNode->SameAs(*outline->FRootNode);
}

void TrpOutlineDrawCommand::Assign(const TrpDrawCommand& source) {
    const auto* outline = dynamic_cast<const TrpOutlineDrawCommand*>(&source);
    if (!outline) return;
    TrpDrawCommand::Assign(source);
    Completed = outline->Completed;
    FRootNode = TrpOutlineNode::CopyTree(outline->FRootNode.get());
}

std::unique_ptr<TrpOutlineDrawCommand> TrpOutlineDrawCommand::Copy(const TrpOutlineDrawCommand& source) {
    auto copy = std::make_unique<TrpOutlineDrawCommand>();
    copy->Assign(source);
    return copy;
}
