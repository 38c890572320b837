/*
 * Lays out and caches components that print whole on one page. Generate runs the print event, then
 * places the component from a snapshot of its region's or band's layout, and either completes or
 * leaves OutOfSpace set for the band engine. The shift and stretch arithmetic stands in free
 * functions that work from that snapshot. The draw mark is what goes to the page cache and comes
 * back from it, and the registration at the end also accepts two older property names.
 */
#include "CustomComponent.h"

#include "ModelTables.h"
#include "Region.h"

// A region takes precedence over the band. The zero layout has no growth and is not dynamic, so a
// component placed against it does not run out of space.
TrpParentLayout GetParentLayout(const TrpComponent& component) {
    if (const TrpCustomRegion* region = component.Region()) return region->ChildLayout();
    TrpParentLayout layout;
    const TrpCustomBand* band = component.Band() ? component.Band()->AsCustomBand() : nullptr;
    if (!band) return layout;
    layout.Area = band->PrintPosRect();
    layout.CurrentPosition = band->CurrentPosition();
    layout.PageBottom = band->PageBottom();
    layout.PartialGeneration = band->PartialGeneration();
    layout.PartialAdjustment = band->PartialAdjustment();
    layout.OverFlow = band->OverFlow();
    layout.SpaceUsed = band->SpaceUsed();
    layout.DesignHeight = band->mmHeight();
    layout.Dynamic = band->PrintHeight() == phDynamic;
    layout.MaxStretchable = band->MaxStretchable();
    return layout;
}

// With a reference printed at 1000 that used 800, designed at top 500 with height 300, a component
// designed at 900 goes to 1000 + 800 + (900 - 800) = 1900, and base is ignored. Without a
// reference, base 2000 in a band designed 1000 high that used 1500 gives 2500.
int ShiftedTop(const TrpComponent& component, const TrpParentLayout& parent, int base) {
    if (!parent.HasGrowth()) return base;
    if (const TrpStretchable* reference = parent.MaxStretchable)
        return reference->PrintPosRect.top() + reference->SpaceUsed() +
               (component.mmTop() - (reference->mmTop() + reference->mmHeight()));
    return base + parent.Growth();
}

// With position 5000, page bottom 4800, top 1000 and height 300, the height grows to 4000 and is
// cut to 3800. A top at or below the page bottom is not cut.
int StretchedHeight(int currentPosition, int pageBottom, int top, int height) {
    if (top < currentPosition) height = currentPosition - top;
    if (top < pageBottom && pageBottom < qint64(top) + height) height = pageBottom - top;
    return height;
}

TrpCustomComponent::TrpCustomComponent(TrpOwner* owner) : TrpComponent(owner) {
    CacheRecordSize = 1;
}

TrpCustomComponent::~TrpCustomComponent() = default;

void TrpCustomComponent::Generate() {
    if (ReprintOnOverFlow() && GetParentLayout(*this).OverFlow) MarkForDrawing();
    // Taken before the event, so that a component hidden until its handler shows it is drawn,
    // while one already visible but unmarked stays undrawn.
    const bool wasShown = Visible() || DrawComponent;
    DoOnPrint();
    if (!wasShown && Visible()) DrawComponent = true;
    if (DrawComponent && Visible()) {
        CalcPrintPosition();
        // Returning here leaves GenerationComplete unset. OutOfSpace is expected to be false on
        // entry, since CalcPrintPosition sets it but does not clear it.
        if (OutOfSpace) return;
    }
    GenerationComplete = true;
}

void TrpCustomComponent::CalcPrintPosition() {
    const TrpParentLayout parent = GetParentLayout(*this);
    const int x = parent.Area.left() + mmLeft();
    int height = mmHeight();
    int y = parent.Area.top() + mmTop();
    if (parent.PartialGeneration) y -= parent.PartialAdjustment;
    // The shift comes before the stretch because the stretched height is measured from the final
    // top.
    if (ShiftWithParent()) y = ShiftedTop(*this, parent, y);
    if (StretchWithParent()) height = StretchedHeight(parent.CurrentPosition, parent.PageBottom, y, height);
    // One thousandth of excess is tolerated: with page bottom 10000 and top 9000, height 1001 fits
    // and 1002 does not.
    if (parent.Dynamic && qint64(y) + height > qint64(parent.PageBottom) + 1) {
        OutOfSpace = true;
        return;
    }
    // Built from two corners, right() and bottom() are exactly x + width and y + height; QRect's
    // size constructor would make them one less.
    PrintPosRect = QRect(QPoint(x, y), QPoint(x + mmWidth(), y + height));
    SetSpaceUsed(height);
    DecideDraw();
    // DecideDraw may change SpaceUsed, so the bottom is set again from it.
    PrintPosRect.setBottom(y + SpaceUsed());
}

void TrpCustomComponent::SaveToCache(int page) {
    // The record is the draw mark alone (a longer record is padded with zeros as it is
    // written): it is written from here, no record made for it. A keep-together group saves
    // every component at each of its breaks.
    const char record[TrpCacheRecord::BooleanSize] = {DrawComponent ? char(1) : char(0)};
    // The array refers to the stack buffer without copying it, so it must not be kept beyond this
    // call.
    WriteRecord(page, QByteArray::fromRawData(record, sizeof record));
}

void TrpCustomComponent::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    // A failed read leaves DrawComponent as it was.
    if (!ReadRecord(page, record.Data())) return;
    DrawComponent = record.GetBoolean();
}

// ---- stored form

void RegisterCustomComponentReflection() {
    // The base class is looked up by name, so TrpComponent must be registered first.
    auto custom = MakeCommunicatorRTTI<TrpCustomComponent>(QStringLiteral("TrpCustomComponent"),
                                                           RegisteredModelClass("TrpComponent"), false);
    {
        // The table works on *custom, so its scope ends before ownership is moved away below.
        TrfTable<TrpCustomComponent> t(*custom);
        // Older definitions: the band's shift and stretch.
        t.Custom(QStringLiteral("ShiftWithBand"), nullptr, [](TrpCustomComponent& c, const TStreamValue& v) {
            if (v.Type != TValueType::True && v.Type != TValueType::False)
                throw EConvertError(QStringLiteral("a Boolean expected"));
            c.SetShiftWithParent(v.Type == TValueType::True);
        });
        t.Custom(QStringLiteral("StretchWithBand"), nullptr,
                 [](TrpCustomComponent& c, const TStreamValue& v) {
                     if (v.Type != TValueType::True && v.Type != TValueType::False)
                         throw EConvertError(QStringLiteral("a Boolean expected"));
                     c.SetStretchWithParent(v.Type == TValueType::True);
                 });
    }
    MrRegisterComponentClass(std::move(custom));
}
