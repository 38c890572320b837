#pragma once
// The concrete reports. TrpBandedReport files its bands by kind and creates missing ones on
// demand. TrpReport is the top-level report: it owns its page engine (created with it) and its
// page cache, serves the devices' page requests by letting the engine generate pages, and hands
// every finished page to its publisher.
//
// A print: Reset, units, printer set-up and device set, then Print. Pages reach the devices
// through the publisher: each device's request comes to HandlePageRequest, which generates
// them (two passes when PassSetting says so: the first counts the pages, the second draws the
// requested ones, made again from the page cache).

#include "AutoSearch.h"
#include "CustomReport.h"
#include "Parameters.h"
#include "PreviewProperties.h"
#include "ReportOutline.h"

#include <memory>

class TrpCustomAutoSearchDialog;
class TrpEngine;

// Band kinds as CreateBand and GetBand take them (TrpBandType): 0 header, 1 title, 2 column
// header, 3 group header, 4 detail, 5 group footer, 6 column footer, 7 summary, 8 footer, 9 page
// style.
class TrpBandedReport : public TrpCustomReport {
public:
    explicit TrpBandedReport(const TrpPrinterList& printers, TrpOwner* owner = nullptr);
    ~TrpBandedReport() override;

    QString ClassName() const override { return QStringLiteral("TrpBandedReport"); }
    // The printers the report was made with (a subreport's report is made with them too).
    using TrpCustomReport::Printers;

    // Null when a band of the kind (for group kinds: of that group) exists, or the kind or the
    // group index is out of range; otherwise a new band of the kind, a component of the report's
    // owner with a unique name, attached to the group (group kinds) or to the report.
    TrpBand* CreateBand(int kind, int groupIndex = 0);
    TrpBand* GetHeaderBand() const { return GetBand(btHeader); }
    TrpBand* GetTitleBand() const { return GetBand(btTitle); }
    TrpBand* GetColumnHeaderBand() const { return GetBand(btColumnHeader); }
    TrpBand* GetColumnFooterBand() const { return GetBand(btColumnFooter); }
    TrpBand* GetSummaryBand() const { return GetBand(btSummary); }
    TrpBand* GetFooterBand() const { return GetBand(btFooter); }
    // Created when missing.
    TrpBand* GetDetailBand();
    TrpBand* GetGroupHeaderBand(int groupIndex) const { return GetBand(btGroupHeader, groupIndex); }
    TrpBand* GetGroupFooterBand(int groupIndex) const { return GetBand(btGroupFooter, groupIndex); }
    // Without bands the default set; then the detail band, and a header and footer band for
    // every group, when missing.
    void EnsureBands() override;
    // Every group gets its header and footer band (a footer closes its group at a break).
    void EnsureGroupBands();

protected:
    // The bands first, then the producer's start.
    void StartPrintJob() override;
};

class TrpReport : public TrpBandedReport, public IrpOutlineSource, public IrpPreviewReportProperties {
public:
    explicit TrpReport(const TrpPrinterList& printers, TrpOwner* owner = nullptr);
    ~TrpReport() override;

    QString ClassName() const override { return QStringLiteral("TrpReport"); }

    TrpEngine* GetEngine() const;
    TrpCacheManager& CacheManager() { return *FCacheManager; }

    // ---- Concrete answers ----
    // Engine text 374, ": ", and the user name of DataPipeline or "No Data Pipeline Assigned".
    QString GetDescription() const override;
    // The parent report's main report, or this report.
    TrpCustomReport* MainReport() override;
    void IncludeEngineState(uint16_t flags) override;
    void ExcludeEngineState(uint16_t flags) override;
    QString GetSubReportKey() const override { return QString(); }
    // The publisher's status text.
    QString GetStatus() override;
    void SetStatus(const QString& status) override;

    // ---- Printing ----
    // The producer's cancel; the engine is told to stop.
    void Cancel() override;
    // The producer's and the report's reset.
    void Reset() override;
    // The engine's current page goes to the publisher.
    void EngineSendPage() override;
    // Every pipeline the report uses is prepared for traversal; the bands and groups start;
    // an open DataPipeline moves to its first record.
    void InitializeData() override;
    bool CachePages() const { return FCachePages; }
    // Ignored while printing or when unchanged; otherwise stored, the report modified and reset.
    void SetCachePages(bool value);
    // The page cache forgets the pages from this one on; the engine's page count becomes page.
    void DiscardPagesFrom(int page);
    // An older definition's orientation ("Orientation": poLandscape or other) and its conversion:
    // below 1270 the orientation goes into the printer set-up, below 6100 the outline is off.
    TPrinterOrientation OldOrientation = TPrinterOrientation::poPortrait;
    void Convert(int versionNo) override;
    // The report base's take-over; from another TrpReport the page cache is cleared and
    // CachePages and the template-loaded event taken.
    void TakeOver(TrpRelative* other) override;
    std::unique_ptr<TrpCustomReport> CreateEmptyReport() const override;
    // The template-loaded event: a subreport's report of this main report (report) is about to
    // take its content from its template, whose settings the handler may still change. A
    // definition read into the report keeps it; TakeOver copies it from another TrpReport.
    std::function<void(TrpReport* sender, TrpCustomReport* report)> OnLoadTemplate;
    void DoOnLoadTemplate(TrpCustomReport* report) override;

    // ---- Outline ----
    static constexpr int evOutlineNodeCreate = 88;
    TrpOutlineReportSettings& OutlineSettings() { return FOutlineSettings; }
    void SetOutlineSettings(const TrpOutlineReportSettings& settings) { FOutlineSettings.Assign(settings); }
    // Created on first use; its new nodes go to OnOutlineNodeCreate after event 88 ("Node",
    // "Accept" by reference).
    TrpOutline& Outline();
    bool HasOutline() const { return FOutline != nullptr; }
    std::function<void(TrpReport*, TrpOutlineNode* node, bool& accept)> OnOutlineNodeCreate;
    // When the outline is enabled and the report is not printing as a subreport, a copy of
    // the outline goes on the page.
    void AddOutlineToPage(TrpPage& page) override;
    void GetOutlineChildren(std::vector<TrpCommunicator*>& children) override {
        TrpCustomReport::GetOutlineChildren(children);
    }
    TrpCommunicator* GetOutlineParent() override { return nullptr; }
    QString GetNodeCreatorClassName() const override { return QStringLiteral("TrpOutlineReportNodeCreator"); }
    TrpOutlineSettings& GetOutlineSettings() override { return FOutlineSettings; }
    // The preview asks for the outline by name: the report has "OutlineSettings".
    bool HasPreviewProperty(const QString& name) const override { return name == QLatin1String("OutlineSettings"); }
    bool PreviewBoolProperty(const QString& name) const override {
        if (name == QLatin1String("OutlineSettings.Enabled")) return FOutlineSettings.Enabled();
        if (name == QLatin1String("OutlineSettings.Visible")) return FOutlineSettings.Visible();
        return false;
    }
    // The report is marked modified and reset.
    void OutlineChanged() override;

    // ---- Auto-search ----
    // Events: 10 the dialog was made, 11 it closed, 12 the values are wanted (OnGetAutoSearchValues),
    // 66 a criterion was made ("aAutoSearchField"), 72 before the dialog is made.
    static constexpr int evAutoSearchDialogCreate = 10, evAutoSearchDialogClose = 11,
                         evGetAutoSearchValues = 12, evAutoSearchCriteriaCreate = 66,
                         evBeforeAutoSearchDialogCreate = 72;
    int AutoSearchFieldCount() const { return int(FAutoSearchFields.size()); }
    TrpAutoSearchField* GetAutoSearchField(int index) const { return FAutoSearchFields.at(size_t(index)); }
    // The first field of that pipeline and field name (without regard to case), or null.
    TrpAutoSearchField* AutoSearchCriteriaByName(const QString& pipelineName, const QString& fieldName) const;
    // A new criterion, a component and child of the report (which resets); event 66 tells of it.
    TrpAutoSearchField* CreateAutoSearchCriteria(const QString& pipelineName, const QString& fieldName,
                                                 TrpSearchOperatorType searchOperator, const QString& expression,
                                                 bool mandatory);
    // The same without the event, with the type and the alias.
    TrpAutoSearchField* CreateAutoSearchField(const QString& tableName, const QString& fieldName, bool mandatory,
                                              const QString& expression, TrpSearchOperatorType searchOperator,
                                              TrpDataType dataType, const QString& fieldAlias);
    // The descriptions of all criteria joined by a blank.
    QString GetAutoSearchDescription() const;
    // One line per criterion with a search expression (the lines are replaced).
    void GetAutoSearchDescriptionLines(QStringList& lines) const;
    // Asks for the values before printing (Print).
    bool ShowAutoSearchDialog = false;
    // The registered search dialog over the criteria; true when it closed with OK (or was not
    // to be shown). On OK the criteria hold the answers and the report starts afresh.
    bool RunAutoSearchDialog();
    // The auto-search dialog while RunAutoSearchDialog shows it; null otherwise.
    TrpCustomAutoSearchDialog* AutoSearchDialog() const { return FAutoSearchDialog; }
    // The preview's search button and printing from the preview see the step through these.
    bool ShowsAutoSearchDialog() const override { return ShowAutoSearchDialog; }
    void SetShowsAutoSearchDialog(bool value) override { ShowAutoSearchDialog = value; }
    bool ExecuteAutoSearchDialog() override { return ShowAutoSearchDialog && RunAutoSearchDialog(); }
    // The search step (when asked for), then the producer's print; nothing prints on Cancel.
    void Print() override;
    std::function<void(TrpReport*)> BeforeAutoSearchDialogCreate, AfterAutoSearchDialogCreate, OnGetAutoSearchValues;
    std::function<void(TrpReport*, int modalResult)> OnAutoSearchDialogClose;
    // The report's parameters: made on first use, with the report's owner as owner, a unique name
    // and the report as parent. A parameter list given to the report as a child takes the place
    // of (frees) the one before; freeing the list forgets it.
    TrpParameterList* GetParameters();
    TrpParameterList& Parameters() { return *GetParameters(); }
    // Replaces the parameters by copies of the source's.
    void SetParameters(const TrpParameterList& source) { GetParameters()->Assign(&source); }
    // The list when it was made; null before.
    TrpParameterList* ParametersIfAny() const { return FParameters; }
    // Criteria are filed in the report's list of criteria as well, a parameter list as the
    // report's parameters.
    void AddChild(TrpRelative* child) override;
    void InsertChild(int index, TrpRelative* child) override;
    int RemoveChild(TrpRelative* child) override;

protected:
    void PrintToDevices() override;
    void HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) override;

private:
    void FileCriterion(TrpRelative* child);
    void FileParameters(TrpRelative* child);
    void GetAutoSearchValues();
    std::vector<TrpAutoSearchField*> FAutoSearchFields;
    TrpCustomAutoSearchDialog* FAutoSearchDialog = nullptr;
    TrpParameterList* FParameters = nullptr; // a child
    bool FPrintCalled = false;
    std::unique_ptr<TrpCacheManager> FCacheManager;
    TrpOutlineReportSettings FOutlineSettings;
    std::unique_ptr<TrpOutline> FOutline;
    bool FCachePages = false;
};

class TrpSubReport;

// The report a subreport prints: it owns its own engine and bands; most questions (status,
// reset, the main report) go to the report that holds the subreport.
class TrpChildReport : public TrpBandedReport {
public:
    explicit TrpChildReport(const TrpPrinterList& printers, TrpOwner* owner = nullptr);
    ~TrpChildReport() override;

    QString ClassName() const override { return QStringLiteral("TrpChildReport"); }

    TrpEngine* GetEngine() const;
    TrpSubReport* SubReport() const { return FSubReport; }
    // Called by the subreport that takes (or drops) this report.
    void SetSubReport(TrpSubReport* subReport) { FSubReport = subReport; }

    // The subreport's caption; empty outside a subreport.
    QString GetDescription() const override;
    // The main report of the report that holds the subreport; null outside a subreport.
    TrpCustomReport* MainReport() override;
    // Its own engine, then the parent report.
    void IncludeEngineState(uint16_t flags) override;
    void ExcludeEngineState(uint16_t flags) override;
    // The completed-run counts of the subreports from this one outwards, each "%8d" and "|".
    QString GetSubReportKey() const override;
    QString GetStatus() override;
    void SetStatus(const QString& status) override;
    // A child report never resets on its own: the main report resets.
    void Reset() override;
    // The main report's: the application, a stop asked for and the cancel of the run are
    // heard while the subreport makes its pages.
    void ProcessMessages() override;
    // Its own engine stops; a parent that is a child report too is cancelled.
    void Cancel() override;
    // The report base's take-over, then no template and the printer-setup check.
    void TakeOver(TrpRelative* other) override;
    std::unique_ptr<TrpCustomReport> CreateEmptyReport() const override;
    // A subreport's user name is made by the main report.
    QString MakeUniqueUserName(const TrpCommunicator* object) const override;
    // Unless a template is saved, the parent report is marked too.
    void SetModified(bool value) override;
    // The bands refit, then the printer-setup check.
    void PageDefChanged() override;
    // In a subreport that takes the parent's printer setup, a setup of its own that differs from
    // the parent report's ends that: the subreport's ParentPrinterSetup becomes False.
    void CheckPrinterSetup();

private:
    TrpSubReport* FSubReport = nullptr;
};

// Registers the reflection of the banded, main and child reports and the outline settings: called once, in
// the order of the report model's start-up (RegisterReportModelReflection).
void RegisterReportReflection();
