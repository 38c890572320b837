// The viewer on real widgets (offscreen): the page area shows the device's image, the scroll
// box follows the viewer's ranges, a wheel notch scrolls 24 pixels, a click reaches the
// clickable command under it.

#include "FakePrinterList.h"
#include "ReportOutputKit.h"
#include "ViewerWidget.h"
#include "WidgetEnvironment.h"

#include "Producer.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

class ViewerWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the resolution, so the pixel sizes expected in the tests do not depend on the
        // screen of the machine.
        rpSetScreenPixelsPerInch(96);
        Widget.resize(800, 600);
        Widget.show();
        Pages.PageSetup = &Report.PrinterSetup();
        Widget.Viewer().SetReport(&Report);
        // Comes last, when the page setup, the report and the widget's size are in place, so the
        // first page is there before a test begins.
        Widget.Viewer().ScreenDevice().RequestPages();
    }
    void TearDown() override { rpSetScreenPixelsPerInch(0); }

    // The order of these members matters: the report refers to the printer list and the pages to
    // the report's publisher. Destruction runs in reverse, so the widget goes before the report it
    // shows.
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpProducer Report{*Printers};
    TPagedReport Pages{Report.Publisher(), 3};
    TrpViewerWidget Widget;
};

TEST_F(ViewerWidgetTest, ThePageAreaShowsTheImageOfTheWholePage) {
    TrpViewer& viewer = Widget.Viewer();
    ASSERT_EQ(viewer.AbsolutePageNo(), 1);
    EXPECT_TRUE(Widget.ScrollBox()->isVisible());
    EXPECT_TRUE(Widget.PaintBox()->isVisible());
    EXPECT_EQ(Widget.ScrollBox()->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(Widget.PaintBox()->size(), QSize(800, 600));
    // Renders the widget itself, so the test sees what is painted and not just the device's image.
    const QImage shown = Widget.PaintBox()->grab().toImage();
    const TrpScreenDevice& device = viewer.ScreenDevice();
    // White page in the middle, grey around it.
    EXPECT_EQ(shown.pixelColor(device.PageLeft() + 10, device.PageTop() + 10), QColor(Qt::white));
    // The point (5, 5) lies outside the page, in the margin around it.
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(0x80, 0x80, 0x80));
}

TEST_F(ViewerWidgetTest, AWheelNotchScrolls24PixelsAtEveryZoom) {
    TrpViewer& viewer = Widget.Viewer();
    for (const int percent : {100, 250}) {
        SCOPED_TRACE(percent);
        viewer.SetZoomPercentage(percent);
        QScrollBar* bar = Widget.ScrollBox()->verticalScrollBar();
        // The second round relies on this too: the first one ended at 24, so changing the zoom
        // must have brought the bar back to the top.
        ASSERT_EQ(bar->value(), 0);
        // Leaves enough room that a step of 24 cannot be cut short by the end of the range.
        ASSERT_GT(bar->maximum(), 100);
        // Qt reports one wheel notch as an angle of 120; the negative sign scrolls towards the end
        // of the page.
        QWheelEvent notch(QPointF(100, 100), Widget.ScrollBox()->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Widget.ScrollBox()->viewport(), &notch);
        EXPECT_EQ(bar->value(), 24);
        // The widget's bar and the viewer's own position have to agree after the step.
        EXPECT_EQ(viewer.ScrollBox().VertPosition, 24);
    }
}

TEST_F(ViewerWidgetTest, ZoomAndPagingReachTheWidgets) {
    TrpViewer& viewer = Widget.Viewer();
    viewer.SetZoomSetting(zsPageWidth);
    // At page width the area grows to 1102 pixels, higher than the 600 of the scroll box, which is
    // why just the vertical bar is on.
    EXPECT_EQ(Widget.PaintBox()->size(), QSize(800, 1102));
    EXPECT_EQ(Widget.ScrollBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Widget.ScrollBox()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    viewer.ScrollBy(scDown);
    EXPECT_EQ(Widget.ScrollBox()->verticalScrollBar()->value(), viewer.ScrollBox().VertPosition);
    EXPECT_GT(viewer.ScrollBox().VertPosition, 0);
    viewer.NextPage();
    EXPECT_EQ(viewer.AbsolutePageNo(), 2);
    viewer.SetZoomSetting(zsWholePage);
    // Back at whole page the area fits the scroll box again and the vertical bar goes.
    EXPECT_EQ(Widget.PaintBox()->size(), QSize(800, 600));
    EXPECT_EQ(Widget.ScrollBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(ViewerWidgetTest, AClickOnThePageAreaReachesTheClickableCommand) {
    TrpViewer& viewer = Widget.Viewer();
    int clicks = 0;
    // Set before paging on, so that the page fetched by NextPage carries the button.
    Pages.ExtraCommand = [&](TrpPage& page) {
        auto button = std::make_unique<TrpDrawText>();
        button->Left = button->Top = 50000;
        button->Width = 40000;
        button->Height = 10000;
        button->Clickable = true;
        button->OnClick = [&](TrpDrawCommand*) { ++clicks; };
        button->SetPage(&page);
        // The page has taken the button over by now; without the release it would be deleted at
        // the end of this callback.
        button.release();
    };
    viewer.NextPage();
    // The rectangle is used directly as a position in the paint box, so the mouse lands in the
    // middle of the button.
    const QRect rect = viewer.CurrentPage()->GetClickable(0)->GetDrawRect();
    QTest::mouseMove(Widget.PaintBox(), rect.center());
    EXPECT_EQ(Widget.PaintBox()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(Widget.PaintBox(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_EQ(clicks, 1);
    // Moves off the button into the margin, where the hand cursor has to go away again.
    QTest::mouseMove(Widget.PaintBox(), QPoint(2, 2));
    EXPECT_NE(Widget.PaintBox()->cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
