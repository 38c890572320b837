/*
 * Checks the label class TEtichetta against a fake drawing: its saved record, turning and
 * mirroring, placing beside devices and cables, and copying. A label keeps text, font, X, Y,
 * QuarterTurns and Mirror itself, and AttachFigure builds the figure on the drawing from them.
 * From then on the figure can move on its own, so saving and cloning take the place from the
 * figure and not from X and Y. Expected places are exact because the fake gives a text 10 units of
 * width per character and automatic placing snaps to a 5-unit grid. The tests share no state; each
 * makes the labels and drawings it needs.
 */
#include "CableHelpers.h"
#include "DispositiviPassivi.h"
#include "Etichette.h"
#include "RecordBytes.h"
#include "SchematicFakes.h"

#include <gtest/gtest.h>

namespace {

// Charset 0 is a value the loader accepts; -1 and 256 are refused in the round-trip test. The size
// is a parameter because the text height, and so the expected places, depend on it.
TFontSpec Font(int size = 9) {
    TFontSpec font;
    font.Name = QStringLiteral("Arial");
    font.Size = size;
    font.Charset = 0;
    font.Color = 0x800000;
    return font;
}

// A label shown on the drawing at (x, y) with the text.
std::unique_ptr<TEtichetta> ShownLabel(TFakeDrawing& drawing, const QString& text, int32_t x, int32_t y) {
    auto label = std::make_unique<TEtichetta>();
    label->SetText(text);
    label->SetFont(Font());
    label->X = x;
    label->Y = y;
    // Attached last, since the figure is built from the text, font and place set above. A label
    // that is not attached has no TextFigure.
    label->AttachFigure(slText, drawing);
    return label;
}

} // namespace

TEST(Etichetta, RecordLayoutAndRoundTrip) {
    TEtichetta label;
    label.SetText(QStringLiteral("TAP-410 \u20ac"));
    label.SetFont(Font(10));
    label.X = 120;
    label.Y = -35;
    label.QuarterTurns = 3;
    label.Mirror = 4;
    TMemoryStream out;
    label.SaveToStream(out);
    // The record is a run of numbered fields: class name, version, text, font, then place and
    // orientation, with the numbers jumping from 7 to 12. The text is given raw because the euro
    // sign is stored as the single byte 0x80, as in Windows-1252. The explicit length 11 counts
    // the field number, nine text bytes and the closing zero, which QByteArray would otherwise
    // drop.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "TEtichetta")
                                    .Text(2, "1.0")
                                    .Raw(QByteArray("\x03TAP-410 \x80\0", 11))
                                    .Text(4, "Arial")
                                    .Int(5, 10)
                                    .Int(6, 0)
                                    .Int(7, 0x800000)
                                    .Int(12, 120)
                                    .Int(13, -35)
                                    .Int(14, 3)
                                    .Int(15, 4)
                                    .Bytes();
    EXPECT_EQ(out.Bytes(), expected);
    TMemoryStream in(expected);
    std::unique_ptr<TEtichetta> copy = TEtichetta::LoadFromStream(in);
    EXPECT_EQ(copy->GetText(), label.GetText());
    EXPECT_EQ(copy->GetFontCopy().Size, 10);
    EXPECT_EQ(copy->X, 120);
    EXPECT_EQ(copy->Y, -35);
    EXPECT_EQ(copy->QuarterTurns, 3);
    EXPECT_EQ(copy->Mirror, 4);
    EXPECT_EQ(copy->TextFigure, nullptr) << "a loaded label is not shown";
    // The UID is no field of the record, so a loaded label gets one of its own and two copies of
    // one record can live side by side.
    EXPECT_NE(GetUID(*copy), GetUID(label));
    TMemoryStream again;
    copy->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), expected);
    ExpectEveryTruncationFails(expected, [](TStream& s) { TEtichetta::LoadFromStream(s); });

    // The replacement has the same length, so the record stays well formed and only the class name
    // can be the cause of the exception.
    QByteArray wrongClass = expected;
    wrongClass.replace("TEtichetta", "TEtichettX");
    TMemoryStream wrong(wrongClass);
    EXPECT_THROW(TEtichetta::LoadFromStream(wrong), EStreamError);
    // The values lie just outside one byte. Saving writes them without complaint; it is the loader
    // that refuses them.
    for (int32_t charset : {-1, 256}) {
        TEtichetta bad;
        TFontSpec font = Font();
        font.Charset = charset;
        bad.SetFont(font);
        TMemoryStream s;
        bad.SaveToStream(s);
        // Writing leaves the position at the end, so the stream must be rewound before it is read.
        s.SetPosition(0);
        EXPECT_THROW(TEtichetta::LoadFromStream(s), EStreamError) << "character set " << charset;
    }
}

TEST(Etichetta, SavedWhileDraggedLoadsAtTheDraggedPlace) {
    TFakeDrawing drawing;
    auto label = ShownLabel(drawing, QStringLiteral("25m"), 300, 400);
    label->TextFigure->Figure().MoveBy(35, -20); // dragged, position not stored
    // Moving the figure does not touch the label's fields. SaveToStream must therefore ask the
    // figure: 300 + 35 = 335 and 400 - 20 = 380.
    EXPECT_EQ(label->X, 300);
    TMemoryStream out;
    label->SaveToStream(out);
    out.SetPosition(0);
    std::unique_ptr<TEtichetta> copy = TEtichetta::LoadFromStream(out);
    EXPECT_EQ(copy->X, 335);
    EXPECT_EQ(copy->Y, 380);
    copy->AttachFigure(slText, drawing);
    EXPECT_EQ(ExtentOf(copy->TextFigure->Figure()), ExtentOf(label->TextFigure->Figure()));
}

TEST(Etichetta, TransformStateTable) {
    struct Case {
        int Kind;
        uint8_t Turns;
        uint8_t Mirror;
        uint8_t ExpectedTurns;
        uint8_t ExpectedMirror;
    };
    // Turns count modulo 4. Unmirrored, kind 1 adds a turn (3 becomes 0) and kind 3 takes one away
    // (0 becomes 3); with Mirror at 4 the two swap direction, so kind 1 leads from 2 to 1. Kind 2
    // adds two turns either way. Kind 4 flips Mirror between 0 and 4 and keeps the turns; kind 5
    // flips it and adds two turns.
    const Case cases[] = {
        {1, 0, 0, 1, 0}, {1, 3, 0, 0, 0}, {1, 0, 4, 3, 4}, {1, 2, 4, 1, 4}, {2, 1, 0, 3, 0},
        {2, 3, 4, 1, 4}, {3, 0, 0, 3, 0}, {3, 1, 0, 0, 0}, {3, 3, 4, 0, 4}, {4, 2, 0, 2, 4},
        {4, 2, 4, 2, 0}, {5, 1, 0, 3, 4}, {5, 3, 4, 1, 0}, {5, 0, 0, 2, 4},
    };
    for (const Case& c : cases) {
        TEtichetta label;
        label.QuarterTurns = c.Turns;
        label.Mirror = c.Mirror;
        // No figure is attached: the stored state changes without one. With true the state is
        // updated, with false further down it is left as it was.
        label.Transform(static_cast<TSheetTransform>(c.Kind), true);
        EXPECT_EQ(label.QuarterTurns, c.ExpectedTurns)
            << "kind " << c.Kind << " from " << int(c.Turns) << "/" << int(c.Mirror);
        EXPECT_EQ(label.Mirror, c.ExpectedMirror) << "kind " << c.Kind;
        label.Transform(static_cast<TSheetTransform>(c.Kind), false);
        EXPECT_EQ(label.QuarterTurns, c.ExpectedTurns) << "without update the state stays";
    }
}

TEST(Etichetta, OrientationIsRebuiltFromTheStoredState) {
    // Every reachable state: a label turned and mirrored by the user, saved, loaded and shown
    // again looks the same and stands at the same place.
    const std::vector<std::vector<int>> edits = {{1},    {2},    {3},       {4},    {5},
                                                 {1, 4}, {4, 1}, {4, 1, 1}, {5, 3}, {1, 5, 2}};
    // The order of steps matters. {1, 4} ends at one turn with Mirror 4, but {4, 1} at three,
    // because the mirrored label turns the other way. Together the lists reach each combination of
    // turns and mirror except the untouched one.
    for (const auto& steps : edits) {
        TFakeDrawing drawing;
        auto label = ShownLabel(drawing, QStringLiteral("Partitore"), 500, 600);
        for (int kind : steps)
            label->Transform(static_cast<TSheetTransform>(kind), true);
        TMemoryStream out;
        label->SaveToStream(out);
        out.SetPosition(0);
        std::unique_ptr<TEtichetta> copy = TEtichetta::LoadFromStream(out);
        copy->AttachFigure(slText, drawing);
        // Equal extents alone prove little: a half turn or a mirroring keeps width and height, so
        // a wrongly oriented label could still cover the same rectangle. Hence the second
        // comparison, of a single corner.
        const TRect shown = ExtentOf(label->TextFigure->Figure());
        const TRect rebuilt = ExtentOf(copy->TextFigure->Figure());
        EXPECT_EQ(rebuilt, shown) << "steps " << steps.size() << " first " << steps[0];
        // The same look: the text box's first corner (where the text starts) at the same place.
        EXPECT_EQ(copy->TextFigure->Figure().GetPoint(1), label->TextFigure->Figure().GetPoint(1))
            << "steps " << steps.size() << " first " << steps[0];
    }
}

TEST(Etichetta, UnknownOrientationShowsTheMessageAndLeavesTheFigure) {
    // Must exist before AttachFigure, which raises the message while it builds the figure.
    TUIScope ui;
    TFakeDrawing drawing;
    TEtichetta label;
    label.SetText(QStringLiteral("x"));
    // Mirror is otherwise 0 or 4, so 2 has no orientation. The valid quarter turn is then not
    // applied either, and the figure stands unturned with its first corner at X, Y.
    label.Mirror = 2;
    label.QuarterTurns = 1;
    label.X = 50;
    label.Y = 60;
    label.AttachFigure(slText, drawing);
    EXPECT_EQ(ui.Messages(), QStringList{QStringLiteral("accifenti")});
    EXPECT_EQ(ExtentOf(label.TextFigure->Figure()).Left, 50);
    EXPECT_EQ(label.TextFigure->Figure().GetPoint(1), (TPoint{50, 60}));
}

TEST(Etichetta, DeviceLabelSitsAboveTheSymbol) {
    TFakeDrawing drawing;
    TDerivatore tap;
    // The corner (203, 507) is off the 5-unit grid on purpose, so that snapping on creation and no
    // snapping in Realign give different results.
    TFakeSymbol* symbol = PlaceDevice(drawing, tap, 203, 507, 100, 40);
    // Text "TAP" of 30 units, height FontSizeToTextHeight(9) = 39.
    tap.DeviceLabel = TEtichetta::CreateForDevice(&tap, drawing, slText, ExtentOf(*symbol), Font(),
                                                  QStringLiteral("TAP"));
    ASSERT_NE(tap.DeviceLabel->TextFigure, nullptr);
    const TRect e = ExtentOf(tap.DeviceLabel->TextFigure->Figure());
    // Created at the snapped corner (200, 505); dx = (200 - 200) - (15 - 51.5) = 36.5 -> 36,
    // snapped 35; dy = 505 - 544 - 15 = -54, snapped -50.
    EXPECT_EQ(e.Left, 235);
    // Snapping drops the remainder toward zero, so -54 gives -50 and the top is 505 - 50 = 455.
    // With the height of 39 the bottom is 494.
    EXPECT_EQ(e.Top, 455);
    EXPECT_EQ(e.Bottom, 494) << "about 15 units above the symbol, on the 5-unit grid";
    EXPECT_EQ(tap.DeviceLabel->X, 235) << "the place is stored";
    EXPECT_EQ(tap.DeviceLabel->Y, 455);
    EXPECT_EQ(tap.DeviceLabel->OwnerDevice(), &tap);
    EXPECT_EQ(tap.DeviceLabel->TextFigure->Label(), tap.DeviceLabel.get());
    EXPECT_EQ(drawing.LastTextLayer, slText);

    // Near the top edge of the work area the label is kept inside it.
    TDerivatore high;
    TFakeSymbol* highSymbol = PlaceDevice(drawing, high, 400, 20, 100, 40);
    high.DeviceLabel = TEtichetta::CreateForDevice(&high, drawing, slText, ExtentOf(*highSymbol),
                                                   Font(), QStringLiteral("TAP"));
    // The same arithmetic would give 20 - 59 - 15 = -54, snapped to -50, and so a top of -30; it
    // is held at 0.
    EXPECT_EQ(ExtentOf(high.DeviceLabel->TextFigure->Figure()).Top, 0);

    // Moved away, Realign puts it back above the symbol's own extent (not snapped first):
    // from (535, 755), dx = (203 - 535) - (15 - 50) = -297 -> -295, dy = 507 - 794 - 15 -> -300.
    tap.DeviceLabel->TextFigure->Figure().MoveBy(300, 300);
    // The left edge becomes 535 - 295 = 240 and not the 235 of creation, because the distance is
    // now measured from 203 instead of 200. The top is 755 - 300 = 455 again.
    tap.RealignLabel();
    EXPECT_EQ(ExtentOf(tap.DeviceLabel->TextFigure->Figure()), (TRect{240, 455, 270, 494}));
}

TEST(Etichetta, FreeingRemovesTheTextFigure) {
    TFakeDrawing drawing;
    TDerivatore tap;
    PlaceDevice(drawing, tap, 200, 500, 100, 40);
    TLabelFigure* figure = tap.CreateLabel(Font(), slText, drawing);
    ASSERT_NE(figure, nullptr);
    // The address is taken while the figure lives. After FreeLabel it only serves as a key for
    // Holds and must not be dereferenced.
    const TFigure* shown = &figure->Figure();
    EXPECT_TRUE(drawing.Holds(shown));
    tap.FreeLabel();
    EXPECT_EQ(tap.DeviceLabel, nullptr);
    EXPECT_FALSE(drawing.Holds(shown));
}

TEST(Etichetta, CableAnchorTable) {
    struct Case {
        const char* Name;
        std::vector<TPoint> Points; // port, then per bend a node, then port
        TPoint Expected;
    };
    // The anchor lies half the total length along the path. With legs of 300 and 100 the half is
    // 200, still on the first leg; with 100 and 300 it is 100 past the node. A length of 5 gives
    // 2.5, rounded to the even 2.
    const Case cases[] = {
        {"straight", {{0, 0}, {100, 0}}, {50, 0}},
        {"odd length rounds half to even", {{0, 0}, {5, 0}}, {2, 0}},
        {"one bend, middle on the first leg", {{0, 0}, {0, 300}, {100, 300}}, {0, 200}},
        {"one bend, middle on the second leg", {{0, 0}, {0, 100}, {300, 100}}, {100, 100}},
        {"middle exactly at a node", {{0, 0}, {0, 100}, {100, 100}}, {0, 100}},
        {"zero length: centre of the first figure", {{40, 40}, {40, 40}}, {40, 40}},
    };
    for (const Case& c : cases) {
        TFakeDrawing drawing;
        TCablePath path;
        auto* start = drawing.Make<TFakePortFigure>(c.Points.front().X, c.Points.front().Y);
        path.push_back(start);
        TFigure* previous = start;
        // Builds the path as figure, segment, figure and so on. Three points give port, segment,
        // node, segment, port: the last point becomes a port, those between become nodes. The
        // casts give both branches of the choice one type.
        for (size_t i = 1; i < c.Points.size(); ++i) {
            TFigure* next =
                i + 1 == c.Points.size()
                    ? static_cast<TFigure*>(drawing.Make<TFakePortFigure>(c.Points[i].X, c.Points[i].Y))
                    : static_cast<TFigure*>(drawing.Make<TFakeNode>(c.Points[i].X, c.Points[i].Y));
            // Alternate the segments' directions: the walk must follow the path, not the
            // segments' own point order.
            auto* segment = i % 2 ? drawing.Make<TFakeSegment>(previous->GetPoint(1), next->GetPoint(1))
                                  : drawing.Make<TFakeSegment>(next->GetPoint(1), previous->GetPoint(1));
            path.push_back(segment);
            path.push_back(next);
            previous = next;
        }
        EXPECT_EQ(TEtichetta::GetCableAnchor(path), c.Expected) << c.Name;
    }
}

TEST(Etichetta, CableLabelCentredOnTheAnchor) {
    TFakeDrawing drawing;
    TDerivatore a;
    TDerivatore b;
    a.Points->Add(std::make_unique<TPuntoContattoUscita>());
    b.Points->Add(std::make_unique<TPuntoContattoIngresso>());
    PlaceDevice(drawing, a, 100, 1000, 40, 20);
    PlaceDevice(drawing, b, 700, 1000, 40, 20);
    auto cable = Connect(drawing, static_cast<TFakePortFigure*>(a.Points->Item(0).Figure),
                         static_cast<TFakePortFigure*>(b.Points->Item(0).Figure));
    // The devices stand at the same height, so the middle between X 100 and X 700 is (400, 1000).
    const TPoint anchor = TEtichetta::GetCableAnchor(cable->Path);
    EXPECT_EQ(anchor, (TPoint{400, 1000}));
    cable->Label = TEtichetta::CreateForCable(cable.get(), drawing, slText, anchor, Font(), "20m");
    const TRect e = ExtentOf(cable->Label->TextFigure->Figure());
    // 30 x 39 centred on (400, 1000): left 385, top 980.5 -> 980 (even), then snapped down.
    EXPECT_EQ(e.Left, 385);
    EXPECT_EQ(e.Top, 980);
    EXPECT_EQ(cable->Label->OwnerCable(), cable.get());
    cable->Label->TextFigure->Figure().MoveBy(-80, 45);
    // Realign gets no anchor; it has to find it again through the owning cable, and must land
    // exactly where creation put the label.
    cable->Label->Realign();
    EXPECT_EQ(ExtentOf(cable->Label->TextFigure->Figure()), e);
}

TEST(Etichetta, CloneDetachedAndFont) {
    TFakeDrawing drawing;
    auto label = ShownLabel(drawing, QStringLiteral("ABC"), 100, 200);
    label->TextFigure->Figure().Selected = true;
    // Moved but not stored, so the clone can have 105, 205 only from the figure.
    label->TextFigure->Figure().MoveBy(5, 5);
    label->QuarterTurns = 2;
    std::unique_ptr<TEtichetta> copy = label->CloneDetached();
    EXPECT_EQ(copy->TextFigure, nullptr);
    EXPECT_EQ(copy->GetText(), QStringLiteral("ABC"));
    EXPECT_EQ(copy->GetFontCopy(), label->GetFontCopy());
    EXPECT_EQ(copy->X, 105);
    EXPECT_EQ(copy->Y, 205);
    EXPECT_EQ(copy->QuarterTurns, 2);
    EXPECT_EQ(copy->FigureSelected, 1);
    // The clone has no figure, so it remembers the original's selection and its index in the
    // drawing as plain values.
    EXPECT_EQ(copy->FigurePosition, drawing.IndexOfFigure(&label->TextFigure->Figure()));
    EXPECT_EQ(copy->OwnerDevice(), nullptr);
    EXPECT_NE(GetUID(*copy), GetUID(*label));

    auto* text = static_cast<TFakeLabelFigure*>(label->TextFigure);
    TFontSpec big = Font(12);
    big.Name = QStringLiteral("Courier");
    big.Color = 255;
    // On a shown label the setters work twice: they store the value and pass it on to the figure,
    // without a new AttachFigure.
    label->SetFont(big);
    EXPECT_EQ(text->FontName, QStringLiteral("Courier"));
    EXPECT_EQ(text->Height(), FontSizeToTextHeight(12));
    EXPECT_EQ(text->Color, 255);
    EXPECT_EQ(label->GetFontCopy(), big);
    label->SetText(QStringLiteral("ABCDE"));
    EXPECT_EQ(text->Text(), QStringLiteral("ABCDE"));
    // Five characters of 10 units give 50. The fake's width ignores the font size, as the
    // three-letter texts at size 9 take 30.
    EXPECT_EQ(ExtentOf(*text).Width(), 50) << "the frame follows the text";
    label->SetFontName(QStringLiteral("Times"));
    EXPECT_EQ(text->FontName, QStringLiteral("Times"));
    EXPECT_EQ(label->GetFontName(), QStringLiteral("Times"));
}
