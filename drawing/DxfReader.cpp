// The reader of the drawing's DXF import: the sections HEADER, TABLES, BLOCKS and ENTITIES from
// the index of the DXF text, wherever they stand; every other section is passed over.

#include "DxfModel.h"
#include "UIServices.h"

#include <QFileInfo>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The cap holds for each list by itself: a POLYLINE's or LWPOLYLINE's vertices, a spline's control
// points and its fit points. The 8192nd point is still taken, and the 8193rd turns the entity into
// a read error.
constexpr int MaxPolylineVertices = 8192;

QString TooManyVerticesText() {
    return QStringLiteral("Polyline contained more than %1 vertices").arg(MaxPolylineVertices);
}

QString EntityError(const QString& name) {
    return QStringLiteral("Error reading %1 entity").arg(name);
}

QString UndefinedBlockText() {
    return QStringLiteral(
        "Cannot reference an undefined BLOCK\r\n\r\n(File may not have been saved with BLOCKs)\r\n");
}

} // namespace

DXF_read_exception::DXF_read_exception(const QString& message, int line)
    : EOndaError(Compose(message, line)) {}

// A negative line means that no place in the text can be named, so the message stays as it is; the
// callers here pass -1 for errors of a whole section and for the user's abort.
QString DXF_read_exception::Compose(const QString& message, int line) {
    if (line < 0) return message;
    return message + QStringLiteral("\r\nError occured at or near line number ") + QString::number(line);
}

// ---- layers -------------------------------------------------------------------------------------

void DXF_Layer::AddEntity(std::unique_ptr<DXF_Entity> entity) {
    // Entities are grouped by class name. ListNames and Lists run in parallel, so a new name and
    // its list must be appended together or every later index would point at the wrong list.
    const QString name = entity->ClassName();
    qsizetype index = -1;
    for (qsizetype i = 0; i < ListNames.size(); ++i)
        if (ListNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    if (index < 0) {
        ListNames.append(name);
        Lists.push_back(std::make_unique<Entity_List>(name, this));
        index = ListNames.size() - 1;
    }
    if (index >= qsizetype(Lists.size())) throw EOndaError(QStringLiteral("Entity list ID mismatch"));
    // Colours 0 (by block) and 256 (by layer) are settled here, once, with the layer's colour of
    // this moment. The layer table must therefore have been read before entities are added; a
    // colour changed later doesn't reach them.
    if (entity->ColourNumber == 0 || entity->ColourNumber == 256) entity->SetColourIndex(ColourNumber);
    Lists[size_t(index)]->Entities.push_back(std::move(entity));
}

void DXF_Layer::GrowExtents(TDxfPoint& max, TDxfPoint& min) const {
    for (const auto& list : Lists)
        for (const auto& e : list->Entities)
            e->GrowExtents(max, min);
}

int DXF_Layer::EntityCount() const {
    int n = 0;
    for (const auto& list : Lists)
        n += int(list->Entities.size());
    return n;
}

// EntityCount takes a block as one entity, so the entities inside the blocks are added on top:
// five lines and one block of three entities give 6 + 3 = 9. The cast holds because AddEntity
// files each entity under its own class name.
int64_t DXF_Object::EntitiesHeld() const {
    int64_t n = EntityCount();
    for (const auto& layer : Layers)
        for (const auto& list : layer->Lists)
            if (list->Name == QLatin1String("Block_"))
                for (const auto& e : list->Entities)
                    n += int64_t(static_cast<const Block_*>(e.get())->Entities.size());
    return n;
}

// ---- the reader ---------------------------------------------------------------------------------

bool DXF_Reader::NextPair() {
    if (!FText.Next()) return false;
    if (FText.Index() > FSectionEnd) {
        FText.PushBack();
        return false;
    }
    return true;
}

// Converts the current pair's value without moving on. The error names the line after
// FText.Line(), since in DXF a value stands on the line below its group code.
double DXF_Reader::ValueAsFloat() const {
    double d = 0;
    if (!TDxfText::ToDouble(FText.Trimmed(), d))
        throw DXF_read_exception(QStringLiteral("Invalid Floating point conversion"), FText.Line() + 1);
    return d;
}

int32_t DXF_Reader::ValueAsInteger() const {
    int64_t n = 0;
    // The value is parsed in 64 bits and then held against the 32-bit range, so that 2147483648
    // becomes a read error instead of wrapping to a negative number in the cast.
    if (!TDxfText::ToInteger(FText.Trimmed(), n) || n < std::numeric_limits<int32_t>::min() ||
        n > std::numeric_limits<int32_t>::max())
        throw DXF_read_exception(QStringLiteral("Invalid Integer conversion"), FText.Line() + 1);
    return int32_t(n);
}

// Notes a name for the import report once, in the order of first meeting; the set spares a search
// of the list for each repeated entity. Without a skip list nothing is recorded.
void DXF_Reader::Skip(const QString& name) {
    if (FSkipList && !FSkipped.contains(name)) {
        FSkipped.insert(name);
        FSkipList->append(name);
    }
}

void DXF_Reader::Report() {
    if (FProgress) FProgress(std::max(FText.Index(), 0), FText.PairCount());
}

// The end must be set along with the position, because NextPair measures against it. A reader's
// false is fatal for ENTITIES only: a HEADER, TABLES or BLOCKS section that breaks off leaves what
// it has read so far and the import goes on.
void DXF_Reader::ReadSection(const TDxfSectionSpan& span, bool (DXF_Reader::*reader)()) {
    FSectionEnd = span.End;
    FText.ReturnToMark(span.Begin);
    if (!(this->*reader)() && reader == &DXF_Reader::ReadEntitiesSection)
        throw DXF_read_exception(QStringLiteral("No Entities or invalid Entities section in DXF file"), -1);
}

// The sections are read in a fixed order, whatever their order in the text. Layers must exist with
// their colours before entities take them over, and blocks must be known before the inserts of
// ENTITIES are resolved against them.
bool DXF_Reader::ReadFile() {
    bool complete = true;
    try {
        static const QStringList known = {QStringLiteral("HEADER"), QStringLiteral("TABLES"),
                                          QStringLiteral("BLOCKS"), QStringLiteral("ENTITIES")};
        for (const TDxfSectionSpan& s : FText.Sections())
            if (!known.contains(s.Name)) Skip(s.Name);
        if (!FText.StopReason().isEmpty() && FWarnings)
            FWarnings->append(QStringLiteral("Reading stopped early: ") + FText.StopReason());
        if (const TDxfSectionSpan* s = FText.FindSection(QStringLiteral("HEADER")))
            ReadSection(*s, &DXF_Reader::ReadHeader);
        if (const TDxfSectionSpan* s = FText.FindSection(QStringLiteral("TABLES")))
            ReadSection(*s, &DXF_Reader::ReadTables);
        if (const TDxfSectionSpan* s = FText.FindSection(QStringLiteral("BLOCKS")))
            ReadSection(*s, &DXF_Reader::ReadBlocks);
        const TDxfSectionSpan* entities = FText.FindSection(QStringLiteral("ENTITIES"));
        if (!entities)
            throw DXF_read_exception(QStringLiteral("No Entities or invalid Entities section in DXF file"),
                                     -1);
        ReadSection(*entities, &DXF_Reader::ReadEntitiesSection);
    } catch (const DXF_read_exception& e) {
        // An error that gets this far ends the reading but throws nothing away: the layers and
        // entities gathered until then stay in FLayers, and the caller learns from the false
        // result that the drawing is incomplete.
        UIServices().MessageBox(TMsgKind::Warning, QStringLiteral("DXF Read Error"), e.Message(),
                                TMsgButtons::Ok);
        complete = false;
    }
    // Extents the header leaves at zero, or gives the wrong way round (an empty drawing's), are
    // taken from the entities.
    const bool invalid = ExtMin.X > ExtMax.X || ExtMin.Y > ExtMax.Y;
    if (invalid || ExtMin == TDxfPoint{} || ExtMax == TDxfPoint{}) {
        if (invalid) {
            constexpr double big = std::numeric_limits<double>::max();
            // The box starts inside out at the largest values, so that the first point met
            // replaces both corners. Had the header's wrong values been kept, they would go on
            // counting as points of the drawing.
            ExtMax = {-big, -big, -big};
            ExtMin = {big, big, big};
        }
        for (const auto& layer : FLayers)
            layer->GrowExtents(ExtMax, ExtMin);
        // With no entity to grow it the box is still inside out, and it goes back to zero rather
        // than handing the huge starting values on.
        if (ExtMin.X > ExtMax.X || ExtMin.Y > ExtMax.Y) ExtMin = ExtMax = TDxfPoint{};
    }
    return complete;
}

// Looks for the point of a header variable and returns false when the next variable or a code 0
// comes first, leaving that pair for the next read. X alone is enough: Y and Z stay 0 if their
// codes don't follow directly, and the pair found in their place is put back.
bool DXF_Reader::ReadPoint(TDxfPoint& point) {
    while (NextPair()) {
        if (FText.Code() == 0 || FText.Code() == 9) {
            FText.PushBack();
            return false;
        }
        if (FText.Code() != 10) continue;
        point = {ValueAsFloat(), 0, 0};
        if (!NextPair()) return true;
        if (FText.Code() != 20) {
            FText.PushBack();
            return true;
        }
        point.Y = ValueAsFloat();
        if (NextPair()) {
            if (FText.Code() == 30)
                point.Z = ValueAsFloat();
            else
                FText.PushBack();
        }
        return true;
    }
    return false;
}

bool DXF_Reader::ReadHeader() {
    while (NextPair()) {
        const int code = FText.Code();
        if (code == 0 && FText.Is("ENDSEC")) return true;
        if (code != 9) continue;
        if (FText.Is("$EXTMAX")) {
            if (!ReadPoint(ExtMax)) return false;
        } else if (FText.Is("$EXTMIN")) {
            if (!ReadPoint(ExtMin)) return false;
        }
    }
    return false;
}

// Only the LAYER table is read. Any other is run through to its ENDTAB, so that its entries can't
// be mistaken for something else, and its name goes to the skip report unless it is VPORT.
bool DXF_Reader::ReadTables() {
    while (NextPair()) {
        if (FText.Code() != 0) continue;
        if (FText.Is("ENDSEC")) return true;
        if (!FText.Is("TABLE")) continue;
        if (!NextPair()) return false;
        if (FText.Code() == 2 && FText.Is("LAYER")) {
            if (!ReadLayerTable()) return false;
        } else {
            if (FText.Code() == 2 && !FText.Is("VPORT")) Skip(QString::fromLatin1(FText.Trimmed()));
            if (!SkipTable()) return false;
        }
    }
    return false;
}

bool DXF_Reader::ReadLayerTable() {
    // Points at the layer being filled and is null outside a LAYER entry, so codes 2 and 62 of the
    // table's own head or of a foreign entry are ignored. It stays valid while FLayers grows,
    // because the vector holds owning pointers and the layers themselves don't move.
    DXF_Layer* entry = nullptr;
    while (NextPair()) {
        const int code = FText.Code();
        if (code == 0) {
            if (FText.Is("ENDTAB")) return true;
            if (FText.Is("LAYER")) {
                FLayerIndexStale = true;
                FLayers.push_back(std::make_unique<DXF_Layer>(QString()));
                entry = FLayers.back().get();
            } else {
                Skip(QString::fromLatin1(FText.Trimmed()));
                entry = nullptr;
            }
        } else if (entry && code == 2) {
            entry->Name = FText.Text().trimmed();
            // The layer was added without a name, so an index built from the names before this
            // would miss it; FindLayer builds it anew on its next call.
            FLayerIndexStale = true;
        } else if (entry && code == 62) {
            entry->ColourNumber = ValueAsInteger();
        }
    }
    return false;
}

bool DXF_Reader::SkipTable() {
    while (NextPair())
        if (FText.Code() == 0 && FText.Is("ENDTAB")) return true;
    return false;
}

bool DXF_Reader::ReadBlocks() {
    bool ok = false;
    while (NextPair()) {
        if (FText.Code() != 0) continue;
        if (FText.Is("ENDSEC")) {
            ok = true;
            break;
        }
        if (FText.Is("BLOCK") && !ReadBlock()) break;
    }
    // The inserts inside blocks find their blocks once every block is known, so a block may
    // insert one defined further down.
    if (Entity_List* blocks = FindBlockList()) {
        try {
            // This runs even if the section broke off, with the blocks read until then. A missing
            // block is turned into a DXF_read_exception because that is the type ReadFile catches,
            // and it ends the import before ENTITIES is read.
            for (const auto& b : blocks->Entities)
                b->ResolveBlocks(*blocks);
        } catch (const EOndaError&) {
            throw DXF_read_exception(UndefinedBlockText(), FText.Line());
        }
    }
    return ok;
}

// Reads the block's head, then its entities up to ENDBLK. These go into the block itself and not
// onto their layers; the layer only lends them its colour.
bool DXF_Reader::ReadBlock() {
    abstract_entity fields;
    if (!ReadEntityHeader(fields)) return false;
    auto block = std::make_unique<Block_>(fields.Name, fields.P[0]);
    Block_* raw = block.get();
    // The block goes to layer 0 whatever layer it names, and before its contents are read. The raw
    // pointer stays good since only the ownership moves, and after an error further on the block
    // remains with the entities it already has.
    FindLayer(QStringLiteral("0"))->AddEntity(std::move(block));
    while (NextPair()) {
        if (FText.Code() != 0) continue;
        bool atEnd = false;
        DXF_Layer* layer = nullptr;
        std::unique_ptr<DXF_Entity> e = ReadEntity(QString::fromLatin1(FText.Trimmed()), true, atEnd, layer);
        if (atEnd) return true;
        if (e) {
            // By layer and by block take the colour of the entity's own layer.
            if (layer && (e->ColourNumber == 0 || e->ColourNumber == 256))
                e->SetColourIndex(layer->ColourNumber);
            raw->Entities.push_back(std::move(e));
        }
    }
    return false;
}

// Each entity is read under its own guard, so that one bad entity doesn't cost the rest. After an
// error the loop passes over the remaining pairs of that entity, whose codes aren't 0, and takes
// up again at the next one.
bool DXF_Reader::ReadEntitiesSection() {
    int count = 0;
    while (NextPair()) {
        if (FText.Code() != 0) continue;
        try {
            bool atEnd = false;
            DXF_Layer* layer = nullptr;
            std::unique_ptr<DXF_Entity> e =
                ReadEntity(QString::fromLatin1(FText.Trimmed()), false, atEnd, layer);
            if (atEnd) {
                Report();
                return true;
            }
            if (e && layer) layer->AddEntity(std::move(e));
        } catch (const DXF_read_exception& e) {
            if (UIServices().MessageBox(TMsgKind::Warning, QStringLiteral("DXF read error warning"),
                                        e.Message(), TMsgButtons::OkCancel) == TMsgResult::Cancel)
                throw DXF_read_exception(QStringLiteral("User aborted"), -1);
        } catch (const EOndaError& e) {
            UIServices().ShowMessage(e.Message());
        }
        if (++count % 4096 == 0) Report();
    }
    return false;
}

// Reads the entity whose code 0 pair is current. There are three outcomes besides the end: an
// entity, null where there is nothing to make (an unknown type, a polyline without vertices), or
// an exception when a reader leaves ok false.
std::unique_ptr<DXF_Entity> DXF_Reader::ReadEntity(const QString& name, bool inBlock, bool& atEnd,
                                                   DXF_Layer*& layer) {
    atEnd = false;
    if (name == (inBlock ? QLatin1String("ENDBLK") : QLatin1String("ENDSEC")) ||
        FText.Index() == FSectionEnd) {
        atEnd = true;
        return nullptr;
    }
    static const QStringList simple = {
        QStringLiteral("POINT"),  QStringLiteral("TEXT"),   QStringLiteral("LINE"),
        QStringLiteral("3DFACE"), QStringLiteral("SOLID"),  QStringLiteral("CIRCLE"),
        QStringLiteral("ARC"),    QStringLiteral("ATTDEF"), QStringLiteral("ATTRIB")};
    // Kept before the entity is read, so that the error names the place where it starts and not
    // where the reading stopped.
    const int line = FText.Line();
    bool ok = true;
    std::unique_ptr<DXF_Entity> e;
    if (simple.contains(name))
        e = ReadSimpleEntity(name, layer, ok);
    else if (name == QLatin1String("POLYLINE"))
        e = ReadPolylineVertices(layer, ok);
    else if (name == QLatin1String("INSERT") || name == QLatin1String("DIMENSION"))
        e = ReadInsert(layer, ok, !inBlock, name == QLatin1String("DIMENSION"));
    else if (name == QLatin1String("LWPOLYLINE") || name == QLatin1String("SPLINE") ||
             name == QLatin1String("ELLIPSE") || name == QLatin1String("MTEXT"))
        e = ReadCurveEntity(name, layer, ok);
    else
        Skip(name);
    if (!ok) throw DXF_read_exception(EntityError(name), line);
    return e;
}

// Gathers an entity's pairs into one common record, and the callers decide what a field means:
// code 40 is a circle's radius but a text's height, and code 42 is an insert's Y scale but a
// vertex's bulge. The next entity's code 0 is put back for the caller's loop. False means that the
// section ended inside the entity. If a code repeats, its last value wins.
bool DXF_Reader::ReadEntityFields(abstract_entity& f) {
    while (NextPair()) {
        const int code = FText.Code();
        switch (code) {
        case 0:
            FText.PushBack();
            // This waits for the end of the entity because the three components arrive as separate
            // pairs, codes 210, 220 and 230.
            f.Extrusion = DxfUnitOrZ(f.Extrusion);
            return true;
        case 1:
            f.Text = FText.Text();
            break;
        case 2:
            f.Name = FText.Text();
            break;
        case 3:
            f.Prompt = FText.Text();
            break;
        case 8:
            f.Layer = FText.Text().trimmed();
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            // The tens digit gives the axis and the units digit the point: code 11 sets P[1].X,
            // code 21 sets P[1].Y and code 31 sets P[1].Z.
            f.P[code - 10].X = ValueAsFloat();
            break;
        case 20:
        case 21:
        case 22:
        case 23:
            f.P[code - 20].Y = ValueAsFloat();
            break;
        case 30:
        case 31:
        case 32:
        case 33:
            f.P[code - 30].Z = ValueAsFloat();
            break;
        case 38:
            f.Elevation = ValueAsFloat();
            break;
        case 39:
            f.Thickness = ValueAsFloat();
            break;
        case 40:
            f.Radius = ValueAsFloat();
            break;
        case 41:
            f.Scale.X = ValueAsFloat();
            break;
        case 42:
            f.Scale.Y = ValueAsFloat();
            break;
        case 43:
            f.Scale.Z = ValueAsFloat();
            break;
        case 50:
            f.Angle1 = ValueAsFloat();
            break;
        case 51:
            f.Angle2 = ValueAsFloat();
            break;
        case 62:
            f.Colour = ValueAsInteger();
            break;
        case 66:
            f.AttribsFollow = ValueAsInteger();
            break;
        case 70:
            f.Flags = ValueAsInteger();
            break;
        case 71:
        case 72:
        case 73:
        case 74:
            // The index is the code less 71, so code 72 lands in Counts[1], where the texts look
            // for it, and a polyface's four corner numbers fill Counts[0] to Counts[3].
            f.Counts[code - 71] = ValueAsInteger();
            break;
        case 210:
            f.Extrusion.X = ValueAsFloat();
            break;
        case 220:
            f.Extrusion.Y = ValueAsFloat();
            break;
        case 230:
            f.Extrusion.Z = ValueAsFloat();
            break;
        default:
            break;
        }
    }
    return false;
}

// Null can only mean that the section ended inside the entity: a missing layer name falls back to
// layer 0, and FindLayer creates a layer it doesn't know.
DXF_Layer* DXF_Reader::ReadEntityHeader(abstract_entity& fields) {
    fields = abstract_entity();
    if (!ReadEntityFields(fields)) return nullptr;
    return FindLayer(fields.Layer.isEmpty() ? QStringLiteral("0") : fields.Layer);
}

std::unique_ptr<DXF_Entity> DXF_Reader::ReadSimpleEntity(const QString& name, DXF_Layer*& layer, bool& ok) {
    abstract_entity f;
    layer = ReadEntityHeader(f);
    if (!layer) {
        ok = false;
        return nullptr;
    }
    if (name == QLatin1String("POINT")) return std::make_unique<Point_>(f.P[0], f.Extrusion, f.Colour);
    if (name == QLatin1String("TEXT"))
        return std::make_unique<Text_>(f.P[0], f.P[1], f.Radius, f.Text, f.Counts[1], f.Extrusion, f.Colour);
    if (name == QLatin1String("LINE")) return std::make_unique<Line_>(f.P[0], f.P[1], f.Colour);
    if (name == QLatin1String("CIRCLE"))
        return std::make_unique<Circle_>(f.P[0], f.Radius, f.Extrusion, f.Colour);
    if (name == QLatin1String("ARC"))
        return std::make_unique<Arc_>(f.P[0], f.Radius, f.Angle1, f.Angle2, f.Extrusion, f.Colour);
    if (name == QLatin1String("3DFACE") || name == QLatin1String("SOLID")) {
        std::vector<TDxfPoint> corners{f.P[0], f.P[1], f.P[2]};
        // A three-cornered face repeats its third corner as the fourth. Equal points are taken as
        // one, so such a face gets three corners, not four.
        if (!(f.P[2] == f.P[3])) corners.push_back(f.P[3]);
        if (name == QLatin1String("3DFACE")) return std::make_unique<Face3D_>(std::move(corners), f.Colour);
        // A solid's third and fourth corners lie crosswise: its outline runs 1, 2, 4, 3.
        if (corners.size() == 4) std::swap(corners[2], corners[3]);
        return std::make_unique<Solid_>(std::move(corners), f.Thickness, f.Colour, f.Extrusion);
    }
    if (name == QLatin1String("ATTDEF")) {
        auto a = std::make_unique<Attdef_>(f.P[0], f.P[1], f.Radius, f.Counts[1], f.Flags, f.Text, f.Name,
                                           f.Extrusion, f.Colour);
        a->Prompt = f.Prompt;
        return a;
    }
    // ATTRIB is what is left of the names ReadEntity sends here. A name added to its list needs a
    // branch of its own above, or it would come out as an attribute.
    return std::make_unique<Attrib_>(f.P[0], f.P[1], f.Radius, f.Counts[1], f.Flags, f.Text, f.Name,
                                     f.Extrusion, f.Colour);
}

// Runs past the rest of an oversized polyline, including the fields of its SEQEND. Otherwise the
// leftover VERTEX records would reach ReadEntity one by one and be reported as skipped entities.
void DXF_Reader::SkipToSeqend() {
    while (NextPair())
        if (FText.Code() == 0 && FText.Is("SEQEND")) {
            abstract_entity rest;
            ReadEntityFields(rest);
            return;
        }
}

std::unique_ptr<DXF_Entity> DXF_Reader::ReadPolylineVertices(DXF_Layer*& layer, bool& ok) {
    abstract_entity h;
    layer = ReadEntityHeader(h);
    // False from the start, so that each early return below counts as an error in ReadEntity. Only
    // a complete SEQEND sets it to true; from there on null means an entity left out without a
    // message.
    ok = false;
    if (!layer) return nullptr;
    // Bit 16 of the polyline's flags marks a mesh and bit 64 a polyface. The mesh is tested first
    // and wins if both are set.
    enum { Plain, Mesh, Polyface } kind = (h.Flags & 16) ? Mesh : (h.Flags & 64) ? Polyface : Plain;
    std::vector<TDxfPoint> vertices;
    std::vector<double> bulges;
    std::vector<std::array<int, 4>> faces;
    auto addVertex = [&](const TDxfPoint& p, int line) {
        if (vertices.size() >= size_t(MaxPolylineVertices)) {
            SkipToSeqend();
            ok = true;
            throw DXF_read_exception(TooManyVerticesText(), line);
        }
        vertices.push_back(p);
    };
    while (NextPair()) {
        if (FText.Code() != 0) continue;
        const int line = FText.Line();
        if (FText.Is("VERTEX")) {
            abstract_entity v;
            if (!ReadEntityFields(v)) return nullptr;
            if (kind == Plain) {
                addVertex(v.P[0], line);
                // Runs parallel to vertices. If addVertex throws, this line isn't reached, so the
                // two lists never differ in length.
                bulges.push_back(v.Scale.Y); // code 42
            } else if (kind == Mesh) {
                if (!(v.Flags & 64)) return nullptr;
                addVertex(v.P[0], line);
            } else if ((v.Flags & 128) && (v.Flags & 64)) {
                addVertex(v.P[0], line);
            } else if (v.Flags & 128) {
                std::array<int, 4> face;
                for (int k = 0; k < 4; ++k)
                    face[size_t(k)] = int(std::abs(int64_t(v.Counts[k])) - 1);
                faces.push_back(face);
            } else {
                return nullptr;
            }
        } else if (FText.Is("SEQEND")) {
            abstract_entity rest;
            if (!ReadEntityFields(rest)) return nullptr;
            ok = true;
            if (vertices.empty()) return nullptr; // a polyline without vertices makes nothing
            if (kind == Plain) {
                std::vector<TDxfBulgeVertex> withBulges;
                withBulges.reserve(vertices.size());
                for (size_t i = 0; i < vertices.size(); ++i)
                    withBulges.push_back({vertices[i], bulges[i]});
                return std::make_unique<Polyline_>(DxfBulgePoints(withBulges, h.Flags & 1), h.Flags & 1,
                                                   h.Colour, h.Extrusion);
            }
            if (kind == Mesh) {
                // The two counts must account for every vertex, so a 4 by 3 mesh needs exactly 12.
                // Otherwise the mesh is left out without an error. Multiplying in 64 bits keeps
                // large counts from overflowing.
                if (int64_t(h.Counts[0]) * h.Counts[1] != int64_t(vertices.size())) return nullptr;
                return std::make_unique<Polygon_mesh_>(std::move(vertices), h.Counts[0], h.Counts[1], h.Flags,
                                                       h.Colour);
            }
            return std::make_unique<Polyface_mesh_>(std::move(vertices), std::move(faces), h.Colour);
        } else {
            return nullptr; // another entity before the SEQEND
        }
    }
    return nullptr;
}

// These entities have a loop of their own because ReadEntityFields keeps one value per code, while
// here codes 10 and 11 may repeat for each point and codes 40 to 42 change their meaning with the
// entity.
std::unique_ptr<DXF_Entity> DXF_Reader::ReadCurveEntity(const QString& name, DXF_Layer*& layer, bool& ok) {
    const bool lw = name == QLatin1String("LWPOLYLINE");
    const bool spline = name == QLatin1String("SPLINE");
    const bool ellipse = name == QLatin1String("ELLIPSE");
    const int line = FText.Line();
    QString layerName;
    QString text;
    int32_t colour = 0;
    int32_t flags = 0;
    double elevation = 0;
    double height = 0;
    double ratio = 1;
    double startParameter = 0;
    // The default range 0 to 2π makes a full ellipse when codes 41 and 42 are absent.
    double endParameter = 2 * std::numbers::pi;
    TDxfPoint point;
    TDxfPoint majorAxis;
    TDxfPoint extrusion{0, 0, 1};
    // LWPOLYLINE vertices with their bulges; a spline's control points (10) and fit points (11).
    std::vector<TDxfBulgeVertex> vertices;
    std::vector<TDxfPoint> control;
    std::vector<TDxfPoint> fit;
    bool tooMany = false;
    // A full list only raises the flag. The pairs are still read up to the next entity, and the
    // error is thrown after the loop, so the reading goes on from a clean boundary.
    auto append = [&](auto& list) {
        if (list.size() >= size_t(MaxPolylineVertices))
            tooMany = true;
        else
            list.push_back({});
    };
    ok = false;
    while (NextPair()) {
        const int code = FText.Code();
        if (code == 0) {
            FText.PushBack();
            ok = true;
            break;
        }
        switch (code) {
        case 1:
        case 3:
            // An MTEXT's text comes in pieces of 250 characters (3), the last one 1.
            if (name == QLatin1String("MTEXT")) text += FText.Text();
            break;
        case 8:
            layerName = FText.Text().trimmed();
            break;
        case 10:
        case 20:
        case 30: {
            const double v = ValueAsFloat();
            if (lw || spline) {
                if (code == 10) {
                    if (lw)
                        append(vertices);
                    else
                        append(control);
                }
                // Once a point has been refused, its coordinates must not overwrite the last one
                // that was kept.
                if (tooMany) break;
                // Code 10 opens a new point, and codes 20 and 30 complete the latest one. If
                // either comes before any code 10 there is no point to fill, and the value is
                // dropped.
                TDxfPoint* p = lw ? (vertices.empty() ? nullptr : &vertices.back().Point)
                                  : (control.empty() ? nullptr : &control.back());
                if (p) (code == 10 ? p->X : code == 20 ? p->Y : p->Z) = v;
            } else {
                (code == 10 ? point.X : code == 20 ? point.Y : point.Z) = v;
            }
            break;
        }
        case 11:
        case 21:
        case 31: {
            const double v = ValueAsFloat();
            if (spline) {
                if (code == 11) append(fit);
                if (!tooMany && !fit.empty())
                    (code == 11 ? fit.back().X : code == 21 ? fit.back().Y : fit.back().Z) = v;
            } else if (ellipse) {
                (code == 11 ? majorAxis.X : code == 21 ? majorAxis.Y : majorAxis.Z) = v;
            }
            break;
        }
        case 38:
            elevation = ValueAsFloat();
            break;
        case 40:
            if (ellipse)
                ratio = ValueAsFloat();
            else if (!spline)
                height = ValueAsFloat();
            break;
        case 41:
            if (ellipse) startParameter = ValueAsFloat();
            break;
        case 42:
            if (ellipse)
                endParameter = ValueAsFloat();
            else if (lw && !tooMany && !vertices.empty())
                vertices.back().Bulge = ValueAsFloat();
            break;
        case 62:
            colour = ValueAsInteger();
            break;
        case 70:
            flags = ValueAsInteger();
            break;
        case 210:
            extrusion.X = ValueAsFloat();
            break;
        case 220:
            extrusion.Y = ValueAsFloat();
            break;
        case 230:
            extrusion.Z = ValueAsFloat();
            break;
        default:
            break;
        }
    }
    if (!ok) return nullptr;
    layer = FindLayer(layerName.isEmpty() ? QStringLiteral("0") : layerName);
    if (tooMany) throw DXF_read_exception(TooManyVerticesText(), line);
    if (lw) {
        if (vertices.empty()) return nullptr;
        // The vertices lie in the plane of the elevation, arc points too.
        std::vector<TDxfPoint> points = DxfBulgePoints(vertices, flags & 1);
        for (TDxfPoint& p : points)
            p.Z = elevation;
        return std::make_unique<Polyline_>(std::move(points), flags & 1, colour, extrusion);
    }
    if (spline) {
        std::vector<TDxfPoint> points = DxfSplinePoints(std::move(fit), std::move(control));
        if (points.empty()) return nullptr;
        // A spline's points are world coordinates already, so the polyline gets the plain Z
        // direction and the file's extrusion is left aside.
        return std::make_unique<Polyline_>(std::move(points), flags & 1, colour, TDxfPoint{0, 0, 1});
    }
    if (ellipse) {
        // Centre and major axis are world coordinates: the curve is made in the plane of the
        // extrusion, where it runs counter-clockwise, and goes back through its matrix.
        const TDxfPoint centre = DxfWorldToObject(point, extrusion);
        const TDxfPoint axis = DxfWorldToObject(majorAxis, extrusion);
        constexpr double degreesPerRadian = 180 / std::numbers::pi;
        std::vector<TDxfPoint> points = DxfCurvePoints(
            DxfEllipseParams(axis, ratio, startParameter * degreesPerRadian, endParameter * degreesPerRadian),
            centre);
        return std::make_unique<Polyline_>(std::move(points), false, colour, extrusion);
    }
    return std::make_unique<MText_>(point, height, text, extrusion, colour);
}

// Reads an INSERT with the attributes that follow it, or a DIMENSION as an insert of its block.
// With resolveNow the block must already be known; otherwise ReadBlocks makes the link later.
std::unique_ptr<DXF_Entity> DXF_Reader::ReadInsert(DXF_Layer*& layer, bool& ok, bool resolveNow,
                                                   bool dimension) {
    abstract_entity f;
    layer = ReadEntityHeader(f);
    ok = false;
    if (!layer) return nullptr;
    if (dimension) {
        // A dimension draws as its block (lines, arrows and text in world coordinates) placed
        // at the point of codes 12, 22, 32, unturned and unscaled.
        f.P[0] = f.P[2];
        f.Angle1 = 0;
        f.Scale = {1, 1, 1};
        f.Extrusion = {0, 0, 1};
        f.AttribsFollow = 0;
    }
    const int line = FText.Line();
    std::vector<std::unique_ptr<Attrib_>> attribs;
    bool tooMany = false;
    if (f.AttribsFollow == 1) {
        while (true) {
            // ReadEntityFields has put back the code 0 pair it stopped at, so the next pair must
            // be one. If the section ends here instead, the insert is an error.
            if (!NextPair() || FText.Code() != 0) return nullptr;
            if (FText.Is("SEQEND")) {
                abstract_entity rest;
                if (!ReadEntityFields(rest)) return nullptr;
                break;
            }
            if (!FText.Is("ATTRIB")) {
                FText.PushBack(); // the attributes end without their SEQEND
                break;
            }
            abstract_entity a;
            if (!ReadEntityFields(a)) return nullptr;
            // Surplus attributes are read but not kept, so that the reading stands behind the
            // whole insert before the error is thrown below.
            if (attribs.size() >= size_t(Insert_::MaxAttribs))
                tooMany = true;
            else
                attribs.push_back(std::make_unique<Attrib_>(a.P[0], a.P[1], a.Radius, a.Counts[1], a.Flags,
                                                            a.Text, a.Name, a.Extrusion, a.Colour));
        }
    }
    ok = true;
    if (tooMany)
        throw EOndaError(QStringLiteral("This version only handles %1 ATTRIBs").arg(Insert_::MaxAttribs));
    TDxfPoint scale = f.Scale;
    // A zero scale would flatten the block, so it is taken as 1, axis by axis: (2, 0, 0) becomes
    // (2, 1, 1).
    if (scale.X == 0) scale.X = 1;
    if (scale.Y == 0) scale.Y = 1;
    if (scale.Z == 0) scale.Z = 1;
    auto insert =
        std::make_unique<Insert_>(f.P[0], f.Name, std::move(attribs), f.Colour, f.Angle1, scale, f.Extrusion);
    if (resolveNow) {
        try {
            Entity_List* blocks = FindBlockList();
            // Without any block the insert can't be resolved either. The empty exception only
            // leads to the handler below, which supplies the text and the line.
            if (!blocks) throw EOndaError();
            insert->ResolveBlocks(*blocks);
        } catch (const EOndaError&) {
            throw DXF_read_exception(UndefinedBlockText(), line);
        }
    }
    return insert;
}

DXF_Layer* DXF_Reader::FindLayer(const QString& name) {
    // The first layer of the name, through an index (a file may hold a hundred thousand).
    if (FLayerIndexStale) {
        FLayerIndex.clear();
        FLayerIndex.reserve(qsizetype(FLayers.size()));
        for (const auto& l : FLayers)
            if (!FLayerIndex.contains(l->Name)) FLayerIndex.insert(l->Name, l.get());
        FLayerIndexStale = false;
    }
    if (DXF_Layer* found = FLayerIndex.value(name)) return found;
    FLayers.push_back(std::make_unique<DXF_Layer>(name));
    // The new layer is entered directly, as its name is already final, so the index stays valid
    // and isn't rebuilt for each unknown layer.
    FLayerIndex.insert(name, FLayers.back().get());
    return FLayers.back().get();
}

Entity_List* DXF_Reader::FindBlockList() {
    // Found once: lists are never removed, and the first one named so stays the first.
    if (FBlockList) return FBlockList;
    for (const auto& l : FLayers)
        for (const auto& list : l->Lists)
            if (list->Name == QLatin1String("Block_")) return FBlockList = list.get();
    // Not finding the list isn't remembered, so a call made before the first block exists doesn't
    // hide blocks read later.
    return nullptr;
}

// ---- the document -------------------------------------------------------------------------------

DXF_Object::DXF_Object(const QString& fileName, TDxfImportReport* report)
    : Name(QFileInfo(fileName).fileName()) {
    TDxfText text = TDxfText::FromFile(fileName);
    Read(text, report);
}

DXF_Object::DXF_Object(const QString& name, TDxfText& text, TDxfImportReport* report) : Name(name) {
    Read(text, report);
}

// Wires the optional report to the reader, runs it and takes over the result. Layers and extents
// are taken even if ReadFile returns false, so a partly read drawing stays usable and ReadComplete
// tells the difference.
void DXF_Object::Read(TDxfText& text, TDxfImportReport* report) {
    DXF_Reader reader(text);
    if (report) {
        reader.SetSkipList(&report->Skipped);
        reader.SetWarnings(&report->Warnings);
        reader.SetProgress(report->Progress);
    }
    ReadComplete = reader.ReadFile();
    ExtMax = reader.ExtMax;
    ExtMin = reader.ExtMin;
    Layers = reader.TakeLayers();
}

// Applies the matrix if there is one, subtracts the offset and turns drawing units into tenths: X
// 12.34 with an offset of 2 gives 103.4 and is rounded to 103.
std::optional<TPoint> DXF_Object::ToDrawingPoint(const TDxfPoint& p, const TDxfOptMatrix& m) const {
    const TDxfPoint q = m ? DxfTransform(p, *m) : p;
    const double x = (q.X - OffsetX) * 10;
    const double y = (q.Y - OffsetY) * 10;
    // The range the drawing's files hold (its reader refuses positions beyond it).
    constexpr double limit = MaxCoordinate;
    // The comparison is written in the negative so that NaN, for which every comparison is false,
    // is refused as well. It comes before the rounding, so no value out of range is converted to
    // an integer.
    if (!(std::fabs(x) <= limit) || !(std::fabs(y) <= limit)) return std::nullopt;
    return TPoint{RoundToInt(x), RoundToInt(y)};
}

// Blocks count as one entity each here; EntitiesHeld adds what they contain.
int DXF_Object::EntityCount() const {
    int n = 0;
    for (const auto& l : Layers)
        n += l->EntityCount();
    return n;
}
