/*
 * Turns the events of a running report into a tree of outline nodes and puts that tree on the
 * pages as they end. Initialize builds the creators and subscribes them to their reports and
 * bands; from then on those events reach each creator's EventNotify, and new report and group
 * nodes come out of MakeNode. The outline's own evEndPage runs PageEnd, which first lets group
 * creators take nodes back and then lets each creator hand out page nodes. Creators keep plain
 * pointers to nodes the tree owns, so they link themselves to those nodes and clear the pointers
 * when a node announces that it is being freed. FHighestPage guards the whole path: a page at or
 * below it changes nothing in the tree.
 */
#include "ReportOutline.h"

#include "Band.h"
#include "EngineTexts.h"
#include "Group.h"
#include "Report.h"
#include "ReportErrors.h"
#include "SubReport.h"

#include <algorithm>
#include <utility>

// ---- Settings

void TrpOutlineReportSettings::Changed() {
    // A participant without a ParticipantObject is told of each change, since there is then
    // nothing that could be reading.
    if (Participant && !(ParticipantObject && ParticipantObject->IsReading())) Participant->OutlineChanged();
}

void TrpOutlineReportSettings::SetCreatePageNodes(bool value) {
    FCreatePageNodes = value;
    Changed();
}

void TrpOutlineReportSettings::SetCreateNode(bool value) {
    CreateNode = value;
    Changed();
}

// Enabling again does not bring Visible back: after false and then true the outline stays hidden
// until SetVisible(true). The participant is not told from here.
void TrpOutlineReportSettings::SetEnabled(bool value) {
    FEnabled = value;
    if (!value) FVisible = false;
}

void TrpOutlineReportSettings::SetVisible(bool value) {
    // A request made while disabled is stored as false, not kept for later.
    FVisible = value && FEnabled;
}

void TrpOutlineReportSettings::Assign(const TrpOutlineReportSettings& source) {
    FCreatePageNodes = source.FCreatePageNodes;
    // Goes through the setter so that a disabled source also clears Visible here. The other two
    // fields are written directly, which leaves one notice to the participant at the end instead
    // of one for each field.
    SetEnabled(source.FEnabled);
    CreateNode = source.CreateNode;
    Changed();
}

// ---- Node creators

TrpOutlineNodeCreator::TrpOutlineNodeCreator() = default;

TrpOutlineNodeCreator::~TrpOutlineNodeCreator() {
    // The children go first, while their nodes and the outline are still known.
    FreeChildren();
    // Walks a copy because RemoveReceiver erases from FReceivers. The derived part is already
    // destroyed here, so the virtual RefersTo resolves to this class's version and reads no group
    // slots.
    for (TrpOutlineNode* node : std::vector<TrpOutlineNode*>(FReceivers))
        RemoveReceiver(node);
    // A node that was both receiver and current loses its link only here, when the last reference
    // to it goes.
    SetCurrentNode(nullptr);
    SetOutline(nullptr);
}

void TrpOutlineNodeCreator::RemoveReceiver(TrpOutlineNode* node) {
    // The entry must be gone before Release below, which searches this list to decide whether the
    // link is still needed.
    FReceivers.erase(std::remove(FReceivers.begin(), FReceivers.end(), node), FReceivers.end());
    // Another creator may have registered the node since; its back pointer is then left alone.
    if (node->NodeCreator() == this) node->SetNodeCreator(nullptr);
    Release(node);
}

void TrpOutlineNodeCreator::SetCurrentNode(TrpOutlineNode* node) {
    Hold(FCurrentNode, node);
}

// The slot is overwritten before the old node is released, because Release asks RefersTo, which
// reads the slots. A slot used with Hold therefore has to appear in both RefersTo and ForgetNode:
// without the first its link can be cut too early, without the second it keeps pointing at a freed
// node.
void TrpOutlineNodeCreator::Hold(TrpOutlineNode*& slot, TrpOutlineNode* node) {
    TrpOutlineNode* old = slot;
    slot = node;
    if (node) AddNotifyTarget(node);
    if (old != node) Release(old);
}

bool TrpOutlineNodeCreator::RefersTo(const TrpOutlineNode* node) const {
    return node == FCurrentNode || std::find(FReceivers.begin(), FReceivers.end(), node) != FReceivers.end();
}

void TrpOutlineNodeCreator::Release(TrpOutlineNode* node) {
    // The same node can sit in several slots at once. Unlinking it while one of them remains would
    // leave that pointer without the freeing notice.
    if (node && !RefersTo(node)) RemoveNotifyTarget(node);
}

void TrpOutlineNodeCreator::SetOutline(TrpOutline* outline) {
    if (FOutline == outline) return;
    if (FOutline) RemoveNotifyTarget(FOutline);
    FOutline = outline;
    if (FOutline) AddNotifyTarget(FOutline);
}

// Ancestors without a current node are passed over, so a group in a subreport that got no node
// hangs below the next node further up. An ancestor's current node counts even when it is closed.
TrpOutlineNode* TrpOutlineNodeCreator::GetParentNode() const {
    if (!FOutline) return nullptr;
    for (auto* creator = dynamic_cast<TrpOutlineNodeCreator*>(Parent()); creator;
         creator = dynamic_cast<TrpOutlineNodeCreator*>(creator->Parent()))
        if (creator->CurrentNode()) return creator->CurrentNode();
    return FOutline->RootNode();
}

TrpOutlineSettings* TrpOutlineNodeCreator::GetOutlineSettings() const {
    // Gives null both for no component and for one that is no outline source. The callers read
    // null as CreateNode being on.
    auto* source = dynamic_cast<IrpOutlineSource*>(Component);
    return source ? &source->GetOutlineSettings() : nullptr;
}

bool TrpOutlineNodeCreator::PageNodesWanted() const {
    auto* report = dynamic_cast<TrpReport*>(MainReport);
    return report && report->OutlineSettings().CreatePageNodes();
}

int TrpOutlineNodeCreator::MainPageNo() const {
    return MainReport ? MainReport->AbsolutePageNo() : 0;
}

bool TrpOutlineNodeCreator::PageProcessed() const {
    return FOutline && FOutline->PageProcessed(MainPageNo());
}

// Adds no notify link itself: the callers pass the current node, which is linked already, and the
// entry in FReceivers then keeps that link once another node becomes current. A node already
// waiting is not entered twice.
void TrpOutlineNodeCreator::AddPageNodeReceiver(TrpOutlineNode* node) {
    if (!node || !PageNodesWanted()) return;
    if (std::find(FReceivers.begin(), FReceivers.end(), node) == FReceivers.end()) FReceivers.push_back(node);
    node->SetNodeCreator(this);
}

bool TrpOutlineNodeCreator::AcceptNode(TrpOutlineNode* node) {
    return !FOutline || FOutline->DoOutlineNodeCreate(Component, node);
}

// Works from the front until the list is empty, since each round removes its node. Parent creators
// run before their children, so with a report node and an open group node both waiting at the end
// of page 3, the report's creator finds the group still waiting and adds nothing, and the group
// node then gets the page node for 3.
void TrpOutlineNodeCreator::CreatePageNodes() {
    if (!PageNodesWanted()) return;
    const int page = MainPageNo();
    while (!FReceivers.empty()) {
        TrpOutlineNode* node = FReceivers.front();
        // A page node for this page would be the node's last child: page nodes join at page ends.
        const auto* last = node->ChildCount() > 0 ? node->OutlineChild(node->ChildCount() - 1) : nullptr;
        const bool hasPageNode = last && last->NodeType == ntPage && last->PageReference == page;
        if (!TrpOutlineNode::HasReceivingChild(*node) && !hasPageNode) {
            auto pageNode = std::make_unique<TrpOutlineNode>();
            pageNode->Caption = GetEngineMessage(18) + QLatin1Char(' ') + QString::number(page);
            pageNode->NodeType = ntPage;
            pageNode->PageReference = page;
            TrpOutlineNode* added = AdoptChild(node, std::move(pageNode));
            // A refused page node leaves the tree, unlike a refused node in MakeNode, which stays
            // there inactive.
            if (added && !AcceptNode(added)) delete added;
        }
        // Done whether or not a page node was made; otherwise the loop would not end.
        RemoveReceiver(node);
    }
}

void TrpOutlineNodeCreator::ForgetNode(const TrpCommunicator* node) {
    // Compared as communicators: the node is being freed and is no outline node any more.
    std::erase_if(FReceivers, [node](const TrpOutlineNode* receiver) { return receiver == node; });
    // Cleared directly, not through SetCurrentNode, which would go on to unlink from a node that
    // is being destroyed.
    if (FCurrentNode == node) FCurrentNode = nullptr;
}

void TrpOutlineNodeCreator::Notify(TrpCommunicator* sender, int operation) {
    TrpRelative::Notify(sender, operation);
    if (operation != opFreeing) return;
    if (sender == FOutline) FOutline = nullptr;
    // Virtual, so a group creator clears its own slots as well. A sender that is no known node
    // matches nothing.
    ForgetNode(sender);
}

// Returns null, with the current node unchanged, when there is no parent to hang the node on or
// the parent does not take it.
TrpOutlineNode* TrpOutlineNodeCreator::MakeNode(const QString& caption, TrpOutlineNodeType type, int page,
                                                bool createNode) {
    TrpOutlineNode* parent = GetParentNode();
    if (!parent) return nullptr;
    auto made = std::make_unique<TrpOutlineNode>();
    made->Open = true;
    made->Active = createNode;
    made->Caption = caption;
    made->NodeType = type;
    made->PageReference = page;
    TrpOutlineNode* node = AdoptChild(parent, std::move(made));
    if (!node) return nullptr;
    SetCurrentNode(node);
    // The outline is asked only about nodes that are wanted. With CreateNode off, or after a
    // refusal, the node stays in the tree and stays current but inactive, so nodes made below it
    // still find their parent.
    if (node->Active) node->Active = AcceptNode(node);
    AddPageNodeReceiver(node);
    return node;
}

// ---- Report node creator

TrpCustomReport* TrpOutlineReportNodeCreator::Report() const {
    // For a subreport this is the report inside it, whose start event is the one that counts.
    if (auto* sub = dynamic_cast<TrpSubReport*>(Component)) return sub->Report();
    return dynamic_cast<TrpReport*>(Component);
}

void TrpOutlineReportNodeCreator::SubscribeToEvents() {
    AcceptEvent(evGenerationStart);
    if (TrpCustomReport* report = Report()) report->AddEventNotify(this);
}

void TrpOutlineReportNodeCreator::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpOutlineNodeCreator::EventNotify(sender, eventId, params);
    if (eventId != evGenerationStart || sender != Report()) return;
    if (!Outline()) throw EOutlineError(QStringLiteral("TrpOutlineReportNodeCreator.EventNotify: Outline is nil"));
    if (!Component)
        throw EOutlineError(QStringLiteral("TrpOutlineReportNodeCreator.EventNotify: NodeCreatorComponent is nil"));
    // Of the subreports only sections, whose pages are their own, get a node.
    auto* sub = dynamic_cast<TrpSubReport*>(Component);
    if (sub && sub->PrintBehavior() != pbSection) return;
    // A start event that comes again while the node is open makes no second node; after the node
    // was closed, it makes a new one.
    if (PageProcessed() || (CurrentNode() && CurrentNode()->Open)) return;
    QString caption = Report()->GetDescription();
    // Keeps the text before the first colon: "Sales: by region" gives "Sales", and a description
    // without a colon is kept whole. One that starts with a colon gives an empty text and so the
    // caption from the message below.
    caption = caption.left(caption.indexOf(QLatin1Char(':')) < 0 ? caption.size() : caption.indexOf(QLatin1Char(':')));
    if (caption.isEmpty()) caption = GetEngineMessage(1040);
    const TrpOutlineSettings* settings = GetOutlineSettings();
    // The page number can still be 0 at this point; the node then refers to page 1.
    MakeNode(caption, sub ? ntSubReport : ntReport, std::max(MainPageNo(), 1),
             !settings || settings->CreateNode);
}

void TrpOutlineReportNodeCreator::HandlePageBreak() {
    TrpCustomReport* report = Report();
    if (CurrentNode() && report && report->Engine() && report->Engine()->LastBandGenerated)
        CurrentNode()->Open = false;
    // Runs after the node may have been closed above. A closed node is still in the list from
    // before, so it gets its page node for this last page but is not registered again for another
    // one.
    CreatePageNodes();
    if (CurrentNode() && CurrentNode()->Open) AddPageNodeReceiver(CurrentNode());
}

// ---- Group node creator

TrpGroup* TrpOutlineGroupNodeCreator::Group() const {
    // Both pointers start as null, so without a component this returns null and skips the cast.
    if (Component != FGroupOf) {
        FGroupOf = Component;
        FGroup = dynamic_cast<TrpGroup*>(Component);
    }
    return FGroup;
}

void TrpOutlineGroupNodeCreator::SubscribeToEvents() {
    AcceptEvent(evBandAfterGenerate);
    AcceptEvent(evBandBeforeGenerate);
    TrpGroup* group = Group();
    if (!group) return;
    if (group->HeaderBand()) group->HeaderBand()->AddEventNotify(this);
    if (group->FooterBand()) group->FooterBand()->AddEventNotify(this);
    if (auto* report = dynamic_cast<TrpCustomReport*>(group->GetCommunicatorParent()))
        if (TrpBand* detail = report->GetDetailBand()) detail->AddEventNotify(this);
}

void TrpOutlineGroupNodeCreator::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpOutlineNodeCreator::EventNotify(sender, eventId, params);
    TrpGroup* group = Group();
    if (!group || PageProcessed()) return;
    if (eventId == evBandBeforeGenerate && sender == group->HeaderBand()) {
        // Kept for the detail events that follow. A group without a header band never sets it, so
        // its nodes come from the detail band.
        FHeaderVisible = group->HeaderBand()->Height() > 0 && group->HeaderBand()->Visible();
        // A header printed again without a break of its own (on a later page, or above a footer
        // left for the next page) belongs to the group whose node is made already.
        if (FHeaderVisible && group->HeaderBand()->Generation) CreateGroupNode();
    } else if (eventId == evBandBeforeGenerate && sender != group->FooterBand()) {
        // Runs for each detail, but CreateGroupNode returns while the group's node is open, so
        // only the first detail after a break makes one.
        if (!FHeaderVisible) CreateGroupNode();
    } else if (eventId == evBandAfterGenerate && sender == group->FooterBand()) {
        // The group ends once its footer has printed to its end: not where the footer runs on
        // over the next page, nor where it found no room and goes there to print.
        const TrpGroupBand* footer = group->FooterBand();
        if (!footer->OverFlow() && !footer->PartialGeneration() && CurrentNode()) CurrentNode()->Open = false;
    } else if (eventId == evBandAfterGenerate && sender == group->HeaderBand() && FHeaderVisible) {
        // The group's header printed: it stays on the page unless the group is then moved on
        // whole, which turns its kept-together flag on.
        if (CurrentNode() && CurrentNode()->Open)
            FStartPrinted = {CurrentNode(), MainPageNo(), group->KeptTogether()};
    }
}

void TrpOutlineGroupNodeCreator::CreateGroupNode() {
    if (CurrentNode() && CurrentNode()->Open) return;
    TrpGroup* group = Group();
    const TrpOutlineSettings* settings = GetOutlineSettings();
    // Read before MakeNode, which replaces the current node. DropEmptyNode goes back to it if the
    // new node is taken away.
    TrpOutlineNode* previous = CurrentNode();
    TrpOutlineNode* node = MakeNode(group->BreakValue(), ntGroup, MainPageNo(), !settings || settings->CreateNode);
    if (!node) return;
    Hold(FPreviousNode, previous);
    // The first node made on a page that began without an open one. DropEmptyNode does not take it
    // back as a single node.
    if (!FFirstNode) Hold(FFirstNode, node);
    // Linked as the current node already; the page's list keeps it linked after that.
    std::vector<int> runs;
    for (const TrpSubReport* sub : SubReportsAbove())
        runs.push_back(sub->RunNo());
    FPageNodes.push_back({node, std::move(runs)});
}

bool TrpOutlineGroupNodeCreator::RefersTo(const TrpOutlineNode* node) const {
    // FStartPrinted is left out on purpose: its node is only compared, never followed, so it needs
    // no link.
    return TrpOutlineNodeCreator::RefersTo(node) || node == FFirstNode || node == FPreviousNode ||
           node == FPageStartNode ||
           std::any_of(FPageNodes.begin(), FPageNodes.end(), [node](const TPageNode& made) { return made.Node == node; });
}

std::vector<TrpSubReport*> TrpOutlineGroupNodeCreator::SubReportsAbove() const {
    std::vector<TrpSubReport*> subs;
    for (auto* creator = dynamic_cast<TrpOutlineNodeCreator*>(Parent()); creator;
         creator = dynamic_cast<TrpOutlineNodeCreator*>(creator->Parent()))
        if (auto* sub = dynamic_cast<TrpSubReport*>(creator->Component)) subs.push_back(sub);
    return subs;
}

bool TrpOutlineGroupNodeCreator::DropMovedRunNodes() {
    const std::vector<TrpSubReport*> subs = SubReportsAbove();
    const auto moved = std::find_if(subs.begin(), subs.end(), [](const TrpSubReport* sub) { return sub->MovedOnWhole(); });
    if (moved == subs.end()) return false;
    // The index fits both lists, as Runs was filled in the same nearest-first order. For a group
    // in subreport B inside A, Runs is {run of B, run of A}; if only A moved on, level is 1. With
    // A in run 2, a node with {3, 2} goes and one with {1, 1} ends the loop.
    const size_t level = size_t(moved - subs.begin());
    const int run = (*moved)->RunNo();
    // Newest first: the nodes the moved run made, unless a page showed one already. Those of the
    // subreport's runs before it printed on this page and stay.
    bool dropped = false;
    while (!FPageNodes.empty() && FPageNodes.back().Runs.size() > level && FPageNodes.back().Runs[level] == run &&
           !(Outline() && Outline()->Shown(*FPageNodes.back().Node))) {
        // ForgetNode also takes the entry out of FPageNodes, which is what moves this loop on to
        // the next older node.
        delete FPageNodes.back().Node; // the creator forgets it (ForgetNode), and the nodes below it go with it
        dropped = true;
    }
    if (!dropped) return false;
    // The current node is null only if it was among those deleted. The newest node left on this
    // page takes over, or else the one that was current at the last page break.
    if (!CurrentNode()) SetCurrentNode(FPageNodes.empty() ? FPageStartNode : FPageNodes.back().Node);
    Hold(FPreviousNode, nullptr);
    return true;
}

// Looks only through group creators: a child creator of another kind is skipped together with all
// that lies below it.
bool TrpOutlineGroupNodeCreator::BelowKeptTogether() const {
    for (int i = 0; i < ChildCount(); ++i) {
        auto* creator = dynamic_cast<TrpOutlineGroupNodeCreator*>(GetChild(i));
        if (!creator) continue;
        if ((creator->Group() && creator->Group()->KeptTogether()) || creator->BelowKeptTogether()) return true;
    }
    return false;
}

void TrpOutlineGroupNodeCreator::DropEmptyNode() {
    if (DropMovedRunNodes()) return;
    TrpOutlineNode* node = CurrentNode();
    TrpGroup* group = Group();
    // A closed node belongs to a group that ended on this page, and FFirstNode is either carried
    // over from the page before or the first one made here; neither is taken back.
    if (!node || !node->Open || node == FFirstNode || !group || !group->KeepTogether() || BelowKeptTogether())
        return;
    // The group's header printed on this page and stayed (in a report of columns, a group moved on
    // whole goes to the next column of the same page and prints there).
    if (FStartPrinted.Node == node && FStartPrinted.Page == MainPageNo() &&
        FStartPrinted.KeptTogether == group->KeptTogether())
        return;
    // A node opened on this page joined the tree after the last page took its moment of it.
    if (Outline() && Outline()->Shown(*node)) return;
    // Example: the header printed on page 4 with the flag off, and the group then moved on, which
    // turned the flag on. The stored false no longer matches, so the code gets here and drops the
    // node. Had the header printed again in the next column of page 4, the stored flag would be
    // true and the node would stay.
    TrpOutlineNode* previous = FPreviousNode;
    delete node; // the creator forgets it (ForgetNode)
    // Made current before its slot is emptied below, so Release still finds it in use and keeps
    // the link.
    SetCurrentNode(previous);
    Hold(FPreviousNode, nullptr);
}

void TrpOutlineGroupNodeCreator::HandlePageBreak() {
    CreatePageNodes();
    // The list is emptied before the loop. Release would otherwise find each node still listed in
    // FPageNodes and unlink none of them.
    for (const TPageNode& made : std::exchange(FPageNodes, {}))
        Release(made.Node);
    Hold(FPageStartNode, CurrentNode());
    // Cleared so that the first node of the next page can take the slot, unless an open node is
    // carried over and fills it below.
    Hold(FFirstNode, nullptr);
    if (CurrentNode() && CurrentNode()->Open) {
        AddPageNodeReceiver(CurrentNode());
        Hold(FFirstNode, CurrentNode());
    }
}

// Has to cover the slots that RefersTo names, and FStartPrinted too: a new node at the same
// address could otherwise pass for the one whose header printed.
void TrpOutlineGroupNodeCreator::ForgetNode(const TrpCommunicator* node) {
    TrpOutlineNodeCreator::ForgetNode(node);
    if (FFirstNode == node) FFirstNode = nullptr;
    if (FPreviousNode == node) FPreviousNode = nullptr;
    if (FPageStartNode == node) FPageStartNode = nullptr;
    std::erase_if(FPageNodes, [node](const TPageNode& made) { return made.Node == node; });
    if (FStartPrinted.Node == node) FStartPrinted = {};
}

// ---- The outline

TrpOutline::TrpOutline(TrpReport* report) : FReport(report) {
    AcceptEvent(evEndPage);
}

TrpOutline::~TrpOutline() {
    if (FReport) FReport->RemoveEventNotify(this);
    // The creators go before the root because their destructors still call into the nodes they
    // hold.
    FNodeCreator.reset();
    FRootNode.reset();
}

void TrpOutline::Initialize() {
    if (!FReport) throw EOutlineError(QStringLiteral("TrpOutline.Initialize: Report is nil."));
    FHighestPage = 0;
    // The old creators go while the old tree still stands, as they point into it.
    FNodeCreator.reset();
    FRootNode = std::make_shared<TrpOutlineNode>();
    FRootNode->NodeType = ntRoot;
    FRootNode->PageReference = -1;
    FMoment.reset();
    FComplete = false;
    // Dropped up front because the drill-down branch returns without following the report; the
    // normal path subscribes again at the end.
    FReport->RemoveEventNotify(this);
    if (HoldsFoldedDrillDown(*FReport)) {
        // Pages that change when a drill-down unfolds have no outline to show.
        auto node = std::make_unique<TrpOutlineNode>();
        node->Open = node->Active = true;
        node->Caption = QStringLiteral("NoOutline: DrillDown not supported");
        node->NodeType = ntNoOutline;
        node->PageReference = -1;
        AdoptChild(FRootNode.get(), std::move(node));
        FComplete = true;
        return;
    }
    CreateNodeCreator(FReport, nullptr);
    FReport->AddEventNotify(this);
}

bool TrpOutline::HoldsFoldedDrillDown(const TrpCustomReport& report) {
    for (int b = 0; b < report.BandCount(); ++b) {
        const TrpBand* band = report.Bands(b);
        for (int i = 0; i < band->ObjectCount(); ++i) {
            auto* sub = dynamic_cast<TrpSubReport*>(band->Objects(i));
            if (!sub) continue;
            if (sub->DrillDownComponent() && !sub->ExpandAll()) return true;
            if (sub->Report() && HoldsFoldedDrillDown(*sub->Report())) return true;
        }
    }
    return false;
}

// Builds the creators depth first. Each one is given its outline and its parent before it
// subscribes and before its children are made, so the parent chain that GetParentNode and
// SubReportsAbove walk is complete when events arrive.
void TrpOutline::CreateNodeCreator(TrpCommunicator* participant, TrpOutlineNodeCreator* parent) {
    auto* source = dynamic_cast<IrpOutlineSource*>(participant);
    if (!source)
        throw EOutlineError(QStringLiteral("TrpOutline.CreateNodeCreator: The outline participant does not "
                                           "support the IrpOutlineParticipant interface."));
    std::unique_ptr<TrpOutlineNodeCreator> made;
    if (dynamic_cast<TrpGroup*>(participant))
        made = std::make_unique<TrpOutlineGroupNodeCreator>();
    else
        made = std::make_unique<TrpOutlineReportNodeCreator>();
    // Only the top participant sets the main report; those below inherit it, so page numbers come
    // from the main report at any depth.
    made->MainReport = parent ? parent->MainReport : dynamic_cast<TrpCustomReport*>(participant);
    made->Component = participant;
    made->SetOutline(this);
    TrpOutlineNodeCreator* creator = made.get();
    if (parent)
        AdoptChild(parent, std::move(made));
    else
        FNodeCreator = std::move(made);
    creator->SubscribeToEvents();
    std::vector<TrpCommunicator*> children;
    source->GetOutlineChildren(children);
    for (TrpCommunicator* child : children)
        CreateNodeCreator(child, creator);
}

// Visits a creator before its children. CreatePageNodes relies on this order to see children that
// still wait. A child that is no creator is skipped by the null check.
template <class F>
void TrpOutline::ForEachCreator(TrpOutlineNodeCreator* creator, F&& action) {
    if (!creator) return;
    action(*creator);
    for (int i = 0; i < creator->ChildCount(); ++i)
        ForEachCreator(dynamic_cast<TrpOutlineNodeCreator*>(creator->GetChild(i)), action);
}

void TrpOutline::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpCommunicator::EventNotify(sender, eventId, params);
    if (eventId == evEndPage && sender == FReport) PageEnd();
}

void TrpOutline::PageEnd() {
    const int page = FReport->AbsolutePageNo();
    // With FHighestPage at 5, the ends of pages 1 to 5 change nothing and page 6 is handled.
    if (PageProcessed(page)) return;
    // Needs a full pass of its own before the page breaks: HandlePageBreak empties the list of
    // nodes made on this page, and it would put page nodes under nodes that are about to be
    // dropped.
    ForEachCreator(FNodeCreator.get(), [](TrpOutlineNodeCreator& creator) {
        if (auto* group = dynamic_cast<TrpOutlineGroupNodeCreator*>(&creator)) group->DropEmptyNode();
    });
    ForEachCreator(FNodeCreator.get(), [](TrpOutlineNodeCreator& creator) { creator.HandlePageBreak(); });
    FHighestPage = page;
}

void TrpOutline::AddToPage(TrpPage& page) {
    TrpCustomEngine* engine = FReport->Engine();
    // Once set it stays set until Initialize, and it is worked out even for pages that are not
    // drawn.
    if (engine && (engine->LastBandGenerated || (engine->GenerationState() & gsSecondPass))) FComplete = true;
    // A page that comes here again has its old command replaced, so it does not end up with two.
    if (TrpDrawCommand* old = page.GetOutlineDrawCommand()) {
        page.RemoveDrawCommand(old);
        delete old;
    }
    if (engine && !engine->DrawPage) return;
    // The root's stamps tell whether the tree changed since the last moment. The moment also
    // decides Shown: with its stamps at 12, a node stamped 12 is on a page and has to stay, while
    // one stamped 13 can still be dropped.
    if (!FMoment || FMoment->Stamps() != FRootNode->Stamps())
        FMoment = std::make_shared<TrpOutlineMoment>(FRootNode, FRootNode->Stamps());
    auto command = std::make_unique<TrpOutlineDrawCommand>();
    command->Completed = FComplete;
    command->SetMoment(FMoment);
    command->SetPage(&page);
    // The page has the command since SetPage, so the pointer lets go of it instead of deleting it.
    command.release();
}

bool TrpOutline::DoOutlineNodeCreate(TrpCommunicator* component, TrpOutlineNode* node) {
    // Without a handler each node is accepted; a handler refuses one by setting the flag to false.
    bool accept = true;
    if (OnOutlineNodeCreate) OnOutlineNodeCreate(component, node, accept);
    return accept;
}
