// The undo actions of the selection, of test points and of free figures, on a sheet with the
// schematic's real drawing: each edit is undone to the sheet as it was and redone to the sheet
// as edited, and the objects that come back keep their UIDs.

#include "EditingKit.h"

#include "Localizzazione.h"
#include "OndaError.h"
#include "PCTestPoint.h"
#include "ProgettoFile.h"
#include "TestPoint.h"
#include "UndoSelezione.h"

#include <gtest/gtest.h>

namespace {

class UndoSelectionTest : public ::testing::Test, public editkit::TSelectionFixture {
protected:
    // A test point on the port, its text block at (x, y).
    TTestPoint& AddTestPoint(TPuntoContatto& port, const QString& name, int32_t x, int32_t y) {
        TParamTestPoint params;
        params.Name = name;
        params.Left = x;
        params.Top = y;
        params.Font = Env.Settings.FontTestPoint;
        return TTestPoint::Create(port, params);
    }
    // A free text of the sheet on layer 7.
    TFigure& AddFreeText(int32_t x, int32_t y, const QString& text) {
        TFontSpec font;
        font.Name = QStringLiteral("DejaVu Sans");
        font.Size = 30;
        return *Cad().AddFigure(
            std::make_unique<TPCMultiLine>(x, y, text, font, Cad().LayerAt(slTextDraw), true, &Cad()));
    }
    static TRect Box(TFigure& figure) { return ExtentOf(figure); }
};

TEST_F(UndoSelectionTest, UndoingAMoveMovesTheSelectionBackAndRedoMovesItAgain) {
    TDispositivo& tap = Place(QStringLiteral("TAP"), 120, 80, false);
    TDispositivo& end = Place(QStringLiteral("END"), 300, 100, false);
    Select({&SymbolOf(tap), &SymbolOf(end)});
    ASSERT_EQ(Cad().SelectionBounds().Left, 120);
    ASSERT_EQ(Cad().SelectionBounds().Top, 80);
    TUSpostaSelezione move(Registry, 80, 120, Sheet);
    Cad().MoveSelectionBy(30, 15); // dragged to (150, 95)
    std::unique_ptr<TAzioneUndo> redo = move.Execute();
    EXPECT_EQ(Box(SymbolOf(tap)).Left, 120);
    EXPECT_EQ(Box(SymbolOf(tap)).Top, 80);
    EXPECT_EQ(Box(SymbolOf(end)).Left, 300);
    EXPECT_EQ(move.Caption, MessageText(93));
    ASSERT_TRUE(redo);
    std::unique_ptr<TAzioneUndo> undoAgain = redo->Execute();
    EXPECT_EQ(Box(SymbolOf(tap)).Left, 150);
    EXPECT_EQ(Box(SymbolOf(tap)).Top, 95);
    EXPECT_EQ(Box(SymbolOf(end)).Top, 115);
    EXPECT_TRUE(Cad().SelectedFigures().empty());
    EXPECT_TRUE(undoAgain);
}

// Devices of one article opened from a project share their symbol's figures: one turned or
// mirrored takes its own while the others go on sharing, each state comes back exactly on undo
// and redo, and the project written again is the record it was opened from.
TEST_F(UndoSelectionTest, DevicesOpenedSharingTheirSymbolAreEditedUndoneAndWrittenExactly) {
    auto made = std::make_unique<TProgettoFile>(&Catalogue.Catalogue, nullptr, &Host);
    editkit::AddChainSheets(*this, *made, 1, 8);
    TMemoryStream written;
    made->WriteRecord(written);
    const QByteArray record = written.Bytes();
    TMemoryStream in(record);
    std::unique_ptr<TProgettoFile> opened = TProgettoFile::LoadFromStream(
        {.Libraries = &Catalogue.Catalogue, .Host = &Host}, QStringLiteral("qmx"), in);
    ASSERT_TRUE(opened);
    TProgettoFile& file = *opened;
    Sheet = file.GetAllSheets().front();
    Project = std::move(opened);
    const auto sharing = [this] {
        std::vector<bool> shares;
        for (const auto& device : Sheet->Devices())
            shares.push_back(static_cast<const TBlock&>(SymbolOf(*device)).SharesMembers());
        return shares;
    };
    // Every device shares: the six taps one list, the source and the terminator one each.
    EXPECT_EQ(sharing(), std::vector<bool>(8, true));
    const auto& firstTap = static_cast<const TBlock&>(SymbolOf(Sheet->Devices().Item(1)));
    EXPECT_EQ(firstTap.ShareCount(), 6);
    // The taps' ports read one block of bands and tables, their article's.
    const auto tapsShareTheirLists = [this] {
        const TListPC& first = *Sheet->Devices().Item(1).Points;
        for (int d = 2; d <= 6; ++d) {
            const TListPC& ports = *Sheet->Devices().Item(d).Points;
            if (ports.Count() != 3) return false;
            for (int i = 0; i < 3; ++i) {
                const TPuntoContatto& port = ports.Item(i);
                if (!port.Bands->SharesBandsWith(*first.Item(i).Bands)) return false;
                if (i > 0 && !port.GetPathTable()->SharesPointsWith(*first.Item(i).GetPathTable()))
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(tapsShareTheirLists());

    TDispositivo& turned = Sheet->Devices().Item(2);
    TDispositivo& mirrored = Sheet->Devices().Item(5);
    const std::string asOpened = editkit::SheetDump(*Sheet);
    Select({&SymbolOf(turned)});
    Cad().TransformSelection(stTurnLeft);
    const std::string asTurned = editkit::SheetDump(*Sheet);
    Select({&SymbolOf(mirrored)});
    Cad().TransformSelection(stMirrorHorizontal);
    const std::string asMirrored = editkit::SheetDump(*Sheet);
    EXPECT_EQ(sharing(), (std::vector<bool>{true, true, false, true, true, false, true, true}));
    EXPECT_EQ(firstTap.ShareCount(), 4);
    EXPECT_EQ(turned.QuarterTurns, 1);

    // Undone and redone (the sheet drawn on the way), each state comes back exactly.
    for (const char* round : {"first", "second"}) {
        Project->Undo();
        ExpectDump(asTurned, std::string("mirror undone, ") + round + " time");
        Project->Undo();
        ExpectDump(asOpened, std::string("turn undone, ") + round + " time");
        Project->Redo();
        ExpectDump(asTurned, std::string("turn redone, ") + round + " time");
        Project->Redo();
        ExpectDump(asMirrored, std::string("mirror redone, ") + round + " time");
    }
    Project->Undo();
    Project->Undo();
    EXPECT_EQ(turned.QuarterTurns, 0);
    EXPECT_TRUE(tapsShareTheirLists());
    TMemoryStream again;
    file.WriteRecord(again);
    EXPECT_EQ(again.Bytes(), record);
}

// A change of one device's port table or bands is its own: the other devices of the article and
// the catalogue item keep theirs, and devices placed after it read the article's again.
TEST_F(UndoSelectionTest, OneDevicesTablesChangeAloneAmongTheDevicesSharingThem) {
    const auto recordOf = [](const TListPC& ports) {
        TMemoryStream out;
        for (const auto& port : ports)
            port->SaveToStream(out);
        return out.Bytes();
    };
    TDispositivo& edited = Place(QStringLiteral("TAP"), 100, 100, false);
    TDispositivo& other = Place(QStringLiteral("TAP"), 300, 100, false);
    const TListPC& article = *Catalogue.DeviceItem(QStringLiteral("TAP")).PointDefs;
    const QByteArray articleBefore = recordOf(article);
    const QByteArray placed = recordOf(*other.Points);
    ASSERT_EQ(recordOf(*edited.Points), placed);
    TPuntoContatto& output = edited.Points->Item(2);
    ASSERT_TRUE(output.GetPathTable()->SharesPointsWith(*other.Points->Item(2).GetPathTable()));

    output.GetPathTable()->Item(0).Value = 20;
    output.GetPathTable()->Add(860, 18);
    output.Bands->Item(0).High.Frequency = 2150;
    edited.Points->Item(0).Bands->Delete(0);
    EXPECT_NE(recordOf(*edited.Points), placed);
    EXPECT_EQ(recordOf(*other.Points), placed);
    EXPECT_EQ(recordOf(article), articleBefore);
    EXPECT_EQ(other.Points->Item(2).GetPathTable()->GetValueAt(40), 15);
    EXPECT_EQ(edited.Points->Item(2).GetPathTable()->GetValueAt(40), 20);

    TDispositivo& later = Place(QStringLiteral("TAP"), 500, 100, false);
    EXPECT_EQ(recordOf(*later.Points), placed);
    EXPECT_TRUE(
        later.Points->Item(2).GetPathTable()->SharesPointsWith(*other.Points->Item(2).GetPathTable()));
    EXPECT_TRUE(later.Points->Item(0).Bands->SharesBandsWith(*other.Points->Item(0).Bands));
}

TEST_F(UndoSelectionTest, TurnsAndMirrorsAreUndoneByTheirInverse) {
    const std::pair<uint8_t, uint8_t> inverses[] = {{0, 0}, {1, 3}, {2, 2}, {3, 1}, {4, 4}, {5, 5}};
    for (const auto& [code, inverse] : inverses)
        EXPECT_EQ(TUTrasformaSelezione::InverseOf(code), inverse) << int(code);

    TDispositivo& source = Place(QStringLiteral("SRC"), 200, 200, false);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 150, false);
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        Select({&SymbolOf(source), &SymbolOf(tap)});
        ExpectUndoRedo([&] { Cad().TransformSelection(static_cast<TSheetTransform>(kind)); });
        Project->Undo();
    }
    // Turned once, the devices know it.
    Select({&SymbolOf(tap)});
    Cad().TransformSelection(stTurnLeft);
    EXPECT_EQ(tap.QuarterTurns, 1);
    Project->Undo();
    EXPECT_EQ(tap.QuarterTurns, 0);
}

TEST_F(UndoSelectionTest, StackingOrderAndAlignmentAreUndoneAndRedone) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 160);
    TDispositivo& end = Place(QStringLiteral("END"), 700, 130);
    Join(source.Points->Item(0), tap.Points->Item(0), {{250, 125}, {250, 190}});
    // Two figures far apart in the list go to the front; undo puts them back at their indexes.
    Select({&SymbolOf(source), &SymbolOf(tap)});
    ExpectUndoRedo([&] { Sheet->OrderSelection(1); });
    // A device at the front goes to the back with its ports and label.
    Select({&SymbolOf(tap)});
    ExpectUndoRedo([&] { Sheet->OrderSelection(2); });
    // Tops aligned, then centres spread: each figure back to its place.
    for (const int code : {1, 3, 7}) {
        SCOPED_TRACE(code);
        Select({&SymbolOf(source), &SymbolOf(tap), &SymbolOf(end)});
        ExpectUndoRedo([&] { Sheet->AlignSelection(code); });
        Project->Undo();
    }
    EXPECT_EQ(Project->UndoList().Top()->Caption, MenuText(20));
}

TEST_F(UndoSelectionTest, ADeletedTestPointComesBackWithItsUIDsInItsPlace) {
    TDispositivo& tap = Place(QStringLiteral("TAP"), 400, 100);
    TTestPoint& first = AddTestPoint(tap.Points->Item(2), QStringLiteral("TP1"), 500, 300);
    AddTestPoint(tap.Points->Item(1), QStringLiteral("TP2"), 600, 200);
    Place(QStringLiteral("END"), 700, 300); // drawn after the test points
    const QString uid = GetUID(first);
    const QString figureUID = GetUID(first.Figure->Figure());
    ExpectUndoRedo([&] { Sheet->DeleteTestPoint(tap.Points->Item(2)); });
    EXPECT_FALSE(tap.Points->Item(2).TestPoint);
    Project->Undo();
    TTestPoint* back = tap.Points->Item(2).TestPoint.get();
    ASSERT_TRUE(back);
    EXPECT_EQ(GetUID(*back), uid);
    EXPECT_EQ(GetUID(back->Figure->Figure()), figureUID);
    EXPECT_EQ(back->Name, QStringLiteral("TP1"));
    EXPECT_EQ(Project->RedoList().Top()->Caption, MessageText(96));
    // Without undo the test point just goes.
    Env.Settings.UndoEnabled = false;
    Sheet->DeleteTestPoint(tap.Points->Item(1));
    EXPECT_FALSE(tap.Points->Item(1).TestPoint);
}

TEST_F(UndoSelectionTest, AddingAndChangingAFreeFigureAreUndoneAndRedone) {
    AddFreeText(100, 500, QStringLiteral("below"));
    QString uid;
    ExpectUndoRedo([&] {
        TFigure& note = AddFreeText(300, 600, QStringLiteral("note"));
        uid = GetUID(note);
        Project->AddUndoAction(std::make_unique<TUAggiungiFigura>(Registry, note, Sheet));
    });
    // Redone, it is a figure made again with the same UID.
    ASSERT_EQ(GetUID(*Cad().FigureAt(1)), uid);
    EXPECT_EQ(Project->UndoList().Top()->Caption, MessageText(97));
    AddFreeText(100, 700, QStringLiteral("above"));

    // A change: undo gives the old figure back with its UID in its place, redo the new one.
    TFigure& changed = *Cad().FigureAt(1);
    ASSERT_EQ(GetUID(changed), uid);
    ExpectUndoRedo([&] {
        Project->AddUndoAction(std::make_unique<TUModificaFigura>(Registry, changed, Sheet));
        changed.MoveBy(40, 25);
    });
    EXPECT_EQ(GetUID(*Cad().FigureAt(1)), uid);
    EXPECT_EQ(Cad().IndexOfLayer(Cad().FigureAt(1)->Layer), int(slTextDraw));
}

TEST_F(UndoSelectionTest, AFigureBlockThatGivesNoFigureIsMessage122) {
    TFigure& text = AddFreeText(300, 600, QStringLiteral("note"));
    TRAggiungiFigura redo(Registry, text, Sheet);
    redo.Snapshot.Clear();
    const int figures = Cad().FigureCount();
    try {
        redo.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const EOndaError& error) {
        EXPECT_EQ(error.Message(), MessageText(122));
    }
    EXPECT_EQ(Cad().FigureCount(), figures);
}

TEST_F(UndoSelectionTest, CutCablePiecesKeepTheirUIDsAcrossUndoAndRedo) {
    TDispositivo& source = Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = Place(QStringLiteral("TAP"), 500, 100);
    TCavo& cable = Join(source.Points->Item(0), tap.Points->Item(0), {{300, 125}, {300, 250}, {400, 250}});
    const QString cableUID = GetUID(cable);
    Select({&SymbolOf(tap)});
    Sheet->DeleteCommand();
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    const auto uidsOf = [](const TCavo& c) {
        QStringList uids{GetUID(c)};
        for (TFigure* figure : c.Path)
            uids.append(GetUID(*figure));
        return uids;
    };
    const QStringList piece = uidsOf(Sheet->Cables().Item(0));
    Project->Undo();
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    EXPECT_EQ(GetUID(Sheet->Cables().Item(0)), cableUID);
    EXPECT_EQ(Sheet->Cables().Item(0).Path.size(), 9u);
    Project->Redo();
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    EXPECT_EQ(uidsOf(Sheet->Cables().Item(0)), piece);
    // An older action that names a piece still finds it.
    EXPECT_EQ(Registry.Find(piece.front()), &Sheet->Cables().Item(0));
}

} // namespace
