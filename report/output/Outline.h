#pragma once
// The outline of a report: a tree of nodes (report, subreports, groups, pages), each naming
// the page on which its part begins. The tree is built while pages are made and travels with
// every page as its outline draw command, from which a viewer shows it and jumps to pages.

#include "DrawCommand.h"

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
    QString ClassName() const override { return QStringLiteral("TrpOutlineNode"); }
    std::unique_ptr<TrpTreeNode> CreateSame() const override { return std::make_unique<TrpOutlineNode>(); }
    // Caption, NodeType and PageReference.
    void Assign(const TrpTreeNode& source) override;

    TrpOutlineNode* OutlineChild(int index) const { return static_cast<TrpOutlineNode*>(GetChild(index)); }

    // A copy of a root node's tree (inactive nodes left out, their children kept); null for
    // any node that is no root.
    static std::unique_ptr<TrpOutlineNode> CopyTree(const TrpOutlineNode* node);
    // Copies the source's children under destination (see CopyTree).
    static void CopyChildren(const TrpOutlineNode& source, TrpOutlineNode& destination);
    // Whether node has a page child pointing to page.
    static bool HasPageNode(const TrpOutlineNode& node, int page);
    // Whether a child of node still waits for a page node.
    static bool HasReceivingChild(const TrpOutlineNode& node);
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
    TrpCommunicator* FNodeCreator = nullptr;
};

// The outline on a page (at most one a page): a copy of the outline's tree as it stood when
// the page ended. The copy is not changed once made, so that pages may share one copy.
class TrpOutlineDrawCommand : public TrpDrawCommandOf<TrpOutlineDrawCommand, TrpDrawCommand> {
public:
    using TrpDrawCommandOf::TrpDrawCommandOf;
    QString ClassName() const override { return QStringLiteral("TrpOutlineDrawCommand"); }
    bool IsOutlineCommand() const override { return true; }
    // The base equality, the same Completed and equal trees.
    bool IsEqual(const TrpDrawCommand& other) const override;
    // From another outline command: Completed and a copy of its tree.
    void Assign(const TrpDrawCommand& source) override;

    const TrpOutlineNode* RootNode() const { return FRootNode.get(); }
    void SetRootNode(std::shared_ptr<const TrpOutlineNode> node) { FRootNode = std::move(node); }
    // An owner-less copy.
    static std::unique_ptr<TrpOutlineDrawCommand> Copy(const TrpOutlineDrawCommand& source);

    bool Completed = false;

private:
    std::shared_ptr<const TrpOutlineNode> FRootNode;
};
