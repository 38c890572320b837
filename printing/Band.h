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

#include "PageCache.h"

#include "Units.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <vector>

class TrpComponent;
class TrpCustomPrinter;
class TrpCustomReport;
class TrpDataPipeline;
class TrpDesigner;
class TrpGroup;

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

// How often a band repeats: once, twice (the detail band), or PrintCount times.
enum TrpPrintTimes : uint8_t { ptOnce = 1, ptWhileAllowed = 2, ptCount = 3 };

class TrpBand : public TrpCacheable {
public:
    static constexpr int DefaultHeight = 13229; // half an inch: 50 pixels at 96 per inch

    explicit TrpBand(TrpOwner* owner = nullptr);
    ~TrpBand() override;

    QString ClassName() const override { return QStringLiteral("TrpBand"); }

    // ---- What each kind of band answers ----
    virtual TrpBandType BandType() const = 0;
    // The sort text: right-aligned "%8d" numbers (see SortBands of the report).
    virtual QString Rank() const = 0;
    // The print conditions (TrpPrintCondition) on which the band prints.
    virtual uint16_t GetPrintOnConditions() const = 0;
    virtual QString GetCaptionText() const = 0;
    // Whether the band lays out in the report's columns.
    virtual bool IsColumnBand() const { return true; }
    virtual TrpPrintTimes GetDefaultPrintTimes() const { return ptOnce; }
    virtual bool IsDetailLike() const { return false; }
    // The report's pipeline (the detail band: its own when set).
    virtual TrpDataPipeline* GetDataPipeline() const;
    // The group of a group band.
    virtual TrpGroup* Group() const { return nullptr; }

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
    int VariableCount() const { return int(FVariables.size()); }
    TrpComponent* Variables(int index) const { return FVariables.at(size_t(index)); }
    void MoveVariable(int from, int to);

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
    TrpPrintTimes PrintTimes() const { return FPrintTimes; }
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
    // With a designer: the band joins the design (flag designing) and the designer is asked to
    // build its control (1137). No design control exists in this program.
    void CreateDesignControl();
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
    TrpPrintTimes FPrintTimes = ptOnce;
    TrpCustomReport* FReport = nullptr;
    bool FSave = false;
    std::vector<TrpComponent*> FSaves;
    TrpUnitType FUnits = utInches;
    std::vector<TrpComponent*> FVariables;
    bool FVisible = true;
    bool FPrintTimesSet = false;
};

// A band printed once for its kind; its caption is the engine text of its caption index.
class TrpBasicBand : public TrpBand {
public:
    using TrpBand::TrpBand;
    QString ClassName() const override { return QStringLiteral("TrpBasicBand"); }
    QString GetCaptionText() const override;
};

#define ONDA_BASIC_BAND(Class, Kind, Conditions, Column)                                                     \
    class Class : public TrpBasicBand {                                                                      \
    public:                                                                                                  \
        explicit Class(TrpOwner* owner = nullptr);                                                           \
        ~Class() override;                                                                                   \
        QString ClassName() const override { return QStringLiteral(#Class); }                                \
        TrpBandType BandType() const override { return Kind; }                                               \
        QString Rank() const override;                                                                       \
        uint16_t GetPrintOnConditions() const override { return Conditions; }                                \
        bool IsColumnBand() const override { return Column; }                                                \
    };

ONDA_BASIC_BAND(TrpTitleBand, btTitle, 1, false)
ONDA_BASIC_BAND(TrpHeaderBand, btHeader, 4, false)
ONDA_BASIC_BAND(TrpColumnHeaderBand, btColumnHeader, 16, true)
ONDA_BASIC_BAND(TrpColumnFooterBand, btColumnFooter, 32, true)
ONDA_BASIC_BAND(TrpFooterBand, btFooter, 8, false)
ONDA_BASIC_BAND(TrpSummaryBand, btSummary, 2, false)
#undef ONDA_BASIC_BAND

// The band printed for every record; it may follow a pipeline of its own.
class TrpDetailBand : public TrpBasicBand {
public:
    explicit TrpDetailBand(TrpOwner* owner = nullptr);
    ~TrpDetailBand() override;
    QString ClassName() const override { return QStringLiteral("TrpDetailBand"); }
    TrpBandType BandType() const override { return btDetail; }
    QString Rank() const override;
    uint16_t GetPrintOnConditions() const override { return 256; }
    TrpPrintTimes GetDefaultPrintTimes() const override { return ptWhileAllowed; }
    bool IsDetailLike() const override { return true; }
    TrpDataPipeline* GetDataPipeline() const override;
    // The band's own pipeline (null: the report's).
    TrpDataPipeline* DataPipeline() const { return FDataPipeline; }
    void SetDataPipeline(TrpDataPipeline* pipeline);
    void Notify(TrpCommunicator* sender, int operation) override;

private:
    TrpDataPipeline* FDataPipeline = nullptr;
};

// The page style: printed first on every page while the report prints.
class TrpPageStyle : public TrpBasicBand {
public:
    explicit TrpPageStyle(TrpOwner* owner = nullptr);
    ~TrpPageStyle() override;
    QString ClassName() const override { return QStringLiteral("TrpPageStyle"); }
    TrpBandType BandType() const override { return btPageStyle; }
    QString Rank() const override;
    uint16_t GetPrintOnConditions() const override { return 4; }
    bool IsColumnBand() const override { return false; }
    bool IsDetailLike() const override { return true; }
};

// A group's header or footer band; reached through its group.
class TrpGroupBand : public TrpBand {
public:
    using TrpBand::TrpBand;
    QString ClassName() const override { return QStringLiteral("TrpGroupBand"); }
    TrpGroup* Group() const override { return FGroup; }
    // The report, else the group (names are looked up there while the group moves).
    TrpCommunicator* GetCommunicatorParent() const override;
    // "<caption> [<group index>]: <break>".
    QString GetCaptionText() const override;
    // The caption is built anew from the group's break.
    void RefreshCaption() { SetCaption(GetCaptionText()); }
    // Set when the group breaks: the band starts a new group instance.
    bool Regenerate = false;

protected:
    friend class TrpGroup;
    // The group's index, 0 without group or report.
    int GroupIndex() const;
    TrpGroup* FGroup = nullptr;
};

class TrpGroupHeaderBand : public TrpGroupBand {
public:
    explicit TrpGroupHeaderBand(TrpOwner* owner = nullptr);
    ~TrpGroupHeaderBand() override;
    QString ClassName() const override { return QStringLiteral("TrpGroupHeaderBand"); }
    TrpBandType BandType() const override { return btGroupHeader; }
    QString Rank() const override;
    // Group start, plus page start when the group reprints on following pages, plus column
    // start when the report has columns and the group reprints on following columns.
    uint16_t GetPrintOnConditions() const override;
};

class TrpGroupFooterBand : public TrpGroupBand {
public:
    explicit TrpGroupFooterBand(TrpOwner* owner = nullptr);
    ~TrpGroupFooterBand() override;
    QString ClassName() const override { return QStringLiteral("TrpGroupFooterBand"); }
    TrpBandType BandType() const override { return btGroupFooter; }
    QString Rank() const override;
    uint16_t GetPrintOnConditions() const override { return 128; }
};

// A new band of a kind (btGroupHeader and btGroupFooter included); null outside the kinds.
std::unique_ptr<TrpBand> CreateBandOfType(int kind, TrpOwner* owner);
