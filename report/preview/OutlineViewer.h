#pragma once
// The outline beside the pages of a preview: the tree of report, group and page entries the
// engine builds, taken from the outline draw command of each page the viewer shows. A click on
// an entry (or a change of the selected entry) shows its page. The outline grows while pages
// are made: until it is complete the tree ends in an empty entry and "...more...".
//
// This is the outline viewer without widgets: the tree as a list of items in display order,
// the selection, the visibility, the context menu's state. The Qt tree (report/view) shows it
// and reports clicks. After every change of visibility it sends 101 with the parameter
// "Visible" through its WalkieTalkie; the preview controller listens.

#include "Communicator.h"

#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TrpOutlineDrawCommand;
class TrpOutlineNode;
class TrpPage;
class TrpViewer;

constexpr int evOutlineVisibilityChange = 101;

// One entry of the tree: its text, the page it shows (0 or less: none) and its parent's index
// in the list (-1 at the top level). Children follow their parent.
struct TrpOutlineItem {
    QString Caption;
    int PageNo = 0;
    int Parent = -1;
    bool Expanded = true;
};

// The context menu: "Hide Outline" / "Show Outline", "Expand Outline", "Collapse Outline".
struct TrpOutlineMenuItem {
    QString Caption;
    bool Enabled = true;
};

class TrpOutlineViewer {
public:
    TrpOutlineViewer();
    ~TrpOutlineViewer();

    TrpCommunicator& WalkieTalkie() { return *FWalkieTalkie; }
    // The viewer asked to show pages (not owned; nullptr: none).
    TrpViewer* Viewer() const { return FViewer; }
    void SetViewer(TrpViewer* viewer) { FViewer = viewer; }

    bool OutlineVisible() const { return FVisible; }
    void ShowOutline(bool value);
    // Called for every page the preview shows.
    void UpdateForPage(const TrpPage& page);
    // Selects the first item of the page (the selection follows the pages shown).
    void ScrollToPage(int pageNo);
    // Empties the tree and forgets the menu.
    void ClearOutline();
    // The menu's texts in the current language.
    void RefreshCaptions(TrpOutlineDrawCommand* command);

    // ---- What the view shows ----
    const std::vector<TrpOutlineItem>& Items() const { return FItems; }
    int SelectedItem() const { return FSelected; }
    bool OutlineComplete() const { return FOutlineComplete; }
    unsigned LoadedNodeCount() const { return FLoadedNodeCount; }
    // Hot tracking and hints: off when there is nothing to click.
    bool HotTrack() const { return FHotTrack; }
    bool ShowHints() const { return FShowHints; }
    // The menu exists once the outline was first shown (empty before).
    const std::vector<TrpOutlineMenuItem>& Menu() const { return FMenu; }
    // Raised whenever the items themselves change (loaded, emptied, their end removed); the
    // view builds its tree anew only then. Otherwise a change moves the selection (whose
    // ancestors open) or the state.
    unsigned ItemsVersion() const { return FItemsVersion; }
    // Raised when the menu expanded or collapsed the items.
    unsigned ExpansionVersion() const { return FExpansionVersion; }

    // ---- What the view reports ----
    // A click on the item (or the selection moving to it): its page is shown.
    void ItemClicked(int index);
    void SelectItem(int index);
    // The menu's item 0, 1 or 2 was chosen.
    void MenuItemChosen(int index);

    // The tree or the state changed: the view shows it anew.
    std::function<void()> OnChange;
    // Around a change of visibility (the view holds its updates).
    std::function<void(bool begin)> OnVisibilityUpdate;

private:
    void LoadOutlineTree(const TrpOutlineDrawCommand& command);
    // The nodes of the command's tree.
    unsigned NodeCount(const TrpOutlineDrawCommand& command);
    void AddNodes(const TrpOutlineNode& node, int parent);
    void AddItem(TrpOutlineItem item);
    void RemoveLastItem();
    void AttachOutlineMenu();
    void ShowPageOf(int index);
    void Changed();

    std::unique_ptr<TrpCommunicator> FWalkieTalkie;
    TrpViewer* FViewer = nullptr;
    std::vector<TrpOutlineItem> FItems;
    // The first item of each page number.
    std::unordered_map<int, int> FFirstItemOfPage;
    // The tree counted last, and its nodes.
    std::shared_ptr<const TrpOutlineNode> FCountedRoot;
    unsigned FCountedNodes = 0;
    unsigned FItemsVersion = 0;
    unsigned FExpansionVersion = 0;
    std::vector<TrpOutlineMenuItem> FMenu;
    int FSelected = -1;
    bool FVisible = false;
    bool FOutlineComplete = false;
    unsigned FLoadedNodeCount = 0;
    bool FHotTrack = true;
    bool FShowHints = true;
    int FUpdateDepth = 0;
};
