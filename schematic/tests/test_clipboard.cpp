// The sheet's copy, cut, paste and delete on a sheet with the schematic's real drawing: where
// pasted objects land, what a copy takes of a cable, how a deletion cuts cables, what damaged
// clipboard data does, and for every edit that its undo gives back the sheet as it was and its
// redo the edited sheet.

#include "EditingKit.h"

#include "CavoEdit.h"
#include "Clipboard.h"
#include "Collegamenti.h"
#include "Localizzazione.h"
#include "TestPoint.h"
#include "UndoSelezione.h"

#include <gtest/gtest.h>


using editkit::SheetDump;

namespace {

// Drives the sheet's editing commands through an in-memory clipboard and compares the sheet before
// and after. A typical test places devices, joins them with cables, selects figures and runs a
// command; ExpectUndoRedo wraps the edit where undo matters and leaves the sheet in its edited
// state, so a test that wants the old sheet back calls Undo once more. The clipboard record holds
// the devices first, then the cables, then the stacking order, and tests that read or damage it
// rely on that sequence. Pasted objects are appended to the sheet's lists, which is why they are
// found by index.
uint16_t DevicesFormat() {
    return RegisterClipboardFormat(QStringLiteral("Ondaschema Devices"));
}

class ClipboardTest : public ::testing::Test, public editkit::TSelectionFixture {
protected:
    ClipboardTest() {
        // The global clipboard points at a member of this fixture, so the destructor has to unset
        // it before Board is destroyed.
        SetClipboard(&Board);
        // Symbols of their own for the links between sheets.
        TJCad renderer(nullptr, nullptr, nullptr, nullptr);
        // A code that the catalogue lacks is passed over here without a failure; a test that
        // places it would be the one to notice.
        for (const char* code : {"LTO", "LFROM"})
            if (TDispositivoLibreria* item = Catalogue.FindDeviceItem(QString::fromLatin1(code), sheetkit::LibraryGuid))
                item->Symbol = editkit::DeviceSymbol(renderer, 40, 40, 0x00FFFF);
    }
    ~ClipboardTest() override { SetClipboard(nullptr); }

    static TRect Box(TFigure& figure) { return ExtentOf(figure); }
    // Gives an empty array when nothing is stored in the format. Reading leaves the data in place,
    // so a test can read the same record twice.
    QByteArray ClipboardBytes() { return Board.Take(DevicesFormat()).value_or(QByteArray()); }
    QStringList Messages() { return Env.UI.Messages(); }

    TMemoryClipboard Board;
};

// ---- copy and paste ----------------------------------------------------------------------------

TEST_F(ClipboardTest, PastesAfterACopyLandTenUnitsFurtherEachTime) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 200, 200, false);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 200, false);
    TCavo& cable = Join(source.Points->Item(0), tap.Points->Item(0), {{300, 225}});
    // The path's selection has to bring both devices along as well as the cable, since each paste
    // below is expected to add two devices.
    std::vector<TFigure*> selection = PathOf(cable);
    Select(selection);
    Sheet->CopyCommand();
    // PasteCount is the number of ten-unit steps for the next paste: 1 after a copy, so the first
    // paste of a device at 200 lands at 210, the second at 220 and the third at 230.
    EXPECT_EQ(Sheet->PasteCount, 1);

    for (int n = 1; n <= 3; ++n) {
        // The count before the paste is also the index of the first pasted device; the second
        // follows it.
        const int devices = Sheet->Devices().Count();
        Sheet->PasteCommand();
        ASSERT_EQ(Sheet->Devices().Count(), devices + 2) << n;
        const TRect pastedSource = Box(SymbolOf(Sheet->Devices().Item(devices)));
        const TRect pastedTap = Box(SymbolOf(Sheet->Devices().Item(devices + 1)));
        EXPECT_EQ(pastedSource.Left, 200 + 10 * n) << n;
        EXPECT_EQ(pastedSource.Top, 200 + 10 * n) << n;
        EXPECT_EQ(pastedTap.Left, 400 + 10 * n) << n;
        EXPECT_EQ(Sheet->PasteCount, n + 1);
    }
    // Each paste brought a whole cable joining its two pasted devices.
    ASSERT_EQ(Sheet->Cables().Count(), 4);
    const TCavo& last = Sheet->Cables().Item(3);
    // Devices 0 and 1 are the originals and each paste adds a pair, so the third pair is 6 and 7.
    // The cable must join these and not the devices it was copied from.
    EXPECT_EQ(last.FirstPort()->GetDevice(), &Sheet->Devices().Item(6));
    EXPECT_EQ(last.LastPort()->GetDevice(), &Sheet->Devices().Item(7));
    EXPECT_TRUE(last.Valid);
}

TEST_F(ClipboardTest, PasteOffsetsStayInsideTheWorkArea) {
    const int32_t width = Cad().WorkWidth();
    const int32_t height = Cad().WorkHeight();
    // Right or bottom edge 5 units inside the work area, or on it.
    const struct {
        int32_t X, Y;
        int32_t WantLeft, WantTop;
    } cases[] = {
        {200, 200, 210, 210},
        {width - 105, 200, width - 100, 210},
        {200, height - 55, 210, height - 50},
        {width - 100, height - 50, width - 100, height - 50},
    };
    for (const auto& c : cases) {
        // Devices of earlier rounds stay on the sheet, so their selection is cleared before the
        // next one is placed.
        Cad().DeselectAllLayers();
        TDispositivo& device = Place(QStringLiteral("SRC"), c.X, c.Y, false);
        Select({&SymbolOf(device)});
        Sheet->CopyCommand();
        Sheet->PasteCommand();
        const TRect pasted = Box(SymbolOf(Sheet->Devices().Item(Sheet->Devices().Count() - 1)));
        // The symbol is 100 wide and 50 high. At width - 105 its right edge has 5 units left, so
        // the step of 10 shrinks to 5 and the left edge lands at width - 100; on the border the
        // step is 0. Each axis is limited by itself.
        EXPECT_EQ(pasted.Left, c.WantLeft) << c.X << "," << c.Y;
        EXPECT_EQ(pasted.Top, c.WantTop) << c.X << "," << c.Y;
    }
}

TEST_F(ClipboardTest, PasteAtPutsTheTopLeftCornerOnThePoint) {
    TDispositivo& device = Place(QStringLiteral("TAP"), 200, 200, false);
    Select({&SymbolOf(device)});
    // PasteAt takes an absolute point, so the copy is made with CopyToClipboard and the paste
    // count plays no part in the result.
    Sheet->CopyToClipboard();
    Sheet->PasteAt(500, 300);
    EXPECT_EQ(Box(SymbolOf(Sheet->Devices().Item(1))).Left, 500);
    EXPECT_EQ(Box(SymbolOf(Sheet->Devices().Item(1))).Top, 300);
    // Pulled back where it would pass the work area.
    Sheet->PasteAt(Cad().WorkWidth() - 10, Cad().WorkHeight() - 10);
    const TRect pulled = Box(SymbolOf(Sheet->Devices().Item(2)));
    // The point asked for is 10 units from the corner, less than the symbol needs, so the whole
    // symbol moves back until its right and bottom edges lie on the border.
    EXPECT_EQ(pulled.Right, Cad().WorkWidth());
    EXPECT_EQ(pulled.Bottom, Cad().WorkHeight());
}

TEST_F(ClipboardTest, CutThenPasteLandsWhereTheCutObjectsWere) {
    TDispositivo& device = Place(QStringLiteral("SPL"), 300, 250);
    // Copied by value before the cut, because the device and its symbol leave the sheet with it.
    const TRect place = Box(SymbolOf(device));
    Select({&SymbolOf(device)});
    Sheet->CutCommand();
    EXPECT_EQ(Sheet->Devices().Count(), 0);
    // A cut sets the count to 0 where a copy sets it to 1, so the paste has no offset and the
    // objects return to their old place.
    EXPECT_EQ(Sheet->PasteCount, 0);
    for (int n = 1; n <= 2; ++n) {
        Sheet->PasteCommand();
        ASSERT_EQ(Sheet->Devices().Count(), n);
        // The second paste lands on the same box as the first: after a cut the offset does not
        // grow.
        EXPECT_EQ(Box(SymbolOf(Sheet->Devices().Item(n - 1))), place) << n;
        EXPECT_TRUE(Sheet->Devices().Item(n - 1).DeviceLabel) << "the label came along";
    }
}

// A cable source - tap with nodes at its three bends: path port, s, n1, s, n2, s, n3, s, port.
class CableCopyTest : public ClipboardTest {
protected:
    CableCopyTest() {
        Source = &Place(QStringLiteral("SRC"), 100, 100, false);
        Tap = &Place(QStringLiteral("TAP"), 600, 100, false);
        // Three bends make nine figures, with the ports at 0 and 8, segments at odd indexes and
        // nodes at 2, 4 and 6. The tests below pick figures by these indexes.
        Cable = &Join(Source->Points->Item(0), Tap->Points->Item(0), {{300, 125}, {300, 300}, {450, 300}});
    }
    // The cable pieces of the clipboard record.
    std::vector<int> CopiedPathLengths() {
        // Copies the current selection and returns the number of path elements of each cable
        // piece, end ports or nodes included. The devices are read and dropped first, since the
        // cables follow them in the record.
        Sheet->CopyToClipboard();
        TMemoryStream in(ClipboardBytes());
        (void)TListDispositivi::LoadFromStream(in);
        std::vector<int> lengths;
        // The clipboard record is read without UIDs; asking for them would misread the bytes.
        const std::unique_ptr<TListCavi> cables = TListCavi::LoadFromStream(in, false);
        for (const auto& cable : *cables)
            lengths.push_back(int(cable->PathRecords.size()));
        return lengths;
    }
    TDispositivo* Source = nullptr;
    TDispositivo* Tap = nullptr;
    TCavo* Cable = nullptr;
};

TEST_F(CableCopyTest, CopiesTheSelectedRunsOfACable) {
    const TCablePath& path = Cable->Path;
    const struct {
        const char* Name;
        std::vector<int> Selected; // path indexes
        std::vector<int> Copied;   // path lengths of the pieces
    } cases[] = {
        {"a middle run", {3, 4, 5}, {5}},                      // the segments' end nodes come too
        {"a middle node alone", {4}, {}},                      // a run of one figure
        {"two runs", {1, 7}, {3, 3}},                          // each segment with its two ends
        {"the whole path", {1, 2, 3, 4, 5, 6, 7}, {9}},
    };
    // A run is a stretch of neighbouring selected figures, widened to the ends of its segments.
    // Selecting 3 to 5 gives elements 2 to 6, five in all; 1 and 7 are apart and give 0 to 2 and 6
    // to 8, three each. A node alone has no segment and gives no piece.
    for (const auto& c : cases) {
        std::vector<TFigure*> figures;
        for (int i : c.Selected)
            figures.push_back(path[size_t(i)]);
        // Select must replace the selection of the case before: with 3 to 5 still selected, the
        // node alone would yield a piece of five instead of none.
        Select(figures);
        EXPECT_EQ(CopiedPathLengths(), c.Copied) << c.Name;
    }
}

TEST_F(CableCopyTest, DevicesWithoutTheirCableAreCopiedAlone) {
    Select({&SymbolOf(*Source), &SymbolOf(*Tap)});
    EXPECT_EQ(CopiedPathLengths(), std::vector<int>{});
    // The same record is read a second time, now for its devices: both are there although no cable
    // piece is.
    TMemoryStream in(ClipboardBytes());
    EXPECT_EQ(TListDispositivi::LoadFromStream(in)->Count(), 2);
}

TEST_F(CableCopyTest, APastedMiddleRunIsACableOfItsOwnWithOpenEnds) {
    Select({Cable->Path[3], Cable->Path[4], Cable->Path[5]});
    Sheet->CopyCommand();
    Sheet->PasteCommand();
    ASSERT_EQ(Sheet->Cables().Count(), 2);
    const TCavo& piece = Sheet->Cables().Item(1);
    EXPECT_EQ(piece.Path.size(), 5u); // the ends of the selected segments came along
    EXPECT_EQ(piece.Code, Cable->Code);
    EXPECT_FALSE(piece.Valid);
    // The piece begins with the node at index 2 of the original, which was not selected itself but
    // ends segment 3; it lies one paste step of 10 further right.
    EXPECT_EQ(Box(*piece.Path[0]).Left, Box(*Cable->Path[2]).Left + 10);
}

TEST_F(ClipboardTest, PastedFiguresComeAboveEverythingInTheirOwnOrder) {
    TDispositivo& a = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& b = Place(QStringLiteral("END"), 400, 100);
    Join(a.Points->Item(0), b.Points->Item(0), {{300, 125}});
    // b's symbol under a's: the pasted symbols keep that order.
    Cad().ExchangeFigures(Cad().IndexOfFigure(&SymbolOf(a)), Cad().IndexOfFigure(&SymbolOf(b)));
    Select({&SymbolOf(a), &SymbolOf(b)});
    Sheet->CopyToClipboard();
    // Takes index 2 in the device list, so the pasted devices come at 3 and 4, and gives the
    // pasted figures something newer than the copy to lie above.
    Place(QStringLiteral("TAP"), 100, 400); // drawn after the copy
    // Figures are drawn in index order, so everything pasted must have an index of at least this
    // count to lie above what was there.
    const int before = Cad().FigureCount();
    Sheet->PasteAt(600, 600);
    // The devices are copied in drawing order: b first.
    TDispositivo& newB = Sheet->Devices().Item(3);
    TDispositivo& newA = Sheet->Devices().Item(4);
    ASSERT_EQ(newB.Code, QStringLiteral("END"));
    for (TFigure* figure : {&SymbolOf(newA), &SymbolOf(newB), &newA.DeviceLabel->TextFigure->Figure()})
        EXPECT_GE(Cad().IndexOfFigure(figure), before);
    EXPECT_LT(Cad().IndexOfFigure(&SymbolOf(newB)), Cad().IndexOfFigure(&SymbolOf(newA)));
}

// The stacking order written for two devices, read against two devices made later: their
// figures go to the first position given and after, in the order the source figures had.
TEST_F(ClipboardTest, AStackingOrderPutsNewFiguresInTheirSourcesOrder) {
    TDispositivo& a = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& b = Place(QStringLiteral("END"), 400, 100);
    // Puts b under a, the opposite of the order in which they were placed, so that a stacking
    // order which merely followed placement would be noticed.
    Cad().ExchangeFigures(Cad().IndexOfFigure(&SymbolOf(a)), Cad().IndexOfFigure(&SymbolOf(b)));
    TMemoryStream order;
    Sheet->SaveSelectionStackingOrder(order, {&a, &b}, true, {});
    // The index the first new figure will get, and the lowest one the stacking order may use
    // below.
    const int first = Cad().FigureCount();
    TDispositivo& c = Place(QStringLiteral("SRC"), 100, 400);
    TDispositivo& d = Place(QStringLiteral("END"), 400, 400);
    const auto labelOf = [](const TDispositivo& device) -> TFigure& { return device.DeviceLabel->TextFigure->Figure(); };
    // Each new figure beside its source.
    std::vector<std::pair<TFigure*, TFigure*>> pairs = {{&SymbolOf(a), &SymbolOf(c)},
                                                        {&SymbolOf(b), &SymbolOf(d)},
                                                        {&labelOf(a), &labelOf(c)},
                                                        {&labelOf(b), &labelOf(d)}};
    for (int p = 0; p < a.Points->Count(); ++p)
        pairs.emplace_back(&a.Points->Item(p).Figure->Figure(), &c.Points->Item(p).Figure->Figure());
    // Confirms that the new symbols start in the opposite order to their sources; otherwise the
    // final check could succeed with nothing moved.
    ASSERT_GT(Cad().IndexOfFigure(&SymbolOf(d)), Cad().IndexOfFigure(&SymbolOf(c)));

    // Kept for the shortened copy at the end of the test.
    const QByteArray bytes = order.Bytes();
    order.SetPosition(0);
    Sheet->ApplySelectionStackingOrder(order, {&c, &d}, first, {}, {}, {});
    // The order must be read to its last byte, neither less nor more.
    EXPECT_EQ(order.Position(), order.Size());
    // Sorted by the source's place in the drawing, so walking the pairs must meet the new figures
    // at rising indexes.
    std::sort(pairs.begin(), pairs.end(), [this](const auto& x, const auto& y) {
        return Cad().IndexOfFigure(x.first) < Cad().IndexOfFigure(y.first);
    });
    // One below the first allowed index, so the same comparison also checks that the lowest new
    // figure is not placed before it.
    int last = first - 1;
    for (const auto& [source, made] : pairs) {
        EXPECT_GT(Cad().IndexOfFigure(made), last) << Cad().IndexOfFigure(source);
        last = Cad().IndexOfFigure(made);
    }
    EXPECT_LT(Cad().IndexOfFigure(&SymbolOf(d)), Cad().IndexOfFigure(&SymbolOf(c)));

    // An order cut short is refused.
    TMemoryStream cut;
    cut.WriteBuffer(bytes.constData(), bytes.size() - 4);
    cut.SetPosition(0);
    EXPECT_THROW(Sheet->ApplySelectionStackingOrder(cut, {&c, &d}, first, {}, {}, {}), EStreamError);
}

TEST_F(ClipboardTest, PastedLinkPairsGetNewNamesThatStillReferToEachOther) {
    auto& to = dynamic_cast<TLinkTo&>(Place(QStringLiteral("LTO"), 100, 100));
    auto& from = dynamic_cast<TLinkFrom&>(Place(QStringLiteral("LFROM"), 300, 100));
    // The pair refers to each other by name: the one called A names B as its partner, and the
    // other way round.
    to.SetLinkName(QStringLiteral("A"));
    to.PartnerName = QStringLiteral("B");
    from.SetLinkName(QStringLiteral("B"));
    from.PartnerName = QStringLiteral("A");
    Select({&SymbolOf(to), &SymbolOf(from)});
    Sheet->CopyCommand();
    Sheet->PasteCommand();
    auto& newTo = dynamic_cast<TLinkTo&>(Sheet->Devices().Item(2));
    auto& newFrom = dynamic_cast<TLinkFrom&>(Sheet->Devices().Item(3));
    // A and B are still in use on the sheet, so the pasted links need other names, and each
    // partner name has to follow the new name of the other link.
    EXPECT_NE(newTo.LinkName(), QStringLiteral("A"));
    EXPECT_NE(newFrom.LinkName(), QStringLiteral("B"));
    EXPECT_NE(newTo.LinkName(), newFrom.LinkName());
    EXPECT_EQ(newTo.PartnerName, newFrom.LinkName());
    EXPECT_EQ(newFrom.PartnerName, newTo.LinkName());
    EXPECT_FALSE(Messages().contains(MessageText(5)));

    // A single link loses its partner, and says so.
    Select({&SymbolOf(to)});
    Sheet->CopyCommand();
    Sheet->PasteCommand();
    auto& single = dynamic_cast<TLinkTo&>(Sheet->Devices().Item(4));
    EXPECT_NE(single.LinkName(), QStringLiteral("A"));
    // The partner was not copied along. Keeping the name B would tie the new link to the
    // original's partner, so it is left empty and message 5 tells the user.
    EXPECT_TRUE(single.PartnerName.isEmpty());
    EXPECT_EQ(Messages().count(MessageText(5)), 1);
}

// ---- clipboard data that is not a selection record ------------------------------------------

TEST_F(ClipboardTest, DamagedOrForeignDataChangesNothing) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 100);
    TCavo& cable = Join(source.Points->Item(0), tap.Points->Item(0), {{300, 125}});
    Select(PathOf(cable));
    Sheet->CopyToClipboard();
    const QByteArray record = ClipboardBytes();
    // The fixed cuts below need a record of some length; with a very short one, taking 40 bytes
    // would not damage it.
    ASSERT_GT(record.size(), 100);
    Cad().DeselectAllLayers();

    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"foreign text", QByteArray("Hello, clipboard")},
        {"one byte short", record.left(record.size() - 1)},
        {"cut in the devices", record.left(40)},
        {"cut in the cables", record.left(record.size() / 2)},
        {"cut in the stacking order", record.left(record.size() - 12)},
        {"a byte too many", record + QByteArray(1, '\x01')},
        {"another record's header", QByteArray(record).replace("TListDispositivi", "TListDispositivX")},
    };
    const std::string before = SheetDump(*Sheet);
    // A refused paste must not leave an empty step in the undo list either.
    const int undoCount = UndoCount();
    for (const auto& c : cases) {
        // Messages pile up, so they are cleared for each case; the check then demands exactly one.
        Env.UI.UI.Clear();
        Board.Put(DevicesFormat(), c.Bytes);
        Sheet->PasteCommand();
        EXPECT_EQ(SheetDump(*Sheet), before) << c.Name;
        EXPECT_EQ(UndoCount(), undoCount) << c.Name;
        EXPECT_EQ(Messages(), QStringList{MessageText(8)}) << c.Name;
    }
    // The whole record still pastes.
    Board.Put(DevicesFormat(), record);
    Sheet->PasteCommand();
    EXPECT_EQ(Sheet->Devices().Count(), 4);
}

TEST_F(ClipboardTest, AMissingArticleIsReportedOnceAndPastesNothing) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 100);
    Select({&SymbolOf(source), &SymbolOf(tap)});
    Sheet->CopyToClipboard();
    // The second device names an article the catalogue does not have.
    QByteArray record = ClipboardBytes();
    // The zero byte after the code narrows the search to the stored, terminated string.
    const qsizetype at = record.indexOf(QByteArray("TAP") + '\0');
    ASSERT_GT(at, 0);
    // Changes one letter and no length, so the record stays readable and fails only when XAP is
    // looked up in the catalogue.
    record[at] = 'X';
    Board.Put(DevicesFormat(), record);
    const std::string before = SheetDump(*Sheet);
    Env.UI.UI.Clear();
    Sheet->PasteCommand();
    // The first device's article does exist, yet it must not appear either: the paste is carried
    // out whole or not at all.
    EXPECT_EQ(SheetDump(*Sheet), before);
    EXPECT_EQ(Messages(), QStringList{MessageText(111)});
}

// ---- deleting --------------------------------------------------------------------------------

TEST_F(ClipboardTest, DeletingADeviceLeavesItsCableWithAFreeNode) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 100);
    Join(source.Points->Item(0), tap.Points->Item(0), {{300, 125}});
    // Read before the deletion, as the port's circle goes away with its device.
    const TPoint portCentre = tap.Points->Item(0).Figure->Figure().GetPoint(1);
    Select({&SymbolOf(tap)});
    ExpectUndoRedo([&] { Sheet->DeleteCommand(); });
    ASSERT_EQ(Sheet->Devices().Count(), 1);
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    const TCavo& rest = Sheet->Cables().Item(0);
    EXPECT_EQ(rest.FirstPort(), &Sheet->Devices().Item(0).Points->Item(0));
    auto* node = dynamic_cast<TNodeFigure*>(rest.Path.back());
    ASSERT_TRUE(node);
    // The cable's end stays where the port was, so its last segment does not move.
    EXPECT_EQ(node->Figure().GetPoint(1), portCentre);
    EXPECT_TRUE(node->IsCableEnd());
    // One end now hangs free, so the cable no longer counts as valid.
    EXPECT_FALSE(rest.Valid);
}

TEST_F(ClipboardTest, UndoingADeletionReattachesEveryCableToItsDevice) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& splitter = Place(QStringLiteral("SPL"), 400, 100);
    TDispositivo& end1 = Place(QStringLiteral("END"), 700, 50);
    TDispositivo& end2 = Place(QStringLiteral("END"), 700, 200);
    Join(source.Points->Item(0), splitter.Points->Item(0), {{250, 125}});
    Join(splitter.Points->Item(1), end1.Points->Item(0), {{600, 110}});
    Join(splitter.Points->Item(2), end2.Points->Item(0), {{600, 215}});
    // The splitter in the middle of the list and its three cables go.
    Select({&SymbolOf(splitter)});
    ExpectUndoRedo([&] { Sheet->DeleteCommand(); });
    // Undoes the deletion that ExpectUndoRedo left in force.
    P().Undo();
    // The splitter is back in its place in the list, each of its ports on its cable again.
    const TDispositivo& back = Sheet->Devices().Item(1);
    EXPECT_EQ(back.Code, QStringLiteral("SPL"));
    for (int i = 0; i < 3; ++i) {
        const TPuntoContatto& port = back.Points->Item(i);
        ASSERT_TRUE(port.Figure->Cable()) << i;
        const TCavo& cable = *port.Figure->Cable();
        // The splitter ends the first cable and starts the other two, so the port may stand at
        // either end.
        EXPECT_TRUE(cable.FirstPort() == &port || cable.LastPort() == &port) << i;
        EXPECT_TRUE(cable.Valid) << i;
    }
}

TEST_F(ClipboardTest, DeletingAMiddleNodeSplitsTheCableInTwoWithoutLabels) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 700, 100);
    TCavo& cable = Join(source.Points->Item(0), tap.Points->Item(0), {{300, 125}, {400, 300}, {500, 130}});
    CavoEdit::CreateLengthLabel(cable, Env.Settings.FontLabelCable, slText, Cad());
    ASSERT_TRUE(cable.Label);
    // The text's frame is measured where the text stands, as a label shown again is measured.
    cable.Label->TextFigure->UpdateFrame();
    // Index 4 is the middle one of nine figures. Deleting it takes segments 3 and 5 with it and
    // leaves 0 to 2 and 6 to 8, two pieces of three figures.
    Select({cable.Path[4]});
    ExpectUndoRedo([&] { Sheet->DeleteSelection(false); });
    ASSERT_EQ(Sheet->Cables().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TCavo& piece = Sheet->Cables().Item(i);
        EXPECT_EQ(piece.Path.size(), 3u) << i;
        EXPECT_FALSE(piece.Label) << i;
        EXPECT_EQ(piece.Length, 10) << i;
    }
    EXPECT_TRUE(Sheet->Cables().Item(0).LastPort() || Sheet->Cables().Item(0).FirstPort());
}

TEST_F(ClipboardTest, DeletingADeviceTakesAZeroLengthCableToAnotherPort) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 200, 95); // its input on the source's output
    // The case depends on the two ports lying on the same point; if the symbols' sizes change,
    // this stops the test before it checks something else.
    ASSERT_EQ(source.Points->Item(0).Figure->Figure().GetPoint(1), tap.Points->Item(0).Figure->Figure().GetPoint(1));
    // Has no bends and no entered length, which sets it apart from the drawn cable below: it goes
    // with the device, while the other is cut and stays.
    Join(source.Points->Item(0), tap.Points->Item(0), {}, QStringLiteral("RG6"), TCavo::LengthNotEntered);
    TDispositivo& end = Place(QStringLiteral("END"), 500, 100);
    Join(tap.Points->Item(1), end.Points->Item(0), {{400, 125}}); // drawn, entered length: cut
    Select({&SymbolOf(tap)});
    ExpectUndoRedo([&] { Sheet->DeleteSelection(false); });
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    EXPECT_EQ(Sheet->Cables().Item(0).LastPort(), &end.Points->Item(0));
    // Once the zero-length cable is gone, the source's output has to be open for a new one.
    EXPECT_TRUE(source.Points->Item(0).Figure->IsFree());
}

TEST_F(ClipboardTest, DeletingTestPointsRecordsTheirReCreation) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 100);
    Join(source.Points->Item(0), tap.Points->Item(0), {{300, 125}});
    TParamTestPoint params;
    params.Name = QStringLiteral("TP1");
    params.Left = 500;
    params.Top = 250;
    params.Font = Env.Settings.FontTestPoint;
    TTestPoint::Create(tap.Points->Item(2), params);
    params.Name = QStringLiteral("TP2");
    params.Left = 150;
    params.Top = 300;
    TTestPoint& alone = TTestPoint::Create(source.Points->Item(0), params);
    // Kept as text, because the test point itself is removed by the deletion.
    const QString aloneUID = GetUID(alone);
    // The tap (with its test point) and the source's test point on its own.
    Select({&SymbolOf(tap), &alone.Figure->Figure()});
    ExpectUndoRedo([&] { Sheet->DeleteCommand(); });
    // The whole deletion is one group on top of the undo list, so a single Undo brings everything
    // back.
    auto* group = dynamic_cast<TGrpAzioneUndo*>(P().UndoList().Top());
    ASSERT_TRUE(group);
    int testPoints = 0;
    // The cast gives null for actions of another kind, and the comparison adds 1 for each that
    // re-creates a test point.
    for (int i = 0; i < group->Count(); ++i)
        testPoints += dynamic_cast<TRAggiungiTestPoint*>(group->Action(i)) != nullptr;
    EXPECT_EQ(testPoints, 2);
    P().Undo();
    // The source was not deleted, so the reference to it still holds after the undo.
    ASSERT_TRUE(source.Points->Item(0).TestPoint);
    EXPECT_EQ(GetUID(*source.Points->Item(0).TestPoint), aloneUID);
    EXPECT_EQ(Sheet->GetTestPoints().size(), 2u);
}

TEST_F(ClipboardTest, DeletingALabelAloneAndUndoingPutsItBackOnItsOwner) {
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 100);
    TFigure& text = tap.DeviceLabel->TextFigure->Figure();
    // The label and its text figure have separate UIDs, and both must come back. They are copied
    // now because text refers to a figure that the deletion removes.
    const QString labelUID = GetUID(*tap.DeviceLabel);
    const QString textUID = GetUID(text);
    Select({&text});
    ExpectUndoRedo([&] { Sheet->DeleteSelection(false); });
    EXPECT_FALSE(tap.DeviceLabel);
    P().Undo();
    ASSERT_TRUE(tap.DeviceLabel);
    EXPECT_EQ(GetUID(*tap.DeviceLabel), labelUID);
    EXPECT_EQ(GetUID(tap.DeviceLabel->TextFigure->Figure()), textUID);
    // The restored label must also point back to its device, not just be reachable from it.
    EXPECT_EQ(tap.DeviceLabel->OwnerDevice(), &tap);
}

TEST_F(ClipboardTest, AnsweringNoDeletesNothing) {
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 100);
    Select({&SymbolOf(tap)});
    const std::string before = SheetDump(*Sheet);
    // Prepares the reply to the next question, which DeleteCommand asks as message 6.
    Env.UI.UI.AnswerMessage(TMsgResult::No);
    Sheet->DeleteCommand();
    EXPECT_EQ(SheetDump(*Sheet), before);
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(Messages(), QStringList{MessageText(6)});
    // Without the confirmation setting nothing is asked.
    Env.Settings.ConfirmDelete = false;
    Env.UI.UI.Clear();
    // Nothing is selected again here: answering no has to leave the selection as it was for this
    // second call to delete the device.
    Sheet->DeleteCommand();
    EXPECT_EQ(Sheet->Devices().Count(), 0);
    EXPECT_TRUE(Messages().isEmpty());
}

// ---- undo and redo of copy, cut and paste -------------------------------------------------

TEST_F(ClipboardTest, PasteCutAndDeleteAreUndoneAndRedoneWhole) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 100);
    TDispositivo& end = Place(QStringLiteral("END"), 700, 110);
    TCavo& first = Join(source.Points->Item(0), tap.Points->Item(0), {{250, 125}, {250, 200}, {350, 200}});
    Join(tap.Points->Item(1), end.Points->Item(0), {{600, 125}});
    const struct {
        const char* Name;
        // Run inside the loop, at the moment the case starts. The order of cases matters, as first
        // and tap are references: neither is used again after the case that cuts or deletes it,
        // and the last case selects whatever is visible.
        std::function<void()> Select;
        void (TFoglio::*Command)();
    } cases[] = {
        {"paste a device and a cable", [&] { Select(PathOf(first)); }, &TFoglio::PasteCommand},
        {"cut a node", [&] { Select({first.Path[4]}); }, &TFoglio::CutCommand},
        {"delete a device in the middle", [&] { Select({&SymbolOf(tap)}); }, &TFoglio::DeleteCommand},
        {"cut everything", [&] { Cad().SelectAllVisible(); }, &TFoglio::CutCommand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Select();
        // Copying changes nothing on the sheet, so it stays outside the edit that is undone and
        // redone.
        if (c.Command == &TFoglio::PasteCommand) Sheet->CopyCommand();
        ExpectUndoRedo([&] { (Sheet->*c.Command)(); });
        P().Undo(); // back to the sheet with the three devices
        Cad().DeselectAllLayers();
    }
}

TEST_F(ClipboardTest, NothingHappensOnAFrozenSheetOrInTheCalculationView) {
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 100);
    Select({&SymbolOf(tap)});
    // Fills the clipboard beforehand, so PasteCommand would have something to paste if the view
    // did not stop it.
    Sheet->CopyToClipboard();
    const std::string before = SheetDump(*Sheet);
    Sheet->SetWorkMode(swmCalculation);
    for (auto command :
         {&TFoglio::CopyCommand, &TFoglio::PasteCommand, &TFoglio::CutCommand, &TFoglio::DeleteCommand})
        (Sheet->*command)();
    EXPECT_EQ(SheetDump(*Sheet), before);
    Sheet->SetWorkMode(swmSelection);
    // Selected anew after the change of mode, so that cut and delete have a target and only the
    // frozen state holds them back.
    Select({&SymbolOf(tap)});
    Sheet->SetFrozen(true, false);
    for (auto command :
         {&TFoglio::CopyCommand, &TFoglio::PasteCommand, &TFoglio::CutCommand, &TFoglio::DeleteCommand})
        (Sheet->*command)();
    // The calls beneath the commands must refuse as well: DeleteSelection returns false, and
    // PasteAt adds no device.
    EXPECT_FALSE(Sheet->DeleteSelection(false));
    Sheet->PasteAt(10, 10);
    EXPECT_EQ(Sheet->Devices().Count(), 1);
}

} // namespace
