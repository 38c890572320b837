// A sheet of the network model with the schematic's own drawing: devices from catalogue items
// with their symbols and port circles, cables of segments and nodes, labels, a test point and
// free figures; the network calculated; the sheet saved and read back into a new sheet with
// a new drawing byte for byte; the page painted; and what the drawing does for its sheet on its
// own (symbols that are not device symbols, damaged bytes, the figure order, layers, fonts,
// background figures, the frozen state).

#include "EditingKit.h"
#include "FoglioKit.h"

#include "Calcolo.h"
#include "CavoEdit.h"
#include "FigureBlocks.h"
#include "Groups.h"
#include "JCad.h"
#include "PCDispositivo.h"
#include "PCSegmento.h"
#include "PCTestPoint.h"
#include "PCText.h"
#include "SheetDrawing.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {


using editkit::EnsureApp;

// A free figure of the sheet that can become a background figure.
class TBackdrop : public TRectangle, public TUIDCarrier, public TSheetFreeFigure {
public:
    template <class... TArgs> explicit TBackdrop(TArgs&&... args) : TRectangle(std::forward<TArgs>(args)...) {
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return QStringLiteral("TBackdrop"); }
    bool IsBackground() const override { return FBackground; }
    void MakeBackground() override {
        FBackground = true;
        ++Marks;
        Layer = Drawing->LayerAt(slSfondo);
    }
    int Marks = 0;

private:
    bool FBackground = false;
};

TLine* AddLine(TPCDrawing& drawing, int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return drawing.AddFigure(std::make_unique<TLine>(x1, y1, x2, y2, 1, psSolid, 0x0000FF, rsNone,
                                                     drawing.LayerAt(layer), true, &drawing));
}

TBackdrop* AddBox(TPCDrawing& drawing, int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  TColor fill = 0x00FF00) {
    return drawing.AddFigure(std::make_unique<TBackdrop>(x1, y1, x2, y2, 1, psSolid, 0, bsSolid, fill,
                                                         drawing.LayerAt(layer), true, &drawing));
}

// A symbol image of a plain block (not a device symbol) with one line.
std::unique_ptr<TMSImmagine> BlockImage(TPCDrawing& drawing) {
    TBlock block(drawing.LayerAt(slBase), &drawing);
    block.BlockName = QStringLiteral("Box");
    block.AddFigure(
        std::make_unique<TLine>(0, 0, 60, 0, 1, psSolid, 0, rsNone, drawing.LayerAt(slBase), true, &drawing));
    auto image = std::make_unique<TMSImmagine>();
    block.SaveToStream(*image);
    image->SetPosition(0);
    return image;
}

// A multi-line drawing text as the sheet's free text tool makes it.
class TDrawingText : public TPCMultiLine {
public:
    using TPCMultiLine::TPCMultiLine;
    QString ClassName() const override { return QStringLiteral("TPCMultiLineDraw"); }
};

using editkit::DeviceSymbol;

QByteArray Save(const TFoglio& sheet) {
    TMemoryStream out;
    sheet.SaveToStream(out);
    return out.Bytes();
}

// The bytes as hexadecimal text, which a failure shows with the place where two records part.
std::string Hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

// Class name and top-left corner of every figure of the drawing, in drawing order. (A label's
// text measures its frame again where it is read, on the grid from its stored corner: its
// right edge may differ from the one measured where the label was first centred.)
std::string FigureOrder(const TSheetDrawing& drawing) {
    QStringList order;
    for (int i = 0; i < drawing.FigureCount(); ++i) {
        TFigure& figure = *drawing.FigureAt(i);
        const TRect box = ExtentOf(figure);
        order.append(QStringLiteral("%1 %2,%3").arg(figure.ClassName()).arg(box.Left).arg(box.Top));
    }
    return order.join(QLatin1Char('\n')).toStdString();
}

TJCad& CadOf(const TFoglio& sheet) {
    return dynamic_cast<TJCad&>(*sheet.SheetDrawing());
}

// The layers a project shows on its current sheet.
void ShowLayers(TJCad& cad) {
    cad.SetTextDrawLayerVisible(true);
    cad.SetDrawLayerVisible(true);
    cad.SetBackgroundLayerVisible(true);
    cad.SetTextLayerVisible(true);
    cad.SetNodeLayerVisible(true);
    cad.SetTestPointLayerVisible(true);
}

// The whole page at full scale with a margin of 80 pixels.
QImage PaintPage(TJCad& cad) {
    cad.SetScale(100);
    int32_t width = cad.WorkWidth();
    int32_t height = cad.WorkHeight();
    cad.DrawingToPixels(width);
    cad.DrawingToPixels(height);
    cad.SetClientSize(QSize(width + 80, height + 80));
    cad.HorizontalBar().SetPosition(0);
    cad.VerticalBar().SetPosition(0);
    cad.PaintEnabled = true;
    cad.Refresh();
    // A sheet's drawing that is not shown paints only when it is looked at.
    cad.PaintIfNeeded();
    return cad.Bitmap().copy();
}

// The pixels of the colour ($00BBGGRR) in the image.
int PixelsOf(const QImage& image, TColor colour) {
    const QRgb wanted = qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) ++count;
    return count;
}

constexpr TColor SourceFill = 0x00C0FF;
constexpr TColor TapFill = 0xFFC000;
constexpr TColor BackdropFill = 0xE0F0E0;

class SheetDrawingTest : public ::testing::Test {
protected:
    SheetDrawingTest() {
        EnsureApp();
        // Fonts this machine has, so that loading replaces none of them.
        for (TFontSpec* font :
             {&Environment.Settings.FontLabelDispositivi, &Environment.Settings.FontLabelCable,
              &Environment.Settings.FontTestPoint, &Environment.Settings.FontTestPointDimmed,
              &Environment.Settings.FontDeviceNumber})
            font->Name = QStringLiteral("DejaVu Sans");
        FigureClasses().Add(MakeFigureClass<TBackdrop>(QStringLiteral("TBackdrop")));
        TJCad renderer(nullptr, nullptr, nullptr, nullptr);
        const struct {
            const char* Code;
            int32_t Width, Height;
            TColor Fill;
        } symbols[] = {{"SRC", 100, 50, SourceFill}, {"TAP", 80, 60, TapFill}, {"END", 30, 30, 0x808080}};
        for (const auto& s : symbols)
            Project.DeviceItem(QString::fromLatin1(s.Code)).Symbol =
                DeviceSymbol(renderer, s.Width, s.Height, s.Fill);
    }

    std::unique_ptr<TFoglio> NewSheet() {
        return std::make_unique<TFoglio>(Project, nullptr, nullptr, &Factory);
    }
    std::unique_ptr<TFoglio> Load(const QByteArray& bytes) {
        TMemoryStream in(bytes);
        return TFoglio::LoadFromStream(Project, &Factory, in, nullptr, nullptr);
    }

    // A valid cable of the item from port a to port b through nodes at the bends, as the cable
    // tool leaves it; the first segment drawn from b's side when reversed.
    TCavo& Join(TFoglio& sheet, TPuntoContatto& a, TPuntoContatto& b, const QString& code, double length,
                const std::vector<TPoint>& bends, bool reverseFirst = false) {
        TJCad& cad = CadOf(sheet);
        std::unique_ptr<TCavo> made = Project.CableItem(code).CreateCable(&sheet.Cables());
        made->LibraryId = sheetkit::LibraryGuid;
        made->Length = length;
        TCavo& cable = sheet.Cables().Add(std::move(made));
        std::vector<TFigure*> junctions{&a.Figure->Figure()};
        for (const TPoint& bend : bends) {
            TPCNodo* node =
                cad.AddFigure(std::make_unique<TPCNodo>(bend.X, bend.Y, cad.LayerAt(slNodi), &cad));
            node->SetCable(&cable);
            junctions.push_back(node);
        }
        junctions.push_back(&b.Figure->Figure());
        cable.Path.push_back(junctions.front());
        for (size_t i = 0; i + 1 < junctions.size(); ++i) {
            const bool reversed = reverseFirst && i == 0;
            TFigure* from = reversed ? junctions[i + 1] : junctions[i];
            TFigure* to = reversed ? junctions[i] : junctions[i + 1];
            const TPoint p = from->GetPoint(1);
            const TPoint q = to->GetPoint(1);
            TPCSegmento* segment = cad.AddFigure(TPCSegmento::CreateOnBaseLayer(p.X, p.Y, cad, q.Y, q.X));
            segment->PenColor = TColor(cable.PenColor);
            segment->PenWidth = cable.PenWidth;
            segment->PenStyle = cable.PenStyle;
            segment->JoinStartTo(from);
            segment->JoinEndTo(to);
            segment->SetCable(&cable);
            cable.Path.push_back(segment);
            cable.Path.push_back(junctions[i + 1]);
        }
        a.Figure->SetCable(&cable);
        b.Figure->SetCable(&cable);
        cable.SetValid();
        return cable;
    }

    // A source feeding a tap through 10 m of RG6 with two bends (with its length label), the
    // tap's through output closed by a terminator over 20 m of RG11 drawn from the terminator's
    // side, a test point on the tap's outlet, a free text, a free line and a background box, and
    // a figure order that is not the order of making.
    void BuildNetwork(TFoglio& sheet) {
        Source = &sheetkit::Place(Project, sheet, QStringLiteral("SRC"), 100, 300);
        auto& source = static_cast<TSorgenteSegnale&>(*Source);
        source.SourceChannels->Add(MakeChannel({600, 80}));
        source.SourceChannels->Add(MakeChannel({1500, 75}));
        Tap = &sheetkit::Place(Project, sheet, QStringLiteral("TAP"), 500, 300);
        End = &sheetkit::Place(Project, sheet, QStringLiteral("END"), 900, 310, false);
        Feed = &Join(sheet, Source->Points->Item(0), Tap->Points->Item(0), QStringLiteral("RG6"), 10,
                     {{300, 325}, {300, 330}});
        CavoEdit::CreateLengthLabel(*Feed, sheetkit::LabelFont(), slText, *sheet.Drawing());
        Through =
            &Join(sheet, Tap->Points->Item(1), End->Points->Item(0), QStringLiteral("RG11"), 20, {}, true);
        TParamTestPoint params;
        params.Name = QStringLiteral("TP1");
        params.Left = 600;
        params.Top = 450;
        params.Font = sheetkit::LabelFont();
        params.Font.Size = FontSizeToTextHeight(8);
        TTestPoint::Create(Tap->Points->Item(2), params);

        TJCad& cad = CadOf(sheet);
        ShowLayers(cad);
        AddBox(cad, slTextDraw, 100, 100, 400, 150);
        AddLine(cad, slDraw, 50, 50, 900, 60);
        AddBox(cad, slSfondo, 0, 0, 1000, 800, BackdropFill)->MakeBackground();
        // The background to the back, the free text behind the symbols, a label in between.
        cad.ExchangeFigures(0, cad.FigureCount() - 1);
        cad.ExchangeFigures(1, cad.FigureCount() - 3);
        cad.ExchangeFigures(2, cad.IndexOfFigure(&Tap->DeviceLabel->TextFigure->Figure()));
    }

    sheetkit::TSheetEnvironment Environment;
    sheetkit::TSheetProject Project;
    TSheetCadFactory Factory;
    TDispositivo* Source = nullptr;
    TDispositivo* Tap = nullptr;
    TDispositivo* End = nullptr;
    TCavo* Feed = nullptr;
    TCavo* Through = nullptr;
};

// ---- the sheet with its drawing ---------------------------------------------------------------

TEST_F(SheetDrawingTest, FactoryMakesAHiddenDrawingOfTheSheetWithItsPageSetUp) {
    TStatusPanel y, x;
    const auto sheet = std::make_unique<TFoglio>(Project, &y, &x, &Factory);
    TJCad& cad = CadOf(*sheet);
    EXPECT_EQ(cad.Sheet(), sheet.get());
    EXPECT_EQ(sheet->Drawing(), static_cast<TSchematicDrawing*>(&cad));
    EXPECT_FALSE(cad.IsShown());
    EXPECT_EQ(cad.VerticalZero(), vzTop);
    EXPECT_FALSE(cad.Grids());
    EXPECT_FALSE(cad.RulerVisible());
    // A4 landscape less margins of 150.
    EXPECT_EQ(cad.WorkWidth(), 2970 - 300);
    EXPECT_EQ(cad.WorkHeight(), 2100 - 300);
    cad.ShowPositionStatus(120, 45);
    EXPECT_EQ(x.Text(), QStringLiteral(" x: 120"));
    EXPECT_EQ(y.Text(), QStringLiteral(" y: 45"));
    sheet->Paper = 99;
    EXPECT_FALSE(sheet->ApplyPageSetup());
    EXPECT_EQ(cad.WorkWidth(), 2970 - 300);
    // Hidden, it keeps no picture; shown, its picture is painted and kept.
    EXPECT_TRUE(cad.PaintDeferred());
    EXPECT_FALSE(cad.PictureCurrent());
    cad.SetShown(true);
    EXPECT_FALSE(cad.PaintDeferred());
    EXPECT_TRUE(cad.PictureCurrent());
    cad.SetShown(false);
    EXPECT_FALSE(cad.PictureCurrent());
}

TEST_F(SheetDrawingTest, SheetIsSavedAndReadBackIntoANewDrawingByteForByteAndCalculated) {
    const auto drawn = NewSheet();
    BuildNetwork(*drawn);
    const std::string order = FigureOrder(*drawn->SheetDrawing());
    const QByteArray record = Save(*drawn);

    const auto sheet = Load(record);
    ASSERT_NE(sheet->SheetDrawing(), drawn->SheetDrawing());
    EXPECT_EQ(Hex(Save(*sheet)), Hex(record));
    EXPECT_EQ(FigureOrder(*sheet->SheetDrawing()), order);

    // Real schematic figures, linked both ways.
    TJCad& cad = CadOf(*sheet);
    ASSERT_EQ(sheet->Devices().Count(), 3);
    for (const auto& device : sheet->Devices()) {
        auto* symbol = dynamic_cast<TPCDispositivo*>(device->SymbolFigure);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->Device(), device.get());
        EXPECT_EQ(symbol->Layer, cad.LayerAt(slBase));
        for (const auto& port : *device->Points) {
            ASSERT_NE(dynamic_cast<TPCPuntoContatto*>(port->Figure), nullptr);
            EXPECT_EQ(port->Figure->Port(), port.get());
        }
    }
    const TCavo& feed = sheet->Cables().Item(0);
    ASSERT_EQ(feed.Path.size(), 7u);
    EXPECT_NE(dynamic_cast<TPCNodo*>(feed.Path[2]), nullptr);
    auto* first = dynamic_cast<TPCSegmento*>(feed.Path[1]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->StartFigure(), feed.Path[0]);
    EXPECT_EQ(first->Cable(), &feed);
    auto* reversed = dynamic_cast<TPCSegmento*>(sheet->Cables().Item(1).Path[1]);
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->StartFigure(), sheet->Cables().Item(1).Path[2]);
    ASSERT_EQ(sheet->GetTestPoints().size(), 1u);
    EXPECT_NE(dynamic_cast<TPCTestPoint*>(&sheet->GetTestPoints()[0]->Figure->Figure()), nullptr);
    // The background box read back is a background figure again.
    const std::vector<TFigure*> background = cad.FiguresOfLayer(slSfondo);
    ASSERT_EQ(background.size(), 1u);
    auto* backdrop = dynamic_cast<TBackdrop*>(background[0]);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->IsBackground());
    EXPECT_EQ(backdrop->Marks, 1);

    Project.Sheets = {sheet.get()};
    TCalcoloDistribuzione driver(Project);
    driver.SetInteractive(false);
    ASSERT_TRUE(driver.Calculate());
    const TDispositivo& tap = sheet->Devices().Item(1);
    EXPECT_NEAR(tap.Points->Item(0).Channels->Item(0).Level, 79, 1e-9);
    EXPECT_NEAR(tap.Points->Item(2).Channels->Item(0).Level, 64, 1e-9);
    EXPECT_NEAR(sheet->Devices().Item(2).Points->Item(0).Channels->Item(0).Level, 77, 1e-9);
    sheet->SetWorkMode(swmCalculation);
    EXPECT_EQ(cad.GetWorkMode(), swmCalculation);
    EXPECT_EQ(Hex(Save(*sheet)), Hex(record));

    // The page: background, symbols and the cables' segments are painted.
    ShowLayers(cad);
    const QImage page = PaintPage(cad);
    ASSERT_FALSE(page.isNull());
    const QString path = QDir::temp().filePath(QStringLiteral("onda_sheetdrawing.png"));
    EXPECT_TRUE(page.save(path));
    EXPECT_GT(PixelsOf(page, BackdropFill), 1000);
    EXPECT_GT(PixelsOf(page, SourceFill), 500);
    EXPECT_GT(PixelsOf(page, TapFill), 500);
    EXPECT_GT(PixelsOf(page, TColor(feed.PenColor)), 50);
}

TEST_F(SheetDrawingTest, FrozenSheetMakesItsDrawingReadOnly) {
    const auto drawn = NewSheet();
    BuildNetwork(*drawn);
    drawn->SetFrozen(true, false);
    // The frozen sheet keeps no test point: its record is read back as it was written.
    const QByteArray written = Save(*drawn);
    const auto sheet = Load(written);
    TJCad& cad = CadOf(*sheet);
    EXPECT_TRUE(sheet->IsFrozen());
    EXPECT_TRUE(cad.IsReadOnly());
    sheet->SetWorkMode(swmDevice);
    EXPECT_EQ(sheet->GetWorkMode(), swmSelection);
    EXPECT_EQ(cad.GetWorkMode(), swmSelection);
    EXPECT_FALSE(sheet->ApplyPageSetup());
    const QByteArray read = Save(*sheet);
    EXPECT_EQ(Hex(Save(*Load(read))), Hex(read));
    EXPECT_EQ(read.size(), written.size());
}

// ---- the drawing on its own ------------------------------------------------------------------

TEST_F(SheetDrawingTest, PlaceSymbolPlacesOnlyDeviceSymbolsAndRefusesDamage) {
    const auto sheet = NewSheet();
    TJCad& cad = CadOf(*sheet);
    TMSImmagine& image = *Project.DeviceItem(QStringLiteral("TAP")).Symbol;
    TDeviceSymbol* symbol = cad.PlaceSymbol(image, 205, 310);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(ExtentOf(symbol->Figure()), (TRect{205, 310, 285, 370}));
    EXPECT_EQ(symbol->Device(), nullptr);
    EXPECT_EQ(cad.IndexOfFigure(&symbol->Figure()), 0);
    EXPECT_FALSE(GetUID(symbol->Figure()).isEmpty());
    EXPECT_EQ(image.Position(), 0);
    // The catalogue's image serves again, for a symbol of its own.
    TDeviceSymbol* again = cad.PlaceSymbol(image, 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(GetUID(again->Figure()), GetUID(symbol->Figure()));

    struct TCase {
        const char* Name;
        std::unique_ptr<TMSImmagine> Image;
        bool Raises;
    };
    std::vector<TCase> cases;
    cases.push_back({"empty", std::make_unique<TMSImmagine>(), false});
    cases.push_back({"a block that is no device symbol", BlockImage(cad), false});
    auto cut = image.Clone();
    cut->Bytes().chop(cut->Bytes().size() / 2);
    cases.push_back({"cut short", std::move(cut), true});
    for (auto& c : cases) {
        const int count = cad.FigureCount();
        if (c.Raises)
            EXPECT_THROW(cad.PlaceSymbol(*c.Image, 10, 10), EStreamError) << c.Name;
        else
            EXPECT_EQ(cad.PlaceSymbol(*c.Image, 10, 10), nullptr) << c.Name;
        EXPECT_EQ(cad.FigureCount(), count) << c.Name;
    }
}

TEST_F(SheetDrawingTest, LayerBlocksCarryTheFiguresOfOneLayer) {
    const auto sheet = NewSheet();
    TJCad& cad = CadOf(*sheet);
    EXPECT_TRUE(cad.StoreLayerBlock(slDraw).isEmpty());
    EXPECT_TRUE(cad.LoadLayerBlock(slDraw, {}).empty());
    TLine* line = AddLine(cad, slDraw, 10, 20, 300, 40);
    AddBox(cad, slTextDraw, 0, 0, 50, 50);
    TBackdrop* box = AddBox(cad, slDraw, 100, 100, 200, 150);
    const QByteArray block = cad.StoreLayerBlock(slDraw);
    ASSERT_FALSE(block.isEmpty());

    const std::vector<TFigure*> read = cad.LoadLayerBlock(slDraw, block);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(ExtentOf(*read[0]), ExtentOf(*line));
    EXPECT_EQ(ExtentOf(*read[1]), ExtentOf(*box));
    EXPECT_EQ(cad.IndexOfFigure(read[0]), 3);
    EXPECT_EQ(read[1]->Layer, cad.LayerAt(slDraw));
    EXPECT_FALSE(GetUID(*read[1]).isEmpty());
    EXPECT_NE(GetUID(*read[1]), GetUID(*box));
    EXPECT_TRUE(cad.SelectedFigures().empty());

    const int count = cad.FigureCount();
    for (qsizetype keep : {qsizetype(1), block.size() / 2, block.size() - 1}) {
        EXPECT_THROW(cad.LoadLayerBlock(slDraw, block.left(keep)), EStreamError) << keep;
        EXPECT_EQ(cad.FigureCount(), count) << keep;
    }
}

TEST_F(SheetDrawingTest, FigureOrderSelectionAndLayers) {
    const auto sheet = NewSheet();
    TJCad& cad = CadOf(*sheet);
    TLine* a = AddLine(cad, slDraw, 0, 0, 10, 10);
    TLine* b = AddLine(cad, slDraw, 20, 20, 30, 30);
    TBackdrop* c = AddBox(cad, slTextDraw, 0, 0, 5, 5);
    cad.ExchangeFigures(0, 2);
    EXPECT_EQ(cad.FigureAt(0), c);
    EXPECT_EQ(cad.FigureAt(2), a);
    cad.ExchangeFigures(-1, 1);
    cad.ExchangeFigures(1, 3);
    EXPECT_EQ(cad.FigureAt(1), b);
    EXPECT_EQ(cad.FigureAt(3), nullptr);
    EXPECT_EQ(cad.FiguresOfLayer(slDraw), (std::vector<TFigure*>{b, a}));

    cad.SetDrawLayerVisible(true);
    cad.SetTextDrawLayerVisible(true);
    cad.SelectFigures({a, c});
    EXPECT_EQ(cad.SelectedFigures(), (std::vector<TFigure*>{c, a}));
    cad.OrderSelection(1);
    EXPECT_EQ(cad.FigureAt(0), b);
    cad.SetLayerShown(slDraw, false);
    EXPECT_TRUE(cad.SelectedFigures().empty());
    EXPECT_EQ(cad.LayerAt(slDraw)->ViewState, vsUnVisible);
    cad.SetLayerShown(slDraw, true);
    EXPECT_EQ(cad.LayerAt(slDraw)->ViewState, vsVisible);
    cad.SetLayerShown(SheetLayerCount, true);
    cad.SetShown(true);
    EXPECT_TRUE(cad.IsShown());

    sheet->SetShowProgressiveIDs(true);
    EXPECT_EQ(cad.LayerAt(slProgressiveID)->ViewState, vsVisible);
}

TEST_F(SheetDrawingTest, MissingFontsOfDrawingTextsTakeTheSubstitute) {
    const auto sheet = NewSheet();
    TJCad& cad = CadOf(*sheet);
    QStringList installed = cad.InstalledFontNames();
    ASSERT_TRUE(installed.contains(QStringLiteral("DejaVu Sans"), Qt::CaseInsensitive));
    TFontSpec font = sheetkit::LabelFont();
    font.Name = QStringLiteral("dejavu sans");
    auto* kept = cad.AddFigure(std::make_unique<TDrawingText>(10, 10, QStringLiteral("kept"), font,
                                                              cad.LayerAt(slTextDraw), true, &cad));
    font.Name = QStringLiteral("No Such Face");
    auto* missing = cad.AddFigure(std::make_unique<TDrawingText>(10, 100, QStringLiteral("missing"), font,
                                                                 cad.LayerAt(slTextDraw), true, &cad));
    // A test point's text block is no drawing text.
    auto* block = cad.AddFigure(std::make_unique<TPCMultiLine>(10, 200, QStringLiteral("block"), font,
                                                               cad.LayerAt(slTextDraw), true, &cad));

    EXPECT_FALSE(cad.ReplaceMissingDrawingTextFonts(installed, QStringLiteral("Arial")));
    EXPECT_EQ(kept->GetFontName(), QStringLiteral("dejavu sans"));
    EXPECT_EQ(missing->GetFontName(), QStringLiteral("Arial"));
    EXPECT_EQ(block->GetFontName(), QStringLiteral("No Such Face"));
    EXPECT_TRUE(
        cad.ReplaceMissingDrawingTextFonts(installed << QStringLiteral("Arial"), QStringLiteral("Arial")));
}

} // namespace

TEST_F(SheetDrawingTest, TheProjectSelectsAndHighlightsThroughTheDrawing) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    auto* view = dynamic_cast<TProjectDrawingView*>(sheet->SheetDrawing());
    ASSERT_NE(view, nullptr);
    TFigure& tap = Tap->SymbolFigure->Figure();
    TFigure& source = Source->SymbolFigure->Figure();
    auto& tapSymbol = dynamic_cast<TPCDispositivo&>(tap);

    view->SelectHighlighted(tap);
    EXPECT_TRUE(tap.Selected);
    EXPECT_TRUE(tapSymbol.Highlight);
    // Another selection takes the highlight away, and so does clearing the selection.
    view->SelectFigure(source);
    EXPECT_TRUE(source.Selected);
    EXPECT_FALSE(tap.Selected);
    EXPECT_FALSE(tapSymbol.Highlight);
    view->SelectHighlighted(tap);
    sheet->SheetDrawing()->DeselectAllLayers();
    EXPECT_FALSE(tapSymbol.Highlight);
    // A figure that is no device symbol is selected plainly.
    view->SelectHighlighted(*Feed->Path[1]);
    EXPECT_TRUE(Feed->Path[1]->Selected);
}
