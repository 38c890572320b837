// The project's group tree and its records, the walks in tree order, deleting groups and
// sheets, default names, device numbers, undo and redo, and duplicated and frozen sheets.

#include "ProjectKit.h"
#include "RecordBytes.h"

#include "DateTime.h"
#include "Localizzazione.h"
#include "TestPoint.h"

#include <gtest/gtest.h>

using namespace projectkit;

namespace {

// Sets up small projects with the kit's fixture and compares what the walks, names, copies and
// undo lists give with results worked out by hand. Sheets and groups are given short names so that
// an order can be read off as a list of names; where identity counts, addresses are compared. The
// tests change one project step by step, and a check often relies on what the steps before it left
// behind, so statements cannot be moved freely. The undo tests also depend on the global
// Impostazioni, which they set before recording, and use actions that count how often they run.
QStringList NamesOf(const std::vector<TFoglio*>& sheets) {
    QStringList names;
    for (const TFoglio* sheet : sheets)
        names.append(sheet->Name);
    return names;
}

QStringList NamesOf(const std::vector<TGruppoFogli*>& groups) {
    QStringList names;
    for (const TGruppoFogli* group : groups)
        names.append(group->Name);
    return names;
}

// The sheet first gets its default name from AddSheet and is then renamed without asking whether
// the name is free, so a test can set up any names it likes. The project keeps the sheet; the
// caller gets only a reference.
TFoglio& NamedSheet(TProgetto& p, TGruppoFogli& group, const QString& name) {
    TFoglio& sheet = p.AddSheet(group);
    sheet.Name = name;
    return sheet;
}

// ---- the tree and its walks ----------------------------------------------------------------------

// Root: A (sheets a1, a2; sub-groups A1 (sheet x1, sub-group A11 with y1), A2 (z1)), B (b1).
class TreeTest : public ::testing::Test {
protected:
    // A and a1 are the group and the sheet that the fixture already has, renamed, so the tree
    // holds nothing beyond the five groups and six sheets described above.
    void SetUp() override {
        TProgetto& p = F.P();
        A = F.Group;
        A->Name = QStringLiteral("A");
        F.Sheet->Name = QStringLiteral("a1");
        NamedSheet(p, *A, QStringLiteral("a2"));
        // The address is kept while more groups are added beside it and below it, so the lists
        // must not move a group once it has been made.
        A1 = &p.AddSheetGroup(A->SubGroups());
        A1->Name = QStringLiteral("A1");
        NamedSheet(p, *A1, QStringLiteral("x1"));
        A11 = &p.AddSheetGroup(A1->SubGroups());
        A11->Name = QStringLiteral("A11");
        NamedSheet(p, *A11, QStringLiteral("y1"));
        A2 = &p.AddSheetGroup(A->SubGroups());
        A2->Name = QStringLiteral("A2");
        NamedSheet(p, *A2, QStringLiteral("z1"));
        B = &p.AddSheetGroup(p.Groups());
        B->Name = QStringLiteral("B");
        NamedSheet(p, *B, QStringLiteral("b1"));
    }

    TProjectFixture F;
    TGruppoFogli* A = nullptr;
    TGruppoFogli* A1 = nullptr;
    TGruppoFogli* A11 = nullptr;
    TGruppoFogli* A2 = nullptr;
    TGruppoFogli* B = nullptr;
};

TEST_F(TreeTest, SheetsOfSubGroupsComeBeforeTheSheetsOfTheirGroup) {
    TProgetto& p = F.P();
    // A is entered first, but its sub-group A1 is walked before its own sheets, and A11 before
    // those of A1. So y1 leads, and a1 and a2 come only after z1.
    EXPECT_EQ(NamesOf(p.GetAllSheets()), QStringList({"y1", "x1", "z1", "a1", "a2", "b1"}));
    // The groups follow the same rule: a group comes after everything below it, which puts A
    // fourth.
    EXPECT_EQ(NamesOf(p.GetAllGroups()), QStringList({"A11", "A1", "A2", "A", "B"}));
    EXPECT_EQ(NamesOf(A1->CollectSheets()), QStringList({"y1", "x1"}));
    // "First" is meant in walk order, so it is y1 deep down in A11 and not a1, the first sheet
    // ever made.
    EXPECT_EQ(p.FirstUnfrozenSheet()->Name, QStringLiteral("y1"));
    EXPECT_EQ(p.GroupOfSheet(*F.Sheet), A);

    // Frozen copies go with the unfrozen walks' opposites, in the same order.
    TFoglio* frozenX = p.CreateFrozenCopy(*p.GetAllSheets()[1], QDate(2026, 3, 1));
    // The frozen copy of x1 is now in the list too, which moves b1 from index 5 to index 6.
    TFoglio* frozenB = p.CreateFrozenCopy(*p.GetAllSheets()[6], QDate(2026, 3, 1));
    ASSERT_TRUE(frozenX && frozenB);
    EXPECT_EQ(NamesOf(p.GetUnfrozenSheets()), QStringList({"y1", "x1", "z1", "a1", "a2", "b1"}));
    // Compared by address. The copy in A1 comes before the one in B, as their groups do in the
    // walk.
    EXPECT_EQ(p.GetFrozenSheets(), (std::vector<TFoglio*>{frozenX, frozenB}));
    EXPECT_EQ(p.CountUnfrozenSheets(), 6);
    EXPECT_EQ(NamesOf(A1->CollectUnfrozenSheets()), QStringList({"y1", "x1"}));
    // y1 and x1 plus the frozen copy, which stands in the group of its original.
    EXPECT_EQ(A1->CollectSheets().size(), 3u);

    // Every group's bill once, each unfrozen sheet's once: A, A1, A11, y1, x1, A2, z1, a1, a2, B, b1.
    const std::vector<TListaMateriali*> boms = p.GetAllBOMs();
    // Finds a bill by the exact name of its sheet. For an unknown name it gives null, so the
    // comparison fails instead of the test crashing. The cast is needed because all returns of a
    // lambda must have the same type.
    auto sheet = [&p](const char* name) {
        for (TFoglio* s : p.GetAllSheets())
            if (s->Name == QLatin1String(name)) return &s->Materials();
        return static_cast<TListaMateriali*>(nullptr);
    };
    // Here a group's own bill comes before those below it, while GetAllGroups lists the group
    // after them. Five groups and six unfrozen sheets make 11 bills; the two frozen copies add
    // none.
    const std::vector<TListaMateriali*> expected = {
        &A->Materials(), &A1->Materials(), &A11->Materials(), sheet("y1"),     sheet("x1"), &A2->Materials(),
        sheet("z1"),     sheet("a1"),      sheet("a2"),       &B->Materials(), sheet("b1")};
    EXPECT_EQ(boms, expected);
    // A group's own lists without its own bill.
    EXPECT_EQ(A1->CollectMaterialLists(),
              (std::vector<TListaMateriali*>{&A11->Materials(), sheet("y1"), sheet("x1")}));
}

TEST_F(TreeTest, DevicesCablesAndTestPointsFollowTheSheetOrder) {
    TProgetto& p = F.P();
    // A copy of the list, taken before any sheet is frozen: index 0 stays y1 throughout the test.
    std::vector<TFoglio*> sheets = p.GetAllSheets();
    TDispositivo& inA1 = F.Place(*F.Sheet, QStringLiteral("TAP"));         // a1
    TDispositivo& inY1 = F.Place(*sheets[0], QStringLiteral("SRC"));       // y1
    TDispositivo& endY1 = F.Place(*sheets[0], QStringLiteral("END"), 400); // y1
    TCavo& cable = F.Join(*sheets[0], inY1.Points->Item(0), endY1.Points->Item(0));
    TTestPoint& late = F.AddTestPoint(inA1.Points->Item(1), QStringLiteral("TPa"));
    TTestPoint& early = F.AddTestPoint(endY1.Points->Item(0), QStringLiteral("TPy"));
    // The device on a1 was placed first and still comes last, because y1 is walked before a1. On
    // one sheet the order of placing holds.
    EXPECT_EQ(p.GetAllDevices(), (std::vector<TDispositivo*>{&inY1, &endY1, &inA1}));
    EXPECT_EQ(p.GetAllCables(), std::vector<TCavo*>{&cable});
    // The same trap as with the devices: "late" was added first, but its sheet comes later in the
    // walk.
    EXPECT_EQ(p.GetAllTestPoints(), (std::vector<TTestPoint*>{&early, &late}));
    EXPECT_EQ(A->CollectTestPoints(), (std::vector<TTestPoint*>{&early, &late}));
    EXPECT_EQ(A2->CollectTestPoints(), std::vector<TTestPoint*>{});
    // One list for each unfrozen sheet, also for the four without any device.
    EXPECT_EQ(p.CalculationDeviceLists().size(), 6u);
    EXPECT_EQ(p.CalculationDeviceLists().front(), &sheets[0]->Devices());
    p.CreateFrozenCopy(*sheets[0], QDate(2026, 3, 1));
    // The three devices placed above plus the copies of the two on y1. The unfrozen walk below
    // still finds three.
    EXPECT_EQ(p.GetAllDevices().size(), 5u);
    EXPECT_EQ(p.GetUnfrozenDevices().size(), 3u);
    EXPECT_EQ(p.GetUnfrozenCables(), std::vector<TCavo*>{&cable});
    // Six sheets and the frozen copy. The lists for the calculation stay at six, so a frozen copy
    // never enters the results.
    EXPECT_EQ(p.SheetDeviceLists().size(), 7u);
    EXPECT_EQ(p.CalculationDeviceLists().size(), 6u);
}

TEST_F(TreeTest, TheTreeRoundTripsByteForByte) {
    TProgetto& p = F.P();
    A->SecondText = QStringLiteral("seconda");
    F.Place(*F.Sheet, QStringLiteral("TAP"));
    // Together with the second text and the device above, this puts content into a group, a sheet
    // and a bill, so the comparison covers more than empty lists.
    A1->Materials().AddLibraryArticle(QStringLiteral("RG6"), sheetkit::LibraryGuid, bkCableArticle, 25);
    TMemoryStream out;
    p.Groups().SaveToStream(out);

    TMemoryStream in(out.Bytes());
    std::unique_ptr<TListGruppiFogli> read = TListGruppiFogli::LoadFromStream(p, in);
    // The reader must use up exactly the bytes that the writer made. In a whole project record
    // another block follows, and a byte left over would be taken for its beginning.
    EXPECT_EQ(in.Position(), in.Size());
    ASSERT_EQ(read->Count(), 2);
    TGruppoFogli& readA = read->Item(0);
    // Parents and owners are addresses and cannot come from the record. The reader has to set them
    // to objects of the new tree, at each level and for the bills as well.
    EXPECT_EQ(readA.Parent, read.get());
    EXPECT_EQ(readA.SecondText, QStringLiteral("seconda"));
    EXPECT_EQ(readA.SubGroups().Item(0).Parent, &readA.SubGroups());
    EXPECT_EQ(readA.SubGroups().Item(0).Materials().Owner, &readA.SubGroups().Item(0));
    EXPECT_EQ(readA.SubGroups().Item(0).Materials().LibraryArticles().size(), 1u);
    EXPECT_EQ(readA.Sheets().Item(0).Owner, &readA.Sheets());
    EXPECT_EQ(readA.Sheets().Item(0).Devices().Count(), 1);
    TMemoryStream again;
    read->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

TEST(GruppoFogliTest, AnEmptyGroupCarriesItsTwoEmptyListsAndItsBill) {
    TProjectFixture f;
    TGruppoFogli group;
    group.Name = QStringLiteral("Vuoto");
    TMemoryStream out;
    group.SaveToStream(out);
    TMemoryStream emptyBill;
    TListaMateriali().SaveToStream(emptyBill);
    // Field numbers start again at 1 with each nested object: class name, version, then its own
    // fields. So the group uses 1 to 4, each empty list 1 to 3 with a count of 0, and the bill
    // follows as its own writer makes it.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "TGruppoFogli")
                                    .Text(2, "1.0")
                                    .Text(3, "Vuoto")
                                    .Text(4, "")
                                    .Text(1, "TListGruppiFogli")
                                    .Text(2, "1.0")
                                    .Int(3, 0)
                                    .Text(1, "TListFogli")
                                    .Text(2, "1.0")
                                    .Int(3, 0)
                                    .Raw(emptyBill.Bytes())
                                    .Bytes();
    EXPECT_EQ(out.Bytes(), expected);
    ExpectEveryTruncationFails(expected, [&f](TStream& in) { TGruppoFogli::LoadFromStream(f.P(), in); });
}

// A root list holding one group without sheets or sub-groups, with the three class names given.
QByteArray TreeRecord(const char* list, const char* group, const char* sheets) {
    // The three names are parameters so that a test can change one of them and leave every other
    // byte of the record alone. The name of the inner list of groups stays fixed.
    TMemoryStream bill;
    TListaMateriali().SaveToStream(bill);
    return TRecordBytes()
        .Text(1, list)
        .Text(2, "1.0")
        .Int(3, 1)
        .Text(1, group)
        .Text(2, "1.0")
        .Text(3, "G")
        .Text(4, "")
        .Text(1, "TListGruppiFogli")
        .Text(2, "1.0")
        .Int(3, 0)
        .Text(1, sheets)
        .Text(2, "1.0")
        .Int(3, 0)
        .Raw(bill.Bytes())
        .Bytes();
}

TEST(GruppoFogliTest, ForeignOrTooDeepRecordsFail) {
    TProjectFixture f;
    // The record built by hand has to be readable first; only then do the failures below say
    // something about the changed name.
    TMemoryStream good(TreeRecord("TListGruppiFogli", "TGruppoFogli", "TListFogli"));
    EXPECT_EQ(TListGruppiFogli::LoadFromStream(f.P(), good)->Item(0).Name, QStringLiteral("G"));
    // One wrong name in each record. The first two are only the beginning of the right name and
    // the third is the right name with a letter added, so a comparison of beginnings in either
    // direction would let one through.
    const QByteArray foreign[] = {TreeRecord("TListGruppi", "TGruppoFogli", "TListFogli"),
                                  TreeRecord("TListGruppiFogli", "TGruppo", "TListFogli"),
                                  TreeRecord("TListGruppiFogli", "TGruppoFogli", "TListFoglio")};
    for (const QByteArray& record : foreign) {
        TMemoryStream in(record);
        EXPECT_THROW(TListGruppiFogli::LoadFromStream(f.P(), in), EStreamError);
    }
    // Groups nested one inside the other past the limit.
    TRecordBytes deep;
    // Each turn opens a list of one group and stops where that group's own list of sub-groups is
    // due, which the next turn supplies. The depth thus grows by one each time, to MaxDepth + 2.
    for (int i = 0; i < TGruppoFogli::MaxDepth + 2; ++i)
        deep.Text(1, "TListGruppiFogli")
            .Text(2, "1.0")
            .Int(3, 1)
            .Text(1, "TGruppoFogli")
            .Text(2, "1.0")
            .Text(3, "G")
            .Text(4, "");
    TMemoryStream in(deep.Bytes());
    EXPECT_THROW(TListGruppiFogli::LoadFromStream(f.P(), in), EStreamError);
}

// ---- adding and deleting -------------------------------------------------------------------------

TEST(ProgettoFogliTest, TheOnlyGroupAndTheLastUnfrozenSheetStay) {
    TProjectFixture f;
    TProgetto& p = f.P();
    // One group, one sheet: neither can go.
    EXPECT_FALSE(p.DeleteSheet(*f.Sheet, *f.Group));
    EXPECT_FALSE(p.DeleteSheetGroup(*f.Group));
    EXPECT_EQ(p.GetAllSheets().size(), 1u);
    EXPECT_EQ(p.Groups().Count(), 1);

    // Two groups, one empty: only the empty one goes; the refusal still marks the project.
    TGruppoFogli& empty = p.AddSheetGroup(p.Groups());
    // Gruppo1 belongs to the fixture's group, so 2 is the lowest free number.
    EXPECT_EQ(empty.Name, QStringLiteral("Gruppo2"));
    p.SetModified(false);
    // There are two groups now, so it is not the last one; it is refused because it holds the only
    // unfrozen sheet of the project.
    EXPECT_FALSE(p.DeleteSheetGroup(*f.Group));
    EXPECT_TRUE(p.IsModified());
    EXPECT_TRUE(p.DeleteSheetGroup(empty));
    EXPECT_EQ(p.Groups().Count(), 1);

    // A sub-group counts as a group; a group holding one cannot go.
    TGruppoFogli& sub = p.AddSheetGroup(f.Group->SubGroups());
    EXPECT_FALSE(p.DeleteSheetGroup(*f.Group));
    EXPECT_TRUE(p.DeleteSheetGroup(sub));

    // A frozen copy always goes, even beside the only other sheet.
    TFoglio* frozen = p.CreateFrozenCopy(*f.Sheet);
    ASSERT_NE(frozen, nullptr);
    // The project holds two sheets at this point, but a frozen copy does not count as the unfrozen
    // sheet that has to remain.
    EXPECT_FALSE(p.DeleteSheet(*f.Sheet, *f.Group));
    EXPECT_TRUE(p.DeleteSheet(*frozen, *f.Group));
    EXPECT_EQ(p.GetAllSheets(), std::vector<TFoglio*>{f.Sheet});

    // With two unfrozen sheets one may go; the current one is forgotten with it.
    TFoglio& second = p.AddSheet(*f.Group);
    EXPECT_EQ(second.Name, QStringLiteral("Foglio2"));
    // A sheet is deleted only through the group that holds it. The group made for this call is
    // empty, so the call is refused and the sheet stays. The new group remains in the project.
    EXPECT_FALSE(p.DeleteSheet(second, p.AddSheetGroup(p.Groups())));
    // This frees the sheet that the fixture points to, so f.Sheet must not be used from here on.
    EXPECT_TRUE(p.DeleteSheet(*f.Sheet, *f.Group));
    // The project drops its pointer to the deleted sheet and does not choose another one, so
    // callers have to cope with no current sheet.
    EXPECT_EQ(p.CurrentSheet(), nullptr);
    EXPECT_EQ(p.GetAllSheets(), std::vector<TFoglio*>{&second});
}

TEST(ProgettoFogliTest, DeletingASheetDropsItsUndoActionsAndUnpairsItsLinks) {
    TProjectFixture f;
    TProgetto& p = f.P();
    TFoglio& second = p.AddSheet(*f.Group);
    auto& to = static_cast<TLinkTo&>(f.Place(*f.Sheet, QStringLiteral("LTO")));
    auto& from = static_cast<TLinkFrom&>(f.Place(second, QStringLiteral("LFROM")));
    // A pair is made by names only: each end holds the link name of the other. Both directions
    // have to be set.
    to.PartnerName = from.LinkName();
    from.PartnerName = to.LinkName();
    // Room for the three actions below, so that none is pushed out before the sheet is deleted.
    Impostazioni->UndoLevels = 5;
    int runs = 0;
    p.AddUndoAction(
        std::make_unique<TKitAction>(f.Host.Registry, &second, QStringLiteral("on second"), runs));
    p.AddUndoAction(std::make_unique<TKitAction>(f.Host.Registry, f.Sheet, QStringLiteral("on first"), runs));
    p.AddUndoAction(
        std::make_unique<TKitAction>(f.Host.Registry, &second, QStringLiteral("on second"), runs));
    ASSERT_EQ(p.UndoList().Count(), 3);
    ASSERT_TRUE(p.DeleteSheet(second, *f.Group));
    // The two actions of the deleted sheet lie on either side of the other one, so the whole list
    // has to be searched and not just its top.
    ASSERT_EQ(p.UndoList().Count(), 1);
    EXPECT_EQ(p.UndoList().Top()->Sheet, f.Sheet);
    // Only this end can be checked, as the other one was freed with its sheet. Left as it was, the
    // name would point to a link that no longer exists.
    EXPECT_TRUE(to.PartnerName.isEmpty());
}

// ---- names -------------------------------------------------------------------------------------

TEST(ProgettoFogliTest, DefaultNamesTakeTheLowestFreeNumber) {
    TProjectFixture f;
    TProgetto& p = f.P();
    EXPECT_EQ(f.Sheet->Name, QStringLiteral("Foglio1"));
    EXPECT_EQ(f.Group->Name, QStringLiteral("Gruppo1"));
    EXPECT_EQ(p.NextTestPointName(), QStringLiteral("TP1"));
    EXPECT_EQ(p.NextLinkName(), QStringLiteral("Link1"));

    f.Sheet->Name = QStringLiteral("Foglio3");
    NamedSheet(p, *f.Group, QStringLiteral("Foglio1"));
    // Foglio1 and Foglio3 exist, so the gap at 2 is filled; the count does not go on from the
    // highest number.
    EXPECT_EQ(p.NextSheetName(), QStringLiteral("Foglio2"));

    struct TCase {
        const char* Name;
        bool Free;
    };
    // A sheet "Foglio4 03/05/2026" takes "Foglio4" as a whole word followed by a blank: the
    // bare stem, "Foglio40" and a longer name stay free, and names compare with their letter case.
    NamedSheet(p, *f.Group, QStringLiteral("Foglio4 03/05/2026"));
    // Names are refused in one direction only: the dated sheet blocks the shorter "Foglio4", but
    // not the longer name that begins with its own. "Foglio" is free because a digit and not a
    // blank follows it in the existing names.
    const TCase cases[] = {
        {"Foglio4", false}, {"Foglio4 03/05/2026", false},    {"Foglio", true},   {"Foglio40", true},
        {"foglio4", true},  {"Foglio4 03/05/2026 (1)", true}, {"Foglio3", false}, {"Foglio1", false},
        {"Foglio2", true}};
    for (const TCase& c : cases)
        EXPECT_EQ(p.IsSheetNameFree(QLatin1String(c.Name)), c.Free) << c.Name;

    // Group names at any depth.
    TGruppoFogli& sub = p.AddSheetGroup(f.Group->SubGroups());
    // The numbers run over all levels: Gruppo1 is at the root, so its first sub-group becomes
    // Gruppo2 and does not start again at 1.
    EXPECT_EQ(sub.Name, QStringLiteral("Gruppo2"));
    EXPECT_FALSE(p.IsGroupNameFree(QStringLiteral("Gruppo2")));
    EXPECT_EQ(p.NextGroupName(), QStringLiteral("Gruppo3"));

    // Test points and links of any sheet.
    TDispositivo& tap = f.Place(*f.Sheet, QStringLiteral("TAP"));
    f.AddTestPoint(tap.Points->Item(1), QStringLiteral("TP1"));
    f.AddTestPoint(tap.Points->Item(2), QStringLiteral("TP3"));
    // TP1 and TP3 are taken, which leaves 2 as the lowest free number.
    EXPECT_EQ(p.NextTestPointName(), QStringLiteral("TP2"));
    EXPECT_FALSE(p.IsTestPointNameFree(QStringLiteral("TP3")));
    TDispositivo& link = f.Place(p.AddSheet(sub), QStringLiteral("LTO"));
    // Placing the link gave it its name, and the sheet it stands on is a new one in the sub-group,
    // so the search for a free name covers the whole project.
    EXPECT_EQ(static_cast<TLinkTo&>(link).LinkName(), QStringLiteral("Link1"));
    EXPECT_EQ(p.NextLinkName(), QStringLiteral("Link2"));
    EXPECT_FALSE(p.IsLinkNameFree(QStringLiteral("Link1")));
    EXPECT_EQ(p.FindLinkTo(QStringLiteral("Link1")), &link);
    // The name exists, but it belongs to the other kind of end. The two searches do not find each
    // other's links.
    EXPECT_EQ(p.FindLinkFrom(QStringLiteral("Link1")), nullptr);
}

// ---- device numbers ---------------------------------------------------------------------------

TEST(ProgettoFogliTest, DeviceNumbersContinueAfterTheHighestAndSortAsPaddedText) {
    TProjectFixture f;
    TProgetto& p = f.P();
    TDispositivo& a = f.Place(*f.Sheet, QStringLiteral("TAP"));
    TDispositivo& b = f.Place(*f.Sheet, QStringLiteral("END"));
    EXPECT_EQ(a.DeviceNumber, 1);
    EXPECT_EQ(b.DeviceNumber, 2);
    TDispositivo& c = f.Place(p.AddSheet(*f.Group), QStringLiteral("SRC"));
    a.DeviceNumber = 10;
    b.DeviceNumber = 57;
    c.DeviceNumber = 9;
    // Set below the highest number on purpose. Numbers written straight into the devices do not
    // touch the counter, so only the recount can bring it to 57.
    p.SetDeviceNumberCounter(3);
    p.RecountDeviceNumbers();
    EXPECT_EQ(p.DeviceNumberCounter(), 57);
    EXPECT_EQ(p.NextDeviceNumber(), 58);
    // The order is 9, 10, 57. As plain text "10" and "57" would come before "9"; filling up to
    // equal width makes the text order agree with the numbers.
    EXPECT_EQ(p.DevicesByNumber(), (std::vector<TDispositivo*>{&c, &a, &b}));

    TDispositivo& d = f.Place(*f.Sheet, QStringLiteral("TAP"));
    // A number used twice: both devices stay in the list. Their order is left open, so the first
    // two places are checked by number and only the third by address.
    d.DeviceNumber = 9;
    const std::vector<TDispositivo*> sorted = p.DevicesByNumber();
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0]->DeviceNumber, 9);
    EXPECT_EQ(sorted[1]->DeviceNumber, 9);
    EXPECT_EQ(sorted[2], &a);

    // Extract hands over the device and reset frees it. Taking index 0 until the list is empty
    // avoids walking a list that shrinks.
    for (TFoglio* sheet : p.GetAllSheets())
        while (sheet->Devices().Count() > 0)
            sheet->Devices().Extract(0).reset();
    p.RecountDeviceNumbers();
    // The recount also goes down: without devices the counter is back at 0, and the first number
    // handed out is 1 again.
    EXPECT_EQ(p.NextDeviceNumber(), 1);
}

// ---- undo -----------------------------------------------------------------------------------

class UndoTest : public ::testing::Test {
protected:
    // Without a sheet the action is tied to none, so undoing it does not need to change the
    // current sheet.
    std::unique_ptr<TKitAction> Action(const char* caption, TFoglio* sheet = nullptr) {
        return std::make_unique<TKitAction>(F.Host.Registry, sheet, QLatin1String(caption), Runs);
    }
    QStringList Captions(const TListUndo& list) const {
        QStringList captions;
        for (int i = 0; i < list.Count(); ++i)
            captions.append(list.Action(i)->Caption);
        return captions;
    }

    TProjectFixture F;
    // Shared by all the actions that Action makes, so it gives the runs of a test in total.
    int Runs = 0;
};

TEST_F(UndoTest, TheUndoListKeepsTheSettingsNumberOfActions) {
    struct TCase {
        bool Unlimited;
        int Levels;
        QStringList Kept;
    };
    // With one level the newest action stays and the oldest goes, with 0 levels nothing is kept,
    // and with the unlimited setting the number of levels does not matter.
    const TCase cases[] = {{false, 1, {"second"}},
                           {false, 2, {"first", "second"}},
                           {false, 0, {}},
                           {true, 1, {"first", "second"}}};
    for (const TCase& c : cases) {
        // A project of its own for each case, so the list starts out empty; it hides nothing from
        // the fixture of the test class, whose member has another name.
        TProjectFixture f;
        Impostazioni->UndoUnlimited = c.Unlimited;
        Impostazioni->UndoLevels = c.Levels;
        int runs = 0;
        f.P().AddUndoAction(
            std::make_unique<TKitAction>(f.Host.Registry, nullptr, QStringLiteral("first"), runs));
        f.P().AddUndoAction(
            std::make_unique<TKitAction>(f.Host.Registry, nullptr, QStringLiteral("second"), runs));
        EXPECT_EQ(Captions(f.P().UndoList()), c.Kept) << c.Unlimited << " " << c.Levels;
    }
}

TEST_F(UndoTest, UndoAndRedoMoveActionsBetweenTheListsAndTellTheListeners) {
    TProgetto& p = F.P();
    Impostazioni->UndoLevels = 5;
    TKitEvents events;
    p.AddEventListener(events);
    TFoglio& second = p.AddSheet(*F.Group);
    p.AddUndoAction(Action("Inserimento", &second));
    p.AddUndoAction(Action("Sposta"));
    // The fields are: can undo, can redo, caption of the next undo, caption of the next redo, with
    // a dash for none. Two actions are on the list here, so the 1 is a flag and not a count.
    EXPECT_EQ(events.Log.back(), QStringLiteral("undo 1 0 Sposta -"));

    p.Undo();
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(Captions(p.UndoList()), QStringList{"Inserimento"});
    EXPECT_EQ(Captions(p.RedoList()), QStringList{"Sposta"});
    EXPECT_EQ(events.Log.back(), QStringLiteral("undo 1 1 Inserimento Sposta"));

    // An action of another sheet shows that sheet first.
    events.Log.clear();
    p.Undo();
    EXPECT_EQ(p.CurrentSheet(), &second);
    // The first entry after the log was cleared: the listener is told to show the sheet before it
    // hears of the new state of the lists, which comes last.
    EXPECT_EQ(events.Log.front(), QStringLiteral("show Foglio2"));
    EXPECT_EQ(events.Log.back(), QStringLiteral("undo 0 1 - Inserimento"));
    // The undo list is empty by now, so this call must do nothing; the count of runs stays at 2.
    p.Undo();
    EXPECT_EQ(Runs, 2);

    // Redo takes the action undone last, which is Inserimento. Sposta was undone before it and has
    // to wait for the next redo.
    p.Redo();
    EXPECT_EQ(Captions(p.UndoList()), QStringList{"Inserimento"});
    EXPECT_EQ(Captions(p.RedoList()), QStringList{"Sposta"});

    // A new edit empties the redo list.
    p.AddUndoAction(Action("Nuovo"));
    // The undone actions belong to a state that the new edit has replaced, so they can no longer
    // be redone.
    EXPECT_TRUE(Captions(p.RedoList()).isEmpty());
    EXPECT_EQ(events.Log.back(), QStringLiteral("undo 1 0 Nuovo -"));
}

TEST_F(UndoTest, ActionsReportedDuringAReplayAreNotRecorded) {
    TProgetto& p = F.P();
    Impostazioni->UndoLevels = 5;
    std::unique_ptr<TKitAction> action = Action("Sposta");
    int extraRuns = 0;
    // The action reports an edit of its own while it is being undone, as a sheet may do when it is
    // changed. The lambda works with locals by reference, which is fine because Undo runs it
    // before it returns.
    action->OnExecute = [&] {
        EXPECT_TRUE(p.Replaying());
        p.AddUndoAction(
            std::make_unique<TKitAction>(F.Host.Registry, nullptr, QStringLiteral("echo"), extraRuns));
    };
    p.AddUndoAction(std::move(action));
    p.Undo();
    EXPECT_FALSE(p.Replaying());
    // Had the echo been recorded, it would stand here, and as a new edit it would also have
    // emptied the redo list checked below.
    EXPECT_EQ(p.UndoList().Count(), 0);
    EXPECT_EQ(Captions(p.RedoList()), QStringList{"Sposta"});
}

TEST_F(UndoTest, GroupsCollectActionsAndMustBeOpen) {
    TProgetto& p = F.P();
    Impostazioni->UndoLevels = 5;
    EXPECT_THROW(
        {
            try {
                // EXPECT_THROW looks only at the type of the exception. The inner catch checks the
                // message too and throws on, so that the outer check still sees it.
                p.EndUndoGroup();
            } catch (const EOndaError& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Raggruppamento Undo non attivo !"));
                throw;
            }
        },
        EOndaError);
    EXPECT_THROW(p.CancelUndoGroup(), EOndaError);

    p.BeginUndoGroup(QStringLiteral("Incolla"), F.Sheet);
    p.AddUndoAction(Action("a"));
    p.AddUndoAction(Action("b"));
    // While the group is open the actions are collected in it and the list does not change.
    // EndUndoGroup then adds a single entry, so one undo takes back both.
    EXPECT_EQ(p.UndoList().Count(), 0);
    p.EndUndoGroup();
    ASSERT_EQ(p.UndoList().Count(), 1);
    EXPECT_EQ(p.UndoList().Top()->Caption, QStringLiteral("Incolla"));
    EXPECT_EQ(static_cast<TGrpAzioneUndo*>(p.UndoList().Top())->Count(), 2);
    EXPECT_FALSE(p.UndoGroupOpen());

    // A cancelled group and a group left open for another are dropped.
    p.BeginUndoGroup(QStringLiteral("lost"), nullptr);
    p.AddUndoAction(Action("c"));
    // Groups do not nest: opening this one drops the group "lost" together with its action "c".
    p.BeginUndoGroup(QStringLiteral("kept"), nullptr);
    p.AddUndoAction(Action("d"));
    p.EndUndoGroup();
    p.BeginUndoGroup(QStringLiteral("cancelled"), nullptr);
    p.AddUndoAction(Action("e"));
    p.CancelUndoGroup();
    EXPECT_EQ(Captions(p.UndoList()), QStringList({"Incolla", "kept"}));

    // An empty group is no edit: it leaves the redo list.
    p.Undo();
    p.BeginUndoGroup(QStringLiteral("nothing"), nullptr);
    p.EndUndoGroup();
    // A normal edit empties the redo list, but a group without actions has changed nothing, so
    // "kept" can still be redone.
    EXPECT_EQ(Captions(p.RedoList()), QStringList{"kept"});
}

TEST_F(UndoTest, WithUndoOffNothingIsRecordedAndGroupsAreIgnored) {
    TProgetto& p = F.P();
    Impostazioni->UndoEnabled = false;
    p.BeginUndoGroup(QStringLiteral("x"), nullptr);
    // With undo off no group is opened, and ending or cancelling one must not throw as it does
    // above. Code that edits can thus pair the calls without asking for the setting.
    EXPECT_FALSE(p.UndoGroupOpen());
    p.AddUndoAction(Action("a"));
    EXPECT_NO_THROW(p.EndUndoGroup());
    EXPECT_NO_THROW(p.CancelUndoGroup());
    EXPECT_EQ(p.UndoList().Count(), 0);
}

TEST_F(UndoTest, EditsReportedBySheetsBecomeTheUndoFactorysActions) {
    TProgetto& p = F.P();
    Impostazioni->UndoLevels = 5;
    TDispositivo& device = F.Place(*F.Sheet, QStringLiteral("TAP"));
    // Placing the device recorded nothing by itself, so the single action counted next comes from
    // this call.
    p.RecordUndo(TUndoEdit::DeviceInserted, *F.Sheet, device);
    ASSERT_EQ(p.UndoList().Count(), 1);
    EXPECT_EQ(p.UndoList().Top()->Sheet, F.Sheet);
    EXPECT_EQ(p.UndoList().Top()->Caption, QStringLiteral("TDerivatore"));
    // A sheet of no project of ours records nothing.
    sheetkit::TSheetProject stranger;
    // The other project is declared first and so outlives the sheet built on it. The sheet is not
    // in the tree of p, and that is what makes RecordUndo ignore it.
    TFoglio foreign(stranger, nullptr, nullptr, nullptr);
    p.RecordUndo(TUndoEdit::DeviceInserted, foreign, device);
    EXPECT_EQ(p.UndoList().Count(), 1);
}

TEST_F(UndoTest, AnActionWhoseSheetIsGoneIsDiscardedNotRun) {
    TProgetto& p = F.P();
    Impostazioni->UndoLevels = 5;
    sheetkit::TSheetProject stranger;
    TFoglio foreign(stranger, nullptr, nullptr, nullptr);
    p.AddUndoAction(Action("kept"));
    // The foreign sheet stands in for one that has been deleted: its address is not found among
    // the sheets of the project.
    p.AddUndoAction(Action("stale", &foreign));
    p.Undo();
    // One undo only throws away the stale action. It does not go on to run the one below it, and
    // the discarded action does not reach the redo list either.
    EXPECT_EQ(Runs, 0);
    EXPECT_EQ(Captions(p.UndoList()), QStringList{"kept"});
    EXPECT_EQ(p.RedoList().Count(), 0);
}

// ---- duplicated and frozen sheets --------------------------------------------------------------

class CopyTest : public ::testing::Test {
protected:
    // Leaves one source joined to port 0 of a tap, with test points on the ports 1 and 2. The two
    // devices take the places 0 and 1 on the sheet, so what a test places later starts at 2.
    void SetUp() override {
        Source = &F.Place(*F.Sheet, QStringLiteral("SRC"), 100, 100);
        Tap = &F.Place(*F.Sheet, QStringLiteral("TAP"), 300, 100);
        F.Join(*F.Sheet, Source->Points->Item(0), Tap->Points->Item(0));
        F.AddTestPoint(Tap->Points->Item(1), QStringLiteral("TP1"));
        F.AddTestPoint(Tap->Points->Item(2), QStringLiteral("TP2"));
    }
    TProjectFixture F;
    TDispositivo* Source = nullptr;
    TDispositivo* Tap = nullptr;
};

TEST_F(CopyTest, ADuplicateKeepsItsTestPointsUnderNewNamesAndNumbersItsDevicesAfresh) {
    TProgetto& p = F.P();
    // Far above the number the device was given. The copies must get 41 and 42, which shows that
    // the numbering goes on after the highest number in use.
    Tap->DeviceNumber = 40;
    TFoglio* copy = p.CopySheet(*F.Sheet, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name, QStringLiteral("Foglio2"));
    EXPECT_EQ(p.GroupOfSheet(*copy), F.Group);
    EXPECT_EQ(F.Group->Sheets().IndexOf(copy), 1);
    EXPECT_FALSE(copy->IsFrozen());
    ASSERT_EQ(copy->Devices().Count(), 2);
    EXPECT_EQ(copy->Devices().Item(0).DeviceNumber, 41);
    EXPECT_EQ(copy->Devices().Item(1).DeviceNumber, 42);
    EXPECT_EQ(copy->Cables().Count(), 1);
    QStringList names;
    for (const TTestPoint* point : copy->GetTestPoints())
        names.append(point->Name);
    // Names of test points are unique in the whole project. TP1 and TP2 stay with the original, so
    // the copies take the next two.
    EXPECT_EQ(names, QStringList({"TP3", "TP4"}));
    EXPECT_TRUE(p.IsModified());
    // A frozen sheet cannot be duplicated: the call gives null and throws nothing, so callers have
    // to check the result.
    EXPECT_EQ(p.CopySheet(*p.CreateFrozenCopy(*F.Sheet), true), nullptr);
}

TEST_F(CopyTest, FrozenCopiesAreNamedByDateAndNumberedWhenTheNameIsTaken) {
    TProgetto& p = F.P();
    // A fixed day keeps the names independent of the day of the run, and the date is formatted by
    // the same kind of call rather than spelled out here.
    const QDate day(2026, 5, 3);
    const QString base = QStringLiteral("Foglio1 ") + FormatShortDate(day);
    TFoglio* first = p.CreateFrozenCopy(*F.Sheet, day);
    TFoglio* second = p.CreateFrozenCopy(*F.Sheet, day);
    TFoglio* third = p.CreateFrozenCopy(*F.Sheet, day);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->Name, base);
    EXPECT_EQ(second->Name, base + QStringLiteral(" (1)"));
    EXPECT_EQ(third->Name, base + QStringLiteral(" (2)"));
    EXPECT_TRUE(first->IsFrozen());
    EXPECT_TRUE(ViewOf(*first).ReadOnly);
    EXPECT_TRUE(first->GetTestPoints().empty());
    // The list of test points is empty, but a port has its own pointer to one. Both sides have to
    // be cleared, or a port would refer to a test point that the copy does not have.
    for (const auto& device : first->Devices())
        for (const auto& port : *device->Points)
            EXPECT_EQ(port->TestPoint, nullptr);
    EXPECT_EQ(p.GroupOfSheet(*first), F.Group);
    // A frozen copy is not frozen again, and the stem with 1 is taken by the copies.
    EXPECT_EQ(p.CreateFrozenCopy(*first, day), nullptr);
    EXPECT_FALSE(p.IsSheetNameFree(QStringLiteral("Foglio1")));
    EXPECT_EQ(p.NextSheetName(), QStringLiteral("Foglio2"));
}

TEST_F(CopyTest, APairOfLinksGetsANewPairAndAnOpenLinkANameAlone) {
    TProgetto& p = F.P();
    TFoglio& other = p.AddSheet(*F.Group);
    auto& to = static_cast<TLinkTo&>(F.Place(*F.Sheet, QStringLiteral("LTO"), 500, 100));
    auto& from = static_cast<TLinkFrom&>(F.Place(*F.Sheet, QStringLiteral("LFROM"), 500, 300));
    auto& away = static_cast<TLinkTo&>(F.Place(*F.Sheet, QStringLiteral("LTO"), 700, 100));
    auto& farEnd = static_cast<TLinkFrom&>(F.Place(other, QStringLiteral("LFROM")));
    // Link1 -> Link2 on the sheet, Link3 -> Link4 across to the other sheet.
    ASSERT_EQ(to.LinkName(), QStringLiteral("Link1"));
    // The names expected for the copies below start after these four, so the numbering is made
    // sure of first.
    ASSERT_EQ(from.LinkName(), QStringLiteral("Link2"));
    ASSERT_EQ(away.LinkName(), QStringLiteral("Link3"));
    ASSERT_EQ(farEnd.LinkName(), QStringLiteral("Link4"));
    to.PartnerName = from.LinkName();
    from.PartnerName = to.LinkName();
    away.PartnerName = farEnd.LinkName();
    farEnd.PartnerName = away.LinkName();

    TFoglio* copy = p.CopySheet(*F.Sheet, true);
    ASSERT_NE(copy, nullptr);
    // Places 0 and 1 are the source and the tap from SetUp; the links follow in the order they
    // were placed. A wrong type gives null, which the next check catches.
    auto* copyTo = dynamic_cast<TLinkTo*>(&copy->Devices().Item(2));
    auto* copyFrom = dynamic_cast<TLinkFrom*>(&copy->Devices().Item(3));
    auto* copyAway = dynamic_cast<TLinkTo*>(&copy->Devices().Item(4));
    ASSERT_TRUE(copyTo && copyFrom && copyAway);
    EXPECT_EQ(copyTo->LinkName(), QStringLiteral("Link5"));
    EXPECT_EQ(copyFrom->LinkName(), QStringLiteral("Link6"));
    // The partner is translated along with the names: Link1 and Link2 become Link5 and Link6, and
    // each copy points to the other copy and not to an original.
    EXPECT_EQ(copyTo->PartnerName, QStringLiteral("Link6"));
    EXPECT_EQ(copyFrom->PartnerName, QStringLiteral("Link5"));
    EXPECT_EQ(copyAway->LinkName(), QStringLiteral("Link7"));
    // The partner of the original stands on another sheet and was not copied. It is still paired
    // with Link3, so the copy must not claim it as well.
    EXPECT_TRUE(copyAway->PartnerName.isEmpty());
    // The originals keep their pairs.
    EXPECT_EQ(to.PartnerName, QStringLiteral("Link2"));
    EXPECT_EQ(farEnd.PartnerName, QStringLiteral("Link3"));
    EXPECT_EQ(p.FindLinkFrom(QStringLiteral("Link4")), &farEnd);
}

TEST_F(CopyTest, ACopyThatFailsToLoadLeavesTheSheetsLinksPaired) {
    TProgetto& p = F.P();
    auto& to = static_cast<TLinkTo&>(F.Place(*F.Sheet, QStringLiteral("LTO"), 500, 100));
    auto& from = static_cast<TLinkFrom&>(F.Place(*F.Sheet, QStringLiteral("LFROM"), 500, 300));
    to.PartnerName = from.LinkName();
    from.PartnerName = to.LinkName();
    // A cable article that no library holds any more: reading the copy stops at the cables,
    // when its devices (the links among them) already stand on it.
    F.Sheet->Cables().Item(0).Code = QStringLiteral("GONE");
    EXPECT_THROW(p.CopySheet(*F.Sheet, true), EOndaError);
    // The copy that was only partly read must not stay in the group. The count of device lists at
    // the end checks the same from the side of the devices.
    EXPECT_EQ(p.GetAllSheets(), std::vector<TFoglio*>{F.Sheet});
    // Deleting a sheet unpairs the links that belonged to it. Clearing away the failed copy must
    // not do this to the pair on the source sheet.
    EXPECT_EQ(to.PartnerName, from.LinkName());
    EXPECT_EQ(from.PartnerName, to.LinkName());
    EXPECT_EQ(p.SheetDeviceLists().size(), 1u);
}

TEST_F(CopyTest, AFrozenCopyKeepsItsPricesWhenTheProjectsChange) {
    TProgetto& p = F.P();
    // Set before the first price is asked and before the sheet is frozen, so the copy takes over
    // these values and "before" is calculated with them.
    p.Financial.ListDiscount = 10;
    p.Financial.ProfitMargin = 20;
    const TDispositivoLibreria& tap = F.Catalogue.DeviceItem(QStringLiteral("TAP"));
    // Without a sheet the prices of the project itself are used.
    const double before = p.GetItemPrice(nullptr, tap, pkNetSelling);
    TFoglio* frozen = p.CreateFrozenCopy(*F.Sheet);
    ASSERT_NE(frozen, nullptr);
    auto entry = std::make_unique<TPrezziProdotto>();
    entry->Code = tap.Code;
    entry->Library = tap.LibraryId;
    entry->NetSellingPrice = QStringLiteral("1000");
    p.PriceList().AddPrice(std::move(entry));
    p.Financial.ProfitMargin = 50;
    // The price entered in the list wins: neither the discount of 10 nor the new margin of 50
    // changes the 1000.
    EXPECT_EQ(p.GetItemPrice(nullptr, tap, pkNetSelling), 1000);
    // The frozen copy sees neither the new entry nor the new margin, while the unfrozen sheet in
    // the next line follows the project.
    EXPECT_DOUBLE_EQ(p.GetItemPrice(frozen, tap, pkNetSelling), before);
    EXPECT_DOUBLE_EQ(p.GetItemPrice(F.Sheet, tap, pkNetSelling), 1000);
}

} // namespace
