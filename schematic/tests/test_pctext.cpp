// The sheet's texts: the frame on the 5-unit grid, the angle and anchor a text is drawn with,
// label texts (made by the drawing, selected, hit, edited through the text editor form, their
// popup, a cable's label keeping its offset), device numbers, blocks of lines, and the records
// of labels and texts.

#include "Cavi.h"
#include "ListaCavi.h"
#include "SymbolTestSupport.h"
#include "Utils.h"

#include <gtest/gtest.h>

namespace {

// ---- the frame ---------------------------------------------------------------------------

TEST(TextFrame, TheFrameLiesOnTheFiveUnitGrid) {
    // Corners are listed in the order the figure numbers them, 1 to 4. Angle is in tenths of a
    // degree, so 900 is a quarter turn and 1800 a half turn.
    struct TCase {
        const char* Name;
        int32_t X, Y, Width, Height, Angle, VerticalZero, HorizontalZero;
        TPoint Corners[4];
    };
    // The expected numbers fit two different roundings. The first corner drops to the grid towards
    // zero: 13 gives 10, -7 gives -5, -3 gives 0. The far edge is taken from the raw corner plus
    // or minus the size and rounded up: 27 + 16 = 43 gives 45, 13 - 42 = -29 gives -25, and -7 +
    // 12 = 5 stays 5. Starting from the already rounded -5 would give 7 and then 10, which is not
    // what the case expects.
    const TCase cases[] = {
        {"sheet", 13, 27, 42, 16, 0, 1, 0, {{10, 25}, {55, 25}, {55, 45}, {10, 45}}},
        {"on the grid already", 10, 25, 40, 15, 0, 1, 0, {{10, 25}, {50, 25}, {50, 40}, {10, 40}}},
        {"y upwards", 13, 27, 42, 16, 0, 0, 0, {{10, 25}, {55, 25}, {55, 15}, {10, 15}}},
        {"x leftwards", 13, 27, 42, 16, 0, 1, 1, {{10, 25}, {-25, 25}, {-25, 45}, {10, 45}}},
        {"negative corner", -7, -3, 12, 11, 0, 1, 0, {{-5, 0}, {5, 0}, {5, 10}, {-5, 10}}},
        {"a quarter turn", 20, 30, 40, 10, 900, 1, 0, {{20, 30}, {20, -10}, {30, -10}, {30, 30}}},
        {"a half turn", 20, 30, 40, 10, 1800, 1, 0, {{20, 30}, {-20, 30}, {-20, 20}, {20, 20}}},
    };
    for (const TCase& c : cases) {
        TJText text(c.X, c.Y, 35, QStringLiteral("abc"), QStringLiteral("Arial"), 0, 0, nullptr, true,
                    nullptr);
        // The axis directions, angle and size are set by hand, so the result does not depend on
        // the metrics of an installed font. They have to be in place before RecalcTextFrame, which
        // works from them.
        text.VerticalZero = c.VerticalZero;
        text.HorizontalZero = c.HorizontalZero;
        text.Angle = c.Angle;
        text.TextWidth = c.Width;
        text.TextHeight = c.Height;
        text.RecalcTextFrame();
        // Figure points count from 1 while the array counts from 0. GetPoint and ReferencePoint
        // are both checked because they must agree on the same four corners.
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(text.GetPoint(k), c.Corners[k - 1]) << c.Name << " corner " << k;
            EXPECT_EQ(text.ReferencePoint(k), c.Corners[k - 1]) << c.Name << " corner " << k;
        }
        // Recalculating leaves this centre at (-1000, -1000), for the turned frames as well as the
        // straight ones.
        EXPECT_EQ(text.RotationCentre, (TPoint{-1000, -1000})) << c.Name;
    }
}

// ---- drawing -----------------------------------------------------------------------------

// A finished text whose frame has the three corners given (the fourth closes the box).
std::unique_ptr<TJText> TextWithFrame(TPoint c1, TPoint c2, TPoint c3) {
    // The first corner doubles as the position given to the constructor. The size set below stays
    // 40 by 20 whatever corners the caller passes, so only the corners tell the drawing which way
    // the text runs.
    auto text = std::make_unique<TJText>(c1.X, c1.Y, 30, QStringLiteral("Tx"), QStringLiteral("DejaVu Sans"),
                                         0, 0x123456, nullptr, true, nullptr);
    text->SetPoint(1, c1);
    text->SetPoint(2, c2);
    text->SetPoint(3, c3);
    // This completes a parallelogram: (100,100), (140,100), (140,120) give (100,120). It also
    // holds for a slanted frame, where (100,100), (130,130), (110,150) give (80,120).
    text->SetPoint(4, TPoint{c1.X + c3.X - c2.X, c1.Y + c3.Y - c2.Y});
    text->TextWidth = 40;
    text->TextHeight = 20;
    // Marks the text as up to date, the state CreateLabelText leaves its texts in. The tests below
    // count on the corners set here still being the ones drawn.
    text->Dirty = false;
    return text;
}

// The text's own Angle is not set here; the expected angle follows from the direction of corner 1
// to corner 2 and the side on which corner 3 lies.
TEST(TextDrawing, TheFrameCornersGiveTheAngleAndTheAnchor) {
    EnsureApp();
    struct TCase {
        const char* Name;
        TPoint C1, C2, C3;
        int32_t Angle;
        int Anchor; // 1 or 2
    };
    // The first eight cases come in pairs, a frame and its mirror image. Both of a pair expect the
    // same angle and the same sheet point, so a mirrored text stays readable: corner 1 of the
    // first case and corner 2 of the second are both (100,100). The slanted frame fits no axis and
    // falls back to angle 0 at corner 1.
    const TCase cases[] = {
        {"along x, down", {100, 100}, {140, 100}, {140, 120}, 0, 1},
        {"back along x, down", {140, 100}, {100, 100}, {100, 120}, 0, 2},
        {"down along y, c3 left", {100, 100}, {100, 140}, {80, 140}, -900, 1},
        {"up along y, c3 left", {100, 140}, {100, 100}, {80, 100}, -900, 2},
        {"back along x, up", {140, 120}, {100, 120}, {100, 100}, 1800, 1},
        {"along x, up", {100, 120}, {140, 120}, {140, 100}, 1800, 2},
        {"up along y, c3 right", {100, 140}, {100, 100}, {120, 100}, 900, 1},
        {"down along y, c3 right", {100, 100}, {100, 140}, {120, 140}, 900, 2},
        {"slanted", {100, 100}, {130, 130}, {110, 150}, 0, 1},
    };
    for (bool flipped : {false, true}) {
        for (const TCase& c : cases) {
            TRecordingCanvas canvas(400, 400);
            TPCDrawEngine engine;
            TPointConverter toDevice;
            // Without flipping the converter stays empty and sheet points reach the canvas
            // unchanged. With it y = 100 becomes 200. The angle is expected to be plainly negated
            // and not normalised, so 1800 becomes -1800.
            if (flipped) toDevice = [](int32_t&, int32_t& y) { y = 300 - y; };
            engine.Attach(&canvas, false, nullptr, {}, {}, {}, toDevice);
            std::unique_ptr<TJText> text = TextWithFrame(c.C1, c.C2, c.C3);
            text->Draw(engine, false);
            ASSERT_EQ(canvas.Texts.size(), 1u) << c.Name;
            // The expected corner goes through the same conversion as the drawing, so one table
            // serves both directions of y.
            const TPoint anchor = engine.ToDevice(c.Anchor == 1 ? c.C1 : c.C2);
            EXPECT_EQ(canvas.Texts[0].X, anchor.X) << c.Name << (flipped ? " flipped" : "");
            EXPECT_EQ(canvas.Texts[0].Y, anchor.Y) << c.Name << (flipped ? " flipped" : "");
            // With the device's y running the other way the angle changes its sign.
            EXPECT_EQ(canvas.Texts[0].Font.Escapement, flipped ? -c.Angle : c.Angle)
                << c.Name << (flipped ? " flipped" : "");
            EXPECT_EQ(canvas.Texts[0].Font.Color, 0x123456u) << c.Name;
        }
    }
}

TEST(TextDrawing, GreyedGhostAndScaledTexts) {
    EnsureApp();
    // Greyed: the text in $C0C0C0 whatever its colour.
    {
        TRecordingCanvas canvas(400, 400);
        TPCDrawEngine engine;
        engine.Attach(&canvas, false, nullptr, {}, {}, {}, {});
        // The temporary text lives until the end of this statement, which is long enough because
        // the canvas keeps its own record of what was drawn.
        TextWithFrame({100, 100}, {140, 100}, {140, 120})->Draw(engine, true);
        ASSERT_EQ(canvas.Texts.size(), 1u);
        EXPECT_EQ(canvas.Texts[0].Font.Color, clGreyed);
    }
    // Unfinished (a tool's ghost): only the frame, in XOR.
    {
        TRecordingCanvas canvas(400, 400);
        TPCDrawEngine engine;
        engine.Attach(&canvas, false, nullptr, {}, {}, {}, {});
        std::unique_ptr<TJText> ghost = TextWithFrame({100, 100}, {140, 100}, {140, 120});
        // TextWithFrame returns a finished text, so the flag is cleared afterwards to get the
        // ghost. Exactly one shape is then expected: the frame, and no text.
        ghost->Finished = false;
        ghost->Draw(engine, false);
        EXPECT_TRUE(canvas.Texts.empty());
        ASSERT_EQ(canvas.Shapes.size(), 1u);
        EXPECT_EQ(canvas.Shapes[0].Pen.Mode, pmXor);
        EXPECT_EQ(canvas.Shapes[0].Pen.Color, clToolColor);
    }
    // At twice the size the text is stretched to fill twice its frame's width.
    for (int32_t zoom : {1, 2, 3}) {
        TRecordingCanvas canvas(800, 800);
        TPCDrawEngine engine;
        // The converters come in pairs, first device to sheet by dividing and then sheet to device
        // by multiplying, once for lengths and once for points. Each pair must stay inverse, or
        // the measured and the drawn width would no longer be comparable.
        engine.Attach(
            &canvas, false, nullptr, [zoom](int32_t& v) { v /= zoom; }, [zoom](int32_t& v) { v *= zoom; },
            [zoom](int32_t& x, int32_t& y) { x /= zoom, y /= zoom; },
            [zoom](int32_t& x, int32_t& y) { x *= zoom, y *= zoom; });
        auto text = std::make_unique<TJText>(100, 100, 40, QStringLiteral("Ondaschema 12,5m"),
                                             QStringLiteral("DejaVu Sans"), 0, 0, nullptr, true, nullptr);
        text->VerticalZero = 1;
        // The frame is measured through the same engine before drawing, because the drawn font is
        // fitted to TextWidth. A width of 0 would make the comparison below empty, hence the
        // assertion that follows.
        text->MeasureFrame(engine);
        ASSERT_GT(text->TextWidth, 0);
        text->Draw(engine, false);
        ASSERT_EQ(canvas.Texts.size(), 1u);
        // The canvas records the font but not the resulting width, so that font is selected again
        // and the text measured with it.
        canvas.SetFont(canvas.Texts[0].Font);
        const double drawn = canvas.TextExtent(text->Text).width();
        // The tolerance is 8 percent of the target, as a font's width can only be fitted
        // approximately. A frame 100 wide at zoom 2 should be drawn 200 wide, give or take 16.
        EXPECT_NEAR(drawn, double(zoom) * text->TextWidth, 0.08 * zoom * text->TextWidth) << zoom;
    }
}

// ---- label texts on a sheet --------------------------------------------------------------

class LabelTextTest : public ::testing::Test, public TSheetFixture {
protected:
    // Name, size and colour are repeated as literals in the expectations of several tests below,
    // so a change here has to be carried over to them.
    TFontSpec LabelFont() const {
        TFontSpec font;
        font.Name = QStringLiteral("DejaVu Sans Mono");
        font.Size = 8;
        font.Color = 0x800000;
        font.Charset = 0;
        return font;
    }
    // The label must already have its text figure, and that figure must be a TPCText: the cast
    // result is dereferenced at once.
    TPCText& TextOf(const TEtichetta& label) { return *dynamic_cast<TPCText*>(label.TextFigure); }
    // A tap at (300, 400) with its label.
    TEtichetta& LabelledTap() {
        TDispositivo& tap = Place(MakeTap, 300, 400);
        // The label exists only after this call, so it has to come before DeviceLabel is
        // dereferenced.
        tap.CreateLabel(LabelFont(), slText, *Cad);
        return *tap.DeviceLabel;
    }
};

TEST_F(LabelTextTest, TheDrawingMakesMeasuredLabelTextsOnTheGrid) {
    TLabelFigure* made = Cad->CreateLabelText(slText, 103, 207, LabelFont(), QStringLiteral("Tap 1 way"));
    auto* text = dynamic_cast<TPCText*>(made);
    ASSERT_NE(text, nullptr);
    // The new text is the drawing's last figure, so it has been added to the drawing and not
    // merely created.
    EXPECT_EQ(Cad->IndexOfFigure(text), Cad->FigureCount() - 1);
    EXPECT_EQ(text->Layer, Cad->LayerAt(slText));
    EXPECT_EQ(text->Height, FontSizeToTextHeight(8));
    EXPECT_EQ(text->Color, 0x800000u);
    EXPECT_EQ(text->Font.Name, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(text->WidthFactor, 1.0);
    EXPECT_GT(text->TextWidth, 0);
    EXPECT_GT(text->TextHeight, 0);
    EXPECT_FALSE(text->Dirty);
    // The requested position (103, 207) drops to the grid point below it on both axes.
    EXPECT_EQ(text->GetPoint(1), (TPoint{100, 205}));
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(text->GetPoint(k).X % 5, 0) << k;
        EXPECT_EQ(text->GetPoint(k).Y % 5, 0) << k;
    }
    // A text made directly by the drawing belongs to no label object yet, but it already has an
    // identifier of its own.
    EXPECT_EQ(text->Label(), nullptr);
    EXPECT_FALSE(GetUID(*text).isEmpty());

    // A longer text gives a wider frame from the same corner.
    const TRect before = ExtentOf(*text);
    // The text grows from 9 to 16 characters. SetText must remeasure at once, since the extent is
    // read again without any drawing in between.
    text->SetText(QStringLiteral("Tap 1 way, 12 dB"));
    const TRect after = ExtentOf(*text);
    EXPECT_EQ(after.Left, before.Left);
    EXPECT_EQ(after.Top, before.Top);
    EXPECT_GT(after.Right, before.Right);
}

TEST_F(LabelTextTest, ALabelTextIsSelectedOnlyOnAShownLayerAndHitOnlyOnAVisibleOne) {
    TEtichetta& label = LabelledTap();
    TPCText& text = TextOf(label);
    const TRect e = ExtentOf(text);
    // The middle of the frame keeps the probe well away from the edges, so only the layer's state
    // decides the outcome.
    const int32_t x = (e.Left + e.Right) / 2, y = (e.Top + e.Bottom) / 2;
    struct TCase {
        uint8_t ViewState;
        bool Hit, Selectable;
    };
    // The middle state separates the two rules: a text on such a layer can still be hit, but
    // Select leaves it unselected.
    const TCase cases[] = {{vsVisible, true, true}, {vsFlue, true, false}, {vsUnVisible, false, false}};
    for (const TCase& c : cases) {
        Cad->LayerAt(slText)->ViewState = c.ViewState;
        EXPECT_EQ(text.HitTest(x, y), c.Hit) << int(c.ViewState);
        EXPECT_EQ(text.OverlapsRect(TRect{x - 1, y - 1, x + 1, y + 1}), c.Hit) << int(c.ViewState);
        text.Select();
        EXPECT_EQ(text.Selected, c.Selectable) << int(c.ViewState);
        // Clears the selection so that the next state starts from an unselected text.
        text.Deselect();
    }
    EXPECT_FALSE(text.HitTest(e.Right + 10, y));
}

TEST_F(LabelTextTest, EditingALabelGoesThroughTheTextEditorForm) {
    TEtichetta& label = LabelledTap();
    TPCText& text = TextOf(label);
    const QString original = label.GetText();

    // Confirmed: text and font taken, the old ones recorded for undo.
    UI.UI.AnswerForm<TEditTextForm>(ModalResultOk, [](TEditTextForm& f) {
        f.Text = QStringLiteral("Presa soggiorno");
        f.Font.Size = 10;
        f.Font.Color = 0x0000FF;
    });
    EXPECT_TRUE(text.EditContent());
    ASSERT_EQ(UI.UI.Requests().size(), 1);
    // The recorded request shows the form as it was opened, not as it was answered: its text is
    // still the original although the answer has replaced it.
    const TEditTextForm& asked = UI.UI.Requests()[0].FormAs<TEditTextForm>();
    EXPECT_EQ(UI.UI.Requests()[0].Text, QStringLiteral("TFm_EditText"));
    EXPECT_EQ(asked.MultiLine, false);
    EXPECT_EQ(asked.CancelAllowed, true);
    EXPECT_EQ(asked.Text, original);
    // The text keeps a height and not a font size, so the size offered in the form has gone to a
    // height and back. The expectation makes the same round trip instead of assuming exactly 8.
    EXPECT_EQ(asked.Font.Size, TextHeightToFontSize(FontSizeToTextHeight(8)));
    EXPECT_EQ(asked.Font.Name, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(label.GetText(), QStringLiteral("Presa soggiorno"));
    EXPECT_EQ(text.Text, QStringLiteral("Presa soggiorno"));
    EXPECT_EQ(label.GetFontCopy().Size, 10);
    EXPECT_EQ(text.Height, FontSizeToTextHeight(10));
    EXPECT_EQ(text.Color, 0x0000FFu);
    // Text and font change in one edit, yet only a single entry is recorded, so one undo step
    // covers both.
    EXPECT_EQ(Sheet.ProjectObject.Log, std::vector<QString>{QStringLiteral("LabelChanged TEtichetta")});

    // Cancelled: nothing changes, nothing is recorded.
    Sheet.ProjectObject.Log.clear();
    UI.UI.AnswerForm<TEditTextForm>(ModalResultCancel,
                                    [](TEditTextForm& f) { f.Text = QStringLiteral("x"); });
    EXPECT_FALSE(text.EditContent());
    EXPECT_EQ(label.GetText(), QStringLiteral("Presa soggiorno"));
    EXPECT_TRUE(Sheet.ProjectObject.Log.empty());

    // A frozen sheet refuses without a form.
    Cad->SetReadOnly(true);
    // Earlier requests stay in the list, so the count before the call is what shows that no
    // further form was opened.
    const int requests = int(UI.UI.Requests().size());
    EXPECT_FALSE(text.EditContent());
    EXPECT_EQ(UI.UI.Requests().size(), requests);
}

// A sheet link device, whose label shows the link's name and is not edited.
class TLabelledLinkDevice : public TTerminatore, public TSheetLinkDevice {
public:
    explicit TLabelledLinkDevice(TListDispositivi* owner) : TTerminatore(owner) { Code = QStringLiteral("DER-1"); }
    QString ClassName() const override { return QStringLiteral("TLinkFrom"); }
    QString LinkName() const override { return QStringLiteral("Link1"); }
    void ShowPartner() override {}
};

// Has the same shape as MakeTap, so that Place can create the device with its owning list.
std::unique_ptr<TDispositivo> MakeLabelledLink(TListDispositivi* owner) {
    return std::make_unique<TLabelledLinkDevice>(owner);
}

TEST_F(LabelTextTest, TheLabelPopupEditsAndRealignsButNotALinksLabel) {
    TEtichetta& label = LabelledTap();
    TPCText& text = TextOf(label);
    struct TCase {
        const char* Name;
        bool ReadOnly;
        TSheetWorkMode Mode;
        std::vector<int32_t> Commands;
    };
    // Numbering starts at 50. A read-only sheet still shows both entries, but with command -1, and
    // they still use up their two numbers. The calculation view adds nothing and leaves the
    // counter at 50.
    const TCase cases[] = {
        {"editable", false, swmSelection, {50, 51}},
        {"read-only", true, swmSelection, {-1, -1}},
        {"calculation view", false, swmCalculation, {}},
    };
    for (const TCase& c : cases) {
        Cad->SetReadOnly(c.ReadOnly);
        Cad->SetWorkMode(c.Mode);
        TPopupMenu menu;
        int32_t next = 50;
        // The counter is passed by reference and moved past the entries added, which lets several
        // figures fill one menu without sharing a number.
        text.FillPopupMenu(menu, next);
        std::vector<int32_t> commands;
        for (const TPopupItem& item : menu)
            commands.push_back(item.Command);
        EXPECT_EQ(commands, c.Commands) << c.Name;
        EXPECT_EQ(next, 50 + int32_t(c.Commands.size())) << c.Name;
        if (!menu.empty()) {
            EXPECT_EQ(menu[0].Caption, QStringLiteral("Modifica testo\tF8")) << c.Name;
            EXPECT_EQ(menu[1].Caption, QStringLiteral("Riallinea Etichetta Cavo\tF9")) << c.Name;
        }
    }
    Cad->SetReadOnly(false);
    Cad->SetWorkMode(swmSelection);

    // The second command puts a moved label back in its place.
    const TRect home = ExtentOf(text);
    text.MoveBy(200, 150);
    TPopupMenu menu;
    int32_t next = 50;
    // The menu is filled again because the last case above added no entries. With numbering from
    // 50 the second entry is 51, the number passed to PopupCommand below.
    text.FillPopupMenu(menu, next);
    text.PopupCommand(51);
    EXPECT_EQ(ExtentOf(text), home);
    EXPECT_EQ(Sheet.ProjectObject.Log,
              (std::vector<QString>{QStringLiteral("LabelMoved TEtichetta"), QStringLiteral("changed 1 0")}));

    // A link's label has no popup and is not edited.
    TDispositivo& link = Place(MakeLabelledLink, 900, 400);
    link.CreateLabel(LabelFont(), slText, *Cad);
    TPCText& linkText = TextOf(*link.DeviceLabel);
    TPopupMenu none;
    next = 60;
    linkText.FillPopupMenu(none, next);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(next, 60);
    EXPECT_FALSE(linkText.EditContent());
    EXPECT_TRUE(UI.Forms().isEmpty());
}

// A cable segment for the path: a line that joins its ends.
class TTestSegment : public TLine, public TSegmentFigure {
public:
    TSchematicItem* SchematicItem() override { return this; }
    TTestSegment(TFigure& from, TFigure& to, TPCDrawing& drawing)
        : TLine(from.GetPoint(1).X, from.GetPoint(1).Y, to.GetPoint(1).X, to.GetPoint(1).Y, 1, psSolid, 0,
                rsNone, drawing.LayerAt(0), true, &drawing) {
        // The ends are joined as well as placed: the constructor above only copies the
        // coordinates, while the join is what ties the line to the two figures when they move.
        TLine::JoinStartTo(&from);
        TLine::JoinEndTo(&to);
    }
    TFigure& Figure() override { return *this; }
    void Redraw() override {}
    TCavo* Cable() const override { return FCable; }
    void SetCable(TCavo* cable) override { FCable = cable; }
    // The TLine qualifier is needed in these forwarding methods. Without it each would call itself
    // without end.
    TFigure* StartFigure() const override { return TLine::StartFigure(); }
    TFigure* EndFigure() const override { return TLine::EndFigure(); }
    void JoinStartTo(TFigure* figure) override { TLine::JoinStartTo(figure); }
    void JoinEndTo(TFigure* figure) override { TLine::JoinEndTo(figure); }
    // Detaching is expressed as joining to no figure.
    void DetachStart() override { TLine::JoinStartTo(nullptr); }
    void DetachEnd() override { TLine::JoinEndTo(nullptr); }
    // Left empty because the test relies on the line's own joins to move its points; point 2 is
    // checked after the right device moves.
    void UpdateFromEnds() override {}
    void RemoveAndFree() override {}

private:
    // A plain back reference that does not own the cable; null until SetCable is called.
    TCavo* FCable = nullptr;
};

TEST_F(LabelTextTest, ACablesLabelKeepsItsOffsetWhenAnEndMoves) {
    TDispositivo& left = Place(MakeTap, 300, 400);  // outlet at (380, 430)
    TDispositivo& right = Place(MakeTap, 600, 400); // input at (600, 430)
    TPCPuntoContatto& from = CircleOf(left.Points->Item(1));
    TPCPuntoContatto& to = CircleOf(right.Points->Item(0));
    // The drawing takes ownership of the segment; the pointer kept here is only for wiring the
    // path and checking its end.
    auto* segment = Cad->AddFigure(std::make_unique<TTestSegment>(from, to, *Cad));
    TListCavi cables;
    cables.Sheet = &Sheet;
    TCavo& cable = cables.Add(std::make_unique<TCavoGrafico>(nullptr));
    // The path runs from start contact through the segment to end contact. It must be filled
    // before GetCableAnchor is called on it below, and the contacts and the segment each need
    // their reference back to the cable.
    cable.Path = {&from, segment, &to};
    from.SetCable(&cable);
    to.SetCable(&cable);
    segment->SetCable(&cable);
    cable.Label = TEtichetta::CreateForCable(&cable, *Cad, slText, TEtichetta::GetCableAnchor(cable.Path),
                                             LabelFont(), QStringLiteral("12,5m"));
    TPCText& text = TextOf(*cable.Label);
    // The extent is read afresh on each call, so the same lambda serves before and after a move.
    auto centre = [&] {
        const TRect e = ExtentOf(text);
        return TPoint{(e.Left + e.Right) / 2, (e.Top + e.Bottom) / 2};
    };
    // The anchor is halfway between the contacts: (380 + 600) / 2 = 490 at y = 430. Up to 5 units
    // are allowed because the frame lies on the grid and its centre need not fall on the anchor.
    ASSERT_LE(std::abs(centre().X - 490), 5);
    ASSERT_LE(std::abs(centre().Y - 430), 5);

    // Moved by hand while selected: the cable keeps the new offset from its anchor.
    text.Select();
    text.MoveBy(0, -60);
    // The label moved up by 60, so the stored offset should be about (0, -60), itself on the grid.
    EXPECT_EQ(cable.LabelOffsetY % 5, 0);
    EXPECT_LE(std::abs(cable.LabelOffsetY + 60), 5);
    EXPECT_LE(std::abs(cable.LabelOffsetX), 5);
    text.Deselect();

    // The right device moves: the anchor moves by half as much and the label with it.
    const TPoint before = centre();
    // The end contact goes from (600,430) to (700,470), so the halfway point goes from (490,430)
    // to (540,450), a shift of 50 and 20. The label should follow by that much and keep its offset
    // of -60.
    SymbolOf(right).MoveBy(100, 40);
    EXPECT_EQ(segment->GetPoint(2), to.GetPoint(1));
    EXPECT_LE(std::abs(centre().X - (before.X + 50)), 5);
    EXPECT_LE(std::abs(centre().Y - (before.Y + 20)), 5);
    // A selected label stays where it is.
    text.Select();
    const TPoint held = centre();
    // The anchor shifts by another 50 here, but the selected label must not follow: its position
    // is being set by the user.
    SymbolOf(right).MoveBy(100, 0);
    EXPECT_EQ(centre(), held);
    text.Deselect();
}

TEST_F(LabelTextTest, LabelRecordsRoundTripThroughTheirTextFigures) {
    TEtichetta& label = LabelledTap();
    struct TCase {
        const char* Name;
        std::vector<int> Transforms;
    };
    // The same label is used throughout and is not reset, so the transforms add up: the mirrored
    // case starts from the already turned label, and the last one from both.
    const TCase cases[] = {
        {"as made", {}}, {"a quarter turn", {1}}, {"mirrored", {4}}, {"turned and mirrored", {3, 5}}};
    for (const TCase& c : cases) {
        for (int kind : c.Transforms)
            label.Transform(static_cast<TSheetTransform>(kind), true);
        TMemoryStream first;
        label.SaveToStream(first);
        // Writing leaves the position at the end, so the stream is rewound before it is read.
        first.SetPosition(0);
        std::unique_ptr<TEtichetta> copy = TEtichetta::LoadFromStream(first);
        // The copy needs a text figure of its own on the sheet before its extent can be compared
        // with the original's.
        copy->AttachFigure(slText, *Cad);
        ASSERT_NE(copy->TextFigure, nullptr) << c.Name;
        EXPECT_EQ(ExtentOf(copy->TextFigure->Figure()), ExtentOf(label.TextFigure->Figure())) << c.Name;
        TMemoryStream second;
        copy->SaveToStream(second);
        // Comparing the bytes of a second save also covers stored fields that are not checked by
        // name.
        EXPECT_EQ(second.Bytes(), first.Bytes()) << c.Name;
        copy.reset(); // takes its text figure with it
    }
}

TEST_F(LabelTextTest, TextFigureRecordsReadBackAsTheirOwnClasses) {
    TEtichetta& label = LabelledTap();
    TPCMultiLine block(200, 300, QStringLiteral("TP1"), LabelFont(), Cad->LayerAt(slTestPoint), true,
                       Cad.get());
    block.SetLines({QStringLiteral("TP1"), QStringLiteral("TV 60.00-65.50 dBµV")});
    // The element type is spelled out because the two pointers have different types, from which
    // the compiler could not deduce a common one.
    for (TFigure* figure : std::initializer_list<TFigure*>{&TextOf(label), &block}) {
        TMemoryStream stream;
        figure->SaveToStream(stream);
        stream.SetPosition(0);
        // The caller does not say which class to expect; the record has to carry it, and the class
        // name check below confirms that it does.
        std::unique_ptr<TFigure> copy = TFigure::ReadFigure(stream, Cad->LayerAt(0), Cad.get(), true);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ClassName(), figure->ClassName());
        TMemoryStream again;
        copy->SaveToStream(again);
        EXPECT_EQ(again.Bytes(), stream.Bytes()) << figure->ClassName().toStdString();
    }
}

// ---- device numbers and blocks of lines -------------------------------------------------

TEST_F(LabelTextTest, DeviceNumbersArePlacedByTheirPlacementAndNeverSelected) {
    TFontSpec font = LabelFont();
    TPCProgressiveID plain(400, 300, QStringLiteral("17"), font, Cad->LayerAt(slProgressiveID), true,
                           Cad.get());
    const TRect base = ExtentOf(plain);
    const int32_t w = base.Right - base.Left, h = base.Bottom - base.Top;
    ASSERT_GT(w, 0);
    // Integer division cuts towards zero, so -13 becomes -10 and not -15.
    auto grid = [](int64_t v) { return int32_t(v / 5 * 5); };
    struct TCase {
        int Placement;
        int32_t Dx, Dy;
    };
    // Placement 1 lifts the number by its height, 4 shifts it left by its width and 5 centres it
    // on the point; the others leave it in place. For a number 20 wide and 15 high, placement 5
    // gives -10 across, and down -8, which the grid turns into -5.
    const TCase cases[] = {
        {1, 0, grid(-h)}, {4, grid(-w), 0}, {5, grid(-std::llrint(w / 2.0)), grid(-std::llrint(h / 2.0))},
        {2, 0, 0},        {3, 0, 0},        {9, 0, 0}};
    for (const TCase& c : cases) {
        TPCProgressiveID placed(400, 300, c.Placement, QStringLiteral("17"), font,
                                Cad->LayerAt(slProgressiveID), true, Cad.get());
        const TRect e = ExtentOf(placed);
        EXPECT_EQ(e.Left - base.Left, c.Dx) << c.Placement;
        EXPECT_EQ(e.Top - base.Top, c.Dy) << c.Placement;
    }
    TPCProgressiveID boxed(400, 300, 600, 500, QStringLiteral("17"), font, Cad->LayerAt(slProgressiveID),
                           true, Cad.get());
    // The number is centred between the two points given. If the plain one reaches from 400 to
    // 420, the shift is (600 - 420) / 2 = 90, which puts it at 490 to 510, around the middle at
    // 500.
    EXPECT_EQ(ExtentOf(boxed).Left - base.Left, grid(std::llrint((600.0 - base.Right) / 2)));
    EXPECT_EQ(ExtentOf(boxed).Top - base.Top, grid(std::llrint((500.0 - base.Bottom) / 2)));

    // The layer is made visible first, so that the refusals below come from the number itself and
    // not from its layer.
    Cad->LayerAt(slProgressiveID)->ViewState = vsVisible;
    plain.Select();
    EXPECT_FALSE(plain.Selected);
    EXPECT_FALSE(plain.OverlapsRect(base));
}

TEST_F(LabelTextTest, ABlockLaysItsLinesOutOneUnderTheOther) {
    TFontSpec font = LabelFont();
    font.Size = 30; // a block's lines take the size as their height
    // The position is off the grid on purpose: (203, 301) must give a block starting at (200,
    // 300). The constructor already makes one line from the text.
    TPCMultiLine block(203, 301, QStringLiteral("TP1"), font, Cad->LayerAt(slTestPoint), true, Cad.get());
    ASSERT_EQ(block.MemberCount(), 1);
    EXPECT_EQ(dynamic_cast<TJText*>(block.Member(0))->Height, 30);
    EXPECT_EQ(ExtentOf(block).Left, 200);
    EXPECT_EQ(ExtentOf(block).Top, 300);

    const QStringList lines{QStringLiteral("TP1"), QStringLiteral("TV 60.00-65.50 dBµV"),
                            QStringLiteral("Sat 70.00 dBµV")};
    block.SetLines(lines);
    EXPECT_EQ(block.Lines(), lines);
    for (int i = 0; i < block.MemberCount(); ++i) {
        const TRect e = ExtentOf(*block.Member(i));
        EXPECT_EQ(e.Left, 200) << i;
        // Each line starts 5 units, one grid step, below the bottom of the line before; only the
        // first takes the block's own top.
        EXPECT_EQ(e.Top, i == 0 ? 300 : ExtentOf(*block.Member(i - 1)).Bottom + 5) << i;
        EXPECT_EQ(block.Member(i)->Layer, Cad->LayerAt(slTestPoint));
    }

    std::optional<TFontSpec> got = block.GetFont();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->Size, 30);
    EXPECT_EQ(got->Color, 0x800000);
    // A copy of the block's font with another colour and name. The size stays 30, which is why the
    // line heights below must not change.
    TFontSpec grey = font;
    grey.Color = int(clGreyed);
    grey.Name = QStringLiteral("Arial");
    block.SetFont(grey);
    for (int i = 0; i < block.MemberCount(); ++i) {
        auto* line = dynamic_cast<TJText*>(block.Member(i));
        EXPECT_EQ(line->Color, clGreyed);
        EXPECT_EQ(line->Font.Name, QStringLiteral("Arial"));
        EXPECT_EQ(line->Height, 30);
    }
    EXPECT_EQ(block.GetFontName(), QStringLiteral("Arial"));
    block.SetFontName(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(block.GetFontName(), QStringLiteral("DejaVu Sans"));

    block.SetLines({});
    EXPECT_EQ(block.MemberCount(), 0);
    // The block's font is read from its lines, so with none left there is no font and the name is
    // empty.
    EXPECT_FALSE(block.GetFont().has_value());
    EXPECT_TRUE(block.GetFontName().isEmpty());
    block.SetLines(lines); // no line to take the font from: nothing is laid out
    EXPECT_EQ(block.MemberCount(), 0);
}

TEST(TextEditorForm, OneLineOrSeveralThroughTheUIServices) {
    // Has to be in place before a form is shown, as ShowModal gets its answer from these services.
    TUIScope ui;
    struct TCase {
        const char* Name;
        bool MultiLine;
        int Result;
        std::function<void(TEditTextForm&)> Answer;
        bool Confirmed;
        QString Text;
        QStringList Lines;
    };
    // The text and line views of the result must agree: one line gives a list of one entry, and
    // several are joined with a line break, so a and b read back as a single text. In the
    // cancelled case the answer does change the form's text, yet the old value must survive.
    const TCase cases[] = {
        {"one line",
         false,
         ModalResultOk,
         [](TEditTextForm& f) { f.Text = QStringLiteral("new"); },
         true,
         QStringLiteral("new"),
         {QStringLiteral("new")}},
        {"several lines",
         true,
         ModalResultOk,
         [](TEditTextForm& f) {
             f.Lines = {QStringLiteral("a"), QStringLiteral("b")};
         },
         true,
         QStringLiteral("a\nb"),
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"cancelled",
         false,
         ModalResultCancel,
         [](TEditTextForm& f) { f.Text = QStringLiteral("new"); },
         false,
         QStringLiteral("old"),
         {QStringLiteral("old")}},
    };
    for (const TCase& c : cases) {
        TFmEditText form;
        // Mode and starting text are set before showing, and the answer is queued last, just ahead
        // of the ShowModal call that uses it up.
        form.SetMultiLine(c.MultiLine);
        form.SetTextValue(QStringLiteral("old"));
        ui.UI.AnswerForm<TEditTextForm>(c.Result, c.Answer);
        EXPECT_EQ(form.ShowModal(), c.Confirmed) << c.Name;
        EXPECT_EQ(form.Cancelled(), !c.Confirmed) << c.Name;
        EXPECT_EQ(form.GetTextValue(), c.Text) << c.Name;
        EXPECT_EQ(form.GetLines(), c.Lines) << c.Name;
        // Requests pile up over the cases, so the last one belongs to the current case.
        EXPECT_EQ(ui.UI.Requests().back().FormAs<TEditTextForm>().MultiLine, c.MultiLine);
    }
}

} // namespace
