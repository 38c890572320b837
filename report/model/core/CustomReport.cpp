/*
 * Ties a report's bands, groups, data pipeline, modules, caches and engine together, and registers
 * how they are stored and reached from scripts. The bands, groups and modules sit in lists of
 * plain pointers that they join and leave through the Add and Remove methods, and the freeing
 * loops rely on each object leaving its list as it dies. Changes to layout or data lead to Reset,
 * which passes on to the engine unless the report is reading or producing. While pages are made,
 * the engine calls back through the handlers set in SetEngine. In a subreport, questions about
 * printing go to the topmost report, while cleared caches and freed parents travel along the
 * parent link.
 */
#include "CustomReport.h"

#include "Component.h"
#include "DateTime.h"
#include "EngineTexts.h"
#include "ModelReflection.h"
#include "ModelTables.h"
#include "Reflection.h"
#include "ReportErrors.h"
#include "ReportModule.h"
#include "ReportUtils.h"
#include "SubReport.h"
#include "UIServices.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// Null and already listed pipelines are skipped, so a list filled through here keeps the order of
// first sight.
void AddUnique(std::vector<TrpDataPipeline*>& list, TrpDataPipeline* pipeline) {
    if (pipeline && std::find(list.begin(), list.end(), pipeline) == list.end()) list.push_back(pipeline);
}

} // namespace

TrpCustomReport::TrpCustomReport(const TrpPrinterList& printers, TrpOwner* owner)
    : TrpProducer(printers, owner) {
    RegisterReportModelReflection();
    // EventNotify reacts to this event by clearing the page caches.
    AcceptEvent(evPipelineClosing);
    PrinterSetup().SetDocumentName(UserName());
    PrinterSetup().OnPageDefChange = [this] { PageDefChanged(); };
}

TrpCustomReport::~TrpCustomReport() {
    // Set first, because RemoveBand runs while the bands are freed and tells the designer nothing
    // once this flag is up.
    FDestroying = true;
    // The callback holds a pointer to this report, so it goes before anything else is taken apart.
    PrinterSetup().OnPageDefChange = nullptr;
    ClearCaches();
    SendDesignerMessage(dmReportDestroying, this);
    FreePopupMenus();
    // The engine is stopped here but freed only after the bands and groups: taking a band or group
    // out calls Reset, which still reaches the engine.
    if (FEngine) FEngine->SetStopPrinting(true);
    FreeBandsAndGroups();
    FreeEngine();
    ReleaseReportModules();
    // The cache managers that are left belong to others; they forget the report as it goes.
    for (TrpCacheManager* manager : std::vector<TrpCacheManager*>(FCacheManagers))
        RemoveCacheManager(manager);
}

void TrpCustomReport::FreeEngine() {
    FEngine.reset();
}

// ---- Bands and groups

int TrpCustomReport::IndexOfBand(const TrpBand* band) const {
    const auto it = std::find(FBands.begin(), FBands.end(), band);
    return it == FBands.end() ? -1 : int(it - FBands.begin());
}

int TrpCustomReport::IndexOfGroup(const TrpGroup* group) const {
    const auto it = std::find(FGroups.begin(), FGroups.end(), group);
    return it == FGroups.end() ? -1 : int(it - FGroups.begin());
}

TrpBand* TrpCustomReport::GetBand(int kind, int groupIndex) const {
    // For the two group kinds the index picks the group, and an index outside the list gives null.
    // For the other kinds the index plays no part, and the first band of that type in sorted order
    // is the answer.
    if (kind == btGroupHeader || kind == btGroupFooter) {
        if (groupIndex < 0 || groupIndex >= GroupCount()) return nullptr;
        TrpGroup* group = FGroups[size_t(groupIndex)];
        return kind == btGroupHeader ? static_cast<TrpBand*>(group->HeaderBand()) : group->FooterBand();
    }
    if (kind < 0 || kind >= BandTypeCount) return nullptr;
    for (TrpBand* band : FBands)
        if (band->BandType() == kind) return band;
    return nullptr;
}

void TrpCustomReport::AddBand(TrpBand* band) {
    // Null and a band already in the list are ignored, so adding twice does no harm and causes no
    // second reset.
    if (!band || IndexOfBand(band) >= 0) return;
    FBands.push_back(band);
    // The band may bring objects with it, so the name index is dropped and built again when a name
    // is next asked for. The look-ahead flag falls for the same reason: the next ResetLookAheads
    // has to walk the bands again to reach the new one.
    FObjectNames.reset();
    FLookAheadsDropped = false;
    band->StoreReport(this);
    if (band->Owner() != Owner()) band->SetOwnerComponent(Owner());
    SortBands();
    if ((DesignState() & dsDesigning) && !IsReading()) PostDesignerMessage(dmBandAdded, band);
    Reset();
}

void TrpCustomReport::RemoveBand(TrpBand* band) {
    // A band that is not in the list ends the call here, so a second removal changes nothing.
    if (!EraseFromList(FBands, band)) return;
    FObjectNames.reset();
    // A band that already names another report keeps that link; it is cut only while it still
    // points here.
    if (band->Report() == this) band->StoreReport(nullptr);
    SortBands();
    if ((DesignState() & dsDesigning) && !IsReading() && !FDestroying)
        SendDesignerMessage(dmBandRemoved, band);
    Reset();
}

void TrpCustomReport::AddGroup(TrpGroup* group) {
    if (!group || IndexOfGroup(group) >= 0) return;
    // The place in FGroups is the group's index, the one GetBand takes, so the order of adding
    // decides the nesting order that callers see.
    FGroups.push_back(group);
    if (group->Owner() != Owner()) group->SetOwnerComponent(Owner());
    Reset();
}

void TrpCustomReport::RemoveGroup(TrpGroup* group) {
    if (!EraseFromList(FGroups, group)) return;
    // Taking a group out moves those behind it down by one: of groups 0, 1 and 2, removing 1 makes
    // the last one number 1. Captions and sort keys are therefore asked for again, and the
    // designer hears of the order of each remaining header and footer.
    for (TrpGroup* remaining : FGroups)
        remaining->RefreshBandCaptions();
    SortBands();
    for (TrpGroup* remaining : FGroups)
        for (TrpBand* band :
             {static_cast<TrpBand*>(remaining->HeaderBand()), static_cast<TrpBand*>(remaining->FooterBand())})
            if (band) SendDesignerMessage(dmZOrderChanged, band);
    Reset();
}

void TrpCustomReport::CreateDefaultBands() {
    // Defaults are made only for a report without bands, so an existing layout is left as it is.
    if (!FBands.empty()) return;
    BeginDesignUpdate();
    // DefaultBands holds one bit for each band type. The two column bits follow the column count:
    // off with one column, on with two or more, whatever the caller had set there.
    const uint16_t columnBands = (1u << btColumnHeader) | (1u << btColumnFooter);
    if (FColumns < 2)
        DefaultBands &= uint16_t(~columnBands);
    else
        DefaultBands |= columnBands;
    try {
        for (int kind = 0; kind < BandTypeCount; ++kind) {
            // Kind 3, for example, is tested with 1u << 3 = 8. A kind whose bit is off, or that
            // has a band by now, is passed over.
            if (!(DefaultBands & (1u << kind)) || GetBand(kind)) continue;
            std::unique_ptr<TrpBand> band = CreateBandOfType(kind, Owner());
            if (!band) continue;
            // The name is made while the unique_ptr still holds the band, so a failure there frees
            // it; from release() on, the band belongs to the report.
            band->SetName(MakeComponentName(band.get()));
            band.release()->SetReport(this);
        }
    } catch (...) {
        // The bracket opened by BeginDesignUpdate is closed on failure too, or dsDesignUpdate
        // would stay set. Bands made before the failure remain, hence the modified mark.
        EndDesignUpdate();
        SetModified(true);
        throw;
    }
    EndDesignUpdate();
    SetModified(true);
}

void TrpCustomReport::FreeBandsAndGroups() {
    // With the index gone, BandObjectLeft has nothing to do for the objects that now leave one
    // after another.
    FObjectNames.reset();
    while (!FBands.empty()) {
        TrpBand* band = FBands.back();
        // A group band goes with its group.
        if (band->Group()) {
            // The band is only unlisted and unlinked here, not deleted. Deleting it as well would
            // free it twice, since its group frees it in the loop below.
            FBands.pop_back();
            band->StoreReport(nullptr);
        } else {
            // The loop ends because the dying band takes itself off FBands; the group loop below
            // rests on the same behaviour.
            delete band;
        }
    }
    while (!FGroups.empty())
        delete FGroups.back();
}

void TrpCustomReport::SortBands() {
    // Each sort key is fetched once and kept beside its band instead of being asked for at each
    // comparison. The keys compare as text, so "10" sorts before "9" and numbers in them need a
    // fixed width. Bands with equal keys keep their present order.
    std::vector<std::pair<QString, TrpBand*>> ranked;
    ranked.reserve(FBands.size());
    for (TrpBand* band : FBands)
        ranked.emplace_back(band->GetSortKey(), band);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < ranked.size(); ++i)
        FBands[i] = ranked[i].second;
}

bool TrpCustomReport::FindObjectByName(const QString& name, int& bandIndex, int& objectIndex) const {
    for (int b = 0; b < BandCount(); ++b) {
        const int o = FBands[size_t(b)]->FindObjectByName(name);
        if (o >= 0) {
            bandIndex = b;
            objectIndex = o;
            return true;
        }
    }
    // Both indexes become 0 on failure, which is also a valid position, so callers have to go by
    // the returned value.
    bandIndex = objectIndex = 0;
    return false;
}

// ---- Pipelines

void TrpCustomReport::SetDataPipeline(TrpDataPipeline* pipeline) {
    // Setting the same pipeline again costs nothing: no notification, no reset of finished pages.
    if (pipeline == FDataPipeline) return;
    TrpDataPipeline* old = FDataPipeline;
    if (old) RemoveNotifyTarget(old);
    FDataPipeline = pipeline;
    if (pipeline) pipeline->AddEventNotify(this);
    Notify(pipeline, opDataChange);
    if (FDesigner) NotifyAll(opDataChange);
    // During a load only the link itself changes. The objects and groups bring their own bindings,
    // and AutoStop its stored value, which the lines below would overwrite.
    if (IsReading() || (DesignState() & dsLoadingTemplate)) return;
    PropagateDataPipeline(pipeline, old);
    // A report without data has no end of data to stop it, so AutoStop goes on with a null
    // pipeline and off with a real one.
    AutoStop = pipeline == nullptr;
    Reset();
    SendDesignerMessage(dmReportPipelineChanged, this);
}

void TrpCustomReport::PropagateDataPipeline(TrpDataPipeline* newPipeline, TrpDataPipeline* oldPipeline) {
    // A null pipeline has no fields, so the tests below fail for it without a check of their own.
    auto hasField = [](TrpDataPipeline* pipeline, const QString& field) {
        return pipeline && pipeline->PositionOfFieldName(field) >= 0;
    };
    for (TrpBand* band : FBands) {
        auto* detail = dynamic_cast<TrpDetailBand*>(band);
        // A detail band with a pipeline of its own feeds its objects from there, so the report's
        // change passes it by.
        if (detail && detail->DataPipeline()) continue;
        for (int i = 0; i < band->ObjectCount(); ++i) {
            TrpComponent* object = band->Objects(i);
            if (!object->IsDataAware() || !object->ParentDataPipeline()) continue;
            // An object bound to the old pipeline moves to the new one, even when that is null.
            // One bound to some third pipeline stays. An unbound object joins the new pipeline
            // only if its field name is empty or is found there: with field "City" it needs a
            // pipeline that has "City".
            if (object->DataPipeline()) {
                if (object->DataPipeline() == oldPipeline) object->SetDataPipeline(newPipeline);
            } else if (newPipeline &&
                       (object->DataField().isEmpty() || hasField(newPipeline, object->DataField()))) {
                object->SetDataPipeline(newPipeline);
            }
        }
    }
    for (TrpGroup* group : FGroups) {
        // Groups that break on something other than a data field take no part.
        if (group->BreakType() != btDataField) continue;
        if (group->DataPipeline() == oldPipeline ||
            (newPipeline && (group->BreakName().isEmpty() || hasField(newPipeline, group->BreakName()))))
            group->SetDataPipeline(newPipeline);
    }
}

void TrpCustomReport::GetDataPipelines(std::vector<TrpDataPipeline*>& list) const {
    // The report's pipeline comes first, then the detail band's, then those of the objects in band
    // order. Entries the caller already has in the list stay and are not added again.
    AddUnique(list, FDataPipeline);
    if (auto* detail = dynamic_cast<TrpDetailBand*>(GetDetailBand())) AddUnique(list, detail->DataPipeline());
    for (TrpBand* band : FBands)
        for (int i = 0; i < band->ObjectCount(); ++i) {
            // Each object fills a list of its own, which is then merged through AddUnique, so two
            // objects on the same pipeline leave one entry.
            std::vector<TrpDataPipeline*> objectPipelines;
            band->Objects(i)->AddDataPipelines(objectPipelines);
            for (TrpDataPipeline* pipeline : objectPipelines)
                AddUnique(list, pipeline);
        }
}

void TrpCustomReport::ChangeDataFieldName(TrpDataPipeline* pipeline, const QString& oldName,
                                          const QString& newName) {
    for (TrpBand* band : FBands)
        band->ChangeDataFieldName(pipeline, oldName, newName);
    // The call to the groups carries no pipeline, so they are told only when the renamed field
    // belongs to the report's own pipeline. The bands get the pipeline passed along and can tell
    // for themselves.
    if (pipeline != FDataPipeline) return;
    for (TrpGroup* group : FGroups)
        group->ChangeDataFieldName(oldName, newName);
}

void TrpCustomReport::ReplaceDataPipeline(TrpDataPipeline* pipeline, const QString& userName) {
    // The user name is compared with its case here, unlike the component name in
    // ResolveDataPipelines. Setting the pipeline also rebinds the objects and groups that used the
    // old one, before the bands and groups get their own call.
    if (FDataPipeline && FDataPipeline->UserName() == userName) SetDataPipeline(pipeline);
    for (TrpBand* band : FBands)
        band->ReplaceDataPipeline(pipeline, userName);
    for (TrpGroup* group : FGroups)
        group->ReplaceDataPipeline(pipeline, userName);
}

void TrpCustomReport::ResolveDataPipelines(const std::vector<TrpDataPipeline*>& pipelines) {
    // A pipeline that is already set is not looked up again. Otherwise the first one with the
    // stored name, upper or lower case, is taken and null entries are skipped; without a match the
    // report stays without a pipeline and the bands and groups still resolve theirs.
    if (!FDataPipeline && !DataPipelineName.isEmpty())
        for (TrpDataPipeline* pipeline : pipelines)
            if (pipeline && pipeline->Name().compare(DataPipelineName, Qt::CaseInsensitive) == 0) {
                SetDataPipeline(pipeline);
                break;
            }
    for (TrpBand* band : FBands)
        band->ResolveDataPipelines(pipelines);
    for (TrpGroup* group : FGroups)
        group->ResolveDataPipeline(pipelines);
}

// ---- Layout

int TrpCustomReport::GetPrintableWidth() {
    return PrinterSetup().PageDef().GetPrintableWidth();
}

int TrpCustomReport::GetPrintableHeight() {
    return PrinterSetup().PageDef().GetPrintableHeight();
}

void TrpCustomReport::SetColumns(int value) {
    const int oldColumns = FColumns;
    const int oldWidth = FmmColumnWidth;
    // Zero and negative counts become one column.
    FColumns = value > 0 ? value : 1;
    // A load reads the column width as a value of its own, so it is not worked out here.
    if (IsReading()) return;
    bool accepted = true;
    const int printable = GetPrintableWidth();
    if (FColumns >= 2) {
        // The new width has to be in place before the check, which measures the bands inside
        // columns against FmmColumnWidth. The division rounds down: 190000 over 3 columns gives
        // 63333 and leaves 1 thousandth unused.
        FmmColumnWidth = printable / FColumns;
        accepted = ConfirmObjectsBeyondWidth(printable, txObjectsBeyondWidth);
        // Outside design mode, going from one column to several adds the missing column header and
        // footer. An empty report gets none here, since CreateDefaultBands chooses them by the
        // column count.
        if (accepted && !(DesignState() & dsDesigning) && oldColumns == 1 && !FBands.empty()) {
            for (int kind : {int(btColumnHeader), int(btColumnFooter)}) {
                if (GetBand(kind)) continue;
                std::unique_ptr<TrpBand> band = CreateBandOfType(kind, nullptr);
                band->SetName(MakeComponentName(band.get()));
                band.release()->SetReport(this);
            }
        }
    } else if (FDesigner) {
        // Going back to one column does this work only with a designer attached; without one, the
        // width and the column bands stay as they are.
        FmmColumnWidth = printable;
        TrpBand* header = GetBand(btColumnHeader);
        TrpBand* footer = GetBand(btColumnFooter);
        // The user is asked only when one of the two bands holds objects that would be lost, and
        // the text says which of them, or both, does. Empty column bands go without a question.
        if (oldColumns > 1 && header && footer && (header->ObjectCount() > 0 || footer->ObjectCount() > 0)) {
            const int message = header->ObjectCount() > 0 && footer->ObjectCount() > 0
                                    ? txColumnBandsBothHoldObjects
                                : header->ObjectCount() > 0 ? txColumnHeaderHoldsObjects
                                                            : txColumnFooterHoldsObjects;
            accepted = UIServices().MessageBox(TMsgKind::Warning, QString(), GetEngineMessage(message),
                                               TMsgButtons::OkCancel) == TMsgResult::Ok;
        }
        if (accepted && !(DesignState() & dsDesigning) && header && footer) {
            delete header;
            delete footer;
        }
    }
    if (accepted) {
        ColumnsChanged();
    } else {
        // A refusal brings back both the count and the width, as they belong together, and no
        // reset follows.
        FColumns = oldColumns;
        FmmColumnWidth = oldWidth;
    }
}

float TrpCustomReport::ColumnWidth() const {
    // A printer is looked up for printer pixels alone, as only their size depends on the device.
    // GetPrinter is not const, hence the cast.
    const TrpCustomPrinter* printer =
        FUnits == utPrinterPixels ? const_cast<TrpCustomReport*>(this)->GetPrinter() : nullptr;
    return MMThousandthsToUnits(FmmColumnWidth, FUnits, 0, printer);
}

void TrpCustomReport::SetColumnWidth(double value) {
    // While loading, the width arrives in thousandths through mmColumnWidth, or, from older
    // definitions, is put aside in OldColumnWidth for Convert.
    if (IsReading()) return;
    const int oldWidth = FmmColumnWidth;
    const int printable = GetPrintableWidth();
    int width = UnitsToMMThousandths(FUnits, 0, FUnits == utPrinterPixels ? GetPrinter() : nullptr, value);
    // A column can be no wider than the printable area.
    width = std::min(width, printable);
    // No width leaves no columns; when they may not go, the width stays.
    if (width <= 0 && FColumns >= 2) {
        width = 0;
        SetColumns(1);
        // SetColumns may have been refused by the user and have put the old count back; then the
        // old width is still valid and stays.
        if (FColumns != 1) return;
    }
    FmmColumnWidth = width;
    bool accepted = true;
    if (FColumns > 1) {
        accepted = ConfirmObjectsBeyondWidth(printable, txObjectsBeyondWidth);
        // The count only ever shrinks here. With 190000 printable, 3 columns and a new width of
        // 70000, 190000 / 70000 gives 2, so one column goes; with a width of 50000 the 3 columns
        // fit and stay.
        if (accepted && width > 0 && printable / width < FColumns) FColumns = printable / width;
    }
    if (accepted)
        ColumnsChanged();
    else
        FmmColumnWidth = oldWidth;
}

int TrpCustomReport::spColumnWidth() const {
    return int(MMThousandthsToUnits(FmmColumnWidth, utScreenPixels, 0, nullptr));
}

QStringList TrpCustomReport::ColumnPositions() const {
    // A copy is converted, so the stored thousandths do not change. While reading, callers get the
    // stored lines themselves.
    QStringList lines = FmmColumnPositions;
    if (IsReading()) return lines;
    MMThousandthsListToUnits(lines, FUnits, 0, nullptr);
    return lines;
}

void TrpCustomReport::SetColumnPositions(const QStringList& lines) {
    FmmColumnPositions = lines;
    // Lines set during a load are taken as they come, without conversion from the report's units.
    if (IsReading()) return;
    UnitsListToMMThousandths(FmmColumnPositions, FUnits, 0, nullptr);
    Reset();
}

// A blank page and a blank report exclude each other, and the one that is new wins: with the blank
// page set before, a value holding both keeps the blank report, and the other way round. If
// neither is given, the blank page is added. A blank page in turn drops the message on the page.
void TrpCustomReport::SetNoDataBehaviors(TrpNoDataBehaviors value) {
    if ((FNoDataBehaviors & NoData(ndBlankPage)) && (value & NoData(ndBlankReport)))
        value &= ~NoData(ndBlankPage);
    if ((FNoDataBehaviors & NoData(ndBlankReport)) && (value & NoData(ndBlankPage)))
        value &= ~NoData(ndBlankReport);
    if (!(value & (NoData(ndBlankPage) | NoData(ndBlankReport)))) value |= NoData(ndBlankPage);
    if ((value & NoData(ndBlankPage)) && (value & NoData(ndMessageOnPage))) value &= ~NoData(ndMessageOnPage);
    FNoDataBehaviors = value;
    Reset();
}

void TrpCustomReport::SetPageLimit(int value) {
    FPageLimit = value;
    Reset();
}

void TrpCustomReport::SetPassSetting(TrpPassSettingType value) {
    FPassSetting = value;
    SetModified(true);
    Reset();
}

void TrpCustomReport::SetUnits(TrpUnitType value) {
    // The unit matters for values that go in and out; the column sizes are stored in thousandths
    // of a millimetre, so nothing is recalculated and the finished pages stay.
    FUnits = value;
    for (TrpGroup* group : FGroups)
        group->SetUnits(value);
    for (TrpBand* band : FBands)
        band->SetUnits(value);
    if (!IsReading()) SendDesignerMessage(dmUnitsChanged, this);
}

void TrpCustomReport::ColumnsChanged() {
    for (TrpBand* band : FBands)
        band->RefreshDesignWidth();
    // The bands have their new design width before the designer hears of the change.
    PostDesignerMessage(dmColumnsChanged, nullptr);
    Reset();
}

bool TrpCustomReport::CheckPageDefChange(const TrpPageDef& newPageDef) {
    const int width = newPageDef.GetPrintableWidth();
    // A page change that leaves the printable width alone, such as a new height, needs no
    // question. Otherwise True means the change may go ahead, and the objects in the way have been
    // freed if the user agreed.
    if (width == GetPrintableWidth()) return true;
    return ConfirmObjectsBeyondWidth(width, txObjectsBeyondPageWidth);
}

bool TrpCustomReport::CheckObjectsBeyondWidth(bool freeThem, int width) {
    // The list is copied and the objects are walked from the last to the first, so that deletions
    // do not disturb either walk. The left edge decides: with a limit of 63333 an object at 63333
    // stays, even if it reaches further, and one at 63334 counts as beyond.
    for (TrpBand* band : std::vector<TrpBand*>(FBands)) {
        const int limit = band->IsInColumn() && FColumns > 1 ? FmmColumnWidth : width;
        for (int i = band->ObjectCount() - 1; i >= 0; --i) {
            TrpComponent* object = band->Objects(i);
            if (object->mmLeft() <= limit) continue;
            // When only looking, the first hit answers True. When freeing, the walk goes to the
            // end and the result is False.
            if (!freeThem) return true;
            delete object;
        }
    }
    return false;
}

bool TrpCustomReport::ConfirmObjectsBeyondWidth(int width, int messageNo) {
    // Without a designer nobody can be asked: the change is accepted and the objects beyond the
    // width stay.
    if (!FDesigner) return true;
    // The first walk only looks, so nothing is deleted before the user has agreed.
    if (!CheckObjectsBeyondWidth(false, width)) return true;
    if (UIServices().MessageBox(TMsgKind::Warning, QString(), GetEngineMessage(messageNo),
                                TMsgButtons::OkCancel) != TMsgResult::Ok)
        return false;
    CheckObjectsBeyondWidth(true, width);
    return true;
}

// ---- Engine and run

void TrpCustomReport::SetEngine(std::unique_ptr<TrpCustomEngine> engine) {
    // The engine held so far is freed by this assignment. Null is allowed, and the methods here
    // test for an engine before they use it.
    FEngine = std::move(engine);
    if (!FEngine) return;
    // These two handlers are how page ends and finished pages get from the engine back to the
    // report.
    FEngine->OnEndPage = [this](TrpCustomEngine*) { EngineEndPage(); };
    FEngine->OnPageReady = [this](TrpCustomEngine*) { EngineSendPage(); };
}

void TrpCustomReport::EndOfData() {
    if (FEngine) FEngine->EndOfData();
}

void TrpCustomReport::EndOfReport() {
    if (FEngine) FEngine->EndOfReport();
}

void TrpCustomReport::StopEngine() {
    if (FEngine) FEngine->SetStopPrinting(true);
}

TrpCustomReport* TrpCustomReport::TopReport() {
    TrpCustomReport* report = this;
    while (report->FParentReport)
        report = report->FParentReport;
    return report;
}

bool TrpCustomReport::IsNextUncachedPage() {
    TrpCustomEngine* engine = TopReport()->Engine();
    // The topmost report's engine decides, as its pages are the ones being cached; without an
    // engine the page counts as uncached.
    return !engine || engine->IsNextUncachedPage();
}

void TrpCustomReport::EngineEndPage() {
    DoEndPage();
    // The handlers see the page end before the limit is applied. With a limit of 5, the end of
    // page 5 ends the report; 0 or less means no limit.
    if (FPageLimit > 0 && AbsolutePageNo() >= FPageLimit) EndOfReport();
}

void TrpCustomReport::NotifyGenerationStart() {
    SendEventNotify(this, evGenerationStart, nullptr);
}

void TrpCustomReport::NotifyBandsPageEnd() {
    for (TrpBand* band : FBands)
        band->PageEnd();
}

void TrpCustomReport::PrepareGeneration() {
    // A new run may give the bands new look-aheads, so the next ResetLookAheads has to do its walk
    // again.
    FLookAheadsDropped = false;
    for (TrpBand* band : FBands)
        band->StartGeneration();
    for (TrpGroup* group : FGroups)
        group->PrepareKeepTogether();
}

void TrpCustomReport::InitializeData() {
    for (TrpBand* band : FBands)
        band->InitGeneration();
    for (TrpGroup* group : FGroups)
        group->InitBreaks();
}

void TrpCustomReport::EndGeneration() {
    for (TrpBand* band : FBands)
        band->EndGeneration();
    for (TrpGroup* group : FGroups)
        group->EndGeneration();
}

void TrpCustomReport::ResetLookAheads() {
    // Once dropped, look-aheads are not walked again until a band is added or a run is prepared.
    // An object that joins a band in between is reset by BandObjectJoined, which keeps the flag
    // true to its word.
    if (FLookAheadsDropped) return;
    for (TrpBand* band : FBands)
        band->ResetLookAheads();
    FLookAheadsDropped = true;
}

void TrpCustomReport::HandlePrintException(const std::exception& error) {
    // Devices and engine are stopped before anything else, so the run ends whether or not an
    // exception follows.
    Publisher().CancelDevices();
    if (FEngine) FEngine->SetStopPrinting(true);
    // In silent mode the call returns normally, and the stop flag is what remains to tell that the
    // run broke off.
    if (FEngine && FEngine->SilentExceptions) return;
    // The program's own errors bring their text along; for other exceptions what() is read as
    // UTF-8. Either text goes into a new EPrintError behind a general first line, so callers meet
    // one exception type.
    const auto* known = dynamic_cast<const EOndaError*>(&error);
    const QString text = known ? known->Message() : QString::fromUtf8(error.what());
    throw EPrintError(GetEngineMessage(1023) + QStringLiteral("\r\n\r\n") + text);
}

bool TrpCustomReport::IsPrinting() {
    // A report inside another counts as printing for as long as the outermost one prints.
    return TopReport()->Printing;
}

void TrpCustomReport::Reset() {
    TrpProducer::Reset();
    // The engine is left alone during a load and during production, when its state is in use.
    // Since many setters end here, they can be called at those times without losing pages.
    if (!IsReading() && !Producing() && FEngine) FEngine->Reset();
}

// ---- Events

#define ONDA_REPORT_EVENT(Method, Handler, Event)                                                            \
    void TrpCustomReport::Method() {                                                                         \
        if (Handler) Handler(this);                                                                          \
        SendEventNotify(this, Event, nullptr);                                                               \
    }

// In each of these the assigned handler runs first and the event goes out afterwards, so listeners
// find whatever the handler has changed.
ONDA_REPORT_EVENT(DoEndColumn, OnEndColumn, evEndColumn)
ONDA_REPORT_EVENT(DoEndFirstPass, OnEndFirstPass, evEndFirstPass)
ONDA_REPORT_EVENT(DoEndPage, OnEndPage, evEndPage)
ONDA_REPORT_EVENT(DoEndSecondPass, OnEndSecondPass, evEndSecondPass)
ONDA_REPORT_EVENT(DoStartColumn, OnStartColumn, evStartColumn)
ONDA_REPORT_EVENT(DoStartFirstPass, OnStartFirstPass, evStartFirstPass)
ONDA_REPORT_EVENT(DoStartPage, OnStartPage, evStartPage)
ONDA_REPORT_EVENT(DoStartSecondPass, OnStartSecondPass, evStartSecondPass)
#undef ONDA_REPORT_EVENT

void TrpCustomReport::DoNoData(TrpForm* dialog, bool& showDialog, TrpDrawCommand* drawCommand,
                               bool& addDrawCommand) {
    // The handler gets the flags first and may change them. The variants are made from the result,
    // so listeners of the event start from the handler's answer and have the last word.
    if (OnNoData) OnNoData(this, dialog, showDialog, drawCommand, addDrawCommand);
    TrpVariant show(showDialog);
    TrpVariant add(addDrawCommand);
    TrpParamList params;
    params.AddObject(QStringLiteral("aDialog"), dialog);
    // The parameter refers to the local variant rather than holding a value, which is how a
    // listener's change can be read back below.
    params.AddReference(QStringLiteral("aShowDialog"), &show);
    params.AddObject(QStringLiteral("aDrawCommand"), drawCommand);
    params.AddReference(QStringLiteral("aAddDrawCommand"), &add);
    SendEventNotify(this, evNoData, &params);
    showDialog = show.AsBoolean();
    addDrawCommand = add.AsBoolean();
}

// ---- Caches

void TrpCustomReport::AddCacheManager(TrpCacheManager* manager) {
    if (!manager || std::find(FCacheManagers.begin(), FCacheManagers.end(), manager) != FCacheManagers.end())
        return;
    FCacheManagers.push_back(manager);
    // Through this link the report learns that a manager is being freed, and Notify then takes it
    // off the list.
    AddNotifyTarget(manager);
}

void TrpCustomReport::RemoveCacheManager(TrpCacheManager* manager) {
    // This erases from FCacheManagers, which is why the destructor walks a copy of that list.
    if (!EraseFromList(FCacheManagers, manager)) return;
    RemoveNotifyTarget(manager);
}

void TrpCustomReport::ClearCaches() {
    // The pages of the outer report contain what this one printed, so its caches are outdated too;
    // the call climbs to the topmost report before the own managers are cleared.
    if (FParentReport) FParentReport->ClearCaches();
    for (TrpCacheManager* manager : FCacheManagers) {
        manager->SetDumpNotification(true);
        manager->ClearCache();
    }
}

void TrpCustomReport::AddCacheables(std::vector<TrpCacheable*>& list) {
    // The engine is left out when there is none, so the list can begin with a group or a band.
    if (FEngine) list.push_back(FEngine.get());
    for (TrpGroup* group : FGroups)
        list.push_back(group);
    for (TrpBand* band : FBands) {
        list.push_back(band);
        for (int i = 0; i < band->ObjectCount(); ++i)
            list.push_back(band->Objects(i));
    }
    // The reports of the subreports keep their state with this report's pages.
    for (TrpBand* band : FBands)
        for (int i = 0; i < band->ObjectCount(); ++i)
            if (TrpCustomReport* nested = band->Objects(i)->NestedReport()) nested->AddCacheables(list);
}

// ---- Subreports

void TrpCustomReport::SetParentReport(TrpCustomReport* report) {
    if (report == FParentReport) return;
    if (FParentReport) RemoveNotifyTarget(FParentReport);
    FParentReport = report;
    // Cutting the link leaves the designer as it is; a new parent passes its own on. The link for
    // notifications lets Notify clear FParentReport when the parent is freed first.
    if (!report) return;
    AddNotifyTarget(report);
    SetReportDesigner(report->ReportDesigner());
}

// ---- Designer

void TrpCustomReport::SetReportDesigner(TrpDesigner* designer) {
    if (designer == FDesigner) return;
    // The messages go to whatever FDesigner holds at that moment: the old designer hears that it
    // is being replaced, the new one that it has taken over. Either may be null, and then its
    // message is dropped.
    SendDesignerMessage(dmDesignerChanging, this);
    FDesigner = designer;
    SendDesignerMessage(dmDesignerChanged, this);
    // The subreports' reports are designed with this one.
    for (TrpBand* band : FBands)
        for (int i = 0; i < band->ObjectCount(); ++i)
            if (auto* sub = dynamic_cast<TrpSubReport*>(band->Objects(i)); sub && sub->Report())
                sub->Report()->SetReportDesigner(designer);
}

void TrpCustomReport::SendDesignerMessage(int message, TrpCommunicator* object) {
    // Nothing reaches the designer while the topmost report prints. The last argument is what sets
    // this call apart from PostDesignerMessage.
    if (FDesigner && !IsPrinting()) FDesigner->DesignerMessage(message, object, false);
}

void TrpCustomReport::PostDesignerMessage(int message, TrpCommunicator* object) {
    if (FDesigner && !IsPrinting()) FDesigner->DesignerMessage(message, object, true);
}

TrpPopupMenu* TrpCustomReport::GetPopupMenu(const TrpCommunicator* object,
                                            const std::function<std::unique_ptr<TrpPopupMenu>()>& create) {
    // Objects of one class share one menu, made when the first of them asks. If none can be made,
    // nothing is stored and the next request tries again.
    const QString className = object->ClassName();
    auto found = FPopupMenus.find(className);
    if (found == FPopupMenus.end()) {
        std::unique_ptr<TrpPopupMenu> menu = create();
        if (!menu) return nullptr;
        // OnPopupMenuClick is read at the time of the click, so a handler set after the menu was
        // made works as well.
        menu->OnItemClick = [this](TrpPopupMenu& menu, TrpPopupItem& item) {
            if (OnPopupMenuClick) OnPopupMenuClick(menu, item);
        };
        found = FPopupMenus.emplace(className, std::move(menu)).first;
    }
    return found->second.get();
}

void TrpCustomReport::RefreshPopupMenuCaptions() {
    for (auto& [className, menu] : FPopupMenus)
        menu->RefreshCaptions();
}

void TrpCustomReport::FreePopupMenus() {
    FPopupMenus.clear();
}

void TrpCustomReport::BeginDesignUpdate() {
    // The flag is up before the designer hears of the start and down before it hears of the end,
    // so it can be tested while the message is handled. Each begin needs its end, as
    // CreateDefaultBands shows in its error path.
    AddDesignState(dsDesignUpdate);
    SendDesignerMessage(dmBeginDesignUpdate, this);
}

void TrpCustomReport::EndDesignUpdate() {
    RemoveDesignState(dsDesignUpdate);
    SendDesignerMessage(dmEndDesignUpdate, this);
}

// ---- Outline

void TrpCustomReport::GetOutlineChildren(std::vector<TrpCommunicator*>& children) {
    const TrpBand* detail = GetDetailBand();
    // Without a detail band this is end(): the first loop then takes all the bands, and the return
    // below keeps the last loop from stepping past the end.
    const auto detailAt = std::find(FBands.begin(), FBands.end(), detail);
    for (auto band = FBands.begin(); band != detailAt; ++band)
        AddSubReports(*band, children);
    // With groups the detail band's subreports come below the last group.
    if (!FGroups.empty())
        children.push_back(FGroups.front());
    else
        AddSubReports(detail, children);
    if (detailAt == FBands.end()) return;
    for (auto band = detailAt + 1; band != FBands.end(); ++band)
        AddSubReports(*band, children);
}

// Searches downwards from start and returns the direct holder of the object, or null. The children
// of one level are compared before the search goes into them, and anything that is neither a
// report nor an outline source has no children. The start itself is not found as an object, since
// it is nobody's child here.
TrpCommunicator* TrpCustomReport::FindOutlineParent(TrpCommunicator* start, TrpCommunicator* object) {
    std::vector<TrpCommunicator*> children;
    if (auto* report = dynamic_cast<TrpCustomReport*>(start))
        report->GetOutlineChildren(children);
    else if (auto* source = dynamic_cast<IrpOutlineSource*>(start))
        source->GetOutlineChildren(children);
    else
        return nullptr;
    if (std::find(children.begin(), children.end(), object) != children.end()) return start;
    for (TrpCommunicator* child : children)
        if (TrpCommunicator* found = FindOutlineParent(child, object)) return found;
    return nullptr;
}

// ---- Names, owner, copying

namespace {

// The number a band object's user name carries after its class's base ("Label12": 12); 0 for
// none.
qint64 UserNameNumber(const QString& name, const QString& base) {
    // With the base "Label", "label12" gives 12 and "Label007" gives 7. "Label", "Label-3",
    // "Label+3", "LabelX" and a number too large for an int give 0, which stands for a name
    // outside the numbering.
    if (!name.startsWith(base, Qt::CaseInsensitive)) return 0;
    const QString rest = name.mid(base.size());
    bool isNumber = false;
    const int number = rest.toInt(&isNumber);
    return isNumber && number > 0 && !rest.startsWith(QLatin1Char('+')) ? number : 0;
}

} // namespace

// An index over the names of the band objects, built on first use and kept up to date by the
// BandObject methods. It spares each new or renamed object a walk through all the bands.
struct TrpCustomReport::TObjectNames {
    // The band objects by their user names, case folded, and the key each is filed under.
    QMultiHash<QString, TrpComponent*> ByUserName;
    // The key must be remembered because a renamed object already reports its new name when Name
    // is called, and the old entry could no longer be found by it.
    std::unordered_map<const TrpComponent*, QString> Keys;
    // Per class, made with the first name asked for one of it.
    struct TClassNumbers {
        QString Base;
        TrpUsedNumbers Numbers;
    };
    std::map<QString, TClassNumbers> Numbers;

    void Name(TrpComponent* object) {
        // Forgetting first makes the same call serve new and renamed objects, and calling it twice
        // leaves one entry.
        Forget(object);
        const QString key = object->UserName().toCaseFolded();
        // An object with an empty name cannot be found by name but still gets an entry in Keys.
        if (!key.isEmpty()) ByUserName.insert(key, object);
        Keys.emplace(object, key);
        // Numbers are followed only for classes that have asked for a name before. For another
        // class, MakeUniqueUserName collects them at its first request.
        if (const auto it = Numbers.find(object->ClassName()); it != Numbers.end())
            it->second.Numbers.Set(object, UserNameNumber(object->UserName(), it->second.Base));
    }
    void Forget(TrpComponent* object) {
        const auto it = Keys.find(object);
        if (it == Keys.end()) return;
        // Only the pair of this key and this object goes; other objects with the same name stay in
        // the hash.
        if (!it->second.isEmpty()) ByUserName.remove(it->second, object);
        Keys.erase(it);
        // Whatever class it was filed under (one that is being freed no longer tells its own).
        for (auto& [className, numbers] : Numbers)
            numbers.Numbers.Remove(object);
    }
};

TrpCustomReport::TObjectNames& TrpCustomReport::ObjectNames() const {
    // Adding, removing or freeing bands just drops the index, and the next question builds it
    // again from the bands of that moment.
    if (!FObjectNames) {
        FObjectNames = std::make_unique<TObjectNames>();
        for (const TrpBand* band : FBands)
            for (int i = 0; i < band->ObjectCount(); ++i)
                FObjectNames->Name(band->Objects(i));
    }
    return *FObjectNames;
}

void TrpCustomReport::BandObjectJoined(TrpComponent* object) {
    if (FLookAheadsDropped) object->ResetLookAhead();
    BandObjectNamed(object);
}

void TrpCustomReport::BandObjectNamed(TrpComponent* object) {
    // Without an index there is nothing to update: the later build reads the current name anyway.
    if (FObjectNames) FObjectNames->Name(object);
}

void TrpCustomReport::BandObjectLeft(TrpComponent* object) {
    if (FObjectNames) FObjectNames->Forget(object);
}

QString TrpCustomReport::MakeUniqueUserName(const TrpCommunicator* object) const {
    // Bands keep the name they have and take no part in the numbering.
    if (dynamic_cast<const TrpBand*>(object)) return object->UserName();
    const QString base = object->UserNameBase();
    TObjectNames& names = ObjectNames();
    auto numbers = names.Numbers.find(object->ClassName());
    if (numbers == names.Numbers.end()) {
        // The first request for a class goes through the objects of all the bands once. After
        // that, Name and Forget keep the numbers current.
        numbers = names.Numbers.emplace(object->ClassName(), TObjectNames::TClassNumbers{base, {}}).first;
        for (const TrpBand* band : FBands)
            for (int i = 0; i < band->ObjectCount(); ++i) {
                const TrpComponent* other = band->Objects(i);
                if (other->ClassName() == object->ClassName())
                    numbers->second.Numbers.Set(other, UserNameNumber(other->UserName(), base));
            }
    }
    // A number whose name another object of the report holds already is passed over.
    for (qint64 from = 1;;) {
        const qint64 n = numbers->second.Numbers.LowestFree(from, object);
        const QString name = base + QString::number(n);
        // The numbers cover objects of one class, but a name may also be held by a band, a group,
        // the report or a component of the owner, hence the second look. If n is 3 and a group is
        // called "Label3", the search goes on from 4. An object that holds the name itself keeps
        // it.
        const TrpCommunicator* holder = FindUserName(name);
        if (!holder || holder == object) return name;
        from = n + 1;
    }
}

// The order decides when several share a name: the report, then each band followed by its objects,
// then the groups, then other components of the owner. Case does not matter.
TrpCommunicator* TrpCustomReport::FindUserName(const QString& name) const {
    auto same = [&name](const QString& other) { return other.compare(name, Qt::CaseInsensitive) == 0; };
    if (same(UserName())) return const_cast<TrpCustomReport*>(this);
    // The band objects of that name, found by it.
    std::vector<TrpComponent*> objects;
    // The index finds the objects by name but in no useful order, so they are gathered here and
    // sorted out band by band below.
    const auto [first, last] = ObjectNames().ByUserName.equal_range(name.toCaseFolded());
    for (auto it = first; it != last; ++it)
        if (same(it.value()->UserName())) objects.push_back(it.value());
    for (TrpBand* band : FBands) {
        if (same(band->UserName())) return band;
        // Of several objects in one band, the one with the lowest index wins, as a plain walk
        // through the band would have found it.
        TrpComponent* firstInBand = nullptr;
        for (TrpComponent* object : objects)
            if (object->Band() == band &&
                (!firstInBand || band->IndexOfObject(object) < band->IndexOfObject(firstInBand)))
                firstInBand = object;
        if (firstInBand) return firstInBand;
    }
    for (TrpGroup* group : FGroups)
        if (same(group->UserName())) return group;
    // Without an owner the search ends with the report's own parts.
    if (!Owner()) return nullptr;
    for (TrpCommunicator* component : Owner()->ComponentsWithUserName(name)) {
        // Bands, band objects and groups count only in their own report.
        if (dynamic_cast<TrpBand*>(component) || dynamic_cast<TrpComponent*>(component) ||
            dynamic_cast<TrpGroup*>(component))
            continue;
        return component;
    }
    return nullptr;
}

bool TrpCustomReport::SetName(const QString& name) {
    const QString oldName = Name();
    // The base class may refuse the name; then nothing else is renamed and the designer hears
    // nothing.
    if (!TrpProducer::SetName(name)) return false;
    if (name == oldName) return true;
    if ((DesignState() & dsDesigning) && !oldName.isEmpty()) {
        // Names built on the report's name follow it in design mode: when "Report1" becomes
        // "Sales", a group called "Report1Group2" becomes "SalesGroup2". Names that do not begin
        // with the old one, with the same case, stay. An empty old name is ruled out above, since
        // every name begins with it.
        auto follow = [&](TrpCommunicator* object) {
            if (object->Name().startsWith(oldName))
                object->SetName(name + object->Name().mid(oldName.size()));
        };
        for (TrpGroup* group : FGroups)
            follow(group);
        for (TrpBand* band : FBands)
            for (int i = 0; i < band->ObjectCount(); ++i)
                follow(band->Objects(i));
    }
    SendDesignerMessage(dmNameChanged, this);
    return true;
}

void TrpCustomReport::AddReportModule(TrpReportModule* module) {
    if (!module) return;
    if (!FModules) FModules = std::make_unique<std::vector<TrpReportModule*>>();
    if (std::find(FModules->begin(), FModules->end(), module) != FModules->end()) return;
    FModules->push_back(module);
    AddNotifyTarget(module);
    // The module is listed before it is linked, so a call back to this method from SetReport finds
    // it in the list and returns.
    if (module->Report() != this) module->SetReport(this);
}

void TrpCustomReport::RemoveReportModule(TrpReportModule* module) {
    if (!FModules) return;
    const auto it = std::find(FModules->begin(), FModules->end(), module);
    if (it == FModules->end()) return;
    FModules->erase(it);
    // Leaving the list also ends the ownership, so code that still needs to know who owned the
    // module has to ask before this call.
    std::erase(FOwnedModules, module);
    RemoveNotifyTarget(module);
    // The module is off the list by now, so a call back from SetReport ends at the search above. A
    // module that already belongs to another report keeps that link.
    if (module->Report() == this) module->SetReport(nullptr);
}

TrpReportModule* TrpCustomReport::FindReportModule(const QString& className) const {
    if (!FModules) return nullptr;
    // A class without registration still matches by its exact name; descendants can be told only
    // with the class information. The first module that fits is returned, so a descendant listed
    // earlier comes before an exact match behind it.
    const TrfClass* wanted = TrfRTTIClassRegistry::FindRTTIClassByName(className);
    for (TrpReportModule* module : *FModules) {
        if (module->ClassName() == className) return module;
        const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(*module);
        if (wanted && rtti && rtti->DescendsFrom(*wanted)) return module;
    }
    return nullptr;
}

void TrpCustomReport::AdoptReportModule(std::unique_ptr<TrpReportModule> module) {
    if (!module) return;
    // The module is linked first and noted as owned second. The note is what makes
    // ReleaseReportModules delete it instead of just letting it go.
    module->SetReport(this);
    FOwnedModules.push_back(module.release());
}

bool TrpCustomReport::OwnsReportModule(const TrpReportModule* module) const {
    return std::find(FOwnedModules.begin(), FOwnedModules.end(), module) != FOwnedModules.end();
}

void TrpCustomReport::ReleaseReportModules() {
    // Owned modules are deleted, others only unlinked. Either way the module has to leave
    // FModules, or the loop would not end.
    while (ReportModuleCount() > 0) {
        TrpReportModule* module = FModules->back();
        if (OwnsReportModule(module)) delete module; // detaches itself
        else module->SetReport(nullptr);
    }
}

void TrpCustomReport::FreeReportModules() {
    // Unlike ReleaseReportModules, this deletes the modules that the report does not own as well.
    while (ReportModuleCount() > 0)
        delete FModules->back(); // detaches itself
    FModules.reset();
}

void TrpCustomReport::SetOwnerComponent(TrpOwner* owner) {
    if (owner == Owner()) return;
    TrpProducer::SetOwnerComponent(owner);
    if (FModules)
        for (TrpReportModule* module : *FModules)
            module->SetOwnerComponent(owner);
    // Bands that belong to a group are skipped in the loop below and left to their group.
    for (TrpGroup* group : FGroups)
        group->SetOwnerComponent(owner);
    for (TrpBand* band : FBands)
        if (!band->Group()) band->SetOwnerComponent(owner);
}

void TrpCustomReport::AddDesignState(uint16_t flags) {
    TrpProducer::AddDesignState(flags);
    // Group bands are left to their group here too, so they do not get the flags twice from this
    // method.
    for (TrpBand* band : FBands)
        if (!band->Group()) band->AddDesignState(flags);
    for (TrpGroup* group : FGroups)
        group->AddDesignState(flags);
    if (FEngine) FEngine->AddDesignState(flags);
    if (FModules)
        for (TrpReportModule* module : *FModules)
            module->AddDesignState(flags);
}

void TrpCustomReport::RemoveDesignState(uint16_t flags) {
    TrpProducer::RemoveDesignState(flags);
    for (TrpBand* band : FBands)
        if (!band->Group()) band->RemoveDesignState(flags);
    for (TrpGroup* group : FGroups)
        group->RemoveDesignState(flags);
    if (FEngine) FEngine->RemoveDesignState(flags);
    // The mark of an empty module is held back, because ReportStreamChildren reads it to decide
    // whether the module is written.
    if (FModules)
        for (TrpReportModule* module : *FModules)
            module->RemoveDesignState(flags & ~TrpReportModule::dsEmptyModule);
}

bool TrpCustomReport::LoadContentFromTemplate() {
    // False means that no template is used, or that one is being loaded right now. The second case
    // stops a load from starting itself again.
    if (!SaveAsTemplate || (DesignState() & dsLoadingTemplate)) return false;
    // For a report inside another, the main report is told before the load begins, so its handler
    // can still influence it.
    if (FParentReport)
        if (TrpCustomReport* main = MainReport(); main && main != this) main->DoOnLoadTemplate(this);
    // A template load carries the load flag: what it reads goes to no template again.
    FTemplate->Load();
    return true;
}

void TrpCustomReport::TakeOver(TrpRelative* other) {
    // If the other object is not a report, or is this one, the base class part is all that is
    // taken over.
    TrpProducer::TakeOver(other);
    auto* source = dynamic_cast<TrpCustomReport*>(other);
    if (!source || source == this) return;
    TrpDesigner* designer = FDesigner;
    // Without a designer the many steps below send no messages. The pointer is put back on success
    // and on failure alike.
    FDesigner = nullptr;
    try {
        // Values are assigned to the fields directly, because the setters would ask questions,
        // adjust related values and reset for each one; a single Reset follows at the end.
        FColumns = source->FColumns;
        FmmColumnPositions = source->FmmColumnPositions;
        FmmColumnWidth = source->FmmColumnWidth;
        // The pipeline is set while the report still has its old bands. Its rebinding touches
        // those, which are freed soon after, and the bands that move in keep the bindings they
        // had.
        SetDataPipeline(source->FDataPipeline);
        // This has to follow SetDataPipeline, which sets AutoStop by its own rule.
        AutoStop = source->AutoStop;
        FModified = source->FModified;
        FNoDataBehaviors = source->FNoDataBehaviors;
        FPageLimit = source->FPageLimit;
        FPassSetting = source->FPassSetting;
        SaveAsTemplate = source->SaveAsTemplate;
        FUnits = source->FUnits;
        OnEndColumn = source->OnEndColumn;
        OnEndFirstPass = source->OnEndFirstPass;
        OnEndPage = source->OnEndPage;
        OnEndSecondPass = source->OnEndSecondPass;
        OnNoData = source->OnNoData;
        OnStartColumn = source->OnStartColumn;
        OnStartFirstPass = source->OnStartFirstPass;
        OnStartPage = source->OnStartPage;
        OnStartSecondPass = source->OnStartSecondPass;
        FreeBandsAndGroups();
        // Its objects are about to leave, and an index that still held them would point into
        // another report.
        source->FObjectNames.reset();
        // The bands, last to first; a group band moves with its group.
        while (!source->FBands.empty()) {
            TrpBand* band = source->FBands.back();
            if (band->Group()) {
                source->FBands.pop_back();
                band->StoreReport(nullptr);
                continue;
            }
            // SetReport has to take the band off the source's list for the loop to end. The
            // reversed order does no lasting harm, since AddBand sorts the bands on arrival.
            band->SetReport(this);
        }
        // The groups move from the front, as their order is their index and is not restored by
        // sorting.
        while (!source->FGroups.empty())
            source->FGroups.front()->SetReport(this);
        // The modules: this report's own go, the other's move here in their order.
        ReleaseReportModules();
        while (source->ReportModuleCount() > 0) {
            TrpReportModule* module = source->FModules->front();
            // Read before the move, because leaving the source also strikes the module from its
            // list of owned ones. The ownership is then written down here.
            const bool owned = source->OwnsReportModule(module);
            module->SetOwnerComponent(Owner());
            module->SetReport(this);
            if (owned) FOwnedModules.push_back(module);
        }
        // The subreports' child reports print inside this report now.
        for (TrpBand* band : FBands)
            for (int i = 0; i < band->ObjectCount(); ++i)
                if (auto* sub = dynamic_cast<TrpSubReport*>(band->Objects(i)); sub && sub->Report())
                    sub->Report()->SetParentReport(this);
    } catch (...) {
        FDesigner = designer;
        Reset();
        throw;
    }
    FDesigner = designer;
    Reset();
}

void TrpCustomReport::Convert(int versionNo) {
    TrpProducer::Convert(versionNo);
    // Definitions below 4100 get AutoStop off, whatever was read.
    if (versionNo < 4100) AutoStop = false;
    // Sizes were held in the report's units below 3000: the paper, the column positions (a line
    // that is no number becomes empty) and the column width. Margins in the report's units (the
    // published form, before the page's thousandths were stored in their place) are taken from
    // any version, after the paper they must fit.
    if (versionNo < 3000) PrinterSetup().ApplyLegacyPaperSize(FUnits);
    PrinterSetup().ApplyLegacyMargins(FUnits);
    if (versionNo < 3000) {
        const TrpCustomPrinter* printer = FUnits == utPrinterPixels ? GetPrinter() : nullptr;
        // In a report in inches, "2.5" becomes "63500". "abc", and text that parses as infinite or
        // not a number, becomes empty; the line itself stays, so the later positions keep their
        // columns.
        for (QString& line : FmmColumnPositions) {
            if (line.isEmpty()) continue;
            bool number = false;
            const double value = line.trimmed().toDouble(&number);
            line = number && std::isfinite(value) ? QString::number(UnitsToMMThousandths(FUnits, 0, printer, value))
                                                  : QString();
        }
        // The old width was set aside during reading, as the units were perhaps not known yet; by
        // now they are.
        if (OldColumnWidth > 0) FmmColumnWidth = UnitsToMMThousandths(FUnits, 0, printer, OldColumnWidth);
        // Taken only after paper and margins are converted, since the printable width depends on
        // both.
        const int printable = GetPrintableWidth();
        // Columns that no longer fit side by side are made equal: 3 of 70000 need 210000, so with
        // 190000 printable each becomes 63333. The product is taken in 64 bits to avoid an
        // overflow. Given column positions switch this off.
        if (FmmColumnPositions.isEmpty() && FColumns > 1 && printable < int64_t(FmmColumnWidth) * FColumns)
            FmmColumnWidth = printable / FColumns;
        FPassSetting = psTwoPass;
    }
    // The parts are converted after the report, so they find its paper, units and columns in their
    // new form.
    for (TrpBand* band : FBands)
        band->Convert(versionNo);
    for (TrpGroup* group : FGroups)
        group->Convert(versionNo);
    if (FModules)
        for (TrpReportModule* module : *FModules)
            module->Convert(versionNo);
    FModified = true;
}

void TrpCustomReport::NotifyClearing() {
    NotifyAll(opReportClear);
}

void TrpCustomReport::Notify(TrpCommunicator* sender, int operation) {
    TrpProducer::Notify(sender, operation);
    if (!sender) return;
    if (sender == FDataPipeline) {
        // The pointer is cleared directly and not through SetDataPipeline, which would turn to the
        // dying pipeline to remove the link. The caches go first, as their pages came from its
        // data. AutoStop goes on, as for any report without a pipeline.
        if (operation == opFreeing) {
            ClearCaches();
            FDataPipeline = nullptr;
            AutoStop = true;
            Reset();
            SendDesignerMessage(dmReportPipelineChanged, this);
        } else if (operation == opDataChange) {
            Reset();
        } else if (operation == opUserNameChange) {
            SendDesignerMessage(dmReportPipelineChanged, this);
        }
        return;
    }
    if (operation != opFreeing) return;
    // From here on this report is its own topmost report, and TopReport no longer follows a dead
    // pointer.
    if (sender == FParentReport) FParentReport = nullptr;
    if (auto* manager = dynamic_cast<TrpCacheManager*>(sender))
        EraseFromList(FCacheManagers, static_cast<const TrpCacheManager*>(manager));
}

void TrpCustomReport::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpProducer::EventNotify(sender, eventId, params);
    // A pipeline that closes outside a run makes the cached pages outdated. During a run they are
    // kept, since the pages are still being made from them.
    if (eventId == evPipelineClosing && sender && sender == FDataPipeline && !IsPrinting()) ClearCaches();
}

void TrpCustomReport::LanguageChanged() {
    FTemplate->LanguageIndex = LanguageIndex;
    TrpProducer::LanguageChanged();
    RefreshPopupMenuCaptions();
    for (TrpBand* band : FBands)
        band->LanguageChanged();
    SendDesignerMessage(dmLanguageChanged, nullptr);
}

// ---- stored form

namespace {

// A set of no-data behaviours as the stream holds it: the names of its members.
TStreamValue MrNoDataToStream(TrpNoDataBehaviors set) {
    QList<QByteArray> names;
    const QStringList values = EnumTypeValues(QStringLiteral("TrpNoDataBehaviorType"));
    // A bit's position is the member's ordinal in the enumeration: a set of value 5 (bits 0 and 2)
    // is written as the first and the third name.
    for (int i = 0; i < values.size(); ++i)
        if (set & (1u << i)) names.append(values[i].toLatin1());
    return TStreamValue::OfSet(names);
}

TrpNoDataBehaviors MrNoDataFromStream(const TStreamValue& v) {
    // A value that is no set, or a name the enumeration does not have, stops the load with an
    // error instead of being skipped. An empty set passes as 0, and SetNoDataBehaviors then adds
    // the blank page.
    if (v.Type != TValueType::Set) throw EConvertError(QStringLiteral("a set expected"));
    TrpNoDataBehaviors set = 0;
    for (const QByteArray& name : v.Names) {
        const int ordinal = GetEnumValue(QStringLiteral("TrpNoDataBehaviorType"), QString::fromLatin1(name));
        if (ordinal < 0)
            throw EConvertError(
                QStringLiteral("\"%1\" is no no-data behaviour").arg(QString::fromLatin1(name)));
        set |= TrpNoDataBehaviors(1u << ordinal);
    }
    return set;
}

// The bands other than the groups', then the groups with theirs, then the report's modules (a
// main report outside a designer leaves out those that hold nothing).
std::vector<const TrpRelative*> ReportStreamChildren(const TrpCommunicator& c) {
    const auto& r = static_cast<const TrpCustomReport&>(c);
    std::vector<const TrpRelative*> children;
    for (int i = 0; i < r.BandCount(); ++i)
        if (!r.Bands(i)->Group()) children.push_back(r.Bands(i));
    for (int i = 0; i < r.GroupCount(); ++i)
        children.push_back(r.Groups(i));
    const bool leaveEmpty = dynamic_cast<const TrpReport*>(&r) && !(r.DesignState() & dsDesigning);
    for (int i = 0; i < r.ReportModuleCount(); ++i) {
        const TrpReportModule* module = r.ReportModules(i);
        if (!(leaveEmpty && (module->DesignState() & TrpReportModule::dsEmptyModule)))
            children.push_back(module);
    }
    return children;
}

void MmCustomReport(TrfClass& rtti) {
    using R = TrpCustomReport;
    TrfTable<R> t(rtti);
    // The names scripts use, each with the event number that the matching Do method sends.
    const std::pair<const char*, int> events[] = {
        {"OnEndColumn", evEndColumn},     {"OnEndFirstPass", evEndFirstPass},
        {"OnEndPage", evEndPage},         {"OnEndSecondPass", evEndSecondPass},
        {"OnStartColumn", evStartColumn}, {"OnStartFirstPass", evStartFirstPass},
        {"OnStartPage", evStartPage},     {"OnStartSecondPass", evStartSecondPass},
    };
    for (const auto& [name, id] : events)
        t.Event(QString::fromLatin1(name), id);
    // The parameter names have to match those DoNoData puts into its list, and the two variable
    // ones are those it reads back.
    t.Event(QStringLiteral("OnNoData"), evNoData,
            {MmParam("aDialog", rtClass, "TObject"), MmVarParam("aShowDialog", rtBoolean),
             MmParam("aDrawCommand", rtClass, "TObject"), MmVarParam("aAddDrawCommand", rtBoolean)});
    MmRead<R>(t, "AbsolutePage", rtInteger, [](const R& r) { return TrpVariant(r.AbsolutePageNo()); });
    MmRead<R>(t, "Page", rtInteger, [](const R& r) { return TrpVariant(r.PageNo()); });
    MmRead<R>(t, "DonePrinting", rtBoolean, [](const R& r) { return TrpVariant(r.DonePrinting()); });
    MmRead<R>(t, "PrintingAsSubReport", rtBoolean,
              [](const R& r) { return TrpVariant(r.PrintingAsSubReport); });
    MmRead<R>(t, "PrintDateTime", rtDateTime, [](const R& r) {
        const QDateTime when = r.PrintDateTime();
        // A report that has not printed has no valid time, and scripts get the date number 0.
        return when.isValid() ? TrpVariant::OfDate(DateTimeToNumber(when)) : TrpVariant::OfDate(0);
    });
    MmRead<R>(t, "spColumnWidth", rtInteger, [](const R& r) { return TrpVariant(r.spColumnWidth()); });
    MmReadWrite<R>(
        t, "Modified", rtBoolean, [](const R& r) { return TrpVariant(r.Modified()); },
        [](R& r, const TrpVariant& v) { r.SetModified(v.AsBoolean()); });
    MmObject<R>(t, "Engine", "TrpCustomEngine", [](const R& r) -> TrpCommunicator* { return r.Engine(); });
    MmObject<R>(t, "MainReport", "TrpCustomReport",
                [](const R& r) -> TrpCommunicator* { return const_cast<R&>(r).MainReport(); });
    MmObject<R>(t, "ParentReport", "TrpCustomReport",
                [](const R& r) -> TrpCommunicator* { return r.ParentReport(); });
    t.Foreign<TrpDesigner*>(QStringLiteral("ReportDesigner"), QStringLiteral("TForm"),
                            [](const R& r) { return r.ReportDesigner(); });
    MmObject<R>(
        t, "DataPipeline", "TrpDataPipeline", [](const R& r) -> TrpCommunicator* { return r.DataPipeline(); },
        [](R& r, TrpCommunicator* c) { r.SetDataPipeline(MmTarget<TrpDataPipeline>(c, "DataPipeline")); });
    MmObjectArray<R>(
        t, "Bands", "TrpBand", [](const R& r) { return r.BandCount(); },
        [](const R& r, int i) -> TrpCommunicator* { return r.Bands(i); });
    MmObjectArray<R>(
        t, "Groups", "TrpGroup", [](const R& r) { return r.GroupCount(); },
        [](const R& r, int i) -> TrpCommunicator* { return r.Groups(i); });
    t.Method(QStringLiteral("GetBand"),
             {MmParam("BandType", rtEnum, "TrpBandType"), MmParam("GroupIndex", rtInteger),
              MmParam("Result", rtClass, "TrpBand")},
             [](R& r, TrpParamList& params) {
                 TrfProperty kind;
                 kind.Name = QStringLiteral("BandType");
                 kind.DataType = rtEnum;
                 kind.TypeName = QStringLiteral("TrpBandType");
                 const int type =
                     int(ConvertToPropertyType(kind, params.Value(QStringLiteral("BandType"))).AsDouble());
                 // Scripts may pass any number. 2.0 becomes 2, while 2.5, a value that is not a
                 // number, or one of 1e9 and more becomes -1, for which GetBand returns null with
                 // the group kinds. The limit also keeps the conversion to int in range.
                 const double group = params.Value(QStringLiteral("GroupIndex")).AsDouble();
                 params.SetResultObject(
                     r.GetBand(type, group == std::trunc(group) && std::fabs(group) < 1e9 ? int(group) : -1));
             });
    // Stop lets the summary and the group footers still print, as it only declares the data
    // finished; PageLimitReached also counts the last band as done.
    t.Method(QStringLiteral("Stop"), {}, [](R& r, TrpParamList&) { r.EndOfData(); });
    t.Method(QStringLiteral("PageLimitReached"), {}, [](R& r, TrpParamList&) { r.EndOfReport(); });
}

} // namespace

void RegisterCustomReportReflection() {
    using R = TrpCustomReport;
    auto report = MakeCommunicatorRTTI<R>(QStringLiteral("TrpCustomReport"),
                                          RegisteredModelClass("TrpProducer"), false);
    {
        TrfTable<R> t(*report);
        t.Field(QStringLiteral("AutoStop"), &R::AutoStop, TrpVariant(true));
        MrProp(t, "Columns", &R::Columns, &R::SetColumns, TrpVariant(1));
        // The stream holds the positions in thousandths of a millimetre, while access by lines
        // goes through the report's units.
        t.Custom(
             QStringLiteral("ColumnPositions"),
             [](const R& r) { return LinesToStream(r.mmColumnPositions()); },
             [](R& r, const TStreamValue& v) { r.SetmmColumnPositions(LinesFromStream(v)); })
            .AsLines([](const R& r) { return r.ColumnPositions(); },
                     [](R& r, const QStringList& lines) { r.SetColumnPositions(lines); });
        // Only the name is stored. The pipeline itself is found later by ResolveDataPipelines,
        // when the candidates exist.
        MrPipelineName<R>(
            t, "DataPipelineName", [](const R& r) { return r.DataPipeline(); }, &R::DataPipelineName);
        MrMM<R>(*report, "mmColumnWidth", &R::mmColumnWidth, &R::SetmmColumnWidth);
        t.Custom(
            QStringLiteral("NoDataBehaviors"),
            [](const R& r) { return MrNoDataToStream(r.NoDataBehaviors()); },
            [](R& r, const TStreamValue& v) { r.SetNoDataBehaviors(MrNoDataFromStream(v)); });
        MrProp(t, "PageLimit", &R::PageLimit, &R::SetPageLimit, TrpVariant(0));
        MrProp(t, "PassSetting", &R::PassSetting, &R::SetPassSetting, TrpVariant(int64_t(psOnePass)),
               "TrpPassSettingType");
        t.Field(QStringLiteral("SaveAsTemplate"), &R::SaveAsTemplate, TrpVariant(false));
        t.Owned<TrpReportTemplate>(QStringLiteral("Template"), RegisteredModelClass("TrpReportTemplate"),
                                   [](R& r) { return &r.Template(); });
        MrProp(t, "Units", &R::Units, &R::SetUnits, TrpVariant(int64_t(utInches)), "TrpUnitType");
        // The reader set next is attached to the last property in the table, so nothing may be
        // registered between these two statements.
        MrUnits(t, "ColumnWidth", &R::ColumnWidth, &R::SetColumnWidth);
        // Older definitions hold it in the report's units: converted once they are known.
        report->Properties.back().StreamIn = [](void* o, const TStreamValue& v) {
            static_cast<R*>(o)->OldColumnWidth = LegacyStreamNumber(v);
        };
        MrRead(t, "AbsolutePageNo", &R::AbsolutePageNo);
        MrRead(t, "AbsolutePageCount", &R::AbsolutePageCount);
        MrRead(t, "BandCount", &R::BandCount);
        MrRead(t, "CurrentColumn", &R::CurrentColumn);
        MrRead(t, "FirstPass", &R::FirstPass);
        MrRead(t, "GroupCount", &R::GroupCount);
        MrRead(t, "PageNo", &R::PageNo);
        MrRead(t, "PageBandCount", &R::PageBandCount);
        MrRead(t, "PageCount", &R::PageCount);
        MrRead(t, "ReportBandCount", &R::ReportBandCount);
        MrRead(t, "SecondPass", &R::SecondPass);
        // Older definitions: the units of the ruler and the user name.
        t.Custom(QStringLiteral("RulerUnits"), nullptr, [](R& r, const TStreamValue& v) {
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            // The older names are mapped to today's units, with "utPixels" becoming screen pixels.
            // An unknown identifier leaves the units as they are.
            if (v.Bytes == "utPixels")
                r.SetUnits(utScreenPixels);
            else if (v.Bytes == "utInches")
                r.SetUnits(utInches);
            else if (v.Bytes == "utMillimeters")
                r.SetUnits(utMillimeters);
        });
        MrDropped(t, "UserName");
    }
    report->StreamChildren = ReportStreamChildren;
    report->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        auto& r = static_cast<R&>(c);
        // The unique_ptr keeps the child until the report has accepted it, so each of the errors
        // thrown here frees it.
        if (auto* band = dynamic_cast<TrpBand*>(child.get())) {
            // Group bands are read as part of their group; one that turns up directly under the
            // report means a damaged definition.
            if (band->Group()) throw EConvertError(QStringLiteral("a group band outside its group"));
            band->SetReport(&r);
            // SetReport gives no result, so the link is read back to see whether it took effect.
            if (band->Report() != &r) throw EConvertError(QStringLiteral("the report refused the band"));
        } else if (auto* group = dynamic_cast<TrpGroup*>(child.get())) {
            group->SetReport(&r);
            if (group->Report() != &r) throw EConvertError(QStringLiteral("the report refused the group"));
        } else if (auto* module = dynamic_cast<TrpReportModule*>(child.get())) {
            // A module read with the report is attached to it and owned by it.
            child.release();
            r.AdoptReportModule(std::unique_ptr<TrpReportModule>(module));
            return;
        } else {
            throw EConvertError(QStringLiteral("a report holds bands, groups and modules only"));
        }
        // The band or group is linked to the report by now, which frees it from here on.
        child.release();
    };
    MrRegister(std::move(report), MmCustomReport);
}
