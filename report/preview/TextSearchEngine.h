#pragma once
// The text search engine: finds a text in the pages of the report a viewer shows, keeps the
// matches as search pages and occurrences, walks a cursor over them and has the highlighters
// show the current match (or every match of the page) on the page on screen.
//
// It searches without disturbing the viewer: while it needs pages it takes the viewer's
// screen device off the report's publisher and puts its own off-screen device there, which
// receives the pages (from the page cache or freshly generated) without drawing them; then the
// viewer's device goes back. Long walks let the application handle its events between pages,
// commands and matches, and stop when the search is cancelled.
//
// "Standard Search" searches texts (memo lines included); "Full Search" (the one previews ask
// for) also searches rich texts through the rich-text model's own find.
//
// Notifications to its subscribers: 104 whenever a search page is made and whenever a match is
// added to one. Its off-screen device sends 98 for every page it receives.

#include "ProducerSettings.h"
#include "ScreenDevice.h"
#include "TextSearchResults.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class TRichEditEx;
class TrpViewer;

constexpr int evTextSearchStatus = 104;

// The device that receives pages for searching: it keeps a copy of each requested final page
// and draws nothing.
class TrpTextSearchOffScreenDevice : public TrpScreenDevice {
public:
    TrpTextSearchOffScreenDevice() : TrpScreenDevice(nullptr) {}
    QString ClassName() const override { return QStringLiteral("TrpTextSearchOffScreenDevice"); }
    bool NeedsFinalPages() const override { return true; }
    void ReceivePage(TrpPage& page) override;
    void StartJob() override { TrpRasterDevice::StartJob(); }
    void EndJob() override { TrpRasterDevice::EndJob(); }
    void SetStatus(const QString& text) override { TrpRasterDevice::SetStatus(text); }
    void Cancel() override { TrpRasterDevice::Cancel(); }
    // The last requested page received (nullptr before one).
    TrpPage* ReceivedPage() const { return FReceived.get(); }
    void ForgetPage() { FReceived.reset(); }

private:
    std::unique_ptr<TrpPage> FReceived;
};

class TrpTextSearchCustomEngine : public TrpCommunicator {
public:
    TrpTextSearchCustomEngine();
    ~TrpTextSearchCustomEngine() override;

    QString ClassName() const override { return QStringLiteral("TrpTextSearchCustomEngine"); }
    virtual QString EngineName() const = 0;
    void Notify(TrpCommunicator* sender, int operation) override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;

    // ---- Links ----
    TrpViewer* Viewer() const { return FViewer; }
    // Links to the viewer and its report's publisher (ESearchEngineError when the viewer's
    // device has none); nullptr unlinks.
    void SetViewer(TrpViewer* viewer);
    TrpPublisher* Publisher() const { return FPublisher; }
    // The settings are read at each use (not owned; nullptr: every option off).
    const TrpTextSearchSettings* TextSearchSettings() const { return FSettings; }
    void SetTextSearchSettings(const TrpTextSearchSettings* settings) { FSettings = settings; }
    TrpTextSearchOffScreenDevice& OffScreenDevice() { return *FOffScreenDevice; }

    // ---- Searching ----
    // Searches from StartingPageNo: true when a match was found; the viewer then shows the
    // first page with a match (GotoPageNo).
    virtual bool Search(const QString& text);
    // Searches one page (a page already searched counts as found without a second search).
    virtual bool SearchPage(TrpPage* page, const QString& text);
    // Searches the pages after the one shown (and after those already searched): the number of
    // the first page with matches (stopAtFirst) or of the last one, 0 for none; the page shown
    // when cancelled.
    int NavigateForward(const QString& text, bool stopAtFirst);
    void CancelSearch();
    virtual void Reset();

    // ---- Cursor ----
    virtual int CurrentPageNo() const = 0;
    virtual int TotalOccurrences() const = 0;
    virtual int CurrentOccurrenceNumber() const = 0;
    virtual bool FirstOccurrence() = 0;
    virtual bool LastOccurrence() = 0;
    virtual bool NextOccurrence() = 0;
    virtual bool PriorOccurrence() = 0;
    virtual bool GotoOccurrencePage(int pageNo) = 0;
    virtual void ResetSearchIndex(int number) = 0;

    // ---- Highlights ----
    // Makes the highlights of the page on screen (the viewer's page) and draws them.
    virtual void HighlightPage(TrpPage* page);
    // Takes every highlight draw command off its page and frees it.
    virtual void ClearHighlights();
    int HighlightCount() const { return int(FHighlights.size()); }
    TrpDrawCommand* Highlight(int index) const { return FHighlights.at(size_t(index)); }
    bool IsHighlight(const TrpDrawCommand* command) const {
        return std::find(FHighlights.begin(), FHighlights.end(), command) != FHighlights.end();
    }

    // ---- State ----
    bool Cancelled() const { return FCancelled; }
    bool AllPagesSearched() const { return FAllPagesSearched; }
    int StartingPageNo = 0;
    bool SearchToLastPage = false;
    int HighestPageNoSearched() const { return FHighestPageNoSearched; }
    int GotoPageNo() const { return FGotoPageNo; }
    const QString& SearchText() const { return FSearchText; }
    double ScaleX() const { return FScaleX; }
    double ScaleY() const { return FScaleY; }
    // The page the off-screen device received last.
    TrpPage* CurrentPage() const { return FOffScreenDevice->ReceivedPage(); }
    bool CaseSensitive() const { return FSettings && FSettings->CaseSensitive; }
    bool WholeWord() const { return FSettings && FSettings->WholeWord; }
    bool ShowAll() const { return FSettings && FSettings->ShowAll; }

protected:
    // The device swap, always in pairs.
    void SwitchToOffScreen();
    void SwitchToScreen();
    struct TOffScreen {
        explicit TOffScreen(TrpTextSearchCustomEngine& engine) : Engine(engine) { Engine.SwitchToOffScreen(); }
        ~TOffScreen() { Engine.SwitchToScreen(); }
        TrpTextSearchCustomEngine& Engine;
    };
    void AssignCanvasScale();
    // The page of that number through the off-screen device (nullptr when none came).
    TrpPage* RequestPage(int pageNo);
    void RequestAllPages();
    void StopInternalReportPrinting();
    // Searches every draw command with a highlighter; false when no match was found.
    virtual void BuildSearchPage(TrpPage& page, std::unique_ptr<TrpTextSearchPage>& searchPage) = 0;
    virtual bool HasSearchPage(int pageNo) const = 0;
    virtual void AddSearchPage(std::unique_ptr<TrpTextSearchPage> searchPage) = 0;
    virtual void ClearSearchPages() = 0;
    virtual void CreateHighlights(TrpPage& page) = 0;
    // The highlight of an occurrence on a command of the page on screen.
    void CreateHighlightDrawCommand(TrpDrawCommand* drawCommand, TrpTextSearchOccurrence* occurrence);
    // Hooks.
    virtual void PagePublished() {}
    virtual void BeforeMoveBackward() {}
    virtual void BeforeMoveForward() {}
    void ProcessMessages();
    void SendStatus();

    TCanvas* Canvas() const { return FCanvas.get(); }
    bool FCancelled = false;
    bool FAllPagesSearched = false;
    int FHighestPageNoSearched = 0;
    int FGotoPageNo = -1;
    QString FSearchText;

private:
    int SearchPages();
    int SearchCachedPages();
    int SearchRequestedPages();
    void AddHighlightsToPage(TrpPage& page);

    TrpViewer* FViewer = nullptr;
    TrpPublisher* FPublisher = nullptr;
    const TrpTextSearchSettings* FSettings = nullptr;
    std::unique_ptr<TrpTextSearchOffScreenDevice> FOffScreenDevice;
    int FScreenDeviceActiveCount = 1;
    std::vector<TrpDrawCommand*> FHighlights;
    double FScaleX = 1.0, FScaleY = 1.0;
    std::unique_ptr<TCanvas> FCanvas; // measures texts as the screen draws them
    // The viewer's device's reaction to losing its publisher, held while it is swapped out.
    std::function<void(TrpDevice*)> FSavedOnSetPublisher;
};

class TrpTextSearchEngine : public TrpTextSearchCustomEngine {
public:
    QString ClassName() const override { return QStringLiteral("TrpTextSearchEngine"); }
    QString EngineName() const override { return QStringLiteral("Standard Search"); }

    int CurrentPageNo() const override { return FPageSearchList.CurrentPageNo(); }
    int TotalOccurrences() const override { return FPageSearchList.TotalOccurrences(); }
    int CurrentOccurrenceNumber() const override { return FPageSearchList.CurrentOccurrenceNumber(); }
    bool FirstOccurrence() override;
    bool LastOccurrence() override;
    bool NextOccurrence() override;
    bool PriorOccurrence() override;
    bool GotoOccurrencePage(int pageNo) override;
    void ResetSearchIndex(int number) override;
    void Reset() override;

    TrpTextSearchPageList& PageSearchList() { return FPageSearchList; }
    TrpTextSearchOccurrence* SearchOccurrence() const { return FSearchOccurrence; }
    TrpDrawCommand* CursorDrawCommand() const { return FCursorDrawCommand; }
    int LineHeight() const { return FLineHeight; }

    // The occurrences of the search text in a command (appended to list).
    virtual void BuildSearchOccurrenceList(TrpDrawCommand& drawCommand, int index,
                                           std::vector<std::unique_ptr<TrpTextSearchOccurrence>>& list,
                                           const QString& text);

protected:
    void BuildSearchPage(TrpPage& page, std::unique_ptr<TrpTextSearchPage>& searchPage) override;
    bool HasSearchPage(int pageNo) const override;
    void AddSearchPage(std::unique_ptr<TrpTextSearchPage> searchPage) override;
    void ClearSearchPages() override { FPageSearchList.Clear(); }
    void CreateHighlights(TrpPage& page) override;
    void BuildLineOccurrences(const TrpDrawText& drawText, int index, QString line, int lineNumber,
                              std::vector<std::unique_ptr<TrpTextSearchOccurrence>>& list, const QString& text);
    void Moved(TrpTextSearchOccurrence* occurrence);

    TrpTextSearchPageList FPageSearchList;
    TrpTextSearchOccurrence* FSearchOccurrence = nullptr;
    TrpDrawCommand* FCursorDrawCommand = nullptr;
    int FLineHeight = 0;
};

class TrpTextSearchRichTextEngine : public TrpTextSearchEngine {
public:
    TrpTextSearchRichTextEngine();
    ~TrpTextSearchRichTextEngine() override;
    QString ClassName() const override { return QStringLiteral("TrpTextSearchRichTextEngine"); }
    QString EngineName() const override { return QStringLiteral("Full Search"); }
    void BuildSearchOccurrenceList(TrpDrawCommand& drawCommand, int index,
                                   std::vector<std::unique_ptr<TrpTextSearchOccurrence>>& list,
                                   const QString& text) override;
    void ClearHighlights() override;

protected:
    void BeforeMoveBackward() override { EraseCurrentRichHighlight(); }
    void BeforeMoveForward() override { EraseCurrentRichHighlight(); }

private:
    void EraseCurrentRichHighlight();
    // Gives back a rich text's colours; false when the stream could not be read (the viewer's
    // page is then asked for again).
    bool EraseRichHighlight(TrpTextSearchOccurrence& occurrence);
    std::unique_ptr<TRichEditEx> FRichEdit;
};

// Engine classes by name: the last registered of a name wins.
using TrpTextSearchEngineFactory = std::function<std::unique_ptr<TrpTextSearchCustomEngine>()>;
class TrpTextSearchEngineRegistry {
public:
    static void Register(const QString& engineName, TrpTextSearchEngineFactory factory);
    static void UnRegister(const QString& engineName);
    // Empty for a name not registered.
    static TrpTextSearchEngineFactory FindEngine(const QString& engineName);
};

// Registers what the text search needs: the toolbox, the highlighters and "Full Search".
void RegisterTextSearch();
