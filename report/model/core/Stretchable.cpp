/*
 * Lays out and prints a component whose height may grow with its content and after which other
 * components, its shifters, can be placed. Generate works out the position, lets LayoutContent
 * fill the space and, once its own content is complete, generates the shifters below it;
 * DrawToPage then draws what was gathered. What does not fit is carried to a later page by
 * OverFlow, PartialGeneration, ShiftersStarted and FirstIncompleteShifter, which the page cache
 * also stores. The setters keep stretching, shifting after a component, shifting or stretching
 * with the parent and reprinting from contradicting each other. Positions are held in thousandths
 * of a millimetre.
 */
#include "Stretchable.h"

#include "ComponentUtils.h"
#include "CustomComponent.h"
#include "CustomEngine.h"
#include "CustomReport.h"
#include "EngineTexts.h"
#include "ModelTables.h"
#include "Region.h"
#include "ReportErrors.h"

#include <algorithm>
#include <cmath>

TrpStretchable::TrpStretchable(TrpOwner* owner) : TrpComponent(owner) {
    // Holds what SaveToCache writes: four booleans and one integer. A record with more in it needs
    // a larger size.
    CacheRecordSize = 8;
    SetAutoSize(false);
    SetWordWrap(false);
    // 185 x 89 pixels of the screen.
    TrpPrintable::SetBounds(mmLeft(), mmTop(), UnitsToMMThousandths(utScreenPixels, 0, nullptr, 185),
                            UnitsToMMThousandths(utScreenPixels, 1, nullptr, 89));
}

TrpStretchable::~TrpStretchable() {
    if (FShiftRelativeTo) FShiftRelativeTo->RemoveShifter(this);
    // Runs over a copy, so a change to FShifters during the loop cannot upset it. Each shifter
    // loses its pointer to this object before the memory goes.
    for (TrpStretchable* shifter : std::vector<TrpStretchable*>(FShifters)) {
        shifter->FShiftRelativeTo = nullptr;
        RemoveNotifyTarget(shifter);
    }
}

// ---- Settings

namespace {

// While reading, the number is taken as already stored in thousandths of a millimetre: it is held
// within the int range and cut towards zero, so 3.9 gives 3 and 3000000000 gives 2147483647.
// Otherwise it is converted from the component's units in the vertical direction.
int FromUnitsOrRaw(const TrpComponent& component, double value) {
    if (component.IsReading()) return int(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
    return UnitsToMMThousandths(component.Units(), 1, component.GetPrinter(), value);
}

} // namespace

float TrpStretchable::BottomOffset() const {
    return MMThousandthsToUnits(FmmBottomOffset, Units(), 1, GetPrinter());
}

float TrpStretchable::OverFlowOffset() const {
    return MMThousandthsToUnits(FmmOverFlowOffset, Units(), 1, GetPrinter());
}

float TrpStretchable::StopPosition() const {
    return MMThousandthsToUnits(FmmStopPosition, Units(), 1, GetPrinter());
}

void TrpStretchable::SetBottomOffset(double value) {
    SetmmBottomOffset(FromUnitsOrRaw(*this, value));
}

void TrpStretchable::SetOverFlowOffset(double value) {
    SetmmOverFlowOffset(FromUnitsOrRaw(*this, value));
}

void TrpStretchable::SetStopPosition(double value) {
    SetmmStopPosition(FromUnitsOrRaw(*this, value));
}

void TrpStretchable::SetmmBottomOffset(int value) {
    FmmBottomOffset = value;
    Changed();
    NotifyBandOfChange();
}

void TrpStretchable::SetmmOverFlowOffset(int value) {
    FmmOverFlowOffset = value;
    Changed();
    NotifyBandOfChange();
}

void TrpStretchable::SetmmStopPosition(int value) {
    FmmStopPosition = value;
    Changed();
    NotifyBandOfChange();
}

void TrpStretchable::SetKeepTogether(bool value) {
    FKeepTogether = value;
    NotifyBandOfChange();
    Changed();
}

void TrpStretchable::SetStretch(bool value) {
    // A component others shift relative to keeps stretching.
    if (!value && !FShifters.empty() && !IsReading()) return;
    // While reading, only the flag is stored; the other settings and the band stay as they are.
    FStretch = value;
    if (IsReading()) return;
    if (value) {
        // The base setters are called directly, which clears the competing flags without passing
        // through this class's overrides. A region that does not stretch yet, or else a static
        // band, is then made able to grow, since FStretch alone has no effect in a parent that is
        // not dynamic.
        TrpComponent::SetReprintOnOverFlow(false);
        TrpComponent::SetShiftWithParent(false);
        TrpComponent::SetStretchWithParent(false);
        if (Region() && !Region()->Stretch())
            Region()->SetStretch(true);
        else if (Band() && Band()->PrintHeight() == phStatic)
            Band()->SetPrintHeight(phDynamic);
    }
    NotifyBandOfChange();
    Changed();
}

void TrpStretchable::SetReprintOnOverFlow(bool value) {
    TrpComponent::SetReprintOnOverFlow(value);
    if (value && !IsReading()) {
        SetShiftRelativeTo(nullptr);
        SetStretch(false);
    }
}

void TrpStretchable::SetShiftWithParent(bool value) {
    TrpComponent::SetShiftWithParent(value);
    if (value && !IsReading()) {
        SetShiftRelativeTo(nullptr);
        SetStretch(false);
    }
}

void TrpStretchable::SetStretchWithParent(bool value) {
    TrpComponent::SetStretchWithParent(value);
    if (value && !IsReading()) {
        SetShiftRelativeTo(nullptr);
        SetStretch(false);
    }
}

// ---- Shifting

TrpStretchable* TrpStretchable::ShiftRelativeTo() {
    // The link holds only while both components are in the same band. It is checked when asked
    // for, so a target that has left the band is dropped here rather than at the moment it leaves.
    if (FShiftRelativeTo && (!Band() || Band()->IndexOfObject(FShiftRelativeTo) < 0)) {
        FShiftRelativeTo->RemoveShifter(this);
        FShiftRelativeTo = nullptr;
    }
    return FShiftRelativeTo;
}

void TrpStretchable::SetShiftRelativeTo(TrpStretchable* target) {
    if (target == FShiftRelativeTo) return;
    // Refused before anything changes, so the old link survives the exception.
    if (!IsAcceptableShiftTarget(this, target)) throw EInvalidPropertyError(GetEngineMessage(342));
    if (FShiftRelativeTo) FShiftRelativeTo->RemoveShifter(this);
    FShiftRelativeTo = target;
    Changed();
    NotifyBandOfChange();
    // Clearing the link leaves the flags alone: SetReprintOnOverFlow, SetShiftWithParent and
    // SetStretchWithParent pass null right after switching on their own flag.
    if (!target) return;
    target->AddShifter(this);
    TrpComponent::SetReprintOnOverFlow(false);
    TrpComponent::SetShiftWithParent(false);
    TrpComponent::SetStretchWithParent(false);
}

// Null and duplicates are ignored. The target is made to stretch, and the shifter is registered
// for notices so that Notify can clear its link when the target is freed.
void TrpStretchable::AddShifter(TrpStretchable* shifter) {
    if (!shifter || std::find(FShifters.begin(), FShifters.end(), shifter) != FShifters.end()) return;
    FShifters.push_back(shifter);
    if (!FStretch) SetStretch(true);
    AddNotifyTarget(shifter);
}

void TrpStretchable::RemoveShifter(TrpStretchable* shifter) {
    if (!EraseFromList(FShifters, shifter)) return;
    RemoveNotifyTarget(shifter);
}

// A change of region ends the shift link. A region that shifts after this component loses that
// link as well when the component moves into it, or it would be placed after its own content.
void TrpStretchable::SetRegion(TrpCustomRegion* region) {
    TrpComponent::SetRegion(region);
    SetShiftRelativeTo(nullptr);
    if (region && region->ShiftTarget() == this) region->SetShiftRelativeTo(nullptr);
}

void TrpStretchable::Notify(TrpCommunicator* sender, int operation) {
    if (operation == opFreeing && sender) {
        if (sender == FShiftRelativeTo) FShiftRelativeTo = nullptr;
        // During destruction the destructor itself works through the list.
        if (!IsDestroying())
            std::erase_if(FShifters, [sender](TrpStretchable* shifter) { return shifter == sender; });
    }
    TrpComponent::Notify(sender, operation);
}

void TrpStretchable::SetUserName(const QString& name) {
    const QString before = UserName();
    const QString caption = Caption();
    TrpComponent::SetUserName(name);
    if (UserName() == before) return;
    // The caption follows the name while it is empty or equal to the old name: renaming Memo1 to
    // Notes turns the caption Memo1 into Notes but leaves Remarks as it is. While reading, this
    // happens only when pasting.
    const bool follow = (!IsReading() || (DesignState() & dsPasting)) && (caption.isEmpty() || caption == before);
    if (follow) SetCaption(UserName());
}

// ---- Layout

bool TrpStretchable::ParentIsDynamic() const {
    return GetParentLayout(*this).Dynamic;
}

// A stop position makes the component fill the space down to it, even with Stretch off or in a
// static parent.
bool TrpStretchable::IsStretchingNow() const {
    return (ParentIsDynamic() && FStretch) || StopPosition() != 0;
}

// Tells whether something already takes up space ahead of the component, so that a new page would
// offer more room. A shifter adds up the space used along its chain of targets, in 64 bits against
// overflow; others look at the started page or the parent. Once KeptTogether is set the answer is
// false, which stops repeated moves.
bool TrpStretchable::KeepTogetherTest() {
    if (!FKeepTogether || KeptTogether) return false;
    if (TrpStretchable* target = ShiftRelativeTo()) {
        qint64 used = 0;
        // The chain is acyclic: the setter refuses closing links.
        for (TrpStretchable* link = target; link; link = link->ShiftRelativeTo()) used += link->SpaceUsed();
        return used != 0;
    }
    TrpCustomReport* report = GetMainReport();
    if (report && report->Engine() && report->Engine()->GetPageStarted()) return true;
    return GetParentLayout(*this).SpaceUsed > 0;
}

// Sets Top, CurrentPosition and PageBottom. A shifter starts from its target's CurrentPosition,
// others from the parent's area plus mmTop. A partial generation comes first, then an overflow
// without a stop position, then shifting with the parent. In a partial generation with base 20000
// and adjustment 12000 the top is 8000.
TrpStretchable::TPlacement TrpStretchable::CalcTop() {
    const TrpParentLayout parent = GetParentLayout(*this);
    TrpStretchable* target = ShiftRelativeTo();
    TPlacement placement;
    int base = 0;
    int parentPageBottom = parent.PageBottom;
    bool partial = false;
    int adjustment = 0;
    if (target) {
        base = target->CurrentPosition;
        placement.ParentCurrentPosition = target->CurrentPosition;
    } else {
        base = parent.Area.top() + mmTop();
        placement.ParentCurrentPosition = parent.CurrentPosition;
        partial = parent.PartialGeneration;
        adjustment = parent.PartialAdjustment;
    }
    int top = base;
    if (partial)
        top = base - adjustment;
    else if (OverFlow && FmmStopPosition == 0)
        top = placement.ParentCurrentPosition + (target ? 0 : FmmOverFlowOffset);
    else if (ShiftWithParent() && !target)
        top = ShiftedTop(*this, parent, base);
    placement.Top = top;
    CurrentPosition = top;
    // The nearer of stop position and parent's bottom counts, less the bottom offset: parent
    // 250000, stop 200000 and offset 5000 give 195000.
    PageBottom = FmmStopPosition != 0 && FmmStopPosition < parentPageBottom ? FmmStopPosition : parentPageBottom;
    PageBottom -= FmmBottomOffset;
    return placement;
}

// A stretching component counts as 0 high here, because its height is known only after
// LayoutContent.
int TrpStretchable::CalcHeight(const TPlacement& placement) const {
    if (!DrawComponent || !Visible()) return 0;
    const int height = IsStretchingNow() ? 0 : mmHeight();
    if (!StretchWithParent()) return height;
    return StretchedHeight(placement.ParentCurrentPosition, PageBottom, placement.Top, height);
}

void TrpStretchable::CalcPrintPosRect() {
    const TPlacement placement = CalcTop();
    const bool drawing = DrawComponent && Visible();
    const int left = GetParentLayout(*this).Area.left() + (drawing ? mmLeft() : 0);
    const int top = placement.Top;
    const int height = CalcHeight(placement);
    const bool stretching = IsStretchingNow();
    PrintPosRect = QRect(QPoint(left, top), QPoint(left + mmWidth(), stretching ? PageBottom : top + height));
    // One thousandth of tolerance is allowed: with PageBottom 195000 and height 5000, a top of
    // 190001 fits and 190002 does not. For a stretching component with height 0, only the top is
    // tested.
    if (drawing && qint64(top) + height > qint64(PageBottom) + 1) {
        OutOfSpace = true;
        return;
    }
    if (drawing) {
        // A fixed component books its height before the layout; a stretching one starts with the
        // rectangle down to PageBottom, which is cut to the space used afterwards.
        if (!stretching) SetSpaceUsed(height);
        LayoutContent();
    }
    PrintPosRect.setBottom(top + SpaceUsed());
    // Added after the rectangle is closed, so the offset is blank space below the component that
    // still pushes the shifters down.
    if (drawing && SpaceUsed() > 0) SetSpaceUsed(SpaceUsed() + FmmBottomOffset);
}

void TrpStretchable::Generate() {
    if (ReprintOnOverFlow() && GetParentLayout(*this).OverFlow) MarkForDrawing();
    DoOnPrint();
    CalcPrintPosRect();
    if (OutOfSpace) return;
    // Shifters wait until the component's own content ends without overflow. ShiftersStarted makes
    // sure they are released for drawing just once, though their generation may take several
    // pages.
    if (DrawComponent && !OverFlow && !ShiftersStarted) {
        ShiftersStarted = true;
        for (TrpStretchable* shifter : FShifters) shifter->DrawComponent = true;
    }
    if (ShiftersStarted) GenerateShifters(FirstIncompleteShifter);
    // Tested last, because GenerateShifters replaces both flags with the shifters' outcome.
    if (!OverFlow && !PartialGeneration) GenerationComplete = true;
}

// Every shifter starts at the same CurrentPosition, which moves only after the loop. With top
// 10000 and 5000 used they start at 15000; one that uses 8000 makes the lowest point 23000 and
// this component's SpaceUsed 13000.
void TrpStretchable::GenerateShifters(int from) {
    CurrentPosition = PrintPosRect.top() + SpaceUsed();
    PageBottom += FmmBottomOffset;
    int lowest = CurrentPosition;
    for (int index = std::max(from, 0); index < int(FShifters.size()); ++index) {
        TrpStretchable* shifter = FShifters[size_t(index)];
        shifter->Generate();
        if (shifter->SpaceUsed() > 0) DrawList.emplace(ZOrderKey(shifter->ZOrder), shifter);
        if (!shifter->GenerationComplete) {
            // The first incomplete shifter decides where the next page resumes and whether the
            // rest counts as overflow (it stretches) or as partial generation (it does not).
            if (!IncompleteFound) {
                IncompleteFound = true;
                FirstIncompleteShifter = index;
                ShifterOverFlow = shifter->IsStretchingNow();
            }
            PartialAdjustment = std::min(PartialAdjustment, shifter->mmTop());
            AllShiftersComplete = false;
        }
        lowest = std::max(lowest, shifter->PrintPosRect.top() + shifter->SpaceUsed());
        ProcessReportMessages(*this);
    }
    if (lowest > CurrentPosition) {
        CurrentPosition = lowest;
        SetSpaceUsed(lowest - PrintPosRect.top());
    }
    OverFlow = ShifterOverFlow;
    PartialGeneration = !(AllShiftersComplete || ShifterOverFlow);
}

// The component is drawn first, so its shifters lie over it, in the order of their keys.
void TrpStretchable::DrawToPage(TrpPage& page) {
    TrpComponent::DrawToPage(page);
    for (const auto& [key, component] : DrawList) {
        component->DrawToPage(page);
        ProcessReportMessages(*this);
    }
}

// Clears what is carried from page to page. Init clears only the results of a single pass and must
// leave these fields alone, or unfinished shifters would start over.
void TrpStretchable::Reset() {
    TrpComponent::Reset();
    ShiftersStarted = false;
    KeptTogether = false;
    FirstIncompleteShifter = 0;
    PartialAdjustment = 0;
    PartialGeneration = false;
}

void TrpStretchable::Init() {
    TrpComponent::Init();
    AllShiftersComplete = true;
    CurrentPosition = 0;
    IncompleteFound = false;
    ShifterOverFlow = false;
    PageBottom = 0;
    DrawList.clear();
}

void TrpStretchable::UpdateDrawState() {
    TrpComponent::UpdateDrawState();
    // Once the shifters have started, the component's own content is done and must not be drawn
    // again. This comes before the next line, which may clear ShiftersStarted.
    if (ShiftersStarted) DrawComponent = false;
    if (ShiftersStarted && !OverFlow && !PartialGeneration) ShiftersStarted = false;
    if (AllShiftersComplete) FirstIncompleteShifter = 0;
}

// ---- Page cache

void TrpStretchable::WriteStretchableRecord(TrpCacheRecord& record, bool keptTogether) const {
    // ReadStretchableRecord must read in exactly this order, with KeptTogether, when asked for, in
    // third place.
    record.PutBoolean(DrawComponent);
    record.PutBoolean(ShiftersStarted);
    if (keptTogether) record.PutBoolean(KeptTogether);
    record.PutInteger(FirstIncompleteShifter);
    record.PutBoolean(OverFlow);
    record.PutBoolean(PartialGeneration);
}

void TrpStretchable::ReadStretchableRecord(TrpCacheRecord& record, bool keptTogether) {
    DrawComponent = record.GetBoolean();
    ShiftersStarted = record.GetBoolean();
    if (keptTogether) KeptTogether = record.GetBoolean();
    FirstIncompleteShifter = record.GetInteger();
    OverFlow = record.GetBoolean();
    PartialGeneration = record.GetBoolean();
}

void TrpStretchable::SaveToCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    WriteStretchableRecord(record, false);
    WriteRecord(page, record.Data());
}

void TrpStretchable::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    // Without a record for the page the current state stays.
    if (!ReadRecord(page, record.Data())) return;
    ReadStretchableRecord(record, false);
}

// ---- designer menu

void TrpStretchable::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpComponent::CreatePopupMenu(menu);
    menu.AddItems(
        PopupSettingItems,
        {{"ReprintOnOverFlow", 238}, {"ShiftWithParent", 240}, {"ShiftRelativeTo", 336}, {"Stretch", 243}});
}

void TrpStretchable::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpComponent::UpdatePopupMenu(menu);
    // Shifting after another component and stretching rule out the other two.
    const bool free = !ShiftRelativeTo() && !Stretch();
    menu.SetEnabled(QStringLiteral("ReprintOnOverFlow"), free);
    menu.SetEnabled(QStringLiteral("ShiftWithParent"), free);
    menu.DisableItems({"ShiftRelativeTo"});
}

// ---- stored form

namespace {

// Layout state offered by name through getters alone.
void MmStretchable(TrfClass& rtti) {
    using S = TrpStretchable;
    TrfTable<S> t(rtti);
    MmRead<S>(t, "CurrentPosition", rtInteger, [](const S& s) { return TrpVariant(s.CurrentPosition); });
    MmRead<S>(t, "PageBottom", rtInteger, [](const S& s) { return TrpVariant(s.PageBottom); });
    MmRead<S>(t, "PartialAdjustment", rtInteger, [](const S& s) { return TrpVariant(s.PartialAdjustment); });
    MmRead<S>(t, "ShifterCount", rtInteger, [](const S& s) { return TrpVariant(s.ShifterCount()); });
    MmRead<S>(t, "KeptTogether", rtBoolean, [](const S& s) { return TrpVariant(s.KeptTogether); });
    MmRead<S>(t, "PartialGeneration", rtBoolean, [](const S& s) { return TrpVariant(s.PartialGeneration); });
}

} // namespace

void RegisterStretchableReflection() {
    using St = TrpStretchable;
    auto stretchable = MakeCommunicatorRTTI<St>(QStringLiteral("TrpStretchable"),
                                                RegisteredModelClass("TrpComponent"), false);
    {
        TrfTable<St> t(*stretchable);
        MrProp(t, "KeepTogether", &St::KeepTogether, &St::SetKeepTogether, TrpVariant(false));
        MrProp(t, "Stretch", &St::Stretch, &St::SetStretch);
        // Reads through ShiftTarget, as ShiftRelativeTo is not const and may drop the link.
        MrReference<St, St>(
            *stretchable, "ShiftRelativeTo", "TrpStretchable",
            [](const St& s) -> TrpCommunicator* { return s.ShiftTarget(); },
            [](St& s, St* target) { s.SetShiftRelativeTo(target); });
        // The mm names and the unit names below reach the same three fields; the unit forms
        // convert on the way.
        MrMM<St>(*stretchable, "mmBottomOffset", &St::mmBottomOffset, &St::SetmmBottomOffset);
        MrMM<St>(*stretchable, "mmOverFlowOffset", &St::mmOverFlowOffset, &St::SetmmOverFlowOffset);
        MrMM<St>(*stretchable, "mmStopPosition", &St::mmStopPosition, &St::SetmmStopPosition);
        MrUnits(t, "BottomOffset", &St::BottomOffset, &St::SetBottomOffset);
        MrUnits(t, "OverFlowOffset", &St::OverFlowOffset, &St::SetOverFlowOffset);
        MrUnits(t, "StopPosition", &St::StopPosition, &St::SetStopPosition);
    }
    MrRegisterComponentClass(std::move(stretchable), MmStretchable);
}
