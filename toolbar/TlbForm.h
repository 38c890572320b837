#pragma once
// A form that holds docks and dockable windows: it lists them in the order they were made
// (the order their positions are stored in), lays its docks out along its edges (top docks
// first from the top, then bottom docks from the bottom, then left and right docks between
// them) and gives the rest to its central widget.

#include <QPointer>
#include <QWidget>

#include <vector>

class QKeyEvent;
class TTlbCustomDockableWindow;
class TTlbDock;
struct TTlbKeyMessage;

class TTlbForm : public QWidget {
    Q_OBJECT
public:
    explicit TTlbForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TTlbForm() override;

    // The docks and the dockable windows, in the order they were made.
    std::vector<TTlbDock*> Docks() const;
    std::vector<TTlbCustomDockableWindow*> DockableWindows() const;
    // The dock of that name, compared without regard to case; nullptr when there is none.
    TTlbDock* FindDock(const QString& name) const;
    TTlbCustomDockableWindow* FindDockableWindow(const QString& name) const;

    void SetCentralWidget(QWidget* widget);
    QWidget* CentralWidget() const { return FCentral; }

    // Places the docks along the edges and the central widget in the rest.
    void LayoutDocks();

    // Offers a key that none of the form's controls took to its docks and toolbars, as its
    // controls lie: a key that is no character as a dialog key; a character as a dialog
    // character (a toolbar item's accelerator), then, with Alt held, as a menu key to the
    // shown and enabled docks and menu bars. True when one took it; a menu key that nothing
    // takes does nothing more (there is no system menu).
    bool RouteKey(const QKeyEvent& event);

    // The form's part of the application's action update (TTlbSession::ActionUpdate): while
    // it is shown, each of its dockable windows that is not hidden updates its actions.
    void UpdateActions();

    // Docks and dockable windows join and leave the form's lists themselves.
    void AddDock(TTlbDock* dock);
    void RemoveDock(TTlbDock* dock);
    void AddDockableWindow(TTlbCustomDockableWindow* window);
    void RemoveDockableWindow(TTlbCustomDockableWindow* window);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QPointer<TTlbDock>> FDocks;
    std::vector<TTlbCustomDockableWindow*> FWindows;
    QPointer<QWidget> FCentral;
    bool FLayingOut = false;
};
