#pragma once
// The settings' placement interfaces over Qt widgets: a form's bounds and maximized state,
// the screens' work areas, and the main window's tool bars kept in the settings store.
//
// The tool bars are found by their object names ("ToolBarFile", ...). Their layout is stored
// as the main window's state (QMainWindow::saveState) in the text value "State" of the key,
// base64 encoded; a state that does not decode or that the window refuses restores nothing.
// Floating tool bars are kept inside the screens after a restore.

#include "PosizioneFinestre.h"

#include <QRect>

class QMainWindow;
class QWidget;

TWindowRect ToWindowRect(const QRect& rect);
QRect ToQRect(const TWindowRect& rect);

// The available geometry of every screen, the primary one first.
QList<TWindowRect> ScreenWorkAreas();

// Writes the window's tool-bar layout into the key.
void SaveToolBarLayout(const QMainWindow& window, TSettingsKey& key);
// Restores the layout stored in the key; false, with nothing changed, when there is none the
// window can use. Floating tool bars are then moved into the work areas.
bool LoadToolBarLayout(QMainWindow& window, const TSettingsKey& key, const QList<TWindowRect>& workAreas);
// Puts each named tool bar of the window into its dock, its rows in order, each row's tool
// bars by position; tool bars the list does not name keep their place, a name the window
// does not have is passed over.
void DockToolBars(QMainWindow& window, const QList<TToolBarDock>& docks);

// A form's placement over its widget (a top-level window). Placed while it is hidden, as
// forms are when they are made: a window shown maximized changes its normal bounds on the
// platform's time, so that new normal bounds leave it restored.
class TQtFormPlacement : public TPlacementWindow {
public:
    explicit TQtFormPlacement(QWidget& form) : FForm(form) {}

    TWindowRect NormalBounds() const override;
    bool IsMaximized() const override;
    void SetNormalBounds(const TWindowRect& bounds) override;
    void SetMaximized(bool maximized) override;
    QList<TWindowRect> WorkAreas() const override { return ScreenWorkAreas(); }

private:
    QWidget& FForm;
};

// The main window's bounds and tool bars over its QMainWindow; the panels and view commands
// are the main window's own to give.
class TQtMainPlacementWindow : public TMainPlacementWindow {
public:
    explicit TQtMainPlacementWindow(QMainWindow& window);

    TWindowRect NormalBounds() const override { return FForm.NormalBounds(); }
    bool IsMaximized() const override { return FForm.IsMaximized(); }
    void SetNormalBounds(const TWindowRect& bounds) override { FForm.SetNormalBounds(bounds); }
    void SetMaximized(bool maximized) override { FForm.SetMaximized(maximized); }
    QList<TWindowRect> WorkAreas() const override { return FForm.WorkAreas(); }

    void SaveToolBars(TSettingsKey& key) const override { SaveToolBarLayout(FWindow, key); }
    bool LoadToolBars(const TSettingsKey& key) override {
        return LoadToolBarLayout(FWindow, key, WorkAreas());
    }
    void DockToolBars(const QList<TToolBarDock>& docks) override { ::DockToolBars(FWindow, docks); }

private:
    QMainWindow& FWindow;
    TQtFormPlacement FForm;
};
