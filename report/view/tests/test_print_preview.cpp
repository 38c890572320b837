// The engine's preview window on real widgets (offscreen), opened by the producer through the
// form registry: Ctrl+End shows the last page, Escape closes, and while pages are made the
// close button reads "Cancel" and every way to close only cancels, the window closing once the
// making has unwound.

#include "PreviewController.h"
#include "PreviewKit.h"
#include "PrintPreview.h"
#include "ReportDialogs.h"
#include "ReportErrors.h"
#include "SearchPreview.h"
#include "UIServices.h"
#include "ViewerWidget.h"
#include "WidgetEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

QDialog* OpenPreview() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("PrintPreview") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    return nullptr;
}

class PrintPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        rpSetScreenPixelsPerInch(96);
        RegisterReportForms();
    }
    void TearDown() override {
        UnregisterFormClass(TrpFormKind::Previewer);
        rpSetScreenPixelsPerInch(0);
    }
    // Previews the report; the script runs once the window shows its first page. A window
    // still open 20 s later is closed, and the test fails.
    void Preview(TPreviewReport& report, std::function<void(QDialog&)> script) {
        bool scripted = false;
        // Once the window shows its first page and nothing is being made.
        QTimer ready;
        QObject::connect(&ready, &QTimer::timeout, [&] {
            QDialog* window = OpenPreview();
            auto* viewer = window ? window->findChild<TrpViewerWidget*>(QStringLiteral("Viewer")) : nullptr;
            if (scripted || !viewer || viewer->Viewer().AbsolutePageNo() < 1 || viewer->Viewer().Busy() || report.Printing)
                return;
            ready.stop();
            scripted = true;
            script(*window);
        });
        ready.start(20);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the preview did not close";
            if (QDialog* window = OpenPreview()) window->done(0);
        });
        watchdog.start(20000);
        report.Print();
        EXPECT_TRUE(scripted);
        EXPECT_EQ(OpenPreview(), nullptr);
    }
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
};

TEST_F(PrintPreviewTest, CtrlEndShowsTheLastPageAndEscapeCloses) {
    TPreviewReport report(*Printers, 5);
    Preview(report, [](QDialog& window) {
        QWidget* keySink = window.findChild<QWidget*>(QStringLiteral("KeySink"));
        auto* pageEdit = window.findChild<QLineEdit*>(QStringLiteral("PageEdit"));
        auto* viewer = window.findChild<TrpViewerWidget*>(QStringLiteral("Viewer"));
        ASSERT_TRUE(keySink && pageEdit && viewer);
        EXPECT_EQ(window.windowTitle(), "Print Preview");
        EXPECT_EQ(pageEdit->text(), "1");
        // The outline stands beside the pages; the status bar tells the page.
        auto* outline = window.findChild<QTreeWidget*>(QStringLiteral("OutlineViewer"));
        ASSERT_NE(outline, nullptr);
        EXPECT_TRUE(outline->isVisible());
        auto* panel = window.findChild<QLabel*>(QStringLiteral("StatusPanel1"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), 275);

        QTest::keyClick(keySink, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(viewer->Viewer().AbsolutePageNo(), 5);
        EXPECT_EQ(pageEdit->text(), "5");
        EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("NextButton"))->isEnabled());
        EXPECT_EQ(outline->currentItem()->text(0), "Page 5");

        QTest::keyClick(keySink, Qt::Key_Escape);
    });
}

// Once the outline is whole, paging keeps its tree (a long outline is not made anew for every
// page shown) and moves its current entry with the pages; an entry closed in the tree opens
// again when a page under it is shown.
TEST_F(PrintPreviewTest, PagingKeepsTheOutlineTreeAndMovesItsCurrentEntry) {
    TPreviewReport report(*Printers, 5);
    Preview(report, [](QDialog& window) {
        QWidget* keySink = window.findChild<QWidget*>(QStringLiteral("KeySink"));
        auto* outline = window.findChild<QTreeWidget*>(QStringLiteral("OutlineViewer"));
        ASSERT_TRUE(keySink && outline);
        QTest::keyClick(keySink, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(outline->topLevelItemCount(), 1);
        QTreeWidgetItem* demo = outline->topLevelItem(0);
        ASSERT_EQ(demo->childCount(), 5);
        demo->setData(0, Qt::UserRole + 1, QStringLiteral("kept"));
        QStringList current;
        QTest::keyClick(keySink, Qt::Key_Home, Qt::ControlModifier);
        current << outline->currentItem()->text(0);
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(keySink, Qt::Key_PageDown, Qt::ControlModifier);
            current << outline->currentItem()->text(0);
        }
        outline->topLevelItem(0)->setExpanded(false);
        QTest::keyClick(keySink, Qt::Key_PageDown, Qt::ControlModifier);
        current << outline->currentItem()->text(0);
        EXPECT_EQ(current, QStringList({"Demo", "Page 2", "Page 3", "Page 4"}));
        EXPECT_TRUE(outline->topLevelItem(0)->isExpanded());
        EXPECT_EQ(outline->topLevelItem(0)->data(0, Qt::UserRole + 1).toString(), "kept");
        QTest::keyClick(keySink, Qt::Key_Escape);
    });
}

TEST_F(PrintPreviewTest, WhilePagesAreMadeEveryCloseOnlyCancels) {
    TPreviewReport report(*Printers, 8);
    QDialog* open = nullptr;
    struct TSeen {
        QString Caption;
        bool StillOpen = false;
    } seen;
    report.WhileMaking = [&](int number) {
        if (number != 4 || !open) return;
        QDialog& window = *open;
        auto* close = window.findChild<QPushButton*>(QStringLiteral("CloseButton"));
        seen.Caption = close->text();
        // The close button, Escape and the window's own close: each only cancels.
        QTest::mouseClick(close, Qt::LeftButton);
        QTest::keyClick(window.findChild<QWidget*>(QStringLiteral("KeySink")), Qt::Key_Escape);
        window.close();
        seen.StillOpen = window.isVisible();
    };
    Preview(report, [&](QDialog& window) {
        open = &window;
        QTest::keyClick(window.findChild<QWidget*>(QStringLiteral("KeySink")), Qt::Key_End, Qt::ControlModifier);
        open = nullptr;
        // The making stopped at page 4 and unwound; the window closes from its event loop.
    });
    EXPECT_EQ(seen.Caption, "Cancel");
    EXPECT_TRUE(seen.StillOpen);
    EXPECT_TRUE(report.PrintCancelled());
    EXPECT_EQ(report.PagesMade, 1 + 4);
}

// The search toolbar works on the controller's search preview: closing the window removes the
// toolbar before the preview (its destructor let go of the preview's callbacks after the
// preview had gone).
TEST_F(PrintPreviewTest, TheSearchToolbarGoesBeforeTheSearchPreview) {
    const auto toolbars = [] {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets())
            count += widget->objectName() == QLatin1String("TextSearchToolbar");
        return count;
    };
    auto leftAtItsEnd = std::make_shared<int>(-1);
    struct TProbe : TrpCustomSearchPreview {
        ~TProbe() override { *Left = Count(); }
        std::function<int()> Count;
        std::shared_ptr<int> Left;
    };
    TrpPreviewPlugIn::RegisterSearchPreview([&](TrpCustomPreview&) {
        auto probe = std::make_unique<TProbe>();
        probe->Count = toolbars;
        probe->Left = leftAtItsEnd;
        return probe;
    });
    TPreviewReport report(*Printers, 2);
    int shown = 0;
    Preview(report, [&](QDialog& window) {
        shown = toolbars();
        QTest::keyClick(window.findChild<QWidget*>(QStringLiteral("KeySink")), Qt::Key_Escape);
    });
    RegisterSearchPreview();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(*leftAtItsEnd, 0);
}

// A run refused while the preview opens (its first page fails, as a report whose pages would
// never end does): the text is shown as the application shows errors while the window is open,
// the window stays until it is closed, and the producer passes the error on.
TEST_F(PrintPreviewTest, ARunRefusedAtTheStartIsShownWhileThePreviewIsOpen) {
    struct TServices : TScriptedUIServices {
        TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                              TMsgButtons buttons) override {
            ShownOverPreview = OpenPreview() != nullptr;
            return TScriptedUIServices::MessageBox(kind, caption, text, buttons);
        }
        bool ShownOverPreview = false;
    } services;
    SetUIServices(&services);
    const QString text = QStringLiteral("Cannot generate report.\r\n\r\nThe pages only repeat.");
    TPreviewReport report(*Printers, 3);
    report.WhileMaking = [&](int) { throw EPrintError(text); };
    // Closed once the text was shown (or after 5 s, and the test fails).
    QElapsedTimer open;
    open.start();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (services.Requests().isEmpty() && open.elapsed() < 5000) return;
        if (QDialog* window = OpenPreview()) window->done(0);
    });
    closer.start(20);
    try {
        report.Print();
        ADD_FAILURE() << "the run was not refused";
    } catch (const EPrintError& error) {
        EXPECT_EQ(error.Message(), text);
    }
    ASSERT_EQ(services.Requests().size(), 1);
    EXPECT_EQ(services.Requests()[0].Kind, TUIRequest::TKind::MessageBox);
    EXPECT_EQ(services.Requests()[0].MsgKind, TMsgKind::Error);
    EXPECT_EQ(services.Requests()[0].Text, text);
    EXPECT_TRUE(services.ShownOverPreview);
    EXPECT_EQ(OpenPreview(), nullptr);
    SetUIServices(nullptr);
}

} // namespace
