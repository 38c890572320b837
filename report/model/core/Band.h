#pragma once
// A band: a horizontal strip of a report that holds report components (its objects, later ones
// drawn over earlier ones) and prints once per occasion of its kind (title, page header, detail
// record, group header, ...). Lengths are thousandths of a millimetre ("mm"); the user-facing
// Height, BottomOffset and PrintPosition are in Units.
//
// Ownership: a band without report belongs to whoever made it. SetReport hands it to the report,
// which frees it with itself; SetReport(nullptr) hands it back. A group's header and footer
// bands belong to the group. The band owns its objects and frees them last to first. A band
// freed directly leaves its report (and its group) first.
//
// Events: 23 after print, 24 before print, 25 after generate, 26 before generate.
//
// Class tree: TrpBand > TrpCustomBand (the generation state and steps) > TrpBasicBand >
// {TrpDetailBand, TrpPageBand > {TrpHeaderBand, TrpFooterBand}, TrpReportBand > {TrpTitleBand,
// TrpSummaryBand}, TrpColumnHeaderBand, TrpColumnFooterBand, TrpPageStyle}, and TrpCustomBand >
// TrpGroupBand > {TrpGroupHeaderBand, TrpGroupFooterBand}.

#include "BandEngine.h"
#include "DesignControls.h"
#include "Page.h"
#include "PageCache.h"

#include "Units.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class TrpComponent;
class TrpCustomEngine;
class TrpCustomPrinter;
class TrpCustomReport;
class TrpDataPipeline;
class TrpDesigner;
class TrpGroup;
class TrpStretchable;
class TrpCustomBand;
class TrpGroupHeaderBand;

// The kinds of band, as components store them.
enum TrpBandType : uint8_t {
    btHeader,
    btTitle,
    btColumnHeader,
    btGroupHeader,
    btDetail,
    btGroupFooter,
    btColumnFooter,
    btSummary,
    btFooter,
    btPageStyle,
};
constexpr int BandTypeCount = 10;

enum TrpPrintHeightType : uint8_t { phStatic, phDynamic };

// The kinds a band reports as bits (GetBandKind); the engine allows kinds with the same bits.
enum TrpBandKind : uint16_t {
    bkTitle = 1,
    bkSummary = 2,
    bkPageHeader = 4,
    bkPageFooter = 8,
    bkColumnHeader = 16,
    bkColumnFooter = 32,
    bkGroupHeader = 64,
    bkGroupFooter = 128,
    bkDetail = 256,
};

enum TrpColumnTraversalType : uint8_t { ctTopToBottom, ctLeftToRight };

enum TrpBandEvent : int {
    evBandAfterPrint = 23,
    evBandBeforePrint = 24,
    evBandAfterGenerate = 25,
    evBandBeforeGenerate = 26,
};

// Takes the item out of a list of the model's objects; false when it was not in it.
template <class T> bool EraseFromList(std::vector<T*>& list, const T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// How often a band repeats in one Generate call: once, while its kind stays allowed (the
// detail band), or PrintCount times.
enum TrpPrintRepeat : uint8_t { prOnce = 1, prWhileAllowed = 2, prCount = 3 };

class TrpBand : public TrpCacheable {
public:
    static constexpr int DefaultHeight = 13229; // half an inch: 50 pixels at 96 per inch

    explicit TrpBand(TrpOwner* owner = nullptr);
    ~TrpBand() override;

    QString ClassName() const override { return QStringLiteral("TrpBand"); }

    // ---- What each kind of band answers ----
    virtual TrpBandType BandType() const = 0;
    // The sort text: right-aligned "%8d" numbers (see SortBands of the report).
    virtual QString GetSortKey() const = 0;
    // The kind bits (TrpBandKind).
    virtual uint16_t GetBandKind() const = 0;
    virtual QString GetBandCaption() const = 0;
    // Whether the band's design width is the report's column width (with 2 or more columns).
    virtual bool IsInColumn() const { return true; }
    virtual TrpPrintRepeat GetDefaultPrintRepeat() const { return prOnce; }
    // Whether the band has data of its own (the detail band and the page style).
    virtual bool IsDataBand() const { return false; }
    // The report's pipeline (the detail band: its own when set).
    virtual TrpDataPipeline* BandDataPipeline() const;
    // The group of a group band.
    virtual TrpGroup* Group() const { return nullptr; }
    // This band as the kinds the engine asks about at every band it generates (a dynamic cast
    // walks the class tree each time); null when it is none of them.
    virtual TrpCustomBand* AsCustomBand() { return nullptr; }
    const TrpCustomBand* AsCustomBand() const { return const_cast<TrpBand*>(this)->AsCustomBand(); }
    virtual TrpGroupHeaderBand* AsGroupHeader() { return nullptr; }

    // ---- The report ----
    TrpCustomReport* Report() const { return FReport; }
    // See the ownership note above.
    virtual void SetReport(TrpCustomReport* report);
    // The position in the report's bands, -1 without report.
    int Index() const;
    bool IsPrinting() const;
    // The report's Reset when there is a report.
    void ResetReport();
    // True without report.
    bool IsNextUncachedPage() const;
    const TrpCustomPrinter* GetPrinter() const;
    TrpDesigner* GetDesigner() const;

    // ---- Objects ----
    int ObjectCount() const { return int(FObjects.size()); }
    TrpComponent* Objects(int index) const { return FObjects.at(size_t(index)); }
    // The index of the first object of that component name, -1 for none.
    int FindObjectByName(const QString& name) const;
    int IndexOfObject(const TrpComponent* component) const;
    // Called by TrpComponent::SetBand.
    void AddObject(TrpComponent* component);
    void RemoveObject(TrpComponent* component);
    void MoveObject(int from, int to);
    void BringObjectToFront(TrpComponent* component);
    void SendObjectToBack(TrpComponent* component);
    // The text objects whose value is saved, in save order, and the variables in calculation
    // order.
    int SaveCount() const { return int(FSaves.size()); }
    TrpComponent* Saves(int index) const { return FSaves.at(size_t(index)); }
    // An object of the band joins the saved texts at the end (saved) or leaves them.
    void SetObjectSaved(TrpComponent* component, bool saved);
    // Puts a saved text at that place in the save order.
    void MoveSave(TrpComponent* component, int index);
    int VariableCount() const { return int(FVariables.size()); }
    TrpComponent* Variables(int index) const { return FVariables.at(size_t(index)); }
    void MoveVariable(int from, int to);
    // After reading: every saved text, and every variable, whose stored place lies within the
    // band's objects goes to that place in its list (a text or variable without one keeps its
    // order among the rest).
    void RestoreSaveOrder();
    void RestoreVariableOrder();
    void Loaded() override;

    // ---- Geometry ----
    int mmHeight() const { return FmmHeight; }
    // Refused (false, the height kept) when 0 or less with objects in a reported band, or above
    // the printable page height for a static band; objects sticking out below move up.
    bool SetmmHeight(int value);
    float Height() const;
    bool SetHeight(double value);
    int mmBottomOffset() const { return FmmBottomOffset; }
    float BottomOffset() const;
    void SetBottomOffset(double value);
    int mmPrintPosition() const { return FmmPrintPosition; }
    float PrintPosition() const;
    void SetPrintPosition(double value);
    // The stored values in mm.
    void SetmmBottomOffset(int value) { FmmBottomOffset = value; }
    void SetmmPrintPosition(int value) { FmmPrintPosition = value; }
    // The column width when the band lays out in the report's columns, else the printable
    // width; 0 without report.
    int GetWidth() const;
    TrpUnitType Units() const { return FUnits; }
    // Passed on to every object.
    void SetUnits(TrpUnitType units);
    int spHeight() const;

    // ---- Settings ----
    const QString& Caption() const { return FCaption; }
    virtual void SetCaption(const QString& caption);
    int CaptionIndex() const { return FCaptionIndex; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool Save() const { return FSave; }
    void SetSave(bool value);
    TrpPrintHeightType PrintHeight() const { return FPrintHeight; }
    virtual void SetPrintHeight(TrpPrintHeightType value);
    int PrintCount() const { return FPrintCount; }
    void SetPrintCount(int count);
    TrpPrintRepeat PrintRepeat() const { return FPrintRepeatSet ? FPrintRepeat : GetDefaultPrintRepeat(); }
    bool DrawPage = false;
    bool LastBand = false;

    // ---- Generation broadcasts (each passed to every object) ----
    virtual void InitGeneration();
    virtual void StartGeneration();
    virtual void EndGeneration();
    virtual void ResetLookAheads();
    virtual void ResetRepeatedValues();
    virtual void PageEnd() {}
    virtual void LanguageChanged();
    virtual void ReplaceDataPipeline(TrpDataPipeline* pipeline, const QString& userName);
    virtual void ResolveDataPipelines(const std::vector<TrpDataPipeline*>& pipelines);
    void ChangeDataFieldName(TrpDataPipeline* pipeline, const QString& oldName, const QString& newName);
    // Every object refits its parent-width and parent-height bounds.
    virtual void RefreshDesignWidth();
    // Maps the values of an older stream version (heights in screen pixels up to 2096, the
    // bottom offset of dynamic bands below 3000) and lets every object convert itself.
    virtual void Convert(int version);
    // Replaces every object that stands for an older kind of object (see
    // TrpComponent::CreateReplacement) by its replacement. Run when loading ends.
    void ConvertCalcObjects();

    // ---- Design ----
    // With a designer and no control yet: the band joins the design (flag designing), the
    // designer is asked to build its control (1137, answered with SetDesignControl), the control
    // gets the report's band menu, and every object makes its own control.
    void CreateDesignControl();
    // Leaves the design and frees the objects' controls and its own.
    void FreeDesignControl();
    bool HasDesignControl() const { return FDesignControl != nullptr; }
    TrpDesignControl* DesignControl() const { return FDesignControl.get(); }
    void SetDesignControl(std::unique_ptr<TrpDesignControl> control);
    // The band's area begins at top (designer pixels); its control lies below it, at top +
    // spHeight. The objects' controls follow.
    void SetDesignTop(int top);
    // Where the band's area begins in the designer: the control's top less spHeight; 0 outside
    // the design.
    int spTop() const;
    int spWidth() const;
    // The bottom of each object control as "%8d" text (objects that follow the band's height
    // have none).
    const QStringList& ControlBottoms() const { return FControlBottoms; }
    void UpdateControlBottom(TrpDesignControl* control);
    // The band's popup menu: its items, and their binding to this band.
    virtual void CreatePopupMenu(TrpPopupMenu& menu);
    virtual void InitPopupMenu(TrpPopupMenu& menu);
    // Shows the calculation-order and position dialogs registered with the report forms;
    // nothing when none is.
    void ShowCalcOrderDialog();
    void ShowPositionDialog();
    // Writes the position dialog's values back.
    void ApplyPositionDialog(double height, double bottomOffset, double printPosition, int printCount);

    // ---- Events ----
    std::function<void(TrpBand*)> AfterGenerate, AfterPrint, BeforeGenerate, BeforePrint;
    void DoAfterGenerate();
    void DoAfterPrint();
    void DoBeforeGenerate();
    void DoBeforePrint();

    // ---- Communicator ----
    TrpCommunicator* GetCommunicatorParent() const override;
    void Changed() override;
    void SetOwnerComponent(TrpOwner* owner) override;
    void AddDesignState(uint16_t flags) override;
    void RemoveDesignState(uint16_t flags) override;
    // A band's user name is fixed by its kind and never tested.
    bool IsValidUserName(const QString&) const override { return true; }

protected:
    friend class TrpCustomReport;
    friend class TrpGroup;
    // Stores the report without any list work (the report's and the group's own bookkeeping).
    void StoreReport(TrpCustomReport* report) { FReport = report; }
    void SetCaptionIndex(int index) { FCaptionIndex = index; }
    // Stores Visible without reporting a change (set per page while printing).
    void StoreVisible(bool value) { FVisible = value; }
    void SendDesigner(int message, bool posted);
    // Tells the designer, then leaves the group and the report. Each concrete band's destructor
    // calls it first, while the band still answers as its kind.
    void LeaveReport();

private:
    void FitObjectsToParent();

    int FmmBottomOffset = 0;
    QString FCaption;
    int FCaptionIndex = 0;
    int FmmHeight = DefaultHeight;
    std::vector<TrpComponent*> FObjects;
    int FPrintCount = 0;
    TrpPrintHeightType FPrintHeight = phStatic;
    int FmmPrintPosition = 0;
    TrpPrintRepeat FPrintRepeat = prOnce;
    TrpCustomReport* FReport = nullptr;
    bool FSave = false;
    std::vector<TrpComponent*> FSaves;
    TrpUnitType FUnits = utInches;
    std::vector<TrpComponent*> FVariables;
    bool FVisible = true;
    bool FPrintRepeatSet = false;
    std::unique_ptr<TrpDesignControl> FDesignControl;
    QStringList FControlBottoms;
    std::vector<TrpDesignControl*> FBottomControls; // the controls of FControlBottoms
};

// The generation state and steps every band prints with. The state lives in the band's band
// engine (BandEngine): an ordinary band's own engine runs the steps below, which the band
// classes override; the detail band's engine has steps of its own. Without an engine the state
// reads 0, False or null.
class TrpCustomBand : public TrpBand {
public:
    static constexpr int CustomBandRecordSize = 20;

    explicit TrpCustomBand(TrpOwner* owner = nullptr);
    ~TrpCustomBand() override;
    QString ClassName() const override { return QStringLiteral("TrpCustomBand"); }
    TrpCustomBand* AsCustomBand() override { return this; }

    // ---- Generation ----
    // Prints the band (as often as its repeat allows); the result of FinishGenerate.
    virtual int Generate();
    // The start of every run: components reset, resume points cleared, lists rebuilt.
    virtual void StartRun();
    void PageEnd() override;
    TrpBandEngine* BandEngine() const { return FBandEngine.get(); }

    // ---- The steps (see TrpBandEngine); the defaults are the band engine's ----
    virtual void CheckPrintPosition();
    // The band's result of Generate: 0.
    virtual int FinishGenerate();
    virtual void AfterPrintCycle();
    virtual void AfterGenerateCycle();
    // Before the generation loop: where band classes decide not to print (GenerationComplete).
    virtual void StartGenerate();
    virtual void BeforeGenerateCycle();
    virtual void BeforePrintCycle();
    virtual void PlaceBand();
    virtual void BeforeDraw(TrpPage& page);
    // Whether the band calls the engine's SyncData before each cycle.
    virtual bool SyncsBeforePrint() const { return false; }
    virtual void AdvancePrintPosition();

    // ---- State (read from and written to the band engine) ----
#define ONDA_BAND_STATE(Type, Name)                                                                          \
    Type Name() const { return FBandEngine ? FBandEngine->Name : decltype(FBandEngine->Name){}; }                                 \
    void Set##Name(Type value) {                                                                             \
        if (FBandEngine) FBandEngine->Name = value;                                                          \
    }
    ONDA_BAND_STATE(bool, AllObjectsPrinted)
    ONDA_BAND_STATE(int, Count)
    ONDA_BAND_STATE(int, CurrentPosition)
    ONDA_BAND_STATE(int, CumulativeCurrentPosition)
    ONDA_BAND_STATE(bool, Generating)
    ONDA_BAND_STATE(bool, GenerationComplete)
    ONDA_BAND_STATE(TrpStretchable*, MaxStretchable)
    ONDA_BAND_STATE(int, ObjectListIndex)
    ONDA_BAND_STATE(int, ObjectIndex)
    ONDA_BAND_STATE(bool, OutOfSpace)
    ONDA_BAND_STATE(bool, OverFlow)
    ONDA_BAND_STATE(int, PageBottom)
    ONDA_BAND_STATE(bool, PartialGeneration)
    ONDA_BAND_STATE(int, PartialAdjustment)
    ONDA_BAND_STATE(bool, PrintingSection)
    ONDA_BAND_STATE(bool, PrintPositionBreak)
    ONDA_BAND_STATE(QRect, PrintPosRect)
    ONDA_BAND_STATE(int, SpaceUsed)
    ONDA_BAND_STATE(int, StartingPosition)
#undef ONDA_BAND_STATE
    // The component at which the band resumes; null while the report is not printing.
    TrpComponent* CurrentObject() const;

    // ---- Page cache: object list index, object index, OverFlow, PartialGeneration,
    // PartialAdjustment, PrintPositionBreak, PrintingSection ----
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

protected:
    // Replaces the band engine (the detail band's at every run); null frees it.
    void SetBandEngine(std::unique_ptr<TrpBandEngine> engine);
    // The report's engine; null without report or engine.
    TrpCustomEngine* Engine() const;
    // Whether the engine allows one of the kinds now.
    bool KindAllowed(uint16_t kinds) const;
    // The band's record: the fields above, then what a class adds (extra bytes, filled by
    // WriteExtra and read by ReadExtra in order).
    virtual void WriteExtra(TrpCacheRecord& record) const;
    virtual void ReadExtra(TrpCacheRecord& record);

private:
    std::unique_ptr<TrpBandEngine> FBandEngine;
};

// A band printed once for its kind; its caption is the engine text of its caption index.
class TrpBasicBand : public TrpCustomBand {
public:
    using TrpCustomBand::TrpCustomBand;
    QString ClassName() const override { return QStringLiteral("TrpBasicBand"); }
    QString GetBandCaption() const override;
};

// Page header and footer: they may leave out the first or the last page.
class TrpPageBand : public TrpBasicBand {
public:
    using TrpBasicBand::TrpBasicBand;
    QString ClassName() const override { return QStringLiteral("TrpPageBand"); }
    bool IsInColumn() const override { return false; }
    bool PrintOnFirstPage() const { return FPrintOnFirstPage; }
    bool PrintOnLastPage() const { return FPrintOnLastPage; }
    // Only with a report and a changed value.
    void SetPrintOnFirstPage(bool value);
    void SetPrintOnLastPage(bool value);
    // Not on page 1 without PrintOnFirstPage, not on the last page without PrintOnLastPage.
    void StartGenerate() override;

private:
    bool FPrintOnFirstPage = true;
    bool FPrintOnLastPage = true;
};

class TrpHeaderBand : public TrpPageBand {
public:
    explicit TrpHeaderBand(TrpOwner* owner = nullptr);
    ~TrpHeaderBand() override;
    QString ClassName() const override { return QStringLiteral("TrpHeaderBand"); }
    TrpBandType BandType() const override { return btHeader; }
    QString GetSortKey() const override;
    uint16_t GetBandKind() const override { return bkPageHeader; }
    bool SyncsBeforePrint() const override { return true; }
};

// Printed at the foot of the page whatever the body used; always static.
class TrpFooterBand : public TrpPageBand {
public:
    explicit TrpFooterBand(TrpOwner* owner = nullptr);
    ~TrpFooterBand() override;
    QString ClassName() const override { return QStringLiteral("TrpFooterBand"); }
    TrpBandType BandType() const override { return btFooter; }
    QString GetSortKey() const override;
    uint16_t GetBandKind() const override { return bkPageFooter; }
    void SetPrintHeight(TrpPrintHeightType) override {}
    void PlaceBand() override;
};

// Title and summary: once per report, optionally on a page of their own.
class TrpReportBand : public TrpBasicBand {
public:
    using TrpBasicBand::TrpBasicBand;
    QString ClassName() const override { return QStringLiteral("TrpReportBand"); }
    bool IsInColumn() const override { return false; }
    bool NewPage() const { return FNewPage; }
    // Only with a report and a changed value.
    void SetNewPage(bool value);
    bool AlreadyPageBreak() const { return FAlreadyPageBreak; }
    void StartRun() override;

protected:
    void WriteExtra(TrpCacheRecord& record) const override;
    void ReadExtra(TrpCacheRecord& record) override;
    bool FAlreadyPageBreak = false;

private:
    bool FNewPage = false;
};

class TrpTitleBand : public TrpReportBand {
public:
    explicit TrpTitleBand(TrpOwner* owner = nullptr);
    ~TrpTitleBand() override;
    QString ClassName() const override { return QStringLiteral("TrpTitleBand"); }
    TrpBandType BandType() const override { return btTitle; }
    QString GetSortKey() const override;
    uint16_t GetBandKind() const override { return bkTitle; }
    bool SyncsBeforePrint() const override { return true; }
    void StartGenerate() override;
    int FinishGenerate() override;
};

class TrpSummaryBand : public TrpReportBand {
public:
    explicit TrpSummaryBand(TrpOwner* owner = nullptr);
    ~TrpSummaryBand() override;
    QString ClassName() const override { return QStringLiteral("TrpSummaryBand"); }
    TrpBandType BandType() const override { return btSummary; }
    QString GetSortKey() const override;
    uint16_t GetBandKind() const override { return bkSummary; }
    void PlaceBand() override;
    void StartGenerate() override;
    void PageEnd() override;
};

class TrpColumnHeaderBand : public TrpBasicBand {
public:
    explicit TrpColumnHeaderBand(TrpOwner* owner = nullptr);
    ~TrpColumnHeaderBand() override;
    QString ClassName() const override { return QStringLiteral("TrpColumnHeaderBand"); }
    TrpBandType BandType() const override { return btColumnHeader; }
    QString GetSortKey() const override;
    uint16_t GetBandKind() const override { return bkColumnHeader; }
    bool SyncsBeforePrint() const override { return true; }
};

// Sits below the body, above the page footer; always static.
class TrpColumnFooterBand : public TrpBasicBand {
public:
    explicit TrpColumnFooterBand(TrpOwner* owner = nullptr);
    ~TrpColumnFooterBand() override;
    QString ClassName() const override { return QStringLiteral("TrpColumnFooterBand"); }
    TrpBandType BandType() const override { return btColumnFooter; }
    QString GetSortKey() const override;
    uint16_t GetBandKind() const override { return bkColumnFooter; }
    void SetPrintHeight(TrpPrintHeightType) override {}
    void PlaceBand() override;
    void AfterGenerateCycle() override;
};

// The band printed for every record; it may follow a pipeline of its own. Its band engine is
// made anew at every start of run.
class TrpDetailBand : public TrpBasicBand {
public:
    static constexpr int DetailBandRecordSize = 24;

    explicit TrpDetailBand(TrpOwner* owner = nullptr);
    ~TrpDetailBand() override;
    QString ClassName() const override { return QStringLiteral("TrpDetailBand"); }
    TrpBandType BandType() const override { return btDetail; }
    QString GetSortKey() const override;
    uint16_t GetBandKind() const override { return bkDetail; }
    TrpPrintRepeat GetDefaultPrintRepeat() const override { return prWhileAllowed; }
    bool IsDataBand() const override { return true; }
    TrpDataPipeline* BandDataPipeline() const override;
    // The band's own pipeline (null: the report's).
    TrpDataPipeline* DataPipeline() const { return FDataPipeline; }
    // The report's own pipeline is refused. The band's components that follow its pipeline
    // move over: those bound to the old one, and unbound ones without a field or with a field
    // the new pipeline has.
    void SetDataPipeline(TrpDataPipeline* pipeline);
    // The pipeline's name as stored (cleared without pipeline).
    QString DataPipelineName;
    // phDynamic is refused while the traversal is left to right.
    void SetPrintHeight(TrpPrintHeightType value) override;
    TrpColumnTraversalType ColumnTraversal() const { return FColumnTraversal; }
    // Left to right makes a dynamic band static.
    void SetColumnTraversal(TrpColumnTraversalType value);
    int BandsPerRecord() const { return FBandsPerRecord; }
    // Values below 1 become 1.
    void SetBandsPerRecord(int value);
    // How often the current record has printed; 0 without band engine.
    int BandsPerRecordCount() const;
    // A new vertical band engine, started.
    void StartRun() override;
    void Notify(TrpCommunicator* sender, int operation) override;

protected:
    void WriteExtra(TrpCacheRecord& record) const override;
    void ReadExtra(TrpCacheRecord& record) override;

private:
    TrpDataPipeline* FDataPipeline = nullptr;
    TrpColumnTraversalType FColumnTraversal = ctTopToBottom;
    int FBandsPerRecord = 1;
};

// The page style: a band drawn behind the body of selected pages (first of all bands while the
// report prints), placed from the top margin, taking no room from the body.
class TrpPageStyle : public TrpBasicBand {
public:
    explicit TrpPageStyle(TrpOwner* owner = nullptr);
    ~TrpPageStyle() override;
    QString ClassName() const override { return QStringLiteral("TrpPageStyle"); }
    TrpBandType BandType() const override { return btPageStyle; }
    QString GetSortKey() const override;
    uint16_t GetBandKind() const override { return bkPageHeader; }
    bool IsInColumn() const override { return false; }
    bool IsDataBand() const override { return true; }
    bool SyncsBeforePrint() const override { return true; }
    TrpDataPipeline* BandDataPipeline() const override { return FDataPipeline; }

    // ---- Settings (ignored while the report prints) ----
    TrpDataPipeline* DataPipeline() const { return FDataPipeline; }
    // The pipeline's component name read from a definition, resolved after loading.
    QString DataPipelineName;
    void SetDataPipeline(TrpDataPipeline* pipeline);
    TrpPageSettingType PageSetting() const { return FPageSetting; }
    void SetPageSetting(TrpPageSettingType value);
    int StartPage() const { return FStartPage; }
    void SetStartPage(int value);
    int EndPage() const { return FEndPage; }
    void SetEndPage(int value);
    int SinglePage() const { return FSinglePage; }
    void SetSinglePage(int value);
    // The pages as "%8d" texts, each once.
    const QStringList& PageList() const { return FPageList; }
    void SetPageList(const QStringList& pages);
    const QString& ValidPages() const { return FValidPages; }
    // Parsed into the page list ("1,3,5-12"); the setting becomes psPageList.
    void SetValidPages(const QString& pages);
    // Whether the page style belongs on that page by its setting (Visible aside).
    bool OnPage(int pageNo) const;

    // ---- Generation ----
    void StartRun() override;
    void BeforePrintCycle() override;
    void PlaceBand() override;
    void AfterPrintCycle() override;
    void Notify(TrpCommunicator* sender, int operation) override;

private:
    bool Printing() const;
    // Stores a changed setting outside printing and tells band and report.
    template <class T> void StoreSetting(T& field, const T& value);

    TrpDataPipeline* FDataPipeline = nullptr;
    int FEndPage = 0;
    QStringList FPageList;
    TrpPageSettingType FPageSetting = psAll;
    QRect FSavedPrintPos;
    int FSinglePage = 0;
    int FStartPage = 0;
    bool FTraverseData = false;
    QString FValidPages;
};

// A group's header or footer band; reached through its group. Generation is set while the band
// has to print for the run that ends or begins.
class TrpGroupBand : public TrpCustomBand {
public:
    static constexpr int GroupBandRecordSize = 20;

    explicit TrpGroupBand(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpGroupBand"); }
    TrpGroup* Group() const override { return FGroup; }
    // The report, else the group (names are looked up there while the group moves).
    TrpCommunicator* GetCommunicatorParent() const override;
    // "<caption> [<group index>]: <break>".
    QString GetBandCaption() const override;
    // The caption is built anew from the group's break.
    void RefreshCaption() { SetCaption(GetBandCaption()); }
    void StartRun() override;
    // Set when the group breaks: the band starts a new group instance.
    bool Generation = false;
    bool SaveGeneration = false;

protected:
    friend class TrpGroup;
    void WriteExtra(TrpCacheRecord& record) const override;
    void ReadExtra(TrpCacheRecord& record) override;
    // The group's index, 0 without group or report.
    int GroupIndex() const;
    TrpGroup* FGroup = nullptr;
};

class TrpGroupHeaderBand : public TrpGroupBand {
public:
    static constexpr int GroupHeaderBandRecordSize = 24;

    explicit TrpGroupHeaderBand(TrpOwner* owner = nullptr);
    ~TrpGroupHeaderBand() override;
    QString ClassName() const override { return QStringLiteral("TrpGroupHeaderBand"); }
    TrpGroupHeaderBand* AsGroupHeader() override { return this; }
    TrpBandType BandType() const override { return btGroupHeader; }
    QString GetSortKey() const override;
    // Group header, plus page header when the group reprints on following pages, plus column
    // header when the report has columns and the group reprints on following columns.
    uint16_t GetBandKind() const override;
    bool AlreadyPageBreak() const { return FAlreadyPageBreak; }
    // The engine marks the header of a group breaking with an outer NewPage group.
    void SetAlreadyPageBreak(bool value) { FAlreadyPageBreak = value; }

    void StartRun() override;
    void StartGenerate() override;
    void BeforePrintCycle() override;
    void BeforeGenerateCycle() override;
    void AfterPrintCycle() override;

protected:
    void WriteExtra(TrpCacheRecord& record) const override;
    void ReadExtra(TrpCacheRecord& record) override;

private:
    bool FAlreadyColumnBreak = false;
    bool FAlreadyPageBreak = false;
};

class TrpGroupFooterBand : public TrpGroupBand {
public:
    explicit TrpGroupFooterBand(TrpOwner* owner = nullptr);
    ~TrpGroupFooterBand() override;
    QString ClassName() const override { return QStringLiteral("TrpGroupFooterBand"); }
    TrpBandType BandType() const override { return btGroupFooter; }
    QString GetSortKey() const override;
    uint16_t GetBandKind() const override { return bkGroupFooter; }

    void StartGenerate() override;
    void BeforeGenerateCycle() override;
    void AfterPrintCycle() override;
    int FinishGenerate() override;
};

// A new band of a kind (btGroupHeader and btGroupFooter included); null outside the kinds.
std::unique_ptr<TrpBand> CreateBandOfType(int kind, TrpOwner* owner);

// Registers the reflection of every band class: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterBandReflection();
