#pragma once
// The model of one report: its bands in print order, its groups in break order, its generation
// engine, its master pipeline, and its layout (columns, page limit, pass setting, no-data
// behaviour, unit). It is the base of the concrete reports (the main report and the report a
// subreport prints); they answer the abstract operations.
//
// Bands are kept sorted by their Rank: title, header, column header, group headers from the
// outermost group in, detail, group footers from the innermost group out, column footer,
// footer, summary, page style (first while the report prints).
//
// Designer link: a designer (TrpDesigner) may be attached; the report, its bands and components
// tell it of changes by message number and object, sent or posted. Nothing reaches it while the
// main report prints. The program attaches none.
//
// Events (each after its handler): 15 end column, 16 end first pass, 17 end page, 18 end second
// pass, 19 start column, 20 start first pass, 21 start page, 22 start second pass, 87 no data
// ("OnNoData"), 91 generation starts. The report accepts event 73 of its pipeline.
//
// Ownership: the report owns its bands (not the group bands), its groups and its engine.

#include "Band.h"
#include "CustomEngine.h"
#include "Group.h"
#include "OutlineSource.h"
#include "Template.h"
#include "Printable.h"
#include "Producer.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TrpComponent;
class TrpDataPipeline;
class TrpReportModule;

enum TrpNoDataBehaviorType : uint8_t { ndMessageDialog, ndMessageOnPage, ndBlankPage, ndBlankReport };
// A set of TrpNoDataBehaviorType: bit 1 << value.
using TrpNoDataBehaviors = uint8_t;
constexpr TrpNoDataBehaviors NoData(TrpNoDataBehaviorType type) {
    return TrpNoDataBehaviors(1u << type);
}

enum TrpReportEvent : int {
    evEndColumn = 15,
    evEndFirstPass = 16,
    evEndPage = 17,
    evEndSecondPass = 18,
    evStartColumn = 19,
    evStartFirstPass = 20,
    evStartPage = 21,
    evStartSecondPass = 22,
    evNoData = 87,
    evGenerationStart = 91,
};

// Messages of the report and its bands to the designer.
enum TrpReportDesignerMessage : int {
    dmBandHeightChanged = 1125,
    dmReportDestroying = 1126,
    dmColumnsChanged = 1127,
    dmUnitsChanged = 1129,
    dmBandChanged = 1131,
    dmLanguageChanged = 1134,
    dmCreateBandControl = 1137,
    dmBandAdded = 1138,
    dmBandRemoved = 1139,
    dmBandDestroying = 1140,
    dmDesignerChanged = 1142,
    dmDesignerChanging = 1143,
    dmReportPipelineChanged = 1145,
    dmBeginDesignUpdate = 1148,
    dmEndDesignUpdate = 1149,
};

// Design-state flags the report sets or tests besides designing and showing data.
enum TrpReportDesignState : uint16_t {
    dsLoadingTemplate = 128,
    dsDesignUpdate = 512,
};

// Engine texts of the report's warnings.
enum TrpReportText : int {
    txObjectsBeyondWidth = 292,
    txColumnBandsBothHoldObjects = 293,
    txColumnHeaderHoldsObjects = 294,
    txColumnFooterHoldsObjects = 295,
    txBandHeightWithObjects = 296,
    txBandHeightAbovePage = 297,
    txObjectsBeyondPageWidth = 328,
    txGroup = 331,
};

class TrpCustomReport : public TrpProducer, public TrpCacheReport {
public:
    explicit TrpCustomReport(const TrpPrinterList& printers, TrpOwner* owner = nullptr);
    ~TrpCustomReport() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomReport"); }

    // ---- What a concrete report answers ----
    virtual QString GetDescription() const = 0;
    // The report at the top of the subreport chain.
    virtual TrpCustomReport* MainReport() = 0;
    virtual void IncludeEngineState(uint16_t flags) = 0;
    virtual void ExcludeEngineState(uint16_t flags) = 0;
    virtual QString GetSubReportKey() const = 0;
    virtual QString GetStatus() = 0;
    virtual void SetStatus(const QString& status) = 0;
    // Creates the bands a print needs that are missing.
    virtual void EnsureBands() = 0;

    // ---- Bands and groups ----
    int BandCount() const { return int(FBands.size()); }
    TrpBand* Bands(int index) const { return FBands.at(size_t(index)); }
    int GroupCount() const { return int(FGroups.size()); }
    TrpGroup* Groups(int index) const { return FGroups.at(size_t(index)); }
    int IndexOfBand(const TrpBand* band) const;
    int IndexOfGroup(const TrpGroup* group) const;
    // Kinds 3 and 5: the header or footer of the group at the index; other kinds: the first
    // band of the kind. Null for none, a kind outside the table or an index out of range.
    TrpBand* GetBand(int kind, int groupIndex = 0) const;
    // Called by the band's and the group's SetReport.
    void AddBand(TrpBand* band);
    void RemoveBand(TrpBand* band);
    void AddGroup(TrpGroup* group);
    void RemoveGroup(TrpGroup* group);
    // Without bands: the kinds of DefaultBands (with the column bands when Columns is 2 or
    // more), in kind order.
    void CreateDefaultBands();
    void FreeBandsAndGroups();
    void SortBands();
    // The first band object of that component name: band index and object index.
    bool FindObjectByName(const QString& name, int& bandIndex, int& objectIndex) const;
    // The detail band, null when none.
    TrpBand* GetDetailBand() const { return GetBand(btDetail); }
    // A set of kinds (bit 1 << kind); header, detail and footer at creation.
    uint16_t DefaultBands = (1u << btHeader) | (1u << btDetail) | (1u << btFooter);

    // ---- Pipelines ----
    TrpDataPipeline* DataPipeline() const { return FDataPipeline; }
    void SetDataPipeline(TrpDataPipeline* pipeline);
    // Hands the new pipeline to the objects and groups that followed the old one.
    void PropagateDataPipeline(TrpDataPipeline* newPipeline, TrpDataPipeline* oldPipeline);
    void GetDataPipelines(std::vector<TrpDataPipeline*>& list) const;
    void ChangeDataFieldName(TrpDataPipeline* pipeline, const QString& oldName, const QString& newName);
    void ReplaceDataPipeline(TrpDataPipeline* pipeline, const QString& userName);
    // The pipelines are found by their component names after loading.
    void ResolveDataPipelines(const std::vector<TrpDataPipeline*>& pipelines);
    QString DataPipelineName;

    // ---- Layout ----
    int Columns() const { return FColumns; }
    // At least 1; 2 or more divides the printable width among the columns (see the source).
    void SetColumns(int value);
    // The column width an older stream holds in the report's units (0: none), converted by
    // Convert.
    double OldColumnWidth = 0;
    int mmColumnWidth() const { return FmmColumnWidth; }
    // The stored width in mm, taken as it is.
    void SetmmColumnWidth(int value) { FmmColumnWidth = value; }
    float ColumnWidth() const;
    void SetColumnWidth(double value);
    int spColumnWidth() const;
    // The column positions in mm, one decimal integer text a line.
    const QStringList& mmColumnPositions() const { return FmmColumnPositions; }
    void SetmmColumnPositions(const QStringList& lines) { FmmColumnPositions = lines; }
    // In Units; the setter converts them into mm.
    QStringList ColumnPositions() const;
    void SetColumnPositions(const QStringList& lines);
    TrpNoDataBehaviors NoDataBehaviors() const { return FNoDataBehaviors; }
    // Always exactly one of blank page and blank report; never a message on a blank page.
    void SetNoDataBehaviors(TrpNoDataBehaviors value);
    int PageLimit() const { return FPageLimit; }
    void SetPageLimit(int value);
    TrpPassSettingType PassSetting() const { return FPassSetting; }
    void SetPassSetting(TrpPassSettingType value);
    TrpUnitType Units() const { return FUnits; }
    // Passed to the groups and bands.
    void SetUnits(TrpUnitType value);
    int GetPrintableWidth();
    int GetPrintableHeight();
    bool AutoStop = true;
    bool SaveAsTemplate = false;
    // The report's template: where its definition is loaded from and saved to.
    TrpReportTemplate& Template() const { return *FTemplate; }
    // A subreport's report of this main report (report) is about to take its content from its
    // template: the main report fires its template-loaded event; nothing here.
    virtual void DoOnLoadTemplate(TrpCustomReport* report) {}
    bool Modified() const { return FModified; }
    virtual void SetModified(bool value) { FModified = value; }
    virtual void ColumnsChanged();
    // Asked before the page definition changes: a narrower printable width is allowed once
    // the objects beyond it may be freed (asked at design time only).
    bool CheckPageDefChange(const TrpPageDef& newPageDef);
    // After the page definition changed (the printer setup tells it): the bands refit.
    virtual void PageDefChanged() { ColumnsChanged(); }
    // Whether objects beyond the width may be freed (asked at design time only).
    bool ConfirmObjectsBeyondWidth(int width, int messageNo);
    // "Check": whether an object's left lies beyond the limit; "Free": frees those.
    bool CheckObjectsBeyondWidth(bool freeThem, int width);

    // ---- Engine and run ----
    TrpCustomEngine* Engine() const { return FEngine.get(); }
    // The report takes the engine and its end-of-page and page-ready callbacks.
    void SetEngine(std::unique_ptr<TrpCustomEngine> engine);
    int AbsolutePageNo() const { return FEngine ? FEngine->AbsolutePageNo : 0; }
    int AbsolutePageCount() const { return FEngine ? FEngine->AbsolutePageCount : 0; }
    int PageNo() const { return FEngine ? FEngine->GetPageNo() : 0; }
    int PageCount() const { return FEngine ? FEngine->GetPageCount() : 0; }
    int CurrentColumn() const { return FEngine ? FEngine->CurrentColumn : 0; }
    int PageBandCount() const { return FEngine ? FEngine->PageBandCount : 0; }
    int ReportBandCount() const { return FEngine ? FEngine->RecordCount : 0; }
    QDateTime PrintDateTime() const { return FEngine ? FEngine->PrintDateTime : QDateTime(); }
    bool FirstPass() const { return FEngine && (FEngine->GenerationState() & gsFirstPass); }
    bool SecondPass() const { return FEngine && (FEngine->GenerationState() & gsSecondPass); }
    bool DonePrinting() const { return FEngine && FEngine->GenerateCompleted; }
    // The data end (AutoStop, the end of a page style's data): the engine's EndOfData.
    void EndOfData();
    // The page limit was reached: the engine's EndOfReport.
    void EndOfReport();
    bool IsNextUncachedPage();
    // The engine's callbacks: the end of a page (DoEndPage, then the page limit) and a page
    // ready (nothing here: the main report publishes it).
    virtual void EngineEndPage();
    virtual void EngineSendPage() {}
    void NotifyGenerationStart();
    void NotifyBandsPageEnd();
    // At the end of a page, after OnEndPage: the report's outline goes on the page (the main
    // report's, when it builds one).
    virtual void AddOutlineToPage(TrpPage& page) {}
    virtual void PrepareGeneration();
    // Data initialisation: every band's and group's start of run.
    virtual void InitializeData();
    virtual void EndGeneration();
    void ResetLookAheads();
    // A failure while pages were made: the waiting devices are cancelled and the generation
    // stops; unless the engine keeps failures silent, EPrintError "Cannot generate report."
    // followed by two line breaks and the failure's text.
    void HandlePrintException(const std::exception& error);
    // The main report's Printing flag.
    bool IsPrinting();
    // Outside loading and while not producing, the engine starts afresh too.
    void Reset() override;

    // ---- Events ----
    std::function<void(TrpCustomReport*)> OnEndColumn, OnEndFirstPass, OnEndPage, OnEndSecondPass,
        OnStartColumn, OnStartFirstPass, OnStartPage, OnStartSecondPass;
    std::function<void(TrpCustomReport*, TrpForm* dialog, bool& showDialog, TrpDrawCommand* drawCommand,
                       bool& addDrawCommand)>
        OnNoData;
    void DoEndColumn();
    void DoEndFirstPass();
    void DoEndPage();
    void DoEndSecondPass();
    void DoStartColumn();
    void DoStartFirstPass();
    void DoStartPage();
    void DoStartSecondPass();
    // OnNoData, then event 87, whose subscribers may change the two flags.
    void DoNoData(TrpForm* dialog, bool& showDialog, TrpDrawCommand* drawCommand, bool& addDrawCommand);

    // ---- Caches ----
    void AddCacheManager(TrpCacheManager* manager);
    void RemoveCacheManager(TrpCacheManager* manager);
    void ClearCaches();
    void AddCacheables(std::vector<TrpCacheable*>& list) override;
    void CacheManagerCreated(TrpCacheManager* manager) override { AddCacheManager(manager); }
    void CacheManagerFreed(TrpCacheManager* manager) override { RemoveCacheManager(manager); }
    bool EnginePrinting() const override { return FEngine && FEngine->Printing; }
    void StopEngine() override;

    // ---- Subreports ----
    TrpCustomReport* ParentReport() const { return FParentReport; }
    void SetParentReport(TrpCustomReport* report);
    bool PrintingAsSubReport = false;

    // ---- Designer ----
    TrpDesigner* ReportDesigner() const { return FDesigner; }
    void SetReportDesigner(TrpDesigner* designer);
    // Nothing without a designer or while the main report prints.
    void SendDesignerMessage(int message, TrpCommunicator* object);
    void PostDesignerMessage(int message, TrpCommunicator* object);
    void BeginDesignUpdate();
    void EndDesignUpdate();
    // The designer popup menu of the object's class: made by create on the first call for the
    // class (and given the popup-menu click handler), the same menu for every later object.
    TrpPopupMenu* GetPopupMenu(const TrpCommunicator* object,
                               const std::function<std::unique_ptr<TrpPopupMenu>()>& create);
    // The same, made as a TMenu in the report's language that the object fills with its items
    // (its CreatePopupMenu).
    template <class TMenu, class TObject> TrpPopupMenu* PopupMenuOf(TObject& object) {
        return GetPopupMenu(&object, [this, &object] {
            auto menu = std::make_unique<TMenu>();
            menu->SetLanguage(LanguageIndex);
            object.CreatePopupMenu(*menu);
            return menu;
        });
    }
    int PopupMenuCount() const { return int(FPopupMenus.size()); }
    // Every kept menu's item with a text number takes that engine text again.
    void RefreshPopupMenuCaptions();
    void FreePopupMenus();
    // Given to every designer popup menu: told after each item's click.
    std::function<void(TrpPopupMenu&, TrpPopupItem&)> OnPopupMenuClick;

    // ---- Report modules (ReportModule.h): attached, not owned ----
    // A definition loaded into the report brings the modules it holds; those attached before are
    // detached (or freed when the report owned them).
    // Appends the module (the list made on first use) and links both ways; once only.
    void AddReportModule(TrpReportModule* module);
    // Takes the module out of the list and unlinks it (one the report owned is the caller's).
    void RemoveReportModule(TrpReportModule* module);
    // A module read with the report's definition: attached and owned by the report, freed with
    // it or when the report takes another's content; taking over moves it with its objects.
    void AdoptReportModule(std::unique_ptr<TrpReportModule> module);
    bool OwnsReportModule(const TrpReportModule* module) const;
    // The first module of the class (or a descendant of it), null for none.
    TrpReportModule* FindReportModule(const QString& className) const;
    // Frees the modules, the last first, and the list: for modules handed to the report to free.
    void FreeReportModules();
    int ReportModuleCount() const { return FModules ? int(FModules->size()) : 0; }
    TrpReportModule* ReportModules(int index) const { return FModules->at(size_t(index)); }

    // ---- Outline ----
    // The subreports before the detail band, the first group (else the detail band's
    // subreports), then the subreports after it.
    void GetOutlineChildren(std::vector<TrpCommunicator*>& children);
    static TrpCommunicator* FindOutlineParent(TrpCommunicator* start, TrpCommunicator* object);

    // ---- Names, owner, copying ----
    // "Report".
    QString UserName() const override { return QStringLiteral("Report"); }
    // The base and the lowest positive number not in use among the band objects of the same
    // class (numbers compare as numbers: "Label1", "Label3" give "Label2"); bands keep their
    // fixed names.
    QString MakeUniqueUserName(const TrpCommunicator* object) const override;
    // Without regard to case: the report, each band and its objects, the groups, then the
    // owner's components that are not another report's bands, objects or groups.
    TrpCommunicator* FindUserName(const QString& name) const override;
    // A band object of the report joined it, changed its user name or left (told by its band
    // and by the object), for the look-ups of the two above; one that joins drops its look-ahead
    // when the others' are dropped.
    void BandObjectJoined(TrpComponent* object);
    void BandObjectNamed(TrpComponent* object);
    void BandObjectLeft(TrpComponent* object);
    // At design time the groups and band objects whose component names begin with the old
    // report name take the new one in its place; the designer is told (1124).
    bool SetName(const QString& name) override;
    void SetOwnerComponent(TrpOwner* owner) override;
    void AddDesignState(uint16_t flags) override;
    void RemoveDesignState(uint16_t flags) override;
    // An older definition's values (the producer's conversion first): below 4100 the report does
    // not stop at the data's end; below 3000 it makes two passes; every band, group and module
    // converts itself; the report counts as modified.
    void Convert(int versionNo) override;
    // A new empty report of the same class on the same printers and under the same owner (a
    // definition is read into it before the report takes it over); null for a class that cannot
    // make one.
    virtual std::unique_ptr<TrpCustomReport> CreateEmptyReport() const { return nullptr; }
    // Takes the other report's settings, bands and groups, leaving it empty.
    void TakeOver(TrpRelative* other) override;
    // The last step of reading a definition: a report saved as a template (SaveAsTemplate) takes
    // its content from its template, unless a template load reads it (dsLoadingTemplate): whether
    // it did. What its template reads goes to no template again. A subreport's report tells its
    // main report first (DoOnLoadTemplate).
    bool LoadContentFromTemplate();
    // Every linked object is told the report is emptied (operation 4).
    void NotifyClearing();
    void Notify(TrpCommunicator* sender, int operation) override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;
    void LanguageChanged() override;

protected:
    // The engine-less reports of the tests and the subclasses free their own engine first.
    void FreeEngine();

private:
    // The top of the parent-report chain; unlike MainReport it may be asked while the report is
    // being destroyed.
    TrpCustomReport* TopReport();

    std::unique_ptr<TrpReportTemplate> FTemplate = std::make_unique<TrpReportTemplate>(*this);
    std::unique_ptr<std::vector<TrpReportModule*>> FModules;
    std::vector<TrpReportModule*> FOwnedModules; // read with the definition, among FModules
    // The modules: the owned ones freed, the others detached (they stay with their makers).
    void ReleaseReportModules();
    // The band objects by user name and, per class, by the number after the class's user name
    // base: made with the first look-up, kept as objects join, leave and are renamed, made again
    // when the bands change.
    struct TObjectNames;
    TObjectNames& ObjectNames() const;
    mutable std::unique_ptr<TObjectNames> FObjectNames;
    // No band object holds a look-ahead: ResetLookAheads dropped them all, and no generation
    // started since (every change of the report resets it, so the objects are not all visited
    // again each time).
    bool FLookAheadsDropped = false;
    std::vector<TrpBand*> FBands;   // sorted; owned except the group bands
    std::vector<TrpGroup*> FGroups; // owned
    std::vector<TrpCacheManager*> FCacheManagers;
    int FColumns = 1;
    int FmmColumnWidth = 0;
    QStringList FmmColumnPositions;
    TrpDataPipeline* FDataPipeline = nullptr;
    std::unique_ptr<TrpCustomEngine> FEngine;
    bool FModified = false;
    TrpNoDataBehaviors FNoDataBehaviors = NoData(ndBlankPage);
    int FPageLimit = 0;
    TrpCustomReport* FParentReport = nullptr;
    TrpPassSettingType FPassSetting = psOnePass;
    TrpDesigner* FDesigner = nullptr;
    std::map<QString, std::unique_ptr<TrpPopupMenu>> FPopupMenus; // by class name
    TrpUnitType FUnits = utInches;
    bool FDestroying = false;
};

// Registers the reflection of TrpCustomReport: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterCustomReportReflection();
