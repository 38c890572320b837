/*
 * Prints one report inside a band of another. The subreport owns a child report with its own
 * engine, which it asks for a single page whenever its content is laid out. In child and fixed
 * behaviour the draw commands of that page move into the space on the parent's page; in section
 * behaviour the page takes the place of the page being printed. A run can last over several parent
 * pages, so its progress lives in fields that are saved and restored with the page cache. The
 * child report in turn passes status, messages and engine state up to the reports that hold it.
 */
#include "SubReport.h"

#include "DataPipeline.h"
#include "Engine.h"
#include "ModelTables.h"
#include "Page.h"
#include "ParamList.h"
#include "PrinterDevice.h"
#include "Region.h"

#include <algorithm>

namespace {

// The user name of the pipeline, or the text of a subreport without one.
QString PipelineCaption(const TrpDataPipeline* pipeline) {
    return pipeline ? pipeline->UserName() : QStringLiteral("No Data Pipeline Assigned");
}

} // namespace

// ---- TrpChildReport

TrpChildReport::TrpChildReport(const TrpPrinterList& printers, TrpOwner* owner)
    : TrpBandedReport(printers, owner) {
    SetEngine(std::make_unique<TrpEngine>(this));
    // A change made directly to the child's setup can end its link to the parent's setup, so each
    // reported change is compared through CheckPrinterSetup.
    PrinterSetup().OnSettingsChange = [this] { CheckPrinterSetup(); };
}

// The engine is freed here, while the object is still a TrpChildReport; in the base destructor the
// overrides below would no longer be reached.
TrpChildReport::~TrpChildReport() {
    FreeEngine();
}

// The cast is unchecked: it relies on the constructor having installed a TrpEngine, so an engine
// of another class must not be set here.
TrpEngine* TrpChildReport::GetEngine() const {
    return static_cast<TrpEngine*>(Engine());
}

QString TrpChildReport::GetDescription() const {
    return FSubReport ? FSubReport->Caption() : QString();
}

// Climbs parent by parent and gives null as soon as a level has no subreport or no parent. A
// released child report therefore has no main report, and the forwarding methods below must cope
// with that.
TrpCustomReport* TrpChildReport::MainReport() {
    return FSubReport && ParentReport() ? ParentReport()->MainReport() : nullptr;
}

// Raises the flags on this engine and then on the parent's, so that a section deep inside nested
// reports is noticed by the engines above it.
void TrpChildReport::IncludeEngineState(uint16_t flags) {
    if (Engine()) Engine()->IncludeGenerationState(flags);
    if (ParentReport()) ParentReport()->IncludeEngineState(flags);
}

// Clears the flags along the same way up. An inner section thus also clears the flags of an outer
// one, which is why GenerateSection raises its own again while it has pages left.
void TrpChildReport::ExcludeEngineState(uint16_t flags) {
    if (Engine()) Engine()->ExcludeGenerationState(flags);
    if (ParentReport()) ParentReport()->ExcludeEngineState(flags);
}

// Builds a key for the present print of this report: the subreport's completed runs padded to
// eight places and a bar, then the key of the report that holds it. After two completed runs the
// key starts with seven spaces and "2|". Without a subreport it is empty.
QString TrpChildReport::GetSubReportKey() const {
    if (!FSubReport) return QString();
    QString key = QStringLiteral("%1|").arg(FSubReport->CompletedRuns(), 8);
    if (TrpCustomReport* holder = FSubReport->GetReport()) key += holder->GetSubReportKey();
    return key;
}

QString TrpChildReport::GetStatus() {
    TrpCustomReport* main = MainReport();
    return main ? main->GetStatus() : QString();
}

void TrpChildReport::SetStatus(const QString& status) {
    if (TrpCustomReport* main = MainReport()) main->SetStatus(status);
}

// Resetting a child report resets the main report instead. Code that means the child alone calls
// Reset on its engine, as the run methods of TrpSubReport do.
void TrpChildReport::Reset() {
    if (TrpCustomReport* main = MainReport()) main->Reset();
}

// A child report that is detached from a main report handles its messages itself.
void TrpChildReport::ProcessMessages() {
    if (TrpCustomReport* main = MainReport())
        main->ProcessMessages();
    else
        TrpBandedReport::ProcessMessages();
}

// Stops the engine of this report and climbs on through parents that are child reports themselves;
// the climb ends at the first parent of another class.
void TrpChildReport::Cancel() {
    TrpBandedReport::Cancel();
    if (Engine()) Engine()->SetStopPrinting(true);
    if (auto* parent = dynamic_cast<TrpChildReport*>(ParentReport())) parent->Cancel();
}

// The new report shares the printers and the owner but is tied to no subreport and no parent until
// one takes it.
std::unique_ptr<TrpCustomReport> TrpChildReport::CreateEmptyReport() const {
    return std::make_unique<TrpChildReport>(Printers(), Owner());
}

// SaveAsTemplate is switched off after the contents are taken over, so that later changes are
// reported to the parent again (see SetModified). The setup that came along may differ from the
// parent's and is compared last.
void TrpChildReport::TakeOver(TrpRelative* other) {
    TrpBandedReport::TakeOver(other);
    SaveAsTemplate = false;
    CheckPrinterSetup();
}

// Names of subreports are made unique over the whole main report, those of other objects within
// this report. Without a main report the subreports too are named within this one.
QString TrpChildReport::MakeUniqueUserName(const TrpCommunicator* object) const {
    if (FSubReport && dynamic_cast<const TrpSubReport*>(object))
        if (TrpCustomReport* main = FSubReport->GetMainReport()) return main->MakeUniqueUserName(object);
    return TrpBandedReport::MakeUniqueUserName(object);
}

// A child report kept as a template holds the change to itself; otherwise the parent counts as
// modified too, because the child is part of it.
void TrpChildReport::SetModified(bool value) {
    TrpBandedReport::SetModified(value);
    if (!SaveAsTemplate && ParentReport()) ParentReport()->SetModified(value);
}

void TrpChildReport::PageDefChanged() {
    TrpBandedReport::PageDefChanged();
    CheckPrinterSetup();
}

// Works in one direction: a setup that differs from the parent's switches ParentPrinterSetup off,
// but one that becomes equal again does not switch it on. Setting the flag to false copies no
// setup, so this cannot call itself again.
void TrpChildReport::CheckPrinterSetup() {
    if (!FSubReport || !FSubReport->ParentPrinterSetup() || !ParentReport()) return;
    if (!PrinterSetup().IsEqual(ParentReport()->PrinterSetup())) FSubReport->SetParentPrinterSetup(false);
}

// ---- TrpSubReport

TrpSubReport::TrpSubReport(TrpOwner* owner) : TrpStretchable(owner) {
    // The record must have room for everything SaveToCache writes; a field added there needs a
    // larger RecordSize.
    CacheRecordSize = RecordSize;
    // These are the events EventNotify answers: the first comes from the engine whose pages a
    // section follows, the other two from the drill-down component.
    AcceptEvent(evPageSent);
    AcceptEvent(evDrawCommandCreate);
    AcceptEvent(evDrawCommandClick);
    SetParentWidth(true);
    SetStretch(true);
}

TrpCustomReport* TrpSubReport::NestedReport() const {
    return FReport.get();
}

// The print job ends while the child report still exists. FReport is a member and is destroyed
// after this body, so its pointers back to the subreport and to the parent are cleared first;
// otherwise its destruction could reach an object that is half gone.
TrpSubReport::~TrpSubReport() {
    EndSectionPrintJob();
    if (FSectionEngine) FSectionEngine->RemoveEventNotify(this);
    if (FDrillDownComponent) RemoveNotifyTarget(FDrillDownComponent);
    if (FReport) {
        FReport->SetSubReport(nullptr);
        FReport->SetParentReport(nullptr);
    }
}

// ---- The child report

void TrpSubReport::PlacedInReport() {
    // May be called repeatedly: once a child report exists, or as long as the subreport stands in
    // no band of a report, nothing happens.
    if (FReport || !Band() || !Band()->Report()) return;
    TrpCustomReport* holder = Band()->Report();
    // A holder that knows no main report serves as the main report itself. Printers, owner, setup
    // and units come from the main report, while the parent is the report that directly holds the
    // band.
    auto* main = dynamic_cast<TrpBandedReport*>(holder->MainReport() ? holder->MainReport() : holder);
    if (!main) return;
    FReport = std::make_unique<TrpChildReport>(main->Printers(), main->Owner());
    FReport->SetName(FReport->MakeComponentName(FReport.get()));
    FReport->SetSubReport(this);
    FReport->SetParentReport(holder);
    FReport->PrinterSetup().Assign(main->PrinterSetup());
    FReport->SetUnits(main->Units());
    FReport->SetDataPipeline(DataPipeline());
    FReport->DefaultBands = FPrintBehavior == pbChild ? ChildBands : SectionBands;
    // While a stored report is being read, the language of the child is left alone.
    if (!IsReading() && FReport->Language() != holder->Language()) FReport->SetLanguage(holder->Language());
    // The child engine asks the subreport which of its pages are made already.
    FReport->Engine()->OnGetCachedPageCount = [this](TrpCustomEngine*, int& last) { last = FLastPageCached; };
}

// Hands the child report to the caller and leaves the subreport without one. The page count
// callback goes first because it captures this subreport; the engine is then stopped and reset
// before the links to subreport and parent are cut.
std::unique_ptr<TrpChildReport> TrpSubReport::ReleaseChildReport() {
    if (!FReport) return nullptr;
    if (TrpCustomEngine* engine = FReport->Engine()) {
        engine->OnGetCachedPageCount = nullptr;
        FReport->StopEngine();
        engine->Reset();
    }
    FReport->SetSubReport(nullptr);
    FReport->SetParentReport(nullptr);
    FReport->PrintingAsSubReport = false;
    return std::move(FReport);
}

std::unique_ptr<TrpChildReport> TrpSubReport::TakeChildReport(std::unique_ptr<TrpChildReport> report) {
    if (report && report.get() == FReport.get()) return nullptr;
    // The report held so far is detached first and goes back to the caller, who owns it from then
    // on. Passing null therefore just takes the present report out.
    std::unique_ptr<TrpChildReport> previous = ReleaseChildReport();
    if (!report) return previous;
    if (TrpSubReport* other = report->SubReport(); other && other != this) {
        // The report was the other subreport's: it lets go of it first.
        std::unique_ptr<TrpChildReport> mine = other->ReleaseChildReport();
        // The object is already owned by the argument, so this second owner gives it up without
        // deleting it; otherwise it would be freed twice.
        mine.release();
    }
    FReport = std::move(report);
    FReport->SetSubReport(this);
    // Without a band the parent is null, and SetBand supplies it later.
    TrpCustomReport* holder = Band() ? Band()->Report() : nullptr;
    FReport->SetParentReport(holder);
    FReport->DefaultBands = FPrintBehavior == pbChild ? ChildBands : SectionBands;
    if (holder && !IsReading() && FReport->Language() != holder->Language()) FReport->SetLanguage(holder->Language());
    FReport->Engine()->OnGetCachedPageCount = [this](TrpCustomEngine*, int& last) { last = FLastPageCached; };
    Changed();
    return previous;
}

// The first band of a report brings the child report into being. On a later move to another band
// the same child report is kept and gets the new parent.
void TrpSubReport::SetBand(TrpBand* band) {
    TrpStretchable::SetBand(band);
    if (!FReport) {
        PlacedInReport();
    } else if (band && band->Report()) {
        FReport->SetParentReport(band->Report());
    }
}

// ---- Settings

void TrpSubReport::SetPrintBehavior(TrpPrintBehaviorType value) {
    // A section takes whole pages, which a region cannot give, so the request is ignored there.
    if (value == pbSection && Region()) return;
    FPrintBehavior = value;
    // A child grows with its data, while fixed and section subreports do not stretch.
    SetStretch(value == pbChild);
    if (value == pbFixed) SetKeepTogether(false);
    // While reading, the dependent properties are left as they are, so that this setter does not
    // overwrite values that were stored for them.
    if (!IsReading()) {
        if (value == pbFixed) SetmmStopPosition(0);
        if (value == pbSection) {
            SetDrillDownComponent(nullptr);
            TrpStretchable::SetShiftRelativeTo(nullptr);
            TrpComponent::SetParentWidth(true);
        }
    }
    // NewPrintJob holds together with section behaviour only; leaving that behaviour clears it.
    if (value != pbSection) FNewPrintJob = false;
    if (FReport) FReport->DefaultBands = value == pbChild ? ChildBands : SectionBands;
    Changed();
}

void TrpSubReport::SetNewPrintJob(bool value) {
    if (value && Region()) return;
    // The behaviour is set before the flag, because SetPrintBehavior clears the flag for the other
    // behaviours. Switching the flag off leaves the subreport a section.
    if (value) SetPrintBehavior(pbSection);
    FNewPrintJob = value;
}

// Switching on copies the main report's setup at once, and ReportStarting copies it again before
// each run of the report. Switching off leaves the child with the setup it has.
void TrpSubReport::SetParentPrinterSetup(bool value) {
    FParentPrinterSetup = value;
    if (!value || !FReport) return;
    if (TrpCustomReport* main = GetMainReport()) FReport->PrinterSetup().Assign(main->PrinterSetup());
}

// The link is checked when it is asked for: a component that is no longer in the subreport's band
// is dropped. While reading, the link is returned untested.
TrpComponent* TrpSubReport::DrillDownComponent() {
    if (FDrillDownComponent && !IsReading() && (!Band() || Band()->IndexOfObject(FDrillDownComponent) < 0))
        SetDrillDownComponent(nullptr);
    return FDrillDownComponent;
}

void TrpSubReport::SetDrillDownComponent(TrpComponent* component) {
    if (component == FDrillDownComponent) return;
    // A component is taken in child behaviour only, but null always gets through. SetPrintBehavior
    // depends on that when it clears the link after already having become a section.
    if (component && FPrintBehavior != pbChild) return;
    if (FDrillDownComponent) RemoveNotifyTarget(FDrillDownComponent);
    FDrillDownComponent = component;
    if (component) {
        AddNotifyTarget(component);
        // Within a band a component opens one subreport at most: another that was linked to it
        // loses its link.
        if (Band())
            for (int i = 0; i < Band()->ObjectCount(); ++i) {
                auto* other = dynamic_cast<TrpSubReport*>(Band()->Objects(i));
                if (other && other != this && other->FDrillDownComponent == component)
                    other->SetDrillDownComponent(nullptr);
            }
        if (!FExpandAll) HookDrillDown(true);
    }
    Changed();
}

// With everything expanded no clicks are needed, so the events of the component are unhooked; they
// are hooked again when it is switched off. The expansions noted so far are forgotten either way,
// except while reading.
void TrpSubReport::SetExpandAll(bool value) {
    FExpandAll = value;
    if (IsReading()) return;
    FExpansions.clear();
    HookDrillDown(!value);
}

QString TrpSubReport::Caption() {
    return UserName() + QStringLiteral(": ") + PipelineCaption(DataPipeline());
}

void TrpSubReport::SetDataPipeline(TrpDataPipeline* pipeline) {
    if (pipeline == DataPipeline()) return;
    TrpStretchable::SetDataPipeline(pipeline);
    if (FReport) FReport->SetDataPipeline(pipeline);
}

void TrpSubReport::SetParentWidth(bool value) {
    // A section fills the width of its page, so the request to give that up is ignored outside
    // reading.
    if (FPrintBehavior == pbSection && !value && !IsReading()) return;
    TrpStretchable::SetParentWidth(value);
}

void TrpSubReport::SetShiftRelativeTo(TrpStretchable* target) {
    if (FPrintBehavior == pbSection && target && !IsReading()) return;
    TrpStretchable::SetShiftRelativeTo(target);
}

// The region is set first and the behaviour corrected after it: a section put into a region
// becomes fixed and loses its own print job.
void TrpSubReport::SetRegion(TrpCustomRegion* region) {
    TrpStretchable::SetRegion(region);
    if (region && FPrintBehavior == pbSection) {
        FNewPrintJob = false;
        SetPrintBehavior(pbFixed);
    }
}

void TrpSubReport::LanguageChanged() {
    TrpCustomReport* holder = GetReport();
    if (!FReport || !holder) return;
    if (FReport->Language() != holder->Language())
        FReport->SetLanguage(holder->Language()); // runs its language change
    else
        FReport->LanguageChanged();
}

void TrpSubReport::FollowFieldRename(TrpDataPipeline* pipeline, const QString& oldName, const QString& newName) {
    if (FReport) FReport->ChangeDataFieldName(pipeline, oldName, newName);
}

void TrpSubReport::AddDataPipelines(std::vector<TrpDataPipeline*>& list) const {
    if (FReport) FReport->GetDataPipelines(list);
}

// ---- Drill-down

QString TrpSubReport::ExpansionKey() const {
    // Names one particular print of this subreport: the holder's key followed by the completed
    // runs in eight places. The third print in a report whose key is empty gives seven spaces and
    // "2". FCompletedRuns is kept in the page cache, so a page made again gets the same key and
    // finds its expansion.
    const TrpCustomReport* holder = GetReport();
    return (holder ? holder->GetSubReportKey() : QString()) + QStringLiteral("%1").arg(FCompletedRuns, 8);
}

bool TrpSubReport::IsExpanded() const {
    return FExpandAll || FExpansions.contains(ExpansionKey());
}

void TrpSubReport::HookDrillDown(bool hook) {
    if (!FDrillDownComponent) return;
    if (hook) {
        FDrillDownComponent->AddEventNotify(this);
    } else {
        // Ending the subscription ends the link too: the link stays while it is ours, so
        // that its freeing is heard.
        FDrillDownComponent->RemoveEventNotify(this);
        AddNotifyTarget(FDrillDownComponent);
    }
}

// Switches the clicked print between open and closed: a key found in the list is removed, one not
// found is added. While the report is printing, clicks have no effect.
void TrpSubReport::DrillDownClick(TrpDrawCommand* command) {
    TrpCustomReport* main = GetMainReport();
    if (!main || main->IsPrinting()) return;
    if (!FExpansions.removeOne(command->ExpansionKey)) FExpansions.append(command->ExpansionKey);
    command->RedrawPage = true;
    // Opening or closing moves everything that follows. With two passes the totals change as well,
    // so all caches go; otherwise the pages before the clicked one can stay. A click on page 5
    // passes 4, and a command without a page passes 0.
    if (main->PassSetting() == psTwoPass) {
        main->ClearCaches();
        if (main->Engine()) main->Engine()->Reset();
    } else if (auto* report = dynamic_cast<TrpReport*>(main)) {
        report->DiscardPagesFrom(command->Page() ? command->Page()->AbsolutePageNo - 1 : 0);
    }
    // Making the pages again goes through ReportStarting, which clears the expansions unless this
    // flag is set; it counts for one start.
    FRetainExpansions = true;
}

void TrpSubReport::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    // The sender is compared because page events matter here only while a section follows that
    // engine. FollowSectionPages subscribes, and SectionPageSent ends the subscription.
    if (eventId == evPageSent && sender == FSectionEngine) {
        SectionPageSent();
        return;
    }
    if (sender == FDrillDownComponent && params && (eventId == evDrawCommandCreate || eventId == evDrawCommandClick)) {
        auto* command = params->Object<TrpDrawCommand>(QStringLiteral("aDrawCommand"));
        // The command carries the key of the print it was made in, so that a later click opens
        // that print and no other, whatever the counters say by then.
        if (command && eventId == evDrawCommandCreate) command->ExpansionKey = ExpansionKey();
        if (command && eventId == evDrawCommandClick) DrillDownClick(command);
        return;
    }
    TrpStretchable::EventNotify(sender, eventId, params);
}

void TrpSubReport::Notify(TrpCommunicator* sender, int operation) {
    // Both pointers are borrowed. They are cleared before the base class hears of the freeing, so
    // that nothing uses an object that is going away.
    if (operation == opFreeing && sender && sender == FDrillDownComponent) FDrillDownComponent = nullptr;
    if (operation == opFreeing && sender && sender == FSectionEngine) FSectionEngine = nullptr;
    TrpStretchable::Notify(sender, operation);
}

// ---- Outline

void AddSubReports(const TrpBand* band, std::vector<TrpCommunicator*>& list) {
    // Collects the subreports that stand directly in the band, in the band's order; those inside
    // their child reports are not entered. A null band adds nothing.
    if (!band) return;
    for (int i = 0; i < band->ObjectCount(); ++i)
        if (auto* sub = dynamic_cast<TrpSubReport*>(band->Objects(i))) list.push_back(sub);
}

void TrpSubReport::GetOutlineChildren(std::vector<TrpCommunicator*>& children) {
    if (FReport) FReport->GetOutlineChildren(children);
}

TrpCommunicator* TrpSubReport::GetOutlineParent() {
    TrpCustomReport* main = GetMainReport();
    return main ? TrpCustomReport::FindOutlineParent(main, this) : nullptr;
}

void TrpSubReport::OutlineChanged() {
    // The child passes Reset up, so this resets the main report and with it the printed pages.
    if (FReport) FReport->Reset();
}

// ---- Run

void TrpSubReport::ReportStarting() {
    // Prepares the child for one printing of the whole report; StartRun prepares each single run
    // within it.
    TrpStretchable::ReportStarting();
    if (!FReport) return;
    FLastPageCached = 0;
    FReport->PrintingAsSubReport = true;
    // The main report's setup may have changed since it was taken (the printer, its file).
    if (FParentPrinterSetup)
        if (TrpCustomReport* main = GetMainReport()) FReport->PrinterSetup().Assign(main->PrinterSetup());
    // The pages of the child are asked for one by one as the parent needs them, so it runs in one
    // pass whatever it was set to.
    if (FReport->PassSetting() == psTwoPass) FReport->SetPassSetting(psOnePass);
    // A page of the child is here just a piece of space in a band, and a header and footer would
    // repeat in every piece.
    if (FPrintBehavior == pbChild) {
        if (TrpBand* header = FReport->GetHeaderBand()) header->SetVisible(false);
        if (TrpBand* footer = FReport->GetFooterBand()) footer->SetVisible(false);
    }
    if (FPrintBehavior != pbSection && FDrillDownComponent) {
        if (!FRetainExpansions) FExpansions.clear();
        FRetainExpansions = false;
        if (!FExpandAll) HookDrillDown(true);
    }
    // True when the section stands directly in the main report and not in a nested child report.
    FMainSection = FPrintBehavior == pbSection && GetReport() == GetMainReport();
    FReport->EnsureBands();
    FReport->Engine()->Printing = false;
    FReport->Engine()->Reset();
    FReport->InitializeData();
}

// Page number, page count and completed runs start over, so expansion keys count from 0 again. The
// expansions themselves stay; ReportStarting decides about them.
void TrpSubReport::Reset() {
    TrpStretchable::Reset();
    FReportPageNo = 1;
    FReportAbsolutePageCount = 0;
    FLastPageCached = 0;
    FCompletedRuns = 0;
    FAlreadyPageBreak = FFirstPassCompleted = FPageBreakPending = FReportCompleted = false;
    FStartReport = FReportGenerated = FMovedOnWhole = false;
    if (FReport && FReport->Engine()) {
        FReport->Engine()->Printing = false;
        FReport->Engine()->Reset();
    }
}

void TrpSubReport::Init() {
    TrpStretchable::Init();
    FReportGenerated = false;
    // A fixed subreport that goes through all its data ends at its own height and not at the
    // page's end, so the stop position is moved for this print. Top 50000, height 30000 and a top
    // margin of 5000 give 85000. UpdateDrawState puts the saved value back, so the two conditions
    // must stay alike.
    if (FPrintBehavior == pbFixed && FTraverseAllData) {
        FSavedStopPosition = mmStopPosition();
        const int topMargin = FReport ? FReport->PrinterSetup().PageDef().mmMarginTop : 0;
        TrpStretchable::SetmmStopPosition(mmTop() + mmHeight() + topMargin);
    }
}

void TrpSubReport::UpdateDrawState() {
    TrpStretchable::UpdateDrawState();
    // A run counts when it was really generated and has come to its end, so a run over three pages
    // counts once. Sections are left out because GenerateSection counts them itself.
    if (FPrintBehavior != pbSection && FReportGenerated && FReportCompleted) ++FCompletedRuns;
    if (FPrintBehavior == pbFixed && FTraverseAllData) TrpStretchable::SetmmStopPosition(FSavedStopPosition);
}

// Opens a run from the child's first page. While FStartReport is true the run is open and later
// parent pages continue it; once it is false, the next layout comes back here. The engine is reset
// so that nothing of the previous run carries over.
void TrpSubReport::StartRun() {
    ++FRunNo;
    FStartReport = true;
    FReportCompleted = FFirstPassCompleted = false;
    FReportPageNo = 1;
    FReportAbsolutePageCount = 1;
    FLastPageCached = 0;
    TrpCustomEngine* engine = FReport->Engine();
    engine->Printing = false;
    engine->Reset();
}

// Makes the child's page as large as the space it may fill. The holder's setup is assigned first,
// since it would overwrite the orientation, paper size and margins set after it.
void TrpSubReport::SizeChildPage(int width, int height) {
    TrpPrinterSetup& setup = FReport->Engine()->Page().PrinterSetup();
    if (TrpCustomReport* holder = GetReport()) {
        setup.Assign(holder->PrinterSetup());
        FReport->PrinterSetup().Assign(holder->PrinterSetup());
    }
    setup.SetOrientation(TPrinterOrientation::poPortrait);
    // The paper is kept in tenths of a millimetre: the page ends within its space.
    setup.SetPaperSizeTenths(std::max(width / 100, 1), std::max(height / 100, 1));
    setup.SetMargins(0, 0, 0, 0);
}

void TrpSubReport::GenerateChildPage() {
    TrpCustomEngine* engine = FReport->Engine();
    // The child engine makes the page asked for and no other: the pages before it are made (a
    // page that used no space is made again under its number).
    FLastPageCached = FReportPageNo - 1;
    TrpPageRequest request;
    request.PageSetting = psSinglePage;
    request.PageRequested = FReportPageNo;
    engine->Printing = false;
    engine->GeneratePages(request);
    // An engine that was stopped is reset and not marked as printing. The page still counts as
    // generated in both cases.
    if (engine->StopPrinting())
        engine->Reset();
    else
        engine->Printing = true;
    FReportGenerated = true;
}

void TrpSubReport::LayoutContent() {
    if (!FReport) return;
    switch (FPrintBehavior) {
    case pbChild:
        GenerateAsChild();
        break;
    case pbFixed:
        if (FTraverseAllData)
            GenerateAsChild();
        else
            GenerateFixed();
        break;
    case pbSection:
        GenerateSection();
        break;
    }
}

void TrpSubReport::GenerateAsChild() {
    FMovedOnWhole = false;
    // An overflow with no open run and no page break pending is not a run to continue, so nothing
    // is generated and the overflow stays set.
    if (!FStartReport && OverFlow && !FPageBreakPending) return;
    TrpCustomEngine* engine = FReport->Engine();
    // A closed subreport takes no space but counts as completed. UpdateDrawState therefore counts
    // its run too, and the keys of the prints after it are the same whether this one is open or
    // closed.
    if (FDrillDownComponent && !IsExpanded()) {
        engine->Printing = false;
        engine->Reset();
        FReportCompleted = FReportGenerated = true;
        OverFlow = false;
        SetSpaceUsed(0);
        return;
    }
    SizeChildPage(PrintPosRect.width(), PrintPosRect.height());
    // A continued run gives the engine back its pass state and page count from the fields, which
    // may just have come from the page cache.
    if (FStartReport) {
        engine->FirstPassCompleted = FFirstPassCompleted;
        engine->AbsolutePageCount = FReportAbsolutePageCount;
    } else {
        StartRun();
    }
    GenerateChildPage();
    // When stretching, the run is over once the engine has generated its last band, and until then
    // it overflows to the next page. Otherwise this one page is all there is, and the space is the
    // full height.
    if (IsStretchingNow()) {
        FReportCompleted = engine->LastBandGenerated;
        OverFlow = !FReportCompleted;
        SetSpaceUsed(engine->SpaceUsed);
    } else {
        FReportCompleted = true;
        OverFlow = false;
        SetSpaceUsed(mmHeight());
    }
    // With no space used the page number stays as it is, so the next parent page asks for the same
    // child page again.
    if (SpaceUsed() > 0) {
        // A run that does not fit but should stay together is moved as a whole: it uses no space
        // here, and clearing FStartReport makes the next page begin it anew. FPageBreakPending
        // lets that call past the test at the top of this method.
        if (OverFlow && KeepTogether() && FPrintBehavior != pbFixed && KeepTogetherTest()) {
            // Once: on the next page it splits if it must.
            FPageBreakPending = KeptTogether = FMovedOnWhole = true;
            SetSpaceUsed(0);
            FStartReport = false;
        } else if (OverFlow) {
            // After child page 1 overflows, the next parent page asks for page 2.
            ++FReportPageNo;
            FLastPageCached = engine->AbsolutePageNo;
        }
        FReportAbsolutePageCount = engine->AbsolutePageCount;
    }
    FFirstPassCompleted = engine->AllDataTraversed && engine->LastBandGenerated;
    if (FReportCompleted) FStartReport = false;
    if (FPageBreakPending && !OverFlow) FPageBreakPending = false;
}

void TrpSubReport::GenerateFixed() {
    // A fixed subreport is never split. With the page ending at 280000 and the top at 250000, a
    // height of 40000 does not fit into the remaining 30000, so it moves to the next page without
    // using space.
    if (PageBottom - PrintPosRect.top() < mmHeight()) {
        OverFlow = true;
        SetSpaceUsed(0);
        return;
    }
    SizeChildPage(mmWidth(), mmHeight());
    StartRun();
    // One page is made and the run is closed; data that does not fit on that page is not printed.
    GenerateChildPage();
    FReportCompleted = true;
    FStartReport = false;
    OverFlow = false;
    SetSpaceUsed(mmHeight());
}

void TrpSubReport::GenerateSection() {
    TrpCustomReport* main = GetMainReport();
    TrpCustomReport* holder = GetReport();
    TrpCustomEngine* mainEngine = main ? main->Engine() : nullptr;
    if (!mainEngine || !holder) return;
    SetSpaceUsed(0);
    // The page the band began on ends first: the section's pages follow it.
    if (!FAlreadyPageBreak) {
        FAlreadyPageBreak = true;
        OverFlow = true;
        holder->IncludeEngineState(gsSectionStart);
        return;
    }
    holder->ExcludeEngineState(gsSectionStart);
    holder->IncludeEngineState(gsSectionGenerate);
    FollowSectionPages(mainEngine);
    TrpCustomEngine* engine = FReport->Engine();
    TrpPage& childPage = engine->Page();
    // Unlike a child or fixed subreport, a section prints on the paper of the child's own setup.
    childPage.SetPrinterSetup(&FReport->PrinterSetup());
    childPage.Producer = FReport.get();
    if (!FStartReport) StartRun();
    // Groups of the child report that start new pages do so on the section's pages.
    engine->FirstPassCompleted = FFirstPassCompleted;
    // The larger count is kept, so that a continued section never falls behind the pages already
    // counted.
    engine->AbsolutePageCount = std::max(engine->AbsolutePageCount, FReportAbsolutePageCount);
    GenerateChildPage();
    FReportAbsolutePageCount = engine->AbsolutePageCount;
    FFirstPassCompleted = engine->AllDataTraversed && engine->LastBandGenerated;
    FReportCompleted = engine->LastBandGenerated;
    // Both values are moved on at once, because a section uses a whole page each time. After page
    // 1 they stand at the page just made and at 2.
    FLastPageCached = engine->AbsolutePageNo;
    ++FReportPageNo;

    // The page the section's pages go to becomes the child's page, numbered by the section or,
    // without ResetPageNo, by the main report.
    TrpPage& page = SectionTarget()->Engine()->Page();
    // Assign overwrites the whole page, but its absolute place in the printed report must survive,
    // so it is put aside and written back.
    const int absoluteNo = page.AbsolutePageNo, absoluteCount = page.AbsolutePageCount;
    page.Assign(childPage);
    page.AbsolutePageNo = absoluteNo;
    page.AbsolutePageCount = absoluteCount;
    if (!FResetPageNo) {
        page.PageNo = mainEngine->GetPageNo();
        page.PageCount = mainEngine->GetPageCount();
    }
    // The job is started once per section, with its first page, and only when pages are really
    // drawn to a printer; the existing device keeps later pages from starting another.
    if (FNewPrintJob && !FPrinterDevice && mainEngine->DrawPage && main->DeviceIs(TrpDeviceChoice::Printer))
        StartSectionPrintJob(*main);

    if (!FReportCompleted) {
        // A section inside the child report that ended on this page ended its own state, not
        // this one's.
        holder->IncludeEngineState(gsSectionGenerate);
        OverFlow = true;
        return;
    }
    // The section's last page: nothing else of the band prints on it.
    holder->ExcludeEngineState(gsSectionGenerate);
    holder->IncludeEngineState(gsSectionEnd);
    OverFlow = false;
    // The rest of the page is claimed as used space, and nothing is left for the objects that
    // follow.
    SetSpaceUsed(std::max(PageBottom - PrintPosRect.top(), 0));
    ++FCompletedRuns;
    // Clearing FAlreadyPageBreak makes the next run of the section end its page first again.
    FStartReport = FAlreadyPageBreak = false;
    FReportPageNo = 1;
    FLastPageCached = 0;
    // The page still has to be sent, so the clearing up waits for SectionPageSent.
    FSectionEnded = true;
}

// Repeated calls with the same engine subscribe once; a different engine replaces the earlier
// subscription.
void TrpSubReport::FollowSectionPages(TrpCustomEngine* mainEngine) {
    if (FSectionEngine == mainEngine) return;
    if (FSectionEngine) FSectionEngine->RemoveEventNotify(this);
    FSectionEngine = mainEngine;
    mainEngine->AddEventNotify(this);
}

void TrpSubReport::StartSectionPrintJob(TrpCustomReport& main) {
    // The job takes printers and setup from the child report, so it can go to another printer than
    // the main report. The publisher must be set before the job starts.
    auto printer = std::make_unique<TrpPrinter>(FReport->Printers());
    printer->SetPrinterSetup(FReport->PrinterSetup());
    FPrinterDevice = std::make_unique<TrpPrinterDevice>(std::move(printer));
    FPrinterDevice->SetPublisher(&main.Publisher());
    FPrinterDevice->StartJob();
}

// Does nothing without a running job, so the destructor and SectionPageSent can both call it. The
// publisher is taken off after the job has ended and before the device goes.
void TrpSubReport::EndSectionPrintJob() {
    if (!FPrinterDevice) return;
    FPrinterDevice->EndJob();
    FPrinterDevice->SetPublisher(nullptr);
    FPrinterDevice.reset();
}

TrpCustomReport* TrpSubReport::SectionTarget() {
    // Up through the reports of child subreports (whose pages are drawn into their holders'
    // space, where no page of a section goes) to the report of the nearest section, or the
    // main report.
    TrpCustomReport* report = GetReport();
    while (auto* child = dynamic_cast<TrpChildReport*>(report)) {
        TrpSubReport* sub = child->SubReport();
        // A child report that is itself printed as a section has pages of its own, so the climb
        // stops there.
        if (!sub || sub->PrintBehavior() == pbSection || !sub->GetReport()) break;
        report = sub->GetReport();
    }
    return report && report->Engine() ? report : GetMainReport();
}

void TrpSubReport::SectionPageSent() {
    // The engine reports each page sent; those before the section's last page are passed over.
    if (!FSectionEnded) return;
    FSectionEnded = false;
    if (TrpCustomReport* holder = GetReport()) holder->ExcludeEngineState(gsSectionEnd);
    EndSectionPrintJob();
    if (FSectionEngine) {
        FSectionEngine->RemoveEventNotify(this);
        FSectionEngine = nullptr;
    }
    TrpCustomReport* target = SectionTarget();
    if (!target || !target->Engine()) return;
    // The pages after the section are the report's own again.
    TrpPage& page = target->Engine()->Page();
    page.SetPrinterSetup(&target->PrinterSetup());
    page.Producer = target;
    TrpCustomEngine* engine = FReport->Engine();
    engine->Printing = false;
    engine->Reset();
}

// Moves the commands of the child's page onto the parent's page and returns the last one moved, or
// null when there was none. A section draws nothing here because its page has already replaced the
// target's.
TrpDrawCommand* TrpSubReport::CreateDrawCommand(TrpPage& page) {
    if (!FReport || FPrintBehavior == pbSection) return nullptr;
    if (FDrillDownComponent && !IsExpanded()) return nullptr;
    TrpPage& childPage = FReport->Engine()->Page();
    const TrpPageDef childDef = childPage.PageDef();
    const int left = PrintPosRect.left();
    const int top = PrintPosRect.top();
    // A fixed subreport is clipped to its own size, the others to the space they were printed in.
    const int right = FPrintBehavior == pbFixed ? left + mmWidth() : PrintPosRect.right();
    const int bottom = FPrintBehavior == pbFixed ? top + mmHeight() : PrintPosRect.bottom();
    const QRect clip(QPoint(left + childDef.mmMarginLeft, top + childDef.mmMarginTop),
                     QPoint(right - childDef.mmMarginRight, bottom - childDef.mmMarginBottom));
    TrpDrawCommand* last = nullptr;
    while (childPage.GetDrawCommandCount() > 0) {
        // The first command is taken each time because removing it moves the others up; a running
        // index would skip every second one.
        TrpDrawCommand* command = childPage.GetDrawCommand(0);
        childPage.RemoveDrawCommand(command);
        // The parent page keeps its own outline.
        if (command->IsOutlineCommand()) {
            // Once removed from the child's page, the command is not handed to another page, so it
            // is deleted here.
            delete command;
            continue;
        }
        // Positions on the child's page count from its own corner. A command at 5000 in a
        // subreport printed at 20000 lands at 25000.
        command->Left += left;
        command->Top += top;
        command->ClipRect = clip;
        page.AddDrawCommand(command);
        last = command;
    }
    return last;
}

// ---- Page cache

void TrpSubReport::SaveToCache(int page) {
    // The order of these writes is the format of the record, and RestoreFromCache must read the
    // same types in the same order. The expansions are not part of it, since they belong to the
    // whole report and not to a page.
    TrpCacheRecord record(CacheRecordSize);
    record.PutBoolean(DrawComponent);
    record.PutBoolean(ShiftersStarted);
    record.PutBoolean(FPageBreakPending);
    record.PutInteger(FirstIncompleteShifter);
    record.PutBoolean(OverFlow);
    record.PutBoolean(PartialGeneration);
    record.PutBoolean(FAlreadyPageBreak);
    record.PutInteger(FCompletedRuns);
    record.PutBoolean(FStartReport);
    record.PutInteger(FLastPageCached);
    record.PutBoolean(FReportCompleted);
    record.PutInteger(FReportPageNo);
    record.PutInteger(FReportAbsolutePageCount);
    record.PutBoolean(FFirstPassCompleted);
    record.PutBoolean(KeptTogether);
    WriteRecord(page, record.Data());
}

void TrpSubReport::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    // Without a record for the page the present state stays untouched.
    if (!ReadRecord(page, record.Data())) return;
    DrawComponent = record.GetBoolean();
    ShiftersStarted = record.GetBoolean();
    FPageBreakPending = record.GetBoolean();
    FirstIncompleteShifter = record.GetInteger();
    OverFlow = record.GetBoolean();
    PartialGeneration = record.GetBoolean();
    FAlreadyPageBreak = record.GetBoolean();
    FCompletedRuns = record.GetInteger();
    FStartReport = record.GetBoolean();
    FLastPageCached = record.GetInteger();
    FReportCompleted = record.GetBoolean();
    FReportPageNo = record.GetInteger();
    FReportAbsolutePageCount = record.GetInteger();
    FFirstPassCompleted = record.GetBoolean();
    KeptTogether = record.GetBoolean();
}

// ---- stored form

namespace {

void MmSubReport(TrfClass& rtti) {
    using S = TrpSubReport;
    TrfTable<S> t(rtti);
    // Outside a report the key is an empty string.
    MmRead<S>(t, "CurrentReportKey", rtString, [](const S& s) {
        const TrpCustomReport* report = s.Band() ? s.Band()->Report() : nullptr;
        return TrpVariant(report ? report->GetSubReportKey() : QString());
    });
    MmRead<S>(t, "DrillDownExpanded", rtBoolean, [](const S& s) { return TrpVariant(s.IsExpanded()); });
    MmObject<S>(t, "Report", "TrpCustomReport", [](const S& s) -> TrpCommunicator* { return s.Report(); });
    t.Method(
        QStringLiteral("Expansions"), {MmParam("Index", rtInteger), MmParam("Result", rtString)},
        [](S& s, TrpParamList& params) {
            params.SetResult(TrpVariant(s.Expansions().at(MmIndex(params, int(s.Expansions().size())))));
        },
        true);
    // Makes the child report the subreport prints (once; it needs the subreport in a band of a
    // report).
    t.Method(QStringLiteral("CreateReport"), {MmParam("MasterReport", rtClass, "TrpReport")},
             [](S& s, TrpParamList&) { s.PlacedInReport(); });
}

} // namespace

void RegisterSubReportReflection() {
    // Subreports: their child report stands inside them.
    using Sr = TrpSubReport;
    auto sub = MakeCommunicatorRTTI<Sr>(QStringLiteral("TrpSubReport"),
                                        RegisteredModelClass("TrpStretchable"), true);
    {
        TrfTable<Sr> t(*sub);
        MrProp(t, "ExpandAll", &Sr::ExpandAll, &Sr::SetExpandAll, TrpVariant(false));
        MrProp(t, "NewPrintJob", &Sr::NewPrintJob, &Sr::SetNewPrintJob, TrpVariant(false));
        MrProp(t, "ParentPrinterSetup", &Sr::ParentPrinterSetup, &Sr::SetParentPrinterSetup,
               TrpVariant(true));
        MrProp(t, "PrintBehavior", &Sr::PrintBehavior, &Sr::SetPrintBehavior, TrpVariant(int64_t(pbChild)),
               "TrpPrintBehaviorType");
        MrProp(t, "ResetPageNo", &Sr::ResetPageNo, &Sr::SetResetPageNo, TrpVariant(true));
        MrProp(t, "TraverseAllData", &Sr::TraverseAllData, &Sr::SetTraverseAllData, TrpVariant(false));
        // The getter needs the const_cast because asking for the component may drop a link that no
        // longer holds.
        MrReference<Sr, TrpComponent>(
            *sub, "DrillDownComponent", "TrpComponent",
            [](const Sr& s) -> TrpCommunicator* { return const_cast<Sr&>(s).DrillDownComponent(); },
            [](Sr& s, TrpComponent* c) { s.SetDrillDownComponent(c); });
        MrValue<Sr>(t, "Count", rtInteger, [](const Sr& s) { return TrpVariant(s.CompletedRuns()); });
        MrValue<Sr>(t, "CurrentExpansionKey", rtString,
                    [](const Sr& s) { return TrpVariant(s.ExpansionKey()); });
        MrValue<Sr>(t, "ExpansionCount", rtInteger,
                    [](const Sr& s) { return TrpVariant(int64_t(s.Expansions().size())); });
        // The caption is worked out from the user name and the pipeline, so a value that is read
        // in is accepted and dropped.
        t.Custom(QStringLiteral("Caption"), nullptr, [](Sr&, const TStreamValue&) {});
    }
    // The child report is handed over as a child of the subreport, and a subreport without one
    // gives an empty list. The cast is unchecked and relies on the hook being set for this class.
    sub->StreamChildren = [](const TrpCommunicator& c) {
        std::vector<const TrpRelative*> children;
        if (const TrpChildReport* report = static_cast<const Sr&>(c).Report()) children.push_back(report);
        return children;
    };
    // Ownership passes on here, so everything set on the class has to come before this call.
    MrRegisterComponentClass(std::move(sub), MmSubReport);
}
