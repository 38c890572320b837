#pragma once
// What the report model adds to the reflection registries: the property tables of the report,
// its bands, groups and every printable component (the published properties, what each stores
// and the entries older definitions hold), where each class may stand in a definition, the
// enumeration types of printing, and the printable component classes in their groups.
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

class TrfClass;

// Adds what the class offers by name beside its stored properties (events, methods, array
// properties, the engine objects it holds, run-time values) to its table; the registration of
// the model's tables calls it for each class before registering it.
void AddReportModelMembers(TrfClass& rtti);
// The search criteria's reflection (values by index, DisableCriteria), on the relative's.
void RegisterAutoSearchFieldReflection(const TrfClass* relative);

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
