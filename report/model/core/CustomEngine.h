#pragma once
// The base of the page generation engine: the state that the report, its groups, its bands and
// the devices read while pages are made (page number and count, column, pass flags, the band
// kinds now allowed to print, the print position, the page under construction, the print
// time), and the hooks through which the engine tells its report that a page ended or is ready
// and asks for the page cache. The concrete engine walks the data and the bands; it implements
// the abstract operations. Main thread only.
//
// All positions are thousandths of a millimetre from the top and left edges of the paper.
//
// Events: 90 after a page was sent.

#include "PageCache.h"

#include <QDateTime>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class TrpBand;
class TrpCustomReport;
class TrpGroup;
class TrpPage;
class TrpPageRequest;

enum TrpEngineEvent : int {
    evReportBegin = 13,
    evReportEnd = 14,
    evPageSent = 90,
};

// The generation state (a set of bits).
enum TrpGenerationState : uint16_t {
    gsInitialized = 1,
    gsFirstPass = 2,
    gsSecondPass = 4,
    gsNoData = 8,
    gsTitle = 16,   // the title band is printing
    gsSummary = 32, // the summary band is printing
    gsSectionStart = 64,
    gsSectionGenerate = 128,
    gsSectionEnd = 256,
};

// The band kinds allowed to print (PrintableKinds) use the bits of TrpBandKind (Band.h): a band
// whose kind shares no bit with them does not print.

class TrpCustomEngine : public TrpCacheable {
public:
    using TEngineHandler = std::function<void(TrpCustomEngine*)>;

    // The report owns the engine.
    explicit TrpCustomEngine(TrpCustomReport* report);
    ~TrpCustomEngine() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomEngine"); }

    // ---- What the concrete engine answers ----
    // True when the current page is the first after the cached ones.
    virtual bool IsNextUncachedPage() = 0;
    virtual bool GetColumnFinished(int column) = 0;
    virtual bool GetColumnStarted(int column) = 0;
    virtual void SetColumnFinished(int column, bool flag) = 0;
    virtual void SetColumnStarted(int column, bool flag) = 0;
    virtual TrpBand* GetCurrentBand() = 0;
    virtual int GetBandListIndex() = 0;
    // Paper height minus bottom margin minus the visible column and page footers.
    virtual int GetPageBottom() = 0;
    // True when the page number is 0 or beyond the last page the cache holds.
    virtual bool PageNeedsGeneration() = 0;
    // Closes the pipelines the engine opened and forgets them.
    virtual void ClosePipelines() = 0;
    // Prepares a run (first GeneratePages after Reset).
    virtual void StartRun() = 0;
    virtual void GeneratePages(const TrpPageRequest& request) = 0;
    // Unless printing: clears the page, the page numbers, the state, the allowed kinds and the
    // pass flags.
    virtual void Reset() = 0;
    // A count other than 0 becomes the page count; 0 starts the numbering afresh.
    virtual void ResetPages(int count) = 0;
    // Moves the pipelines to the positions read from the page cache.
    virtual void RestorePipelinePositions() = 0;
    // Announces a record the bands are about to print (see the engine).
    virtual void SyncData() = 0;
    // Called after the last detail band of a record: the pipeline moves on.
    virtual void NextRecord() = 0;

    // ---- With a base answer ----
    virtual int GetPageCount() { return AbsolutePageCount; }
    virtual int GetPageNo() { return AbsolutePageNo; }
    // The flag; when False, a report inside a parent report asks the parent's engine.
    virtual bool GetPageStarted() const;
    // Stores the flag; True reaches the parent report's engine unless the parent is printing a
    // page header, title or column header band, or the header of a group that reprints on
    // subsequent pages.
    virtual void SetPageStarted(bool flag);
    // All data traversed; the summary and group footers may print.
    virtual void EndOfData();
    // As EndOfData, and the last band counts as generated.
    virtual void EndOfReport();

    // ---- State ----
    TrpCustomReport* Report() const { return FReport; }
    TrpPage& Page() const { return *FPage; }
    TrpPage* GetPage() const { return FPage.get(); }
    uint16_t GenerationState() const { return FGenerationState; }
    void IncludeGenerationState(uint16_t bits) { FGenerationState |= bits; }
    void ExcludeGenerationState(uint16_t bits) { FGenerationState &= uint16_t(~bits); }
    void SetGenerationState(uint16_t bits) { FGenerationState = bits; }
    uint16_t PrintableKinds() const { return FPrintableKinds; }
    void IncludePrintableKinds(uint16_t bits) { FPrintableKinds |= bits; }
    void ExcludePrintableKinds(uint16_t bits) { FPrintableKinds &= uint16_t(~bits); }
    void SetPrintableKinds(uint16_t bits) { FPrintableKinds = bits; }
    // Set here, or in the engine of a report that holds this one: a subreport's run stops with
    // the run of the report it prints in.
    bool StopPrinting() const;
    void SetStopPrinting(bool flag) { FStopPrinting = flag; }
    // The print position: the free area (left, top, right, bottom). At page start top and
    // bottom are the top margin; right is the paper width minus the right margin.
    const QRect& PrintPosRect() const { return FPrintPosRect; }
    void SetPrintPosRect(int left, int top, int right, int bottom);
    // The left of the print position becomes the page's left margin.
    void ResetPrintLeft();

    int AbsolutePageNo = 0;
    int AbsolutePageCount = 0;
    bool AdvanceRecord = false;
    bool AllDataTraversed = false;
    bool CalcsOutOfSync = false;
    bool CheckForGroupBreaks = false;
    // The first group with NewPage and ResetPageNo: page numbers count within it.
    TrpGroup* ControlGroup = nullptr;
    // The innermost group with KeepTogether and without NewPage.
    TrpGroup* KeepTogetherGroup = nullptr;
    // Every group the engine keeps together, outermost first: those with KeepTogether and
    // without NewPage that lie inside every NewPage group. A band that does not fit rolls the
    // page back to the start of the outermost of them that holds the band and is not yet kept
    // together, so that nested groups (a category and its articles) move as one.
    std::vector<TrpGroup*> KeepTogetherGroups;
    // Whether the engine keeps the group together: one of KeepTogetherGroups, or the
    // KeepTogetherGroup itself.
    bool KeepsTogether(const TrpGroup* group) const;
    // Set while the group headers of a break generate after the engine took the break's moment
    // for every kept-together group that breaks: their headers do not take it again.
    bool BreakMomentTaken = false;
    int CurrentColumn = 0;
    bool DrawPage = false;
    bool FirstDetailPrinted = false;
    bool FirstPassCompleted = false;
    bool GenerateCompleted = false;
    bool GenerateStarted = false;
    bool LastBandGenerated = false;
    int LastPageCached = 0;
    QDateTime PrintDateTime;
    bool Printing = false;
    int PageBandCount = 0;
    bool PageStarted = false;
    // Bands printed completely (no overflow, no partial generation).
    int RecordCount = 0;
    bool SilentExceptions = false;
    int SpaceUsed = 0;

    // ---- Hooks and their triggers (each does nothing while its handler is not set) ----
    TEngineHandler AfterSendPage, BeforeSendPage;
    std::function<void(TrpCustomEngine*, int& lastPageCached)> OnGetCachedPageCount;
    // Page ended, page data set (the report sends the page), init (the page cache is emptied),
    // page start (the state of the previous page is restored), save page state.
    TEngineHandler OnEndPage, OnPageReady, OnResetCache, OnRestoreCache, OnSaveCache;
    void NotifyPageSending();
    // The after-send-page handler, then event 90.
    void NotifyPageSent();
    void DoEndPage();
    void DoSendPage();
    void DoResetCache();
    void DoRestoreCache();
    void DoSaveCache();
    void DoGetCachedPageCount();

protected:
    // Clears what Reset clears; for the concrete engine's Reset.
    void ResetState();
    // The engine of the report's parent report, null without one.
    TrpCustomEngine* ParentEngine() const;

private:
    TrpCustomReport* FReport;
    std::unique_ptr<TrpPage> FPage;
    uint16_t FGenerationState = 0;
    uint16_t FPrintableKinds = 0;
    bool FStopPrinting = false;
    QRect FPrintPosRect;
};
