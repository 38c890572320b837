#pragma once
// Helpers of the panel and draw box tests: a canvas that records what is drawn on it, a host
// that records what the chain asks of its window, and the pointer gestures in panel
// coordinates.

#include "DrawBox.h"
#include "ViewHost.h"

#include <QString>
#include <vector>

// Lines and texts drawn on a TRecordingCanvas.
struct TRecording {
    struct TLine {
        int X1, Y1, X2, Y2;
    };
    struct TText {
        int X, Y;
        QString Text;
    };
    std::vector<TLine> Lines;
    std::vector<TText> Texts;

    // The text drawn at (x, y), empty when none.
    QString TextAt(int x, int y) const;
    // The line drawn from (x1, y1), nullptr when none.
    const TLine* LineFrom(int x1, int y1) const;
};

// Records lines and texts; everything else is accepted and forgotten.
class TRecordingCanvas : public TCanvas {
public:
    TRecording Data;

    void Line(int x1, int y1, int x2, int y2) override { Data.Lines.push_back({x1, y1, x2, y2}); }
    void Polyline(const QPolygon&) override {}
    void Polygon(const QPolygon&) override {}
    void Rectangle(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void PolyBezier(const QPolygon&) override {}
    void FillRect(int, int, int, int) override {}
    void TextOut(int x, int y, const QString& text) override { Data.Texts.push_back({x, y, text}); }
    QSize TextExtent(const QString& text) override { return QSize(6 * int(text.size()), 9); }
    int AverageCharWidth() override { return 6; }
    void DrawImage(int, int, int, int, const QImage&, const TColor*) override {}
    void BeginPath() override {}
    void EndPath() override {}
    void AbortPath() override {}
    bool InPath() const override { return false; }
    void StrokePath() override {}
    void FillPath() override {}
    void StrokeAndFillPath() override {}
    TRegion PathToRegion() override { return {}; }
    void SetClipRegion(const TRegion*) override {}
    void SetWorldTransform(const QTransform&) override {}
    void ResetWorldTransform() override {}
    QTransform WorldTransform() const override { return {}; }
    QSize Size() const override { return {1000, 1000}; }
    int PixelsPerInch() const override { return 96; }
};

// Records the host requests.
class TRecordingHost : public TPCViewHost {
public:
    std::vector<QRect> Invalidated;
    int Layouts = 0;
    int BarChanges = 0;
    std::vector<TCursor> Cursors;
    int Focus = 0;
    bool DetachedCalled = false;

    void InvalidatePanel(const QRect& rect) override { Invalidated.push_back(rect); }
    void LayoutChanged() override { ++Layouts; }
    void ScrollBarChanged(TPCScrollBar&) override { ++BarChanges; }
    void SetCursorShape(TCursor cursor) override { Cursors.push_back(cursor); }
    void FocusSurface() override { ++Focus; }
    void Detached() override { DetachedCalled = true; }
};

// A press and release at one panel point.
void ClickAt(TPCPanel& panel, QPoint point, Qt::MouseButton button = Qt::LeftButton);
// A press at from, moves in a few steps to to, a release there.
void DragFromTo(TPCPanel& panel, QPoint from, QPoint to, Qt::KeyboardModifiers shift = Qt::NoModifier);

// Gives the panel a client size whose drawing area is width x height (rulers and button bar
// shown).
void SetAreaSize(TPCPanel& panel, int width, int height);

// Makes sure a GUI application exists (fonts need one).
void EnsureViewGuiApplication();
