// The design surface on real widgets (offscreen): every band and component gets a control
// widget, a click on a component selects it and shows the eight handles around it, a right click
// opens its class's menu with the component's switches checked, and choosing an item toggles the
// component's property; leaving the design (or freeing the report) takes every control widget
// away.

#include "DesignSurface.h"

#include "FakePrinterList.h"
#include "WidgetEnvironment.h"

#include "Band.h"
#include "Memo.h"
#include "Report.h"
#include "SubReport.h"
#include "TextComponents.h"
#include "Units.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

template <class T> T* PlaceIn(TrpBand* band, const QString& name, int left, int top, int width, int height) {
    auto* component = new T(band->Owner());
    component->SetName(name);
    component->SetBounds(left, top, width, height);
    component->SetBand(band);
    return component;
}

class DesignSurface : public ::testing::Test {
protected:
    void SetUp() override {
        Report = std::make_unique<TrpReport>(*Printers, &Form);
        Detail = new TrpDetailBand(&Form);
        Detail->SetReport(Report.get());
        Label = PlaceIn<TrpLabel>(Detail, QStringLiteral("Label1"), 0, 0, 25400, 6350);
        Memo = PlaceIn<TrpMemo>(Detail, QStringLiteral("Memo1"), 50800, 2540, 25400, 6350);
        Surface.resize(900, 400);
        Surface.Attach(*Report);
        Surface.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Surface));
    }
    void TearDown() override {
        Surface.Detach();
        Report.reset();
    }
    QWidget* WidgetOf(const TrpCommunicator* object) { return Surface.ControlWidget(object); }

    TrpOwner Form;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    std::unique_ptr<TrpReport> Report;
    TrpDetailBand* Detail = nullptr;
    TrpLabel* Label = nullptr;
    TrpMemo* Memo = nullptr;
    TrpReportDesignSurface Surface;
};

TEST_F(DesignSurface, BandsAndComponentsShowAsControls) {
    QWidget* memo = WidgetOf(Memo);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->objectName(), QStringLiteral("Memo1"));
    EXPECT_TRUE(memo->isVisible());
    // Two inches to the right, a tenth of an inch down, below the band's design top.
    EXPECT_EQ(memo->geometry(), QRect(192, Detail->spTop() + 10, 96, 24));
    QWidget* band = WidgetOf(Detail);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->y(), Detail->spTop() + Detail->spHeight());
    EXPECT_GE(Surface.minimumHeight(), band->geometry().bottom());
    // The control shows the memo's design painting: its frame.
    const QImage shot = memo->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(Qt::black));
}

TEST_F(DesignSurface, AClickSelectsAndShowsTheHandles) {
    QWidget* memo = WidgetOf(Memo);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(Surface.HandleWidget(i)->isVisible());
    QTest::mouseClick(memo, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Surface.Selected(), Memo);
    const QRect bounds = memo->geometry();
    EXPECT_TRUE(Surface.HandleWidget(0)->isVisible());
    EXPECT_EQ(Surface.HandleWidget(0)->geometry(), QRect(bounds.topLeft() - QPoint(2, 2), QSize(5, 5)));
    EXPECT_EQ(Surface.HandleWidget(7)->geometry().topLeft(),
              QPoint(bounds.x() + bounds.width() - 2, bounds.y() + bounds.height() - 2));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Surface.HandleWidget(i)->isVisible()) << i;

    // Another component takes the handles; a click beside every component drops them.
    QTest::mouseClick(WidgetOf(Label), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(Surface.Selected(), Label);
    EXPECT_EQ(Surface.HandleWidget(0)->geometry().topLeft(), QPoint(-2, Detail->spTop() - 2));
    QTest::mouseClick(&Surface, Qt::LeftButton, {}, QPoint(600, 5));
    EXPECT_EQ(Surface.Selected(), nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(Surface.HandleWidget(i)->isVisible());
}

TEST_F(DesignSurface, ARightClickOpensTheMenuWhoseItemToggles) {
    QStringList chosen;
    Surface.OnMenuItem = [&](TrpPopupMenu& menu, TrpPopupItem& item) {
        EXPECT_EQ(menu.Component(), Memo);
        chosen << item.Name;
    };
    QTest::mouseClick(WidgetOf(Memo), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(Surface.Selected(), Memo);
    QMenu* menu = Surface.ActiveMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    auto* visible = menu->findChild<QAction*>(QStringLiteral("Visible"));
    auto* stretch = menu->findChild<QAction*>(QStringLiteral("Stretch"));
    auto* position = menu->findChild<QAction*>(QStringLiteral("Position"));
    ASSERT_TRUE(visible && stretch && position);
    EXPECT_TRUE(visible->isCheckable());
    EXPECT_TRUE(visible->isChecked());
    EXPECT_FALSE(position->isCheckable());
    // By group, then by name: "Position" before "Visible".
    const QList<QAction*> actions = menu->actions();
    EXPECT_LT(actions.indexOf(position), actions.indexOf(visible));
    EXPECT_EQ(actions.first()->objectName(), QStringLiteral("BringToFront"));

    visible->trigger();
    EXPECT_FALSE(Memo->Visible());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Visible")});
    menu->close();

    // The menu shows again checked as the memo now is, and the label's menu is the label's.
    QTest::mouseClick(WidgetOf(Memo), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_NE(Surface.ActiveMenu(), nullptr);
    EXPECT_FALSE(Surface.ActiveMenu()->findChild<QAction*>(QStringLiteral("Visible"))->isChecked());
    Surface.ActiveMenu()->findChild<QAction*>(QStringLiteral("Stretch"))->trigger();
    EXPECT_TRUE(Memo->Stretch());
    QTest::mouseClick(WidgetOf(Label), Qt::RightButton, {}, QPoint(3, 3));
    ASSERT_NE(Surface.ActiveMenu(), nullptr);
    EXPECT_EQ(Surface.ActiveMenu()->findChild<QAction*>(QStringLiteral("Stretch")), nullptr);
    EXPECT_TRUE(Surface.ActiveMenu()->findChild<QAction*>(QStringLiteral("Visible"))->isChecked());
}

TEST_F(DesignSurface, LeavingTheDesignTakesTheControlsAway) {
    QTest::mouseClick(WidgetOf(Memo), Qt::LeftButton, {}, QPoint(5, 5));
    Surface.Detach();
    EXPECT_FALSE(Memo->HasDesignControl());
    EXPECT_FALSE(Detail->HasDesignControl());
    EXPECT_EQ(Report->ReportDesigner(), nullptr);
    EXPECT_EQ(WidgetOf(Memo), nullptr);
    EXPECT_EQ(Surface.ControlWidgetCount(), 0);
    EXPECT_FALSE(Surface.HandleWidget(0)->isVisible());
    // A component that goes while designed takes its widget with it.
    Surface.Attach(*Report);
    ASSERT_NE(WidgetOf(Label), nullptr);
    QTest::mouseClick(WidgetOf(Label), Qt::RightButton, {}, QPoint(3, 3));
    ASSERT_NE(Surface.ActiveMenu(), nullptr);
    QMenu* open = Surface.ActiveMenu();
    delete Label;
    // Its open menu closes with it.
    EXPECT_FALSE(open->isVisible());
    Label = nullptr;
    EXPECT_EQ(Surface.Selected(), nullptr);
    EXPECT_NE(WidgetOf(Memo), nullptr);
    // A band freed with a selected component in it takes the selection along.
    auto* title = new TrpTitleBand(&Form);
    title->SetReport(Report.get());
    Surface.LayOut();
    auto* titled = PlaceIn<TrpLabel>(title, QStringLiteral("Label9"), 0, 0, 25400, 6350);
    ASSERT_NE(WidgetOf(titled), nullptr);
    QTest::mouseClick(WidgetOf(titled), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(Surface.Selected(), titled);
    delete title;
    EXPECT_EQ(Surface.Selected(), nullptr);
    EXPECT_FALSE(Surface.HandleWidget(0)->isVisible());
    // A report freed while designed leaves the surface empty.
    QTest::mouseClick(WidgetOf(Memo), Qt::LeftButton, {}, QPoint(5, 5));
    Report.reset();
    EXPECT_EQ(Surface.Report(), nullptr);
    EXPECT_EQ(Surface.Selected(), nullptr);
    EXPECT_FALSE(Surface.HandleWidget(0)->isVisible());
    EXPECT_EQ(Surface.ControlWidgetCount(), 0);
}

} // namespace

namespace {

// A subreport's report is designed with the report: its bands follow the report's under a
// heading that names the subreport, its components are selected as any other, and leaving the
// design takes its controls away too.
TEST_F(DesignSurface, ASubreportsReportIsDesignedBelowTheReport) {
    Surface.Detach();
    auto* sub = PlaceIn<TrpSubReport>(Detail, QStringLiteral("SubReport1"), 0, 12700, 100000, 6350);
    TrpChildReport* child = sub->Report();
    ASSERT_NE(child, nullptr);
    TrpBand* childDetail = child->GetDetailBand();
    ASSERT_NE(childDetail, nullptr);
    auto* inner = PlaceIn<TrpLabel>(childDetail, QStringLiteral("Label7"), 0, 0, 25400, 6350);
    Surface.Attach(*Report);
    EXPECT_EQ(child->ReportDesigner(), &Surface);
    EXPECT_EQ(Surface.DesignedReports(), (std::vector<TrpCustomReport*>{Report.get(), child}));

    // Below every band of the report: the heading, then the child's bands.
    ASSERT_EQ(Surface.Headings().size(), 1u);
    EXPECT_EQ(Surface.Headings()[0].Text, QStringLiteral("SubReport1"));
    int reportBottom = 0;
    for (int i = 0; i < Report->BandCount(); ++i)
        if (Report->Bands(i)->DesignControl())
            reportBottom = std::max(reportBottom, WidgetOf(Report->Bands(i))->geometry().bottom() + 1);
    EXPECT_EQ(Surface.Headings()[0].Top, reportBottom);
    QWidget* label = WidgetOf(inner);
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->y(), reportBottom + TrpReportDesignSurface::StripHeight);
    EXPECT_GE(Surface.minimumHeight(), WidgetOf(childDetail)->geometry().bottom());
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(Surface.Selected(), inner);
    EXPECT_TRUE(Surface.HandleWidget(0)->isVisible());

    Surface.Detach();
    EXPECT_EQ(child->ReportDesigner(), nullptr);
    EXPECT_FALSE(inner->HasDesignControl());
    EXPECT_FALSE(child->DesignState() & dsDesigning);
    EXPECT_EQ(Surface.ControlWidgetCount(), 0);
    EXPECT_TRUE(Surface.Headings().empty());
}

} // namespace
