#pragma once
// The base of every shape a drawing holds: lines, polylines, ellipses, circles, arcs,
// rectangles, texts, groups and blocks, and through their subclasses every schematic item.
// It carries what all figures share (name, identity, layer, pen and brush, the point lists,
// the rotation state, selection and grips, the cached hit region, the inspector object) and
// the virtual operations through which the drawing moves, rotates, mirrors, scales,
// hit-tests, selects, draws, streams and edits a figure without knowing its class. It gives
// generic behaviour for three simple shape kinds (two-point line, four-point box, centre and
// radius), so that a class of one of these kinds only has to draw itself.
//
// Editing protocol. Selecting builds the figure's grips through the drawing; a new figure is
// drawn with the mouse through a tool figure (an unfinished figure without drawing or layer,
// drawn in XOR) that RubberForPoint makes, ToolClick and ToolMove reshape and CompleteTool
// turns into the finished figure; a grip drag reshapes a ghost (MakeGhost) through
// GripDragFeedback and the figure itself at GripDragEnd.
//
// Points are numbered from 1. Every point list grows on demand: setting point k beyond the
// end appends (0, 0) points up to k; reading beyond the end yields (0, 0).
//
// Constructors: every concrete class's constructor ends by calling MakeDefaultName(), so
// that a new figure is named after its own class ("Line" and the handle for a TLine).

#include "DrawEngine.h"
#include "FigureHost.h"
#include "FigureStream.h"
#include "Layers.h"
#include "PopupMenu.h"
#include "UID.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// A colour field's "not set" (-1 as the stored int32).
constexpr TColor clNotSet = 0xFFFFFFFF;

enum TShapeKind : int { skFree = 0, skLine = 1, skBox = 2, skCentreRadius = 3 };

// Text attribute kinds of SetTextAttribute (0 to 5 are the style kinds of SetStyleValue).
enum TTextAttribute : int32_t {
    taText = 6,
    taFontName = 7,
    taFontSize = 8,
    taCharset = 9,
    taColor = 10,
    taStyle = 11
};

// The points of a figure: up to two held in place (a line's ends, a circle's centre, a text's
// place), more on the heap, so that most figures of a large drawing need no allocation of
// their own for them. It only grows (clear keeps the room).
class TPointList {
public:
    TPointList() = default;
    ~TPointList() {
        if (OnHeap()) delete[] FStore.Heap;
    }
    TPointList(const TPointList&) = delete;
    TPointList& operator=(const TPointList&) = delete;

    size_t size() const { return FCount; }
    TPoint& operator[](size_t i) { return data()[i]; }
    const TPoint& operator[](size_t i) const { return data()[i]; }
    TPoint* begin() { return data(); }
    TPoint* end() { return data() + FCount; }
    const TPoint* begin() const { return data(); }
    const TPoint* end() const { return data() + FCount; }
    // Appends (0, 0) points up to count points; never shrinks.
    void resize(size_t count);
    void push_back(TPoint p) {
        resize(size_t(FCount) + 1);
        data()[FCount - 1] = p;
    }
    void clear() { FCount = 0; }

private:
    static constexpr uint32_t InPlace = 2;
    bool OnHeap() const { return FCapacity > InPlace; }
    TPoint* data() { return OnHeap() ? FStore.Heap : FStore.Points; }
    const TPoint* data() const { return OnHeap() ? FStore.Heap : FStore.Points; }

    union TStore {
        TPoint Points[InPlace];
        TPoint* Heap;
        TStore() : Points{} {}
    } FStore;
    uint32_t FCount = 0;
    uint32_t FCapacity = InPlace;
};

// The part of a figure that a layer above the drawing core gives it (a schematic item of a
// sheet); the core only hands it on.
class TSchematicItem;

// A list of pointers (not owned) in one word: no room while it is empty, then one block that
// holds its count, its room and the pointers. For the small lists a sheet's many figures hold
// (a port circle's joined lines, a symbol's port circles).
template <class T> class TPointerList {
public:
    TPointerList() = default;
    ~TPointerList() { ::operator delete(FBlock); }
    TPointerList(const TPointerList&) = delete;
    TPointerList& operator=(const TPointerList&) = delete;

    size_t size() const { return FBlock ? FBlock->Size : 0; }
    bool empty() const { return size() == 0; }
    T* operator[](size_t i) const { return begin()[i]; }
    T* back() const { return begin()[size() - 1]; }
    T* const* begin() const { return FBlock ? FBlock->Items() : nullptr; }
    T* const* end() const { return FBlock ? FBlock->Items() + FBlock->Size : nullptr; }
    void push_back(T* item) {
        const uint32_t count = static_cast<uint32_t>(size());
        if (!FBlock || count == FBlock->Capacity) Grow(count == 0 ? 1 : count * 2);
        FBlock->Items()[count] = item;
        FBlock->Size = count + 1;
    }
    // Room for count pointers in all.
    void reserve(size_t count) {
        if (count > (FBlock ? FBlock->Capacity : 0)) Grow(static_cast<uint32_t>(count));
    }
    // Takes the entry out, keeping the order of the others; the block goes with the last.
    void erase(T* const* at) {
        if (!FBlock || at < begin() || at >= end()) return;
        T** items = FBlock->Items();
        const size_t i = static_cast<size_t>(at - items);
        std::memmove(items + i, items + i + 1, (FBlock->Size - i - 1) * sizeof(T*));
        if (--FBlock->Size == 0) {
            ::operator delete(FBlock);
            FBlock = nullptr;
        }
    }
    void pop_back() { erase(end() - 1); }
    // A copy to walk while the list changes.
    std::vector<T*> ToVector() const { return std::vector<T*>(begin(), end()); }

private:
    struct TBlock {
        uint32_t Size;
        uint32_t Capacity;
        T** Items() { return reinterpret_cast<T**>(this + 1); }
    };
    void Grow(uint32_t capacity) {
        auto* grown = static_cast<TBlock*>(::operator new(sizeof(TBlock) + capacity * sizeof(T*)));
        grown->Size = static_cast<uint32_t>(size());
        grown->Capacity = capacity;
        if (grown->Size > 0) std::memcpy(grown->Items(), FBlock->Items(), grown->Size * sizeof(T*));
        ::operator delete(FBlock);
        FBlock = grown;
    }
    TBlock* FBlock = nullptr;
};

// The lines bound to a figure, once per bound end (a port circle holds one or two).
class TFigure;
using TJoinedLines = TPointerList<TFigure>;

// What few of a sheet's hundreds of thousands of figures have, in one block made when first
// needed and freed when it holds nothing: the grips of a selected figure, the reference points
// (from which a series of rotations computes the shape; none until a figure's first rotation)
// and extra points (of polylines), and a name the full table of names has no room for. Few have
// more than one or two points of each list: they stay inside the block.
struct TFigureExtras {
    std::vector<TModPoint*> Grips;
    TPointList Ref;
    TPointList Extra;
    QString NameText;
    bool Empty() const { return Grips.empty() && Ref.size() == 0 && Extra.size() == 0 && NameText.isEmpty(); }
};

class TFigure : public TOndaObject {
public:
    TFigure(TLayer* layer, bool finished, TDrawingHost* drawing);
    ~TFigure() override;
    TFigure(const TFigure&) = delete;
    TFigure& operator=(const TFigure&) = delete;

    QString ClassName() const override { return QStringLiteral("TFigure"); }

    // The figure's name. A name made of a prefix and a number (every default name, and most
    // names a record holds) is kept as the number and the prefix's place in a table that all
    // figures share, another name whole in that table; its own text only once the table is
    // full.
    QString Name() const;
    // Whether the figure bears this name (Name() == name, without making the name's text).
    bool HasName(QStringView name) const;
    void SetName(const QString& name);
    // The name made of the text from its character from on and the number.
    void SetNumberedName(const QString& text, qsizetype from, int32_t number);
    // The name as this figure's, without reading it.
    void CopyNameTo(TFigure& target) const;

    // ---- Class operations (static: they depend on the class only) -----------------------
    static int ClassShapeKind() { return skFree; }
    static bool SingleStepPlacement() { return false; }
    static std::unique_ptr<TFigure> RubberForPoint(int32_t, int32_t) { return nullptr; }
    static std::unique_ptr<TFigure> CompleteTool(TDrawingHost*, TLayer*, TFigure&) { return nullptr; }
    // The base tool figure of a shape kind: a line from (x, y) to (x, y), a box with both
    // corners there, a circle of radius 0 there; pen 1, solid, $999999; nullptr for kind 0.
    static std::unique_ptr<TFigure> RubberForShapeKind(int kind, int32_t x, int32_t y);

    // Reads a whole figure record from the stream's position to its end. nullptr when the
    // class name is not registered (the stream then stands right after the name). A record
    // cut short raises EStreamError. The layer is used when the record's layer number is not
    // a layer of the drawing; without such a layer the drawing's layer 0 is taken.
    static std::unique_ptr<TFigure> ReadFigure(TStream& stream, TLayer* layer, TDrawingHost* drawing,
                                               bool finished);
    // The figure's record (SaveToStream) when ReadFigure takes it back, read on the figure's
    // drawing from inside `enclosing` records (a figure a block holds is read inside it);
    // nullopt when the readers would refuse it: a position or length beyond the drawing's
    // coordinate range, groups nested deeper than the readers follow. Every writer of records
    // asks it first, so that nothing is written that its reader refuses. Nothing is kept of
    // the record read.
    static std::optional<QByteArray> ReadableRecord(const TFigure& figure, int enclosing = 0);
    // The deepest the readers follow records inside records (a group's members): a figure on
    // its own is one record deep.
    static constexpr int MaxRecordNesting = 64;
    // What a writer says of a figure whose record the readers would refuse.
    static QString RecordRefusedText(const TFigure& figure);

    // ---- Points ----------------------------------------------------------------------------
    TPoint GetPoint(int k) const { return Get(FPoints, k); }
    // Calls PointAdded once for every point it appends, after appending it.
    void SetPoint(int k, TPoint p);
    TPoint GetRefPoint(int k) const { return Extras() ? Get(Extras()->Ref, k) : TPoint{}; }
    // The reference point k, or where the figure has none (it has not been turned since it was
    // made or read) the point itself, which then serves as its reference.
    TPoint ReferencePoint(int k) const { return k <= RefPointCount() ? GetRefPoint(k) : GetPoint(k); }
    void SetRefPoint(int k, TPoint p) {
        if (k >= 1) Set(MorePoints().Ref, k, p);
    }
    TPoint GetExtraPoint(int k) const { return Extras() ? Get(Extras()->Extra, k) : TPoint{}; }
    void SetExtraPoint(int k, TPoint p) {
        if (k >= 1) Set(MorePoints().Extra, k, p);
    }
    // Copies x and y of source into dest.
    static void AssignPoint(TPoint& dest, TPoint source) { dest = source; }
    int StoredPointCount() const { return static_cast<int>(FPoints.size()); }
    int RefPointCount() const { return Extras() ? static_cast<int>(Extras()->Ref.size()) : 0; }
    int ExtraPointCount() const { return Extras() ? static_cast<int>(Extras()->Extra.size()) : 0; }
    void ClearExtraPoints() {
        if (FExtras) {
            FExtras->Extra.clear();
            FreeExtrasIfEmpty();
        }
    }
    // Drops the reference points: the points serve as their own until the next rotation
    // (which then starts its series afresh, as it does for points that no longer are what the
    // reference points made of them).
    void ClearRefPoints();

    // The world point converted to device units lies in the cached region; false without a
    // drawing or a region.
    bool PointInRegion(int32_t x, int32_t y) const;
    int32_t Handle() const { return FHandle; }

    // The grips of the selected figure (only a selected figure has them: no room of their own
    // until then); the drawing's grip list owns them.
    std::span<TModPoint* const> Grips() const {
        return FExtras ? std::span<TModPoint* const>(FExtras->Grips) : std::span<TModPoint* const>();
    }

    // ---- Virtual operations ----------------------------------------------------------------
    virtual void AddGripHandles(std::vector<TModPoint*>& list);
    virtual void AddBoundsHandles(std::vector<TModPoint*>& list);
    virtual void PointAdded() {}
    virtual int ShapeKind() const { return ClassShapeKind(); }
    virtual void InitDefaults() {}
    // Name := the class name without its first character and the decimal handle.
    virtual void MakeDefaultName();
    virtual bool EditContent() { return false; }
    virtual void RefreshInspector() {}
    virtual void BuildInspector() {}
    // The figure's inspector object. A figure is made without one (most are never inspected):
    // it is built with the figure's current values the first time it is asked for. nullptr
    // for a figure without a drawing or whose drawing has no inspector.
    TMyObject* EnsureInspector();
    virtual void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {}
    virtual void GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY);
    virtual void GetRegionExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY);
    virtual TRect GetBoundsRect();
    virtual void MoveBy(int32_t dx, int32_t dy);
    // False for a figure that has no place of its own and moves only with the figures its
    // ends are bound to (MoveBy then does nothing).
    virtual bool MovesByItself() const { return true; }
    // The schematic item this figure also is, or nullptr: the way to it that needs no
    // cross-cast, taken where the calculation walks every cable and port.
    virtual TSchematicItem* SchematicItem() { return nullptr; }
    virtual void RotateBy(int32_t angle, TPoint centre);
    virtual void MirrorAbout(TPoint p1, TPoint p2);
    virtual void SetStyleValue(int32_t kind, int32_t value);
    virtual bool SetTextAttribute(int32_t kind, int32_t value, TFontStyle style, const QString& text) {
        return true;
    }
    virtual void ScaleBy(int32_t percentX, int32_t percentY, TPoint origin);
    virtual bool HitTest(int32_t x, int32_t y);
    virtual bool OverlapsRect(const TRect& rect);
    virtual std::unique_ptr<TFigure> Clone() const { return nullptr; }
    // An exact copy: a figure of the same class on the same layer and drawing holding every
    // field this one holds (its record equals this one's), with a handle of its own and no
    // selection, grips, bound lines or inspector. nullptr for a class that does not copy itself
    // exactly (Clone makes an editing copy instead).
    virtual std::unique_ptr<TFigure> Copy() const { return nullptr; }
    virtual void CopyBaseTo(TFigure& target) const;
    virtual void Draw(TPCDrawEngine& engine, bool greyed) {}
    // Draws the figure once on its drawing's picture as its layer shows it: greyed on a flue
    // layer, not at all on a hidden one, and not while the picture is out of date (its next
    // paint draws every figure).
    void DrawOnPicture();
    // Marks the figure deleted, takes it out of its drawing's figure list and frees it. A
    // figure that is not in the list belongs to someone else: it is only marked.
    void ExtractAndFree();
    virtual void DropRegion() { Region.reset(); }
    virtual void Select();
    virtual void Deselect();
    virtual void DrawGrips(TPCDrawEngine& engine, bool greyed);
    virtual void DrawJoinMarks(TPCDrawEngine& engine) {}
    virtual bool ToolClick(int click, int32_t x, int32_t y) { return false; }
    virtual void ToolMove(int click, int32_t x, int32_t y) {}
    virtual std::unique_ptr<TFigure> MakeGhost() const;
    virtual void GripDragFeedback(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x,
                                  int32_t y, Qt::KeyboardModifiers shift);
    virtual void GripDragEnd(TDrawingHost* drawing, const TModPoint& grip, TFigure* ghost, int32_t x,
                             int32_t y, Qt::KeyboardModifiers shift);
    virtual void FillPopupMenu(TPopupMenu& menu, int32_t& next) {}
    virtual void PopupCommand(int32_t command) {}
    virtual void SaveToStream(TStream& stream) const;
    virtual void LoadField(const TFigureField& field) {}

    // Lines and polylines bound to this figure call these: a figure that moves moves the
    // ends bound to it (MoveBy), a figure that goes away releases them (destructor).
    virtual void MoveJoinedEnd(TFigure* figure, int32_t dx, int32_t dy) {}
    virtual void ReleaseJoinsTo(TFigure* figure) {}
    // Takes one entry of the line out of JoinedLines.
    void RemoveJoinedLine(TFigure* line);

protected:
    // The fields every figure holds, for Copy: name, layer, zeros, the three point lists,
    // rotation, pen, brush, radius and the state flags.
    void CopyFieldsTo(TFigure& target) const;
    // A blank figure of the class (the record reader's constructor) with CopyFieldsTo done.
    template <class T> static std::unique_ptr<T> BlankCopyOf(const T& figure) {
        auto copy = std::make_unique<T>(figure.Layer, figure.Drawing, figure.Finished);
        figure.CopyFieldsTo(*copy);
        return copy;
    }
    // ReadFigure with a step between making the blank figure and reading its fields, which may
    // refuse the figure by raising.
    static std::unique_ptr<TFigure> ReadFigure(TStream& stream, TLayer* layer, TDrawingHost* drawing,
                                               bool finished, const std::function<void(TFigure&)>& prepare);
    // The rest of a record after its class name, to the stream's end, as ReadFigure reads it:
    // the defaults, the base fields (the layer the record names when it is one of the drawing's,
    // else the figure's own, else the drawing's layer 0), then the class fields.
    void ReadFields(TStream& stream);
    // For lines and polylines: moves one end of this figure from the figure it is bound to
    // (held) to another, or releases it for nullptr, keeping both JoinedLines lists in step.
    void RebindEnd(TFigure*& held, TFigure* figure);

public:
    // ---- Fields ----------------------------------------------------------------------------
    // (The fields are laid out so that they leave few gaps: a large drawing holds millions.)
    TLayer* Layer = nullptr;
    TDrawingHost* Drawing = nullptr;
    int32_t PointCount = 0;
    int32_t RotationAngle = 0;
    TPoint RotationCentre;
    int32_t Angle = 0;
    int32_t PenWidth = NotSet;
    TColor PenColor = 0;
    int32_t PenStyle = NotSet;
    int32_t RowStyle = NotSet;
    TColor BrushColor = clNotSet;
    int32_t BrushStyle = NotSet;
    int32_t Radius = 0;
    // The cached outline of a filled shape in device units, built while drawing.
    std::unique_ptr<TRegion> Region;

private:
    // What few figures have (TFigureExtras), made when first needed.
    std::unique_ptr<TFigureExtras> FExtras;

public:
    // Lines and polylines whose ends are bound to this figure, once per bound end; not owned.
    TJoinedLines JoinedLines;
    std::unique_ptr<TMyObject> InspectorObject;
    bool Finished = false;
    bool Selected = false;
    bool Anchor = false;
    bool BoundsGrips = false;
    bool KeepAspect = false;
    bool Locked = false;
    bool Dirty = true;
    bool Deleted = false;
    // The drawing's zero corner (TVertZero, THorzZero), which texts follow.
    int8_t VerticalZero = 0;
    int8_t HorizontalZero = 0;

private:
    // The place of the name's prefix in the table all figures share (Name), FNameNumber the
    // number after it (none when negative: the name is the prefix); 0 for the empty name or a
    // name kept in the extras.
    uint16_t FNamePrefix = 0;

public:
    int32_t PopupBase = 0;

protected:
    // A grip made through the drawing and appended to the list; nullptr without a drawing.
    TModPoint* AddGrip(std::vector<TModPoint*>& list, uint8_t kind, uint8_t style, TColor colour,
                       int32_t size, int32_t x, int32_t y, int32_t index);
    // Inspector helpers: creates the inspector object with its "Name" and read-only "Handle"
    // properties (nullptr without a drawing or an inspector), adds a property, and finds one.
    TMyObject* BeginInspector(const QString& typeName);
    template <class TProp, class... TArgs> void AddProperty(const QString& name, TArgs&&... args) {
        InspectorObject->AddProperty(std::make_unique<TProp>(name, std::forward<TArgs>(args)...));
    }
    TPropertyValue* PropertyValue(const QString& name) const;
    // Copies name and handle into the inspector object.
    void RefreshBaseInspector();
    // The pen and brush properties of a filled shape, in the inspector's order: PenStyle,
    // PenWidth, PenColor, BrushStyle, BrushColor; and their refresh (absent ones are skipped).
    void AddShapeStyleProperties();
    void RefreshShapeStyleValues();
    // Applies "Name" and the pen and brush style names; true when the name was one of them.
    bool ApplyStyleProperty(const QString& propertyName, const TPropertyValue& value);
    // After an inspector edit: the inspector tells the drawing (which repaints) when
    // repaint is set, then the drawing's OnPropertyChanged fires.
    void NotifyPropertyApplied(const QString& propertyName, const TPropertyValue& value, bool repaint = true);
    // The colour to draw in: $C0C0C0 when greyed.
    static TColor DrawColor(TColor color, bool greyed) { return greyed ? clGreyed : color; }
    // Copy pen mode for finished figures, XOR for tools and ghosts.
    void SetDrawMode(TPCDrawEngine& engine) const { engine.SetPenMode(Finished ? pmCopy : pmXor); }
    // The brush fields of ellipses, circles, arcs and rectangles: tag 90 the style byte, tag
    // 20 the colour. LoadBrushField is true when the field was one of them.
    void SaveBrushFields(TStream& stream) const;
    bool LoadBrushField(const TFigureField& field);

private:
    // The extras block, made when first needed and freed when it holds nothing.
    TFigureExtras& MorePoints() {
        if (!FExtras) FExtras = std::make_unique<TFigureExtras>();
        return *FExtras;
    }
    const TFigureExtras* Extras() const { return FExtras.get(); }
    void FreeExtrasIfEmpty() {
        if (FExtras && FExtras->Empty()) FExtras.reset();
    }
    // Empties the grips and gives their room back.
    void ClearGrips();
    // The extra points, none without the extras.
    std::span<TPoint> ExtraPoints();
    template <class TList> static TPoint Get(const TList& list, int k);
    template <class TList> static void Set(TList& list, int k, TPoint p);
    void ReadBaseFields(TStream& stream, int32_t& layerNumber);
    void ReadClassFields(TStream& stream);

    TPointList FPoints;
    int32_t FHandle = 0;
    int32_t FNameNumber = 0;
    void ClearName();

    // Handles are unique among live figures. They come from a counter; only once it has
    // wrapped around are the handles still in use looked up (a set made then from the list of
    // live figures, which every figure is linked into).
    friend class TFigureHandles;
    TFigure* FPreviousLive = nullptr;
    TFigure* FNextLive = nullptr;
};

// A figure's extent (GetExtent) as a rectangle.
inline TRect ExtentOf(TFigure& figure) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    return TRect{minX, minY, maxX, maxY};
}

template <class TList> TPoint TFigure::Get(const TList& list, int k) {
    if (k < 1 || k > static_cast<int>(list.size())) return TPoint{};
    return list[static_cast<size_t>(k - 1)];
}

template <class TList> void TFigure::Set(TList& list, int k, TPoint p) {
    if (k < 1) return;
    if (k > static_cast<int>(list.size())) list.resize(static_cast<size_t>(k));
    list[static_cast<size_t>(k - 1)] = p;
}

// The counter of figure handles.
class TFigureHandles {
public:
    // The next handle follows this one (tests set the counter near its end to see it wrap);
    // from then on the handles in use are looked up.
    static void RestartAfter(int32_t handle);

private:
    friend class TFigure;
    static void Register(TFigure& figure);
    static void Unregister(TFigure& figure);
    static void LookUpHandlesInUse();
};

// A style ordinal stored as one byte: 255 is the byte of "not set" (-1) and reads back as it.
inline int32_t StyleFromByte(uint8_t b) {
    return b == 0xFF ? NotSet : b;
}

// The direction of the axis from p1 to p2 in tenths of a degree, with the y axis pointing up:
// 0 to the right, 1800 to the left, 900 above (smaller y), -900 below; otherwise from the
// rounded angle a = atan(|dy| / |dx|): -a - 1800, a - 1800, -a or a by quadrant.
int32_t AxisAngleTenths(TPoint p1, TPoint p2);

// A coordinate sum kept within the 32-bit range.
int32_t AddCoord(int32_t a, int64_t b);
TPoint OffsetPoint(TPoint p, int64_t dx, int64_t dy);
