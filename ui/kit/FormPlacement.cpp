/*
 * Carries window bounds and tool-bar layouts between Qt widgets and the settings' placement
 * interfaces. Rectangles cross through ToWindowRect and ToQRect. A save writes the dockable
 * positions, then drops the State value; a load looks for stored positions before it touches the
 * form. Docking from a list sets rows, positions and docks while the form's docks are held between
 * BeginArrange and EndArrange.
 */
#include "FormPlacement.h"

#include "SettingsStore.h"
#include "TlbDock.h"
#include "TlbForm.h"
#include "TlbPositions.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

const QString StateValue = QStringLiteral("State");

QString DockName(TToolBarDockSide side) {
    switch (side) {
    case TToolBarDockSide::Bottom:
        return QStringLiteral("TlbDockBottom");
    case TToolBarDockSide::Left:
        return QStringLiteral("TlbDockLeft");
    case TToolBarDockSide::Right:
        return QStringLiteral("TlbDockRight");
    case TToolBarDockSide::Top:
        break;
    }
    // Top shares this return with a value outside the enumeration, so the name is never empty.
    return QStringLiteral("TlbDockTop");
}

} // namespace

TWindowRect ToWindowRect(const QRect& rect) {
    // Width and height, not right() and bottom(): QRect's right() is left + width - 1, so 10 with
    // a width of 100 gives 109.
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

QRect ToQRect(const TWindowRect& rect) {
    return QRect(rect.Left, rect.Top, rect.Width, rect.Height);
}

QList<TWindowRect> ScreenWorkAreas() {
    QList<TWindowRect> areas;
    // Null when the application has no screen; the list then comes back empty.
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas.append(ToWindowRect(primary->availableGeometry()));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas.append(ToWindowRect(screen->availableGeometry()));
    return areas;
}

// ---- tool bars

void SaveToolBarLayout(TTlbForm& form, TSettingsKey& key) {
    SaveDockablePositionsToStore(form, key);
    key.DeleteValue(StateValue);
}

bool LoadToolBarLayout(TTlbForm& form, const TSettingsKey& key) {
    if (!HasStoredDockablePositions(form, key)) return false;
    LoadDockablePositionsFromStore(form, key);
    return true;
}

void DockToolBars(TTlbForm& form, const QList<TToolBarDock>& docks) {
    // Each dock arranges once, with all its tool bars in.
    std::vector<TTlbDock*> held = form.Docks();
    // The list is taken once, so the docks released below are the very ones held here.
    for (TTlbDock* dock : held)
        dock->BeginArrange();
    for (const TToolBarDock& place : docks) {
        TTlbCustomDockableWindow* toolBar = form.FindDockableWindow(place.Name);
        TTlbDock* dock = form.FindDock(DockName(place.Dock));
        if (!toolBar || !dock) continue;
        toolBar->SetDockRow(place.Row);
        toolBar->SetDockPos(place.Position);
        toolBar->SetCurrentDock(dock);
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        (*it)->EndArrange();
    // The positions name an order: they become places at full length, so that a short row
    // gives way from its end.
    for (TTlbDock* dock : held)
        dock->AdoptPackedPositions();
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
    // setGeometry and geometry() both leave out the window frame, so bounds that are saved and
    // restored do not drift by its size.
    FForm.setGeometry(ToQRect(bounds));
}

void TQtFormPlacement::SetMaximized(bool maximized) {
    // Only the maximized flag changes; others, such as minimized, stay as they are.
    if (maximized)
        FForm.setWindowState(FForm.windowState() | Qt::WindowMaximized);
    else
        FForm.setWindowState(FForm.windowState() & ~Qt::WindowMaximized);
}

TQtMainPlacementWindow::TQtMainPlacementWindow(TTlbForm& form) : FForm(form), FPlacement(form) {}
