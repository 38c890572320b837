/*
 * Walks, edits and copies the outline trees of a report and ties them to pages as draw commands.
 * The root numbers the nodes that join its tree, and those numbers let a copy be cut back to an
 * earlier state. A TrpOutlineMoment keeps a growing tree with such a number and copies it when
 * first read; a TrpOutlineDrawCommand holds a moment or a finished tree, not both. Each outline
 * node also counts its children that have a creator, so code that adds, removes or changes nodes
 * must keep that count right.
 */
#include "Outline.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

// ---- Tree nodes

int TrpTreeNode::AbsoluteChildNodeCount() const {
    // Starts with the direct children, then each adds its own descendants: two children, one of
    // them with three leaves, give 2 + 3 + 0 = 5.
    int count = ChildNodeCount();
    for (int i = 0; i < ChildNodeCount(); ++i)
        count += ChildNodes(i)->AbsoluteChildNodeCount();
    return count;
}

// The node itself is not counted, so a root is at level 0 and its child at level 1. Counting ends
// at the first parent that is not a tree node.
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
    // With a parent, ownership goes to AdoptChild; without one, release leaves it to the caller. A
    // null result from AdoptChild ends the cloning of this branch.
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

// The climb starts at the node itself, so its own sibling is tried before those of its ancestors.
// With A holding B and C, and B holding D, the order is A, B, D, C: from D the climb passes B and
// finds C.
TrpTreeNode* TrpTreeNode::GetNext() const {
    if (TrpTreeNode* child = GetFirstChild()) return child;
    for (const TrpTreeNode* node = this; node; node = node->ParentNode())
        if (TrpTreeNode* sibling = node->GetNextSibling()) return sibling;
    return nullptr;
}

// The reverse of GetNext: in the same tree C leads back to D, the last descendant of B, while B
// has no previous sibling and leads to A.
TrpTreeNode* TrpTreeNode::GetPrevious() const {
    TrpTreeNode* sibling = GetPreviousSibling();
    if (!sibling) return ParentNode();
    TrpTreeNode* last = sibling->GetLastChildDescendent();
    return last ? last : sibling;
}

// ---- Outline nodes

TrpOutlineNode::~TrpOutlineNode() {
    // Leaves its parent's count of waiting children while it is still an outline node.
    if (FNodeCreator) ReceivingChanged(-1);
    // With the creator cleared, the node has nothing left to subtract from its parent's count a
    // second time.
    FNodeCreator = nullptr;
}

// Active, Open, the creator and the stamp are not taken over, so a new copy starts active and
// without a creator. A source that is not an outline node changes nothing.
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
    // The count changes only between no creator and some creator; replacing one creator by another
    // leaves it alone.
    if (!FNodeCreator != !creator) ReceivingChanged(creator ? 1 : -1);
    FNodeCreator = creator;
    if (FNodeCreator) AddNotifyTarget(FNodeCreator);
}

void TrpOutlineNode::Notify(TrpCommunicator* sender, int operation) {
    TrpTreeNode::Notify(sender, operation);
    // A creator being freed ends the wait: the parent's count drops and the pointer is cleared
    // before it could dangle.
    if (operation == opFreeing && sender == FNodeCreator) {
        ReceivingChanged(-1);
        FNodeCreator = nullptr;
    }
}

void TrpOutlineNode::ReceivingChanged(int change) {
    // Without an outline parent there is no count to change; if the node gets one later, Joined
    // counts its creator then.
    if (auto* parent = dynamic_cast<TrpOutlineNode*>(Parent())) parent->FReceivingChildren += change;
}

void TrpOutlineNode::AddChild(TrpRelative* child) {
    TrpTreeNode::AddChild(child);
    // Both ways in, here and in InsertChild, must end in Joined. A child that missed it would not
    // be counted and would keep its old stamp.
    Joined(child);
}

void TrpOutlineNode::InsertChild(int index, TrpRelative* child) {
    TrpTreeNode::InsertChild(index, child);
    Joined(child);
}

int TrpOutlineNode::RemoveChild(TrpRelative* child) {
    const int index = TrpTreeNode::RemoveChild(child);
    const auto* node = dynamic_cast<const TrpOutlineNode*>(child);
    // Mirrors the increment in Joined. A negative index means the child was not removed from here,
    // so the count stays.
    if (index >= 0 && node && node->FNodeCreator) --FReceivingChildren;
    return index;
}

void TrpOutlineNode::Joined(TrpRelative* child) {
    auto* node = dynamic_cast<TrpOutlineNode*>(child);
    if (!node) return;
    if (node->FNodeCreator) ++FReceivingChildren;
    // The topmost outline node hands out the numbers, so they rise across the whole tree and not
    // per parent.
    TrpOutlineNode* root = this;
    while (auto* up = dynamic_cast<TrpOutlineNode*>(root->Parent()))
        root = up;
    // The first node gets 1, and FStamps is the last number given. A node that is moved gets a
    // new, higher number and counts as having joined later.
    node->FStamp = ++root->FStamps;
    if (node->ChildCount() == 0) return;
    // What the node brings along is numbered after it, in the order of the tree's walk.
    std::vector<TrpOutlineNode*> pending{node};
    while (!pending.empty()) {
        TrpOutlineNode* next = pending.back();
        pending.pop_back();
        if (next != node) next->FStamp = ++root->FStamps;
        // Pushed in reverse, so the first child is taken off the stack first. If the root's last
        // number was 4 and X arrives with A and B, where A holds C, then X gets 5, A 6, C 7 and B
        // 8.
        for (int i = next->ChildCount() - 1; i >= 0; --i)
            if (auto* below = dynamic_cast<TrpOutlineNode*>(next->GetChild(i))) pending.push_back(below);
    }
}

namespace {

// Copies outline trees: the page numbers of the page children each copied parent holds, so that
// a page node is copied once under one parent however many children the parent has.
class TOutlineTreeCopier {
public:
    explicit TOutlineTreeCopier(uint64_t upTo) : FUpTo(upTo) {}

    void Copy(const TrpOutlineNode& source, TrpOutlineNode& destination) {
        for (int i = 0; i < source.ChildCount(); ++i) {
            const TrpOutlineNode* child = source.OutlineChild(i);
            // The whole branch can be skipped, because Joined gives the nodes below higher numbers
            // than the node itself.
            if (child->Stamp() > FUpTo) continue;
            if (!child->Active) {
                // The children of an inactive node move up to the same destination and share its
                // check for repeated pages.
                Copy(*child, destination);
                continue;
            }
            // The insertion fails when the page is already there, so the first node wins: pages 3,
            // 3, 4 become 3, 4. What lies below the repeated node is dropped with it.
            if (child->NodeType == ntPage && !PagesUnder(destination).insert(child->PageReference).second)
                continue;
            auto copy = std::make_unique<TrpOutlineNode>();
            copy->Assign(*child);
            if (TrpOutlineNode* added = AdoptChild(&destination, std::move(copy))) Copy(*child, *added);
        }
    }

private:
    std::unordered_set<int>& PagesUnder(const TrpOutlineNode& destination) {
        // The first request for a destination fills the set from the page children it already has,
        // which matters to CopyChildren, whose destination need not be empty. Later the insertion
        // in Copy keeps the set current.
        auto [entry, made] = FPages.try_emplace(&destination);
        if (made)
            for (int i = 0; i < destination.ChildCount(); ++i)
                if (destination.OutlineChild(i)->NodeType == ntPage)
                    entry->second.insert(destination.OutlineChild(i)->PageReference);
        return entry->second;
    }

    // The highest stamp still copied; UINT64_MAX lets every node through.
    uint64_t FUpTo;
    std::unordered_map<const TrpOutlineNode*, std::unordered_set<int>> FPages;
};

} // namespace

std::unique_ptr<TrpOutlineNode> TrpOutlineNode::CopyTree(const TrpOutlineNode* node, uint64_t upTo) {
    if (!node || node->NodeType != ntRoot) return nullptr;
    // The root is copied whatever its own Active flag or stamp says, since Copy tests these only
    // on children.
    auto root = std::make_unique<TrpOutlineNode>();
    root->NodeType = ntRoot;
    root->Caption = node->Caption;
    root->PageReference = node->PageReference;
    TOutlineTreeCopier(upTo).Copy(*node, *root);
    return root;
}

void TrpOutlineNode::CopyChildren(const TrpOutlineNode& source, TrpOutlineNode& destination) {
    TOutlineTreeCopier(UINT64_MAX).Copy(source, destination);
}

bool TrpOutlineNode::HasPageNode(const TrpOutlineNode& node, int page) {
    for (int i = 0; i < node.ChildCount(); ++i) {
        const TrpOutlineNode* child = node.OutlineChild(i);
        if (child->NodeType == ntPage && child->PageReference == page) return true;
    }
    return false;
}

bool TrpOutlineNode::SameAs(const TrpOutlineNode& other) const {
    // Comparing the child counts first makes each index below valid on both sides. Active, Open
    // and the stamps play no part in equality.
    if (Caption != other.Caption || PageReference != other.PageReference || NodeType != other.NodeType ||
        ChildCount() != other.ChildCount())
        return false;
    for (int i = 0; i < ChildCount(); ++i)
        if (!OutlineChild(i)->SameAs(*other.OutlineChild(i))) return false;
    return true;
}

// ---- A moment of a growing outline

const TrpOutlineNode* TrpOutlineMoment::Root() const {
    if (!FCopy && FTree) {
        // The first call changes mutable members without a lock, so it must be finished before
        // several threads read the moment. For a tree whose top node is not ntRoot the copy is
        // null, and later calls return null too.
        FCopy = TrpOutlineNode::CopyTree(FTree.get(), FStamps);
        FTree.reset(); // the copy holds all the moment needs
    }
    return FCopy.get();
}

// ---- The outline on a page

bool TrpOutlineDrawCommand::IsEqual(const TrpDrawCommand& other) const {
    const auto* outline = dynamic_cast<const TrpOutlineDrawCommand*>(&other);
    if (!outline || !TrpDrawCommand::IsEqual(other) || Completed != outline->Completed) return false;
    const TrpOutlineNode* root = RootNode();
    const TrpOutlineNode* otherRoot = outline->RootNode();
    // Two commands without a tree are equal; a missing tree never equals an existing one.
    if (!root || !otherRoot) return !root && !otherRoot;
    // Commands that share a moment get the same pointer, which saves walking the tree.
    return root == otherRoot || root->SameAs(*otherRoot);
}

void TrpOutlineDrawCommand::Assign(const TrpDrawCommand& source) {
    const auto* outline = dynamic_cast<const TrpOutlineDrawCommand*>(&source);
    if (!outline) return;
    TrpDrawCommand::Assign(source);
    Completed = outline->Completed;
    if (outline->FMoment) {
        SetMoment(outline->FMoment); // a moment never changes: shared, not copied
    } else {
        // A finished tree is copied anew under the rules of CopyTree, so inactive nodes and
        // repeated pages drop out; no tree gives no tree.
        FRootNode = TrpOutlineNode::CopyTree(outline->FRootNode.get());
        FMoment.reset();
    }
}

std::shared_ptr<const TrpOutlineNode> TrpOutlineDrawCommand::SharedRootNode() const {
    if (!FMoment) return FRootNode;
    const TrpOutlineNode* root = FMoment->Root();
    // The moment owns its copy: holding the moment holds the tree.
    return root ? std::shared_ptr<const TrpOutlineNode>(FMoment, root) : nullptr;
}

void TrpOutlineDrawCommand::ShareTree() {
    if (FMoment || !FRootNode) return;
    // The moment takes over the tree and drops its hold on it after copying. The limit is
    // UINT64_MAX because the tree is wanted whole, not as of an earlier stamp.
    auto moment = std::make_shared<TrpOutlineMoment>(std::move(FRootNode), UINT64_MAX);
    moment->Root(); // copied now, so that the pages that share it only read it
    // From now on Assign finds a moment and shares it instead of copying the tree.
    SetMoment(std::move(moment));
}

std::unique_ptr<TrpOutlineDrawCommand> TrpOutlineDrawCommand::Copy(const TrpOutlineDrawCommand& source) {
    auto copy = std::make_unique<TrpOutlineDrawCommand>();
    copy->Assign(source);
    return copy;
}
