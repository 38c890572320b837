#pragma once
// The second stage of the DXF picture: the records of TDxfFile become an object model. Tables
// (line types, layers), blocks and entities, each entity an object of the class its type names;
// block references resolved, paper space turned into inserted blocks through the viewports, DXF
// colour numbers turned into RGB colours, bounding boxes in drawing units. The picture
// (TdiDXFImage) draws the model.
//
// Drawn: LINE, SOLID, CIRCLE, ARC, ELLIPSE, POLYLINE (bulges, meshes), LWPOLYLINE, SPLINE
// (through its points), TEXT, MTEXT, ATTDEF, INSERT (nested blocks), DIMENSION (as its block).
// Every other type is read, kept and listed (Skipped), never drawn.

#include "Canvas.h"
#include "DxfCurves.h"
#include "DxfFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TdiDXFConverter;
class TDxfPainter;
class TdiDXFLayer;
class TdiDXFBlock;

// A colour as the model keeps it: $00BBGGRR; DxfColourNotSet for none (the colour of the
// enclosing insert is used); a negative value marks an object whose layer is switched off.
constexpr int32_t DxfColourNotSet = 0x1FFFFFFF;
// The colour of a DXF colour number (group 62).
int32_t DxfColourIndexToColour(int32_t value);

struct TDxfVec {
    float X = 0;
    float Y = 0;
    float Z = 0;
    friend bool operator==(const TDxfVec&, const TDxfVec&) = default;
};

// The model's single-precision points and the curves' double ones.
TDxfPoint DxfPointOf(const TDxfVec& v);
TDxfVec DxfVecOf(const TDxfPoint& p);

// The arbitrary axis algorithm: object coordinates of an extrusion direction <-> world.
TDxfVec ObjectToWorld(const TDxfVec& p, const TDxfVec& extrusion);
TDxfVec WorldToObject(const TDxfVec& p, const TDxfVec& extrusion);
bool IsDefaultExtrusion(const TDxfVec& e);

// Bounding box with y up: x1 left, y1 top, x2 right, y2 bottom.
struct TDxfBox {
    float X1 = 1e20f, Y1 = -1e20f, Z1 = 1e20f, X2 = -1e20f, Y2 = 1e20f, Z2 = -1e20f;
    bool Valid() const { return X1 <= X2 && Y2 <= Y1; }
    void Add(const TDxfVec& p);
    void Unite(const TDxfBox& other);
    // The box of the four corners turned about the origin (counter-clockwise, degrees).
    void Rotate(double degrees);
    // Widened by half the width on each side.
    void Widen(double width);
    static TDxfBox Hidden() {
        TDxfBox b;
        b.X1 = 1;
        b.X2 = 0;
        return b;
    }
};

struct TDxfPen {
    int32_t Color = DxfColourNotSet;
    TPenStyle Style = psSolid;
};

class TdiDXFEntity {
public:
    virtual ~TdiDXFEntity() = default;
    TdiDXFLayer* Layer = nullptr;
    bool HasChildren = false;
    QString TypeName;
    // Whether the entity keeps the child (it then owns it).
    virtual bool AddEntity(std::unique_ptr<TdiDXFEntity>& child) { return false; }
    virtual TDxfBox GetBox() const { return TDxfBox(); }
    virtual void Loaded(TdiDXFConverter& converter) {}
    virtual void ReadProperty(TdiDXFConverter& converter);
    // Entities the picture draws.
    virtual bool Drawable() const { return false; }
    virtual void Draw(TDxfPainter& painter) const {}
    // Reads the entity from the converter's current record (children up to their SEQEND).
    void Load(TdiDXFConverter& converter, int depth = 0);
};

class TdiDXFSeqend : public TdiDXFEntity {};

class TdiDXFPenEntity : public TdiDXFEntity {
public:
    TDxfPen Pen;
    void ReadProperty(TdiDXFConverter& converter) override;
};

class TdiDXFPenTableItem : public TdiDXFPenEntity {
public:
    QString Name;
    void ReadProperty(TdiDXFConverter& converter) override;
};

class TdiDXFLineType : public TdiDXFPenTableItem {
public:
    void ReadProperty(TdiDXFConverter& converter) override;
};

class TdiDXFLayer : public TdiDXFPenTableItem {
public:
    int32_t Flags = 0;
    bool Used = false;
    bool Hidden() const { return Flags & 1; }
    void ReadProperty(TdiDXFConverter& converter) override;
    void Loaded(TdiDXFConverter& converter) override;
};

class TdiDXFGroup : public TdiDXFEntity {
public:
    std::vector<std::unique_ptr<TdiDXFEntity>> Children;
    TDxfBox Box;
    TDxfBox GetBox() const override { return Box; }
    void Loaded(TdiDXFConverter& converter) override { ComputeBox(); }
    void ComputeBox();
};

class TdiDXFTable : public TdiDXFGroup {
public:
    TdiDXFTable() { HasChildren = true; }
    QString Name;
    bool AddEntity(std::unique_ptr<TdiDXFEntity>& child) override;
    void ReadProperty(TdiDXFConverter& converter) override;
};

class TdiDXFBlock : public TdiDXFGroup {
public:
    TdiDXFBlock() { HasChildren = true; }
    QString Name;
    TDxfVec BasePoint;
    int32_t Flags = 0;
    bool AddEntity(std::unique_ptr<TdiDXFEntity>& child) override;
    void ReadProperty(TdiDXFConverter& converter) override;
};

class TdiDXFCustomVertex : public TdiDXFEntity {
public:
    TDxfVec Point;
    void ReadProperty(TdiDXFConverter& converter) override;
    TDxfBox GetBox() const override;
};

class TdiDXFVertex : public TdiDXFCustomVertex {
public:
    float Bulge = 0;
    int32_t Flags = 0;
    // A face record of a polyface mesh (flag 128 without 64) holds no point.
    bool FaceRecord() const { return (Flags & 128) && !(Flags & 64); }
    void ReadProperty(TdiDXFConverter& converter) override;
};

class TdiDXFInsert : public TdiDXFCustomVertex {
public:
    TdiDXFBlock* Block = nullptr;
    double Rotation = 0; // degrees
    double Sin = 0;
    double Cos = 1;
    int32_t Colour = 0;
    TDxfVec Scale{1, 1, 1};
    TDxfVec Extrusion{0, 0, 1};
    TDxfBox Box;
    QString PendingName;
    void SetRotation(double degrees);
    void ReadProperty(TdiDXFConverter& converter) override;
    void Loaded(TdiDXFConverter& converter) override;
    TDxfBox GetBox() const override { return Box; }
    bool Drawable() const override { return true; }
    void Draw(TDxfPainter& painter) const override;
};

class TdiDXFDimension : public TdiDXFInsert {
public:
    void ReadProperty(TdiDXFConverter& converter) override;
};

class TdiDXFViewport : public TdiDXFCustomVertex {
public:
    double Twist = 0;
    double PaperHeight = 0;
    double ViewHeight = 0;
    double ViewCentreX = 0;
    double ViewCentreY = 0;
    int ExtendedValues = 0;
    void ReadProperty(TdiDXFConverter& converter) override;
    void Loaded(TdiDXFConverter& converter) override;
    TDxfBox GetBox() const override { return TDxfBox(); }
};

// ---- geometry and texts ---------------------------------------------------------------------------

class TdiDXFPenLine : public TdiDXFPenEntity {
public:
    TDxfVec Extrusion{0, 0, 1};
    TDxfVec Point1;
    double Width = 0;
    void ReadProperty(TdiDXFConverter& converter) override;
    TDxfBox GetBox() const override;
    void Loaded(TdiDXFConverter& converter) override;
    TDxfVec ToWorld(const TDxfVec& p) const {
        return IsDefaultExtrusion(Extrusion) ? p : ObjectToWorld(p, Extrusion);
    }
};

class TdiDXFLine : public TdiDXFPenLine {
public:
    TDxfVec Point2;
    void ReadProperty(TdiDXFConverter& converter) override;
    TDxfBox GetBox() const override;
    void Loaded(TdiDXFConverter&) override {}
    bool Drawable() const override { return true; }
    void Draw(TDxfPainter& painter) const override;
};

class TdiDXFSolid : public TdiDXFLine {
public:
    TDxfVec Point3;
    TDxfVec Point4;
    void ReadProperty(TdiDXFConverter& converter) override;
    TDxfBox GetBox() const override;
    void Loaded(TdiDXFConverter& converter) override;
    void Draw(TDxfPainter& painter) const override;
};

class TdiDXFPolyline : public TdiDXFGroup {
public:
    TdiDXFPolyline() { HasChildren = true; }
    TdiDXFPenLine PenLine;
    int MCount = 0;
    int NCount = 0;
    bool Closed = false;
    // The points drawn (vertices with their bulge arcs), world coordinates.
    std::vector<TDxfVec> Points;
    bool AddEntity(std::unique_ptr<TdiDXFEntity>& child) override;
    void ReadProperty(TdiDXFConverter& converter) override;
    void Loaded(TdiDXFConverter& converter) override;
    bool Drawable() const override { return true; }
    void Draw(TDxfPainter& painter) const override;

protected:
    // The vertices as read, with their bulges.
    std::vector<TDxfBulgeVertex> FVertices;
    void Finish();
};

class TdiDXFLWPolyline : public TdiDXFPolyline {
public:
    TdiDXFLWPolyline() { HasChildren = false; }
    void ReadProperty(TdiDXFConverter& converter) override;
};

class TdiDXFSpline : public TdiDXFLWPolyline {
public:
    void ReadProperty(TdiDXFConverter& converter) override;
    void Loaded(TdiDXFConverter& converter) override;

private:
    std::vector<TDxfPoint> FFit;
    std::vector<TDxfPoint> FControl;
};

class TdiDXFCircle : public TdiDXFPolyline {
public:
    TdiDXFCircle() { HasChildren = false; }
    double Radius = 0;
    void ReadProperty(TdiDXFConverter& converter) override;
    void Loaded(TdiDXFConverter& converter) override;
    virtual TDxfArcParams GetArcParams() const { return DxfCircleParams(Radius); }
};

class TdiDXFArc : public TdiDXFCircle {
public:
    double StartAngle = 0;
    double EndAngle = 0;
    void ReadProperty(TdiDXFConverter& converter) override;
    TDxfArcParams GetArcParams() const override;
};

class TdiDXFEllipse : public TdiDXFArc {
public:
    TDxfVec MajorAxis;
    double Ratio = 1;
    void ReadProperty(TdiDXFConverter& converter) override;
    void Loaded(TdiDXFConverter& converter) override;
    TDxfArcParams GetArcParams() const override;
};

// The style of a DXF text's font.
enum TmvFontStyle : uint8_t {
    fmBold = 1,
    fmItalic = 2,
    fmUnderline = 4,
    fmStrikeOut = 8,
    fmCondensed = 16,
    fmUpward = 32,
    fmDownward = 64
};

class TmvFont {
public:
    QString Name = QStringLiteral("Arial");
    int Height = 0;
    int32_t Color = DxfColourNotSet;
    uint8_t Charset = 1;
    uint8_t Style() const { return FStyle; }
    // Upward and downward exclude each other: the one set before gives way.
    void SetStyle(uint8_t style);
    void SetFlag(TmvFontStyle flag, bool on) { SetStyle(on ? FStyle | flag : FStyle & ~flag); }
    // Escapement of the upward and downward styles, tenths of a degree.
    int StyleEscapement() const { return FStyle & fmUpward ? 900 : FStyle & fmDownward ? -900 : 0; }

private:
    uint8_t FStyle = 0;
};

class TmvExtFont : public TmvFont {
public:
    int16_t Width = 0;
    int16_t Weight = 0;
    int16_t Escapement = 0;
    int16_t Orientation = 0;
    // Also turns the orientation when the two were equal.
    void SetEscapement(int16_t value);
    // The canvas font: each non-zero value of the four in place of what the style gives;
    // condensedWidth is used for fmCondensed when Width is 0.
    TCanvasFont CanvasFont(TColor colour, int condensedWidth = 0) const;
};

class TdiDXFText : public TdiDXFCustomVertex {
public:
    static constexpr float AlignNotSet = -9.3823e13f;
    QString Prefix;
    TDxfVec AlignPoint{AlignNotSet, AlignNotSet, 0};
    QString Text;
    double Height = 0;
    double WidthFactor = 1;
    double Rotation = 0;
    uint8_t HJust = 0;
    uint8_t VJust = 0;
    TmvExtFont Font;
    TDxfBox Box;
    bool FontChosen = false;
    void ReadProperty(TdiDXFConverter& converter) override;
    void Loaded(TdiDXFConverter& converter) override;
    TDxfBox GetBox() const override { return Box; }
    bool Drawable() const override { return true; }
    void Draw(TDxfPainter& painter) const override;
    // For a block of height h and width w: the base point and the offset of its top-left corner.
    virtual void GetAlignment(double h, double w, TDxfVec& base, double& dx, double& dy) const;
    // The raw value and prefix decoded: braced groups, format codes, specials, "\P" as CR LF.
    void Decode(const QString& raw);

protected:
    QString FRaw;
    void MakeBox(double h, double w);
};

class TdiDXFMText : public TdiDXFText {
public:
    double ReferenceWidth = 0;
    double MinimumHeight = 0;
    int Attachment = 1;
    void ReadProperty(TdiDXFConverter& converter) override;
    void Loaded(TdiDXFConverter& converter) override;
    void GetAlignment(double h, double w, TDxfVec& base, double& dx, double& dy) const override;
};

class TdiDXFAttdef : public TdiDXFText {
public:
    void ReadProperty(TdiDXFConverter& converter) override;
};

// ---- the converter ---------------------------------------------------------------------------------

class TdiDXFConverter {
public:
    TdiDXFConverter();
    ~TdiDXFConverter();
    // Reads the file; EOndaError when it cannot be read, is binary or holds no DXF.
    void LoadFromFile(const QString& fileName);
    void LoadFromBytes(QByteArray bytes);

    // The next pair of the current record: (0, "SEQEND") at its end.
    void ReadPair();
    int Code() const { return FCode; }
    // A reader that renumbers group codes hands the next one the code it stands for.
    void SetCode(int code);
    QByteArrayView Value() const { return FValue; }
    QString Text() const;
    float Float() const;
    double Double() const;
    int32_t Integer() const;
    // One coordinate of a point whose codes are base, base + 10 and base + 20 (x, y, z): true
    // when the current code is one of them.
    bool ReadPoint(int base, TDxfVec& point) const;
    // The entity of the type's class.
    std::unique_ptr<TdiDXFEntity> CreateEntity(const QString& typeName);

    int EntityCount() const { return int(Entities.Children.size()); }
    TdiDXFEntity* Entity(int i) const { return Entities.Children.at(size_t(i)).get(); }
    int BlockCount() const { return int(Blocks.Children.size()); }
    TdiDXFBlock* Block(int i) const { return static_cast<TdiDXFBlock*>(Blocks.Children.at(size_t(i)).get()); }
    TdiDXFLayer* FindLayer(const QString& name) const;
    TdiDXFLineType* FindLineType(const QString& name) const;
    TdiDXFBlock* FindBlock(const QString& name) const;
    const TDxfFile& File() const { return FFile; }

    TdiDXFGroup Tables;
    TdiDXFGroup Blocks;
    TdiDXFGroup Entities;
    TdiDXFTable* LineTypeTable = nullptr;
    TdiDXFTable* LayerTable = nullptr;
    std::vector<TdiDXFInsert*> Pending;
    TdiDXFViewport* LastViewport = nullptr;
    bool DrawEverything = false;
    // Types read but not drawn, each once in order of appearance; warnings of the load.
    QStringList Skipped;
    QStringList Warnings;
    TDxfProgressSink Progress;

    // The viewport step: the entities since the viewport before the last one become a block
    // inserted through the last viewport's view.
    void ViewportStep(bool atEnd);

private:
    void Load();
    // A warning for each block that inserts itself, directly or through others.
    void WarnOfSelfInsertingBlocks();
    void LoadRecord(TdiDXFEntity& entity, const TDxfRecord& record);

    TDxfFile FFile;
    int FPosition = 0;
    int FEnd = 0;
    bool FInTables = false;
    int FCode = 0;
    QByteArrayView FValue;
};
