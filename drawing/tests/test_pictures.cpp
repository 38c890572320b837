// The picture figures: frames placed from the pictures' natural sizes by the drawing's zero
// corner, hit only after drawing, flips and the mirror rules of bitmaps, the clip modes,
// clones that copy the picture from memory, the picture tool, the inspector's flips and the
// records.

#include "BmpImage.h"
#include "FigureTestHost.h"
#include "MetafileCanvas.h"
#include "OndaError.h"
#include "PictureFigures.h"
#include "Rectangles.h"
#include "UIServices.h"
#include "WmfCanvas.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<TPoint> PictureCorners(const TFigure& f) {
    return {f.GetPoint(1), f.GetPoint(2), f.GetPoint(3), f.GetPoint(4)};
}

// A picture of w x h pixels: red, with a blue top-left pixel so that flips show.
QImage Marked(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(0, 0, qRgb(0, 0, 255));
    return image;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Picture files in a temporary folder: a 180 x 90 pixel bitmap, and an enhanced and a Windows
// metafile of 50 x 30 mm.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        Bmp = Dir.filePath("picture.bmp");
        WriteFile(Bmp, Bmp::Encode(Marked(180, 90)));
        Emf = Dir.filePath("picture.emf");
        TMetafile emf;
        {
            TMetafileCanvas canvas(emf, 100, 60);
            canvas.SetBrush(TCanvasBrush{0x00FF00, bsSolid});
            canvas.Rectangle(0, 0, 100, 60);
        }
        emf.SetMMWidth(5000);
        emf.SetMMHeight(3000);
        emf.SaveToFile(Emf);
        Wmf = Dir.filePath("picture.wmf");
        TWmfCanvas wmf(500, 300, 254);
        wmf.Line(0, 0, 500, 300);
        WriteFile(Wmf, wmf.Finish());
        SetUIServices(&UI);
    }
    void TearDown() override { SetUIServices(nullptr); }

public:
    QTemporaryDir Dir;
    QString Bmp, Emf, Wmf;
    TScriptedUIServices UI;
};

TEST_F(PictureFiles, FramesTakeTheNaturalSizeByTheZeroCorner) {
    struct TCase {
        const char* Name;
        bool Bitmap;
        QString PictureFiles::*File;
        int32_t VZero, HZero;
        std::vector<TPoint> Expected;
    };
    const TCase cases[] = {
        {"bitmap", true, &PictureFiles::Bmp, 0, 0, {{1000, 1000}, {1254, 1000}, {1254, 873}, {1000, 873}}},
        {"bitmap top",
         true,
         &PictureFiles::Bmp,
         1,
         0,
         {{1000, 1000}, {1254, 1000}, {1254, 1127}, {1000, 1127}}},
        {"metafile", false, &PictureFiles::Emf, 0, 0, {{1000, 1000}, {1500, 1000}, {1500, 700}, {1000, 700}}},
        {"metafile top",
         false,
         &PictureFiles::Emf,
         1,
         0,
         {{1000, 1000}, {1500, 1000}, {1500, 1300}, {1000, 1300}}},
        {"metafile right",
         false,
         &PictureFiles::Emf,
         0,
         1,
         {{1000, 1000}, {500, 1000}, {500, 700}, {1000, 700}}},
        {"windows metafile",
         false,
         &PictureFiles::Wmf,
         0,
         0,
         {{1000, 1000}, {1500, 1000}, {1500, 700}, {1000, 700}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestDrawing drawing;
        drawing.VZero = c.VZero;
        drawing.HZero = c.HZero;
        std::unique_ptr<TFigure> picture;
        if (c.Bitmap)
            picture =
                std::make_unique<TBMPObject>(1000, 1000, this->*c.File, drawing.LayerAt(0), true, &drawing);
        else
            picture =
                std::make_unique<TWMFObject>(1000, &drawing, true, drawing.LayerAt(0), this->*c.File, 1000);
        EXPECT_EQ(PictureCorners(*picture), c.Expected);
        EXPECT_EQ(picture->PenWidth, 1);
    }
    TTestDrawing drawing;
    EXPECT_THROW(TBMPObject(0, 0, Dir.filePath("missing.bmp"), drawing.LayerAt(0), true, &drawing),
                 EOndaError);
    EXPECT_THROW(TWMFObject(0, &drawing, true, drawing.LayerAt(0), Bmp, 0), EOndaError); // no metafile
}

// Drawn into the test drawing (world units are pixels), the pictures fill their frames and are
// hit there, but not before their first drawing.
TEST_F(PictureFiles, PicturesDrawInTheirFramesAndAreHitOnlyOnceDrawn) {
    TTestDrawing drawing;
    TBMPObject bitmap(10, 10, Marked(40, 40), QStringLiteral("m.bmp"), drawing.LayerAt(0), true, &drawing);
    for (int k = 1; k <= 4; ++k) // 40 x 40 world units
        bitmap.SetPoint(k,
                        std::array<TPoint, 4>{TPoint{10, 10}, {50, 10}, {50, 50}, {10, 50}}[size_t(k - 1)]);
    TWMFObject metafile(100, &drawing, true, drawing.LayerAt(0), Emf, 10);
    EXPECT_FALSE(bitmap.HitTest(30, 30));
    EXPECT_FALSE(metafile.HitTest(150, 20));
    bitmap.Draw(*drawing.Engine(), false);
    metafile.Draw(*drawing.Engine(), false);
    EXPECT_TRUE(bitmap.HitTest(30, 30));
    EXPECT_FALSE(bitmap.HitTest(60, 30));
    EXPECT_TRUE(metafile.HitTest(150, 20));
    EXPECT_EQ(drawing.Pixel(30, 30), 0x0000FFu); // red
    EXPECT_EQ(drawing.Pixel(150, 20), 0x00FF00u);
    EXPECT_EQ(drawing.Pixel(80, 30), clWhite);
    metafile.MoveBy(500, 0); // a move drops the region
    EXPECT_FALSE(metafile.HitTest(650, 20));
}

TEST_F(PictureFiles, FlipsAreUndoneByFlippingAgainAndKeptByTheRecord) {
    TTestDrawing drawing;
    TBMPObject picture(0, 0, Bmp, drawing.LayerAt(0), true, &drawing);
    const QImage before = picture.Bitmap.Image;
    picture.DoFlipHorizontal();
    EXPECT_TRUE(picture.FlipHorizontal);
    EXPECT_NE(picture.Bitmap.Image, before);
    EXPECT_EQ(picture.Bitmap.Image.pixel(179, 0), qRgb(0, 0, 255));
    const auto read = ReadRecord(RecordOf(picture), &drawing);
    auto* back = dynamic_cast<TBMPObject*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->FlipHorizontal);
    EXPECT_FALSE(back->FlipVertical);
    EXPECT_EQ(back->Bitmap.Image.convertToFormat(QImage::Format_RGB32),
              picture.Bitmap.Image.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(back->FileName, "picture.bmp");
    picture.DoFlipHorizontal();
    EXPECT_FALSE(picture.FlipHorizontal);
    EXPECT_EQ(picture.Bitmap.Image, before);
    picture.DoFlipVertical();
    picture.DoFlipVertical();
    EXPECT_EQ(picture.Bitmap.Image, before);
}

// Mirroring flips the pixels: top to bottom about a line up to 45 degrees from the horizontal,
// else left to right with corners 1-2 and 3-4 exchanged.
TEST_F(PictureFiles, MirrorRulesOfBitmaps) {
    struct TCase {
        const char* Name;
        TPoint A, B;
        bool Vertical;
        bool Exchanged;
    };
    const TCase cases[] = {{"horizontal", {0, 500}, {100, 500}, true, false},
                           {"vertical", {500, 0}, {500, 100}, false, true},
                           {"40 degrees", {0, 0}, {1000, 839}, true, false},
                           {"50 degrees", {0, 0}, {839, 1000}, false, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestDrawing drawing;
        TBMPObject picture(0, 0, Marked(4, 2), QString(), drawing.LayerAt(0), true, &drawing);
        TRectangle mirrored(0, 0, 1, 1, 1, 0, 0, bsClear, 0, nullptr, true, nullptr);
        for (int k = 1; k <= 4; ++k)
            mirrored.SetPoint(k, MirrorPoint(picture.GetPoint(k), c.A, c.B));
        picture.MirrorAbout(c.A, c.B);
        EXPECT_EQ(picture.FlipVertical, c.Vertical);
        EXPECT_EQ(picture.FlipHorizontal, !c.Vertical);
        const std::vector<TPoint> m = PictureCorners(mirrored);
        const std::vector<TPoint> expected = c.Exchanged ? std::vector<TPoint>{m[1], m[0], m[3], m[2]} : m;
        EXPECT_EQ(PictureCorners(picture), expected);
    }
}

// With a clip figure, moving reaches the picture (mode 0), the clip figure (1) or both (2);
// the extent and the hit test are the clip figure's except in mode 0.
TEST_F(PictureFiles, ClipModesDecideWhatMoves) {
    struct TCase {
        uint8_t Mode;
        bool PictureMoves, ClipMoves;
    };
    for (const TCase& c : {TCase{0, true, false}, TCase{1, false, true}, TCase{2, true, true}}) {
        SCOPED_TRACE(int(c.Mode));
        TTestDrawing drawing;
        TBMPObject picture(0, 0, Marked(10, 10), QString(), drawing.LayerAt(0), true, &drawing);
        auto* clip =
            new TRectangle(100, 100, 200, 200, 1, 0, 0, bsSolid, 0, drawing.LayerAt(0), true, &drawing);
        picture.SetClipFigure(std::unique_ptr<TFigure>(clip));
        picture.ClipMode = c.Mode;
        const TPoint p1 = picture.GetPoint(1), c1 = clip->GetPoint(1);
        picture.MoveBy(5, 7);
        EXPECT_EQ(picture.GetPoint(1), c.PictureMoves ? OffsetPoint(p1, 5, 7) : p1);
        EXPECT_EQ(clip->GetPoint(1), c.ClipMoves ? OffsetPoint(c1, 5, 7) : c1);
        const TRect extent = picture.GetBoundsRect();
        EXPECT_EQ(extent.Right, c.Mode == 0 ? picture.GetPoint(2).X : clip->GetPoint(2).X);
    }
}

// A clone copies the picture and its clip figure from memory: the file may be gone.
TEST_F(PictureFiles, ClonesCopyThePictureFromMemory) {
    TTestDrawing drawing;
    TBMPObject bitmap(0, 0, Bmp, drawing.LayerAt(0), true, &drawing);
    bitmap.SetClipFigure(
        std::make_unique<TRectangle>(0, 0, 50, 50, 1, 0, 0, bsSolid, 0, drawing.LayerAt(0), true, &drawing));
    bitmap.DoFlipVertical();
    bitmap.SetTransparent(true);
    TWMFObject metafile(0, &drawing, true, drawing.LayerAt(0), Emf, 0);
    metafile.RotateBy(900, TPoint{0, 0});
    ASSERT_TRUE(QFile::remove(Bmp));
    ASSERT_TRUE(QFile::remove(Emf));
    const auto bitmapCopy = bitmap.Clone();
    const auto* b = dynamic_cast<const TBMPObject*>(bitmapCopy.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Bitmap.Image, bitmap.Bitmap.Image);
    EXPECT_TRUE(b->FlipVertical);
    EXPECT_TRUE(b->Transparent);
    ASSERT_NE(b->ClipFigure(), nullptr);
    EXPECT_NE(b->ClipFigure(), bitmap.ClipFigure());
    EXPECT_EQ(PictureCorners(*b), PictureCorners(bitmap));
    const auto metafileCopy = metafile.Clone();
    const auto* m = dynamic_cast<const TWMFObject*>(metafileCopy.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Metafile->Bytes(), metafile.Metafile->Bytes());
    EXPECT_EQ(PictureCorners(*m), PictureCorners(metafile));
    EXPECT_EQ(m->FileName, "picture.emf");
}

// The picture tool: a ".bmp" file makes a bitmap picture at the tool's point, another file a
// metafile picture; a cancel makes nothing. The metafile tool asks for metafiles only.
TEST_F(PictureFiles, ThePictureToolMakesTheFigureOfTheChosenFile) {
    TTestDrawing drawing;
    const auto tool = TBMPObject::RubberForPoint(300, 400);
    UI.AnswerFile(true, Wmf);
    UI.AnswerFile(true, Bmp);
    UI.AnswerFile(false);
    const auto fromWmf = TBMPObject::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    EXPECT_NE(dynamic_cast<TWMFObject*>(fromWmf.get()), nullptr);
    const auto fromBmp = TBMPObject::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    ASSERT_NE(dynamic_cast<TBMPObject*>(fromBmp.get()), nullptr);
    EXPECT_EQ(fromBmp->GetPoint(1), (TPoint{300, 400}));
    EXPECT_EQ(TBMPObject::CompleteTool(&drawing, drawing.LayerAt(0), *tool), nullptr);
    EXPECT_EQ(UI.Requests()[0].File.Filter, "Picture Files (*.bmp;*.emf;*.wmf)|*.bmp;*.emf;*.wmf");

    const auto box = TWMFObject::RubberForPoint(5, 6);
    UI.AnswerFile(true, Emf);
    const auto picture = TWMFObject::CompleteTool(&drawing, drawing.LayerAt(0), *box);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPoint(1), (TPoint{5, 6}));
    EXPECT_EQ(UI.Requests().back().File.Filter, "Windows Metafiles (*.emf;*.wmf)|*.emf;*.wmf");
    EXPECT_TRUE(FigureClasses().Find("TWMFObject")->SingleStepPlacement());
}

// The inspector's flip properties flip only when the value shown differs from the state.
TEST_F(PictureFiles, InspectorFlipsOnlyWhenTheValueDiffers) {
    TTestDrawing drawing;
    TBMPObject picture(0, 0, Bmp, drawing.LayerAt(0), true, &drawing);
    picture.BuildInspector();
    ASSERT_NE(picture.InspectorObject, nullptr);
    QStringList names;
    for (const auto& p : picture.InspectorObject->Properties)
        names << p->Name;
    EXPECT_EQ(names, QStringList({"Name", "Handle", "PenStyle", "PenWidth", "PenColor", "Picture",
                                  "Transparent", "FlipVertical", "FlipHorizontal"}));
    TPropertyValue value;
    value.ByteValue = 0;
    picture.ApplyInspectorChange("FlipVertical", value); // shown False, state False: nothing
    EXPECT_FALSE(picture.FlipVertical);
    value.ByteValue = 1;
    picture.ApplyInspectorChange("FlipVertical", value);
    EXPECT_TRUE(picture.FlipVertical);
    picture.ApplyInspectorChange("FlipVertical", value);
    EXPECT_TRUE(picture.FlipVertical);
    picture.ApplyInspectorChange("Transparent", value);
    EXPECT_TRUE(picture.Transparent);
    EXPECT_EQ(drawing.PropertyChanges.size(), 4u);
}

// A metafile picture offers its four corners only, and a corner drag keeps its proportions.
TEST_F(PictureFiles, MetafilePicturesResizeInProportion) {
    TTestDrawing drawing;
    drawing.VZero = 0;
    TWMFObject picture(0, &drawing, true, drawing.LayerAt(0), Emf, 0); // 500 x 300
    picture.Select();
    EXPECT_EQ(picture.Grips().size(), 4u);
    const auto ghost = picture.MakeGhost();
    const TModPoint grip(&picture, gkBox, gsSquare, 0, 5, 0, 0, 5); // corner 3 at (500, -300)
    picture.GripDragFeedback(&drawing, grip, ghost.get(), 1000, -350, {});
    picture.GripDragEnd(&drawing, grip, ghost.get(), 1000, -350, {});
    const TPoint far = picture.GetPoint(3);
    EXPECT_EQ(far.X, 1000);
    EXPECT_EQ(far.Y, -600);
}

// Records keep the picture's bytes, brush, file name, frame and turn; a bitmap keeps its clip
// figure. A damaged picture in a record is refused.
TEST_F(PictureFiles, RecordsKeepThePicturesWhole) {
    TTestDrawing drawing;
    TWMFObject metafile(100, &drawing, true, drawing.LayerAt(0), Wmf, 200);
    metafile.BrushStyle = bsSolid;
    metafile.BrushColor = 0x123456;
    metafile.RotateBy(450, TPoint{100, 200});
    const auto read = ReadRecord(RecordOf(metafile), &drawing);
    const auto* m = dynamic_cast<const TWMFObject*>(read.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Metafile->Bytes(), metafile.Metafile->Bytes());
    EXPECT_EQ(m->BrushStyle, bsSolid);
    EXPECT_EQ(m->BrushColor, 0x123456u);
    EXPECT_EQ(m->FileName, "picture.wmf");
    EXPECT_EQ(PictureCorners(*m), PictureCorners(metafile));
    EXPECT_EQ(m->RotationAngle, 450);

    TBMPObject bitmap(0, 0, Marked(3, 3), QStringLiteral("m.bmp"), drawing.LayerAt(0), true, &drawing);
    bitmap.SetClipFigure(
        std::make_unique<TRectangle>(1, 2, 30, 40, 1, 0, 0, bsSolid, 0, drawing.LayerAt(0), true, &drawing));
    const auto readBitmap = ReadRecord(RecordOf(bitmap), &drawing);
    const auto* b = dynamic_cast<const TBMPObject*>(readBitmap.get());
    ASSERT_NE(b, nullptr);
    ASSERT_NE(dynamic_cast<const TRectangle*>(b->ClipFigure()), nullptr);
    EXPECT_EQ(b->ClipFigure()->GetPoint(3), (TPoint{30, 40}));

    QByteArray damaged = RecordOf(metafile);
    const qsizetype header = damaged.indexOf(" EMF");
    ASSERT_GT(header, 0);
    damaged[header] = 'X';
    EXPECT_THROW(ReadRecord(damaged, &drawing), EOndaError);
}

} // namespace
