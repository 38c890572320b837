// The sheet drawing's style commands for the one selected figure (a cable through its segment,
// a label's font), the style it reports to the project's listeners, and the stacking order of
// the selection in front of the background figures.

#include "EditingKit.h"
#include "Etichette.h"
#include "Localizzazione.h"
#include "PCFreeFigures.h"
#include "SheetDrawing.h"

#include "Utils.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using editkit::TCableFixture;

namespace {

// A free figure of the sheet that is already a background figure.
class TBackdrop : public TRectangle, public TUIDCarrier, public TSheetFreeFigure {
public:
    // The arguments are two opposite corners. The figure is placed on the slSfondo layer with a
    // solid grey fill and a solid pen of width 1.
    TBackdrop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPCDrawing& drawing)
        : TRectangle(x1, y1, x2, y2, 1, psSolid, 0, bsSolid, 0xC0C0C0, drawing.LayerAt(slSfondo), true, &drawing) {
        // The figure carries its own UID from construction on, before it is handed to a drawing.
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return QStringLiteral("TBackdrop"); }
    // The answer is constant, so the figure counts as background as soon as it is in a drawing,
    // with no call to MarkBackgroundFigures.
    bool IsBackground() const override { return true; }
    void MakeBackground() override {}
};

// SRC at (100, 100) with its output at (200, 125); TAP at (500, 95) with its input at (500, 125);
// a cable between them.
class SheetStylesTest : public ::testing::Test, public TCableFixture {
public:
    // The cable runs level at y = 125, from x = 200 to x = 500. A null segment or cable is a fatal
    // failure here, so gtest skips the test body and the tests may use Segment and Cable
    // unchecked.
    void SetUp() override {
        Src = &Place(QStringLiteral("SRC"), 100, 100);
        Tap = &Place(QStringLiteral("TAP"), 500, 95);
        Segment = Draw(Circle(*Src, 0), {200, 125}, Circle(*Tap, 0), {500, 125});
        ASSERT_NE(Segment, nullptr);
        Cable = Segment->Cable();
        ASSERT_NE(Cable, nullptr);
        P().AddEventListener(Events);
        // Taken last, after the devices and the cable are in place, so that a test counts only its
        // own edits: one command gives UndoBase + 1, a refused one leaves UndoBase.
        UndoBase = Project->UndoList().Count();
    }
    // Events is a member of this class and is destroyed before the base fixture, so it has to be
    // taken off the project's listeners first.
    void TearDown() override { P().RemoveEventListener(Events); }

    // Clears the earlier selection first, so that the figure ends up as the only one selected,
    // which the style commands require.
    void SelectOnly(TFigure& figure) {
        Cad().DeselectAllLayers();
        Cad().SelectFigures({&figure});
    }
    // An empty undo list gives an empty caption, so a test that expects an edit fails on the
    // comparison instead of reading through a null pointer.
    QString TopCaption() const {
        const TAzioneUndo* top = Project->UndoList().Top();
        return top ? top->Caption : QString();
    }
    TFigure& LabelText(const TDispositivo& device) const { return device.DeviceLabel->TextFigure->Figure(); }
    TFigure* AddLine() {
        TJCad& cad = Cad();
        return cad.AddFigure(
            std::make_unique<TPCLine>(700, 600, 900, 700, 2, psDot, 0x0000FF, rsNone, cad.LayerAt(slDraw), true, &cad));
    }
    TFigure* AddRectangle() {
        TJCad& cad = Cad();
        return cad.AddFigure(std::make_unique<TPCRectangle>(1500, 600, 1800, 800, 1, psSolid, 0, bsSolid, 0x808080,
                                                            cad.LayerAt(slDraw), true, &cad));
    }
    TFigure* AddText() {
        TJCad& cad = Cad();
        TFontSpec font;
        font.Name = QStringLiteral("DejaVu Sans");
        // The font holds a text height, not points, so the 10 points are converted before the
        // figure is built.
        font.Size = FontSizeToTextHeight(10);
        return cad.AddFigure(std::make_unique<TPCMultiLineDraw>(
            100, 900, QStringList{QStringLiteral("Centrale"), QStringLiteral("piano terra")}, font,
            cad.LayerAt(slTextDraw), true, &cad));
    }
    // Undo and redo re-create a changed figure: the one selected figure, selected again.
    TFigure* SelectedOrNull() {
        // Searches from the top of the stacking order down and selects the first TPCRectangle, or
        // returns null if there is none. It finds the right figure only while the test has a
        // single such rectangle.
        TJCad& cad = Cad();
        for (int i = cad.FigureCount() - 1; i >= 0; --i)
            if (dynamic_cast<TPCRectangle*>(cad.FigureAt(i))) {
                SelectOnly(*cad.FigureAt(i));
                return cad.FigureAt(i);
            }
        return nullptr;
    }

    projectkit::TKitEvents Events;
    TDispositivo* Src = nullptr;
    TDispositivo* Tap = nullptr;
    TPCSegmento* Segment = nullptr;
    TCavo* Cable = nullptr;
    // Length of the undo list at the end of SetUp.
    int UndoBase = 0;
};

// Kind 1 is a figure with a pen only, 2 one with pen and brush, 3 a text with a font, and 0 one
// that takes no style. The ellipse is created with bsClear and still gives 2, so an empty fill
// doesn't lower the kind.
TEST_F(SheetStylesTest, EachFigureHasItsStyleKind) {
    TJCad& cad = Cad();
    const struct {
        const char* Name;
        TFigure* Figure;
        int Kind;
    } cases[] = {
        {"segment", Segment, 1},
        {"free line", AddLine(), 1},
        {"free circle", cad.AddFigure(std::make_unique<TPCCircle>(1200, 200, 100, 1, psSolid, 0, bsSolid, 0xFFFF00,
                                                                  cad.LayerAt(slDraw), true, &cad)),
         2},
        {"free rectangle", AddRectangle(), 2},
        {"free ellipse", cad.AddFigure(std::make_unique<TPCEllipse>(2200, 200, 2350, 200, 2200, 280, 1, psSolid, 0,
                                                                    bsClear, 0, cad.LayerAt(slDraw), true, &cad)),
         2},
        {"drawing text", AddText(), 3},
        {"label text", &LabelText(*Tap), 3},
        {"device symbol", &Tap->SymbolFigure->Figure(), 0},
        {"port", Circle(*Tap, 1), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TJCad::StyleKindOf(*c.Figure), c.Kind) << c.Name;
}

TEST_F(SheetStylesTest, AFreeFigureTakesPenAndBrushItselfAsOneEditEach) {
    TFigure* box = AddRectangle();
    SelectOnly(*box);
    // The lambdas capture box by reference. When the loop points box at the figure re-created by
    // the redo, the next row's check reads that figure and not the replaced one.
    const struct {
        const char* Name;
        std::function<void()> Apply;
        std::function<bool()> Applied;
    } cases[] = {
        {"pen colour", [&] { Cad().SetSelectedPenColor(0x0000FF); }, [&] { return box->PenColor == 0x0000FF; }},
        {"pen width", [&] { Cad().SetSelectedPenWidth(5); }, [&] { return box->PenWidth == 5; }},
        {"pen style", [&] { Cad().SetSelectedPenStyle(psDash); }, [&] { return box->PenStyle == psDash; }},
        {"brush colour", [&] { Cad().SetSelectedBrushColor(0x00FF00); }, [&] { return box->BrushColor == 0x00FF00; }},
        {"brush style", [&] { Cad().SetSelectedBrushStyle(bsCross); }, [&] { return box->BrushStyle == bsCross; }},
    };
    // The edits build up: each row ends with its change redone, so the next one starts from a
    // rectangle that already has the earlier styles.
    for (const auto& c : cases) {
        const std::string before = Dump();
        const int undos = Project->UndoList().Count();
        c.Apply();
        EXPECT_TRUE(c.Applied()) << c.Name;
        EXPECT_EQ(Project->UndoList().Count(), undos + 1) << c.Name;
        EXPECT_EQ(TopCaption(), MessageText(98)) << c.Name;
        EXPECT_EQ(Events.LastStyleKind, 2) << c.Name;
        const std::string after = Dump();
        Project->Undo();
        EXPECT_EQ(Dump(), before) << c.Name;
        Project->Redo();
        EXPECT_EQ(Dump(), after) << c.Name;
        // The old pointer must not be used after the undo and redo; the new figure is also
        // selected here, ready for the next row's command.
        box = SelectedOrNull();
        ASSERT_NE(box, nullptr) << c.Name;
    }
    // The last report carries the whole style: the width 5 set by the second row is still there
    // beside the brush style set by the fifth.
    EXPECT_EQ(Events.LastStyle.Values[fsBrushStyle], bsCross);
    EXPECT_EQ(Events.LastStyle.Values[fsPenWidth], 5);
}

TEST_F(SheetStylesTest, ADrawingTextTakesAFontInPointsAndReportsItInPoints) {
    auto* text = static_cast<TPCMultiLineDraw*>(AddText());
    SelectOnly(*text);
    const std::string before = Dump();
    Cad().SetSelectedTextFont(QStringLiteral("DejaVu Serif"), 14);
    EXPECT_EQ(text->GetFontName(), QStringLiteral("DejaVu Serif"));
    // The lines' height is the size converted; the report converts it back.
    EXPECT_EQ(text->GetFont()->Size, FontSizeToTextHeight(14));
    EXPECT_EQ(TopCaption(), MessageText(98));
    EXPECT_EQ(Events.LastStyleKind, 3);
    EXPECT_EQ(Events.LastStyle.FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(Events.LastStyle.FontSize, 14);
    // The text pointer isn't read after this, since the undo may have replaced the figure; the
    // dump is compared instead.
    Project->Undo();
    EXPECT_EQ(Dump(), before);
}

TEST_F(SheetStylesTest, APenCommandOnASegmentRestylesItsWholeCableAsOneEdit) {
    SelectOnly(*Segment);
    const std::string before = Dump();
    Cad().SetSelectedPenColor(0x0000FF);
    EXPECT_EQ(Cable->PenColor, 0x0000FF);
    // The path can hold figures other than segments, so the cast picks out those whose pen has to
    // follow the cable's.
    for (TFigure* figure : Cable->Path) {
        if (auto* segment = dynamic_cast<TPCSegmento*>(figure)) {
            EXPECT_EQ(segment->PenColor, TColor(0x0000FF));
        }
    }
    EXPECT_EQ(TopCaption(), MessageText(90));
    EXPECT_EQ(Project->UndoList().Count(), UndoBase + 1);
    EXPECT_TRUE(P().IsModified());
    // The figure is selected again and its cable's pen reported.
    EXPECT_TRUE(Segment->Selected);
    EXPECT_EQ(Events.LastStyleKind, 1);
    EXPECT_EQ(Events.LastStyle.Values[fsPenColor], 0x0000FF);
    EXPECT_EQ(Events.LastStyle.Values[fsPenWidth], Cable->PenWidth);

    ExpectUndoRedo(before, Dump());

    Project->Redo();
    // Segment and Cable are used again after undo and redo: a cable's edit has to restyle the same
    // objects, unlike a free figure's, which re-creates the figure.
    SelectOnly(*Segment);
    const int32_t width = Cable->PenWidth;
    Cad().SetSelectedPenWidth(width + 2);
    EXPECT_EQ(Cable->PenWidth, width + 2);
    EXPECT_EQ(Cable->PenColor, 0x0000FF);
    // Only the width goes back, from width + 2 to width; the colour belongs to the earlier edit
    // and has to stay.
    Project->Undo();
    EXPECT_EQ(Cable->PenWidth, width);
    EXPECT_EQ(Cable->PenColor, 0x0000FF);
}

// A segment draws no fill: a brush command leaves it, its cable's path and the undo list as they
// were (an undo that put a copy of the segment in its place left the path on a freed figure).
TEST_F(SheetStylesTest, ABrushCommandLeavesACablesSegmentAsItIs) {
    SelectOnly(*Segment);
    const std::string before = Dump();
    Cad().SetSelectedBrushColor(0x00FF00);
    Cad().SetSelectedBrushStyle(bsCross);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Project->UndoList().Count(), UndoBase);
    // Looks for the very same pointer in the path, which a replaced copy of the segment would fail
    // even if its dump were equal.
    EXPECT_NE(std::find(Cable->Path.begin(), Cable->Path.end(), Segment), Cable->Path.end());
    EXPECT_TRUE(Segment->Selected);
}

TEST_F(SheetStylesTest, StyleCommandsNeedOneStyledFigureOnAnEditableSheet) {
    const struct {
        const char* Name;
        std::vector<TFigure*> Selection;
        bool ReadOnly;
    } cases[] = {
        {"nothing selected", {}, false},
        {"a device", {&Tap->SymbolFigure->Figure()}, false},
        {"a segment and a label", {Segment, &LabelText(*Src)}, false},
        {"a segment on a read-only sheet", {Segment}, true},
    };
    // Read-only is lifted before the selection is made and set only afterwards, so that in the
    // last row it is the commands that meet a read-only sheet with one segment selected.
    for (const auto& c : cases) {
        Cad().SetReadOnly(false);
        Cad().DeselectAllLayers();
        Cad().SelectFigures(c.Selection);
        Cad().SetReadOnly(c.ReadOnly);
        // Taken after the selection, so the comparison covers the four commands alone.
        const std::string before = Dump();
        Cad().SetSelectedPenColor(0x00FF00);
        Cad().SetSelectedPenWidth(4);
        Cad().SetSelectedBrushColor(0x00FF00);
        Cad().SetSelectedTextFont(QStringLiteral("DejaVu Serif"), 20);
        EXPECT_EQ(Dump(), before) << c.Name;
        EXPECT_EQ(Project->UndoList().Count(), UndoBase) << c.Name;
    }
    // The last row leaves the drawing read-only.
    Cad().SetReadOnly(false);
}

TEST_F(SheetStylesTest, OneStyledFigureAloneIsASingleStyledSelection) {
    TFigure* line = AddLine();
    TFigure* rectangle = AddRectangle();
    TFigure* text = AddText();
    // Replaces the whole selection on each call, so the answers don't depend on the order of the
    // checks.
    const auto single = [this](const std::vector<TFigure*>& selection) {
        Cad().DeselectAllLayers();
        Cad().SelectFigures(selection);
        return Cad().IsSingleStyledSelection();
    };
    EXPECT_FALSE(single({})) << "nothing selected";
    // The cast gives the list one element type: Segment is a TPCSegmento*, the others are
    // TFigure*, and the type of the braced list couldn't be deduced from the mix.
    for (TFigure* styled : {static_cast<TFigure*>(Segment), line, rectangle, text, &LabelText(*Tap)})
        EXPECT_TRUE(single({styled})) << styled->ClassName().toStdString();
    EXPECT_FALSE(single({&Tap->SymbolFigure->Figure()})) << "a device";
    EXPECT_FALSE(single({line, rectangle})) << "two free figures";
    EXPECT_FALSE(single({Segment, &LabelText(*Src)})) << "a segment and a label";
}

TEST_F(SheetStylesTest, ALabelsFontChangeIsUndoneToTheOldFont) {
    TEtichetta& label = *Tap->DeviceLabel;
    // A copy by value, which keeps the old font while the label's own changes.
    const TFontSpec old = label.GetFontCopy();
    SelectOnly(LabelText(*Tap));
    const std::string before = Dump();
    // A label's size goes in, is stored and is reported as the same number, with no conversion to
    // a text height as for a drawing text.
    Cad().SetSelectedTextFont(QStringLiteral("DejaVu Serif"), old.Size + 6);
    EXPECT_EQ(label.GetFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(label.GetFontCopy().Size, old.Size + 6);
    EXPECT_EQ(TopCaption(), MessageText(83));
    EXPECT_EQ(Events.LastStyleKind, 3);
    EXPECT_EQ(Events.LastStyle.FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(Events.LastStyle.FontSize, old.Size + 6);
    const std::string after = Dump();
    Project->Undo();
    EXPECT_EQ(label.GetFontCopy(), old);
    EXPECT_EQ(Dump(), before);
    Project->Redo();
    EXPECT_EQ(Dump(), after);
}

TEST_F(SheetStylesTest, SendingToTheBackStaysInFrontOfTheBackgroundAndTakesThePortsAlong) {
    TJCad& cad = Cad();
    cad.AddFigure(std::make_unique<TBackdrop>(0, 0, 2000, 1500, cad));
    // The new figure was added at the top, hence the last index; moved to 0 it lies under
    // everything, and the foreground starts at 1.
    cad.MoveFigureTo(*cad.FigureAt(cad.FigureCount() - 1), 0);
    ASSERT_EQ(cad.FirstForegroundIndex(), 1);
    TFigure& symbol = Tap->SymbolFigure->Figure();
    SelectOnly(symbol);
    const std::string before = Dump();
    // In these checks 2 sends the selection to the back and 1 brings it to the front. The back
    // means the first place above the background figures, here index 1.
    Sheet->OrderSelection(2);
    EXPECT_EQ(cad.IndexOfFigure(&symbol), 1);
    // The ports right after their symbol, the label after them.
    for (int i = 0; i < Tap->Points->Count(); ++i) EXPECT_EQ(cad.IndexOfFigure(Circle(*Tap, i)), 2 + i) << i;
    // With two ports, for example, the symbol is at 1, the ports at 2 and 3 and the label at 4.
    EXPECT_EQ(cad.IndexOfFigure(&LabelText(*Tap)), 2 + Tap->Points->Count());
    const std::string back = Dump();
    // Without a real change of order the undo and redo checks below would pass while proving
    // nothing.
    ASSERT_NE(back, before);
    Project->Undo();
    EXPECT_EQ(Dump(), before);
    Project->Redo();
    EXPECT_EQ(Dump(), back);

    // Restores the first stacking order, so that bringing the other device to the front starts
    // from there.
    Project->Undo();
    SelectOnly(Src->SymbolFigure->Figure());
    Sheet->OrderSelection(1);
    EXPECT_EQ(cad.IndexOfFigure(&LabelText(*Src)), cad.FigureCount() - 1);
    // The group keeps its inner order at the front too: symbol, ports, label. With 10 figures and
    // one port the label is at 9, the port at 8 and the symbol at 10 - 2 - 1 = 7.
    EXPECT_EQ(cad.IndexOfFigure(&Src->SymbolFigure->Figure()), cad.FigureCount() - 2 - Src->Points->Count());
}

} // namespace
