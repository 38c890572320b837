/*
 * Ties a report component to the band that holds it and, optionally, to a region on that band.
 * SetBand and SetRegion carry the moves: each detaches from the old holder before attaching to the
 * new one, then refits a component stretched to its parent and asks for a report reset. Report,
 * printer and designer are all reached through the band, so without one their getters give null
 * and a reset does nothing. Values from the position dialog go through the mm setters, which limit
 * them and ignore a dimension tied to the parent. The closing part registers these accessors for
 * use by name.
 */
#include "Component.h"

#include "CustomReport.h"
#include "Group.h"
#include "ModelTables.h"
#include "Region.h"
#include "ReportForms.h"

#include <algorithm>

TrpComponent::TrpComponent(TrpOwner* owner) : TrpPrintable(owner) {}

// The designer is told first, since the message travels through FBand, which SetBand(nullptr)
// clears at the end. FRegion is emptied before the region drops the component, so SetBand finds no
// region and does not go through SetRegion.
TrpComponent::~TrpComponent() {
    SendStraightToDesigner(dmComponentDestroying);
    if (TrpCustomRegion* region = FRegion) {
        FRegion = nullptr;
        region->RemoveObject(this, true);
    }
    SetBand(nullptr);
}

// ---- Band

void TrpComponent::SetBand(TrpBand* band) {
    if (FBand == band) return;
    // Taken to another band than its region's, the component leaves the region.
    if (FRegion && band != FRegion->Band()) SetRegion(nullptr);
    // FBand is cleared before the old band is called, so a SetBand(nullptr) coming back from
    // RemoveObject would end at the equality test instead of removing twice.
    if (FBand) {
        TrpBand* old = FBand;
        FBand = nullptr;
        old->RemoveObject(this);
    }
    // FBand must be set before the steps below: CreateDesignControl finds the report and its popup
    // menu through it, and FitToParent measures it.
    FBand = band;
    if (!band) {
        DestroyDesignControl();
    } else {
        if (band->DesignState() & dsDesigning) CreateDesignControl();
        SetUnits(band->Units());
        band->AddObject(this);
        FitToParent();
        if (band->DesignState() & dsDisplayData)
            AddDesignState(dsDisplayData);
        else
            RemoveDesignState(dsDisplayData);
        // Band type and group number are copies taken on joining. They are not cleared when the
        // component leaves for no band, and a band without a group gives -1.
        FBandType = band->BandType();
        TrpGroup* group = band->Group();
        FGroupNo = group ? group->IndexOfGroup() : -1;
    }
    Changed();
    InvalidateDesignControl();
    ResetReport();
}

int TrpComponent::IndexInBand() const {
    return FBand ? FBand->IndexOfObject(this) : -1;
}

// Walks the band's objects after this one and returns the first with the same region, where two
// null regions also match. With A (no region), B (in region R) and C (no region), A's next sibling
// is C and B has none.
TrpComponent* TrpComponent::GetNextSibling() const {
    const int index = IndexInBand();
    if (index < 0) return nullptr;
    for (int next = index + 1; next < FBand->ObjectCount(); ++next)
        if (FBand->Objects(next)->Region() == FRegion) return FBand->Objects(next);
    return nullptr;
}

TrpCustomReport* TrpComponent::GetReport() const {
    return FBand ? FBand->Report() : nullptr;
}

TrpCustomReport* TrpComponent::GetMainReport() const {
    TrpCustomReport* report = GetReport();
    return report ? report->MainReport() : nullptr;
}

// A component without a band answers true.
bool TrpComponent::IsNextUncachedPage() const {
    return !FBand || FBand->IsNextUncachedPage();
}

// The region comes before the band; with neither, the component's own bounds are returned, so
// fitting to them changes nothing. The corners are exact edges: left 1000 and width 5000 give
// right 6000. Take sizes as right minus left, because QRect::width() would add one and give 5001.
QRect TrpComponent::GetParentBounds() const {
    if (const TrpCustomRegion* region = FRegion)
        return QRect(QPoint(region->mmLeft(), region->mmTop()),
                     QPoint(region->mmLeft() + region->mmWidth(), region->mmTop() + region->mmHeight()));
    if (FBand) return QRect(QPoint(0, 0), QPoint(FBand->GetWidth(), FBand->mmHeight()));
    return QRect(QPoint(mmLeft(), mmTop()), QPoint(mmLeft() + mmWidth(), mmTop() + mmHeight()));
}

// A tied width fixes left as well, and a tied height fixes top. The base SetBounds is called
// directly, so the limits of this class's own SetBounds do not apply here. While reading, nothing
// is fitted.
void TrpComponent::FitToParent() {
    if (IsReading() || (!ParentWidth() && !ParentHeight())) return;
    const QRect parent = GetParentBounds();
    const int parentWidth = parent.right() - parent.left();
    const int parentHeight = parent.bottom() - parent.top();
    if (ParentWidth() && ParentHeight())
        TrpPrintable::SetBounds(parent.left(), parent.top(), parentWidth, parentHeight);
    else if (ParentWidth())
        TrpPrintable::SetBounds(parent.left(), mmTop(), parentWidth, mmHeight());
    else
        TrpPrintable::SetBounds(mmLeft(), parent.top(), mmWidth(), parentHeight);
}

void TrpComponent::BringToFront() {
    if (FRegion)
        FRegion->BringObjectToFront(this);
    else if (FBand)
        FBand->BringObjectToFront(this);
}

void TrpComponent::SendToBack() {
    if (FRegion)
        FRegion->SendObjectToBack(this);
    else if (FBand)
        FBand->SendObjectToBack(this);
    Changed();
}

// ---- Region

void TrpComponent::SetRegion(TrpCustomRegion* region) {
    if (region == FRegion) return;
    if (TrpCustomRegion* old = FRegion) {
        FRegion = nullptr;
        old->RemoveObject(this);
    }
    FRegion = region;
    if (region) region->AddObject(this);
    if (ParentWidth() || ParentHeight()) FitToParent();
    Changed();
    InvalidateDesignControl();
    ResetReport();
}

// ---- Data

void TrpComponent::SetParentDataPipeline(bool value) {
    FParentDataPipeline = value;
    if (!FBand || !value) return;
    TrpDataPipeline* bandPipeline = FBand->BandDataPipeline();
    if (DataPipeline() != bandPipeline) TrpPrintable::SetDataPipeline(bandPipeline);
}

void TrpComponent::SetDataPipeline(TrpDataPipeline* pipeline) {
    TrpPrintable::SetDataPipeline(pipeline);
    // While a component is read or a template loaded, the flag is left as it is, so a pipeline
    // assigned then cannot switch it off. Otherwise choosing a pipeline other than the band's ends
    // the following of the band.
    if (IsReading() || (DesignState() & dsLoadingTemplate) || !FBand || !FParentDataPipeline) return;
    if (pipeline != FBand->BandDataPipeline()) FParentDataPipeline = false;
}

// Registration with the group and acceptance of evAfterGroupBreak go together. Moving from one
// group to another switches the event off and then on, so the order of the two blocks matters:
// reversed, the event would end up off.
void TrpComponent::SetResetGroup(TrpGroup* group) {
    if (group == FResetGroup) return;
    if (FResetGroup) {
        FResetGroup->RemoveEventNotify(this);
        AcceptEvent(evAfterGroupBreak, false);
    }
    FResetGroup = group;
    if (group) {
        group->AddEventNotify(this);
        AcceptEvent(evAfterGroupBreak, true);
    }
    Changed();
    ResetReport();
}

// ---- Design

void TrpComponent::ShowPositionDialog() {
    std::unique_ptr<TrpCustomPositionDialog> dialog =
        CreateReportForm<TrpCustomPositionDialog>(TrpFormKind::PositionDialog);
    if (!dialog) return;
    TrpCustomReport* report = GetReport();
    if (report) dialog->SetLanguage(report->LanguageIndex);
    dialog->Report = report;
    dialog->Component = this;
    dialog->Units = report ? report->Units() : Units();
    dialog->Left = Left();
    dialog->Top = Top();
    dialog->Width = Width();
    dialog->Height = Height();
    dialog->ParentWidth = ParentWidth();
    dialog->ParentHeight = ParentHeight();
    // The edited values come back through this handler alone; the fields filled above are copies,
    // so changing them does not move the component.
    dialog->OnApply = [this](TrpCustomPositionDialog& values) {
        ApplyPositionDialog(values.Left, values.Top, values.Width, values.Height);
    };
    dialog->ShowModal();
}

void TrpComponent::CreateDesignControl() {
    if (HasDesignControl()) return;
    TrpPrintable::CreateDesignControl();
    TrpDesignControl* control = DesignControl();
    if (!control) return;
    // Plain assignment drops earlier locks before the height lock is added, so the control starts
    // with exactly the current parent flags.
    control->SizeLocks = ParentWidth() ? TrpDesignControl::lkParentWidth : 0;
    if (ParentHeight()) control->SizeLocks |= TrpDesignControl::lkParentHeight;
    if (TrpCustomReport* report = GetReport()) {
        control->PopupMenu = report->PopupMenuOf<TrpPopupMenu>(*this);
        control->OnPopup = [this](TrpPopupMenu& menu) { UpdatePopupMenu(menu); };
    }
}

// The result is relative to the component's own top left corner, and the region cuts off only on
// the right and bottom. With own edges 10 to 110 and a region ending at 80, the width is 70; with
// a region ending at 5 it is -5, which callers must expect.
QRect TrpComponent::GetVisibleRect() const {
    const QRect own = GetScreenRect();
    if (!FRegion) return QRect(QPoint(0, 0), QPoint(own.right() - own.left(), own.bottom() - own.top()));
    const QRect region = FRegion->GetScreenRect();
    return QRect(QPoint(0, 0), QPoint(std::min(region.right(), own.right()) - own.left(),
                                      std::min(region.bottom(), own.bottom()) - own.top()));
}

void TrpComponent::UpdateDesignControlBounds() {
    TrpDesignControl* control = DesignControl();
    if (!IsDesigning() || !FBand || !control) return;
    // Right and bottom stand one past the last pixel.
    const QRect visible = GetVisibleRect();
    int width = visible.right() - visible.left();
    int height = visible.bottom() - visible.top();
    // A component lying wholly past the region's right or bottom edge has a size below 1 here and
    // its control is hidden.
    if (width < 1 || height < 1) {
        control->SetVisible(false);
        return;
    }
    if (FRegion) {
        const QRect own = GetScreenRect();
        const QRect region = FRegion->GetScreenRect();
        // A side cut off by the region loses 3 more: a visible width of 70 becomes 67. A visible
        // width of 2 becomes -1, which is why the sizes are raised to 0 when the bounds are set.
        if (region.right() < own.right()) width -= 3;
        if (region.bottom() < own.bottom()) height -= 3;
    }
    // The component's top counts from its band, so the band's own top is added to place the
    // control.
    control->SetBounds(QRect(spLeft(), spTop() + FBand->spTop(), std::max(width, 0), std::max(height, 0)));
    control->SetVisible(true);
    FBand->UpdateControlBottom(control);
}

// The items get no action here. UpdatePopupMenu finds them by these same names and binds them as
// the menu opens, so a name must be changed in both places.
void TrpComponent::CreatePopupMenu(TrpPopupMenu& menu) {
    menu.AddItems(10, {{"BringToFront", 161}, {"SendToBack", 177}});
    menu.AddItem(20, QStringLiteral("mniLine1"), 0, QStringLiteral("-"));
    menu.AddItems(30, {{"Position", 386}, {"Visible", 247}});
}

void TrpComponent::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpPrintable::UpdatePopupMenu(menu);
    if (TrpPopupItem* item = menu.FindItem(QStringLiteral("BringToFront"))) item->OnClick = [this] { BringToFront(); };
    if (TrpPopupItem* item = menu.FindItem(QStringLiteral("SendToBack"))) item->OnClick = [this] { SendToBack(); };
    // Without a position dialog among the engine's forms the item has nothing to open.
    menu.SetHandler(QStringLiteral("Position"), [this] { ShowPositionDialog(); });
    menu.SetEnabled(QStringLiteral("Position"), bool(GetFormClass(TrpFormKind::PositionDialog)));
}

// The second argument of the conversion is 0 for horizontal and 1 for vertical values. Each setter
// applies its own limits, so a negative entry becomes 0 and a value for a tied dimension is
// ignored.
void TrpComponent::ApplyPositionDialog(double left, double top, double width, double height) {
    const TrpUnitType unit = Units();
    const TrpCustomPrinter* printer = GetPrinter();
    SetmmLeft(UnitsToMMThousandths(unit, 0, printer, left));
    SetmmTop(UnitsToMMThousandths(unit, 1, printer, top));
    SetmmWidth(UnitsToMMThousandths(unit, 0, printer, width));
    SetmmHeight(UnitsToMMThousandths(unit, 1, printer, height));
}

bool TrpComponent::IsDesigning() const {
    return (DesignState() & dsDesigning) && !IsPrinting();
}

// ---- Geometry

void TrpComponent::SetmmLeft(int value) {
    if (ParentWidth()) return;
    value = std::max(value, 0);
    if (FBand) value = std::min(value, FBand->GetWidth());
    if (value != mmLeft()) TrpPrintable::SetmmLeft(value);
}

void TrpComponent::SetmmTop(int value) {
    if (ParentHeight()) return;
    value = std::max(value, 0);
    // The band's height limits top during design only; at other times the component may be placed
    // below it.
    if (FBand && IsDesigning()) value = std::min(value, FBand->mmHeight());
    if (value != mmTop()) TrpPrintable::SetmmTop(value);
}

void TrpComponent::SetmmWidth(int value) {
    if (ParentWidth()) return;
    value = std::max(value, 0);
    if (value != mmWidth()) TrpPrintable::SetmmWidth(value);
}

void TrpComponent::SetmmHeight(int value) {
    if (ParentHeight()) return;
    value = std::max(value, 0);
    if (value != mmHeight()) TrpPrintable::SetmmHeight(value);
}

// Unlike the single setters, this does not test the parent flags, and outside design the values
// pass unchanged. The inner std::max keeps the upper limit from falling below 0, because
// std::clamp is undefined when its limits are reversed.
void TrpComponent::SetBounds(int left, int top, int width, int height) {
    if (FBand && IsDesigning()) {
        top = std::clamp(top, 0, std::max(FBand->mmHeight(), 0));
        left = std::clamp(left, 0, std::max(FBand->GetWidth(), 0));
    }
    TrpPrintable::SetBounds(left, top, width, height);
}

// The flag has to be stored before FitToParent, which returns at once when neither flag is set.
// Switching off keeps the last fitted size and frees it for editing.
void TrpComponent::SetParentWidth(bool value) {
    TrpPrintable::SetParentWidth(value);
    if (value) FitToParent();
    LockDesignSize(TrpDesignControl::lkParentWidth, value);
}

void TrpComponent::SetParentHeight(bool value) {
    TrpPrintable::SetParentHeight(value);
    if (value) FitToParent();
    LockDesignSize(TrpDesignControl::lkParentHeight, value);
}

// Without a design control there is nothing to lock, and the designer gets no message either.
void TrpComponent::LockDesignSize(int locks, bool set) {
    TrpDesignControl* control = DesignControl();
    if (!control) return;
    if (set)
        control->SizeLocks |= locks;
    else
        control->SizeLocks &= ~locks;
    SendStraightToDesigner(dmParentSizeChanged);
}

// ---- Printable

bool TrpComponent::IsPrinting() const {
    return FBand && FBand->IsPrinting();
}

const TrpCustomPrinter* TrpComponent::GetPrinter() const {
    return FBand ? FBand->GetPrinter() : nullptr;
}

int TrpComponent::GetLanguageIndex() const {
    const TrpCustomReport* report = GetReport();
    return report ? report->LanguageIndex : 0;
}

// Gives null while the report prints, whereas SendStraightToDesigner goes to the report's designer
// without that test.
TrpDesigner* TrpComponent::GetDesigner() const {
    TrpCustomReport* report = GetReport();
    if (!report || report->IsPrinting()) return nullptr;
    return report->ReportDesigner();
}

void TrpComponent::SendStraightToDesigner(int message) {
    if (!FBand || !FBand->Report()) return;
    if (TrpDesigner* designer = FBand->Report()->ReportDesigner())
        designer->DesignerMessage(message, this, false);
}

void TrpComponent::NotifyBandOfChange() {
    ResetReport();
}

void TrpComponent::ResetReport() {
    if (FBand) FBand->ResetReport();
}

void TrpComponent::Notify(TrpCommunicator* sender, int operation) {
    TrpPrintable::Notify(sender, operation);
    // The group is going away, so the pointer is dropped here without calling RemoveEventNotify on
    // it, as SetResetGroup would. The test of sender keeps a null sender from matching an empty
    // FResetGroup.
    if (operation == opFreeing && sender && sender == FResetGroup) {
        FResetGroup = nullptr;
        AcceptEvent(evAfterGroupBreak, false);
    }
}

// The parent is the band even for a component inside a region, unlike the "Parent" entry
// registered below, which prefers the region.
TrpCommunicator* TrpComponent::GetCommunicatorParent() const {
    return FBand;
}

void TrpComponent::UserNameChanged() {
    TrpPrintable::UserNameChanged();
    if (FBand && FBand->Report()) FBand->Report()->BandObjectNamed(this);
}

void TrpComponent::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpPrintable::PropertiesToDrawCommand(command);
    command.Band = FBand;
}

// ---- stored form

namespace {

void MmComponent(TrfClass& rtti) {
    using C = TrpComponent;
    MmHeldBy<C, TrpBand>(
        rtti, "TrpBand", [](const C& c) { return c.Band(); }, [](C& c, TrpBand* b) { c.SetBand(b); },
        [](const TrpBand& b) { return b.Report() && b.Report()->IsPrinting(); });
    TrfTable<C> t(rtti);
    MmObject<C>(
        t, "Band", "TrpBand", [](const C& c) -> TrpCommunicator* { return c.Band(); },
        // A band owns its components: by name one only moves from band to band.
        [](C& c, TrpCommunicator* o) {
            TrpBand* band = MmTarget<TrpBand>(o, "Band");
            // Refuses both a null target and a component that has no band yet, so this entry can
            // neither detach a component nor give it a first band.
            if (!band || !c.Band())
                throw EConvertError(QStringLiteral("A component moves from band to band by name"));
            c.SetBand(band);
            // SetBand returns nothing, so a refusal shows only by reading the band back.
            if (c.Band() != band) throw EConvertError(QStringLiteral("The band refused the component"));
        });
    MmRead<C>(t, "Index", rtInteger, [](const C& c) { return TrpVariant(c.IndexInBand()); });
    MmRead<C>(t, "ParentIndex", rtInteger, [](const C& c) { return TrpVariant(c.GetParentIndex()); });
    MmObject<C>(t, "NextSibling", "TrpComponent",
                [](const C& c) -> TrpCommunicator* { return c.GetNextSibling(); });
    MmObject<C>(
        t, "Region", "TrpComponent", [](const C& c) -> TrpCommunicator* { return c.Region(); },
        [](C& c, TrpCommunicator* o) {
            auto* region = MmTarget<TrpCustomRegion>(o, "Region");
            // Null is not refused here as it is for the band: SetRegion(nullptr) takes the
            // component out of its region and leaves it on its band.
            c.SetRegion(region);
            if (c.Region() != region) throw EConvertError(QStringLiteral("The region refused the component"));
        });
    // Its region, else its band.
    MmObject<C>(t, "Parent", "TComponent", [](const C& c) -> TrpCommunicator* {
        if (c.Region()) return c.Region();
        return c.Band();
    });
}

} // namespace

void RegisterComponentReflection() {
    using C = TrpComponent;
    auto component =
        MakeCommunicatorRTTI<C>(QStringLiteral("TrpComponent"), RegisteredModelClass("TrpPrintable"), false);
    {
        // The table works on *component, so its block closes before the pointer is moved away in
        // the registration call.
        TrfTable<C> t(*component);
        MrProp(t, "ParentDataPipeline", &C::ParentDataPipeline, &C::SetParentDataPipeline, TrpVariant(true));
        MrReference<C, TrpGroup>(
            *component, "ResetGroup", "TrpGroup",
            [](const C& c) -> TrpCommunicator* { return c.ResetGroup(); },
            [](C& c, TrpGroup* g) { c.SetResetGroup(g); });
        // Band type and group number get no setter, because SetBand derives them from the band.
        MrRead(t, "BandType", &C::BandType, "TrpBandType");
        MrValue<C>(t, "GroupNo", rtInteger, [](const C& c) { return TrpVariant(c.GroupNo()); });
    }
    MrRegisterComponentClass(std::move(component), MmComponent);
}
