#include "TlbForm.h"

#include "TlbDock.h"
#include "TlbDockable.h"
#include "TlbSession.h"

#include <QEvent>

#include <algorithm>

TTlbForm::TTlbForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    connect(&TTlbSession::Of(), &TTlbSession::ActionUpdate, this, &TTlbForm::UpdateActions);
}

TTlbForm::~TTlbForm() {
    // The windows go before the docks they may name.
    while (!FWindows.empty())
        delete FWindows.back();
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

TTlbCustomDockableWindow* TTlbForm::FindDockableWindow(const QString& name) const {
    for (TTlbCustomDockableWindow* window : FWindows)
        if (window->objectName() == name) return window;
    return nullptr;
}

void TTlbForm::SetCentralWidget(QWidget* widget) {
    FCentral = widget;
    if (widget && widget->parentWidget() != this) widget->setParent(this);
    LayoutDocks();
}

void TTlbForm::AddDock(TTlbDock* dock) {
    FDocks.emplace_back(dock);
    LayoutDocks();
}

void TTlbForm::RemoveDock(TTlbDock* dock) {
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
        if (!window || window->isHidden()) continue;
        try {
            window->InitiateAction();
        } catch (const std::exception& error) {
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

void TTlbForm::resizeEvent(QResizeEvent*) {
    LayoutDocks();
}

void TTlbForm::LayoutDocks() {
    if (FLayingOut) return;
    FLayingOut = true;
    QRect free = rect();
    const std::vector<TTlbDock*> docks = Docks();
    const auto place = [&](TTlbDockPosition position) {
        for (TTlbDock* dock : docks) {
            if (dock->Position() != position || dock->isHidden()) continue;
            const int t = dock->Thickness();
            switch (position) {
            case TTlbDockPosition::dpTop:
                dock->setGeometry(free.left(), free.top(), free.width(), t);
                free.setTop(free.top() + t);
                break;
            case TTlbDockPosition::dpBottom:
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
