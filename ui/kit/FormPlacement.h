#pragma once
// The settings' placement interfaces over Qt widgets: a form's bounds and maximized state,
// the screens' work areas, and the main window's tool bars kept in the settings store.
//
// The tool bars are the dockable windows of the main window's form (TTlbForm), found by their
// names ("ToolBarFile", ...), in its docks TlbDockTop, TlbDockBottom, TlbDockLeft and
// TlbDockRight. Their positions are stored below the key, one subkey per tool bar
// (TlbPositions.h); a key that holds none of them (an older version's "State" alone) counts
// as none stored, and the next save deletes that "State". Floating tool bars are kept on
// their screens after a restore.

#include "PosizioneFinestre.h"

#include <QRect>

class QWidget;
class TTlbForm;

TWindowRect ToWindowRect(const QRect& rect);
QRect ToQRect(const TWindowRect& rect);

// The available geometry of every screen, the primary one first.
QList<TWindowRect> ScreenWorkAreas();

// Writes the form's tool-bar positions into the key.
void SaveToolBarLayout(TTlbForm& form, TSettingsKey& key);
// Restores the positions stored in the key; false, with nothing changed, when it holds none
// of the form's tool bars.
bool LoadToolBarLayout(TTlbForm& form, const TSettingsKey& key);
// Puts each named tool bar of the form into its dock, row and position; tool bars the list
// does not name keep their place, a name the form does not have is passed over. Positions
// give the order within a row: every dock's tool bars then take their places at full length
// as their positions, so that a row too short for them gives way from its end.
void DockToolBars(TTlbForm& form, const QList<TToolBarDock>& docks);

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

// The main window's bounds and tool bars over its form; the panels and view commands are the
// main window's own to give.
class TQtMainPlacementWindow : public TMainPlacementWindow {
public:
    explicit TQtMainPlacementWindow(TTlbForm& form);

    TWindowRect NormalBounds() const override { return FPlacement.NormalBounds(); }
    bool IsMaximized() const override { return FPlacement.IsMaximized(); }
    void SetNormalBounds(const TWindowRect& bounds) override { FPlacement.SetNormalBounds(bounds); }
    void SetMaximized(bool maximized) override { FPlacement.SetMaximized(maximized); }
    QList<TWindowRect> WorkAreas() const override { return FPlacement.WorkAreas(); }

    void SaveToolBars(TSettingsKey& key) const override { SaveToolBarLayout(FForm, key); }
    bool LoadToolBars(const TSettingsKey& key) override { return LoadToolBarLayout(FForm, key); }
    void DockToolBars(const QList<TToolBarDock>& docks) override { ::DockToolBars(FForm, docks); }

private:
    TTlbForm& FForm;
    TQtFormPlacement FPlacement;
};
