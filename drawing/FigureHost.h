#pragma once
// What layers and figures ask of the things around them: the drawing's object inspector and
// the drawing itself. The drawing component and its property window implement these; the
// figure model depends on nothing else of them, so figures can be built, edited, hit-tested,
// streamed and drawn with no window at all.

#include "Geometry.h"
#include "Properties.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TFigure;
class TLayer;
class TModPoint;
class TPCDrawEngine;

// The object inspector as layers and figures use it.
class TInspectorLink {
public:
    virtual ~TInspectorLink() = default;
    // A new inspected object with that name and type caption whose owner is owner; the caller
    // owns it.
    virtual std::unique_ptr<TMyObject> CreateObject(const QString& name, const QString& typeName,
                                                    void* owner) {
        return std::make_unique<TMyObject>(name, typeName, owner);
    }
    // OnPropertyChange: a property of the owner changed (a layer passes its own name).
    virtual void PropertyChange(void* owner, const QString& propertyName) = 0;
    // OnPropertyApplied: the object of that name applied a changed property; the drawing
    // repaints and re-reads its properties.
    virtual void PropertyApplied(const QString& objectName) = 0;
};

// The drawing's default style for new figures.
struct TFigureDefaults {
    int32_t PenWidth = 1;
    int32_t PenStyle = psSolid;
    TColor PenColor = 0;
    int32_t BrushStyle = bsClear;
    TColor BrushColor = clNoColor;
    int32_t RowStyle = rsNone;
    QString FontName = QStringLiteral("Liberation Sans");
    int32_t FontCharset = 0;
};

// The drawing as its figures see it.
class TDrawingHost {
public:
    virtual ~TDrawingHost() = default;

    // The engine every figure paints through; its conversions map world to device units.
    virtual TPCDrawEngine* Engine() = 0;
    // Whether the drawing's picture is up to date, so that one changed figure may be drawn on
    // it alone; when it is not, the next paint draws every figure.
    virtual bool PictureCurrent() const { return true; }
    // The property window, or nullptr when there is none.
    virtual TInspectorLink* Inspector() = 0;

    // The layer list.
    virtual int LayerCount() const = 0;
    virtual TLayer* LayerAt(int index) const = 0;
    // The index of the layer in the list, -1 when it is not there.
    virtual int IndexOfLayer(const TLayer* layer) const = 0;

    // 0 vzBottom / 1 vzTop; 0 vzLeft / 1 vzRight.
    virtual int32_t VerticalZero() const = 0;
    virtual int32_t HorizontalZero() const = 0;
    virtual TFigureDefaults Defaults() const = 0;
    // Drawing units per real-world unit, as dimension labels count them.
    virtual int32_t MapScale() const { return 1; }

    // Makes a grip in the drawing's grip list (which owns it) and returns it.
    virtual TModPoint* AddModPoint(TFigure* figure, uint8_t kind, uint8_t style, TColor colour, int32_t size,
                                   int32_t x, int32_t y, int32_t index) = 0;
    // Takes the grip out of the drawing's grip list and frees it.
    virtual void FreeModPoint(TModPoint* grip) = 0;

    // Binds end k of a line or polyline to the figure under the point.
    virtual void BoundLinePoint(TFigure* line, int32_t k, TPoint point) = 0;
    // OnPropertyChanged: a figure took a property edit from the inspector.
    virtual void FirePropertyChanged(TFigure* figure, const QString& propertyName,
                                     const TPropertyValue& value) = 0;
    // The property templates registered for blocks of that name, or nullptr.
    virtual const std::vector<std::unique_ptr<TProperty>>*
    FindBlockPropertyTemplates(const QString& blockName) = 0;

    // The figure list: takes a figure out (nullptr when it is not in the list) / appends one.
    virtual std::unique_ptr<TFigure> ExtractFigure(TFigure* figure) = 0;
    virtual void AppendFigure(std::unique_ptr<TFigure> figure) = 0;
};
