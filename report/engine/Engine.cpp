/*
 * Generates a report's pages band by band and keeps a cache record for a page, so that generation
 * can resume there. GeneratePages runs GenerationLoop once, or twice for a two-pass report without
 * a parent, and each turn of the loop makes one page. GeneratePage restores the state, prints the
 * opening bands and hands over to BandListLoop, which goes round group headers, detail and group
 * footers until the data end and then prints the summary. FBandListIndex and FBandIndex hold the
 * place in the band lists from one page to the next. StartRun has to build those lists and the
 * groups before the first page, and EndPage decides when the first pass and the request are
 * complete.
 */
#include "Engine.h"

#include "Band.h"
#include "Component.h"
#include "CustomReport.h"
#include "DrawCommand.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ReportErrors.h"
#include "ReportForms.h"

#include <QScopeGuard>
#include <algorithm>

TrpEngine::TrpEngine(TrpCustomReport* report) : TrpCustomEngine(report) {
    CacheRecordSize = RecordSize;
    // EventNotify below frees bookmarks when a pipeline closes, so the engine has to accept that
    // event.
    AcceptEvent(evClose);
    Reset();
}

TrpEngine::~TrpEngine() {
    // The pipelines are left as they are (not closed): the engine only forgets them.
    if (FMasterPipeline) FMasterPipeline->RemoveEventNotify(this);
    if (FDetailPipeline) FDetailPipeline->RemoveEventNotify(this);
    for (TrpDataPipeline* pipeline : FLookupPipelines)
        RemoveNotifyTarget(pipeline);
}

// ---- Communicator

void TrpEngine::Notify(TrpCommunicator* sender, int operation) {
    TrpCustomEngine::Notify(sender, operation);
    if (operation != opFreeing || !sender) return;
    if (sender == FMasterPipeline) {
        // The pipeline is going: its bookmarks go with it.
        FSavedMasterPosition = TrpPipelinePosition();
        FRestoreMasterPosition = TrpPipelinePosition();
        // With FPositionsSaved off, SaveToCache stores a new position instead of handing out the
        // one just emptied.
        FPositionsSaved = FPositionsRead = false;
        FMasterPipeline = nullptr;
        return;
    }
    if (sender == FDetailPipeline) {
        FSavedDetailPosition = TrpPipelinePosition();
        FRestoreDetailPosition = TrpPipelinePosition();
        FDetailPipeline = nullptr;
        return;
    }
    // A sender that is neither main pipeline nor a lookup pipeline is not found and changes
    // nothing.
    const auto it = std::find(FLookupPipelines.begin(), FLookupPipelines.end(), sender);
    if (it != FLookupPipelines.end()) FLookupPipelines.erase(it);
}

void TrpEngine::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpCustomEngine::EventNotify(sender, eventId, params);
    // The close of either pipeline frees the bookmarks of both, the saved ones as well as those
    // kept for the end of the run.
    if (eventId == evClose && sender && (sender == FMasterPipeline || sender == FDetailPipeline)) {
        FreeSavedBookmarks();
        FreeRestoreBookmarks();
    }
}

// ---- Page cache

namespace {

// Writes four flags and three integers, 16 bytes in all. GetPosition has to read them in the same
// order, because the record holds nothing but the bare values.
void PutPosition(TrpCacheRecord& record, const TrpPipelinePosition& position) {
    record.PutBoolean(position.NoRecords);
    record.PutBoolean(position.LastRecord);
    record.PutBoolean(position.FirstRecord);
    record.PutBoolean(position.Bookmarked);
    // Bookmarks are record indexes: the record keeps 32 bits of them.
    record.PutInteger(int32_t(position.Bookmark));
    record.PutInteger(position.TraversalCount);
    record.PutInteger(position.RecordNo);
}

TrpPipelinePosition GetPosition(TrpCacheRecord& record) {
    TrpPipelinePosition position;
    position.NoRecords = record.GetBoolean();
    position.LastRecord = record.GetBoolean();
    position.FirstRecord = record.GetBoolean();
    position.Bookmarked = record.GetBoolean();
    position.Bookmark = record.GetInteger();
    position.TraversalCount = record.GetInteger();
    position.RecordNo = record.GetInteger();
    return position;
}

// The printable kinds in the order of the record's bytes 24 to 32.
constexpr uint16_t RecordKinds[] = {bkTitle,       bkPageHeader,   bkColumnHeader, bkGroupHeader, bkDetail,
                                    bkGroupFooter, bkColumnFooter, bkPageFooter,   bkSummary};
// The state bits in the order of the record's bytes 16 to 23 (0: reserved).
constexpr uint16_t RecordStates[] = {gsInitialized,     0, gsNoData, gsSummary, gsTitle, gsSectionStart,
                                     gsSectionGenerate, 0};

} // namespace

// Writes the state from which a page can be generated again. RestoreFromCache reads the fields in
// this same order and DumpCache skips a fixed number of bytes, so a field added or moved here has
// to change in both.
void TrpEngine::SaveToCache(int page) {
    TrpPipelinePosition master, detail;
    if (FPositionsSaved) {
        // The cache takes the positions (and their bookmarks) over.
        master = FSavedMasterPosition;
        detail = FSavedDetailPosition;
        // Clearing the flag keeps the next call from handing the same bookmarks to a second
        // record, which DumpCache would then free twice.
        FPositionsSaved = false;
    } else {
        StorePosition(FMasterPipeline, master);
        StorePosition(FDetailPipeline, detail);
    }
    TrpCacheRecord record(RecordSize);
    record.PutBoolean(AdvanceRecord);
    record.PutBoolean(FAllColumnsStarted);
    record.PutBoolean(AllDataTraversed);
    // A filler: with it the flags take bytes 0 to 3 and the three integers bytes 4 to 15, so that
    // the state bits start at byte 16.
    record.PutBoolean(false);
    record.PutInteger(FBandIndex);
    record.PutInteger(FBandListIndex);
    record.PutInteger(RecordCount);
    for (uint16_t bit : RecordStates)
        record.PutBoolean(bit != 0 && (GenerationState() & bit));
    for (uint16_t kind : RecordKinds)
        record.PutBoolean(PrintableKinds() & kind);
    record.PutBoolean(FTraversedMaster);
    record.PutBoolean(FTraversedDetail);
    record.PutBoolean(CalcsOutOfSync);
    PutPosition(record, master);
    PutPosition(record, detail);
    WriteRecord(page, record.Data());
}

void TrpEngine::RestoreFromCache(int page) {
    TrpCacheRecord record(RecordSize);
    // Without a record for the page the engine's state stays as it was.
    if (!ReadRecord(page, record.Data())) return;
    AdvanceRecord = record.GetBoolean();
    FAllColumnsStarted = record.GetBoolean();
    AllDataTraversed = record.GetBoolean();
    record.GetBoolean();
    FBandIndex = record.GetInteger();
    // The list index is used to index FBandLists, so it is held within them. The band index needs
    // no clamp here: GenerateBands raises a negative start to 0 and prints nothing for one past
    // the end.
    FBandListIndex = std::clamp(record.GetInteger(), 0, BandListCount - 1);
    RecordCount = record.GetInteger();
    for (uint16_t bit : RecordStates) {
        const bool set = record.GetBoolean();
        // A reserved slot is skipped only after its byte was read; otherwise the fields behind it
        // would be read one byte early.
        if (bit == 0) continue;
        // Bits outside RecordStates, such as the two pass bits, keep their present value. The
        // printable kinds below are cleared first and so come from the record alone.
        if (set)
            IncludeGenerationState(bit);
        else
            ExcludeGenerationState(bit);
    }
    SetPrintableKinds(0);
    for (uint16_t kind : RecordKinds)
        if (record.GetBoolean()) IncludePrintableKinds(kind);
    FTraversedMaster = record.GetBoolean();
    FTraversedDetail = record.GetBoolean();
    CalcsOutOfSync = record.GetBoolean();
    // The old bookmarks have to be freed before the positions from the record overwrite them.
    FreeSavedBookmarks();
    FSavedMasterPosition = GetPosition(record);
    FSavedDetailPosition = GetPosition(record);
    // Marks the saved positions as read from a record, as opposed to FPositionsSaved, which
    // SaveToCache takes as leave to hand them over.
    FPositionsRead = true;
}

// Frees the bookmarks held by the records from the given page on. The records themselves are only
// read, not removed.
void TrpEngine::DumpCache(int page) {
    FreeSavedBookmarks();
    // Without a master pipeline the detail bookmarks in the records are not freed either.
    if (!CacheStream || !FMasterPipeline) return;
    if (FHasCurrentBookmark) FMasterPipeline->FreeBookmark(FCurrentBookmark);
    FHasCurrentBookmark = false;
    TrpCacheRecord record(RecordSize);
    // A negative page starts at the first record; the walk ends at the first page that has no
    // record.
    for (int p = std::max(page, 0); ReadRecord(p, record.Data()); ++p) {
        // The buffer is reused, and the last turn left its read place behind the positions. From
        // the start, 4 flags, 12 bytes of integers, 8 states, 9 kinds and 3 more flags make the 36
        // bytes to skip.
        record.Rewind();
        // To the positions, past the flags, the indexes and the kinds.
        record.Skip(36);
        const TrpPipelinePosition master = GetPosition(record);
        if (master.Bookmarked) FMasterPipeline->FreeBookmark(master.Bookmark);
        const TrpPipelinePosition detail = GetPosition(record);
        if (detail.Bookmarked && FDetailPipeline) FDetailPipeline->FreeBookmark(detail.Bookmark);
    }
}

// ---- Answers

bool TrpEngine::IsNextUncachedPage() {
    // With pages up to 3 cached this holds for page 4, but not for page 3 or 5, so records can be
    // added without a gap.
    return LastPageCached + 1 == AbsolutePageNo;
}

TrpBand* TrpEngine::GetCurrentBand() {
    // Set by GenerateBands while it works through a list and null once the list is done; after a
    // stop it still names the band that was printing.
    return FCurrentBand;
}

int TrpEngine::GetPageBottom() {
    if (!Report())
        throw EPrintError(QStringLiteral("TrpEngine.GetPageBottom: No Report assigned to this engine."));
    const TrpPageDef pageDef = Page().PageDef();
    // A height of 297000 with a bottom margin of 6350 and one visible page footer of 5000 gives
    // 285650. Hidden footers take no room.
    int bottom = pageDef.mmHeight - pageDef.mmMarginBottom;
    for (int list : {int(blColumnFooter), int(blPageFooter)})
        for (TrpCustomBand* band : FBandLists[size_t(list)])
            if (band->Visible()) bottom -= band->mmHeight();
    return bottom;
}

bool TrpEngine::PageNeedsGeneration() {
    DoGetCachedPageCount();
    // With 5 pages cached, pages 1 to 5 need no generation; page 6 does, and so does page 0.
    return AbsolutePageNo == 0 || AbsolutePageNo > LastPageCached;
}

// ---- Reset

void TrpEngine::Reset() {
    // A run under way must not lose its state, so a reset during printing does nothing.
    if (Printing) return;
    ResetState();
    FMainReportStarted = false;
    FFirstPassEndAnnounced = false;
    FSecondPassStarted = false;
    FSecondPassEndAnnounced = false;
    TrpCustomReport* report = Report();
    // A child report leaves the look-aheads alone, as the report that holds it is still using them
    // or will reset them itself.
    if (report && !report->ParentReport() && !report->PrintingAsSubReport) report->ResetLookAheads();
}

// A count other than 0 is taken as the known number of pages and keeps the page number and state.
// With 0 the state is cleared too, gsInitialized included, so the next StartRun sets everything up
// again.
void TrpEngine::ResetPages(int count) {
    if (count != 0) {
        AbsolutePageCount = count;
    } else {
        AbsolutePageNo = AbsolutePageCount = 0;
        SetGenerationState(0);
        SetPrintableKinds(0);
    }
    Page().Clear();
    FirstPassCompleted = false;
    FFirstPassEndAnnounced = false;
    FSecondPassStarted = false;
    FSecondPassEndAnnounced = false;
}

void TrpEngine::ProcessMessages() {
    if (TrpCustomReport* report = Report()) report->ProcessMessages();
}

// ---- Generating pages

void TrpEngine::GeneratePages(const TrpPageRequest& request) {
    // Guards against a second call while pages are being made, for example from code that runs
    // during ProcessMessages.
    if (Printing) return;
    Printing = true;
    FPageRequest = request;
    // A page range has no end of its own: it runs and completes as all pages.
    if (FPageRequest.PageSetting == psPageRange) FPageRequest.PageSetting = psAll;
    try {
        // Notes where the pipelines stand so that they can be put back there after the run,
        // whatever the generation traversed.
        StorePosition(Report()->DataPipeline(), FRestoreMasterPosition);
        StorePosition(FDetailPipeline, FRestoreDetailPosition);
        const bool child = Report()->ParentReport() != nullptr;
        // The counting pass is left out once the engine is initialized and its first pass
        // complete: the page count is known then, and a later request needs one loop only. A
        // report with a parent does not count here.
        if (Report()->PassSetting() == psTwoPass && !child &&
            !((GenerationState() & gsInitialized) && FirstPassCompleted)) {
            // The first pass counts the pages; the second draws the requested ones.
            const TrpPageSettingType setting = FPageRequest.PageSetting;
            FPageRequest.PageSetting = psAll;
            GenerationLoop();
            // The requested setting has to be back before the second loop, which would otherwise
            // run for all pages like the first.
            FPageRequest.PageSetting = setting;
            // A run without data has nothing for a second pass.
            if (!StopPrinting() && !((GenerationState() & gsNoData) && AbsolutePageCount == 0))
                GenerationLoop();
        } else {
            GenerationLoop();
        }
        RestorePosition(Report()->DataPipeline(), FRestoreMasterPosition, true);
        RestorePosition(FDetailPipeline, FRestoreDetailPosition, true);
    } catch (...) {
        // After an exception the pipelines are not moved back; their bookmarks are freed. Printing
        // must be cleared, or each later call would return at its first line.
        FreeRestoreBookmarks();
        Printing = false;
        throw;
    }
    FreeRestoreBookmarks();
    Printing = false;
}

void TrpEngine::GenerationLoop() {
    GenerateCompleted = false;
    SetStopPrinting(false);
    LastBandGenerated = false;
    StartRun();
    Report()->NotifyGenerationStart();
    InitPageNo();
    int sameNumber = 0;
    while (!GenerateCompleted && !StopPrinting()) {
        // GenerateBands raises this to the deepest point reached on the page, so it has to start
        // from 0 for each page.
        SpaceUsed = 0;
        StartPass();
        // Taken before AdvancePageNo changes the number, so that CheckPageNumberMoves can compare
        // the page just made with the one that follows.
        const int made = AbsolutePageNo;
        GeneratePage();
        // Has to come before AdvancePageNo, because it compares the number of the page just made
        // with the page count.
        EndPass();
        AdvancePageNo();
        CheckPageNumberMoves(made, sameNumber);
        ProcessMessages();
    }
}

// Leaves exactly one of the two pass bits set and announces the start of a pass once in a run.
void TrpEngine::StartPass() {
    ExcludeGenerationState(gsFirstPass | gsSecondPass);
    if (Report()->PassSetting() == psTwoPass && FirstPassCompleted)
        IncludeGenerationState(gsSecondPass);
    else
        IncludeGenerationState(gsFirstPass);
    // StartRun calls this with page number 0: the bits are set then, but the announcement waits
    // until a real page is due.
    if (AbsolutePageNo < 1) return;
    if ((GenerationState() & gsFirstPass) && !FFirstPassStarted) {
        FFirstPassStarted = true;
        Report()->DoStartFirstPass();
    } else if ((GenerationState() & gsSecondPass) && !FSecondPassStarted) {
        FSecondPassStarted = true;
        Report()->DoStartSecondPass();
    }
}

void TrpEngine::EndPass() {
    // A report of 5 pages in two passes gets here twice with page 5: in the first loop gsFirstPass
    // is still set and the first pass is announced as ended, in the second loop the second. The
    // flags keep a repeated last page from announcing the end again.
    if (!FirstPassCompleted || AbsolutePageNo != AbsolutePageCount) return;
    if ((GenerationState() & gsFirstPass) && !FFirstPassEndAnnounced) {
        FFirstPassEndAnnounced = true;
        Report()->DoEndFirstPass();
        ExcludeGenerationState(gsFirstPass);
    } else if ((GenerationState() & gsSecondPass) && !FSecondPassEndAnnounced) {
        FSecondPassEndAnnounced = true;
        Report()->DoEndSecondPass();
        ExcludeGenerationState(gsSecondPass);
    }
}

// Prepares a run from its beginning, or goes on with one already initialized. PrepareGeneration
// comes before the pipelines open and InitializeData after, both just once until Reset clears
// FMainReportStarted.
void TrpEngine::StartRun() {
    TrpCustomReport* report = Report();
    // Further pages of an initialized run keep their band lists, groups and cache; only the case
    // without data is handled again.
    if (GenerationState() & gsInitialized) {
        if (!HasData()) BlankPageHandling();
        return;
    }
    const bool child = report->ParentReport() != nullptr || report->PrintingAsSubReport;
    if (!child && !FMainReportStarted) report->PrepareGeneration();
    OpenPipelines();
    // A stop while the pipelines open does not end the setup, so the master is marked as having no
    // records before HasData is asked.
    if (StopPrinting() && FMasterPipeline) FMasterPipeline->SetTraversalState(psNoRecords, 0, 0);
    if (!child && !FMainReportStarted) {
        report->InitializeData();
        FMainReportStarted = true;
    }
    const bool noData = !HasData();
    SetPrintableKinds(0);
    // This replaces the whole state, so the initialized and first-pass bits can only be added
    // after it, once the setup is done.
    SetGenerationState(noData ? gsNoData : 0);
    DoResetCache();
    // Hands the new bookmark over and clears its flag, so that it has one holder; DumpCache frees
    // it from there.
    FCurrentBookmark = FNewCurrentBookmark;
    FHasCurrentBookmark = FHasNewCurrentBookmark;
    FHasNewCurrentBookmark = false;
    FFirstPassStarted = FirstPassCompleted = FFirstPassEndAnnounced = FSecondPassStarted = false;
    FSecondPassEndAnnounced = false;
    SpaceUsed = 0;
    AllDataTraversed = AdvanceRecord = CalcsOutOfSync = FAllColumnsStarted = false;
    FTraversedMaster = FTraversedDetail = false;
    FNoDataText.reset();
    if (noData) BlankPageHandling();
    CalcsOutOfSync = true;
    FTraversedMaster = FMasterPipeline != nullptr;
    FTraversedDetail = FDetailPipeline != nullptr;
    SetPageStarted(false);
    InitGroups();
    // Creates default bands for a report without bands, so it has to run before the loop that
    // starts each band's run.
    BuildBandLists();
    InitColumns();
    for (int i = 0; i < report->BandCount(); ++i)
        if (auto* band = dynamic_cast<TrpCustomBand*>(report->Bands(i))) band->StartRun();
    IncludePrintableKinds(bkGroupHeader);
    // A child report takes the date and time of the main report's engine, so that one print shows
    // the same moment throughout.
    TrpCustomReport* main = report->MainReport();
    PrintDateTime =
        child && main && main->Engine() ? main->Engine()->PrintDateTime : QDateTime::currentDateTime();
    IncludeGenerationState(gsInitialized | gsFirstPass);
    RecordCount = PageBandCount = AbsolutePageNo = AbsolutePageCount = 0;
    // The title kind is on from the start of the run; BeginPage takes it off once the title has
    // printed completely.
    IncludePrintableKinds(bkTitle);
    FBandListIndex = blTitle;
    FBandIndex = 0;
    SavePipelinePositions();
    FLastPageGenerated = 0;
    ResetProgressWatch();
    StartPass();
}

void TrpEngine::InitGroups() {
    TrpCustomReport* report = Report();
    ControlGroup = KeepTogetherGroup = nullptr;
    KeepTogetherGroups.clear();
    for (int i = 0; i < report->GroupCount(); ++i) {
        TrpGroup* group = report->Groups(i);
        group->InitBreaks();
        // The first match in group order stays, which is the outermost group that both starts a
        // new page and resets the page number.
        if (!ControlGroup && group->NewPage() && group->ResetPageNo) ControlGroup = group;
    }
    // Going from the innermost group outwards finds the innermost kept-together group and the
    // highest index that starts new pages. If groups 0 and 2 are kept together and group 1 starts
    // pages, the result is group 2 and index 1, and the list below holds group 2 only.
    int highestNewPage = -1;
    for (int i = report->GroupCount() - 1; i >= 0; --i) {
        TrpGroup* group = report->Groups(i);
        if (!KeepTogetherGroup && group->KeepTogether() && !group->NewPage()) KeepTogetherGroup = group;
        if (group->NewPage()) highestNewPage = std::max(highestNewPage, i);
    }
    // A kept-together group outside a group that starts pages is dropped: with group 0 kept
    // together and group 1 starting pages, 0 is below 1 and no group remains.
    if (KeepTogetherGroup && report->IndexOfGroup(KeepTogetherGroup) < highestNewPage)
        KeepTogetherGroup = nullptr;
    // A group outside a NewPage group cannot be kept together: the inner group breaks its pages.
    for (int i = highestNewPage + 1; i < report->GroupCount(); ++i)
        if (report->Groups(i)->KeepTogether() && !report->Groups(i)->NewPage())
            KeepTogetherGroups.push_back(report->Groups(i));
}

namespace {

// The first list whose test the band's kind passes.
int ListForBand(const TrpCustomBand* band) {
    const uint16_t kind = band->GetBandKind();
    if (kind & bkTitle) return blTitle;
    if (kind & bkGroupHeader) return blGroupHeader;
    // Page styles and page headers share one kind and are told apart by class. A band of this kind
    // that is neither goes on to the tests below.
    if (kind & bkPageHeader) {
        if (dynamic_cast<const TrpPageStyle*>(band)) return blPageStyle;
        if (dynamic_cast<const TrpPageBand*>(band)) return blPageHeader;
    }
    static constexpr std::pair<uint16_t, int> Others[] = {
        {bkColumnHeader, blColumnHeader}, {bkDetail, blDetail},         {bkGroupFooter, blGroupFooter},
        {bkColumnFooter, blColumnFooter}, {bkPageFooter, blPageFooter}, {bkSummary, blSummary}};
    for (const auto& [bit, list] : Others)
        if (kind & bit) return list;
    // BuildBandLists leaves such a band out, so it is not generated from the lists.
    return -1;
}

} // namespace

void TrpEngine::BuildBandLists() {
    TrpCustomReport* report = Report();
    if (report->BandCount() == 0) report->CreateDefaultBands();
    for (auto& list : FBandLists)
        list.clear();
    std::vector<std::pair<QString, TrpCustomBand*>> sorted;
    for (int i = 0; i < report->BandCount(); ++i)
        if (auto* band = dynamic_cast<TrpCustomBand*>(report->Bands(i)))
            sorted.emplace_back(band->GetSortKey(), band);
    // Bands with equal sort keys keep their order in the report, which a plain sort would not
    // promise.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, band] : sorted) {
        const int list = ListForBand(band);
        if (list >= 0) FBandLists[size_t(list)].push_back(band);
    }
    // The band after which a report is finished: with two group footers and no summary it is the
    // second footer in sorted order. GenerateBands sets LastBandGenerated when this band is done;
    // with none of the three lists filled it stays null and BandListLoop sets the flag.
    FLastBand = nullptr;
    for (int list : {int(blSummary), int(blGroupFooter), int(blDetail)})
        if (!FBandLists[size_t(list)].empty()) {
            FLastBand = FBandLists[size_t(list)].back();
            break;
        }
}

int TrpEngine::ListOf(const TrpCustomBand* band) const {
    for (int list = 0; list < BandListCount; ++list) {
        const auto& bands = FBandLists[size_t(list)];
        if (std::find(bands.begin(), bands.end(), band) != bands.end()) return list;
    }
    return -1;
}

// ---- One page

void TrpEngine::GeneratePage() {
    // Restoring comes first, because the tests below read the state bits and list indexes that a
    // cache record brings back.
    DoRestoreCache();
    ResumeAtSavedPositions();
    RestorePipelinePositions();
    StartProgressWatch();
    // Pages of a section skip BeginPage, so they get no page style, title or page header here.
    if (GenerationState() & (gsSectionStart | gsSectionGenerate)) {
        StartNewPage();
        SetPageStarted(false);
    } else {
        BeginPage();
        // When a page resumes among the group footers, the break values must not move on yet:
        // PrintPendingGroupFooters prints the footers left over and then sets them itself.
        if (FBandListIndex != blGroupFooter) {
            SyncData();
            for (int i = 0; i < Report()->GroupCount(); ++i)
                Report()->Groups(i)->InitBreakValue();
        }
        // A page that broke off anywhere from the title to the detail goes on with the first group
        // header. A place in the summary list stays, and BandListLoop then goes straight to the
        // summary.
        if (FBandListIndex == blPageHeader || FBandListIndex == blTitle || FBandListIndex == blColumnHeader ||
            FBandListIndex == blDetail || FBandListIndex == blGroupHeader) {
            FBandListIndex = blGroupHeader;
            FBandIndex = 0;
        } else if (FBandListIndex == blGroupFooter && !FPageComplete && !FColumnar) {
            PrintPendingGroupFooters();
        }
    }
    BandListLoop();
    CheckPageProgress();
}

void TrpEngine::BeginPage() {
    SetPageStarted(false);
    // The place to resume is kept aside, since the title and page header below use the same index.
    // It is put back if the page still has room after them.
    const int listIndex = FBandListIndex;
    const int bandIndex = FBandIndex;
    StartNewPage();
    if (!FPageComplete) {
        IncludePrintableKinds(bkPageHeader);
        GenerateBandList(blPageStyle, 0, false);
        ExcludePrintableKinds(bkPageHeader);
    }
    // If the title fills the page its kind stays on, and the next page goes on printing it.
    if (PrintableKinds() & bkTitle) {
        FBandListIndex = blTitle;
        GenerateBandList(blTitle, 0, false);
        if (!FPageComplete) ExcludePrintableKinds(bkTitle);
    }
    if (!FPageComplete) {
        // This kind stays on after the page headers; it goes off when a list of group headers has
        // printed completely.
        IncludePrintableKinds(bkPageHeader);
        FBandListIndex = blPageHeader;
        GenerateBandList(blPageHeader, 0, false);
        FBandListIndex = listIndex;
        FBandIndex = bandIndex;
    }
    std::fill(FColumnStarted.begin(), FColumnStarted.end(), false);
    std::fill(FColumnFinished.begin(), FColumnFinished.end(), false);
}

void TrpEngine::StartNewPage() {
    TrpCustomReport* report = Report();
    for (TrpCustomBand* band : FBandLists[blDetail])
        band->SetCount(0);
    if (AbsolutePageNo == 1) SendEventNotify(this, evReportBegin, nullptr);
    report->DoStartPage();
    if (AbsolutePageNo == 1) IncludePrintableKinds(bkDetail);
    const TrpPageDef pageDef = Page().PageDef();
    // Top and bottom are both the top margin: the printed area starts with no height and grows as
    // bands are printed.
    SetPrintPosRect(pageDef.mmMarginLeft, pageDef.mmMarginTop, pageDef.mmWidth - pageDef.mmMarginRight,
                    pageDef.mmMarginTop);
    FirstDetailPrinted = FAllColumnsStarted = FPageComplete = false;
    CurrentColumn = FColumnStartPosition = 0;
    PageBandCount = 1;
    // The page count grows during the first pass only. Making page 2 of 5 again afterwards leaves
    // it at 5.
    if (!FirstPassCompleted && AbsolutePageCount < AbsolutePageNo) {
        AbsolutePageCount = AbsolutePageNo;
        UpdateGroupPageNumbers();
    }
    Page().Clear();
    DrawPage = false;
    SetPageData();
    DecideDrawPage();
    // Comes after DecideDrawPage, as each band takes over the decision just made.
    for (int i = 0; i < report->BandCount(); ++i) {
        TrpBand* band = report->Bands(i);
        band->DrawPage = DrawPage;
        for (int o = 0; o < band->ObjectCount(); ++o)
            band->Objects(o)->NewPageStarted();
    }
}

void TrpEngine::BandListLoop() {
    // A pass through group headers, detail and group footers that moves nothing on would come
    // round again for ever (a report whose detail list is empty): the data end there. A pass
    // that ended its column moved on, though it left the data where they were (a kept-together
    // group rolled back to go on in the next column): the columns of a page are few.
    int cycleMark = -1;
    int cycleColumn = -1;
    while (FBandListIndex <= blGroupFooter && !FPageComplete && !StopPrinting()) {
        if (FBandListIndex == blGroupHeader && FBandIndex == 0) {
            const int mark =
                RecordCount + PageBandCount + (FMasterPipeline ? FMasterPipeline->TraversalCount() : 0) +
                (FDetailPipeline ? FDetailPipeline->TraversalCount() : 0);
            // A finished column counts as the next one: a pass that ended column 1 is compared as
            // 2, differs from the mark before it and does not end the data.
            const int column = CurrentColumn + (FColumnar && FColumnComplete ? 1 : 0);
            if (mark == cycleMark && column == cycleColumn) EndOfData();
            cycleMark = mark;
            cycleColumn = column;
        }
        // Column 0 means that no column has been started on this page, so the first turn starts
        // one as well.
        if (FColumnar && (FColumnComplete || CurrentColumn == 0)) {
            FColumnComplete = false;
            StartColumn();
            if (!StopPrinting()) ResumeInColumn();
            if (FPageComplete || StopPrinting()) break;
            // Resuming may already have filled the new column; the loop then starts the next one
            // without printing from the lists.
            if (FColumnComplete) continue;
        }
        GenerateBandList(FBandListIndex, FBandIndex, true);
        // A list that printed to its end hands over to the next. After the group footers the round
        // starts again at the group headers, or ends with the summary once the data are traversed.
        if (!FPageComplete && !StopPrinting() && !(FColumnar && FColumnComplete)) {
            if (FBandListIndex == blGroupFooter)
                FBandListIndex = AllDataTraversed ? blSummary : blGroupHeader;
            else
                ++FBandListIndex;
            FBandIndex = 0;
        }
        ProcessMessages();
        if (GenerationState() & gsSectionStart) break;
    }
    // A summary broken off on the page before goes on at its saved band; when the data have just
    // ended it starts at its first.
    if (!FPageComplete && !StopPrinting() && AllDataTraversed) {
        if (FBandListIndex != blSummary) {
            FBandListIndex = blSummary;
            FBandIndex = 0;
        }
        GenerateBandList(blSummary, FBandIndex, true);
        // A report without detail, group footer or summary band has printed all it has.
        if (!FLastBand && !StopPrinting()) LastBandGenerated = true;
    }
    // GenerateBands ends the page or column itself when a band runs out of space; this ends a page
    // that stopped with room left.
    if (!FPageComplete && !StopPrinting()) EndPageOrColumn();
}

bool TrpEngine::GenerateBandList(int listIndex, int start, bool keepIndex) {
    return GenerateBands(FBandLists[size_t(listIndex)], start, keepIndex, listIndex == blGroupHeader);
}

// Prints the bands from start on and returns true if one ran out of space. With keepIndex the
// place reached is stored in FBandIndex for the next page or column.
bool TrpEngine::GenerateBands(const std::vector<TrpCustomBand*>& list, int start, bool keepIndex,
                              bool groupHeaders) {
    int index = std::max(start, 0);
    bool outOfSpace = false;
    bool rolledBack = false;
    // The headers of this list take no moment of their own once the break's is taken, and
    // whatever generates inside them starts without it.
    const bool outerMomentTaken = BreakMomentTaken;
    BreakMomentTaken = false;
    const auto restoreMoment = qScopeGuard([this, outerMomentTaken] { BreakMomentTaken = outerMomentTaken; });
    while (index < int(list.size()) && !StopPrinting()) {
        TrpCustomBand* band = list[size_t(index)];
        FCurrentBand = band;
        TrpGroupHeaderBand* header = band ? band->AsGroupHeader() : nullptr;
        if (groupHeaders && !BreakMomentTaken && header && header->Generation && header->Group())
            TakeBreakMoment(*header->Group());
        // A group header band without a break of its own repeats its run's header.
        const bool reprint = header && !header->Generation;
        // A later column starts again at the column top: the space used stays the deepest.
        const int bandList = ListOf(band);
        const bool laterColumn = FColumnar && CurrentColumn > 1 && bandList == blDetail;
        const int usedBefore = SpaceUsed;
        // With column 1 printed down to 200000 and column 2 down to 120000, the maximum taken
        // below leaves 200000.
        if (laterColumn) SpaceUsed = 0;
        band->Generate();
        NoteBandGenerated(band, bandList, reprint);
        // A band left because printing stopped stays the current band.
        if (StopPrinting()) return false;
        if (BandStartsPage(band)) SetPageStarted(true);
        if (laterColumn)
            SpaceUsed = std::max(usedBefore, PrintPosRect().bottom());
        else if (PrintPosRect().bottom() > SpaceUsed)
            SpaceUsed = PrintPosRect().bottom();
        outOfSpace = band->OutOfSpace();
        if (outOfSpace) rolledBack = CheckKeepTogether(band);
        if (AllDataTraversed && band == FLastBand && !outOfSpace) LastBandGenerated = true;
        ProcessMessages();
        // Leaving before the index moves on makes the unfinished band the one to resume: if the
        // band at index 2 runs out of space, FBandIndex becomes 2.
        if (outOfSpace) break;
        ++index;
    }
    if (groupHeaders && !outOfSpace) ExcludePrintableKinds(bkTitle | bkPageHeader | bkColumnHeader);
    // A rolled-back page took its band list and index back from the moment the group began.
    if (keepIndex && !rolledBack) FBandIndex = std::clamp(index, 0, std::max(int(list.size()) - 1, 0));
    // EndPage turns the page footer kind on before it prints the footers. Without this test a
    // footer that runs out of space would end the page from within its own ending.
    if (outOfSpace && !(PrintableKinds() & bkPageFooter) && !StopPrinting()) EndPageOrColumn();
    FCurrentBand = nullptr;
    return outOfSpace;
}

bool TrpEngine::BandStartsPage(TrpCustomBand* band) {
    if (GetPageStarted()) return true;
    if (auto* header = dynamic_cast<TrpGroupHeaderBand*>(band))
        if (header->Group() && header->Group()->ReprintOnSubsequentPage()) return false;
    // Page headers, titles and column headers never start the page; nor does the page style,
    // which takes no room from the body.
    const int list = ListOf(band);
    // Relies on the list constants from page style to column header lying next to each other. A
    // band in no list gives -1 and is judged by its space below.
    if (list >= blPageStyle && list <= blColumnHeader) return false;
    return band->SpaceUsed() > 0;
}

std::vector<TrpGroup*> TrpEngine::KeptTogetherGroups() const {
    // Uses the single group where the list of kept-together groups is empty; with neither set the
    // result is empty.
    if (KeepTogetherGroups.empty() && KeepTogetherGroup) return {KeepTogetherGroup};
    return KeepTogetherGroups;
}

void TrpEngine::TakeBreakMoment(TrpGroup& firstBreaking) {
    // The groups that break here break from this header inwards: each kept-together one among
    // them starts here, with the headers of the groups that break with it.
    BreakMomentTaken = true;
    // With groups 0 and 2 kept together and the break at group 1, only group 2 saves its start;
    // group 0 goes on from where it began earlier.
    const int first = firstBreaking.IndexOfGroup();
    for (TrpGroup* group : KeptTogetherGroups())
        if (group->IndexOfGroup() >= first && group->HeaderBand() && group->HeaderBand()->Generation)
            group->SaveKeepTogether();
}

// Called when a band ran out of space. Returns true if a group was rolled back, and GenerateBands
// then leaves the band index as the rollback set it.
bool TrpEngine::CheckKeepTogether(TrpCustomBand* band) {
    const std::vector<TrpGroup*> groups = KeptTogetherGroups();
    const bool detail = dynamic_cast<TrpDetailBand*>(band) != nullptr;
    const int bandGroup =
        dynamic_cast<TrpGroupBand*>(band) && band->Group() ? Report()->IndexOfGroup(band->Group()) : -1;
    // The outermost group that holds the band and has not moved yet goes to the next page whole.
    for (TrpGroup* group : groups) {
        // A detail band lies within all the groups. A group band of group 2 lies within groups 0
        // to 2, but not within group 3.
        const bool member = detail || (bandGroup >= 0 && bandGroup >= Report()->IndexOfGroup(group));
        // A group already moved is passed over; one longer than a page would otherwise be rolled
        // back again and again.
        if (!member || group->KeptTogether()) continue;
        group->RestoreKeepTogether();
        return group->KeptTogether();
    }
    return false;
}

// Finishes a footer list that the last page broke off: enclosing headers are repeated first, then
// the footers go on from the saved one, and only then do the break values move to the next group.
void TrpEngine::PrintPendingGroupFooters() {
    TrpCustomReport* report = Report();
    const auto& footers = FBandLists[blGroupFooter];
    if (footers.empty()) return;
    const int footerIndex = std::clamp(FBandIndex, 0, int(footers.size()) - 1);
    TrpGroup* firstGroup = footers[size_t(footerIndex)]->Group();
    // The headers of the enclosing groups print again (those that reprint on subsequent pages).
    std::vector<TrpGroupHeaderBand*> headers;
    for (TrpCustomBand* band : FBandLists[blGroupHeader])
        if (auto* header = dynamic_cast<TrpGroupHeaderBand*>(band)) headers.push_back(header);
    // With Generation off the headers print as repeats and not as the start of a new group. The
    // former values are put back before the method can return.
    for (TrpGroupHeaderBand* header : headers) {
        header->SaveGeneration = header->Generation;
        header->Generation = false;
    }
    // For a footer of group 1 the headers of groups 0 and 1 are repeated, or only that of group 0
    // if group 1 wants no header for an orphaned footer. A footer without a group repeats none.
    int lastGroup = firstGroup ? report->IndexOfGroup(firstGroup) : -1;
    if (firstGroup && !firstGroup->HeaderForOrphanedFooter()) --lastGroup;
    std::vector<TrpCustomBand*> reprinted;
    for (int i = 0; i <= lastGroup; ++i)
        if (auto* header = dynamic_cast<TrpCustomBand*>(report->Groups(i)->HeaderBand()))
            reprinted.push_back(header);
    // Run as an ordinary list, so the repeats take no break moment and leave FBandIndex alone; the
    // kinds that a header list would switch off are therefore excluded by hand.
    GenerateBands(reprinted, 0, false, false);
    ExcludePrintableKinds(bkTitle | bkPageHeader | bkColumnHeader);
    for (TrpGroupHeaderBand* header : headers)
        header->Generation = header->SaveGeneration;
    if (FPageComplete || StopPrinting()) return;
    FBandListIndex = blGroupFooter;
    FBandIndex = footerIndex;
    // True means that the footers ran out of space again, so the place stays among them for the
    // next page.
    if (GenerateBandList(blGroupFooter, footerIndex, true) || FPageComplete || StopPrinting()) return;
    FBandListIndex = AllDataTraversed ? blSummary : blGroupHeader;
    FBandIndex = 0;
    for (int i = 0; i < report->GroupCount(); ++i)
        report->Groups(i)->InitBreakValue();
    if (!firstGroup || !firstGroup->NewPage()) SyncData();
}

// Closes the page in a fixed order: the resume state first, then the page footers, the end of the
// first pass, the last-page changes, and at last the sending of the page.
void TrpEngine::EndPage() {
    TrpCustomReport* report = Report();
    FPageComplete = true;
    if (!FColumnar) SavePipelinePositions();
    NotePageEndState();
    FLastPageGenerated = AbsolutePageNo;
    if (CalcsOutOfSync && !FColumnar) StepBack();
    report->NotifyBandsPageEnd();
    // Pages within a section or at its end get no page footer here, nor does a page whose footers
    // are already being printed.
    if (!(PrintableKinds() & bkPageFooter) && !(GenerationState() & (gsSectionGenerate | gsSectionEnd))) {
        IncludePrintableKinds(bkPageFooter);
        GenerateBandList(blPageFooter, 0, false);
    }
    DoEndPage();
    const bool child = report->ParentReport() != nullptr || report->PrintingAsSubReport;
    if (!report->PrintingAsSubReport) report->AddOutlineToPage(Page());
    // Data that have ended are not enough: a summary that runs on to another page leaves
    // LastBandGenerated off, and the first pass stays open until that page is done.
    if (!FirstPassCompleted && AllDataTraversed && LastBandGenerated) {
        FirstPassCompleted = true;
        SendEventNotify(this, evReportEnd, nullptr);
        if (!child && FMainReportStarted) report->EndGeneration();
    }
    // Whether a page is the last is known only once its bands are printed, so headers and footers
    // unwanted there are taken off again afterwards. The flag set just above counts here.
    if (FirstPassCompleted && AbsolutePageNo == AbsolutePageCount && DrawPage) RemoveLastPageBands();
    if ((GenerationState() & gsNoData) && SpaceUsed != 0) NoDataMessage();
    NotifyPageSending();
    // StartNewPage set these data when the page began; since then the first pass may have been
    // completed.
    SetPageData();
    // This ends the loop in GenerationLoop after the current page.
    if (RequestComplete()) GenerateCompleted = true;
    NotifyPageSent();
    ExcludePrintableKinds(bkPageFooter);
}

void TrpEngine::RemoveLastPageBands() {
    TrpPage& page = Page();
    // The commands are collected before one is removed, because a removal while walking the page
    // by index would skip the next command.
    auto commandsOf = [&page](const TrpCustomBand* band) {
        std::vector<TrpDrawCommand*> commands;
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (page.GetDrawCommand(i)->Band == band) commands.push_back(page.GetDrawCommand(i));
        return commands;
    };
    auto removeCommands = [&](const TrpCustomBand* band) {
        for (TrpDrawCommand* command : commandsOf(band)) {
            // Taken off the page before it is deleted, so that the page does not keep a pointer to
            // a freed command.
            page.RemoveDrawCommand(command);
            delete command;
        }
    };
    auto kindOf = [](const TrpDrawCommand* command) -> uint16_t {
        const auto* band = dynamic_cast<const TrpBand*>(command->Band);
        // A command without such a band has kind 0: it moves up with the body when a header goes,
        // but stays when a footer goes.
        return band ? band->GetBandKind() : 0;
    };
    int a = 0;
    for (TrpCustomBand* band : FBandLists[blPageHeader]) {
        a = std::max(a, band->SpaceUsed());
        auto* pageBand = dynamic_cast<TrpPageBand*>(band);
        if (!pageBand || pageBand->PrintOnLastPage()) continue;
        removeCommands(band);
        for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
            TrpDrawCommand* command = page.GetDrawCommand(i);
            // If a single page header that used 10000 is removed, a detail command at 50000 moves
            // up to 40000. Titles, page footers and column footers keep their places.
            if (!(kindOf(command) & (bkTitle | bkPageFooter | bkColumnFooter))) command->Top -= a;
        }
    }
    int b = 0;
    for (TrpCustomBand* band : FBandLists[blPageFooter]) {
        b = band->SpaceUsed() > b ? band->SpaceUsed() : band->mmHeight();
        auto* pageBand = dynamic_cast<TrpPageBand*>(band);
        if (!pageBand || pageBand->PrintOnLastPage()) continue;
        removeCommands(band);
        for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
            TrpDrawCommand* command = page.GetDrawCommand(i);
            // If a single page footer that used 8000 is removed, a column footer command at 270000
            // moves down to 278000.
            if (kindOf(command) & bkColumnFooter) command->Top += b;
        }
    }
}
