// The drawing on other devices: printed on one page and in tiles (to a PDF file, and to pages
// of pixels where what lands where is seen), recorded as metafiles of the work area and of the
// selection, written as a Windows metafile of the work size, rendered into bitmaps.

#include "BmpImage.h"
#include "DrawingFixture.h"
#include "Metafile.h"
#include "OndaError.h"
#include "PdfPrintJob.h"
#include "PictureFigures.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A print job on pages of pixels, 10 a millimetre (254 an inch).
class TImagePrintJob : public TPrintJob {
public:
    TImagePrintJob(int width, int height) : FSize(width, height) {}
    TCanvas& Canvas() override { return *FPages.back(); }
    int PixelsPerInchX() const override { return 254; }
    int PixelsPerInchY() const override { return 254; }
    QPoint PrintableOrigin() const override { return QPoint(0, 0); }
    TColor Pixel(int page, int x, int y) const { return FPages.at(size_t(page))->Pixel(x, y); }

protected:
    void DoBegin() override {
        FPages.push_back(std::make_unique<TImageCanvas>(FSize.width(), FSize.height()));
    }
    void DoNewPage() override { DoBegin(); }
    void DoEnd() override {
        for (const auto& page : FPages)
            page->Flush();
    }

private:
    QSize FSize;
    std::vector<std::unique_ptr<TImageCanvas>> FPages;
};

int PdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return int(
        QString::fromLatin1(file.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

constexpr TColor Blue = 0xFF0000, Red = 0x0000FF;

class DrawingOutput : public TDrawingTest {
protected:
    void SetUp() override {
        TDrawingTest::SetUp();
        // An A4 landscape work area.
        Drawing->SetWorkWidth(2970);
        Drawing->SetWorkHeight(2100);
    }
    // A filled rectangle.
    TRectangle* Filled(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor colour, int layer = 0) {
        auto* r = Drawing->AddFigure(std::make_unique<TRectangle>(
            x1, y1, x2, y2, 1, psClear, 0, bsSolid, colour, Drawing->LayerAt(layer), true, Drawing.get()));
        return r;
    }
    QTemporaryDir Dir;
};

// Tiles of 210 x 297 mm over 297 x 210 mm: the columns advance by 190 mm (20 mm overlap), two
// pages; tiles of the work size make one page; tiles of 20 mm or less are refused.
TEST_F(DrawingOutput, TilesCoverTheWorkAreaPageByPage) {
    struct TCase {
        int32_t Width, Height;
        int Pages;
    };
    for (const TCase& c : {TCase{210, 297, 2}, TCase{297, 210, 1}, TCase{100, 100, 12}, TCase{30, 297, 30}}) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        const QString path = Dir.filePath(QStringLiteral("tiles%1x%2.pdf").arg(c.Width).arg(c.Height));
        TPdfPrintJob job(path, QSizeF(c.Width, c.Height), 72);
        Drawing->PrintByTiling(job, "Tiles", c.Width, c.Height);
        EXPECT_EQ(job.PageCount(), c.Pages);
        EXPECT_EQ(PdfPages(path), c.Pages);
        EXPECT_EQ(job.Title(), "Tiles");
    }
    for (const auto& [w, h] : {std::pair{20, 297}, std::pair{210, 0}, std::pair{-5, -5}}) {
        const QString path = Dir.filePath("refused.pdf");
        TPdfPrintJob job(path, QSizeF(210, 297), 72);
        EXPECT_THROW(Drawing->PrintByTiling(job, "Tiles", w, h), EOndaError);
        EXPECT_FALSE(job.Printing());
        EXPECT_FALSE(QFile::exists(path));
    }
}

// The second tile starts 190 mm to the right: a figure at 1950 (195 mm) lands 5 mm into it,
// and on the first page at 195 mm; both tiles show the work area's top edge at their top.
TEST_F(DrawingOutput, EachTileShowsItsPartOfTheWorkArea) {
    Filled(1950, 2100, 2000, 2000, Blue); // the top edge, as the screen shows it
    TImagePrintJob job(2100, 2970);
    Drawing->PrintByTiling(job, "Tiles", 210, 297);
    ASSERT_EQ(job.PageCount(), 2);
    EXPECT_EQ(job.Pixel(0, 1970, 50), Blue);
    EXPECT_EQ(job.Pixel(1, 70, 50), Blue);
    EXPECT_EQ(job.Pixel(1, 70, 150), clWhite);
    EXPECT_EQ(job.Pixel(1, 1970, 50), clWhite);
}

// One page at the job's resolution: figures of hidden layers are left out, greyed ones greyed,
// and a transparent picture lets what lies below it through.
TEST_F(DrawingOutput, ThePagePrintsTheVisibleFiguresAndTransparentPictures) {
    Drawing->NewLayer("Hidden");
    Drawing->NewLayer("Greyed");
    Filled(0, 2100, 1000, 1100, Blue);
    Filled(1500, 2100, 1600, 2000, Red, 1);
    Filled(2000, 2100, 2100, 2000, Red, 2);
    Drawing->HideLayer(1);
    Drawing->FlueLayer(2);
    // A picture 180 x 180 pixels (254 x 254 units): white, a red square in the middle.
    QImage pixels(180, 180, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    for (int y = 60; y < 120; ++y)
        for (int x = 60; x < 120; ++x)
            pixels.setPixel(x, y, qRgb(255, 0, 0));
    auto* picture = Drawing->AddFigure(
        std::make_unique<TBMPObject>(200, 1800, pixels, "p.bmp", Drawing->LayerAt(0), true, Drawing.get()));
    picture->SetTransparent(true);
    TImagePrintJob job(2970, 2100);
    Drawing->PrintDrawing(job, "Sheet");
    EXPECT_EQ(job.PageCount(), 1);
    EXPECT_EQ(job.Pixel(0, 500, 500), Blue);
    EXPECT_EQ(job.Pixel(0, 1550, 50), clWhite);  // hidden
    EXPECT_EQ(job.Pixel(0, 2050, 50), clGreyed); // greyed
    EXPECT_EQ(job.Pixel(0, 327, 427), Red);      // the picture's middle
    EXPECT_EQ(job.Pixel(0, 220, 320), Blue);     // its white corner shows what is below
}

// SaveAsBitmap: 4 pixels a millimetre, filled with the background first; the selection's
// picture is cut to its extent at 4 pixels a millimetre.
TEST_F(DrawingOutput, BitmapAndSelectionPictureSizes) {
    Drawing->SetBackGround(0x00FFFF);
    Filled(0, 2100, 500, 1850, Blue);
    const QString path = Dir.filePath("work.bmp");
    Drawing->SaveAsBitmap(path);
    const QImage saved = Bmp::LoadFile(path);
    EXPECT_EQ(saved.size(), QSize(1188, 840));
    EXPECT_EQ(QColorToColor(saved.pixelColor(1000, 800)), 0x00FFFFu);
    EXPECT_EQ(QColorToColor(saved.pixelColor(100, 50)), Blue);

    Drawing->SelectAll(0);
    const std::unique_ptr<TMetafile> selection = Drawing->GetSelectionMetafile();
    EXPECT_EQ(selection->Width(), 200);
    EXPECT_EQ(selection->Height(), 100);
    Drawing->DeSelectAll(0);
    EXPECT_EQ(Drawing->GetSelectionMetafile()->Width(), 0);

    const QImage figure = Drawing->RenderFigureToBitmap(0);
    EXPECT_EQ(figure.size(), QSize(203, 843)); // to the figure's far corner, 3 pixels more
    EXPECT_TRUE(Drawing->RenderFigureToBitmap(5).isNull());

    Drawing->SetWorkWidth(200000);
    Drawing->SetWorkHeight(200000);
    EXPECT_THROW(Drawing->SaveAsBitmap(Dir.filePath("huge.bmp")), EOndaError);
    EXPECT_FALSE(QFile::exists(Dir.filePath("huge.bmp")));
}

// The work area's metafiles: enhanced at the metafile scale, and a Windows metafile of the
// work size that reads back and draws the figures where they are.
TEST_F(DrawingOutput, WorkAreaMetafiles) {
    Filled(0, 2100, 1485, 1050, Blue); // the top-left quarter
    const std::unique_ptr<TMetafile> big = Drawing->BuildDrawingMetafile();
    EXPECT_EQ(big->MMWidth(), 2970000);
    EXPECT_EQ(big->MMHeight(), 2100000);
    const std::unique_ptr<TMetafile> scaled = Drawing->GetDrawingMetafileAtScale(2.0);
    EXPECT_EQ(scaled->MMWidth(), 59400);
    EXPECT_DOUBLE_EQ(Drawing->MetafileScale, 100.0);

    const QString path = Dir.filePath("work.wmf");
    Drawing->ExportAsWmf(path);
    TMetafile back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.MMWidth(), 29700);
    EXPECT_EQ(back.MMHeight(), 21000);
    for (const TMetafile* picture : {&back, big.get()}) {
        TImageCanvas image(297, 210);
        picture->Draw(image, 0, 0, 297, 210);
        image.Flush();
        EXPECT_EQ(image.Pixel(70, 50), Blue);
        EXPECT_EQ(image.Pixel(220, 150), clWhite);
    }
    Drawing->SetWorkWidth(40000);
    EXPECT_THROW(Drawing->ExportAsWmf(Dir.filePath("wide.wmf")), EOndaError);
    EXPECT_FALSE(QFile::exists(Dir.filePath("wide.wmf")));
}

// A rectangle that fails to draw while told to (a picture that fails halfway).
class TFailingRectangle : public TRectangle {
public:
    using TRectangle::TRectangle;
    void Draw(TPCDrawEngine& engine, bool greyed) override {
        if (Fail) throw EOndaError(QStringLiteral("The figure cannot be drawn."));
        TRectangle::Draw(engine, greyed);
    }
    bool Fail = false;
};

// A metafile in an output look of its own shows the layers as the look says and the others as
// the drawing does; the drawing's layers and scale stay, and its next pictures are in its own
// look again, also after a picture that failed halfway.
TEST_F(DrawingOutput, AnOutputLookShowsItsLayersAndLeavesTheDrawingsOwn) {
    const int hidden = Drawing->NewLayer("Hidden");
    const int shown = Drawing->NewLayer("Shown");
    const int kept = Drawing->NewLayer("Kept");
    Filled(0, 2100, 1000, 1100, Red, hidden);
    Filled(1500, 2100, 2500, 1100, Red, shown);
    Filled(0, 1000, 1000, 0, Blue, kept);
    auto* failing = Drawing->AddFigure(std::make_unique<TFailingRectangle>(
        1500, 1000, 2500, 0, 1, psClear, 0, bsSolid, Blue, Drawing->LayerAt(0), true, Drawing.get()));
    Drawing->HideLayer(hidden);
    TOutputLook look;
    look.Layers = {{Drawing->LayerAt(hidden), uint8_t(vsVisible)},
                   {Drawing->LayerAt(shown), uint8_t(vsUnVisible)}};
    // What a picture shows at the four quarters: top left, top right, bottom left, bottom right.
    const auto quarters = [](const TMetafile& picture) {
        TImageCanvas image(297, 210);
        picture.Draw(image, 0, 0, 297, 210);
        image.Flush();
        return std::vector<TColor>{image.Pixel(50, 50), image.Pixel(200, 50), image.Pixel(50, 160),
                                   image.Pixel(200, 160)};
    };
    const std::vector<TColor> own{clWhite, Red, Blue, Blue};
    const std::vector<TColor> looked{Red, clWhite, Blue, Blue};
    EXPECT_EQ(quarters(*Drawing->GetDrawingMetafileAtScale(1.0)), own);
    EXPECT_EQ(quarters(*Drawing->GetDrawingMetafileAtScale(1.0, look)), looked);
    EXPECT_EQ(quarters(*Drawing->GetDrawingMetafileAtScale(1.0)), own);

    static_cast<TFailingRectangle*>(failing)->Fail = true;
    EXPECT_THROW(Drawing->GetDrawingMetafileAtScale(1.0, look), EOndaError);
    static_cast<TFailingRectangle*>(failing)->Fail = false;
    EXPECT_EQ(Drawing->LayerAt(hidden)->ViewState, vsUnVisible);
    EXPECT_EQ(Drawing->LayerAt(shown)->ViewState, vsVisible);
    EXPECT_EQ(Drawing->Engine()->LayerState(Drawing->LayerAt(hidden)), vsUnVisible);
    EXPECT_EQ(Drawing->Engine()->LayerState(Drawing->LayerAt(shown)), vsVisible);
    EXPECT_DOUBLE_EQ(Drawing->MetafileScale, 100.0);
    EXPECT_EQ(quarters(*Drawing->GetDrawingMetafileAtScale(1.0)), own);
}

// Drawing on any canvas: at a scale and an offset, or the work area stretched into a box.
TEST_F(DrawingOutput, DrawingOnACanvas) {
    Filled(0, 2100, 100, 2000, Blue); // 10 mm in the top-left corner
    TImageCanvas canvas(300, 300);
    Drawing->DrawToDC(canvas, 50, 60, 50); // 2 pixels a millimetre
    canvas.Flush();
    EXPECT_EQ(canvas.Pixel(60, 70), Blue);
    EXPECT_EQ(canvas.Pixel(45, 70), clWhite);
    EXPECT_EQ(canvas.Pixel(75, 70), clWhite);
    TImageCanvas stretched(297, 210);
    Drawing->StretchToDC(stretched, 0, 0, 297, 210);
    stretched.Flush();
    EXPECT_EQ(stretched.Pixel(5, 5), Blue);
    EXPECT_EQ(stretched.Pixel(15, 15), clWhite);
}

} // namespace
