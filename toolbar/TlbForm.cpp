/*
 * Runs a window whose edges go to docks and whose middle goes to one central widget. Docks and
 * dockable windows enter and leave two lists through the Add and Remove methods; layout, name
 * lookup, action updates and destruction work from those lists, while keys are routed by walking
 * the child widgets. Docks are held by QPointer and Docks() drops the dead ones, whereas dockable
 * windows are raw pointers and must be removed before they die. Adding a dock, setting the central
 * widget or resizing lays everything out again.
 */
#include "TlbForm.h"

#include "TlbDock.h"
#include "TlbDockable.h"
#include "TlbSession.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

TTlbForm::TTlbForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    connect(&TTlbSession::Of(), &TTlbSession::ActionUpdate, this, &TTlbForm::UpdateActions);
}

TTlbForm::~TTlbForm() {
    // The windows go before the docks they may name.
    while (!FWindows.empty())
        delete FWindows.back();
    // The entry is popped before the dock is deleted, so the loop ends whether or not the dock
    // still exists; a dock already gone gives a null pointer, which delete ignores.
    while (!FDocks.empty()) {
        QPointer<TTlbDock> dock = FDocks.back();
        FDocks.pop_back();
        delete dock.data();
    }
}

std::vector<TTlbDock*> TTlbForm::Docks() const {
    std::vector<TTlbDock*> docks;
    for (const QPointer<TTlbDock>& dock : FDocks)
        if (dock) docks.push_back(dock);
    return docks;
}

std::vector<TTlbCustomDockableWindow*> TTlbForm::DockableWindows() const {
    return FWindows;
}

TTlbDock* TTlbForm::FindDock(const QString& name) const {
    for (TTlbDock* dock : Docks())
        if (dock->objectName().compare(name, Qt::CaseInsensitive) == 0) return dock;
    return nullptr;
}

// The name must match in case here, unlike in FindDock. With duplicate names the window added
// first wins.
TTlbCustomDockableWindow* TTlbForm::FindDockableWindow(const QString& name) const {
    for (TTlbCustomDockableWindow* window : FWindows)
        if (window->objectName() == name) return window;
    return nullptr;
}

void TTlbForm::SetCentralWidget(QWidget* widget) {
    FCentral = widget;
    // Qt makes a widget invisible when its parent changes, so on a form already on screen the
    // caller has to show it.
    if (widget && widget->parentWidget() != this) widget->setParent(this);
    LayoutDocks();
}

void TTlbForm::AddDock(TTlbDock* dock) {
    FDocks.emplace_back(dock);
    LayoutDocks();
}

void TTlbForm::RemoveDock(TTlbDock* dock) {
    // Entries whose dock has died are swept out on the same pass. The remaining docks keep their
    // places until the next LayoutDocks.
    std::erase_if(FDocks, [&](const QPointer<TTlbDock>& d) { return !d || d == dock; });
}

void TTlbForm::AddDockableWindow(TTlbCustomDockableWindow* window) {
    FWindows.push_back(window);
}

void TTlbForm::RemoveDockableWindow(TTlbCustomDockableWindow* window) {
    std::erase(FWindows, window);
}

void TTlbForm::UpdateActions() {
    if (!isVisible()) return;
    // A handler may free windows of the form.
    std::vector<QPointer<TTlbCustomDockableWindow>> windows(FWindows.begin(), FWindows.end());
    for (const QPointer<TTlbCustomDockableWindow>& window : windows) {
        // isHidden looks at the window's own flag, so a window inside a hidden dock is still
        // updated.
        if (!window || window->isHidden()) continue;
        try {
            window->InitiateAction();
        } catch (const std::exception& error) {
            // One failure ends the pass, so the windows after it wait for the next update and a
            // pass reports at most one error.
            ReportTlbException(error);
            return;
        }
    }
}

bool TTlbForm::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange)
        for (TTlbDock* dock : Docks())
            dock->SysColorChange();
    return QWidget::event(event);
}

namespace {

// The message offered to the controls inside the container, depth first: a dock takes it for
// the windows in it (and, for a menu key, its menu bars are offered it next), a window placed
// on the form takes it itself. Menu keys go only to shown, enabled controls.
bool OfferKey(QWidget& container, const TTlbKeyMessage& message) {
    const bool menuKey = message.Kind == TTlbKeyMessage::TKind::KeyMenu;
    const QObjectList children = container.children();
    for (QObject* object : children) {
        if (!object->isWidgetType()) continue;
        auto* child = static_cast<QWidget*>(object);
        // Children that are separate top-level windows are left out together with everything
        // inside them. For a menu key, a hidden or disabled container cuts off its whole subtree
        // as well.
        if (child->isWindow() || (menuKey && (!child->isVisible() || !child->isEnabled()))) continue;
        if (auto* dock = qobject_cast<TTlbDock*>(child)) {
            if (dock->KeyMessage(message)) return true;
            if (menuKey)
                for (QObject* docked : dock->children())
                    if (auto* bar = qobject_cast<TTlbCustomDockableWindow*>(docked);
                        bar && bar->HandlesMenuEvents() && bar->isVisible() && bar->isEnabled() && bar->KeyMessage(message))
                        return true;
        } else if (auto* bar = qobject_cast<TTlbCustomDockableWindow*>(child)) {
            if ((!menuKey || bar->HandlesMenuEvents()) && bar->KeyMessage(message)) return true;
        } else if (OfferKey(*child, message)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool TTlbForm::RouteKey(const QKeyEvent& event) {
    TTlbKeyMessage message = TTlbKeyMessage::Of(event);
    if (OfferKey(*this, message)) return true;
    // A dialog key gets one pass only, even with Alt held. A character typed with Alt gets a
    // second pass as a menu key, so accelerators anywhere on the form come before menu bars.
    if (message.Kind == TTlbKeyMessage::TKind::DialogKey || !event.modifiers().testFlag(Qt::AltModifier))
        return false;
    message.Kind = TTlbKeyMessage::TKind::KeyMenu;
    return OfferKey(*this, message);
}

void TTlbForm::keyPressEvent(QKeyEvent* event) {
    bool taken = false;
    try {
        taken = RouteKey(*event);
    } catch (const std::exception& error) {
        ReportTlbException(error);
        // A key whose handler threw counts as taken, so it does not travel on to the parent
        // widget.
        taken = true;
    }
    if (taken)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TTlbForm::resizeEvent(QResizeEvent*) {
    LayoutDocks();
}

void TTlbForm::LayoutDocks() {
    // Moving a dock can lead back here. The nested call returns at once, leaving the outer pass to
    // finish with the rectangle it is dividing up.
    if (FLayingOut) return;
    FLayingOut = true;
    QRect free = rect();
    const std::vector<TTlbDock*> docks = Docks();
    const auto place = [&](TTlbDockPosition position) {
        for (TTlbDock* dock : docks) {
            // Docks on the same edge stack inwards in list order, so the first one added lies
            // outermost. Hidden docks take no space.
            if (dock->Position() != position || dock->isHidden()) continue;
            const int t = dock->Thickness();
            switch (position) {
            case TTlbDockPosition::dpTop:
                dock->setGeometry(free.left(), free.top(), free.width(), t);
                free.setTop(free.top() + t);
                break;
            case TTlbDockPosition::dpBottom:
                // QRect::bottom() is the last row inside the rectangle, hence the 1 added. With
                // rows 0 to 99 free and a thickness of 20, the dock starts at row 80 and the free
                // area then ends at row 79.
                dock->setGeometry(free.left(), free.bottom() + 1 - t, free.width(), t);
                free.setBottom(free.bottom() - t);
                break;
            case TTlbDockPosition::dpLeft:
                dock->setGeometry(free.left(), free.top(), t, free.height());
                free.setLeft(free.left() + t);
                break;
            case TTlbDockPosition::dpRight:
                dock->setGeometry(free.right() + 1 - t, free.top(), t, free.height());
                free.setRight(free.right() - t);
                break;
            }
        }
    };
    place(TTlbDockPosition::dpTop);
    place(TTlbDockPosition::dpBottom);
    place(TTlbDockPosition::dpLeft);
    place(TTlbDockPosition::dpRight);
    if (FCentral) FCentral->setGeometry(free);
    FLayingOut = false;
}
