/*
 * Lays out a group of components as one unit within a band and draws a shape around them. Reset
 * sorts the children into layout lists; LayoutContent then generates them list by list from the
 * resume point, collects those that took space in DrawList and records where the next page goes
 * on. A region to be kept together takes a snapshot first and goes back to it when its children do
 * not fit. The children keep band coordinates and stand right after the region in the band's
 * order, so moves and order changes of the region have to be passed on to them.
 */
#include "Region.h"

#include "Band.h"
#include "ComponentUtils.h"
#include "CustomEngine.h"
#include "CustomReport.h"
#include "Graphics.h"
#include "ModelTables.h"
#include "Page.h"
#include "PageCache.h"

#include <algorithm>
#include <map>

namespace {

// In these states the layout advances in small steps: LayoutLists handles one list per call and
// LayoutList stops at the first child that is not complete. Without a report or an engine the
// answer is false.
bool InSectionState(const TrpComponent& component) {
    const TrpCustomReport* report = component.GetReport();
    const TrpCustomEngine* engine = report ? report->Engine() : nullptr;
    return engine && (engine->GenerationState() & (gsSectionStart | gsSectionGenerate | gsSectionEnd));
}

} // namespace

TrpCustomRegion::TrpCustomRegion(TrpOwner* owner) : TrpStretchable(owner) {
    // Nine bytes of stretchable state and three 32-bit numbers: 9 + 12 = 21.
    CacheRecordSize = 21;
    DrawCommandClass = [] { return std::make_unique<TrpDrawShape>(); };
    PartialAdjustment = mmHeight();
    RecordGeometry();
}

TrpCustomRegion::~TrpCustomRegion() {
    // Set first, so that a band change during destruction is not passed on to the children by
    // SetBand.
    FDestroyingRegion = true;
    // The manager holds pointers to the children, so it goes before they do; RemoveObject then
    // skips it.
    FCacheManager.reset();
    // Each child leaves the region as it goes.
    while (!FObjects.empty())
        delete FObjects.back();
}

// ---- Frame and fill

void TrpCustomRegion::SetBrush(const TCanvasBrush& brush) {
    FBrush = brush;
    PenOrBrushChanged();
}

void TrpCustomRegion::SetPen(const TCanvasPen& pen) {
    FPen = pen;
    PenOrBrushChanged();
}

// The brush leads here: a clear brush makes the region transparent and any other makes it opaque.
// SetTransparent writes the brush in turn, but finds the style already fitting and leaves it.
void TrpCustomRegion::PenOrBrushChanged() {
    const bool clear = FBrush.Style == bsClear;
    if (clear != Transparent()) SetTransparent(clear);
    InvalidateDesignControl();
    Changed();
}

void TrpCustomRegion::SetTransparent(bool value) {
    TrpStretchable::SetTransparent(value);
    // While reading, the stored brush stays as it was read.
    if (IsReading()) return;
    if (value)
        FBrush.Style = bsClear;
    else if (FBrush.Style == bsClear)
        FBrush.Style = bsSolid;
}

void TrpCustomRegion::SetBackgroundColor(TColor color, bool transparent) {
    SetBrushColor(FBrush, color, transparent);
    PenOrBrushChanged();
}

void TrpCustomRegion::SetForegroundColor(TColor color, bool transparent) {
    SetPenColor(FPen, color, transparent);
    PenOrBrushChanged();
}

void TrpCustomRegion::GetBackgroundColor(TColor& color, bool& transparent) const {
    GetBrushColor(FBrush, color, transparent);
}

void TrpCustomRegion::GetForegroundColor(TColor& color, bool& transparent) const {
    GetPenColor(FPen, color, transparent);
}

void TrpCustomRegion::SetPenWidth(int width) {
    FPen.Width = width;
    PenOrBrushChanged();
}

void TrpCustomRegion::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpStretchable::PropertiesToDrawCommand(command);
    auto* shape = dynamic_cast<TrpDrawShape*>(&command);
    if (!shape) return;
    // In thousandths: the pen width is taken as it stands for the inset.
    const int left = PrintPosRect.left();
    const int top = PrintPosRect.top();
    const TrpShapeGeometry geometry = ComputeShapeGeometry(FShapeType, PrintPosRect.right() - left,
                                                           PrintPosRect.bottom() - top, FPen.Width);
    shape->Brush = FBrush;
    shape->Pen = FPen;
    // The geometry counts from the corner of the box, so the position of the box on the page is
    // added back.
    shape->Left = left + geometry.Left;
    shape->Top = top + geometry.Top;
    shape->Width = geometry.Right - geometry.Left;
    shape->Height = geometry.Bottom - geometry.Top;
    shape->XCornerRound = geometry.CornerRound;
    shape->YCornerRound = geometry.CornerRound;
    shape->ShapeType = DeviceShapeType(FShapeType);
}

// ---- Children

int TrpCustomRegion::IndexOfObject(const TrpComponent* component) const {
    const auto it = std::find(FObjects.begin(), FObjects.end(), component);
    return it == FObjects.end() ? -1 : int(it - FObjects.begin());
}

void TrpCustomRegion::AddObject(TrpComponent* component) {
    // Nothing happens for null, for the region itself or for a component it already holds, so
    // FObjects has no duplicates.
    if (!component || component == this || IndexOfObject(component) >= 0) return;
    // The child must be in the same band before PlaceInBand looks it up there.
    if (Band() && component->Band() != Band()) component->SetBand(Band());
    FObjects.push_back(component);
    AddNotifyTarget(component);
    if (!IsReading() && !component->IsReading()) PlaceInBand(component, ObjectCount() - 1);
    auto* stretchable = dynamic_cast<TrpStretchable*>(component);
    // A stretching child needs a region that can grow with it, so the region's own Stretch is
    // switched on.
    if (stretchable && stretchable->Stretch() && !Stretch()) SetStretch(true);
    NotifyBandOfChange();
}

// Takes the component out of everything here that points to it: the child list, the layout lists,
// DrawList, FMaxStretchable and the snapshot manager. Any new member that keeps child pointers has
// to be cleared here too. The component is not deleted, and a second call for it does nothing.
void TrpCustomRegion::RemoveObject(TrpComponent* component, bool destroying) {
    if (!EraseFromList(FObjects, component)) return;
    for (TObjectList& list : FObjectLists)
        EraseFromList(list.Objects, component);
    std::erase_if(DrawList, [component](const auto& entry) { return entry.second == component; });
    if (FMaxStretchable == component) FMaxStretchable = nullptr;
    if (FCacheManager) FCacheManager->RemoveCacheable(component);
    if (!destroying && GetReport()) GetReport()->PostDesignerMessage(dmZOrderChanged, component);
    RemoveNotifyTarget(component);
    NotifyBandOfChange();
}

void TrpCustomRegion::Notify(TrpCommunicator* sender, int operation) {
    // A child freed without leaving first is forgotten all the same.
    if (operation == opFreeing && sender)
        if (auto* child = dynamic_cast<TrpComponent*>(sender); child && IndexOfObject(child) >= 0)
            RemoveObject(child, true);
    TrpStretchable::Notify(sender, operation);
}

// Moves a child to its place behind the region in the band, where position 0 is directly after the
// region. Nothing moves unless both stand in the band.
void TrpCustomRegion::PlaceInBand(TrpComponent* component, int position) {
    TrpBand* band = Band();
    if (!band) return;
    const int from = band->IndexOfObject(component);
    const int own = band->IndexOfObject(this);
    if (from < 0 || own < 0) return;
    // Taken out first, the component leaves a gap before the region when it stood before it.
    const int to = own + 1 + position - (from < own ? 1 : 0);
    if (from != to) band->MoveObject(from, to);
}

void TrpCustomRegion::BringObjectToFront(TrpComponent* component) {
    if (!EraseFromList(FObjects, component)) return;
    // The end of FObjects is the front: BuildObjectLists takes ZOrder from the index.
    FObjects.push_back(component);
    PlaceInBand(component, ObjectCount() - 1);
    NotifyBandOfChange();
}

void TrpCustomRegion::SendObjectToBack(TrpComponent* component) {
    if (!EraseFromList(FObjects, component)) return;
    FObjects.insert(FObjects.begin(), component);
    PlaceInBand(component, 0);
    NotifyBandOfChange();
}

void TrpCustomRegion::BringToFront() {
    if (TrpBand* band = Band()) {
        band->BringObjectToFront(this);
        // In list order, each child lands in front of the one before: R, A, B, x ends as x, R, A,
        // B.
        for (TrpComponent* child : FObjects)
            band->BringObjectToFront(child);
    }
    Changed();
}

void TrpCustomRegion::SendToBack() {
    if (TrpBand* band = Band()) {
        band->SendObjectToBack(this);
        // Backwards, because each child is put directly behind the region: B first, then A in
        // front of it, gives R, A, B.
        for (auto it = FObjects.rbegin(); it != FObjects.rend(); ++it)
            PlaceInBand(*it, 0);
    }
    Changed();
}

void TrpCustomRegion::SetBand(TrpBand* band) {
    TrpStretchable::SetBand(band);
    if (FDestroyingRegion) return;
    // Goes over a copy, since a child changing bands may alter FObjects.
    for (TrpComponent* child : std::vector<TrpComponent*>(FObjects))
        child->SetBand(band);
}

// ---- Geometry

void TrpCustomRegion::RecordGeometry() {
    FSavedLeft = mmLeft();
    FSavedTop = mmTop();
    FSavedWidth = mmWidth();
    FSavedHeight = mmHeight();
}

// Outside the designer the children follow the region, since their own positions are in band
// coordinates: a region going from left 1000 to 1500 takes a child from 1200 to 1700. In the
// designer and while reading, only the new bounds are recorded.
void TrpCustomRegion::BoundsChanged() {
    TrpStretchable::BoundsChanged();
    const bool designing = (DesignState() & dsDesigning) && !IsPrinting();
    // A saved width or height of 0 means there is no real earlier position to measure a move from.
    if (!IsReading() && !designing && FSavedWidth != 0 && FSavedHeight != 0) {
        const int dx = mmLeft() - FSavedLeft;
        const int dy = mmTop() - FSavedTop;
        const bool resized = mmWidth() != FSavedWidth || mmHeight() != FSavedHeight;
        // The geometry is recorded first: a child's change may come back here.
        RecordGeometry();
        for (TrpComponent* child : std::vector<TrpComponent*>(FObjects)) {
            if (dx != 0 || dy != 0)
                child->SetBounds(child->mmLeft() + dx, child->mmTop() + dy, child->mmWidth(), child->mmHeight());
            // The children are fitted only when the size changed; a mere move keeps their sizes.
            if (resized) child->FitToParent();
        }
    }
    // Recorded in every case; otherwise the first move after reading or designing would be
    // measured from old bounds and shift the children too far.
    RecordGeometry();
}

void TrpCustomRegion::Loaded() {
    TrpStretchable::Loaded();
    // The bounds read from the stored form become the starting point for later moves.
    RecordGeometry();
}

// ---- Layout

TrpParentLayout TrpCustomRegion::ChildLayout() const {
    TrpParentLayout layout;
    const TrpCustomBand* band = Band() ? Band()->AsCustomBand() : nullptr;
    const QRect bandArea = band ? band->PrintPosRect() : QRect();
    // The children keep band coordinates: their mmTop less the region's lands in the region.
    layout.Area = QRect(QPoint(bandArea.left(), PrintPosRect.top() - mmTop()), QPoint(bandArea.right(), PrintPosRect.bottom()));
    layout.CurrentPosition = CurrentPosition;
    layout.PageBottom = PageBottom;
    layout.PartialGeneration = PartialGeneration;
    layout.PartialAdjustment = PartialAdjustment;
    layout.OverFlow = OverFlow;
    layout.SpaceUsed = SpaceUsed();
    layout.DesignHeight = mmHeight();
    // Children may count on growing only if the region stretches and the height of its band is
    // dynamic as well.
    layout.Dynamic = Stretch() && band && band->PrintHeight() == phDynamic;
    layout.MaxStretchable = FMaxStretchable;
    return layout;
}

// Sorts the children into lists by their layout key. AddObject does not touch these lists, so a
// new child joins them when they are next built.
void TrpCustomRegion::BuildObjectLists() {
    // The map orders the lists by key, and that is the order in which they are laid out.
    // LayoutLists looks for the statics in the first list.
    std::map<QString, std::vector<TrpComponent*>> lists;
    for (int i = 0; i < ObjectCount(); ++i) {
        TrpComponent* child = FObjects[size_t(i)];
        // Every child gets its ZOrder, including those that join no list.
        child->ZOrder = i;
        if (!dynamic_cast<TrpStretchable*>(child) && !dynamic_cast<TrpCustomComponent*>(child)) continue;
        const QString key = LayoutListKey(child);
        if (!key.isEmpty()) lists[key].push_back(child);
    }
    FObjectLists.clear();
    for (auto& [key, objects] : lists)
        FObjectLists.push_back(TObjectList{key, std::move(objects)});
}

void TrpCustomRegion::Reset() {
    TrpStretchable::Reset();
    for (TrpComponent* child : FObjects)
        child->Reset();
    PartialAdjustment = mmHeight();
    FResumeList = FResumePoint = 0;
    DrawList.clear();
    FMaxStretchable = nullptr;
    // Built anew each time, so that children added, reordered or changed in kind since the last
    // reset are in the right lists.
    BuildObjectLists();
}

void TrpCustomRegion::Init() {
    TrpStretchable::Init();
    // These values belong to one pass. The resume point and PartialAdjustment are left alone,
    // because they carry over from page to page.
    FResumeRecorded = false;
    FItemOverFlow = false;
    FAllComplete = true;
    FMaxStretchablePosition = 0;
}

void TrpCustomRegion::MarkForDrawing() {
    TrpStretchable::MarkForDrawing();
    // A child may have switched itself off, as a memo does for a repeated text, so each is
    // switched on again.
    for (TrpComponent* child : FObjects)
        child->DrawComponent = true;
}

void TrpCustomRegion::LayoutContent() {
    const bool keep = KeepTogetherTest();
    // Taken before any child is generated, since generating changes both the children and the
    // page.
    if (keep) TakeSnapshot();
    LayoutLists(FResumeList, FResumePoint);
    // The test made before the layout decides, so the snapshot is restored only if it was asked
    // for. A region put off earlier that now fits loses its KeptTogether mark in the other branch.
    if (keep && OverFlow)
        RestoreSnapshot();
    else if (KeptTogether && !OverFlow)
        KeptTogether = false;
}

void TrpCustomRegion::LayoutLists(int listIndex, int item) {
    FMaxStretchable = nullptr;
    FMaxStretchablePosition = 0;
    // Starts at the full height; LayoutList lowers it to the highest child that is not complete.
    FWorkingAdjustment = mmHeight();
    FResumeRecorded = FItemOverFlow = false;
    FAllComplete = true;
    DrawList.clear();
    // A continued region prints its statics again on every page.
    if (OverFlow && !PartialGeneration && listIndex != 0 && !FObjectLists.empty() &&
        FObjectLists.front().Key == StaticsListKey)
        LayoutList(0, 0);
    const bool section = InSectionState(*this);
    for (int l = std::max(listIndex, 0); l < ObjectListCount(); ++l) {
        // The resume item applies to the resumed list alone: going on at list 1, item 2 starts
        // list 1 at its third child and list 2 at its first.
        LayoutList(l, l == listIndex ? item : 0);
        ProcessReportMessages(*this);
        if (section) break;
        // When the stretchables took no space, the lists after them are not laid out in this pass.
        if (FObjectLists[size_t(l)].Key == StretchablesListKey && SpaceUsed() == 0) break;
    }
    // Set only now, because the test for repeating the statics above needs the value from the page
    // before.
    OverFlow = FItemOverFlow;
    // Partial means that children are left over and the first of them is not a stretching one.
    PartialGeneration = !(FAllComplete || FItemOverFlow);
    // With nothing drawn the adjustment is 0; in a partial pass with something drawn it is the
    // offset of the highest unfinished child.
    if (PartialGeneration && DrawList.empty())
        PartialAdjustment = 0;
    else if (!PartialGeneration)
        PartialAdjustment = mmHeight();
    else
        PartialAdjustment = FWorkingAdjustment;
    if (FAllComplete) FResumeList = FResumePoint = 0;
    // A partial region has to continue too, so it counts as overflowing. PartialGeneration must be
    // worked out first, from FItemOverFlow.
    if (PartialGeneration) OverFlow = true;
}

void TrpCustomRegion::LayoutList(int listIndex, int item) {
    const std::vector<TrpComponent*>& objects = FObjectLists[size_t(listIndex)].Objects;
    const bool stretching = IsStretchingNow() && ParentIsDynamic();
    const bool section = InSectionState(*this);
    int bottom = CurrentPosition;
    for (int c = std::max(item, 0); c < int(objects.size()); ++c) {
        TrpComponent* child = objects[size_t(c)];
        child->Generate();
        // Children that took no space are not drawn. The key is the ZOrder, so the drawing order
        // does not depend on the order of layout.
        if (child->SpaceUsed() > 0) DrawList.emplace(ZOrderKey(child->ZOrder), child);
        if (!child->GenerationComplete) {
            // The first unfinished child alone sets the resume point and whether this is an
            // overflow; later ones must not move it, or children would be skipped on the next
            // page.
            if (!FResumeRecorded) {
                FResumeRecorded = true;
                FResumeList = listIndex;
                FResumePoint = c;
                const TrpStretchable* stretchable = child->AsStretchable();
                FItemOverFlow = stretchable && stretchable->IsStretchingNow();
            }
            // With the region at mmTop 2000 and unfinished children at 9000 and 14000, the offsets
            // are 7000 and 12000, and 7000 stays.
            FWorkingAdjustment = std::min(FWorkingAdjustment, child->mmTop() - mmTop());
            FAllComplete = false;
        }
        TrpStretchable* stretchable = child->AsStretchable();
        // The first stretchable stands in until one that took space is found; from then on it is
        // the one reaching furthest down.
        if (stretchable && !FMaxStretchable) FMaxStretchable = stretchable;
        if (stretching && child->SpaceUsed() > 0) {
            const int printedBottom = child->PrintPosRect.top() + child->SpaceUsed();
            bottom = std::max(bottom, printedBottom);
            if (stretchable && printedBottom > FMaxStretchablePosition) {
                FMaxStretchable = stretchable;
                FMaxStretchablePosition = printedBottom;
            }
        }
        if (section && !child->GenerationComplete) {
            if (c + 1 < int(objects.size())) GenerationComplete = true;
            break;
        }
        ProcessReportMessages(*this);
    }
    // The region only grows. Printed at 10000 with a child ending at 14500, it moves
    // CurrentPosition to 14500 and uses 4500. If it is not stretching, bottom never moves and both
    // values stay.
    if (bottom > CurrentPosition) {
        CurrentPosition = bottom;
        SetSpaceUsed(bottom - PrintPosRect.top());
    }
}

// ---- Keep-together

void TrpCustomRegion::TakeSnapshot() {
    TrpCustomReport* report = GetReport();
    TrpCustomEngine* engine = report ? report->Engine() : nullptr;
    if (!engine) return;
    if (!FSavedPage) FSavedPage = std::make_unique<TrpPage>();
    // The whole page is copied, since the children add to it while they are generated.
    FSavedPage->Assign(engine->Page());
    // A manager for the children alone, kept apart from the report's own cache. It learns the
    // children that joined since (those that left were taken out as they left) without being
    // cleared: clearing would tell the children their records were discarded.
    if (!FCacheManager) FCacheManager = std::make_unique<TrpCacheManager>(nullptr);
    FCacheManager->BuildFromList(std::vector<TrpCacheable*>(FObjects.begin(), FObjects.end()));
    // The manager is used for this one snapshot, so page 0 is simply its fixed slot;
    // RestoreSnapshot reads the same one.
    FCacheManager->SavePage(0);
}

// Undoes a layout that did not fit: the children's state, the pipeline positions and the page go
// back to the snapshot. OverFlow is not touched and stays true, so the region still counts as
// unfinished. Without a snapshot nothing is changed.
void TrpCustomRegion::RestoreSnapshot() {
    TrpCustomReport* report = GetReport();
    TrpCustomEngine* engine = report ? report->Engine() : nullptr;
    if (!engine || !FCacheManager || !FSavedPage) return;
    FCacheManager->RestorePage(0);
    engine->RestorePipelinePositions();
    engine->Page().Assign(*FSavedPage);
    SetSpaceUsed(0);
    KeptTogether = true;
    for (TrpComponent* child : FObjects) {
        // Done after RestorePage, which may have brought back other values for these flags.
        child->DrawComponent = true;
        child->GenerationComplete = false;
    }
    DrawList.clear();
    // The whole region is to be laid out again, so it starts from its first list and child.
    FResumeList = FResumePoint = 0;
    PartialGeneration = false;
    PartialAdjustment = mmHeight();
}

// ---- The page cache

void TrpCustomRegion::SaveToCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    WriteStretchableRecord(record, true);
    record.PutInteger(FResumeList);
    record.PutInteger(PartialAdjustment);
    record.PutInteger(FResumePoint);
    WriteRecord(page, record.Data());
}

void TrpCustomRegion::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    if (!ReadRecord(page, record.Data())) return;
    ReadStretchableRecord(record, true);
    FResumeList = record.GetInteger();
    PartialAdjustment = record.GetInteger();
    FResumePoint = record.GetInteger();
}

// ---- TrpRegion

TrpRegion::TrpRegion(TrpOwner* owner) : TrpCustomRegion(owner) {
    DefaultPropName = QStringLiteral("Caption");
    DefaultPropEditType = TrpPropEditType(0);
}

// ---- designer menu

void TrpCustomRegion::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpStretchable::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"KeepTogether", 1130},
                                      {"ParentWidth", 371},
                                      {"ParentHeight", 370},
                                      {"StretchWithParent", 244},
                                      {"Transparent", 246}});
}

// ---- stored form

namespace {

void MmRegion(TrfClass& rtti) {
    using R = TrpCustomRegion;
    TrfTable<R> t(rtti);
    MmRead<R>(t, "ObjectCount", rtInteger, [](const R& r) { return TrpVariant(r.ObjectCount()); });
    MmObjectArray<R>(
        t, "Objects", "TrpComponent", [](const R& r) { return r.ObjectCount(); },
        [](const R& r, int i) -> TrpCommunicator* { return r.Objects(i); });
    MmObject<R>(t, "MaxStretchable", "TrpStretchable",
                [](const R& r) -> TrpCommunicator* { return r.MaxStretchable(); });
}

} // namespace

void RegisterRegionReflection() {
    // Regions: their children stand inside them.
    using Rg = TrpCustomRegion;
    // The parent class and the brush and pen classes are looked up by name, so they have to be
    // registered before this runs.
    auto region = MakeCommunicatorRTTI<Rg>(QStringLiteral("TrpCustomRegion"),
                                           RegisteredModelClass("TrpStretchable"), false);
    const TrfClass* brush = RegisteredModelClass("TBrush");
    const TrfClass* pen = RegisteredModelClass("TPen");
    TrfTable<Rg>(*region)
        .Owned<TCanvasBrush>(QStringLiteral("Brush"), brush,
                             [](Rg& r) { return const_cast<TCanvasBrush*>(&r.Brush()); })
        .Owned<TCanvasPen>(QStringLiteral("Pen"), pen,
                           [](Rg& r) { return const_cast<TCanvasPen*>(&r.Pen()); });
    region->StreamChildren = [](const TrpCommunicator& c) {
        const auto& r = static_cast<const Rg&>(c);
        std::vector<const TrpRelative*> children;
        // Written in list order, which is also the order from back to front.
        for (int i = 0; i < r.ObjectCount(); ++i)
            children.push_back(r.Objects(i));
        return children;
    };
    // Takes over a child read from the stored form. Until the release at the end the unique_ptr
    // owns it, so each error below deletes the child instead of leaving it half attached.
    region->AdoptChild = [](TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
        auto* component = dynamic_cast<TrpComponent*>(child.get());
        if (!component) throw EConvertError(QStringLiteral("a region holds components only"));
        auto& r = static_cast<Rg&>(c);
        if (!r.Band()) throw EConvertError(QStringLiteral("a region outside a band"));
        // The band comes before the region, so that the child is already in the band when it
        // joins.
        component->SetBand(r.Band());
        component->SetRegion(&r);
        // Checked afterwards, because SetRegion reports no result.
        if (component->Region() != &r) throw EConvertError(QStringLiteral("the region refused it"));
        // The region holds the child now and deletes it in its destructor.
        child.release();
    };
    const TrfClass* regionClass = MrRegisterComponentClass(std::move(region), MmRegion);
    MrRegisterComponentClass(MakeCommunicatorRTTI<TrpRegion>(QStringLiteral("TrpRegion"), regionClass, true));
}
