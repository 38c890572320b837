#pragma once
// The base of the page generation engine: the state that the report, its groups, its bands and
// the devices read while pages are made (page number and count, column, pass flags, the band
// kinds now due, the print position, the page under construction, the print time), and the
// callbacks through which the engine tells its report that a page ended or is ready and asks
// for the page cache. The concrete engine walks the data and the bands; it implements the
// abstract operations. Main thread only.
//
// Events: 90 after a page was sent.

#include "PageCache.h"

#include <QDateTime>
#include <QRect>
#include <functional>
#include <memory>

class TrpBand;
class TrpCustomReport;
class TrpGroup;
class TrpPage;
class TrpPageRequest;

enum TrpEngineEvent : int { evPageSent = 90 };

// The generation state bits.
enum TrpGenerationState : uint16_t {
    gsInitialized = 1,
    gsFirstPass = 2,
    gsSecondPass = 4,
    gsNoData = 8,
    gsTitle = 16,   // the title band is being printed
    gsSummary = 32, // the summary band is being printed
    gsSectionStart = 64,
    gsSectionGenerate = 128,
    gsSectionEnd = 256,
};

// The printable kinds (the band kinds now allowed to print) use the bits of TrpBandKind
// (Band.h): a band whose kind shares no bit with them does not print.

class TrpCustomEngine : public TrpCacheable {
public:
    using TEngineHandler = std::function<void(TrpCustomEngine*)>;

    // The owner's report, when the owner is one, is the engine's report.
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
    // Page height minus bottom margin minus the visible column and page footers, in mm.
    virtual int GetPageBottom() = 0;
    // False when the page number is not 0 and the cache already holds the page.
    virtual bool IsPageUncached() = 0;
    virtual void FreePipelineStates() = 0;
    virtual void RestorePipelineStates() = 0;
    virtual void InitGeneration() = 0;
    virtual void GeneratePages(const TrpPageRequest& request) = 0;
    // Unless printing: clears the page, the page numbers, the engine state, the print
    // conditions and the pass flags.
    virtual void Reset() = 0;
    virtual void SetPageCount(int count) = 0;
    // Moves the data on after a record's detail bands printed (reading one record ahead).
    virtual void NextRecord() = 0;
    // Announces a pending record move before a band prints.
    virtual void SyncData() = 0;

    // ---- With a base answer ----
    virtual int PageCount() const { return AbsolutePageCount; }
    virtual int PageNo() const { return AbsolutePageNo; }
    virtual bool GetPageStarted() const { return PageStarted; }
    virtual void SetPageStarted(bool flag) { PageStarted = flag; }
    // Empty here: the concrete engine ends the data.
    virtual void Stop() {}
    virtual void PageLimitReached() {}

    // ---- State ----
    TrpCustomReport* Report() const { return FReport; }
    TrpPage& Page() const { return *FPage; }
    TrpPage* GetPage() const { return FPage.get(); }
    uint16_t GenerationState() const { return FGenerationState; }
    void IncludeGenerationState(uint16_t flags) { FGenerationState |= flags; }
    void ExcludeGenerationState(uint16_t flags) { FGenerationState &= uint16_t(~flags); }
    uint16_t PrintableKinds() const { return FPrintableKinds; }
    void IncludePrintableKinds(uint16_t kinds) { FPrintableKinds |= kinds; }
    void ExcludePrintableKinds(uint16_t kinds) { FPrintableKinds &= uint16_t(~kinds); }
    bool StopPrinting() const { return FStopPrinting; }
    void SetStopPrinting(bool flag) { FStopPrinting = flag; }
    // The print position (left, top, right, bottom, mm).
    const QRect& PrintPosRect() const { return FPrintPosRect; }
    void SetPrintPosRect(int left, int top, int right, int bottom);
    // The left of the print position becomes the page's left margin.
    void ResetPrintLeft();

    int AbsolutePageNo = 0;
    int AbsolutePageCount = 0;
    int CurrentColumn = 0;
    bool DrawPage = false;
    int LastPageCached = 0;
    bool Printing = false;
    QDateTime PrintDateTime;
    int PageBandCount = 0;
    int ReportBandCount = 0;
    bool PageStarted = false;
    bool SilentExceptions = false;
    int SpaceUsed = 0;
    TrpGroup* ControlGroup = nullptr;
    TrpGroup* KeepTogetherGroup = nullptr;
    // Kept for the concrete engine.
    // The pipeline must move to the next record before the next band.
    bool AdvanceRecord = false;
    bool RecordStepPending = false, AllDataTraversed = false, CalcsOutOfStep = false, CheckingBreaks = false;
    bool FirstDetailPrinted = false, FirstPassCompleted = false, DonePrinting = false,
         GenerationStarted = false, LastBandGenerated = false;

    // ---- Callbacks and their triggers (each does nothing while its handler is not set) ----
    TEngineHandler AfterSendPage, BeforeSendPage;
    std::function<void(TrpCustomEngine*, int& lastPageCached)> OnGetCachedPageCount;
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

private:
    TrpCustomReport* FReport;
    std::unique_ptr<TrpPage> FPage;
    uint16_t FGenerationState = 0;
    uint16_t FPrintableKinds = 0;
    bool FStopPrinting = false;
    QRect FPrintPosRect;
};
