/*
 * Prints one band of a report, in as many pieces and on as many pages as it takes. StartRun caches
 * the report and sorts the band's components into ordered lists, so it has to run before Generate.
 * Generate then repeats Cycle until Done, and each cycle prepares the data, places the band,
 * generates components into a print queue, moves the engine's print position down and draws the
 * queue. When room runs out, OutOfSpace ends the loop while OverFlow, PartialGeneration and the
 * two object indices survive, so the next Generate call resumes where this one stopped. Subclasses
 * forward the steps to the band or add record handling for detail bands.
 */
#include "BandEngine.h"

#include "Band.h"
#include "Component.h"
#include "CustomEngine.h"
#include "CustomReport.h"
#include "EngineTexts.h"
#include "ReportErrors.h"
#include "Stretchable.h"

#include <algorithm>

namespace {

// The keys of the component lists, in the order cycles take them.
const QString StaticsKey = QStringLiteral("1");
// Keys compare as text, so a key "10" would sort between "1" and "2".
const QString StretchablesKey = QStringLiteral("2");
const QString StretchWithParentKey = QStringLiteral("3");
const QString ShiftWithParentKey = QStringLiteral("4");

// Where the data stand: a record move or the end of the data changes it.
struct TDataPosition {
    int TraversalCount = 0, RecordNo = 0;
    bool AllDataTraversed = false;
    friend bool operator==(const TDataPosition&, const TDataPosition&) = default;
};

TDataPosition DataPosition(const TrpCustomEngine& engine) {
    const TrpDataPipeline* master = engine.Report() ? engine.Report()->DataPipeline() : nullptr;
    // Without a report or master pipeline both numbers stay 0, and only AllDataTraversed can then
    // show movement.
    return {master ? master->TraversalCount() : 0, master ? master->RecordNo() : 0, engine.AllDataTraversed};
}

} // namespace

TrpStretchable* AsStretchable(TrpComponent* component) {
    return dynamic_cast<TrpStretchable*>(component);
}

TrpBandEngine::TrpBandEngine(TrpOwner* owner) : TrpCommunicator(owner) {}

TrpBandEngine::~TrpBandEngine() {
    // The band keeps this engine as a notify target, so the link must be cut before the engine
    // goes away.
    if (FBand) RemoveNotifyTarget(FBand);
}

TrpCustomEngine* TrpBandEngine::Engine() const {
    return FReport ? FReport->Engine() : nullptr;
}

void TrpBandEngine::SetBand(TrpCustomBand* band) {
    if (FBand) RemoveNotifyTarget(FBand);
    FBand = band;
    if (FBand) AddNotifyTarget(FBand);
}

void TrpBandEngine::Notify(TrpCommunicator* sender, int operation) {
    TrpCommunicator::Notify(sender, operation);
    // The lists and the queue hold bare pointers to the band's components, so they are dropped
    // together with the band pointer.
    if (operation == opFreeing && sender && sender == FBand) {
        FBand = nullptr;
        FObjectLists.clear();
        FPrintQueue.clear();
    }
}

void TrpBandEngine::ProcessMessages() {
    if (FReport) FReport->ProcessMessages();
}

// ---- Start of run

void TrpBandEngine::StartRun() {
    // Engine() works through this cached pointer, so it follows a change of the band's report only
    // at the next StartRun.
    FReport = FBand ? FBand->Report() : nullptr;
    if (FBand)
        for (int i = 0; i < FBand->ObjectCount(); ++i)
            FBand->Objects(i)->Reset();
    ObjectIndex = ObjectListIndex = 0;
    OverFlow = PartialGeneration = false;
    // The full height means that no partial print is pending.
    PartialAdjustment = FBand ? FBand->mmHeight() : 0;
    BuildObjectLists();
}

std::vector<TrpComponent*>& TrpBandEngine::ListOf(const QString& key) {
    // Binary search keeps FObjectLists sorted by key whatever order the components arrive in. Use
    // the returned reference at once, since a later insertion can move the lists.
    auto it = std::lower_bound(FObjectLists.begin(), FObjectLists.end(), key,
                               [](const TObjectList& list, const QString& k) { return list.Key < k; });
    if (it == FObjectLists.end() || it->Key != key) it = FObjectLists.insert(it, TObjectList{key, {}});
    return it->Objects;
}

void TrpBandEngine::BuildObjectLists() {
    FObjectLists.clear();
    FPrintQueue.clear();
    if (!FBand) return;
    for (int i = 0; i < FBand->ObjectCount(); ++i) {
        TrpComponent* object = FBand->Objects(i);
        // The band's own component order becomes the drawing order, which DrawPrintQueue restores
        // after the lists have regrouped the components.
        object->ZOrder = i;
        // Regions are not built yet, so no component sits inside one.
        TrpStretchable* stretchable = AsStretchable(object);
        if (stretchable && stretchable->ShiftRelativeTo()) continue; // its anchor generates it
        // The first matching test wins: a component that both stretches and follows its parent's
        // height lands in list "2", not "3".
        QString key = StaticsKey;
        if (stretchable && stretchable->Stretch())
            key = StretchablesKey;
        else if (object->StretchWithParent())
            key = StretchWithParentKey;
        else if (object->ShiftWithParent())
            key = ShiftWithParentKey;
        ListOf(key).push_back(object);
    }
}

// ---- Generation

bool TrpBandEngine::Done() const {
    // OutOfSpace counts as done for this call only; Generate clears it at the next call, and the
    // band goes on from its saved indices.
    if (GenerationComplete || OutOfSpace || !FBand) return true;
    const TrpCustomEngine* engine = Engine();
    if (!engine || engine->StopPrinting()) return true;
    switch (FBand->PrintRepeat()) {
    case prOnce:
        if (Count == 1) return true;
        break;
    case prCount:
        // Count is 0 on the first test, so a PrintCount of 0 ends the loop before any cycle runs.
        if (Count == FBand->PrintCount()) return true;
        break;
    case prWhileAllowed:
        break;
    }
    // The kinds are tested before every cycle, so a band stops repeating as soon as the engine no
    // longer allows its kind.
    return (FBand->GetBandKind() & engine->PrintableKinds()) == 0;
}

int TrpBandEngine::Generate() {
    // A print error leaves the loop by exception: the band is no longer generating then either.
    struct TGenerating {
        bool& Flag;
        ~TGenerating() { Flag = false; }
    } generating{Generating};
    Generating = true;
    // OverFlow and PartialGeneration are deliberately not cleared here, because they tell the
    // first cycle that it continues an unfinished band.
    GenerationComplete = OutOfSpace = false;
    Count = 0;
    StartGenerate();
    SpaceUsed = 0;
    // A band that repeats while it is allowed (the detail band) but takes no room and moves no
    // data would repeat for ever on the same page: once more cycles than a record prints bands
    // have passed without either, the report stops as for a page that never ends.
    const auto* detail = dynamic_cast<const TrpDetailBand*>(FBand);
    // With 3 bands per record the limit is 4, so the fifth idle cycle in a row raises the error.
    // Several idle cycles are normal, because the record moves only after its last band.
    const int stallLimit = (detail ? std::max(1, detail->BandsPerRecord()) : 1) + 1;
    int stalled = 0;
    while (!Done()) {
        const TrpCustomEngine* engine = Engine();
        const TDataPosition before = DataPosition(*engine);
        Cycle();
        const bool progressed = SpaceUsed > 0 || OutOfSpace || GenerationComplete || !(DataPosition(*engine) == before);
        stalled = progressed ? 0 : stalled + 1;
        if (stalled > stallLimit && FBand->PrintRepeat() == prWhileAllowed && !Done())
            FBand->Report()->HandlePrintException(EPrintError(GetEngineMessage(44)));
    }
    return FinishGenerate();
}

void TrpBandEngine::Cycle() {
    AllObjectsPrinted = true;
    MaxStretchable = nullptr;
    ObjectSaved = ObjectListSaved = ObjectOverFlow = false;
    FPrintQueue.clear();
    SpaceUsed = 0;
    // A continuation cycle leaves the draw flags as the last cycle left them.
    if (!OverFlow && !PartialGeneration)
        for (int i = 0; i < FBand->ObjectCount(); ++i)
            FBand->Objects(i)->DrawComponent = true;
    // Handlers run before placement, so a height or visibility they change is what PlaceBand
    // measures.
    BeforePrintCycle();
    PlaceBand();
    TrpCustomEngine* engine = Engine();
    if (FBand->Visible()) {
        if (!OutOfSpace) {
            // A continuation belongs to a record already counted, so only a fresh band raises
            // RecordCount, while the page's band count rises for each piece.
            if (!OverFlow && !PartialGeneration) ++engine->RecordCount;
            ++engine->PageBandCount;
            ++Count;
            BeforeGenerateCycle();
            GenerateObjects(ObjectListIndex, ObjectIndex);
            AfterGenerateCycle();
            AdvancePrintPosition();
        }
        // This also runs when generation itself set OutOfSpace, since the part that did fit must
        // still be drawn. If PlaceBand found no room, the queue is empty.
        DrawPrintQueue();
    }
    // An invisible band ends after one cycle. The assignment comes before AfterPrintCycle so that
    // this step can still set the flag to true.
    GenerationComplete = !FBand->Visible();
    AfterPrintCycle();
    ProcessMessages();
}

void TrpBandEngine::GenerateObjects(int listIndex, int objectIndex) {
    // Static components repeat on the page where an overflowing band continues.
    if (OverFlow && !PrintingSection && listIndex != 0 && !PartialGeneration && !FObjectLists.empty() &&
        FObjectLists.front().Key == StaticsKey)
        GenerateList(0, 0);
    for (int l = listIndex; l < int(FObjectLists.size()); ++l) {
        GenerateList(l, l == listIndex ? objectIndex : 0);
        if (!AllObjectsPrinted && !ObjectListSaved) {
            // Only the first list with an unfinished component is remembered; GenerateList stores
            // the matching index within it.
            ObjectListIndex = l;
            ObjectListSaved = true;
        }
        ProcessMessages();
        if (PrintingSection) break;
        // If the band has used no space by the end of list "2", lists "3" and "4" are not taken in
        // this cycle.
        if (FObjectLists[size_t(l)].Key == StretchablesKey && SpaceUsed == 0) break;
    }
    // An unfinished stretching component counts as overflow only if something was queued; with an
    // empty queue the cycle is a partial generation instead.
    OverFlow = ObjectOverFlow && !FPrintQueue.empty();
    PartialGeneration = !AllObjectsPrinted && !OverFlow;
    // Holds the top from which the next cycle resumes, and PlaceAt loads it. It is the lowest
    // mmTop among the unfinished components, 0 if nothing was queued, or the full height when no
    // partial print is pending.
    PartialAdjustment = CurrentPartialAdjustment;
    if (PartialGeneration && FPrintQueue.empty())
        PartialAdjustment = 0;
    else if (!PartialGeneration)
        PartialAdjustment = FBand->mmHeight();
    if (AllObjectsPrinted) ObjectListIndex = ObjectIndex = 0;
    if (PartialGeneration || OverFlow) OutOfSpace = true;
}

void TrpBandEngine::GenerateList(int listIndex, int objectIndex) {
    const std::vector<TrpComponent*>& objects = FObjectLists[size_t(listIndex)].Objects;
    // The entry state is captured because the loop below overwrites these flags, and the last test
    // needs to know how the list was entered.
    const bool enteredPartial = PartialGeneration;
    const bool enteredAllPrinted = AllObjectsPrinted;
    const bool savedBefore = ObjectSaved;
    CumulativeCurrentPosition = CurrentPosition;
    const int startPosition = CumulativeCurrentPosition;
    const bool dynamic = FBand->PrintHeight() == phDynamic;
    for (int c = std::max(objectIndex, 0); c < int(objects.size()) && !GenerationComplete; ++c) {
        TrpComponent* object = objects[size_t(c)];
        object->Generate();
        if (object->SpaceUsed() > 0) FPrintQueue.push_back(object);
        if (!object->GenerationComplete) {
            // The first unfinished component of the cycle fixes the resume index and decides
            // between overflow and partial generation; later ones only affect the adjustment.
            if (!ObjectSaved) {
                ObjectIndex = c;
                ObjectSaved = true;
                TrpStretchable* stretchable = AsStretchable(object);
                ObjectOverFlow = stretchable && stretchable->Stretch();
                AllObjectsPrinted = false;
            }
            // A cycle that queued nothing leaves 0 behind, which the minimum would keep. With a
            // band height of 50 and a component top of 30, 0 becomes 50 and then 30.
            if (CurrentPartialAdjustment == 0) CurrentPartialAdjustment = FBand->mmHeight();
            CurrentPartialAdjustment = std::min(CurrentPartialAdjustment, object->mmTop());
        }
        if (dynamic && !PrintingSection) {
            TrpStretchable* stretchable = AsStretchable(object);
            // The first stretchable is taken even if it used no space, and gives way to one that
            // reaches further down.
            if (stretchable && !MaxStretchable) MaxStretchable = stretchable;
            if (object->SpaceUsed() > 0) {
                const int bottom = object->PrintPosRect.top() + object->SpaceUsed();
                CumulativeCurrentPosition = std::max(CumulativeCurrentPosition, bottom);
                if (stretchable && bottom > MaxStretchablePosition) {
                    MaxStretchable = stretchable;
                    MaxStretchablePosition = bottom;
                }
            }
        }
        ProcessMessages();
    }
    // With the band's top at 90 and a component at 100 using 30, the position moves to 130 and
    // SpaceUsed becomes 40. A static band does not get here with a moved position;
    // AdvancePrintPosition supplies its space.
    if (CumulativeCurrentPosition != startPosition) {
        CurrentPosition = CumulativeCurrentPosition;
        SpaceUsed = CurrentPosition - PrintPosRect.top();
    }
    // A band continuing a partial print whose pending component is in this list resumes at
    // that component's top.
    if (enteredPartial && enteredAllPrinted && !savedBefore && ObjectSaved && ObjectIndex < int(objects.size()))
        CurrentPartialAdjustment = objects[size_t(ObjectIndex)]->mmTop();
}

void TrpBandEngine::DrawPrintQueue() {
    if (!FBand->DrawPage) return;
    TrpCustomEngine* engine = Engine();
    if (!engine) return;
    TrpPage& page = engine->Page();
    BeforeDraw(page);
    // The queue is in list order, so a stretching component with ZOrder 0 may stand behind a
    // static one with ZOrder 3. Sorting draws it first, underneath.
    std::stable_sort(FPrintQueue.begin(), FPrintQueue.end(),
                     [](const TrpComponent* a, const TrpComponent* b) { return a->ZOrder < b->ZOrder; });
    for (TrpComponent* object : FPrintQueue) {
        object->DrawToPage(page);
        ProcessMessages();
    }
}

TrpComponent* TrpBandEngine::CurrentObject() const {
    // Yields null when the lists are empty. After a complete cycle both indices are 0, so the
    // first component of the first list is returned.
    if (ObjectListIndex < 0 || ObjectListIndex >= int(FObjectLists.size())) return nullptr;
    const std::vector<TrpComponent*>& objects = FObjectLists[size_t(ObjectListIndex)].Objects;
    if (ObjectIndex < 0 || ObjectIndex >= int(objects.size())) return nullptr;
    return objects[size_t(ObjectIndex)];
}

// ---- The steps

void TrpBandEngine::CheckPrintPosition() {
    const int position = FBand->mmPrintPosition();
    // Zero means that the band has no fixed position and follows the one above it.
    if (position == 0) return;
    if (position >= PageBottom)
        throw EPrintError(GetEngineMessage(415) + QStringLiteral("."));
    const bool fits = FBand->PrintHeight() == phDynamic || position + FBand->mmHeight() <= PageBottom;
    // The band can move down to its position but not back up. With position 100 and the page
    // already at 150, it asks for a new page; starting there at 20, it moves down to 100.
    if (position >= StartingPosition && fits) {
        PrintPositionBreak = false;
        StartingPosition = position;
    } else if (PrintPositionBreak) {
        // One page break was already made for this position, so the band prints where the page
        // stands instead of breaking again without end.
        PrintPositionBreak = false;
    } else {
        OutOfSpace = true;
        PrintPositionBreak = true;
    }
}

int TrpBandEngine::FinishGenerate() {
    return 0;
}

void TrpBandEngine::AfterPrintCycle() {
    for (int i = 0; i < FBand->ObjectCount(); ++i)
        FBand->Objects(i)->UpdateDrawState();
    // The handler is skipped when the band found no room or printed only partially, but it does
    // run for an overflowing piece.
    if (!(OutOfSpace && !OverFlow) && OnAfterPrint) OnAfterPrint();
}

void TrpBandEngine::AfterGenerateCycle() {
    if (OnAfterGenerate) OnAfterGenerate();
}

void TrpBandEngine::StartGenerate() {}

void TrpBandEngine::BeforeGenerateCycle() {
    if (OnBeforeGenerate) OnBeforeGenerate();
}

void TrpBandEngine::BeforePrintCycle() {
    // Data must move before the components initialize, so that Init already sees the record to be
    // printed.
    if (SyncsBeforePrint())
        if (TrpCustomEngine* engine = Engine()) engine->SyncData();
    for (int i = 0; i < FBand->ObjectCount(); ++i)
        FBand->Objects(i)->Init();
    if (OnBeforePrint) OnBeforePrint();
}

void TrpBandEngine::PlaceBand() {
    TrpCustomEngine* engine = Engine();
    // The offset is reserved here because AdvancePrintPosition adds it below the band.
    PageBottom = engine->GetPageBottom() - FBand->mmBottomOffset();
    StartingPosition = engine->PrintPosRect().top();
    try {
        CheckPrintPosition();
    } catch (const std::exception& error) {
        FReport->HandlePrintException(error);
        OutOfSpace = true;
        return;
    }
    const bool dynamic = FBand->PrintHeight() == phDynamic;
    // With a page bottom of 280 and an offset of 5, a static band of height 20 still fits at 255
    // but not at 256. A dynamic band needs only its top on the page, and an invisible one needs no
    // room.
    if (FBand->Visible() && PageBottom < StartingPosition + (dynamic ? 0 : FBand->mmHeight())) {
        OutOfSpace = true;
        return;
    }
    PlaceAt(PageBottom, StartingPosition, engine->PrintPosRect().left(), engine->PrintPosRect().right(),
            dynamic ? PageBottom : StartingPosition + FBand->mmHeight());
}

void TrpBandEngine::PlaceAt(int pageBottom, int top, int left, int right, int bottom) {
    PageBottom = pageBottom;
    StartingPosition = top;
    PrintPosRect.setCoords(left, top, right, bottom);
    CurrentPosition = top;
    MaxStretchablePosition = 0;
    CurrentPartialAdjustment = PartialAdjustment;
}

bool TrpBandEngine::SyncsBeforePrint() {
    return false;
}

void TrpBandEngine::BeforeDraw(TrpPage&) {}

void TrpBandEngine::AdvancePrintPosition() {
    if (FBand->PrintHeight() == phStatic) SpaceUsed = FBand->mmHeight();
    SpaceUsed += FBand->mmBottomOffset();
    TrpCustomEngine* engine = Engine();
    const QRect& position = engine->PrintPosRect();
    // A band at 100 with height 20 and offset 5 leaves the position at 125. Top and bottom are set
    // equal, so the next band starts from a bare line.
    const int top = PrintPosRect.top() + SpaceUsed;
    engine->SetPrintPosRect(position.left(), top, position.right(), top);
    engine->SpaceUsed += SpaceUsed;
}

// ---- An ordinary band's engine: the band's steps

void TrpCustomBandEngine::CheckPrintPosition() {
    // This class hands the steps to the band, which may replace them, while Generate and Cycle
    // keep their order.
    Band()->CheckPrintPosition();
}

int TrpCustomBandEngine::FinishGenerate() {
    return Band()->FinishGenerate();
}

void TrpCustomBandEngine::AfterPrintCycle() {
    Band()->AfterPrintCycle();
}

void TrpCustomBandEngine::AfterGenerateCycle() {
    Band()->AfterGenerateCycle();
}

void TrpCustomBandEngine::StartGenerate() {
    Band()->StartGenerate();
}

void TrpCustomBandEngine::BeforeGenerateCycle() {
    Band()->BeforeGenerateCycle();
}

void TrpCustomBandEngine::BeforePrintCycle() {
    Band()->BeforePrintCycle();
}

void TrpCustomBandEngine::PlaceBand() {
    Band()->PlaceBand();
}

bool TrpCustomBandEngine::SyncsBeforePrint() {
    return Band()->SyncsBeforePrint();
}

void TrpCustomBandEngine::BeforeDraw(TrpPage& page) {
    Band()->BeforeDraw(page);
}

void TrpCustomBandEngine::AdvancePrintPosition() {
    Band()->AdvancePrintPosition();
}

// ---- Detail bands

void TrpDetailBandEngine::SetBand(TrpCustomBand* band) {
    TrpBandEngine::SetBand(band);
    FDetailBand = dynamic_cast<TrpDetailBand*>(band);
    // A null band throws here too, because the cast of null yields null.
    if (!FDetailBand)
        throw EZovovuZadaruvError(QStringLiteral("TrpDetailBandEngine.SetBand: Band must be a TrpDetailBand."));
}

void TrpDetailBandEngine::Notify(TrpCommunicator* sender, int operation) {
    const bool detailGone = operation == opFreeing && sender && sender == FDetailBand;
    TrpBandEngine::Notify(sender, operation);
    // The base class clears only its own pointer to the band, so this second one needs its own
    // reset.
    if (detailGone) FDetailBand = nullptr;
}

void TrpDetailBandEngine::StartRun() {
    TrpBandEngine::StartRun();
    // Counts from 1: it is the number of the band now printing for the current record.
    BandsPerRecordCount = 1;
}

void TrpDetailBandEngine::CheckPrintPosition() {
    const TrpCustomEngine* engine = Engine();
    // Only the first detail band honours a fixed position; once FirstDetailPrinted is set, later
    // ones follow the flow.
    if (engine && !engine->FirstDetailPrinted) TrpBandEngine::CheckPrintPosition();
}

void TrpDetailBandEngine::BeforePrintCycle() {
    // The handler comes first because it may hide the band. A hidden band skips
    // BeforeGenerateCycle, so its data are synchronized here; a visible one waits until it has
    // found room.
    if (OnBeforePrint) OnBeforePrint();
    if (!Band()->Visible())
        if (TrpCustomEngine* engine = Engine()) engine->SyncData();
    for (int i = 0; i < Band()->ObjectCount(); ++i)
        Band()->Objects(i)->Init();
}

void TrpDetailBandEngine::BeforeGenerateCycle() {
    if (TrpCustomEngine* engine = Engine()) engine->SyncData();
    TrpBandEngine::BeforeGenerateCycle();
}

void TrpDetailBandEngine::AfterGenerateCycle() {
    TrpCustomEngine* engine = Engine();
    if (engine) {
        if (!OverFlow && engine->AllDataTraversed) GenerationComplete = true;
        // A section that has not reached its end takes the rest of the page, so the band must
        // continue on the next one.
        if (PrintingSection && !(engine->GenerationState() & gsSectionEnd)) OutOfSpace = true;
        engine->FirstDetailPrinted = true;
        if (!engine->GetPageStarted()) engine->SetPageStarted(true);
    }
    TrpBandEngine::AfterGenerateCycle();
}

void TrpDetailBandEngine::AfterPrintCycle() {
    TrpBandEngine::AfterPrintCycle();
    TrpCustomEngine* engine = Engine();
    // The record moves only after a band printed in full; otherwise the rest of the band would
    // print with the next record's data.
    if (!engine || OverFlow || OutOfSpace) return;
    // With 3 bands per record the count goes 1, 2, 3, and the third band calls NextRecord and sets
    // it back to 1.
    if (BandsPerRecordCount < FDetailBand->BandsPerRecord()) {
        ++BandsPerRecordCount;
    } else {
        engine->NextRecord();
        BandsPerRecordCount = 1;
        // A group footer that became due stops the detail bands, so that it can print before the
        // next group's records.
        if (engine->AllDataTraversed || (engine->PrintableKinds() & bkGroupFooter)) GenerationComplete = true;
    }
    if (GenerationComplete) return;
    if (Report()->AutoStop && Count == 1) {
        // Nothing overflows here: the report ends after its first detail band.
        GenerationComplete = true;
        Report()->EndOfData();
    } else if (Band()->PrintRepeat() == prCount && Count == Band()->PrintCount()) {
        // PrintCount is the number of detail bands per page.
        OutOfSpace = true;
    }
}
