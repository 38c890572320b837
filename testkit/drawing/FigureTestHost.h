#pragma once
// A drawing for figure tests: layers, a figure list, a grip list, an engine over an image
// canvas, and an inspector that records what it is told. World units are pixels unless a
// test attaches conversions.

#include "DrawEngine.h"
#include "Figure.h"
#include "Layers.h"

#include <QStringList>
#include <map>
#include <memory>
#include <vector>

// Fonts need a GUI application; tests that measure or draw text call this first.
void EnsureGuiApplication();

class TRecordingInspector : public TInspectorLink {
public:
    void PropertyChange(void* owner, const QString& propertyName) override;
    void PropertyApplied(const QString& objectName) override;

    std::vector<std::pair<void*, QString>> Changes;
    QStringList Applied;
};

class TTestDrawing : public TDrawingHost {
public:
    explicit TTestDrawing(int width = 400, int height = 300, bool withInspector = true);
    ~TTestDrawing() override;

    // Appends a layer; the first is the "Base Layer".
    TLayer* AddLayer(const QString& name);
    // Appends a figure to the figure list and returns it.
    template <class T> T* Add(std::unique_ptr<T> figure) {
        T* raw = figure.get();
        Figures.push_back(std::move(figure));
        return raw;
    }
    int IndexOfFigure(const TFigure* figure) const;
    // Draws every figure of a visible or greyed layer, bottom first.
    void Paint();
    const QImage& Image() const { return Canvas->Image(); }
    TColor Pixel(int x, int y) const { return Canvas->Pixel(x, y); }

    TPCDrawEngine* Engine() override { return &EngineObject; }
    TInspectorLink* Inspector() override { return HasInspector ? &InspectorObject : nullptr; }
    int LayerCount() const override { return static_cast<int>(Layers.size()); }
    TLayer* LayerAt(int index) const override;
    int IndexOfLayer(const TLayer* layer) const override;
    int32_t VerticalZero() const override { return VZero; }
    int32_t HorizontalZero() const override { return HZero; }
    TFigureDefaults Defaults() const override { return DefaultStyle; }
    int32_t MapScale() const override { return MapScaleValue; }
    TModPoint* AddModPoint(TFigure* figure, uint8_t kind, uint8_t style, TColor colour, int32_t size,
                           int32_t x, int32_t y, int32_t index) override;
    void FreeModPoint(TModPoint* grip) override;
    void BoundLinePoint(TFigure* line, int32_t k, TPoint point) override;
    void FirePropertyChanged(TFigure* figure, const QString& propertyName,
                             const TPropertyValue& value) override;
    const std::vector<std::unique_ptr<TProperty>>*
    FindBlockPropertyTemplates(const QString& blockName) override;
    std::unique_ptr<TFigure> ExtractFigure(TFigure* figure) override;
    void AppendFigure(std::unique_ptr<TFigure> figure) override;

    std::unique_ptr<TImageCanvas> Canvas;
    TPCDrawEngine EngineObject;
    TRecordingInspector InspectorObject;
    bool HasInspector = true;
    std::vector<std::unique_ptr<TLayer>> Layers;
    std::vector<std::unique_ptr<TModPoint>> GripList;
    std::vector<std::unique_ptr<TFigure>> Figures;
    TFigureDefaults DefaultStyle;
    int32_t MapScaleValue = 1;
    int32_t VZero = 1; // y grows downward, as on the device
    int32_t HZero = 0;
    struct TChange {
        TFigure* Figure;
        QString Name;
        TPropertyValue Value;
    };
    std::vector<TChange> PropertyChanges;
    std::map<QString, std::vector<std::unique_ptr<TProperty>>> Templates;
};

// The bytes of a figure's record.
QByteArray RecordOf(const TFigure& figure);
// Reads a record back (registering the standard classes first).
std::unique_ptr<TFigure> ReadRecord(const QByteArray& bytes, TDrawingHost* drawing, TLayer* layer = nullptr);
