// The sheet drawing of a real project in the drawing window on the offscreen platform: two
// devices placed and a cable drawn between their ports with mouse events on the widget, then
// undone and redone twice to the same project; the context menu on every right click.

#include "EditingKit.h"

#include "DrawingView.h"
#include "WidgetEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SheetView : public ::testing::Test, public editkit::TCableFixture {
protected:
    void SetUp() override {
        View = std::make_unique<QWidget>();
        DrawingView = new TDrawingView(View.get());
        DrawingView->resize(830, 652);
        Cad().SetShown(true);
        DrawingView->Attach(&Cad());
        View->resize(830, 652);
        View->show();
    }
    void TearDown() override {
        DrawingView->Attach(nullptr);
        View.reset();
    }
    QPoint At(int32_t x, int32_t y) {
        Cad().DrawingToScreen(x, y);
        return Cad().SurfaceToPanel(QPoint(x, y));
    }
    void Click(int32_t x, int32_t y) {
        QTest::mouseMove(DrawingView, At(x, y));
        QTest::mouseClick(DrawingView, Qt::LeftButton, Qt::NoModifier, At(x, y));
    }

    std::unique_ptr<QWidget> View;
    TDrawingView* DrawingView = nullptr;
};

TEST_F(SheetView, TwoDevicesAndACableDrawnWithTheMouseAreUndoneAndRedoneWhole) {
    const std::string empty = Dump();
    P().SetInsertDeviceItem(&Catalogue.DeviceItem(QStringLiteral("SRC")), &Catalogue.Library());
    Sheet->SetWorkMode(swmDevice);
    Click(100, 100);
    P().SetInsertDeviceItem(&Catalogue.DeviceItem(QStringLiteral("END")), &Catalogue.Library());
    Sheet->SetWorkMode(swmDevice);
    Click(500, 110);
    ASSERT_EQ(Sheet->Devices().Count(), 2);
    const TDispositivo& src = Sheet->Devices().Item(0);
    const TDispositivo& end = Sheet->Devices().Item(1);
    const TPoint from = Circle(src, 0)->GetPoint(1);
    const TPoint to = Circle(end, 0)->GetPoint(1);
    const std::string devices = Dump();

    Sheet->SetWorkMode(swmCable);
    CancelCableDialog();
    Click(from.X, from.Y);
    QTest::mouseMove(DrawingView, At((from.X + to.X) / 2, from.Y));
    Click(to.X, to.Y);
    ASSERT_EQ(Sheet->Cables().Count(), 1);
    const TCavo& cable = Sheet->Cables().Item(0);
    EXPECT_EQ(cable.Path.front(), Circle(src, 0));
    EXPECT_EQ(cable.Path.back(), Circle(end, 0));
    Sheet->SetWorkMode(swmSelection);
    const std::string all = Dump();

    P().Undo();
    EXPECT_EQ(Dump(), devices);
    P().Undo();
    P().Undo();
    EXPECT_EQ(Dump(), empty);
    P().Redo();
    P().Redo();
    EXPECT_EQ(Dump(), devices);
    P().Redo();
    EXPECT_EQ(Dump(), all);
}

TEST_F(SheetView, EveryRightClickOpensTheContextMenu) {
    TDispositivo& tap = Place(QStringLiteral("TAP"), 500, 95);
    const QPoint centre = At(540, 125);
    int menus = 0;
    // Every menu that shows is closed at once, as a user would close it with Esc.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, DrawingView, [this, &menus] {
        for (QMenu* menu : DrawingView->findChildren<QMenu*>())
            if (menu->isVisible()) {
                ++menus;
                menu->close();
            }
    });
    closer.start(10);
    for (int i = 0; i < 3; ++i) {
        QTest::mouseMove(DrawingView, centre);
        // The release goes to the menu: the view never sees it.
        QTest::mousePress(DrawingView, Qt::RightButton, Qt::NoModifier, centre);
    }
    closer.stop();
    EXPECT_EQ(menus, 3);
    EXPECT_TRUE(tap.SymbolFigure->Figure().Selected);
}

// A double click on a device opens its form, which takes the double click's release: the view
// never sees it. The first click after that, on a port of the calculation view, is a click all
// the same and shows the port's results.
TEST_F(SheetView, TheFirstClickAfterADoubleClickWhoseReleaseAFormTookIsAClick) {
    TDispositivo& tap = Place(QStringLiteral("TAP"), 500, 95);
    const QPointF device = At(540, 110);
    QTest::mouseMove(DrawingView, device.toPoint());
    const auto send = [this, device](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent event(type, device, DrawingView->mapToGlobal(device), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(DrawingView, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton); // its release went to the form
    Sheet->SetWorkMode(swmCalculation);
    TPuntoContatto& port = tap.Points->Item(2);
    port.Calculated = true;
    const TPoint centre = port.Figure->Figure().GetPoint(1);
    QTest::mouseMove(DrawingView, At(centre.X, centre.Y));
    QTest::mouseClick(DrawingView, Qt::LeftButton, Qt::NoModifier, At(centre.X, centre.Y));
    EXPECT_EQ(P().ShownPoint(), &port);
}

} // namespace
