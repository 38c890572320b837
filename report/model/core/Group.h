#pragma once
// A grouping level of a report: it watches a break value per record (a field of a pipeline, or
// the text of a report component) and, when the value changes, has the report close the group
// with its footer band and open the next with its header band. It carries the page rules (new
// page, new column, keep together, reprinting the header), numbers its own pages, keeps its
// state per page in the report's cache, and takes part in the outline.
//
// Ownership: a group without report belongs to whoever made it; SetReport hands it to the
// report, which frees it with itself; SetReport(nullptr) hands it back. The group owns its header
// and footer bands. A group freed directly leaves its report first.
//
// Events (each after its handler): 27 after a break, 28 before a break, 29 before the header,
// 30 before the footer, 31 the break value ("OnGetBreakValue": BreakValue, by reference), 68
// break state changed.

#include "OutlineSource.h"
#include "Page.h"
#include "PageCache.h"
#include "Units.h"

#include <QString>
#include <functional>
#include <memory>

class TrpBand;
class TrpComponent;
class TrpCustomReport;
class TrpDataPipeline;
class TrpGroupBand;
class TrpPage;

enum TrpBreakType : uint8_t { btDataField, btCustomField };

enum TrpGroupEvent : int {
    evGroupAfterBreak = 27,
    evGroupBeforeBreak = 28,
    evGroupBeforeHeader = 29,
    evGroupBeforeFooter = 30,
    evGroupBreakValue = 31,
    evGroupBreakStateChange = 68,
};

class TrpGroup : public TrpCacheable, public IrpOutlineSource {
public:
    static constexpr int RecordSize = 24;

    explicit TrpGroup(TrpOwner* owner = nullptr);
    ~TrpGroup() override;

    QString ClassName() const override { return QStringLiteral("TrpGroup"); }

    // ---- Report and bands ----
    TrpCustomReport* Report() const { return FReport; }
    // See the ownership note above; the bands follow the group.
    void SetReport(TrpCustomReport* report);
    TrpGroupBand* HeaderBand() const { return FHeaderBand; }
    TrpGroupBand* FooterBand() const { return FFooterBand; }
    // The group takes the band (the old one goes back to the caller, without report).
    std::unique_ptr<TrpGroupBand> SetHeaderBand(std::unique_ptr<TrpGroupBand> band);
    std::unique_ptr<TrpGroupBand> SetFooterBand(std::unique_ptr<TrpGroupBand> band);
    // Position in the report's groups, -1 without report.
    int IndexOfGroup() const;
    // Both bands rebuild their captions.
    void RefreshBandCaptions();

    // ---- Break ----
    TrpBreakType BreakType() const { return FBreakType; }
    // Only with a report that is not printing.
    void SetBreakType(TrpBreakType value);
    const QString& BreakName() const { return FBreakName; }
    void SetBreakName(const QString& name);
    TrpDataPipeline* DataPipeline() const { return FDataPipeline; }
    void SetDataPipeline(TrpDataPipeline* pipeline);
    // The component a custom-field group breaks on, found by name; null for a data-field group.
    TrpComponent* GetBreakComponent();
    QString GetCurrentBreakValue();
    // "<text 331> [<index>]: <field alias or component user name>".
    QString GetDescription();
    const QString& BreakValue() const { return FBreakValue; }
    const QString& PriorValue() const { return FPriorValue; }
    bool Breaking() const { return FBreaking; }
    int BreakNo() const { return FBreakNo; }
    // Renames the break: a custom-field group on the old component name, a data-field group on
    // the field (without regard to case).
    void ChangeBreakName(const QString& oldName, const QString& newName);
    void ChangeDataFieldName(const QString& oldName, const QString& newName);
    void ResolveDataPipeline(const std::vector<TrpDataPipeline*>& pipelines);
    void ReplaceDataPipeline(TrpDataPipeline* pipeline, const QString& userName);
    QString DataPipelineName;

    // ---- Page rules ----
    bool KeepTogether() const { return FKeepTogether; }
    void SetKeepTogether(bool value);
    bool NewPage() const { return FNewPage; }
    void SetNewPage(bool value);
    bool NewColumn() const { return FNewColumn; }
    void SetNewColumn(bool value);
    bool HeaderForOrphanedFooter() const { return FHeaderForOrphanedFooter; }
    void SetHeaderForOrphanedFooter(bool value);
    bool ReprintOnSubsequentPage() const { return FReprintOnSubsequentPage; }
    void SetReprintOnSubsequentPage(bool value);
    bool ReprintOnSubsequentColumn() const { return FReprintOnSubsequentColumn; }
    void SetReprintOnSubsequentColumn(bool value);
    bool ResetPageNo = false;
    int mmNewPageThreshold() const { return FmmNewPageThreshold; }
    int mmNewColumnThreshold() const { return FmmNewColumnThreshold; }
    float NewPageThreshold() const;
    float NewColumnThreshold() const;
    void SetNewPageThreshold(double value);
    void SetNewColumnThreshold(double value);
    // What an older definition stored (see Convert): the break field, the one reprint flag.
    QString OldFieldName;
    bool OldReprint = true;
    // The new-page threshold of an older stream, in the report's units (see Convert).
    float OldThreshold = 0;
    // Maps an older definition's values: below 1270 the old field name is the break; up to 2096
    // a new page is a new column too, the reprint flags follow the old one.
    void Convert(int version);
    // The stored values in mm.
    void SetmmNewPageThreshold(int value) { FmmNewPageThreshold = value; }
    void SetmmNewColumnThreshold(int value) { FmmNewColumnThreshold = value; }
    TrpUnitType Units() const { return FUnits; }
    void SetUnits(TrpUnitType units) { FUnits = units; }
    int Tag = 0;

    // ---- Run ----
    // At the start of a run.
    void InitBreaks();
    void InitBreakValue();
    void ResetBreakState();
    // For each record: a changed break value (exact comparison) or an empty pipeline starts a
    // break.
    void CheckForBreak();
    void StartBreak();
    // The band hooks.
    void HeaderStarting(bool continuing);
    // The header prints for a new run: the run's first page and column are the current ones.
    void MarkFirstPage();
    // The header printed: the group no longer breaks.
    void EndBreaking() { FBreaking = false; }
    // The summary's page counts with the last run.
    void LowerBreakNo() { --FBreakNo; }
    void DoBeforeHeader();
    void DoBeforeFooter();
    void FooterDone();
    void DoAfterGroupBreak();
    void DoBeforeGroupBreak();
    virtual void EndGeneration() {}
    // Keep together (for the engine's keep-together group).
    void PrepareKeepTogether();
    void SaveKeepTogether();
    void RestoreKeepTogether();
    void ResetKeepTogetherCache();
    bool KeptTogether() const { return FKeptTogether; }
    TrpCacheManager* CacheManager() const { return FCacheManager.get(); }

    // ---- Page numbers ----
    int FirstPageNo = 1;
    int LastPageNo = 1;
    int FirstColumn = 1;
    bool IsFirstPage() const;
    int GetPageNo() const;
    int GetPageCount() const { return LastPageNo - FirstPageNo + 1; }
    // After every page, for a group with ResetPageNo: the instance now ends on this page, and
    // every cached page of the instance learns it.
    void UpdateGroupPageCount();
    void UpdateCachedPageRange();

    // ---- Cache ----
    void RestoreFromCache(int page) override;
    void SaveToCache(int page) override;
    void ResetCacheState();

    // ---- Events ----
    std::function<void(TrpGroup*)> AfterGroupBreak, BeforeGroupBreak;
    std::function<void(TrpGroup*, QString& breakValue)> OnGetBreakValue;

    // ---- Outline ----
    void GetOutlineChildren(std::vector<TrpCommunicator*>& children) override;
    TrpCommunicator* GetOutlineParent() override;
    QString GetNodeCreatorClassName() const override { return QStringLiteral("TrpOutlineGroupNodeCreator"); }
    TrpOutlineSettings& GetOutlineSettings() override { return FOutlineSettings; }
    void OutlineChanged() override;

    // ---- Communicator ----
    TrpCommunicator* GetCommunicatorParent() const override;
    void Notify(TrpCommunicator* sender, int operation) override;
    void SetOwnerComponent(TrpOwner* owner) override;
    void AddDesignState(uint16_t flags) override;
    void RemoveDesignState(uint16_t flags) override;

private:
    friend class TrpGroupBand;
    friend class TrpBand;
    void ResetReport();
    void SendGroupEvent(int eventId);
    // The band is no longer the group's (it is being freed or taken).
    void BandGone(TrpGroupBand* band);
    std::unique_ptr<TrpGroupBand> ReplaceBand(TrpGroupBand*& slot, std::unique_ptr<TrpGroupBand> band);

    TrpCustomReport* FReport = nullptr;
    TrpGroupBand* FHeaderBand = nullptr; // owned
    TrpGroupBand* FFooterBand = nullptr; // owned
    TrpComponent* FBreakComponent = nullptr;
    bool FBreakComponentLookup = false;
    TrpBreakType FBreakType = btDataField;
    QString FBreakName;
    QString FBreakValue;
    QString FPriorValue;
    bool FBreaking = false;
    int FBreakNo = 0;
    TrpDataPipeline* FDataPipeline = nullptr;
    std::unique_ptr<TrpCacheManager> FCacheManager;
    // The page as it stood where the group began (TrpPage::TakeMoment).
    std::shared_ptr<TrpPage::TMoment> FSavedMoment;
    bool FHeaderForOrphanedFooter = true;
    bool FKeepTogether = false;
    bool FKeptTogether = false;
    bool FNewColumn = false;
    bool FNewPage = false;
    int FmmNewColumnThreshold = 0;
    int FmmNewPageThreshold = 0;
    TrpOutlineSettings FOutlineSettings;
    bool FReprintOnSubsequentColumn = true;
    bool FReprintOnSubsequentPage = true;
    bool FResettingCache = false;
    TrpUnitType FUnits = utInches;
};

// Registers the reflection of TrpGroup: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterGroupReflection();
