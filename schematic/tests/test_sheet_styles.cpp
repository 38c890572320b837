// The sheet drawing's style commands for the one selected figure (a cable through its segment,
// a label's font), the style it reports to the project's listeners, and the stacking order of
// the selection in front of the background figures.

#include "EditingKit.h"
#include "Etichette.h"
#include "Localizzazione.h"
#include "SheetDrawing.h"

#include <gtest/gtest.h>

using editkit::TCableFixture;

namespace {

// A free figure of the sheet that is already a background figure.
class TBackdrop : public TRectangle, public TUIDCarrier, public TSheetFreeFigure {
public:
    TBackdrop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPCDrawing& drawing)
        : TRectangle(x1, y1, x2, y2, 1, psSolid, 0, bsSolid, 0xC0C0C0, drawing.LayerAt(slSfondo), true, &drawing) {
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return QStringLiteral("TBackdrop"); }
    bool IsBackground() const override { return true; }
    void MakeBackground() override {}
};

// SRC at (100, 100) with its output at (200, 125); TAP at (500, 95) with its input at (500, 125);
// a cable between them.
class SheetStylesTest : public ::testing::Test, public TCableFixture {
public:
    void SetUp() override {
        Src = &Place(QStringLiteral("SRC"), 100, 100);
        Tap = &Place(QStringLiteral("TAP"), 500, 95);
        Segment = Draw(Circle(*Src, 0), {200, 125}, Circle(*Tap, 0), {500, 125});
        ASSERT_NE(Segment, nullptr);
        Cable = Segment->Cable();
        ASSERT_NE(Cable, nullptr);
        P().AddEventListener(Events);
        UndoBase = Project->UndoList().Count();
    }
    void TearDown() override { P().RemoveEventListener(Events); }

    void SelectOnly(TFigure& figure) {
        Cad().DeselectAllLayers();
        Cad().SelectFigures({&figure});
    }
    QString TopCaption() const {
        const TAzioneUndo* top = Project->UndoList().Top();
        return top ? top->Caption : QString();
    }
    TFigure& LabelText(const TDispositivo& device) const { return device.DeviceLabel->TextFigure->Figure(); }

    projectkit::TKitEvents Events;
    TDispositivo* Src = nullptr;
    TDispositivo* Tap = nullptr;
    TPCSegmento* Segment = nullptr;
    TCavo* Cable = nullptr;
    int UndoBase = 0;
};

TEST_F(SheetStylesTest, EachFigureHasItsStyleKind) {
    const struct {
        const char* Name;
        TFigure* Figure;
        int Kind;
    } cases[] = {
        {"segment", Segment, 1},
        {"label text", &LabelText(*Tap), 3},
        {"device symbol", &Tap->SymbolFigure->Figure(), 0},
        {"port", Circle(*Tap, 1), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TJCad::StyleKindOf(*c.Figure), c.Kind) << c.Name;
}

TEST_F(SheetStylesTest, APenCommandOnASegmentRestylesItsWholeCableAsOneEdit) {
    SelectOnly(*Segment);
    const std::string before = Dump();
    Cad().SetSelectedPenColor(0x0000FF);
    EXPECT_EQ(Cable->PenColor, 0x0000FF);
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
    SelectOnly(*Segment);
    const int32_t width = Cable->PenWidth;
    Cad().SetSelectedPenWidth(width + 2);
    EXPECT_EQ(Cable->PenWidth, width + 2);
    EXPECT_EQ(Cable->PenColor, 0x0000FF);
    Project->Undo();
    EXPECT_EQ(Cable->PenWidth, width);
    EXPECT_EQ(Cable->PenColor, 0x0000FF);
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
    for (const auto& c : cases) {
        Cad().SetReadOnly(false);
        Cad().DeselectAllLayers();
        Cad().SelectFigures(c.Selection);
        Cad().SetReadOnly(c.ReadOnly);
        const std::string before = Dump();
        Cad().SetSelectedPenColor(0x00FF00);
        Cad().SetSelectedPenWidth(4);
        Cad().SetSelectedBrushColor(0x00FF00);
        Cad().SetSelectedTextFont(QStringLiteral("DejaVu Serif"), 20);
        EXPECT_EQ(Dump(), before) << c.Name;
        EXPECT_EQ(Project->UndoList().Count(), UndoBase) << c.Name;
    }
    Cad().SetReadOnly(false);
}

TEST_F(SheetStylesTest, ALabelsFontChangeIsUndoneToTheOldFont) {
    TEtichetta& label = *Tap->DeviceLabel;
    const TFontSpec old = label.GetFontCopy();
    SelectOnly(LabelText(*Tap));
    const std::string before = Dump();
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
    cad.MoveFigureTo(*cad.FigureAt(cad.FigureCount() - 1), 0);
    ASSERT_EQ(cad.FirstForegroundIndex(), 1);
    TFigure& symbol = Tap->SymbolFigure->Figure();
    SelectOnly(symbol);
    const std::string before = Dump();
    Sheet->OrderSelection(2);
    EXPECT_EQ(cad.IndexOfFigure(&symbol), 1);
    // The ports right after their symbol, the label after them.
    for (int i = 0; i < Tap->Points->Count(); ++i) EXPECT_EQ(cad.IndexOfFigure(Circle(*Tap, i)), 2 + i) << i;
    EXPECT_EQ(cad.IndexOfFigure(&LabelText(*Tap)), 2 + Tap->Points->Count());
    const std::string back = Dump();
    ASSERT_NE(back, before);
    Project->Undo();
    EXPECT_EQ(Dump(), before);
    Project->Redo();
    EXPECT_EQ(Dump(), back);

    Project->Undo();
    SelectOnly(Src->SymbolFigure->Figure());
    Sheet->OrderSelection(1);
    EXPECT_EQ(cad.IndexOfFigure(&LabelText(*Src)), cad.FigureCount() - 1);
    EXPECT_EQ(cad.IndexOfFigure(&Src->SymbolFigure->Figure()), cad.FigureCount() - 2 - Src->Points->Count());
}

} // namespace
