#pragma once
// The item tree of the toolbar library. Everything a toolbar or popup shows is an item; a
// toolbar owns one root item whose children it shows. Items are plain objects: a parent owns
// its children. They carry a caption, image, shortcut, checked state, radio group and an
// optional link to a QAction, and announce every change to the views listening to them
// (the change kinds below); the views draw them through viewers (TlbView.h).

#include "TlbDesktop.h"

#include <QFlags>
#include <QMetaObject>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QPainter;
class QWidget;
class TTlbCustomItem;
class TTlbCustomToolbar;
class TTlbItemViewer;
class TTlbView;

// A failure of the item tree: an index out of range, an item inserted twice or into itself.
class ETBItemError : public ETlbError {
public:
    using ETlbError::ETlbError;
};

// How an item behaves.
enum class TTlbBehaviour : quint16 {
    SubmenuOpener = 0x0001,          // opens a popup of its children
    SelectableItem = 0x0002,         // hot-tracked and reached by keys
    SeparatorItem = 0x0004,          // a separator
    InlineSubitems = 0x0008,         // hidden itself, its children shown in its place
    MouseTransparent = 0x0010,       // clicks go to the hosted control
    SplitButton = 0x0020,            // a button and a submenu opener at once
    NoHoverOpen = 0x0040,            // hovering does not open its submenu
    KeepSeparatorAfterWrap = 0x0100, // a separator after a wrapped line keeps its place
    AlignFar = 0x0200,               // it and the rest of its line go to the line's far end
    SkipAsFirst = 0x0400,            // not chosen as the first selectable item
    RedrawOnHot = 0x0800,            // repainted when it gains or loses the selection
    RedrawOnPress = 0x1000,          // repainted when the held pointer moves on or off it
};
Q_DECLARE_FLAGS(TTlbBehaviours, TTlbBehaviour)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTlbBehaviours)

// Options of an item, taken by its children unless they refuse.
enum class TTlbItemOption : quint8 {
    tboDefault = 0x01,            // bold caption
    tboDropdownArrow = 0x02,      // a toolbar button shows a drop-down arrow
    tboImageAboveCaption = 0x04,  //
    tboLongHintInMenuOnly = 0x08, // a toolbar shows no hint for it
    tboNoRotation = 0x10,         // caption not turned on vertical toolbars
    tboShowHint = 0x20,           //
    tboToolbarStyle = 0x40,       // drawn and sized like a toolbar button even in a menu
    tboToolbarSize = 0x80,        // sized like a toolbar button (with tboToolbarStyle only)
};
Q_DECLARE_FLAGS(TTlbItemOptions, TTlbItemOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTlbItemOptions)

// What a toolbar item shows.
enum class TTlbShowMode : quint8 {
    Automatic = 0,      // the image where there is one, else the caption
    CaptionOnly = 1,    //
    CaptionInMenus = 2, // the caption in menus, the image on toolbars
    ImageAndCaption = 3,
};

// The changes an item announces to its listeners.
enum class TTlbChangeKind {
    ChildInserted = 0, // (child, index)
    ChildDeleting = 1, // (child, index), before the child is detached
    LinkChanged = 2,   // LinkSubitems changed
    BeginUpdate = 3,
    EndUpdate = 4,
    Repaint = 5,        // (item)
    Relayout = 6,       // (item)
    RecreateViewer = 7, // (item)
    NameChanged = 8,    // (item)
    SubMenuImagesChanged = 9,
};

// A listener of an item: a view showing its children.
class ITlbItemListener {
public:
    virtual ~ITlbItemListener() = default;
    // A change of the item (ancestor; relayed from an inline or linked item when relayed).
    virtual void ItemNotify(TTlbCustomItem* ancestor, bool relayed, TTlbCustomItem* item, int index,
                            TTlbChangeKind kind) = 0;
    // The item is being destroyed; the listener must forget it.
    virtual void ItemDestroying(TTlbCustomItem& item) = 0;
};

// A list of equally sized images for items.
class TTlbImageList : public QObject {
    Q_OBJECT
public:
    explicit TTlbImageList(QSize imageSize, QObject* parent = nullptr);

    QSize ImageSize() const { return FImageSize; }
    // Another image size empties the list.
    void SetImageSize(QSize size);
    int Count() const { return int(FImages.size()); }
    // Adds an image, scaled to the image size; returns its index.
    int Add(const QPixmap& image);
    void Clear();
    // Draws an image with its top-left corner at (x, y), greyed when disabled; nothing for an
    // index out of range.
    void Draw(QPainter& painter, int x, int y, int index, bool enabled) const;

signals:
    void Changed();

private:
    QSize FImageSize;
    std::vector<QPixmap> FImages;
};

// A reference to an image list that forgets the list when it goes and reports its changes
// (and its going) to the holder.
class TTlbImageLink {
public:
    TTlbImageLink() = default;
    TTlbImageLink(const TTlbImageLink&) = delete;
    TTlbImageLink& operator=(const TTlbImageLink&) = delete;
    ~TTlbImageLink() { Set(nullptr, nullptr); }
    TTlbImageList* Get() const { return FList; }
    void Set(TTlbImageList* list, std::function<void()> changed);

private:
    QPointer<TTlbImageList> FList;
    QMetaObject::Connection FChanged;
    QMetaObject::Connection FDestroyed;
};

// An image list with companion lists for the items that are checked, disabled or hot, which
// it can fill from one source picture holding its images side by side.
class TTlbCustomImageList : public TTlbImageList {
    Q_OBJECT
public:
    explicit TTlbCustomImageList(QSize imageSize, QObject* parent = nullptr);

    TTlbImageList* CheckedList() const { return FCheckedList.Get(); }
    void SetCheckedList(TTlbImageList* list);
    TTlbImageList* DisabledList() const { return FDisabledList.Get(); }
    void SetDisabledList(TTlbImageList* list);
    TTlbImageList* HotList() const { return FHotList.Get(); }
    void SetHotList(TTlbImageList* list);

    // The picture the images come from: a picture that is not empty replaces the images with
    // its image-sized pieces from the left, the mask colour in them made transparent.
    const QPixmap& SourceBitmap() const { return FSourceBitmap; }
    void SetSourceBitmap(const QPixmap& bitmap);
    QRgb SourceMaskColor() const { return FSourceMaskColor; }
    void SetSourceMaskColor(QRgb colour);

    // Draws an item's image: from DisabledList (as enabled) for a disabled item when there is
    // one, else from CheckedList for a checked item, else from HotList for the hot item, else
    // from the list itself.
    virtual void DrawForItem(QPainter& painter, int x, int y, bool checked, bool hot, bool enabled, int index) const;

private:
    void SetCompanion(TTlbImageLink& link, TTlbImageList* list);
    void LoadSource();

    TTlbImageLink FCheckedList;
    TTlbImageLink FDisabledList;
    TTlbImageLink FHotList;
    QPixmap FSourceBitmap;
    QRgb FSourceMaskColor = 0xFFFF00FF;
};

// The help context and image index an action carries for the items linked to it (properties
// of the action, 0 and -1 when unset). Setting one tells the linked items as any change of the
// action does.
int ActionHelpContext(const QAction& action);
void SetActionHelpContext(QAction& action, int context);
int ActionImageIndex(const QAction& action);
void SetActionImageIndex(QAction& action, int index);

class TTlbCustomItem {
public:
    using TClickEvent = std::function<void(TTlbCustomItem& sender)>;
    using TPopupEvent = std::function<void(TTlbCustomItem& sender, bool viaLink)>;
    using THotChangeEvent = std::function<void(TTlbCustomItem& sender, TTlbItemViewer& viewer, bool gaining)>;

    // Link hops followed at the most when children are shown inline or a shortcut is looked
    // for; a chain of more finds nothing.
    static constexpr int MaxLinkHops = 25;

    TTlbCustomItem();
    virtual ~TTlbCustomItem();
    TTlbCustomItem(const TTlbCustomItem&) = delete;
    TTlbCustomItem& operator=(const TTlbCustomItem&) = delete;

    // ---- the tree
    int Count() const { return int(FChildren.size()); }
    // The child at the index; ETBItemError "Toolbar item index out of range" outside 0..Count-1.
    TTlbCustomItem* Items(int index) const;
    TTlbCustomItem* Parent() const { return FParent; }
    // Stores the item at the index (0..Count) and takes it over. ETBItemError "Toolbar item
    // already inserted" for an item that has a parent, "Toolbar item index out of range" for
    // an index outside 0..Count and "Toolbar item cannot be inserted into itself" for the item
    // itself or one that holds this one; the tree is then unchanged and the caller keeps the
    // item.
    TTlbCustomItem& Insert(int index, std::unique_ptr<TTlbCustomItem>&& item);
    template <class T> T& Add(std::unique_ptr<T>&& item) {
        CheckInsert(Count(), item.get());
        T& added = *item;
        InsertChecked(Count(), std::unique_ptr<TTlbCustomItem>(item.release()));
        return added;
    }
    // Detaches the child at the index and hands it back.
    std::unique_ptr<TTlbCustomItem> Delete(int index);
    // Detaches the child if it is one; nullptr otherwise.
    std::unique_ptr<TTlbCustomItem> Remove(TTlbCustomItem* item);
    int IndexOf(const TTlbCustomItem* item) const;
    void Move(int from, int to);

    // ---- properties
    const QString& Name() const { return FName; }
    void SetName(const QString& name);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool autoCheck) { FAutoCheck = autoCheck; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool checked);
    // What the item shows of its caption and image; another mode lays the item out again.
    TTlbShowMode ShowMode() const { return FShowMode; }
    void SetShowMode(TTlbShowMode mode);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int index) { FGroupIndex = index; }
    // The help topic F1 shows for the item in a menu; 0 none.
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int context) { FHelpContext = context; }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& hint) { FHint = hint; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    // The item's own images (not owned; forgotten when the list goes). The item is laid out
    // again when the image size differs from the one it had, else repainted; so are changes
    // of the list.
    TTlbImageList* Images() const { return FImages.Get(); }
    void SetImages(TTlbImageList* images);
    TTlbImageList* SubMenuImages() const { return FSubMenuImages.Get(); }
    void SetSubMenuImages(TTlbImageList* images);
    TTlbBehaviours Behaviour() const { return FBehaviour; }
    bool Has(TTlbBehaviour flag) const { return FBehaviour.testFlag(flag); }
    void SetBehaviour(TTlbBehaviours behaviour);
    TTlbItemOptions Options() const { return FOptions; }
    void SetOptions(TTlbItemOptions options);
    TTlbItemOptions RemovedOptions() const { return FRemovedOptions; }
    void SetRemovedOptions(TTlbItemOptions options);
    // Whether the item starts from its parent's options in force.
    bool TakeParentOptions() const { return FTakeParentOptions; }
    void SetTakeParentOptions(bool take);
    // The options in force: the parent's (without tboDefault) when taken, less RemovedOptions,
    // plus Options; tboToolbarSize only with tboToolbarStyle.
    TTlbItemOptions OptionsInForce() const { return FOptionsInForce; }
    bool HasOption(TTlbItemOption option) const { return FOptionsInForce.testFlag(option); }
    TTlbCustomItem* LinkSubitems() const { return FLinkSubitems; }
    // Shows that item's children in place of this item's own; the item itself means none.
    void SetLinkSubitems(TTlbCustomItem* item);
    // The item whose children are shown: the LinkSubitems target, else the item itself.
    TTlbCustomItem* EffectiveItem() { return FLinkSubitems ? FLinkSubitems : this; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    // A key combination (Qt key code with its modifiers); 0 none.
    int ShortCut() const { return FShortCut; }
    void SetShortCut(int shortcut) { FShortCut = shortcut; }
    // On a root item: the toolbar that owns it.
    TTlbCustomToolbar* OwningToolbar() const { return FOwningToolbar; }
    void SetOwningToolbar(TTlbCustomToolbar* toolbar) { FOwningToolbar = toolbar; }

    TClickEvent OnClick;
    TPopupEvent OnPopup;
    THotChangeEvent OnHotChange;

    // ---- texts
    // The caption up to its first TAB.
    QString ShownCaption() const;
    // The text after the caption's first TAB, else the shortcut's text, else empty.
    QString ShortCutText() const;
    // The hint up to its "|", and the part after it (the whole hint when it has none).
    QString ShortHint() const;
    QString LongHint() const;

    // ---- the linked action
    QAction* Action() const { return FAction; }
    // Links the item to an action (nullptr unlinks). The item takes the action's checkable
    // state (AutoCheck), text, checked and enabled state, tool tip (Hint), shortcut and
    // visibility, and the help context and image index the action carries (SetActionHelpContext,
    // SetActionImageIndex): all of them, or with checkDefaults only those the item still holds at their
    // defaults. A later change of the action is copied where the item's value still equals
    // the action's former value. A click of the item then triggers the action, unless the
    // item has an OnClick of its own.
    void SetAction(QAction* action, bool checkDefaults = false);

    // ---- listeners
    // Adds the listener, or counts it once more when it is registered.
    void RegisterListener(ITlbItemListener* listener);
    // Counts it once less; removed at zero.
    void UnregisterListener(ITlbItemListener* listener);
    // Announces a change: to the parent's listeners of an inline item and of the inline items
    // linking here (relayed), then to the item's own listeners. A listener may unregister
    // itself from inside its call without another being skipped.
    void AnnounceChange(TTlbChangeKind kind, TTlbCustomItem* item, int index);

    // ---- behaviour
    // Announces a repaint (or a relayout) of the item on its parent's channel.
    virtual void NotifyChanged(bool relayout);
    // OnPopup, then a click unless the item is a split button: opening a submenu clicks its item.
    virtual void FirePopupEvent(TTlbCustomItem& sender, bool viaLink);
    virtual void AfterEnabledChange();
    // For a chevron: the toolbar view whose hidden items its popup shows.
    virtual TTlbView* ChevronSourceView() const { return nullptr; }
    // A viewer of the class this item asks for.
    virtual std::unique_ptr<TTlbItemViewer> CreateViewer(TTlbView& view);
    // Whether the viewer is not of the class the item now asks for: the view then replaces it
    // (or measures the item with a viewer of that class).
    virtual bool ViewerNeedsRecreate(const TTlbItemViewer&) const { return false; }
    // Toggles AutoCheck items, then triggers the action or calls OnClick.
    virtual void PerformClick();
    // Has the linked action updated (the application's action update, TTlbSession) and takes
    // its changes.
    virtual void UpdateFromAction();
    // Places a control of its own (TTlbControlItem).
    virtual QWidget* HostedControl() const { return nullptr; }

    // A click chosen in a menu runs by the event loop after the menu has closed. The handle
    // names the item without keeping it: an item destroyed before then is not clicked.
    using TClickHandle = std::weak_ptr<TTlbCustomItem*>;
    TClickHandle ClickHandle();
    static void PostClick(const TClickHandle& handle);
    void PostClick() { PostClick(ClickHandle()); }

    // ---- shortcuts
    struct TShortCutMatch {
        TTlbCustomItem* Item = nullptr;     // the item with the shortcut
        TTlbCustomItem* ViaChild = nullptr; // the direct child it is reached through, when deeper
    };
    // Looks for the shortcut among the children (of the linked item), depth first.
    TShortCutMatch FindItemByShortCut(int shortcut);
    // Handles the shortcut as a key typed at this root: fires the popup events of the levels
    // on the way and clicks the item; false when no enabled item has it.
    bool ProcessShortCut(int shortcut);

private:
    void CheckInsert(int index, const TTlbCustomItem* item) const;
    void InsertChecked(int index, std::unique_ptr<TTlbCustomItem> item);

    struct TListenerRecord {
        ITlbItemListener* Listener;
        int Count;
        quint64 Id;
    };
    // What the linked action held when last seen.
    struct TActionState {
        bool Checkable = false;
        QString Text;
        bool Checked = false;
        bool Enabled = true;
        QString ToolTip;
        int ShortCut = 0;
        bool Visible = true;
        int HelpContext = 0;
        int ImageIndex = -1;
    };

    void CallListeners(TTlbCustomItem& owner, TTlbCustomItem* ancestor, bool relayed, TTlbCustomItem* item,
                       int index, TTlbChangeKind kind);
    void UpdateOptionsInForce();
    void ActionChanged(bool all, bool checkDefaults);
    TShortCutMatch FindShortCut(int shortcut, int depth, std::vector<std::pair<TTlbCustomItem*, int>>& searched);

    QString FName;
    QString FCaption;
    bool FAutoCheck = false;
    bool FChecked = false;
    TTlbShowMode FShowMode = TTlbShowMode::Automatic;
    bool FEnabled = true;
    int FGroupIndex = 0;
    int FHelpContext = 0;
    QString FHint;
    int FImageIndex = -1;
    TTlbImageLink FImages;
    QSize FLastImageSize;
    TTlbImageLink FSubMenuImages;
    std::vector<std::unique_ptr<TTlbCustomItem>> FChildren;
    TTlbBehaviours FBehaviour{TTlbBehaviour::SelectableItem, TTlbBehaviour::RedrawOnHot, TTlbBehaviour::RedrawOnPress};
    std::vector<TTlbCustomItem*> FLinkedBy;
    TTlbItemOptions FRemovedOptions;
    TTlbItemOptions FOptions;
    TTlbItemOptions FOptionsInForce;
    bool FTakeParentOptions = true;
    std::vector<TListenerRecord> FListeners;
    quint64 FNextListenerId = 1;
    TTlbCustomItem* FParent = nullptr;
    TTlbCustomToolbar* FOwningToolbar = nullptr;
    int FShortCut = 0;
    TTlbCustomItem* FLinkSubitems = nullptr;
    bool FVisible = true;
    QPointer<QAction> FAction;
    TActionState FActionState;
    QMetaObject::Connection FActionChanged;
    // Shared with posted clicks, which find the item gone once it is reset.
    std::shared_ptr<TTlbCustomItem*> FClickTarget;
};

// The root item of a toolbar.
class TTlbRootItem : public TTlbCustomItem {};

// An item that places an ordinary control (a button, a combo box, an image) on a toolbar. It
// is not selectable and lets the mouse through to the control. Destroying it frees the
// control unless DontFreeControl; a control destroyed elsewhere leaves it without one.
class TTlbControlItem : public TTlbCustomItem {
public:
    explicit TTlbControlItem(QWidget* control = nullptr);
    ~TTlbControlItem() override;

    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* control);
    bool DontFreeControl = false;

    QWidget* HostedControl() const override { return FControl; }
    // Also has the actions the control carries (a button's command) updated.
    void UpdateFromAction() override;
    // True when the item hosts (or hosted, being destroyed now) that object.
    bool Hosts(const QObject* object) const { return object && object == FControlAddress; }

    // Takes the control, and the controls inside it, out of the tab order (while it is hidden
    // behind the chevron), or puts them back with the focus they took before.
    void SetInTabOrder(bool inTabOrder);

private:
    QPointer<QWidget> FControl;
    bool FOutOfTabOrder = false;
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> FTabStops; // as they were
    const QObject* FControlAddress = nullptr;
    QMetaObject::Connection FDestroyed;
};
