/*
 * Writes a drawing as plain text, in a fixed order: document properties, guides, layers, figures
 * and bindings. Each section after the first opens with its count. Figures are written by a
 * function that calls itself for the members of a group, so nesting shows as indentation. Bindings
 * come last, naming the figures that the ends of lines and polylines are attached to.
 */
#include "DrawingDump.h"

#include "Drawing.h"
#include "Groups.h"
#include "KeptFigure.h"
#include "Lines.h"
#include "Polylines.h"
#include "TextFigure.h"

namespace {

QString DumpColour(TColor c) {
    // Six hexadecimal digits are a minimum, padded with zeros: 255 becomes $0000FF, and a value
    // above FFFFFF takes more digits.
    return QStringLiteral("$%1").arg(qulonglong(c), 6, 16, QLatin1Char('0')).toUpper();
}

QString DumpQuoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

void DumpDrawingFigure(const TPCDrawing& drawing, TFigure& f, const QString& indent, QTextStream& out) {
    // Tested before anything else, because such a figure is described by its stored class name and
    // record size alone; returning here skips the pen, brush and points.
    if (const auto* kept = dynamic_cast<const TKeptFigure*>(&f)) {
        // A record of a class the drawing cannot make: its class and name, kept as read.
        out << indent << kept->StoredClassName() << ' ' << DumpQuoted(f.Name()) << " layer "
            << drawing.IndexOfLayer(f.Layer) << " kept as read (" << kept->Record().size() << " bytes)\n";
        return;
    }
    out << indent << f.ClassName() << ' ' << DumpQuoted(f.Name()) << " layer " << drawing.IndexOfLayer(f.Layer)
        << " pen " << f.PenWidth << '/' << f.PenStyle << '/' << DumpColour(f.PenColor) << " brush "
        << f.BrushStyle << '/' << DumpColour(f.BrushColor);
    // Rotation, radius, open or closed state and text appear only for figures they apply to, so an
    // unrotated figure has no "turned" part.
    if (f.RotationAngle != 0) out << " turned " << f.RotationAngle;
    if (f.ShapeKind() == skCentreRadius) out << " radius " << f.Radius;
    if (const auto* polyline = dynamic_cast<const TPolyline*>(&f))
        out << (polyline->Closed ? " closed" : " open");
    if (const auto* text = dynamic_cast<const TText*>(&f)) out << " text " << DumpQuoted(text->Text);
    out << " points";
    // Points are numbered from 1 to PointCount inclusive.
    for (int k = 1; k <= f.PointCount; ++k)
        out << " (" << f.GetPoint(k).X << ',' << f.GetPoint(k).Y << ')';
    out << '\n';
    // Members follow their group's own line, two spaces deeper: a group at two spaces has its
    // members at four.
    if (auto* group = dynamic_cast<TFigureGrp*>(&f))
        for (const auto& member : group->Members())
            DumpDrawingFigure(drawing, *member, indent + QStringLiteral("  "), out);
}

void DumpDrawing(const TPCDrawing& drawing, QTextStream& out) {
    static const char* const states[] = {"visible", "hidden", "greyed"};
    out << "document: work " << drawing.WorkWidth() << " x " << drawing.WorkHeight() << ", scale "
        << drawing.Scale() << ", map scale " << drawing.MapScale() << ", grid " << drawing.GridStep() << ' '
        << DumpColour(drawing.GridColor()) << ", background " << DumpColour(drawing.BackGround())
        << ", guides " << DumpColour(drawing.GuideColor()) << ", page " << int(drawing.PageLayout()) << '/'
        << (drawing.PageOrient() == poLandscape ? "landscape" : "portrait") << ", zero "
        << (drawing.VerticalZero() == vzTop ? "top" : "bottom") << '-'
        << (drawing.HorizontalZero() == vzRight ? "right" : "left") << ", rulers "
        << (drawing.RulerSystem() == rsMetric ? "metric" : "inches") << '\n';
    out << "guides: " << drawing.Guides().size() << '\n';
    for (const auto& g : drawing.Guides())
        out << "  " << (g->IsHorizontal ? "horizontal " : "vertical ") << g->Position << '\n';
    out << "layers: " << drawing.LayerCount() << '\n';
    for (int i = 0; i < drawing.LayerCount(); ++i) {
        const TLayer& layer = *drawing.LayerAt(i);
        // The state is capped at 2 to stay within the three names, so a ViewState of 3 also prints
        // "greyed".
        out << "  " << i << ' ' << DumpQuoted(layer.Name()) << ' '
            << states[std::min<int>(layer.ViewState, 2)] << '\n';
    }
    out << "figures: " << drawing.FigureCount() << '\n';
    for (const auto& f : drawing.Figures())
        DumpDrawingFigure(drawing, *f, QStringLiteral("  "), out);
    // Collected before printing because the count comes first. Only the drawing's own figures are
    // visited, not the members of groups.
    QStringList bindings;
    for (const auto& f : drawing.Figures()) {
        // Adds a line only for an attached end, so the count is of ends, not figures: a line bound
        // at both ends counts twice. Passing the three texts to one arg() call keeps a "%2" inside
        // a figure's name from being replaced.
        const auto bind = [&](const char* end, const TFigure* to) {
            if (to)
                bindings << QStringLiteral("  %1 %2 -> %3")
                                .arg(DumpQuoted(f->Name()), QLatin1String(end), DumpQuoted(to->Name()));
        };
        if (const auto* l = dynamic_cast<const TLine*>(f.get())) {
            bind("start", l->StartFigure());
            bind("end", l->EndFigure());
        } else if (const auto* p = dynamic_cast<const TPolyline*>(f.get())) {
            bind("start", p->StartFigure());
            bind("end", p->EndFigure());
        }
    }
    out << "bindings: " << bindings.size() << '\n';
    for (const QString& b : bindings)
        out << b << '\n';
}
