#pragma once
// What a report designer shows of a report, without widgets: the design control of each band and
// component (its place in the designer's pixels, its paint callback, the parent-size locks), the
// popup menu of a band or component class, and the handles a selected component shows (eight
// sizing handles, four selection handles, a bounds rectangle). A designer keeps widgets over
// these objects and follows them through their change callbacks; the objects never open a window.
//
// Popup menus: items are kept sorted by a key made of the group number ("%8d") and the item's
// name, so they appear by group, then by name. An item whose name is a published Boolean property
// of the component the menu is bound to shows the property's value as its check mark and toggles
// it by name (the reflection's setter). One menu serves every object of a class (the report keeps
// it); binding it to the object at hand is the object's UpdatePopupMenu.

#include "Canvas.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class TrpCommunicator;
class TrpPrintable;
class TrpSelectionObject;

// ---- popup menus

// The group of a component's items that switch its settings, after its order items (10) and their
// separator (20). Each component class adds its own items at the end of its source; an item named
// after a published Boolean property toggles it through the menu's binding, and the commands whose
// dialog no form of the engine's registry answers (display format, reset group, calculations,
// timing, bar code set-up, memo lines, shift target) stay disabled.
constexpr int PopupSettingItems = 30;

struct TrpPopupItem {
    QString Name;
    int Group = 0;
    // The engine text number of the caption (0: a caption of its own).
    int Tag = 0;
    QString Caption;
    bool Checked = false;
    // The item shows a check mark (a Boolean property, or one of a set of choices).
    bool Checkable = false;
    bool Enabled = true;
    bool Visible = true;
    bool IsSeparator() const { return Caption == QLatin1String("-"); }
    // What a click does (set by the bound object); empty: nothing.
    std::function<void()> OnClick;
    // Sub-items, in the order they were added.
    std::vector<std::unique_ptr<TrpPopupItem>> Items;
    TrpPopupItem* AddSubItem(const QString& name, const QString& caption);
    TrpPopupItem* FindSubItem(const QString& name) const;
};

class TrpPopupMenu {
public:
    TrpPopupMenu() = default;
    TrpPopupMenu(const TrpPopupMenu&) = delete;
    TrpPopupMenu& operator=(const TrpPopupMenu&) = delete;
    virtual ~TrpPopupMenu() = default;

    // Adds an item unless one of that name exists (then null): in the place of its key among the
    // items, captioned with caption, or with the engine text of textNumber when caption is empty
    // and the number is not 0.
    TrpPopupItem* AddItem(int group, const QString& name, int textNumber, const QString& caption = {});
    // Items of one group, each a name and the engine text number of its caption.
    void AddItems(int group, std::initializer_list<std::pair<const char*, int>> items);
    // By name (case ignored); null when none.
    TrpPopupItem* FindItem(const QString& name) const;
    // Sets the item's handler, when the menu has the item.
    void SetHandler(const QString& name, std::function<void()> handler);
    // Enables or disables the item, when the menu has it.
    void SetEnabled(const QString& name, bool enabled);
    // Disables the items of those names that the menu has.
    void DisableItems(std::initializer_list<const char*> names);
    int Count() const { return int(FItems.size()); }
    TrpPopupItem& Item(int index) const { return *FItems.at(size_t(index)); }
    // The sorted keys, one an item.
    const QStringList& Keys() const { return FKeys; }

    int LanguageIndex() const { return FLanguageIndex; }
    void SetLanguage(int index) { FLanguageIndex = index; }

    // Binds the menu to the object: every item named after a published Boolean property of it
    // shows the property's value and toggles it when clicked; the other items lose the
    // handlers of an object bound before.
    void BindComponent(TrpCommunicator* object);
    TrpCommunicator* Component() const { return FComponent; }
    // Runs the item's handler, then the menu's click handler. Nothing for a disabled item.
    void Click(TrpPopupItem& item);
    // Sets every item's caption whose Tag is not 0 to that engine text, last item first.
    void RefreshCaptions();

    // Told after every item's click (the report's popup-menu click handler).
    std::function<void(TrpPopupMenu&, TrpPopupItem&)> OnItemClick;

private:
    QStringList FKeys;
    std::vector<std::unique_ptr<TrpPopupItem>> FItems;
    TrpCommunicator* FComponent = nullptr;
    int FLanguageIndex = 0;
};

// The menu of a band: a popup menu without behaviour of its own.
class TrpBandPopupMenu : public TrpPopupMenu {};

// ---- design controls

// A band's or component's control in the designer: its bounds in the designer's pixels (left,
// top, width, height), whether it shows, the paint callback, and its popup menu (the report's).
class TrpDesignControl {
public:
    // Parent-size locks: ParentWidth sets 1 and 4, ParentHeight 2 and 8.
    enum : int { lkParentWidth = 5, lkParentHeight = 10 };

    TrpDesignControl() = default;
    TrpDesignControl(const TrpDesignControl&) = delete;
    TrpDesignControl& operator=(const TrpDesignControl&) = delete;
    ~TrpDesignControl();

    QRect Bounds() const { return FBounds; }
    void SetBounds(const QRect& bounds);
    int Left() const { return FBounds.left(); }
    int Top() const { return FBounds.top(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // A band's control shows a text ("  ^  " and the band's caption).
    const QString& Text() const { return FText; }
    void SetText(const QString& text);
    TColor Color = clWhite;

    // The object the control shows (the component or band), and its tag.
    TrpCommunicator* UserData = nullptr;
    int Tag = 0;
    int SizeLocks = 0;
    // Set once the control is made.
    bool Created = true;
    QPoint MouseDownPoint;

    // Paints with the callback, when one is set.
    std::function<void(TCanvas&)> OnPaint;
    void Paint(TCanvas& canvas);
    // Records the point of a mouse press (the designer's handling follows).
    void MouseDown(const QPoint& point) { MouseDownPoint = point; }
    // Asks for a repaint.
    void Invalidate();

    // The popup menu (the report's, not owned) and the call that binds it to the object before
    // it is shown.
    TrpPopupMenu* PopupMenu = nullptr;
    std::function<void(TrpPopupMenu&)> OnPopup;
    // The menu bound to the object, ready to show; null without a menu.
    TrpPopupMenu* PreparePopupMenu();

    // The designer's widget follows the control through these.
    std::function<void()> OnChanged;    // bounds, visibility or text changed
    std::function<void()> OnInvalidate; // to be painted again
    std::function<void()> OnDestroy;

private:
    QRect FBounds;
    bool FVisible = true;
    QString FText;
};

// ---- handles

// One small square of a set of handles.
struct TrpHandleShape {
    QRect Bounds{0, 0, 5, 5};
    bool Visible = false;
    int Tag = 0;
    TColor BrushColor = clBlack;
    TColor PenColor = clBlack;
    // The cursor shown over it: 0 north-west/south-east, 1 north/south, 2 north-east/south-west,
    // 3 west/east; -1 none.
    int Cursor = -1;
    // Raised above the controls when placed (the count of raises, for the view's order).
    int Raised = 0;
};

// A set of handles; the designer follows them through OnChanged.
class TrpHandleSet {
public:
    std::function<void()> OnChanged;
    int Count() const { return int(FShapes.size()); }
    const TrpHandleShape& Handle(int index) const { return FShapes.at(size_t(index)); }
    // Hides the visible ones.
    void Hide();
    bool Showing() const;

protected:
    explicit TrpHandleSet(int count);
    void Changed() {
        if (OnChanged) OnChanged();
    }
    std::vector<TrpHandleShape> FShapes;
};

// Eight 5 x 5 black squares on the corners and the middles of the sides of a rectangle.
class TrpSizingHandles : public TrpHandleSet {
public:
    TrpSizingHandles();
    ~TrpSizingHandles();
    TColor HandleColor() const { return FColor; }
    // Brush and pen of all eight.
    void SetHandleColor(TColor color);
    // Places the handles on the rectangle (left, top, width, height) and shows them.
    void Place(const QRect& bounds);

private:
    friend class TrpSelectionObject;
    TColor FColor = clBlack;
    std::vector<TrpSelectionObject*> FUsers; // cleared when the handles go
};

// Four 5 x 5 silver squares inside the corners of a rectangle.
class TrpSelectionHandles : public TrpHandleSet {
public:
    TrpSelectionHandles();
    void Place(const QRect& bounds);
};

// The rectangle a designer draws while a component is dragged: pen width 2 in the button-shadow
// colour, XOR, no fill; hidden at first.
struct TrpBoundsRect {
    QRect Bounds;
    bool Visible = false;
    int PenWidth = 2;
    TColor PenColor = 0x808080;
};

// The selection of one component: its bounds rectangle and selection handles, or the designer's
// sizing handles when it is given them.
class TrpSelectionObject {
public:
    TrpSelectionObject(TrpPrintable* component, TrpDesignControl* control);
    TrpSelectionObject(const TrpSelectionObject&) = delete;
    TrpSelectionObject& operator=(const TrpSelectionObject&) = delete;
    ~TrpSelectionObject();

    bool Enabled = true;
    TrpBoundsRect BoundsRect;
    TrpSelectionHandles SelectionHandles;
    TrpPrintable* Component() const { return FComponent; }
    TrpDesignControl* Control() const { return FControl; }

    // The designer's sizing handles (not owned; forgotten when they go).
    TrpSizingHandles* SizingHandles() const { return FSizingHandles; }
    void SetSizingHandles(TrpSizingHandles* handles);

    // Hides the bounds rectangle and shows the handles in use on it: the sizing handles,
    // coloured black (white on a control of colour black or $800000), or the selection handles.
    void Show();
    // Hides the handles in use.
    void Hide();
    bool Showing() const { return FShowing; }
    // The rectangle: the control's left and top, the component's width and height in screen
    // pixels (when enabled, with a component and a control).
    void UpdateRect();
    // Places the handles again when they show (after the component moved or changed size).
    void Refresh();

private:
    friend class TrpSizingHandles;
    TrpPrintable* FComponent;
    TrpDesignControl* FControl;
    TrpSizingHandles* FSizingHandles = nullptr;
    bool FShowing = false;
};

// Where the eight sizing handles and the four selection handles go on a rectangle (left, top,
// width, height): their top-left corners, in the order of their tags.
std::array<QPoint, 8> SizingHandlePoints(const QRect& bounds);
std::array<QPoint, 4> SelectionHandlePoints(const QRect& bounds, QSize handle = QSize(5, 5));
