/*
 * Gives the model small helpers that work on one component and its band. A component made for a
 * parent is placed among the parent's names, and a numbered user name is read back as its number.
 * The list functions walk the band's objects and offer the names of possible partners, with shift
 * targets tested against closing a chain. The key functions turn a component's flags or its
 * z-order into the text under which a layout or drawing list files it.
 */
#include "ComponentUtils.h"

#include "CustomReport.h"
#include "Memo.h"
#include "Region.h"
#include "Stretchable.h"

std::unique_ptr<TrpCommunicator> CreateComponentForParent(
    TrpCommunicator* parent, const std::function<std::unique_ptr<TrpCommunicator>()>& make) {
    // Without a parent the component is returned as made, with no owner and no names set here.
    std::unique_ptr<TrpCommunicator> component = make();
    if (!component || !parent) return component;
    component->SetOwnerComponent(parent->Owner() ? parent->Owner() : parent);
    component->SetName(parent->MakeComponentName(component.get()));
    component->SetUserName(parent->MakeUniqueUserName(component.get()));
    return component;
}

// With the prefix "Label", "Label12" gives 12, while "Label", "Label0" and "Label1a" give false
// and leave number unchanged.
bool GetUserNameNumber(const QString& prefix, const TrpCommunicator* object, int& number) {
    if (!object) return false;
    const QString name = object->UserName();
    if (!name.startsWith(prefix)) return false;
    bool ok = false;
    const int value = name.mid(prefix.size()).toInt(&ok);
    if (!ok || value <= 0) return false;
    number = value;
    return true;
}

namespace {

QString ListName(const TrpComponent* component, bool byDescription) {
    return byDescription ? component->GetDescription() : component->Name();
}

} // namespace

void ListDrillDownCandidates(const TrpComponent* component, QStringList& list, bool byDescription) {
    if (!component || !component->Band()) return;
    const TrpBand* band = component->Band();
    for (int index = 0; index < band->ObjectCount(); ++index) {
        const TrpComponent* other = band->Objects(index);
        if (other != component && other->IsDrillDownCandidate()) list << ListName(other, byDescription);
    }
}

void ListShiftTargets(const TrpComponent* component, QStringList& list, bool byDescription) {
    if (!component || !component->Band()) return;
    const bool isStretchable = dynamic_cast<const TrpStretchable*>(component) != nullptr;
    const TrpBand* band = component->Band();
    for (int index = 0; index < band->ObjectCount(); ++index) {
        const auto* candidate = dynamic_cast<const TrpStretchable*>(band->Objects(index));
        if (!candidate) continue;
        // A stretchable is not offered itself, since the chain walk starts at the candidate.
        if (!isStretchable || IsAcceptableShiftTarget(component, candidate))
            list << ListName(candidate, byDescription);
    }
}

// With A shifting relative to B and B relative to C, C may not take A: the walk goes A, B, C and
// meets the component.
bool IsAcceptableShiftTarget(const TrpComponent* component, const TrpStretchable* candidate) {
    // A region lays out its children: it cannot print below one of them.
    if (candidate && candidate->Region() == component) return false;
    // Following the chain from the candidate: a chain that reaches the component would close.
    // The links already made never close (this test guards every one), so the walk ends.
    for (const TrpStretchable* link = candidate; link; link = link->ShiftTarget())
        if (link == component) return false;
    return true;
}

// The order of the tests decides when several flags are set: a shift target wins over Stretch, and
// StretchWithParent over ShiftWithParent. The component must not be null.
QString LayoutListKey(TrpComponent* component) {
    const auto* stretchable = dynamic_cast<TrpStretchable*>(component);
    if (stretchable && stretchable->ShiftTarget()) return QString();
    if (stretchable && stretchable->Stretch()) return StretchablesListKey;
    if (component->StretchWithParent()) return StretchWithParentListKey;
    if (component->ShiftWithParent()) return ShiftWithParentListKey;
    return StaticsListKey;
}

// Compared as text, padded keys keep numeric order for numbers from 0 to 99999999: 9 comes before
// 10, which unpadded text would reverse.
QString ZOrderKey(int zOrder) {
    // The number right-aligned in eight places, as arg(zOrder, 8) gives it, without reading a
    // format: a key is made for every component printed.
    return QString::number(zOrder).rightJustified(8, u' ');
}

void ProcessReportMessages(TrpComponent& component) {
    if (TrpCustomReport* report = component.GetReport()) report->ProcessMessages();
}

// Walks the bands of the given report alone; the report nested in a subreport is not entered.
void LocalizeMemoTabStops(TrpCustomReport& report, QChar decimalSeparator) {
    for (int bandIndex = 0; bandIndex < report.BandCount(); ++bandIndex) {
        TrpBand* band = report.Bands(bandIndex);
        for (int index = 0; index < band->ObjectCount(); ++index)
            if (auto* memo = dynamic_cast<TrpCustomMemo*>(band->Objects(index))) memo->LocalizeTabStops(decimalSeparator);
    }
}
