#pragma once
// The search preview: the find toolbar of a report preview as a model without widgets. The
// preview controller makes it through the plug-in registry when the report allows text
// search, hands it the viewer, the status bar and a copy of the report's settings, and tells it
// of its actions and page jumps. It owns the search engine, runs the search commands (search,
// first, next, prior, last, refresh, cancel, clear), keeps the highlights in step with the page
// shown, writes its counts and options into the status bar's second panel and keeps the state
// of its controls (the find box, the four navigation buttons, Find, Done and the options menu),
// which the Qt toolbar (report/view) shows and feeds back.
//
// While a command runs no other starts (only Cancel gets through); a search walk lets the
// application handle its events, so that Done, which reads "Cancel" meanwhile, can stop it.
//
// Sends 102 after its toolbar was shown or hidden and 103 after every command and toggle. It
// listens to the viewer (97 pages reset), to the viewer's screen device (92 before a page is
// drawn: the highlights go; 93 after: the page's highlights come back), to the engine's
// off-screen device (98: the page being made shows in panel 1) and to the engine (104: the
// counts change).

#include "PreviewControl.h"
#include "TextSearchEngine.h"

#include <QString>
#include <functional>
#include <memory>

enum TrpSearchCommand { scSearch, scFirst, scNext, scPrior, scLast, scRefresh, scCancel, scClear };

// What the toolbar shows: texts, enabled states and the options menu's checks.
struct TrpSearchControls {
    QString EditText;
    bool EditEnabled = true;
    bool FirstEnabled = false, PriorEnabled = false, NextEnabled = false, LastEnabled = false;
    bool FindEnabled = true;
    bool DoneEnabled = false;
    QString DoneCaption, DoneHint;
    bool ToolbarEnabled = true;
    // The options menu.
    bool ShowAll = false, CaseSensitive = false, WholeWord = false;
    bool FromCurrentPage = false; // else "Start Search on First Page" is checked
};

class TrpCustomSearchPreview : public TrpSearchPreviewBase {
public:
    TrpCustomSearchPreview();
    ~TrpCustomSearchPreview() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomSearchPreview"); }
    virtual QString EngineName() const { return QStringLiteral("Full Search"); }
    void Notify(TrpCommunicator* sender, int operation) override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;

    // ---- What the controller calls ----
    void SetViewer(TrpViewer* viewer) override;
    void SetStatusBar(TrpStatusBar* statusBar) override { FStatusBar = statusBar; }
    void AssignSettings(const TrpTextSearchSettings& settings) override { FSettings.Assign(settings); }
    // ESearchError without a viewer or a status bar.
    void BeforePreview() override;
    void ResetPreview() override;
    void ToggleToolbar() override;
    void EnableToolbar() override;
    void CancelQuietly() override;
    void BeforeAction(int action) override;
    void AfterAction(int action) override;
    void BeforeGotoPage(int pageNo) override;
    // ESearchError for a status bar in simple-panel mode.
    void StatusChange() override;
    void LanguageChanged() override;
    bool HasResults() const override { return FHasResults; }
    bool Searching() const override { return FSearching; }
    bool ToolbarVisible() const override { return FToolbarVisible; }
    void ArrangeVertical() override;
    void ArrangeHorizontal() override;
    int ToolbarWidth() const override { return FToolbarWidth; }
    void SetKeyDownHandler(std::function<bool(int key, bool ctrl)> handler) override { FKeyDown = std::move(handler); }

    // ---- Commands ----
    void RunCommand(TrpSearchCommand command);
    // The find box's Enter: its text is searched.
    void EditEnter(const QString& text);
    // Done: "Cancel" while busy, else clears the search.
    void DoneClick();
    // A click on an options menu item (0 Show All, 1 Case Sensitive, 2 Whole Word, 3 first
    // page, 4 current page).
    void MenuClick(int item);
    // A key of a search control not handled by it goes to the controller.
    bool ControlKeyDown(int key, bool ctrl) { return FKeyDown && FKeyDown(key, ctrl); }

    // ---- State ----
    TrpTextSearchSettings& Settings() { return FSettings; }
    TrpTextSearchCustomEngine* Engine() const { return FEngine.get(); }
    TrpViewer* Viewer() const { return FViewer; }
    const TrpSearchControls& Controls() const { return FControls; }
    bool Busy() const { return FBusy; }
    bool Cancelled() const { return FCancelled; }
    int CurrentOccurrenceNo() const { return FCurrentOccurrenceNo; }
    int HighlightedPageNo() const { return FHighlightedPageNo; }
    const QString& SearchText() const { return FSearchText; }
    bool HighlightAfterSearch = true;
    // The controls' or busy state changed (the toolbar shows it).
    std::function<void()> OnControlsChange;
    // The language changed: the toolbar takes its texts again.
    std::function<void()> OnLanguageChange;
    // Shows an error of a search command (the application's message box by default).
    std::function<void(const QString&)> OnError;

protected:
    virtual void ApplyControlsToSettings();
    virtual void UpdateMenuChecks();
    virtual void UpdateStatus();
    virtual void UpdateButtons();
    virtual QString FoundText() const;
    virtual void ShowFoundText();
    void CreateSearchEngine();
    void ResetSearch();
    void Cancel();
    void ClearSearch();
    bool NeedsNewSearch() const;
    void Search();
    void GotoFirst();
    void GotoNext();
    void GotoPrior();
    void GotoLast();
    void Refresh();
    void ShowOccurrencePage(int pageNo);
    void HighlightCurrentPage();
    // Scrolls the viewer so that the match shown lies in its box (when it does not already).
    void ScrollToCurrentOccurrence();
    void RedrawPage();
    void PageDrawn();
    void SearchAll();
    void SearchRemaining();
    void SetBusy(bool busy);
    void ControlsChanged();
    void SetStatusText(int panel, const QString& text);
    int ShownPageNo() const;

private:
    struct TPageHandlingOff {
        explicit TPageHandlingOff(TrpCustomSearchPreview& preview) : Preview(preview) { --Preview.FPageHandlingCount; }
        ~TPageHandlingOff() { ++Preview.FPageHandlingCount; }
        TrpCustomSearchPreview& Preview;
    };
    void Unsubscribe();

    TrpViewer* FViewer = nullptr;
    TrpScreenDevice* FScreenDevice = nullptr;
    TrpStatusBar* FStatusBar = nullptr;
    TrpTextSearchSettings FSettings;
    std::unique_ptr<TrpTextSearchCustomEngine> FEngine;
    TrpSearchControls FControls;
    std::function<bool(int, bool)> FKeyDown;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

    bool FBusy = false;
    bool FSettingsChanged = false;
    int FPageHandlingCount = 1;
    int FBusyDepth = 0;
    bool FToolbarVisible = false;
    bool FSearchOnPreviewPending = false;
    int FHighlightedPageNo = 0;
    bool FForceNewSearch = false;
    bool FSuppressNotification = false;
    int FCurrentOccurrenceNo = -1;
    QString FSearchText;
    int FStartingPageNo = 1;
    int FToolbarWidth = 0;
    bool FSearching = false, FCancelled = false, FHasResults = false;
};

// Registers the search preview as the plug-in registry's search preview (with the engine,
// the highlighters and the toolbox).
void RegisterSearchPreview();
