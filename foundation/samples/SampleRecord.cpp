/*
 * Writes sample records and their shapes as tagged fields, reads them back and compares them. A
 * shape goes out as its base field, then a header with its class name, then its own fields. The
 * record puts its shapes into a polymorphic list stored as one tagged block, and on loading that
 * list is read with the registry that ties class names to loaders. Each loader must read tags,
 * widths and order just as the matching Save wrote them, so the two change together. The example
 * builds a fixed record with one shape of each kind.
 */
#include "SampleRecord.h"

#include <cstring>

void TSampleShape::Save(TStream& stream) const {
    StreamUtil::WriteTaggedString(1, stream, Name);
}

void TSampleShape::LoadBase(TStream& stream) {
    Name = StreamUtil::ReadTaggedString(1, stream);
}

bool TSampleShape::Equals(const TSampleShape& other) const {
    // Comparing the class names here is what lets the overrides cast other to their own type
    // afterwards.
    return ClassName() == other.ClassName() && Name == other.Name;
}

void TSampleCircle::Save(TStream& stream) const {
    TSampleShape::Save(stream);
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedDouble(3, stream, Radius);
}

std::unique_ptr<TSampleShape> TSampleCircle::Load(TStream& stream) {
    auto c = std::make_unique<TSampleCircle>();
    c->LoadBase(stream);
    // The header stands after the base field, so LoadBase has to run before this.
    StreamUtil::ReadHeader(stream, c->ClassName());
    c->Radius = StreamUtil::ReadTaggedDouble(3, stream);
    return c;
}

bool TSampleCircle::Equals(const TSampleShape& other) const {
    return TSampleShape::Equals(other) && static_cast<const TSampleCircle&>(other).Radius == Radius;
}

void TSampleSquare::Save(TStream& stream) const {
    TSampleShape::Save(stream);
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedInt(3, stream, Side);
    StreamUtil::WriteTaggedBool(4, stream, Filled);
}

std::unique_ptr<TSampleShape> TSampleSquare::Load(TStream& stream) {
    auto s = std::make_unique<TSampleSquare>();
    s->LoadBase(stream);
    StreamUtil::ReadHeader(stream, s->ClassName());
    s->Side = StreamUtil::ReadTaggedInt(3, stream);
    s->Filled = StreamUtil::ReadTaggedBool(4, stream);
    return s;
}

bool TSampleSquare::Equals(const TSampleShape& other) const {
    if (!TSampleShape::Equals(other)) return false;
    const auto& o = static_cast<const TSampleSquare&>(other);
    return o.Side == Side && o.Filled == Filled;
}

const TClassRegistry<TSampleShape>& SampleShapeRegistry() {
    // Built once, on the first call. The registered names repeat the literals that the ClassName
    // overrides return, so a renamed class needs both changed.
    static const TClassRegistry<TSampleShape> registry = [] {
        TClassRegistry<TSampleShape> r;
        r.Register(QStringLiteral("TSampleCircle"), &TSampleCircle::Load);
        r.Register(QStringLiteral("TSampleSquare"), &TSampleSquare::Load);
        return r;
    }();
    return registry;
}

void TSampleRecord::Save(TStream& stream) const {
    StreamUtil::WriteHeader(stream, QStringLiteral("TSampleRecord"));
    StreamUtil::WriteTaggedInt(3, stream, Small, 1);
    StreamUtil::WriteTaggedInt(4, stream, Medium, 2);
    StreamUtil::WriteTaggedInt(5, stream, Large, 4);
    StreamUtil::WriteTaggedBool(6, stream, Flag);
    StreamUtil::WriteTaggedDouble(7, stream, Real);
    StreamUtil::WriteTaggedDateTime(8, stream, Stamp);
    StreamUtil::WriteTaggedString(9, stream, Text);
    StreamUtil::WriteTaggedString(10, stream, Empty);
    TMemoryStream nested(Nested);
    StreamUtil::WriteTaggedStream(11, stream, nested);
    // The list is built in memory first because WriteTaggedStream takes a stream as the content of
    // one field.
    TMemoryStream list;
    WritePolymorphicList(list, QStringLiteral("TSampleShapeList"), Shapes);
    StreamUtil::WriteTaggedStream(12, stream, list);
}

TSampleRecord TSampleRecord::Load(TStream& stream) {
    TSampleRecord r;
    StreamUtil::ReadHeader(stream, QStringLiteral("TSampleRecord"));
    // The cast keeps the low eight bits, so a stored 200 comes back as 200 whether the reader
    // returned 200 or -56.
    r.Small = static_cast<uint8_t>(StreamUtil::ReadTaggedInt(3, stream, 1));
    r.Medium = static_cast<uint16_t>(StreamUtil::ReadTaggedInt(4, stream, 2));
    r.Large = StreamUtil::ReadTaggedInt(5, stream, 4);
    r.Flag = StreamUtil::ReadTaggedBool(6, stream);
    r.Real = StreamUtil::ReadTaggedDouble(7, stream);
    r.Stamp = StreamUtil::ReadTaggedDateTime(8, stream);
    r.Text = StreamUtil::ReadTaggedString(9, stream);
    r.Empty = StreamUtil::ReadTaggedString(10, stream);
    TMemoryStream nested;
    StreamUtil::ReadTaggedStream(11, stream, nested);
    r.Nested = nested.Bytes();
    TMemoryStream list;
    StreamUtil::ReadTaggedStream(12, stream, list);
    // The list reader has to begin at the start of the copied block. Nested needs no such step,
    // since its bytes are taken as a whole.
    list.SetPosition(0);
    ReadPolymorphicList(list, QStringLiteral("TSampleShapeList"), SampleShapeRegistry(),
                        [&r](std::unique_ptr<TSampleShape> shape) { r.Shapes.push_back(std::move(shape)); });
    return r;
}

// The shape counts are compared before the loop, which indexes both lists. Comparing Real and
// Stamp by their bytes tells 0.0 from -0.0 and lets a NaN equal its own copy.
bool TSampleRecord::Equals(const TSampleRecord& o) const {
    if (Small != o.Small || Medium != o.Medium || Large != o.Large || Flag != o.Flag || Text != o.Text ||
        Empty != o.Empty || Nested != o.Nested || Shapes.size() != o.Shapes.size())
        return false;
    // Reals compare by their bytes: what was written is what is read.
    if (std::memcmp(&Real, &o.Real, 8) != 0 || std::memcmp(&Stamp, &o.Stamp, 8) != 0) return false;
    for (size_t i = 0; i < Shapes.size(); ++i)
        if (!Shapes[i]->Equals(*o.Shapes[i])) return false;
    return true;
}

TSampleRecord TSampleRecord::Example() {
    TSampleRecord r;
    // Above 127, so a byte wrongly taken as signed would show as -56.
    r.Small = 200;
    r.Medium = 0xFFFF; // -1 written with two bytes
    // Below -32768, so two bytes could not hold it.
    r.Large = -70000;
    r.Flag = true;
    r.Real = 62.5;
    r.Stamp = 45000.5; // 15 March 2023, noon
    r.Text = QStringLiteral("Derivatore \u00E8 \u20AC5");
    TMemoryStream nested;
    StreamUtil::WriteHeader(nested, QStringLiteral("TSampleNested"));
    StreamUtil::WriteTaggedInt(3, nested, 42);
    r.Nested = nested.Bytes();
    // The pointer keeps its concrete type until the fields are set, because Radius is not part of
    // the base class. The order of the two shapes counts, since Equals compares them by position.
    auto circle = std::make_unique<TSampleCircle>();
    circle->Name = QStringLiteral("C1");
    circle->Radius = 12.25;
    auto square = std::make_unique<TSampleSquare>();
    square->Name = QStringLiteral("Q1");
    square->Side = 7;
    square->Filled = true;
    r.Shapes.push_back(std::move(circle));
    r.Shapes.push_back(std::move(square));
    return r;
}
