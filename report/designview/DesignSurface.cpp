/*
 * Shows a report's bands and components as child widgets on a grey surface, where they can be
 * selected and given popup menus. Attach makes the surface the report's designer and asks the
 * bands for design controls; the requests come back through DesignerMessage, which gives each
 * control to its band or component and pairs it with a widget. LayOut then stacks the bands from
 * top to bottom. Later changes arrive as designer messages or through the controls' callbacks, and
 * the widgets follow them. One selection, one set of sizing handles and one active menu are shared
 * by the main report and its subreports' reports.
 */
#include "DesignSurface.h"

#include "Band.h"
#include "Component.h"
#include "CustomReport.h"
#include "Report.h"
#include "SubReport.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <functional>

// ---- control widgets

TrpDesignControlWidget::TrpDesignControlWidget(TrpDesignControl& control, TrpReportDesignSurface& surface)
    : QWidget(&surface), FControl(&control), FSurface(surface) {
    if (control.UserData && !control.UserData->Name().isEmpty()) setObjectName(control.UserData->Name());
    control.OnChanged = [this] { Follow(); };
    control.OnInvalidate = [this] { update(); };
    // FControl is cleared first, so that neither a late event nor the destructor touches the dying
    // control. The widget leaves the surface's list at once, but its deletion waits for the event
    // loop, as one of its own event handlers may still be running.
    control.OnDestroy = [this] {
        FControl = nullptr;
        hide();
        FSurface.ControlGone(this);
        deleteLater();
    };
    Follow();
}

// When the widget goes before its control, the callbacks that captured it must go too, or the
// control would call into a deleted widget. After OnDestroy there is nothing to clear.
TrpDesignControlWidget::~TrpDesignControlWidget() {
    if (!FControl) return;
    FControl->OnChanged = nullptr;
    FControl->OnInvalidate = nullptr;
    FControl->OnDestroy = nullptr;
}

// Takes position, size and visibility from the control. A control with no width or height stays
// hidden even if it is marked visible.
void TrpDesignControlWidget::Follow() {
    if (!FControl) return;
    setGeometry(FControl->Bounds());
    setVisible(FControl->Visible() && FControl->Bounds().width() > 0 && FControl->Bounds().height() > 0);
    update();
}

void TrpDesignControlWidget::paintEvent(QPaintEvent*) {
    if (!FControl) return;
    QPainter painter(this);
    // A control with its own OnPaint draws itself; the others get the plain strip below with their
    // text.
    if (FControl->OnPaint) {
        TQtCanvas canvas(painter);
        FControl->Paint(canvas);
        return;
    }
    // A band's caption strip.
    painter.fillRect(rect(), QColor(0xD4, 0xD0, 0xC8));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, FControl->Text());
}

void TrpDesignControlWidget::mousePressEvent(QMouseEvent* event) {
    if (!FControl) return;
    FControl->MouseDown(event->position().toPoint());
    // UserData that is not a TrpComponent gives null here, so pressing such a control clears the
    // selection. The selection changes before the menu opens, so the menu appears with the pressed
    // object already selected.
    auto* component = dynamic_cast<TrpComponent*>(FControl->UserData);
    FSurface.Select(component);
    if (event->button() == Qt::RightButton) FSurface.ShowPopupMenu(*FControl, event->globalPosition().toPoint());
    event->accept();
}

// ---- handles

TrpHandleWidget::TrpHandleWidget(const TrpHandleSet& handles, int index, QWidget* parent)
    : QWidget(parent), FHandles(handles), FIndex(index) {
    setObjectName(QStringLiteral("Handle%1").arg(index));
    static const Qt::CursorShape cursors[4] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                               Qt::SizeHorCursor};
    // The set's cursor number is an index into the table, so 1 gives the vertical sizing cursor. A
    // number outside 0 to 3 leaves the default cursor.
    const int cursor = handles.Handle(index).Cursor;
    if (cursor >= 0 && cursor < 4) setCursor(cursors[cursor]);
    hide();
}

void TrpHandleWidget::Follow() {
    const TrpHandleShape& shape = FHandles.Handle(FIndex);
    setGeometry(shape.Bounds);
    setVisible(shape.Visible);
    // Control widgets are siblings of the handles and may have been created or raised later, so a
    // visible handle has to be brought to the front again.
    if (shape.Visible) raise();
    update();
}

void TrpHandleWidget::paintEvent(QPaintEvent*) {
    const TrpHandleShape& shape = FHandles.Handle(FIndex);
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(shape.BrushColor));
    painter.setPen(ColorToQColor(shape.PenColor));
    // The one-pixel outline falls on the right and bottom edges of the rectangle given to
    // drawRect, so it is made one pixel smaller: a widget 5 wide has its outline at 0 and 4.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- menus

namespace {

// Adds the items in order and calls itself for an item that has items of its own. Such an item
// only opens its submenu; its own Click is not connected.
void FillItems(QMenu& target, TrpPopupMenu& menu, const std::vector<TrpPopupItem*>& items,
               const std::function<void(TrpPopupItem&)>& afterClick) {
    for (TrpPopupItem* item : items) {
        if (item->IsSeparator()) {
            QAction* separator = target.addSeparator();
            separator->setObjectName(item->Name);
            separator->setVisible(item->Visible);
            continue;
        }
        if (!item->Items.empty()) {
            QMenu* sub = target.addMenu(item->Caption);
            sub->setObjectName(item->Name);
            sub->menuAction()->setObjectName(item->Name);
            sub->menuAction()->setEnabled(item->Enabled);
            sub->menuAction()->setVisible(item->Visible);
            std::vector<TrpPopupItem*> subItems;
            for (const auto& subItem : item->Items)
                subItems.push_back(subItem.get());
            FillItems(*sub, menu, subItems, afterClick);
            continue;
        }
        QAction* action = target.addAction(item->Caption.isEmpty() ? item->Name : item->Caption);
        action->setObjectName(item->Name);
        action->setCheckable(item->Checkable);
        action->setChecked(item->Checked);
        action->setEnabled(item->Enabled);
        action->setVisible(item->Visible);
        // The lambda runs long after this function has returned, so it holds its own copy of
        // afterClick. The menu and the item are only referred to and must outlive the action. The
        // item's Click comes first, so afterClick sees its result.
        QObject::connect(action, &QAction::triggered, [&menu, item, afterClick] {
            menu.Click(*item);
            if (afterClick) afterClick(*item);
        });
    }
}

} // namespace

void FillDesignMenu(QMenu& target, TrpPopupMenu& menu, const std::function<void(TrpPopupItem&)>& afterClick) {
    std::vector<TrpPopupItem*> items;
    for (int i = 0; i < menu.Count(); ++i)
        items.push_back(&menu.Item(i));
    FillItems(target, menu, items, afterClick);
}

// ---- the surface

TrpReportDesignSurface::TrpReportDesignSurface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DesignSurface"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(palette);
    for (int i = 0; i < 8; ++i)
        FHandleWidgets[size_t(i)] = new TrpHandleWidget(FSizingHandles, i, this);
    FSizingHandles.OnChanged = [this] { FollowHandles(); };
}

// Detach needs the widgets and handles still in place. The handle widgets are children that the
// QWidget base deletes after this class's members are gone, so the callback to them is cut here.
TrpReportDesignSurface::~TrpReportDesignSurface() {
    Detach();
    FSizingHandles.OnChanged = nullptr;
}

// Lists the main report first, then each subreport's report right where it is met, with its own
// nested ones before the next: if A holds B and D, and B holds C, the order is A, B, C, D. LayOut
// stacks the reports in this order.
std::vector<TrpCustomReport*> TrpReportDesignSurface::DesignedReports() const {
    std::vector<TrpCustomReport*> reports;
    const std::function<void(TrpCustomReport&)> add = [&](TrpCustomReport& report) {
        reports.push_back(&report);
        for (int b = 0; b < report.BandCount(); ++b)
            for (int i = 0; i < report.Bands(b)->ObjectCount(); ++i)
                if (auto* sub = dynamic_cast<TrpSubReport*>(report.Bands(b)->Objects(i)); sub && sub->Report())
                    add(*sub->Report());
    };
    if (FReport) add(*FReport);
    return reports;
}

// The designer has to be set before the bands create their controls, because DesignerMessage is
// what makes them. LayOut comes last, as it passes over bands without a control.
void TrpReportDesignSurface::Attach(TrpCustomReport& report) {
    Detach();
    FReport = &report;
    report.SetReportDesigner(this); // the subreports' reports too
    for (TrpCustomReport* designed : DesignedReports()) {
        designed->AddDesignState(dsDesigning);
        for (int i = 0; i < designed->BandCount(); ++i)
            designed->Bands(i)->CreateDesignControl();
    }
    LayOut();
}

// The selection and the menu go first, while the controls they refer to still exist. FReport is
// cleared only after the loop, since DesignedReports starts from it. Without an attached report
// the call does nothing.
void TrpReportDesignSurface::Detach() {
    if (!FReport) return;
    Select(nullptr);
    if (FActiveMenu) FActiveMenu->close();
    TrpCustomReport* report = FReport;
    for (TrpCustomReport* designed : DesignedReports()) {
        for (int i = 0; i < designed->BandCount(); ++i)
            designed->Bands(i)->FreeDesignControl();
        designed->RemoveDesignState(dsDesigning);
    }
    report->SetReportDesigner(nullptr);
    FReport = nullptr;
    FHeadings.clear();
}

// Each band takes its height plus a caption strip below it. With strip height S, bands of 100 and
// 40 start at 0 and 100 + S, their strips lie at 100 and 140 + S, and the next free top is 140 +
// 2S.
void TrpReportDesignSurface::LayOut() {
    if (!FReport) return;
    int top = 0, width = 0;
    FHeadings.clear();
    for (TrpCustomReport* report : DesignedReports()) {
        // A subreport's report follows under a heading that names the subreport.
        if (auto* child = dynamic_cast<TrpChildReport*>(report); child && report != FReport) {
            FHeadings.push_back({top, child->SubReport() ? child->SubReport()->Name() : child->Name()});
            top += StripHeight;
        }
        for (int i = 0; i < report->BandCount(); ++i) {
            TrpBand* band = report->Bands(i);
            TrpDesignControl* control = band->DesignControl();
            if (!control) continue;
            control->SetBounds(QRect(0, top + band->spHeight(), band->spWidth() + 1, StripHeight));
            band->SetDesignTop(top);
            top += band->spHeight() + StripHeight;
            width = std::max(width, band->spWidth() + 1);
        }
    }
    // Room for the handles of a component at the right or bottom edge.
    setMinimumSize(width + 3, top + 3);
    resize(minimumSize());
    update();
}

// Moves the selection, with null for none. Choosing the same component again only shows its
// handles again. The old selection object is hidden before it is taken from its component, and a
// component without a design control leaves nothing selected.
void TrpReportDesignSurface::Select(TrpComponent* component) {
    if (component == FSelected) {
        if (component && component->SelectionObject()) component->SelectionObject()->Show();
        return;
    }
    if (FSelected) {
        if (TrpSelectionObject* selection = FSelected->SelectionObject()) selection->Hide();
        FSelected->SetSelectionObject(nullptr);
    }
    FSelected = nullptr;
    FSizingHandles.Hide();
    if (!component || !component->DesignControl()) return;
    FSelected = component;
    auto selection = std::make_unique<TrpSelectionObject>(component, component->DesignControl());
    selection->SetSizingHandles(&FSizingHandles);
    // The component takes over the selection object, so a plain pointer is kept for the Show call
    // after the move.
    TrpSelectionObject* shown = selection.get();
    component->SetSelectionObject(std::move(selection));
    shown->Show();
}

void TrpReportDesignSurface::FollowHandles() {
    for (TrpHandleWidget* handle : FHandleWidgets)
        handle->Follow();
}

// popup returns at once, and the clicks arrive later through the callback. The object is
// remembered beside the menu, so that DesignerMessage can close the menu when that object goes.
void TrpReportDesignSurface::ShowPopupMenu(TrpDesignControl& control, const QPoint& globalPos) {
    TrpPopupMenu* menu = control.PreparePopupMenu();
    if (!menu) return;
    if (FActiveMenu) FActiveMenu->deleteLater();
    auto* shown = new QMenu(this);
    shown->setObjectName(QStringLiteral("DesignPopupMenu"));
    shown->setAttribute(Qt::WA_DeleteOnClose);
    FillDesignMenu(*shown, *menu, [this, menu](TrpPopupItem& item) {
        update();
        if (OnMenuItem) OnMenuItem(*menu, item);
    });
    FActiveMenu = shown;
    FActiveMenuObject = control.UserData;
    shown->popup(globalPos);
}

TrpDesignControlWidget* TrpReportDesignSurface::ControlWidget(const TrpCommunicator* object) const {
    for (TrpDesignControlWidget* widget : FWidgets)
        if (widget->Control() && widget->Control()->UserData == object) return widget;
    return nullptr;
}

void TrpReportDesignSurface::ControlGone(TrpDesignControlWidget* widget) {
    std::erase(FWidgets, widget);
}

void TrpReportDesignSurface::DesignerMessage(int message, TrpCommunicator* object, bool) {
    switch (message) {
    case dmCreateDesignControl:
        if (auto* component = dynamic_cast<TrpPrintable*>(object)) {
            auto control = std::make_unique<TrpDesignControl>();
            control->UserData = component;
            // The reference is taken before ownership moves to the component, since the unique_ptr
            // is empty afterwards. The widget refers to the control but does not own it.
            TrpDesignControl& made = *control;
            component->SetDesignControl(std::move(control));
            FWidgets.push_back(new TrpDesignControlWidget(made, *this));
        }
        break;
    case dmCreateBandControl:
        if (auto* band = dynamic_cast<TrpBand*>(object)) {
            auto control = std::make_unique<TrpDesignControl>();
            control->UserData = band;
            // The same three bytes as the strip's fill in paintEvent, in blue, green, red order.
            control->Color = 0xC8D0D4;
            TrpDesignControl& made = *control;
            band->SetDesignControl(std::move(control));
            FWidgets.push_back(new TrpDesignControlWidget(made, *this));
        }
        break;
    case dmComponentDestroying:
    case dmObjectRemoved:
        if (object && object == FSelected) Select(nullptr);
        // An open menu bound to the object has nothing left to act on.
        if (FActiveMenu && FActiveMenuObject == object) FActiveMenu->close();
        break;
    case dmBandDestroying:
        // Its objects go without a word to the designer once the band has left the report.
        if (FSelected && FSelected->Band() == object) Select(nullptr);
        // Closed whatever it is bound to, as it may belong to the band or to one of its objects.
        if (FActiveMenu) FActiveMenu->close();
        break;
    case dmReportDestroying:
        // The bands take their controls (and the widgets) with them as they go; the menus go first.
        if (object != FReport) break; // a subreport's report
        if (FActiveMenu) FActiveMenu->close();
        FSelected = nullptr;
        FSizingHandles.Hide();
        // With no report, a later Detach, LayOut or paintEvent returns at once and does not reach
        // into the destroyed one.
        FReport = nullptr;
        break;
    case dmNameChanged:
    case dmComponentChanged:
        if (TrpDesignControlWidget* widget = ControlWidget(object)) {
            widget->setObjectName(object->Name());
            widget->update();
        }
        break;
    case dmBandHeightChanged:
    case dmBandAdded:
    case dmBandRemoved:
        LayOut();
        break;
    case dmZOrderChanged:
        if (auto* component = dynamic_cast<TrpComponent*>(object); component && component->Band()) {
            TrpBand* band = component->Band();
            // Raising each widget in the band's order leaves the last object on top. That would
            // cover the handles, so FollowHandles brings them to the front again.
            for (int i = 0; i < band->ObjectCount(); ++i)
                if (TrpDesignControlWidget* widget = ControlWidget(band->Objects(i))) widget->raise();
            FollowHandles();
        }
        break;
    default:
        break;
    }
    update();
}

void TrpReportDesignSurface::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!FReport) return;
    QPainter painter(this);
    for (const TrpCustomReport* report : DesignedReports())
        for (int i = 0; i < report->BandCount(); ++i) {
            const TrpBand* band = report->Bands(i);
            if (!band->DesignControl()) continue;
            // The white area ends where the caption strip begins and has the strip's width,
            // spWidth + 1. The component widgets are children and paint over it.
            const QRect area(0, band->spTop(), band->spWidth() + 1, band->spHeight());
            painter.fillRect(area, Qt::white);
        }
    for (const THeading& heading : FHeadings) {
        const QRect strip(0, heading.Top, width(), StripHeight);
        painter.fillRect(strip, QColor(0x80, 0x80, 0x80));
        painter.setPen(Qt::white);
        painter.drawText(strip.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, heading.Text);
    }
}

// A press on a control widget is accepted there, so one that arrives here hit no control and
// clears the selection.
void TrpReportDesignSurface::mousePressEvent(QMouseEvent* event) {
    Select(nullptr);
    event->accept();
}
