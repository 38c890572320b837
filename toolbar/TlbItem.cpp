/*
 * Keeps a tree of toolbar items, the image lists they draw from and an item that hosts a widget.
 * Setters that announce a change store the value first; NotifyChanged then passes it to the
 * parent, whose AnnounceChange calls the registered listeners, so an item without a parent stays
 * silent there. Parents own their children, while links between items are plain pointers kept in
 * step on both sides. A linked QAction feeds values in through ActionChanged, and clicks go out
 * through PerformClick. Listeners and handlers can run in the middle of an operation, which is why
 * lists are copied and searches repeated.
 */
#include "TlbItem.h"

#include "TlbSession.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QCoreApplication>
#include <QKeySequence>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace {

const QString IndexError = QStringLiteral("Toolbar item index out of range");

// A shortcut search restarts when handlers changed the tree under it; never for ever.
constexpr int MaxShortCutRestarts = 16;

// Runs a handler and reports a std::exception instead of passing it on, so a failing OnPopup does
// not stop the shortcut on its way and a failing posted click does not unwind into Qt's event
// loop. Exceptions of other types still pass through.
void Guarded(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        ReportTlbException(error);
    }
}

} // namespace

// ---- image lists

TTlbImageList::TTlbImageList(QSize imageSize, QObject* parent) : QObject(parent), FImageSize(imageSize) {}

void TTlbImageList::SetImageSize(QSize size) {
    if (size == FImageSize) return;
    FImageSize = size;
    // The stored pixmaps were scaled to the former size, so they cannot stay; the caller has to
    // add them again.
    FImages.clear();
    emit Changed();
}

int TTlbImageList::Add(const QPixmap& image) {
    // Proportions are not kept: a 32x16 picture added to a 16x16 list is squeezed to half its
    // width.
    FImages.push_back(image.size() == FImageSize ? image
                                                 : image.scaled(FImageSize, Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation));
    emit Changed();
    return Count() - 1;
}

void TTlbImageList::Clear() {
    if (FImages.empty()) return;
    FImages.clear();
    emit Changed();
}

void TTlbImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
    if (index < 0 || index >= Count()) return;
    const QPixmap& image = FImages[size_t(index)];
    if (enabled) {
        painter.drawPixmap(x, y, image);
        return;
    }
    QStyleOption option;
    // The style's disabled look needs a QApplication; under a plainer application object the image
    // is drawn at 40% opacity instead.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        painter.drawPixmap(x, y, QApplication::style()->generatedIconPixmap(QIcon::Disabled, image, &option));
        return;
    }
    painter.save();
    painter.setOpacity(0.4);
    painter.drawPixmap(x, y, image);
    painter.restore();
}

// The old connections go first, so a replaced list can no longer call the holder. When the list is
// destroyed, QPointer is already null by the time destroyed() is emitted, so the callback sees
// Get() return nullptr. With a null list the callback is not kept.
void TTlbImageLink::Set(TTlbImageList* list, std::function<void()> changed) {
    QObject::disconnect(FChanged);
    QObject::disconnect(FDestroyed);
    FList = list;
    if (!list) return;
    FChanged = QObject::connect(list, &TTlbImageList::Changed, changed);
    FDestroyed = QObject::connect(list, &QObject::destroyed, changed);
}

TTlbCustomImageList::TTlbCustomImageList(QSize imageSize, QObject* parent) : TTlbImageList(imageSize, parent) {}

// A list cannot be its own companion; that request counts as none. A change in the companion is
// passed on as a change of this list, so holders need to watch only this one.
void TTlbCustomImageList::SetCompanion(TTlbImageLink& link, TTlbImageList* list) {
    if (list == this) list = nullptr;
    if (list == link.Get()) return;
    link.Set(list, [this] { emit Changed(); });
    emit Changed();
}

void TTlbCustomImageList::SetCheckedList(TTlbImageList* list) {
    SetCompanion(FCheckedList, list);
}

void TTlbCustomImageList::SetDisabledList(TTlbImageList* list) {
    SetCompanion(FDisabledList, list);
}

void TTlbCustomImageList::SetHotList(TTlbImageList* list) {
    SetCompanion(FHotList, list);
}

void TTlbCustomImageList::SetSourceBitmap(const QPixmap& bitmap) {
    FSourceBitmap = bitmap;
    LoadSource();
}

void TTlbCustomImageList::SetSourceMaskColor(QRgb colour) {
    if (colour == FSourceMaskColor) return;
    FSourceMaskColor = colour;
    LoadSource();
}

void TTlbCustomImageList::LoadSource() {
    // An empty picture leaves the present images alone, including those put in with Add.
    if (FSourceBitmap.isNull()) return;
    const QSize size = ImageSize();
    if (size.isEmpty()) return;
    QPixmap masked = FSourceBitmap;
    masked.setMask(FSourceBitmap.createMaskFromColor(QColor::fromRgb(FSourceMaskColor), Qt::MaskInColor));
    QSignalBlocker quiet(this); // one change for the whole picture
    Clear();
    // Only whole pieces are taken: with 16-pixel images a picture 40 wide gives pieces at 0 and
    // 16, and the last 8 columns are dropped.
    for (int left = 0; left + size.width() <= masked.width(); left += size.width())
        Add(masked.copy(left, 0, size.width(), size.height()));
    // Signals must be unblocked before the emit below, or the one Changed for the whole picture
    // would be lost as well.
    quiet.unblock();
    emit Changed();
}

// The same index is used in whichever list is chosen. A companion with fewer images draws nothing
// for a higher index; there is no falling back to this list.
void TTlbCustomImageList::DrawForItem(QPainter& painter, int x, int y, bool checked, bool hot, bool enabled,
                                      int index) const {
    if (!enabled && FDisabledList.Get())
        FDisabledList.Get()->Draw(painter, x, y, index, true);
    else if (checked && FCheckedList.Get())
        FCheckedList.Get()->Draw(painter, x, y, index, enabled);
    else if (hot && FHotList.Get())
        FHotList.Get()->Draw(painter, x, y, index, enabled);
    else
        Draw(painter, x, y, index, enabled);
}

// ---- the tree

TTlbCustomItem::TTlbCustomItem() = default;

// The order matters. The click target goes first, so clicks still queued find nothing. Children
// are then detached from the last to the first while the listeners are still registered, so each
// removal is announced. Links are cut in both directions, and the action and image connections,
// whose callbacks hold this pointer, are closed before the members go.
TTlbCustomItem::~TTlbCustomItem() {
    FClickTarget.reset();
    while (!FChildren.empty())
        Delete(Count() - 1).reset();
    SetLinkSubitems(nullptr);
    // Iterates over a copy because SetLinkSubitems(nullptr) erases the linking item from
    // FLinkedBy.
    for (TTlbCustomItem* linking : std::vector<TTlbCustomItem*>(FLinkedBy))
        linking->SetLinkSubitems(nullptr);
    QObject::disconnect(FActionChanged);
    FImages.Set(nullptr, nullptr);
    FSubMenuImages.Set(nullptr, nullptr);
    // The views listening here forget the item.
    const std::vector<TListenerRecord> listeners = FListeners;
    // ItemDestroying may unregister listeners, so the loop runs over a copy and calls only records
    // whose Id is still in the live list.
    for (const TListenerRecord& record : listeners)
        if (std::any_of(FListeners.begin(), FListeners.end(),
                        [&](const TListenerRecord& r) { return r.Id == record.Id; }))
            record.Listener->ItemDestroying(*this);
}

TTlbCustomItem* TTlbCustomItem::Items(int index) const {
    if (index < 0 || index >= Count()) throw ETBItemError(IndexError);
    return FChildren[size_t(index)].get();
}

// Everything that can be refused is refused here, before ownership moves, so the caller's
// unique_ptr is untouched on failure. The walk up the parents catches a root being put into its
// own descendant: for root > A > B, inserting root into B goes B, A, root and throws.
void TTlbCustomItem::CheckInsert(int index, const TTlbCustomItem* item) const {
    if (!item) throw ETBItemError(QStringLiteral("Toolbar item cannot be inserted into itself"));
    if (item->FParent) throw ETBItemError(QStringLiteral("Toolbar item already inserted"));
    if (index < 0 || index > Count()) throw ETBItemError(IndexError);
    for (const TTlbCustomItem* holder = this; holder; holder = holder->FParent)
        if (holder == item) throw ETBItemError(QStringLiteral("Toolbar item cannot be inserted into itself"));
}

TTlbCustomItem& TTlbCustomItem::Insert(int index, std::unique_ptr<TTlbCustomItem>&& item) {
    CheckInsert(index, item.get());
    TTlbCustomItem& inserted = *item;
    InsertChecked(index, std::move(item));
    return inserted;
}

// Expects arguments that passed CheckInsert. The child is in place with its parent set before
// listeners hear of it. BeginUpdate and EndUpdate stay paired even when a listener throws, and in
// that case the child remains in the tree. Inherited options are worked out last, since they
// depend on the new parent.
void TTlbCustomItem::InsertChecked(int index, std::unique_ptr<TTlbCustomItem> item) {
    TTlbCustomItem* inserted = item.get();
    FChildren.insert(FChildren.begin() + index, std::move(item));
    inserted->FParent = this;
    AnnounceChange(TTlbChangeKind::BeginUpdate, nullptr, 0);
    try {
        AnnounceChange(TTlbChangeKind::ChildInserted, inserted, index);
    } catch (...) {
        AnnounceChange(TTlbChangeKind::EndUpdate, nullptr, 0);
        throw;
    }
    AnnounceChange(TTlbChangeKind::EndUpdate, nullptr, 0);
    inserted->UpdateOptionsInForce();
}

// Listeners are told while the child is still at its index. The index is used again afterwards, so
// a listener must not add or remove children of this item during that call. The detached child
// keeps the options in force it had until it is inserted again or its options are set.
std::unique_ptr<TTlbCustomItem> TTlbCustomItem::Delete(int index) {
    if (index < 0 || index >= Count()) throw ETBItemError(IndexError);
    AnnounceChange(TTlbChangeKind::ChildDeleting, FChildren[size_t(index)].get(), index);
    std::unique_ptr<TTlbCustomItem> child = std::move(FChildren[size_t(index)]);
    FChildren.erase(FChildren.begin() + index);
    child->FParent = nullptr;
    return child;
}

std::unique_ptr<TTlbCustomItem> TTlbCustomItem::Remove(TTlbCustomItem* item) {
    const int index = IndexOf(item);
    return index >= 0 ? Delete(index) : nullptr;
}

int TTlbCustomItem::IndexOf(const TTlbCustomItem* item) const {
    for (size_t i = 0; i < FChildren.size(); ++i)
        if (FChildren[i].get() == item) return int(i);
    return -1;
}

// The target is the index the item has afterwards: in A B C D, Move(0, 2) first leaves B C D and
// then gives B C A D. InsertChecked announces its own update pair inside this one, so listeners
// must cope with nested updates. Equal indexes return before the range check.
void TTlbCustomItem::Move(int from, int to) {
    if (from == to) return;
    if (to < 0 || to >= Count() || from < 0 || from >= Count()) throw ETBItemError(IndexError);
    AnnounceChange(TTlbChangeKind::BeginUpdate, nullptr, 0);
    try {
        std::unique_ptr<TTlbCustomItem> moved = Delete(from);
        InsertChecked(to, std::move(moved));
    } catch (...) {
        AnnounceChange(TTlbChangeKind::EndUpdate, nullptr, 0);
        throw;
    }
    AnnounceChange(TTlbChangeKind::EndUpdate, nullptr, 0);
}

// ---- properties

void TTlbCustomItem::SetName(const QString& name) {
    if (name == FName) return;
    FName = name;
    if (FParent) FParent->AnnounceChange(TTlbChangeKind::NameChanged, this, FParent->IndexOf(this));
}

void TTlbCustomItem::SetCaption(const QString& caption) {
    if (caption == FCaption) return;
    FCaption = caption;
    NotifyChanged(true);
}

void TTlbCustomItem::SetChecked(bool checked) {
    if (checked == FChecked) return;
    FChecked = checked;
    NotifyChanged(false);
    // Group 0 means no group. Checking an item clears the others of its group under the same
    // parent; the nested calls pass false and so go no further. Unchecking the only checked item
    // leaves the group with none.
    if (checked && FGroupIndex != 0 && FParent)
        for (const auto& sibling : FParent->FChildren)
            if (sibling.get() != this && sibling->FGroupIndex == FGroupIndex) sibling->SetChecked(false);
}

void TTlbCustomItem::SetShowMode(TTlbShowMode mode) {
    if (mode == FShowMode) return;
    FShowMode = mode;
    NotifyChanged(true);
}

void TTlbCustomItem::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    AfterEnabledChange();
}

void TTlbCustomItem::SetImageIndex(int index) {
    if (index == FImageIndex) return;
    // Only gaining or losing an image asks for a new layout: from -1 to 2 is a relayout, from 2 to
    // 5 just a repaint.
    const bool shownBefore = FImageIndex >= 0;
    FImageIndex = index;
    NotifyChanged(shownBefore != (index >= 0));
}

void TTlbCustomItem::SetImages(TTlbImageList* images) {
    if (images == FImages.Get()) return;
    const QSize before = FImages.Get() ? FImages.Get()->ImageSize() : QSize();
    // When this callback runs the list already has its new size, so the former one has to come
    // from FLastImageSize. A destroyed list gives an invalid QSize, which differs from a real size
    // and so causes a relayout.
    FImages.Set(images, [this] {
        const QSize size = FImages.Get() ? FImages.Get()->ImageSize() : QSize();
        const bool relayout = size != FLastImageSize;
        FLastImageSize = size;
        NotifyChanged(relayout);
    });
    FLastImageSize = images ? images->ImageSize() : QSize();
    NotifyChanged(FLastImageSize != before);
}

void TTlbCustomItem::SetSubMenuImages(TTlbImageList* images) {
    if (images == FSubMenuImages.Get()) return;
    // Announced on this item rather than through the parent, as NotifyChanged would do, so it
    // reaches the listeners of this item's own children.
    FSubMenuImages.Set(images, [this] { AnnounceChange(TTlbChangeKind::SubMenuImagesChanged, nullptr, 0); });
    AnnounceChange(TTlbChangeKind::SubMenuImagesChanged, nullptr, 0);
}

void TTlbCustomItem::SetBehaviour(TTlbBehaviours behaviour) {
    if (behaviour == FBehaviour) return;
    FBehaviour = behaviour;
    NotifyChanged(true);
}

void TTlbCustomItem::SetOptions(TTlbItemOptions options) {
    FOptions = options;
    UpdateOptionsInForce();
}

void TTlbCustomItem::SetRemovedOptions(TTlbItemOptions options) {
    FRemovedOptions = options;
    UpdateOptionsInForce();
}

void TTlbCustomItem::SetTakeParentOptions(bool take) {
    FTakeParentOptions = take;
    UpdateOptionsInForce();
}

// Own options are added after the removals, so an option in both sets stays on. With a parent at
// tboDefault and tboShowHint, tboShowHint removed and tboDropdownArrow set here, the result is
// tboDropdownArrow alone.
void TTlbCustomItem::UpdateOptionsInForce() {
    TTlbItemOptions options;
    if (FTakeParentOptions && FParent) options = FParent->FOptionsInForce & ~TTlbItemOptions(TTlbItemOption::tboDefault);
    options &= ~FRemovedOptions;
    options |= FOptions;
    if (!options.testFlag(TTlbItemOption::tboToolbarStyle)) options &= ~TTlbItemOptions(TTlbItemOption::tboToolbarSize);
    // The two hint options are stored like the others, but a change in them alone announces
    // nothing.
    const TTlbItemOptions quiet = TTlbItemOption::tboLongHintInMenuOnly | TTlbItemOption::tboShowHint;
    const bool changed = ((options ^ FOptionsInForce) & ~quiet) != TTlbItemOptions();
    FOptionsInForce = options;
    if (changed) NotifyChanged(true);
    // Children are visited even when nothing was announced, because a change in a hint option must
    // still reach them.
    for (const auto& child : FChildren)
        if (child->FTakeParentOptions) child->UpdateOptionsInForce();
}

// FLinkedBy on the target mirrors FLinkSubitems here, which lets either item's destructor undo the
// link. Both sides are up to date before LinkChanged is announced.
void TTlbCustomItem::SetLinkSubitems(TTlbCustomItem* item) {
    if (item == this) item = nullptr;
    if (item == FLinkSubitems) return;
    if (FLinkSubitems) std::erase(FLinkSubitems->FLinkedBy, this);
    FLinkSubitems = item;
    if (item) item->FLinkedBy.push_back(this);
    AnnounceChange(TTlbChangeKind::LinkChanged, nullptr, 0);
}

void TTlbCustomItem::SetVisible(bool visible) {
    if (visible == FVisible) return;
    FVisible = visible;
    NotifyChanged(true);
}

// ---- texts

QString TTlbCustomItem::ShownCaption() const {
    const qsizetype tab = FCaption.indexOf(u'\t');
    return tab < 0 ? FCaption : FCaption.left(tab);
}

QString TTlbCustomItem::ShortCutText() const {
    // A TAB in the caption wins over FShortCut even with nothing after it: "Open\tCtrl+O" gives
    // "Ctrl+O", while "Open\t" gives an empty text whatever the shortcut is.
    const qsizetype tab = FCaption.indexOf(u'\t');
    if (tab >= 0) return FCaption.mid(tab + 1);
    return FShortCut ? QKeySequence(FShortCut).toString(QKeySequence::NativeText) : QString();
}

QString TTlbCustomItem::ShortHint() const {
    const qsizetype bar = FHint.indexOf(u'|');
    return bar < 0 ? FHint : FHint.left(bar);
}

QString TTlbCustomItem::LongHint() const {
    const qsizetype bar = FHint.indexOf(u'|');
    return bar < 0 ? FHint : FHint.mid(bar + 1);
}

// ---- the action link

namespace {

const char* const HelpContextProperty = "HelpContext";
const char* const ImageIndexProperty = "ImageIndex";

int ActionInteger(const QAction& action, const char* name, int unset) {
    bool ok = false;
    // A missing property, or one that is no number, makes toInt report failure and so yields the
    // unset value.
    const int value = action.property(name).toInt(&ok);
    return ok ? value : unset;
}

void SetActionInteger(QAction& action, const char* name, int value) {
    // The isValid test matters because a missing property also reads as 0: without it, setting
    // image index 0 on a fresh action would be skipped and the index would stay -1.
    if (action.property(name).isValid() && action.property(name).toInt() == value) return;
    action.setProperty(name, value);
    // Setting a dynamic property does not make QAction emit changed(), so it is emitted here for
    // the linked items.
    emit action.changed();
}

} // namespace

int ActionHelpContext(const QAction& action) {
    return ActionInteger(action, HelpContextProperty, 0);
}

void SetActionHelpContext(QAction& action, int context) {
    SetActionInteger(action, HelpContextProperty, context);
}

int ActionImageIndex(const QAction& action) {
    return ActionInteger(action, ImageIndexProperty, -1);
}

void SetActionImageIndex(QAction& action, int index) {
    SetActionInteger(action, ImageIndexProperty, index);
}

void TTlbCustomItem::SetAction(QAction* action, bool checkDefaults) {
    if (action == FAction) return;
    // Unlinking stops the updates but leaves the item with the values it took from the action.
    QObject::disconnect(FActionChanged);
    FAction = action;
    if (!action) return;
    FActionChanged = QObject::connect(action, &QAction::changed, [this] { ActionChanged(false, false); });
    ActionChanged(true, checkDefaults);
}

// Copies the action's state into the item value by value. If the action's text goes from "Open" to
// "Load", an item captioned "Open" follows, while one renamed to "Open file" keeps its caption.
// Calling it again with nothing changed has no effect, as each setter returns early on an equal
// value.
void TTlbCustomItem::ActionChanged(bool all, bool checkDefaults) {
    if (!FAction) return;
    TActionState now;
    now.Checkable = FAction->isCheckable();
    now.Text = FAction->text();
    now.Checked = FAction->isChecked();
    now.Enabled = FAction->isEnabled();
    now.ToolTip = FAction->toolTip();
    // Only the first key combination of a multi-key shortcut is kept.
    now.ShortCut = FAction->shortcut().isEmpty() ? 0 : FAction->shortcut()[0].toCombined();
    now.Visible = FAction->isVisible();
    now.HelpContext = ActionHelpContext(*FAction);
    now.ImageIndex = ActionImageIndex(*FAction);
    const TActionState before = FActionState;
    // Stored before the setters below run, because they call listeners: if one changes the action
    // and this method is entered again, it compares with the current state. This call goes on with
    // its own copy in before.
    FActionState = now;
    // Whether the item takes a value: every value on the first assignment (where the item
    // still holds its default in check-defaults mode), later only while it held the action's.
    const auto takes = [&](const auto& itemValue, const auto& defaultValue, const auto& formerValue) {
        if (all) return !checkDefaults || itemValue == defaultValue;
        return itemValue == formerValue;
    };
    if (takes(FAutoCheck, false, before.Checkable)) FAutoCheck = now.Checkable;
    if (takes(FCaption, QString(), before.Text)) SetCaption(now.Text);
    if (takes(FChecked, false, before.Checked)) SetChecked(now.Checked);
    if (takes(FEnabled, true, before.Enabled)) SetEnabled(now.Enabled);
    if (takes(FHint, QString(), before.ToolTip)) FHint = now.ToolTip;
    if (takes(FShortCut, 0, before.ShortCut)) FShortCut = now.ShortCut;
    if (takes(FVisible, true, before.Visible)) SetVisible(now.Visible);
    if (takes(FHelpContext, 0, before.HelpContext)) FHelpContext = now.HelpContext;
    if (takes(FImageIndex, -1, before.ImageIndex)) SetImageIndex(now.ImageIndex);
}

void TTlbCustomItem::UpdateFromAction() {
    if (!FAction || !QCoreApplication::instance()) return;
    TTlbSession::Of().UpdateAction(*FAction);
    // Called directly as well as through the changed() connection, so the item is brought up to
    // date even if the update emitted no signal.
    ActionChanged(false, false);
}

// ---- listeners

void TTlbCustomItem::RegisterListener(ITlbItemListener* listener) {
    for (TListenerRecord& record : FListeners)
        if (record.Listener == listener) {
            ++record.Count;
            return;
        }
    FListeners.push_back({listener, 1, FNextListenerId++});
}

void TTlbCustomItem::UnregisterListener(ITlbItemListener* listener) {
    for (auto it = FListeners.begin(); it != FListeners.end(); ++it)
        if (it->Listener == listener) {
            if (--it->Count == 0) FListeners.erase(it);
            return;
        }
}

void TTlbCustomItem::CallListeners(TTlbCustomItem& owner, TTlbCustomItem* ancestor, bool relayed,
                                   TTlbCustomItem* item, int index, TTlbChangeKind kind) {
    size_t position = 0;
    while (position < owner.FListeners.size()) {
        // Copied because a call may add or remove records and so move the vector's storage. With A
        // B C, if B unregisters itself, C moves to position 1; the Id there no longer matches, the
        // position stays, and C is called next. A listener added during the round is still reached
        // in it.
        const TListenerRecord record = owner.FListeners[position];
        record.Listener->ItemNotify(ancestor, relayed, item, index, kind);
        // A listener that unregistered itself has moved the next one to this position.
        if (position < owner.FListeners.size() && owner.FListeners[position].Id == record.Id) ++position;
    }
}

void TTlbCustomItem::AnnounceChange(TTlbChangeKind kind, TTlbCustomItem* item, int index) {
    // The relay goes up one level only: it calls the parent's own listeners and does not climb
    // further if the parent is inline too.
    if (Has(TTlbBehaviour::InlineSubitems) && FParent) CallListeners(*FParent, this, true, item, index, kind);
    // A listener may change links during its call, which edits FLinkedBy, so a copy is walked.
    for (TTlbCustomItem* linking : std::vector<TTlbCustomItem*>(FLinkedBy))
        if (linking != FParent && linking->Has(TTlbBehaviour::InlineSubitems) && linking->FParent)
            CallListeners(*linking->FParent, linking, true, item, index, kind);
    CallListeners(*this, this, false, item, index, kind);
}

// ---- behaviour

void TTlbCustomItem::NotifyChanged(bool relayout) {
    if (!FParent) return;
    FParent->AnnounceChange(relayout ? TTlbChangeKind::Relayout : TTlbChangeKind::Repaint, this,
                            FParent->IndexOf(this));
}

void TTlbCustomItem::FirePopupEvent(TTlbCustomItem& sender, bool viaLink) {
    if (OnPopup) OnPopup(sender, viaLink);
    // The click belongs to this item even when the event came through a link and sender is the
    // linking item.
    if (!Has(TTlbBehaviour::SplitButton)) PerformClick();
}

void TTlbCustomItem::AfterEnabledChange() {
    NotifyChanged(false);
}

void TTlbCustomItem::PerformClick() {
    // An item whose action is checkable is not toggled here. When it has no OnClick, trigger()
    // below toggles the action and ActionChanged copies the result back.
    if (FAutoCheck && !(FAction && FAction->isCheckable() == FAutoCheck)) SetChecked(!FChecked);
    if (FAction && !OnClick) {
        FAction->trigger();
        return;
    }
    if (OnClick) OnClick(*this);
}

TTlbCustomItem::TClickHandle TTlbCustomItem::ClickHandle() {
    if (!FClickTarget) FClickTarget = std::make_shared<TTlbCustomItem*>(this);
    return FClickTarget;
}

void TTlbCustomItem::PostClick(const TClickHandle& target) {
    if (!QCoreApplication::instance()) return;
    QObject* context = &TTlbSession::Of(); // a hidden object of the application
    QMetaObject::invokeMethod(
        context,
        [target] {
            // The lock fails once the item's destructor has reset FClickTarget, so a click queued
            // for a destroyed item does nothing.
            if (const std::shared_ptr<TTlbCustomItem*> item = target.lock()) {
                Guarded([&] { (*item)->PerformClick(); });
                TTlbSession::Of().RequestActionUpdate(); // the click may have changed them
            }
        },
        Qt::QueuedConnection);
}

// ---- shortcuts

TTlbCustomItem::TShortCutMatch
TTlbCustomItem::FindShortCut(int shortcut, int depth, std::vector<std::pair<TTlbCustomItem*, int>>& searched) {
    TTlbCustomItem* level = this;
    while (level->FLinkSubitems) {
        // Depth counts link hops, not tree levels. Two items linked to each other would keep this
        // loop going for ever; hop 26 ends it with no match.
        if (++depth > MaxLinkHops) return {};
        level = level->FLinkSubitems;
    }
    // A level already searched at this depth or nearer holds nothing more.
    for (const auto& [item, atDepth] : searched)
        if (item == level && atDepth <= depth) return {};
    // Noted before descending, so a link back to this level ends the search there. The depth is
    // kept because a level first reached after 24 hops may have run out of hops below it, and is
    // worth searching again when reached after 3.
    searched.emplace_back(level, depth);
    for (const auto& child : level->FChildren) {
        if (child->FShortCut == shortcut) return {child.get(), nullptr};
        const TShortCutMatch below = child->FindShortCut(shortcut, depth, searched);
        // Each level replaces ViaChild with its own direct child. For root > File > Recent > item,
        // File's search reports Recent and the root's reports File, which is the next step for
        // ProcessShortCut. Disabled items are matched too; the caller checks that.
        if (below.Item) return {below.Item, child.get()};
    }
    return {};
}

TTlbCustomItem::TShortCutMatch TTlbCustomItem::FindItemByShortCut(int shortcut) {
    // Items without a shortcut hold 0, so searching for 0 would match the first of them.
    if (shortcut == 0) return {};
    std::vector<std::pair<TTlbCustomItem*, int>> searched;
    return FindShortCut(shortcut, 0, searched);
}

// Walks from this item down to the match as if each menu on the way were opened. At each level the
// children take their actions' state, the popup events fire, and the search runs again because
// handlers may have added, removed or changed items.
bool TTlbCustomItem::ProcessShortCut(int shortcut) {
    for (int attempt = 0; attempt < MaxShortCutRestarts; ++attempt) {
        // Searching before anything fires keeps popup events from running for a key that no item
        // here has.
        if (!FindItemByShortCut(shortcut).Item) return false;
        TTlbCustomItem* level = this;
        for (;;) {
            if (!level->FEnabled) return false;
            TTlbCustomItem* effective = level->EffectiveItem();
            for (const auto& child : effective->FChildren)
                child->UpdateFromAction();
            // An inline item's children appear in its parent's place and it opens no popup, so its
            // popup event is left out. Otherwise the linked item's event comes first, with this
            // level as the sender.
            if (!level->Has(TTlbBehaviour::InlineSubitems)) {
                if (effective != level) Guarded([&] { effective->FirePopupEvent(*level, true); });
                Guarded([&] { level->FirePopupEvent(*level, false); });
            }
            const TShortCutMatch match = level->FindItemByShortCut(shortcut);
            if (!match.Item) break; // a handler changed the tree: search again from the root
            if (match.ViaChild) {
                level = match.ViaChild;
                continue;
            }
            // A disabled match ends the search; no later item with the same shortcut is tried.
            if (!match.Item->FEnabled) return false;
            Guarded([&] { match.Item->PerformClick(); });
            // The key counts as handled even if the click threw a std::exception, which Guarded
            // has reported.
            return true;
        }
    }
    return false;
}

// ---- control items

TTlbControlItem::TTlbControlItem(QWidget* control) {
    SetBehaviour((Behaviour() & ~TTlbBehaviours(TTlbBehaviour::SelectableItem)) | TTlbBehaviour::MouseTransparent);
    SetControl(control);
}

TTlbControlItem::~TTlbControlItem() {
    // Disconnected first, so deleting the control below does not call back into an item being
    // destroyed. The tab order is restored for a control that DontFreeControl leaves alive, and
    // the QPointer is null if the control has already gone.
    QObject::disconnect(FDestroyed);
    SetInTabOrder(true);
    if (FControl && !DontFreeControl) delete FControl.data();
}

void TTlbControlItem::UpdateFromAction() {
    TTlbCustomItem::UpdateFromAction();
    if (!FControl || !QCoreApplication::instance()) return;
    for (QAction* action : FControl->actions())
        TTlbSession::Of().UpdateAction(*action);
}

void TTlbControlItem::SetInTabOrder(bool inTabOrder) {
    // The flags have opposite senses, so being different means the wanted state already holds.
    // This keeps a second call with false from recording policies that are already stripped.
    if (inTabOrder != FOutOfTabOrder) return;
    FOutOfTabOrder = !inTabOrder;
    if (inTabOrder) {
        // Widgets destroyed in the meantime have a null QPointer and are skipped.
        for (auto it = FTabStops.rbegin(); it != FTabStops.rend(); ++it)
            if (it->first) it->first->setFocusPolicy(it->second);
        FTabStops.clear();
        return;
    }
    if (!FControl) return;
    QList<QWidget*> widgets = FControl->findChildren<QWidget*>();
    widgets.prepend(FControl);
    for (QWidget* widget : widgets) {
        // A widget that passes its focus on is never tabbed to itself (and setting its policy
        // would set its proxy's); the control's popups are windows of their own.
        const Qt::FocusPolicy policy = widget->focusPolicy();
        if (!(policy & Qt::TabFocus) || widget->focusProxy() || widget->window() != FControl->window()) continue;
        FTabStops.emplace_back(widget, policy);
        // Only the Tab bit is cleared: a widget with StrongFocus can still take focus by a click.
        widget->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

void TTlbControlItem::SetControl(QWidget* control) {
    if (control == FControl) return;
    // The old control gets its focus policies back before it is let go. It is not deleted here, so
    // the caller must look after it. The new control starts in the tab order, whatever the old
    // one's state was.
    SetInTabOrder(true);
    QObject::disconnect(FDestroyed);
    FControl = control;
    // A plain address that outlives the QPointer, so Hosts can still recognise the control while
    // it is being destroyed. It is only compared, not dereferenced.
    FControlAddress = control;
    if (control)
        FDestroyed = QObject::connect(control, &QObject::destroyed, [this] {
            FControl = nullptr;
            NotifyChanged(true);
        });
    NotifyChanged(true);
}
