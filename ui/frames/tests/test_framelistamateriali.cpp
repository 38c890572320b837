// The bill-of-materials frame over a kit project: adding and deleting entries of a node, the
// quantities refused, a labour item's row, the totals over the sheets, a frozen sheet's own
// prices; the frame on widgets.

#include "FmFrameListaMateriali.h"
#include "ProjectKit.h"

#include "CatalogoDispositivi.h"
#include "Foglio.h"
#include "Localizzazione.h"
#include "Prezzi.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace projectkit;

namespace {

// Checks the bill-of-materials model directly, then through its widget, each test over a fixture
// project of its own. The calls follow one path: ShowNode picks the node, SetNodeMaterials gives
// its entries and ShowTotal the sheets and lists to sum. A selection or a typed code then sets
// what waits, QuantityEdited its quantity, and Add or Delete changes the node's list. Results are
// read back as rows of text cells and, where it matters, from the project's own lists.
class FrameModel : public ::testing::Test {
protected:
    // The reference is to the item the project itself looks up, so a test can change its list
    // price through it. The kit's libraries must hold TAP, as the result is dereferenced at once.
    TDispositivoLibreria& Tap() { return *Fixture.P().FindDeviceItem(QStringLiteral("TAP"), sheetkit::LibraryGuid); }
    TProjectFixture Fixture;
};

TEST_F(FrameModel, OneArticleAddedTwiceIsOneSummedEntryAndBadQuantitiesAddNothing) {
    TFrameListaMaterialiModel model(Fixture.P());
    model.ShowNode(Fixture.Group, nullptr);
    model.SetNodeMaterials(Fixture.Group->Materials());
    // ShowTotal is called once, before anything is added; the total row expected further down has
    // to come from the model bringing its total up to date after Add.
    model.ShowTotal(Fixture.Group->CollectUnfrozenSheets(), Fixture.Group->CollectMaterialLists());
    EXPECT_EQ(model.NodeName(), Fixture.Group->Name);
    EXPECT_TRUE(model.CanEdit());
    // Nothing waiting: nothing added.
    EXPECT_FALSE(model.Add());
    EXPECT_TRUE(model.NodeRows().empty());
    model.SelectLibraryDevice(Tap());
    EXPECT_EQ(model.QuantityText(), QStringLiteral("1"));
    EXPECT_EQ(model.Code(), QStringLiteral("TAP"));
    // The decimal sign is a comma. Besides zero, negatives and text, the list tries finite but
    // extreme numbers, a positive 0,001 that is too small, and 100000,01, just above the 100000
    // accepted below.
    for (const char* bad : {"0", "-1", "x", "", "1e308", "-1e308", "1e-320", "0,001", "100000,01"}) {
        model.QuantityEdited(QLatin1String(bad));
        EXPECT_EQ(model.Add(), RefuseFocus(QStringLiteral("edQuantita"))) << bad;
    }
    EXPECT_TRUE(model.NodeRows().empty());
    // Cleared here so that the check after the two additions shows that Add marks the project as
    // modified.
    Fixture.P().SetModified(false);
    model.QuantityEdited(QStringLiteral("2"));
    // A false result means only that no field was refused, not that something was added; the rows
    // have to be checked for that.
    ASSERT_FALSE(model.Add());
    model.QuantityEdited(QStringLiteral("1,5"));
    ASSERT_FALSE(model.Add());
    EXPECT_TRUE(Fixture.P().IsModified());
    ASSERT_EQ(model.NodeRows().size(), 1u);
    const QStringList cells = model.NodeRows()[0].Cells;
    EXPECT_EQ(cells.mid(0, 3), (QStringList{QStringLiteral("TAP"), QStringLiteral("ART TAP"), QStringLiteral("Short TAP")}));
    // 2 + 1,5 in the same row: the second Add raised the quantity instead of making a new entry.
    EXPECT_EQ(cells[3], QStringLiteral("3,5"));
    // The entry may not grow beyond what a bill holds.
    model.QuantityEdited(QStringLiteral("99997"));
    // 99997 passes alone, but 3,5 + 99997 = 100000,5, so the limit is applied to the sum.
    EXPECT_EQ(model.Add(), RefuseFocus(QStringLiteral("edQuantita")));
    // 3,5 + 99996,5 is exactly 100000: the limit itself is still allowed.
    model.QuantityEdited(QStringLiteral("99996,5"));
    ASSERT_FALSE(model.Add());
    EXPECT_EQ(model.NodeRows()[0].Cells[3], QStringLiteral("100000"));
    ASSERT_EQ(model.TotalRows().size(), 1u);
    EXPECT_FALSE(model.TotalText().isEmpty());
    // Deleting with no row changes nothing; the only row goes.
    EXPECT_FALSE(model.Delete(-1));
    // With one row, index 1 is the first one past the end.
    EXPECT_FALSE(model.Delete(1));
    EXPECT_TRUE(model.Delete(0));
    EXPECT_TRUE(model.NodeRows().empty());
    // The project's list is checked as well as the rows, since clearing the display alone would
    // also empty NodeRows.
    EXPECT_TRUE(Fixture.Group->Materials().LibraryArticles().empty());
}

TEST_F(FrameModel, TheTotalCountsTheSheetsDevicesAndALabourRowHasNoCodeNorArticle) {
    Fixture.Place(*Fixture.Sheet, QStringLiteral("TAP"));
    Fixture.Place(*Fixture.Sheet, QStringLiteral("TAP"), 300, 100);
    auto labour = std::make_unique<TManodopera>();
    labour->ShortDescription = QStringLiteral("Posa");
    labour->HourlyRate = QStringLiteral("30");
    // The list takes ownership; work refers to the item inside it and must not be used once the
    // list is cleared below.
    TManodopera& work = Fixture.P().CustomProducts().Labour.Add(std::move(labour));
    TFrameListaMaterialiModel model(Fixture.P());
    // With neither group nor sheet the node is the project itself, hence its own materials and all
    // its lists in the next calls.
    model.ShowNode(nullptr, nullptr);
    model.SetNodeMaterials(Fixture.P().Materials());
    model.ShowTotal(Fixture.P().GetUnfrozenSheets(), Fixture.P().GetAllBOMs());
    ASSERT_EQ(model.TotalRows().size(), 1u);
    EXPECT_EQ(model.TotalRows()[0].Cells[3], QStringLiteral("2"));
    model.SelectLabour(work);
    EXPECT_TRUE(model.PendingIsLabour());
    EXPECT_TRUE(model.Code().isEmpty());
    model.QuantityEdited(QStringLiteral("4"));
    ASSERT_FALSE(model.Add());
    ASSERT_EQ(model.NodeRows().size(), 1u);
    EXPECT_EQ(model.NodeRows()[0].Cells.mid(0, 3), (QStringList{QString(), QString(), QStringLiteral("Posa")}));
    // One row for the two TAP devices and one for the labour just added.
    EXPECT_EQ(model.TotalRows().size(), 2u);
    // A labour item that is gone by the time Aggiungi is pressed adds nothing.
    Fixture.P().CustomProducts().Labour.Clear();
    EXPECT_FALSE(model.Add());
    // Still one: the second Add brought nothing, and the entry made earlier outlives the item it
    // was made from.
    EXPECT_EQ(Fixture.P().Materials().CustomProducts().size(), 1u);
}

TEST_F(FrameModel, AFrozenSheetKeepsItsOwnPricesAndTakesNoEdits) {
    Fixture.Place(*Fixture.Sheet, QStringLiteral("TAP"));
    // The copy has to be taken before the price is changed: it keeps the old price while the live
    // sheet follows the library to 20.
    TFoglio* frozen = Fixture.P().CreateFrozenCopy(*Fixture.Sheet);
    ASSERT_NE(frozen, nullptr);
    Tap().ListPrice = 20;
    TFrameListaMaterialiModel model(Fixture.P());
    // Shows one sheet alone, with no further material lists, and returns the price cell of its
    // first total row, or an empty text when there is none. The model stays on that sheet
    // afterwards.
    const auto priceShown = [&](TFoglio& sheet) {
        model.ShowNode(nullptr, &sheet);
        model.SetNodeMaterials(sheet.Materials());
        model.ShowTotal({&sheet}, {});
        return model.TotalRows().empty() ? QString() : model.TotalRows()[0].Cells[4];
    };
    const QString live = priceShown(*Fixture.Sheet);
    EXPECT_TRUE(model.CanEdit());
    // Called last on purpose: the model now stands on the frozen sheet, which the CanEdit check
    // and the Add below rely on.
    const QString kept = priceShown(*frozen);
    EXPECT_FALSE(model.CanEdit());
    EXPECT_NE(live, kept);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("12")));
    model.SelectLibraryDevice(Tap());
    // Add reports no refusal here either, so only the sheet's untouched list shows that the edit
    // was not taken.
    ASSERT_FALSE(model.Add());
    EXPECT_TRUE(frozen->Materials().LibraryArticles().empty());
}

TEST_F(FrameModel, TheFrameShowsTheNodeAndAddsWithItsButtons) {
    QWidget panel;
    TMaterialsPanelFrame frame(&panel, Fixture.P());
    Tfm_framelistamateriali* widget = frame.Frame();
    ASSERT_NE(widget, nullptr);
    frame.ShowNode(nullptr, Fixture.Sheet);
    frame.SetNodeMaterials(Fixture.Sheet->Materials());
    frame.ShowTotal({Fixture.Sheet}, {});
    EXPECT_EQ(widget->findChild<QLabel*>(QStringLiteral("lbNomeNodo2"))->text(), Fixture.Sheet->Name);
    auto* grid = widget->findChild<QTableWidget*>(QStringLiteral("ListaGrid"));
    ASSERT_NE(grid, nullptr);
    // One row is expected both before and after the addition, so the count alone proves little;
    // the text of the first cell tells the two apart.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(grid->horizontalHeaderItem(4)->text().endsWith(QLatin1Char(')')));
    frame.SelectLibraryDevice(Tap());
    EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("edCodice"))->text(), QStringLiteral("TAP"));
    // No quantity is typed: selecting a device has already set it to 1.
    widget->AddButtonClick();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("TAP"));
    EXPECT_FALSE(widget->findChild<QLineEdit*>(QStringLiteral("edTotale"))->text().isEmpty());
    frame.Release();
    // Release empties the cells but leaves the item in place, as it is still read here.
    EXPECT_EQ(grid->item(0, 0)->text(), QString());
}

// A code typed into the code field finds its article whatever its letter case: a device, a
// cable or an additional product waits to be added; an unknown code changes nothing and is
// said not to be in the libraries.
TEST_F(FrameModel, ACodeTypedFindsItsArticleOrIsSaidNotToBeFound) {
    auto product = std::make_unique<TProdottoAggiuntivo>();
    product->Code = QStringLiteral("STAFFA");
    product->Article = QStringLiteral("Staffa");
    Fixture.P().CustomProducts().AdditionalProducts.Add(std::move(product));
    TFrameListaMaterialiModel model(Fixture.P());
    model.ShowNode(nullptr, Fixture.Sheet);
    model.SetNodeMaterials(Fixture.Sheet->Materials());
    // The cases run in order on one model, so each starts with what the previous one left waiting.
    // NOPE and the empty text therefore still show STAFFA. The empty text counts as found, so it
    // gives no message, and " rg6 " shows that outer spaces are dropped.
    const struct {
        const char* Typed;
        bool Found;
        const char* Code; // waiting afterwards
        int Kind;
    } cases[] = {
        {"TAP", true, "TAP", bkDeviceArticle},           {" rg6 ", true, "RG6", bkCableArticle},
        {"staffa", true, "STAFFA", bkAdditionalProduct}, {"NOPE", false, "STAFFA", bkAdditionalProduct},
        {"", true, "STAFFA", bkAdditionalProduct},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(model.CodeEntered(QString::fromLatin1(c.Typed)), c.Found);
        EXPECT_EQ(model.Code(), QLatin1String(c.Code));
        EXPECT_EQ(model.PendingKind(), c.Kind);
    }
    // The code is trimmed before it goes into the message.
    EXPECT_EQ(TFrameListaMaterialiModel::NotFoundText(QStringLiteral(" NOPE ")),
              FillPlaceholders(MessageText(293), {{QStringLiteral("<CODICE>"), QStringLiteral("NOPE")}}));
    // What waits is added as the library tree's choice would add it.
    ASSERT_TRUE(model.CodeEntered(QStringLiteral("tap")));
    ASSERT_FALSE(model.Add());
    ASSERT_EQ(model.NodeRows().size(), 1u);
    EXPECT_EQ(model.NodeRows()[0].Cells.value(0), QStringLiteral("TAP"));
}

// On screen: Enter in the code field shows the article found, or the message; the grids give
// their titles and texts the room they need and the description the rest.
TEST_F(FrameModel, TheCodeFieldAndTheGridColumnsOnScreen) {
    QWidget panel;
    panel.resize(900, 500);
    TMaterialsPanelFrame frame(&panel, Fixture.P());
    Tfm_framelistamateriali* widget = frame.Frame();
    widget->resize(900, 500);
    widget->show();
    frame.ShowNode(nullptr, Fixture.Sheet);
    frame.SetNodeMaterials(Fixture.Sheet->Materials());
    auto* code = widget->findChild<QLineEdit*>(QStringLiteral("edCodice"));
    ASSERT_NE(code, nullptr);
    // Needs its own check, because setText would fill a read-only field just the same.
    EXPECT_FALSE(code->isReadOnly());
    code->setFocus();
    code->setText(QStringLiteral("tap"));
    // The key is handled before keyClick returns, so the results can be read at once.
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("edArticolo"))->text(), Tap().Article);
    EXPECT_EQ(code->text(), QStringLiteral("TAP"));
    // Still empty here, so the comparison after NOPE proves that exactly one message was shown.
    EXPECT_TRUE(Fixture.Env.UI.Messages().isEmpty());
    code->setText(QStringLiteral("NOPE"));
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(Fixture.Env.UI.Messages(),
              QStringList{TFrameListaMaterialiModel::NotFoundText(QStringLiteral("NOPE"))});
    EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("edArticolo"))->text(), Tap().Article);

    // TAP is still waiting after the failed search, so this gives both grids a real row to size
    // their columns by.
    widget->AddButtonClick();
    frame.ShowTotal({Fixture.Sheet}, {});
    for (const char* name : {"ListaGrid", "GridTotale"}) {
        SCOPED_TRACE(name);
        auto* grid = widget->findChild<QTableWidget*>(QLatin1String(name));
        ASSERT_NE(grid, nullptr);
        QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics metrics(header->font());
        // The least widths add up to 463, well under the 900 given to the frame, so there is spare
        // room for the description to take.
        const int least[] = {60, 60, 173, 50, 60, 60};
        for (int c = 0; c < 6; ++c) {
            EXPECT_GE(header->sectionSize(c), least[c]) << c;
            EXPECT_GT(header->sectionSize(c),
                      metrics.horizontalAdvance(grid->horizontalHeaderItem(c)->text()))
                << c;
        }
        // The amount takes no more than it needs; the description has the rest.
        EXPECT_LT(header->sectionSize(5), header->sectionSize(2));
        EXPECT_EQ(header->sectionResizeMode(2), QHeaderView::Stretch);
        // Otherwise the last column would be stretched too and take room from the description.
        EXPECT_FALSE(header->stretchLastSection());
        // A selected row leaves the headings whole: they are not drawn bold.
        EXPECT_FALSE(header->highlightSections());
    }
}

} // namespace
