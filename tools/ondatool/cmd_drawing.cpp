// ondatool render-figures: one page with a figure of every kind, drawn through the drawing
// engine into a PNG, with no window: lines with each line end, a polyline of straight,
// curved and arc segments, ellipses, circles, the three arc styles, hatched rectangles, a
// group, a block, texts at three angles, the two picture figures, one XOR rubber band, a
// function plot and dimension lines of the three kinds with each end type. ondatool
// render-rich-text: one rich-text figure holding the RTF of a file. ondatool rtf-rewrite: the
// RTF of a file read and written again, as a figure or a report saves it.

#include "Commands.h"
#include "ToolFiles.h"

#include "DimLines.h"
#include "DrawEngine.h"
#include "Ellipses.h"
#include "FileAccess.h"
#include "Groups.h"
#include "Lines.h"
#include "MathGraph.h"
#include "MetafileCanvas.h"
#include "OndaError.h"
#include "PictureFigures.h"
#include "Polylines.h"
#include "Rectangles.h"
#include "RichEdit.h"
#include "RichTextFigures.h"
#include "Rtf.h"
#include "TextFigure.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTextDocument>
#include <numbers>

namespace {

// Draws figure objects onto a page in memory and saves it as a PNG, or passes RTF through a text
// document and back. TPage stands in for a drawing: it owns the figures, their layer, their grips
// and the engine they draw through. Both rendering commands fill a TPage, point its engine at a
// second white canvas, paint the figures in the order they were added and save that second canvas.
// The RTF rewrite uses no page. Each handler returns 0 on success, 1 on failure and 2 for a wrong
// number of arguments.
constexpr int PageWidth = 1200;
constexpr int PageHeight = 1400;
// Used by captions, the sample texts and the dimension labels; the rich-text figures take their
// fonts from their RTF instead.
const QString FiguresFontName = QStringLiteral("DejaVu Sans");

// The page as a drawing: one layer, world units are pixels, y grows downward.
class TPage : public TDrawingHost {
public:
    // The engine gets a canvas before any figure exists, because BuildPage already draws texts
    // while it is still adding figures.
    TPage() : FCanvas(PageWidth, PageHeight, clWhite) {
        FEngine.SetCanvas(&FCanvas);
        FLayer = std::make_unique<TLayer>(QStringLiteral("Base Layer"), nullptr);
        FLayer->Engine = &FEngine;
        RegisterStandardFigureClasses();
    }
    // Members are destroyed in reverse order of declaration, so Figures, declared first, would go
    // last, after the grips, layer and engine. Clearing it here lets a figure's destructor still
    // reach the layer or call FreeModPoint on a live host.
    ~TPage() override { Figures.clear(); }

    TLayer* Layer() { return FLayer.get(); }
    // Takes ownership and returns a plain pointer of the figure's own type, so callers can go on
    // setting fields. The pointer stays good while the page holds the figure: growth of the vector
    // moves only the smart pointers. The figure must not be null, since Paint dereferences each
    // entry.
    template <class T> T* Add(std::unique_ptr<T> figure) {
        T* raw = figure.get();
        Figures.push_back(std::move(figure));
        return raw;
    }
    // Later figures cover earlier ones. The output goes to whichever canvas the engine holds at
    // that moment.
    void Paint() {
        for (const auto& figure : Figures)
            figure->Draw(FEngine, false);
    }
    const QImage& Image() const { return FCanvas.Image(); }

    TPCDrawEngine* Engine() override { return &FEngine; }
    TInspectorLink* Inspector() override { return nullptr; }
    int LayerCount() const override { return 1; }
    // Index 0 is the one valid index; any other gives null, just as IndexOfLayer gives -1 for a
    // layer that is not this page's.
    TLayer* LayerAt(int index) const override { return index == 0 ? FLayer.get() : nullptr; }
    int IndexOfLayer(const TLayer* layer) const override { return layer == FLayer.get() ? 0 : -1; }
    int32_t VerticalZero() const override { return 1; }
    int32_t HorizontalZero() const override { return 0; }
    TFigureDefaults Defaults() const override { return {}; }
    // The page owns the grip and the figure gets a plain pointer, good until it is handed back
    // through FreeModPoint or the page ends.
    TModPoint* AddModPoint(TFigure* figure, uint8_t kind, uint8_t style, TColor colour, int32_t size,
                           int32_t x, int32_t y, int32_t index) override {
        FGrips.push_back(std::make_unique<TModPoint>(figure, kind, style, colour, size, x, y, index));
        return FGrips.back().get();
    }
    // Looks the grip up by address, so a pointer that is not in the list, null included, removes
    // nothing.
    void FreeModPoint(TModPoint* grip) override {
        std::erase_if(FGrips, [grip](const auto& g) { return g.get() == grip; });
    }
    void BoundLinePoint(TFigure*, int32_t, TPoint) override {}
    void FirePropertyChanged(TFigure*, const QString&, const TPropertyValue&) override {}
    const std::vector<std::unique_ptr<TProperty>>* FindBlockPropertyTemplates(const QString&) override {
        return nullptr;
    }
    std::unique_ptr<TFigure> ExtractFigure(TFigure*) override { return nullptr; }
    // The host's way into the same list that Add fills; a figure appended here is painted after
    // those already present.
    void AppendFigure(std::unique_ptr<TFigure> figure) override { Figures.push_back(std::move(figure)); }

    std::vector<std::unique_ptr<TFigure>> Figures;

private:
    // Receives what is drawn while the page is being built; the commands switch the engine to
    // another canvas before the real painting.
    TImageCanvas FCanvas;
    TPCDrawEngine FEngine;
    std::unique_ptr<TLayer> FLayer;
    std::vector<std::unique_ptr<TModPoint>> FGrips;
};

// A caption is a figure like the others: it is painted in its turn and counted in the total that
// render-figures prints.
void Caption(TPage& page, int32_t x, int32_t y, const QString& text) {
    page.Add(std::make_unique<TText>(x, y, 14, 1.0, text, FiguresFontName, 0, page.Layer(), true, &page));
}

void BuildPage(TPage& page) {
    TLayer* layer = page.Layer();
    // Colours hold red in the lowest byte and blue in the highest of the three, the reverse of the
    // usual web order. The fill 0x80FFFF used below is therefore blue 0x80, green 0xFF, red 0xFF:
    // a light yellow.
    constexpr TColor black = 0x000000, red = 0x0000FF, blue = 0xFF0000, green = 0x008000, grey = 0x808080;

    // Lines with each line end.
    Caption(page, 20, 10, QStringLiteral("Lines: the seven line ends"));
    // Walks the line ends as consecutive integers, so a style inserted between rsNone and
    // rsBothLight appears here by itself. If rsNone is 0, seven styles fill the rows from y 50 to
    // y 230.
    for (int32_t style = rsNone; style <= rsBothLight; ++style) {
        const int32_t y = 50 + style * 30;
        page.Add(std::make_unique<TLine>(40, y, 300, y, 1, psSolid, black, style, layer, true, &page));
    }
    page.Add(std::make_unique<TLine>(330, 50, 330, 230, 2, psDash, red, rsBothSolid, layer, true, &page));
    page.Add(std::make_unique<TLine>(360, 230, 440, 60, 1, psDot, blue, rsRightSolid, layer, true, &page));

    // A polyline of straight, curved and arc segments.
    Caption(page, 480, 10, QStringLiteral("Polyline: line, curve, arc, line"));
    const TPoint points[] = {{490, 220}, {560, 60}, {640, 200}, {760, 200}, {820, 100}};
    auto polyline = std::make_unique<TPolyline>(points, 2, psSolid, blue, bsClear, 0, rsRightSolid, false,
                                                layer, true, &page);
    // Five points make four segments, counted from 1. Numbers 2 and 3 are changed here, while 1
    // and 4 stay straight, which gives the order named in the caption.
    polyline->SetSegmentType(2, sCurve);
    polyline->SetSegmentType(3, sArc);
    page.Add(std::move(polyline));

    // Ellipses and circles.
    Caption(page, 860, 10, QStringLiteral("Ellipses and circles"));
    page.Add(std::make_unique<TEllipse>(930, 90, 60, 30, 0, 1, psSolid, black, bsSolid, 0x80FFFF, layer, true,
                                        &page));
    // Seen from the first point, the other two lie at (40, 40) and (-15, 15). These directions are
    // at right angles, so the ellipse leans at 45 degrees.
    page.Add(TEllipse::CreateByPoints({1080, 90}, {1120, 130}, {1065, 105}, 2, psSolid, red, bsFDiagonal, red,
                                      layer, true, &page));
    page.Add(
        std::make_unique<TCircle>(930, 190, 35, 1, psSolid, green, bsSolid, 0xC0FFC0, layer, true, &page));
    page.Add(std::make_unique<TCircle>(1080, 190, 35, 2, psDashDot, black, bsClear, 0, layer, true, &page));

    // The three arc styles.
    Caption(page, 20, 270, QStringLiteral("Arcs: open, pie, chord"));
    const double pi = std::numbers::pi;
    const int32_t arcStyles[] = {asOpen, asPie, asChord};
    // These angles are in radians: pi/6 is 30 degrees and 4*pi/3 is 240. RotateBy, used further
    // down, takes tenths of a degree instead. The arcs stand at x 90, 220 and 350.
    for (int i = 0; i < 3; ++i)
        page.Add(std::make_unique<TArc>(90 + i * 130, 370, 50, pi / 6, 4 * pi / 3, 2, psSolid, blue, bsSolid,
                                        0xFFE0C0, arcStyles[i], layer, true, &page));

    // Rectangles with hatches.
    Caption(page, 460, 270, QStringLiteral("Rectangles: solid, clear and the six hatches"));
    // Relies on the brush styles being consecutive integers. If bsSolid is 0, the eight boxes
    // start at x 470 to 1100 and the last ends at 1170, inside the page width of 1200; a ninth
    // would run off the page.
    for (int32_t brush = bsSolid; brush <= bsDiagCross; ++brush) {
        const int32_t x = 470 + brush * 90;
        page.Add(std::make_unique<TRectangle>(x, 310, x + 70, 400, 1, psSolid, black, brush,
                                              brush == bsSolid ? grey : red, layer, true, &page));
    }

    // A group and a block.
    Caption(page, 20, 470, QStringLiteral("Group (turned 30 degrees)"));
    // The members pass into the group's ownership and only the group is added to the page, so the
    // page paints and counts it as one figure.
    auto group = std::make_unique<TFigureGrp>(layer, &page);
    group->AddFigure(std::make_unique<TRectangle>(50, 525, 210, 615, 2, psSolid, green, bsCross, green, layer,
                                                  true, &page));
    group->AddFigure(
        std::make_unique<TCircle>(130, 570, 30, 2, psSolid, red, bsSolid, 0x80FFFF, layer, true, &page));
    group->AddFigure(
        std::make_unique<TLine>(50, 525, 210, 615, 2, psSolid, blue, rsNone, layer, true, &page));
    // Done after all members are in, so that they turn together. The angle is in tenths of a
    // degree, and (130, 570) is the middle of the rectangle from (50, 525) to (210, 615), so the
    // group turns in place.
    group->RotateBy(-300, {130, 570});
    page.Add(std::move(group));

    Caption(page, 300, 470, QStringLiteral("Block \"Amp\""));
    auto block = std::make_unique<TBlock>(layer, &page);
    block->BlockName = QStringLiteral("Amp");
    // The two lines added below meet this triangle at y 570: one ends at its left side, x 320, the
    // other starts at its tip, x 440.
    const TPoint triangle[] = {{320, 520}, {440, 570}, {320, 620}};
    block->AddFigure(std::make_unique<TPolyline>(triangle, 2, psSolid, black, bsSolid, 0xA0A0FF, rsNone, true,
                                                 layer, true, &page));
    block->AddFigure(
        std::make_unique<TLine>(280, 570, 320, 570, 2, psSolid, black, rsNone, layer, true, &page));
    block->AddFigure(
        std::make_unique<TLine>(440, 570, 480, 570, 2, psSolid, black, rsRightSolid, layer, true, &page));
    block->MakeDefaultName();
    page.Add(std::move(block));

    // Texts at 0, 45 and 90 degrees.
    Caption(page, 560, 470, QStringLiteral("Texts at escapement 0, 450 and 900"));
    const int32_t angles[] = {0, 450, 900};
    for (int i = 0; i < 3; ++i) {
        auto text = std::make_unique<TText>(600 + i * 170, 700, 28, 1.0, QStringLiteral("Ondaschema"),
                                            FiguresFontName, 0, layer, true, &page);
        text->Color = i == 0 ? black : (i == 1 ? red : blue);
        // The smart pointer is empty after the move, so the returned pointer is what the measuring
        // and turning work with.
        TText* raw = page.Add(std::move(text));
        raw->Draw(*page.Engine(), false); // measure the frame first, then turn it
        // The text turns about its own first point, which therefore stays where it was. Reading
        // that point after the drawing gives its measured position.
        raw->RotateBy(angles[i], {raw->GetPoint(1).X, raw->GetPoint(1).Y});
    }
}

// The two picture figures: a bitmap (flipped left to right) and a turned metafile picture.
void AddPictures(TPage& page) {
    TLayer* layer = page.Layer();
    Caption(page, 1000, 470, QStringLiteral("Pictures"));
    QImage pixels(100, 60, QImage::Format_RGB32);
    pixels.fill(QColor(255, 220, 120));
    // QImage colours are given red first, unlike the TColor values elsewhere on this page: this is
    // a blue, not a brown.
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 30; ++y)
            pixels.setPixel(x, y, qRgb(40, 90, 200)); // the top-left quarter, until flipped
    auto* bitmap = page.Add(
        std::make_unique<TBMPObject>(1010, 520, pixels, QStringLiteral("tiles.bmp"), layer, true, &page));
    // Afterwards the blue quarter stands at the top right, pixel columns 50 to 99 instead of 0 to
    // 49, which makes the flip visible in the PNG.
    bitmap->DoFlipHorizontal();

    auto metafile = std::make_unique<TWMFObject>(layer, &page, true);
    metafile->InitDefaults();
    {
        // The inner block ends the recording canvas before the metafile is placed, turned and
        // handed over, so nothing is still recording into a picture in use.
        TMetafileCanvas canvas(*metafile->Metafile, 120, 80);
        canvas.SetBrush(TCanvasBrush{0xC0FFC0, bsSolid});
        canvas.SetPen(TCanvasPen{0x008000, 3, psSolid, pmCopy});
        // A margin of 4 on each side keeps the pen, 3 wide, inside the 120 by 80 picture.
        canvas.Ellipse(4, 4, 116, 76);
        canvas.SetPen(TCanvasPen{0x0000FF, 2, psSolid, pmCopy});
        canvas.Line(20, 40, 100, 40);
        canvas.Line(60, 10, 60, 70);
    }
    const TPoint corners[4] = {{1030, 700}, {1150, 700}, {1150, 780}, {1030, 780}};
    // Figure points are numbered from 1 and the array from 0, so k = 4 takes corners[3]. The
    // corners span 120 by 80, the metafile's own size, and both point sets start out equal before
    // the turn.
    for (int k = 1; k <= 4; ++k) {
        metafile->SetPoint(k, corners[k - 1]);
        metafile->SetRefPoint(k, corners[k - 1]);
    }
    // 15 degrees about (1090, 740), the middle of the corners set above.
    metafile->RotateBy(-150, TPoint{1090, 740});
    page.Add(std::move(metafile));
}

// A function plot and dimension lines: horizontal, vertical and aligned, each end type once.
void AddPlotAndDimensions(TPage& page) {
    TLayer* layer = page.Layer();
    Caption(page, 20, 860, QStringLiteral("Function plot: Sin(x)*2+X/4, numbered axes"));
    // The fields are set after the plot has joined the page; that is early enough, because nothing
    // paints it until Paint runs.
    auto* plot = page.Add(std::make_unique<TMathGraph>(20, 890, 420, 1140, 2, psSolid, 0x0000FF, bsSolid,
                                                       0xF8F8F8, layer, true, &page));
    plot->Source = QStringLiteral("Sin(x)*2+X/4");
    plot->UnitSize = 40;
    plot->AxisColor = 0x808080;

    Caption(page, 460, 860, QStringLiteral("Dimensions: no ends, arrows, dots, ticks; label on the line"));
    // Applies the settings all dimensions share and returns the figure, now owned by the page, as
    // a TDimLine. Callers use that pointer for the one field in which their dimension differs, so
    // those fields must belong to the base class.
    auto dimension = [&](std::unique_ptr<TDimLine> d, TPoint p1, TPoint p2, TPoint p3, uint8_t endType) {
        d->SetPoint(1, p1);
        d->SetPoint(2, p2);
        d->SetPoint(3, p3);
        d->EndType = endType;
        d->LabelFont = FiguresFontName;
        d->LabelHeight = 14;
        d->LPrefix = QStringLiteral("L ");
        d->PenColor = 0x800000;
        return page.Add(std::move(d));
    };
    dimension(std::make_unique<THDimLine>(layer, &page, true), {480, 960}, {680, 960}, {580, 910},
              TDimLine::etClearEnd);
    // The first two points differ in height, 960 and 990. A horizontal dimension over them spans
    // only the distance across, 860 - 700 = 160.
    dimension(std::make_unique<THDimLine>(layer, &page, true), {700, 960}, {860, 990}, {780, 920},
              TDimLine::etRowEnd)
        ->TextLocation = TDimLine::tlOnLine;
    auto* leader = dimension(std::make_unique<THDimLine>(layer, &page, true), {1000, 960}, {1060, 960},
                             {1030, 920}, TDimLine::etRowEnd);
    leader->Labeling = 2; // on a leader to the right
    dimension(std::make_unique<TVDimLine>(layer, &page, true), {520, 1000}, {520, 1130}, {480, 1065},
              TDimLine::etDotEnd);
    // An aligned dimension follows the slanted line between its points: 280 across and 110 in
    // height, about 301 long.
    dimension(std::make_unique<TADimLine>(layer, &page, true), {620, 1130}, {900, 1020}, {740, 1030},
              TDimLine::etNickEnd);
    auto* level = dimension(std::make_unique<TADimLine>(layer, &page, true), {960, 1130}, {1150, 1040},
                            {1040, 1060}, TDimLine::etRowEnd);
    // Set on this aligned dimension alone; the one before it keeps the default, so both cases are
    // on the page.
    level->AlwaysHorizontal = true;
}

// A rich-text frame (with its outline) and the placeholder of an embedded object.
void AddRichContent(TPage& page) {
    TLayer* layer = page.Layer();
    Caption(page, 20, 1180, QStringLiteral("Rich text (bold, colour, centred, bullets, numbered from 5)"));
    auto* text = page.Add(std::make_unique<TRichText>(20, 1210, 560, 1390, 1, psSolid, 0, bsClear, clWhite,
                                                      layer, true, &page));
    text->Editor->SetRtf("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl ;\\red200\\green0\\blue0;}"
                         "\\pard\\qc{\\f0\\fs28\\b Ondaschema }{\\f0\\fs28\\cf1 rich text}\\par"
                         "\\pard{\\*\\pn\\pnlvlblt}{\\f0\\fs20 a bullet}\\par"
                         "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart5}{\\f0\\fs20\\i item five}\\par"
                         "{\\f0\\fs20 item six \\u8364?}}");
    Caption(page, 620, 1180, QStringLiteral("Embedded object"));
    auto* object = page.Add(std::make_unique<TOLEObject>(620, 1210, 900, 1390, 1, psSolid, 0, bsClear,
                                                         clWhite, layer, true, &page));
    object->ObjectData = QByteArray("object bytes");
}

// The rubber band of a rectangle being drawn with the mouse: a tool figure in XOR.
void DrawRubberBand(TPage& page) {
    // The tool starts as a point at (60, 680) and is dragged to (480, 820). It never joins the
    // page's figures: it is drawn once, straight through the engine, and freed on return. XOR
    // depends on what is already there, so this must follow the painting beneath it.
    auto tool = TRectangle::RubberForPoint(60, 680);
    tool->ToolMove(1, 480, 820);
    tool->PenWidth = 2;
    tool->Draw(*page.Engine(), false);
}

int RenderFigures(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: ondatool render-figures OUT.png\n";
        return 2;
    }
    // Drawing text needs the GUI application's fonts. The cast also gives null when there is no
    // application object at all, so both cases end in a message instead of a failure inside Qt.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << "ondatool: render-figures draws text and needs the GUI application object (QGuiApplication)\n";
        return 1;
    }
    TPage page;
    // The order of these four calls is also the painting order.
    BuildPage(page);
    AddPictures(page);
    AddPlotAndDimensions(page);
    AddRichContent(page);
    // Texts were drawn once while the page was built, to measure them: start on a clean page.
    TImageCanvas clean(PageWidth, PageHeight, clWhite);
    // From here on the figures, the filled bar, the rubber band and the join marks all land on
    // this canvas, and its image is the one saved.
    page.Engine()->SetCanvas(&clean);
    page.Paint();
    TCanvas& canvas = page.Engine()->Canvas();
    // The bar covers y 700 to 800, while the band runs from y 680 to 820. Its upright sides
    // therefore cross both the bar and the page around it, showing the inversion on two
    // backgrounds.
    canvas.SetBrush(TCanvasBrush{0x404040, bsSolid});
    canvas.SetPen(TCanvasPen{0x404040, 1, psSolid, pmCopy});
    canvas.FillRect(40, 700, 520, 800); // something for the rubber band to invert
    DrawRubberBand(page);
    // Drawn in a pass of their own after everything else, so that no figure covers the marks of
    // another.
    for (const auto& figure : page.Figures)
        figure->DrawJoinMarks(*page.Engine());

    if (!WritePngFile(QStringLiteral("render-figures"), args[0], clean.Image(), err)) return 1;
    // Captions count as figures, a group or block counts once whatever it holds, and the rubber
    // band is not included.
    out << "wrote " << args[0] << " (" << PageWidth << "x" << PageHeight << ", " << page.Figures.size()
        << " figures)\n";
    return 0;
}

// One rich-text figure over the whole page holding the RTF of a file, drawn as a drawing shows it.
int RenderRichText(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2) {
        err << "usage: ondatool render-rich-text FILE.rtf OUT.png\n";
        return 2;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << "ondatool: render-rich-text draws text and needs the GUI application object "
               "(QGuiApplication)\n";
        return 1;
    }
    TPage page;
    // The frame keeps 20 pixels from every edge of the page: x 20 to 1180, y 20 to 1380.
    auto* text = page.Add(std::make_unique<TRichText>(20, 20, PageWidth - 20, PageHeight - 20, 1, psSolid, 0,
                                                      bsClear, clWhite, page.Layer(), true, &page));
    try {
        // The size limit is passed to the read itself. An EOndaError from reading or parsing ends
        // the command here, before the PNG is touched.
        text->Editor->SetRtf(ReadWholeFile(args[0], RtfLimits::MaxBytes));
    } catch (const EOndaError& error) {
        err << "ondatool render-rich-text: " << error.Message() << "\n";
        return 1;
    }
    TImageCanvas clean(PageWidth, PageHeight, clWhite);
    page.Engine()->SetCanvas(&clean);
    page.Paint();
    if (!WritePngFile(QStringLiteral("render-rich-text"), args[1], clean.Image(), err)) return 1;
    out << "wrote " << args[1] << " (" << PageWidth << "x" << PageHeight << ")\n";
    return 0;
}

// The RTF of a file read into a document and written again.
int RewriteRtf(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2) {
        err << "usage: ondatool rtf-rewrite FILE.rtf OUT.rtf\n";
        return 2;
    }
    try {
        QTextDocument document;
        ReadRtf(ReadWholeFile(args[0], RtfLimits::MaxBytes), document);
        const QByteArray written = WriteRtf(document);
        // The output is written last, once the whole text has been read and converted. Input that
        // cannot be read or parsed thus leaves an existing output file as it was.
        WriteWholeFile(args[1], written);
        out << "wrote " << args[1] << " (" << written.size() << " bytes)\n";
    } catch (const EOndaError& error) {
        err << "ondatool rtf-rewrite: " << error.Message() << "\n";
        return 1;
    }
    return 0;
}

// Nothing refers to the registrars by name; constructing them at program start is what adds the
// commands. The Gui need matches the application object that the two rendering handlers check for.
const TCommandRegistrar RewriteRtfReg("rtf-rewrite", "FILE.rtf OUT.rtf",
                                      "reads the RTF of a file and writes it again", &RewriteRtf,
                                      TCommandNeeds::Gui);

const TCommandRegistrar
    RenderRichTextReg("render-rich-text", "FILE.rtf OUT.png",
                      "draws a rich-text figure holding the RTF of a file into a PNG image", &RenderRichText,
                      TCommandNeeds::Gui);

const TCommandRegistrar RenderFiguresReg("render-figures", "OUT.png",
                                         "draws a page with one figure of every kind into a PNG image",
                                         &RenderFigures, TCommandNeeds::Gui);

} // namespace
