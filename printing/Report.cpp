/*
 * Creates a report's bands on demand and runs page generation for the top-level report. TrpReport
 * joins its engine to its page cache through callbacks, so the engine never touches the cache
 * manager directly. When printing starts, PrintToDevices resets an engine that is not yet
 * initialised; each request then reaches HandlePageRequest, which gives the page the current
 * printer set-up and lets the engine generate. EngineSendPage passes the engine's page to the
 * publisher. The report's Printing flag and the engine's are separate, and both must be cleared
 * when generation fails.
 */
#include "Report.h"

#include "Component.h"
#include "DataPipeline.h"
#include "Engine.h"
#include "EngineTexts.h"
#include "Group.h"

#include <exception>

// ---- TrpBandedReport

TrpBandedReport::TrpBandedReport(const TrpPrinterList& printers, TrpOwner* owner)
    : TrpCustomReport(printers, owner) {}

TrpBandedReport::~TrpBandedReport() = default;

TrpBand* TrpBandedReport::CreateBand(int kind, int groupIndex) {
    if (kind < 0 || kind >= BandTypeCount) return nullptr;
    const bool groupKind = kind == btGroupHeader || kind == btGroupFooter;
    if (groupKind && (groupIndex < 0 || groupIndex >= GroupCount())) return nullptr;
    // Keeps one band per kind, or per kind and group. EnsureBands relies on the null result to
    // leave existing bands alone.
    if (GetBand(kind, groupIndex)) return nullptr;
    std::unique_ptr<TrpBand> band = CreateBandOfType(kind, Owner());
    if (!band) return nullptr;
    band->SetName(MakeComponentName(band.get()));
    // Kept for the return value, because both branches below release the unique_ptr.
    TrpBand* created = band.get();
    if (groupKind) {
        TrpGroup* group = Groups(groupIndex);
        // The cast holds because this branch is entered for the group header and footer kinds
        // alone. From here the group owns the band.
        std::unique_ptr<TrpGroupBand> groupBand(static_cast<TrpGroupBand*>(band.release()));
        if (kind == btGroupHeader)
            group->SetHeaderBand(std::move(groupBand));
        else
            group->SetFooterBand(std::move(groupBand));
    } else {
        band.release()->SetReport(this);
    }
    return created;
}

TrpBand* TrpBandedReport::GetDetailBand() {
    if (TrpBand* detail = GetBand(btDetail)) return detail;
    return CreateBand(btDetail);
}

void TrpBandedReport::EnsureBands() {
    if (BandCount() == 0) CreateDefaultBands();
    GetDetailBand();
    for (int i = 0; i < GroupCount(); ++i) {
        // The result is ignored on purpose: null just means the group has this band already, so
        // the method can run again at every print start.
        CreateBand(btGroupHeader, i);
        CreateBand(btGroupFooter, i);
    }
}

void TrpBandedReport::StartPrintJob() {
    EnsureBands();
    TrpCustomReport::StartPrintJob();
}

// ---- TrpReport

TrpReport::TrpReport(const TrpPrinterList& printers, TrpOwner* owner)
    : TrpBandedReport(printers, owner), FCacheManager(std::make_unique<TrpCacheManager>(this)) {
    SetEngine(std::make_unique<TrpEngine>(this));
    TrpCustomEngine* engine = Engine();
    // The page cache follows the engine: emptied when a run starts, the state of the page
    // before restored when a page is made, the state of a page saved when it ends.
    engine->OnResetCache = [this](TrpCustomEngine*) { FCacheManager->Reset(); };
    // Making page 5 restores the state saved for page 4; page 1 asks for page 0, before which
    // nothing was saved.
    engine->OnRestoreCache = [this](TrpCustomEngine* e) {
        FCacheManager->RestorePage(e->AbsolutePageNo - 1);
    };
    engine->OnSaveCache = [this](TrpCustomEngine* e) { FCacheManager->SavePage(e->AbsolutePageNo); };
    engine->OnGetCachedPageCount = [this](TrpCustomEngine*, int& last) { last = FCacheManager->PageCount(); };
}

TrpReport::~TrpReport() {
    // The engine goes first: it forgets the pipelines and the cache it worked with.
    FreeEngine();
    // The callbacks set in the constructor reach the cache manager through this report, so it has
    // to exist until the engine is gone.
    FCacheManager.reset();
}

TrpEngine* TrpReport::GetEngine() const {
    // Relies on the constructor having installed a TrpEngine; setting an engine of another class
    // would make this cast invalid.
    return static_cast<TrpEngine*>(Engine());
}

QString TrpReport::GetDescription() const {
    const QString pipeline =
        DataPipeline() ? DataPipeline()->UserName() : QStringLiteral("No Data Pipeline Assigned");
    return GetEngineMessage(374) + QStringLiteral(": ") + pipeline;
}

TrpCustomReport* TrpReport::MainReport() {
    // Climbs from parent to parent until a report without one answers with itself.
    return ParentReport() ? ParentReport()->MainReport() : this;
}

void TrpReport::IncludeEngineState(uint16_t flags) {
    if (Engine()) Engine()->IncludeGenerationState(flags);
}

void TrpReport::ExcludeEngineState(uint16_t flags) {
    if (Engine()) Engine()->ExcludeGenerationState(flags);
}

QString TrpReport::GetStatus() {
    return Publisher().GetStatus();
}

void TrpReport::SetStatus(const QString& status) {
    Publisher().SetStatus(status);
}

void TrpReport::Cancel() {
    TrpBandedReport::Cancel();
    // The stop flag is also what HandlePageRequest checks after generation, to reset the engine
    // for the next run.
    if (Engine()) Engine()->SetStopPrinting(true);
}

void TrpReport::Reset() {
    TrpBandedReport::Reset();
}

void TrpReport::EngineSendPage() {
    if (Engine()) Publisher().PublishPage(Engine()->Page());
}

void TrpReport::InitializeData() {
    std::vector<TrpDataPipeline*> pipelines;
    GetDataPipelines(pipelines);
    // Every pipeline gets the full list, itself included, and all are prepared before the base
    // starts the bands and groups.
    for (TrpDataPipeline* pipeline : pipelines)
        pipeline->PrepareTraversal(pipelines);
    TrpBandedReport::InitializeData();
    if (TrpDataPipeline* pipeline = DataPipeline(); pipeline && pipeline->Active()) pipeline->First();
}

void TrpReport::SetCachePages(bool value) {
    if (Printing || value == FCachePages) return;
    FCachePages = value;
    SetModified(true);
    Reset();
}

void TrpReport::DiscardPagesFrom(int page) {
    FCacheManager->Dump(page);
    if (Engine()) Engine()->ResetPages(page);
}

void TrpReport::TakeOver(TrpRelative* other) {
    TrpBandedReport::TakeOver(other);
    auto* source = dynamic_cast<TrpReport*>(other);
    // Another kind of source, or this report itself, leaves the page cache and CachePages as they
    // were.
    if (!source || source == this) return;
    FCacheManager->ClearCache();
    FCachePages = source->FCachePages;
}

void TrpReport::PrintToDevices() {
    TrpCustomEngine* engine = Engine();
    // An initialised engine is in the middle of a run and keeps its state. A stop already asked
    // for skips the reset too.
    if (engine && !(engine->GenerationState() & gsInitialized) && !engine->StopPrinting()) {
        Publisher().SetCachePages(FCachePages);
        engine->Reset();
    }
    TrpBandedReport::PrintToDevices();
}

void TrpReport::HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) {
    TrpBandedReport::HandlePageRequest(sender, request);
    TrpCustomEngine* engine = Engine();
    if (!engine) return;
    Printing = true;
    TrpPage& page = engine->Page();
    // Another paper or orientation than the page was laid out for: everything is made anew.
    if (!page.PrinterSetup().IsSamePage(PrinterSetup())) {
        // The request is the publisher's own: it outlives the publisher's reset.
        const TrpPageRequest wanted = request;
        // The reset may clear the request, as it belongs to the publisher, so the copy is put back
        // before the engine reads it.
        Publisher().Reset();
        request = wanted;
        engine->Reset();
    }
    page.SetPrinterSetup(&PrinterSetup());
    page.Producer = this;
    try {
        engine->GeneratePages(request);
    } catch (...) {
        // Cleared before the reset, because TrpEngine::Reset returns at once while the engine is
        // printing. The exception then goes on to the caller with both flags down.
        engine->Printing = false;
        engine->Reset();
        Printing = false;
        throw;
    }
    Printing = false;
    if (engine->StopPrinting()) engine->Reset();
    // A completed run that counted no pages is cancelled and reset when ndBlankPage is among the
    // no-data behaviours; with ndBlankReport alone it simply ends.
    if (engine->GenerateCompleted && engine->AbsolutePageCount == 0 &&
        (NoDataBehaviors() & NoData(ndBlankPage))) {
        Cancel();
        Reset();
    }
}
