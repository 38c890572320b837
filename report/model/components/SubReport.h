#pragma once
// A subreport: a component of a band that prints a whole report (its child report, with its
// own bands, engine and pipeline) inside the page of the report that holds it.
//
// Behaviours:
// - pbChild: the child report runs once for every print of the band (for each master record
//   in a detail band) and its rows print in the band, continuing on the next page when the
//   space ends. Its header and footer bands are hidden.
// - pbFixed: the child report prints one page of Width x Height; when the space left on the
//   page is shorter than Height, the subreport moves to the next page without generating.
// - pbSection: the child report prints pages of its own between the pages of the report that
//   holds it; their page numbers restart (ResetPageNo). NewPrintJob forces it; a region refuses
//   it (a section subreport moved into a region becomes pbFixed).
//
// The child engine's pages are made one at a time on the child report's own page (as wide as
// the subreport's print position and with zero margins); their draw commands then move onto the
// parent's page, shifted to the subreport's place and clipped to its space.
//
// Drill-down: with a DrillDownComponent (of the same band, pbChild only) an instance prints
// only when expanded: ExpandAll, or its expansion key (the report path of the band's report and
// the completed-run count "%8d") is in the expansion list. Clicking the drill-down component's
// draw command toggles its key and regenerates the report.
//
// Cache record (48 bytes): DrawComponent, shifters started, page break pending, first incomplete
// shifter (32-bit), OverFlow, PartialGeneration, already page break, completed runs (32-bit),
// start report, last page cached (32-bit), report completed, report page number (32-bit),
// report absolute page count (32-bit), first pass completed, kept together (a run moved whole to
// the next page once: the page made again, in a second pass, moves it the same way).

#include "OutlineSource.h"
#include "Report.h"
#include "Stretchable.h"

#include <QStringList>
#include <memory>

class TrpCustomEngine;
class TrpPrinterDevice;

enum TrpPrintBehaviorType : uint8_t { pbChild, pbSection, pbFixed };

class TrpSubReport : public TrpStretchable, public IrpOutlineSource {
public:
    static constexpr int RecordSize = 48;
    // Default band sets of the child report (a set of band kinds, bit 1 << kind).
    static constexpr uint16_t ChildBands = 146;   // title, detail, summary
    static constexpr uint16_t SectionBands = 273; // header, detail, footer

    explicit TrpSubReport(TrpOwner* owner = nullptr);
    ~TrpSubReport() override;

    QString ClassName() const override { return QStringLiteral("TrpSubReport"); }

    // ---- The child report ----
    // Null until the subreport is placed in a band of a report.
    TrpChildReport* Report() const { return FReport.get(); }
    TrpCustomReport* NestedReport() const override;
    // The device of the running section's own print job (NewPrintJob), null otherwise.
    TrpPrinterDevice* SectionPrintDevice() const { return FPrinterDevice.get(); }
    // Creates the child report once, when the band belongs to a report.
    void PlacedInReport() override;
    // Takes a child report (another subreport's, which is left without one): the previous child
    // report is stopped and reset, unlinked, without parent report and no longer printing as a
    // subreport, and handed back; the new one is linked both ways and gets the band's report as
    // its parent report and, outside reading, that report's language.
    std::unique_ptr<TrpChildReport> TakeChildReport(std::unique_ptr<TrpChildReport> report);
    // Hands the child report to the caller, unlinked (null when there is none).
    std::unique_ptr<TrpChildReport> ReleaseChildReport();
    void SetBand(TrpBand* band) override;

    // ---- Settings ----
    TrpPrintBehaviorType PrintBehavior() const { return FPrintBehavior; }
    // Refuses pbSection inside a region; see the source for the rest.
    void SetPrintBehavior(TrpPrintBehaviorType value);
    bool NewPrintJob() const { return FNewPrintJob; }
    // True forces pbSection.
    void SetNewPrintJob(bool value);
    bool ResetPageNo() const { return FResetPageNo; }
    void SetResetPageNo(bool value) { FResetPageNo = value; }
    bool ParentPrinterSetup() const { return FParentPrinterSetup; }
    // True: the child report takes the main report's printer setup.
    void SetParentPrinterSetup(bool value);
    bool TraverseAllData() const { return FTraverseAllData; }
    void SetTraverseAllData(bool value) { FTraverseAllData = value; }
    // Drops a drill-down component that has left the band.
    TrpComponent* DrillDownComponent();
    // Only under pbChild; another subreport of the band with the same component loses it.
    void SetDrillDownComponent(TrpComponent* component);
    bool ExpandAll() const { return FExpandAll; }
    void SetExpandAll(bool value);
    const QStringList& Expansions() const { return FExpansions; }
    // "Name: pipeline" or "Name: No Data Pipeline Assigned".
    QString Caption() override;
    void SetDataPipeline(TrpDataPipeline* pipeline) override;
    // Under pbSection only True is taken.
    void SetParentWidth(bool value) override;
    // Under pbSection only none is taken.
    void SetShiftRelativeTo(TrpStretchable* target) override;
    // Inside a region pbSection becomes pbFixed.
    void SetRegion(TrpCustomRegion* region) override;

    // ---- Outline ----
    // The outline children of the child report's body.
    void GetOutlineChildren(std::vector<TrpCommunicator*>& children) override;
    // The report object that holds the subreport (its report, group or subreport).
    TrpCommunicator* GetOutlineParent() override;
    QString GetNodeCreatorClassName() const override { return QStringLiteral("TrpOutlineReportNodeCreator"); }
    TrpOutlineSettings& GetOutlineSettings() override { return FOutlineSettings; }
    // The child report resets (which resets the main report).
    void OutlineChanged() override;

    // ---- Run state ----
    int CompletedRuns() const { return FCompletedRuns; }
    bool ReportCompleted() const { return FReportCompleted; }
    // The child's try on the page just made went on to the next page as a whole (it keeps
    // together): nothing of it stays on that page.
    bool MovedOnWhole() const { return FMovedOnWhole; }
    // How many runs of the child report have started (a run is begun again after such a move).
    int RunNo() const { return FRunNo; }
    // The report path of the band's report and the completed-run count.
    QString ExpansionKey() const;
    // Whether the current instance is expanded (all are with ExpandAll).
    bool IsExpanded() const;

    // ---- Layout ----
    void ReportStarting() override;
    void ReportEnded() override { FCompletedRuns = 0; }
    void Reset() override;
    void Init() override;
    void UpdateDrawState() override;
    void LayoutContent() override;
    TrpDrawCommand* CreateDrawCommand(TrpPage& page) override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;
    void Notify(TrpCommunicator* sender, int operation) override;
    void FollowFieldRename(TrpDataPipeline* pipeline, const QString& oldName, const QString& newName) override;
    void AddDataPipelines(std::vector<TrpDataPipeline*>& list) const override;
    bool HasColor() const override { return false; }
    bool HasFont() const override { return false; }
    bool IsDrillDownCandidate() const override { return false; }
    // The child report takes the language of the band's report and runs its language change.
    void LanguageChanged() override;

private:
    void HookDrillDown(bool hook);
    void DrillDownClick(TrpDrawCommand* command);
    void GenerateChildPage();
    void GenerateAsChild();
    void GenerateFixed();
    // One page of a section: the child's page becomes the main report's page.
    void GenerateSection();
    // The main engine tells the subreport when a page was sent (event 90).
    void FollowSectionPages(TrpCustomEngine* mainEngine);
    // The section's own print job: a printer device on the main report's publisher.
    void StartSectionPrintJob(TrpCustomReport& main);
    void EndSectionPrintJob();
    // The report whose page a section's page becomes: the report of the nearest section the
    // subreport stands in (whose pages that section hands on), else the main report.
    TrpCustomReport* SectionTarget();
    // After a page was sent: a section that ended gives that report its pages back.
    void SectionPageSent();
    void StartRun();
    // The child page: the parent's printer setup, width x height, zero margins.
    void SizeChildPage(int width, int height);

    std::unique_ptr<TrpChildReport> FReport;
    TrpPrintBehaviorType FPrintBehavior = pbChild;
    bool FNewPrintJob = false;
    bool FResetPageNo = true;
    bool FParentPrinterSetup = true;
    bool FTraverseAllData = false;
    bool FExpandAll = false;
    TrpComponent* FDrillDownComponent = nullptr;
    QStringList FExpansions;
    TrpOutlineSettings FOutlineSettings;

    // Run state.
    int FCompletedRuns = 0;
    bool FAlreadyPageBreak = false;
    bool FFirstPassCompleted = false;
    bool FPageBreakPending = false;
    bool FMovedOnWhole = false;
    int FRunNo = 0;
    bool FReportCompleted = false;
    bool FStartReport = false;
    bool FReportGenerated = false;
    bool FRetainExpansions = false;
    bool FMainSection = false;
    int FReportPageNo = 1;
    int FReportAbsolutePageCount = 0;
    int FLastPageCached = 0;
    int FSavedStopPosition = 0;
    bool FSectionEnded = false;
    TrpCustomEngine* FSectionEngine = nullptr;
    std::unique_ptr<TrpPrinterDevice> FPrinterDevice;
};

// Adds the band's subreports, in the band's order.
void AddSubReports(const TrpBand* band, std::vector<TrpCommunicator*>& list);

// Registers the reflection of TrpSubReport: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterSubReportReflection();
