/*
 * Runs the text search of a report preview: it takes find commands, has a search engine look
 * through the report's pages, then shows, highlights and scrolls to the matches in the viewer.
 * Commands enter through RunCommand, which blocks nested ones, calls one step such as Search or
 * GotoNext, and refreshes the status texts and buttons at the end. Drawing events from the
 * viewer's screen device lead to PageDrawn, which searches and highlights pages the user turns to.
 * BeforePreview must run first, as it creates the engine and needs a viewer and a status bar.
 * FCancelled, FHasResults and FCurrentOccurrenceNo (counted from 0, -1 for none) are the state
 * these paths share.
 */
#include "SearchPreview.h"

#include "EngineTexts.h"
#include "Producer.h"
#include "ReportErrors.h"
#include "UIServices.h"

#include <QTimer>

namespace {

// The toolbar's controls in a row and in the side panel (pixels): the find box 115 wide, the
// four navigation buttons 23 wide, Find and Done 55 wide.
constexpr int EditWidth = 115, ButtonWidth = 23, PushWidth = 55;

} // namespace

TrpCustomSearchPreview::TrpCustomSearchPreview() {
    // EventNotify has a branch for each of these five ids; a new branch there needs its id added
    // here.
    for (int id : {evScreenPageDrawStart, evScreenPageDrawEnd, int(evViewerReset), int(evDevicePageReceived), evTextSearchStatus})
        AcceptEvent(id);
    FControls.DoneCaption = GetEngineMessage(1046);
    FControls.DoneHint = GetEngineMessage(1049);
    ArrangeHorizontal();
}

// A search put off by PageDrawn may still wait in the event loop; the cleared flag makes its
// callback do nothing. The engine lets go of the viewer before the members are destroyed.
TrpCustomSearchPreview::~TrpCustomSearchPreview() {
    *FAlive = false;
    Unsubscribe();
    if (FEngine) FEngine->SetViewer(nullptr);
}

// Both pointers become null, so a second call does nothing. The engine keeps the viewer it was
// given; callers that need it detached do that themselves.
void TrpCustomSearchPreview::Unsubscribe() {
    if (FViewer) FViewer->RemoveEventNotify(this);
    if (FScreenDevice) FScreenDevice->RemoveEventNotify(this);
    FViewer = nullptr;
    FScreenDevice = nullptr;
}

// Either sender drops both pointers, because the screen device was obtained from the viewer. With
// them null, a later Unsubscribe does not touch the freed objects.
void TrpCustomSearchPreview::Notify(TrpCommunicator* sender, int operation) {
    if (operation == opFreeing && (sender == FViewer || sender == FScreenDevice)) {
        // The viewer goes before its preview: nothing is left to search.
        if (FEngine) FEngine->SetViewer(nullptr);
        FViewer = nullptr;
        FScreenDevice = nullptr;
    }
    TrpSearchPreviewBase::Notify(sender, operation);
}

// The sender is compared as well as the id, so events of other devices or viewers are passed to
// the base class without effect here.
void TrpCustomSearchPreview::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    if (eventId == evViewerReset && sender == FViewer) {
        ResetSearch();
    } else if (eventId == evScreenPageDrawStart && sender == FScreenDevice) {
        // The highlights go before the page image is drawn anew, and PageDrawn puts them back at
        // the end of the drawing. While page handling is off, the method that caused the drawing
        // looks after the highlights itself.
        if (FPageHandlingCount > 0 && FEngine) FEngine->ClearHighlights();
    } else if (eventId == evScreenPageDrawEnd && sender == FScreenDevice) {
        PageDrawn();
    } else if (eventId == evDevicePageReceived && FEngine && sender == &FEngine->OffScreenDevice()) {
        if (auto* page = params ? params->Object<TrpPage>(QStringLiteral("Page")) : nullptr)
            SetStatusText(0, FormatEngineMessage(4, {{"page", QString::number(page->AbsolutePageNo)},
                                                     {"documentname", page->DocumentName}}));
    } else if (eventId == evTextSearchStatus && FEngine && sender == FEngine.get()) {
        StatusChange();
    }
    TrpSearchPreviewBase::EventNotify(sender, eventId, params);
}

// Setting the same viewer again keeps the subscriptions as they are, and nullptr just ends them.
// The engine is not told here: Search and Refresh hand it the current viewer.
void TrpCustomSearchPreview::SetViewer(TrpViewer* viewer) {
    if (viewer == FViewer) return;
    Unsubscribe();
    FViewer = viewer;
    if (!viewer) return;
    viewer->AddEventNotify(this);
    FScreenDevice = &viewer->ScreenDevice();
    FScreenDevice->AddEventNotify(this);
}

// 0 stands for no viewer; the callers treat 0 as no page shown.
int TrpCustomSearchPreview::ShownPageNo() const {
    return FViewer ? FViewer->AbsolutePageNo() : 0;
}

// Looks up the engine by EngineName and falls back to "Full Search"; with neither registered it
// throws ESearchError.
void TrpCustomSearchPreview::CreateSearchEngine() {
    TrpTextSearchEngineFactory factory = TrpTextSearchEngineRegistry::FindEngine(EngineName());
    if (!factory) factory = TrpTextSearchEngineRegistry::FindEngine(QStringLiteral("Full Search"));
    if (!factory)
        throw ESearchError(
            QStringLiteral("TrpCustomSearchPreview.CreateSearchEngine: Text search engine not found in registry: ") +
            EngineName());
    std::unique_ptr<TrpTextSearchCustomEngine> engine = factory();
    // An engine of the same class is kept with its state and subscriptions, and the new one is
    // dropped. Search passes the settings again, so returning early loses nothing.
    if (FEngine && FEngine->ClassName() == engine->ClassName()) return;
    if (FEngine) {
        // The subscriptions on the old engine and its off-screen device must end before the
        // assignment below destroys them.
        FEngine->RemoveEventNotify(this);
        FEngine->OffScreenDevice().RemoveEventNotify(this);
    }
    FEngine = std::move(engine);
    FEngine->AddEventNotify(this);
    FEngine->OffScreenDevice().AddEventNotify(this);
    FEngine->SetTextSearchSettings(&FSettings);
}

// ---- The controller's calls

void TrpCustomSearchPreview::BeforePreview() {
    if (!FViewer) throw ESearchError(QStringLiteral("TrpCustomSearchPreview.BeforePreview: Must assign viewer first."));
    if (!FStatusBar)
        throw ESearchError(QStringLiteral("TrpCustomSearchPreview.BeforePreview: Must assign status bar first."));
    CreateSearchEngine();
    FCancelled = false;
    FSettingsChanged = false;
    // Only noted here, because no page exists yet: PageDrawn starts the search once the first page
    // has been drawn.
    FSearchOnPreviewPending = FSettings.SearchOnPreview();
    FToolbarVisible = FSettings.Enabled && FSettings.Visible();
    SendEventNotify(this, evSearchToolbarChange, nullptr);
    // With the toolbar hidden, a search left from an earlier preview must not go on marking pages.
    // Cancel updates the status itself; ResetSearch does not, hence the extra call.
    if (!FToolbarVisible) {
        if (FHasResults) {
            Cancel();
        } else {
            ResetSearch();
            UpdateStatus();
        }
    }
    FControls.EditText = FSettings.DefaultString;
    UpdateMenuChecks();
    ControlsChanged();
}

// Forgets the search but leaves FCancelled and FHasResults as they are, unlike ResetSearch.
void TrpCustomSearchPreview::ResetPreview() {
    FSearching = false;
    FSettingsChanged = false;
    FCurrentOccurrenceNo = -1;
    FSearchText.clear();
    FStartingPageNo = 1;
    FForceNewSearch = false;
    if (FEngine) FEngine->Reset();
    FControls.DoneEnabled = false;
    // This sets FSearchText again, so after the reset it holds the text of the find box and not
    // the empty string from above.
    ApplyControlsToSettings();
    UpdateStatus();
}

// Showing the toolbar starts from a clean state. Hiding it cancels a search with results, or
// resets one without, and draws the page again so that no highlight stays in its image.
void TrpCustomSearchPreview::ToggleToolbar() {
    FToolbarVisible = !FToolbarVisible;
    FSettings.SetVisible(FToolbarVisible);
    SendEventNotify(this, evSearchToolbarChange, nullptr);
    if (FToolbarVisible) {
        ResetSearch();
    } else {
        if (FHasResults)
            Cancel();
        else
            ResetSearch();
        RedrawPage();
    }
    UpdateStatus();
    SendEventNotify(this, evSearchCommandDone, nullptr);
}

// The counterpart of the paCancel case in BeforeAction, which turns these controls off. The
// navigation buttons stay as they are until UpdateButtons sets them by the matches.
void TrpCustomSearchPreview::EnableToolbar() {
    ResetSearch();
    FToolbarVisible = true;
    FControls.ToolbarEnabled = FControls.EditEnabled = FControls.FindEnabled = true;
    ControlsChanged();
}

// Cancels without sending evSearchCommandDone. The flag is restored to its former value and not to
// false, so calls may be nested.
void TrpCustomSearchPreview::CancelQuietly() {
    const bool saved = FSuppressNotification;
    FSuppressNotification = true;
    RunCommand(scCancel);
    FSuppressNotification = saved;
}

// Must be paired with AfterAction: between the two FBusyDepth is not 0, and RunCommand refuses
// everything but scCancel. The count is lowered before the early return, so the pair stays
// balanced without results too.
void TrpCustomSearchPreview::BeforeAction(int action) {
    --FBusyDepth;
    if (!FHasResults) {
        FCancelled = false;
        return;
    }
    switch (action) {
    case paAutoSearch:
    case paClose: Cancel(); break;
    case paCancel:
        Cancel();
        FControls.ToolbarEnabled = FControls.EditEnabled = FControls.FindEnabled = false;
        FControls.FirstEnabled = FControls.PriorEnabled = FControls.NextEnabled = FControls.LastEnabled = false;
        FControls.DoneEnabled = false;
        ControlsChanged();
        break;
    case paFirstPage:
    case paPriorPage:
    // The user has left the place the search was at, so the next Find starts over instead of going
    // to the first known match.
    case paNextPage: FForceNewSearch = true; break;
    case paLastPage:
        FForceNewSearch = true;
        // FSearching is set only while Search is in the engine, so this applies when the last page
        // is asked for in the middle of a search.
        if (FSearching) SearchRemaining();
        break;
    default: break;
    }
}

void TrpCustomSearchPreview::AfterAction(int) {
    ++FBusyDepth;
}

// Called before a jump to a page. It acts only when the jump skips unsearched pages: with page 3
// shown, page 3 the highest searched and page 8 asked for, it searches on until page 7 is done,
// and PageDrawn can take page 8 when it is drawn.
void TrpCustomSearchPreview::BeforeGotoPage(int pageNo) {
    if (!FHasResults || !FEngine) return;
    FForceNewSearch = true;
    if (ShownPageNo() < FEngine->HighestPageNoSearched() || FEngine->HighestPageNoSearched() >= pageNo) return;
    FEngine->ClearHighlights();
    // The pages before the one asked for are searched, so that the counts stay right.
    while (FEngine->HighestPageNoSearched() < pageNo - 1 && !FEngine->AllPagesSearched() && !FEngine->Cancelled())
        if (FEngine->NavigateForward(FSearchText, true) == 0) break;
    // Searching on moves the engine's cursor; this puts it back on the match the user was at,
    // provided that match still exists.
    if (FCurrentOccurrenceNo >= 0 && FCurrentOccurrenceNo < FEngine->TotalOccurrences())
        FEngine->ResetSearchIndex(FCurrentOccurrenceNo);
}

// Prepares the two panels: the first for the page text, the second for the search result. Without
// a status bar nothing happens, but a simple one raises an error, whereas SetStatusText silently
// ignores it.
void TrpCustomSearchPreview::StatusChange() {
    if (!FStatusBar) return;
    if (FStatusBar->SimplePanel)
        throw ESearchError(QStringLiteral(
            "TrpCustomSearchPreview.StatusChange: Must have a non SimplePanel status bar to support text search."));
    while (FStatusBar->PanelCount() < 2) FStatusBar->Panels.push_back(TrpStatusPanel());
    FStatusBar->Panels[0].Width = 275;
    FStatusBar->Panels[0].LeftAligned = true;
    if (FToolbarVisible) ShowFoundText();
    FStatusBar->Changed();
}

void TrpCustomSearchPreview::LanguageChanged() {
    FControls.DoneCaption = GetEngineMessage(FBusy ? 5 : 1046);
    FControls.DoneHint = GetEngineMessage(FBusy ? 5 : 1049);
    // Only an empty box or one holding message 1069 is refilled; text typed by the user survives
    // the change of language.
    if (FControls.EditText == GetEngineMessage(1069) || FControls.EditText.isEmpty())
        FControls.EditText = FSettings.DefaultString;
    if (OnLanguageChange) OnLanguageChange();
    UpdateStatus();
}

// With the present constants this is 2 + 115 + 5 + 92 + 55 + 5 + 55 = 329 pixels.
void TrpCustomSearchPreview::ArrangeHorizontal() {
    // The find box, 5 pixels, four buttons, Find, 5 pixels, Done, from 2 pixels in.
    FToolbarWidth = 2 + EditWidth + 5 + 4 * ButtonWidth + PushWidth + 5 + PushWidth;
}

// The wider of the two rows decides: the find box needs 5 + 115 + 5 = 125 pixels, the two push
// buttons 5 + 55 + 6 + 55 + 5 = 126, so the panel is 126 wide.
void TrpCustomSearchPreview::ArrangeVertical() {
    // Find and Done side by side under the buttons, 6 pixels apart, 5 pixels from the edges.
    FToolbarWidth = std::max(5 + EditWidth + 5, 5 + PushWidth + 6 + PushWidth + 5);
}

// ---- Commands

void TrpCustomSearchPreview::EditEnter(const QString& text) {
    FControls.EditText = text;
    FSettingsChanged = true;
    RunCommand(scSearch);
}

// One button with two roles: during a command it cancels, otherwise it clears the search. SetBusy
// changes its caption to match.
void TrpCustomSearchPreview::DoneClick() {
    if (FBusy) {
        ++FBusyDepth;
        RunCommand(scCancel);
        --FBusyDepth;
    } else {
        RunCommand(scClear);
    }
}

// Changes only the controls; the settings follow when the next new search calls
// ApplyControlsToSettings. Items 3 and 4 are two entries for one choice, so either of them flips
// it.
void TrpCustomSearchPreview::MenuClick(int item) {
    switch (item) {
    case 0: FControls.ShowAll = !FControls.ShowAll; break;
    case 1: FControls.CaseSensitive = !FControls.CaseSensitive; break;
    case 2: FControls.WholeWord = !FControls.WholeWord; break;
    case 3:
    case 4: FControls.FromCurrentPage = !FControls.FromCurrentPage; break;
    default: return;
    }
    FSettingsChanged = true;
    FControls.FindEnabled = true;
    ControlsChanged();
}

// Runs one command at a time. Any command but scCancel is dropped while another command or a
// preview action is under way; scCancel must get through, since it is what stops them. Without an
// engine, that is before BeforePreview, nothing happens.
void TrpCustomSearchPreview::RunCommand(TrpSearchCommand command) {
    if (FBusyDepth != 0 && command != scCancel) return;
    if (!FEngine) return;
    const int savedDepth = FBusyDepth;
    if (command != scCancel) --FBusyDepth;
    if (!FHasResults) {
        FHasResults = true;
        FCancelled = false;
    }
    SetBusy(true);
    // Shared end of the normal and the failing path. When a cancel arrived while the command ran,
    // the engine's matches are discarded here, after the command has returned, and not under its
    // feet. Restoring the depth lets the next command in.
    const auto finish = [&] {
        if (command != scCancel && FCancelled) {
            ClearSearch();
            UpdateStatus();
        }
        FBusyDepth = savedDepth;
        UpdateStatus();
        SetBusy(false);
    };
    try {
        switch (command) {
        case scSearch: Search(); break;
        case scFirst: GotoFirst(); break;
        case scNext: GotoNext(); break;
        case scPrior: GotoPrior(); break;
        case scLast: GotoLast(); break;
        case scRefresh: Refresh(); break;
        case scCancel: Cancel(); break;
        case scClear:
            ResetSearch();
            RedrawPage();
            break;
        }
    } catch (const ESearchError& error) {
        // The state is restored before the message appears, so the controls are no longer busy
        // while it is shown. Other exceptions also get the cleanup but are passed on to the
        // caller.
        finish();
        if (OnError)
            OnError(error.Message());
        else
            UIServices().MessageBox(TMsgKind::Error, QString(), error.Message(), TMsgButtons::Ok);
        Cancel();
        // The find box goes back to the text last searched for, unless there is none.
        FControls.EditText = FSearchText.isEmpty() ? FControls.EditText : FSearchText;
        SetBusy(false);
        if (!FSuppressNotification) SendEventNotify(this, evSearchCommandDone, nullptr);
        return;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (!FSuppressNotification) SendEventNotify(this, evSearchCommandDone, nullptr);
}

// Decides whether Find searches again or just returns to the first match. Known matches are reused
// only when text and options are unchanged and the engine has either searched all pages or was not
// asked to. A search for all matches that stopped early is therefore repeated.
bool TrpCustomSearchPreview::NeedsNewSearch() const {
    if (FSettingsChanged || FForceNewSearch || FSettings.SearchOnPreview()) return true;
    if (FControls.EditText != FSearchText) return true;
    const bool hasMatches = FEngine && FEngine->TotalOccurrences() > 0;
    return !(hasMatches && (FEngine->AllPagesSearched() || !FEngine->SearchToLastPage));
}

void TrpCustomSearchPreview::Search() {
    const bool newSearch = NeedsNewSearch();
    bool found = false;
    if (newSearch) {
        FSearching = true;
        // This must come before the engine is set up: it fills FSearchText and the settings that
        // the following lines read.
        ApplyControlsToSettings();
        FEngine->Reset();
        FForceNewSearch = false;
        FEngine->SetTextSearchSettings(&FSettings);
        FEngine->SetViewer(FViewer);
        FEngine->SearchToLastPage = FSettings.ShowAll;
        FCurrentOccurrenceNo = -1;
        // With the option set and page 4 shown, the search starts at page 4; with no page shown
        // (0) it starts at page 1.
        FStartingPageNo = FSettings.SearchFromCurrentPage && ShownPageNo() > 0 ? ShownPageNo() : 1;
        FEngine->StartingPageNo = FStartingPageNo;
        {
            TPageHandlingOff off(*this);
            UpdateStatus();
            found = FEngine->Search(FSearchText);
        }
        FSettingsChanged = false;
        FSearching = false;
    } else if (FEngine->TotalOccurrences() > 0) {
        GotoFirst();
    }
    FControls.DoneEnabled = true;
    // After a cancel the page is left alone; RunCommand's ending clears the matches.
    if (FCancelled || FEngine->Cancelled()) return;
    if (newSearch && found && HighlightAfterSearch)
        GotoFirst();
    else if (newSearch && !found)
        RedrawPage();
}

void TrpCustomSearchPreview::GotoFirst() {
    if (FCancelled || !FEngine->FirstOccurrence()) return;
    ShowOccurrencePage(FEngine->CurrentPageNo());
    HighlightCurrentPage();
    ScrollToCurrentOccurrence();
    FCurrentOccurrenceNo = 0;
}

// Moves to the next match, searching further pages when the known ones are used up. With 5 matches
// known and number 4 (the fifth) current, it searches on; if the total stays 5, the position does
// not change.
void TrpCustomSearchPreview::GotoNext() {
    const int total = FEngine->TotalOccurrences();
    if (FCurrentOccurrenceNo + 1 >= total) {
        if (FEngine->AllPagesSearched()) return;
        FEngine->NavigateForward(FSearchText, true);
        if (FCancelled || FEngine->Cancelled() || FEngine->TotalOccurrences() == total) return;
        if (FCurrentOccurrenceNo < 0) {
            GotoFirst();
            return;
        }
        // The cursor stands on the last match found before; the next one follows it.
        FEngine->ResetSearchIndex(FCurrentOccurrenceNo);
    }
    if (FCancelled || !FEngine->NextOccurrence()) return;
    ShowOccurrencePage(FEngine->CurrentPageNo());
    HighlightCurrentPage();
    ScrollToCurrentOccurrence();
    // Counted only after the engine has moved, so that FCurrentOccurrenceNo and the engine's
    // cursor stay together.
    ++FCurrentOccurrenceNo;
}

void TrpCustomSearchPreview::GotoPrior() {
    if (FCurrentOccurrenceNo <= 0 || FCancelled || !FEngine->PriorOccurrence()) return;
    ShowOccurrencePage(FEngine->CurrentPageNo());
    HighlightCurrentPage();
    ScrollToCurrentOccurrence();
    --FCurrentOccurrenceNo;
}

// The last match is known only when all pages are searched, so the rest is searched first.
void TrpCustomSearchPreview::GotoLast() {
    if (!FEngine->AllPagesSearched()) FEngine->NavigateForward(FSearchText, false);
    if (FCancelled || FEngine->Cancelled() || FEngine->TotalOccurrences() == 0 || !FEngine->LastOccurrence()) return;
    ShowOccurrencePage(FEngine->CurrentPageNo());
    HighlightCurrentPage();
    ScrollToCurrentOccurrence();
    FCurrentOccurrenceNo = FEngine->TotalOccurrences() - 1;
}

// Marks the shown page again from the matches already found, without a new search, and takes the
// position from the engine.
void TrpCustomSearchPreview::Refresh() {
    if (FSearchText.isEmpty()) return;
    FEngine->SetTextSearchSettings(&FSettings);
    FEngine->SetViewer(FViewer);
    HighlightCurrentPage();
    FCurrentOccurrenceNo = FEngine->CurrentOccurrenceNumber();
}

// Turns to the page of a match with page handling off, because the caller highlights the page
// afterwards. Nothing happens for -1 or when the page is already shown, which spares asking for it
// again.
void TrpCustomSearchPreview::ShowOccurrencePage(int pageNo) {
    TPageHandlingOff off(*this);
    if (pageNo == -1 || FCancelled || !FViewer || pageNo == ShownPageNo()) return;
    FEngine->ClearHighlights();
    FViewer->GotoPage(pageNo);
}

// Page handling is off because RenderPage sends the drawing events, and PageDrawn would otherwise
// highlight the page a second time. The engine's error is rethrown as one of the preview with its
// message kept.
void TrpCustomSearchPreview::HighlightCurrentPage() {
    if (!FEngine || FEngine->TotalOccurrences() == 0 || !FViewer) return;
    TPageHandlingOff off(*this);
    FEngine->ClearHighlights();
    // The highlights drawn before are in the page's image: it is drawn again without them.
    if (FHighlightedPageNo > 0 && FHighlightedPageNo == ShownPageNo()) FViewer->ScreenDevice().RenderPage();
    try {
        FEngine->HighlightPage(FViewer->CurrentPage());
    } catch (const ESearchEngineError& error) {
        throw ESearchPreviewError(QStringLiteral("TrpCustomSearchPreview.HighlightPage: Cannot highlight page.\r\n") +
                                  error.Message());
    }
    FHighlightedPageNo = ShownPageNo();
    if (!FCancelled && FViewer->OnInvalidate) FViewer->OnInvalidate(QRect());
}

// Scrolls only when the match is not wholly inside the visible part, each direction on its own. It
// does nothing when the engine's cursor is on another page than the one shown.
void TrpCustomSearchPreview::ScrollToCurrentOccurrence() {
    auto* engine = dynamic_cast<TrpTextSearchEngine*>(FEngine.get());
    TrpPage* page = FViewer ? FViewer->CurrentPage() : nullptr;
    if (!engine || !page || FCancelled || engine->CurrentPageNo() != page->AbsolutePageNo) return;
    // The highlight of the match; a rich text recoloured in place shows where its command is.
    const TrpDrawCommand* shown = engine->CursorDrawCommand();
    const TrpTextSearchOccurrence* occurrence = engine->SearchOccurrence();
    // The index is checked against the page's commands, as the shown page may hold fewer than the
    // index needs.
    if (!shown && occurrence && occurrence->DrawCommandIndex >= 0 &&
        occurrence->DrawCommandIndex < page->GetDrawCommandCount())
        shown = page->GetDrawCommand(occurrence->DrawCommandIndex);
    if (!shown) return;
    const QRect rect = shown->GetDrawRect();
    TrpScrollBoxState& box = FViewer->ScrollBox();
    bool moved = false;
    if (box.VertVisible && (rect.top() < box.VertPosition || rect.bottom() > box.VertPosition + box.Height)) {
        // A third of the box above the match keeps the lines before it in sight.
        box.SetVertPosition(rect.top() - box.Height / 3);
        moved = true;
    }
    if (box.HorzVisible && (rect.left() < box.HorzPosition || rect.right() > box.HorzPosition + box.Width)) {
        // A tenth of the width stays free on the left: a match at 700 in a box 500 wide gives
        // position 650.
        box.SetHorzPosition(rect.left() - box.Width / 10);
        moved = true;
    }
    if (moved && FViewer->OnScrollBoxChange) FViewer->OnScrollBoxChange();
}

void TrpCustomSearchPreview::RedrawPage() {
    if (!FViewer || ShownPageNo() <= 0) return;
    TPageHandlingOff off(*this);
    FViewer->ScreenDevice().RenderPage();
    if (FViewer->OnInvalidate) FViewer->OnInvalidate(QRect());
}

// Can run in the middle of another command: it sets FCancelled, which the steps check after each
// call into the engine, and leaves clearing the matches to the end of RunCommand. An engine
// without a publisher has nothing to stop.
void TrpCustomSearchPreview::Cancel() {
    FCancelled = true;
    FHasResults = false;
    if (FEngine && FEngine->Publisher()) FEngine->CancelSearch();
    UpdateStatus();
    RedrawPage();
}

// Drops the matches but keeps the search text and FCancelled, so the status still tells of the
// cancel. ResetSearch clears those too.
void TrpCustomSearchPreview::ClearSearch() {
    FSearching = false;
    FCurrentOccurrenceNo = -1;
    if (FEngine) FEngine->Reset();
}

void TrpCustomSearchPreview::ResetSearch() {
    FSearching = FCancelled = FHasResults = false;
    FCurrentOccurrenceNo = -1;
    FSearchText.clear();
    FStartingPageNo = 1;
    FForceNewSearch = false;
    if (FEngine) FEngine->Reset();
}

// Called after each drawing of a page image. It starts the pending search on the first page; later
// it searches a page not yet reached and highlights its matches.
void TrpCustomSearchPreview::PageDrawn() {
    if (ShownPageNo() == 0 || !FEngine) return;
    if (FSearchOnPreviewPending) {
        // Cleared before the timer is set, so that further drawings do not start the search twice.
        FSearchOnPreviewPending = false;
        // The page is still being received: the search waits until that has unwound.
        std::weak_ptr<bool> alive = FAlive;
        QTimer::singleShot(0, [this, alive] {
            if (alive.lock() && *alive.lock()) SearchAll();
        });
        return;
    }
    if (FPageHandlingCount <= 0 || FEngine->TotalOccurrences() == 0 || FCancelled) return;
    const int shown = ShownPageNo();
    bool counts = false;
    {
        TPageHandlingOff off(*this);
        TrpPage* page = FViewer->CurrentPage();
        // Only a page above the highest one searched is searched here; searching a known page
        // again would be needless, as its matches are already with the engine.
        const bool beyond = shown > FEngine->HighestPageNoSearched();
        if (FSettings.ShowAll) {
            if (shown == FHighlightedPageNo) {
                // The page was highlighted before and its image has been drawn anew, so the
                // highlights are simply put back.
                counts = true;
            } else if (!(FSettings.SearchFromCurrentPage && shown < FStartingPageNo)) {
                // Pages before the starting page are skipped when the search runs from the current
                // page: with start page 4, turning to page 2 marks nothing.
                if (beyond) FEngine->SearchPage(page, FSearchText);
                counts = FEngine->GotoOccurrencePage(shown);
            }
        } else {
            if (beyond) FEngine->SearchPage(page, FSearchText);
            // Without the option to show all, only the page holding the current match is
            // highlighted.
            counts = shown == FHighlightedPageNo && FEngine->CurrentPageNo() == shown;
        }
        if (counts) {
            FEngine->HighlightPage(page);
            FHighlightedPageNo = shown;
        }
    }
    if (counts) StatusChange();
    UpdateStatus();
}

// The search started by the preview itself, with the default text. Highlighting within Search is
// turned off meanwhile, since the first match is shown here afterwards without scrolling to it;
// the former value is then restored.
void TrpCustomSearchPreview::SearchAll() {
    if (!FEngine || !FViewer) return;
    const bool highlight = HighlightAfterSearch;
    HighlightAfterSearch = false;
    FControls.EditText = FSettings.DefaultString;
    FEngine->SearchToLastPage = true;
    RunCommand(scSearch);
    HighlightAfterSearch = highlight;
    if (FEngine->TotalOccurrences() > 0 && !FCancelled) {
        TPageHandlingOff off(*this);
        FEngine->ClearHighlights();
        FEngine->FirstOccurrence();
        ShowOccurrencePage(FEngine->CurrentPageNo());
        FEngine->HighlightPage(FViewer->CurrentPage());
        FHighlightedPageNo = ShownPageNo();
        FCurrentOccurrenceNo = 0;
        if (FViewer->OnInvalidate) FViewer->OnInvalidate(QRect());
    }
    UpdateStatus();
}

// Searches to the last page, unless the user stands on a page before the highest one searched. A
// cancel on the way stops the viewer as well; otherwise the cursor returns to the current match.
void TrpCustomSearchPreview::SearchRemaining() {
    if (ShownPageNo() < FEngine->HighestPageNoSearched()) return;
    FEngine->ClearHighlights();
    FEngine->NavigateForward(FSearchText, false);
    if (FEngine->Cancelled()) {
        if (FViewer) FViewer->Cancel();
        UpdateStatus();
    } else if (FCurrentOccurrenceNo >= 0 && FCurrentOccurrenceNo < FEngine->TotalOccurrences()) {
        FEngine->ResetSearchIndex(FCurrentOccurrenceNo);
    }
}

// ---- Status and controls

void TrpCustomSearchPreview::SetStatusText(int panel, const QString& text) {
    if (!FStatusBar || FStatusBar->SimplePanel) return;
    while (FStatusBar->PanelCount() <= panel) FStatusBar->Panels.push_back(TrpStatusPanel());
    FStatusBar->SetPanelText(panel, text);
    FStatusBar->Changed();
}

// The page text goes to the first panel only when a page is shown; buttons and search text are
// updated in either case.
void TrpCustomSearchPreview::UpdateStatus() {
    if (FViewer && FStatusBar && ShownPageNo() > 0) {
        const TrpPage* page = FViewer->CurrentPage();
        const bool complete = FViewer->Report() && FViewer->Report()->Publisher().ReportCompleted();
        SetStatusText(0, complete ? page->GetPageNoDesc() : page->GetPageNoText());
    }
    UpdateButtons();
    ShowFoundText();
}

// A cancel takes precedence over any count. With the third of 7 matches current,
// FCurrentOccurrenceNo is 2 and the text carries 3 and 7; when all matches are shown it carries
// just the 7. Message 1045 is added while pages remain unsearched, as the total may still grow.
QString TrpCustomSearchPreview::FoundText() const {
    if (FCancelled) return GetEngineMessage(1051);
    if (!FHasResults || !FEngine) return QString();
    const int total = FEngine->TotalOccurrences();
    QString text = FSettings.ShowAll ? GetEngineMessage(1048) + u' ' + QString::number(total)
                                     : GetEngineMessage(1048) + u' ' + QString::number(FCurrentOccurrenceNo + 1) + u' ' +
                                           GetEngineMessage(16) + u' ' + QString::number(total);
    if (!FEngine->AllPagesSearched()) text += GetEngineMessage(1045);
    return text;
}

void TrpCustomSearchPreview::ShowFoundText() {
    QString text = FoundText();
    // The options in force, each after ten blanks.
    if (!FCancelled && FHasResults) {
        const QString gap(10, u' ');
        if (FSettings.ShowAll) text += gap + GetEngineMessage(1062);
        if (FSettings.CaseSensitive) text += gap + GetEngineMessage(1063);
        if (FSettings.WholeWord) text += gap + GetEngineMessage(1064);
    }
    SetStatusText(1, text);
}

// When all matches are shown there is no current one to move from, so the navigation buttons are
// off. Otherwise Next stays on at the last known match while pages are unsearched: with 5 matches
// and index 4 it goes off only once all pages are done. First follows Prior, and Last follows
// Next.
void TrpCustomSearchPreview::UpdateButtons() {
    const int total = FEngine ? FEngine->TotalOccurrences() : 0;
    if (FSettings.ShowAll || !FHasResults) {
        FControls.FirstEnabled = FControls.PriorEnabled = FControls.NextEnabled = FControls.LastEnabled = false;
        FControls.DoneEnabled = FHasResults;
    } else if (total > 0 || FSearching) {
        FControls.PriorEnabled = FCurrentOccurrenceNo > 0;
        FControls.NextEnabled = !(FCurrentOccurrenceNo + 1 >= total && FEngine && FEngine->AllPagesSearched());
        FControls.DoneEnabled = true;
        FControls.FirstEnabled = FControls.PriorEnabled;
        FControls.LastEnabled = FControls.NextEnabled;
    } else {
        FControls.FirstEnabled = FControls.PriorEnabled = FControls.NextEnabled = FControls.LastEnabled = false;
        FControls.DoneEnabled = false;
    }
    ControlsChanged();
}

// Copies the settings to the controls; ApplyControlsToSettings is the way back. An option added to
// one belongs in the other too.
void TrpCustomSearchPreview::UpdateMenuChecks() {
    FControls.ShowAll = FSettings.ShowAll;
    FControls.CaseSensitive = FSettings.CaseSensitive;
    FControls.WholeWord = FSettings.WholeWord;
    FControls.FromCurrentPage = FSettings.SearchFromCurrentPage;
}

void TrpCustomSearchPreview::ApplyControlsToSettings() {
    FSettings.ShowAll = FControls.ShowAll;
    FSettings.CaseSensitive = FControls.CaseSensitive;
    FSettings.WholeWord = FControls.WholeWord;
    FSettings.SearchFromCurrentPage = FControls.FromCurrentPage;
    FSettings.DefaultString = FControls.EditText;
    FSearchText = FControls.EditText;
}

void TrpCustomSearchPreview::SetBusy(bool busy) {
    FBusy = busy;
    FControls.DoneCaption = GetEngineMessage(busy ? 5 : 1046);
    FControls.DoneHint = GetEngineMessage(busy ? 5 : 1049);
    // Done must be usable during a command, as it is the button that cancels. When the command
    // ends, the state set by UpdateButtons is kept.
    if (busy) FControls.DoneEnabled = true;
    ControlsChanged();
}

void TrpCustomSearchPreview::ControlsChanged() {
    if (OnControlsChange) OnControlsChange();
}

void RegisterSearchPreview() {
    RegisterTextSearch();
    // The factory makes a new search preview on each call and ignores the preview it is passed;
    // the viewer and status bar are to be assigned before BeforePreview.
    TrpPreviewPlugIn::RegisterSearchPreview(
        [](TrpCustomPreview&) { return std::make_unique<TrpCustomSearchPreview>(); });
}
