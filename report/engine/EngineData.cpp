// The data side of the page engine: opening the pipelines, moving the master pipeline one
// record ahead of the bands, group breaks, the pipeline positions kept across pages and page
// requests, and a report without data.

#include "Engine.h"

#include "Band.h"
#include "Component.h"
#include "CustomReport.h"
#include "DrawCommand.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ReportErrors.h"
#include "ReportForms.h"

#include <algorithm>

// ---- Opening and closing

void TrpEngine::OpenPipeline(TrpDataPipeline* pipeline) {
    // A pipeline can fail in two ways: Open() throws, or it returns and leaves the pipeline
    // inactive. Both are reported with engine text 40 and the pipeline's user name.
    try {
        pipeline->Open();
    } catch (const EDataError&) {
        Report()->HandlePrintException(
            EPrintError(GetEngineMessage(40) + QStringLiteral(": ") + pipeline->UserName()));
        // Without this return a pipeline whose Open() threw would be reported a second time by the
        // Active() check below.
        return;
    }
    if (!pipeline->Active())
        Report()->HandlePrintException(
            EPrintError(GetEngineMessage(40) + QStringLiteral(": ") + pipeline->UserName()));
}

// The order matters: the master is settled first because the detail is compared with it, and both
// must be known before the components are sorted into lookup and other bindings.
void TrpEngine::OpenPipelines() {
    FPositionsRead = false;
    TrpDataPipeline* master = Report()->DataPipeline();
    if (master != FMasterPipeline) {
        // The engine signs off from the old pipeline while it still has the pointer; after the
        // assignment it could no longer reach it.
        if (FMasterPipeline) FMasterPipeline->RemoveEventNotify(this);
        FMasterPipeline = master;
    }
    if (FMasterPipeline) {
        FMasterPipeline->AddEventNotify(this);
        OpenPipeline(FMasterPipeline);
        if (Report()->ParentReport() || Report()->PrintingAsSubReport) {
            FHasNewCurrentBookmark = false;
        } else if (FMasterPipeline->Active()) {
            // Taken before First() moves the pipeline, so the bookmark marks the record it stood
            // on when it was opened. A child report or subreport keeps none.
            FNewCurrentBookmark = FMasterPipeline->GetBookmark();
            FHasNewCurrentBookmark = true;
        }
        FMasterPipeline->First();
        FTraversedMaster = true;
    }
    const auto* detailBand = dynamic_cast<const TrpDetailBand*>(Report()->GetDetailBand());
    TrpDataPipeline* detail = detailBand ? detailBand->DataPipeline() : nullptr;
    // A detail band bound to the master pipeline counts as having no detail; otherwise
    // TraverseMasterDetail would move the same pipeline in both roles.
    if (detail == FMasterPipeline) detail = nullptr;
    if (detail != FDetailPipeline) {
        if (FDetailPipeline) FDetailPipeline->RemoveEventNotify(this);
        FDetailPipeline = detail;
    }
    if (FDetailPipeline) {
        FDetailPipeline->AddEventNotify(this);
        OpenPipeline(FDetailPipeline);
        FDetailPipeline->First();
        FTraversedDetail = true;
    }
    // Asked only after First(), because HasData reads the state flags of the master pipeline.
    if (HasData())
        ExcludeGenerationState(gsNoData);
    else
        IncludeGenerationState(gsNoData);
    // Components bound to another pipeline read it as a lookup; a run looks at them afresh.
    for (TrpDataPipeline* pipeline : FLookupPipelines)
        RemoveNotifyTarget(pipeline);
    FLookupPipelines.clear();
    for (int b = 0; b < Report()->BandCount(); ++b) {
        TrpBand* band = Report()->Bands(b);
        for (int i = 0; i < band->ObjectCount(); ++i) {
            TrpComponent* component = band->Objects(i);
            TrpDataPipeline* pipeline = component->IsDataAware() ? component->DataPipeline() : nullptr;
            // Set for each component, to false as well, so that one rebound to the master or
            // detail since the last run loses its old mark.
            component->LookupPipeline = pipeline && pipeline != FMasterPipeline && pipeline != FDetailPipeline;
            if (!component->LookupPipeline) continue;
            // Several components may share a lookup pipeline: with three on the same one, all
            // three are marked, but it is opened, watched and listed once.
            if (std::find(FLookupPipelines.begin(), FLookupPipelines.end(), pipeline) !=
                FLookupPipelines.end())
                continue;
            OpenPipeline(pipeline);
            AddNotifyTarget(pipeline);
            FLookupPipelines.push_back(pipeline);
        }
    }
}

// The bookmarks go first, while both pipeline members are still set: FreeBookmark gives nothing
// back to a null pipeline, it only clears the position.
void TrpEngine::ClosePipelines() {
    if (FMasterPipeline) {
        FreeSavedBookmarks();
        FreeRestoreBookmarks();
        FMasterPipeline->RemoveEventNotify(this);
        TrpDataPipeline* master = FMasterPipeline;
        // Cleared before Close(), so code that runs during the close finds no master pipeline in
        // the engine. The detail and the lookup pipelines are let go in the same order.
        FMasterPipeline = nullptr;
        master->Close();
    }
    if (FDetailPipeline) {
        FDetailPipeline->RemoveEventNotify(this);
        TrpDataPipeline* detail = FDetailPipeline;
        FDetailPipeline = nullptr;
        detail->Close();
    }
    while (!FLookupPipelines.empty()) {
        TrpDataPipeline* pipeline = FLookupPipelines.back();
        FLookupPipelines.pop_back();
        RemoveNotifyTarget(pipeline);
        pipeline->Close();
    }
}

// A report without a master pipeline counts as having data, so its bands still print. A stopped
// run counts as having none.
bool TrpEngine::HasData() const {
    if (StopPrinting()) return false;
    if (!FMasterPipeline) return true;
    if (FMasterPipeline->HasState(psNoRecords)) return false;
    // psLastRecord is set once a pipeline has run past its end. At the first record and past the
    // end at once means there is no record between.
    return !(FMasterPipeline->HasState(psFirstRecord) && FMasterPipeline->HasState(psLastRecord));
}

// ---- Positions

void TrpEngine::StorePosition(TrpDataPipeline* pipeline, TrpPipelinePosition& position) {
    // The old bookmark is overwritten here, not freed, so a caller must free it first, as
    // SavePipelinePositions does. A null pipeline leaves an empty position.
    position = TrpPipelinePosition();
    if (!pipeline) return;
    position.NoRecords = pipeline->HasState(psNoRecords);
    position.LastRecord = pipeline->HasState(psLastRecord);
    position.FirstRecord = pipeline->HasState(psFirstRecord);
    position.TraversalCount = pipeline->TraversalCount();
    // Needed for a pipeline that is not active: the Last() branch of RestorePosition puts this
    // number back.
    if (position.LastRecord) position.RecordNo = pipeline->RecordNo();
    if (pipeline->Active()) {
        position.Bookmarked = true;
        position.Bookmark = pipeline->GetBookmark();
        position.RecordNo = pipeline->RecordNo();
    }
}

// Goes back by the cheapest sure mark: the first record, then the end, then the bookmark. With
// release set, the bookmark is freed afterwards and the position cannot be used for another jump.
void TrpEngine::RestorePosition(TrpDataPipeline* pipeline, TrpPipelinePosition& position, bool release) {
    if (!pipeline) return;
    unsigned state = 0;
    if (position.FirstRecord) state |= psFirstRecord;
    if (position.LastRecord) state |= psLastRecord;
    if (position.NoRecords) state |= psNoRecords;
    pipeline->SetTraversalState(state, position.TraversalCount, pipeline->RecordNo());
    if (position.FirstRecord) {
        pipeline->First();
    } else if (position.LastRecord) {
        pipeline->Last();
        // The state is the one Last() leaves, but the count and the record number are the saved
        // ones, whatever the move made of them.
        pipeline->SetTraversalState(pipeline->State(), position.TraversalCount, position.RecordNo);
    } else if (position.Bookmarked && pipeline->Active()) {
        // The record number first: a linked detail pipeline finds its records by it.
        pipeline->SetTraversalState(state, position.TraversalCount, position.RecordNo);
        pipeline->GotoBookmark(position.Bookmark);
        // Written again because the jump may have changed the flags, the count or the number.
        pipeline->SetTraversalState(state, position.TraversalCount, position.RecordNo);
    }
    if (release) FreeBookmark(pipeline, position);
}

// Clearing the mark makes a second call for the same position do nothing, so a bookmark is not
// given back twice.
void TrpEngine::FreeBookmark(TrpDataPipeline* pipeline, TrpPipelinePosition& position) {
    if (position.Bookmarked && pipeline) pipeline->FreeBookmark(position.Bookmark);
    position.Bookmarked = false;
    position.Bookmark = 0;
}

void TrpEngine::FreeSavedBookmarks() {
    // Bookmarks handed to the page cache, or read from it, belong to the cache.
    if (FPositionsSaved) {
        FreeBookmark(FMasterPipeline, FSavedMasterPosition);
        FreeBookmark(FDetailPipeline, FSavedDetailPosition);
    }
    // From here until the next save, ResumeAtSavedPositions leaves the pipelines where they are.
    FPositionsSaved = false;
}

void TrpEngine::FreeRestoreBookmarks() {
    FreeBookmark(FMasterPipeline, FRestoreMasterPosition);
    FreeBookmark(FDetailPipeline, FRestoreDetailPosition);
}

void TrpEngine::SavePipelinePositions() {
    TrpCustomReport* main = Report()->MainReport();
    TrpCustomEngine* mainEngine = main ? main->Engine() : this;
    // Once its own first pass or that of the main report is complete, a top-level report keeps the
    // positions it has. Child reports and subreports go on saving, since their next page resumes
    // from them.
    if (!Report()->ParentReport() && !Report()->PrintingAsSubReport &&
        (FirstPassCompleted || (mainEngine && mainEngine->FirstPassCompleted)))
        return;
    // Must come before StorePosition, which would lose the old bookmarks, and before the flag is
    // set, because it clears that flag.
    FreeSavedBookmarks();
    FPositionsSaved = true;
    StorePosition(FMasterPipeline, FSavedMasterPosition);
    StorePosition(FDetailPipeline, FSavedDetailPosition);
    if (!mainEngine || mainEngine->PageNeedsGeneration()) DoSaveCache();
}

void TrpEngine::ResumeAtSavedPositions() {
    // A report with a page cache of its own takes the positions from it before each page; a
    // subreport's report is kept with the main report's pages only, so that its next page (in
    // the next column, or a page of a report that holds it) would begin where its last page end
    // stepped the pipelines back: it begins where that page end saved them.
    if (OnRestoreCache || FPositionsRead || !FPositionsSaved) return;
    // The bookmarks are not released: the same page end may be resumed from more than once, and
    // the next save frees them.
    RestorePosition(FMasterPipeline, FSavedMasterPosition, false);
    RestorePosition(FDetailPipeline, FSavedDetailPosition, false);
}

void TrpEngine::RestorePipelinePositions() {
    // Works once for each read of the positions: the flag is cleared at the end, so a second call
    // does not throw the pipelines back.
    if (!FPositionsRead) return;
    RestorePosition(FMasterPipeline, FSavedMasterPosition, false);
    RestorePosition(FDetailPipeline, FSavedDetailPosition, false);
    FPositionsRead = false;
}

// ---- Record movement

void TrpEngine::NextRecord() {
    // Looks one record ahead. If a group breaks or the data end, the pipelines step back so that
    // the footers still read the old record; otherwise they stay, and CalcsOutOfSync leaves the
    // announcement to SyncData. With group values A, A, B, the move to the second record stands,
    // while the move to the third is undone and the footer prints from the second A.
    CheckForGroupBreaks = true;
    if (PrintableKinds() & bkTitle) GenerateStarted = true;
    // Must precede the move, because a break found by TraverseToNextRecord adds bkGroupHeader
    // again.
    ExcludePrintableKinds(bkGroupHeader | bkColumnHeader | bkPageHeader);
    IncludePrintableKinds(bkDetail);
    if (AllDataTraversed) return;
    TraverseToNextRecord();
    if (FMasterPipeline &&
        (FMasterPipeline->HasState(psLastRecord) || FMasterPipeline->HasState(psNoRecords))) {
        // Later calls then return before moving. The footers and the summary read the last record,
        // to which StepBack returns.
        AllDataTraversed = true;
        IncludePrintableKinds(bkSummary | bkGroupFooter);
        StepBack();
    } else if (PrintableKinds() & bkGroupFooter) {
        StepBack();
    } else {
        CalcsOutOfSync = true;
    }
}

void TrpEngine::SyncData() {
    // Does one of two things: with AdvanceRecord set it repeats the move NextRecord took back and
    // announces it; with only CalcsOutOfSync set the pipelines already stand right and the move is
    // just announced.
    if (!AdvanceRecord && !CalcsOutOfSync) return;
    // Turns CheckGroups and StartBreaks off for the repeated move, so the break NextRecord already
    // found is not started again. The band kinds are therefore set by hand below.
    CheckForGroupBreaks = false;
    if (AdvanceRecord) {
        AdvanceRecord = false;
        CalcsOutOfSync = false;
        TraverseToNextRecord();
        AnnounceTraversal();
        // When the summary is due, the last group footers are still to print, so their kind stays.
        if (!(PrintableKinds() & bkSummary)) ExcludePrintableKinds(bkGroupFooter);
        IncludePrintableKinds(bkDetail | bkGroupHeader);
    } else {
        CalcsOutOfSync = false;
        AnnounceTraversal();
    }
    for (int i = 0; i < Report()->GroupCount(); ++i)
        Report()->Groups(i)->InitBreakValue();
}

void TrpEngine::TraverseToNextRecord() {
    const int groups = Report()->GroupCount();
    // The group count stands for no break. A lower number is the outermost breaking group: with
    // three groups, 1 means that groups 1 and 2 break and group 0 goes on.
    FMinimumGroupNumber = groups;
    if (FMasterPipeline && FDetailPipeline) {
        TraverseMasterDetail();
    } else if (FMasterPipeline) {
        FMasterPipeline->Next();
        FTraversedMaster = true;
        FTraversedDetail = FDetailPipeline != nullptr;
        CheckGroups(FMasterPipeline);
    }
    if (FMinimumGroupNumber != groups) {
        StartBreaks();
        IncludePrintableKinds(bkGroupHeader | bkGroupFooter);
    }
}

// Uses up the details of a master record before moving the master. With details a and b, the step
// from a to b moves only the detail; the step from b runs it past its end, so the same call moves
// the master on and sets the detail to its first record.
void TrpEngine::TraverseMasterDetail() {
    const auto pastEnd = [](const TrpDataPipeline* pipeline) {
        return pipeline->HasState(psNoRecords) || pipeline->HasState(psLastRecord);
    };
    if (!pastEnd(FDetailPipeline)) {
        FDetailPipeline->Next();
        FTraversedDetail = true;
        FTraversedMaster = false;
        CheckGroups(FDetailPipeline);
        if (!pastEnd(FDetailPipeline)) return;
        FTraversedDetail = false;
    } else if (pastEnd(FMasterPipeline)) {
        return;
    }
    // The master moves before the detail's First(), since a linked detail takes its records from
    // the master's current one.
    FMasterPipeline->Next();
    FTraversedMaster = true;
    FDetailPipeline->First();
    FTraversedDetail = true;
    CheckGroups(FMasterPipeline);
}

void TrpEngine::CheckGroups(TrpDataPipeline* moved) {
    if (!CheckForGroupBreaks) return;
    // Runs from the innermost group outwards without stopping early, so the last number written is
    // the outermost break: if groups 0 and 2 differ, 2 is written, then 0.
    for (int i = Report()->GroupCount() - 1; i >= 0; --i) {
        TrpGroup* group = Report()->Groups(i);
        bool breaks;
        // Past the end there is no next value to compare, so a group on the moved pipeline breaks
        // without a comparison.
        if (group->DataPipeline() && group->DataPipeline() == moved && moved->HasState(psLastRecord)) {
            breaks = true;
        } else {
            group->CheckForBreak();
            breaks = group->BreakValue() != group->PriorValue() ||
                     (group->DataPipeline() && group->DataPipeline()->HasState(psNoRecords));
        }
        if (breaks) FMinimumGroupNumber = i;
    }
}

void TrpEngine::StartBreaks() {
    if (!CheckForGroupBreaks) return;
    bool pageBreakTaken = false;
    // An outer break takes the groups inside it along, even where their own values did not change.
    for (int i = FMinimumGroupNumber; i < Report()->GroupCount(); ++i) {
        TrpGroup* group = Report()->Groups(i);
        // Keeps a break that is already under way from being started twice.
        if (!group->Breaking()) group->StartBreak();
        if (!group->NewPage()) continue;
        // Only the first new-page group of a break breaks the page.
        if (pageBreakTaken) {
            if (auto* header = dynamic_cast<TrpGroupHeaderBand*>(group->HeaderBand()))
                header->SetAlreadyPageBreak(true);
        }
        pageBreakTaken = true;
    }
}

void TrpEngine::StepBack() {
    if (FMasterPipeline && FDetailPipeline) {
        // Undoes one step of TraverseMasterDetail. A detail beyond its first record goes back
        // alone; a detail on its first record means the master moved too, so the master goes back
        // and the detail to its last record.
        if (!FDetailPipeline->HasState(psNoRecords) && !FDetailPipeline->HasState(psFirstRecord)) {
            if (FDetailPipeline->HasState(psLastRecord))
                FDetailPipeline->Last();
            else
                FDetailPipeline->Prior();
            return;
        }
        if (FMasterPipeline->HasState(psNoRecords) || FMasterPipeline->HasState(psFirstRecord)) return;
        if (FMasterPipeline->HasState(psLastRecord))
            FMasterPipeline->Last();
        else
            FMasterPipeline->Prior();
        // Only after the master is back, or the detail would be sent to the end of the wrong
        // master record.
        FDetailPipeline->Last();
        return;
    }
    if (!FMasterPipeline || FMasterPipeline->HasState(psNoRecords) ||
        FMasterPipeline->HasState(psFirstRecord))
        return;
    if (FMasterPipeline->HasState(psLastRecord))
        FMasterPipeline->Last();
    else
        FMasterPipeline->Prior();
}

// Kept apart from the moves so that the look-ahead in NextRecord, which may be undone, announces
// nothing. The flags left by the last move tell which pipelines to announce.
void TrpEngine::AnnounceTraversal() {
    if (FMasterPipeline && FTraversedMaster) FMasterPipeline->Traversed();
    if (FDetailPipeline && FTraversedDetail) FDetailPipeline->Traversed();
    SendEventNotify(this, evRecordsTraversed, nullptr);
}

// ---- No data

std::unique_ptr<TrpCustomNoDataDialog> TrpEngine::CreateNoDataDialog() {
    std::unique_ptr<TrpCustomNoDataDialog> dialog =
        CreateReportForm<TrpCustomNoDataDialog>(TrpFormKind::NoDataDialog);
    // Without a registered form the callers pass a null dialog on to DoNoData and show nothing.
    if (!dialog) return nullptr;
    dialog->Report = Report();
    dialog->SetLanguage(Report()->LanguageIndex);
    return dialog;
}

void TrpEngine::BlankPageHandling() {
    if (!(Report()->NoDataBehaviors() & NoData(ndBlankPage))) return;
    // Both flags end the run here, so no band is generated for a report that has no data.
    GenerateCompleted = true;
    LastBandGenerated = true;
    FMainReportStarted = false;
    std::unique_ptr<TrpCustomNoDataDialog> dialog;
    if (Report()->NoDataBehaviors() & NoData(ndMessageDialog)) dialog = CreateNoDataDialog();
    // The dialog is meant to appear once: in a two-pass report FSecondPassStarted, set below,
    // keeps it from showing again.
    bool show = !FSecondPassStarted;
    bool add = false;
    Report()->DoNoData(dialog.get(), show, nullptr, add);
    if (dialog && show) dialog->ShowModal();
    dialog.reset();
    if (Report()->PassSetting() == psTwoPass) FSecondPassStarted = true;
}

void TrpEngine::NoDataMessage() {
    FNoDataText.reset();
    const TrpNoDataBehaviors behaviors = Report()->NoDataBehaviors();
    if (!(behaviors & NoData(ndBlankReport))) return;
    bool addToPage = false;
    if (behaviors & NoData(ndMessageOnPage)) {
        FNoDataText = std::make_unique<TrpDrawText>();
        TrpDrawText& text = *FNoDataText;
        text.AutoSize = true;
        text.Font.Name = QStringLiteral("Arial");
        text.Font.Size = 12;
        text.Font.Color = 0;
        text.IsMemo = false;
        text.Text = GetEngineMessage(1034);
        text.Transparent = true;
        text.WordWrap = false;
        text.Height = UnitsToMMThousandths(utScreenPixels, 1, nullptr, 18);
        text.Width = UnitsToMMThousandths(utScreenPixels, 0, nullptr, 110);
        // For example, with a left margin of 10000, a printable width of 190000 and a text 30000
        // wide, the text starts at 10000 + 80000 = 90000.
        const TrpPageDef pageDef = Page().PageDef();
        // Centred in the printable width, from the left margin.
        text.Left = pageDef.mmMarginLeft + (pageDef.GetPrintableWidth() - text.Width) / 2;
        text.Top = (SpaceUsed - text.Height) / 2;
        addToPage = true;
    }
    std::unique_ptr<TrpCustomNoDataDialog> dialog;
    bool show = false;
    if (behaviors & NoData(ndMessageDialog)) {
        dialog = CreateNoDataDialog();
        show = !FSecondPassStarted;
    }
    // Called before the text joins the page, while the engine still owns it.
    Report()->DoNoData(dialog.get(), show, FNoDataText.get(), addToPage);
    if (dialog && show) dialog->ShowModal();
    dialog.reset();
    // release() hands the text over to the page; the reset below then frees only a text that was
    // not added.
    if (FNoDataText && addToPage) Page().AddDrawCommand(FNoDataText.release());
    FNoDataText.reset();
}
