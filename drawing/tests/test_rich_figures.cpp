// Rich-text and embedded-object figures: the content through the record, the editor form and
// clones; what they draw (content in the frame, the outline) and their hit region.

#include "FigureTestHost.h"
#include "RichTextFigures.h"
#include "RichTextForms.h"
#include "UIServices.h"

#include <gtest/gtest.h>

namespace {

struct TRichFigureTest : ::testing::Test {
    void SetUp() override {
        EnsureGuiApplication();
        SetUIServices(&UI);
    }
    void TearDown() override { SetUIServices(nullptr); }

    template <class T> T* Place(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return drawing.Add(std::make_unique<T>(x1, y1, x2, y2, 1, psSolid, 0, bsSolid, 0x00FF00,
                                               drawing.LayerAt(0), true, &drawing));
    }
    // Pixels of the colour in the box, or any other colour than white when colour is unset.
    int Count(int left, int top, int right, int bottom, std::optional<TColor> colour = std::nullopt) const {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += colour ? drawing.Pixel(x, y) == *colour : drawing.Pixel(x, y) != clWhite;
        return n;
    }

    TScriptedUIServices UI;
    TTestDrawing drawing{400, 300};
};

TEST_F(TRichFigureTest, NewRichTextShowsItsLineInTheFrame) {
    TRichText* text = Place<TRichText>(20, 20, 380, 120);
    ASSERT_NE(text->Editor, nullptr);
    EXPECT_EQ(text->Editor->Text(), TRichText::InitialText());
    EXPECT_EQ(text->PointCount, 4);
    drawing.Paint();
    // 0.4 pixels a unit: 145 x 41 pixels stretched into the 360 x 100 frame.
    EXPECT_EQ(text->PictureSize(), QSize(145, 41));
    EXPECT_GT(Count(22, 22, 378, 118), 50);
    EXPECT_EQ(Count(0, 130, 399, 299), 0);
    // The brush is not drawn once finished, and nothing outside the frame.
    EXPECT_EQ(Count(20, 20, 380, 120, TColor(0x00FF00)), 0);
    text->DrawJoinMarks(*drawing.Engine());
    EXPECT_GT(Count(20, 20, 380, 20, TColor(0x0000FF)), 100);

    EXPECT_TRUE(text->HitTest(200, 70));
    EXPECT_FALSE(text->HitTest(200, 200));
}

TEST_F(TRichFigureTest, ParagraphIndentsAndTableCellsMoveTheTextInTheFrame) {
    struct TCase {
        const char* Body;
        double Inches; // how far the text stands right of a plain paragraph's
    } cases[] = {
        {"\\li720 Text\\par", 0.5},
        {"\\fi1440 Text\\par", 1.0},
        {"\\tx1440\\tab Text\\par", 1.0},
        {"\\trowd\\cellx720\\cellx2160 \\pard\\intbl\\cell Text\\cell\\row", 0.5},
    };
    // The leftmost column with ink of a figure 1000 units wide holding the RTF body.
    const auto inkOf = [&](const char* body) {
        TTestDrawing d{400, 100};
        auto* text = d.Add(
            std::make_unique<TRichText>(0, 0, 1000, 250, 1, psClear, 0, bsClear, 0, d.LayerAt(0), true, &d));
        text->Editor->SetRtf(QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 ") + body + "}");
        d.Paint();
        for (int x = 1; x < 399; ++x)
            for (int y = 1; y < 99; ++y)
                if (d.Pixel(x, y) != clWhite) return x;
        return -1;
    };
    const int plain = inkOf("Text\\par");
    ASSERT_GE(plain, 0);
    // Half an inch as the frame shows it: the content is laid out in a picture at the picture's
    // resolution, then stretched into the frame.
    const int halfInch = inkOf("\\li720 Text\\par") - plain;
    EXPECT_GT(halfInch, 0.5 * QImage(1, 1, QImage::Format_RGB32).logicalDpiX() * 2);
    for (const TCase& c : cases)
        EXPECT_NEAR(inkOf(c.Body) - plain, c.Inches * 2 * halfInch, 3) << c.Body;
}

TEST_F(TRichFigureTest, UnfinishedFiguresDrawTheirFrameOnly) {
    for (bool object : {false, true}) {
        TTestDrawing d{200, 100};
        std::unique_ptr<TContentFrame> f;
        if (object)
            f = std::make_unique<TOLEObject>(10, 10, 190, 90, 1, psSolid, 0, bsSolid, 0x00FF00, d.LayerAt(0),
                                             false, &d);
        else
            f = std::make_unique<TRichText>(10, 10, 190, 90, 1, psSolid, 0, bsSolid, 0x00FF00, d.LayerAt(0),
                                            false, &d);
        f->Draw(*d.Engine(), false);
        EXPECT_TRUE(f->Picture().isNull()) << object;
    }
    TRichText lone(0, 0, 100, 100, 1, psSolid, 0, bsClear, 0, nullptr, true, nullptr);
    EXPECT_EQ(lone.Editor, nullptr);
    EXPECT_FALSE(lone.EditContent());
}

TEST_F(TRichFigureTest, ContentRoundTripsThroughTheRecord) {
    TRichText* text = Place<TRichText>(0, 0, 1000, 500);
    text->Editor->SetRtf(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\qc{\\b\\f0\\fs24 Titolo \\u8364?}\\par\\pard "
        "{\\*\\pn\\pnlvlbody\\pndec\\pnstart5}cinque}");
    const QByteArray record = RecordOf(*text);
    auto back = ReadRecord(record, &drawing, drawing.LayerAt(0));
    auto* read = dynamic_cast<TRichText*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Editor->Rtf(), text->Editor->Rtf());
    EXPECT_EQ(read->Editor->Text(), QStringLiteral("Titolo \u20ac\r\ncinque"));
    EXPECT_EQ(read->GetPoint(3), text->GetPoint(3));
    // The brush of the record is not read back: it keeps its creation value.
    EXPECT_EQ(read->BrushColor, TRichText(nullptr, &drawing, true).BrushColor);

    // Text that is not RTF reads as plain text; without a drawing the bytes are kept.
    TRichText plain(nullptr, &drawing, true);
    TFigureField field;
    field.Tag = 150;
    field.Data = "just text";
    plain.LoadField(field);
    EXPECT_EQ(plain.Editor->Text(), QStringLiteral("just text"));
    TRichText detached(nullptr, nullptr, true);
    detached.LoadField(field);
    EXPECT_EQ(detached.Content(), QByteArray("just text"));
}

TEST_F(TRichFigureTest, ObjectBytesComeBackUnchanged) {
    TOLEObject* object = Place<TOLEObject>(0, 0, 400, 300);
    QByteArray bytes;
    for (int i = 0; i < 600; ++i)
        bytes.append(char(i * 7));
    object->ObjectData = bytes;
    auto back = ReadRecord(RecordOf(*object), &drawing, drawing.LayerAt(0));
    auto* read = dynamic_cast<TOLEObject*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ObjectData, bytes);
    EXPECT_EQ(dynamic_cast<TOLEObject*>(read->Clone().get())->ObjectData, bytes);

    // An empty object writes no tag 150 and reads back empty.
    TOLEObject* empty = Place<TOLEObject>(0, 0, 400, 300);
    const QByteArray record = RecordOf(*empty);
    EXPECT_FALSE(record.contains(bytes.left(4)));
    EXPECT_TRUE(dynamic_cast<TOLEObject*>(ReadRecord(record, &drawing).get())->ObjectData.isEmpty());
}

TEST_F(TRichFigureTest, EditingGoesThroughTheFormInMemory) {
    TRichText* text = Place<TRichText>(0, 0, 400, 300);
    const QByteArray before = text->Editor->Rtf();
    // Closed unchanged: the content stays, and the answer is false.
    UI.AnswerForm<TRichEditForm>(ModalResultOk);
    EXPECT_FALSE(text->EditContent());
    EXPECT_EQ(UI.FormRequest<TRichEditForm>().Content, before);
    EXPECT_EQ(UI.FormRequest<TRichEditForm>().FormName(), QStringLiteral("TfrmRichEdit"));
    EXPECT_EQ(text->Editor->Rtf(), before);

    UI.AnswerForm<TRichEditForm>(ModalResultOk, [](TRichEditForm& f) { f.Content = "{\\rtf1 {\\i nuovo}}"; });
    EXPECT_TRUE(text->EditContent());
    EXPECT_EQ(text->Editor->Text(), QStringLiteral("nuovo"));
    text->Editor->SetSelection(0, 2);
    EXPECT_TRUE(text->Editor->SelAttributes().Italic());

    // A clone takes the content in memory and stays apart from the original.
    auto clone = text->Clone();
    auto* copy = dynamic_cast<TRichText*>(clone.get());
    EXPECT_EQ(copy->Editor->Text(), QStringLiteral("nuovo"));
    copy->Editor->SetText(QStringLiteral("altro"));
    EXPECT_EQ(text->Editor->Text(), QStringLiteral("nuovo"));
    EXPECT_EQ(copy->GetPoint(3), text->GetPoint(3));
}

TEST_F(TRichFigureTest, ObjectsCannotBeOpenedAndShowAPlaceholder) {
    TOLEObject* object = Place<TOLEObject>(20, 20, 380, 280);
    EXPECT_FALSE(object->EditContent());
    ASSERT_EQ(UI.Requests().size(), 1);
    drawing.Paint();
    // The grey box and its diagonals.
    EXPECT_GT(Count(30, 30, 370, 270, TColor(0xE0E0E0)), 10000);
    EXPECT_NE(drawing.Pixel(200, 150), clWhite);
    EXPECT_TRUE(object->HitTest(30, 30));

    // Renaming through the inspector renames the figure and its inspected object.
    object->BuildInspector();
    TPropertyValue value;
    value.StrValue = QStringLiteral("Foglio1");
    object->ApplyInspectorChange(QStringLiteral("Name"), value);
    EXPECT_EQ(object->Name(), QStringLiteral("Foglio1"));
    ASSERT_NE(object->InspectorObject, nullptr);
    EXPECT_EQ(object->InspectorObject->Name, QStringLiteral("Foglio1"));
    value.IntValue = 5;
    object->ApplyInspectorChange(QStringLiteral("PenWidth"), value);
    EXPECT_EQ(object->PenWidth, 1);
}

TEST_F(TRichFigureTest, AHugeFrameKeepsItsPictureBounded) {
    TRichText* text = Place<TRichText>(0, 0, 2000000000, 2000000000);
    drawing.Paint();
    EXPECT_LE(int64_t(text->Picture().width()) * text->Picture().height(), int64_t(4) * 1024 * 1024 + 8192);
}

} // namespace
