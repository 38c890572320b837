// The bill-of-materials frame over a kit project: adding and deleting entries of a node, the
// quantities refused, a labour item's row, the totals over the sheets, a frozen sheet's own
// prices; the frame on widgets.

#include "FmFrameListaMateriali.h"
#include "ProjectKit.h"

#include "CatalogoDispositivi.h"
#include "Foglio.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace projectkit;

namespace {

class FrameModel : public ::testing::Test {
protected:
    TDispositivoLibreria& Tap() { return *Fixture.P().FindDeviceItem(QStringLiteral("TAP"), sheetkit::LibraryGuid); }
    TProjectFixture Fixture;
};

TEST_F(FrameModel, OneArticleAddedTwiceIsOneSummedEntryAndBadQuantitiesAddNothing) {
    TFrameListaMaterialiModel model(Fixture.P());
    model.ShowNode(Fixture.Group, nullptr);
    model.SetNodeMaterials(Fixture.Group->Materials());
    model.ShowTotal(Fixture.Group->CollectUnfrozenSheets(), Fixture.Group->CollectMaterialLists());
    EXPECT_EQ(model.NodeName(), Fixture.Group->Name);
    EXPECT_TRUE(model.CanEdit());
    // Nothing waiting: nothing added.
    EXPECT_FALSE(model.Add());
    EXPECT_TRUE(model.NodeRows().empty());
    model.SelectLibraryDevice(Tap());
    EXPECT_EQ(model.QuantityText(), QStringLiteral("1"));
    EXPECT_EQ(model.Code(), QStringLiteral("TAP"));
    for (const char* bad : {"0", "-1", "x", "", "1e308", "-1e308", "1e-320", "0,001", "100000,01"}) {
        model.QuantityEdited(QLatin1String(bad));
        EXPECT_EQ(model.Add(), RefuseFocus(QStringLiteral("edQuantita"))) << bad;
    }
    EXPECT_TRUE(model.NodeRows().empty());
    Fixture.P().SetModified(false);
    model.QuantityEdited(QStringLiteral("2"));
    ASSERT_FALSE(model.Add());
    model.QuantityEdited(QStringLiteral("1,5"));
    ASSERT_FALSE(model.Add());
    EXPECT_TRUE(Fixture.P().IsModified());
    ASSERT_EQ(model.NodeRows().size(), 1u);
    const QStringList cells = model.NodeRows()[0].Cells;
    EXPECT_EQ(cells.mid(0, 3), (QStringList{QStringLiteral("TAP"), QStringLiteral("ART TAP"), QStringLiteral("Short TAP")}));
    EXPECT_EQ(cells[3], QStringLiteral("3,5"));
    // The entry may not grow beyond what a bill holds.
    model.QuantityEdited(QStringLiteral("99997"));
    EXPECT_EQ(model.Add(), RefuseFocus(QStringLiteral("edQuantita")));
    model.QuantityEdited(QStringLiteral("99996,5"));
    ASSERT_FALSE(model.Add());
    EXPECT_EQ(model.NodeRows()[0].Cells[3], QStringLiteral("100000"));
    ASSERT_EQ(model.TotalRows().size(), 1u);
    EXPECT_FALSE(model.TotalText().isEmpty());
    // Deleting with no row changes nothing; the only row goes.
    EXPECT_FALSE(model.Delete(-1));
    EXPECT_FALSE(model.Delete(1));
    EXPECT_TRUE(model.Delete(0));
    EXPECT_TRUE(model.NodeRows().empty());
    EXPECT_TRUE(Fixture.Group->Materials().LibraryArticles().empty());
}

TEST_F(FrameModel, TheTotalCountsTheSheetsDevicesAndALabourRowHasNoCodeNorArticle) {
    Fixture.Place(*Fixture.Sheet, QStringLiteral("TAP"));
    Fixture.Place(*Fixture.Sheet, QStringLiteral("TAP"), 300, 100);
    auto labour = std::make_unique<TManodopera>();
    labour->ShortDescription = QStringLiteral("Posa");
    labour->HourlyRate = QStringLiteral("30");
    TManodopera& work = Fixture.P().CustomProducts().Labour.Add(std::move(labour));
    TFrameListaMaterialiModel model(Fixture.P());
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
    EXPECT_EQ(model.TotalRows().size(), 2u);
    // A labour item that is gone by the time Aggiungi is pressed adds nothing.
    Fixture.P().CustomProducts().Labour.Clear();
    EXPECT_FALSE(model.Add());
    EXPECT_EQ(Fixture.P().Materials().CustomProducts().size(), 1u);
}

TEST_F(FrameModel, AFrozenSheetKeepsItsOwnPricesAndTakesNoEdits) {
    Fixture.Place(*Fixture.Sheet, QStringLiteral("TAP"));
    TFoglio* frozen = Fixture.P().CreateFrozenCopy(*Fixture.Sheet);
    ASSERT_NE(frozen, nullptr);
    Tap().ListPrice = 20;
    TFrameListaMaterialiModel model(Fixture.P());
    const auto priceShown = [&](TFoglio& sheet) {
        model.ShowNode(nullptr, &sheet);
        model.SetNodeMaterials(sheet.Materials());
        model.ShowTotal({&sheet}, {});
        return model.TotalRows().empty() ? QString() : model.TotalRows()[0].Cells[4];
    };
    const QString live = priceShown(*Fixture.Sheet);
    EXPECT_TRUE(model.CanEdit());
    const QString kept = priceShown(*frozen);
    EXPECT_FALSE(model.CanEdit());
    EXPECT_NE(live, kept);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("12")));
    model.SelectLibraryDevice(Tap());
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
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(grid->horizontalHeaderItem(4)->text().endsWith(QLatin1Char(')')));
    frame.SelectLibraryDevice(Tap());
    EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("edCodice"))->text(), QStringLiteral("TAP"));
    widget->AddButtonClick();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("TAP"));
    EXPECT_FALSE(widget->findChild<QLineEdit*>(QStringLiteral("edTotale"))->text().isEmpty());
    frame.Release();
    EXPECT_EQ(grid->item(0, 0)->text(), QString());
}

} // namespace
