#pragma once
// The outline of a report: a tree of nodes (report, subreports, groups, pages), each naming
// the page on which its part begins. The tree is built while pages are made and travels with
// every page as its outline draw command, from which a viewer shows it and jumps to pages.

#include "DrawCommand.h"

#include <cstdint>
#include <memory>

// A node of a general tree: its parent and children are the relative's.
class TrpTreeNode : public TrpRelative {
public:
    using TrpRelative::TrpRelative;
    QString ClassName() const override { return QStringLiteral("TrpTreeNode"); }
    // A new node of the same class.
    virtual std::unique_ptr<TrpTreeNode> CreateSame() const { return std::make_unique<TrpTreeNode>(); }
    // Copies the node's own values (none here), not its children.
    virtual void Assign(const TrpTreeNode& source) {}

    // The parent when it is a tree node, else null.
    TrpTreeNode* ParentNode() const { return dynamic_cast<TrpTreeNode*>(Parent()); }
    void SetParentNode(TrpTreeNode* node) { SetParent(node); }
    int ChildNodeCount() const { return ChildCount(); }
    TrpTreeNode* ChildNodes(int index) const { return static_cast<TrpTreeNode*>(GetChild(index)); }
    // All descendants.
    int AbsoluteChildNodeCount() const;
    // The number of tree-node ancestors.
    int Level() const;

    // A new child of the node's own class, last among the children.
    TrpTreeNode* Add();
    // A node of the same class under newParent (null: owned by the caller through the
    // returned pointer), with this node's values; with recurse its children are cloned in order.
    TrpTreeNode* CloneNode(TrpTreeNode* newParent, bool recurse) const;

    TrpTreeNode* GetFirstChild() const;
    TrpTreeNode* GetLastChild() const;
    // The last child of the last child ... down to a node without children; null without any.
    TrpTreeNode* GetLastChildDescendent() const;
    TrpTreeNode* GetNextSibling() const;
    TrpTreeNode* GetPreviousSibling() const;
    // Depth first: the first child, else the next sibling of this node or of the nearest
    // ancestor that has one.
    TrpTreeNode* GetNext() const;
    // The last descendant of the previous sibling (or that sibling), else the parent.
    TrpTreeNode* GetPrevious() const;
};

enum TrpOutlineNodeType : uint8_t { ntRoot, ntReport, ntSubReport, ntGroup, ntPage, ntNoOutline, ntOther };

class TrpOutlineDrawCommand;

class TrpOutlineNode : public TrpTreeNode {
public:
    using TrpTreeNode::TrpTreeNode;
    ~TrpOutlineNode() override;
    QString ClassName() const override { return QStringLiteral("TrpOutlineNode"); }
    std::unique_ptr<TrpTreeNode> CreateSame() const override { return std::make_unique<TrpOutlineNode>(); }
    // Caption, NodeType and PageReference.
    void Assign(const TrpTreeNode& source) override;

    TrpOutlineNode* OutlineChild(int index) const { return static_cast<TrpOutlineNode*>(GetChild(index)); }

    // A copy of a root node's tree (inactive nodes left out, their children kept; a page node
    // only once a page under one parent); null for any node that is no root. With upTo, the tree
    // as it stood when its root had numbered upTo nodes (see Stamp): later nodes are left out.
    static std::unique_ptr<TrpOutlineNode> CopyTree(const TrpOutlineNode* node, uint64_t upTo = UINT64_MAX);
    // Copies the source's children under destination (see CopyTree).
    static void CopyChildren(const TrpOutlineNode& source, TrpOutlineNode& destination);
    // Whether node has a page child pointing to page.
    static bool HasPageNode(const TrpOutlineNode& node, int page);
    // Whether a child of node still waits for a page node (counted as children come and go and
    // their creators change, so asking costs the same for any number of children).
    static bool HasReceivingChild(const TrpOutlineNode& node) { return node.FReceivingChildren > 0; }

    // The order in which the node joined its tree: the tree's root numbers every node given to a
    // node of its tree from 1 on; 0 for a node that never had a parent. Stamps() is the last
    // number the root gave.
    uint64_t Stamp() const { return FStamp; }
    uint64_t Stamps() const { return FStamps; }

    void AddChild(TrpRelative* child) override;
    void InsertChild(int index, TrpRelative* child) override;
    int RemoveChild(TrpRelative* child) override;
    // The same caption, page, type and, in order, the same children.
    bool SameAs(const TrpOutlineNode& other) const;

    // The node's creator while it waits for a page node (linked both ways, so that either
    // learns when the other goes; the creator unlinks); null otherwise.
    TrpCommunicator* NodeCreator() const { return FNodeCreator; }
    void SetNodeCreator(TrpCommunicator* creator);
    void Notify(TrpCommunicator* sender, int operation) override;

    bool Active = true;
    QString Caption;
    TrpOutlineNodeType NodeType = ntOther;
    bool Open = false;
    int PageReference = 0;

private:
    void Joined(TrpRelative* child);
    void ReceivingChanged(int change);

    TrpCommunicator* FNodeCreator = nullptr;
    int FReceivingChildren = 0;
    uint64_t FStamp = 0;
    uint64_t FStamps = 0;
};

// The outline as it stood at the end of a page, in a tree that has grown since: the nodes its
// root had numbered by then (see TrpOutlineNode::Stamp). Nodes only join the tree after the
// moment, so a moment keeps its tree; the copy is made when it is first asked for and then
// shared by every page ended at that moment.
class TrpOutlineMoment {
public:
    TrpOutlineMoment(std::shared_ptr<const TrpOutlineNode> tree, uint64_t stamps)
        : FTree(std::move(tree)), FStamps(stamps) {}
    const TrpOutlineNode* Root() const;
    uint64_t Stamps() const { return FStamps; }

private:
    mutable std::shared_ptr<const TrpOutlineNode> FTree;
    uint64_t FStamps = 0;
    mutable std::unique_ptr<TrpOutlineNode> FCopy;
};

// The outline on a page (at most one a page): the outline's tree as it stood when the page
// ended, a copy that is not changed once made, so that pages may share one; or the moment of
// the growing tree, copied when it is first read.
class TrpOutlineDrawCommand : public TrpDrawCommandOf<TrpOutlineDrawCommand, TrpDrawCommand> {
public:
    using TrpDrawCommandOf::TrpDrawCommandOf;
    QString ClassName() const override { return QStringLiteral("TrpOutlineDrawCommand"); }
    bool IsOutlineCommand() const override { return true; }
    // The base equality, the same Completed and equal trees.
    bool IsEqual(const TrpDrawCommand& other) const override;
    // From another outline command: Completed and a copy of its tree.
    void Assign(const TrpDrawCommand& source) override;

    const TrpOutlineNode* RootNode() const { return FMoment ? FMoment->Root() : FRootNode.get(); }
    void SetRootNode(std::shared_ptr<const TrpOutlineNode> node) {
        FRootNode = std::move(node);
        FMoment.reset();
    }
    // The tree of a moment of a growing outline, copied only when it is first read.
    void SetMoment(std::shared_ptr<const TrpOutlineMoment> moment) {
        FMoment = std::move(moment);
        FRootNode.reset();
    }
    // The tree, kept alive as long as the pointer is held (null without one): a holder may
    // compare it with the tree it saw before, as a tree is never changed.
    std::shared_ptr<const TrpOutlineNode> SharedRootNode() const;
    // Makes the command's tree one its copies share (Assign, Copy): the tree is copied once, now,
    // as a moment's is, and every copy then holds that copy instead of one of its own.
    void ShareTree();
    // An owner-less copy.
    static std::unique_ptr<TrpOutlineDrawCommand> Copy(const TrpOutlineDrawCommand& source);

    bool Completed = false;

private:
    std::shared_ptr<const TrpOutlineNode> FRootNode;
    std::shared_ptr<const TrpOutlineMoment> FMoment;
};
