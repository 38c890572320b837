/*
 * Watches a break value and, when it changes from one record to the next, marks the group's bands
 * so that one instance ends and another begins. InitBreaks sets up the run, CheckForBreak compares
 * values and calls StartBreak, and HeaderStarting and FooterDone send the events around the break,
 * the latter counting the instance. Page numbers, break number and flags live in fixed-size cache
 * records that can be corrected once an instance grows. Keeping together needs
 * PrepareKeepTogether, SaveKeepTogether and RestoreKeepTogether in that order. The tables at the
 * end expose the properties by name and take in older values for Convert.
 */
#include "Group.h"

#include "Band.h"
#include "Component.h"
#include "CustomReport.h"
#include "EngineTexts.h"
#include "ModelTables.h"
#include "Page.h"
#include "SubReport.h"

#include <QtEndian>

TrpGroup::TrpGroup(TrpOwner* owner) : TrpCacheable(owner) {
    // SaveToCache fills exactly this many bytes, and UpdateCachedPageRange divides the stream size
    // by it, so the two must agree.
    CacheRecordSize = RecordSize;
}

TrpGroup::~TrpGroup() {
    // The cache manager was built on the report, so it goes while the group still holds that
    // report; SetReport below then takes the group off the report's list.
    FCacheManager.reset();
    FSavedMoment.reset();
    SetReport(nullptr);
    // The bands go without their group: each leaves it as it is freed.
    delete FHeaderBand;
    delete FFooterBand;
}

// ---- Report and bands

void TrpGroup::SetReport(TrpCustomReport* report) {
    if (report == FReport) return;
    if (FReport) {
        TrpCustomReport* old = FReport;
        // The keep-together cache served that report.
        FCacheManager.reset();
        // The bands lose the report while FReport is still set; they stay owned by the group and
        // get the next report further down.
        for (TrpGroupBand* band : {FHeaderBand, FFooterBand})
            if (band) band->SetReport(nullptr);
        // Cleared before RemoveGroup, so that a SetReport(nullptr) coming back from the report
        // finds nothing to do and returns at its first line.
        FReport = nullptr;
        old->RemoveGroup(this);
    }
    FReport = report;
    if (!report) return;
    report->AddGroup(this);
    for (TrpGroupBand* band : {FHeaderBand, FFooterBand})
        if (band) band->SetReport(report);
    // The thresholds are stored in thousandths of a millimetre and FUnits only governs their
    // conversion, so taking the report's units changes no stored distance.
    FUnits = report->Units();
    RefreshBandCaptions();
}

// Shared by both setters: the slot is passed by reference, and a null band just empties it. The
// previous band is detached from report and group before it is handed back, so the caller can free
// it or put it in another group.
std::unique_ptr<TrpGroupBand> TrpGroup::ReplaceBand(TrpGroupBand*& slot, std::unique_ptr<TrpGroupBand> band) {
    std::unique_ptr<TrpGroupBand> old(slot);
    if (old) {
        old->SetReport(nullptr);
        // Without this the returned band would still point here, and freeing it later would call
        // back into a group that no longer holds it.
        old->FGroup = nullptr;
    }
    slot = band.release();
    if (slot) {
        // A band has one group at most. The former group must empty its slot, or both groups would
        // delete the same band.
        if (slot->FGroup && slot->FGroup != this) slot->FGroup->BandGone(slot);
        slot->FGroup = this;
        if (FReport) slot->SetReport(FReport);
        // Comes last, when group and report are both set, as the caption may draw on either.
        slot->RefreshCaption();
    }
    return old;
}

std::unique_ptr<TrpGroupBand> TrpGroup::SetHeaderBand(std::unique_ptr<TrpGroupBand> band) {
    return ReplaceBand(FHeaderBand, std::move(band));
}

std::unique_ptr<TrpGroupBand> TrpGroup::SetFooterBand(std::unique_ptr<TrpGroupBand> band) {
    return ReplaceBand(FFooterBand, std::move(band));
}

// Only forgets the band and never deletes it: the caller is either freeing it or giving it to
// another group.
void TrpGroup::BandGone(TrpGroupBand* band) {
    if (FHeaderBand == band) FHeaderBand = nullptr;
    if (FFooterBand == band) FFooterBand = nullptr;
    band->FGroup = nullptr;
}

int TrpGroup::IndexOfGroup() const {
    return FReport ? FReport->IndexOfGroup(this) : -1;
}

void TrpGroup::RefreshBandCaptions() {
    for (TrpGroupBand* band : {FHeaderBand, FFooterBand})
        if (band) band->RefreshCaption();
}

void TrpGroup::ResetReport() {
    if (FReport) FReport->Reset();
}

// ---- Break

void TrpGroup::SetBreakType(TrpBreakType value) {
    // A group read from a definition joins its report only after its properties: the stored
    // type is taken while reading.
    if (value == FBreakType || (!IsReading() && (!FReport || FReport->IsPrinting()))) return;
    FBreakType = value;
    // The next GetBreakComponent searches by name again instead of returning a component found
    // under the earlier type.
    FBreakComponentLookup = true;
}

void TrpGroup::SetBreakName(const QString& name) {
    if (name == FBreakName) return;
    // A field name, or any name met while reading, is taken unchecked, because the component it
    // may mean need not exist yet.
    if (IsReading() || FBreakType == btDataField) {
        FBreakName = name;
    } else {
        FBreakName = name;
        // Must be set before GetBreakComponent, which would otherwise return the component cached
        // for the previous name and let an unknown new name pass.
        FBreakComponentLookup = true;
        // A custom break names a component of the report; any other name is cleared.
        if (!GetBreakComponent()) FBreakName.clear();
    }
    FBreakComponentLookup = true;
    ResetReport();
    RefreshBandCaptions();
}

void TrpGroup::SetDataPipeline(TrpDataPipeline* pipeline) {
    if (pipeline == FDataPipeline) return;
    if (FDataPipeline) RemoveNotifyTarget(FDataPipeline);
    FDataPipeline = pipeline;
    if (pipeline) pipeline->AddEventNotify(this);
    // Sent to the group itself; for this operation the override below does no more than pass it to
    // the base class.
    Notify(pipeline, opDataChange);
    ResetReport();
}

// Returns the cached component and searches only when a new lookup is asked for or nothing is
// cached, so a name that was not found is tried again at each call. While reading, or without a
// report, whatever is cached is returned as it stands.
TrpComponent* TrpGroup::GetBreakComponent() {
    // A field break has no component. The link is dropped here, so a component left from an
    // earlier type neither stays linked nor is returned.
    if (FBreakType == btDataField) {
        if (FBreakComponent) RemoveNotifyTarget(FBreakComponent);
        FBreakComponent = nullptr;
        return nullptr;
    }
    if ((FBreakComponentLookup || !FBreakComponent) && !IsReading() && FReport) {
        int bandIndex = 0, objectIndex = 0;
        TrpComponent* found = FReport->FindObjectByName(FBreakName, bandIndex, objectIndex)
                                  ? FReport->Bands(bandIndex)->Objects(objectIndex)
                                  : nullptr;
        // Linked, so that a freed component is forgotten.
        if (found != FBreakComponent) {
            if (FBreakComponent) RemoveNotifyTarget(FBreakComponent);
            FBreakComponent = found;
            if (found) AddNotifyTarget(found);
        }
        FBreakComponentLookup = false;
    }
    return FBreakComponent;
}

// The value passes through three stages: the field or component text, then the handler, then the
// event listeners, each able to replace what the one before it gave. With field text "A", a
// handler that sets "B" and no change by a listener, the result is "B".
QString TrpGroup::GetCurrentBreakValue() {
    // The last value is the fallback: with no pipeline or component to ask, the value stays the
    // same and CheckForBreak sees no change, unless a handler supplies one.
    QString value = FBreakValue;
    if (FBreakType == btDataField && FDataPipeline)
        value = FDataPipeline->GetFieldAsString(FBreakName);
    else if (FBreakType == btCustomField) {
        if (TrpComponent* component = GetBreakComponent()) value = component->GetText();
    }
    if (OnGetBreakValue) OnGetBreakValue(this, value);
    // Listeners get the address of this variant, so the result has to be read from it after the
    // event and not from value.
    TrpVariant shared(value);
    TrpParamList params;
    params.AddReference(QStringLiteral("BreakValue"), &shared);
    SendEventNotify(this, evGroupBreakValue, &params);
    return shared.AsString();
}

// With a report, the second group breaking on the field City gives the group text followed by "
// [1]: City"; without a report, only "City". A custom pipeline supplies its alias for the field
// instead of the raw name.
QString TrpGroup::GetDescription() {
    QString text;
    if (FBreakType == btDataField && FDataPipeline) {
        if (auto* custom = dynamic_cast<TrpCustomDataPipeline*>(FDataPipeline))
            text = custom->GetFieldAlias(FBreakName);
        else
            text = FBreakName;
    } else if (FBreakType == btCustomField) {
        if (TrpComponent* component = GetBreakComponent()) text = component->UserName();
    }
    if (!FReport) return text;
    return GetEngineMessage(txGroup) + QStringLiteral(" [%1]: ").arg(IndexOfGroup()) + text;
}

// Sets the name directly rather than through SetBreakName, whose search could fail in the middle
// of a rename and clear the name. The match is exact, unlike that of ChangeDataFieldName.
void TrpGroup::ChangeBreakName(const QString& oldName, const QString& newName) {
    if (FBreakType != btCustomField || FBreakName != oldName) return;
    FBreakName = newName;
    RefreshBandCaptions();
}

void TrpGroup::ChangeDataFieldName(const QString& oldName, const QString& newName) {
    if (FBreakName.compare(oldName, Qt::CaseInsensitive) == 0) FBreakName = newName;
}

// Works in two independent steps. Version 1269 gets both, 1270 to 2096 only the second, and 2097
// or later neither. The second step needs a report for its units and is skipped without one.
void TrpGroup::Convert(int version) {
    if (version < 1270 && !OldFieldName.isEmpty()) SetBreakName(OldFieldName);
    if (!FReport || version > 2096) return;
    // Copies the value in both directions: a group without a new page also loses its new column.
    SetNewColumn(NewPage());
    SetReprintOnSubsequentPage(OldReprint);
    SetReprintOnSubsequentColumn(OldReprint);
    const TrpUnitType units = FReport->Units();
    // Uses the report's units, not FUnits, since OldThreshold was held back unconverted while
    // reading. A printer is passed only for printer pixels. The one old distance then serves as
    // both thresholds.
    const int threshold =
        UnitsToMMThousandths(units, 1, units == utPrinterPixels ? FReport->GetPrinter() : nullptr, OldThreshold);
    FmmNewPageThreshold = threshold;
    FmmNewColumnThreshold = threshold;
}

// Turns the stored name into a pipeline once the candidates are known. A pipeline already set
// wins, null entries are skipped, and the first match without regard to case is taken; with no
// match the group stays without one.
void TrpGroup::ResolveDataPipeline(const std::vector<TrpDataPipeline*>& pipelines) {
    if (FBreakType != btDataField || FDataPipeline || DataPipelineName.isEmpty()) return;
    for (TrpDataPipeline* pipeline : pipelines)
        if (pipeline && pipeline->Name().compare(DataPipelineName, Qt::CaseInsensitive) == 0) {
            SetDataPipeline(pipeline);
            return;
        }
}

// Matches by user name, exactly, where ResolveDataPipeline goes by Name. A null replacement is
// accepted and leaves the group without a pipeline.
void TrpGroup::ReplaceDataPipeline(TrpDataPipeline* pipeline, const QString& userName) {
    if (FDataPipeline && FDataPipeline->UserName() == userName) SetDataPipeline(pipeline);
}

// ---- Page rules

void TrpGroup::SetKeepTogether(bool value) {
    FKeepTogether = value;
    if (value) {
        SetNewPage(false);
        SetNewColumn(false);
        FKeepTogether = true;
    }
    ResetReport();
}

void TrpGroup::SetNewPage(bool value) {
    FNewPage = value;
    if (value) FKeepTogether = false;
    if (!IsReading()) ResetReport();
}

void TrpGroup::SetNewColumn(bool value) {
    FNewColumn = value;
    if (value) FKeepTogether = false;
    ResetReport();
}

void TrpGroup::SetHeaderForOrphanedFooter(bool value) {
    FHeaderForOrphanedFooter = value;
    ResetReport();
}

void TrpGroup::SetReprintOnSubsequentPage(bool value) {
    FReprintOnSubsequentPage = value;
    ResetReport();
}

void TrpGroup::SetReprintOnSubsequentColumn(bool value) {
    FReprintOnSubsequentColumn = value;
    ResetReport();
}

float TrpGroup::NewPageThreshold() const {
    return MMThousandthsToUnits(FmmNewPageThreshold, FUnits, 1, nullptr);
}

float TrpGroup::NewColumnThreshold() const {
    return MMThousandthsToUnits(FmmNewColumnThreshold, FUnits, 1, nullptr);
}

// While reading, the number is only kept in OldThreshold, because the report's units may not be
// known yet; Convert turns it into the stored form later. Otherwise it is converted at once: with
// inches, 1 is stored as 25400.
void TrpGroup::SetNewPageThreshold(double value) {
    if (IsReading()) {
        OldThreshold = float(value);
        return;
    }
    FmmNewPageThreshold = UnitsToMMThousandths(FUnits, 1, FReport ? FReport->GetPrinter() : nullptr, value);
    ResetReport();
}

void TrpGroup::SetNewColumnThreshold(double value) {
    FmmNewColumnThreshold = UnitsToMMThousandths(FUnits, 1, FReport ? FReport->GetPrinter() : nullptr, value);
    ResetReport();
}

// ---- Run

void TrpGroup::SendGroupEvent(int eventId) {
    SendEventNotify(this, eventId, nullptr);
}

// Prior and current value start out equal, so the first CheckForBreak on the same record finds no
// change.
void TrpGroup::InitBreaks() {
    FBreakNo = 0;
    FirstPageNo = LastPageNo = FirstColumn = 1;
    FBreakValue = GetCurrentBreakValue();
    FPriorValue = FBreakValue;
    FBreaking = false;
    SendGroupEvent(evGroupBreakStateChange);
}

void TrpGroup::InitBreakValue() {
    FPriorValue = GetCurrentBreakValue();
    FBreakValue = FPriorValue;
}

// Leaves FBreakNo and FBreaking as they are; only the page range and the two values go back to
// their start.
void TrpGroup::ResetBreakState() {
    FirstPageNo = LastPageNo = FirstColumn = 1;
    FBreakValue.clear();
    FPriorValue.clear();
}

// Call it once per record, since each call moves the current value into the prior one. The values
// A, A, B start a break at the third record only, and "a" differs from "A".
void TrpGroup::CheckForBreak() {
    FPriorValue = FBreakValue;
    FBreakValue = GetCurrentBreakValue();
    // A pipeline without records delivers no changing value, so the break is started regardless of
    // the comparison.
    const bool empty = FDataPipeline && FDataPipeline->HasState(psNoRecords);
    if (FBreakValue != FPriorValue || empty) StartBreak();
}

// Generation on the header is what HeaderStarting later tests, so the before-break event waits
// until the header really starts.
void TrpGroup::StartBreak() {
    FBreaking = true;
    for (TrpGroupBand* band : {FHeaderBand, FFooterBand})
        if (band) band->Generation = true;
    SendGroupEvent(evGroupBreakStateChange);
}

// A continued header belongs to the instance already running and sends no before-break event, yet
// it still moves the first page and column to the current ones.
void TrpGroup::HeaderStarting(bool continuing) {
    if (FHeaderBand && FHeaderBand->Generation && !continuing) DoBeforeGroupBreak();
    MarkFirstPage();
}

void TrpGroup::MarkFirstPage() {
    if (TrpCustomEngine* engine = FReport ? FReport->Engine() : nullptr) {
        FirstPageNo = engine->AbsolutePageNo;
        FirstColumn = engine->CurrentColumn;
    }
}

void TrpGroup::DoBeforeHeader() {
    SendGroupEvent(evGroupBeforeHeader);
}

void TrpGroup::DoBeforeFooter() {
    SendGroupEvent(evGroupBeforeFooter);
}

// The after-break event goes out before the counter rises, so its handlers still see the number of
// the instance just ended, 0 for the first.
void TrpGroup::FooterDone() {
    DoAfterGroupBreak();
    TrpCustomEngine* engine = FReport ? FReport->Engine() : nullptr;
    // Clears the mark for the engine's keep-together group, so that the next instance can be saved
    // and restored in its turn.
    if (engine && engine->KeepsTogether(this)) FKeptTogether = false;
    ++FBreakNo;
}

void TrpGroup::DoAfterGroupBreak() {
    if (AfterGroupBreak) AfterGroupBreak(this);
    SendGroupEvent(evGroupAfterBreak);
}

void TrpGroup::DoBeforeGroupBreak() {
    if (BeforeGroupBreak) BeforeGroupBreak(this);
    SendGroupEvent(evGroupBeforeBreak);
}

// ---- Keep together

void TrpGroup::PrepareKeepTogether() {
    if (!FKeepTogether || !FReport) return;
    if (!FCacheManager) {
        FCacheManager = std::make_unique<TrpCacheManager>(FReport);
        // Linked so that Notify hears of it if the manager is freed by someone else.
        AddNotifyTarget(FCacheManager.get());
    }
    ResetKeepTogetherCache();
}

// Records the state at the start of an instance: the cache page first, then the page's moment.
// Both are needed, as RestoreKeepTogether does nothing without a saved moment.
void TrpGroup::SaveKeepTogether() {
    TrpCustomEngine* engine = FReport ? FReport->Engine() : nullptr;
    if (!engine || !engine->KeepsTogether(this)) return;
    // On a page not yet started the group already begins at the top, so it counts as kept: nothing
    // is saved and no restore follows.
    if (!engine->GetPageStarted()) FKeptTogether = true;
    if (!FKeepTogether || FKeptTogether || !FCacheManager) return;
    FCacheManager->Renew();
    FCacheManager->SavePage(0);
    FCacheManager->SetDumpNotification(true);
    FSavedMoment = engine->Page().TakeMoment();
}

// Takes the run back to where SaveKeepTogether left it: cached state, pipeline positions, then the
// page. It acts once per instance, because the mark it sets blocks a second restore until
// FooterDone or a cache reset clears it.
void TrpGroup::RestoreKeepTogether() {
    TrpCustomEngine* engine = FReport ? FReport->Engine() : nullptr;
    if (!engine || !engine->KeepsTogether(this) || !FKeepTogether || FKeptTogether || !FCacheManager ||
        !FSavedMoment)
        return;
    FCacheManager->RestorePage(0);
    FCacheManager->SetDumpNotification(false);
    engine->RestorePipelinePositions();
    // Set after RestorePage, since a RestoreFromCache of this group would put the older stored
    // mark back.
    FKeptTogether = true;
    engine->Page().RestoreMoment(*FSavedMoment);
}

void TrpGroup::ResetKeepTogetherCache() {
    // The flag stops a nested call that arrives while Reset is still running.
    if (FResettingCache || !FCacheManager) return;
    FResettingCache = true;
    FCacheManager->Reset();
    FResettingCache = false;
    FKeptTogether = false;
}

// ---- Page numbers

bool TrpGroup::IsFirstPage() const {
    return FReport && FReport->AbsolutePageNo() == FirstPageNo;
}

int TrpGroup::GetPageNo() const {
    // On page 7 of an instance that began on page 5 this gives 3. Without a report the page counts
    // as 0.
    return (FReport ? FReport->AbsolutePageNo() : 0) - FirstPageNo + 1;
}

// Run after each page, so LastPageNo grows with the instance and pages cached earlier are brought
// up to the same range.
void TrpGroup::UpdateGroupPageCount() {
    if (FReport) LastPageNo = FReport->AbsolutePageNo();
    UpdateCachedPageRange();
}

void TrpGroup::UpdateCachedPageRange() {
    if (!CacheStream) return;
    // The records are whole: plain integer division finds the last one (a rounded quotient
    // could name a record past the end of the stream).
    int lastPage = -1;
    // A stream of 240 bytes with 24-byte records and a count of 1 gives 10 records, so the last
    // index is 9. An empty stream gives -1 and the loop does not run.
    if (CacheRecordSize > 0 && CacheCount > 0)
        lastPage = int(CacheStream->size() / CacheRecordSize / CacheCount) - 1;
    QByteArray record(RecordSize, '\0');
    // From the last record back, the records of the current instance learn its page range.
    for (int page = lastPage; page >= 0; --page) {
        if (!ReadRecord(page, record)) break;
        // An instance's records are adjacent, so the first one with another break number ends the
        // walk. With stored numbers 0, 1, 2, 2 and FBreakNo 2, the last two are updated and the
        // others stay.
        if (qFromLittleEndian<int32_t>(record.constData() + 12) != FBreakNo) break;
        // Only the first eight bytes change; the record is written back with the flags, break
        // number and column it was read with.
        qToLittleEndian<int32_t>(FirstPageNo, record.data());
        qToLittleEndian<int32_t>(LastPageNo, record.data() + 4);
        WriteRecord(page, record);
    }
}

// ---- Cache

void TrpGroup::RestoreFromCache(int page) {
    QByteArray record(RecordSize, '\0');
    // A record that cannot be read leaves the present state as it is.
    if (!ReadRecord(page, record)) return;
    const char* data = record.constData();
    FirstPageNo = qFromLittleEndian<int32_t>(data);
    LastPageNo = qFromLittleEndian<int32_t>(data + 4);
    FBreaking = data[8] != 0;
    FBreakNo = qFromLittleEndian<int32_t>(data + 12);
    FirstColumn = qFromLittleEndian<int32_t>(data + 16);
    FKeptTogether = data[21] != 0;
}

// Layout, little-endian: first page at 0, last page at 4, breaking at 8, break number at 12, first
// column at 16, kept together at 21; the other bytes stay zero. RestoreFromCache and
// UpdateCachedPageRange use the same offsets, so a change here must be made there too. The break
// values are not stored.
void TrpGroup::SaveToCache(int page) {
    QByteArray record(RecordSize, '\0');
    char* data = record.data();
    qToLittleEndian<int32_t>(FirstPageNo, data);
    qToLittleEndian<int32_t>(LastPageNo, data + 4);
    data[8] = FBreaking ? 1 : 0;
    qToLittleEndian<int32_t>(FBreakNo, data + 12);
    qToLittleEndian<int32_t>(FirstColumn, data + 16);
    data[21] = FKeptTogether ? 1 : 0;
    WriteRecord(page, record);
}

void TrpGroup::ResetCacheState() {
    FKeptTogether = false;
}

// ---- Outline

void TrpGroup::GetOutlineChildren(std::vector<TrpCommunicator*>& children) {
    if (!FReport) return;
    const int index = IndexOfGroup();
    if (index + 1 < FReport->GroupCount())
        children.push_back(FReport->Groups(index + 1));
    else
        AddSubReports(FReport->GetDetailBand(), children);
}

TrpCommunicator* TrpGroup::GetOutlineParent() {
    if (!FReport) return nullptr;
    return TrpCustomReport::FindOutlineParent(FReport->MainReport(), this);
}

void TrpGroup::OutlineChanged() {
    ResetReport();
}

// ---- Communicator

TrpCommunicator* TrpGroup::GetCommunicatorParent() const {
    return FReport;
}

// Objects the group only refers to can be freed before it, so each such pointer is cleared here to
// keep it from dangling.
void TrpGroup::Notify(TrpCommunicator* sender, int operation) {
    TrpCacheable::Notify(sender, operation);
    if (operation != opFreeing || !sender) return;
    if (sender == FDataPipeline) {
        FDataPipeline = nullptr;
        ResetReport();
    }
    // Uses release, not reset, as the manager is already being destroyed and a second delete must
    // not follow. The group's own reset empties the pointer before deleting, so it does not come
    // through here.
    if (FCacheManager && sender == FCacheManager.get()) FCacheManager.release();
    if (sender == FBreakComponent) FBreakComponent = nullptr;
}

void TrpGroup::SetOwnerComponent(TrpOwner* owner) {
    TrpCacheable::SetOwnerComponent(owner);
    for (TrpGroupBand* band : {FHeaderBand, FFooterBand})
        if (band) band->SetOwnerComponent(owner);
}

void TrpGroup::AddDesignState(uint16_t flags) {
    TrpCacheable::AddDesignState(flags);
    for (TrpGroupBand* band : {FHeaderBand, FFooterBand})
        if (band) band->AddDesignState(flags);
}

// Undoes AddDesignState in reverse, bands first and then the group.
void TrpGroup::RemoveDesignState(uint16_t flags) {
    for (TrpGroupBand* band : {FHeaderBand, FFooterBand})
        if (band) band->RemoveDesignState(flags);
    TrpCacheable::RemoveDesignState(flags);
}

// ---- stored form

namespace {

void MmGroup(TrfClass& rtti) {
    using G = TrpGroup;
    MmHeldBy<G, TrpCustomReport>(
        rtti, "TrpCustomReport", [](const G& g) { return g.Report(); },
        [](G& g, TrpCustomReport* r) { g.SetReport(r); },
        [](const TrpCustomReport& r) { return const_cast<TrpCustomReport&>(r).IsPrinting(); });
    TrfTable<G> t(rtti);
    t.Event(QStringLiteral("AfterGroupBreak"), evGroupAfterBreak)
        .Event(QStringLiteral("BeforeGroupBreak"), evGroupBeforeBreak)
        .Event(QStringLiteral("BeforeHeader"), evGroupBeforeHeader)
        .Event(QStringLiteral("BeforeFooter"), evGroupBeforeFooter)
        .Event(QStringLiteral("OnGetBreakValue"), evGroupBreakValue, {MmVarParam("BreakValue", rtString)});
    MmObject<G>(
        t, "BreakComponent", "TrpComponent",
        [](const G& g) -> TrpCommunicator* { return const_cast<G&>(g).GetBreakComponent(); },
        [](G& g, TrpCommunicator* c) {
            auto* component = MmTarget<TrpComponent>(c, "BreakComponent");
            if (!component) throw EConvertError(QStringLiteral("A break component is named by a component"));
            // The type goes first: with a field type still set, SetBreakName would store the name
            // as a field name without looking for the component.
            g.SetBreakType(btCustomField);
            g.SetBreakName(component->UserName());
        });
    MmObject<G>(
        t, "DataPipeline", "TrpDataPipeline", [](const G& g) -> TrpCommunicator* { return g.DataPipeline(); },
        [](G& g, TrpCommunicator* c) { g.SetDataPipeline(MmTarget<TrpDataPipeline>(c, "DataPipeline")); });
    // The bands are given a getter only, here and in the next entry.
    MmObject<G>(t, "FooterBand", "TrpBand", [](const G& g) -> TrpCommunicator* { return g.FooterBand(); });
    MmObject<G>(t, "HeaderBand", "TrpBand", [](const G& g) -> TrpCommunicator* { return g.HeaderBand(); });
    MmObject<G>(
        t, "Report", "TrpCustomReport", [](const G& g) -> TrpCommunicator* { return g.Report(); },
        [](G& g, TrpCommunicator* c) { MmMoveToReport(g, c); });
    MmRead<G>(t, "Breaking", rtBoolean, [](const G& g) { return TrpVariant(g.Breaking()); });
    MmRead<G>(t, "FirstPage", rtBoolean, [](const G& g) { return TrpVariant(g.IsFirstPage()); });
    MmRead<G>(t, "KeptTogether", rtBoolean, [](const G& g) { return TrpVariant(g.KeptTogether()); });
    // The cast is needed because working out the value may look up the component and runs the
    // handler and the event, so reading this property can have effects.
    MmRead<G>(t, "CurrentValue", rtString,
              [](const G& g) { return TrpVariant(const_cast<G&>(g).GetCurrentBreakValue()); });
    MmRead<G>(t, "Description", rtString,
              [](const G& g) { return TrpVariant(const_cast<G&>(g).GetDescription()); });
    MmRead<G>(t, "PriorValue", rtString, [](const G& g) { return TrpVariant(g.PriorValue()); });
    MmRead<G>(t, "FirstColumn", rtInteger, [](const G& g) { return TrpVariant(g.FirstColumn); });
    MmRead<G>(t, "FirstPageNo", rtInteger, [](const G& g) { return TrpVariant(g.FirstPageNo); });
    MmRead<G>(t, "LastPageNo", rtInteger, [](const G& g) { return TrpVariant(g.LastPageNo); });
    MmRead<G>(t, "GroupNo", rtInteger, [](const G& g) { return TrpVariant(g.IndexOfGroup()); });
    MmRead<G>(t, "Index", rtInteger, [](const G& g) { return TrpVariant(g.IndexOfGroup()); });
    MmRead<G>(t, "PageNo", rtInteger, [](const G& g) { return TrpVariant(g.GetPageNo()); });
    MmRead<G>(t, "PageCount", rtInteger, [](const G& g) { return TrpVariant(g.GetPageCount()); });
    MmReadWrite<G>(
        t, "Units", rtEnum, [](const G& g) { return TrpVariant(int64_t(g.Units())); },
        [](G& g, const TrpVariant& v) { g.SetUnits(TrpUnitType(int(v.AsDouble()))); }, "TrpUnitType");
}

} // namespace

void RegisterGroupReflection() {
    using G = TrpGroup;
    auto group =
        MakeCommunicatorRTTI<G>(QStringLiteral("TrpGroup"), RegisteredModelClass("TrpCacheable"), true);
    {
        TrfTable<G> t(*group);
        t.Prop(
            QStringLiteral("UserName"), rtString, [](const G& g) { return TrpVariant(g.UserName()); },
            [](G& g, const TrpVariant& v) { g.SetUserName(v.AsString()); });
        // The name is kept in DataPipelineName when read and becomes a pipeline in
        // ResolveDataPipeline.
        MrPipelineName<G>(
            t, "DataPipelineName", [](const G& g) { return g.DataPipeline(); }, &G::DataPipelineName);
        // The value at the end of this and the following entries repeats the field's initial value
        // in the class.
        MrProp(t, "BreakType", &G::BreakType, &G::SetBreakType, TrpVariant(int64_t(btDataField)),
               "TrpBreakType");
        MrProp(t, "BreakName", &G::BreakName, &G::SetBreakName, TrpVariant(QString()));
        MrProp(t, "HeaderForOrphanedFooter", &G::HeaderForOrphanedFooter, &G::SetHeaderForOrphanedFooter,
               TrpVariant(true));
        MrProp(t, "KeepTogether", &G::KeepTogether, &G::SetKeepTogether, TrpVariant(false));
        MrProp(t, "NewColumn", &G::NewColumn, &G::SetNewColumn, TrpVariant(false));
        MrProp(t, "NewPage", &G::NewPage, &G::SetNewPage, TrpVariant(false));
        t.Field(QStringLiteral("ResetPageNo"), &G::ResetPageNo, TrpVariant(false));
        MrProp(t, "ReprintOnSubsequentColumn", &G::ReprintOnSubsequentColumn,
               &G::SetReprintOnSubsequentColumn, TrpVariant(true));
        MrProp(t, "ReprintOnSubsequentPage", &G::ReprintOnSubsequentPage, &G::SetReprintOnSubsequentPage,
               TrpVariant(true));
        t.Field(QStringLiteral("Tag"), &G::Tag, TrpVariant(0));
        MrMM<G>(*group, "mmNewColumnThreshold", &G::mmNewColumnThreshold, &G::SetmmNewColumnThreshold);
        MrMM<G>(*group, "mmNewPageThreshold", &G::mmNewPageThreshold, &G::SetmmNewPageThreshold);
        MrUnits(t, "NewColumnThreshold", &G::NewColumnThreshold, &G::SetNewColumnThreshold);
        MrUnits(t, "NewPageThreshold", &G::NewPageThreshold, &G::SetNewPageThreshold);
        // Left open by the engine: a group's place reads 0.
        MrValue<G>(t, "Position", rtInteger, [](const G&) { return TrpVariant(0); });
        MrValue<G>(t, "BreakNo", rtInteger, [](const G& g) { return TrpVariant(g.BreakNo()); });
        MrValue<G>(t, "BreakValue", rtString, [](const G& g) { return TrpVariant(g.BreakValue()); });
        MrDropped(t, "Left");
        MrDropped(t, "Top");
        // An older definition's field name is only set aside here; Convert makes it the break name
        // for versions below 1270.
        t.Custom(QStringLiteral("FieldName"), nullptr, [](G& g, const TStreamValue& v) {
            if (!v.IsText()) throw EConvertError(QStringLiteral("a text expected"));
            g.OldFieldName = v.Text;
        });
        // One old flag stands for both reprint flags; Convert copies it to page and column.
        t.Custom(QStringLiteral("ReprintOnSubsequent"), nullptr, [](G& g, const TStreamValue& v) {
            if (v.Type != TValueType::True && v.Type != TValueType::False)
                throw EConvertError(QStringLiteral("a Boolean expected"));
            g.OldReprint = v.Type == TValueType::True;
        });
    }
    // Lists the header before the footer and leaves out a missing band.
    group->StreamChildren = [](const TrpCommunicator& c) {
        const auto& g = static_cast<const G&>(c);
        std::vector<const TrpRelative*> children;
        if (g.HeaderBand()) children.push_back(g.HeaderBand());
        if (g.FooterBand()) children.push_back(g.FooterBand());
        return children;
    };
    group->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        auto& g = static_cast<G&>(c);
        if (auto* header = dynamic_cast<TrpGroupHeaderBand*>(child.get())) {
            // Checked before release, so that on an error the child is still owned by the argument
            // and is freed with it.
            if (g.HeaderBand()) throw EConvertError(QStringLiteral("a second group header band"));
            // Ownership passes to the pointer made in the next line; releasing first keeps two
            // owners from deleting the same band.
            child.release();
            g.SetHeaderBand(std::unique_ptr<TrpGroupBand>(header));
        } else if (auto* footer = dynamic_cast<TrpGroupFooterBand*>(child.get())) {
            if (g.FooterBand()) throw EConvertError(QStringLiteral("a second group footer band"));
            child.release();
            g.SetFooterBand(std::unique_ptr<TrpGroupBand>(footer));
        } else {
            throw EConvertError(QStringLiteral("a group holds its header and footer bands only"));
        }
    };
    MrRegister(std::move(group), MmGroup);
}
