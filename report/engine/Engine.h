#pragma once
// The page generation engine: it turns a banded report into pages. It keeps the report's bands
// in ten ordered lists, walks them page by page, lets each band generate itself (the band
// decides how much of the page it takes), moves the master pipeline record by record one
// record ahead of the bands, detects group breaks, starts new pages, numbers the pages and
// hands each finished page to the report. One-pass and two-pass runs; page requests for all
// pages, a page list, a single page, the first or the last page; keep-together groups; new-page
// groups with page numbers per group; the no-data behaviours; any page again from the page
// cache. Columns: top to bottom here (a column is filled, then the next one starts on the same
// page); left to right in the detail band's horizontal band engine.
//
// Pages are never kept whole: only the current page exists; the page cache keeps the state of
// every cacheable object per page (a 68-byte record for the engine), so that any page can be
// made again from the state at the end of the page before it.
//
// Events: 13 report begins (page 1), 14 report ends, 35 records traversed, 90 page sent.
// Main thread only; between bands and records the producer's ProcessMessages runs, so that a
// cancel can set stop printing; GeneratePages while printing returns at once.

#include "CustomEngine.h"
#include "DataPipeline.h"
#include "Page.h"

#include <QByteArray>
#include <QSet>
#include <array>
#include <memory>
#include <vector>

class TrpCustomBand;
class TrpDataPipeline;
class TrpDrawText;
class TrpCustomNoDataDialog;

// Where a pipeline stood, as the engine keeps it across pages and page requests.
struct TrpPipelinePosition {
    bool NoRecords = false;
    bool LastRecord = false;
    bool FirstRecord = false;
    bool Bookmarked = false;
    TrpBookmark Bookmark = 0;
    int TraversalCount = 0;
    int RecordNo = 0;
};

// The band lists, in generation order.
enum TrpBandList : int {
    blPageStyle,
    blPageHeader,
    blTitle,
    blColumnHeader,
    blGroupHeader,
    blDetail,
    blGroupFooter,
    blSummary,
    blColumnFooter,
    blPageFooter,
};
constexpr int BandListCount = 10;

class TrpEngine : public TrpCustomEngine {
public:
    static constexpr int RecordSize = 68;

    explicit TrpEngine(TrpCustomReport* report);
    ~TrpEngine() override;

    QString ClassName() const override { return QStringLiteral("TrpEngine"); }

    // ---- Communicator ----
    // A freed master pipeline or lookup pipeline is forgotten (with the bookmarks it gave).
    void Notify(TrpCommunicator* sender, int operation) override;
    // The master pipeline closing frees the bookmarks it gave.
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;

    // ---- Page cache (68-byte record) ----
    void DumpCache(int page) override;
    void RestoreFromCache(int page) override;
    void SaveToCache(int page) override;

    // ---- Engine ----
    bool IsNextUncachedPage() override;
    // The flags of left-to-right columns (0-based); False for any other column.
    bool GetColumnFinished(int column) override;
    bool GetColumnStarted(int column) override;
    void SetColumnFinished(int column, bool flag) override;
    void SetColumnStarted(int column, bool flag) override;
    TrpBand* GetCurrentBand() override;
    int GetBandListIndex() override { return FBandListIndex; }
    // EPrintError without a report.
    int GetPageBottom() override;
    int GetPageCount() override;
    int GetPageNo() override;
    bool PageNeedsGeneration() override;
    void ClosePipelines() override;
    void StartRun() override;
    void GeneratePages(const TrpPageRequest& request) override;
    void Reset() override;
    void ResetPages(int count) override;
    void RestorePipelinePositions() override;
    void SyncData() override;
    void NextRecord() override;

    // ---- What tests and the report read ----
    // The detail band's pipeline when it is not the report's: the engine walks every master
    // record's linked detail records before the next master record.
    TrpDataPipeline* DetailPipeline() const { return FDetailPipeline; }
    const std::vector<TrpDataPipeline*>& LookupPipelines() const { return FLookupPipelines; }
    TrpCustomBand* LastBand() const { return FLastBand; }
    const TrpPageRequest& PageRequest() const { return FPageRequest; }
    // Columns run top to bottom: two or more columns and a detail band traversing top to bottom.
    bool Columnar() const { return FColumnar; }

private:
    // ---- Run and pages (Engine.cpp) ----
    void GenerationLoop();
    void StartPass();
    void EndPass();
    void InitGroups();
    void BuildBandLists();
    // The list that holds the band, -1 for none.
    int ListOf(const TrpCustomBand* band) const;
    void GeneratePage();
    void BeginPage();
    void StartNewPage();
    void BandListLoop();
    // Generates the list from the start index; with keepIndex the band index follows. True
    // when a band ran out of space (the page has then ended, unless the page footer printed).
    bool GenerateBandList(int listIndex, int start, bool keepIndex);
    bool GenerateBands(const std::vector<TrpCustomBand*>& list, int start, bool keepIndex, bool groupHeaders);
    bool BandStartsPage(TrpCustomBand* band);
    // The groups kept together, outermost first (the one group a caller named, without a run).
    std::vector<TrpGroup*> KeptTogetherGroups() const;
    // A break's first header is about to generate: every kept-together group that breaks with
    // it remembers this moment, before the headers of the enclosing groups that break too.
    void TakeBreakMoment(TrpGroup& firstBreaking);
    // True when a kept-together group rolled the page back.
    bool CheckKeepTogether(TrpCustomBand* band);
    void PrintPendingGroupFooters();
    void EndPage();
    void RemoveLastPageBands();
    void ProcessMessages();

    // ---- Pages that could never end (EngineProgress.cpp) ----
public:
    // The text a run ends with when its pages stop moving on: nothing in it is too tall, the
    // same pages would only be made again without end.
    static QString NoProgressText();

private:
    // A run starts watching afresh.
    void ResetProgressWatch();
    // The page begins: where the data stand, no band of the body placed yet.
    void StartProgressWatch();
    // After a band's Generate: a band of the body (list) that placed a cycle, unless it is a
    // group header band repeating its run's header (reprint), is progress; a band that found no
    // room at all is noted as too high for the page.
    void NoteBandGenerated(TrpCustomBand* band, int list, bool reprint);
    // The state the page ends in, taken where the page cache keeps it for the next page.
    void NotePageEndState();
    // Two pages running that made no progress (none placed a band of the body, or each ended in
    // a state an earlier page ended in, with the data where they were) would repeat for ever:
    // generation stops through the report's print-error handling (NoProgressText).
    void CheckPageProgress();
    // After a page of the request was made (its number, and the pages made under one number
    // running): a request that makes its pages again and again under the same number, which
    // the watch above takes each time for a page made again, never reaches the page it asks for
    // and ends the same way.
    void CheckPageNumberMoves(int made, int& sameNumber);
    // Where the data stand: the master and detail records, the end of the data.
    QByteArray DataMark() const;
    // What the next page goes on from, as the page cache keeps it (the engine's position, every
    // band's, group's and stretching component's page state, the subreports' reports too),
    // without the page numbers, run counters and values that change on every page whether or
    // not it moves on.
    QByteArray ProgressState();
    // This engine's part of it; a subreport's engine (nested) gives where its pipelines stood
    // at the end of its own last page.
    void WriteProgressState(QByteArray& state, bool nested) const;

    // ---- Top-to-bottom columns (EngineColumns.cpp) ----
    void InitColumns();
    void StartColumn();
    // Ends the current column; when no further column starts on this page, ends the page.
    void EndColumn();
    // Moves the print position to the current column; False when the column does not fit (or
    // its position is wrong: the report's print-error handling has it then).
    bool SetColumnPosition();
    // The band list starting a column continues at (pending footers, group headers).
    void ResumeInColumn();
    // The page ends (one column) or the column ends (columns top to bottom).
    void EndPageOrColumn();
    bool DetailPrintedNothing() const;

    // ---- Page requests and numbering (EnginePages.cpp) ----
    void InitPageNo();
    void AdvancePageNo();
    void ClampRequestedPage();
    bool NextPageListPage();
    bool IsValidPageListEntry(int index);
    bool RequestComplete();
    void DecideDrawPage();
    void SetPageData();
    void UpdateGroupPageNumbers();
    // The report's title band starts a page of its own.
    bool TitleBreaksPage() const;

    // ---- Data (EngineData.cpp) ----
    void OpenPipelines();
    void OpenPipeline(TrpDataPipeline* pipeline);
    bool HasData() const;
    void SavePipelinePositions();
    // Without a page cache of its own: the pipelines go back to where the last page end saved
    // them (see the source).
    void ResumeAtSavedPositions();
    static void StorePosition(TrpDataPipeline* pipeline, TrpPipelinePosition& position);
    static void RestorePosition(TrpDataPipeline* pipeline, TrpPipelinePosition& position, bool release);
    static void FreeBookmark(TrpDataPipeline* pipeline, TrpPipelinePosition& position);
    void FreeSavedBookmarks();
    void FreeRestoreBookmarks();
    void TraverseToNextRecord();
    // Master-detail: the next detail record, else the next master record with its first detail.
    void TraverseMasterDetail();
    void CheckGroups(TrpDataPipeline* moved);
    void StartBreaks();
    void StepBack();
    void AnnounceTraversal();
    void BlankPageHandling();
    void NoDataMessage();
    std::unique_ptr<TrpCustomNoDataDialog> CreateNoDataDialog();

    // Fields, in the order the engine keeps them.
    bool FAllColumnsStarted = false;
    int FBandIndex = 0;
    int FBandListIndex = 0;
    bool FColumnComplete = false;
    int FColumnStartPosition = 0;
    TrpCustomBand* FCurrentBand = nullptr;
    TrpBookmark FCurrentBookmark = 0;
    bool FHasCurrentBookmark = false;
    bool FFirstPassEndAnnounced = false;
    bool FFirstPassStarted = false;
    TrpCustomBand* FLastBand = nullptr;
    int FLastPageGenerated = 0;
    std::vector<TrpDataPipeline*> FLookupPipelines;
    bool FMainReportStarted = false;
    TrpDataPipeline* FMasterPipeline = nullptr;
    int FMinimumGroupNumber = 0;
    TrpBookmark FNewCurrentBookmark = 0;
    bool FHasNewCurrentBookmark = false;
    std::unique_ptr<TrpDrawText> FNoDataText;
    bool FPageComplete = false;
    int FPageListIndex = 0;
    TrpPageRequest FPageRequest;
    bool FSecondPassStarted = false;
    bool FSecondPassEndAnnounced = false;
    bool FTraversedMaster = false;
    TrpDataPipeline* FDetailPipeline = nullptr;
    bool FTraversedDetail = false;
    TrpPipelinePosition FSavedMasterPosition, FRestoreMasterPosition;
    TrpPipelinePosition FSavedDetailPosition, FRestoreDetailPosition;
    bool FPositionsRead = false, FPositionsSaved = false;
    std::array<std::vector<TrpCustomBand*>, BandListCount> FBandLists;
    bool FColumnar = false;
    std::vector<bool> FColumnStarted, FColumnFinished;
    // The progress watch: the data mark where the page began, whether a band of the body was
    // placed on it, whether the data moved on it, the hash of the state it ended in, the hashes
    // of the states earlier pages ended in since the data last moved, the pages running without
    // progress and the page last watched.
    QByteArray FPageDataMark;
    bool FBodyBandPlaced = false;
    // A band found no room at all on the page.
    bool FBandFoundNoRoom = false;
    bool FPageMoved = false;
    QByteArray FPageEndState;
    QSet<QByteArray> FEndStates;
    int FStalledPages = 0;
    int FWatchedPage = 0;
};
