/*
 * Keeps the state a report designer shows: popup menus bound to a report object through
 * reflection, controls that tell a view about changes, and the handles around a selected
 * component. Menu items live in a list sorted beside their keys; binding a menu to an object
 * resets the items' handlers and check marks, and a later click runs the handler and then the
 * menu-wide callback. A selection takes its position from the control and its size from the
 * component, then places either shared sizing handles or its own selection handles. Views learn of
 * changes only through the callbacks, which run synchronously inside the call that made the
 * change.
 */
#include "DesignControls.h"

#include "EngineTexts.h"
#include "Printable.h"
#include "Reflection.h"

#include <algorithm>

// ---- popup menus

TrpPopupItem* TrpPopupItem::AddSubItem(const QString& name, const QString& caption) {
    if (FindSubItem(name)) return nullptr;
    auto item = std::make_unique<TrpPopupItem>();
    item->Name = name;
    item->Caption = caption;
    Items.push_back(std::move(item));
    return Items.back().get();
}

// Searches one level only; the sub-items of a sub-item are not visited.
TrpPopupItem* TrpPopupItem::FindSubItem(const QString& name) const {
    for (const auto& item : Items)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

TrpPopupItem* TrpPopupMenu::AddItem(int group, const QString& name, int textNumber, const QString& caption) {
    if (FindItem(name)) return nullptr;
    // Padding with spaces makes text order follow numeric order for non-negative groups of up to
    // eight digits: group 20 sorts before 100, whereas unpadded "100" would come before "20". The
    // key compares names with case, although FindItem ignores it.
    const QString key = QString::asprintf("%8d", group) + name;
    const auto at = std::lower_bound(FKeys.begin(), FKeys.end(), key);
    const qsizetype index = at - FKeys.begin();
    // FKeys and FItems are parallel, so both must receive the insertion at the same index.
    FKeys.insert(index, key);
    auto item = std::make_unique<TrpPopupItem>();
    item->Name = name;
    item->Group = group;
    item->Tag = textNumber;
    item->Caption = !caption.isEmpty() || textNumber == 0 ? caption : GetEngineMessage(textNumber);
    return FItems.insert(FItems.begin() + index, std::move(item))->get();
}

// A name the menu already has is skipped, since AddItem then returns null and changes nothing.
void TrpPopupMenu::AddItems(int group, std::initializer_list<std::pair<const char*, int>> items) {
    for (const auto& [name, textNumber] : items)
        AddItem(group, QLatin1String(name), textNumber);
}

void TrpPopupMenu::SetHandler(const QString& name, std::function<void()> handler) {
    if (TrpPopupItem* item = FindItem(name)) item->OnClick = std::move(handler);
}

void TrpPopupMenu::SetEnabled(const QString& name, bool enabled) {
    if (TrpPopupItem* item = FindItem(name)) item->Enabled = enabled;
}

void TrpPopupMenu::DisableItems(std::initializer_list<const char*> names) {
    for (const char* name : names)
        SetEnabled(QLatin1String(name), false);
}

TrpPopupItem* TrpPopupMenu::FindItem(const QString& name) const {
    for (const auto& item : FItems)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

namespace {

// The object's published Boolean property of that name that can be written, or null.
const TrfProperty* WritableBooleanProperty(TrpCommunicator* object, const QString& name) {
    const TrfClass* rtti = object ? TrfRTTIClassRegistry::FindRTTIClass(*object) : nullptr;
    // Dotted names are refused, so an item can bind only to a property named directly on the
    // object.
    if (!rtti || name.contains(QLatin1Char('.'))) return nullptr;
    void* handle = object;
    const TrfProperty* property = rtti->FindProperty(name, handle);
    // Both accessors are required because a toggle reads the current value before it writes the
    // opposite.
    return property && property->DataType == rtBoolean && property->Set && property->Get ? property : nullptr;
}

// The object must not be null. A missing class or a failed read counts as false.
bool BooleanPropertyValue(TrpCommunicator* object, const QString& name) {
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(*object);
    TrpVariant value;
    return rtti && rtti->GetPropValue(object, name, value) && value.AsBoolean();
}

} // namespace

// Call this before SetHandler for object-specific commands, because it clears the handler of every
// top-level item. A null object leaves all of them unbound and uncheckable. Enabled, Visible and
// sub-items are left as they were.
void TrpPopupMenu::BindComponent(TrpCommunicator* object) {
    FComponent = object;
    for (const auto& owned : FItems) {
        TrpPopupItem& item = *owned;
        item.OnClick = nullptr;
        item.Checkable = false;
        item.Checked = false;
        if (!WritableBooleanProperty(object, item.Name)) continue;
        item.Checkable = true;
        item.Checked = BooleanPropertyValue(object, item.Name);
        const QString name = item.Name;
        // The lambda holds a plain pointer, so the object must outlive the binding or the menu
        // must be bound anew before a click. It reads the property at click time and does not rely
        // on Checked, which is a snapshot from binding.
        item.OnClick = [object, name] {
            const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(*object);
            if (rtti) rtti->SetPropValue(object, name, TrpVariant(!BooleanPropertyValue(object, name)));
        };
    }
}

void TrpPopupMenu::Click(TrpPopupItem& item) {
    if (!item.Enabled || !item.Visible || item.IsSeparator()) return;
    // The handler may bind the menu anew: keep it for the call.
    const std::function<void()> handler = item.OnClick;
    if (handler) handler();
    // Runs for an item without a handler too, so the menu's owner can act on items by name.
    if (OnItemClick) OnItemClick(*this, item);
}

void TrpPopupMenu::RefreshCaptions() {
    for (auto item = FItems.rbegin(); item != FItems.rend(); ++item)
        if ((*item)->Tag != 0) (*item)->Caption = GetEngineMessage((*item)->Tag);
}

// ---- design controls

TrpDesignControl::~TrpDesignControl() {
    if (OnDestroy) OnDestroy();
}

void TrpDesignControl::SetBounds(const QRect& bounds) {
    // The early return ends feedback: a view that writes the same bounds back from OnChanged
    // causes no second notification.
    if (bounds == FBounds) return;
    FBounds = bounds;
    if (OnChanged) OnChanged();
}

void TrpDesignControl::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    if (OnChanged) OnChanged();
}

void TrpDesignControl::SetText(const QString& text) {
    if (text == FText) return;
    FText = text;
    if (OnChanged) OnChanged();
    Invalidate();
}

void TrpDesignControl::Paint(TCanvas& canvas) {
    if (OnPaint) OnPaint(canvas);
}

void TrpDesignControl::Invalidate() {
    if (OnInvalidate) OnInvalidate();
}

TrpPopupMenu* TrpDesignControl::PreparePopupMenu() {
    if (!PopupMenu) return nullptr;
    // The menu may be shared between objects, so it is bound on each request, just before it is
    // shown.
    if (OnPopup) OnPopup(*PopupMenu);
    return PopupMenu;
}

// ---- handles

std::array<QPoint, 8> SizingHandlePoints(const QRect& b) {
    // Width and height are used because QRect::right() is left + width - 1. For left 10, top 20,
    // width 100, height 50 the corners go to (8,18), (108,18), (8,68) and (108,68); the offset of
    // 2 centres a 5-pixel square on each point.
    const int l = b.left(), t = b.top(), w = b.width(), h = b.height();
    return {QPoint(l - 2, t - 2),         QPoint(l + w / 2 - 2, t - 2),     QPoint(l + w - 2, t - 2),
            QPoint(l - 2, t + h / 2 - 2), QPoint(l + w - 2, t + h / 2 - 2), QPoint(l - 2, t + h - 2),
            QPoint(l + w / 2 - 2, t + h - 2), QPoint(l + w - 2, t + h - 2)};
}

std::array<QPoint, 4> SelectionHandlePoints(const QRect& b, QSize handle) {
    // With left 10, width 100 and a 5-pixel handle this gives 105, so the handle covers columns
    // 105 to 109 and stays inside the rectangle.
    const int right = b.left() + b.width() - handle.width();
    const int bottom = b.top() + b.height() - handle.height();
    return {QPoint(b.left(), b.top()), QPoint(right, b.top()), QPoint(b.left(), bottom), QPoint(right, bottom)};
}

TrpHandleSet::TrpHandleSet(int count) : FShapes(size_t(count)) {
    for (int i = 0; i < count; ++i)
        FShapes[size_t(i)].Tag = i;
}

// Notifies once, and only if some handle was visible.
void TrpHandleSet::Hide() {
    bool changed = false;
    for (TrpHandleShape& shape : FShapes) {
        changed = changed || shape.Visible;
        shape.Visible = false;
    }
    if (changed) Changed();
}

bool TrpHandleSet::Showing() const {
    return std::any_of(FShapes.begin(), FShapes.end(), [](const TrpHandleShape& s) { return s.Visible; });
}

TrpSizingHandles::TrpSizingHandles() : TrpHandleSet(8) {
    // Opposite handles, i and 7 - i, share a cursor, which relies on the order of
    // SizingHandlePoints.
    static constexpr int cursors[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    for (int i = 0; i < 8; ++i)
        FShapes[size_t(i)].Cursor = cursors[i];
}

TrpSizingHandles::~TrpSizingHandles() {
    // Clears the users' back pointers, so that they fall back to their own selection handles.
    for (TrpSelectionObject* user : FUsers)
        user->FSizingHandles = nullptr;
}

void TrpSizingHandles::SetHandleColor(TColor color) {
    FColor = color;
    for (TrpHandleShape& shape : FShapes)
        shape.BrushColor = shape.PenColor = color;
    Changed();
}

void TrpSizingHandles::Place(const QRect& bounds) {
    const std::array<QPoint, 8> points = SizingHandlePoints(bounds);
    for (size_t i = 0; i < points.size(); ++i) {
        TrpHandleShape& shape = FShapes[i];
        shape.Bounds.moveTopLeft(points[i]);
        shape.Visible = true;
        ++shape.Raised;
    }
    Changed();
}

TrpSelectionHandles::TrpSelectionHandles() : TrpHandleSet(4) {
    for (TrpHandleShape& shape : FShapes)
        shape.BrushColor = shape.PenColor = 0xC0C0C0;
}

void TrpSelectionHandles::Place(const QRect& bounds) {
    for (size_t i = 0; i < FShapes.size(); ++i) {
        TrpHandleShape& shape = FShapes[i];
        const std::array<QPoint, 4> points = SelectionHandlePoints(bounds, shape.Bounds.size());
        shape.Bounds.moveTopLeft(points[i]);
        shape.Visible = true;
        ++shape.Raised;
    }
    Changed();
}

TrpSelectionObject::TrpSelectionObject(TrpPrintable* component, TrpDesignControl* control)
    : FComponent(component), FControl(control) {
    UpdateRect();
}

TrpSelectionObject::~TrpSelectionObject() {
    // Hides the shared handles if this selection shows them and leaves their user list, which
    // would otherwise keep a dangling pointer.
    SetSizingHandles(nullptr);
}

void TrpSelectionObject::SetSizingHandles(TrpSizingHandles* handles) {
    if (handles == FSizingHandles) return;
    if (FSizingHandles) {
        if (FShowing) FSizingHandles->Hide();
        std::erase(FSizingHandles->FUsers, this);
    }
    FSizingHandles = handles;
    // Registration lets the handles' destructor reach this selection. The new handles are not
    // placed here; that takes a Show or Refresh.
    if (handles) handles->FUsers.push_back(this);
}

void TrpSelectionObject::Show() {
    if (!FComponent) return;
    BoundsRect.Visible = false;
    // The rectangle must be current before any handles are placed on it.
    UpdateRect();
    if (FSizingHandles) {
        const bool dark = FControl && (FControl->Color == clBlack || FControl->Color == 0x800000);
        FSizingHandles->SetHandleColor(dark ? clWhite : clBlack);
        FSizingHandles->Place(BoundsRect.Bounds);
    } else {
        SelectionHandles.Place(BoundsRect.Bounds);
    }
    FShowing = true;
}

void TrpSelectionObject::Hide() {
    if (FSizingHandles)
        FSizingHandles->Hide();
    else
        SelectionHandles.Hide();
    FShowing = false;
}

void TrpSelectionObject::UpdateRect() {
    // When this returns early the previous rectangle stays, and Show places the handles on that
    // one.
    if (!Enabled || !FComponent || !FControl) return;
    BoundsRect.Bounds = QRect(FControl->Left(), FControl->Top(), FComponent->spWidth(), FComponent->spHeight());
}

void TrpSelectionObject::Refresh() {
    // Runs even while the handles are hidden, so BoundsRect follows the component regardless.
    UpdateRect();
    if (FShowing) Show();
}
