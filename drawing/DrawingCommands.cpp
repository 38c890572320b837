// The drawing component's text command line and its macro hook.

#include "Drawing.h"
#include "OndaError.h"
#include "UIServices.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// A number as the user typed it: in the user's format, then with "." read as the decimal
// comma; nullopt when neither reads.
std::optional<double> ReadNumber(const QString& text) {
    // A default QLocale carries the application's default locale, so the same typed text can read
    // differently from one user to another.
    const QLocale locale;
    bool ok = false;
    double value = locale.toDouble(text, &ok);
    if (!ok) {
        // Reached when the first reading failed. With a decimal comma "2.5" does not read, becomes
        // "2,5" and gives 2.5; a text the locale already accepts, such as one with group
        // separators, does not get this far.
        QString comma = text;
        comma.replace(QLatin1Char('.'), QLatin1Char(','));
        value = locale.toDouble(comma, &ok);
    }
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

void Say(const char* message) {
    UIServices().ShowMessage(QString::fromLatin1(message));
}

} // namespace

// Splits the line, turns the parameters into coordinates while moving LastCommandPoint along, then
// picks the command by its first word. The result is true when the command was carried out, and
// false for a refusal, a wrong count, an unknown word or a polyline of too few points.
bool TPCDrawing::ExecuteCommand(const QString& line) {
    QStringList words;
    const int count = ParseCommandLine(line, words);
    if (count < 0) {
        if (!line.isEmpty())
            UIServices().ShowMessage(
                QStringLiteral("More than %1 parameters in the command line").arg(MaxSplitParts));
        return false;
    }
    // Kept because the loop below overwrites LastCommandPoint: refuse puts it back, and the short
    // form of LINE starts from it.
    const TPoint before = LastCommandPoint;
    // A refused command makes nothing and leaves the last point where it stood.
    auto refuse = [&] {
        LastCommandPoint = before;
        UIServices().ShowMessage(ENonvalidParameter().Message());
        return false;
    };
    // The parameters' texts without their prefixes, and their values in drawing units. A value
    // outside the drawing's coordinate range (or one that real mode cannot convert, its scale
    // not being positive) refuses the line.
    QStringList texts;
    std::vector<int32_t> v;
    // Set by a prefix and not reset afterwards, so it holds for the later parameters too. From the
    // last point (1000, 2000) in drawing mode, "LINE >10 5" adds 1000 to X and then 500 to Y, and
    // draws to (2000, 2500).
    int relative = 0; // +1 adding, -1 subtracting
    const double scale = RealMode ? double(MapScale()) : 1.0;
    for (int k = 1; k <= count; ++k) {
        QString text = words[k];
        if (text.startsWith(QLatin1Char('>')) || text.startsWith(QLatin1Char('<'))) {
            relative = text.startsWith(QLatin1Char('>')) ? 1 : -1;
            text.remove(0, 1);
        }
        texts << text;
        // A parameter that does not read counts as 0 here. Angles and the map scale are read again
        // from texts, where an unreadable angle is a refusal.
        const double number = ReadNumber(text).value_or(0);
        if (!(scale > 0)) return refuse();
        // One typed unit is 100 drawing units. In real mode with a map scale of 50, 10 becomes 10
        // / 50 * 100 = 20.
        double value = std::nearbyint(number / scale * 100);
        // Odd parameters run through X and even ones through Y whatever they mean to the command,
        // so "CIRCLE 10 20 5" leaves the last point at (500, 2000).
        int32_t& coordinate = k % 2 == 1 ? LastCommandPoint.X : LastCommandPoint.Y;
        // An offset that is itself out of range is not added, so the check below refuses it even
        // where the sum would have come back into range.
        if (relative != 0 && InCoordinateRange(value)) value = double(coordinate) + relative * value;
        if (!InCoordinateRange(value)) return refuse();
        coordinate = int32_t(value);
        v.push_back(coordinate);
    }
    // A real angle in degrees from a parameter's text; none when it does not read.
    auto degrees = [&](int k) { return ReadNumber(texts[k - 1]); };
    // Counts from 1 like the parameters and does not check k, so a branch must test count before
    // it calls this.
    auto at = [&](int k) { return v[size_t(k - 1)]; };
    // A wrong count: its message, nothing made.
    auto wrong = [](const char* message) {
        Say(message);
        return false;
    };
    const int layer = ActiveLayer();
    const QString command = words[0].toUpper();
    bool done = true;
    // The creators and the moves refuse what the drawing cannot hold (a round figure whose box
    // leaves the coordinate range, a negative radius, a selection moved out of it).
    try {
        // With two parameters the line starts at before, since LastCommandPoint already holds the
        // new end. Repeated short LINE commands therefore draw a connected chain.
        if (command == QLatin1String("LINE")) {
            if (count == 4)
                Line(layer, at(1), at(2), at(3), at(4), DefaultPenWidth(), DefaultPenStyle(),
                     DefaultPenColor(), DefaultRowStyle(), AutoSelect);
            else if (count == 2)
                Line(layer, before.X, before.Y, at(1), at(2), DefaultPenWidth(), DefaultPenStyle(),
                     DefaultPenColor(), DefaultRowStyle(), AutoSelect);
            else
                done = wrong("Expected 2 or 4 parameters in LINE command");
        } else if (command == QLatin1String("RECTANGLE") || command == QLatin1String("RECT")) {
            if (count == 4)
                Rectangle(layer, at(1), at(2), at(3), at(4), DefaultPenWidth(), DefaultPenStyle(),
                          DefaultPenColor(), DefaultBrushStyle(), DefaultBrushColor(), AutoSelect);
            else
                done = wrong("Expected 4 parameters in RECT command");
        } else if (command == QLatin1String("POLYLINE") || command == QLatin1String("POLYGON")) {
            const bool closed = command == QLatin1String("POLYGON");
            // No parameters at all take the other branch: the point list stays empty, PolyLine
            // returns -1 and the command fails without a message.
            if (count == 1) {
                done = wrong(
                    closed
                        ? "Expected at least 2 parameters or even number of parameters in POLYGON command"
                        : "Expected at least 2 parameters or even number of parameters in POLYLINE command");
            } else {
                std::vector<TPoint> points;
                // Takes the parameters in pairs; an odd last one is dropped, so five parameters
                // give two points.
                for (int k = 1; k + 1 <= count; k += 2)
                    points.push_back(TPoint{at(k), at(k + 1)});
                // Fewer than 2 points make nothing.
                if (closed)
                    done = PolyLine(layer, points, int(points.size()), DefaultPenWidth(), DefaultPenStyle(),
                                    DefaultPenColor(), 0, DefaultBrushStyle(), DefaultBrushColor(), true,
                                    AutoSelect) != -1;
                else
                    done = PolyLine(layer, points, int(points.size()), DefaultPenWidth(), DefaultPenStyle(),
                                    DefaultPenColor(), DefaultRowStyle(), 0, 0, false, AutoSelect) != -1;
            }
        } else if (command == QLatin1String("CIRCLE") || command == QLatin1String("CIRC")) {
            if (count == 3)
                Circle(layer, at(1), at(2), at(3), DefaultPenWidth(), DefaultPenStyle(), DefaultPenColor(),
                       DefaultBrushStyle(), DefaultBrushColor(), AutoSelect);
            else
                done = wrong("Expected 3 parameters in CIRCLE command");
        } else if (command == QLatin1String("ELLIPSE") || command == QLatin1String("ELP")) {
            if (count == 4)
                Ellipse(layer, at(1), at(2), at(3), at(4), 0, DefaultPenWidth(), DefaultPenStyle(),
                        DefaultPenColor(), DefaultBrushStyle(), DefaultBrushColor(), AutoSelect);
            else
                done = wrong("Expected 4 parameters in ELLIPSE command");
        } else if (command == QLatin1String("ARC")) {
            if (count == 4 || count == 5) {
                // With four parameters the arc starts at 0 degrees and the fourth is its end; with
                // five, the fourth and fifth are start and end. The texts are read again because
                // at() holds values scaled as coordinates.
                const std::optional<double> first = count == 5 ? degrees(4) : std::optional<double>(0);
                const std::optional<double> last = degrees(count);
                if (!first || !last) return refuse();
                Arc(layer, at(1), at(2), at(3), RoundToInt(*first), RoundToInt(*last), DefaultPenWidth(),
                    DefaultPenStyle(), DefaultPenColor(), DefaultBrushStyle(), DefaultBrushColor(), 0,
                    AutoSelect);
            } else {
                done = wrong("Expected 4 or 5 parameters in ARC command");
            }
        } else if (command == QLatin1String("ROTATE")) {
            if (count == 1) {
                const std::optional<double> read = degrees(1);
                if (!read) return refuse();
                const double angle = *read;
                TRect extent;
                GetSelectionExtent(extent);
                // The angle goes on in tenths of a degree, 12.5 becoming 125. The edges are added
                // as doubles so that the sum cannot overflow an int32.
                RotateSelection(RoundToInt(angle * 10),
                                TPoint{RoundToInt((double(extent.Left) + extent.Right) / 2),
                                       RoundToInt((double(extent.Top) + extent.Bottom) / 2)});
            } else {
                done = wrong("Expected 1 parameter in ROTATE command");
            }
        } else if (command == QLatin1String("MOVE")) {
            // The shift is the converted pair itself, so "MOVE 5 3" in drawing mode moves by (500,
            // 300), which also becomes the last point.
            if (count == 2)
                MoveSelectionInRange(at(1), at(2));
            else
                done = wrong("Expected 2 parameter in MOVE command");
        } else if (command == QLatin1String("SELECTALL")) {
            if (count == 0)
                SelectAll(layer);
            else
                done = wrong("No parameter expected in SELECTALL command");
        } else if (command == QLatin1String("DRWMODE")) {
            RealMode = false;
        } else if (command == QLatin1String("REALMODE")) {
            if (count <= 1) {
                // A scale is a whole number of at least 1: 1 : 0 converts nothing.
                const int32_t mapScale =
                    count == 1 ? RoundToInt(ReadNumber(texts[0]).value_or(0)) : MapScale();
                // Tested before anything is set, so a refused scale leaves both the mode and the
                // old scale as they were.
                if (mapScale < 1) return refuse();
                RealMode = true;
                if (count == 1) SetMapScale(mapScale);
            } else {
                done = wrong("Expected 0 or 1 parameter in REALSCALE command");
            }
        } else {
            // An unknown command word does nothing but move the last point.
            done = false;
        }
    } catch (const ENonvalidParameter&) {
        return refuse();
    }
    // A wrong count comes here too: unlike a refusal it keeps the moved last point and still
    // redraws.
    Refresh();
    return done;
}

void TPCDrawing::RunMacro(const QStringList& lines) {
    // Made on the first macro and kept for later ones; the test after it catches a creation that
    // gave nothing.
    if (!ScriptComponent) ScriptComponent = CreateScriptComponent();
    if (!ScriptComponent)
        throw EOndaError(QStringLiteral("No script engine is installed: the macro cannot run"));
    SetScriptDrawing(this);
    // The text must be set before Compile, and Compile must come before Run. The script knows the
    // component under the name "Self".
    ScriptComponent->SetScript(lines);
    ScriptComponent->Compile(QStringLiteral("Self"), ScriptComponent.get());
    ScriptComponent->Run();
}
