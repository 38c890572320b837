#pragma once
// A report shown as a designer shows it, on widgets: each band's area with its caption strip
// below it, each component as a control painted by its own design painting, the sizing handles
// of the selected component, and the popup menus of bands and components as QMenus. The surface
// is the report's designer (TrpDesigner): it answers the messages to create the controls of
// bands (1137) and components (1136) by handing them their TrpDesignControl and keeps a widget
// over each; the widgets follow the controls, which the model places.
//
// A left click on a component selects it (its handles show), a right click selects it and opens
// its class's menu bound to it; a click elsewhere clears the selection. There is no dragging or
// sizing with the handles.

#include "DesignControls.h"
#include "Printable.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class TrpBand;
class TrpComponent;
class TrpCustomReport;
class TrpReportDesignSurface;

// A band's or component's control on the surface.
class TrpDesignControlWidget : public QWidget {
public:
    TrpDesignControlWidget(TrpDesignControl& control, TrpReportDesignSurface& surface);
    ~TrpDesignControlWidget() override;
    // Null once the model freed the control.
    TrpDesignControl* Control() const { return FControl; }
    // Takes the control's bounds, visibility and text.
    void Follow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TrpDesignControl* FControl;
    TrpReportDesignSurface& FSurface;
};

// One of the eight sizing handles.
class TrpHandleWidget : public QWidget {
public:
    TrpHandleWidget(const TrpHandleSet& handles, int index, QWidget* parent);
    void Follow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TrpHandleSet& FHandles;
    int FIndex;
};

class TrpReportDesignSurface : public QWidget, public TrpDesigner {
public:
    explicit TrpReportDesignSurface(QWidget* parent = nullptr);
    ~TrpReportDesignSurface() override;

    // Becomes the report's designer, and its subreports' reports': they enter the design state,
    // every band and component gets its control. Detach (also at destruction) undoes it.
    void Attach(TrpCustomReport& report);
    void Detach();
    TrpCustomReport* Report() const { return FReport; }
    // The report, then each subreport's report after the report holding it (band and object
    // order).
    std::vector<TrpCustomReport*> DesignedReports() const;

    // Lays the bands out from the top, one below the other (area, then caption strip), the
    // report's first, then each subreport's report under a heading strip with its name.
    void LayOut();
    // The top of each heading strip and its text, in order.
    struct THeading {
        int Top;
        QString Text;
    };
    const std::vector<THeading>& Headings() const { return FHeadings; }

    // Shows the component's handles (null: none); the former selection hides its own.
    void Select(TrpComponent* component);
    TrpComponent* Selected() const { return FSelected; }
    const TrpSizingHandles& SizingHandles() const { return FSizingHandles; }
    // The handle widgets, in the order of their tags.
    TrpHandleWidget* HandleWidget(int index) const { return FHandleWidgets.at(size_t(index)); }

    // Opens the control's popup menu (bound to its object) at the global point; the menu stays
    // open until an item is chosen or it is dismissed.
    void ShowPopupMenu(TrpDesignControl& control, const QPoint& globalPos);
    // The menu open now, or null.
    QMenu* ActiveMenu() const { return FActiveMenu; }
    // The control widget of a band or component, or null.
    TrpDesignControlWidget* ControlWidget(const TrpCommunicator* object) const;
    // How many controls have a widget.
    int ControlWidgetCount() const { return int(FWidgets.size()); }

    // Told after a popup item's action ran (the menu bound to the object it acted on).
    std::function<void(TrpPopupMenu&, TrpPopupItem&)> OnMenuItem;

    void DesignerMessage(int message, TrpCommunicator* object, bool posted) override;

    // Height of a band's caption strip.
    static constexpr int StripHeight = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class TrpDesignControlWidget;
    void ControlGone(TrpDesignControlWidget* widget);
    void FollowHandles();

    TrpCustomReport* FReport = nullptr;
    TrpComponent* FSelected = nullptr;
    TrpSizingHandles FSizingHandles;
    std::array<TrpHandleWidget*, 8> FHandleWidgets{};
    std::vector<TrpDesignControlWidget*> FWidgets;
    QPointer<QMenu> FActiveMenu;
    const TrpCommunicator* FActiveMenuObject = nullptr; // what the open menu is bound to
    std::vector<THeading> FHeadings;
};

// The items of a designer popup menu as actions of a QMenu: separators, check marks, enabled and
// visible states, sub-menus; each action is named after its item and clicks it.
void FillDesignMenu(QMenu& target, TrpPopupMenu& menu, const std::function<void(TrpPopupItem&)>& afterClick = {});
