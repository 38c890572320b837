// Text figures: the tool and the input box, the frame and its measuring, the drawing angle
// by frame orientation, records with styles, inspector values, hit test.

#include "FigureTestHost.h"
#include "TextFigure.h"
#include "UIServices.h"

#include <gtest/gtest.h>

namespace {

// Checks text figures from the tool's input box through measuring, drawing, turning, records and
// the inspector. The frame depends on an engine: a new text is dirty, with all its corners at the
// origin, until a drawing can measure it. Changes that affect the size set the flag again. The
// fixture puts scripted UI services in place of real dialogs, so a test queues an answer with
// AnswerInput before the call that asks for it, then reads the request back.
struct TTextTest : ::testing::Test {
    void SetUp() override {
        // Fonts need a running Qt GUI application, so this comes before anything is measured.
        EnsureGuiApplication();
        SetUIServices(&UI);
    }
    // The services are reached through a shared pointer to a member of this fixture, so it is
    // cleared before the fixture goes away.
    void TearDown() override { SetUIServices(nullptr); }
    TScriptedUIServices UI;
};

TEST_F(TTextTest, ToolAsksForTheTextAndACancelMakesNothing) {
    TTestDrawing drawing;
    drawing.DefaultStyle.FontName = QStringLiteral("DejaVu Sans");
    auto tool = TText::RubberForPoint(30, 40);
    // One click is enough for a text, where a rectangle takes two.
    EXPECT_TRUE(tool->ToolClick(1, 30, 40));
    UI.AnswerInput(false);
    // A cancelled box yields null instead of an empty figure. The tool itself is still usable, and
    // the next answer completes the same one.
    EXPECT_EQ(TText::CompleteTool(&drawing, drawing.LayerAt(0), *tool), nullptr);
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].Caption, QStringLiteral("Text Tool"));
    EXPECT_EQ(UI.Requests()[0].Text, QStringLiteral("Enter Text"));

    UI.AnswerInput(true, QStringLiteral("Amp 1"));
    const auto made = TText::CompleteTool(&drawing, drawing.LayerAt(0), *tool);
    auto* text = dynamic_cast<TText*>(made.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, QStringLiteral("Amp 1"));
    // The test sets neither the height nor the width factor: 20 and 0.9 are what the tool gives a
    // new text.
    EXPECT_EQ(text->Height, 20);
    EXPECT_DOUBLE_EQ(text->WidthFactor, 0.9);
    EXPECT_EQ(text->Font.Name, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(text->GetPoint(1), (TPoint{30, 40}));
    EXPECT_GT(text->TextWidth, 0); // measured on the drawing's engine

    UI.AnswerInput(true, QStringLiteral("Amp 2"));
    // Cleared so that the check after the edit shows the new text setting it again.
    text->Dirty = false;
    EXPECT_TRUE(text->EditContent());
    EXPECT_EQ(UI.Requests().back().Text, QStringLiteral("Enter New Text"));
    // The box opens with the present text as its starting value.
    EXPECT_EQ(UI.Requests().back().Value, QStringLiteral("Amp 1"));
    EXPECT_EQ(text->Text, QStringLiteral("Amp 2"));
    EXPECT_TRUE(text->Dirty);
    UI.AnswerInput(false);
    EXPECT_FALSE(text->EditContent());
    EXPECT_EQ(text->Text, QStringLiteral("Amp 2"));
}

// The replacement must happen on each way in: the constructor, SetTextAttribute and the input box.
// Both U+2300 and U+2205 turn into U+00D8, and a U+00D8 already there stays.
TEST_F(TTextTest, DiameterSignsBecomeTheSlashedO) {
    TText text(5, 6, 20, 1.0, QStringLiteral("\u2300 5"), QStringLiteral("DejaVu Sans"), 0, nullptr, true, nullptr);
    EXPECT_EQ(text.Text, QStringLiteral("\u00D8 5"));
    text.SetTextAttribute(taText, 0, {}, QStringLiteral("\u2205 7 \u00D8"));
    EXPECT_EQ(text.Text, QStringLiteral("\u00D8 7 \u00D8"));
    UI.AnswerInput(true, QStringLiteral("\u2300"));
    EXPECT_TRUE(text.EditContent());
    EXPECT_EQ(text.Text, QStringLiteral("\u00D8"));
}

// With no engine there is nothing to measure with, so the four corners coincide and the text stays
// dirty for a later drawing.
TEST_F(TTextTest, WithoutADrawingTheFrameIsDegenerate) {
    TText text(5, 6, 20, 1.0, QStringLiteral("abc"), QStringLiteral("DejaVu Sans"), 0, nullptr, true,
               nullptr);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(text.GetPoint(k), (TPoint{5, 6})) << k;
    EXPECT_TRUE(text.Dirty);
}

TEST_F(TTextTest, FirstDrawingMeasuresAndRebuildsTheFrame) {
    TTestDrawing drawing(300, 100);
    TText text(10, 20, 30, 1.0, QStringLiteral("Headend"), QStringLiteral("DejaVu Sans"), 0,
               drawing.LayerAt(0), true, &drawing);
    text.Draw(*drawing.Engine(), false);
    EXPECT_FALSE(text.Dirty);
    int32_t w = 0, h = 0;
    // Measured a second time with the same font, height and factor. The pixel sizes can be
    // compared directly with TextWidth and TextHeight because this engine maps one unit to one
    // pixel.
    drawing.Engine()->MeasureTextDevice(QStringLiteral("Headend"), text.Font, 30, 1.0, 0, w, h);
    EXPECT_EQ(text.TextWidth, w);
    EXPECT_EQ(text.TextHeight, h);
    // y grows downward here: the frame runs right and down from the origin.
    EXPECT_EQ(text.GetPoint(2), (TPoint{10 + w, 20}));
    EXPECT_EQ(text.GetPoint(3), (TPoint{10 + w, 20 + h}));
    EXPECT_EQ(text.RotationCentre, (TPoint{-1000, -1000}));
    // At angle 0 the reference points and the current points are the same.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(text.ReferencePoint(k), text.GetPoint(k));
    // Something dark was written inside the frame.
    bool ink = false;
    for (int x = 10; x < 10 + w && !ink; ++x)
        for (int y = 20; y < 20 + h && !ink; ++y)
            ink = drawing.Pixel(x, y) != clWhite;
    EXPECT_TRUE(ink);
}

TEST_F(TTextTest, AtAScaleTooSmallToMeasureTheFrameStays) {
    TTestDrawing drawing(100, 100);
    // Integer division takes the text height of 30 to 0 as well, so no usable size can come out of
    // a measurement.
    drawing.Engine()->WorldToDeviceLength = [](int32_t& length) { length /= 1000; }; // 100 units -> 0 px
    TText text(10, 20, 30, 1.0, QStringLiteral("Tap"), QStringLiteral("DejaVu Sans"), 0, drawing.LayerAt(0),
               true, &drawing);
    // Sizes set by hand, so that a failed measurement overwriting them with zeros would be
    // noticed.
    text.TextWidth = 120;
    text.TextHeight = 40;
    const TPoint before = text.GetPoint(3);
    text.Draw(*drawing.Engine(), false);
    EXPECT_EQ(text.TextWidth, 120);
    EXPECT_EQ(text.TextHeight, 40);
    EXPECT_EQ(text.GetPoint(3), before);
    EXPECT_TRUE(text.Dirty); // measured at the next drawing that can

    // Now one unit is two pixels: a text 90 pixels wide must be stored as 45 units.
    drawing.Engine()->WorldToDeviceLength = [](int32_t& length) { length *= 2; };
    text.Draw(*drawing.Engine(), false);
    EXPECT_FALSE(text.Dirty);
    int32_t w = 0, h = 0;
    drawing.Engine()->MeasureTextDevice(QStringLiteral("Tap"), text.Font, 30, 1.0, 0, w, h);
    EXPECT_EQ(text.TextWidth, RoundToInt(w / 2.0)); // back in world units
}

TEST_F(TTextTest, RecordWritesOnlyTheStylesThatAreSet) {
    TTestDrawing drawing;
    TText text(0, 0, 25, 0.75, QStringLiteral("Caf\u00E9"), QStringLiteral("DejaVu Sans"), 0,
               drawing.LayerAt(0), true, &drawing);
    text.Font.Bold = true;
    text.Font.Underline = true;
    text.Color = 0x0000FF;
    const QByteArray record = RecordOf(text);
    // Skips the seven letters of the mark and its closing zero, leaving only what the text figure
    // writes itself.
    const QByteArray tail = record.mid(record.indexOf("BaseEnd") + 8);
    // The literals are split because a hex escape swallows any hex digits after it, and both C and
    // D are such digits. The 19 bytes are tag B4 with "Café" in one-byte characters and its zero
    // (6), then tag B5 with the font name and its zero (13).
    QByteArray expected("\xB4"
                        "Caf\xE9\0\xB5"
                        "DejaVu Sans\0",
                        19);
    // Tag 14 holds the height, 25 = 0x19, and tag 15 the colour, both low byte first. Tags belong
    // to the kind of figure: in a rectangle's record 14 is the brush colour.
    expected += QByteArray("\x14\x19\0\0\0\x15\xFF\0\0\0", 10);
    expected += char(220);
    const double factor = 0.75;
    expected += QByteArray(reinterpret_cast<const char*>(&factor), 8);
    // Bold and underline each write a tag with the value 1. Italic and strikeout, being off, write
    // nothing, and must still read back as false below.
    expected += QByteArray("\x5A\x01\x5D\x01", 4);
    EXPECT_EQ(tail, expected);

    const auto back = ReadRecord(record, &drawing);
    auto* read = dynamic_cast<TText*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Style(), (TFontStyle{true, false, true, false}));
    EXPECT_EQ(read->Text, QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(read->Height, 25);
    EXPECT_DOUBLE_EQ(read->WidthFactor, 0.75);
    EXPECT_EQ(read->Color, 0x0000FFu);
}

TEST_F(TTextTest, DrawingAngleFollowsTheFrameOrientation) {
    // Frames of each orientation (device y grows downward): the text must come out in the
    // direction from point 1 to point 2, with its body on the side of point 4.
    for (const int32_t angle : {0, 900, 1800, -900, 450}) {
        TTestDrawing drawing(400, 400);
        TText text(200, 200, 40, 1.0, QStringLiteral("MMMM"), QStringLiteral("DejaVu Sans"), 0,
                   drawing.LayerAt(0), true, &drawing);
        // Without this first drawing the frame would be a single point, and turning it would give
        // no direction to follow.
        text.Draw(*drawing.Engine(), false); // measure: frame at angle 0
        text.RotateBy(angle, {200, 200});
        // The angle is kept as given, in tenths of a degree: -900 is not turned into 2700.
        EXPECT_EQ(text.Angle, angle == 0 ? 0 : angle) << angle;
        // Wipes the ink of the unturned text, which would otherwise be counted as lying outside
        // the turned frame.
        drawing.Canvas->SetBrush(TCanvasBrush{clWhite, bsSolid});
        drawing.Canvas->FillRect(0, 0, 400, 400);
        text.Draw(*drawing.Engine(), false);
        // Ink lies inside the frame's bounding box and not across from it.
        const TRect box = text.GetBoundsRect();
        int inside = 0, outside = 0;
        for (int x = 0; x < 400; x += 2)
            for (int y = 0; y < 400; y += 2) {
                if (drawing.Pixel(x, y) == clWhite) continue;
                // Three pixels of slack allow for glyph edges that reach slightly past the
                // measured frame. At 45 degrees the box is larger than the frame itself, so the
                // check is looser there.
                const bool in =
                    x >= box.Left - 3 && x <= box.Right + 3 && y >= box.Top - 3 && y <= box.Bottom + 3;
                (in ? inside : outside)++;
            }
        // Keeps a text that draws nothing from passing on the outside count alone.
        EXPECT_GT(inside, 20) << angle;
        EXPECT_EQ(outside, 0) << angle;
    }
}

TEST_F(TTextTest, HitTestIsStrictlyInsideTheFrame) {
    TText text(0, 0, 20, 1.0, QStringLiteral("x"), QString(), 0, nullptr, true, nullptr);
    // The frame is set by hand, as a text without a drawing has none. Points on the left edge (0,
    // 20) and the bottom edge (50, 40) must miss, and no drawing is needed before a hit.
    const TPoint frame[4] = {{0, 0}, {100, 0}, {100, 40}, {0, 40}};
    for (int k = 1; k <= 4; ++k)
        text.SetPoint(k, frame[k - 1]);
    EXPECT_TRUE(text.HitTest(50, 20));
    EXPECT_FALSE(text.HitTest(0, 20));
    EXPECT_FALSE(text.HitTest(50, 40));
    EXPECT_FALSE(text.HitTest(101, 20));
}

TEST_F(TTextTest, CharacterSetsAndInspector) {
    // Turns a character set number into its place in the inspector's list; a number not in the
    // list, such as 42, gives place 0.
    EXPECT_EQ(TText::CharsetIndex(255), 7);
    EXPECT_EQ(TText::CharsetIndex(238), 14);
    EXPECT_EQ(TText::CharsetIndex(42), 0);
    TTestDrawing drawing;
    TText text(0, 0, 20, 1.0, QStringLiteral("x"), QStringLiteral("DejaVu Sans"), 255, drawing.LayerAt(0),
               true, &drawing);
    text.BuildInspector();
    text.RefreshInspector();
    QStringList names;
    for (const auto& p : text.InspectorObject->Properties)
        names << p->Name;
    EXPECT_EQ(names, (QStringList{"Name", "Handle", "FontName", "Height", "HWRatio", "Color", "Bold",
                                  "Italic", "Underline", "Strikeout", "CharacterSet"}));
    EXPECT_EQ(text.InspectorObject->Find(QStringLiteral("CharacterSet"))->GetValueText(),
              QStringLiteral("OEM_CHARSET"));
    TPropertyValue value;
    // The inspector hands back the place in the list and not the character set number: place 15
    // must store 204.
    value.ByteValue = 15; // RUSSIAN_CHARSET
    text.Dirty = false;
    text.ApplyInspectorChange(QStringLiteral("CharacterSet"), value);
    EXPECT_EQ(text.Charset, 204);
    EXPECT_TRUE(text.Dirty);
    value.ByteValue = 1;
    text.ApplyInspectorChange(QStringLiteral("Italic"), value);
    EXPECT_TRUE(text.Font.Italic);
    EXPECT_EQ(drawing.PropertyChanges.size(), 2u);
}

TEST_F(TTextTest, AttributesScaleAndClone) {
    TText text(0, 0, 20, 1.0, QStringLiteral("x"), QStringLiteral("DejaVu Sans"), 0, nullptr, true, nullptr);
    text.Dirty = false;
    // The first argument chooses which of the others counts: the number for colour and size, the
    // style for taStyle, the string for taText.
    EXPECT_TRUE(text.SetTextAttribute(taColor, 0x00FF00, {}, {}));
    EXPECT_EQ(text.Color, 0x00FF00u);
    EXPECT_FALSE(text.Dirty); // a colour needs no new frame
    EXPECT_TRUE(text.SetTextAttribute(taFontSize, 35, {}, {}));
    EXPECT_EQ(text.Height, 35);
    EXPECT_TRUE(text.Dirty);
    text.SetTextAttribute(taStyle, 0, TFontStyle{false, true, false, true}, {});
    EXPECT_EQ(text.Style(), (TFontStyle{false, true, false, true}));
    text.SetTextAttribute(taText, 0, {}, QStringLiteral("new"));
    EXPECT_EQ(text.Text, QStringLiteral("new"));
    // The height follows the second percentage, the vertical one; the first, 100, would have left
    // it at 35.
    text.ScaleBy(100, 50, {0, 0});
    EXPECT_EQ(text.Height, 18); // 17.5 to the even 18
    text.RotateBy(900, {0, 0});
    // Cloned after all the edits, so the copy must carry the changed values and not those of the
    // constructor.
    const auto clone = text.Clone();
    auto* copy = dynamic_cast<TText*>(clone.get());
    EXPECT_EQ(copy->Height, 18);
    EXPECT_EQ(copy->Angle, text.Angle);
    EXPECT_EQ(copy->Style(), text.Style());
    EXPECT_EQ(copy->Color, 0x00FF00u);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(copy->GetPoint(k), text.GetPoint(k));
}

} // namespace
