/*
 * Implements the horizontal strips a report page is built from: what they hold, how high they are
 * and when they take part in making a page. The common base keeps an object list with two side
 * lists, one for saved objects and one for variables, and passes units, design state and run
 * events on to the objects. A second layer joins a band to a band engine, which drives the
 * generate and print steps, calls back into the band's overridable steps and holds the state that
 * goes to a page cache and comes back from it. The concrete bands override those steps to pick a
 * place, skip a page or ask for a new one. Lengths are kept in thousandths of a millimetre and
 * converted at the accessors. The last part registers the classes for reflection and streaming,
 * base classes first.
 */
#include "Band.h"

#include "Component.h"
#include "CustomReport.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ModelTables.h"
#include "ReportForms.h"
#include "ReportUtils.h"
#include "Stretchable.h"
#include "UIServices.h"

#include <algorithm>
#include <functional>

namespace {

// Pads the number with spaces to eight characters so that comparing the texts gives numeric order:
// 9 becomes seven spaces and "9", which sorts before six spaces and "10". This holds for numbers
// from 0 to 99999999; a longer one would break the alignment. Sort keys and the page list of a
// page style both rely on this form.
QString RankText(int number) {
    return QString::asprintf("%8d", number);
}

} // namespace

TrpBand::TrpBand(TrpOwner* owner) : TrpCacheable(owner) {}

// The loop ends because a component takes itself out of FObjects while it is being destroyed; it
// must therefore read back() afresh each time instead of walking the list. LeaveReport comes
// first, so the report has already let go of the band when its objects disappear.
TrpBand::~TrpBand() {
    LeaveReport();
    // The objects go last to first; each leaves the band as it goes.
    while (!FObjects.empty())
        delete FObjects.back();
}

// Derived destructors call this before ~TrpBand does, so it has to stand being run twice: after
// the first run FReport is null and the report steps are skipped.
void TrpBand::LeaveReport() {
    // Sent while FReport is still set, because SendDesigner does nothing without a report.
    if (FReport) SendDesigner(dmBandDestroying, false);
    // The cast relies on Group() giving a group only for bands derived from TrpGroupBand.
    if (TrpGroup* group = Group()) group->BandGone(static_cast<TrpGroupBand*>(this));
    if (FReport) {
        TrpCustomReport* report = FReport;
        // Cleared before RemoveBand, so a call back into the band from there already finds it
        // without a report and cannot start the removal again.
        FReport = nullptr;
        report->RemoveBand(this);
    }
}

// ---- The report

TrpDataPipeline* TrpBand::BandDataPipeline() const {
    return FReport ? FReport->DataPipeline() : nullptr;
}

// Moves the band from one report to another, or out of its report when given null. The old link is
// cut completely before the new one is made, so the band is not listed in two reports at once.
void TrpBand::SetReport(TrpCustomReport* report) {
    if (FReport == report) return;
    if (FReport) {
        TrpCustomReport* old = FReport;
        FReport = nullptr;
        old->RemoveBand(this);
    }
    if (!report) return;
    // Set before AddBand: if the report answers by calling SetReport with itself, the call returns
    // at the equality test above.
    FReport = report;
    report->AddBand(this);
    // What depends on the report comes after the band has joined it: the caption, the units, which
    // go on to the objects, and the design control, which needs the report's designer.
    SetCaption(GetBandCaption());
    SetUnits(report->Units());
    if (report->DesignState() & dsDesigning) CreateDesignControl();
    // The flag is both added and removed here, since a band coming from another report may still
    // carry the old report's setting.
    if (report->DesignState() & dsDisplayData)
        AddDesignState(dsDisplayData);
    else
        RemoveDesignState(dsDisplayData);
    report->SetModified(true);
}

// Gives -1 for a band without a report.
int TrpBand::Index() const {
    return FReport ? FReport->IndexOfBand(this) : -1;
}

bool TrpBand::IsPrinting() const {
    return FReport && FReport->IsPrinting();
}

void TrpBand::ResetReport() {
    if (FReport) FReport->Reset();
}

// A band without a report counts as being on an uncached page.
bool TrpBand::IsNextUncachedPage() const {
    return !FReport || FReport->IsNextUncachedPage();
}

const TrpCustomPrinter* TrpBand::GetPrinter() const {
    // Printer pixels need the report's printer; every other unit converts without one.
    if (!FReport || FUnits != utPrinterPixels) return nullptr;
    return FReport->GetPrinter();
}

TrpDesigner* TrpBand::GetDesigner() const {
    return FReport ? FReport->ReportDesigner() : nullptr;
}

// Without a report there is no designer to reach, so the message is dropped. A posted message goes
// through the report's posting call, the other kind through its sending call.
void TrpBand::SendDesigner(int message, bool posted) {
    if (!FReport) return;
    if (posted)
        FReport->PostDesignerMessage(message, this);
    else
        FReport->SendDesignerMessage(message, this);
}

// ---- Objects

int TrpBand::FindObjectByName(const QString& name) const {
    // Compares names exactly, including case, and returns the first match; -1 means there is none.
    for (size_t i = 0; i < FObjects.size(); ++i)
        if (FObjects[i]->Name() == name) return int(i);
    return -1;
}

// Looks for the pointer itself, not for an equal name. The -1 for a stranger is used elsewhere as
// the membership test.
int TrpBand::IndexOfObject(const TrpComponent* component) const {
    const auto it = std::find(FObjects.begin(), FObjects.end(), component);
    return it == FObjects.end() ? -1 : int(it - FObjects.begin());
}

// Puts a component into the band and into the side lists it belongs to. Null and components
// already present are ignored, so joining twice does not make a duplicate entry. The component is
// appended at the end, which is the front of the drawing order.
void TrpBand::AddObject(TrpComponent* component) {
    if (!component || IndexOfObject(component) >= 0) return;
    FObjects.push_back(component);
    if (FReport) FReport->BandObjectJoined(component);
    // Brings the component under the band's owner, the same rule SetOwnerComponent keeps when the
    // band itself changes owner.
    if (component->Owner() != Owner()) component->SetOwnerComponent(Owner());
    if (component->IsSavedText()) FSaves.push_back(component);
    if (component->IsVariable()) FVariables.push_back(component);
    // While a definition is being read, the print height and the names come from the stream.
    // Adjusting them now, or resetting the report, would work on half-read values.
    if (IsReading()) return;
    // A stretching object can outgrow a fixed height, so a static band turns dynamic as soon as
    // one joins.
    if (component->IsStretching() && FPrintHeight == phStatic) SetPrintHeight(phDynamic);
    if (component->UserName().isEmpty()) component->SetUserName(component->MakeUniqueUserName(component));
    ResetReport();
    SendDesigner(dmObjectAdded, false);
}

// Takes the component out of the band without deleting it. The side lists must lose it too, or
// they would keep a pointer that may soon dangle. A component that is not in the band is left
// alone and nobody is told.
void TrpBand::RemoveObject(TrpComponent* component) {
    if (!EraseFromList(FObjects, component)) return;
    if (FReport) FReport->BandObjectLeft(component);
    EraseFromList(FSaves, component);
    EraseFromList(FVariables, component);
    ResetReport();
    // Goes to the report directly because the message is about the component, while SendDesigner
    // would name the band.
    if (FReport) FReport->SendDesignerMessage(dmObjectRemoved, component);
}

// Moves one object in the drawing order. A bad source index is ignored, but the target is clamped
// into the list. The target counts in the list after the object has been taken out: with A B C D,
// moving 0 to 2 gives B C A D. The save and variable lists keep their own order.
void TrpBand::MoveObject(int from, int to) {
    if (from < 0 || from >= ObjectCount()) return;
    to = std::clamp(to, 0, ObjectCount() - 1);
    TrpComponent* moved = FObjects[size_t(from)];
    FObjects.erase(FObjects.begin() + from);
    FObjects.insert(FObjects.begin() + to, moved);
    if (FReport && (DesignState() & dsDesigning) && !IsPrinting())
        FReport->PostDesignerMessage(dmZOrderChanged, moved);
}

// The end of FObjects is the front. Erasing and appending directly, instead of using RemoveObject
// and AddObject, keeps the component's place among the saves and variables.
void TrpBand::BringObjectToFront(TrpComponent* component) {
    if (!EraseFromList(FObjects, component)) return;
    FObjects.push_back(component);
    if (FReport) FReport->SendDesignerMessage(dmZOrderChanged, component);
    ResetReport();
}

// The counterpart of BringObjectToFront: index 0 is the back.
void TrpBand::SendObjectToBack(TrpComponent* component) {
    if (!EraseFromList(FObjects, component)) return;
    FObjects.insert(FObjects.begin(), component);
    if (FReport) FReport->SendDesignerMessage(dmZOrderChanged, component);
    ResetReport();
}

// Unlike MoveObject this refuses a bad target instead of clamping it. The order matters because
// FVariables is a list of its own, independent of the drawing order.
void TrpBand::MoveVariable(int from, int to) {
    if (from < 0 || from >= VariableCount() || to < 0 || to >= VariableCount()) return;
    TrpComponent* moved = FVariables[size_t(from)];
    FVariables.erase(FVariables.begin() + from);
    FVariables.insert(FVariables.begin() + to, moved);
}

// Adds or removes a component of this band in the save list. Components of other bands are
// ignored, and repeating a call changes nothing, since a listed one is not added a second time. A
// newly saved one goes to the end; MoveSave puts it elsewhere.
void TrpBand::SetObjectSaved(TrpComponent* component, bool saved) {
    if (IndexOfObject(component) < 0) return;
    const bool listed = std::find(FSaves.begin(), FSaves.end(), component) != FSaves.end();
    if (saved && !listed) FSaves.push_back(component);
    if (!saved) EraseFromList(FSaves, component);
}

void TrpBand::MoveSave(TrpComponent* component, int index) {
    if (!EraseFromList(FSaves, component)) return;
    // Clamped after the erase, so the highest index means "append". With three saves, two remain
    // at this point and index 2 puts the component last.
    index = std::clamp(index, 0, int(FSaves.size()));
    FSaves.insert(FSaves.begin() + index, component);
}

namespace {

// The components with a stored place within 0..count-1 put at their places, in the order of
// those places (an earlier place is never pushed on by a later one).
void RestoreStoredOrder(std::vector<TrpComponent*>& list, int count,
                        const std::function<bool(TrpComponent*)>& listed, int (TrpComponent::*stored)() const,
                        const std::vector<TrpComponent*>& objects) {
    // Pairs of stored place and component, gathered in object order. Example: the list is A B C,
    // with A stored at 2, C at 0 and B without a place. A and C are taken out, leaving B; C goes
    // in at 0, giving C B; A goes in at 2, giving C B A.
    std::vector<std::pair<int, TrpComponent*>> placed;
    for (TrpComponent* component : objects) {
        const int order = (component->*stored)();
        // A place below 0 or beyond the count does not take part, and neither does a component
        // that does not belong in this list. Those already in the list keep their relative order
        // around the placed ones.
        if (order >= 0 && order < count && listed(component)) placed.emplace_back(order, component);
    }
    if (placed.empty()) return;
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // All placed components leave before the first one is put back; otherwise an insertion would
    // count neighbours that are about to move.
    for (const auto& entry : placed)
        EraseFromList(list, entry.second);
    // Going up through the places means that an insertion does not shift one made at a lower
    // place. The minimum guards against gaps: place 5 in a list of two entries appends.
    for (const auto& [order, component] : placed)
        list.insert(list.begin() + std::min<size_t>(size_t(order), list.size()), component);
}

} // namespace

void TrpBand::RestoreSaveOrder() {
    // The upper bound for a stored place is the number of objects, which the save list cannot
    // exceed because it holds objects of this band, once each.
    RestoreStoredOrder(
        FSaves, ObjectCount(), [](TrpComponent* c) { return c->IsSavedText(); },
        &TrpComponent::StoredSaveOrder, FObjects);
}

void TrpBand::RestoreVariableOrder() {
    RestoreStoredOrder(
        FVariables, ObjectCount(), [](TrpComponent* c) { return c->IsVariable(); },
        &TrpComponent::StoredCalcOrder, FObjects);
}

// While reading, AddObject fills the side lists in the order in which the components arrive. Their
// stored orders can be applied only now, when the whole set is present.
void TrpBand::Loaded() {
    TrpCacheable::Loaded();
    RestoreSaveOrder();
    RestoreVariableOrder();
}

// ---- Geometry

bool TrpBand::SetmmHeight(int value) {
    // Sets the height in thousandths of a millimetre and reports whether it was accepted. A
    // refused value leaves the band untouched. The user sees a message box only in the designer;
    // in a running report the caller has nothing but the false result.
    const bool designing = (DesignState() & dsDesigning) && !IsPrinting();
    // A band with objects may not shrink to nothing while it is in a report. Without objects or
    // without a report, zero or a negative value passes and is stored as 0.
    if (value <= 0 && !FObjects.empty() && FReport) {
        if (designing)
            UIServices().MessageBox(TMsgKind::Warning, QString(), GetEngineMessage(txBandHeightWithObjects),
                                    TMsgButtons::Ok);
        return false;
    }
    // Only a static band is held to the printable height of one page. An unchanged value is let
    // through even if the page has become smaller since, and a printable height of 0 or less
    // switches the check off.
    if (FReport && value != FmmHeight && FPrintHeight == phStatic) {
        const int printable = FReport->GetPrintableHeight();
        if (printable > 0 && value > printable) {
            if (designing)
                UIServices().MessageBox(TMsgKind::Warning, QString(), GetEngineMessage(txBandHeightAbovePage),
                                        TMsgButtons::Ok);
            return false;
        }
    }
    // Taken before FmmHeight changes, because the design control has to move by the difference
    // between the old and new pixel heights.
    const int oldPixels = spHeight();
    FmmHeight = std::max(value, 0);
    // The design control sits at the lower edge of the band, so it is shifted and not resized. If
    // the band grows from 40 to 55 pixels, the control moves down by 15 and spTop stays the same.
    if (designing && FDesignControl) FDesignControl->SetBounds(FDesignControl->Bounds().translated(0, spHeight() - oldPixels));
    // Objects that would stick out below move up: to the bottom, or to the top when taller.
    for (TrpComponent* object : FObjects) {
        // With a new height of 20000, an object at 15000 that is 8000 high would end at 23000, so
        // it moves to 12000. One that is 25000 high moves to 0 and still sticks out.
        if (object->mmTop() + object->mmHeight() <= FmmHeight) continue;
        const int top = object->mmHeight() > FmmHeight ? 0 : FmmHeight - object->mmHeight();
        object->SetmmTop(top);
    }
    // Also refits the objects that take their size from the band, which have to follow the new
    // height.
    RefreshDesignWidth();
    SendDesigner(dmBandHeightChanged, false);
    ResetReport();
    return true;
}

float TrpBand::Height() const {
    return MMThousandthsToUnits(FmmHeight, FUnits, 1, GetPrinter());
}

bool TrpBand::SetHeight(double value) {
    // Older streams hold screen pixels, converted after loading.
    if (IsReading()) {
        // The raw number is kept as it is; Convert later turns it into thousandths of a millimetre
        // for definitions up to version 2096. The checks of SetmmHeight would compare pixels with
        // millimetres here.
        FmmHeight = int(value);
        return true;
    }
    return SetmmHeight(UnitsToMMThousandths(FUnits, 1, GetPrinter(), value));
}

float TrpBand::BottomOffset() const {
    return MMThousandthsToUnits(FmmBottomOffset, FUnits, 1, GetPrinter());
}

void TrpBand::SetBottomOffset(double value) {
    FmmBottomOffset = UnitsToMMThousandths(FUnits, 1, GetPrinter(), value);
    Changed();
    ResetReport();
}

float TrpBand::PrintPosition() const {
    return MMThousandthsToUnits(FmmPrintPosition, FUnits, 1, GetPrinter());
}

void TrpBand::SetPrintPosition(double value) {
    FmmPrintPosition = UnitsToMMThousandths(FUnits, 1, GetPrinter(), value);
    Changed();
    ResetReport();
}

// The width comes from the report and is not stored in the band. A band that runs inside a column
// is as wide as the column once the report has more than one; otherwise it takes the full
// printable width.
int TrpBand::GetWidth() const {
    if (!FReport) return 0;
    if (FReport->Columns() > 1 && IsInColumn()) return FReport->mmColumnWidth();
    return FReport->GetPrintableWidth();
}

// Cut down to whole screen pixels, independent of the band's own units and of the printer.
int TrpBand::spHeight() const {
    return int(MMThousandthsToUnits(FmmHeight, utScreenPixels, 1, nullptr));
}

// Changes only how values are converted at the accessors. The stored lengths stay in thousandths
// of a millimetre, so switching back and forth loses nothing.
void TrpBand::SetUnits(TrpUnitType units) {
    FUnits = units;
    for (TrpComponent* object : FObjects)
        object->SetUnits(units);
}

// ---- Settings

void TrpBand::SetCaption(const QString& caption) {
    FCaption = caption;
    // The same prefix is used in CreateDesignControl; the two places must stay alike or the label
    // changes its look on the first rename.
    if (FDesignControl && (DesignState() & dsDesigning)) FDesignControl->SetText(QStringLiteral("  ^  ") + caption);
}

void TrpBand::SetVisible(bool value) {
    FVisible = value;
    // Streamed values are stored silently. The designer and the report are told only about changes
    // made after loading.
    if (IsReading()) return;
    Changed();
    ResetReport();
}

void TrpBand::SetSave(bool value) {
    FSave = value;
    if (IsReading()) return;
    Changed();
    ResetReport();
}

void TrpBand::SetPrintHeight(TrpPrintHeightType value) {
    // An unchanged value does not reset the report, which matters because AddObject and the popup
    // menu call this too.
    if (value == FPrintHeight) return;
    FPrintHeight = value;
    if (IsReading()) return;
    Changed();
    ResetReport();
}

void TrpBand::SetPrintCount(int count) {
    FPrintCount = count;
    // A count of 0 means "no fixed count" and brings back the band's default way of repeating. Any
    // other number switches to repeating by count.
    FPrintRepeat = count != 0 ? prCount : GetDefaultPrintRepeat();
    // Set even for a count of 0, so the repeat mode counts as chosen from then on.
    FPrintRepeatSet = true;
    if (IsReading()) return;
    Changed();
    ResetReport();
}

// ---- Broadcasts

void TrpBand::InitGeneration() {
    for (TrpComponent* object : FObjects)
        object->Init();
}

void TrpBand::StartGeneration() {
    for (TrpComponent* object : FObjects)
        object->ReportStarting();
}

void TrpBand::EndGeneration() {
    // The first pass has generated the last band of all data: look-ahead values are final.
    for (TrpComponent* object : FObjects) {
        // The final look-ahead values are handed to an object before it hears that the report has
        // ended.
        object->BandNotify();
        object->ReportEnded();
    }
}

void TrpBand::ResetLookAheads() {
    for (TrpComponent* object : FObjects)
        object->ResetLookAhead();
}

void TrpBand::ResetRepeatedValues() {
    for (TrpComponent* object : FObjects)
        object->Reset();
}

void TrpBand::LanguageChanged() {
    // The caption is built anew from the engine's texts, so one set by hand is replaced when the
    // language changes.
    SetCaption(GetBandCaption());
    for (TrpComponent* object : FObjects)
        object->LanguageChanged();
}

void TrpBand::ReplaceDataPipeline(TrpDataPipeline* pipeline, const QString& userName) {
    for (TrpComponent* object : FObjects)
        object->ReplaceDataPipeline(pipeline, userName);
}

void TrpBand::ResolveDataPipelines(const std::vector<TrpDataPipeline*>& pipelines) {
    for (TrpComponent* object : FObjects)
        object->ResolveDataPipelineName(pipelines);
}

void TrpBand::ChangeDataFieldName(TrpDataPipeline* pipeline, const QString& oldName, const QString& newName) {
    for (TrpComponent* object : FObjects)
        object->FollowFieldRename(pipeline, oldName, newName);
}

// Brings the design control to the band's current width, one pixel more than spWidth. Without a
// design control that part is skipped, but the objects are still fitted to the band.
void TrpBand::RefreshDesignWidth() {
    if (FDesignControl && FReport && (DesignState() & dsDesigning)) {
        QRect bounds = FDesignControl->Bounds();
        bounds.setWidth(spWidth() + 1);
        FDesignControl->SetBounds(bounds);
    }
    FitObjectsToParent();
}

void TrpBand::FitObjectsToParent() {
    // Objects that follow neither the width nor the height of the band keep their own size.
    for (TrpComponent* object : FObjects)
        if (object->ParentWidth() || object->ParentHeight()) object->FitToParent();
}

// Lifts values of older definitions to the current meaning. The order counts: first the band
// height, then the objects, and only then the bottom offset, which subtracts one from the other
// and needs both in the same unit.
void TrpBand::Convert(int version) {
    // Up to this version the height was read as screen pixels, see SetHeight. Running the step
    // twice would scale the height twice.
    if (version <= 2096 && FReport) FmmHeight = UnitsToMMThousandths(utScreenPixels, 1, nullptr, FmmHeight);
    for (TrpComponent* object : FObjects)
        object->ConvertLegacyValues(version);
    // In older definitions a dynamic band kept the space below its lowest object without naming
    // it. It becomes the bottom offset: a height of 10000 with the lowest edge at 8000 gives 2000.
    // A band without objects keeps its offset, since lowest stays 0.
    if (version < 3000 && FReport && FPrintHeight == phDynamic) {
        int lowest = 0;
        for (const TrpComponent* object : FObjects)
            lowest = std::max(lowest, object->mmTop() + object->mmHeight());
        if (lowest > 0) FmmBottomOffset = FmmHeight - lowest;
    }
}

// Swaps old objects for the replacements they offer, keeping place, bounds, visibility and names.
// Objects that offer no replacement stay as they are.
void TrpBand::ConvertCalcObjects() {
    // Walk a copy: each replacement changes the list.
    const std::vector<TrpComponent*> objects = FObjects;
    for (TrpComponent* old : objects) {
        std::unique_ptr<TrpComponent> replacement = old->CreateReplacement(Owner());
        if (!replacement) continue;
        // From here on the pointer is no longer held by a unique_ptr; the replacement belongs to
        // the owner and the band it joins.
        TrpComponent* added = replacement.release();
        added->SetUnits(FUnits);
        added->SetBounds(old->mmLeft(), old->mmTop(), old->mmWidth(), old->mmHeight());
        added->SetVisible(old->Visible());
        added->SetBand(this);
        // Both names are copied now because the old object is deleted below, before they are
        // assigned.
        const QString name = old->Name();
        const QString userName = old->UserName();
        // Read while the old object is still listed. With A, old, C and the replacement N at the
        // end, the place is 1; after the delete the list is A C N, and moving N to 1 gives A N C.
        const int at = IndexOfObject(old);
        delete old;
        MoveObject(IndexOfObject(added), at);
        // The names are given after the old object is gone, so the two do not carry the same name
        // at the same time.
        added->SetName(name);
        added->SetUserName(userName);
    }
}

// ---- Design

void TrpBand::CreateDesignControl() {
    // Needs a report that is open in a designer, and does nothing if the control already exists.
    // This makes it harmless to call from SetReport as well as later.
    if (!FReport || !FReport->ReportDesigner() || FDesignControl) return;
    // Goes on to the objects too, so they are in design state before their own controls are made
    // below.
    if (!(DesignState() & dsDesigning)) AddDesignState(dsDesigning);
    // The designer is expected to answer by calling SetDesignControl. The message is sent rather
    // than posted, so the result can be tested on the next line; without an answer the band goes
    // on with no control.
    SendDesigner(dmCreateBandControl, false);
    if (FDesignControl) {
        FDesignControl->UserData = this;
        FDesignControl->SetText(QStringLiteral("  ^  ") + FCaption);
        FDesignControl->PopupMenu = FReport->PopupMenuOf<TrpBandPopupMenu>(*this);
        // The handler is run when the menu opens, so checks and clicks are bound to this band at
        // that moment.
        FDesignControl->OnPopup = [this](TrpPopupMenu& menu) { InitPopupMenu(menu); };
    }
    // The two lists run in parallel: an entry in one gives the bottom edge, as text, of the
    // control at the same index in the other. They have to be cleared together.
    FControlBottoms.clear();
    FBottomControls.clear();
    for (TrpComponent* object : FObjects) {
        object->CreateDesignControl();
        // Objects that take the height of the band are left out, as their bottom edge says nothing
        // about the room the others need.
        if (!object->ParentHeight()) UpdateControlBottom(object->DesignControl());
    }
    RefreshDesignWidth();
}

void TrpBand::FreeDesignControl() {
    // The state goes first, so spTop and SetCaption no longer treat the band as being designed
    // while the controls are taken down.
    RemoveDesignState(dsDesigning);
    for (TrpComponent* object : FObjects)
        object->DestroyDesignControl();
    FDesignControl.reset();
    // FBottomControls holds plain pointers to controls that the objects have just destroyed, so it
    // must not outlive them.
    FControlBottoms.clear();
    FBottomControls.clear();
}

void TrpBand::SetDesignControl(std::unique_ptr<TrpDesignControl> control) {
    FDesignControl = std::move(control);
}

// Worked out backwards from the control, which lies directly below the band. Outside the designer
// the result is 0.
int TrpBand::spTop() const {
    return FDesignControl && (DesignState() & dsDesigning) ? FDesignControl->Top() - spHeight() : 0;
}

int TrpBand::spWidth() const {
    return int(MMThousandthsToUnits(GetWidth(), utScreenPixels, 0, nullptr));
}

// Moves the band on the design surface. For a top of 100 and a height of 40 pixels the control
// goes to 140, and spTop gives 100 again. The objects' controls and selection marks are placed
// afterwards, because they are positioned relative to the band.
void TrpBand::SetDesignTop(int top) {
    if (!FDesignControl) return;
    QRect bounds = FDesignControl->Bounds();
    bounds.moveTop(top + spHeight());
    FDesignControl->SetBounds(bounds);
    FControlBottoms.clear();
    FBottomControls.clear();
    for (TrpComponent* object : FObjects) {
        object->UpdateDesignControlBounds();
        if (TrpSelectionObject* selection = object->SelectionObject()) selection->Refresh();
        if (!object->ParentHeight()) UpdateControlBottom(object->DesignControl());
    }
}

void TrpBand::UpdateControlBottom(TrpDesignControl* control) {
    // Records or refreshes the bottom edge of one control. The text has the same eight-character
    // form as the sort keys, so comparing two entries as text orders them by position, as long as
    // the edges are not negative. A control already known is updated in place, which keeps both
    // lists in step.
    if (!control) return;
    const QString bottom = QString::asprintf("%8d", control->Top() + control->Bounds().height());
    const auto at = std::find(FBottomControls.begin(), FBottomControls.end(), control);
    if (at == FBottomControls.end()) {
        FControlBottoms.append(bottom);
        FBottomControls.push_back(control);
    } else {
        FControlBottoms[at - FBottomControls.begin()] = bottom;
    }
}

void TrpBand::CreatePopupMenu(TrpPopupMenu& menu) {
    menu.AddItems(10, {{"DynamicHeight", 232}, {"StaticHeight", 242}});
    menu.AddItem(20, QStringLiteral("mniLine1"), 0, QStringLiteral("-"));
    menu.AddItems(30, {{"CalcOrder", 693}, {"Position", 386}, {"Visible", 247}});
}

// Runs when the menu opens, not when it is built, so the check marks show the current print height
// and the clicks act on this band. The handlers hold a plain pointer to the band.
void TrpBand::InitPopupMenu(TrpPopupMenu& menu) {
    menu.BindComponent(this);
    const auto bind = [&menu](const char* name, bool checked, std::function<void()> click) {
        if (TrpPopupItem* item = menu.FindItem(QLatin1String(name))) {
            // Can switch the property on but not off: an item that is already checkable stays so
            // even when bound with false.
            item->Checkable = checked || item->Checkable;
            item->OnClick = std::move(click);
        }
    };
    bind("DynamicHeight", true, [this] { SetPrintHeight(phDynamic); });
    bind("StaticHeight", true, [this] { SetPrintHeight(phStatic); });
    if (TrpPopupItem* item = menu.FindItem(QStringLiteral("DynamicHeight"))) item->Checked = FPrintHeight == phDynamic;
    if (TrpPopupItem* item = menu.FindItem(QStringLiteral("StaticHeight"))) item->Checked = FPrintHeight == phStatic;
    bind("CalcOrder", false, [this] { ShowCalcOrderDialog(); });
    bind("Position", false, [this] { ShowPositionDialog(); });
    // Without their dialogs among the engine's forms the two items have nothing to open.
    menu.SetEnabled(QStringLiteral("CalcOrder"), bool(GetFormClass(TrpFormKind::CalcOrderDialog)));
    menu.SetEnabled(QStringLiteral("Position"), bool(GetFormClass(TrpFormKind::BandPositionDialog)));
}

void TrpBand::ShowCalcOrderDialog() {
    // The dialog comes from a class registered with the engine's forms. Where none is registered
    // the result is null and nothing is shown.
    std::unique_ptr<TrpCustomCalcOrderDialog> dialog =
        CreateReportForm<TrpCustomCalcOrderDialog>(TrpFormKind::CalcOrderDialog);
    if (!dialog) return;
    if (FReport) dialog->SetLanguage(FReport->LanguageIndex);
    dialog->Report = FReport;
    dialog->Band = this;
    dialog->ShowModal();
}

void TrpBand::ShowPositionDialog() {
    std::unique_ptr<TrpCustomBandPositionDialog> dialog =
        CreateReportForm<TrpCustomBandPositionDialog>(TrpFormKind::BandPositionDialog);
    if (!dialog) return;
    if (FReport) dialog->SetLanguage(FReport->LanguageIndex);
    dialog->Report = FReport;
    dialog->Band = this;
    // The lengths below are in the band's units, so the dialog has to know them.
    // ApplyPositionDialog hands the edited values back in the same units.
    dialog->Units = FUnits;
    dialog->Height = Height();
    dialog->BottomOffset = BottomOffset();
    dialog->PrintPosition = PrintPosition();
    dialog->PrintCount = FPrintCount;
    // The values reach the band through this callback and not after ShowModal, so closing the
    // dialog without it changes nothing.
    dialog->OnApply = [this](TrpCustomBandPositionDialog& values) {
        ApplyPositionDialog(values.Height, values.BottomOffset, values.PrintPosition, values.PrintCount);
    };
    dialog->ShowModal();
}

void TrpBand::ApplyPositionDialog(double height, double bottomOffset, double printPosition, int printCount) {
    // The height may be refused by SetmmHeight. The result is not looked at here, and the other
    // three values are applied regardless.
    SetHeight(height);
    SetBottomOffset(bottomOffset);
    SetPrintPosition(printPosition);
    SetPrintCount(printCount);
}

// ---- Events

void TrpBand::DoAfterGenerate() {
    // The handler attached to the band runs first, then the event goes out to other listeners. The
    // other three event methods keep the same order.
    if (AfterGenerate) AfterGenerate(this);
    SendEventNotify(this, evBandAfterGenerate, nullptr);
}

void TrpBand::DoAfterPrint() {
    if (AfterPrint) AfterPrint(this);
    SendEventNotify(this, evBandAfterPrint, nullptr);
}

void TrpBand::DoBeforeGenerate() {
    if (BeforeGenerate) BeforeGenerate(this);
    SendEventNotify(this, evBandBeforeGenerate, nullptr);
}

void TrpBand::DoBeforePrint() {
    if (BeforePrint) BeforePrint(this);
    SendEventNotify(this, evBandBeforePrint, nullptr);
}

// ---- Communicator

TrpCommunicator* TrpBand::GetCommunicatorParent() const {
    return FReport;
}

void TrpBand::Changed() {
    // Changes during printing, or outside the designer, are not announced. This is why setters can
    // call Changed without checking the state themselves.
    if (FReport && !FReport->IsPrinting() && (DesignState() & dsDesigning))
        SendDesigner(dmBandChanged, false);
}

void TrpBand::SetOwnerComponent(TrpOwner* owner) {
    // The objects follow the band to its new owner, so that the band and its objects keep the same
    // one.
    TrpCacheable::SetOwnerComponent(owner);
    for (TrpComponent* object : FObjects)
        object->SetOwnerComponent(owner);
}

void TrpBand::AddDesignState(uint16_t flags) {
    TrpCacheable::AddDesignState(flags);
    for (TrpComponent* object : FObjects)
        object->AddDesignState(flags);
}

void TrpBand::RemoveDesignState(uint16_t flags) {
    for (TrpComponent* object : FObjects)
        object->RemoveDesignState(flags);
    TrpCacheable::RemoveDesignState(flags);
}

// ---- The generation state and steps

TrpCustomBand::TrpCustomBand(TrpOwner* owner) : TrpBand(owner) {
    // Sets the space for the fields that SaveToCache writes. Detail bands and group bands set
    // their own record size in their constructors, because they append further fields.
    CacheRecordSize = CustomBandRecordSize;
    SetBandEngine(std::make_unique<TrpCustomBandEngine>());
}

TrpCustomBand::~TrpCustomBand() = default;

// Takes over the engine and destroys the one before it. Null is allowed and leaves the band
// without an engine, as a detail band is before its first run.
void TrpCustomBand::SetBandEngine(std::unique_ptr<TrpBandEngine> engine) {
    FBandEngine = std::move(engine);
    if (!FBandEngine) return;
    FBandEngine->SetBand(this);
    // The events are raised by the engine but belong to the band, so they are led back here. The
    // callbacks capture the band by pointer, which holds because the band owns the engine.
    FBandEngine->OnBeforePrint = [this] { DoBeforePrint(); };
    FBandEngine->OnAfterPrint = [this] { DoAfterPrint(); };
    FBandEngine->OnBeforeGenerate = [this] { DoBeforeGenerate(); };
    FBandEngine->OnAfterGenerate = [this] { DoAfterGenerate(); };
}

TrpCustomEngine* TrpCustomBand::Engine() const {
    return Report() ? Report()->Engine() : nullptr;
}

// True when at least one of the given kinds is among those the engine may print now. Without an
// engine nothing is allowed.
bool TrpCustomBand::KindAllowed(uint16_t kinds) const {
    const TrpCustomEngine* engine = Engine();
    return engine && (engine->PrintableKinds() & kinds) != 0;
}

int TrpCustomBand::Generate() {
    // A band without an engine has nothing to generate and reports 0.
    return FBandEngine ? FBandEngine->Generate() : 0;
}

void TrpCustomBand::StartRun() {
    if (FBandEngine) FBandEngine->StartRun();
}

void TrpCustomBand::PageEnd() {
    if (FBandEngine) FBandEngine->PageEnd();
}

TrpComponent* TrpCustomBand::CurrentObject() const {
    // Outside printing the engine may still hold the object of the last run, so it is not asked
    // then.
    return FBandEngine && IsPrinting() ? FBandEngine->CurrentObject() : nullptr;
}

// The defaults are the band engine's own steps (the band's engine calls back into these).
void TrpCustomBand::CheckPrintPosition() {
    // The class name in the call matters: it bypasses virtual dispatch. A plain call could land in
    // an engine's override that calls the band again, and the two would go round without end. The
    // same holds for the steps below, and like this one they need an engine to be set.
    FBandEngine->TrpBandEngine::CheckPrintPosition();
}

int TrpCustomBand::FinishGenerate() {
    return FBandEngine->TrpBandEngine::FinishGenerate();
}

void TrpCustomBand::AfterPrintCycle() {
    FBandEngine->TrpBandEngine::AfterPrintCycle();
}

void TrpCustomBand::AfterGenerateCycle() {
    FBandEngine->TrpBandEngine::AfterGenerateCycle();
}

void TrpCustomBand::StartGenerate() {
    FBandEngine->TrpBandEngine::StartGenerate();
}

void TrpCustomBand::BeforeGenerateCycle() {
    FBandEngine->TrpBandEngine::BeforeGenerateCycle();
}

void TrpCustomBand::BeforePrintCycle() {
    FBandEngine->TrpBandEngine::BeforePrintCycle();
}

void TrpCustomBand::PlaceBand() {
    FBandEngine->TrpBandEngine::PlaceBand();
}

void TrpCustomBand::BeforeDraw(TrpPage& page) {
    FBandEngine->TrpBandEngine::BeforeDraw(page);
}

void TrpCustomBand::AdvancePrintPosition() {
    FBandEngine->TrpBandEngine::AdvancePrintPosition();
}

// Stores the generation state for one page so that the band can later resume from there. The
// fields have no names in the record, so their order and types are the format, and
// RestoreFromCache must read them exactly as they are written here.
void TrpCustomBand::SaveToCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    record.PutInteger(ObjectListIndex());
    record.PutInteger(ObjectIndex());
    record.PutBoolean(OverFlow());
    record.PutBoolean(PartialGeneration());
    // These two values carry no state. They hold the place of two fields that the reader takes out
    // and drops.
    record.PutBoolean(false);
    record.PutBoolean(false);
    record.PutInteger(PartialAdjustment());
    record.PutBoolean(PrintPositionBreak());
    record.PutBoolean(PrintingSection());
    // The fields of derived bands come last, so the common part has the same layout for all bands.
    WriteExtra(record);
    WriteRecord(page, record.Data());
}

void TrpCustomBand::RestoreFromCache(int page) {
    TrpCacheRecord record(CacheRecordSize);
    // Without a record for this page the current state is left as it was.
    if (!ReadRecord(page, record.Data())) return;
    SetObjectListIndex(record.GetInteger());
    SetObjectIndex(record.GetInteger());
    SetOverFlow(record.GetBoolean());
    SetPartialGeneration(record.GetBoolean());
    // Read only to move past the two placeholder fields; leaving them out would shift everything
    // after them.
    record.GetBoolean();
    record.GetBoolean();
    SetPartialAdjustment(record.GetInteger());
    SetPrintPositionBreak(record.GetBoolean());
    SetPrintingSection(record.GetBoolean());
    ReadExtra(record);
}

// Hooks for derived bands, empty by default. An override must write and read the same fields in
// the same order, and call its base class first where that class has fields of its own.
void TrpCustomBand::WriteExtra(TrpCacheRecord&) const {}

void TrpCustomBand::ReadExtra(TrpCacheRecord&) {}

// ---- Basic bands

QString TrpBasicBand::GetBandCaption() const {
    return GetEngineMessage(CaptionIndex());
}

// Generates the constructor, destructor and sort key of the simple bands. The destructor calls
// LeaveReport itself although ~TrpBand does so too: at this point the object still has its full
// class, so virtual calls made while it leaves reach its own overrides.
#define ONDA_BASIC_BAND_BODY(Class, Base, SortKey, CaptionNo, Name)                                          \
    Class::Class(TrpOwner* owner) : Base(owner) {                                                            \
        SetCaptionIndex(CaptionNo);                                                                          \
        SetUserName(QStringLiteral(Name));                                                                   \
    }                                                                                                        \
    Class::~Class() {                                                                                        \
        LeaveReport();                                                                                       \
    }                                                                                                        \
    QString Class::GetSortKey() const {                                                                      \
        return RankText(SortKey);                                                                            \
    }

// The third argument is the rank that orders the bands in a report. The gaps are filled by the
// classes written out below: 4 for group headers, 5 for the detail band, 6 for group footers, and
// 0 or 10 for a page style.
ONDA_BASIC_BAND_BODY(TrpTitleBand, TrpReportBand, 1, 195, "Title")
ONDA_BASIC_BAND_BODY(TrpHeaderBand, TrpPageBand, 2, 193, "Header")
ONDA_BASIC_BAND_BODY(TrpColumnHeaderBand, TrpBasicBand, 3, 188, "ColumnHeader")
ONDA_BASIC_BAND_BODY(TrpColumnFooterBand, TrpBasicBand, 7, 187, "ColumnFooter")
ONDA_BASIC_BAND_BODY(TrpFooterBand, TrpPageBand, 8, 190, "Footer")
ONDA_BASIC_BAND_BODY(TrpSummaryBand, TrpReportBand, 9, 194, "Summary")
#undef ONDA_BASIC_BAND_BODY

// ---- Page bands

void TrpPageBand::SetPrintOnFirstPage(bool value) {
    // The setting is accepted only once the band is in a report; an earlier call has no effect.
    // SetPrintOnLastPage and SetNewPage follow the same rule.
    if (!Report() || value == FPrintOnFirstPage) return;
    FPrintOnFirstPage = value;
    Changed();
    ResetReport();
}

void TrpPageBand::SetPrintOnLastPage(bool value) {
    if (!Report() || value == FPrintOnLastPage) return;
    FPrintOnLastPage = value;
    Changed();
    ResetReport();
}

// Decides whether the band is left out on this page. Skipping means marking generation as complete
// right after the base step has started it, so the engine moves on without printing anything.
void TrpPageBand::StartGenerate() {
    TrpBasicBand::StartGenerate();
    const TrpCustomEngine* engine = Engine();
    bool skip = !engine;
    if (engine && !FPrintOnFirstPage && engine->AbsolutePageNo == 1) skip = true;
    if (engine && !FPrintOnLastPage) {
        // In the first pass the page count is not known yet, so the last page is recognised by the
        // last band having been generated or by the summary being under way. In the second pass
        // the count settles it: with 5 pages, page 5 is skipped. Outside both passes the setting
        // has no effect.
        if (engine->GenerationState() & gsFirstPass)
            skip = skip || engine->LastBandGenerated || (engine->GenerationState() & gsSummary);
        else if (engine->GenerationState() & gsSecondPass)
            skip = skip || engine->AbsolutePageNo == engine->AbsolutePageCount;
    }
    if (skip) SetGenerationComplete(true);
}

void TrpFooterBand::PlaceBand() {
    // The footer ignores how far the page is filled and sits on the bottom margin. With a page
    // 297000 high, a margin of 6000 and a band height of 10000, it runs from 281000 to 291000. The
    // sides are taken from the engine's current position.
    const TrpCustomEngine* engine = Engine();
    if (!engine) return;
    const TrpPageDef pageDef = engine->Page().PageDef();
    const int bottom = pageDef.mmHeight - pageDef.mmMarginBottom;
    const int top = bottom - mmHeight();
    BandEngine()->PlaceAt(bottom, top, engine->PrintPosRect().left(), engine->PrintPosRect().right(), top + mmHeight());
}

// ---- Report bands

void TrpReportBand::SetNewPage(bool value) {
    if (!Report() || value == FNewPage) return;
    FNewPage = value;
    Changed();
    ResetReport();
}

// Each run may break the page once more, so the mark from the last run is removed.
void TrpReportBand::StartRun() {
    TrpBasicBand::StartRun();
    FAlreadyPageBreak = false;
}

void TrpReportBand::WriteExtra(TrpCacheRecord& record) const {
    // Cached because a report resumed from a stored page must know whether the break has already
    // been taken; otherwise it would break again.
    record.PutBoolean(FAlreadyPageBreak);
}

void TrpReportBand::ReadExtra(TrpCacheRecord& record) {
    FAlreadyPageBreak = record.GetBoolean();
}

// With NewPage set the title is visited twice. The first visit prints it and FinishGenerate then
// asks for a new page; the second, on that page, ends at once here and gives up the title state so
// the other bands can start.
void TrpTitleBand::StartGenerate() {
    TrpReportBand::StartGenerate();
    TrpCustomEngine* engine = Engine();
    if (!engine) return;
    if (NewPage() && FAlreadyPageBreak) {
        SetGenerationComplete(true);
        engine->ExcludeGenerationState(gsTitle);
    } else {
        // Stays set while the title is being made. Group headers look at this state and hold back
        // their first printing.
        engine->IncludeGenerationState(gsTitle);
    }
}

int TrpTitleBand::FinishGenerate() {
    // The base step runs first and supplies the result, since the out-of-space mark set below must
    // not influence it.
    const int result = TrpReportBand::FinishGenerate();
    TrpCustomEngine* engine = Engine();
    if (!NewPage() || FAlreadyPageBreak) {
        if (engine) engine->ExcludeGenerationState(gsTitle);
    } else {
        FAlreadyPageBreak = true;
        // Pretending that the room has run out is what makes the engine start a new page. An
        // invisible title leaves the rest of the page to the others.
        if (Visible()) SetOutOfSpace(true);
    }
    return result;
}

void TrpSummaryBand::PlaceBand() {
    TrpCustomEngine* engine = Engine();
    // On the first call the band is not placed at all; it only asks for a page. The mark is set
    // before the return, so the next call goes on to the real placing. An invisible summary takes
    // no new page.
    if (NewPage() && !FAlreadyPageBreak) {
        FAlreadyPageBreak = true;
        if (Visible()) {
            SetOutOfSpace(true);
            return;
        }
    }
    // After left-to-right columns the summary takes the full width again; with top-to-bottom
    // columns it waits for a new page while a column other than the first is open.
    const auto* detail = dynamic_cast<const TrpDetailBand*>(Report()->GetDetailBand());
    const int leftMargin = engine ? engine->Page().PageDef().mmMarginLeft : 0;
    if (engine && Report()->Columns() != 1 && detail && detail->ColumnTraversal() == ctLeftToRight) {
        const QRect position = engine->PrintPosRect();
        // Only the left edge goes back to the margin; the top stays, so the summary follows
        // directly below the columns.
        engine->SetPrintPosRect(leftMargin, position.top(), position.right(), position.bottom());
    } else if (engine && Report()->Columns() != 1 && engine->PrintPosRect().left() != leftMargin) {
        SetOutOfSpace(true);
        return;
    }
    TrpReportBand::PlaceBand();
}

// Enters the summary state, which group headers look at as well. PageEnd leaves it again, so it is
// set anew if the summary goes on to another page.
void TrpSummaryBand::StartGenerate() {
    TrpReportBand::StartGenerate();
    TrpCustomEngine* engine = Engine();
    if (!engine) return;
    engine->IncludeGenerationState(gsSummary);
    // True for the visit that will only ask for a new page. The group's break number is then left
    // for the following visit, and it is not lowered again when the band merely continues after an
    // overflow, so this happens once for the summary.
    const bool pageBreakCycle = NewPage() && !FAlreadyPageBreak && Visible();
    if (!pageBreakCycle && engine->ControlGroup && !OverFlow() && !PartialGeneration())
        engine->ControlGroup->LowerBreakNo();
}

void TrpSummaryBand::PageEnd() {
    TrpReportBand::PageEnd();
    if (TrpCustomEngine* engine = Engine()) engine->ExcludeGenerationState(gsSummary);
}

void TrpColumnFooterBand::PlaceBand() {
    TrpCustomEngine* engine = Engine();
    if (!engine) return;
    const TrpPageDef pageDef = engine->Page().PageDef();
    // Starts where the engine's room for the other bands ends, not at a distance from the margin
    // as the page footer does. The margin still serves as the lower limit.
    const int top = engine->GetPageBottom();
    BandEngine()->PlaceAt(pageDef.mmHeight - pageDef.mmMarginBottom, top, engine->PrintPosRect().left(),
                          engine->PrintPosRect().right(), top + mmHeight());
}

void TrpColumnFooterBand::AfterGenerateCycle() {
    const TrpCustomEngine* engine = Engine();
    // PlaceBand has put the band at the foot of the page. If it used no space there and the report
    // runs inside another one, the engine's own position is taken back before the base step goes
    // on.
    if (engine && SpaceUsed() == 0 && (Report()->ParentReport() || Report()->PrintingAsSubReport))
        SetPrintPosRect(engine->PrintPosRect());
    TrpBasicBand::AfterGenerateCycle();
}

// ---- Detail band

TrpDetailBand::TrpDetailBand(TrpOwner* owner) : TrpBasicBand(owner) {
    CacheRecordSize = DetailBandRecordSize;
    SetCaptionIndex(189);
    SetUserName(QStringLiteral("Detail"));
    // The band engine comes with the first run.
    SetBandEngine(nullptr);
}

// The caches are dropped before LeaveReport, since Report() gives null afterwards. The engine goes
// while the band is still a complete detail band.
TrpDetailBand::~TrpDetailBand() {
    if (FDataPipeline && Report()) Report()->ClearCaches();
    LeaveReport();
    SetBandEngine(nullptr);
}

QString TrpDetailBand::GetSortKey() const {
    return RankText(5);
}

TrpDataPipeline* TrpDetailBand::BandDataPipeline() const {
    // A band without a pipeline of its own follows the report's. SetDataPipeline uses the same
    // rule to find out what the components followed until now.
    return FDataPipeline ? FDataPipeline : TrpBasicBand::BandDataPipeline();
}

void TrpDetailBand::SetDataPipeline(TrpDataPipeline* pipeline) {
    if (pipeline == FDataPipeline) return;
    // The report's pipeline is already in effect without being set here, so naming it explicitly
    // is ignored.
    if (pipeline && Report() && pipeline == Report()->DataPipeline()) return;
    // The components compare with the pipeline they followed, the report's without an own one.
    TrpDataPipeline* old = BandDataPipeline();
    // The band listens to the pipeline it points to, and to no former one. Without this link it
    // would not learn that the pipeline is being freed and would keep a dangling pointer.
    if (FDataPipeline) RemoveNotifyTarget(FDataPipeline);
    FDataPipeline = pipeline;
    if (pipeline) AddNotifyTarget(pipeline);
    Notify(pipeline, opDataChange);
    // During loading the stored pipeline name must survive, as it is still needed to find the
    // pipeline, and the components bring their own links.
    if (IsReading() || (DesignState() & dsDesignUpdate)) return;
    DataPipelineName = pipeline ? pipeline->UserName() : QString();
    ResetReport();
    // The components that follow the band's pipeline follow it to the new one.
    auto* fields = dynamic_cast<TrpCustomDataPipeline*>(pipeline);
    for (int i = 0; i < ObjectCount(); ++i) {
        TrpComponent* object = Objects(i);
        if (!object->IsDataAware() || !object->ParentDataPipeline()) continue;
        TrpDataPipeline* bound = object->DataPipeline();
        // A component moves along if it was bound to the former pipeline. An unbound one is taken
        // if it names no field, or if the new pipeline knows its field: one naming "Total" stays
        // unbound when the new pipeline has no field of that name.
        const bool takes = (bound && bound == old) ||
                           (!bound && (object->DataField().isEmpty() || (fields && fields->FindFieldByName(object->DataField()))));
        if (takes) object->SetDataPipeline(pipeline);
    }
}

void TrpDetailBand::SetPrintHeight(TrpPrintHeightType value) {
    // Together with SetColumnTraversal this keeps one rule: a band that fills columns from left to
    // right has a static height. The request is dropped without a message.
    if (value == phDynamic && FColumnTraversal == ctLeftToRight) return;
    TrpBasicBand::SetPrintHeight(value);
}

void TrpDetailBand::SetColumnTraversal(TrpColumnTraversalType value) {
    FColumnTraversal = value;
    ResetReport();
    // The other half of the rule: a band that is already dynamic is made static when the traversal
    // changes.
    if (value == ctLeftToRight && PrintHeight() == phDynamic) TrpBasicBand::SetPrintHeight(phStatic);
}

void TrpDetailBand::SetBandsPerRecord(int value) {
    // Values below 1 are raised to 1.
    FBandsPerRecord = std::max(value, 1);
    ResetReport();
}

int TrpDetailBand::BandsPerRecordCount() const {
    // The counter lives in the engine, so it is 0 before the first run has made one.
    const auto* engine = dynamic_cast<const TrpDetailBandEngine*>(BandEngine());
    return engine ? engine->BandsPerRecordCount : 0;
}

void TrpDetailBand::StartRun() {
    // A fresh engine for every run, because the columns and traversal may have changed since. The
    // horizontal one is used only when there are at least two columns to fill; with a single
    // column, left to right is the same as top to bottom.
    SetBandEngine(nullptr);
    if (FColumnTraversal == ctLeftToRight && Report() && Report()->Columns() >= 2)
        SetBandEngine(std::make_unique<TrpHorizontalBandEngine>());
    else
        SetBandEngine(std::make_unique<TrpVerticalBandEngine>());
    BandEngine()->StartRun();
}

void TrpDetailBand::Notify(TrpCommunicator* sender, int operation) {
    TrpBasicBand::Notify(sender, operation);
    // Only the band's own pipeline matters here. One followed through the report is not compared,
    // since FDataPipeline is null then.
    if (!sender || sender != FDataPipeline) return;
    if (operation == opFreeing) {
        // A pipeline being freed makes the cached pages useless, and the pointer is cleared at
        // once so that BandDataPipeline falls back to the report's.
        if (Report()) Report()->ClearCaches();
        FDataPipeline = nullptr;
        ResetReport();
    } else if (operation == opDataChange) {
        ResetReport();
    }
}

void TrpDetailBand::WriteExtra(TrpCacheRecord& record) const {
    // Two placeholder fields again; ReadExtra takes them out in the same order.
    record.PutBoolean(false);
    record.PutBoolean(false);
    record.PutInteger(BandsPerRecordCount());
}

void TrpDetailBand::ReadExtra(TrpCacheRecord& record) {
    record.GetBoolean();
    record.GetBoolean();
    // Read before looking for the engine, so the record moves on even if there is nobody to take
    // the number.
    const int count = record.GetInteger();
    if (auto* engine = dynamic_cast<TrpDetailBandEngine*>(BandEngine())) engine->BandsPerRecordCount = count;
}

// ---- Page style

TrpPageStyle::TrpPageStyle(TrpOwner* owner) : TrpBasicBand(owner) {
    SetCaptionIndex(691);
    SetUserName(QStringLiteral("PageStyle"));
}

TrpPageStyle::~TrpPageStyle() {
    LeaveReport();
}

QString TrpPageStyle::GetSortKey() const {
    // While printing, rank 0 puts the style ahead of all other bands, so it lies beneath what they
    // print. Otherwise rank 10 lists it after the summary with its 9.
    return RankText(Report() && Report()->IsPrinting() ? 0 : 10);
}

bool TrpPageStyle::Printing() const {
    return IsPrinting();
}

// Common path of the plain settings: nothing changes during printing, and an equal value does not
// reset the report.
template <class T> void TrpPageStyle::StoreSetting(T& field, const T& value) {
    if (Printing() || value == field) return;
    field = value;
    Changed();
    ResetReport();
}

void TrpPageStyle::SetDataPipeline(TrpDataPipeline* pipeline) {
    if (Printing() || pipeline == FDataPipeline) return;
    if (FDataPipeline) RemoveNotifyTarget(FDataPipeline);
    FDataPipeline = pipeline;
    if (pipeline) AddNotifyTarget(pipeline);
    Changed();
    ResetReport();
}

void TrpPageStyle::SetPageSetting(TrpPageSettingType value) {
    StoreSetting(FPageSetting, value);
}

void TrpPageStyle::SetStartPage(int value) {
    StoreSetting(FStartPage, value);
}

void TrpPageStyle::SetEndPage(int value) {
    StoreSetting(FEndPage, value);
}

void TrpPageStyle::SetSinglePage(int value) {
    StoreSetting(FSinglePage, value);
}

void TrpPageStyle::SetPageList(const QStringList& pages) {
    StoreSetting(FPageList, pages);
}

void TrpPageStyle::SetValidPages(const QString& pages) {
    // Sets three things together: the text, the page list parsed from it and the page setting,
    // which turns to psPageList whatever it was before.
    if (Printing() || pages == FValidPages) return;
    FValidPages = pages;
    FPageList = ParsePageRangeText(pages, false);
    FPageSetting = psPageList;
    Changed();
    ResetReport();
}

// Answers for one page number whether the style applies to it, according to the page setting.
bool TrpPageStyle::OnPage(int pageNo) const {
    switch (FPageSetting) {
    case psAll:
        return true;
    case psPageList:
        // The comparison is by text, so entries must have the padded form: page 12 matches six
        // spaces and "12", but not a bare "12".
        return FPageList.contains(RankText(pageNo));
    case psSinglePage:
        return pageNo == FSinglePage;
    case psFirstPage:
        return pageNo == 1;
    case psLastPage: {
        TrpCustomReport* main = Report() ? Report()->MainReport() : nullptr;
        const TrpCustomEngine* engine = main ? main->Engine() : nullptr;
        // The page count is final only after the first pass. Until then no page counts as the last
        // one, so this setting has its effect from the second pass on.
        return engine && engine->FirstPassCompleted && pageNo == engine->AbsolutePageCount;
    }
    // With StartPage 3 and EndPage 5 the pages 3, 4 and 5 match. If both are 0, no page from 1 up
    // does.
    case psPageRange:
        // The range from StartPage to EndPage, both included.
        return FStartPage <= pageNo && pageNo <= FEndPage;
    }
    return false;
}

void TrpPageStyle::StartRun() {
    TrpBasicBand::StartRun();
    // The style drives the data itself only when it has a pipeline and the report has none.
    // AfterPrintCycle then moves one record further for each style printed.
    FTraverseData = FDataPipeline && Report() && !Report()->DataPipeline();
}

void TrpPageStyle::BeforePrintCycle() {
    // With psAll the style keeps Visible as set; otherwise its setting decides per page.
    if (FPageSetting != psAll) {
        TrpCustomReport* main = Report() ? Report()->MainReport() : nullptr;
        // Decided before the base step, so that step already sees the new visibility. SetVisible
        // is avoided because it would reset the report in the middle of printing. Without a main
        // report the page number is taken as 0.
        StoreVisible(OnPage(main ? main->AbsolutePageNo() : 0));
    }
    TrpBasicBand::BeforePrintCycle();
}

void TrpPageStyle::PlaceBand() {
    TrpCustomEngine* engine = Engine();
    if (!engine) return;
    // Kept because the style covers the page from the top margin down without using up room.
    // AfterPrintCycle puts the position back, and the other bands print over it as if it were not
    // there.
    FSavedPrintPos = engine->PrintPosRect();
    const TrpPageDef pageDef = engine->Page().PageDef();
    const int top = pageDef.mmMarginTop;
    BandEngine()->PlaceAt(pageDef.mmHeight - pageDef.mmMarginBottom, top, FSavedPrintPos.left(), FSavedPrintPos.right(),
                          top + mmHeight());
}

void TrpPageStyle::AfterPrintCycle() {
    TrpBasicBand::AfterPrintCycle();
    TrpCustomEngine* engine = Engine();
    // A style that has not fitted yet is not complete, and its record must not be left before the
    // rest is printed.
    if (!OverFlow()) {
        SetGenerationComplete(true);
        if (FTraverseData && FDataPipeline) {
            FDataPipeline->Next();
            // Nobody else watches the end of this pipeline, so the report is told from here that
            // the data has run out.
            if (FDataPipeline->AtEOF() && Report()) Report()->EndOfData();
        }
    }
    if (!engine) return;
    engine->SpaceUsed = PrintPosRect().bottom();
    // Back to the position from before the style. The top is passed for the bottom edge as well,
    // which leaves a rectangle of no height, ready for the next band.
    engine->SetPrintPosRect(FSavedPrintPos.left(), FSavedPrintPos.top(), FSavedPrintPos.right(), FSavedPrintPos.top());
}

void TrpPageStyle::Notify(TrpCommunicator* sender, int operation) {
    TrpBasicBand::Notify(sender, operation);
    // Clears the link so the pointer does not dangle. Unlike the detail band, the style does not
    // react to mere data changes.
    if (operation == opFreeing && sender && sender == FDataPipeline) {
        FDataPipeline = nullptr;
        ResetReport();
    }
}

// ---- Group bands

TrpGroupBand::TrpGroupBand(TrpOwner* owner) : TrpCustomBand(owner) {
    CacheRecordSize = GroupBandRecordSize;
}

int TrpGroupBand::GroupIndex() const {
    // Never below 0, so a band without a group, or with one that is not listed, still gets a valid
    // number for its caption and sort key.
    return FGroup ? std::max(FGroup->IndexOfGroup(), 0) : 0;
}

TrpCommunicator* TrpGroupBand::GetCommunicatorParent() const {
    // A group band not yet in a report hangs on its group, so it stays connected.
    if (Report()) return Report();
    return FGroup;
}

QString TrpGroupBand::GetBandCaption() const {
    // Builds the caption from the band's text, the group index and what the group breaks on, so
    // the outermost group gets " [0]: " after the text. A group without a break name gets a text
    // according to its break type; otherwise the field's alias is shown where the pipeline can
    // supply one.
    QString text = GetEngineMessage(CaptionIndex());
    if (!FGroup) return text;
    text += QStringLiteral(" [%1]: ").arg(GroupIndex());
    const QString& breakName = FGroup->BreakName();
    if (breakName.isEmpty())
        return text + GetEngineMessage(FGroup->BreakType() == btCustomField ? 300 : 301);
    if (auto* pipeline = dynamic_cast<TrpCustomDataPipeline*>(FGroup->DataPipeline()))
        return text + pipeline->GetFieldAlias(breakName);
    return text + breakName;
}

void TrpGroupBand::StartRun() {
    TrpCustomBand::StartRun();
    // Generation says that the band is due to print. It is cleared once the band has been printed
    // completely, so a footer starts a run with nothing due; the header overrides this.
    Generation = SaveGeneration = false;
}

void TrpGroupBand::WriteExtra(TrpCacheRecord& record) const {
    record.PutBoolean(Generation);
}

void TrpGroupBand::ReadExtra(TrpCacheRecord& record) {
    Generation = record.GetBoolean();
}

TrpGroupHeaderBand::TrpGroupHeaderBand(TrpOwner* owner) : TrpGroupBand(owner) {
    CacheRecordSize = GroupHeaderBandRecordSize;
    SetCaptionIndex(192);
    SetUserName(QStringLiteral("GroupHeader"));
}

TrpGroupHeaderBand::~TrpGroupHeaderBand() {
    LeaveReport();
}

QString TrpGroupHeaderBand::GetSortKey() const {
    return RankText(4) + RankText(GroupIndex());
}

uint16_t TrpGroupHeaderBand::GetBandKind() const {
    // The kind is put together anew at each call. A header that reprints on later pages or columns
    // also counts as a page or column header, so that it gets its turn when the engine prints
    // those. The column part needs a report with more than one column.
    uint16_t kind = bkGroupHeader;
    if (FGroup && FGroup->ReprintOnSubsequentPage()) kind |= bkPageHeader;
    if (FGroup && Report() && Report()->Columns() > 1 && FGroup->ReprintOnSubsequentColumn()) kind |= bkColumnHeader;
    return kind;
}

void TrpGroupHeaderBand::WriteExtra(TrpCacheRecord& record) const {
    TrpGroupBand::WriteExtra(record);
    record.PutBoolean(FAlreadyColumnBreak);
    record.PutBoolean(FAlreadyPageBreak);
}

void TrpGroupHeaderBand::ReadExtra(TrpCacheRecord& record) {
    TrpGroupBand::ReadExtra(record);
    FAlreadyColumnBreak = record.GetBoolean();
    FAlreadyPageBreak = record.GetBoolean();
}

void TrpGroupHeaderBand::StartRun() {
    // The base step clears Generation, so it must run before the header declares itself due below.
    TrpGroupBand::StartRun();
    TrpCustomEngine* engine = Engine();
    // On a page not started yet the break counts as already taken, since breaking before the first
    // group would leave an empty page. If something has been printed before this run, a break is
    // allowed.
    FAlreadyPageBreak = !(engine && engine->GetPageStarted());
    FAlreadyColumnBreak = true;
    Generation = SaveGeneration = true;
}

// Decides in three steps what the header does here: whether it prints at all, whether it has room
// or wants a new column or page first, and, if it goes ahead, that the group starts on this page.
void TrpGroupHeaderBand::StartGenerate() {
    TrpGroupBand::StartGenerate();
    TrpCustomEngine* engine = Engine();
    if (!engine || !FGroup) {
        SetGenerationComplete(true);
        return;
    }
    // A keep-together group remembers this moment so that the engine can roll back to it,
    // unless the engine took the moment where the break's headers began.
    if (Generation && !engine->BreakMomentTaken) FGroup->SaveKeepTogether();

    const uint16_t state = engine->GenerationState();
    const bool columns = Report()->Columns() > 1;
    bool prints = true;
    // The order of the cases matters, as a reprint is recognised before the title and summary
    // state is looked at. For a group begun on page 3 in column 1, column 2 of page 3 and all
    // columns of page 4 count as later columns. A header that is neither due, nor to be reprinted,
    // nor continuing after an overflow is skipped.
    if (!Generation && KindAllowed(bkPageHeader) && FGroup->ReprintOnSubsequentPage() &&
        engine->AbsolutePageNo >= FGroup->FirstPageNo)
        prints = true;
    else if (!Generation && KindAllowed(bkColumnHeader) && FGroup->ReprintOnSubsequentColumn() &&
             (FGroup->FirstPageNo < engine->AbsolutePageNo ||
              (FGroup->FirstPageNo == engine->AbsolutePageNo && FGroup->FirstColumn < engine->CurrentColumn)))
        prints = true;
    else if (state & (gsTitle | gsSummary))
        prints = false;
    else if (!Generation && !OverFlow())
        prints = false;
    if (!prints) {
        SetGenerationComplete(true);
        return;
    }

    // Placed here to measure the room; the page break a print position above the band asks for
    // is taken once, where the cycle places the band.
    const bool positionBreak = PrintPositionBreak();
    PlaceBand();
    // Placing may have changed the mark, so the earlier value is put back and the real placing
    // decides afresh. When the room has run out, the new value stands.
    if (!OutOfSpace()) SetPrintPositionBreak(positionBreak);
    // What is left between the start of the header and the bottom of the page; the thresholds
    // below are compared with it.
    const int room = PageBottom() - StartingPosition();
    // The marks allow a break once per header. Without them the header would meet the same
    // condition on the new page and ask for another one without end. With several columns both
    // marks must be clear.
    if (!FAlreadyPageBreak && (!columns || !FAlreadyColumnBreak)) {
        if (columns && Generation && FGroup->NewColumn()) {
            FAlreadyColumnBreak = true;
            SetOutOfSpace(true);
        } else if (Generation && FGroup->NewPage()) {
            FAlreadyPageBreak = true;
            SetOutOfSpace(true);
        } else if (columns && room < FGroup->mmNewColumnThreshold()) {
            // With 15000 left and a threshold of 20000 the header moves on instead of starting so
            // low. Here and in the page case below it need not be due: a reprinted header is held
            // to the thresholds too.
            FAlreadyColumnBreak = true;
            SetOutOfSpace(true);
        } else if (room < FGroup->mmNewPageThreshold()) {
            FAlreadyPageBreak = true;
            SetOutOfSpace(true);
        }
    }
    if (!OutOfSpace() && !OverFlow() && (Generation || KindAllowed(bkTitle))) {
        // Reached only when the header really starts here, so the group's first page is not one
        // that the header has just left.
        FGroup->MarkFirstPage();
        engine->SyncData();
    }
}

void TrpGroupHeaderBand::BeforePrintCycle() {
    // Raised for a real break and for its first part only, not for reprints or for the rest of a
    // header that has overflowed.
    if (FGroup && Generation && !OverFlow() && !PartialGeneration()) FGroup->DoBeforeGroupBreak();
    TrpGroupBand::BeforePrintCycle();
}

void TrpGroupHeaderBand::BeforeGenerateCycle() {
    // Unlike the group break event this one comes for reprinted headers as well.
    if (FGroup && !OverFlow() && !PartialGeneration()) FGroup->DoBeforeHeader();
    TrpGroupBand::BeforeGenerateCycle();
}

void TrpGroupHeaderBand::AfterPrintCycle() {
    TrpGroupBand::AfterPrintCycle();
    // A header that has overflowed or run out of space stays due and carries on at its next turn.
    // Once it is finished the break marks are cleared, so the next group may take its own break.
    if (Generation && !OverFlow() && !OutOfSpace()) {
        Generation = false;
        if (FGroup) FGroup->EndBreaking();
        FAlreadyPageBreak = FAlreadyColumnBreak = false;
    }
}

TrpGroupFooterBand::TrpGroupFooterBand(TrpOwner* owner) : TrpGroupBand(owner) {
    SetCaptionIndex(191);
    SetUserName(QStringLiteral("GroupFooter"));
}

TrpGroupFooterBand::~TrpGroupFooterBand() {
    LeaveReport();
}

QString TrpGroupFooterBand::GetSortKey() const {
    // The index is subtracted so that footers come in the reverse order of the headers: group 0
    // gets 99999998 and group 1 gets 99999997, which sorts first. Inner groups thus close before
    // outer ones. The result keeps eight digits, as RankText needs.
    return RankText(6) + RankText(99999998 - GroupIndex());
}

void TrpGroupFooterBand::StartGenerate() {
    TrpGroupBand::StartGenerate();
    // At the end of the data every footer closes its last run.
    if (!Generation && KindAllowed(bkSummary)) return;
    // A footer is left out unless its group has ended or it still has a rest to print.
    if (!Generation && !OverFlow()) SetGenerationComplete(true);
}

void TrpGroupFooterBand::BeforeGenerateCycle() {
    if (FGroup && !OverFlow() && !PartialGeneration()) FGroup->DoBeforeFooter();
    TrpGroupBand::BeforeGenerateCycle();
}

void TrpGroupFooterBand::AfterPrintCycle() {
    TrpGroupBand::AfterPrintCycle();
    // As with the header, an unfinished footer stays due, and the group hears that it is done only
    // after the last part.
    if (Generation && !OverFlow() && !OutOfSpace()) {
        Generation = false;
        if (FGroup) FGroup->FooterDone();
    }
}

int TrpGroupFooterBand::FinishGenerate() {
    // The base step comes first, because it may still find that the space is used up, which is
    // tested below.
    const int result = TrpGroupBand::FinishGenerate();
    TrpCustomEngine* engine = Engine();
    // The outermost footer (printed last) lets the next SyncData move to the new run.
    if (engine && FGroup && FGroup->IndexOfGroup() == 0 && !OutOfSpace() && !engine->AllDataTraversed &&
        KindAllowed(bkGroupFooter))
        engine->AdvanceRecord = true;
    return result;
}

// Makes a band with its owner set but without a report or group; the caller connects it. An
// unknown kind gives null.
std::unique_ptr<TrpBand> CreateBandOfType(int kind, TrpOwner* owner) {
    switch (kind) {
    case btHeader:
        return std::make_unique<TrpHeaderBand>(owner);
    case btTitle:
        return std::make_unique<TrpTitleBand>(owner);
    case btColumnHeader:
        return std::make_unique<TrpColumnHeaderBand>(owner);
    case btGroupHeader:
        return std::make_unique<TrpGroupHeaderBand>(owner);
    case btDetail:
        return std::make_unique<TrpDetailBand>(owner);
    case btGroupFooter:
        return std::make_unique<TrpGroupFooterBand>(owner);
    case btColumnFooter:
        return std::make_unique<TrpColumnFooterBand>(owner);
    case btSummary:
        return std::make_unique<TrpSummaryBand>(owner);
    case btFooter:
        return std::make_unique<TrpFooterBand>(owner);
    case btPageStyle:
        return std::make_unique<TrpPageStyle>(owner);
    default:
        return nullptr;
    }
}

// ---- stored form

namespace {

// The objects a band stores: those outside regions (a region stores its own).
std::vector<const TrpRelative*> BandStreamChildren(const TrpCommunicator& c) {
    const auto& band = static_cast<const TrpBand&>(c);
    std::vector<const TrpRelative*> children;
    // Objects inside a region are left out here; storing them twice would double them on loading.
    for (int i = 0; i < band.ObjectCount(); ++i)
        if (!band.Objects(i)->Region()) children.push_back(band.Objects(i));
    return children;
}

void BandAdoptChild(TrpCommunicator& c, std::unique_ptr<TrpRelative> child) {
    auto* component = dynamic_cast<TrpComponent*>(child.get());
    if (!component) throw EConvertError(QStringLiteral("a band holds components only"));
    auto& band = static_cast<TrpBand&>(c);
    // Ownership is handed over late: the child is released only after the band has really taken
    // it. If an exception is thrown before that, the unique_ptr still deletes the child.
    component->SetBand(&band);
    if (component->Band() != &band) throw EConvertError(QStringLiteral("the band refused it"));
    child.release();
}

void MmBand(TrfClass& rtti) {
    using B = TrpBand;
    MmHeldBy<B, TrpCustomReport>(
        rtti, "TrpCustomReport", [](const B& b) { return b.Report(); },
        [](B& b, TrpCustomReport* r) { b.SetReport(r); },
        [](const TrpCustomReport& r) { return const_cast<TrpCustomReport&>(r).IsPrinting(); });
    TrfTable<B> t(rtti);
    // Ties the event names to the same numbers that the DoAfterPrint group of methods sends.
    t.Event(QStringLiteral("AfterPrint"), evBandAfterPrint)
        .Event(QStringLiteral("BeforePrint"), evBandBeforePrint)
        .Event(QStringLiteral("AfterGenerate"), evBandAfterGenerate)
        .Event(QStringLiteral("BeforeGenerate"), evBandBeforeGenerate);
    MmRead<B>(t, "CaptionIndex", rtInteger, [](const B& b) { return TrpVariant(b.CaptionIndex()); });
    MmRead<B>(t, "Index", rtInteger, [](const B& b) { return TrpVariant(b.Index()); });
    MmRead<B>(t, "SaveCount", rtInteger, [](const B& b) { return TrpVariant(b.SaveCount()); });
    MmRead<B>(t, "VariableCount", rtInteger, [](const B& b) { return TrpVariant(b.VariableCount()); });
    MmReadWrite<B>(
        t, "DrawPage", rtBoolean, [](const B& b) { return TrpVariant(b.DrawPage); },
        [](B& b, const TrpVariant& v) { b.DrawPage = v.AsBoolean(); });
    MmRead<B>(t, "LastBand", rtBoolean, [](const B& b) { return TrpVariant(b.LastBand); });
    MmRead<B>(t, "Rank", rtString, [](const B& b) { return TrpVariant(b.GetSortKey()); });
    MmRead<B>(t, "mmWidth", rtInteger, [](const B& b) { return TrpVariant(b.GetWidth()); });
    MmObject<B>(
        t, "Report", "TrpCustomReport", [](const B& b) -> TrpCommunicator* { return b.Report(); },
        [](B& b, TrpCommunicator* c) { MmMoveToReport(b, c); });
    MmObjectArray<B>(
        t, "Objects", "TrpComponent", [](const B& b) { return b.ObjectCount(); },
        [](const B& b, int i) -> TrpCommunicator* { return b.Objects(i); });
    MmObjectArray<B>(
        t, "Saves", "TrpComponent", [](const B& b) { return b.SaveCount(); },
        [](const B& b, int i) -> TrpCommunicator* { return b.Saves(i); });
    MmObjectArray<B>(
        t, "Variables", "TrpComponent", [](const B& b) { return b.VariableCount(); },
        [](const B& b, int i) -> TrpCommunicator* { return b.Variables(i); });
}

// The generation state a band shows while pages are made (its band engine's; none without one).
void MmCustomBand(TrfClass& rtti) {
    using B = TrpCustomBand;
    TrfTable<B> t(rtti);
    const std::pair<const char*, bool (B::*)() const> flags[] = {
        {"AllObjectsPrinted", &B::AllObjectsPrinted},
        {"Generating", &B::Generating},
        {"GenerationComplete", &B::GenerationComplete},
        {"OutOfSpace", &B::OutOfSpace},
        {"OverFlow", &B::OverFlow},
        {"PartialGeneration", &B::PartialGeneration},
        {"PrintingSection", &B::PrintingSection},
        {"PrintPositionBreak", &B::PrintPositionBreak},
    };
    // One loop registers every flag from the table. The getter is copied into the lambda by name
    // because C++17 does not let a lambda capture a structured binding directly, and the copy also
    // outlives the loop.
    for (const auto& [name, get] : flags)
        MmRead<B>(t, name, rtBoolean, [get = get](const B& b) { return TrpVariant((b.*get)()); });
    const std::pair<const char*, int (B::*)() const> numbers[] = {
        {"Count", &B::Count},
        {"CurrentPosition", &B::CurrentPosition},
        {"CumulativeCurrentPosition", &B::CumulativeCurrentPosition},
        {"PageBottom", &B::PageBottom},
        {"PartialAdjustment", &B::PartialAdjustment},
        {"SpaceUsed", &B::SpaceUsed},
        {"StartingPosition", &B::StartingPosition},
    };
    for (const auto& [name, get] : numbers)
        MmRead<B>(t, name, rtInteger, [get = get](const B& b) { return TrpVariant((b.*get)()); });
    MmObject<B>(t, "CurrentObject", "TrpComponent",
                [](const B& b) -> TrpCommunicator* { return b.CurrentObject(); });
    MmObject<B>(t, "MaxStretchable", "TrpStretchable",
                [](const B& b) -> TrpCommunicator* { return b.MaxStretchable(); });
}

// The bands whose print height is fixed show it read-only.
template <class B> void MmFixedPrintHeight(TrfClass& rtti) {
    // Registers the property with no setter, which makes it read-only for these classes although
    // the base band publishes it as writable.
    TrfTable<B>(rtti)
        .Prop(
            QStringLiteral("PrintHeight"), rtEnum,
            [](const B& b) { return TrpVariant(int64_t(b.PrintHeight())); }, nullptr, TrpVariant(),
            QStringLiteral("TrpPrintHeightType"))
        .ByName();
}

void MmDetailBand(TrfClass& rtti) {
    using D = TrpDetailBand;
    TrfTable<D> t(rtti);
    MmRead<D>(t, "BandsPerRecordCount", rtInteger,
              [](const D& d) { return TrpVariant(d.BandsPerRecordCount()); });
    MmObject<D>(
        t, "DataPipeline", "TrpDataPipeline", [](const D& d) -> TrpCommunicator* { return d.DataPipeline(); },
        [](D& d, TrpCommunicator* c) { d.SetDataPipeline(MmTarget<TrpDataPipeline>(c, "DataPipeline")); });
}

void MmGroupBand(TrfClass& rtti) {
    using G = TrpGroupBand;
    // A group band makes no sense without its group, so creating one on its own through reflection
    // ends in an error instead of a loose band.
    rtti.AdoptMade = [](TrpCommunicator& made, TrpCommunicator&) {
        throw EConvertError(QStringLiteral("A %1 is made with its group").arg(made.ClassName()));
    };
    TrfTable<G> t(rtti);
    MmRead<G>(t, "Description", rtString, [](const G& g) { return TrpVariant(g.GetBandCaption()); });
    MmRead<G>(t, "Generation", rtBoolean, [](const G& g) { return TrpVariant(g.Generation); });
    MmRead<G>(t, "SaveGeneration", rtBoolean, [](const G& g) { return TrpVariant(g.SaveGeneration); });
    MmObject<G>(t, "Group", "TrpGroup", [](const G& g) -> TrpCommunicator* { return g.Group(); });
}

void MmGroupHeaderBand(TrfClass& rtti) {
    using H = TrpGroupHeaderBand;
    TrfTable<H> t(rtti);
    MmRead<H>(t, "AlreadyPageBreak", rtBoolean, [](const H& h) { return TrpVariant(h.AlreadyPageBreak()); });
}

} // namespace

// Every band class, from the band up.
void RegisterBandReflection() {
    using B = TrpBand;
    // A derived class is registered with the pointer to its base, so the calls below have to run
    // from the base down. The last argument is true for the ten classes that CreateBandOfType can
    // make, and false for those that only serve as a base.
    auto band =
        MakeCommunicatorRTTI<B>(QStringLiteral("TrpBand"), RegisteredModelClass("TrpCacheable"), false);
    {
        TrfTable<B> t(*band);
        MrMM<B>(*band, "mmBottomOffset", &B::mmBottomOffset, &B::SetmmBottomOffset);
        MrMM<B>(*band, "mmHeight", &B::mmHeight, &B::SetmmHeight);
        MrMM<B>(*band, "mmPrintPosition", &B::mmPrintPosition, &B::SetmmPrintPosition);
        MrProp(t, "PrintHeight", &B::PrintHeight, &B::SetPrintHeight, TrpVariant(int64_t(phStatic)),
               "TrpPrintHeightType");
        MrProp(t, "Save", &B::Save, &B::SetSave, TrpVariant(false));
        MrProp(t, "Visible", &B::Visible, &B::SetVisible, TrpVariant(true));
        // The unit-based names reach the same stored lengths as the mm names above, converted by
        // the band's units.
        MrUnits(t, "BottomOffset", &B::BottomOffset, &B::SetBottomOffset);
        MrUnits(t, "Height", &B::Height, &B::SetHeight);
        MrUnits(t, "PrintPosition", &B::PrintPosition, &B::SetPrintPosition);
        t.Prop(
             QStringLiteral("Caption"), rtString, [](const B& b) { return TrpVariant(b.Caption()); },
             [](B& b, const TrpVariant& v) { b.SetCaption(v.AsString()); })
            .ByName();
        MrRead(t, "ObjectCount", &B::ObjectCount);
        MrRead(t, "spHeight", &B::spHeight);
        MrProp(t, "Units", &B::Units, &B::SetUnits, TrpVariant(), "TrpUnitType");
        t.NotStored();
        // Older definitions.
        MrDropped(t, "OnPrint");
        MrDropped(t, "OnSaveLineEnd");
        MrDropped(t, "OnSaveLineStart");
        MrDropped(t, "Left");
        MrDropped(t, "Top");
    }
    // Both hooks must be set before the object is moved into MrRegister below; afterwards only the
    // returned pointer may be used.
    band->StreamChildren = BandStreamChildren;
    band->AdoptChild = BandAdoptChild;
    const TrfClass* bandClass = MrRegister(std::move(band), MmBand);
    const TrfClass* customBand = MrRegister(
        MakeCommunicatorRTTI<TrpCustomBand>(QStringLiteral("TrpCustomBand"), bandClass, false), MmCustomBand);
    const TrfClass* basicBand =
        MrRegister(MakeCommunicatorRTTI<TrpBasicBand>(QStringLiteral("TrpBasicBand"), customBand, false));

    using Pb = TrpPageBand;
    auto pageBand = MakeCommunicatorRTTI<Pb>(QStringLiteral("TrpPageBand"), basicBand, false);
    {
        TrfTable<Pb> t(*pageBand);
        MrProp(t, "PrintOnFirstPage", &Pb::PrintOnFirstPage, &Pb::SetPrintOnFirstPage, TrpVariant(true));
        MrProp(t, "PrintOnLastPage", &Pb::PrintOnLastPage, &Pb::SetPrintOnLastPage, TrpVariant(true));
    }
    const TrfClass* pageBandClass = MrRegister(std::move(pageBand), MmFixedPrintHeight<TrpPageBand>);
    MrRegister(MakeCommunicatorRTTI<TrpHeaderBand>(QStringLiteral("TrpHeaderBand"), pageBandClass, true));
    MrRegister(MakeCommunicatorRTTI<TrpFooterBand>(QStringLiteral("TrpFooterBand"), pageBandClass, true),
               MmFixedPrintHeight<TrpFooterBand>);

    using Rb = TrpReportBand;
    auto reportBand = MakeCommunicatorRTTI<Rb>(QStringLiteral("TrpReportBand"), basicBand, false);
    MrProp(TrfTable<Rb>(*reportBand), "NewPage", &Rb::NewPage, &Rb::SetNewPage, TrpVariant(false));
    const TrfClass* reportBandClass = MrRegister(std::move(reportBand));
    MrRegister(MakeCommunicatorRTTI<TrpTitleBand>(QStringLiteral("TrpTitleBand"), reportBandClass, true));
    MrRegister(MakeCommunicatorRTTI<TrpSummaryBand>(QStringLiteral("TrpSummaryBand"), reportBandClass, true));
    MrRegister(
        MakeCommunicatorRTTI<TrpColumnHeaderBand>(QStringLiteral("TrpColumnHeaderBand"), basicBand, true));
    MrRegister(
        MakeCommunicatorRTTI<TrpColumnFooterBand>(QStringLiteral("TrpColumnFooterBand"), basicBand, true),
        MmFixedPrintHeight<TrpColumnFooterBand>);

    using Db = TrpDetailBand;
    auto detail = MakeCommunicatorRTTI<Db>(QStringLiteral("TrpDetailBand"), basicBand, true);
    {
        TrfTable<Db> t(*detail);
        MrPipelineName<Db>(
            t, "DataPipelineName", [](const Db& d) { return d.DataPipeline(); }, &Db::DataPipelineName);
        MrProp(t, "BandsPerRecord", &Db::BandsPerRecord, &Db::SetBandsPerRecord, TrpVariant(1));
        MrProp(t, "ColumnTraversal", &Db::ColumnTraversal, &Db::SetColumnTraversal,
               TrpVariant(int64_t(ctTopToBottom)), "TrpColumnTraversalType");
        MrProp(t, "PrintCount", &Db::PrintCount, &Db::SetPrintCount, TrpVariant(0));
        MrDropped(t, "DataSource");
        MrDropped(t, "NoRecordsAction");
        MrDropped(t, "SkipWhenNoRecords");
    }
    MrRegister(std::move(detail), MmDetailBand);

    using Ps = TrpPageStyle;
    auto style = MakeCommunicatorRTTI<Ps>(QStringLiteral("TrpPageStyle"), basicBand, true);
    {
        TrfTable<Ps> t(*style);
        MrPipelineName<Ps>(
            t, "DataPipelineName", [](const Ps& p) { return p.DataPipeline(); }, &Ps::DataPipelineName);
        MrProp(t, "EndPage", &Ps::EndPage, &Ps::SetEndPage, TrpVariant(0));
        t.Custom(
            QStringLiteral("PageList"), [](const Ps& p) { return LinesToStream(p.PageList()); },
            [](Ps& p, const TStreamValue& v) { p.SetPageList(LinesFromStream(v)); });
        MrProp(t, "PageSetting", &Ps::PageSetting, &Ps::SetPageSetting, TrpVariant(int64_t(psAll)),
               "TrpPageSettingType");
        MrProp(t, "SinglePage", &Ps::SinglePage, &Ps::SetSinglePage, TrpVariant(0));
        MrProp(t, "StartPage", &Ps::StartPage, &Ps::SetStartPage, TrpVariant(0));
        // Setting this goes through SetValidPages, so a changed text also replaces PageList and
        // switches PageSetting to psPageList.
        MrProp(t, "ValidPages", &Ps::ValidPages, &Ps::SetValidPages, TrpVariant(QString()));
    }
    MrRegister(std::move(style));

    const TrfClass* groupBand = MrRegister(
        MakeCommunicatorRTTI<TrpGroupBand>(QStringLiteral("TrpGroupBand"), customBand, false), MmGroupBand);
    MrRegister(
        MakeCommunicatorRTTI<TrpGroupHeaderBand>(QStringLiteral("TrpGroupHeaderBand"), groupBand, true),
        MmGroupHeaderBand);
    MrRegister(
        MakeCommunicatorRTTI<TrpGroupFooterBand>(QStringLiteral("TrpGroupFooterBand"), groupBand, true));
}
