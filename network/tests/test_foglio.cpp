// The sheet: a new sheet's state, its record written field by field, a sheet with devices from
// catalogue items, cables, labels, a test point and free figures saved and read back byte for
// byte (with and without a drawing) and calculated, damaged records, frozen sheets with their
// own prices, work and pan modes, the selection commands, the sheet form, fonts and the order
// in which a sheet frees what it holds.

#include "FoglioKit.h"
#include "RecordBytes.h"

#include "CavoEdit.h"
#include "Localizzazione.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace sheetkit;

namespace {

// A sheet is compared in this suite through these bytes: two sheets count as equal when their
// records are equal, so a change that alters the written form shows up in most round-trip tests at
// once.
QByteArray Save(const TFoglio& sheet) {
    TMemoryStream out;
    sheet.SaveToStream(out);
    return out.Bytes();
}

// Where two records part, for a failure message.
std::string Diff(const QByteArray& a, const QByteArray& b) {
    // The scan stops at the first unequal byte or at the end of the shorter record. If one record
    // is a prefix of the other, i equals the shorter size and that side prints as an empty string,
    // which tells a cut record from a changed one. Up to 24 bytes from there are shown as hex.
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return QStringLiteral("sizes %1 and %2, first difference at %3: %4 / %5")
        .arg(a.size())
        .arg(b.size())
        .arg(i)
        .arg(QString::fromLatin1(a.mid(i, 24).toHex(' ')), QString::fromLatin1(b.mid(i, 24).toHex(' ')))
        .toStdString();
}

// Class name and extent of every figure, in drawing order.
QStringList FigureOrder(TFoglio& sheet) {
    // Figures are described by class and box instead of by address, so the list of a sheet can be
    // compared with that of its reloaded copy. The position in the list is the drawing order;
    // sorting both lists first compares the figures while ignoring that order. The sheet must have
    // a drawing.
    QStringList order;
    TKitDrawing& drawing = DrawingOf(sheet);
    for (int i = 0; i < drawing.FigureCount(); ++i) {
        TFigure& figure = *drawing.FigureAt(i);
        const TRect box = ExtentOf(figure);
        order.append(QStringLiteral("%1 %2,%3 %4,%5")
                         .arg(figure.ClassName())
                         .arg(box.Left)
                         .arg(box.Top)
                         .arg(box.Right)
                         .arg(box.Bottom));
    }
    return order;
}

// Each test makes its sheets as locals, so they are destroyed before the project and factory they
// were given. The device and cable pointers are borrowed from the sheet last passed to
// BuildNetwork: they dangle once that sheet is gone or the object is deleted, and they never refer
// to a loaded copy.
class SheetTest : public ::testing::Test {
protected:
    // A null factory is what makes a sheet without a drawing; DrawingOf and FigureOrder must not
    // be used on such a sheet.
    std::unique_ptr<TFoglio> NewSheet(bool withDrawing = true) {
        return std::make_unique<TFoglio>(Project, nullptr, nullptr, withDrawing ? &Factory : nullptr);
    }
    // The same project serves for saving and loading, because a record names its devices and
    // cables by catalogue code and the items have to be found again there.
    std::unique_ptr<TFoglio> Load(const QByteArray& bytes, bool withDrawing = true) {
        TMemoryStream in(bytes);
        return TFoglio::LoadFromStream(Project, withDrawing ? &Factory : nullptr, in, nullptr, nullptr);
    }

    // A source feeding a tap through 10 m of RG6 with two bends (length label 10m), the tap's
    // through output closed by a terminator over 20 m of RG11 drawn from the terminator's side,
    // a test point on the tap's user outlet, a free text, a free line and a background picture,
    // and a figure order that is not the order of making.
    void BuildNetwork(TFoglio& sheet) {
        // The order of placing fixes the indexes the tests use: device 0 is the source, 1 the tap
        // and 2 the terminator, and after the joins below cable 0 is the RG6 and 1 the RG11.
        // Adding a device or cable earlier shifts those indexes in many tests.
        Source = &Place(Project, sheet, QStringLiteral("SRC"), 100, 300);
        auto& source = static_cast<TSorgenteSegnale&>(*Source);
        source.SourceChannels->Add(MakeChannel({600, 80}));
        source.SourceChannels->Add(MakeChannel({1500, 75}));
        Tap = &Place(Project, sheet, QStringLiteral("TAP"), 500, 300);
        // The last argument leaves the terminator without a label, which the label key test needs
        // in order to see one being made.
        End = &Place(Project, sheet, QStringLiteral("END"), 900, 310, false);
        // Two bends split the cable into three segments, so its path holds 3 segments, 2 bend
        // nodes and 2 ends, 7 figures. The RG11 below has no bends and holds 1 segment and 2 ends,
        // 3 figures, with the segment at index 1. Several tests count on these sizes.
        Feed = &Join(Project, sheet, Source->Points->Item(0), Tap->Points->Item(0), QStringLiteral("RG6"), 10,
                     {{300, 325}, {300, 330}});
        CavoEdit::CreateLengthLabel(*Feed, LabelFont(), slText, *sheet.Drawing());
        Through = &Join(Project, sheet, Tap->Points->Item(1), End->Points->Item(0), QStringLiteral("RG11"),
                        20, {}, true);
        TParamTestPoint params;
        params.Name = QStringLiteral("TP1");
        params.Left = 600;
        params.Top = 450;
        params.Font = LabelFont();
        // The returned test point is not kept here: the port holds it, and it can be removed again
        // through the port's TestPoint member, as the frozen sheet test does.
        TTestPoint::Create(Tap->Points->Item(2), params);
        TKitDrawing& drawing = DrawingOf(sheet);
        // The free text, line and picture must be the last three figures added, in this order,
        // because the exchanges below find the text and the picture by their distance from the
        // end.
        drawing.AddFree(slTextDraw, std::make_unique<TKitFreeFigure>(QStringLiteral("TPCMultiLineDraw"),
                                                                     TRect{100, 100, 400, 150},
                                                                     QStringLiteral("DejaVu Sans")));
        drawing.AddFree(slDraw, std::make_unique<TKitFreeFigure>(QStringLiteral("TPCLine"),
                                                                 TRect{50, 50, 900, 60}, QString()));
        drawing.AddFree(slSfondo, std::make_unique<TKitFreeFigure>(QStringLiteral("TPCImmagineWMF"),
                                                                   TRect{0, 0, 1000, 800}, QString()));
        // The background to the back, the free text behind the symbols, a label in between.
        drawing.ExchangeFigures(0, drawing.FigureCount() - 1);
        drawing.ExchangeFigures(1, drawing.FigureCount() - 3);
        drawing.ExchangeFigures(2, drawing.IndexOfFigure(&Tap->DeviceLabel->TextFigure->Figure()));
    }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the project and factory and outlives them.
    TSheetEnvironment Environment;
    TSheetProject Project;
    TKitFactory Factory;
    TDispositivo* Source = nullptr;
    TDispositivo* Tap = nullptr;
    TDispositivo* End = nullptr;
    TCavo* Feed = nullptr;
    TCavo* Through = nullptr;
};

// ---- a new sheet and its record -------------------------------------------------------------

TEST_F(SheetTest, TheFormsOnlyShowOnAFrozenSheetOrAReadOnlyDrawing) {
    // The expected result is the sheet's frozen flag or the read-only flag of its drawing.
    // Freezing may mark the drawing read-only too, so the frozen copy without a drawing is the row
    // that proves the sheet's own flag counts. The last row shows that a missing drawing alone
    // does not make a sheet read-only.
    const struct {
        const char* Name;
        bool WithDrawing;
        bool Frozen;
        bool DrawingReadOnly;
        bool ReadOnly;
    } cases[] = {
        {"plain sheet", true, false, false, false},
        {"frozen copy", true, true, false, true},
        {"frozen copy without drawing", false, true, false, true},
        {"read-only drawing", true, false, true, true},
        {"no drawing", false, false, false, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TFoglio> sheet = NewSheet(c.WithDrawing);
        sheet->SetFrozen(c.Frozen, false);
        if (c.DrawingReadOnly) DrawingOf(*sheet).SetReadOnly(true);
        EXPECT_EQ(SheetReadOnly(sheet.get()), c.ReadOnly) << c.Name;
    }
    // A null sheet is accepted and counts as editable, so callers may ask without having a sheet.
    EXPECT_FALSE(SheetReadOnly(nullptr));
}

TEST_F(SheetTest, NewSheetHasTheDefaultsAndItsDrawingThePageSetUp) {
    const auto sheet = NewSheet();
    EXPECT_EQ(sheet->Paper, spA4);
    EXPECT_EQ(sheet->Orientation, 0);
    for (int32_t margin : {sheet->RightMargin, sheet->LeftMargin, sheet->TopMargin, sheet->BottomMargin})
        EXPECT_EQ(margin, 150);
    EXPECT_EQ(sheet->Scale, 100);
    EXPECT_EQ(sheet->QuantityMultiplier, 1);
    EXPECT_FALSE(sheet->IsFrozen());
    EXPECT_TRUE(sheet->GetColourConnectedNodes());
    EXPECT_FALSE(sheet->GetShowProgressiveIDs());
    EXPECT_EQ(sheet->GetWorkMode(), swmSelection);
    EXPECT_FALSE(GetUID(*sheet).isEmpty());
    EXPECT_EQ(sheet->Devices().Sheet, sheet.get());
    EXPECT_EQ(sheet->Cables().Sheet, sheet.get());
    EXPECT_EQ(sheet->Materials().Owner, static_cast<TBillHolder*>(sheet.get()));
    // The whole list is compared, so the page must be set up exactly once while the sheet is made:
    // a second call with the same values would fail the test too.
    const std::vector<TKitDrawing::TPageSetup> expected{{spA4, 0, 150, 150, 150, 150, 0, 0}};
    EXPECT_EQ(DrawingOf(*sheet).PageSetups, expected);
    EXPECT_EQ(NewSheet(false)->Drawing(), nullptr);
}

TEST_F(SheetTest, RecordOfAnEmptySheetIsWrittenFieldByField) {
    const auto sheet = NewSheet(false);
    // The sizes and margins all get different values, so that two fields written in each other's
    // place change the bytes. With equal margins, for instance, swapping left and right would pass
    // unnoticed.
    sheet->Name = QStringLiteral("Piano terra");
    sheet->Orientation = 1;
    sheet->Paper = spCustom;
    sheet->CustomHeight = 2000;
    sheet->CustomWidth = 3000;
    sheet->RightMargin = 100;
    sheet->LeftMargin = 110;
    sheet->TopMargin = 120;
    sheet->BottomMargin = 130;
    sheet->Scale = 50;
    sheet->Description = QStringLiteral("Montanti");
    sheet->QuantityMultiplier = 3;
    // The three trailing lists write their own bytes here, so this test fixes their place and
    // order in the sheet's record but not their inner format.
    TMemoryStream tail;
    sheet->Materials().SaveToStream(tail);
    sheet->CustomProducts().SaveToStream(tail);
    sheet->Prices().SaveToStream(tail);
    // The length is passed explicitly because the literal contains zero bytes; without it the
    // array would end at the first of them and hold one byte instead of five.
    const QByteArray emptyBlock("\x07\0\0\0\0", 5);
    // The first argument of each call is the field's number. The numbers run from 1 to 15 for the
    // sheet and start again at 1 in the nested device and cable lists, so a new sheet field has to
    // go before the device list. The Int(1, 0) after the three blocks is the number of test
    // points.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "TFoglio")
                                    .Text(2, "1.0")
                                    .Text(3, "Piano terra")
                                    .Int(4, 1)
                                    .Int(5, 11)
                                    .Int(6, 2000)
                                    .Int(7, 3000)
                                    .Int(8, 100)
                                    .Int(9, 110)
                                    .Int(10, 120)
                                    .Int(11, 130)
                                    .Int(12, 50)
                                    .Text(13, "Montanti")
                                    .Int(14, 3)
                                    .Bool(15, false)
                                    .Text(1, "TListDispositivi")
                                    .Text(2, "1.0")
                                    .Int(3, 0)
                                    .Text(1, "TListCavi")
                                    .Text(2, "1.0")
                                    .Int(3, 0)
                                    .Raw(emptyBlock + emptyBlock + emptyBlock)
                                    .Int(1, 0)
                                    .Raw(tail.Bytes())
                                    .Bytes();
    EXPECT_EQ(Save(*sheet), expected);
    // Reading the hand-made bytes and writing them again checks the reader against the same
    // expectation. The second load has a drawing, which must not leave any trace in the record of
    // an empty sheet.
    EXPECT_EQ(Save(*Load(expected, false)), expected);
    EXPECT_EQ(Save(*Load(expected, true)), expected);
}

// ---- a drawn network ---------------------------------------------------------------------------

TEST_F(SheetTest, DrawnSheetIsReadBackByteForByteWithEveryFigureInItsPlace) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    // BuildNetwork adds nothing to the material list itself, so one article is added by hand to
    // have that list carry content through the round trip.
    sheet->Materials().AddLibraryArticle(QStringLiteral("RG6"), LibraryGuid, bkCableArticle, 25);
    const QByteArray record = Save(*sheet);

    const auto loaded = Load(record);
    EXPECT_EQ(Save(*loaded), record);
    // Equal bytes alone would not show that the drawing was rebuilt, so the live figures are
    // compared as well, position by position, against the shuffled order that BuildNetwork leaves.
    EXPECT_EQ(FigureOrder(*loaded), FigureOrder(*sheet));

    // The objects are whole again: devices of their items with their numbers and labels, the
    // cables between the same ports with their nodes and label, the test point on its port.
    ASSERT_EQ(loaded->Devices().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded->Devices().Item(i).ClassName(), sheet->Devices().Item(i).ClassName());
        EXPECT_EQ(loaded->Devices().Item(i).DeviceNumber, sheet->Devices().Item(i).DeviceNumber);
        EXPECT_EQ(loaded->Devices().Item(i).LibraryId, LibraryGuid);
    }
    TDispositivo& tap = loaded->Devices().Item(1);
    EXPECT_EQ(tap.DeviceLabel->GetText(), QStringLiteral("ART TAP"));
    ASSERT_EQ(loaded->Cables().Count(), 2);
    const TCavo& feed = loaded->Cables().Item(0);
    EXPECT_EQ(feed.Path.size(), 7u);
    // Ports are compared by address with those of the loaded devices, which proves that the cable
    // was tied to the new objects and not to the sheet that was saved.
    EXPECT_EQ(feed.FirstPort(), &loaded->Devices().Item(0).Points->Item(0));
    EXPECT_EQ(feed.LastPort(), &tap.Points->Item(0));
    EXPECT_TRUE(feed.Valid);
    EXPECT_EQ(feed.Label->GetText(), QStringLiteral("10m"));
    EXPECT_EQ(loaded->Cables().Item(1).Length, 20);
    ASSERT_EQ(loaded->GetTestPoints().size(), 1u);
    EXPECT_EQ(loaded->GetTestPoints()[0]->Point, &tap.Points->Item(2));
    EXPECT_EQ(loaded->GetTestPoints()[0]->Name, QStringLiteral("TP1"));
    EXPECT_EQ(loaded->Materials().LibraryArticles().size(), 1u);
    EXPECT_EQ(DrawingOf(*loaded).Background.size(), 1u);
}

TEST_F(SheetTest, HeadlessSheetKeepsWhatItCannotShow) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    const QByteArray record = Save(*sheet);

    // Without a drawing the devices, cables, labels, test point and free figures are kept; the
    // figures have no place to keep, so their positions are written as -1.
    const auto headless = Load(record, false);
    EXPECT_EQ(headless->Devices().Count(), 3);
    EXPECT_EQ(headless->Cables().Count(), 2);
    EXPECT_TRUE(headless->Cables().Item(0).Valid);
    EXPECT_EQ(headless->GetTestPoints().size(), 1u);
    // This record differs from the first one in the figure positions, so it is compared with its
    // own reload: once the positions are -1, saving and loading again must change nothing more.
    const QByteArray headlessRecord = Save(*headless);
    EXPECT_EQ(Save(*Load(headlessRecord, false)), headlessRecord);

    // Drawn again, the sheet has every figure it had.
    const auto redrawn = Load(headlessRecord);
    // With the positions gone the old drawing order cannot be restored, so both lists are sorted
    // and compared as collections: the same classes with the same boxes, in whatever order.
    QStringList before = FigureOrder(*sheet);
    QStringList after = FigureOrder(*redrawn);
    before.sort();
    after.sort();
    EXPECT_EQ(after, before);
    EXPECT_EQ(redrawn->Cables().Item(1).Path.size(), 3u);
}

TEST_F(SheetTest, LoadedSheetCalculatesAndCountsItsArticlesTimesItsMultiplier) {
    const auto drawn = NewSheet();
    BuildNetwork(*drawn);
    // The multiplier is set before saving, so the counts below also depend on it surviving the
    // record.
    drawn->QuantityMultiplier = 3;
    const auto sheet = Load(Save(*drawn));
    // The calculation is given the project and not a sheet, so the loaded sheet has to be entered
    // in the project's list first.
    Project.Sheets = {sheet.get()};

    TCalcoloDistribuzione driver(Project);
    driver.SetInteractive(false);
    ASSERT_TRUE(driver.Calculate());
    // 10 m at 10 dB per 100 m to the tap, 15 dB to its outlet, 1 dB through and 20 m at 5 dB per
    // 100 m to the terminator.
    const TDispositivo& tap = sheet->Devices().Item(1);
    // The first channel starts at 80: less 10 m x 10/100 = 1 it reaches the tap at 79, less 15 it
    // leaves the outlet at 64. The second starts at 75 and gives 75 - 1 - 15 = 59. The terminator
    // gets 79 - 1 - 20 m x 5/100 = 77.
    EXPECT_NEAR(tap.Points->Item(0).Channels->Item(0).Level, 79, 1e-9);
    EXPECT_NEAR(tap.Points->Item(2).Channels->Item(0).Level, 64, 1e-9);
    EXPECT_NEAR(tap.Points->Item(2).Channels->Item(1).Level, 59, 1e-9);
    EXPECT_NEAR(sheet->Devices().Item(2).Points->Item(0).Channels->Item(0).Level, 77, 1e-9);

    // The multiplier of 3 applies to lengths as well as pieces: 20 m of RG11 count as 60, 10 m of
    // RG6 as 30 and each single device as 3. The loop assigns and does not add, so an article
    // split over two entries would show up as too small a quantity.
    TListaMateriali totals;
    totals.CollectTotals(Project, {sheet.get()}, {});
    std::map<QString, double> quantities;
    for (const auto& article : totals.SideArticles())
        quantities[article->Code] = article->Quantity;
    const std::map<QString, double> expected{{QStringLiteral("END"), 3},
                                             {QStringLiteral("RG11"), 60},
                                             {QStringLiteral("RG6"), 30},
                                             {QStringLiteral("SRC"), 3},
                                             {QStringLiteral("TAP"), 3}};
    EXPECT_EQ(quantities, expected);
}

TEST_F(SheetTest, FreeingTheSheetLeavesNoFigureOnAFreedCable) {
    // The list is declared outside the block because the drawing writes to it while the sheet is
    // being destroyed. The checks come after the block, when that has happened.
    QStringList seen;
    {
        const auto sheet = NewSheet();
        BuildNetwork(*sheet);
        DrawingOf(*sheet).SeenCables = &seen;
    }
    // The drawing went while the cables were whole: every path figure could still read its
    // cable (a freed one would have been caught by the address sanitizer).
    EXPECT_EQ(seen.count(QStringLiteral("RG6")), 7);
    EXPECT_EQ(seen.count(QStringLiteral("RG11")), 3);
}

// A font that is not installed is drawn with a fallback but kept under its own name: reading
// a sheet changes no font, so that saving it writes the fonts it held. Replacing the missing
// ones is an operation of its own.
TEST_F(SheetTest, FontsThatAreNotInstalledKeepTheirNamesUntilReplaced) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    // The two invented names differ in case only, which shows that each object keeps its own
    // spelling and that names are not brought to a common form on the way through the record.
    Tap->DeviceLabel->SetFontName(QStringLiteral("NoSuchFont"));
    Feed->Label->SetFontName(QStringLiteral("nosuchfont"));
    // A test point shows the settings' font.
    Environment.Settings.FontTestPoint.Name = QStringLiteral("Gone Sans");
    // The dimmed variant is derived from the test point font, so it has to be rebuilt after the
    // name is changed directly in the settings.
    Environment.Settings.RebuildDimmedTestPointFont();
    const QByteArray record = Save(*sheet);

    Factory.Last = nullptr;
    const auto loaded = Load(record);
    EXPECT_EQ(loaded->Devices().Item(1).DeviceLabel->GetFontName(), QStringLiteral("NoSuchFont"));
    EXPECT_EQ(loaded->Cables().Item(0).Label->GetFontName(), QStringLiteral("nosuchfont"));
    EXPECT_EQ(loaded->GetTestPoints()[0]->Figure->GetFontName(), QStringLiteral("Gone Sans"));

    // The result is false when a font had to be replaced and true when nothing was missing. That
    // is why the same call gives true a few lines below, after the first one has put Arial in
    // place of the missing fonts.
    EXPECT_FALSE(loaded->ReplaceMissingFonts());
    EXPECT_EQ(loaded->Devices().Item(1).DeviceLabel->GetFontName(), QStringLiteral("Arial"));
    EXPECT_EQ(loaded->Cables().Item(0).Label->GetFontName(), QStringLiteral("Arial"));
    EXPECT_EQ(loaded->GetTestPoints()[0]->Figure->GetFontName(), QStringLiteral("Arial"));
    EXPECT_EQ(loaded->Devices().Item(0).DeviceLabel->GetFontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(loaded->ReplaceMissingFonts());

    // A drawing that knows no fonts at all (no font database) judges nothing missing.
    DrawingOf(*loaded).Fonts = {};
    loaded->Devices().Item(1).DeviceLabel->SetFontName(QStringLiteral("NoSuchFont"));
    EXPECT_TRUE(loaded->ReplaceMissingFonts());
    EXPECT_EQ(loaded->Devices().Item(1).DeviceLabel->GetFontName(), QStringLiteral("NoSuchFont"));

    // With Arial as the one known font, DejaVu Sans becomes missing as well, and the replacement
    // has to reach free figures that belong to no device, cable or test point.
    DrawingOf(*loaded).Fonts = {QStringLiteral("Arial")};
    EXPECT_FALSE(loaded->ReplaceMissingFonts()); // the free text's "DejaVu Sans"
    EXPECT_EQ(static_cast<TKitFreeFigure*>(DrawingOf(*loaded).FiguresOfLayer(slTextDraw)[0])->FontName,
              QStringLiteral("Arial"));
}

// ---- damaged records ---------------------------------------------------------------------------

TEST_F(SheetTest, DamagedRecordsFailWithTheFormatError) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    const QByteArray record = Save(*sheet);

    QByteArray renamed = record;
    // The new name has the same length as the old one, so the layout of the record stays intact
    // and the load can fail on the name alone.
    renamed.replace(QByteArray("TFoglio"), QByteArray("TFogliX"));
    EXPECT_THROW(Load(renamed), EStreamError);

    // The loader passes no factory, so the cut records are read without building a drawing for
    // each of them. The sheet it returns is dropped, since only the exception matters.
    ExpectEveryTruncationFails(
        record, [this](TStream& in) { TFoglio::LoadFromStream(Project, nullptr, in, nullptr, nullptr); });
}

// A record of one terminator (one port, no label) with one test point on (device, port).
QByteArray TestPointRecord(const QByteArray& head, int32_t device, int32_t port, const QByteArray& tail) {
    const QByteArray emptyBlock("\x07\0\0\0\0", 5);
    // The record is put together by hand because a sheet could not be made to save a test point on
    // a port that does not exist. Note that the port is written before the device, the reverse of
    // the parameter order. The Int(1, 1) before the test point is the count, which is 0 in a sheet
    // without any.
    return TRecordBytes()
        .Raw(head)
        .Text(1, "TListCavi")
        .Text(2, "1.0")
        .Int(3, 0)
        .Raw(emptyBlock + emptyBlock + emptyBlock)
        .Int(1, 1)
        .Text(1, "TTestPoint")
        .Text(2, "1.0")
        .Text(3, "TP9")
        .Int(4, 340)
        .Int(5, 60)
        .Int(6, 50)
        .Int(7, 300)
        .Text(8, "DejaVu Sans")
        .Int(9, 25)
        .Int(10, 1)
        .Int(11, 0)
        .Int(12, port)
        .Int(13, device)
        .Bool(14, true)
        .Int(1, -1)
        .Int(2, -1)
        .Int(9, -1)
        .Raw(tail)
        .Bytes();
}

TEST_F(SheetTest, TestPointsMustNameADeviceAndPortOfTheSheet) {
    const auto sheet = NewSheet(false);
    Place(Project, *sheet, QStringLiteral("END"), 0, 0, false);
    // The sheet has no cables and no test points, so its record can be cut at the cable list and
    // completed by TestPointRecord. The search includes the field number byte in front of the
    // name, so that the head ends before the field and not in the middle of it.
    const QByteArray full = Save(*sheet);
    // The head runs to the end of the device list, the tail is the three trailing lists.
    const qsizetype cables = full.indexOf(QByteArray("\x01TListCavi"));
    const QByteArray head = full.left(cables);
    TMemoryStream tail;
    sheet->Materials().SaveToStream(tail);
    sheet->CustomProducts().SaveToStream(tail);
    sheet->Prices().SaveToStream(tail);

    // The valid pair is loaded first. It proves that the assembled record is well formed, so that
    // the failures below come from the device and port numbers and not from the way the bytes were
    // joined.
    const auto loaded = Load(TestPointRecord(head, 0, 0, tail.Bytes()), false);
    ASSERT_EQ(loaded->GetTestPoints().size(), 1u);
    EXPECT_EQ(loaded->GetTestPoints()[0]->Name, QStringLiteral("TP9"));
    EXPECT_TRUE(loaded->GetTestPoints()[0]->ShowValues);

    // The sheet has one device with one port, so (0, 0) is the one valid pair. Each number is
    // tried one step above and one step below its range; -1 must be refused too and not be taken
    // as meaning no device or no port.
    const struct { int32_t Device, Port; } missing[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& c : missing)
        EXPECT_THROW(Load(TestPointRecord(head, c.Device, c.Port, tail.Bytes()), false), EStreamError)
            << c.Device << ' ' << c.Port;
}

TEST_F(SheetTest, MissingCatalogueItemsAndPortsStopTheLoadWithTheirMessages) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    const QByteArray record = Save(*sheet);

    struct TCase {
        const char* What;
        std::function<void()> Break;
        std::function<void()> Mend;
        int Raised;
        bool Shown111;
    };
    // The references are taken while the codes are still right. They stay bound to the catalogue
    // items after a rename, which lets Mend restore an item that could no longer be looked up by
    // its old code.
    TDispositivoLibreria& tap = Project.DeviceItem(QStringLiteral("TAP"));
    TCavoLibreria& rg6 = Project.CableItem(QStringLiteral("RG6"));
    // Message 111 is shown for a missing device item and for a missing cable item, though the
    // cable raises 113. A port moved from 30 to 35 raises 112 without that message: the item is
    // found, but the record's port no longer matches a port of the device.
    const TCase cases[] = {
        {"device item", [&] { tap.Code = QStringLiteral("GONE"); }, [&] { tap.Code = QStringLiteral("TAP"); },
         111, true},
        {"cable item", [&] { rg6.Code = QStringLiteral("GONE"); }, [&] { rg6.Code = QStringLiteral("RG6"); },
         113, true},
        {"port moved", [&] { tap.PointDefs->Item(0).Y = 35; }, [&] { tap.PointDefs->Item(0).Y = 30; }, 112,
         false},
    };
    for (const TCase& c : cases) {
        Environment.UI.UI.Clear();
        c.Break();
        // The handlers are tried in order, so a format error is reported as such and does not
        // reach the message comparison. The load returning normally is a failure as well, hence
        // the line after it.
        try {
            Load(record);
            ADD_FAILURE() << c.What << ": loaded";
        } catch (const EStreamError&) {
            ADD_FAILURE() << c.What << ": format error";
        } catch (const EOndaError& e) {
            EXPECT_EQ(e.Message(), MessageText(c.Raised)) << c.What;
        }
        EXPECT_EQ(Environment.UI.Messages().contains(MessageText(111)), c.Shown111) << c.What;
        // ADD_FAILURE and EXPECT do not leave the function, so the catalogue is repaired after a
        // failed check too and the next case starts from a whole one.
        c.Mend();
    }
    // The same record must load again after the three repairs, which shows that the failed loads
    // left nothing behind in the project that changes the result.
    const QByteArray again = Save(*Load(record));
    EXPECT_EQ(again, record) << Diff(again, record);
}

TEST_F(SheetTest, AFailedDeviceLoadLeavesTheSheetAsItWas) {
    const auto source = NewSheet();
    // The source comes before the tap in the stream, so the load fails on the second device, after
    // one that can be read. That makes the test cover the undoing of work already done.
    Place(Project, *source, QStringLiteral("SRC"), 0, 0);
    Place(Project, *source, QStringLiteral("TAP"), 200, 0);
    TMemoryStream devices;
    source->Devices().SaveToStream(devices, true, false);

    const auto sheet = NewSheet();
    Place(Project, *sheet, QStringLiteral("END"), 500, 500);
    const int figures = DrawingOf(*sheet).FigureCount();
    Project.DeviceItem(QStringLiteral("TAP")).Code = QStringLiteral("GONE");
    devices.SetPosition(0);
    EXPECT_THROW(sheet->LoadDevicesFromStream(devices, false, false), EOndaError);
    // The item has to be asked for under its present code, GONE, to get its old one back.
    Project.DeviceItem(QStringLiteral("GONE")).Code = QStringLiteral("TAP");
    EXPECT_EQ(sheet->Devices().Count(), 1);
    EXPECT_EQ(DrawingOf(*sheet).FigureCount(), figures);

    // The failed load has moved the stream, so it is set back to the start before the same bytes
    // are read again. The two devices join the terminator, giving 1 + 2 = 3.
    devices.SetPosition(0);
    const std::vector<TDispositivo*> added = sheet->LoadDevicesFromStream(devices, false, false);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(sheet->Devices().Count(), 3);
    EXPECT_NE(added[0]->DeviceNumber, source->Devices().Item(0).DeviceNumber); // new numbers
    EXPECT_EQ(ExtentOf(added[1]->SymbolFigure->Figure()).Left, 200);
}

TEST_F(SheetTest, CablesReadByUIDFindTheirPortCirclesAndTakeBackTheirUIDs) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    // The UID is copied before the deletion below, after which Feed and Through no longer point to
    // live cables and must not be used.
    const QString feedUID = GetUID(*Feed);
    TMemoryStream snapshot;
    sheet->Cables().SaveToStream(sheet->Devices(), snapshot, true, true);
    // Only the cables are deleted. The devices stay, and with them the port circles whose UIDs the
    // snapshot refers to; without them the ends could not be found.
    CavoEdit::DeleteWithFigures(*Through);
    CavoEdit::DeleteWithFigures(*Feed);
    ASSERT_EQ(sheet->Cables().Count(), 0);

    // No device list: the port ends are found by the UIDs of their circles.
    snapshot.SetPosition(0);
    const std::vector<TCavo*> cables = sheet->LoadCablesFromStream(snapshot, {}, true);
    ASSERT_EQ(cables.size(), 2u);
    EXPECT_EQ(sheet->FindCableByUID(feedUID), cables[0]);
    EXPECT_EQ(cables[0]->FirstPort(), &Source->Points->Item(0));
    EXPECT_EQ(cables[0]->LastPort(), &Tap->Points->Item(0));
    EXPECT_EQ(cables[0]->Label->GetText(), QStringLiteral("10m"));
    // The RG11 was drawn from the terminator, yet its first port is the tap's, so this also checks
    // that the two ends are not swapped by reading them back.
    EXPECT_EQ(cables[1]->FirstPort(), &Tap->Points->Item(1));
    EXPECT_EQ(cables[1]->LastPort(), &End->Points->Item(0));
}

// ---- sheet lists ------------------------------------------------------------------------------

TEST_F(SheetTest, SheetListRoundTripsAndChecksItsName) {
    TListFogli list;
    // Add takes the sheet over and returns a reference to it, so the name is set on the sheet that
    // the list now holds.
    list.Add(NewSheet(false)).Name = QStringLiteral("A");
    list.Add(NewSheet(false)).Name = QStringLiteral("B");
    TMemoryStream out;
    list.SaveToStream(out);
    out.SetPosition(0);
    const auto loaded = TListFogli::LoadFromStream(Project, nullptr, out, nullptr, nullptr);
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ(loaded->Item(1).Name, QStringLiteral("B"));
    EXPECT_EQ(loaded->Item(1).Owner, loaded.get());
    TMemoryStream again;
    loaded->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());

    // The altered name differs in the case of one letter only, so the check of the list's name has
    // to be case-sensitive to refuse it.
    QByteArray renamed = out.Bytes();
    renamed.replace(QByteArray("TListFogli"), QByteArray("TListFogLi"));
    TMemoryStream in(renamed);
    EXPECT_THROW(TListFogli::LoadFromStream(Project, nullptr, in, nullptr, nullptr), EStreamError);
}

// ---- frozen sheets -----------------------------------------------------------------------------

TEST_F(SheetTest, FrozenSheetKeepsItsOwnPricesAndRefusesEditing) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    auto product = std::make_unique<TProdottoAggiuntivo>();
    product->Code = QStringLiteral("BOX");
    // The identity is read before the product is moved into the project's list, since the local
    // pointer is null afterwards. The material list refers to the product by this identity. The
    // labour entry below follows the same order.
    const QString productId = product->Identity;
    Project.Products.AdditionalProducts.Add(std::move(product));
    auto labour = std::make_unique<TManodopera>();
    labour->HourlyRate = QStringLiteral("40");
    const QString labourId = labour->Identity;
    Project.Products.Labour.Add(std::move(labour));
    sheet->Materials().AddCustomProduct(productId, bkAdditionalProduct, 2);
    sheet->Materials().AddCustomProduct(labourId, bkLabour, 3);
    // This article is on no device of the drawing, and the connector code set below is also the
    // code of the terminator. Together they test that frozen prices cover listed articles and that
    // a code used twice gets one entry.
    sheet->Materials().AddLibraryArticle(QStringLiteral("SPL"), LibraryGuid, bkDeviceArticle, 1);
    Tap->Points->Item(2).SetConnectorCode(QStringLiteral("END"));
    Tap->Points->Item(2).SetConnectorLibrary(LibraryGuid);
    Tap->Points->Item(2).TestPoint.reset(); // a frozen copy is made without test points

    // After this call the sheet holds its own price entries and copies of the custom products it
    // uses, where before they stood in the catalogue and the project.
    sheet->SetFrozen(true, true);
    EXPECT_TRUE(sheet->IsFrozen());
    EXPECT_TRUE(DrawingOf(*sheet).ReadOnly);
    QStringList keys;
    for (int i = 0; i < sheet->Prices().Count(); ++i)
        keys.append(sheet->Prices().Item(i).Code);
    // Six entries in order of code: the three devices, the two cables and the listed SPL. END
    // appears once although it is both the terminator and the tap's connector.
    EXPECT_EQ(keys, (QStringList{"END", "RG11", "RG6", "SPL", "SRC", "TAP"}));
    EXPECT_EQ(sheet->Prices().FindPrice(QStringLiteral("TAP"), LibraryGuid)->KeptListPrice,
              QStringLiteral("12.5"));
    ASSERT_EQ(sheet->CustomProducts().AdditionalProducts.Count(), 1);
    EXPECT_EQ(sheet->CustomProducts().AdditionalProducts.Item(0).NetSellingPrice, QStringLiteral("99"));
    ASSERT_EQ(sheet->CustomProducts().Labour.Count(), 1);
    EXPECT_EQ(sheet->CustomProducts().Labour.Item(0).HourlyRate, QStringLiteral("40"));

    // Read back: frozen, read-only, the same prices, no test points.
    const QByteArray record = Save(*sheet);
    const auto loaded = Load(record);
    EXPECT_TRUE(loaded->IsFrozen());
    EXPECT_TRUE(DrawingOf(*loaded).ReadOnly);
    EXPECT_EQ(loaded->Prices().Count(), 6);
    EXPECT_EQ(loaded->CustomProducts().Labour.Count(), 1);
    EXPECT_TRUE(loaded->GetTestPoints().empty());
    const QByteArray again = Save(*loaded);
    EXPECT_EQ(again, record) << Diff(again, record);

    // Editing does nothing; a new nation zeroes the frozen prices.
    EXPECT_EQ(
        loaded->CreateDeviceFromItem(Project.DeviceItem(QStringLiteral("END")), &Project.Library(), 0, 0),
        nullptr);
    loaded->OrderSelection(1);
    loaded->AlignSelection(1);
    EXPECT_TRUE(DrawingOf(*loaded).Orders.empty());
    EXPECT_TRUE(DrawingOf(*loaded).Alignments.empty());
    // Clearing writes the text 0 into the existing entries and does not remove them, so a price
    // can still be found by its code afterwards.
    loaded->ClearFrozenPrices();
    EXPECT_EQ(loaded->Prices().FindPrice(QStringLiteral("TAP"), LibraryGuid)->KeptListPrice,
              QStringLiteral("0"));
    EXPECT_EQ(loaded->CustomProducts().Labour.Item(0).HourlyRate, QStringLiteral("0"));
}

// The counterpart of the frozen case: a price entry in a sheet that is not frozen must keep its
// value of 5, so the call may be made on sheets without checking their state first.
TEST_F(SheetTest, ClearingPricesLeavesAnUnfrozenSheetAlone) {
    const auto sheet = NewSheet(false);
    auto prices = std::make_unique<TPrezziProdotto>();
    prices->Code = QStringLiteral("X");
    prices->NetPurchasePrice = QStringLiteral("5");
    sheet->Prices().AddPrice(std::move(prices));
    sheet->ClearFrozenPrices();
    EXPECT_EQ(sheet->Prices().Item(0).NetPurchasePrice, QStringLiteral("5"));
}

// ---- modes -------------------------------------------------------------------------------------

TEST_F(SheetTest, WorkModesOnFrozenAndUnfrozenSheets) {
    // A frozen sheet turns a request for device or calculation mode into selection mode but
    // accepts the list mode. An empty DrawingMode means that the drawing is not told of the
    // change, as for the list mode in both states.
    const struct {
        bool Frozen;
        TSheetWorkMode Asked, Mode;
        std::optional<TSheetWorkMode> DrawingMode;
    } cases[] = {{false, swmDevice, swmDevice, swmDevice},
                 {false, swmCalculation, swmCalculation, swmCalculation},
                 {false, swmList, swmList, std::nullopt},
                 {true, swmDevice, swmSelection, swmSelection},
                 {true, swmCalculation, swmSelection, swmSelection},
                 {true, swmList, swmList, std::nullopt}};
    for (const auto& c : cases) {
        const auto sheet = NewSheet();
        sheet->SetFrozen(c.Frozen, false);
        // The drawing's mode is emptied after the sheet is made and frozen, since either step may
        // have set it. What is found later can then come only from SetWorkMode.
        DrawingOf(*sheet).WorkMode.reset();
        Project.Log.clear();
        sheet->SetWorkMode(c.Asked);
        EXPECT_EQ(sheet->GetWorkMode(), c.Mode) << c.Frozen << ' ' << c.Asked;
        EXPECT_EQ(DrawingOf(*sheet).WorkMode, c.DrawingMode) << c.Frozen << ' ' << c.Asked;
        // Each change of mode logs this one entry, also when the mode asked for is replaced or is
        // not passed to the drawing.
        EXPECT_EQ(Project.Log, std::vector<QString>{QStringLiteral("pan 0")});
    }
}

TEST_F(SheetTest, PanningOnlyInSelectionAndCalculationModes) {
    for (TSheetWorkMode mode : {swmSelection, swmCable, swmDevice, swmFreeLine, swmCalculation, swmList}) {
        const auto sheet = NewSheet();
        sheet->SetWorkMode(mode);
        // SetWorkMode writes to the log itself, so the log is cleared here to count what
        // SetPanMode adds: nothing when panning is allowed and one entry when it is refused.
        Project.Log.clear();
        sheet->SetPanMode(true);
        const bool allowed = mode == swmSelection || mode == swmCalculation;
        EXPECT_EQ(sheet->GetPanMode(), allowed) << mode;
        EXPECT_EQ(DrawingOf(*sheet).Pan, allowed) << mode;
        EXPECT_EQ(Project.Log.size(), allowed ? 0u : 1u) << mode;
    }
}

TEST_F(SheetTest, ProgressiveIDsShowLayerFourOnlyWhenTheChoiceChanges) {
    const auto sheet = NewSheet();
    TKitDrawing& drawing = DrawingOf(*sheet);
    // A new sheet already hides these numbers, so asking for that again must not touch the
    // drawing. The selection is dropped once the choice really changes, as the counter shows.
    sheet->SetShowProgressiveIDs(false);
    EXPECT_EQ(drawing.Deselections, 0);
    sheet->SetShowProgressiveIDs(true);
    EXPECT_EQ(drawing.Deselections, 1);
    EXPECT_TRUE(drawing.LayerShown.at(slProgressiveID));
    sheet->SetShowProgressiveIDs(false);
    EXPECT_FALSE(drawing.LayerShown.at(slProgressiveID));
}

// ---- selection commands ------------------------------------------------------------------------

TEST_F(SheetTest, AlignmentCodesGiveTheDrawingsTwoValues) {
    // Codes 1, 2, 3 and 7 set the first value to 1 to 4, and codes 4, 5, 6 and 8 do the same for
    // the second, while the other value stays 0. A code outside 1 to 8 still calls the drawing,
    // with both values 0.
    const struct {
        int Code;
        uint8_t First, Second;
    } cases[] = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 0, 1}, {5, 0, 2},
                 {6, 0, 3}, {7, 4, 0}, {8, 0, 4}, {9, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        const auto sheet = NewSheet();
        Project.Log.clear();
        sheet->AlignSelection(c.Code);
        const std::vector<std::pair<uint8_t, uint8_t>> expected{{c.First, c.Second}};
        EXPECT_EQ(DrawingOf(*sheet).Alignments, expected) << c.Code;
        EXPECT_EQ(Project.Log,
                  std::vector<QString>{QStringLiteral("Align %1 %2").arg(c.First).arg(c.Second)});
    }
    // In calculation mode the command stops before the drawing, unlike an unknown code, so the
    // list stays empty and gets no 0, 0 pair.
    const auto sheet = NewSheet();
    sheet->SetWorkMode(swmCalculation);
    sheet->AlignSelection(1);
    EXPECT_TRUE(DrawingOf(*sheet).Alignments.empty());
}

TEST_F(SheetTest, OrderingTheSelectionIsOneUndoGroup) {
    const auto sheet = NewSheet();
    for (int code : {1, 2, 3}) {
        Project.Log.clear();
        Project.Modified = false;
        sheet->OrderSelection(code);
        // Code 3 stands for an unknown one: it must neither open an undo group nor mark the
        // project as modified, or the user would find an empty step in the undo list.
        if (code == 3) {
            EXPECT_TRUE(Project.Log.empty());
            EXPECT_FALSE(Project.Modified);
            continue;
        }
        const std::vector<QString> expected{QStringLiteral("begin ") + MenuText(code == 1 ? 19 : 20),
                                            QStringLiteral("Order 0 0"), QStringLiteral("end")};
        EXPECT_EQ(Project.Log, expected);
        EXPECT_TRUE(Project.Modified);
    }
    // One sheet serves the whole loop, so the calls add up: code 1 passes 1, code 2 passes 0, and
    // the unknown code adds nothing.
    EXPECT_EQ(DrawingOf(*sheet).Orders, (std::vector<int>{1, 0}));
    // With undo switched off no group is opened or closed, so the log stays empty.
    Environment.Settings.UndoEnabled = false;
    Project.Log.clear();
    sheet->OrderSelection(1);
    EXPECT_TRUE(Project.Log.empty());
}

TEST_F(SheetTest, LabelKeyMakesOrRealignsTheLabelOfTheOnlySelectedFigure) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    TKitDrawing& drawing = DrawingOf(*sheet);

    // A device without a label gets one; one with a label has it put back above its symbol.
    End->SymbolFigure->Figure().Selected = true;
    sheet->ToggleLabelOfSelection();
    ASSERT_TRUE(End->DeviceLabel);
    EXPECT_EQ(Project.Log.back(), QStringLiteral("LabelInserted TTerminatore"));
    // The label is moved well away first, because a label still in its place would look the same
    // before and after being realigned. The check below compares the left edge alone.
    End->DeviceLabel->TextFigure->Figure().MoveBy(300, 200);
    const TRect moved = ExtentOf(End->DeviceLabel->TextFigure->Figure());
    sheet->ToggleLabelOfSelection();
    EXPECT_EQ(Project.Log.back(), QStringLiteral("LabelMoved TEtichetta"));
    EXPECT_NE(ExtentOf(End->DeviceLabel->TextFigure->Figure()).Left, moved.Left);
    // The command acts on a single selected figure, so the symbol is deselected before the cable
    // is tried.
    End->SymbolFigure->Figure().Selected = false;

    // A segment of a cable without a label: the length label.
    Through->Path[1]->Selected = true;
    sheet->ToggleLabelOfSelection();
    ASSERT_TRUE(Through->Label);
    EXPECT_EQ(Through->Label->GetText(), QStringLiteral("20m"));
    EXPECT_EQ(Project.Log.back(), QStringLiteral("LabelInserted TCavoCoassiale"));

    // Two selected figures: nothing.
    Feed->Path[1]->Selected = true;
    const size_t logged = Project.Log.size();
    sheet->ToggleLabelOfSelection();
    EXPECT_EQ(Project.Log.size(), logged);
    EXPECT_GT(drawing.Refreshes, 0);
}

// ---- the sheet form ----------------------------------------------------------------------------

TEST_F(SheetTest, SheetFormTakesItsValuesBackWithTheFormsFallbacks) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    // The form's own fallbacks for edits that hold no number: 150 for a margin, 0 for a custom
    // size, 1 for the scale.
    Environment.UI.UI.AnswerForm<TSheetParamsForm>(ModalResultOk, [](TSheetParamsForm& f) {
        f.Name = QStringLiteral("Primo piano");
        f.Description = QStringLiteral("Scala B");
        f.Paper = 3;
        f.Orientation = 1;
        f.RightMargin = 150;
        f.LeftMargin = 120;
        f.TopMargin = 110;
        f.BottomMargin = 100;
        f.CustomWidth = 0;
        f.CustomHeight = 0;
        f.Scale = 1;
        f.QuantityMultiplier = 4;
    });
    EXPECT_TRUE(sheet->EditProperties());
    const TUIRequest& request = Environment.UI.UI.Requests().back();
    EXPECT_EQ(request.Text, QStringLiteral("Tfm_params_foglio"));
    EXPECT_EQ(request.FormAs<TSheetParamsForm>().MinimumWidth, 1000); // the background picture's right edge
    EXPECT_EQ(request.FormAs<TSheetParamsForm>().MinimumHeight, 800);
    EXPECT_EQ(sheet->Name, QStringLiteral("Primo piano"));
    EXPECT_EQ(sheet->Description, QStringLiteral("Scala B"));
    EXPECT_EQ(sheet->RightMargin, 150);
    EXPECT_EQ(sheet->CustomWidth, 0);
    EXPECT_EQ(sheet->Scale, 1);
    EXPECT_EQ(sheet->QuantityMultiplier, 4);
    EXPECT_TRUE(Project.Modified);
    // The page set-up lists the margins as bottom, top, left, right, the reverse of the form's
    // order, so 100, 110, 120, 150 here are the 150, 120, 110, 100 entered above.
    const TKitDrawing::TPageSetup applied{3, 1, 100, 110, 120, 150, 0, 0};
    EXPECT_EQ(DrawingOf(*sheet).PageSetups.back(), applied);

    // A page the drawing refuses keeps the old one; the other values are taken.
    DrawingOf(*sheet).RefusePage = true;
    Environment.UI.UI.AnswerForm<TSheetParamsForm>(ModalResultOk, [](TSheetParamsForm& f) {
        f.Paper = 0;
        f.Name = QStringLiteral("Secondo");
    });
    EXPECT_TRUE(sheet->EditProperties());
    EXPECT_EQ(sheet->Paper, 3);
    EXPECT_EQ(sheet->Name, QStringLiteral("Secondo"));

    // Cancelled: nothing changes.
    Environment.UI.UI.AnswerForm<TSheetParamsForm>(
        ModalResultCancel, [](TSheetParamsForm& f) { f.Name = QStringLiteral("Terzo"); });
    EXPECT_FALSE(sheet->EditProperties());
    EXPECT_EQ(sheet->Name, QStringLiteral("Secondo"));
}

TEST_F(SheetTest, SheetFormAnswersOutsideTheFormsLimitsChangeNothing) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet); // figures up to 1000 x 800
    sheet->Name = QStringLiteral("Primo");
    const auto record = [&sheet] {
        TMemoryStream out;
        sheet->SaveToStream(out);
        return out.Bytes();
    };
    // Message40 tells the two kinds of refusal apart: a page too small for the figures brings up a
    // warning, while a scale, multiplier or margin out of range is refused without one.
    struct TCase {
        const char* Name;
        int Result;
        std::function<void(TSheetParamsForm&)> Answer;
        bool Message40;
    };
    const TCase cases[] = {
        {"cancelled", ModalResultCancel,
         [](TSheetParamsForm& f) {
             f.Name = QStringLiteral("Altro");
             f.Paper = 3;
             f.Scale = 50;
         },
         false},
        {"custom page narrower than the figures", ModalResultOk,
         [](TSheetParamsForm& f) {
             f.Name = QStringLiteral("Altro");
             f.Paper = spCustom;
             f.Orientation = 1;
             // The sheet's margins are 150 each, so 1100 - 300 leaves 800 against figures 1000
             // wide. The height is ample, 3000 - 300 = 2700 against 800, so the width alone causes
             // the refusal.
             f.CustomWidth = 1100; // less the margins: 800 wide
             f.CustomHeight = 3000;
         },
         true},
        {"margins that leave too little height", ModalResultOk,
         [](TSheetParamsForm& f) {
             f.Paper = spA4; // landscape: 2100 high
             f.Orientation = 0;
             // The two margins leave 2100 - 1400 = 700, less than the 800 the figures need, while
             // the width of the page is still enough.
             f.TopMargin = 700;
             f.BottomMargin = 700;
         },
         true},
        {"scale below 1", ModalResultOk,
         [](TSheetParamsForm& f) {
             f.Name = QStringLiteral("Altro");
             f.Scale = 0;
         },
         false},
        {"multiplier below 1", ModalResultOk, [](TSheetParamsForm& f) { f.QuantityMultiplier = 0; }, false},
        {"negative margin", ModalResultOk, [](TSheetParamsForm& f) { f.LeftMargin = -10; }, false},
    };
    for (const TCase& c : cases) {
        // The requests of the previous case are dropped so that the count below starts from zero.
        Environment.UI.UI.Clear();
        Project.Modified = false;
        const QByteArray before = record();
        const size_t pageSetups = DrawingOf(*sheet).PageSetups.size();
        Environment.UI.UI.AnswerForm<TSheetParamsForm>(c.Result, c.Answer);
        EXPECT_FALSE(sheet->EditProperties()) << c.Name;
        // Several answers change the name or paper along with the bad value, so equal records
        // prove that an answer is taken as a whole or not at all. The page set-ups are counted
        // too, since applying a page and then restoring it would not show in the record.
        EXPECT_EQ(record(), before) << c.Name;
        EXPECT_EQ(DrawingOf(*sheet).PageSetups.size(), pageSetups) << c.Name;
        EXPECT_FALSE(Project.Modified) << c.Name;
        // One request is the form itself and the second is the warning. This is an assertion
        // because the code below reads the last request as a message box.
        ASSERT_EQ(Environment.UI.UI.Requests().size(), c.Message40 ? 2 : 1) << c.Name;
        if (c.Message40) {
            const TUIRequest& message = Environment.UI.UI.Requests().back();
            EXPECT_EQ(message.Kind, TUIRequest::TKind::MessageBox) << c.Name;
            EXPECT_EQ(message.MsgKind, TMsgKind::Warning) << c.Name;
            EXPECT_EQ(message.Text, MessageText(40)) << c.Name;
        }
    }

    // Only a changed page set-up is checked: a sheet whose page is already smaller than its
    // figures still takes a new name.
    sheet->Paper = 6; // A6
    Environment.UI.UI.AnswerForm<TSheetParamsForm>(
        ModalResultOk, [](TSheetParamsForm& f) { f.Name = QStringLiteral("Nuovo"); });
    EXPECT_TRUE(sheet->EditProperties());
    EXPECT_EQ(sheet->Name, QStringLiteral("Nuovo"));
}

TEST_F(SheetTest, SheetFormOfAFrozenSheetIsReadOnlyAndNotShownInTheCalculationView) {
    const auto sheet = NewSheet();
    sheet->SetFrozen(true, false);
    Environment.UI.UI.AnswerForm<TSheetParamsForm>(
        ModalResultOk, [](TSheetParamsForm& f) { f.Name = QStringLiteral("Changed"); });
    // The prepared answer says OK and changes the name, yet the call returns false and the name
    // stays empty: a read-only form's values are not taken, whatever button closes it.
    EXPECT_FALSE(sheet->EditProperties());
    const TUIRequest& request = Environment.UI.UI.Requests().back();
    EXPECT_TRUE(request.FormAs<TSheetParamsForm>().ReadOnly);
    EXPECT_EQ(request.FormAs<TSheetParamsForm>().TitleSuffix, QStringLiteral(" (") + MessageText(190) + ")");
    EXPECT_TRUE(sheet->Name.isEmpty());

    const auto other = NewSheet();
    other->SetWorkMode(swmCalculation);
    // The requests of the first part are still in the list, so the number is noted and compared
    // afterwards; an unchanged count proves that no form was opened in calculation mode.
    const int asked = int(Environment.UI.UI.Requests().size());
    EXPECT_FALSE(other->EditProperties());
    EXPECT_EQ(int(Environment.UI.UI.Requests().size()), asked);
}

// ---- look-ups ----------------------------------------------------------------------------------

TEST_F(SheetTest, DevicesAndCablesAreFoundByTheirExactUID) {
    const auto sheet = NewSheet();
    BuildNetwork(*sheet);
    EXPECT_EQ(sheet->FindDeviceByUID(GetUID(*Tap)), Tap);
    EXPECT_EQ(sheet->FindCableByUID(GetUID(*Through)), Through);
    // A trailing space is enough to miss, so the text is not trimmed before it is compared.
    EXPECT_EQ(sheet->FindDeviceByUID(GetUID(*Tap) + QStringLiteral(" ")), nullptr);
    // The UID is a valid one, but it belongs to a device, and the cable look-up must answer null
    // instead of returning an object of the wrong kind.
    EXPECT_EQ(sheet->FindCableByUID(GetUID(*Tap)), nullptr);
}

} // namespace
