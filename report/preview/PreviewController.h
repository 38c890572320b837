#pragma once
// The standard preview controller: on top of TrpCustomPreview it keeps the state of the
// preview window's controls — the toolbar (print, auto-search, text search, whole page, page
// width, 100 %, the zoom edit, first, prior, the page edit, next, last, close), the side panel
// with the outline viewer and the text search panel, the splitter — and takes the window's
// keys, wheel, edits and button clicks. The Qt window (report/view) shows this state after
// each OnControlsChange and passes the user's actions in; a key sink keeps the keyboard focus
// so that the preview keys work.
//
// While the viewer makes pages the edits are disabled and the close button reads "Cancel": a
// click on it cancels. The page edit ignores an empty or non-numeric page number; the zoom edit
// takes 100 for one.

#include "OutlineViewer.h"
#include "PreviewControl.h"

#include <array>

struct TrpPreviewButton {
    bool Enabled = true;
    bool Down = false;
    bool Visible = true;
    QString Hint;
};

class TrpPreview : public TrpCustomPreview {
public:
    explicit TrpPreview(TrpViewer* viewer = nullptr);
    ~TrpPreview() override;

    QString ClassName() const override { return QStringLiteral("TrpPreview"); }
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;

    // ---- The controls' state ----
    // By action: print 0 ... last page 9, close 10.
    std::array<TrpPreviewButton, 11> Buttons;
    QString PageEditText;
    QString ZoomEditText;
    bool EditsEnabled = true;
    bool PageEditEnabled = true;
    QString CloseCaption;
    bool BusyCursor = false;
    bool SidePanelVisible = false;
    int SidePanelWidth = 125;
    // The search preview's toolbar sits in the side panel, 78 pixels high.
    bool SearchPanelInSidePanel = false;
    int SplitterMinSize = 125;
    TrpOutlineViewer& OutlineViewer() { return FOutlineViewer; }
    bool Preparing() const { return FPreparing; }

    // ---- Overrides of the controller ----
    void BeforePreview() override;
    void PageChange() override;
    void PrintStateChange() override;
    void LanguageChanged() override;
    void ToggleTextSearch() override;
    void SetZoomSetting(TrpZoomSettingType setting) override;
    void Cancel() override;
    bool IsOutlineVisible() const override { return FOutlineViewer.OutlineVisible(); }
    void SetOutlineVisible(bool visible) override;
    void SearchPanelChanged() override { FocusKeySink(); }
    void PageClicked() override { FocusKeySink(); }
    void OutlineRefresh() override;
    void UpdateSidePanel() override;

    // ---- What the window passes in ----
    // A key pressed in an edit or the key sink; true when it did something.
    virtual bool ControlKeyDown(int key, bool ctrl);
    // A character typed into the key sink: an Enter is swallowed (true).
    virtual bool KeySinkKeyPress(int key);
    // The wheel over the key sink: the page scrolls by delta / 5 (a notch of 120: 24 pixels).
    virtual void KeySinkMouseWheel(int delta);
    // A key typed into the page or zoom edit; on Enter the edit's text is taken.
    virtual void PageEditKeyPress(int key);
    virtual void ZoomEditKeyPress(int key);
    // A toolbar button (its action) was clicked.
    virtual void ToolButtonClick(int action);
    virtual void ArrangeSearchPanel();

    // The state changed: the window shows it.
    std::function<void()> OnControlsChange;
    // The key sink takes the focus (the window ignores a failure while hidden).
    std::function<void()> OnFocusKeySink;
    // The mouse cursor moves to its own place so that a new cursor shows.
    std::function<void()> OnRefreshCursor;

private:
    void ControlsChanged();
    void FocusKeySink();
    void UpdateZoomButtons();
    void UpdateTextSearchHint();
    // Whether the report asks for an outline; nullopt when it says nothing of outlines.
    bool DecideOutline(bool& wanted) const;

    TrpOutlineViewer FOutlineViewer;
    bool FPreparing = false;
    bool FSearchPanelSized = false;
    bool FOutlineWanted = true;
};
