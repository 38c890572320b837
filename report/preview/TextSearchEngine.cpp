/*
 * Searches the text of a report's pages and marks the matches on the page shown. Search goes
 * through the publisher's cached pages first and then requests further ones through an off-screen
 * device, which takes the viewer's device's place on the publisher meanwhile. SearchPage turns a
 * page into a sorted list of occurrences, and only pages with a match enter the page list, over
 * which a cursor then moves. HighlightPage turns occurrences back into draw commands by their
 * index on the page. A viewer with a publisher must be set first, and events handled between pages
 * may raise FCancelled, which ends the walks.
 */
#include "TextSearchEngine.h"

#include "DrawRichText.h"
#include "OndaError.h"
#include "Producer.h"
#include "RTFEngine.h"
#include "ReportEvents.h"
#include "RichEdit.h"
#include "TextSearchHighlight.h"
#include "TextSearchToolbox.h"
#include "Viewer.h"

#include <algorithm>
#include <map>

// ---- TrpTextSearchOffScreenDevice

void TrpTextSearchOffScreenDevice::ReceivePage(TrpPage& page) {
    // Only the device's own bookkeeping and event 98: nothing is drawn.
    TrpRasterDevice::ReceivePage(page);
    // Message pages and pages nobody asked for must not replace the page kept for the search.
    if (!IsRequestedPage() || IsMessagePage()) return;
    if (!FReceived) FReceived = std::make_unique<TrpPage>();
    // The page object is made at first need and refilled while it is there, so whoever holds a
    // pointer to it finds the later page's contents in it.
    FReceived->Assign(page);
}

// ---- TrpTextSearchCustomEngine

TrpTextSearchCustomEngine::TrpTextSearchCustomEngine()
    : FOffScreenDevice(std::make_unique<TrpTextSearchOffScreenDevice>()),
      FCanvas(std::make_unique<TImageCanvas>(1, 1)) {
    // Of the four events accepted here, EventNotify below acts by itself on evPagePublished only;
    // the others just go on to the base class.
    AcceptEvent(evScreenPageDrawStart);
    AcceptEvent(evScreenPageDrawEnd);
    AcceptEvent(evDevicePageReceived);
    AcceptEvent(evPagePublished);
}

// A destructor runs this class's own ClearHighlights, not a derived one: the highlight commands
// are deleted, but no rich text is changed back. The viewer is let go first, so that no
// notifications are left pointing at the engine.
TrpTextSearchCustomEngine::~TrpTextSearchCustomEngine() {
    SetViewer(nullptr);
    ClearHighlights();
}

void TrpTextSearchCustomEngine::Notify(TrpCommunicator* sender, int operation) {
    if (operation == opFreeing) {
        if (sender == FViewer) {
            FViewer = nullptr;
            // The publisher was reached through the viewer, so it is not used without it.
            FPublisher = nullptr;
        } else if (sender == FPublisher) {
            FPublisher = nullptr;
        } else {
            // A highlight freed with the page it stood on.
            FHighlights.erase(std::remove(FHighlights.begin(), FHighlights.end(), sender), FHighlights.end());
        }
    }
    TrpCommunicator::Notify(sender, operation);
}

void TrpTextSearchCustomEngine::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    // The second test of FPublisher keeps a null sender from matching a null publisher. Pages
    // count here only when the publisher caches them.
    if (eventId == evPagePublished && sender == FPublisher && FPublisher && FPublisher->CachePages()) PagePublished();
    TrpCommunicator::EventNotify(sender, eventId, params);
}

void TrpTextSearchCustomEngine::SetViewer(TrpViewer* viewer) {
    // The same viewer may have been given another publisher since; then the subscriptions are made
    // again. Setting null twice does nothing.
    if (viewer == FViewer && (!viewer || FPublisher == viewer->ScreenDevice().Publisher())) return;
    if (FViewer) {
        RemoveNotifyTarget(FViewer);
        if (FPublisher) {
            FPublisher->RemoveEventNotify(this);
            RemoveNotifyTarget(FPublisher);
        }
    }
    // Both pointers are cleared before the checks, so that the throw below leaves an engine
    // without a viewer and not one tied half to the old and half to the new.
    FViewer = nullptr;
    FPublisher = nullptr;
    if (!viewer) return;
    TrpPublisher* publisher = viewer->ScreenDevice().Publisher();
    if (!publisher)
        throw ESearchEngineError(QStringLiteral("TrpTextSearchCustomEngine.SetViewer: Publisher cannot be nil"));
    FViewer = viewer;
    AddNotifyTarget(viewer);
    FPublisher = publisher;
    AddNotifyTarget(publisher);
    publisher->AddEventNotify(this);
    // The off-screen device stays without a publisher until SwitchToOffScreen lends it one.
    FOffScreenDevice->SetPublisher(nullptr);
}

// Switches nest by a counter. From 1, Search takes it to 0, SearchPages to -1 and RequestPage to
// -2; only the step to 0 changes the devices, and on the way back only the step to 1. Each call
// therefore needs exactly one SwitchToScreen.
void TrpTextSearchCustomEngine::SwitchToOffScreen() {
    --FScreenDeviceActiveCount;
    if (FScreenDeviceActiveCount == 0 && FViewer && FPublisher) {
        TrpScreenDevice& screen = FViewer->ScreenDevice();
        // The viewer's device must not take its leave for the report's going away.
        FSavedOnSetPublisher = screen.OnSetPublisher;
        screen.OnSetPublisher = nullptr;
        // The screen device leaves the publisher before the off-screen one joins, so that pages
        // requested for the search do not reach the viewer.
        screen.SetPublisher(nullptr);
        FOffScreenDevice->SetPublisher(FPublisher);
        AssignCanvasScale();
    }
}

void TrpTextSearchCustomEngine::SwitchToScreen() {
    ++FScreenDeviceActiveCount;
    if (FScreenDeviceActiveCount == 1 && FViewer && FPublisher) {
        TrpScreenDevice& screen = FViewer->ScreenDevice();
        FOffScreenDevice->SetPublisher(nullptr);
        screen.SetPublisher(FPublisher);
        // The handler comes back only after the publisher does, the mirror image of
        // SwitchToOffScreen, so it hears of neither change.
        screen.OnSetPublisher = FSavedOnSetPublisher;
        FSavedOnSetPublisher = nullptr;
    }
}

// Takes the scale the highlighters and the line height calculation work with. A device that
// reports 0 or less gives 1.0, so that no later calculation meets a zero scale.
void TrpTextSearchCustomEngine::AssignCanvasScale() {
    TrpScreenDevice& device = FViewer ? FViewer->ScreenDevice() : *FOffScreenDevice;
    FScaleX = device.HorizontalScale() > 0 ? device.HorizontalScale() : 1.0;
    FScaleY = device.VerticalScale() > 0 ? device.VerticalScale() : 1.0;
}

void TrpTextSearchCustomEngine::ProcessMessages() {
    ProcessReportEvents();
}

void TrpTextSearchCustomEngine::SendStatus() {
    SendEventNotify(this, evTextSearchStatus, nullptr);
}

TrpPage* TrpTextSearchCustomEngine::RequestPage(int pageNo) {
    TOffScreen offScreen(*this);
    // The page of an earlier request is dropped first, so that it cannot pass for the answer to
    // this one.
    FOffScreenDevice->ForgetPage();
    if (!FOffScreenDevice->Publisher()) return nullptr;
    TrpPageRequest request;
    request.PageSetting = psSinglePage;
    request.PageRequested = pageNo;
    FOffScreenDevice->SetPageRequest(request);
    FOffScreenDevice->RequestPages();
    // May be null, and for a number past the report's end may be another page than the one asked
    // for: callers compare AbsolutePageNo with their number.
    return CurrentPage();
}

void TrpTextSearchCustomEngine::StopInternalReportPrinting() {
    TrpProducer* report = FViewer ? FViewer->Report() : nullptr;
    if (!report)
        throw ESearchEngineError(
            QStringLiteral("TrpTextSearchCustomEngine.StopInternalReportPrinting: Report cannot be nil on the viewer."));
    report->Printing = false;
}

void TrpTextSearchCustomEngine::RequestAllPages() {
    TOffScreen offScreen(*this);
    if (SearchToLastPage) StopInternalReportPrinting();
    if (!FOffScreenDevice->Publisher()) return;
    FOffScreenDevice->SetPageRequest(TrpPageRequest());
    FOffScreenDevice->RequestPages();
}

// Returns whether a match was found and, if so, takes the viewer to the first page with one. A
// cancelled search returns false, as SearchPages then gives -1.
bool TrpTextSearchCustomEngine::Search(const QString& text) {
    int found = -1;
    {
        TOffScreen offScreen(*this);
        // A cancel holds until the next Search: NavigateForward tests the flag but does not lower
        // it.
        FCancelled = false;
        if (!FViewer)
            throw ESearchEngineError(QStringLiteral(
                "TrpTextSearchCustomEngine.Search: Must assign a non-nil viewer from the device in order to search."));
        AssignCanvasScale();
        FSearchText = text;
        ClearSearchPages();
        found = SearchPages();
    }
    // Stands outside the block above on purpose: the screen device must have its publisher back
    // before the viewer can be sent to a page.
    if (found != -1 && FViewer && FViewer->AbsolutePageNo() != FGotoPageNo) FViewer->GotoPage(FGotoPageNo);
    return found != -1;
}

// Gives the number of the first page with a match, or -1. The cache is used only when it reaches
// the starting page: with 5 pages cached and a start at 8, the walk goes straight to requested
// pages.
int TrpTextSearchCustomEngine::SearchPages() {
    TOffScreen offScreen(*this);
    if (!FOffScreenDevice->Publisher())
        throw ESearchEngineError(QStringLiteral(
            "TrpTextSearchEngine.Search: The publisher is nil because the off screen device has been deactivated."));
    int result = -1;
    bool searched = false;
    if (FPublisher->CachePages() && FPublisher->GetCachedPageCount() >= std::max(1, StartingPageNo)) {
        result = SearchCachedPages();
        searched = true;
        if (result == -1 && !FAllPagesSearched && !FCancelled) {
            // Nothing in the cache and the report goes on: the walk continues behind it. With 5
            // cached pages, the requests start at 6. StartingPageNo itself is changed, so the
            // caller's value is gone afterwards.
            StartingPageNo = FPublisher->GetCachedPageCount() + 1;
            searched = false;
        }
    }
    if (!searched && !FCancelled) result = SearchRequestedPages();
    FGotoPageNo = result;
    if (FCancelled) {
        // After a cancel the page to go to is the one already shown, so the viewer stays where it
        // is.
        FGotoPageNo = FViewer ? FViewer->AbsolutePageNo() : -1;
        return -1;
    }
    return result;
}

int TrpTextSearchCustomEngine::SearchCachedPages() {
    const auto lastCached = [this]() -> TrpPage* {
        const int count = FPublisher->GetCachedPageCount();
        return count > 0 ? FPublisher->GetCachedPage(count - 1) : nullptr;
    };
    if (SearchToLastPage) {
        TrpPage* last = lastCached();
        if (last && !last->LastPage) {
            Reset();
            RequestAllPages();
        }
    }
    // Read again, since the request above may have lengthened the cache. Only a cache whose last
    // page is marked LastPage covers the whole report.
    TrpPage* last = lastCached();
    const bool complete = last && last->LastPage;
    int result = -1;
    const int count = FPublisher->GetCachedPageCount();
    for (int index = 0; index < count && !FCancelled; ++index) {
        // A cached page made whole lasts until a few more are asked for, which input handled
        // below may do: nothing of it is used after that.
        TrpPage* page = FPublisher->GetCachedPage(index);
        if (!page || page->AbsolutePageNo < StartingPageNo) continue;
        const int pageNo = page->AbsolutePageNo;
        const bool found = SearchPage(page, FSearchText);
        ProcessMessages();
        if (found && result == -1) result = pageNo;
        // With an incomplete cache the first page with a match is enough, and NavigateForward can
        // go on from there. A complete cache is walked to its end, so that the counts cover the
        // whole report.
        if (found && !complete && !SearchToLastPage) break;
    }
    if (complete && !FCancelled) FAllPagesSearched = true;
    return result;
}

int TrpTextSearchCustomEngine::SearchRequestedPages() {
    if (SearchToLastPage) StopInternalReportPrinting();
    if (!FViewer || FViewer->AbsolutePageNo() <= 0) return -1;
    int result = -1;
    for (int pageNo = std::max(1, StartingPageNo); !FCancelled; ++pageNo) {
        TrpPage* page = nullptr;
        // The page on the viewer is at hand already, so it is searched as it is and not requested
        // again.
        if (pageNo == FViewer->AbsolutePageNo())
            page = FViewer->CurrentPage();
        else
            page = RequestPage(pageNo);
        if (!page)
            throw ESearchEngineError(
                QStringLiteral("TrpTextSearchCustomEngine.SearchRequestedPages: Requested page is nil."));
        // Beyond the report's end the request gives its last page again.
        if (page->AbsolutePageNo != pageNo) break;
        const bool found = SearchPage(page, FSearchText);
        // Read before the events are handled, because the page may be refilled or replaced while
        // they run.
        const bool last = page->LastPage;
        ProcessMessages();
        if (found && result == -1) result = pageNo;
        if (last || (found && !SearchToLastPage)) break;
    }
    return result;
}

// Returns true when the page has matches, found now or earlier. Pages without one leave no entry,
// so such a page is searched anew if it comes again.
bool TrpTextSearchCustomEngine::SearchPage(TrpPage* page, const QString& text) {
    FSearchText = text;
    AssignCanvasScale();
    if (!page)
        throw ESearchEngineError(QStringLiteral("TrpSearchEngine.Search: Must pass a non-nil page object from page cache."));
    // Counts pages without matches too, so that NavigateForward does not go over them again.
    FHighestPageNoSearched = std::max(FHighestPageNoSearched, page->AbsolutePageNo);
    // A second entry for the same page would list its matches twice.
    if (HasSearchPage(page->AbsolutePageNo)) return true;
    FAllPagesSearched = page->LastPage;
    std::unique_ptr<TrpTextSearchPage> searchPage;
    try {
        BuildSearchPage(*page, searchPage);
    } catch (const ESearchEngineError&) {
        // A command that cannot be searched does not end the whole search: its page counts as one
        // without matches, and the matches already found on it are dropped too.
        searchPage.reset();
    }
    // A cancel in the middle of a page leaves an incomplete list, which must not enter the page
    // list.
    if (FCancelled) searchPage.reset();
    if (!searchPage) return false;
    searchPage->PageNo = page->AbsolutePageNo;
    // Sorted before it is added, as the cursor steps through the occurrences in list order.
    searchPage->SortOccurrences();
    AddSearchPage(std::move(searchPage));
    SendStatus();
    return true;
}

// Searches on behind the pages already done and returns the page with a match, or 0 for none. With
// stopAtFirst off it runs to the report's end and the result is the last page with a match, not
// the first. After a cancel it is the viewer's page.
int TrpTextSearchCustomEngine::NavigateForward(const QString& text, bool stopAtFirst) {
    if (!FViewer)
        throw ESearchEngineError(
            QStringLiteral("TrpTextSearchCustomEngine.NavigateForward: Cannot request pages when the viewer is nil."));
    FSearchText = text;
    // With the viewer on page 3 and pages searched up to 7, the first page requested is 8.
    int pageNo = std::max(FViewer->AbsolutePageNo(), FHighestPageNoSearched);
    int result = 0;
    bool lastReached = FAllPagesSearched;
    bool stopped = false;
    while (!lastReached && !stopped && !FCancelled) {
        ++pageNo;
        TrpPage* page = RequestPage(pageNo);
        if (!page || page->AbsolutePageNo != pageNo) break;
        lastReached = page->LastPage;
        if (SearchPage(page, text)) {
            result = pageNo;
            stopped = stopAtFirst;
        }
        ProcessMessages();
    }
    if (FCancelled) return FViewer ? FViewer->AbsolutePageNo() : 0;
    return result;
}

void TrpTextSearchCustomEngine::CancelSearch() {
    // Raised before the check below, so that a running walk stops even when this throws.
    FCancelled = true;
    if (!FPublisher)
        throw ESearchEngineError(
            QStringLiteral("TrpTextSearchCustomEngine.CancelSearch: Publisher is nil and cannot cancel the search cleanly."));
    // A count of 0 or less means that the off-screen device is on the publisher; only then is a
    // request of the search there to be stopped.
    if (FScreenDeviceActiveCount <= 0) FPublisher->CancelDevices();
    Reset();
}

void TrpTextSearchCustomEngine::Reset() {
    FScaleX = FScaleY = 1.0;
    FHighestPageNoSearched = 0;
    ClearHighlights();
}

void TrpTextSearchCustomEngine::ClearHighlights() {
    while (!FHighlights.empty()) {
        TrpDrawCommand* highlight = FHighlights.back();
        FHighlights.pop_back();
        // Taken off the list and the notifications before the delete; otherwise the highlight's
        // own opFreeing would come back to Notify and change the list during this loop.
        RemoveNotifyTarget(highlight);
        delete highlight; // off its page too
    }
}

void TrpTextSearchCustomEngine::HighlightPage(TrpPage* page) {
    AssignCanvasScale();
    if (!page)
        throw ESearchHighlightError(QStringLiteral(
            "TrpSearchPreview.HighlightCurrentDrawCommand: Must have a non nil page object to search within"));
    if (!HasSearchPage(page->AbsolutePageNo)) return;
    // All highlights are made before one is put on the page: occurrences name their commands by
    // index, so the page's command list should stay as it is while those indexes are used.
    CreateHighlights(*page);
    if (FCancelled)
        ClearHighlights();
    else
        AddHighlightsToPage(*page);
}

void TrpTextSearchCustomEngine::AddHighlightsToPage(TrpPage& page) {
    TrpScreenDevice* screen = FViewer ? &FViewer->ScreenDevice() : nullptr;
    for (TrpDrawCommand* highlight : FHighlights) {
        // A highlight already standing on this page is only drawn again, not added a second time.
        if (highlight->Page() != &page) highlight->SetPage(&page);
        if (screen) screen->DrawCommand(*highlight);
    }
    if (FViewer && FViewer->OnInvalidate) FViewer->OnInvalidate(QRect());
}

// Two outcomes: the highlighter returns a new command, which the engine keeps, or null after it
// has marked the command itself. Callers tell them apart by HighlightCount.
void TrpTextSearchCustomEngine::CreateHighlightDrawCommand(TrpDrawCommand* drawCommand,
                                                           TrpTextSearchOccurrence* occurrence) {
    if (!TrpTextSearchDrawCommandHighlightRegistry::IsRegistered(*drawCommand))
        throw ESearchEngineError(
            QStringLiteral(
                "TrpTextSearchCustomEngine.CreateHighlightDrawCommand: Highlighter class not registered for draw ommand class ") +
            drawCommand->ClassName() + QLatin1Char('.'));
    TrpTextSearchDrawCommandHighlighter& highlighter =
        TrpTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(*drawCommand);
    // The highlighter comes from the registry and may still hold the values of an earlier use, so
    // options and scales are set before each highlight.
    highlighter.CaseSensitive = CaseSensitive();
    highlighter.WholeWord = WholeWord();
    highlighter.ScaleX = FScaleX;
    highlighter.ScaleY = FScaleY;
    std::unique_ptr<TrpDrawCommand> highlight;
    try {
        highlight = highlighter.CreateHighlight(drawCommand, occurrence, FCanvas.get(), FSearchText);
    } catch (const ESearchHighlightError& error) {
        throw ESearchEngineError(
            QStringLiteral("TrpTextSearchCustomEngine.CreateHighlightDrawCommand: Could not create highlight draw command for ") +
            drawCommand->ClassName() + QStringLiteral(".\r\n") + error.Message());
    }
    if (highlight) {
        TrpDrawCommand* added = highlight.release();
        // The engine owns the highlight, but the page it stands on may free it first. This
        // subscription lets Notify take it off the list then, so that ClearHighlights does not
        // delete it again.
        AddNotifyTarget(added);
        FHighlights.push_back(added);
    } else if (FViewer) {
        // The command changed itself (a rich text): it is drawn again.
        FViewer->ScreenDevice().DrawCommand(*drawCommand);
        if (FViewer->OnInvalidate) FViewer->OnInvalidate(QRect());
    }
}

// ---- TrpTextSearchEngine

void TrpTextSearchEngine::Moved(TrpTextSearchOccurrence* occurrence) {
    FSearchOccurrence = occurrence;
}

bool TrpTextSearchEngine::FirstOccurrence() {
    // The hook runs before the list moves, so FSearchOccurrence still names the match being left.
    // The other moves keep the same order.
    BeforeMoveBackward();
    Moved(FPageSearchList.FirstOccurrence());
    return FSearchOccurrence != nullptr;
}

bool TrpTextSearchEngine::LastOccurrence() {
    BeforeMoveForward();
    // Without any page in the list there is no last occurrence to ask for; the result is null and
    // so false.
    Moved(FPageSearchList.PageCount() > 0 ? FPageSearchList.LastOccurrence() : nullptr);
    return FSearchOccurrence != nullptr;
}

bool TrpTextSearchEngine::NextOccurrence() {
    BeforeMoveForward();
    // A null from the list becomes the current occurrence as well: after a false result there is
    // no match under the cursor until another move finds one.
    Moved(FPageSearchList.NextOccurrence());
    return FSearchOccurrence != nullptr;
}

bool TrpTextSearchEngine::PriorOccurrence() {
    BeforeMoveBackward();
    Moved(FPageSearchList.PriorOccurrence());
    return FSearchOccurrence != nullptr;
}

// Going to the page the cursor is already on counts as a backward move. A page without an entry
// leaves no current occurrence and returns false.
bool TrpTextSearchEngine::GotoOccurrencePage(int pageNo) {
    if (pageNo > FPageSearchList.CurrentPageNo())
        BeforeMoveForward();
    else
        BeforeMoveBackward();
    TrpTextSearchPage* page = FPageSearchList.GotoPage(pageNo);
    Moved(page ? FPageSearchList.CurrentOccurrence() : nullptr);
    return FSearchOccurrence != nullptr;
}

void TrpTextSearchEngine::ResetSearchIndex(int number) {
    FPageSearchList.ResetSearchIndex(number);
    // FSearchOccurrence is a copy of the list's cursor and has to be taken again whenever the list
    // moves it.
    Moved(FPageSearchList.CurrentOccurrence());
}

void TrpTextSearchEngine::Reset() {
    // The base part comes first, while the page list and the current occurrence still exist: the
    // rich text engine's ClearHighlights needs them to find the markings it has to take back.
    TrpTextSearchCustomEngine::Reset();
    FPageSearchList.Clear();
    FAllPagesSearched = false;
    FSearchText.clear();
    // Pointed into the list just cleared.
    FSearchOccurrence = nullptr;
    FCursorDrawCommand = nullptr;
    FLineHeight = 0;
    FGotoPageNo = -1;
}

// Compares page numbers, not list positions: with matches on pages 2 and 7 only, the list has two
// entries.
bool TrpTextSearchEngine::HasSearchPage(int pageNo) const {
    for (int i = 0; i < FPageSearchList.PageCount(); ++i)
        if (FPageSearchList.GetPage(i)->PageNo == pageNo) return true;
    return false;
}

void TrpTextSearchEngine::AddSearchPage(std::unique_ptr<TrpTextSearchPage> searchPage) {
    FPageSearchList.AddPage(std::move(searchPage));
}

// Leaves searchPage null when nothing is found, which SearchPage takes as a page without matches.
void TrpTextSearchEngine::BuildSearchPage(TrpPage& page, std::unique_ptr<TrpTextSearchPage>& searchPage) {
    for (int index = 0; index < page.GetDrawCommandCount() && !FCancelled; ++index) {
        TrpDrawCommand* command = page.GetDrawCommand(index);
        // Highlights stand among the page's own commands, so without this test the search could
        // find its own markings. Classes without a highlighter are passed over, since a match in
        // them could not be shown.
        if (IsHighlight(command) || !TrpTextSearchDrawCommandHighlightRegistry::IsRegistered(*command)) continue;
        std::vector<std::unique_ptr<TrpTextSearchOccurrence>> found;
        // The index stored with each occurrence is the command's place on this page;
        // CreateHighlights uses it later on the viewer's page, so both must hold their commands in
        // the same order.
        BuildSearchOccurrenceList(*command, index, found, FSearchText);
        for (auto& occurrence : found) {
            if (!searchPage) {
                searchPage = std::make_unique<TrpTextSearchPage>();
                SendStatus();
            }
            searchPage->AddOccurrence(std::move(occurrence));
            SendStatus();
        }
        // The walk over the pages lets events through after each page; after each command too,
        // it took a preview window seconds for a thousand pages.
    }
}

// Handles plain text and memos only. The throw for another class ends the search of its page, so a
// newly registered command class needs an override, as the rich text engine has.
void TrpTextSearchEngine::BuildSearchOccurrenceList(TrpDrawCommand& drawCommand, int index,
                                                    std::vector<std::unique_ptr<TrpTextSearchOccurrence>>& list,
                                                    const QString& text) {
    auto* drawText = dynamic_cast<TrpDrawText*>(&drawCommand);
    if (!drawText)
        throw ESearchEngineError(
            QStringLiteral("TrpDrawTextSearchEngine.BuildSearchOccurrenceList: The draw command is a ") +
            drawCommand.ClassName() + QStringLiteral(" not a TrpDrawText."));
    // The line height matters only for a memo's later lines.
    FLineHeight = drawText->IsMemo && drawText->WrappedText.size() > 1
                      ? TrpTextSearchToolboxRegistry::GetToolbox().CalculateLineHeight(*drawText, Canvas(), ScaleY())
                      : 0;
    if (drawText->IsMemo) {
        // Each wrapped line is searched by itself, so a match lies within one line. Lines count
        // from 1.
        for (int line = 0; line < drawText->WrappedText.size() && !FCancelled; ++line)
            BuildLineOccurrences(*drawText, index, drawText->WrappedText.at(line), line + 1, list, text);
    } else {
        BuildLineOccurrences(*drawText, index, drawText->Text, 1, list, text);
    }
}

void TrpTextSearchEngine::BuildLineOccurrences(const TrpDrawText& drawText, int index, QString line, int lineNumber,
                                               std::vector<std::unique_ptr<TrpTextSearchOccurrence>>& list,
                                               const QString& text) {
    const TrpTextSearchToolbox& toolbox = TrpTextSearchToolboxRegistry::GetToolbox();
    // An empty text would never shorten the line below, so the loop could not be relied on to end.
    if (text.isEmpty()) return;
    for (int number = 1; !FCancelled; ++number) {
        // Positions count from 1, and 0 means not found.
        const int at = toolbox.FindText(line, text, WholeWord(), CaseSensitive());
        if (at <= 0) break;
        auto occurrence = std::make_unique<TrpTextSearchOccurrence>();
        occurrence->DrawCommandIndex = index;
        occurrence->OccurrenceIndex = number;
        occurrence->LineNumber = lineNumber;
        occurrence->Top = drawText.Top + (lineNumber - 1) * FLineHeight;
        // Not the match's real place across the line: adding its number just keeps the matches of
        // one line in order from left to right.
        occurrence->Left = drawText.Left + number;
        list.push_back(std::move(occurrence));
        // Goes on behind the match, so matches do not overlap. For "an" in "banana" the position
        // is 2 and "ana" is left, then 1 and "a" is left: two occurrences, numbered 1 and 2.
        line = line.mid(at - 1 + text.size());
    }
}

void TrpTextSearchEngine::CreateHighlights(TrpPage& page) {
    // With ShowAll every match of the page is marked, otherwise just the one under the cursor.
    if (ShowAll()) {
        TrpTextSearchPage* searchPage = FPageSearchList.GotoPage(page.AbsolutePageNo);
        if (!searchPage) return;
        for (int i = 0; i < searchPage->OccurrenceCount() && !FCancelled; ++i) {
            TrpTextSearchOccurrence* occurrence = searchPage->GetOccurrence(i);
            if (occurrence->DrawCommandIndex < 0 || occurrence->DrawCommandIndex >= page.GetDrawCommandCount())
                throw ESearchEngineError(QStringLiteral(
                    "TrpTextSearchEngine.CreateEntirePageHighlights: The draw command info list is out of sync with the "
                    "current viewer's page."));
            CreateHighlightDrawCommand(page.GetDrawCommand(occurrence->DrawCommandIndex), occurrence);
            ProcessMessages();
        }
        // Handling events in the loop may have moved the cursor, so it is put on this page again
        // before the current occurrence is taken from it.
        FPageSearchList.GotoPage(page.AbsolutePageNo);
        Moved(FPageSearchList.CurrentOccurrence());
        return;
    }
    // The match under the cursor, when it stands on this page.
    if (FPageSearchList.CurrentPageNo() != page.AbsolutePageNo) return;
    if (!FSearchOccurrence)
        throw ESearchEngineError(
            QStringLiteral("TrpTextSearchEngine.CreateSingleHighlight: ") +
            QStringLiteral("Current draw command info is nil.  The search engine is trying to highlight a draw command which "
                           "should not in the highlight draw command list.") +
            QStringLiteral("The list needs to be reset for this page and the page needs to be researched and highlighted"));
    if (FSearchOccurrence->DrawCommandIndex < 0 || FSearchOccurrence->DrawCommandIndex >= page.GetDrawCommandCount())
        throw ESearchEngineError(
            QStringLiteral("TrpTextSearchEngine.CreateSingleHighlight: SearchOccurrence.DrawCommandIndex is not assigned."));
    const int before = HighlightCount();
    CreateHighlightDrawCommand(page.GetDrawCommand(FSearchOccurrence->DrawCommandIndex), FSearchOccurrence);
    // A rich text marks itself and adds no highlight. Only when the count has grown, say from 0 to
    // 1, is the last one, Highlight(0), the cursor's command.
    FCursorDrawCommand = HighlightCount() > before ? Highlight(HighlightCount() - 1) : nullptr;
}

// ---- TrpTextSearchRichTextEngine

TrpTextSearchRichTextEngine::TrpTextSearchRichTextEngine() = default;
TrpTextSearchRichTextEngine::~TrpTextSearchRichTextEngine() = default;

void TrpTextSearchRichTextEngine::BuildSearchOccurrenceList(
    TrpDrawCommand& drawCommand, int index, std::vector<std::unique_ptr<TrpTextSearchOccurrence>>& list,
    const QString& text) {
    auto* rich = dynamic_cast<TrpDrawRichText*>(&drawCommand);
    if (!rich) {
        TrpTextSearchEngine::BuildSearchOccurrenceList(drawCommand, index, list, text);
        return;
    }
    if (rich->EndCharPos - rich->StartCharPos < 1 || text.isEmpty()) return;
    // The lock is held while events are handled below. Being recursive, it lets code they start on
    // the same thread take it again.
    std::lock_guard<std::recursive_mutex> lock(TrpRTFEngine::Lock());
    // One hidden editor is made at the first rich text and loaded anew for each command.
    if (!FRichEdit) FRichEdit = CreateHiddenReportRichEdit();
    FRichEdit->Clear();
    try {
        FRichEdit->SetRtf(rich->RichTextStream);
    } catch (const EOndaError& error) {
        throw ESearchEngineError(QStringLiteral("TrpTextSearchRichTextEngine.BuildRichTextSearchOccurrenceList \r\n") +
                                 error.Message());
    }
    const int options = (WholeWord() ? 1 : 0) | (CaseSensitive() ? 2 : 0);
    const TrpTextSearchToolbox& toolbox = TrpTextSearchToolboxRegistry::GetToolbox();
    const size_t first = list.size();
    // The command's characters run from StartCharPos to EndCharPos, both included.
    int start = rich->StartCharPos;
    // Occurrences count from 0 here, while those of plain text count from 1.
    for (int number = 0; !FCancelled; ++number) {
        // The characters still to be searched. From 10 to 29 there are 20; after a match of 5
        // characters at 14 the start is 19 and 11 are left. Fewer than the text has cannot hold a
        // match.
        const int length = rich->EndCharPos + 1 - start;
        if (length < int(text.size())) break;
        const int at = toolbox.FindRichText(*FRichEdit, text, options, length, start);
        if (at < 0) break;
        auto occurrence = std::make_unique<TrpTextSearchOccurrence>();
        occurrence->DrawCommandIndex = index;
        occurrence->LineNumber = 0;
        occurrence->OccurrenceIndex = number;
        occurrence->StartCharPosition = at;
        occurrence->Top = rich->Top;
        occurrence->Left = rich->Left + number + 1;
        list.push_back(std::move(occurrence));
        SendStatus();
        ProcessMessages();
        start = at + int(text.size());
    }
    // The matches are spread evenly over the command's height (reading order within it).
    const int found = int(list.size() - first);
    // Three matches in a height of 900 get tops 0, 300 and 600 below the command's. When the
    // division gives 0, the rising Left values still tell them apart.
    if (found >= 2)
        for (int i = 0; i < found; ++i) list[first + size_t(i)]->Top = rich->Top + i * (rich->Height / found);
}

// Returns false only when the page had to be requested again, which tells the caller to leave the
// other matches alone. Having nothing to erase counts as success.
bool TrpTextSearchRichTextEngine::EraseRichHighlight(TrpTextSearchOccurrence& occurrence) {
    TrpPage* page = Viewer() ? Viewer()->CurrentPage() : nullptr;
    if (!page || occurrence.DrawCommandIndex < 0 || occurrence.DrawCommandIndex >= page->GetDrawCommandCount())
        return true;
    auto* rich = dynamic_cast<TrpDrawRichText*>(page->GetDrawCommand(occurrence.DrawCommandIndex));
    // A saved background of -1 means that this match is not marked at present.
    if (!rich || occurrence.SavedBackgroundColor == TColor(-1)) return true;
    TrpTextSearchDrawCommandHighlighter& highlighter =
        TrpTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(*rich);
    try {
        highlighter.EraseHighlight(rich, &occurrence, Canvas(), SearchText());
    } catch (const ERichTextHighlightError&) {
        Viewer()->ScreenDevice().RequestCurrentPage();
        return false;
    } catch (const EOndaError& error) {
        throw ESearchEngineError(
            QStringLiteral("TrpCustomSearchEngine.CreateHighlightDrawCommand: Could not erase highlight draw command for ") +
            rich->ClassName() + QStringLiteral(".\r\n") + error.Message());
    }
    // Marks the occurrence as not highlighted, so that erasing it again does nothing.
    occurrence.SavedBackgroundColor = occurrence.SavedTextColor = TColor(-1);
    return true;
}

void TrpTextSearchRichTextEngine::EraseCurrentRichHighlight() {
    // With ShowAll the matches stay marked while the cursor moves among them.
    if (ShowAll() || !FSearchOccurrence || !Viewer()) return;
    // The occurrence's index is valid for its own page only; on another page it would name some
    // other command.
    if (FPageSearchList.CurrentPageNo() != Viewer()->AbsolutePageNo()) return;
    EraseRichHighlight(*FSearchOccurrence);
}

void TrpTextSearchRichTextEngine::ClearHighlights() {
    // Deletes the highlight commands. Rich text markings are not among them, as they lie in the
    // page's own commands, and are taken back one by one below.
    TrpTextSearchEngine::ClearHighlights();
    if (!Viewer() || !FPageSearchList.CurrentTextSearchPage()) return;
    TrpTextSearchPage* searchPage = FPageSearchList.CurrentTextSearchPage();
    if (searchPage->PageNo != Viewer()->AbsolutePageNo()) return;
    if (ShowAll()) {
        for (int i = 0; i < searchPage->OccurrenceCount(); ++i)
            if (!EraseRichHighlight(*searchPage->GetOccurrence(i))) return;
    } else if (FSearchOccurrence) {
        EraseRichHighlight(*FSearchOccurrence);
    }
}

// ---- TrpTextSearchEngineRegistry

namespace {

std::vector<std::pair<QString, TrpTextSearchEngineFactory>>& Engines() {
    // Made at the first call, so engines can be registered even while other static objects are
    // still being set up.
    static std::vector<std::pair<QString, TrpTextSearchEngineFactory>> engines;
    return engines;
}

} // namespace

// A name may be registered more than once: the newest entry hides the older ones, and UnRegister
// takes away the newest, so that the one before it counts again.
void TrpTextSearchEngineRegistry::Register(const QString& engineName, TrpTextSearchEngineFactory factory) {
    if (!factory)
        throw ESearchError(QStringLiteral("TrpTextSearchEngineRegistry.Register: Cannot register a nil class"));
    Engines().emplace_back(engineName, std::move(factory));
}

void TrpTextSearchEngineRegistry::UnRegister(const QString& engineName) {
    auto& engines = Engines();
    for (auto it = engines.rbegin(); it != engines.rend(); ++it)
        if (it->first == engineName) {
            // A reverse iterator's base lies one element behind it, so the next one's base is the
            // entry itself. The erase makes the iterators invalid, hence the return at once.
            engines.erase(std::next(it).base());
            return;
        }
}

TrpTextSearchEngineFactory TrpTextSearchEngineRegistry::FindEngine(const QString& engineName) {
    const auto& engines = Engines();
    for (auto it = engines.rbegin(); it != engines.rend(); ++it)
        if (it->first == engineName) return it->second;
    // An unknown name gives an empty function, which has to be tested before it is called.
    return {};
}

void RegisterTextSearch() {
    // The static makes the registration happen once, however often this is called; repeated calls
    // would otherwise pile up entries under one name.
    static const bool registered = [] {
        RegisterTextSearchHighlighters();
        // The name must stay the same as the one TrpCustomSearchPreview::EngineName returns.
        TrpTextSearchEngineRegistry::Register(QStringLiteral("Full Search"),
                                              [] { return std::make_unique<TrpTextSearchRichTextEngine>(); });
        return true;
    }();
    (void)registered;
}
