/*
 * Turns the records of a DXF file into tables, blocks and entities with their layers, pens and
 * boxes. Load walks the three sections in that order, because blocks and entities look up layers
 * and line types while they are read, and inserts look up blocks. LoadRecord sets the range of one
 * record; the entity then pulls pairs of code and value through ReadPair, and its ReadProperty
 * hands codes it does not use to its base class. Inserts whose block is not known yet wait in
 * Pending as raw pointers. ViewportStep finally replaces drawn entities by inserts of new blocks.
 */
#include "DxfConverter.h"

#include "Cp1252.h"

#include <QLatin1StringView>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_map>

namespace {

using std::numbers::pi;
// How deep children and block inserts may nest.
constexpr int MaxNesting = 32;

} // namespace

// ---- colours, coordinates, boxes -----------------------------------------------------------------

int32_t DxfColourIndexToColour(int32_t value) {
    // Negative values are passed through, so the callers that test for a negative colour still see
    // it.
    if (value < 0) return value;
    const int i = value % 256;
    // Red goes into the lowest byte: pure red is 255 and pure blue 255 << 16.
    auto rgb = [](int r, int g, int b) { return int32_t(r | (g << 8) | (b << 16)); };
    if (i < 10) {
        static constexpr int table[10][3] = {{0, 0, 0},       {255, 0, 0},    {255, 255, 0}, {0, 255, 0},
                                             {0, 255, 255},   {0, 0, 255},    {255, 0, 255}, {0, 0, 0},
                                             {128, 128, 128}, {192, 192, 192}};
        // Index 0 has no colour of its own, so its row in the table is not used.
        if (i == 0) return DxfColourNotSet;
        return rgb(table[i][0], table[i][1], table[i][2]);
    }
    // Six greys in steps of 40, from 0 for index 250 to 200 for index 255.
    if (i >= 250) {
        const int level = (i - 250) * 40;
        return rgb(level, level, level);
    }
    // One component around the circle of 24 hues. Red, green and blue read the same ramp 8 steps,
    // a third of the circle, apart.
    static constexpr int ramp[24] = {0,   0,   0,   0,   0,   0,   0,   0,   0,   51,  102, 204,
                                     255, 255, 255, 255, 255, 255, 255, 255, 255, 204, 102, 51};
    const int hue = i / 10 - 1;
    const int shade = i % 10;
    // The last digit picks the brightness in pairs: 0 and 1 give 5 fifths, 8 and 9 give 1 fifth.
    // The odd one of each pair is the paler one.
    const int level = 5 - shade / 2;
    const bool pale = shade & 1;
    // Index 10 has hue 0 and level 5 and reads ramp[16], ramp[8] and ramp[0], which is 255, 0, 0.
    // Index 11 is pale and gives 255, 102, 102; index 12 has level 4 and gives 204, 0, 0.
    auto component = [&](int k) {
        int c = ramp[k % 24];
        // Values from 204 up stay as they are, so the result does not pass 255.
        if (pale && c < 204) c += 102;
        return int(std::nearbyint(c * level / 5.0));
    };
    return rgb(component(hue + 16), component(hue + 8), component(hue));
}

bool IsDefaultExtrusion(const TDxfVec& e) {
    // An exact comparison: an extrusion that differs in the last digit still goes through the full
    // transformation.
    return e.X == 0 && e.Y == 0 && e.Z == 1;
}

TDxfPoint DxfPointOf(const TDxfVec& v) {
    return {v.X, v.Y, v.Z};
}

TDxfVec DxfVecOf(const TDxfPoint& p) {
    return {float(p.X), float(p.Y), float(p.Z)};
}

TDxfVec ObjectToWorld(const TDxfVec& p, const TDxfVec& extrusion) {
    // The calculation runs in double; just the result is narrowed to float.
    return DxfVecOf(DxfObjectToWorld(DxfPointOf(p), DxfPointOf(extrusion)));
}

TDxfVec WorldToObject(const TDxfVec& p, const TDxfVec& extrusion) {
    return DxfVecOf(DxfWorldToObject(DxfPointOf(p), DxfPointOf(extrusion)));
}

void TDxfBox::Add(const TDxfVec& p) {
    // A point with one infinite or NaN coordinate is dropped whole, as it would spoil the box for
    // good.
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) return;
    X1 = std::min(X1, p.X);
    X2 = std::max(X2, p.X);
    // Y1 is the upper edge and Y2 the lower one, so minimum and maximum are swapped against X.
    Y1 = std::max(Y1, p.Y);
    Y2 = std::min(Y2, p.Y);
    Z1 = std::min(Z1, p.Z);
    Z2 = std::max(Z2, p.Z);
}

void TDxfBox::Unite(const TDxfBox& other) {
    // The corners of an empty box are not points of the drawing and would stretch this one.
    if (!other.Valid()) return;
    Add({other.X1, other.Y1, other.Z1});
    Add({other.X2, other.Y2, other.Z2});
}

// Turns the four corners about the origin and takes the upright box around them. It can be larger
// than the shape inside: a square of side 2 turned by 45 degrees gets a box of side 2.83.
void TDxfBox::Rotate(double degrees) {
    if (degrees == 0 || !Valid()) return;
    const double a = degrees / 180 * pi;
    const double c = std::cos(a);
    const double s = std::sin(a);
    TDxfBox r;
    for (const auto& [x, y] : {std::pair{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}})
        r.Add({float(x * c - y * s), float(x * s + y * c), 0});
    // The corners were added with a height of 0, so the old range of Z is put back.
    r.Z1 = Z1;
    r.Z2 = Z2;
    *this = r;
}

void TDxfBox::Widen(double width) {
    if (width == 0 || !Valid()) return;
    // Half the width goes to each side, so a width of 4 moves each edge out by 2. A negative width
    // counts by its size.
    const float h = float(std::fabs(width) / 2);
    X1 -= h;
    Y2 -= h;
    X2 += h;
    Y1 += h;
}

// ---- reading entities ----------------------------------------------------------------------------

void TdiDXFEntity::Load(TdiDXFConverter& c, int depth) {
    // Reads the entity's own pairs up to the next code 0. That pair stays current, and its value
    // is the type name of whatever follows.
    for (;;) {
        c.ReadPair();
        if (c.Code() == 0) break;
        if (c.Code() == 66) {
            if (c.Integer() != 0) HasChildren = true;
        } else {
            ReadProperty(c);
        }
    }
    if (HasChildren) {
        // At the limit the children are not read here. The current pair still names the first of
        // them, so the loop of the parent goes on with them as its own.
        if (depth >= MaxNesting) {
            const QString w = QStringLiteral("Entities nest deeper than %1 levels").arg(MaxNesting);
            if (!c.Warnings.contains(w)) c.Warnings << w;
        } else {
            // Ends even when the file has no SEQEND, because ReadPair supplies one once the record
            // is used up.
            for (;;) {
                const QString name = QString::fromLatin1(c.Value());
                std::unique_ptr<TdiDXFEntity> child = c.CreateEntity(name);
                // Has to be asked before AddEntity, which may take the child away.
                const bool end = dynamic_cast<TdiDXFSeqend*>(child.get()) != nullptr;
                child->Load(c, depth + 1);
                // AddEntity moves the child out when it keeps it and otherwise leaves it here, to
                // be destroyed below.
                if (!AddEntity(child)) {
                    // A child that is not kept leaves the inserts waiting for their blocks.
                    if (auto* insert = dynamic_cast<TdiDXFInsert*>(child.get()))
                        std::erase(c.Pending, insert);
                    child.reset();
                }
                if (end) break;
            }
        }
    }
    // Comes after the children, so that an override can work with all that was read.
    Loaded(c);
}

void TdiDXFEntity::ReadProperty(TdiDXFConverter& c) {
    if (c.Code() == 8) {
        // A name that is not in the layer table leaves Layer null, so users of Layer have to test
        // it.
        Layer = c.FindLayer(c.Text());
        if (Layer) Layer->Used = true;
    }
}

void TdiDXFPenEntity::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 6:
        if (const TdiDXFLineType* t = c.FindLineType(c.Text())) Pen.Style = t->Pen.Style;
        break;
    case 8:
        TdiDXFEntity::ReadProperty(c);
        // The layer's pen replaces the whole pen. A line type or colour therefore overrides the
        // layer only if it is read after code 8.
        if (Layer) Pen = Layer->Pen;
        break;
    case 62:
        // A negative colour sticks: a later colour index cannot replace it.
        if (Pen.Color >= 0) Pen.Color = DxfColourIndexToColour(c.Integer());
        break;
    default:
        TdiDXFEntity::ReadProperty(c);
    }
}

void TdiDXFPenTableItem::ReadProperty(TdiDXFConverter& c) {
    if (c.Code() == 2)
        Name = c.Text();
    else
        TdiDXFPenEntity::ReadProperty(c);
}

void TdiDXFLineType::ReadProperty(TdiDXFConverter& c) {
    if (c.Code() != 49) return TdiDXFPenTableItem::ReadProperty(c);
    // A zero length stands for a dot and wins wherever it comes. With 0.5, -0.25, 0, -0.25 the
    // first value turns a solid pen into psDot, the third makes it psDashDot, and the last changes
    // nothing.
    if (c.Double() == 0)
        Pen.Style = psDashDot;
    else if (Pen.Style == psSolid)
        Pen.Style = psDot;
}

void TdiDXFLayer::ReadProperty(TdiDXFConverter& c) {
    if (c.Code() == 70)
        Flags = c.Integer();
    else
        TdiDXFPenTableItem::ReadProperty(c);
}

void TdiDXFLayer::Loaded(TdiDXFConverter&) {
    // A layer switched off has a negative colour. It becomes colour 0 with the lowest flag bit
    // set, so entities that copy this pen get no negative colour. Done only after reading, since a
    // code 70 read after the colour would overwrite the flag.
    if (Pen.Color < 0) {
        Pen.Color = 0;
        Flags |= 1;
    }
}

void TdiDXFGroup::ComputeBox() {
    // Starts from an empty box, so it can run again after the boxes of the children have changed.
    Box = TDxfBox();
    for (const auto& child : Children)
        Box.Unite(child->GetBox());
}

bool TdiDXFTable::AddEntity(std::unique_ptr<TdiDXFEntity>& child) {
    // The end mark is refused and stays with the caller, so the list holds real entries only.
    if (dynamic_cast<TdiDXFSeqend*>(child.get())) return false;
    Children.push_back(std::move(child));
    return true;
}

void TdiDXFTable::ReadProperty(TdiDXFConverter& c) {
    if (c.Code() != 2) return TdiDXFGroup::ReadProperty(c);
    // In capitals, so that the comparisons below hold for any spelling. The table registers itself
    // while its own properties are read, which is before its children, so a lookup already works
    // while the table fills.
    Name = c.Text().toUpper();
    if (Name == QLatin1String("LTYPE")) c.LineTypeTable = this;
    if (Name == QLatin1String("LAYER")) c.LayerTable = this;
}

bool TdiDXFBlock::AddEntity(std::unique_ptr<TdiDXFEntity>& child) {
    if (dynamic_cast<TdiDXFSeqend*>(child.get())) return false;
    Children.push_back(std::move(child));
    return true;
}

void TdiDXFBlock::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 2:
        Name = c.Text();
        break;
    case 10:
    case 20:
    case 30:
        // Each coordinate is a pair of its own, so a point comes together over up to three calls.
        c.ReadPoint(10, BasePoint);
        break;
    case 70:
        Flags = c.Integer();
        break;
    default:
        TdiDXFGroup::ReadProperty(c);
    }
}

void TdiDXFCustomVertex::ReadProperty(TdiDXFConverter& c) {
    // ReadPoint itself tells whether the code belonged to the point; other codes go on to the base
    // class.
    if (!c.ReadPoint(10, Point)) TdiDXFEntity::ReadProperty(c);
}

TDxfBox TdiDXFCustomVertex::GetBox() const {
    TDxfBox b;
    b.Add(Point);
    return b;
}

void TdiDXFVertex::ReadProperty(TdiDXFConverter& c) {
    if (c.Code() == 42)
        Bulge = c.Float();
    else if (c.Code() == 70)
        Flags = c.Integer();
    else
        TdiDXFCustomVertex::ReadProperty(c);
}

void TdiDXFInsert::SetRotation(double degrees) {
    Rotation = degrees;
    // Sine and cosine are kept next to the angle, so the rotation has to be changed through this
    // method or the three no longer agree.
    Sin = std::sin(degrees / 180 * pi);
    Cos = std::cos(degrees / 180 * pi);
}

void TdiDXFInsert::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 2:
        Block = c.FindBlock(c.Text());
        // The block may stand later in the file. The name is kept for a second search, and the
        // test for an empty name keeps the insert from entering the list twice.
        if (!Block && PendingName.isEmpty()) {
            PendingName = c.Text();
            c.Pending.push_back(this);
        }
        break;
    case 8:
        TdiDXFCustomVertex::ReadProperty(c);
        // An entity without a known layer gets colour 0. As with pens, a colour index counts only
        // when it is read after the layer.
        Colour = Layer ? Layer->Pen.Color : 0;
        break;
    case 41:
        Scale.X = c.Float();
        break;
    case 42:
        Scale.Y = c.Float();
        break;
    case 43:
        Scale.Z = c.Float();
        break;
    case 50:
        SetRotation(c.Double());
        break;
    case 62:
        if (Colour >= 0) Colour = DxfColourIndexToColour(c.Integer());
        break;
    case 210:
    case 220:
    case 230:
        c.ReadPoint(210, Extrusion);
        break;
    default:
        TdiDXFCustomVertex::ReadProperty(c);
    }
}

void TdiDXFInsert::Loaded(TdiDXFConverter&) {
    // Runs when the insert has been read and again once a waiting insert has its block, so it
    // starts from an empty box each time.
    Box = TDxfBox();
    if (!Block || Block->Children.empty()) return;
    if (Colour < 0) {
        Box = TDxfBox::Hidden();
        return;
    }
    const TDxfBox inner = Block->Box;
    if (!inner.Valid()) return;
    // With another extrusion the insertion point is given in the object's own axes and has to be
    // turned into world coordinates first.
    const TDxfVec at = IsDefaultExtrusion(Extrusion) ? Point : ObjectToWorld(Point, Extrusion);
    // Block points relative to the base point, scaled, turned, then placed at the insertion
    // point.
    TDxfBox b;
    // Two opposite corners are enough before the rotation, and Add sorts them, so a negative scale
    // works too. With X from 0 to 10, base point 2 and scale 3 the box runs from -6 to 24.
    for (const auto& [x, y] : {std::pair{inner.X1, inner.Y1}, {inner.X2, inner.Y2}})
        b.Add({(x - Block->BasePoint.X) * Scale.X, (y - Block->BasePoint.Y) * Scale.Y, 0});
    // Rotate turns about the origin, so it has to come before the shift to the insertion point.
    b.Rotate(Rotation);
    b.X1 += at.X;
    b.X2 += at.X;
    b.Y1 += at.Y;
    b.Y2 += at.Y;
    Box = b;
}

void TdiDXFDimension::ReadProperty(TdiDXFConverter& c) {
    // A dimension is drawn as an insert of its block. Codes 12, 22 and 32 are passed on as 10, 20
    // and 30; besides these just block name and layer get through, so codes such as 41 or 50 do
    // not change the insert's scale or rotation.
    int code = c.Code();
    switch (code) {
    case 10:
    case 20:
    case 30:
        return; // the definition point is not used
    case 12:
        code = 10;
        break;
    case 22:
        code = 20;
        break;
    case 32:
        code = 30;
        break;
    case 2:
    case 8:
        break;
    default:
        return;
    }
    // The base class asks the converter for the code, so the changed code has to be stored there;
    // the value stays the same.
    c.SetCode(code);
    TdiDXFInsert::ReadProperty(c);
}

void TdiDXFViewport::ReadProperty(TdiDXFConverter& c) {
    switch (c.Code()) {
    case 41:
        PaperHeight = c.Double();
        break;
    case 45:
        ViewHeight = c.Double();
        break;
    case 12:
        ViewCentreX = c.Double();
        break;
    case 22:
        ViewCentreY = c.Double();
        break;
    case 1010:
        // The extended values are added to the centre from codes 12 and 22, which assign it, so
        // they have to come after those.
        ViewCentreX += c.Double();
        break;
    case 1020:
        ViewCentreY += c.Double();
        break;
    case 1040:
        // The meaning of a 1040 value lies in its position: twist, view height and the two shifts
        // of the centre, in that order. Later ones are ignored.
        switch (ExtendedValues++) {
        case 0:
            Twist = c.Double();
            break;
        case 1:
            ViewHeight = c.Double();
            break;
        case 2:
            ViewCentreX += c.Double();
            break;
        case 3:
            ViewCentreY += c.Double();
            break;
        default:
            break;
        }
        break;
    default:
        TdiDXFCustomVertex::ReadProperty(c);
    }
}

void TdiDXFViewport::Loaded(TdiDXFConverter& c) {
    // ViewportStep divides by PaperHeight, so it must not be zero. A missing view height gives a
    // scale of 1.
    if (PaperHeight == 0) PaperHeight = 1;
    if (ViewHeight == 0) ViewHeight = PaperHeight;
    // Only a viewport of the drawing's own entities moves paper space (not one read as the
    // child of another entity).
    if (!c.Entities.Children.empty() && c.Entities.Children.back().get() == this) c.ViewportStep(false);
}

// ---- the converter ---------------------------------------------------------------------------------

TdiDXFConverter::TdiDXFConverter() = default;
TdiDXFConverter::~TdiDXFConverter() = default;

void TdiDXFConverter::SetCode(int code) {
    FCode = code;
}

void TdiDXFConverter::ReadPair() {
    const TDxfText* text = FFile.Text();
    if (text && FPosition < FEnd) {
        FCode = text->CodeAt(FPosition);
        FValue = text->TrimmedAt(FPosition);
        ++FPosition;
    } else {
        // Past the record each call gives this same pair. Code 0 ends the loop over the
        // properties, and SEQEND the loop over the children.
        FCode = 0;
        FValue = QByteArrayView("SEQEND");
    }
}

QString TdiDXFConverter::Text() const {
    return FFile.Text() ? FFile.Text()->DecodeText(FValue) : QString();
}

double TdiDXFConverter::Double() const {
    double d = 0;
    // A value that is no number counts as 0 and is not reported.
    return TDxfText::ToDouble(FValue, d) ? d : 0;
}

float TdiDXFConverter::Float() const {
    const double d = Double();
    // Huge values become 0, well before a float would overflow. NaN fails the comparison and
    // becomes 0 as well.
    return std::fabs(d) < 1e30 ? float(d) : 0.0f;
}

int32_t TdiDXFConverter::Integer() const {
    int64_t n = 0;
    // A number outside 32 bits becomes 0 and is not cut to the nearest limit.
    if (!TDxfText::ToInteger(FValue, n) || n < INT32_MIN || n > INT32_MAX) return 0;
    return int32_t(n);
}

bool TdiDXFConverter::ReadPoint(int base, TDxfVec& point) const {
    // The three codes lie 10 apart: base 10 takes 10, 20 and 30, base 210 takes 210, 220 and 230.
    if (FCode == base)
        point.X = Float();
    else if (FCode == base + 10)
        point.Y = Float();
    else if (FCode == base + 20)
        point.Z = Float();
    else
        return false;
    return true;
}

std::unique_ptr<TdiDXFEntity> TdiDXFConverter::CreateEntity(const QString& typeName) {
    std::unique_ptr<TdiDXFEntity> e;
    if (typeName == QLatin1String("SEQEND"))
        e = std::make_unique<TdiDXFSeqend>();
    else if (typeName == QLatin1String("VERTEX"))
        e = std::make_unique<TdiDXFVertex>();
    else if (typeName == QLatin1String("LINE"))
        e = std::make_unique<TdiDXFLine>();
    else if (typeName == QLatin1String("SOLID"))
        e = std::make_unique<TdiDXFSolid>();
    else if (typeName == QLatin1String("CIRCLE"))
        e = std::make_unique<TdiDXFCircle>();
    else if (typeName == QLatin1String("ARC"))
        e = std::make_unique<TdiDXFArc>();
    else if (typeName == QLatin1String("ELLIPSE"))
        e = std::make_unique<TdiDXFEllipse>();
    else if (typeName == QLatin1String("DIMENSION"))
        e = std::make_unique<TdiDXFDimension>();
    else if (typeName == QLatin1String("LTYPE"))
        e = std::make_unique<TdiDXFLineType>();
    else if (typeName == QLatin1String("LAYER"))
        e = std::make_unique<TdiDXFLayer>();
    else if (typeName == QLatin1String("POLYLINE"))
        e = std::make_unique<TdiDXFPolyline>();
    else if (typeName == QLatin1String("LWPOLYLINE"))
        e = std::make_unique<TdiDXFLWPolyline>();
    else if (typeName == QLatin1String("SPLINE"))
        e = std::make_unique<TdiDXFSpline>();
    else if (typeName == QLatin1String("INSERT"))
        e = std::make_unique<TdiDXFInsert>();
    else if (typeName == QLatin1String("TEXT"))
        e = std::make_unique<TdiDXFText>();
    else if (typeName == QLatin1String("MTEXT"))
        e = std::make_unique<TdiDXFMText>();
    else if (typeName == QLatin1String("ATTDEF"))
        e = std::make_unique<TdiDXFAttdef>();
    else if (typeName == QLatin1String("VIEWPORT"))
        e = std::make_unique<TdiDXFViewport>();
    else {
        // An unknown type still gets an object, which reads past its pairs and keeps the reader in
        // step, so the result is not null. Its name is noted once, except inside the tables.
        e = std::make_unique<TdiDXFEntity>();
        if (!FInTables && !Skipped.contains(typeName)) Skipped << typeName;
    }
    e->TypeName = typeName;
    return e;
}

TdiDXFLayer* TdiDXFConverter::FindLayer(const QString& name) const {
    if (!LayerTable) return nullptr;
    // A table can also hold entries of other types, hence the cast; the first layer whose name
    // matches without regard to case wins.
    for (const auto& e : LayerTable->Children)
        if (auto* l = dynamic_cast<TdiDXFLayer*>(e.get());
            l && l->Name.compare(name, Qt::CaseInsensitive) == 0)
            return l;
    return nullptr;
}

TdiDXFLineType* TdiDXFConverter::FindLineType(const QString& name) const {
    if (!LineTypeTable) return nullptr;
    for (const auto& e : LineTypeTable->Children)
        if (auto* t = dynamic_cast<TdiDXFLineType*>(e.get());
            t && t->Name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

TdiDXFBlock* TdiDXFConverter::FindBlock(const QString& name) const {
    // The names have to match exactly here, including case. The static cast holds because Load and
    // ViewportStep put nothing but blocks into this list.
    for (const auto& e : Blocks.Children)
        if (auto* b = static_cast<TdiDXFBlock*>(e.get()); b->Name == name) return b;
    return nullptr;
}

void TdiDXFConverter::LoadFromFile(const QString& fileName) {
    FFile.LoadFromFile(fileName);
    Load();
}

void TdiDXFConverter::LoadFromBytes(QByteArray bytes) {
    FFile.LoadFromBytes(std::move(bytes));
    Load();
}

void TdiDXFConverter::LoadRecord(TdiDXFEntity& entity, const TDxfRecord& record) {
    // ReadPair stops before FEnd, so a damaged record cannot read into the next one.
    FPosition = record.Begin;
    FEnd = record.End;
    entity.Load(*this);
}

void TdiDXFConverter::Load() {
    // The table pointers, LastViewport and Pending point into these trees, so they are reset
    // together with them before a new file is read.
    Tables.Children.clear();
    Blocks.Children.clear();
    Entities.Children.clear();
    LineTypeTable = LayerTable = nullptr;
    LastViewport = nullptr;
    Pending.clear();
    Skipped.clear();
    Warnings.clear();
    DrawEverything = false;
    const int total = FFile.Tables.RecordCount() + FFile.Blocks.RecordCount() + FFile.Entities.RecordCount();
    int done = 0;
    auto step = [&] {
        // Reports after each 1024 records and after the last one; a file without records gives no
        // call.
        if (Progress && (++done % 1024 == 0 || done == total)) Progress(done, total);
    };
    FInTables = true;
    for (int i = 0; i < FFile.Tables.RecordCount(); ++i) {
        auto table = std::make_unique<TdiDXFTable>();
        TdiDXFTable* raw = table.get();
        Tables.Children.push_back(std::move(table));
        LoadRecord(*raw, FFile.Tables.GetRecord(i));
        step();
    }
    FInTables = false;
    for (int i = 0; i < FFile.Blocks.RecordCount(); ++i) {
        auto block = std::make_unique<TdiDXFBlock>();
        TdiDXFBlock* raw = block.get();
        // Listed before it is read, so an insert inside the block can already find the block
        // itself.
        Blocks.Children.push_back(std::move(block));
        LoadRecord(*raw, FFile.Blocks.GetRecord(i));
        step();
    }
    // Inserts read before their blocks find them now; then the blocks' boxes again, in order.
    for (TdiDXFInsert* insert : Pending) {
        // Loaded needs the block for the box of the insert; if the name is still unknown, the box
        // stays empty.
        insert->Block = FindBlock(insert->PendingName);
        insert->PendingName.clear();
        insert->Loaded(*this);
    }
    for (const auto& b : Blocks.Children)
        static_cast<TdiDXFBlock*>(b.get())->ComputeBox();
    Pending.clear();
    WarnOfSelfInsertingBlocks();
    for (int i = 0; i < FFile.Entities.RecordCount(); ++i) {
        const TDxfRecord& record = FFile.Entities.GetRecord(i);
        std::unique_ptr<TdiDXFEntity> e = CreateEntity(record.Name);
        TdiDXFEntity* raw = e.get();
        // Added before it is read, because a viewport checks at the end of its reading whether it
        // is the last entity here.
        Entities.Children.push_back(std::move(e));
        LoadRecord(*raw, record);
        step();
    }
    // The pointers survive ViewportStep, which moves the owners of the entities into a block and
    // not the objects themselves.
    for (TdiDXFInsert* insert : Pending) {
        insert->Block = FindBlock(insert->PendingName);
        insert->PendingName.clear();
        insert->Loaded(*this);
    }
    Pending.clear();
    ViewportStep(true);
}

void TdiDXFConverter::WarnOfSelfInsertingBlocks() {
    // A depth-first walk over the blocks and the blocks they insert: a block met again on its
    // own path inserts itself (drawing stops it at the nesting limit).
    enum TMark : uint8_t { Unseen, OnPath, Done };
    // A block looked up for the first time gets the value 0, which is Unseen.
    std::unordered_map<const TdiDXFBlock*, TMark> marks;
    // The path goes no deeper than the nesting limit (blocks met deeper are walked from the
    // top later).
    std::function<void(const TdiDXFBlock*, int)> bounded = [&](const TdiDXFBlock* block, int depth) {
        // Returns before the block is marked, so it stays Unseen and gets a walk of its own from
        // the loop below.
        if (depth > MaxNesting) return;
        marks[block] = OnPath;
        for (const auto& child : block->Children) {
            const auto* insert = dynamic_cast<const TdiDXFInsert*>(child.get());
            if (!insert || !insert->Block) continue;
            const TMark mark = marks[insert->Block];
            // If A inserts B and B inserts A, the walk meets A again while A is still OnPath, and
            // the warning names A.
            if (mark == OnPath) {
                const QString w = QStringLiteral("Block %1 inserts itself; it is drawn %2 levels deep")
                                      .arg(insert->Block->Name)
                                      .arg(MaxNesting);
                if (!Warnings.contains(w)) Warnings << w;
            } else if (mark == Unseen) {
                bounded(insert->Block, depth + 1);
            }
        }
        // A finished block is not walked again when other blocks insert it, which keeps the walk
        // short.
        marks[block] = Done;
    };
    for (const auto& b : Blocks.Children) {
        const auto* block = static_cast<const TdiDXFBlock*>(b.get());
        if (marks[block] == Unseen) bounded(block, 0);
    }
}

void TdiDXFConverter::ViewportStep(bool atEnd) {
    auto& list = Entities.Children;
    if (list.empty()) return;
    // During reading the viewport just read is the last entity. At the end LastViewport takes its
    // place, and a placeholder entity stands in for the last position, so the code below can treat
    // both alike.
    TdiDXFViewport* v = atEnd ? nullptr : dynamic_cast<TdiDXFViewport*>(list.back().get());
    if (!v) v = LastViewport;
    if (!v) return;
    const bool fromEnd = v == LastViewport;
    if (fromEnd) list.push_back(std::make_unique<TdiDXFEntity>()); // the placeholder
    // The viewport before the last entity.
    int earlier = -1;
    // Starts before the last entity, which is the current viewport or the placeholder. At the end
    // the search can therefore find LastViewport itself.
    for (int i = int(list.size()) - 2; i >= 0; --i)
        if (dynamic_cast<TdiDXFViewport*>(list[size_t(i)].get())) {
            earlier = i;
            break;
        }
    // None: nothing moves, and the viewport is no viewport processed (a drawing with the sheet's
    // own viewport alone keeps its entities as they are). The placeholder goes again.
    if (earlier < 0) {
        if (fromEnd) list.pop_back();
        return;
    }
    // What the last viewport shows, kept before the entities after the earlier one go.
    const double twist = v->Twist;
    const double k = v->ViewHeight / v->PaperHeight;
    // Places the block so that the viewport's centre on paper falls on the centre of its view.
    // With a view height of 200, a paper height of 100, Point.X 50 and ViewCentreX 300, k is 2 and
    // the insert stands at 200; without twist paper x 50 lands on 200 + 2 * 50 = 300.
    const TDxfVec at{float(v->ViewCentreX - k * v->Point.X), float(v->ViewCentreY - k * v->Point.Y), 0};
    std::unique_ptr<TdiDXFEntity> keptViewport;
    if (!fromEnd) {
        // Taken out of the list first, so that it neither goes into the block nor is destroyed by
        // the erase.
        keptViewport = std::move(list.back());
        list.pop_back();
    }
    auto block = std::make_unique<TdiDXFBlock>();
    block->Name = QStringLiteral("*Viewport%1").arg(Blocks.Children.size());
    for (size_t i = size_t(earlier) + 1; i + (fromEnd ? 1 : 0) < list.size(); ++i)
        block->Children.push_back(std::move(list[i]));
    // Removes the earlier viewport, the emptied slots after it and the placeholder. At the end
    // this destroys v, which is not to be used from here on in that case.
    list.erase(list.begin() + earlier, list.end());
    // The insert takes its own box from this one, so it has to be known before Loaded is called
    // below.
    block->ComputeBox();
    TdiDXFBlock* raw = block.get();
    Blocks.Children.push_back(std::move(block));
    auto insert = std::make_unique<TdiDXFInsert>();
    insert->TypeName = QStringLiteral("INSERT");
    insert->Block = raw;
    insert->SetRotation(twist);
    insert->Scale = {float(k), float(k), 1};
    insert->Point = at;
    TdiDXFInsert* insertRaw = insert.get();
    list.push_back(std::move(insert));
    if (keptViewport) {
        // The viewport goes back to the end, where the next step finds it as the earlier one and
        // collects the entities read after it.
        list.push_back(std::move(keptViewport));
        LastViewport = v;
    } else {
        LastViewport = nullptr;
    }
    // This insert was not read from a record, so its box has to be computed by hand, after block,
    // scale, rotation and point are set.
    insertRaw->Loaded(*this);
}
