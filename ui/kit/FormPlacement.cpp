#include "FormPlacement.h"

#include "SettingsStore.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <algorithm>

namespace {

const QString StateValue = QStringLiteral("State");
// The version the state is saved with; a state of another version is refused.
constexpr int StateVersion = 1;

Qt::ToolBarArea AreaOf(TToolBarDockSide side) {
    switch (side) {
    case TToolBarDockSide::Bottom:
        return Qt::BottomToolBarArea;
    case TToolBarDockSide::Left:
        return Qt::LeftToolBarArea;
    case TToolBarDockSide::Right:
        return Qt::RightToolBarArea;
    case TToolBarDockSide::Top:
        break;
    }
    return Qt::TopToolBarArea;
}

QToolBar* FindToolBar(QMainWindow& window, const QString& name) {
    return window.findChild<QToolBar*>(name, Qt::FindDirectChildrenOnly);
}

} // namespace

TWindowRect ToWindowRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

QRect ToQRect(const TWindowRect& rect) {
    return QRect(rect.Left, rect.Top, rect.Width, rect.Height);
}

QList<TWindowRect> ScreenWorkAreas() {
    QList<TWindowRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas.append(ToWindowRect(primary->availableGeometry()));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas.append(ToWindowRect(screen->availableGeometry()));
    return areas;
}

// ---- tool bars

void SaveToolBarLayout(const QMainWindow& window, TSettingsKey& key) {
    key.WriteText(StateValue, QString::fromLatin1(window.saveState(StateVersion).toBase64()));
}

bool LoadToolBarLayout(QMainWindow& window, const TSettingsKey& key, const QList<TWindowRect>& workAreas) {
    QString text;
    if (!key.TryReadText(StateValue, text)) return false;
    const QByteArray::FromBase64Result state =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!state || state.decoded.isEmpty() || !window.restoreState(state.decoded, StateVersion)) return false;
    for (QToolBar* toolBar : window.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!toolBar->isFloating()) continue;
        const TWindowRect bounds = ToWindowRect(toolBar->geometry());
        const TWindowRect kept = ClampToWorkAreas(bounds, workAreas);
        if (!(kept == bounds)) toolBar->setGeometry(ToQRect(kept));
    }
    return true;
}

void DockToolBars(QMainWindow& window, const QList<TToolBarDock>& docks) {
    QList<TToolBarDock> ordered = docks;
    std::stable_sort(ordered.begin(), ordered.end(), [](const TToolBarDock& a, const TToolBarDock& b) {
        if (a.Dock != b.Dock) return a.Dock < b.Dock;
        if (a.Row != b.Row) return a.Row < b.Row;
        return a.Position < b.Position;
    });
    // Taken out of the layout first, so that each dock's rows are built afresh.
    QList<std::pair<QToolBar*, bool>> shown;
    for (const TToolBarDock& dock : ordered) {
        QToolBar* toolBar = FindToolBar(window, dock.Name);
        if (!toolBar) continue;
        shown.append({toolBar, !toolBar->isHidden()});
        window.removeToolBar(toolBar);
    }
    const TToolBarDock* previous = nullptr;
    for (const TToolBarDock& dock : ordered) {
        QToolBar* toolBar = FindToolBar(window, dock.Name);
        if (!toolBar) continue;
        const Qt::ToolBarArea area = AreaOf(dock.Dock);
        if (previous && previous->Dock == dock.Dock && previous->Row != dock.Row)
            window.addToolBarBreak(area);
        window.addToolBar(area, toolBar);
        previous = &dock;
    }
    for (const auto& [toolBar, visible] : shown)
        toolBar->setVisible(visible);
}

// ---- forms

TWindowRect TQtFormPlacement::NormalBounds() const {
    return ToWindowRect(FForm.isMaximized() ? FForm.normalGeometry() : FForm.geometry());
}

bool TQtFormPlacement::IsMaximized() const {
    return FForm.isMaximized();
}

void TQtFormPlacement::SetNormalBounds(const TWindowRect& bounds) {
    // The bounds of a maximized window would go to its maximized geometry: it is restored
    // first (the placement's SetMaximized follows).
    if (FForm.isMaximized()) SetMaximized(false);
    FForm.setGeometry(ToQRect(bounds));
}

void TQtFormPlacement::SetMaximized(bool maximized) {
    if (maximized)
        FForm.setWindowState(FForm.windowState() | Qt::WindowMaximized);
    else
        FForm.setWindowState(FForm.windowState() & ~Qt::WindowMaximized);
}

TQtMainPlacementWindow::TQtMainPlacementWindow(QMainWindow& window) : FWindow(window), FForm(window) {}
