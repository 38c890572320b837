// The busy window over Qt: shown application-modal with its text and stop button, which (or
// Escape) asks the work to stop; gone with its handle.

#include "QtBusyServices.h"
#include "WidgetEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Searches by object name among the visible top-level widgets. Null means that no such window is
// shown, or that it is not a QDialog; the test uses it both to reach the window and to prove it
// has gone.
QDialog* ShownBusyWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("BusyWindow") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

TEST(QtBusyWindow, TheStopButtonOrEscapeAsksTheWorkToStop) {
    TQtBusyServices services;
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "button");
        int stops = 0;
        // The callback holds a reference to stops, which is declared first and so outlives the
        // handle.
        std::unique_ptr<TBusyWindow> busy = services.ShowBusy("A macro is running", "Stop", [&] { ++stops; });
        QDialog* window = ShownBusyWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(window->findChild<QLabel*>("lbBusy")->text(), "A macro is running");
        auto* stop = window->findChild<QPushButton*>("btStop");
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->text(), "Stop");
        if (byKey)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            QTest::mouseClick(stop, Qt::LeftButton);
        // Runs before the count is read, so a stop delivered only here still counts; exactly 1
        // also rules out a double report.
        services.ProcessInput();
        EXPECT_EQ(stops, 1);
        // No events are processed before the next check, so the window must vanish with the handle
        // itself.
        busy.reset();
        EXPECT_EQ(ShownBusyWindow(), nullptr);
    }
}

} // namespace
