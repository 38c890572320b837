// The free drawing of a sheet (pictures, lines, circles, rectangles, ellipses and blocks of
// text) on a sheet of a real project: what their tools make and how they keep to the work area,
// the layer rules of hitting, selecting and drawing, background figures, selection marks, grip
// drags, the text's menu and editor, undo, and their records in a project file.

#include "EditingKit.h"

#include "DxfPictureLoader.h"
#include "Localizzazione.h"
#include "MetafileCanvas.h"
#include "OndaError.h"
#include "PCFreeFigures.h"
#include "ProgettoFile.h"
#include "Utils.h"
#include "WmfCanvas.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// A picture of 50 x 30 mm: a filled rectangle.
TMetafile Picture() {
    // The canvas lives in the inner block, so it is gone before the size is set on the picture.
    // Its 100 x 60 units have the same 5 to 3 proportion as the 50 x 30 mm given below.
    TMetafile picture;
    {
        TMetafileCanvas canvas(picture, 100, 60);
        canvas.SetBrush(TCanvasBrush{0x00FF00, bsSolid});
        canvas.Rectangle(0, 0, 100, 60);
    }
    // The size is in hundredths of a millimetre: 5000 is 50 mm. The sheet counts ten units to the
    // millimetre, so the tests expect this picture to take 500 x 300 units when nothing shrinks
    // it.
    picture.SetMMWidth(5000);
    picture.SetMMHeight(3000);
    return picture;
}

// The project's DXF converter: hands out a prepared picture (or fails as told) and notes, for
// every file it converts, whether the sheet's mouse was on meanwhile.
class TFakeDxfLoader : public TDxfPictureLoader {
public:
    std::unique_ptr<TMetafile> LoadDxfAsMetafile(const QString& fileName, int) override {
        // The file and the mouse state are noted before a failure is thrown, so a refused or
        // broken conversion still leaves its entry for the tests to compare.
        Files.append(fileName);
        // Without a Cad the entry is false, which reads the same as a mouse that is off. The
        // fixture therefore sets Cad before a picture is loaded.
        MouseOn.push_back(Cad && Cad->MouseCommands);
        if (Failure == 1) throw EOndaError(QStringLiteral("no entities to draw"));
        if (Failure == 2) throw std::runtime_error("converter broke down");
        // A copy goes out, so Result stays whole for the next file of a test that loads several.
        return std::make_unique<TMetafile>(Result);
    }
    TMetafile Result = Picture();
    int Failure = 0; // 1 the converter's error, 2 another exception
    QStringList Files;
    // Runs parallel to Files: entry i tells the mouse state while file i was being converted.
    std::vector<bool> MouseOn;
    // Not owned. It points to the drawing whose MouseCommands flag is noted, and the fixture fills
    // it in.
    TJCad* Cad = nullptr;
};

class TPictureHost : public editkit::TEditHost {
public:
    using TEditHost::TEditHost;
    // The host keeps the loader as a member and lends out its address, so the host has to outlive
    // the project that uses it.
    TDxfPictureLoader* DxfPictureLoader() override { return &Dxf; }
    TFakeDxfLoader Dxf;
};

// A canvas that notes the shapes and texts drawn on it with the pen and brush of each.
class TNotingCanvas : public TImageCanvas {
public:
    // One drawing call. Pen and brush are held by value, so a later change of the canvas's pen
    // does not alter marks already noted.
    struct TMark {
        QString Kind;
        QRect Box;
        TCanvasPen Pen;
        TCanvasBrush Brush;
    };
    // The image is much smaller than the sheet, which does not matter to the tests: each call is
    // noted with its full coordinates before the base class draws it, so a figure at x = 2200
    // leaves its mark too.
    TNotingCanvas() : TImageCanvas(200, 200) {}
    void Line(int x1, int y1, int x2, int y2) override {
        // The box is normalized, so a mark tells where a line runs but not which end it was drawn
        // from.
        Note(QStringLiteral("line"), QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized());
        TImageCanvas::Line(x1, y1, x2, y2);
    }
    void Polygon(const QPolygon& points) override {
        // The bounding box takes the outermost points as its corners. A polygon with corners
        // (1500,100) and (1800,300) gives left 1500 and right 1800, which compares directly with a
        // box made from two corner points.
        Note(QStringLiteral("polygon"), points.boundingRect());
        TImageCanvas::Polygon(points);
    }
    void Rectangle(int left, int top, int right, int bottom) override {
        // Built from two corner points, the QRect returns right and bottom just as they were
        // passed. The form with width and height would give a right edge one less than left plus
        // width.
        Note(QStringLiteral("rectangle"), QRect(QPoint(left, top), QPoint(right, bottom)));
        TImageCanvas::Rectangle(left, top, right, bottom);
    }
    void Ellipse(int left, int top, int right, int bottom) override {
        Note(QStringLiteral("ellipse"), QRect(QPoint(left, top), QPoint(right, bottom)));
        TImageCanvas::Ellipse(left, top, right, bottom);
    }
    void TextOut(int x, int y, const QString& text) override {
        // Just the anchor of the text is noted, as a box of one unit; the extent of the text is
        // not measured.
        Note(QStringLiteral("text"), QRect(x, y, 1, 1));
        TImageCanvas::TextOut(x, y, text);
    }
    void DrawImage(int left, int top, int right, int bottom, const QImage& image,
                   const TColor* transparentColor) override {
        Note(QStringLiteral("image"), QRect(QPoint(left, top), QPoint(right, bottom)));
        TImageCanvas::DrawImage(left, top, right, bottom, image, transparentColor);
    }
    std::vector<TMark> Marks;

private:
    // Reads the canvas's current pen and brush, so it has to be called while those of the shape
    // are still set.
    void Note(const QString& kind, const QRect& box) { Marks.push_back(TMark{kind, box, Pen(), Brush()}); }
};

// An engine over a noting canvas, one drawing unit a pixel.
struct TNotingEngine {
    TNotingEngine() { Engine.Attach(&Canvas, false, nullptr, {}, {}, {}, {}); }
    // Declared before the engine, so it is destroyed after it: the engine holds the canvas's
    // address from Attach on.
    TNotingCanvas Canvas;
    TPCDrawEngine Engine;
};

TRect Box(TFigure& figure) {
    return ExtentOf(figure);
}

std::vector<TPoint> PointsOf(const TFigure& figure, int count) {
    std::vector<TPoint> points;
    // Figures count their points from 1, so the first element of the result is GetPoint(1).
    for (int k = 1; k <= count; ++k)
        points.push_back(figure.GetPoint(k));
    return points;
}

// Gives points as readable text, such as "(100,200) (400,250)", so that a failed comparison prints
// both lists of coordinates.
std::string Text(const std::vector<TPoint>& points) {
    QStringList parts;
    for (const TPoint& p : points)
        parts.append(QStringLiteral("(%1,%2)").arg(p.X).arg(p.Y));
    return parts.join(QLatin1Char(' ')).toStdString();
}

bool IsBackground(TFigure& figure) {
    // The cast is to a reference, so a figure that is not a free figure throws std::bad_cast here
    // instead of passing for a foreground figure.
    return dynamic_cast<TSheetFreeFigure&>(figure).IsBackground();
}

// Everything a free figure keeps: class, layer, points, pen, brush, radius, line ends,
// background flag, lines of text with their fonts (a text's record holds no character set) and
// the picture's bytes.
std::string Describe(TFigure& figure, const TPCDrawing& drawing) {
    // The UID is left out on purpose of comparison: a copy or a figure read back has a new one and
    // must still give the same text. The layer goes in as its index in the given drawing, because
    // figures of two drawings point to different layer objects.
    QStringList parts{
        figure.ClassName(),
        QString::number(drawing.IndexOfLayer(figure.Layer)),
        QString::fromStdString(Text(PointsOf(figure, figure.PointCount))),
        QStringLiteral("pen %1 %2 %3").arg(figure.PenWidth).arg(figure.PenStyle).arg(figure.PenColor),
        QStringLiteral("brush %1 %2").arg(figure.BrushStyle).arg(figure.BrushColor),
        QStringLiteral("radius %1 row %2").arg(figure.Radius).arg(figure.RowStyle),
        QStringLiteral("background %1").arg(int(IsBackground(figure)))};
    if (auto* text = dynamic_cast<TPCMultiLineDraw*>(&figure))
        for (const auto& member : text->Members()) {
            const auto& line = dynamic_cast<const TJText&>(*member);
            // Each line of text adds its words, font, height, colour and first point, so a block
            // whose lines have moved against each other differs even when the words agree.
            parts.append(QStringLiteral("line '%1' %2 %3 %4 at %5")
                             .arg(line.Text, line.Font.Name)
                             .arg(line.Height)
                             .arg(line.Color)
                             .arg(QString::fromStdString(Text({line.GetPoint(1)}))));
        }
    // The digest stands in for the picture's bytes, which keeps the text short in a failure
    // message while a changed byte still shows.
    if (auto* picture = dynamic_cast<TPCImmagineWMF*>(&figure))
        parts.append(QString::fromLatin1(
            QCryptographicHash::hash(picture->Metafile->Bytes(), QCryptographicHash::Md5).toHex()));
    return parts.join(QLatin1Char('|')).toStdString();
}

// The fixture shares one project, sheet and drawing between the helpers and the test body. Tool
// and Complete walk the way of a drawing tool, with defaults, clamping and undo, while OneOfEach
// calls the constructors directly, so its figures have exactly the values written there.
class FreeFiguresTest : public ::testing::Test, public editkit::TSelectionFixture {
protected:
    // The kit's project made again on a host that converts DXF pictures; the sheet's work area
    // is 2970 x 2100 and the default figure style a dashed blue pen of width 3 and a solid green
    // brush.
    FreeFiguresTest() : PictureHost(Registry) {
        // The base class has already built a project on its own host, and PictureHost does not
        // exist until the base is finished, so the project is replaced here in the constructor's
        // body. Group and Sheet have to be set again, because they pointed into the project that
        // goes away.
        Project = std::make_unique<TProgetto>(&Catalogue.Catalogue, nullptr, &PictureHost);
        Group = &Project->AddSheetGroup(Project->Groups());
        Sheet = &Project->AddSheet(*Group);
        Project->SetCurrentSheet(Sheet, true);
        ShowLayers(Cad());
        // A4 landscape is 297 x 210 mm; with zero margins and ten units to the millimetre the work
        // area becomes 2970 x 2100. The clamped coordinates expected in the tests follow from
        // these two numbers.
        Cad().ApplyPageSetup(plA4, poLandscape, 0, 0, 0, 0, 0, 0);
        PictureHost.Dxf.Cad = &Cad();
        TFigureStyle style;
        // Colours hold blue in the high byte and red in the low one: 0xFF0000 is blue and 0x0000FF
        // is red.
        style.Values[fsPenColor] = 0xFF0000;
        style.Values[fsBrushColor] = 0x00FF00;
        style.Values[fsPenWidth] = 3;
        style.Values[fsPenStyle] = psDash;
        style.Values[fsBrushStyle] = bsSolid;
        P().SetDefaultFigureStyle(style);
        Font.Name = QStringLiteral("DejaVu Sans");
        // A figure's constructor takes the font size as a text height in drawing units, so the 12
        // points are converted here. The text editor form works in points, which is why the tests
        // compare its fonts with plain 12 or 14.
        Font.Size = FontSizeToTextHeight(12);
        Font.Color = 0x0000FF;
    }
    // The project goes first by hand. Members of this class are destroyed before the base class's
    // Project, so otherwise the project would outlast the PictureHost it was given.
    ~FreeFiguresTest() override { Project.reset(); }

    void SetUp() override {
        // These are assertions in SetUp and not in the constructor, since a fatal assertion cannot
        // return from a constructor. If one fails, the test body does not run with a work area its
        // numbers do not fit.
        ASSERT_EQ(Cad().WorkWidth(), 2970);
        ASSERT_EQ(Cad().WorkHeight(), 2100);
    }

    TScriptedUIServices& UI() { return Env.UI.UI; }
    TLayer* Layer(int n) { return Cad().LayerAt(n); }

    // The class's tool figure started at (x, y), its points k = 1, 2, ... set as given.
    static std::unique_ptr<TFigure> Tool(const QString& className, const std::vector<TPoint>& points) {
        const TFigureClass* figureClass = FigureClasses().Find(className);
        // The list needs at least one point, the place of the first click. Points not listed stay
        // as the class's own start left them, as with a circle, a picture or a text, which are
        // given just one.
        std::unique_ptr<TFigure> tool = figureClass->RubberForPoint(points.front().X, points.front().Y);
        // The list counts from 0 and the figure from 1, so points[1] goes to SetPoint(2). The
        // start point was already set by RubberForPoint.
        for (size_t k = 1; k < points.size(); ++k)
            tool->SetPoint(int(k + 1), points[k]);
        return tool;
    }
    // The tool completed as the sheet drawing completes it: the figure made is appended.
    TFigure* Complete(const QString& className, TFigure& tool, int layer = slDraw) {
        // CompleteTool builds a new figure from the tool, which stays with the caller and may come
        // back changed: the clamping test looks at its points afterwards.
        std::unique_ptr<TFigure> made =
            FigureClasses().Find(className)->CompleteTool(&Cad(), Layer(layer), tool);
        // The drawing takes ownership and the returned pointer merely refers to the figure there.
        // A null result means the tool made nothing, because of a cancelled dialog, for instance,
        // or a circle with no room, and then nothing is appended.
        return made ? Cad().AddFigure(std::move(made)) : nullptr;
    }

    // One figure of each class on its layer (the text on layer 7), made by its constructor.
    std::vector<TFigure*> OneOfEach() {
        // The order is relied on elsewhere: picture, line, circle, rectangle, ellipse, text.
        // HitPoints lists its points in this order, and tests take the picture as the first
        // figure, the circle as index 2, the rectangle as index 3 and the text as the last.
        TJCad& cad = Cad();
        const TMetafile picture = Picture();
        // A braced list is evaluated from left to right, so the figures enter the drawing in the
        // order of the vector.
        return {
            cad.AddFigure(std::make_unique<TPCImmagineWMF>(100, 100, &picture, Layer(slDraw), true, &cad)),
            cad.AddFigure(std::make_unique<TPCLine>(700, 100, 900, 300, 2, psDot, 0x0000FF, rsRightSolid,
                                                    Layer(slDraw), true, &cad)),
            cad.AddFigure(std::make_unique<TPCCircle>(1200, 200, 100, 1, psSolid, 0, bsSolid, 0xFFFF00,
                                                      Layer(slDraw), true, &cad)),
            cad.AddFigure(std::make_unique<TPCRectangle>(1500, 100, 1800, 300, 4, psDash, 0x00FF00, bsCross,
                                                         0x808080, Layer(slDraw), true, &cad)),
            cad.AddFigure(std::make_unique<TPCEllipse>(2200, 200, 2350, 200, 2200, 280, 1, psSolid, 0x123456,
                                                       bsClear, 0xFFFFFF, Layer(slDraw), true, &cad)),
            cad.AddFigure(std::make_unique<TPCMultiLineDraw>(
                100, 600, QStringList{QStringLiteral("Centrale"), QStringLiteral("piano terra")}, Font,
                Layer(slTextDraw), true, &cad))};
    }
    // A point that hits each of OneOfEach's figures: inside the picture and the text, on the
    // line and on the outlines.
    static std::vector<TPoint> HitPoints() {
        // The picture covers 100 to 600 by 100 to 400, so (300,250) lies inside. (800,200) is the
        // middle of the line, (1300,200) is the circle's centre plus its radius of 100, (1500,200)
        // lies on the rectangle's left side and (2350,200) at the end of the ellipse's long axis.
        // (110,610) is just inside the text's upper left corner.
        return {{300, 250}, {800, 200}, {1300, 200}, {1500, 200}, {2350, 200}, {110, 610}};
    }

    TPictureHost PictureHost;
    TFontSpec Font;
};

// ---- tools ------------------------------------------------------------------------------------

TEST_F(FreeFiguresTest, LinesAndRectanglesAreClampedIntoTheWorkAreaEllipsesAreNot) {
    // The line ends are a default of the drawing and not part of the figure style, so they are set
    // apart from the fixture's style.
    Cad().SetDefaultRowStyle(rsBothLight);
    // Clamping works on each coordinate by itself: a line from (-20,50) to (3000,60) becomes
    // (0,50) to (2970,60). It also writes into the tool. In a rectangle's tool the first and third
    // corners alone are pulled in, so the second stays at (3100,30) and the fourth at (-5,2150),
    // while the figure made has four matching corners.
    const struct {
        const char* Class;
        std::vector<TPoint> Drawn;
        std::vector<TPoint> Made;
        std::vector<TPoint> ToolAfter; // the tool's points afterwards
    } cases[] = {
        {"TPCLine", {{-20, 50}, {3000, 60}}, {{0, 50}, {2970, 60}}, {{0, 50}, {2970, 60}}},
        {"TPCLine", {{100, 2200}, {400, -1}}, {{100, 2100}, {400, 0}}, {{100, 2100}, {400, 0}}},
        {"TPCRectangle",
         {{-5, 30}, {3100, 30}, {3100, 2150}, {-5, 2150}},
         {{0, 30}, {2970, 30}, {2970, 2100}, {0, 2100}},
         {{0, 30}, {3100, 30}, {2970, 2100}, {-5, 2150}}},
        {"TPCRectangle",
         {{200, 300}, {700, 300}, {700, 900}, {200, 900}},
         {{200, 300}, {700, 300}, {700, 900}, {200, 900}},
         {{200, 300}, {700, 300}, {700, 900}, {200, 900}}},
        {"TPCEllipse",
         {{2900, 100}, {3100, 100}, {2900, -50}},
         {{2900, 100}, {3100, 100}, {2900, -50}},
         {{2900, 100}, {3100, 100}, {2900, -50}}},
    };
    for (const auto& c : cases) {
        const QString className = QString::fromLatin1(c.Class);
        SCOPED_TRACE(c.Class);
        // The modified mark is cleared for each case, so that finding it set later is due to this
        // figure and not to the one before.
        P().SetModified(false);
        const int undo = UndoCount();
        std::unique_ptr<TFigure> tool = Tool(className, c.Drawn);
        TFigure* made = Complete(className, *tool);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ClassName(), className);
        EXPECT_EQ(Text(PointsOf(*made, int(c.Made.size()))), Text(c.Made));
        EXPECT_EQ(Text(PointsOf(*tool, int(c.ToolAfter.size()))), Text(c.ToolAfter));
        EXPECT_EQ(made->Layer, Layer(slDraw));
        EXPECT_TRUE(made->Finished);
        EXPECT_EQ(made->PenWidth, 3);
        EXPECT_EQ(made->PenStyle, psDash);
        EXPECT_EQ(made->PenColor, 0xFF0000u);
        // Lines take the default line ends and the closed shapes take the default brush, so each
        // kind is checked for what applies to it.
        if (className == QLatin1String("TPCLine")) {
            EXPECT_EQ(made->RowStyle, rsBothLight);
        } else {
            EXPECT_EQ(made->BrushStyle, bsSolid);
            EXPECT_EQ(made->BrushColor, 0x00FF00u);
        }
        EXPECT_FALSE(IsBackground(*made));
        EXPECT_FALSE(GetUID(*made).isEmpty());
        EXPECT_TRUE(P().IsModified());
        // One completed tool adds exactly one entry, whatever was clamped on the way.
        EXPECT_EQ(UndoCount(), undo + 1);
        // The undo names what the tool inserted, as its button does; the ellipse has no button.
        const QString caption = className == QLatin1String("TPCLine")        ? CaptionText(15)
                                : className == QLatin1String("TPCRectangle") ? CaptionText(17)
                                                                             : MessageText(97);
        EXPECT_EQ(Project->UndoList().Top()->Caption, caption);
        EXPECT_FALSE(P().UndoGroupOpen());
    }
}

TEST_F(FreeFiguresTest, ACircleKeepsInsideTheWorkAreaAndOneCutToNothingIsNotMade) {
    // A radius of 0 is a click without a drag and counts as 10. The radius is then cut to the
    // smallest distance from the centre to an edge: at (2950,1000) the right edge is 2970 - 2950 =
    // 20 away, so 100 becomes 20. At (5,300) even the 10 is cut to 5. With a distance of zero or
    // less no circle is made.
    const struct {
        TPoint Centre;
        int32_t Drawn;
        std::optional<int32_t> Made;
    } cases[] = {
        {{5, 300}, 0, 5},                // 10, cut to the distance to the left edge
        {{500, 500}, 0, 10},             // a click alone
        {{500, 500}, 40, 40},            // room enough
        {{100, 1000}, 400, 100},         // the left edge
        {{1000, 30}, 400, 30},           // the top edge
        {{2950, 1000}, 100, 20},         // the right edge
        {{500, 2090}, 50, 10},           // the bottom edge
        {{0, 300}, 0, std::nullopt},     // on the edge: no room at all
        {{3000, 300}, 10, std::nullopt}, // beyond the edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text({c.Centre}) + " radius " + std::to_string(c.Drawn));
        const int figures = Cad().FigureCount();
        const int undo = UndoCount();
        std::unique_ptr<TFigure> tool = Tool(QStringLiteral("TPCCircle"), {c.Centre});
        // Set after the tool was started, in place of a drag, so that a case fixes the drawn
        // radius exactly.
        tool->Radius = c.Drawn;
        TFigure* made = Complete(QStringLiteral("TPCCircle"), *tool);
        // Checked before the two outcomes part, because the group has to be closed when no circle
        // was made as well.
        EXPECT_FALSE(P().UndoGroupOpen());
        if (!c.Made) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(Cad().FigureCount(), figures);
            EXPECT_EQ(UndoCount(), undo) << "an empty group is not stored";
            continue;
        }
        ASSERT_NE(made, nullptr);
        // The centre stays where it was clicked even close to an edge; the radius alone gives way.
        EXPECT_EQ(made->GetPoint(1), c.Centre);
        EXPECT_EQ(made->Radius, *c.Made);
        EXPECT_EQ(made->BrushColor, 0x00FF00u);
        EXPECT_EQ(UndoCount(), undo + 1);
        EXPECT_EQ(Project->UndoList().Top()->Caption, CaptionText(16));
    }
}

TEST_F(FreeFiguresTest, AClearBrushHasNoColour) {
    TJCad& cad = Cad();
    for (const int32_t brush : {int32_t(bsClear), int32_t(bsSolid)}) {
        // With a clear brush the constructor drops the colour it is given: 0xABCDEF is passed both
        // times, and comes back as 0 for bsClear and unchanged for bsSolid.
        const TColor expected = brush == bsClear ? 0 : 0xABCDEF;
        // These shapes are not added to the drawing. The array owns them and frees them at the end
        // of each round.
        const std::unique_ptr<TFigure> shapes[] = {
            std::make_unique<TPCCircle>(500, 500, 50, 1, psSolid, 0, brush, 0xABCDEF, Layer(slDraw), true,
                                        &cad),
            std::make_unique<TPCRectangle>(0, 0, 50, 50, 1, psSolid, 0, brush, 0xABCDEF, Layer(slDraw), true,
                                           &cad),
            std::make_unique<TPCEllipse>(100, 100, 150, 100, 100, 130, 1, psSolid, 0, brush, 0xABCDEF,
                                         Layer(slDraw), true, &cad)};
        for (const auto& shape : shapes) {
            EXPECT_EQ(shape->BrushStyle, brush) << shape->ClassName().toStdString();
            EXPECT_EQ(shape->BrushColor, expected) << shape->ClassName().toStdString();
        }
    }
    // The three points of an ellipse give its axes as the drawing core's ellipse does.
    const TPCEllipse ellipse(100, 100, 150, 100, 100, 130, 1, psSolid, 0, bsSolid, 0, Layer(slDraw), true,
                             &cad);
    // The first point is the centre, the second the end of the horizontal axis and the third the
    // end of the vertical one: 150 - 100 gives 50 and 130 - 100 gives 30.
    EXPECT_EQ(ellipse.RadiusX, 50);
    EXPECT_EQ(ellipse.RadiusY, 30);
    EXPECT_EQ(Text(PointsOf(ellipse, 3)), "(100,100) (150,100) (100,130)");
}

TEST_F(FreeFiguresTest, AFigureMadeByItsToolIsOneEditThatUndoAndRedoFollow) {
    // Three corners are enough here: the made rectangle is built from the first and the third.
    std::unique_ptr<TFigure> tool =
        Tool(QStringLiteral("TPCRectangle"), {{100, 100}, {300, 100}, {300, 200}});
    QString uid;
    // The edit is handed over as a function, and afterwards the sheet is in the redone state. The
    // UID is carried out through the captured variable, since the figure's pointer need not be
    // valid after an undo.
    ExpectUndoRedo([&] {
        TFigure* made = Complete(QStringLiteral("TPCRectangle"), *tool);
        ASSERT_NE(made, nullptr);
        uid = GetUID(*made);
    });
    // Redone, it is the figure made again with its UID.
    const std::vector<TFigure*> drawn = Cad().FiguresOfLayer(slDraw);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(GetUID(*drawn.front()), uid);
    EXPECT_EQ(drawn.front()->ClassName(), QStringLiteral("TPCRectangle"));
}

TEST_F(FreeFiguresTest, TheFreeLineModeDrawsALineWithTwoClicks) {
    // The coordinates are taken by value because DrawingToScreen changes them in place. The point
    // then goes on from the drawing surface to the panel, which is what the mouse input methods
    // take.
    const auto at = [this](int32_t x, int32_t y) {
        Cad().DrawingToScreen(x, y);
        return Cad().SurfaceToPanel(QPoint(x, y));
    };
    Sheet->SetWorkMode(swmFreeLine);
    // The first press and release set the start of the line, the move carries the loose end along,
    // and the second click sets the other end. The button is up during the move, so this is two
    // clicks and not a drag.
    Cad().InputMouseDown(Qt::LeftButton, Qt::NoModifier, at(100, 200));
    Cad().InputMouseUp(Qt::LeftButton, Qt::NoModifier, at(100, 200));
    Cad().InputMouseMove(Qt::NoModifier, at(400, 250));
    Cad().InputMouseDown(Qt::LeftButton, Qt::NoModifier, at(400, 250));
    Cad().InputMouseUp(Qt::LeftButton, Qt::NoModifier, at(400, 250));
    const std::vector<TFigure*> lines = Cad().FiguresOfLayer(slDraw);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front()->ClassName(), QStringLiteral("TPCLine"));
    EXPECT_EQ(Text(PointsOf(*lines.front(), 2)), "(100,200) (400,250)");
    // The two clicks together make a single undo entry.
    EXPECT_EQ(UndoCount(), 1);
    // The mode falls back to selection after one line, so a further line needs the mode set again.
    EXPECT_EQ(Cad().GetWorkMode(), swmSelection);
}

// ---- pictures ---------------------------------------------------------------------------------

TEST_F(FreeFiguresTest, APictureFromEachKindOfFileFitsTheWorkAreaOrIsRefusedWithAMessage) {
    QTemporaryDir dir;
    // Writes a file into the temporary directory and returns its full path. The QFile is closed as
    // the lambda ends, so the bytes are on disk before the path is used. The check is an EXPECT
    // because a fatal assertion cannot be used in a function that returns a value.
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    };
    const QString emf = write(QStringLiteral("picture.emf"), Picture().Bytes());
    // At 254 units to the inch one unit is a tenth of a millimetre, so 500 x 300 units are 50 x 30
    // mm, the same size as the enhanced metafile. Both therefore expect the same frame.
    TWmfCanvas wmfCanvas(500, 300, 254); // 50 x 30 mm
    wmfCanvas.Line(0, 0, 500, 300);
    const QString wmf = write(QStringLiteral("picture.wmf"), wmfCanvas.Finish());
    // The contents do not count, since the prepared loader hands out its own picture without
    // reading the file. The capitals check that the extension is recognized in either case.
    const QString dxf = write(QStringLiteral("PLAN.DXF"), "0\nEOF\n");
    const QString text = write(QStringLiteral("notes.txt"), "a picture?");
    // The extension is right but the contents are no metafile, so the refusal has to come from
    // reading the file and not from its name.
    const QString damaged = write(QStringLiteral("damaged.emf"), QByteArray(40, 'x'));
    const QString missing = dir.filePath(QStringLiteral("missing.wmf"));

    // A picture of 5000 x 3000 hundredths of a millimetre takes 500 x 300 units. Put at
    // (2950,2090), it moves back to (2870,2000), 100 units from both far edges, and shrinks to a
    // fifth, 100 x 60, which fills the width left and keeps the proportions. Its metafile is then
    // 1000 x 600. Put at (-40,-10), it moves to the origin at full size.
    const struct {
        const char* Name;
        std::optional<QString> File; // nullopt: the dialog is cancelled
        TPoint At;
        int DxfFailure;
        std::optional<std::vector<TPoint>> Frame; // nullopt: no picture
        QSize Size;                               // of the picture's metafile, 1/100 mm
        const char* Message;                      // a part of the message, "" for none
    } cases[] = {
        {"enhanced metafile",
         emf,
         {100, 100},
         0,
         {{{100, 100}, {600, 100}, {600, 400}, {100, 400}}},
         {5000, 3000},
         ""},
        {"Windows metafile",
         wmf,
         {100, 100},
         0,
         {{{100, 100}, {600, 100}, {600, 400}, {100, 400}}},
         {5000, 3000},
         ""},
        {"DXF in capitals",
         dxf,
         {205, 35},
         0,
         {{{205, 35}, {705, 35}, {705, 335}, {205, 335}}},
         {5000, 3000},
         ""},
        {"at the far corner",
         emf,
         {2950, 2090},
         0,
         {{{2870, 2000}, {2970, 2000}, {2970, 2060}, {2870, 2060}}},
         {1000, 600},
         ""},
        {"before the origin",
         emf,
         {-40, -10},
         0,
         {{{0, 0}, {500, 0}, {500, 300}, {0, 300}}},
         {5000, 3000},
         ""},
        {"cancelled", std::nullopt, {100, 100}, 0, std::nullopt, {}, ""},
        {"no picture file", text, {100, 100}, 0, std::nullopt, {}, ".dxf, .emf, .wmf"},
        {"damaged", damaged, {100, 100}, 0, std::nullopt, {}, "damaged.emf"},
        {"missing", missing, {100, 100}, 0, std::nullopt, {}, "missing.wmf"},
        {"DXF the converter refuses", dxf, {100, 100}, 1, std::nullopt, {}, "no entities to draw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Requests, answers and the loader's notes are emptied for each case, because the checks
        // below look at the first request and compare whole lists.
        UI().Clear();
        PictureHost.Dxf.Files.clear();
        PictureHost.Dxf.MouseOn.clear();
        PictureHost.Dxf.Failure = c.DxfFailure;
        UI().AnswerFile(c.File.has_value(), c.File.value_or(QString()));
        const int undo = UndoCount();
        std::unique_ptr<TFigure> tool = Tool(QStringLiteral("TPCImmagineWMF"), {c.At});
        // Casting a null figure gives null again, so the refused cases pass through here without a
        // branch of their own.
        auto* made = dynamic_cast<TPCImmagineWMF*>(Complete(QStringLiteral("TPCImmagineWMF"), *tool));

        // Fatal, because the lines below take the front of the list, which must not be empty.
        ASSERT_EQ(UI().Requests().size() > 0, true);
        EXPECT_EQ(UI().Requests().front().Kind, TUIRequest::TKind::OpenFile);
        EXPECT_EQ(UI().Requests().front().File.Filter,
                  QStringLiteral("Image file (*.dxf;*.emf;*.wmf)|*.DXF;*.EMF;*.WMF"));
        // Titled by the text table, like the command.
        EXPECT_EQ(UI().Requests().front().File.Title, CaptionText(19));
        const QStringList messages = Env.UI.Messages();
        // An empty message text starts with its closing zero character, so the condition is false
        // for the cases that expect no message. The cases with a message have a file, which is why
        // c.File can be read inside.
        if (*c.Message) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages.front().contains(QString::fromLatin1(c.Message)))
                << messages.front().toStdString();
            EXPECT_TRUE(messages.front().contains(*c.File)) << messages.front().toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        // Checked after each outcome: the mouse has to be on again after a cancelled dialog and a
        // refused file as well as after a picture.
        EXPECT_TRUE(Cad().MouseCommands);
        EXPECT_FALSE(P().UndoGroupOpen());
        // True just for PLAN.DXF; the cancelled case stops at the first condition. The other kinds
        // of file must not reach the converter at all.
        const bool isDxf = c.File && c.File->endsWith(QLatin1String(".DXF"));
        EXPECT_EQ(PictureHost.Dxf.Files, isDxf ? QStringList{*c.File} : QStringList());
        EXPECT_EQ(PictureHost.Dxf.MouseOn, isDxf ? std::vector<bool>{false} : std::vector<bool>{})
            << "the mouse is off while the file is read";
        if (!c.Frame) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(UndoCount(), undo);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(Text(PointsOf(*made, 4)), Text(*c.Frame));
        // The metafile's own size follows the frame, so a shrunken picture reports 1000 x 600 and
        // not its original 5000 x 3000.
        EXPECT_EQ(made->Metafile->MMWidth(), c.Size.width());
        EXPECT_EQ(made->Metafile->MMHeight(), c.Size.height());
        // A picture does not take the default figure style, whose pen is blue and 3 wide: it gets
        // a black pen of width 1.
        EXPECT_EQ(made->PenWidth, 1);
        EXPECT_EQ(made->PenColor, clBlack);
        EXPECT_EQ(made->Layer, Layer(slDraw));
        EXPECT_EQ(UndoCount(), undo + 1);
        // A picture is left where it was put, whatever the work-area rules of other figures.
        Cad().KeepFigureInWorkArea(*made, false);
        EXPECT_EQ(Text(PointsOf(*made, 4)), Text(*c.Frame));
    }
}

TEST_F(FreeFiguresTest, AConverterThatBreaksDownLeavesNoGroupOpenAndTheMouseOn) {
    QTemporaryDir dir;
    // The file is not created. The path only has to end in the DXF extension to lead to the
    // loader, which fails as told.
    UI().AnswerFile(true, dir.filePath(QStringLiteral("plan.dxf")));
    PictureHost.Dxf.Failure = 2;
    const int figures = Cad().FigureCount();
    std::unique_ptr<TFigure> tool = Tool(QStringLiteral("TPCImmagineWMF"), {{100, 100}});
    // Unlike EOndaError, which becomes a message to the user, another exception goes through to
    // the caller. The checks that follow show what has been put right on its way out.
    EXPECT_THROW(Complete(QStringLiteral("TPCImmagineWMF"), *tool), std::runtime_error);
    // Shows that the converter was really reached, with the mouse off, so that the mouse being on
    // below means it was switched back.
    EXPECT_EQ(PictureHost.Dxf.MouseOn, std::vector<bool>{false});
    EXPECT_TRUE(Cad().MouseCommands);
    EXPECT_FALSE(P().UndoGroupOpen());
    // The group opened for the insertion leaves no entry, as nothing was put into it.
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(Cad().FigureCount(), figures);
}

// ---- blocks of text ---------------------------------------------------------------------------

TEST_F(FreeFiguresTest, ATextToolAsksForTheLinesAndPlacesThemOnTheGridInsideTheWorkArea) {
    TFontSpec chosen;
    chosen.Name = QStringLiteral("DejaVu Sans");
    // In points, as the form hands it back; the made lines carry the converted text height.
    chosen.Size = 12;
    chosen.Color = 0x0000FF;
    chosen.Charset = 0;
    const QStringList lines{QStringLiteral("Centrale TV"), QStringLiteral("piano terra")};
    // The grid has steps of 5 and a click goes down to it: (103,207) gives (100,205), although 105
    // is nearer to 103. From (2960,2090) the block has to move back to fit, and how far depends on
    // the measured width of the text, so just the grid and the edges are checked there.
    const struct {
        TPoint Click;
        TPoint TopLeft; // (-1, -1): anywhere inside the work area
    } cases[] = {{{103, 207}, {100, 205}}, {{2960, 2090}, {-1, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Text({c.Click}));
        UI().Clear();
        // The answer is prepared before the tool is completed, since completing it opens the form.
        // The function fills in the form as a user would and the result closes it with OK.
        UI().AnswerForm<TEditTextForm>(ModalResultOk, [&](TEditTextForm& form) {
            form.Lines = lines;
            form.Font = chosen;
        });
        const int undo = UndoCount();
        std::unique_ptr<TFigure> tool = Tool(QStringLiteral("TPCMultiLineDraw"), {c.Click});
        auto* made =
            dynamic_cast<TPCMultiLineDraw*>(Complete(QStringLiteral("TPCMultiLineDraw"), *tool, slTextDraw));
        ASSERT_NE(made, nullptr);

        // This is the form as it was opened, before the prepared answer filled it in: its lines
        // are expected empty although the answer sets two.
        const auto& asked = UI().FormRequest<TEditTextForm>();
        EXPECT_TRUE(asked.MultiLine);
        EXPECT_TRUE(asked.CancelAllowed);
        EXPECT_EQ(asked.Font, Env.Settings.FontLabelDispositivi);
        EXPECT_TRUE(asked.Text.isEmpty());
        // The lines are joined before the check, so an editor with no line and one with a single
        // empty line both count as empty.
        EXPECT_TRUE(asked.Lines.join(QString()).isEmpty());

        EXPECT_EQ(made->Lines(), lines);
        EXPECT_EQ(made->Layer, Layer(slTextDraw));
        ASSERT_EQ(made->MemberCount(), 2);
        const auto& first = dynamic_cast<const TJText&>(*made->Member(0));
        const auto& second = dynamic_cast<const TJText&>(*made->Member(1));
        EXPECT_EQ(first.Height, FontSizeToTextHeight(12));
        EXPECT_EQ(first.Color, 0x0000FFu);
        EXPECT_EQ(first.Font.Name, chosen.Name);
        EXPECT_EQ(second.Height, first.Height);
        // The lines are stacked by their measured boxes, with 5 units between the bottom of one
        // and the top of the next.
        EXPECT_EQ(Box(*made->Member(1)).Top, Box(*made->Member(0)).Bottom + 5);
        const TRect box = Box(*made);
        if (c.TopLeft.X >= 0) {
            EXPECT_EQ(box.Left, c.TopLeft.X);
            EXPECT_EQ(box.Top, c.TopLeft.Y);
        }
        // The box found has to be on the grid as well when the block was moved back from an edge,
        // so the move goes in whole steps of 5.
        EXPECT_EQ(box.Left % 5, 0);
        EXPECT_EQ(box.Top % 5, 0);
        EXPECT_GE(box.Left, 0);
        EXPECT_LE(box.Right, 2970);
        EXPECT_LE(box.Bottom, 2100);
        EXPECT_EQ(UndoCount(), undo + 1);
    }
}

TEST_F(FreeFiguresTest, ACancelledOrBlankTextMakesNothingAndNoUndoEntry) {
    // The first case has words but is cancelled; the others are confirmed without anything
    // readable. Spaces and tabs do not count as text, so no invisible figure is left on the sheet.
    const struct {
        const char* Name;
        int Result;
        QStringList Lines;
    } cases[] = {{"cancelled", ModalResultCancel, {QStringLiteral("kept back")}},
                 {"empty", ModalResultOk, {QString()}},
                 {"no line", ModalResultOk, {}},
                 {"blanks", ModalResultOk, {QStringLiteral("   "), QStringLiteral("\t")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        UI().AnswerForm<TEditTextForm>(c.Result, [&](TEditTextForm& form) { form.Lines = c.Lines; });
        std::unique_ptr<TFigure> tool = Tool(QStringLiteral("TPCMultiLineDraw"), {{300, 300}});
        EXPECT_EQ(Complete(QStringLiteral("TPCMultiLineDraw"), *tool, slTextDraw), nullptr);
        // The counts are compared with 0 and not with an earlier value, since the sheet starts
        // empty and no case may add to it.
        EXPECT_EQ(Cad().FigureCount(), 0);
        EXPECT_EQ(UndoCount(), 0);
        EXPECT_FALSE(P().UndoGroupOpen());
    }
}

TEST_F(FreeFiguresTest, EditingATextTakesTheNewLinesAndFontAndUndoGivesTheOldOnesBack) {
    // Added directly and not by its tool, so no undo entry arises: the count is still 0 after the
    // refused edits below.
    auto* text = Cad().AddFigure(std::make_unique<TPCMultiLineDraw>(400, 400, QStringLiteral("Uno"), Font,
                                                                    Layer(slTextDraw), true, &Cad()));
    const std::string before = editkit::SheetDump(*Sheet);

    // Cancelled, or blanked out: nothing changes.
    for (const QStringList& answer :
         {QStringList{QStringLiteral("lost")}, QStringList{QStringLiteral(" ")}}) {
        // The two answers fail for different reasons: "lost" is typed but cancelled, while the
        // single blank is confirmed and refused for being blank.
        UI().AnswerForm<TEditTextForm>(answer.front() == QLatin1String("lost") ? ModalResultCancel
                                                                               : ModalResultOk,
                                       [&](TEditTextForm& form) { form.Lines = answer; });
        EXPECT_FALSE(text->EditContent());
        EXPECT_EQ(editkit::SheetDump(*Sheet), before);
        EXPECT_EQ(UndoCount(), 0);
    }
    // The editor shows the lines in the font they are drawn in.
    const auto& asked = UI().FormRequest<TEditTextForm>();
    EXPECT_TRUE(asked.MultiLine);
    EXPECT_TRUE(asked.CancelAllowed);
    EXPECT_EQ(asked.Lines, QStringList{QStringLiteral("Uno")});
    EXPECT_EQ(asked.Font.Name, Font.Name);
    // The figure was made with the height FontSizeToTextHeight(12), and the editor turns it back
    // into 12 points. If one of the two conversions were left out, the text would change size each
    // time it is edited.
    EXPECT_EQ(asked.Font.Size, 12);
    EXPECT_EQ(asked.Font.Color, 0x0000FF);

    // Copied from the figure's font but with its size in points, because it is put into the form
    // and not into a constructor.
    TFontSpec bigger = Font;
    bigger.Size = 14;
    bigger.Color = 0x00FF00;
    bigger.Name = QStringLiteral("DejaVu Serif");
    P().SetModified(false);
    ExpectUndoRedo([&] {
        UI().AnswerForm<TEditTextForm>(ModalResultOk, [&](TEditTextForm& form) {
            form.Lines = {QStringLiteral("Uno"), QStringLiteral("Due")};
            form.Font = bigger;
        });
        auto* edited = dynamic_cast<TPCMultiLineDraw*>(Cad().FiguresOfLayer(slTextDraw).front());
        ASSERT_TRUE(edited->EditContent());
        EXPECT_EQ(edited->Lines(), (QStringList{QStringLiteral("Uno"), QStringLiteral("Due")}));
        // The font applies to the whole block, so the added line "Due" and the old line "Uno" have
        // to show the same height, colour and name.
        for (const auto& member : edited->Members()) {
            const auto& line = dynamic_cast<const TJText&>(*member);
            EXPECT_EQ(line.Height, FontSizeToTextHeight(14));
            EXPECT_EQ(line.Color, 0x00FF00u);
            EXPECT_EQ(line.Font.Name, bigger.Name);
        }
        EXPECT_TRUE(P().IsModified());
    });
    EXPECT_EQ(Project->UndoList().Top()->Caption, MessageText(98));
}

TEST_F(FreeFiguresTest, TheTextsMenuOffersItsEditorUnlessTheViewForbidsIt) {
    std::vector<TFigure*> figures = OneOfEach();
    auto* text = dynamic_cast<TPCMultiLineDraw*>(figures.back());
    // The text is taken off the list, so the loop covers the five figures that have no menu items.
    figures.pop_back();
    for (TFigure* figure : figures) {
        TPopupMenu menu;
        // The next free command number, passed by reference. A figure that adds items moves it on
        // by their count, so an unchanged number shows that nothing was reserved.
        int32_t next = ctFirstFigureCommand;
        figure->FillPopupMenu(menu, next);
        EXPECT_TRUE(menu.empty()) << figure->ClassName().toStdString();
        EXPECT_EQ(next, ctFirstFigureCommand);
    }

    // A read-only drawing still shows the item but disabled; the calculation view leaves it out.
    const struct {
        const char* Name;
        bool ReadOnly;
        TSheetWorkMode Mode;
        std::optional<bool> Enabled; // nullopt: no item
    } cases[] = {{"editing", false, swmSelection, true},
                 {"read-only", true, swmSelection, false},
                 {"calculation view", false, swmCalculation, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both settings are made in each case, because they stay on the drawing: the read-only
        // state of the second case would otherwise reach into the third.
        Cad().SetReadOnly(c.ReadOnly);
        Cad().SetWorkMode(c.Mode);
        TPopupMenu menu;
        int32_t next = ctFirstFigureCommand;
        text->FillPopupMenu(menu, next);
        if (!c.Enabled) {
            EXPECT_TRUE(menu.empty());
            EXPECT_EQ(next, ctFirstFigureCommand);
            continue;
        }
        ASSERT_EQ(menu.size(), 1u);
        EXPECT_EQ(menu[0].Caption, MenuText(66));
        EXPECT_EQ(menu[0].Shortcut, QStringLiteral("F8"));
        EXPECT_EQ(menu[0].Command, ctFirstFigureCommand);
        EXPECT_EQ(menu[0].Enabled, *c.Enabled);
        // The figure remembers the first number it was given, and PopupCommand measures a chosen
        // command against it.
        EXPECT_EQ(text->PopupBase, ctFirstFigureCommand);
        EXPECT_EQ(next, ctFirstFigureCommand + 1);

        // The item opens the editor; on a read-only drawing nothing is asked.
        UI().Clear();
        // The editor is answered with cancel, so opening it leaves the text as it is and the
        // request alone is counted.
        UI().AnswerForm<TEditTextForm>(ModalResultCancel);
        // This number lies one past the figure's single item, so it belongs to no command of the
        // text and must open nothing.
        text->PopupCommand(text->PopupBase + 1);
        EXPECT_TRUE(UI().Requests().isEmpty());
        text->PopupCommand(text->PopupBase);
        // The command checks the read-only state itself, so a call that does not come through the
        // disabled menu item opens no editor either.
        EXPECT_EQ(UI().Requests().size(), c.ReadOnly ? 0 : 1);
    }
}

// ---- layers, background, selection marks, grips ----------------------------------------------

TEST_F(FreeFiguresTest, AFigureIsHitAndDrawnUnlessItsLayerIsHiddenAndSelectedOnlyOnAPlainLayer) {
    const std::vector<TFigure*> figures = OneOfEach();
    const std::vector<TPoint> hits = HitPoints();
    // The Hit column also stands for being drawn. A layer in the vsFlue state keeps its figures
    // drawn and hit but not selectable; a hidden layer takes away all three.
    const struct {
        uint8_t ViewState;
        bool Hit, Selected;
    } cases[] = {{vsVisible, true, true}, {vsFlue, true, false}, {vsUnVisible, false, false}};
    for (const auto& c : cases)
        for (size_t i = 0; i < figures.size(); ++i) {
            TFigure& figure = *figures[i];
            SCOPED_TRACE(figure.ClassName().toStdString() + " view state " + std::to_string(c.ViewState));
            // The state belongs to the layer, which five of the figures share, so it is set back
            // to visible at the end of each round.
            figure.Layer->ViewState = c.ViewState;
            EXPECT_EQ(figure.HitTest(hits[i].X, hits[i].Y), c.Hit);
            // A square of 10 x 10 units around the point that was hit, so the two ways of finding
            // a figure are held to the same answer.
            EXPECT_EQ(figure.OverlapsRect(TRect{hits[i].X - 5, hits[i].Y - 5, hits[i].X + 5, hits[i].Y + 5}),
                      c.Hit);
            figure.Select();
            EXPECT_EQ(figure.Selected, c.Selected);
            figure.Deselect();
            // A fresh engine and canvas for each figure, so the marks found come from this one
            // drawing call.
            TNotingEngine noting;
            figure.Draw(noting.Engine, c.ViewState == vsFlue);
            EXPECT_EQ(noting.Canvas.Marks.empty(), !c.Hit) << "drawn";
            figure.Layer->ViewState = vsVisible;
        }
    // Away from a figure nothing is hit.
    EXPECT_FALSE(figures[0]->HitTest(601, 250));
    // The text begins at x = 100, so this point lies ten units outside. The picture was tried one
    // unit past its right edge at 600.
    EXPECT_FALSE(figures.back()->HitTest(90, 610));
}

TEST_F(FreeFiguresTest, ABackgroundFigureGoesToTheBackgroundLayerAndIsNeverSelected) {
    const std::vector<TFigure*> figures = OneOfEach();
    Cad().MarkBackgroundFigures(figures);
    for (TFigure* figure : figures) {
        SCOPED_TRACE(figure->ClassName().toStdString());
        EXPECT_TRUE(IsBackground(*figure));
        EXPECT_EQ(figure->Layer, Layer(slSfondo));
        figure->Select();
        EXPECT_FALSE(figure->Selected);
    }
    // The lines of a text are figures with a layer of their own, so moving the block has to move
    // each of them too.
    for (const auto& member : dynamic_cast<TPCMultiLineDraw&>(*figures.back()).Members())
        EXPECT_EQ(member->Layer, Layer(slSfondo));
    // Selecting the whole background layer goes another way than Select on one figure and has to
    // leave the background alone as well.
    Cad().SelectAll(slSfondo);
    EXPECT_TRUE(Cad().SelectedFigures().empty());
}

// The background command: the free figures of the list go to layer 6 as background figures,
// a device symbol among them is left alone; with toBack they open the figure list in their
// order; a read-only drawing changes nothing.
TEST_F(FreeFiguresTest, TheBackgroundCommandMarksTheFreeFiguresAndCanSendThemToTheBack) {
    // The read-only case asks for toBack as well, so both the marking and the move have to be held
    // back there.
    const struct {
        const char* Name;
        bool ToBack, ReadOnly;
    } cases[] = {{"read-only", true, true}, {"in place", false, false}, {"to the back", true, false}};
    // The figures of earlier cases stay on the sheet. Each round shifts its own by 100 units down,
    // and the device by 400 to the right, so they do not fall on the same place.
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TJCad& cad = Cad();
        TDispositivo& device = Place(QStringLiteral("SRC"), 100 + 400 * row, 1200);
        TFigure* line = cad.AddFigure(
            std::make_unique<TPCLine>(100, 100 + 100 * row, 300, 150 + 100 * row, 1, psSolid, 0, rsNone, Layer(slDraw),
                                      true, &cad));
        TFigure* circle = cad.AddFigure(std::make_unique<TPCCircle>(1200, 200 + 100 * row, 50, 1, psSolid, 0,
                                                                    bsClear, 0, Layer(slDraw), true, &cad));
        TFigure& symbol = device.SymbolFigure->Figure();
        TLayer* const symbolLayer = symbol.Layer;
        // Taken before the command, as the places to be kept when nothing is sent to the back.
        const int lineAt = cad.IndexOfFigure(line), circleAt = cad.IndexOfFigure(circle);
        ++row;
        // Read-only covers just the command itself: the next round has to be able to place its
        // device.
        cad.SetReadOnly(c.ReadOnly);
        // The circle stands before the line in this list, although the line was added first. The
        // circle ending at 0 and the line at 1 therefore shows that the order of the list counts,
        // and that the device symbol between them takes no place.
        cad.SetFiguresAsBackground({circle, &symbol, line}, c.ToBack);
        cad.SetReadOnly(false);
        for (TFigure* figure : {line, circle}) {
            EXPECT_EQ(IsBackground(*figure), !c.ReadOnly);
            EXPECT_EQ(figure->Layer, Layer(c.ReadOnly ? slDraw : slSfondo));
        }
        EXPECT_EQ(symbol.Layer, symbolLayer);
        // Marking alone changes the layer but not the stacking order. Sent to the back, the
        // figures go below those of the earlier rounds too, hence the fixed places 0 and 1.
        if (c.ToBack && !c.ReadOnly) {
            EXPECT_EQ(cad.IndexOfFigure(circle), 0);
            EXPECT_EQ(cad.IndexOfFigure(line), 1);
        } else {
            EXPECT_EQ(cad.IndexOfFigure(line), lineAt);
            EXPECT_EQ(cad.IndexOfFigure(circle), circleAt);
        }
    }
}

TEST_F(FreeFiguresTest, SelectionMarksOutlineTheFigure) {
    const std::vector<TFigure*> figures = OneOfEach();
    // Turns a mark into a line of text such as "polygon 1500,100-1800,300 pen ..." with colour,
    // width and style after it. Expected and noted marks both go through it, so they compare as
    // text.
    const auto mark = [](const char* kind, QRect box, TColor colour, int width, TPenStyle style) {
        return QStringLiteral("%1 %2,%3-%4,%5 pen %6 %7 %8")
            .arg(QString::fromLatin1(kind))
            .arg(box.left())
            .arg(box.top())
            .arg(box.right())
            .arg(box.bottom())
            .arg(colour)
            .arg(width)
            .arg(int(style))
            .toStdString();
    };
    // The picture, the ellipse and the text get a dotted black frame around their extent in place
    // of their own outline.
    const auto frame = [&](TFigure& figure) {
        const TRect e = Box(figure);
        return std::vector<std::string>{
            mark("polygon", QRect(QPoint(e.Left, e.Top), QPoint(e.Right, e.Bottom)), clBlack, 1, psDot)};
    };
    // Line, circle and rectangle are drawn twice: solid white in the figure's own width, then
    // dotted in its own colour with width 1. The rectangle's pen of 4 is thus covered by a white
    // stroke of 4 before the dots go on top. In the opposite order the white would hide the dots.
    const std::vector<std::vector<std::string>> expected = {
        frame(*figures[0]),
        {mark("line", QRect(QPoint(700, 100), QPoint(900, 300)), clWhite, 2, psSolid),
         mark("line", QRect(QPoint(700, 100), QPoint(900, 300)), 0x0000FF, 1, psDot)},
        {mark("ellipse", QRect(QPoint(1100, 100), QPoint(1300, 300)), clWhite, 1, psSolid),
         mark("ellipse", QRect(QPoint(1100, 100), QPoint(1300, 300)), 0, 1, psDot)},
        {mark("polygon", QRect(QPoint(1500, 100), QPoint(1800, 300)), clWhite, 4, psSolid),
         mark("polygon", QRect(QPoint(1500, 100), QPoint(1800, 300)), 0x00FF00, 1, psDot)},
        frame(*figures[4]),
        frame(*figures[5])};
    for (size_t i = 0; i < figures.size(); ++i) {
        SCOPED_TRACE(figures[i]->ClassName().toStdString());
        TNotingEngine noting;
        figures[i]->DrawGrips(noting.Engine, false);
        std::vector<std::string> marks;
        for (const auto& m : noting.Canvas.Marks) {
            marks.push_back(
                mark(m.Kind.toLatin1().constData(), m.Box, m.Pen.Color, m.Pen.Width, m.Pen.Style));
            // A filled brush would paint over the inside of a selected figure, so the brush has to
            // be clear for each mark.
            EXPECT_EQ(m.Brush.Style, bsClear) << "outlines only";
        }
        // The whole list is compared, so a missing or additional mark, or a change of order, fails
        // as well.
        EXPECT_EQ(marks, expected[i]);
    }
}

TEST_F(FreeFiguresTest, GripDragsStayInsideTheWorkArea) {
    TJCad& cad = Cad();
    auto* circle = cad.AddFigure(
        std::make_unique<TPCCircle>(100, 100, 30, 1, psSolid, 0, bsClear, 0, Layer(slDraw), true, &cad));
    auto* edge = cad.AddFigure(
        std::make_unique<TPCCircle>(2950, 1000, 10, 1, psSolid, 0, bsClear, 0, Layer(slDraw), true, &cad));
    // The radius is the distance from the centre to the pointer, cut to the nearest edge. From
    // (100,100) to (130,140) it is 50, by 30 and 40; to (100,400) it would be 300 but is cut to
    // 100; to (101,101) it is about 1.4 and becomes 1. From (2950,1000) just 20 are left to the
    // right edge.
    const struct {
        TFigure* Circle;
        TPoint Pointer;
        int32_t Radius;
    } circles[] = {{circle, {130, 140}, 50},
                   {circle, {100, 400}, 100},
                   {circle, {101, 101}, 1},
                   {edge, {2950, 1100}, 20},
                   {edge, {2960, 1000}, 10}};
    for (const auto& c : circles) {
        SCOPED_TRACE(Text({c.Pointer}));
        // The ghost is a copy that follows the pointer. The figure itself takes the new radius at
        // GripDragEnd.
        const std::unique_ptr<TFigure> ghost = c.Circle->MakeGhost();
        // Built by hand at the rightmost point of the circle. It uses the current radius, since
        // the earlier cases have already changed the same circle.
        const TModPoint grip(c.Circle, 0, 0, 0, 5, c.Circle->GetPoint(1).X + c.Circle->Radius,
                             c.Circle->GetPoint(1).Y, 2);
        c.Circle->GripDragFeedback(&cad, grip, ghost.get(), c.Pointer.X, c.Pointer.Y, Qt::NoModifier);
        // The ghost is already cut during the drag, so what the user sees while dragging is what
        // the release gives.
        EXPECT_EQ(ghost->Radius, c.Radius);
        c.Circle->GripDragEnd(&cad, grip, ghost.get(), c.Pointer.X, c.Pointer.Y, Qt::NoModifier);
        EXPECT_EQ(c.Circle->Radius, c.Radius);
    }

    auto* line = cad.AddFigure(
        std::make_unique<TPCLine>(100, 100, 300, 300, 1, psSolid, 0, rsNone, Layer(slDraw), true, &cad));
    const TModPoint end(line, 0, 0, 0, 5, 300, 300, 2);
    std::unique_ptr<TFigure> ghost = line->MakeGhost();
    // Each coordinate is brought in by itself: 3100 becomes 2970 and -50 becomes 0.
    line->GripDragFeedback(&cad, end, ghost.get(), 3100, -50, Qt::NoModifier);
    EXPECT_EQ(ghost->GetPoint(2), (TPoint{2970, 0}));
    line->GripDragEnd(&cad, end, ghost.get(), 3100, -50, Qt::NoModifier);
    // The end that was not dragged keeps its place.
    EXPECT_EQ(Text(PointsOf(*line, 2)), "(100,100) (2970,0)");

    auto* box = cad.AddFigure(std::make_unique<TPCRectangle>(100, 100, 300, 200, 1, psSolid, 0, bsClear, 0,
                                                             Layer(slDraw), true, &cad));
    // The grip sits at the corner opposite to (100,100), so that corner has to stay while this one
    // is stopped at the far corner of the work area.
    const TModPoint corner(box, 0, 0, 0, 5, 300, 200, 5);
    ghost = box->MakeGhost();
    box->GripDragFeedback(&cad, corner, ghost.get(), 3100, 2300, Qt::NoModifier);
    box->GripDragEnd(&cad, corner, ghost.get(), 3100, 2300, Qt::NoModifier);
    EXPECT_EQ(Box(*box), (TRect{100, 100, 2970, 2100}));
}

// ---- records ----------------------------------------------------------------------------------

TEST_F(FreeFiguresTest, ARecordKeepsTheBackgroundFlagAndEveryNewFigureTakesANewUID) {
    const std::vector<TFigure*> figures = OneOfEach();
    // Just the circle becomes a background figure, so the flag goes through the record both set
    // and unset.
    dynamic_cast<TSheetFreeFigure&>(*figures[2]).MakeBackground();
    for (TFigure* figure : figures) {
        SCOPED_TRACE(figure->ClassName().toStdString());
        TMemoryStream record;
        figure->SaveToStream(record);
        // Writing leaves the position at the end of the stream; without going back there would be
        // nothing to read.
        record.SetPosition(0);
        const std::unique_ptr<TFigure> read = TFigure::ReadFigure(record, nullptr, &Cad(), true);
        ASSERT_TRUE(read);
        EXPECT_FALSE(GetUID(*read).isEmpty());
        // Reading a record gives a new UID, so a pasted or loaded figure does not share one with
        // its source. Redoing an insertion is different: there the figure comes back with the UID
        // it had.
        EXPECT_NE(GetUID(*read), GetUID(*figure));
        EXPECT_EQ(Describe(*read, Cad()), Describe(*figure, Cad()));

        const std::unique_ptr<TFigure> copy = figure->Clone();
        ASSERT_TRUE(copy);
        EXPECT_EQ(Describe(*copy, Cad()), Describe(*figure, Cad()));
        EXPECT_NE(GetUID(*copy), GetUID(*figure));
    }
}

TEST_F(FreeFiguresTest, AProjectFileKeepsEveryFreeFigureAsItWas) {
    // Sheet is pointed into this project below, and Cad() then means its drawing. The source
    // therefore has to stay alive until the last comparison.
    auto source = std::make_unique<TProgettoFile>(&Catalogue.Catalogue, nullptr, &PictureHost);
    Sheet = &source->AddSheet(source->AddSheetGroup(source->Groups()));
    // The fixture prepared the layers of its own sheet; this sheet is a new one and needs them
    // shown as well.
    ShowLayers(Cad());
    const std::vector<TFigure*> figures = OneOfEach();
    // The picture and the rectangle go to the background, so the three layers compared below hold
    // 2, 1 and 3 figures.
    Cad().MarkBackgroundFigures({figures[0], figures[3]});
    TMemoryStream file;
    source->WriteRecord(file);
    file.SetPosition(0);

    const std::unique_ptr<TProgettoFile> opened = TProgettoFile::LoadFromStream(
        {.Libraries = &Catalogue.Catalogue, .Host = &PictureHost}, QStringLiteral("qmx"), file);
    ASSERT_TRUE(opened);
    TJCad& read = editkit::CadOf(*opened->GetAllSheets().front());
    QStringList uids;
    for (const int layer : {int(slSfondo), int(slTextDraw), int(slDraw)}) {
        SCOPED_TRACE(layer);
        // The figures of a layer are compared by position, so their order within the layer has to
        // survive the file as well as their contents.
        const std::vector<TFigure*> before = Cad().FiguresOfLayer(layer);
        const std::vector<TFigure*> after = read.FiguresOfLayer(layer);
        // Fatal, since the loop below uses the same index for both lists.
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(Describe(*after[i], read), Describe(*before[i], Cad()));
            uids.append(GetUID(*after[i]));
        }
    }
    // Written again, the free layers are the very bytes read.
    for (const int layer : {int(slSfondo), int(slTextDraw), int(slDraw)})
        EXPECT_EQ(read.StoreLayerBlock(layer), Cad().StoreLayerBlock(layer)) << layer;
    // Read back, each figure has a UID of its own.
    EXPECT_EQ(uids.size(), 6);
    // Six figures were read, 2 + 1 + 3. If the count is still six without duplicates, no two of
    // them share a UID.
    uids.removeDuplicates();
    EXPECT_EQ(uids.size(), 6);
    EXPECT_FALSE(uids.contains(QString()));
}

// A sheet's load gives its background block to the background command, which sends it to the
// back, before a frozen sheet freezes; the stored stacking order then puts every figure where it
// stood. Read again, the frozen sheet's background figures are background figures (the one whose
// record carries no background flag too), the one that stood above the others on top again.
TEST_F(FreeFiguresTest, AFrozenSheetLoadsItsBackgroundInItsStackingOrder) {
    auto source = std::make_unique<TProgettoFile>(&Catalogue.Catalogue, nullptr, &PictureHost);
    Sheet = &source->AddSheet(source->AddSheetGroup(source->Groups()));
    ShowLayers(Cad());
    const std::vector<TFigure*> figures = OneOfEach();
    // Marks the rectangle without moving it, so its place in the stack is decided by the next
    // steps alone.
    Cad().SetFiguresAsBackground({figures[3]}, false);
    // On the background layer without the stored flag, as an older file's background block holds
    // it: the load makes it a background figure.
    figures[1]->Layer = Cad().LayerAt(slSfondo);
    // The last index is the top of the stack, the opposite of where the load first sends
    // background figures. Finding the rectangle there afterwards shows that the stored order was
    // applied.
    Cad().MoveFigureTo(*figures[3], Cad().FigureCount() - 1);
    // Frozen last, because a frozen sheet's drawing is read-only and the background command does
    // nothing on a read-only drawing.
    Sheet->SetFrozen(true, false);
    // Lists the descriptions from the bottom of the stack to the top, so one comparison covers
    // both what the figures are and how they are stacked.
    const auto describe = [](TJCad& cad) {
        std::vector<std::string> order;
        for (int i = 0; i < cad.FigureCount(); ++i)
            order.push_back(Describe(*cad.FigureAt(i), cad));
        return order;
    };
    TMemoryStream file;
    source->WriteRecord(file);
    file.SetPosition(0);
    // Done after the file was written, so the file still holds the line without the flag. The
    // source is brought to the state the load has to reach, and the two drawings can then be
    // compared whole.
    dynamic_cast<TSheetFreeFigure&>(*figures[1]).MakeBackground(); // as the load reads it

    const std::unique_ptr<TProgettoFile> opened = TProgettoFile::LoadFromStream(
        {.Libraries = &Catalogue.Catalogue, .Host = &PictureHost}, QStringLiteral("qmx"), file);
    ASSERT_TRUE(opened);
    TFoglio& sheet = *opened->GetAllSheets().front();
    EXPECT_TRUE(sheet.IsFrozen());
    TJCad& read = editkit::CadOf(sheet);
    EXPECT_TRUE(read.IsReadOnly());
    EXPECT_EQ(describe(read), describe(Cad()));
    // The line and the rectangle. The count is fatal so that the loop below cannot pass over an
    // empty layer.
    ASSERT_EQ(read.FiguresOfLayer(slSfondo).size(), 2u);
    for (TFigure* background : read.FiguresOfLayer(slSfondo))
        EXPECT_TRUE(IsBackground(*background));
    // The topmost figure is the rectangle: it is a background figure and yet stands above the
    // others, as it did when the sheet was stored.
    EXPECT_TRUE(IsBackground(*read.FigureAt(read.FigureCount() - 1)));
}

} // namespace
