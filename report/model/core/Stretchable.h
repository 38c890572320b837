#pragma once
// The base of the components whose printed height is decided while the page is laid out and
// that continue on the next page (memos; later regions, rich text and subreports). It works
// out where the component starts on the current page (after the band's growth, below the
// component it shifts relative to, or at its continuation point), how far it may grow (the
// page bottom, a stop position, a bottom offset), whether it is out of space, and it lays out
// its shifters: the components whose ShiftRelativeTo is this one, so that whatever follows a
// growing text moves down with it and continues on the next page. The content itself is laid
// out by each subclass in LayoutContent, which sets SpaceUsed and OverFlow.
//
// ShiftRelativeTo chains never close: a link that would make a component shift (directly or
// through others) relative to itself raises EInvalidPropertyError with engine text 342.
//
// Cache record: DrawComponent, shifters started, first incomplete shifter (32-bit), OverFlow,
// PartialGeneration.

#include "Component.h"

#include <map>
#include <vector>

class TrpStretchable : public TrpComponent {
public:
    explicit TrpStretchable(TrpOwner* owner = nullptr);
    ~TrpStretchable() override;

    QString ClassName() const override { return QStringLiteral("TrpStretchable"); }
    TrpStretchable* AsStretchable() override { return this; }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;

    // ---- Settings ----
    int mmBottomOffset() const { return FmmBottomOffset; }
    int mmOverFlowOffset() const { return FmmOverFlowOffset; }
    int mmStopPosition() const { return FmmStopPosition; }
    // In Units (vertical axis).
    float BottomOffset() const;
    float OverFlowOffset() const;
    float StopPosition() const;
    void SetBottomOffset(double value);
    void SetOverFlowOffset(double value);
    void SetStopPosition(double value);
    void SetmmBottomOffset(int value);
    void SetmmOverFlowOffset(int value);
    void SetmmStopPosition(int value);

    bool KeepTogether() const { return FKeepTogether; }
    void SetKeepTogether(bool value);
    bool Stretch() const { return FStretch; }
    // Set: ReprintOnOverFlow, ShiftWithParent and StretchWithParent go off and a static band
    // becomes dynamic (inside a region that does not stretch, the region stretches instead). Cleared while shifters exist: stays set.
    virtual void SetStretch(bool value);

    // The component this one prints below; a target that has left the band is dropped.
    TrpStretchable* ShiftRelativeTo();
    // The link as it stands, without that check.
    TrpStretchable* ShiftTarget() const { return FShiftRelativeTo; }
    // Raises EInvalidPropertyError (engine text 342) for a target whose chain leads back here.
    virtual void SetShiftRelativeTo(TrpStretchable* target);
    virtual void AddShifter(TrpStretchable* shifter);
    virtual void RemoveShifter(TrpStretchable* shifter);
    int ShifterCount() const { return int(FShifters.size()); }

    // ---- Layout state ----
    bool KeptTogether = false;
    int CurrentPosition = 0;
    int PageBottom = 0;
    int PartialAdjustment = 0;
    bool PartialGeneration = false;
    bool ShiftersStarted = false;
    bool AllShiftersComplete = true;
    int FirstIncompleteShifter = 0;
    bool ShifterOverFlow = false;
    bool IncompleteFound = false;

    // Whether the band (or region) prints with dynamic height: a region when it stretches in a
    // dynamic band.
    bool ParentIsDynamic() const;
    // Whether the height follows the content on this page: Stretch in a dynamic parent, or a
    // stop position.
    bool IsStretchingNow() const;
    // Whether the component moves whole to the next page rather than split here.
    bool KeepTogetherTest();

    // ---- Layout ----
    // Lays the content out in PrintPosRect (whose bottom is the page bottom when stretching):
    // sets SpaceUsed, OverFlow and what to print. Empty here.
    virtual void LayoutContent() {}
    void Generate() override;
    void DrawToPage(TrpPage& page) override;
    void Reset() override;
    void Init() override;
    void UpdateDrawState() override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

    bool IsStretching() const override { return FStretch; }
    void SetReprintOnOverFlow(bool value) override;
    void SetShiftWithParent(bool value) override;
    void SetStretchWithParent(bool value) override;
    void SetUserName(const QString& name) override;
    // Inside a region the component shifts relative to nothing, nor the region to it.
    void SetRegion(TrpCustomRegion* region) override;
    void Notify(TrpCommunicator* sender, int operation) override;

protected:
    // What prints after the component itself on this page, by "%8d" z-order: its shifters
    // (a region adds its children). Emptied by Init.
    std::multimap<QString, TrpComponent*> DrawList;

    // The cache record's leading fields, for subclasses that extend it.
    // The memo's record holds KeptTogether after the shifters-started flag.
    void WriteStretchableRecord(TrpCacheRecord& record, bool keptTogether) const;
    void ReadStretchableRecord(TrpCacheRecord& record, bool keptTogether);

private:
    struct TPlacement {
        int Top = 0;
        int ParentCurrentPosition = 0;
    };
    TPlacement CalcTop();
    int CalcHeight(const TPlacement& placement) const;
    void CalcPrintPosRect();
    void GenerateShifters(int from);

    int FmmBottomOffset = 0;
    int FmmOverFlowOffset = 0;
    int FmmStopPosition = 0;
    bool FKeepTogether = false;
    bool FStretch = false;
    TrpStretchable* FShiftRelativeTo = nullptr;
    std::vector<TrpStretchable*> FShifters;
};

// Registers the reflection of TrpStretchable: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterStretchableReflection();
