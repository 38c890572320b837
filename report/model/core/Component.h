#pragma once
// The base of every object placed in a band: its membership in a band, the band kind and group
// number it remembers, the reset group whose breaks it follows, the rules that keep its
// geometry inside its band, and the band's pipeline it follows while ParentDataPipeline is set.
//
// Geometry rules (mm): a setter covered by ParentWidth (left, width) or ParentHeight (top,
// height) is ignored; negative values become 0; a left beyond the band's width becomes that
// width; at design time a top beyond the band's height becomes that height.
//
// Ownership: the band frees its objects; SetBand hands the component to the band, SetBand(nullptr)
// back to the caller. A component freed directly leaves its band first.

#include "Band.h"
#include "Printable.h"

#include <memory>

class TrpCustomReport;
class TrpCustomRegion;
class TrpStretchable;
class TrpGroup;

// Messages a band object sends to its designer.
enum TrpComponentDesignerMessage : int {
    dmComponentDestroying = 1128,
    dmParentSizeChanged = 1144,
    dmObjectAdded = 1151,
    dmObjectRemoved = 1152,
    dmZOrderChanged = 1153,
};

// Event of a group after its break (a component with that reset group receives it).
constexpr int evAfterGroupBreak = 27;

class TrpComponent : public TrpPrintable {
public:
    explicit TrpComponent(TrpOwner* owner = nullptr);
    ~TrpComponent() override;

    QString ClassName() const override { return QStringLiteral("TrpComponent"); }

    // ---- Band ----
    TrpBand* Band() const { return FBand; }
    // Leaves the old band, joins the new one (see the ownership note), takes its Units, fits
    // itself to it, and remembers its kind and group number. A band other than its region's
    // takes the component out of the region.
    virtual void SetBand(TrpBand* band);
    TrpBandType BandType() const { return FBandType; }
    int GroupNo() const { return FGroupNo; }
    // The index in the band's objects, -1 without band.
    int IndexInBand() const;
    int GetParentIndex() const { return IndexInBand(); }
    // The next object of the band with the same parent (the same region, or none), null at the
    // end or without band.
    TrpComponent* GetNextSibling() const;
    TrpCustomReport* GetReport() const;
    TrpCustomReport* GetMainReport() const;
    // The band's answer; true without band.
    bool IsNextUncachedPage() const;
    // The region's rectangle in a region, (0, 0, band width, band height) in a band, else the
    // own rectangle; left, top, right, bottom in mm.
    virtual QRect GetParentBounds() const;
    // Takes the parent's left and width (ParentWidth) and top and height (ParentHeight).
    void FitToParent();
    // In a region the region reorders its children, else the band its objects.
    virtual void BringToFront();
    virtual void SendToBack();

    // ---- Region ----
    // The region that holds the component and lays it out, none outside one.
    TrpCustomRegion* Region() const { return FRegion; }
    // Leaves the old region and joins the new one (which takes the component into its band),
    // then takes the parent's width and height when ParentWidth or ParentHeight asks.
    virtual void SetRegion(TrpCustomRegion* region);

    // ---- Data ----
    bool ParentDataPipeline() const { return FParentDataPipeline; }
    // Set: the band's pipeline is taken.
    virtual void SetParentDataPipeline(bool value);
    // A pipeline other than the band's clears ParentDataPipeline.
    void SetDataPipeline(TrpDataPipeline* pipeline) override;
    TrpGroup* ResetGroup() const { return FResetGroup; }
    // Subscribes to the group's after-break event (27).
    virtual void SetResetGroup(TrpGroup* group);

    // ---- Older objects ----
    // The object that stands in for this one in the current version (the older calculated
    // texts answer their variable); null when this one stays.
    virtual std::unique_ptr<TrpComponent> CreateReplacement(TrpOwner* owner) const { return nullptr; }
    // Whether the band lists the component among its saved texts or its variables.
    virtual bool IsSavedText() const { return false; }
    virtual bool IsVariable() const { return false; }
    // The report the component prints within its band (a subreport's); none for others.
    virtual TrpCustomReport* NestedReport() const { return nullptr; }
    // The place a definition stored for it in its band's list of saved texts or of variables
    // (-1: none); the band puts it there once its objects are read.
    virtual int StoredSaveOrder() const { return -1; }
    virtual int StoredCalcOrder() const { return -1; }
    // Whether a stretching object makes its band dynamic.
    virtual bool IsStretching() const { return false; }
    // This object as a stretchable one, asked at every object a band or region lays out (a
    // dynamic cast walks the class tree each time); null when it is not.
    virtual TrpStretchable* AsStretchable() { return nullptr; }

    // ---- Design ----
    // The class marker of the design commands: false; the DB calculation answers true.
    virtual bool ClassMarker() const { return false; }
    // Once: the printable's control, locked in width (ParentWidth) and height (ParentHeight),
    // with the report's menu of the component's class.
    void CreateDesignControl() override;
    // Where the control shows: the component's pixel rectangle from (0, 0), in a region cut at
    // the region's right and bottom (left, top, right, bottom).
    QRect GetVisibleRect() const;
    // Places the control at the component's pixels below the band's design top, as large as its
    // visible rectangle (3 pixels less on a side the region cuts); hidden when nothing shows.
    void UpdateDesignControlBounds() override;
    // Base items: "BringToFront", "SendToBack", a separator, "Position", "Visible".
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;
    // Shows the position dialog registered with the report forms; nothing when none is.
    void ShowPositionDialog();
    // Takes the dialog's values (in Units).
    void ApplyPositionDialog(double left, double top, double width, double height);

    // ---- Printable ----
    void SetmmLeft(int value) override;
    void SetmmTop(int value) override;
    void SetmmWidth(int value) override;
    void SetmmHeight(int value) override;
    // At design time top and left are kept within the band.
    void SetBounds(int left, int top, int width, int height) override;
    void SetParentWidth(bool value) override;
    void SetParentHeight(bool value) override;
    bool IsPrinting() const override;
    const TrpCustomPrinter* GetPrinter() const override;
    int GetLanguageIndex() const override;
    TrpDesigner* GetDesigner() const override;
    void NotifyBandOfChange() override;
    // The printable's values, and the command belongs to the component's band.
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    void Notify(TrpCommunicator* sender, int operation) override;
    TrpCommunicator* GetCommunicatorParent() const override;
    // The band's report files the object under its new user name.
    void UserNameChanged() override;

protected:
    // The report's Reset through the band.
    void ResetReport();
    bool IsDesigning() const;

private:
    void SendStraightToDesigner(int message);
    // Adds or takes the parent-size locks of the design control and tells the designer.
    void LockDesignSize(int locks, bool set);

    TrpBand* FBand = nullptr;
    TrpCustomRegion* FRegion = nullptr;
    TrpBandType FBandType = btDetail;
    int FGroupNo = -1;
    bool FParentDataPipeline = true;
    TrpGroup* FResetGroup = nullptr;
};

// Registers the reflection of TrpComponent: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterComponentReflection();
