#pragma once
// Building a report's outline while its pages are made. The outline keeps a tree of node
// creators that mirrors the outlined objects (the report, its subreports and groups, as each
// tells through IrpOutlineSource): a report's creator makes the report node when generation
// starts, a group's creator makes a node at every group break (at its header, or at its first
// detail when the header does not show). At each page end the open nodes get a page node and
// the report puts the tree as it stands on the page as its outline draw command.
//
// A page already processed (made again in the second pass or when a viewer jumps back) adds
// nothing. Ownership: the outline owns its root node and its creator tree.

#include "Outline.h"
#include "OutlineSource.h"

#include <functional>
#include <memory>
#include <vector>

class TrpCustomReport;
class TrpGroup;
class TrpOutline;
class TrpPage;
class TrpReport;
class TrpSubReport;

// A report's outline settings: whether an outline is built at all (Enabled), shown (Visible,
// only while Enabled) and whether open nodes get page nodes (CreatePageNodes).
class TrpOutlineReportSettings : public TrpOutlineSettings {
public:
    // The participant is told of changes of CreateNode and CreatePageNodes (not while it is
    // read).
    IrpOutlineSource* Participant = nullptr;
    TrpCommunicator* ParticipantObject = nullptr;

    bool CreatePageNodes() const { return FCreatePageNodes; }
    void SetCreatePageNodes(bool value);
    void SetCreateNode(bool value);
    bool Enabled() const { return FEnabled; }
    // False turns Visible off too.
    void SetEnabled(bool value);
    bool Visible() const { return FVisible; }
    // Stays False while Enabled is False.
    void SetVisible(bool value);
    // CreatePageNodes, Enabled and CreateNode; Visible is not copied. The participant is told.
    void Assign(const TrpOutlineReportSettings& source);

private:
    void Changed();
    bool FCreatePageNodes = true;
    bool FEnabled = true;
    bool FVisible = true;
};

// Builds nodes for one outlined object (its component) and passes the page nodes to the nodes
// that wait for them.
class TrpOutlineNodeCreator : public TrpRelative {
public:
    TrpOutlineNodeCreator();
    ~TrpOutlineNodeCreator() override;
    QString ClassName() const override { return QStringLiteral("TrpOutlineNodeCreator"); }

    // Starts listening to the events of the object it builds nodes for.
    virtual void SubscribeToEvents() = 0;
    // The end of a page: page nodes, and what the creator carries over to the next page.
    virtual void HandlePageBreak() = 0;
    // The node no longer waits for a page node.
    virtual void RemoveReceiver(TrpOutlineNode* node);

    TrpOutlineNode* CurrentNode() const { return FCurrentNode; }
    void SetCurrentNode(TrpOutlineNode* node);
    TrpOutline* Outline() const { return FOutline; }
    void SetOutline(TrpOutline* outline);
    TrpCustomReport* MainReport = nullptr;
    TrpCommunicator* Component = nullptr;

    // The current node of the nearest ancestor creator that has one, else the outline's root;
    // null without outline.
    TrpOutlineNode* GetParentNode() const;
    // The component's outline settings; null without component.
    TrpOutlineSettings* GetOutlineSettings() const;
    // With page nodes on, the node waits for the next page node.
    void AddPageNodeReceiver(TrpOutlineNode* node);
    // The outline's acceptance of a new node.
    bool AcceptNode(TrpOutlineNode* node);
    // Every waiting node without a waiting child gets a page node for the current page.
    void CreatePageNodes();

    void Notify(TrpCommunicator* sender, int operation) override;

protected:
    // Whether the main report wants page nodes.
    bool PageNodesWanted() const;
    int MainPageNo() const;
    bool PageProcessed() const;
    // A node the creator knows goes away: the creator forgets it.
    virtual void ForgetNode(const TrpCommunicator* node);
    // Whether the creator still refers to the node in any way.
    virtual bool RefersTo(const TrpOutlineNode* node) const;
    // Unlinks the node once the creator no longer refers to it.
    void Release(TrpOutlineNode* node);
    // Points the slot at the node, linked so the creator learns when it goes.
    void Hold(TrpOutlineNode*& slot, TrpOutlineNode* node);
    // An open, active (when CreateNode) node of the type under the parent node, accepted or made
    // inactive, registered for page nodes; it becomes the current node.
    TrpOutlineNode* MakeNode(const QString& caption, TrpOutlineNodeType type, int page, bool createNode);

private:
    TrpOutlineNode* FCurrentNode = nullptr;
    std::vector<TrpOutlineNode*> FReceivers;
    TrpOutline* FOutline = nullptr;
};

// The creator of a report (or section subreport) node.
class TrpOutlineReportNodeCreator : public TrpOutlineNodeCreator {
public:
    QString ClassName() const override { return QStringLiteral("TrpOutlineReportNodeCreator"); }
    void SubscribeToEvents() override;
    void HandlePageBreak() override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;
    // The report whose events make the node: the component when it is a report.
    TrpCustomReport* Report() const;
};

// The creator of the nodes of a group, one a group break.
class TrpOutlineGroupNodeCreator : public TrpOutlineNodeCreator {
public:
    QString ClassName() const override { return QStringLiteral("TrpOutlineGroupNodeCreator"); }
    void SubscribeToEvents() override;
    void HandlePageBreak() override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;
    TrpGroup* Group() const;
    // Before page end: a node opened on this page for a group that went on to the next page as
    // a whole is dropped, and the node before it is current again; so are all the nodes made on
    // this page in a subreport that went on to the next page as a whole.
    void DropEmptyNode();

protected:
    void ForgetNode(const TrpCommunicator* node) override;
    bool RefersTo(const TrpOutlineNode* node) const override;

private:
    void CreateGroupNode();
    bool BelowKeptTogether() const;
    // The subreports the group lies in, the nearest first.
    std::vector<TrpSubReport*> SubReportsAbove() const;
    // Drops the nodes made on this page in the run of a subreport the group lies in that went on
    // to the next page as a whole: the run starts again there, and its groups with it. Whether
    // it dropped any.
    bool DropMovedRunNodes();
    TrpOutlineNode* FFirstNode = nullptr;
    // The nodes made since the last page break, each with the runs of the subreports above it
    // then (as SubReportsAbove), and the node that was current at the break.
    struct TPageNode {
        TrpOutlineNode* Node = nullptr;
        std::vector<int> Runs;
    };
    std::vector<TPageNode> FPageNodes;
    TrpOutlineNode* FPageStartNode = nullptr;
    bool FHeaderVisible = false;
    TrpOutlineNode* FPreviousNode = nullptr;
    // Where the header of the group of the open node last printed: the node, the page and the
    // group's kept-together flag then. A move of the whole group after it turns the flag on.
    struct TStartPrinted {
        const TrpOutlineNode* Node = nullptr;
        int Page = 0;
        bool KeptTogether = false;
    } FStartPrinted;
    // The component as a group, worked out again only when the component changes: the creator
    // hears of every detail band's generation, twice a record.
    mutable const TrpCommunicator* FGroupOf = nullptr;
    mutable TrpGroup* FGroup = nullptr;
};

// The outline builder of one report.
class TrpOutline : public TrpCommunicator {
public:
    explicit TrpOutline(TrpReport* report);
    ~TrpOutline() override;
    QString ClassName() const override { return QStringLiteral("TrpOutline"); }

    // Starts a new tree; EOutlineError without report. A report that holds a drill-down
    // subreport that does not expand all (in its bands or its subreports' bands, at any depth)
    // gets a complete tree of one "NoOutline" node and is not followed.
    void Initialize();
    // The tree as it stands on a drawn page (pages only calculated get none); complete once the
    // last band was made or in the second pass. The page holds a moment of the growing tree,
    // copied only when it is read; pages ended while the tree stayed the same share one.
    void AddToPage(TrpPage& page);
    // Whether a page holds the node already (a node that a page holds stays in the tree).
    bool Shown(const TrpOutlineNode& node) const { return FMoment && node.Stamp() <= FMoment->Stamps(); }

    TrpReport* Report() const { return FReport; }
    TrpOutlineNode* RootNode() const { return FRootNode.get(); }
    TrpOutlineNodeCreator* NodeCreator() const { return FNodeCreator.get(); }
    bool Complete() const { return FComplete; }
    // The page was processed already (pages made again).
    bool PageProcessed(int absolutePageNo) const { return FHighestPage > 0 && FHighestPage >= absolutePageNo; }
    // Offers a new node: the component it is for, the node, the accept flag (True).
    std::function<void(TrpCommunicator* component, TrpOutlineNode* node, bool& accept)> OnOutlineNodeCreate;
    bool DoOutlineNodeCreate(TrpCommunicator* component, TrpOutlineNode* node);

    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;

private:
    void CreateNodeCreator(TrpCommunicator* participant, TrpOutlineNodeCreator* parent);
    static bool HoldsFoldedDrillDown(const TrpCustomReport& report);
    void PageEnd();
    template <class F>
    void ForEachCreator(TrpOutlineNodeCreator* creator, F&& action);

    bool FComplete = false;
    int FHighestPage = 0;
    TrpReport* FReport = nullptr;
    std::unique_ptr<TrpOutlineNodeCreator> FNodeCreator;
    std::shared_ptr<TrpOutlineNode> FRootNode;
    std::shared_ptr<const TrpOutlineMoment> FMoment;
};
