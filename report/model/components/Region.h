#pragma once
// A region: a rectangle on a band that holds other components of the band and prints them as
// one group. It moves with the band's growth like any stretchable, may stretch with its
// children (down to the lowest of them), may keep them together on one page, and draws a frame
// (Pen) and a fill (Brush) behind them.
//
// The band lays out the region, the region its children: at every Reset the children go into
// the lists "1" (statics), "2" (stretching), "3" (stretching with the region) and "4"
// (shifting with the region), taken in that order, like a band's own lists. Children keep band
// coordinates; they read their parent's layout values (TrpParentLayout) from the region. On a
// continuation page the unfinished children resume where they stopped and the statics are
// laid out again. The frame and fill print first, the children on top of them (the draw
// list of the stretchable, by z-order).
//
// Keep-together: a KeepTogether region that starts below other content of the page takes a
// snapshot of the page and its children's state; when it then does not fit, the page and the
// children are restored and the region prints whole on the next page. This happens once: on
// the next page it splits if it must.
//
// Moving the region (outside design work) moves its children by the same amount; resizing it
// makes the children re-apply ParentWidth and ParentHeight.
//
// The frame is inset by the pen width div 2, taken in thousandths as it stands (a pen of 3
// pixels insets the frame by 1 thousandth).
//
// Cache record (21 bytes): DrawComponent, shifters started, KeptTogether, first incomplete
// shifter (32-bit), OverFlow, PartialGeneration, resume list (32-bit), PartialAdjustment
// (32-bit), first incomplete child (32-bit).

#include "CustomComponent.h"
#include "Stretchable.h"

#include "Canvas.h"

#include <QString>
#include <memory>
#include <vector>

class TrpCacheManager;
class TrpPage;

class TrpCustomRegion : public TrpStretchable {
public:
    explicit TrpCustomRegion(TrpOwner* owner = nullptr);
    // Frees the children that are still in the region.
    ~TrpCustomRegion() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomRegion"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;

    // ---- Frame and fill ----
    const TCanvasBrush& Brush() const { return FBrush; }
    const TCanvasPen& Pen() const { return FPen; }
    // Assign, then PenOrBrushChanged.
    virtual void SetBrush(const TCanvasBrush& brush);
    virtual void SetPen(const TCanvasPen& pen);
    // Transparent follows "the brush is bsClear"; then the change is reported.
    virtual void PenOrBrushChanged();
    TShapeType ShapeType() const { return FShapeType; }

    // ---- Children ----
    int ObjectCount() const { return int(FObjects.size()); }
    TrpComponent* Objects(int index) const { return FObjects.at(size_t(index)); }
    int IndexOfObject(const TrpComponent* component) const;
    // Called by TrpComponent::SetRegion: the child joins the region's band, goes after the
    // region and its children in the band's order (outside reading), and a stretching child
    // makes the region stretch.
    void AddObject(TrpComponent* component);
    // Called by TrpComponent::SetRegion and the child's destructor.
    void RemoveObject(TrpComponent* component, bool destroying = false);
    // A child to the end of the region's children (and the band's order after them), or to
    // just after the region.
    void BringObjectToFront(TrpComponent* component);
    void SendObjectToBack(TrpComponent* component);

    // ---- Layout ----
    // The tallest stretching child printed on the current page.
    TrpStretchable* MaxStretchable() const { return FMaxStretchable; }
    // The layout values the children read: the region's print rectangle (its top moved up by
    // the region's mmTop, so that children in band coordinates land in it), position, page
    // bottom, continuation values and growth.
    TrpParentLayout ChildLayout() const;
    // The lists the children were sorted into at the last Reset, in key order.
    int ObjectListCount() const { return int(FObjectLists.size()); }
    const QString& ObjectListKey(int index) const { return FObjectLists.at(size_t(index)).Key; }
    const std::vector<TrpComponent*>& ObjectList(int index) const { return FObjectLists.at(size_t(index)).Objects; }

    void LayoutContent() override;
    void Reset() override;
    void Init() override;
    void MarkForDrawing() override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

    // ---- Component ----
    // The children move to the new band with the region.
    void SetBand(TrpBand* band) override;
    // Regions do not nest.
    void SetRegion(TrpCustomRegion* region) override {}
    void BringToFront() override;
    void SendToBack() override;
    void BoundsChanged() override;
    // The geometry read is where the children stand.
    void Loaded() override;
    void SetTransparent(bool value) override;
    void SetBackgroundColor(TColor color, bool transparent) override;
    void SetForegroundColor(TColor color, bool transparent) override;
    void GetBackgroundColor(TColor& color, bool& transparent) const override;
    void GetForegroundColor(TColor& color, bool& transparent) const override;
    void SetPenWidth(int width) override;
    bool HasFont() const override { return false; }
    void Notify(TrpCommunicator* sender, int operation) override;

private:
    struct TObjectList {
        QString Key;
        std::vector<TrpComponent*> Objects;
    };
    void BuildObjectLists();
    void LayoutLists(int listIndex, int item);
    void LayoutList(int listIndex, int item);
    void TakeSnapshot();
    void RestoreSnapshot();
    void RecordGeometry();
    // Moves the component in the band's order to just after the region and its children
    // before it (position: how many children come before it).
    void PlaceInBand(TrpComponent* component, int position);

    TCanvasBrush FBrush;
    TCanvasPen FPen;
    TShapeType FShapeType = stRectangle;
    std::unique_ptr<TrpCacheManager> FCacheManager;
    std::unique_ptr<TrpPage> FSavedPage;
    std::vector<TrpComponent*> FObjects;
    std::vector<TObjectList> FObjectLists;
    TrpStretchable* FMaxStretchable = nullptr;
    int FSavedLeft = 0, FSavedTop = 0, FSavedWidth = 0, FSavedHeight = 0;
    bool FDestroyingRegion = false;

    // Layout state of the current page.
    int FResumeList = 0;
    int FResumePoint = 0;
    bool FResumeRecorded = false;
    bool FItemOverFlow = false;
    bool FAllComplete = true;
    int FWorkingAdjustment = 0;
    int FMaxStretchablePosition = 0;
};

class TrpRegion : public TrpCustomRegion {
public:
    explicit TrpRegion(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpRegion"); }
};

// Registers the reflection of the regions: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterRegionReflection();
