#pragma once
// What the report model adds to the reflection registries, in the order its start-up registers
// it: the model's enumeration types, the class families' tables (the published properties, what
// each stores, the entries older definitions hold and what it offers by name only; each at the
// end of its class's own source, built with ModelTables.h), where each class may stand in a
// definition, and the printable component classes in their groups. The order is observable (of
// two unrelated reflections of an object the first registered answers), so a family is
// registered after those it stands on and its place in the order stays.
//
// References between the objects of one definition (a component shifting relative to another,
// a subreport's drill-down component, a group a variable or a text follows) are stored as the
// referenced object's component name and joined when the whole definition is read; a
// definition reader collects them (TrpDefinitionReferences) while it applies properties.

#include <QString>
#include <functional>
#include <vector>

class TrpCommunicator;

// Registers the model's enumeration types (once; the output's first). Called by the report's
// construction.
void RegisterReportModelEnums();

// Registers the reflection tables, the stream places and the 17 printable component classes
// (once; the producer's and the output's first). Called by the report's construction.
void RegisterReportModelReflection();

// The references read while a definition is read, joined once it is whole.
class TrpDefinitionReferences {
public:
    struct TReference {
        TrpCommunicator* Object = nullptr;
        QString Property;
        QString Target; // the component name of the object referred to
        // Takes the object referred to; raises EConvertError when it is of the wrong kind.
        std::function<void(TrpCommunicator* target)> Apply;
    };
    std::vector<TReference> References;

    // The collector of the definition being read on this thread, null outside a read.
    static TrpDefinitionReferences* Current();
    // Makes this the collector of the thread while it lives.
    TrpDefinitionReferences();
    ~TrpDefinitionReferences();
    TrpDefinitionReferences(const TrpDefinitionReferences&) = delete;
    TrpDefinitionReferences& operator=(const TrpDefinitionReferences&) = delete;

private:
    TrpDefinitionReferences* FPrevious;
};
