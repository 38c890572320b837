// Shapes, lines and images: the outline geometry inside the box (pen inset, square kinds
// centred, corner rounding), the draw commands they put on a page from their band's layout,
// the brush and pen colours with their transparency, the line's weight kept in step with its
// pen width, an image taking its picture's size and numbering its pictures per run.

#include "Graphics.h"
#include "Image.h"

#include "BmpImage.h"
#include "EngineTexts.h"
#include "JITPipeline.h"
#include "JpegImage.h"
#include "Page.h"
#include "PictureKit.h"
#include "ReportErrors.h"
#include "ReportModelKit.h"
#include "ReportTestKit.h"
#include "Units.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

namespace {

// Boxes are written in pixels and converted here to the thousandths of a millimetre that the model
// and the draw commands use. The second argument selects the axis, 0 for horizontal here and 1 for
// vertical in PxY. Expected positions pass through the same conversion, so the tests compare like
// with like.
int PxX(int pixels) {
    return UnitsToMMThousandths(utScreenPixels, 0, nullptr, pixels);
}
int PxY(int pixels) {
    return UnitsToMMThousandths(utScreenPixels, 1, nullptr, pixels);
}

// The inset is half the pen, rounded down: pen 3 gives 1, so 100 x 40 becomes 1, 1, 99, 39. Square
// kinds then move the two edges of the longer side inwards by half the difference: 98 - 38 = 60,
// so left becomes 1 + 30 = 31 and right 99 - 30 = 69. In the 40 x 101 circle the difference is 61
// and both edges move by 30, giving 30 to 71, one pixel taller than it is wide.
TEST(ShapeGeometry, InsetByHalfThePenAndSquaresCentred) {
    struct Case {
        TShapeType Shape;
        int Width, Height, Pen;
        TrpShapeGeometry Expected;
    } cases[] = {
        {stRectangle, 100, 40, 3, {1, 1, 99, 39, 10}},
        {stRoundRect, 100, 40, 3, {1, 1, 99, 39, 10}},
        {stEllipse, 100, 40, 3, {1, 1, 99, 39, 10}},
        {stSquare, 100, 40, 3, {31, 1, 69, 39, 10}},
        {stRoundSquare, 100, 40, 3, {31, 1, 69, 39, 10}},
        {stCircle, 100, 40, 3, {31, 1, 69, 39, 10}},
        // A tall box narrows vertically; an odd difference leaves the extra pixel below.
        {stCircle, 40, 101, 1, {0, 30, 40, 71, 10}},
        {stRectangle, 50, 50, 8, {4, 4, 46, 46, 12}},
        // A pen of width 0 (drawn as 1) or below insets nothing.
        {stRectangle, 50, 50, 0, {0, 0, 50, 50, 12}},
        {stRectangle, 50, 50, -6, {0, 0, 50, 50, 12}},
        {stSquare, 0, 0, 1, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TrpShapeGeometry g = ComputeShapeGeometry(c.Shape, c.Width, c.Height, c.Pen);
        SCOPED_TRACE(testing::Message() << "shape " << c.Shape << " " << c.Width << "x" << c.Height << " pen " << c.Pen);
        EXPECT_EQ(g.Left, c.Expected.Left);
        EXPECT_EQ(g.Top, c.Expected.Top);
        EXPECT_EQ(g.Right, c.Expected.Right);
        EXPECT_EQ(g.Bottom, c.Expected.Bottom);
        // The rounding is a quarter of the shorter side of the whole box, before the inset: 40 / 4
        // = 10, and 50 / 4 = 12 even with pen 8, where the inset box is just 42 wide. It is
        // computed for shapes without round corners too.
        EXPECT_EQ(g.CornerRound, c.Expected.CornerRound);
    }
}

// Gives the tests a band with a fixed place on the page, so that a component's own left and top
// plus AreaLeft and AreaTop are the coordinates expected in its draw command.
class Graphics : public TBandTest {
protected:
    static constexpr int AreaLeft = 6350, AreaTop = 26350;

    void SetUp() override {
        TBandTest::SetUp();
        // The base set-up runs first because the band is configured here. The top left corner of
        // this rectangle is the origin for the components; the current position starts at the same
        // height and marks how far down the band has got, which is what a stretched component
        // follows.
        Band->SetPrintPosRect(QRect(QPoint(AreaLeft, AreaTop), QPoint(203650, 280000)));
        Band->SetCurrentPosition(AreaTop);
        Band->SetPageBottom(280000);
    }
    // The fill colour has a default because most callers compare sizes, not pixels.
    static TrpPicture Picture(int width, int height, QRgb colour = qRgb(200, 30, 30)) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        return TrpPicture::FromImage(picture);
    }

    // One pass of the band over the component, then its command on a fresh page.
    template <class TCommand> const TCommand* Draw(TrpComponent* component) {
        // The order mirrors a print pass: the component is prepared and generated first, and
        // DrawToPage then turns that state into commands. Changes to the band or the component
        // must therefore be made before Draw is called.
        component->Init();
        component->DrawComponent = true;
        component->Generate();
        Page = std::make_unique<TrpPage>();
        component->DrawToPage(*Page);
        if (Page->GetDrawCommandCount() != 1) return nullptr;
        return dynamic_cast<const TCommand*>(Page->GetDrawCommand(0));
    }

    // Kept as a member so that the command returned by Draw outlives the call, and so that a test
    // can still count the commands after Draw returned null.
    std::unique_ptr<TrpPage> Page;
};

// The geometry has already centred the square kinds, so the command needs just the plain outline:
// a square is sent as a rectangle, a round square as a round rectangle and a circle as an ellipse.
// The drawing side must not centre them again.
TEST_F(Graphics, ShapeCommandCarriesTheInsetGeometryInThousandths) {
    struct Case {
        TShapeType Shape;
        TShapeType Sent;
        int Left, Top, Right, Bottom;
    } cases[] = {
        {stRectangle, stRectangle, 1, 1, 99, 39},
        {stSquare, stRectangle, 31, 1, 69, 39},
        {stRoundSquare, stRoundRect, 31, 1, 69, 39},
        {stCircle, stEllipse, 31, 1, 69, 39},
        {stEllipse, stEllipse, 1, 1, 99, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.Shape);
        auto* shape = Place<TrpShape>(Band.get(), 0, 0, PxX(100), PxY(40));
        shape->SetPenWidth(3);
        shape->SetShape(c.Shape);
        TCanvasBrush brush;
        brush.Color = 0x00C0C0C0;
        shape->SetBrush(brush);
        const auto* command = Draw<TrpDrawShape>(shape);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->ShapeType, c.Sent);
        EXPECT_EQ(command->Left, AreaLeft + PxX(c.Left));
        EXPECT_EQ(command->Top, AreaTop + PxY(c.Top));
        // The two edges are converted separately and then subtracted. Converting the difference of
        // 98 pixels in one go could come out a thousandth apart because of rounding.
        EXPECT_EQ(command->Width, PxX(c.Right) - PxX(c.Left));
        EXPECT_EQ(command->Height, PxY(c.Bottom) - PxY(c.Top));
        EXPECT_EQ(command->XCornerRound, PxX(10));
        EXPECT_EQ(command->YCornerRound, PxX(10));
        // The pen width stays in pixels while the outline around it is in thousandths of a
        // millimetre.
        EXPECT_EQ(command->Pen.Width, 3);
        EXPECT_EQ(command->Brush.Color, 0x00C0C0C0u);
        delete shape;
    }
}

TEST_F(Graphics, ShapeStretchedWithItsBandDrawsToTheBandsBottom) {
    auto* shape = Place<TrpShape>(Band.get(), 0, 0, PxX(100), PxY(40));
    shape->SetStretchWithParent(true);
    // The band has grown to 80 pixels while the shape was placed with a height of 40. The position
    // is moved before Draw, since the stretched height is worked out during the pass. The top
    // stays at AreaTop because it comes from the print rectangle and not from the current
    // position.
    Band->SetCurrentPosition(AreaTop + PxY(80));
    const auto* command = Draw<TrpDrawShape>(shape);
    ASSERT_NE(command, nullptr);
    // Pen 1 insets nothing: the outline spans the stretched box.
    EXPECT_EQ(command->Top, AreaTop);
    EXPECT_EQ(command->Height, PxY(80));
}

// Transparency is not a separate setting of the shape: it follows from the brush style. bsClear is
// transparent, while a pattern such as bsCross counts as opaque.
TEST_F(Graphics, ClearBrushMakesTheShapeTransparentAndSolidOpaque) {
    TrpShape shape(&Form);
    EXPECT_FALSE(shape.Transparent());
    TCanvasBrush brush;
    brush.Style = bsClear;
    shape.SetBrush(brush);
    EXPECT_TRUE(shape.Transparent());
    brush.Style = bsCross;
    shape.SetBrush(brush);
    EXPECT_FALSE(shape.Transparent());

    // The colour setters of the designer work on the brush and pen.
    shape.SetBackgroundColor(clBlack, true);
    EXPECT_TRUE(shape.Transparent());
    // The brush is clear at this point, so there is no pattern to keep and an opaque colour turns
    // it solid. The bsCross case further down starts from a visible pattern and keeps it.
    shape.SetBackgroundColor(0x0000FF, false);
    EXPECT_FALSE(shape.Transparent());
    EXPECT_EQ(shape.Brush().Style, bsSolid);
    EXPECT_EQ(shape.Brush().Color, 0x0000FFu);
    // A patterned brush keeps its pattern when it only changes colour.
    brush.Style = bsCross;
    shape.SetBrush(brush);
    shape.SetBackgroundColor(0x00FF00, false);
    EXPECT_EQ(shape.Brush().Style, bsCross);

    TColor color = 0;
    bool transparent = false;
    // Transparency of the foreground is held in the pen style in the same way: asking for it sets
    // psClear, and an opaque colour brings back psSolid.
    shape.SetForegroundColor(0x123456, true);
    shape.GetForegroundColor(color, transparent);
    EXPECT_TRUE(transparent);
    EXPECT_EQ(shape.Pen().Style, psClear);
    shape.SetForegroundColor(0x123456, false);
    shape.GetForegroundColor(color, transparent);
    EXPECT_FALSE(transparent);
    EXPECT_EQ(color, 0x123456u);
    EXPECT_EQ(shape.Pen().Style, psSolid);
}

TEST_F(Graphics, LineWeightAndPenWidthFollowEachOther) {
    TrpLine line(&Form);
    EXPECT_FLOAT_EQ(line.Weight(), 0.75f);
    EXPECT_TRUE(line.Transparent());
    // One pixel of pen is 0.75 points, so the pen is the weight divided by 0.75, with halves
    // rounded to the even number: 0.375 gives 0.5 and pen 0, 1.125 gives 1.5 and pen 2, 1.875
    // gives 2.5 and pen 2. The weight must be stored apart from the pen, as 1.125 would otherwise
    // come back as 2 x 0.75 = 1.5.
    struct Case {
        double Weight;
        int Pen;
    } cases[] = {{1.5, 2}, {0.75, 1}, {0.375, 0}, {1.125, 2}, {1.875, 2}, {3, 4}};
    for (const Case& c : cases) {
        line.SetWeight(c.Weight);
        EXPECT_EQ(line.Pen().Width, c.Pen) << c.Weight;
        // The weight set in points survives its rounded pen.
        EXPECT_FLOAT_EQ(line.Weight(), float(c.Weight));
    }
    // A pen width set directly defines the weight.
    line.SetPenWidth(3);
    EXPECT_FLOAT_EQ(line.Weight(), 2.25f);
    // Replacing the whole pen counts as setting its width when the width differs: 8 x 0.75 = 6
    // points.
    TCanvasPen pen = line.Pen();
    pen.Width = 8;
    line.SetPen(pen);
    EXPECT_FLOAT_EQ(line.Weight(), 6.0f);
    // Other pen changes leave the weight alone.
    line.SetWeight(1.5);
    line.SetForegroundColor(0x0000FF, false);
    line.SetStyle(lsDouble);
    EXPECT_FLOAT_EQ(line.Weight(), 1.5f);
}

TEST_F(Graphics, ImpossibleLineWeightsAreRefused) {
    TrpLine line(&Form);
    line.SetWeight(1.5);
    // Valid weights run from 0 to 1000 points, both ends included. NaN needs its own case because
    // it compares false with both limits, so a plain test for too small or too large would let it
    // through. A refused value must leave both the weight and the pen as they were.
    for (double weight : {-0.5, 1000.5, 1e30, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(line.SetWeight(weight), EInvalidPropertyError) << weight;
        EXPECT_FLOAT_EQ(line.Weight(), 1.5f);
        EXPECT_EQ(line.Pen().Width, 2);
    }
    line.SetWeight(1000);
    // 1000 / 0.75 is 1333.33, rounded to 1333.
    EXPECT_EQ(line.Pen().Width, 1333);
    line.SetWeight(0);
    EXPECT_EQ(line.Pen().Width, 0);
}

TEST_F(Graphics, LegacyLinesTakeTheirWeightFromThePen) {
    // The two versions sit on either side of the limit. Below 3000 the stored weight is replaced
    // by the pen's: 1.2 / 0.75 = 1.6 gives pen 2, and 2 x 0.75 = 1.5. From 3000 on the weight is
    // taken as it stands.
    for (int version : {2999, 3000}) {
        TrpLine line(&Form);
        line.SetWeight(1.2); // pen 2
        line.ConvertLegacyValues(version);
        EXPECT_FLOAT_EQ(line.Weight(), version < 3000 ? 1.5f : 1.2f) << version;
    }
}

// The command holds the whole box of the line, not the stroke itself. Which edge the line runs
// along and whether it is doubled travel as settings, to be applied when the command is drawn.
TEST_F(Graphics, LineCommandCarriesItsBoxStyleAndWeight) {
    auto* line = Place<TrpLine>(Band.get(), 0, PxY(10), PxX(200), PxY(15));
    line->SetPosition(lpRight);
    line->SetStyle(lsDouble);
    line->SetWeight(2.25);
    const auto* command = Draw<TrpDrawLine>(line);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->LinePosition, lpRight);
    EXPECT_EQ(command->LineStyle, lsDouble);
    EXPECT_FLOAT_EQ(command->Weight, 2.25f);
    EXPECT_EQ(command->Pen.Width, 3);
    EXPECT_EQ(command->Left, AreaLeft);
    EXPECT_EQ(command->Top, AreaTop + PxY(10));
    EXPECT_EQ(command->Width, PxX(200));
    EXPECT_EQ(command->Height, PxY(15));
}

TEST_F(Graphics, InvisibleGraphicsDrawNothing) {
    auto* line = Place<TrpLine>(Band.get());
    line->SetVisible(false);
    EXPECT_EQ(Draw<TrpDrawLine>(line), nullptr);
    // Draw also returns null for several commands or one of the wrong type, so the count is what
    // proves that nothing reached the page.
    EXPECT_EQ(Page->GetDrawCommandCount(), 0);
}

TEST_F(Graphics, AutoSizedImageTakesEachPicturesSize) {
    auto* image = Place<TrpImage>(Band.get(), PxX(10), PxY(5), PxX(50), PxY(50));
    image->SetPicture(Picture(120, 30));
    EXPECT_EQ(image->mmWidth(), PxX(50)) << "no auto size yet";
    // The picture was set while auto size was off and just stored. Switching it on applies the
    // size of the picture already held, so the two setters may be called in either order.
    image->SetAutoSize(true);
    EXPECT_EQ(image->mmWidth(), PxX(120)) << "switching auto size on takes the picture's size";
    EXPECT_EQ(image->mmHeight(), PxY(30));
    image->SetPicture(Picture(16, 200));
    EXPECT_EQ(image->mmWidth(), PxX(16));
    EXPECT_EQ(image->mmHeight(), PxY(200));
    EXPECT_EQ(image->mmLeft(), PxX(10)) << "it keeps its place";
    EXPECT_EQ(image->mmTop(), PxY(5));
    // An empty picture leaves the size as it was.
    image->SetPicture(TrpPicture());
    EXPECT_EQ(image->mmWidth(), PxX(16));
    // Nor does a picture read from a stream resize it.
    image->SetReading(true);
    image->SetPicture(Picture(300, 300));
    image->SetReading(false);
    EXPECT_EQ(image->mmWidth(), PxX(16));
}

TEST_F(Graphics, ImageCommandCarriesItsBoxSettingsAndNamedPicture) {
    auto* image = Place<TrpImage>(Band.get(), PxX(20), PxY(4), PxX(100), PxY(50));
    EXPECT_TRUE(image->Center());
    EXPECT_FALSE(image->Transparent());
    image->SetCenter(false);
    image->SetStretch(true);
    image->SetMaintainAspectRatio(true);
    image->SetDirectDraw(true);
    image->SetTransparent(true);
    image->SetPicture(Picture(200, 50, qRgb(1, 2, 3)));
    // Taken before drawing, so that the name check at the end proves the pass uses the number
    // given when the picture was set.
    const int number = image->ImageNumber();
    EXPECT_GT(number, 0);
    const auto* command = Draw<TrpDrawImage>(image);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->Left, AreaLeft + PxX(20));
    EXPECT_EQ(command->Top, AreaTop + PxY(4));
    EXPECT_EQ(command->Width, PxX(100));
    EXPECT_EQ(command->Height, PxY(50));
    EXPECT_FALSE(command->Center);
    EXPECT_TRUE(command->Stretch);
    EXPECT_TRUE(command->MaintainAspectRatio);
    EXPECT_TRUE(command->DirectDraw);
    EXPECT_TRUE(command->Transparent);
    EXPECT_EQ(command->Picture.Graphic(), image->Picture().Graphic()) << "the command shares the picture";
    // The picture keeps its own 200 x 50 pixels although the box is 100 x 50 and Stretch is on.
    // Fitting it into the box is left to the drawing of the command.
    EXPECT_EQ(QSize(command->Picture.Width(), command->Picture.Height()), QSize(200, 50));
    // An unnamed component gets a name, and the picture's number follows it.
    EXPECT_FALSE(image->Name().isEmpty());
    EXPECT_EQ(command->ImageName, image->Name() + QString::number(number));
}

TEST_F(Graphics, OldReportsDrawTheirMetafilesStraightToTheDevice) {
    enum TKind { None, Raster, Vectors };
    // Versions up to 4200 are converted and 4201 is not. With a picture present, DirectDraw
    // becomes true for a metafile and false for a raster, whatever it was before. The 4201 case
    // also shows that setting a metafile does not switch DirectDraw on by itself.
    struct Case {
        int version;
        TKind picture;
        bool before, after; // DirectDraw
    };
    const Case cases[] = {
        {4200, Vectors, false, true}, {4200, Raster, true, false}, {4201, Vectors, false, false},
        {3000, None, true, true}, // no picture: as it was
    };
    for (const Case& c : cases) {
        auto* image = Place<TrpImage>(Band.get());
        image->SetDirectDraw(c.before);
        if (c.picture != None) image->SetPicture(c.picture == Vectors ? RuledMetafile(20, 10) : Picture(20, 10));
        image->ConvertLegacyValues(c.version);
        EXPECT_EQ(image->DirectDraw(), c.after) << c.version << " " << c.picture;
    }
}

// A picture gets a new number when the current page lies beyond the last cached one. Page 1 with
// nothing cached counts up to 2, page 1 with 3 pages cached is a repeat and counts nothing, and
// page 4 is new again and gives 3. Without this rule, regenerating a page would give its pictures
// other names.
TEST_F(Graphics, PicturesAreNumberedOnFirstGenerationOnlyAndAnewEachRun) {
    TFakeEngine* engine = UseReport();
    auto* image = Place<TrpImage>(Band.get());
    image->Reset();
    EXPECT_EQ(image->ImageNumber(), 0);
    engine->AbsolutePageNo = 1;
    engine->LastPageCached = 0;
    image->SetPicture(Picture(10, 10));
    image->SetPicture(Picture(20, 10));
    EXPECT_EQ(image->ImageNumber(), 2);
    // Page 1 regenerated from the page cache: the same pictures keep their numbers.
    engine->LastPageCached = 3;
    image->SetPicture(Picture(10, 10));
    // Changing a setting other than the picture does not touch the number.
    image->SetStretch(true);
    EXPECT_EQ(image->ImageNumber(), 2);
    // The next page made for the first time.
    engine->AbsolutePageNo = 4;
    image->SetPicture(Picture(30, 10));
    EXPECT_EQ(image->ImageNumber(), 3);
    // Reset starts the numbering over, which is what makes a second run produce the same numbers
    // as the first.
    image->Reset();
    EXPECT_EQ(image->ImageNumber(), 0);
}

// A DB image bound to a pipeline of one picture field per record: the bytes of a picture file
// ("Logo", a blob) and a file name ("Path", a text).
class DatabaseImages : public Graphics {
protected:
    void SetUp() override {
        Graphics::SetUp();
        Pipeline.SetName(QStringLiteral("plItems"));
        Pipeline.DefineField(QStringLiteral("Logo"), dtGraphic, 0);
        Pipeline.DefineField(QStringLiteral("Path"), dtString, 0);
        // The handlers ignore the field name and index their list by the current record, and at()
        // throws when there is no such entry. A test must therefore fill the list that belongs to
        // the field it binds.
        Pipeline.OnGetFieldAsPicture = [this](const QString&) { return Blobs.at(size_t(Pipeline.CurrentIndex())); };
        Pipeline.OnGetFieldValue = [this](const QString&, TrpVariant& value) {
            value = Paths.at(size_t(Pipeline.CurrentIndex()));
        };
    }
    // Blobs or Paths must be filled before this call, because the record count is taken from the
    // longer of the two. Tests then call First themselves before walking the records.
    TrpDBImage* Bound(const QString& field) {
        Pipeline.SetRecordCount(int(std::max(Blobs.size(), Paths.size())));
        Pipeline.Open();
        auto* image = Place<TrpDBImage>(Band.get());
        image->SetDataPipeline(&Pipeline);
        image->SetDataField(field);
        return image;
    }
    // The pixels are left unset, so tests should compare nothing but the size of these pictures.
    static QByteArray Bitmap(int width, int height) {
        return Bmp::Encode(QImage(width, height, QImage::Format_RGB32));
    }

    TrpJITPipeline Pipeline{&Form};
    std::vector<QByteArray> Blobs;
    std::vector<TrpVariant> Paths;
};

TEST_F(DatabaseImages, EachRecordsBlobIsReadAsTheGraphicType) {
    const QByteArray metafile = RuledMetafileGraphic(40, 20)->Bytes();
    const QByteArray photo = Jpeg::Encode(QImage(6, 5, QImage::Format_RGB32));
    const QByteArray icon = PngIconBytes(QImage(16, 16, QImage::Format_ARGB32));
    // One blob per step below, in the same order; the loop moves to the next record at its end.
    Blobs = {Bitmap(10, 12), metafile, QByteArray(), Bitmap(3, 4), photo, icon, photo};
    auto* image = Bound(QStringLiteral("Logo"));
    image->SetAutoSize(true);
    // Remembered with auto size already on, so the check after the loop proves that loading record
    // pictures of several sizes did not resize the image.
    const int width = image->mmWidth();
    EXPECT_EQ(image->GraphicType(), "Bitmap");
    EXPECT_FALSE(image->DirectDraw());
    // The steps build on each other, since the image keeps its type from one to the next. That is
    // why the unknown GIF leaves MetaFile in force, and the 3 x 4 bitmap of that record then reads
    // as empty.
    struct Step {
        const char* type;
        const char* kept; // the type the image then has
        QSize size;       // 0 x 0: empty
        bool metafile;
    };
    const Step steps[] = {
        {"Bitmap", "Bitmap", {10, 12}, false},
        {"metafile", "MetaFile", {40, 20}, true}, // the registry's spelling
        {"MetaFile", "MetaFile", {0, 0}, false},  // no bytes: no picture
        {"GIF", "MetaFile", {0, 0}, false},       // an unknown kind is ignored: a bitmap read as a metafile
        {"jpeg", "JPEG", {6, 5}, false},
        {"Icon", "Icon", {16, 16}, false},
        {"Bitmap", "Bitmap", {0, 0}, false}, // a JPEG is no bitmap
    };
    Pipeline.First();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.type);
        image->SetGraphicType(QString::fromLatin1(step.type));
        EXPECT_EQ(image->GraphicType(), step.kept);
        EXPECT_EQ(image->DirectDraw(), image->GraphicType() == "MetaFile") << "a metafile draws straight to the device";
        const auto* command = Draw<TrpDrawImage>(image);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(QSize(command->Picture.Width(), command->Picture.Height()), step.size);
        EXPECT_EQ(command->Picture.IsMetafile(), step.metafile);
        // The name is built from the pipeline, the field and the record number instead of the
        // image's own counter, so the same record yields the same name whenever it is drawn.
        EXPECT_EQ(command->ImageName, image->Name() + "plItemsLogo" + QString::number(Pipeline.RecordNo()));
        Pipeline.Next();
    }
    // The picture of a record never sizes or numbers the image.
    EXPECT_EQ(image->mmWidth(), width);
    EXPECT_EQ(image->ImageNumber(), 0);
}

TEST_F(DatabaseImages, AnUnreadableBlobStopsThePrintingAndIsEmptyOtherwise) {
    UseReport();
    // The first blob starts like a bitmap but has no usable content after that; the second is
    // valid.
    Blobs = {"BM damaged", Bitmap(3, 4)};
    auto* image = Bound(QStringLiteral("Logo"));
    Pipeline.First();
    EXPECT_TRUE(image->Picture().Empty());
    // The same record is read again with printing on. The empty picture returned before must not
    // simply be handed out again, or the error would be missed.
    Report->Printing = true;
    try {
        image->Picture();
        ADD_FAILURE() << "no error";
    } catch (const EPrintError& error) {
        EXPECT_TRUE(error.Message().contains(GetEngineMessage(290) + ": Logo")) << error.Message().toStdString();
    }
    EXPECT_TRUE(Report->Engine()->StopPrinting());
    Pipeline.Next();
    // Printing is still on, and the stop requested by the damaged record does not keep the next
    // one from being read.
    EXPECT_EQ(image->Picture().Width(), 3) << "a readable blob prints";
    Report->Printing = false;
}

TEST_F(DatabaseImages, ATextFieldNamesAPictureFile) {
    QTemporaryDir dir;
    // The file is closed, and its bytes flushed, when the lambda returns, so it is complete before
    // the image opens it. The directory is removed with dir, which therefore has to live until the
    // last record has been read.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    };
    Paths = {write("logo.bmp", Bitmap(7, 5)), write("sheet", RuledMetafileGraphic(30, 10)->Bytes()), dir.filePath("missing.bmp"),
             write("notes.bmp", "no picture at all"), dir.path(), TrpVariant(), QString()};
    // The content decides, not the extension or the GraphicType, which is left at its default:
    // "sheet" has no extension and loads as a metafile, while "notes.bmp" holds text and gives an
    // empty picture. A missing file, a directory, a null value and an empty name also end as empty
    // pictures, without an error.
    const QSize sizes[] = {{7, 5}, {30, 10}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    auto* image = Bound(QStringLiteral("Path"));
    Pipeline.First();
    for (const QSize& size : sizes) {
        const TrpPicture& picture = image->Picture();
        EXPECT_EQ(QSize(picture.Width(), picture.Height()), size) << Pipeline.CurrentIndex();
        Pipeline.Next();
    }
}

TEST_F(DatabaseImages, AHandlerOrASubscriberGivesThePicture) {
    Blobs = {Bitmap(10, 12)};
    auto* image = Bound(QStringLiteral("Logo"));
    Pipeline.First();
    image->SetAutoDisplay(false);
    EXPECT_TRUE(image->Picture().Empty()) << "without AutoDisplay nothing is loaded";

    image->OnGetPicture = [](TrpDBImage*, TrpPicture& picture) { picture = RuledMetafile(8, 8); };
    EXPECT_EQ(image->Picture().Width(), 8) << "the handler wins over the field";

    TrpCommunicator subscriber(&Form);
    // A subscriber is told just of the events it accepts. It receives the picture as a parameter
    // object and changes it in place; one pixel is added to the width here so that the result
    // reveals what the subscriber was given.
    subscriber.AcceptEvent(evGetPicture);
    subscriber.OnEventNotify = [](TrpCommunicator*, int, TrpParamList* params) {
        if (auto* picture = params->Object<TrpPicture>(QStringLiteral("aPicture")))
            *picture = TrpPicture::FromImage(QImage(picture->Width() + 1, 2, QImage::Format_RGB32));
    };
    image->AddEventNotify(&subscriber);
    EXPECT_EQ(image->Picture().Width(), 9) << "the handler first, then the subscribers";
    image->OnGetPicture = nullptr;
    // AutoDisplay is still off and the handler is gone, so the subscriber starts from an empty
    // picture: 0 + 1 = 1. A result of 10 would mean that the previous picture had been carried
    // over.
    EXPECT_EQ(image->Picture().Width(), 1);
    // Removed before AutoDisplay is switched on, otherwise the field's width of 10 would arrive as
    // 11. It also detaches the subscriber while that local object still exists.
    image->RemoveEventNotify(&subscriber);
    image->SetAutoDisplay(true);
    EXPECT_EQ(image->Picture().Width(), 10);
}

} // namespace
