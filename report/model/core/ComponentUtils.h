#pragma once
// Small services over reports, bands and components: making a component for a parent, reading
// the number of a numbered user name, the lists of a band's drill-down candidates and shift
// targets, and the localisation of memo tab stops.

#include "Component.h"

#include <QStringList>
#include <memory>

class TrpCustomReport;
class TrpStretchable;

// A new component made by make (given no owner), put into the parent's name space (the
// parent's owner, or the parent itself when it has none) with a component name and a user
// name the parent gives. The caller owns it (a band takes it with SetBand).
std::unique_ptr<TrpCommunicator> CreateComponentForParent(
    TrpCommunicator* parent, const std::function<std::unique_ptr<TrpCommunicator>()>& make);

template <class T> std::unique_ptr<T> CreateComponentForParent(TrpCommunicator* parent) {
    std::unique_ptr<TrpCommunicator> made =
        CreateComponentForParent(parent, [] { return std::make_unique<T>(); });
    return std::unique_ptr<T>(static_cast<T*>(made.release()));
}

// True when the object's user name is the prefix followed by an integer above 0 (given back).
bool GetUserNameNumber(const QString& prefix, const TrpCommunicator* object, int& number);

// The other components of the component's band that are drill-down candidates, by
// description (or by component name).
void ListDrillDownCandidates(const TrpComponent* component, QStringList& list, bool byDescription = true);
// The stretchables of the component's band it may shift relative to (for a component that is
// no stretchable, every stretchable of the band), by description (or by component name).
void ListShiftTargets(const TrpComponent* component, QStringList& list, bool byDescription = true);
// None is acceptable; a candidate whose ShiftRelativeTo chain reaches the component is not, nor
// a child of the region that the component is.
bool IsAcceptableShiftTarget(const TrpComponent* component, const TrpStretchable* candidate);

// The keys of the layout lists a band or region keeps, in their order: statics, stretching,
// stretching with the parent, shifting with the parent.
inline const QString StaticsListKey = QStringLiteral("1");
inline const QString StretchablesListKey = QStringLiteral("2");
inline const QString StretchWithParentListKey = QStringLiteral("3");
inline const QString ShiftWithParentListKey = QStringLiteral("4");
// The key of the layout list a band or region puts the component into; empty for a stretchable
// that shifts relative to another (the other lays it out).
QString LayoutListKey(TrpComponent* component);
// The key under which a band or region keeps a component it draws: its z-order as "%8d".
QString ZOrderKey(int zOrder);
// Lets the application handle pending events (a cancel) between components.
void ProcessReportMessages(TrpComponent& component);

// Replaces the first "." of every tab stop of every memo of the report by the separator.
void LocalizeMemoTabStops(TrpCustomReport& report, QChar decimalSeparator);
