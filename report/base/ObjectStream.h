#pragma once
// Engine objects in the component stream: an object is written as its class name, its name, the
// stored properties of its reflection table (those that differ from their defaults; an owned
// object's in place as "Owner.Property"), then its children. Reading makes each object by class
// name from the reflection registry, but only a class registered for its place: at the top of a
// record, or under the class (or an ancestor of the class) of the object that holds it. So pages
// hold draw commands and the outline command holds outline nodes, whichever library defines
// them.
//
// Everything read is untrusted: an unknown class or one not registered for its place, an unknown
// property, a value of the wrong type, nesting beyond the stream's limit: EComponentStreamError
// naming the class or property, and nothing is made. An object takes as many children as its
// record's bytes hold, as many as the writer wrote (a page of the report's commands, an outline
// node of all the groups of a run): what is made is bounded by the bytes read, as the stream's
// tree is.

#include "ComponentStream.h"
#include "Reflection.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TrpRelative;
class TrfClass;

// Allows objects of className under objects of parentClassName (empty: at the top of a record).
void RegisterStreamPlace(const QString& className, const QString& parentClassName);

// Whether objects of className may stand under an object described by parent (null: at the
// top of a record).
bool StreamPlaceAllowed(const QString& className, const TrfClass* parent);

// The object's tree as the stream holds it. EComponentStreamError for an object without a
// registered reflection.
TStreamObject StreamObjectOf(const TrpRelative& object);
// The objects of a tree read from a stream, the top one of topClass or a descendant (empty: any
// registered for the top).
std::unique_ptr<TrpRelative> ObjectFromStream(const TStreamObject& tree, const QString& topClass = {});

// An existing object (a report, made by its owner) written as a record, and a record read into
// it: the record's class must be the object's; the object's class, or its nearest ancestor,
// has a reflection. The object is reading while its properties and children are applied, then
// Loaded. A refused record leaves the object partly read: read into a new object.
void WriteObjectToStream(TStream& stream, const TrpRelative& object);
void ReadObjectFromStream(TComponentReader& reader, TrpRelative& object);

// An object whose class has a reflection of its own written as a record: the signature, the
// object and its children, without the children leaveOut names (null: all of them).
void WriteObjectRecord(TStream& stream, const TrpRelative& object,
                       bool (*leaveOut)(const TrpRelative&) = nullptr);

// ---- Reading ahead in a record: the reader stands in an object's list of properties.

// Reads the properties' names (case ignored), skipping their values, up to the name wanted (true:
// the reader then stands before its value) or the end of the list (false, the reader before it).
bool FindStreamProperty(TComponentReader& reader, const QByteArray& name);
// The component an identifier property names, without what stands up to its last "." (a
// reference "Form1.plCustomers" gives "plCustomers"), read ahead of the properties before it;
// empty when the list has no such property or its value is no identifier. The reader itself does
// not move.
QString ReadComponentName(const TComponentReader& reader, const QByteArray& propertyName);
// An integer value, or the integer part of a real (a real no integer holds is refused).
int64_t ReadIntegerValue(TComponentReader& reader);

// One property read into an object: EComponentStreamError naming an unknown property or a
// value its setter refuses.
void ApplyStreamProperty(const TrfClass& rtti, void* handle, const TStreamProperty& sp);
