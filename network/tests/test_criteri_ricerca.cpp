// The find criteria: the order of the candidates, the matching of devices and cables, the steps
// and their results, the find dialog, and the display of the hits by the project.

#include "CriteriRicerca.h"
#include "ProjectKit.h"

#include <gtest/gtest.h>

using namespace projectkit;

namespace {

// Two sheets in one group: on the first, SRC at (400, 100), TAP a at (100, 300), TAP b at
// (100, 50) (same left edge, higher up), SPL at (250, 100); the cables RG6 from SRC to TAP a
// (through a bend low down), RG6 from TAP b to SPL (high up) and RG11 from SPL to TAP a. On the
// second sheet one TAP and one END joined by RG6.
class SearchTest : public ::testing::Test {
protected:
    SearchTest() : Second(F.P().AddSheet(*F.Group)) {
        Source = &F.Place(*F.Sheet, QStringLiteral("SRC"), 400, 100);
        TapA = &F.Place(*F.Sheet, QStringLiteral("TAP"), 100, 300);
        TapB = &F.Place(*F.Sheet, QStringLiteral("TAP"), 100, 50);
        Splitter = &F.Place(*F.Sheet, QStringLiteral("SPL"), 250, 100);
        Low = &sheetkit::Join(F.Catalogue, *F.Sheet, Port(*Source, 0), Port(*TapA, 1), QStringLiteral("RG6"),
                              10, {{500, 600}});
        High = &F.Join(*F.Sheet, Port(*TapB, 1), Port(*Splitter, 0));
        Thick = &F.Join(*F.Sheet, Port(*Splitter, 1), Port(*TapA, 0), QStringLiteral("RG11"));
        OtherTap = &F.Place(Second, QStringLiteral("TAP"), 100, 100);
        OtherEnd = &F.Place(Second, QStringLiteral("END"), 300, 100);
        OtherCable = &F.Join(Second, Port(*OtherTap, 1), Port(*OtherEnd, 0));
    }

    static TPuntoContatto& Port(TDispositivo& device, int index) { return device.Points->Item(index); }
    TCriteriRicerca& C() { return F.P().SearchCriteria(); }
    // Confirms the criteria with the first sheet current.
    void Criteria(const QString& code, const QString& article, const QString& library, int number,
                  int scope = TCriteriRicerca::scProject) {
        C().Reset();
        C().Code = code;
        C().Article = article;
        C().Library = library;
        C().DeviceNumber = number;
        C().Scope = scope;
        C().StartSheet = F.Sheet;
    }
    // The hits of the steps until the first that finds nothing, and that step's result.
    std::pair<std::vector<const void*>, int> Walk() {
        std::vector<const void*> hits;
        for (int guard = 0; guard < 50; ++guard) {
            const TCriteriRicerca::TStep step = C().FindNext(F.P());
            if (step.Result != TCriteriRicerca::frFound) return {hits, step.Result};
            EXPECT_EQ(step.IsDevice, step.Device != nullptr);
            // The sheet given is the one that holds the hit.
            EXPECT_TRUE(step.IsDevice ? step.Sheet->Devices().IndexOf(step.Device) >= 0
                                      : step.Sheet->Cables().IndexOf(step.Cable) >= 0);
            hits.push_back(step.IsDevice ? static_cast<const void*>(step.Device) : step.Cable);
        }
        ADD_FAILURE() << "the search does not end";
        return {hits, -1};
    }

    TProjectFixture F;
    TFoglio& Second;
    TDispositivo* Source = nullptr;
    TDispositivo* TapA = nullptr;
    TDispositivo* TapB = nullptr;
    TDispositivo* Splitter = nullptr;
    TDispositivo* OtherTap = nullptr;
    TDispositivo* OtherEnd = nullptr;
    TCavo* Low = nullptr;
    TCavo* High = nullptr;
    TCavo* Thick = nullptr;
    TCavo* OtherCable = nullptr;
};

TEST_F(SearchTest, StepsFindTheMatchesInSheetAndPlaceOrderDevicesBeforeCables) {
    const int numberOfA = TapA->DeviceNumber;
    struct TCase {
        const char* Name;
        QString Code, Article, Library;
        int Number;
        int Scope;
        std::vector<const void*> Hits;
        int End;
    };
    const std::vector<TCase> cases = {
        // Same left edge: the upper one first; then the other sheet.
        {"code", "TAP", "", "", -1, 0, {TapB, TapA, OtherTap}, 2},
        {"article", "", "ART SPL", "", -1, 0, {Splitter}, 2},
        // Devices by left edge, then cables by the y, then the x of their middle point.
        {"library",
         "",
         "",
         "Kit",
         -1,
         0,
         {TapB, TapA, Splitter, Source, OtherTap, OtherEnd, High, Thick, Low, OtherCable},
         2},
        {"cable code", "RG6", "", "", -1, 0, {High, Low, OtherCable}, 2},
        {"all three", "RG11", "CAVO RG11", "Kit", -1, 0, {Thick}, 2},
        {"current sheet only", "TAP", "", "", -1, 1, {TapB, TapA}, 2},
        // A number never finds a cable, even with texts that cables meet.
        {"number", "", "", "", numberOfA, 0, {TapA}, 2},
        {"number and library", "", "", "Kit", numberOfA, 0, {TapA}, 2},
        // Exact texts, letter case included.
        {"letter case", "tap", "", "", -1, 0, {}, 0},
        {"library letter case", "", "", "kit", -1, 0, {}, 0},
        {"number of nobody", "", "", "", 999, 0, {}, 0},
        {"no criterion", "", "", "", -1, 0, {}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Criteria(c.Code, c.Article, c.Library, c.Number, c.Scope);
        const auto [hits, end] = Walk();
        EXPECT_EQ(hits, c.Hits);
        EXPECT_EQ(end, c.End);
    }
}

TEST_F(SearchTest, AfterTheEndARestartBeginsAgainAtTheFirstMatch) {
    Criteria(QStringLiteral("TAP"), QString(), QString(), -1);
    EXPECT_EQ(Walk().second, TCriteriRicerca::frEndReached);
    // The end stays the end until the position is forgotten.
    EXPECT_EQ(C().FindNext(F.P()).Result, TCriteriRicerca::frEndReached);
    EXPECT_EQ(C().LastDevice(), OtherTap);

    C().Restart();
    EXPECT_TRUE(C().LastHitWasDevice());
    const TCriteriRicerca::TStep step = C().FindNext(F.P());
    EXPECT_EQ(step.Result, TCriteriRicerca::frFound);
    EXPECT_EQ(step.Device, TapB);
    EXPECT_EQ(step.Sheet, F.Sheet);
    EXPECT_EQ(C().Code, QStringLiteral("TAP"));

    // After a cable hit the devices are not searched again.
    Criteria(QString(), QString(), QStringLiteral("Kit"), -1);
    for (int i = 0; i < 7; ++i)
        C().FindNext(F.P());
    EXPECT_EQ(C().LastCable(), High);
    EXPECT_FALSE(C().LastHitWasDevice());
    EXPECT_EQ(C().FindNext(F.P()).Cable, Thick);
}

TEST_F(SearchTest, TheStartSheetComesFirstAndAGoneStartSheetGivesWayToTheCurrentOne) {
    Criteria(QStringLiteral("TAP"), QString(), QString(), -1);
    C().StartSheet = &Second;
    EXPECT_EQ(Walk().first, (std::vector<const void*>{OtherTap, TapB, TapA}));

    // The start sheet is deleted: the search starts at the current sheet.
    TFoglio& third = F.P().AddSheet(*F.Group);
    TDispositivo& thirdTap = F.Place(third, QStringLiteral("TAP"), 10, 10);
    Criteria(QStringLiteral("TAP"), QString(), QString(), -1, TCriteriRicerca::scCurrentSheet);
    C().StartSheet = &third;
    EXPECT_EQ(C().FindNext(F.P()).Device, &thirdTap);
    ASSERT_TRUE(F.P().DeleteSheet(third, *F.Group));
    F.P().SetCurrentSheet(&Second, false);
    C().Restart();
    EXPECT_EQ(Walk().first, (std::vector<const void*>{OtherTap}));
}

TEST_F(SearchTest, DevicesAndCablesWithoutTheirCatalogueItemNeverMatch) {
    TapB->Code = QStringLiteral("GONE");
    High->LibraryId = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    Criteria(QString(), QString(), QStringLiteral("Kit"), -1, TCriteriRicerca::scCurrentSheet);
    EXPECT_EQ(Walk().first, (std::vector<const void*>{TapA, Splitter, Source, Thick, Low}));
}

TEST_F(SearchTest, NothingToSearchIsResultThree) {
    TProjectFixture empty;
    TCriteriRicerca& criteria = empty.P().SearchCriteria();
    criteria.Code = QStringLiteral("TAP");
    EXPECT_EQ(criteria.FindNext(empty.P()).Result, TCriteriRicerca::frNoCriteria);
    empty.P().FindNextAndShow();
    EXPECT_TRUE(empty.Env.UI.UI.Requests().isEmpty());
}

TEST_F(SearchTest, TheDialogOffersTheProjectsArticlesAndTakesItsCriteriaOnlyWhenConfirmed) {
    TScriptedUIServices& ui = F.Env.UI.UI;
    // An article of another letter case is offered as well.
    TDispositivoLibreria& splitterItem = F.Catalogue.DeviceItem(QStringLiteral("SPL"));
    splitterItem.Article = QStringLiteral("art tap");
    Criteria(QStringLiteral("RG6"), QString(), QString(), 7, TCriteriRicerca::scCurrentSheet);
    C().StartSheet = nullptr;

    ui.AnswerForm<TFindForm>(ModalResultCancel, [](TFindForm& f) { f.Code = QStringLiteral("TAP"); });
    EXPECT_FALSE(C().EditCriteria(F.P()));
    ASSERT_EQ(ui.Requests().size(), 1);
    const TUIRequest& request = ui.Requests().front();
    EXPECT_EQ(request.Text, QStringLiteral("Tfm_find"));
    const TFindForm& shown = request.FormAs<TFindForm>();
    EXPECT_EQ(shown.Codes, (QStringList{"END", "RG11", "RG6", "SPL", "SRC", "TAP"}));
    EXPECT_EQ(shown.Articles,
              (QStringList{"ART END", "ART SRC", "ART TAP", "art tap", "CAVO RG11", "CAVO RG6"}));
    EXPECT_EQ(shown.Libraries, QStringList{"Kit"});
    EXPECT_EQ(shown.Code, QStringLiteral("RG6"));
    EXPECT_EQ(shown.DeviceNumber, 7);
    EXPECT_EQ(shown.Scope, 1);
    // Cancelled: nothing changed.
    EXPECT_EQ(C().Code, QStringLiteral("RG6"));
    EXPECT_EQ(C().DeviceNumber, 7);
    EXPECT_EQ(C().StartSheet, nullptr);

    struct TCase {
        int DeviceNumber;
        int Scope;
        int Number;
        int TakenScope;
    };
    const std::vector<TCase> cases = {{12, 0, 12, 0}, {-1, 5, -1, 0}, {-1, 1, -1, 1}, {3, -1, 3, 0}};
    for (const TCase& c : cases) {
        C().FindNext(F.P()); // a position that confirming forgets
        ui.AnswerForm<TFindForm>(ModalResultOk, [&c](TFindForm& f) {
            f.Code = QStringLiteral("TAP");
            f.Article = QString();
            f.Library = QStringLiteral("Kit");
            f.DeviceNumber = c.DeviceNumber;
            f.Scope = c.Scope;
        });
        ASSERT_TRUE(C().EditCriteria(F.P()));
        EXPECT_EQ(C().Code, QStringLiteral("TAP"));
        EXPECT_EQ(C().Library, QStringLiteral("Kit"));
        EXPECT_EQ(C().DeviceNumber, c.Number);
        EXPECT_EQ(C().Scope, c.TakenScope);
        EXPECT_EQ(C().StartSheet, F.Sheet);
        EXPECT_EQ(C().LastDevice(), nullptr);
        EXPECT_EQ(C().LastCable(), nullptr);
    }
}

// ---- the display of the hits ------------------------------------------------------------------

TEST_F(SearchTest, FindShowsEachHitOnItsSheetAndAsksToStartAgainAtTheEnd) {
    TScriptedUIServices& ui = F.Env.UI.UI;
    TKitEvents events;
    F.P().AddEventListener(events);
    TViewDrawing& first = ViewOf(*F.Sheet);
    TViewDrawing& second = ViewOf(Second);

    ui.AnswerForm<TFindForm>(ModalResultOk, [](TFindForm& f) {
        f.Code = QStringLiteral("TAP");
        f.DeviceNumber = -1;
        f.Scope = 0;
    });
    F.P().Find();
    EXPECT_EQ(first.SelectedByProject, std::vector<TFigure*>{&TapB->SymbolFigure->Figure()});
    EXPECT_EQ(first.Scrolled, std::vector<TFigure*>{&TapB->SymbolFigure->Figure()});
    EXPECT_EQ(first.Refreshes, 1);
    EXPECT_TRUE(events.Log.isEmpty());

    F.P().FindNextAndShow();
    EXPECT_EQ(first.SelectedByProject.back(), &TapA->SymbolFigure->Figure());
    // The hit on the other sheet: that sheet becomes current and is shown.
    F.P().FindNextAndShow();
    EXPECT_EQ(F.P().CurrentSheet(), &Second);
    EXPECT_EQ(events.Log, QStringList{QStringLiteral("show Foglio2")});
    EXPECT_EQ(second.SelectedByProject, std::vector<TFigure*>{&OtherTap->SymbolFigure->Figure()});
    EXPECT_TRUE(second.Shown);
    EXPECT_FALSE(first.Shown);

    // The end: No leaves everything as it is; Yes starts again at the first hit.
    ui.AnswerMessage(TMsgResult::No);
    F.P().FindNextAndShow();
    ASSERT_EQ(ui.Requests().size(), 2);
    EXPECT_EQ(ui.Requests().back().Text, MessageText(279));
    EXPECT_EQ(ui.Requests().back().Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(ui.Requests().back().MsgKind, TMsgKind::Information);
    EXPECT_EQ(F.P().CurrentSheet(), &Second);

    ui.AnswerMessage(TMsgResult::Yes);
    F.P().FindNextAndShow();
    EXPECT_EQ(F.P().CurrentSheet(), F.Sheet);
    EXPECT_EQ(first.SelectedByProject.back(), &TapB->SymbolFigure->Figure());
    EXPECT_EQ(ui.PendingAnswers(), 0);
}

TEST_F(SearchTest, ACableHitSelectsItsSegmentsAndNodesButNotItsEndPorts) {
    Criteria(QStringLiteral("RG6"), QString(), QString(), -1);
    F.P().FindNextAndShow(); // High: one segment
    F.P().FindNextAndShow(); // Low: segment, node, segment
    TViewDrawing& drawing = ViewOf(*F.Sheet);
    ASSERT_EQ(Low->Path.size(), 5u);
    const std::vector<TFigure*> expected{High->Path[1], Low->Path[1], Low->Path[2], Low->Path[3]};
    EXPECT_EQ(drawing.SelectedByProject, expected);
    EXPECT_EQ(drawing.Scrolled, (std::vector<TFigure*>{High->Path[1], Low->Path[1]}));
}

TEST_F(SearchTest, CriteriaThatMatchNothingSayNothingWasFound) {
    TScriptedUIServices& ui = F.Env.UI.UI;
    ui.AnswerForm<TFindForm>(ModalResultOk, [](TFindForm& f) { f.Code = QStringLiteral("NONE"); });
    F.P().Find();
    ASSERT_EQ(ui.Requests().size(), 2);
    EXPECT_EQ(ui.Requests().back().Text, MessageText(278));
    EXPECT_EQ(ui.Requests().back().Buttons, TMsgButtons::Ok);
    EXPECT_TRUE(ViewOf(*F.Sheet).SelectedByProject.empty());

    // A cancelled dialog searches nothing.
    ui.AnswerForm<TFindForm>(ModalResultCancel);
    F.P().Find();
    EXPECT_EQ(ui.Requests().size(), 3);
}

} // namespace
