// The engine's plot routine: the graph of a function of x with its scale.

#include "DrawEngine.h"
#include "ExprParser.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The first k >= 0 whose mark origin + direction * k * spacing lies within [low, high], and
// the last; false when none does.
bool MarkRange(int64_t origin, int direction, int64_t spacing, int64_t low, int64_t high, int64_t& first,
               int64_t& last) {
    // Marks lie at origin + direction * k * spacing for k >= 0.
    const int64_t nearEdge = direction > 0 ? low : high;
    const int64_t farEdge = direction > 0 ? high : low;
    const int64_t toNear = (nearEdge - origin) * direction;
    const int64_t toFar = (farEdge - origin) * direction;
    if (toFar < 0)
        return false;
    first = toNear <= 0 ? 0 : (toNear + spacing - 1) / spacing;
    last = toFar / spacing;
    return first <= last;
}

} // namespace

void TPCDrawEngine::DrawFunctionPlot(TPoint corner1, TPoint corner2, TPoint origin, int32_t unit,
                                     const QString& expression, int32_t penStyle, int32_t penWidth,
                                     TColor penColor, TColor scaleColor, int32_t numberStep, bool polarScale,
                                     bool ticks, bool numbers) {
    SetupPen(penColor, penWidth, penStyle);
    FCanvas->SetBrushStyle(bsClear);
    const TPoint a = ToDevice(corner1);
    const TPoint b = ToDevice(corner2);
    const TPoint o = ToDevice(origin);
    const int64_t u = ToDeviceLength(unit);
    const int64_t left = std::min(a.X, b.X), right = std::max(a.X, b.X);
    const int64_t top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
    // A unit below a pixel would put every tick on the origin and divide by zero.
    if (left == right || u < 1)
        return;

    TParser parser;
    parser.OnParserError = [](TCustomParser&, const EMathParserError&) {};
    parser.SetExpression(expression);

    // What of the frame lies on the canvas.
    const QSize size = FCanvas->Size();
    int64_t visibleLeft = left, visibleRight = right, visibleTop = top, visibleBottom = bottom;
    if (!size.isEmpty()) {
        visibleLeft = std::max<int64_t>(left, -1);
        visibleRight = std::min<int64_t>(right, size.width());
        visibleTop = std::max<int64_t>(top, -1);
        visibleBottom = std::min<int64_t>(bottom, size.height());
    }
    const TRegion clip = TRegion::FromRect(int(std::clamp<int64_t>(left, -RegionLimit, RegionLimit)),
                                           int(std::clamp<int64_t>(top, -RegionLimit, RegionLimit)),
                                           int(std::clamp<int64_t>(right + 1, -RegionLimit, RegionLimit)),
                                           int(std::clamp<int64_t>(bottom + 1, -RegionLimit, RegionLimit)));
    FCanvas->SetClipRegion(&clip);

    if (visibleLeft <= visibleRight) {
        QPolygon graph;
        graph.reserve(int(visibleRight - visibleLeft + 1));
        double y = 0;
        for (int64_t column = visibleLeft; column <= visibleRight; ++column) {
            parser.X = double(column - o.X) / double(u);
            double value = 0;
            if (parser.TryValue(value))
                y = value;
            // Beyond the frame's edges the graph is cut anyway: points just outside it keep the
            // cut where it is while staying within the device's range.
            const double deviceY = std::clamp(double(o.Y) - std::round(double(u) * y), double(visibleTop - 1),
                                              double(visibleBottom + 1));
            graph << QPoint(int(column), int(deviceY));
        }
        FCanvas->Polyline(graph);
    }

    FCanvas->SetPenColor(scaleColor);
    if (ticks || numbers) {
        const TCanvasFont saved = FCanvas->Font();
        TCanvasFont font;
        font.Name = QStringLiteral("Tahoma");
        font.Height = ToDeviceLength(40);
        font.Color = scaleColor;
        if (numbers)
            FCanvas->SetFont(font);
        const int64_t fontHeight = FCanvas->TextExtent(QStringLiteral("0")).height();
        const int64_t step = std::max(numberStep, 1);
        int64_t first = 0, last = 0;
        // Along the y axis: upward positive, downward negative.
        for (int direction : {-1, 1}) {
            if (!MarkRange(o.Y, direction, u, visibleTop, visibleBottom, first, last))
                continue;
            for (int64_t k = first; k <= last; ++k) {
                const int tick = int(o.Y + direction * k * u);
                if (ticks)
                    FCanvas->Line(o.X - 2, tick, o.X + 3, tick);
                if (numbers && k != 0 && k % step == 0)
                    FCanvas->TextOut(o.X + 4, int(tick - fontHeight / 2), QString::number(-direction * k));
            }
        }
        // Along the x axis: right positive, left negative.
        const int64_t spacing = polarScale ? std::max<int64_t>(1, std::llround(double(u) * std::numbers::pi / 2)) : u;
        const int64_t xStep = polarScale ? 2 * step : step;
        for (int direction : {-1, 1}) {
            if (!MarkRange(o.X, direction, spacing, visibleLeft, visibleRight, first, last))
                continue;
            for (int64_t k = first; k <= last; ++k) {
                const int tick = int(o.X + direction * k * spacing);
                if (ticks)
                    FCanvas->Line(tick, o.Y - 2, tick, o.Y + 3);
                if (numbers && k != 0 && k % xStep == 0) {
                    const QString text = polarScale ? QString::number(direction * k / 2) + QChar(0x03C0)
                                                    : QString::number(direction * k);
                    FCanvas->TextOut(int(tick - FCanvas->TextExtent(text).width() / 2), o.Y + 2, text);
                }
            }
        }
        FCanvas->SetFont(saved);
    }
    FCanvas->SetClipRegion(nullptr);
}
