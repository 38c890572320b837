// The articles of a sheet with its real drawing: the items its devices and cables are made from,
// the substitution of a device or cable article (kept in place, undone and redone), the
// deletion of what was made from items, and the project's substitution commands.

#include "EditingKit.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "CavoEdit.h"
#include "DialoghiProgetto.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "TestPoint.h"

#include <gtest/gtest.h>

namespace {

using editkit::SheetDump;

QStringList CodesOf(const auto& items) {
    QStringList codes;
    for (const auto* item : items)
        codes.append(item->Code);
    return codes;
}

QStringList DeviceCodes(const TFoglio& sheet) {
    QStringList codes;
    for (const auto& device : sheet.Devices())
        codes.append(device->Code);
    return codes;
}

QStringList CableCodes(const TFoglio& sheet) {
    QStringList codes;
    for (const auto& cable : sheet.Cables())
        codes.append(cable->Code);
    return codes;
}

TRect Extent(TSchematicItem* item) {
    return ExtentOf(item->Figure());
}

TPuntoContatto& Port(TDispositivo& device, int i) {
    return device.Points->Item(i);
}

// The segments of the cable's path, in path order.
std::vector<TFigure*> SegmentsOf(const TCavo& cable) {
    std::vector<TFigure*> segments;
    for (TFigure* figure : cable.Path)
        if (dynamic_cast<TSegmentFigure*>(figure)) segments.push_back(figure);
    return segments;
}

class ArticlesTest : public ::testing::Test {
protected:
    ArticlesTest() : Tap2(editkit::AddSecondTap(F)) {}

    TDispositivoLibreria& Item(const char* code) { return F.Catalogue.DeviceItem(QString::fromLatin1(code)); }
    TCavoLibreria& Cable(const char* code) { return F.Catalogue.CableItem(QString::fromLatin1(code)); }
    TFoglio& S() { return *F.Sheet; }

    // A source feeding a tap through an RG6 cable with a bend (two segments), the tap's through
    // output feeding a terminator through RG11.
    void BuildChain() {
        Src = &F.Place(QStringLiteral("SRC"), 100, 100);
        Tap = &F.Place(QStringLiteral("TAP"), 400, 95);
        End = &F.Place(QStringLiteral("END"), 700, 110);
        Feed = &F.Join(Port(*Src, 0), Port(*Tap, 0), {{300, 125}});
        Through = &F.Join(Port(*Tap, 1), Port(*End, 0), {}, QStringLiteral("RG11"));
    }

    editkit::TEditFixture F;
    TDispositivoLibreria& Tap2;
    TDispositivo* Src = nullptr;
    TDispositivo* Tap = nullptr;
    TDispositivo* End = nullptr;
    TCavo* Feed = nullptr;
    TCavo* Through = nullptr;
};

// ---- the items in use -------------------------------------------------------------------

TEST_F(ArticlesTest, ItemListsHoldEachArticleOnceInKeyOrder) {
    BuildChain();
    F.Place(QStringLiteral("TAP"), 400, 300);
    F.Join(Port(*Tap, 2), Port(F.Sheet->Devices().Item(3), 0));

    EXPECT_EQ(CodesOf(S().GetDeviceItems()), QStringList({"END", "SRC", "TAP"}));
    EXPECT_EQ(S().GetDeviceItems().front(), &Item("END")); // the catalogue's own items
    EXPECT_EQ(CodesOf(S().GetCableItems()), QStringList({"RG11", "RG6"}));

    // Nothing selected: nothing from the selection.
    EXPECT_TRUE(S().GetSelectedDeviceItems().empty());
    EXPECT_TRUE(S().GetSelectedCableItems().empty());

    // Both taps and the terminator selected; both segments of the feed and the through cable.
    F.Cad().SelectFigures({&Tap->SymbolFigure->Figure(), &S().Devices().Item(3).SymbolFigure->Figure(),
                           &End->SymbolFigure->Figure(), SegmentsOf(*Feed)[0], SegmentsOf(*Feed)[1],
                           SegmentsOf(*Through)[0]});
    EXPECT_EQ(CodesOf(S().GetSelectedDeviceItems()), QStringList({"END", "TAP"}));
    EXPECT_EQ(CodesOf(S().GetSelectedCableItems()), QStringList({"RG11", "RG6"}));

    // Only valid cables count in the selection.
    Through->Valid = false;
    EXPECT_EQ(CodesOf(S().GetSelectedCableItems()), QStringList({"RG6"}));
}

TEST_F(ArticlesTest, AnArticleNoLibraryHoldsStopsTheList) {
    BuildChain();
    Tap->Code = QStringLiteral("GONE");
    try {
        S().GetDeviceItems();
        FAIL() << "no error";
    } catch (const EOndaError& error) {
        EXPECT_EQ(error.Message(), MessageText(109));
    }
    Through->LibraryId = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    try {
        S().GetCableItems();
        FAIL() << "no error";
    } catch (const EOndaError& error) {
        EXPECT_EQ(error.Message(), MessageText(110));
    }
}

TEST_F(ArticlesTest, AFrozenSheetHasNoItemsAndTakesNoSubstitution) {
    BuildChain();
    F.Cad().SelectFigures({&Tap->SymbolFigure->Figure(), SegmentsOf(*Feed)[0]});
    S().SetFrozen(true, false);
    const std::string before = SheetDump(S());

    EXPECT_TRUE(S().GetDeviceItems().empty());
    EXPECT_TRUE(S().GetSelectedDeviceItems().empty());
    EXPECT_TRUE(S().GetCableItems().empty());
    EXPECT_TRUE(S().GetSelectedCableItems().empty());
    EXPECT_EQ(S().CreateDeviceFromItem(Item("TAP"), &F.Catalogue.Library(), 10, 10), nullptr);
    S().SubstituteAllDevices(Item("TAP"), Tap2);
    S().SubstituteSelectedDevices(Item("TAP"), Tap2);
    S().SubstituteDevice(*Tap, Tap2);
    S().SubstituteAllCables(Cable("RG6"), Cable("RG11"));
    S().SubstituteSelectedCables(Cable("RG6"), Cable("RG11"));
    S().DeleteObjectsOfItems({&Item("TAP"), &Cable("RG6")});
    EXPECT_EQ(SheetDump(S()), before);
    EXPECT_EQ(F.P().UndoList().Count(), 0);
}

TEST_F(ArticlesTest, TheCalculationViewTakesNoSubstitution) {
    BuildChain();
    S().SetWorkMode(swmCalculation);
    const std::string before = SheetDump(S());
    S().SubstituteAllDevices(Item("TAP"), Tap2);
    S().SubstituteAllCables(Cable("RG6"), Cable("RG11"));
    EXPECT_EQ(SheetDump(S()), before);
    EXPECT_EQ(CodesOf(S().GetDeviceItems()), QStringList({"END", "SRC", "TAP"}));
}

// ---- device substitution ----------------------------------------------------------------

// What a device substitution must keep, each case on its own sheet.
struct TKeepCase {
    const char* Name;
    int Turn;       // 0, or the Transform operation applied first (1-3 turns, 4 and 5 mirrors)
    bool MoveLabel; // the label moved away from its default place
    bool TestPoint; // a test point on the user outlet
    bool Connector; // a connector article on the input
};

void PrintTo(const TKeepCase& c, std::ostream* os) {
    *os << c.Name;
}

class SubstitutionKeeps : public ArticlesTest, public ::testing::WithParamInterface<TKeepCase> {};

TEST_P(SubstitutionKeeps, PlaceTurnsLabelNumberTestPointsAndCables) {
    const TKeepCase& c = GetParam();
    BuildChain();
    if (c.Turn) Tap->Transform(static_cast<TSheetTransform>(c.Turn), true);
    if (c.MoveLabel) Tap->DeviceLabel->TextFigure->Figure().MoveBy(35, -20);
    if (c.TestPoint) {
        TParamTestPoint params;
        params.Name = QStringLiteral("TP1");
        params.Left = params.Right = 520;
        params.Top = params.Bottom = 260;
        params.Font = sheetkit::LabelFont();
        TTestPoint::Create(Port(*Tap, 2), params);
    }
    if (c.Connector) {
        Port(*Tap, 0).SetConnectorCode(QStringLiteral("F"));
        Port(*Tap, 0).SetConnectorLibrary(sheetkit::LibraryGuid);
    }
    Tap->DeviceNumber = 41;
    const TRect symbol = Extent(Tap->SymbolFigure);
    const TRect label = Extent(Tap->DeviceLabel->TextFigure);
    const uint8_t turns = Tap->QuarterTurns, mirror = Tap->Mirror;
    TFigure* feedSegment = SegmentsOf(*Feed).back();
    TFigure* throughSegment = SegmentsOf(*Through).front();
    TTestPointFigure* testPointFigure = c.TestPoint ? Port(*Tap, 2).TestPoint->Figure : nullptr;
    const std::string before = SheetDump(S());

    S().SubstituteAllDevices(Item("TAP"), Tap2);

    ASSERT_EQ(DeviceCodes(S()), QStringList({"SRC", "TAP2", "END"})); // in the tap's place in the list
    TDispositivo& made = S().Devices().Item(1);
    EXPECT_EQ(Extent(made.SymbolFigure), symbol);
    EXPECT_EQ(made.QuarterTurns, turns);
    EXPECT_EQ(made.Mirror, mirror);
    ASSERT_TRUE(made.DeviceLabel);
    EXPECT_EQ(made.DeviceLabel->GetText(), Tap2.Article);
    EXPECT_EQ(Extent(made.DeviceLabel->TextFigure).Left, label.Left);
    EXPECT_EQ(Extent(made.DeviceLabel->TextFigure).Top, label.Top);
    EXPECT_EQ(made.DeviceNumber, 41);
    // The cables now end on the new circles, their segments joined to them.
    EXPECT_EQ(Feed->Path.back(), &Port(made, 0).Figure->Figure());
    EXPECT_EQ(Through->Path.front(), &Port(made, 1).Figure->Figure());
    EXPECT_EQ(Port(made, 0).Figure->Cable(), Feed);
    EXPECT_EQ(Port(made, 0).Figure->GetJoinedSegment(0), dynamic_cast<TSegmentFigure*>(feedSegment));
    EXPECT_EQ(dynamic_cast<TSegmentFigure*>(throughSegment)->StartFigure(), &Port(made, 1).Figure->Figure());
    if (c.TestPoint) {
        ASSERT_TRUE(Port(made, 2).TestPoint);
        EXPECT_EQ(Port(made, 2).TestPoint->Figure, testPointFigure);
        EXPECT_EQ(Port(made, 2).TestPoint->Point, &Port(made, 2));
    }
    if (c.Connector) {
        EXPECT_EQ(Port(made, 0).ConnectorCode(), QStringLiteral("F"));
    }

    // One group of one replacement; undo and redo give both states back exactly.
    ASSERT_EQ(F.P().UndoList().Count(), 1);
    auto* group = dynamic_cast<TGrpAzioneUndo*>(F.P().UndoList().Top());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Caption, MessageText(102));
    EXPECT_EQ(group->Count(), 1);
    const std::string after = SheetDump(S());
    EXPECT_NE(after, before);
    F.P().Undo();
    EXPECT_EQ(SheetDump(S()), before);
    EXPECT_EQ(DeviceCodes(S()), QStringList({"SRC", "TAP", "END"}));
    F.P().Redo();
    EXPECT_EQ(SheetDump(S()), after);
    F.P().Undo();
    EXPECT_EQ(SheetDump(S()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubstitutionKeeps,
                         ::testing::Values(TKeepCase{"Plain", 0, false, false, false},
                                           TKeepCase{"Turned", 1, false, false, false},
                                           TKeepCase{"HalfTurned", 2, true, false, false},
                                           TKeepCase{"Mirrored", 4, false, false, false},
                                           TKeepCase{"LabelMoved", 0, true, false, false},
                                           TKeepCase{"TestPoint", 0, false, true, false},
                                           TKeepCase{"Everything", 3, true, true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ArticlesTest, OtherArticlesAreLeftAloneButMarkTheProject) {
    BuildChain();
    TDispositivo& splitter = F.Place(QStringLiteral("SPL"), 400, 300);
    const std::string before = SheetDump(S());
    F.P().SetModified(false);

    S().SubstituteDevicesInList({Src, &splitter, End}, Item("TAP"), Tap2);
    EXPECT_EQ(SheetDump(S()), before);
    EXPECT_TRUE(F.P().IsModified());
    EXPECT_EQ(F.P().UndoList().Count(), 0); // the group recorded nothing

    F.P().SetModified(false);
    S().SubstituteCablesInList({Through}, Cable("RG6"), Cable("LINE"));
    EXPECT_EQ(SheetDump(S()), before);
    EXPECT_TRUE(F.P().IsModified());

    // The selection's substitution takes only what is selected.
    F.Place(QStringLiteral("TAP"), 400, 450);
    F.Cad().SelectFigures({&S().Devices().Item(4).SymbolFigure->Figure(), &splitter.SymbolFigure->Figure()});
    S().SubstituteSelectedDevices(Item("TAP"), Tap2);
    EXPECT_EQ(DeviceCodes(S()), QStringList({"SRC", "TAP", "END", "SPL", "TAP2"}));
}

TEST_F(ArticlesTest, APortTheNewArticleLacksLetsItsCableGo) {
    BuildChain();
    // The terminator's only port is where no port of the source stands.
    S().SubstituteDevice(*End, Item("SRC"));
    ASSERT_EQ(DeviceCodes(S()), QStringList({"SRC", "TAP", "SRC"}));
    // The cable that ended on the terminator ends on a node at the same place now.
    TFigure* last = Through->Path.back();
    EXPECT_TRUE(dynamic_cast<TNodeFigure*>(last));
    EXPECT_EQ(last->GetPoint(1), TPoint({700, 125}));
    EXPECT_FALSE(Through->Valid);
    const std::string after = SheetDump(S());
    // Undo brings the terminator back; the cable keeps its open end beside it.
    F.P().Undo();
    EXPECT_EQ(DeviceCodes(S()), QStringList({"SRC", "TAP", "END"}));
    EXPECT_EQ(Through->Path.back(), last);
    EXPECT_TRUE(Port(S().Devices().Item(2), 0).Figure->IsFree());
    F.P().Redo();
    EXPECT_EQ(SheetDump(S()), after);
}

// ---- cable substitution -----------------------------------------------------------------

TEST_F(ArticlesTest, ACableWithTwoSelectedSegmentsIsReplacedOnce) {
    BuildChain();
    CavoEdit::CreateLengthLabel(*Feed, sheetkit::LabelFont(), slText, F.Cad());
    const TCablePath path = Feed->Path;
    TEtichetta* label = Feed->Label.get();
    F.Cad().SelectFigures({SegmentsOf(*Feed)[0], SegmentsOf(*Feed)[1], Feed->Path[2]});
    const std::string before = SheetDump(S());

    S().SubstituteSelectedCables(Cable("RG6"), Cable("RG11"));

    ASSERT_EQ(CableCodes(S()), QStringList({"RG11", "RG11"}));
    TCavo& made = S().Cables().Item(0); // in the old cable's place
    EXPECT_EQ(made.Path, path);
    EXPECT_EQ(made.Label.get(), label);
    EXPECT_EQ(made.Length, 10);
    EXPECT_TRUE(made.Valid);
    EXPECT_EQ(dynamic_cast<TSegmentFigure*>(path[1])->Cable(), &made);
    EXPECT_EQ(Port(*Src, 0).Figure->Cable(), &made);
    auto* group = dynamic_cast<TGrpAzioneUndo*>(F.P().UndoList().Top());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Caption, MessageText(103));
    EXPECT_EQ(group->Count(), 1);

    const std::string after = SheetDump(S());
    F.P().Undo();
    EXPECT_EQ(SheetDump(S()), before);
    F.P().Redo();
    EXPECT_EQ(SheetDump(S()), after);
}

TEST_F(ArticlesTest, EveryCableOfTheArticleOnTheSheet) {
    BuildChain();
    S().SubstituteAllCables(Cable("RG11"), Cable("RG6"));
    EXPECT_EQ(CableCodes(S()), QStringList({"RG6", "RG6"}));
    EXPECT_EQ(S().Cables().Item(1).Path.front(), &Port(*Tap, 1).Figure->Figure());
}

// ---- deleting what was made from items --------------------------------------------------

TEST_F(ArticlesTest, DeletingWhatWasMadeFromItems) {
    BuildChain();
    // A test point goes with its device, in the same undo step.
    TParamTestPoint params;
    params.Name = QStringLiteral("TP1");
    TTestPoint::Create(Port(*Tap, 1), params);
    const std::string before = SheetDump(S());
    const int steps = F.P().UndoList().Count();

    // A cable article alone: the devices at its ends stay.
    S().DeleteObjectsOfItems({&Cable("RG11")});
    EXPECT_EQ(DeviceCodes(S()), QStringList({"SRC", "TAP", "END"}));
    EXPECT_EQ(CableCodes(S()), QStringList({"RG6"}));

    S().DeleteObjectsOfItems({&Item("TAP")});
    EXPECT_EQ(DeviceCodes(S()), QStringList({"SRC", "END"}));
    EXPECT_EQ(F.P().UndoList().Count(), steps + 2);
    const std::string after = SheetDump(S());

    F.P().Undo();
    F.P().Undo();
    EXPECT_EQ(SheetDump(S()), before);
    F.P().Redo();
    F.P().Redo();
    EXPECT_EQ(SheetDump(S()), after);

    // Items of nothing on the sheet delete nothing.
    S().DeleteObjectsOfItems({&Tap2, &Cable("LINE")});
    EXPECT_EQ(SheetDump(S()), after);
}

// ---- the project's commands -------------------------------------------------------------

class SubstitutionCommandTest : public ArticlesTest {
protected:
    TScriptedUIServices& UI() { return F.Env.UI.UI; }
    // What the last form was shown with.
    const TSubstitutionForm& FormData() const { return F.Env.UI.UI.FormRequest<TSubstitutionForm>(); }
    // The answer choosing the rows and the scope.
    void Answer(int article, int replacement, int scope, int result = ModalResultOk) {
        UI().AnswerForm<TSubstitutionForm>(result, [=](TSubstitutionForm& f) {
            f.Article = article;
            f.Replacement = replacement;
            f.Scope = scope;
        });
    }
    int Forms() const {
        int n = 0;
        for (const TUIRequest& r : F.Env.UI.UI.Requests())
            n += r.Kind == TUIRequest::TKind::ModalForm;
        return n;
    }
};

TEST_F(SubstitutionCommandTest, DevicesOnEverySheetButFrozenCopies) {
    BuildChain();
    TFoglio& second = F.P().AddSheet(*F.Group);
    second.Devices().Add(second.CreateDeviceFromItem(Item("TAP"), &F.Catalogue.Library(), 100, 100));
    TFoglio* frozen = F.P().CreateFrozenCopy(second);
    ASSERT_TRUE(frozen);
    F.P().SetCurrentSheet(F.Sheet, true);
    F.P().SetModified(false);

    Answer(2, 0, 2);
    F.P().SubstituteDevices();

    ASSERT_EQ(Forms(), 1);
    EXPECT_EQ(F.Env.UI.UI.Requests().back().Text, QStringLiteral("Tfm_SostituzioneDispositivo"));
    const std::vector<TSubstitutionRow>& articles = FormData().Articles;
    ASSERT_EQ(articles.size(), 3u);
    const TArticleRow& tap = articles[2].Article;
    EXPECT_EQ(tap.Code, "TAP");
    EXPECT_EQ(tap.LibraryId, sheetkit::LibraryGuid);
    EXPECT_EQ(tap.Text, "ART TAP - Kit");
    const std::vector<TArticleRow>& replacements = articles[2].Replacements;
    ASSERT_EQ(replacements.size(), 1u); // the one article of the tap's layout
    EXPECT_EQ(replacements[0].Code, "TAP2");
    EXPECT_EQ(articles[0].Replacements.size(), 0u); // END: none like it

    EXPECT_EQ(DeviceCodes(S()), QStringList({"SRC", "TAP2", "END"}));
    EXPECT_EQ(DeviceCodes(second), QStringList({"TAP2"}));
    EXPECT_EQ(DeviceCodes(*frozen), QStringList({"TAP"}));
    EXPECT_TRUE(F.P().IsModified());
}

TEST_F(SubstitutionCommandTest, TheSelectionOrTheSheet) {
    BuildChain();
    TDispositivo& other = F.Place(QStringLiteral("TAP"), 400, 300);
    F.Cad().SelectFigures({&other.SymbolFigure->Figure()});

    // Scope 0: the selection's articles are offered and only the selection changes.
    Answer(0, 0, 0);
    F.P().SubstituteDevices();
    EXPECT_EQ(FormData().Articles.size(), 1u);
    EXPECT_EQ(DeviceCodes(S()), QStringList({"SRC", "TAP", "END", "TAP2"}));

    // Scope 1: the whole sheet.
    F.Cad().DeselectAllLayers();
    Answer(2, 0, 1);
    F.P().SubstituteDevices();
    EXPECT_EQ(DeviceCodes(S()), QStringList({"SRC", "TAP2", "END", "TAP2"}));
}

TEST_F(SubstitutionCommandTest, NothingWithoutAChoice) {
    BuildChain();
    const std::string before = SheetDump(S());
    const std::vector<TArticoloLibreria*> superseded{&Tap2};
    struct {
        int Result;
        int Article;
        int Replacement;
        int Scope;
        const std::vector<TArticoloLibreria*>* Excluded;
    } cases[] = {
        {ModalResultCancel, 2, 0, 1, nullptr},
        {ModalResultOk, -1, 0, 1, nullptr},
        {ModalResultOk, 3, 0, 1, nullptr},
        {ModalResultOk, 2, -1, 1, nullptr},
        {ModalResultOk, 2, 5, 1, nullptr},
        {ModalResultOk, 2, 0, 7, nullptr},
        // A superseded item is never offered: no replacement to choose.
        {ModalResultOk, 2, 0, 1, &superseded},
    };
    for (const auto& c : cases) {
        Answer(c.Article, c.Replacement, c.Scope, c.Result);
        F.P().SubstituteDevices(c.Excluded);
        EXPECT_EQ(SheetDump(S()), before);
    }
    EXPECT_TRUE(FormData().Articles[2].Replacements.empty());
    EXPECT_EQ(F.P().UndoList().Count(), 0);
}

TEST_F(SubstitutionCommandTest, AMissingArticleIsShownAndNoFormOpens) {
    BuildChain();
    Through->Code = QStringLiteral("GONE");
    F.P().SubstituteCables();
    EXPECT_EQ(Forms(), 0);
    ASSERT_EQ(F.Env.UI.Messages().size(), 1);
    EXPECT_EQ(F.Env.UI.Messages()[0], MessageText(110));
    EXPECT_EQ(F.Env.UI.UI.Requests().back().MsgKind, TMsgKind::Error);

    // A frozen current sheet, or a sheet with nothing of the kind: no form either.
    Through->Code = QStringLiteral("RG11");
    S().SetFrozen(true, false);
    F.P().SubstituteCables();
    S().SetFrozen(false, false);
    TFoglio& empty = F.P().AddSheet(*F.Group);
    F.P().SetCurrentSheet(&empty, true);
    F.P().SubstituteDevices();
    F.P().SubstituteCables();
    EXPECT_EQ(Forms(), 0);
}

TEST_F(SubstitutionCommandTest, CablesOfTheSheet) {
    BuildChain();
    Answer(1, 0, 1);
    F.P().SubstituteCables();
    EXPECT_EQ(F.Env.UI.UI.Requests().back().Text, QStringLiteral("Tfm_sostituzionecavo"));
    const std::vector<TSubstitutionRow>& articles = FormData().Articles;
    ASSERT_EQ(articles.size(), 2u);
    // RG6 is offered RG11 (a coaxial cable), never the graphic line.
    const std::vector<TArticleRow>& replacements = articles[1].Replacements;
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_EQ(replacements[0].Code, "RG11");
    EXPECT_EQ(CableCodes(S()), QStringList({"RG11", "RG11"}));
}

} // namespace
