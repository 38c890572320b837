/*
 * Implements a drawing host that owns its layers, grips and figures in plain vectors and hands out
 * raw pointers to them. Figures call back into it for grips, joins and change reports, which it
 * carries out or records for the test to inspect. RecordOf and ReadRecord take a figure through
 * its stream form and back.
 */
#include "FigureTestHost.h"

#include "Lines.h"
#include "Polylines.h"

#include <QGuiApplication>
#include <algorithm>

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are static too.
    static int argc = 1;
    static char name[] = "drawing_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

void TRecordingInspector::PropertyChange(void* owner, const QString& propertyName) {
    Changes.emplace_back(owner, propertyName);
}

void TRecordingInspector::PropertyApplied(const QString& objectName) {
    Applied << objectName;
}

TTestDrawing::TTestDrawing(int width, int height, bool withInspector)
    : Canvas(std::make_unique<TImageCanvas>(width, height)), HasInspector(withInspector) {
    // The engine gets a plain pointer; Canvas stays the owner and must not be replaced without
    // calling SetCanvas again.
    EngineObject.SetCanvas(Canvas.get());
    AddLayer(QStringLiteral("Base Layer"));
    RegisterStandardFigureClasses();
}

TTestDrawing::~TTestDrawing() {
    // Figures first: they give their grips back to this drawing.
    while (!Figures.empty())
        Figures.pop_back();
}

TLayer* TTestDrawing::AddLayer(const QString& name) {
    // The layer is linked to InspectorObject even when HasInspector is false; that flag only
    // decides what Inspector() returns.
    Layers.push_back(std::make_unique<TLayer>(name, &InspectorObject));
    Layers.back()->Engine = &EngineObject;
    return Layers.back().get();
}

TLayer* TTestDrawing::LayerAt(int index) const {
    // The -1 that IndexOfLayer gives for an unknown layer ends here as null.
    return index >= 0 && index < LayerCount() ? Layers[static_cast<size_t>(index)].get() : nullptr;
}

int TTestDrawing::IndexOfLayer(const TLayer* layer) const {
    for (size_t i = 0; i < Layers.size(); ++i)
        if (Layers[i].get() == layer) return static_cast<int>(i);
    return -1;
}

int TTestDrawing::IndexOfFigure(const TFigure* figure) const {
    for (size_t i = 0; i < Figures.size(); ++i)
        if (Figures[i].get() == figure) return static_cast<int>(i);
    return -1;
}

void TTestDrawing::Paint() {
    for (const auto& figure : Figures) {
        // A figure without a layer is drawn as visible.
        const uint8_t state = figure->Layer ? figure->Layer->ViewState : uint8_t(vsVisible);
        if (state == vsUnVisible) continue;
        figure->Draw(EngineObject, state == vsFlue);
    }
}

TModPoint* TTestDrawing::AddModPoint(TFigure* figure, uint8_t kind, uint8_t style, TColor colour,
                                     int32_t size, int32_t x, int32_t y, int32_t index) {
    // GripList owns the grip; the pointer returned stays valid until FreeModPoint, however the
    // list grows.
    GripList.push_back(std::make_unique<TModPoint>(figure, kind, style, colour, size, x, y, index));
    return GripList.back().get();
}

void TTestDrawing::FreeModPoint(TModPoint* grip) {
    // A grip that is not in the list, null included, changes nothing.
    std::erase_if(GripList, [grip](const std::unique_ptr<TModPoint>& g) { return g.get() == grip; });
}

void TTestDrawing::BoundLinePoint(TFigure* line, int32_t k, TPoint point) {
    // Goes from the topmost figure down and does not stop at the first hit, so each figure under
    // the point gets its join call.
    for (auto it = Figures.rbegin(); it != Figures.rend(); ++it) {
        TFigure* figure = it->get();
        if (figure == line || !figure->HitTest(point.X, point.Y)) continue;
        // k counts points from 1. A polyline of 5 points joins its start at k 1 and its end at k
        // 5; 2 to 4 join nothing.
        if (auto* l = dynamic_cast<TLine*>(line)) {
            if (k == 1) l->JoinStartTo(figure);
            if (k == 2) l->JoinEndTo(figure);
        } else if (auto* p = dynamic_cast<TPolyline*>(line)) {
            if (k == 1) p->JoinStartTo(figure);
            if (k == p->PointCount) p->JoinEndTo(figure);
        }
    }
}

void TTestDrawing::FirePropertyChanged(TFigure* figure, const QString& propertyName,
                                       const TPropertyValue& value) {
    PropertyChanges.push_back(TChange{figure, propertyName, value});
}

const std::vector<std::unique_ptr<TProperty>>*
TTestDrawing::FindBlockPropertyTemplates(const QString& blockName) {
    // Looks up with find, as operator[] would add an empty entry and an unknown block would no
    // longer give null.
    const auto it = Templates.find(blockName);
    return it == Templates.end() ? nullptr : &it->second;
}

std::unique_ptr<TFigure> TTestDrawing::ExtractFigure(TFigure* figure) {
    const auto it = std::find_if(Figures.begin(), Figures.end(),
                                 [figure](const std::unique_ptr<TFigure>& f) { return f.get() == figure; });
    if (it == Figures.end()) return nullptr;
    // Ownership leaves the list before erase, which would otherwise destroy the figure. Taking b
    // from a, b, c moves c from index 2 to 1; AppendFigure would put b back on top.
    std::unique_ptr<TFigure> taken = std::move(*it);
    Figures.erase(it);
    return taken;
}

void TTestDrawing::AppendFigure(std::unique_ptr<TFigure> figure) {
    Figures.push_back(std::move(figure));
}

QByteArray RecordOf(const TFigure& figure) {
    TMemoryStream stream;
    figure.SaveToStream(stream);
    return stream.Bytes();
}

std::unique_ptr<TFigure> ReadRecord(const QByteArray& bytes, TDrawingHost* drawing, TLayer* layer) {
    // Reading needs the classes registered, and a caller may not have made a TTestDrawing, whose
    // constructor also does it.
    RegisterStandardFigureClasses();
    TMemoryStream stream(bytes);
    return TFigure::ReadFigure(stream, layer, drawing, true);
}
