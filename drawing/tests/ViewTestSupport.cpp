/*
 * Searches recorded drawing output by exact position, plays pointer gestures as direct calls to
 * the panel's input methods, and owns the GUI application. EnsureViewGuiApplication fills the
 * holder that the test environment empties once the tests have run.
 */
#include "ViewTestSupport.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

QString TRecording::TextAt(int x, int y) const {
    for (const TText& t : Texts)
        if (t.X == x && t.Y == y) return t.Text;
    return {};
}

// The first match in drawing order wins; the pointer goes stale once Lines grows or is destroyed.
const TRecording::TLine* TRecording::LineFrom(int x1, int y1) const {
    for (const TLine& l : Lines)
        if (l.X1 == x1 && l.Y1 == y1) return &l;
    return nullptr;
}

void ClickAt(TPCPanel& panel, QPoint point, Qt::MouseButton button) {
    panel.InputMouseMove(Qt::NoModifier, point);
    panel.InputMouseDown(button, Qt::NoModifier, point);
    panel.InputMouseUp(button, Qt::NoModifier, point);
}

void DragFromTo(TPCPanel& panel, QPoint from, QPoint to, Qt::KeyboardModifiers shift) {
    panel.InputMouseMove(shift, from);
    panel.InputMouseDown(Qt::LeftButton, shift, from);
    constexpr int steps = 4;
    // Multiplying before dividing makes the last move land exactly on to: a drag from 0 to 10
    // passes 3, 5, 8 and 10.
    for (int i = 1; i <= steps; ++i)
        panel.InputMouseMove(shift, from + (to - from) * i / steps);
    panel.InputMouseUp(Qt::LeftButton, shift, to);
}

void SetAreaSize(TPCPanel& panel, int width, int height) {
    panel.SetClientSize(QSize(width + RulerThickness, height + RulerThickness + ButtonBarHeight));
}

namespace {

std::unique_ptr<QGuiApplication>& GuiApplication() {
    static std::unique_ptr<QGuiApplication> app;
    return app;
}

// The application goes before the program's static objects do.
class TGuiEnvironment : public ::testing::Environment {
public:
    void TearDown() override { GuiApplication().reset(); }
};

// GoogleTest owns and deletes the environment; registration happens during static initialisation,
// before the tests run.
const auto* const GuiEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

} // namespace

void EnsureViewGuiApplication() {
    // QGuiApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "drawing_view_model_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) GuiApplication() = std::make_unique<QGuiApplication>(argc, argv);
}
