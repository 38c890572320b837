#pragma once
// Layers and grips of the figure model. A layer is a named part of a drawing whose view
// state decides whether its figures are drawn normally, greyed or not at all; every figure
// refers to one layer. A grip (TModPoint) is the small handle a selected figure shows at one
// of its points, which the user drags to reshape the figure.

#include "FigureHost.h"
#include "Stream.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

class TFigure;
class TPCDrawEngine;

// The longest layer name; longer names are cut wherever a name is set.
constexpr int MaxLayerName = 20;
// The name of the layer every drawing starts with; its name cannot be changed.
inline const QString BaseLayerName = QStringLiteral("Base Layer");

enum TViewState : uint8_t { vsVisible = 0, vsUnVisible = 1, vsFlue = 2 };

class TLayer {
public:
    // Name cut to MaxLayerName characters, visible, no engine, no inspector object.
    TLayer(const QString& name, TInspectorLink* inspector);
    ~TLayer();
    TLayer(const TLayer&) = delete;
    TLayer& operator=(const TLayer&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& name);
    // Counts the renamings of every layer: what a drawing keeps about its layers' names holds
    // while it stays the same.
    static uint64_t NameRevision() { return FNameRevision.load(std::memory_order_relaxed); }

    // Builds the inspector object: "Name" (read-only for the "Base Layer") and "ViewState".
    // Nothing without an inspector.
    void BuildInspector();
    // Copies the name and the view state into the two properties, when they exist.
    void RefreshInspector();
    // The inspector object's change handler.
    void ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value);

    // The layer record: tag 180 the name, tag 90 the view state.
    void SaveToStream(TStream& stream) const;
    // Reads one layer record that fills the stream from its position to its end.
    static std::unique_ptr<TLayer> LoadFromStream(TStream& stream, TPCDrawEngine* engine,
                                                  TInspectorLink* inspector);

    TMyObject* InspectorObject() const { return FInspectorObject.get(); }
    TInspectorLink* Inspector() const { return FInspector; }

    uint8_t ViewState = vsVisible;
    TPCDrawEngine* Engine = nullptr;

private:
    static inline std::atomic<uint64_t> FNameRevision{0};
    QString FName;
    TInspectorLink* FInspector = nullptr;
    std::unique_ptr<TMyObject> FInspectorObject;
    TStringProperty* FNameProperty = nullptr;
    TEnumProperty* FViewStateProperty = nullptr;
};

// Grip kinds the figure classes share.
enum TGripKind : uint8_t {
    gkShape = 0,  // stands for the whole shape
    gkRadius = 1, // radius or bounding-box grip
    gkLineEnd = 2,
    gkBox = 4,
};

// Grip looks.
enum TGripStyle : uint8_t { gsSquare = 0, gsCircle = 1, gsPlus = 2, gsCross = 3 };

class TModPoint {
public:
    TModPoint(TFigure* figure, uint8_t kind, uint8_t style, TColor colour, int32_t size, int32_t x, int32_t y,
              int32_t index)
        : X(x), Y(y), Index(index), Kind(kind), Style(style), Figure(figure), Colour(colour), Size(size) {}

    // |x - X| <= tolerance and |y - Y| <= tolerance.
    bool Contains(int32_t x, int32_t y, int32_t tolerance) const;

    int32_t X = 0;
    int32_t Y = 0;
    int32_t Index = 0;
    uint8_t Kind = 0;
    uint8_t Style = 0;
    TFigure* Figure = nullptr;
    TColor Colour = 0;
    int32_t Size = 0;
    // Pixel position at the last drawing.
    int32_t DeviceX = 0;
    int32_t DeviceY = 0;
};
