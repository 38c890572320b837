/*
 * Turns the outline tree that comes with a shown page into a flat item list, and keeps the
 * selection, menu and visibility a view draws from. UpdateForPage compares the tree's node count
 * with the count loaded last: a larger tree rebuilds the list, a finished one only loses its
 * "...more..." ending. Items refer to their parents by index, so FItems, FFirstItemOfPage and
 * FSelected have to change together.
 */
#include "OutlineViewer.h"

#include "EngineTexts.h"
#include "Outline.h"
#include "Page.h"
#include "Viewer.h"

TrpOutlineViewer::TrpOutlineViewer() : FWalkieTalkie(std::make_unique<TrpCommunicator>()) {}

TrpOutlineViewer::~TrpOutlineViewer() = default;

void TrpOutlineViewer::Changed() {
    if (OnChange) OnChange();
}

void TrpOutlineViewer::ShowOutline(bool value) {
    if (FUpdateDepth >= 1) return; // a change is already under way
    ++FUpdateDepth;
    if (OnVisibilityUpdate) OnVisibilityUpdate(true);
    // The viewer draws its page once for the size it has when the change is over.
    TrpViewer* viewer = FViewer;
    if (viewer) viewer->SetIgnoreSizeChanges(true);
    // Runs on every way out, an exception included, and so after the event and Changed. It keeps
    // the viewer taken at the start, so the same one is released even if a listener calls
    // SetViewer meanwhile.
    struct TEnd {
        TrpOutlineViewer& Self;
        TrpViewer* Viewer;
        ~TEnd() {
            if (Viewer) Viewer->SetIgnoreSizeChanges(false);
            if (Self.OnVisibilityUpdate) Self.OnVisibilityUpdate(false);
        }
    } end{*this, viewer};
    FVisible = value;
    // The depth falls before the menu, the event and OnChange, so a ShowOutline called from a
    // listener there runs as a change of its own.
    --FUpdateDepth;
    if (FVisible) AttachOutlineMenu();
    if (!FMenu.empty()) {
        FMenu[0].Caption = GetEngineMessage(FVisible ? 1041 : 1042);
        FMenu[1].Enabled = FVisible;
        FMenu[2].Enabled = FVisible;
    }
    TrpParamList params;
    params.AddValue(QStringLiteral("Visible"), TrpVariant(FVisible));
    FWalkieTalkie->SendEventNotify(FWalkieTalkie.get(), evOutlineVisibilityChange, &params);
    Changed();
}

void TrpOutlineViewer::AttachOutlineMenu() {
    if (!FMenu.empty()) return;
    FMenu = {{GetEngineMessage(1041), true}, {GetEngineMessage(1043), true}, {GetEngineMessage(1044), true}};
}

void TrpOutlineViewer::UpdateForPage(const TrpPage& page) {
    // Done before the command is looked at, so a page without an outline also clears a selection
    // that belongs to another page.
    if (FSelected >= 0 && FItems[size_t(FSelected)].PageNo != page.AbsolutePageNo) FSelected = -1;
    const auto* command = dynamic_cast<const TrpOutlineDrawCommand*>(page.GetOutlineDrawCommand());
    if (!command || !command->RootNode()) {
        Changed();
        return;
    }
    // Has to be set before LoadOutlineTree, which reads it to decide whether the list gets the
    // "...more..." ending.
    FOutlineComplete = command->Completed;
    const TrpOutlineNode& root = *command->RootNode();
    // With 12 nodes loaded, a tree of 15 rebuilds the list; one of 12 or fewer leaves the loaded
    // items in place.
    if (NodeCount(*command) > FLoadedNodeCount) {
        LoadOutlineTree(*command);
    } else if (FOutlineComplete) {
        const auto* first = root.ChildNodeCount() > 0 ? root.OutlineChild(0) : nullptr;
        if (!first || first->NodeType == ntNoOutline) FHotTrack = FShowHints = false;
        if (!FItems.empty() && FItems.back().Caption == GetEngineMessage(1045)) {
            RemoveLastItem();
            // The empty entry before "...more..." goes with it.
            if (!FItems.empty() && FItems.back().Caption.isEmpty() && FItems.back().Parent < 0) RemoveLastItem();
            // With 7 items left after removing 2, a selection of 7 or 8 would point past the end
            // and becomes -1.
            if (FSelected >= int(FItems.size())) FSelected = -1;
            ++FItemsVersion;
        }
    }
    Changed();
}

unsigned TrpOutlineViewer::NodeCount(const TrpOutlineDrawCommand& command) {
    // The pages of a report share their trees (every page of an archive one tree): a tree is
    // counted once, not once a page shown.
    std::shared_ptr<const TrpOutlineNode> root = command.SharedRootNode();
    // Trees are compared by address. FCountedRoot keeps the counted tree alive, so a different
    // tree cannot turn up at the same address and pass for it.
    if (root != FCountedRoot) {
        FCountedNodes = root ? unsigned(root->AbsoluteChildNodeCount()) : 0;
        FCountedRoot = std::move(root);
    }
    return FCountedNodes;
}

void TrpOutlineViewer::LoadOutlineTree(const TrpOutlineDrawCommand& command) {
    const TrpOutlineNode& root = *command.RootNode();
    // The rebuild makes the old index meaningless, so the page is remembered instead; 0 means
    // there is nothing to restore.
    const int selectedPage = FSelected >= 0 ? FItems[size_t(FSelected)].PageNo : 0;
    FItems.clear();
    FFirstItemOfPage.clear();
    FSelected = -1;
    AddNodes(root, -1);
    // The count leaves out the two entries added below, or UpdateForPage would compare against a
    // number that is too high.
    FLoadedNodeCount = NodeCount(command);
    if (FLoadedNodeCount > 0 && !FOutlineComplete) {
        AddItem({QString(), 0, -1, true});
        AddItem({GetEngineMessage(1045), 0, -1, true});
    } else if (FLoadedNodeCount == 1 && command.Completed) {
        FHotTrack = FShowHints = false;
    }
    ++FItemsVersion;
    if (selectedPage > 0) ScrollToPage(selectedPage);
}

void TrpOutlineViewer::AddItem(TrpOutlineItem item) {
    // Must run before push_back, while size() is still the new item's index. try_emplace keeps an
    // existing entry: if items 4 and 7 both show page 3, page 3 stays at 4.
    FFirstItemOfPage.try_emplace(item.PageNo, int(FItems.size()));
    FItems.push_back(std::move(item));
}

void TrpOutlineViewer::RemoveLastItem() {
    // The page's entry goes only if it names this very item. With the empty entry at 8 and
    // "...more..." at 9, page 0 can map to 8: removing 9 keeps the mapping, removing 8 erases it.
    const auto first = FFirstItemOfPage.find(FItems.back().PageNo);
    if (first != FFirstItemOfPage.end() && first->second == int(FItems.size()) - 1) FFirstItemOfPage.erase(first);
    FItems.pop_back();
}

void TrpOutlineViewer::AddNodes(const TrpOutlineNode& node, int parent) {
    for (int i = 0; i < node.ChildNodeCount(); ++i) {
        const TrpOutlineNode& child = *node.OutlineChild(i);
        int under = parent;
        // An ntRoot node gets no item; its children hang under the parent passed in.
        if (child.NodeType != ntRoot) {
            AddItem({child.Caption, child.PageReference, parent, true});
            under = int(FItems.size()) - 1;
        }
        AddNodes(child, under);
    }
}

void TrpOutlineViewer::ScrollToPage(int pageNo) {
    // A later item of the same page stays selected instead of jumping to the page's first.
    if (FSelected >= 0 && FItems[size_t(FSelected)].PageNo == pageNo) return;
    const auto first = FFirstItemOfPage.find(pageNo);
    if (first == FFirstItemOfPage.end()) return;
    FSelected = first->second;
    // Its ancestors open, so that it can be seen.
    for (int p = FItems[size_t(FSelected)].Parent; p >= 0; p = FItems[size_t(p)].Parent)
        FItems[size_t(p)].Expanded = true;
    Changed();
}

void TrpOutlineViewer::ClearOutline() {
    FItems.clear();
    FFirstItemOfPage.clear();
    FCountedRoot.reset();
    FCountedNodes = 0;
    ++FItemsVersion;
    FSelected = -1;
    FLoadedNodeCount = 0;
    FOutlineComplete = false;
    FHotTrack = FShowHints = true;
    FMenu.clear();
    Changed();
}

void TrpOutlineViewer::RefreshCaptions(TrpOutlineDrawCommand* command) {
    if (FMenu.size() == 3) {
        FMenu[0].Caption = GetEngineMessage(FVisible ? 1041 : 1042);
        FMenu[1].Caption = GetEngineMessage(1043);
        FMenu[2].Caption = GetEngineMessage(1044);
    }
    Changed();
}

void TrpOutlineViewer::ShowPageOf(int index) {
    if (index < 0 || index >= int(FItems.size())) return;
    const int pageNo = FItems[size_t(index)].PageNo;
    if (pageNo > 0 && FViewer) FViewer->GotoPage(pageNo);
}

void TrpOutlineViewer::ItemClicked(int index) {
    ShowPageOf(index);
}

void TrpOutlineViewer::SelectItem(int index) {
    if (index == FSelected || index >= int(FItems.size())) return;
    // Set before the page is asked for, so an UpdateForPage or ScrollToPage for that page finds a
    // matching selection and keeps it. Any negative index clears the selection, and ShowPageOf
    // ignores the -1.
    FSelected = index < 0 ? -1 : index;
    ShowPageOf(FSelected);
}

void TrpOutlineViewer::MenuItemChosen(int index) {
    if (FMenu.size() != 3 || index < 0 || index > 2 || !FMenu[size_t(index)].Enabled) return;
    if (index == 0) {
        ShowOutline(!FVisible);
        return;
    }
    ++FExpansionVersion;
    if (index == 1) {
        for (TrpOutlineItem& item : FItems)
            item.Expanded = true;
    } else {
        // The top-level entries when there are two or more and the second has a caption (a
        // report with several parts), else the children of the first.
        std::vector<int> top;
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].Parent < 0) top.push_back(int(i));
        // While a one-part outline is growing, its top level holds the part, the empty entry and
        // "...more...". That is three entries, but the second has no caption, so the part itself
        // stays open.
        const bool collapseTop = top.size() >= 2 && !FItems[size_t(top[1])].Caption.isEmpty();
        for (size_t i = 0; i < FItems.size(); ++i) {
            // Every item below the collapsed ones closes too.
            int level0 = int(i);
            while (FItems[size_t(level0)].Parent >= 0)
                level0 = FItems[size_t(level0)].Parent;
            // If item 0 is the only top-level entry, it keeps its state while everything below it
            // closes.
            const bool underFirst = !top.empty() && level0 == top[0] && int(i) != top[0];
            if (collapseTop || underFirst) FItems[i].Expanded = false;
        }
    }
    Changed();
}
