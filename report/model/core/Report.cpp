/*
 * Implements a banded report, which supplies its own missing bands, and the main report built on
 * it, then describes both for storing and for access by name. Print may first run the search
 * dialog; page requests arrive at HandlePageRequest, which readies page, outline and engine before
 * the engine generates. The engine calls back into the page cache at the start of a run and around
 * each page. Search criteria and the parameter list are ordinary children that AddChild and
 * InsertChild also file in fields of their own, and RemoveChild takes out again. The Printing flag
 * ties the parts together: while it is set, Reset keeps the outline and SetCachePages refuses
 * changes.
 */
#include "Report.h"

#include "Component.h"
#include "DataPipeline.h"
#include "Engine.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ModelTables.h"
#include "ParamList.h"
#include "ReportErrors.h"
#include "ReportForms.h"

#include <exception>

// ---- TrpBandedReport

TrpBandedReport::TrpBandedReport(const TrpPrinterList& printers, TrpOwner* owner)
    : TrpCustomReport(printers, owner) {}

TrpBandedReport::~TrpBandedReport() = default;

// Returns null not only for a bad kind or group index but also when the band already exists, so
// callers may ask again without making a duplicate. The returned pointer does not own the band: a
// group band belongs to its group, another band is attached to the report.
TrpBand* TrpBandedReport::CreateBand(int kind, int groupIndex) {
    if (kind < 0 || kind >= BandTypeCount) return nullptr;
    const bool groupKind = kind == btGroupHeader || kind == btGroupFooter;
    if (groupKind && (groupIndex < 0 || groupIndex >= GroupCount())) return nullptr;
    if (GetBand(kind, groupIndex)) return nullptr;
    // Until it is handed over below, the new band is held by a unique_ptr, so an exception while
    // naming it frees it.
    std::unique_ptr<TrpBand> band = CreateBandOfType(kind, Owner());
    if (!band) return nullptr;
    band->SetName(MakeComponentName(band.get()));
    // Taken now because both branches below empty the unique_ptr.
    TrpBand* created = band.get();
    if (groupKind) {
        TrpGroup* group = Groups(groupIndex);
        // The downcast relies on CreateBandOfType making a TrpGroupBand for the two group kinds.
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

// Looks before creating, since CreateBand answers null, not the present band, when there is one
// already.
TrpBand* TrpBandedReport::GetDetailBand() {
    if (TrpBand* detail = GetBand(btDetail)) return detail;
    return CreateBand(btDetail);
}

// The default set is made only for a report with no bands at all. One that holds just a title
// keeps it and gains a detail band and the bands of its groups, nothing more.
void TrpBandedReport::EnsureBands() {
    if (BandCount() == 0) CreateDefaultBands();
    GetDetailBand();
    EnsureGroupBands();
}

void TrpBandedReport::EnsureGroupBands() {
    // Relies on CreateBand refusing duplicates: with two groups of which the first has its header,
    // three calls make a band and one does nothing.
    for (int i = 0; i < GroupCount(); ++i) {
        CreateBand(btGroupHeader, i);
        CreateBand(btGroupFooter, i);
    }
}

// The bands must be there before the inherited job starts, as a report may have been built without
// them.
void TrpBandedReport::StartPrintJob() {
    EnsureBands();
    TrpCustomReport::StartPrintJob();
}

// ---- TrpReport

TrpReport::TrpReport(const TrpPrinterList& printers, TrpOwner* owner)
    : TrpBandedReport(printers, owner), FCacheManager(std::make_unique<TrpCacheManager>(this)) {
    RegisterParameterReflection();
    // The cache manager already exists here, made in the initializer list, so the callbacks set
    // below can use it from the first run on. They capture this report, which frees the engine in
    // its destructor.
    SetEngine(std::make_unique<TrpEngine>(this));
    TrpCustomEngine* engine = Engine();
    // The page cache follows the engine: emptied when a run starts, the state of the page
    // before restored when a page is made, the state of a page saved when it ends.
    engine->OnResetCache = [this](TrpCustomEngine*) { FCacheManager->Reset(); };
    // For page 5 this restores the state saved at the end of page 4; OnSaveCache then files the
    // state of page 5 under 5.
    engine->OnRestoreCache = [this](TrpCustomEngine* e) {
        FCacheManager->RestorePage(e->AbsolutePageNo - 1);
    };
    engine->OnSaveCache = [this](TrpCustomEngine* e) { FCacheManager->SavePage(e->AbsolutePageNo); };
    engine->OnGetCachedPageCount = [this](TrpCustomEngine*, int& last) { last = FCacheManager->PageCount(); };
    FOutlineSettings.Participant = this;
    FOutlineSettings.ParticipantObject = this;
}

TrpReport::~TrpReport() {
    FOutline.reset();
    // The engine goes first: it forgets the pipelines and the cache it worked with.
    FreeEngine();
    // Freed only after the engine, whose callbacks reach into the cache manager through this
    // report.
    FCacheManager.reset();
}

// The unchecked cast holds because the constructor installs a TrpEngine; any engine put in its
// place has to be one too.
TrpEngine* TrpReport::GetEngine() const {
    return static_cast<TrpEngine*>(Engine());
}

QString TrpReport::GetDescription() const {
    const QString pipeline =
        DataPipeline() ? DataPipeline()->UserName() : QStringLiteral("No Data Pipeline Assigned");
    return GetEngineMessage(374) + QStringLiteral(": ") + pipeline;
}

// Climbs from parent to parent; a report without a parent is its own main report. For a report
// nested two deep, the second step up gives the answer.
TrpCustomReport* TrpReport::MainReport() {
    return ParentReport() ? ParentReport()->MainReport() : this;
}

// Does nothing without an engine, as is the case once the destructor has freed it.
void TrpReport::IncludeEngineState(uint16_t flags) {
    if (Engine()) Engine()->IncludeGenerationState(flags);
}

void TrpReport::ExcludeEngineState(uint16_t flags) {
    if (Engine()) Engine()->ExcludeGenerationState(flags);
}

// The status text is kept by the publisher, not here, so setting and reading it both go there.
QString TrpReport::GetStatus() {
    return Publisher().GetStatus();
}

void TrpReport::SetStatus(const QString& status) {
    Publisher().SetStatus(status);
}

// Sets a stop mark on the engine besides the inherited cancel. HandlePageRequest looks at the mark
// after generating and resets the engine; PrintToDevices skips its preparation while the mark is
// set.
void TrpReport::Cancel() {
    TrpBandedReport::Cancel();
    if (Engine()) Engine()->SetStopPrinting(true);
}

void TrpReport::Reset() {
    TrpBandedReport::Reset();
    // During a page request the outline is in use and must outlive a reset. HandlePageRequest
    // therefore clears Printing before its own closing Reset, which then drops the outline.
    if (!Printing) FOutline.reset();
}

// ---- Auto-search

TrpAutoSearchField* TrpReport::AutoSearchCriteriaByName(const QString& pipelineName, const QString& fieldName) const {
    // Both names must match, ignoring case. When two criteria share the same pair of names, the
    // one filed first is found.
    for (TrpAutoSearchField* field : FAutoSearchFields)
        if (field->PipelineName().compare(pipelineName, Qt::CaseInsensitive) == 0 &&
            field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

// The criterion is filled in completely before it is adopted, because adoption files it through
// AddChild, which registers it for notifications and resets the report. The report owns it; the
// caller gets a plain pointer.
TrpAutoSearchField* TrpReport::CreateAutoSearchField(const QString& tableName, const QString& fieldName,
                                                     bool mandatory, const QString& expression,
                                                     TrpSearchOperatorType searchOperator, TrpDataType dataType,
                                                     const QString& fieldAlias) {
    auto made = std::make_unique<TrpAutoSearchField>(this);
    made->SetName(MakeUniqueComponentName(this, made->ComponentNameBase(), made.get()));
    made->SetPipelineName(tableName);
    made->SetFieldName(fieldName);
    made->SetDataType(dataType);
    // An empty alias leaves the one the criterion was constructed with.
    if (!fieldAlias.isEmpty()) made->FieldAlias = fieldAlias;
    made->SetMandatory(mandatory);
    made->SetSearchExpression(expression);
    made->SetSearchOperator(searchOperator);
    return AdoptChild(this, std::move(made));
}

// The short form for callers: the data type is string and no alias is given. The event goes out
// last, so a listener already finds the new criterion among the report's criteria.
TrpAutoSearchField* TrpReport::CreateAutoSearchCriteria(const QString& pipelineName, const QString& fieldName,
                                                        TrpSearchOperatorType searchOperator,
                                                        const QString& expression, bool mandatory) {
    TrpAutoSearchField* field =
        CreateAutoSearchField(pipelineName, fieldName, mandatory, expression, searchOperator, dtString, QString());
    if (!field) return nullptr;
    TrpParamList params;
    params.AddObject(QStringLiteral("aAutoSearchField"), field);
    SendEventNotify(this, evAutoSearchCriteriaCreate, &params);
    return field;
}

// Every criterion contributes here, even one with an empty search expression, unlike in
// GetAutoSearchDescriptionLines.
QString TrpReport::GetAutoSearchDescription() const {
    QStringList descriptions;
    for (TrpAutoSearchField* field : FAutoSearchFields)
        descriptions << field->Description();
    return descriptions.join(QLatin1Char(' '));
}

void TrpReport::GetAutoSearchDescriptionLines(QStringList& lines) const {
    // The caller's former lines are discarded, so with no filled-in criterion the list comes back
    // empty.
    lines.clear();
    for (TrpAutoSearchField* field : FAutoSearchFields)
        if (!field->SearchExpression().isEmpty()) lines << field->Description();
}

// Called for every child and ignores those that are not criteria. The vector only points at the
// criteria; they are owned as children. The reset is needed because a new criterion changes what
// the report selects.
void TrpReport::FileCriterion(TrpRelative* child) {
    auto* field = dynamic_cast<TrpAutoSearchField*>(child);
    if (!field) return;
    FAutoSearchFields.push_back(field);
    AddNotifyTarget(field);
    Reset();
}

// Makes the list on first use. The return value is right although nothing is assigned here,
// because adoption runs through AddChild and FileParameters, which sets the field. Code that must
// not create a list asks ParametersIfAny.
TrpParameterList* TrpReport::GetParameters() {
    if (!FParameters) {
        auto list = std::make_unique<TrpParameterList>(Owner());
        list->SetName(MakeUniqueComponentName(Owner(), list->ComponentNameBase(), list.get()));
        AdoptChild(this, std::move(list)); // filed by AddChild
    }
    return FParameters;
}

void TrpReport::FileParameters(TrpRelative* child) {
    auto* list = dynamic_cast<TrpParameterList*>(child);
    // Filing the current list a second time must end here, or the delete below would destroy the
    // list in use.
    if (!list || list == FParameters) return;
    TrpParameterList* former = FParameters;
    // Set before the former list is deleted: RemoveChild clears the field only if it still points
    // at the child leaving, so the new list stays filed.
    FParameters = list;
    delete former; // leaves the children through RemoveChild
}

void TrpReport::AddChild(TrpRelative* child) {
    TrpBandedReport::AddChild(child);
    FileCriterion(child);
    FileParameters(child);
}

// The index orders the children only. A criterion is still appended to the end of the criteria, so
// their order is that of filing, not of the children.
void TrpReport::InsertChild(int index, TrpRelative* child) {
    TrpBandedReport::InsertChild(index, child);
    FileCriterion(child);
    FileParameters(child);
}

// A child may arrive here from its own deletion, as the former list in FileParameters does, so it
// is compared by address and not cast.
int TrpReport::RemoveChild(TrpRelative* child) {
    const int index = TrpBandedReport::RemoveChild(child);
    if (child == FParameters) FParameters = nullptr;
    const auto it = std::find(FAutoSearchFields.begin(), FAutoSearchFields.end(), child);
    if (it != FAutoSearchFields.end()) {
        FAutoSearchFields.erase(it);
        RemoveNotifyTarget(child);
        // A report being destroyed has no further run to prepare, so the reset is left out then.
        if (!IsDestroying()) Reset();
    }
    return index;
}

void TrpReport::GetAutoSearchValues() {
    if (OnGetAutoSearchValues) OnGetAutoSearchValues(this);
    SendEventNotify(this, evGetAutoSearchValues, nullptr);
}

// Returns false only when the user closes the dialog with something other than OK. With the dialog
// switched off, no form available or no criteria, the answer is true and printing goes on.
bool TrpReport::RunAutoSearchDialog() {
    if (BeforeAutoSearchDialogCreate) BeforeAutoSearchDialogCreate(this);
    SendEventNotify(this, evBeforeAutoSearchDialogCreate, nullptr);
    if (!ShowAutoSearchDialog) return true;
    std::unique_ptr<TrpCustomAutoSearchDialog> dialog =
        CreateReportForm<TrpCustomAutoSearchDialog>(TrpFormKind::AutoSearchDialog);
    if (!dialog) return true;
    dialog->Report = this;
    dialog->SetLanguage(LanguageIndex);
    // Reached by name while it lives.
    FAutoSearchDialog = dialog.get();
    // Clears the pointer on every way out, exceptions included. Being declared after the dialog it
    // is destroyed before it, so the pointer is null by the time the form is freed.
    struct TDialogGone {
        TrpCustomAutoSearchDialog*& Dialog;
        ~TDialogGone() { Dialog = nullptr; }
    } gone{FAutoSearchDialog};
    if (AfterAutoSearchDialogCreate) AfterAutoSearchDialogCreate(this);
    SendEventNotify(this, evAutoSearchDialogCreate, nullptr);
    // Tested only after the creation events, so a handler can still add criteria there and have
    // the dialog shown.
    if (FAutoSearchFields.empty()) return true;
    // The dialog works on copies; the answers go back into the criteria on OK.
    std::vector<TrpSearchCriterion> criteria;
    for (TrpAutoSearchField* field : FAutoSearchFields) {
        TrpSearchCriterion criterion;
        criterion.SearchOperator = field->SearchOperator();
        criterion.DataType = field->DataType();
        criterion.Mandatory = field->Mandatory();
        criterion.ShowAllValues = field->ShowAllValues();
        criterion.FieldAlias = field->FieldAlias;
        criterion.OperatorText = field->OperatorText();
        criterion.SearchExpression = field->SearchExpression();
        if (TrpAutoSearchDataView* view = field->DataView()) {
            criterion.GroupDescription = view->Description;
            criterion.GroupTabOrder = view->AutoSearchTabOrder;
        }
        criteria.push_back(criterion);
    }
    dialog->Model.SetCriteria(criteria);
    const int result = dialog->ShowModal();
    // Raised for OK and for cancel alike, and before the answers are copied back: a handler still
    // finds the old values in the criteria.
    if (OnAutoSearchDialogClose) OnAutoSearchDialogClose(this, result);
    SendEventNotify(this, evAutoSearchDialogClose, nullptr);
    if (result != rpModalOk) return false;
    // Criteria are paired by position, and handlers may have changed the list while the dialog was
    // open, hence both bounds: with three copies and two criteria left, indexes 0 and 1 are
    // written. Only the expression and the show-all mark are taken back; operator and type stay.
    for (size_t i = 0; i < criteria.size() && i < FAutoSearchFields.size(); ++i) {
        FAutoSearchFields[i]->SetSearchExpression(criteria[i].SearchExpression);
        FAutoSearchFields[i]->SetShowAllValues(criteria[i].ShowAllValues);
    }
    // Report and engine both start over, since pages made with the former answers no longer fit.
    Reset();
    if (Engine()) Engine()->Reset();
    // Print raises this event itself after the dialog, so it is held back here to keep it from
    // coming twice.
    if (!FPrintCalled) GetAutoSearchValues();
    return true;
}

void TrpReport::Print() {
    // Tells RunAutoSearchDialog who is calling. It must be cleared on the exception path too, or a
    // later dialog run outside Print would leave out its event.
    FPrintCalled = true;
    bool go = true;
    try {
        go = !ShowAutoSearchDialog || RunAutoSearchDialog();
    } catch (...) {
        FPrintCalled = false;
        throw;
    }
    FPrintCalled = false;
    // The values are asked for only at the start of a fresh run. An engine already initialized is
    // in the middle of one, and a report without criteria has nothing to ask.
    if (go && !(Engine() && (Engine()->GenerationState() & gsInitialized)) && !FAutoSearchFields.empty())
        GetAutoSearchValues();
    if (go) TrpBandedReport::Print();
}

// ---- Outline

TrpOutline& TrpReport::Outline() {
    // Made on first use. Reset may drop it and a later call then builds another, so the reference
    // should not be kept across a reset.
    if (!FOutline) {
        FOutline = std::make_unique<TrpOutline>(this);
        FOutline->OnOutlineNodeCreate = [this](TrpCommunicator*, TrpOutlineNode* node, bool& accept) {
            // The variant carries the answer through the listeners and back. The report's own
            // handler comes last and decides: if accept starts true and a listener makes it false,
            // the handler receives false and may still set it to true.
            TrpVariant accepted(accept);
            TrpParamList params;
            params.AddObject(QStringLiteral("Node"), node);
            params.AddReference(QStringLiteral("Accept"), &accepted);
            SendEventNotify(this, evOutlineNodeCreate, &params);
            accept = accepted.AsBoolean();
            if (OnOutlineNodeCreate) OnOutlineNodeCreate(this, node, accept);
        };
    }
    return *FOutline;
}

void TrpReport::AddOutlineToPage(TrpPage& page) {
    // Tests the field and does not call Outline(), which would create an empty outline just for
    // asking. A report printing as a subreport adds none of its own.
    if (PrintingAsSubReport || !FOutlineSettings.Enabled() || !FOutline) return;
    FOutline->AddToPage(page);
}

void TrpReport::OutlineChanged() {
    SetModified(true);
    Reset();
}

void TrpReport::EngineSendPage() {
    if (Engine()) Publisher().PublishPage(Engine()->Page());
}

void TrpReport::InitializeData() {
    std::vector<TrpDataPipeline*> pipelines;
    GetDataPipelines(pipelines);
    // Each pipeline is given the whole list, itself included, and all are prepared before the
    // inherited initialization runs.
    for (TrpDataPipeline* pipeline : pipelines)
        pipeline->PrepareTraversal(pipelines);
    TrpBandedReport::InitializeData();
    // Comes last so that the run begins on the first record; a pipeline that is missing or not
    // active is left alone.
    if (TrpDataPipeline* pipeline = DataPipeline(); pipeline && pipeline->Active()) pipeline->First();
}

// Ignored without notice while printing, since a run must not change its caching halfway. Setting
// the same value again neither marks the report modified nor resets it.
void TrpReport::SetCachePages(bool value) {
    if (Printing || value == FCachePages) return;
    FCachePages = value;
    SetModified(true);
    Reset();
}

// Cache and engine must drop the same pages; otherwise one would still count pages the other has
// forgotten.
void TrpReport::DiscardPagesFrom(int page) {
    FCacheManager->Dump(page);
    if (Engine()) Engine()->ResetPages(page);
}

// The steps add up: version 6000 only has its outline switched off, while version 1200 is below
// both limits and also gets its orientation from OldOrientation, where the reader of old
// definitions put it.
void TrpReport::Convert(int versionNo) {
    TrpBandedReport::Convert(versionNo);
    if (versionNo < 1270) PrinterSetup().SetOrientation(OldOrientation);
    if (versionNo < 6100) FOutlineSettings.SetEnabled(false);
}

std::unique_ptr<TrpCustomReport> TrpReport::CreateEmptyReport() const {
    return std::make_unique<TrpReport>(Printers(), Owner());
}

void TrpReport::DoOnLoadTemplate(TrpCustomReport* report) {
    if (OnLoadTemplate) OnLoadTemplate(this, report);
}

// The pages cached here belong to the former content and are cleared. A source of another class
// gets only the inherited treatment.
void TrpReport::TakeOver(TrpRelative* other) {
    TrpBandedReport::TakeOver(other);
    auto* source = dynamic_cast<TrpReport*>(other);
    if (!source || source == this) return;
    FCacheManager->ClearCache();
    FCachePages = source->FCachePages;
    OnLoadTemplate = source->OnLoadTemplate;
    // The other's parameters come along when it has any, taking the place of these.
    if (TrpParameterList* list = source->FParameters; list && list->Count() > 0) {
        // Reparenting moves the list itself, not a copy: the source loses it, and FileParameters
        // deletes the list this report had. An empty source list leaves the present one in place.
        list->SetParent(this); // filed by AddChild
        if (list->Owner() != Owner()) list->SetOwnerComponent(Owner());
    }
}

void TrpReport::PrintToDevices() {
    TrpCustomEngine* engine = Engine();
    // Only a run that has not begun is prepared. Resetting an initialized engine would throw away
    // its progress, and a stopped one is not to be started over.
    if (engine && !(engine->GenerationState() & gsInitialized) && !engine->StopPrinting()) {
        Publisher().SetCachePages(FCachePages);
        engine->Reset();
    }
    TrpBandedReport::PrintToDevices();
}

void TrpReport::HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) {
    // A group without its footer band would never close at a break (the footer moves the data
    // on): pages asked for outside a print job get the group bands a print job makes.
    if (!Printing) EnsureGroupBands();
    TrpBandedReport::HandlePageRequest(sender, request);
    TrpCustomEngine* engine = Engine();
    if (!engine) return;
    // Holds for the whole generation: a Reset meanwhile keeps the outline, and CachePages cannot
    // be changed.
    Printing = true;
    TrpPage& page = engine->Page();
    // Another paper or orientation than the page was laid out for: everything is made anew.
    if (!page.PrinterSetup().IsSamePage(PrinterSetup())) {
        // The request is the publisher's own: it outlives the publisher's reset.
        const TrpPageRequest wanted = request;
        Publisher().Reset();
        // Puts the wanted pages back after the publisher's reset, so that GeneratePages still
        // receives what was asked for.
        request = wanted;
        engine->Reset();
    }
    // Has to follow the comparison above, which would otherwise find the page equal to the
    // report's own setup each time.
    page.SetPrinterSetup(&PrinterSetup());
    page.Producer = this;
    // A run that starts afresh builds its outline anew.
    if (!(engine->GenerationState() & gsInitialized)) FOutline.reset();
    // Initialized only when newly made; a request that continues a run goes on with the outline it
    // has.
    if (FOutlineSettings.Enabled() && !FOutline) Outline().Initialize();
    try {
        engine->GeneratePages(request);
    } catch (...) {
        // A failed generation leaves nothing half done: the engine is reset and both printing
        // flags are cleared before the error passes on, so the next request begins a new run.
        engine->Printing = false;
        engine->Reset();
        Printing = false;
        throw;
    }
    Printing = false;
    if (engine->StopPrinting()) engine->Reset();
    // The run ended without a single page and the report's no-data behaviors include ndBlankPage.
    // Printing is already false here, so the Reset below also drops the outline.
    if (engine->GenerateCompleted && engine->AbsolutePageCount == 0 &&
        (NoDataBehaviors() & NoData(ndBlankPage))) {
        EndFileJobWithoutPages();
        Cancel();
        Reset();
    }
}

// ---- stored form

namespace {

void MmBandedReport(TrfClass& rtti) {
    using B = TrpBandedReport;
    TrfTable<B> t(rtti);
    // Each kind is registered under two names, so the title band can be reached as Title and as
    // TitleBand. A band the report does not have reads as null.
    const std::pair<const char*, int> bands[] = {
        {"Title", btTitle},
        {"Header", btHeader},
        {"Detail", btDetail},
        {"Footer", btFooter},
        {"Summary", btSummary},
        {"ColumnHeader", btColumnHeader},
        {"ColumnFooter", btColumnFooter},
    };
    for (const auto& [name, kind] : bands)
        for (const QString& n :
             {QString::fromLatin1(name), QString::fromLatin1(name) + QStringLiteral("Band")})
            t.Object(n, QStringLiteral("TrpBand"),
                     [kind = kind](const B& r) -> TrpCommunicator* { return r.GetBand(kind); });
    // There is one such band per group, so these are methods taking an index and not plain
    // properties as above.
    for (const auto& [name, kind] :
         {std::pair{"GroupHeader", int(btGroupHeader)}, std::pair{"GroupFooter", int(btGroupFooter)}})
        for (const QString& n :
             {QString::fromLatin1(name), QString::fromLatin1(name) + QStringLiteral("Band")})
            t.Method(
                n, {MmParam("Index", rtInteger), MmParam("Result", rtClass, "TrpBand")},
                [kind = kind](B& r, TrpParamList& params) {
                    params.SetResultObject(r.GetBand(kind, MmIndex(params, r.GroupCount())));
                },
                true);
}

void MmReport(TrfClass& rtti) {
    using R = TrpReport;
    TrfTable<R> t(rtti);
    // The parameter names here have to agree with those in the lists sent with the events:
    // Outline() sends Node and Accept, the latter by reference so that a handler can change it.
    t.Event(QStringLiteral("BeforeAutoSearchDialogCreate"), R::evBeforeAutoSearchDialogCreate)
        .Event(QStringLiteral("AfterAutoSearchDialogCreate"), R::evAutoSearchDialogCreate)
        .Event(QStringLiteral("OnAutoSearchDialogClose"), R::evAutoSearchDialogClose)
        .Event(QStringLiteral("OnGetAutoSearchValues"), R::evGetAutoSearchValues)
        .Event(QStringLiteral("OnOutlineNodeCreate"), R::evOutlineNodeCreate,
               {MmParam("Node", rtClass, "TrpOutlineNode"), MmVarParam("Accept", rtBoolean)});
    MmObject<R>(t, "ActiveReport", "TrpCustomReport",
                [](const R& r) -> TrpCommunicator* { return const_cast<R*>(&r); });
    // Null except while RunAutoSearchDialog has the dialog open.
    t.Foreign<TrpCustomAutoSearchDialog*>(QStringLiteral("AutoSearchDialog"),
                                          QStringLiteral("TrpCustomAutoSearchDialog"),
                                          [](const R& r) { return r.AutoSearchDialog(); });
    MmObject<R>(t, "CacheManager", "TrpCacheManager",
                [](const R& r) -> TrpCommunicator* { return &const_cast<R&>(r).CacheManager(); });
    MmRead<R>(t, "AutoSearchDescription", rtString,
              [](const R& r) { return TrpVariant(r.GetAutoSearchDescription()); });
    MmRead<R>(t, "AutoSearchFieldCount", rtInteger,
              [](const R& r) { return TrpVariant(r.AutoSearchFieldCount()); });
    // Reading creates the list when there is none. Assigning null empties the list but keeps it,
    // and assigning another list goes through SetParameters.
    MmObject<R>(
        t, "Parameters", "TrpParameterList",
        [](const R& r) -> TrpCommunicator* { return const_cast<R&>(r).GetParameters(); },
        [](R& r, TrpCommunicator* c) {
            auto* source = MmTarget<TrpParameterList>(c, "Parameters");
            if (source)
                r.SetParameters(*source);
            else
                r.GetParameters()->Clear();
        });
    MmObjectArray<R>(
        t, "AutoSearchFields", "TrpAutoSearchField", [](const R& r) { return r.AutoSearchFieldCount(); },
        [](const R& r, int i) -> TrpCommunicator* { return r.GetAutoSearchField(i); });
    t.Method(QStringLiteral("AutoSearchCriteriaByName"),
             {MmParam("aDataPipelineName", rtString), MmParam("aFieldName", rtString),
              MmParam("Result", rtClass, "TrpAutoSearchField")},
             [](R& r, TrpParamList& params) {
                 params.SetResultObject(
                     r.AutoSearchCriteriaByName(params.Value(QStringLiteral("aDataPipelineName")).AsString(),
                                                params.Value(QStringLiteral("aFieldName")).AsString()));
             });
    t.Method(QStringLiteral("CreateAutoSearchCriteria"),
             {MmParam("aDataPipelineName", rtString), MmParam("aFieldName", rtString),
              MmParam("aOperator", rtEnum, "TrpSearchOperatorType"), MmParam("aExpression", rtString),
              MmParam("aMandatory", rtBoolean), MmParam("Result", rtClass, "TrpAutoSearchField")},
             [](R& r, TrpParamList& params) {
                 // The operator is converted by way of a property description made up for the
                 // purpose, which names the enumeration the argument is to be read as. The result
                 // is then taken as a number and cast.
                 TrfProperty op;
                 op.Name = QStringLiteral("aOperator");
                 op.DataType = rtEnum;
                 op.TypeName = QStringLiteral("TrpSearchOperatorType");
                 const auto searchOperator = TrpSearchOperatorType(
                     int(ConvertToPropertyType(op, params.Value(QStringLiteral("aOperator"))).AsDouble()));
                 params.SetResultObject(r.CreateAutoSearchCriteria(
                     params.Value(QStringLiteral("aDataPipelineName")).AsString(),
                     params.Value(QStringLiteral("aFieldName")).AsString(), searchOperator,
                     params.Value(QStringLiteral("aExpression")).AsString(),
                     params.Value(QStringLiteral("aMandatory")).AsBoolean()));
             });
    t.Method(QStringLiteral("GetAutoSearchDescriptionAsString"), {MmParam("Result", rtString)},
             [](R& r, TrpParamList& params) { params.SetResult(TrpVariant(r.GetAutoSearchDescription())); });
    // The lines: into the caller's string list when it gives one, else as the result's text.
    t.Method(QStringLiteral("GetAutoSearchDescriptionLines"), {MmParam("aLines", rtClass, "TStrings")},
             [](R& r, TrpParamList& params) {
                 QStringList lines;
                 r.GetAutoSearchDescriptionLines(lines);
                 if (QStringList* target = params.Object<QStringList>(QStringLiteral("aLines")))
                     *target = lines;
                 else
                     params.SetResult(TrpVariant(lines.join(QLatin1Char('\n'))));
             });
}

} // namespace

// The banded report, the outline settings it stores in place, the main report and the child report.
void RegisterReportReflection() {
    // Order matters here: a class description is handed to those built on it, so the banded report
    // is registered before the main and child reports, and the outline settings before the
    // property that refers to them.
    const TrfClass* reportClass = RegisteredModelClass("TrpCustomReport");
    const TrfClass* banded = MrRegister(
        MakeCommunicatorRTTI<TrpBandedReport>(QStringLiteral("TrpBandedReport"), reportClass, false),
        MmBandedReport);

    // The outline settings of a report, stored in place.
    using O = TrpOutlineReportSettings;
    auto settings = std::make_unique<TrfClass>(QStringLiteral("TrpOutlineReportSettings"), nullptr);
    {
        TrfTable<O> t(*settings);
        t.Prop(
            QStringLiteral("CreateNode"), rtBoolean, [](const O& o) { return TrpVariant(o.CreateNode); },
            [](O& o, const TrpVariant& v) { o.SetCreateNode(v.AsBoolean()); }, TrpVariant(true));
        MrProp(t, "CreatePageNodes", &O::CreatePageNodes, &O::SetCreatePageNodes, TrpVariant(true));
        MrProp(t, "Enabled", &O::Enabled, &O::SetEnabled, TrpVariant(true));
        MrProp(t, "Visible", &O::Visible, &O::SetVisible, TrpVariant(true));
    }
    const TrfClass* outline = MrRegister(std::move(settings));

    auto main = MakeCommunicatorRTTI<TrpReport>(QStringLiteral("TrpReport"), banded, false);
    {
        TrfTable<TrpReport> t(*main);
        MrProp(t, "CachePages", &TrpReport::CachePages, &TrpReport::SetCachePages, TrpVariant(false));
        t.Field(QStringLiteral("ShowAutoSearchDialog"), &TrpReport::ShowAutoSearchDialog, TrpVariant(false));
        t.Owned<TrpOutlineReportSettings>(QStringLiteral("OutlineSettings"), outline,
                                          [](TrpReport& r) { return &r.OutlineSettings(); });
        // Older definitions.
        t.Custom(QStringLiteral("Orientation"), nullptr, [](TrpReport& r, const TStreamValue& v) {
            // Any identifier other than poLandscape counts as portrait; a value that is no
            // identifier is refused. The orientation is only put aside here, and Convert applies
            // it for versions below 1270.
            if (v.Type != TValueType::Ident) throw EConvertError(QStringLiteral("an identifier expected"));
            r.OldOrientation =
                v.Bytes == "poLandscape" ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
        });
        t.Custom(QStringLiteral("NoDataPages"), nullptr,
                 [](TrpReport& r, const TStreamValue& v) { r.SetPageLimit(MrStreamInt(v)); });
        MrDropped(t, "AllowPrintCancel");
        MrDropped(t, "DataSource");
        MrDropped(t, "OnPrintingComplete");
        MrDropped(t, "RowSpacing");
        MrDropped(t, "PreviewPages");
        MrDropped(t, "SuppressFormFeed");
        MrDropped(t, "Viewer");
    }
    // A report stores its parameter list, when it holds parameters, after its bands and groups.
    main->StreamChildren = [reportChildren = reportClass->StreamChildren](const TrpCommunicator& c) {
        std::vector<const TrpRelative*> children = reportChildren(c);
        // Asks without creating, so storing a report does not give it an empty parameter list.
        const TrpParameterList* list = static_cast<const TrpReport&>(c).ParametersIfAny();
        if (list && list->Count() > 0) children.push_back(list);
        return children;
    };
    // Takes over parameter lists and passes every other child to the inherited adoption. Unlike
    // FileParameters, which replaces the present list, reading refuses a second one.
    main->AdoptChild = [adopt = reportClass->AdoptChild](TrpCommunicator& c,
                                                         std::unique_ptr<TrpRelative> child) {
        auto* list = dynamic_cast<TrpParameterList*>(child.get());
        if (!list) {
            adopt(c, std::move(child));
            return;
        }
        auto& r = static_cast<TrpReport&>(c);
        // Thrown while the unique_ptr still owns the second list, which is thereby freed.
        if (r.ParametersIfAny()) throw EConvertError(QStringLiteral("a second parameter list"));
        // From here the report owns the list: SetParent makes it a child, and AddChild files it.
        child.release();
        list->SetParent(&r);
    };
    // Registered only once its properties and both child hooks are in place, since ownership of
    // the description passes on here.
    MrRegister(std::move(main), MmReport);
    // Built on the banded report and not on the main one, so it has none of the outline, page
    // cache or search properties described above.
    MrRegister(MakeCommunicatorRTTI<TrpChildReport>(QStringLiteral("TrpChildReport"), banded, false));
}
