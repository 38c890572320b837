#pragma once
// The drawing's DXF import: a document model read from DXF text (DXF_Reader over TDxfText),
// layers holding lists of typed entities and the block definitions, and the conversion of the
// entities into figures of a drawing component (ImportDxfIntoDrawing, TPCDrawing::ImportDXF).
//
// Entities read: POINT, LINE, CIRCLE, ARC, TEXT, MTEXT, ATTRIB, ATTDEF, 3DFACE, SOLID, POLYLINE
// (plain with its bulge arcs, polygon mesh, polyface mesh), LWPOLYLINE (with its bulge arcs),
// ELLIPSE and SPLINE (as polylines through the points the DXF picture draws them with), INSERT
// with its attributes and DIMENSION (as the insert of its block); every other type is passed over and listed
// in the skip list. Coordinates are DXF units; figures get a tenth of a unit.

#include "DxfCurves.h"
#include "DxfText.h"
#include "Geometry.h"
#include "OndaError.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TPCDrawing;
class DXF_Object;
class DXF_Layer;
class Entity_List;
class Block_;

// 4 x 4, used with row vectors: (x, y, z, 1) * M; the fourth row holds the translation.
using TDxfMatrix = std::array<std::array<double, 4>, 4>;
using TDxfOptMatrix = std::optional<TDxfMatrix>;

TDxfMatrix DxfIdentity();
TDxfMatrix DxfMultiply(const TDxfMatrix& a, const TDxfMatrix& b); // a first, then b
TDxfPoint DxfTransform(const TDxfPoint& p, const TDxfMatrix& m);
// own * incoming; either when the other is absent.
TDxfOptMatrix CombineMatrices(const TDxfOptMatrix& own, const TDxfOptMatrix& incoming);
// The object coordinate system of an extrusion direction (the arbitrary axis algorithm); none for
// (0, 0, 1).
TDxfOptMatrix DxfOcsMatrix(const TDxfPoint& extrusion);

// The colour of a DXF colour number ($00BBGGRR): the table of 13 entries by the absolute value.
TColor DxfColourOfNumber(int32_t number);

// How deep inserts may nest (a block that inserts itself stops here), and the most entities one
// conversion draws through inserts: a few thousand plus a multiple of the entities the file
// holds, so that a small file that nests its inserts cannot make a huge drawing, and never more
// than MaxDxfExpandedEntities.
constexpr int MaxDxfNesting = 32;
constexpr int64_t MaxDxfExpandedEntities = 100000;
constexpr int64_t DxfExpansionBase = 4096;
constexpr int64_t DxfExpansionPerEntity = 32;
int64_t DxfExpansionLimit(int64_t entitiesHeld);

// A read error: the message and, for a line number of 0 or more, the line it happened at.
class DXF_read_exception : public EOndaError {
public:
    DXF_read_exception(const QString& message, int line);
    static QString Compose(const QString& message, int line);
};

// The group codes of one entity while it is read.
struct abstract_entity {
    QString Text;   // 1
    QString Name;   // 2
    QString Prompt; // 3
    QString Layer;  // 8
    TDxfPoint P[4]; // 10..13
    double Elevation = 0;
    double Thickness = 0;
    double Radius = 0; // 40
    TDxfPoint Scale;   // 41..43
    double Angle1 = 0; // 50
    double Angle2 = 0; // 51
    int32_t Colour = 0;
    int32_t AttribsFollow = 0;
    int32_t Flags = 0;
    int32_t Counts[4] = {0, 0, 0, 0}; // 71..74
    TDxfPoint Extrusion{0, 0, 1};
};

class DXF_Entity;

// What a conversion run carries through the entities.
struct TDxfConversion {
    TPCDrawing& Drawing;
    DXF_Object& Document;
    bool PointsAsVertices = false;
    int Depth = 0;
    int64_t Expanded = 0;
    int64_t ExpansionLimit = MaxDxfExpandedEntities;
    int64_t Figures = 0;
    QStringList* Warnings = nullptr;
    // Set when the entity being converted reached beyond the drawing's coordinate range (and
    // was passed over, in whole or in part); the entities so passed over.
    bool OutOfRange = false;
    int64_t PassedOver = 0;
    // The drawing point of a DXF point through the matrix; none (OutOfRange set) when it lies
    // beyond the drawing's coordinate range.
    std::optional<TPoint> Point(const TDxfPoint& p, const TDxfOptMatrix& m);
    // The radius in drawing units of a circle or arc of the given DXF radius about the drawing
    // point c through the matrix; none (OutOfRange set) when the circle would reach beyond the
    // drawing's coordinate range.
    std::optional<int32_t> Radius(const TPoint& c, double radius, const TDxfOptMatrix& m);
    // A text height in drawing units; none (OutOfRange set) beyond the drawing's range.
    std::optional<int32_t> Height(double height);
    // The entity added through the drawing's creators; one they refuse (a text whose frame
    // reaches beyond the coordinate range) is passed over as out of range.
    void Add(const DXF_Entity& entity, int layer, const TDxfOptMatrix& incoming);
    void Warn(const QString& text);
};

class DXF_Entity {
public:
    virtual ~DXF_Entity() = default;
    TColor Colour = 0;
    int32_t ColourNumber = 0;
    TDxfOptMatrix OcsMatrix;
    TDxfPoint Extrusion{0, 0, 1};

    virtual QString ClassName() const = 0;
    virtual void SetExtrusion(const TDxfPoint& extrusion);
    // Inserts find their blocks in the list (EOndaError when one is missing); a block resolves
    // the inserts it holds. Each block is resolved once, so a block that inserts itself
    // resolves without end.
    virtual void ResolveBlocks(Entity_List& blocks) {}
    void SetColourIndex(int32_t number);
    virtual void GrowExtents(TDxfPoint& max, TDxfPoint& min) const {}
    virtual void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const = 0;

protected:
    static void Grow(const TDxfPoint& p, TDxfPoint& max, TDxfPoint& min);
};

class Block_ : public DXF_Entity {
public:
    Block_(const QString& name, const TDxfPoint& base);
    QString ClassName() const override { return QStringLiteral("Block_"); }
    void ResolveBlocks(Entity_List& blocks) override;
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    QString Name;
    TDxfPoint BasePoint;
    std::vector<std::unique_ptr<DXF_Entity>> Entities;
};

class Point_ : public DXF_Entity {
public:
    Point_(const TDxfPoint& p, const TDxfPoint& extrusion, int32_t colour);
    QString ClassName() const override { return QStringLiteral("Point_"); }
    void GrowExtents(TDxfPoint& max, TDxfPoint& min) const override { Grow(Point1, max, min); }
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    TDxfPoint Point1;
};

class Text_ : public Point_ {
public:
    Text_(const TDxfPoint& p, const TDxfPoint& align, double height, const QString& text, int justification,
          const TDxfPoint& extrusion, int32_t colour);
    QString ClassName() const override { return QStringLiteral("Text_"); }
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    double Height = 0;
    QString Text;
    TDxfPoint AlignPoint;
    int Justification = 0;
};

// A multi-line text: one text figure per line, the lines stacked downwards from the insertion
// point 1.6 heights apart.
class MText_ : public Text_ {
public:
    MText_(const TDxfPoint& p, double height, const QString& text, const TDxfPoint& extrusion,
           int32_t colour);
    QString ClassName() const override { return QStringLiteral("MText_"); }
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    QStringList Lines;
};

class Attrib_ : public Text_ {
public:
    Attrib_(const TDxfPoint& p, const TDxfPoint& align, double height, int justification, int flags,
            const QString& value, const QString& tag, const TDxfPoint& extrusion, int32_t colour);
    QString ClassName() const override { return QStringLiteral("Attrib_"); }
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    QString AttribValue;
    bool Visible = true;
};

class Attdef_ : public Attrib_ {
public:
    using Attrib_::Attrib_;
    QString ClassName() const override { return QStringLiteral("Attdef_"); }
    QString Prompt;
};

class Insert_ : public Point_ {
public:
    static constexpr int MaxAttribs = 16;
    Insert_(const TDxfPoint& p, const QString& blockName, std::vector<std::unique_ptr<Attrib_>> attribs,
            int32_t colour, double rotationDegrees, const TDxfPoint& scale, const TDxfPoint& extrusion);
    QString ClassName() const override { return QStringLiteral("Insert_"); }
    void SetExtrusion(const TDxfPoint& extrusion) override;
    void ResolveBlocks(Entity_List& blocks) override;
    // The block of BlockName in BlockList; EOndaError "Block reference NAME not found".
    Block_& FindBlock();
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    std::vector<std::unique_ptr<Attrib_>> Attribs;
    QString BlockName;
    TDxfPoint Scale{1, 1, 1};
    double Rotation = 0; // radians
    Block_* Block = nullptr;
    Entity_List* BlockList = nullptr;
};

class Line_ : public Point_ {
public:
    Line_(const TDxfPoint& p1, const TDxfPoint& p2, int32_t colour);
    QString ClassName() const override { return QStringLiteral("Line_"); }
    void GrowExtents(TDxfPoint& max, TDxfPoint& min) const override;
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    TDxfPoint Point2;
};

class Circle_ : public Point_ {
public:
    Circle_(const TDxfPoint& centre, double radius, const TDxfPoint& extrusion, int32_t colour);
    QString ClassName() const override { return QStringLiteral("Circle_"); }
    void GrowExtents(TDxfPoint& max, TDxfPoint& min) const override;
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    double Radius = 0;
};

class Arc_ : public Circle_ {
public:
    Arc_(const TDxfPoint& centre, double radius, double startDegrees, double endDegrees,
         const TDxfPoint& extrusion, int32_t colour);
    QString ClassName() const override { return QStringLiteral("Arc_"); }
    void GrowExtents(TDxfPoint& max, TDxfPoint& min) const override;
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    double StartAngle = 0; // radians
    double EndAngle = 0;
};

class Polyline_ : public DXF_Entity {
public:
    Polyline_(std::vector<TDxfPoint> vertices, bool closed, int32_t colour, const TDxfPoint& extrusion);
    QString ClassName() const override { return QStringLiteral("Polyline_"); }
    void GrowExtents(TDxfPoint& max, TDxfPoint& min) const override;
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    bool Closed = false;
    std::vector<TDxfPoint> Vertices;

protected:
    // A polyline figure through the vertices of the indexes (fewer than 2 make none).
    void AddPolyline(TDxfConversion& run, int layer, const TDxfOptMatrix& m, const std::vector<int>& indexes,
                     bool closed, bool polygon) const;
};

class Face3D_ : public Polyline_ {
public:
    Face3D_(std::vector<TDxfPoint> corners, int32_t colour);
    QString ClassName() const override { return QStringLiteral("Face3D_"); }
};

class Solid_ : public Face3D_ {
public:
    Solid_(std::vector<TDxfPoint> corners, double thickness, int32_t colour, const TDxfPoint& extrusion);
    QString ClassName() const override { return QStringLiteral("Solid_"); }
    double Thickness = 0;
};

class Polygon_mesh_ : public Polyline_ {
public:
    Polygon_mesh_(std::vector<TDxfPoint> vertices, int m, int n, int flags, int32_t colour);
    QString ClassName() const override { return QStringLiteral("Polygon_mesh_"); }
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    int MCount = 0;
    int NCount = 0;
    bool ClosedM = false;
    bool ClosedN = false;
};

class Polyface_mesh_ : public Polyline_ {
public:
    Polyface_mesh_(std::vector<TDxfPoint> vertices, std::vector<std::array<int, 4>> faces, int32_t colour);
    QString ClassName() const override { return QStringLiteral("Polyface_mesh_"); }
    void AddToDrawing(TDxfConversion& run, int layer, const TDxfOptMatrix& incoming) const override;
    std::vector<std::array<int, 4>> Faces; // 0-based vertex indexes, -1 for none
};

class Entity_List {
public:
    Entity_List(const QString& name, DXF_Layer* layer) : Name(name), Layer(layer) {}
    QString Name;
    DXF_Layer* Layer;
    std::vector<std::unique_ptr<DXF_Entity>> Entities;
};

class DXF_Layer {
public:
    explicit DXF_Layer(const QString& name) : Name(name) {}
    QString Name;
    int32_t ColourNumber = 0;
    QStringList ListNames;
    std::vector<std::unique_ptr<Entity_List>> Lists;
    // Files the entity under its class; BYBLOCK (0) and BYLAYER (256) take the layer's colour.
    void AddEntity(std::unique_ptr<DXF_Entity> entity);
    void GrowExtents(TDxfPoint& max, TDxfPoint& min) const;
    int EntityCount() const;
};

// Options and results of a read and of an import.
struct TDxfImportReport {
    // Called with (position, total) while the file is read and converted; may be empty.
    std::function<void(int position, int total)> Progress;
    // Out: the names of sections, tables and entity types passed over, each once, in the order
    // they first appeared; warnings of the reading and the conversion; the figures made.
    QStringList Skipped;
    QStringList Warnings;
    int64_t Figures = 0;
    // Out: the entities passed over because they reach beyond the drawing's coordinate range.
    int64_t PassedOver = 0;
};

// The reader: one per document, over the file's pairs.
class DXF_Reader {
public:
    explicit DXF_Reader(TDxfText& text) : FText(text) {}
    // The whole read; false when a read error ended it (its "DXF Read Error" box shown).
    bool ReadFile();
    std::vector<std::unique_ptr<DXF_Layer>> TakeLayers() { return std::move(FLayers); }
    void SetSkipList(QStringList* list) { FSkipList = list; }
    void SetWarnings(QStringList* list) { FWarnings = list; }
    void SetProgress(std::function<void(int, int)> progress) { FProgress = std::move(progress); }
    TDxfPoint ExtMin;
    TDxfPoint ExtMax;

private:
    bool NextPair();
    double ValueAsFloat() const;
    int32_t ValueAsInteger() const;
    void Skip(const QString& name);
    // The names in the skip list, to keep it free of repeats in one look-up.
    QSet<QString> FSkipped;
    // The layers by name (the first of each name); rebuilt when the layer table renamed one.
    QHash<QString, DXF_Layer*> FLayerIndex;
    bool FLayerIndexStale = false;
    // The block definitions' list, once found.
    Entity_List* FBlockList = nullptr;
    void ReadSection(const TDxfSectionSpan& span, bool (DXF_Reader::*reader)());
    bool ReadHeader();
    bool ReadPoint(TDxfPoint& point);
    bool ReadTables();
    bool ReadLayerTable();
    bool SkipTable();
    bool ReadBlocks();
    bool ReadBlock();
    bool ReadEntitiesSection();
    // The entity that starts at the current code-0 pair; nullptr for types passed over and
    // for the end marker (atEnd set).
    std::unique_ptr<DXF_Entity> ReadEntity(const QString& name, bool inBlock, bool& atEnd, DXF_Layer*& layer);
    bool ReadEntityFields(abstract_entity& fields);
    DXF_Layer* ReadEntityHeader(abstract_entity& fields);
    std::unique_ptr<DXF_Entity> ReadSimpleEntity(const QString& name, DXF_Layer*& layer, bool& ok);
    std::unique_ptr<DXF_Entity> ReadPolylineVertices(DXF_Layer*& layer, bool& ok);
    // LWPOLYLINE, SPLINE, ELLIPSE and MTEXT, whose codes repeat or mean other things.
    std::unique_ptr<DXF_Entity> ReadCurveEntity(const QString& name, DXF_Layer*& layer, bool& ok);
    // INSERT, or DIMENSION as the insert of its block.
    std::unique_ptr<DXF_Entity> ReadInsert(DXF_Layer*& layer, bool& ok, bool resolveNow, bool dimension);
    DXF_Layer* FindLayer(const QString& name);
    Entity_List* FindBlockList();
    void SkipToSeqend();
    void Report();

    TDxfText& FText;
    int FSectionEnd = 0;
    std::vector<std::unique_ptr<DXF_Layer>> FLayers;
    QStringList* FSkipList = nullptr;
    QStringList* FWarnings = nullptr;
    std::function<void(int, int)> FProgress;
};

class DXF_Object {
public:
    // Reads the DXF text; EOndaError from TDxfText when the file cannot be read, is binary or
    // is no DXF. A read error that ends the reading shows its box and leaves what was read
    // (ReadComplete false).
    DXF_Object(const QString& fileName, TDxfImportReport* report = nullptr);
    DXF_Object(const QString& name, TDxfText& text, TDxfImportReport* report = nullptr);
    QString Name;
    std::vector<std::unique_ptr<DXF_Layer>> Layers;
    TDxfPoint ExtMax;
    TDxfPoint ExtMin;
    int32_t OffsetY = 0;
    int32_t OffsetX = 0;
    bool ReadComplete = true;
    // Copies of the extent points.
    TDxfPoint GetExtMin() const { return ExtMin; }
    TDxfPoint GetExtMax() const { return ExtMax; }
    // The entities the file holds, those inside blocks included.
    int64_t EntitiesHeld() const;
    // (X - OffsetX) * 10, (Y - OffsetY) * 10, rounded halves to even, after the matrix; none
    // when the point lies beyond the drawing's range.
    std::optional<TPoint> ToDrawingPoint(const TDxfPoint& p, const TDxfOptMatrix& m) const;
    int EntityCount() const;

private:
    void Read(TDxfText& text, TDxfImportReport* report);
};

// The conversion into figures: offsets from the middle of the extents, one layer "DXFLayer"
// grouped (or one drawing layer per DXF layer); the figures made. Extents wider than the
// drawing's coordinate range are taken from where most entities lie; the entities beyond the
// range are passed over and counted (report: warnings, figures, entities passed over).
int64_t ImportDxfIntoDrawing(DXF_Object& document, TPCDrawing& drawing, bool oneLayerPerDxfLayer,
                             bool pointsAsVertices, TDxfImportReport* report = nullptr);
