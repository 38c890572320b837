// The item tree: insertion and its errors, the notices to listeners (also from inline and
// linked items, and with a listener leaving in its own call) and the notices of the setters,
// radio groups, options taken from the parent, shortcuts through linked items, the link to an
// action with the help context and image index it carries, deferred clicks and control items.

#include "TlbItem.h"
#include "TlbSession.h"
#include "WidgetEnvironment.h"

#include <QAction>
#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <string>

namespace {

std::unique_ptr<TTlbCustomItem> Item(const char* caption = "") {
    auto item = std::make_unique<TTlbCustomItem>();
    item->SetCaption(QString::fromLatin1(caption));
    return item;
}

// A listener that writes down every notice as "kind:caption[!relayed]".
class TRecorder : public ITlbItemListener {
public:
    // The kind is written as the enumerator's number, so the strings expected in the tests depend
    // on the values of TTlbChangeKind. A null item gives an empty caption: kind 3 without an item
    // reads "3:". The caption is copied during the call, so the record outlives the item.
    void ItemNotify(TTlbCustomItem*, bool relayed, TTlbCustomItem* item, int, TTlbChangeKind kind) override {
        Notices.push_back(std::to_string(int(kind)) + ':' + (item ? item->Caption().toStdString() : "") +
                          (relayed ? "!" : ""));
        if (OnNotice) OnNotice();
    }
    // Counted apart from the notices, and told to those registered with the dying item itself:
    // deleting a child of an item the recorder listens to shows up as a notice and leaves this
    // count alone.
    void ItemDestroying(TTlbCustomItem&) override { ++Destroyed; }
    std::vector<std::string> Notices;
    std::function<void()> OnNotice;
    int Destroyed = 0;
};

// An image list of one 8 x 8 image of a colour.
std::unique_ptr<TTlbImageList> Solid(const QColor& colour) {
    auto list = std::make_unique<TTlbImageList>(QSize(8, 8));
    QPixmap image(8, 8);
    image.fill(colour);
    list->Add(image);
    return list;
}

// The colour drawn in the middle of an 8 x 8 picture.
QColor Drawn(const std::function<void(QPainter&)>& draw) {
    // Transparent to begin with, so a draw that paints nothing yields alpha 0 and cannot be taken
    // for one of the test colours.
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter);
    painter.end();
    return picture.pixelColor(4, 4);
}

} // namespace

TEST(TlbItems, InsertionAndItsErrors) {
    TTlbRootItem root;
    root.Add(Item("a"));
    TTlbCustomItem& b = root.Insert(1, Item("b"));
    EXPECT_EQ(root.Count(), 2) << "inserting at Count appends";
    EXPECT_EQ(&b, root.Items(1));
    EXPECT_EQ(b.Parent(), &root);

    TTlbCustomItem& inner = b.Add(Item("inner"));
    // The root holds two items here, so Insert accepts 0 to 2, and Items, Delete and Move accept 0
    // to 1. The cases take the first index beyond those ranges or -1, except Delete(5), which lies
    // further out.
    struct Case {
        const char* Name;
        std::function<void()> Call;
        QString Message;
    } cases[] = {
        {"at Count + 1", [&] { root.Insert(3, Item("x")); }, QStringLiteral("Toolbar item index out of range")},
        {"at -1", [&] { root.Insert(-1, Item("x")); }, QStringLiteral("Toolbar item index out of range")},
        {"Items(2)", [&] { root.Items(2); }, QStringLiteral("Toolbar item index out of range")},
        {"Delete(5)", [&] { root.Delete(5); }, QStringLiteral("Toolbar item index out of range")},
        {"Move to 2", [&] { root.Move(0, 2); }, QStringLiteral("Toolbar item index out of range")},
    };
    for (const Case& k : cases) {
        try {
            k.Call();
            ADD_FAILURE() << k.Name << ": no error";
        } catch (const ETBItemError& error) {
            EXPECT_EQ(error.Message(), k.Message) << k.Name;
        }
        EXPECT_EQ(root.Count(), 2) << k.Name;
    }

    // An item already in a tree, or one that holds the target, is refused and stays whole
    // with its owner.
    std::unique_ptr<TTlbCustomItem> top = Item("top");
    TTlbCustomItem& child = top->Add(Item("child"));
    TTlbCustomItem& grandChild = child.Add(Item("grandchild"));
    try {
        // top owns child, which owns grandChild. Were top accepted here, the three would own each
        // other in a ring that no outside owner could reach or free.
        grandChild.Insert(0, std::move(top));
        ADD_FAILURE() << "inserted into itself";
    } catch (const ETBItemError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Toolbar item cannot be inserted into itself"));
    }
    // std::move alone does not empty top: Insert takes the owner by reference, so a refusal can
    // leave it filled. With a parameter taken by value the item would be destroyed during the
    // throw, and child and grandChild would dangle. The assertion stops the test before top is
    // dereferenced.
    ASSERT_TRUE(top) << "the caller keeps the item";
    EXPECT_EQ(top->Count(), 1);
    EXPECT_EQ(grandChild.Count(), 0);
    std::unique_ptr<TTlbCustomItem> again(&inner); // a second owner, as a careless caller makes one
    try {
        root.Insert(0, std::move(again));
        ADD_FAILURE() << "inserted twice";
    } catch (const ETBItemError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Toolbar item already inserted"));
    }
    // While again is set, inner has two owners, b and this pointer. The release on the next line
    // drops the second without deleting; otherwise inner would be deleted here and once more by b.
    ASSERT_TRUE(again);
    (void)again.release();
    EXPECT_EQ(inner.Parent(), &b);

    root.Move(0, 1);
    EXPECT_EQ(root.Items(0), &b);
    // Remove passes ownership back instead of deleting, which keeps the reference b valid for the
    // checks below. Removing an item that is no longer a child yields an empty pointer, not an
    // error.
    std::unique_ptr<TTlbCustomItem> removed = root.Remove(&b);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->Parent(), nullptr);
    EXPECT_EQ(root.IndexOf(&b), -1);
    EXPECT_FALSE(root.Remove(&b));
}

TEST(TlbItems, NoticesReachTheListeners) {
    TRecorder recorder;
    TTlbRootItem root;
    root.RegisterListener(&recorder);
    TTlbCustomItem& a = root.Add(Item("a"));
    EXPECT_EQ(recorder.Notices, (std::vector<std::string>{"3:", "0:a", "4:"}));
    recorder.Notices.clear();
    a.SetCaption(QStringLiteral("a2"));
    a.SetEnabled(false);
    a.SetCaption(QStringLiteral("a2")); // unchanged: no notice
    // Delete hands the item back and reset frees it. Notice 1 still carries the caption a2, so the
    // item is whole when its removal is told.
    root.Delete(0).reset();
    EXPECT_EQ(recorder.Notices, (std::vector<std::string>{"6:a2", "5:a2", "1:a2"}));

    // An inline group's changes reach the views of its parent, relayed.
    TTlbCustomItem& group = root.Add(Item("group"));
    group.SetBehaviour(group.Behaviour() | TTlbBehaviour::InlineSubitems);
    recorder.Notices.clear();
    group.Add(Item("member"));
    EXPECT_EQ(recorder.Notices, (std::vector<std::string>{"3:!", "0:member!", "4:!"}));

    // Registered twice and unregistered once, a listener still hears.
    root.RegisterListener(&recorder);
    // Registrations add up: two, then one after the first unregistering and none after the second.
    // The caption g therefore adds one notice and the caption h none, which leaves the size at 1
    // both times.
    root.UnregisterListener(&recorder);
    recorder.Notices.clear();
    group.SetCaption(QStringLiteral("g"));
    EXPECT_EQ(recorder.Notices.size(), 1u);
    root.UnregisterListener(&recorder);
    group.SetCaption(QStringLiteral("h"));
    EXPECT_EQ(recorder.Notices.size(), 1u);

    std::unique_ptr<TTlbCustomItem> doomed = Item("doomed");
    doomed->RegisterListener(&recorder);
    doomed.reset();
    EXPECT_EQ(recorder.Destroyed, 1) << "told when the item goes";
}

TEST(TlbItems, SettersAnnounceWhatTheyChange) {
    // Each step in turn on one item, with the notices its parent's listener hears: 6 lays the
    // item out again, 5 repaints it.
    TRecorder recorder;
    TTlbRootItem root;
    TTlbCustomItem& item = root.Add(Item("x"));
    root.RegisterListener(&recorder);
    auto small = std::make_unique<TTlbImageList>(QSize(16, 16));
    TTlbImageList sameSize(QSize(16, 16)), large(QSize(24, 24));
    // The steps share one item and build on each other, so their order matters. Example: large
    // starts at 24 x 24, which differs from 16 x 16 and lays the item out again (6); its own
    // change to 16 x 16 does so once more; going back to small, also 16 x 16, then needs just a
    // repaint (5).
    struct Step {
        const char* Name;
        std::function<void()> Call;
        std::vector<std::string> Notices;
    } steps[] = {
        {"a show mode", [&] { item.SetShowMode(TTlbShowMode::CaptionOnly); }, {"6:x"}},
        {"the same show mode", [&] { item.SetShowMode(TTlbShowMode::CaptionOnly); }, {}},
        {"the first images", [&] { item.SetImages(small.get()); }, {"6:x"}},
        {"the same images", [&] { item.SetImages(small.get()); }, {}},
        {"images of the same size", [&] { item.SetImages(&sameSize); }, {"5:x"}},
        {"images of another size", [&] { item.SetImages(&large); }, {"6:x"}},
        {"the list changes its images", [&] { large.Add(QPixmap(24, 24)); }, {"5:x"}},
        {"the list changes its size", [&] { large.SetImageSize(QSize(16, 16)); }, {"6:x"}},
        {"back to the first", [&] { item.SetImages(small.get()); }, {"5:x"}},
        {"the list goes", [&] { small.reset(); }, {"6:x"}},
        {"a help context", [&] { item.SetHelpContext(120); }, {}},
        {"no longer the parent's options", [&] { item.SetTakeParentOptions(false); }, {}},
    };
    for (const Step& step : steps) {
        recorder.Notices.clear();
        step.Call();
        EXPECT_EQ(recorder.Notices, step.Notices) << step.Name;
    }
    EXPECT_EQ(item.ShowMode(), TTlbShowMode::CaptionOnly);
    EXPECT_EQ(item.Images(), nullptr) << "a list that went is forgotten";
    EXPECT_EQ(large.Count(), 0) << "another image size empties the list";
    EXPECT_EQ(item.HelpContext(), 120);
    EXPECT_FALSE(item.TakeParentOptions());
    EXPECT_TRUE(root.Add(Item()).TakeParentOptions()) << "taken unless told not to";
    root.UnregisterListener(&recorder);
}

// Listeners are told in turn while the list of them shrinks. If first left and the loop simply
// went on to the next index, second would have moved into its place and be passed over; the same
// would happen to third after second.
TEST(TlbItems, AListenerLeavingInItsCallSkipsNobody) {
    // third is still registered when the test ends, so the recorders are declared before the root
    // and outlive it.
    TRecorder first, second, third;
    TTlbRootItem root;
    first.OnNotice = [&] { root.UnregisterListener(&first); };
    second.OnNotice = [&] { root.UnregisterListener(&second); };
    for (TRecorder* r : {&first, &second, &third})
        root.RegisterListener(r);
    root.AnnounceChange(TTlbChangeKind::Relayout, nullptr, 0);
    EXPECT_EQ(first.Notices.size(), 1u);
    EXPECT_EQ(second.Notices.size(), 1u);
    EXPECT_EQ(third.Notices.size(), 1u);
    root.AnnounceChange(TTlbChangeKind::Relayout, nullptr, 0);
    EXPECT_EQ(first.Notices.size(), 1u);
    EXPECT_EQ(third.Notices.size(), 2u);
}

TEST(TlbItems, RadioGroupsAndOptions) {
    TTlbRootItem root;
    TTlbCustomItem* items[5];
    const int groups[5] = {3, 3, 3, 0, 4};
    for (int i = 0; i < 5; ++i) {
        items[i] = &root.Add(Item());
        // The group is set before the check, so items 1 and 2 are checked as members of group 3
        // and the later one wins. Item 2 is therefore the checked member when item 0 is checked
        // below, and must lose its mark; items 3 and 4, in groups 0 and 4, keep theirs.
        items[i]->SetGroupIndex(groups[i]);
        items[i]->SetChecked(i != 0);
    }
    items[0]->SetChecked(true);
    const bool afterCheck[5] = {true, false, false, true, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(items[i]->Checked(), afterCheck[i]) << "item " << i;
    items[0]->SetChecked(false);
    EXPECT_FALSE(items[1]->Checked()) << "unchecking touches no sibling";
    EXPECT_TRUE(items[3]->Checked());

    root.SetOptions(TTlbItemOption::tboDefault | TTlbItemOption::tboShowHint | TTlbItemOption::tboToolbarStyle);
    EXPECT_EQ(items[0]->OptionsInForce(), TTlbItemOption::tboShowHint | TTlbItemOption::tboToolbarStyle)
        << "tboDefault is never inherited";
    // The root offers tboShowHint and tboToolbarStyle. The removal strikes tboToolbarStyle, the
    // item's own option adds tboToolbarSize, and that one falls away because the style it needs is
    // gone; tboShowHint is left.
    items[1]->SetRemovedOptions(TTlbItemOption::tboToolbarStyle);
    items[1]->SetOptions(TTlbItemOption::tboToolbarSize);
    EXPECT_EQ(items[1]->OptionsInForce(), TTlbItemOptions(TTlbItemOption::tboShowHint))
        << "tboToolbarSize without tboToolbarStyle is dropped";
    items[2]->SetTakeParentOptions(false);
    EXPECT_EQ(items[2]->OptionsInForce(), TTlbItemOptions());
    TTlbCustomItem& deep = items[0]->Add(Item());
    EXPECT_EQ(deep.OptionsInForce(), TTlbItemOption::tboShowHint | TTlbItemOption::tboToolbarStyle);
}

TEST(TlbItems, ShortcutsThroughLinkedItems) {
    const int key = (Qt::CTRL | Qt::Key_F).toCombined();
    // A chain of links of a given length ending in an item with the shortcut.
    const auto chain = [&](int hops, std::vector<std::unique_ptr<TTlbCustomItem>>& keep) {
        // keep owns the items and belongs to the caller, since the links and the returned pointer
        // are bare. Growing the vector moves the unique_ptrs, not the items, so earlier addresses
        // stay good.
        keep.clear();
        keep.push_back(Item("target"));
        keep.back()->Add(Item("found")).SetShortCut(key);
        for (int i = 0; i < hops; ++i) {
            keep.push_back(Item());
            // size() - 2 is the item before the one just pushed. With 2 hops, keep[1] links to
            // keep[0] and keep[2] to keep[1], and the search starts at keep[2].
            keep.back()->SetLinkSubitems(keep[keep.size() - 2].get());
        }
        return keep.back().get();
    };
    std::vector<std::unique_ptr<TTlbCustomItem>> keep;
    // The search follows up to 25 links; 26 give a plain miss, not an error, although the item
    // exists at the end of the chain.
    for (const auto& [hops, found] : std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {25, true}, {26, false}})
        EXPECT_EQ(chain(hops, keep)->FindItemByShortCut(key).Item != nullptr, found) << hops << " link hops";

    // Linked in a circle: the search ends.
    TTlbCustomItem a, b;
    a.SetLinkSubitems(&b);
    b.SetLinkSubitems(&a);
    EXPECT_FALSE(a.FindItemByShortCut(key).Item);

    // Deeper items are reached through their direct child; processing fires the levels'
    // popup events and clicks the item.
    TTlbRootItem root;
    TTlbCustomItem& menu = root.Add(Item("menu"));
    TTlbCustomItem& command = menu.Add(Item("command"));
    command.SetShortCut(key);
    const TTlbCustomItem::TShortCutMatch match = root.FindItemByShortCut(key);
    EXPECT_EQ(match.Item, &command);
    EXPECT_EQ(match.ViaChild, &menu);
    std::vector<std::string> events;
    menu.OnPopup = [&](TTlbCustomItem&, bool) { events.push_back("popup menu"); };
    command.OnClick = [&](TTlbCustomItem&) { events.push_back("click command"); };
    EXPECT_TRUE(root.ProcessShortCut(key));
    EXPECT_EQ(events, (std::vector<std::string>{"popup menu", "click command"}));
    command.SetEnabled(false);
    EXPECT_FALSE(root.ProcessShortCut(key));
    EXPECT_FALSE(root.ProcessShortCut((Qt::CTRL | Qt::Key_G).toCombined()));
}

TEST(TlbItems, AnActionLinkCopiesWhileTheItemFollows) {
    QAction action(QStringLiteral("&Zoom"));
    action.setCheckable(true);
    action.setToolTip(QStringLiteral("Zoom in"));
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    TTlbRootItem root;
    TTlbCustomItem& item = root.Add(Item());
    item.SetAction(&action);
    EXPECT_EQ(item.Caption(), QStringLiteral("&Zoom"));
    EXPECT_TRUE(item.AutoCheck());
    EXPECT_EQ(item.Hint(), QStringLiteral("Zoom in"));
    EXPECT_EQ(item.ShortCut(), (Qt::CTRL | Qt::Key_Plus).toCombined());

    // The item follows the action while it holds the action's value.
    action.setText(QStringLiteral("Zoom &in"));
    EXPECT_EQ(item.Caption(), QStringLiteral("Zoom &in"));
    // From here the caption differs from the action's text, so later texts pass it by. The tie is
    // kept per property: the enabled state was not changed on the item and still follows.
    item.SetCaption(QStringLiteral("Mine"));
    action.setText(QStringLiteral("Other"));
    EXPECT_EQ(item.Caption(), QStringLiteral("Mine"));
    action.setEnabled(false);
    EXPECT_FALSE(item.Enabled());

    // A click triggers the action; an OnClick of the item's own runs instead.
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    action.setEnabled(true);
    // The click triggers the action, QAction toggles its check because it is checkable, and that
    // change comes back to the item.
    item.PerformClick();
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(item.Checked()) << "the action's check reaches the item";
    int own = 0;
    item.OnClick = [&](TTlbCustomItem&) { ++own; };
    item.PerformClick();
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(own, 1);

    // In check-defaults mode only values still at their defaults are taken.
    TTlbCustomItem& other = root.Add(Item("kept"));
    // The second argument asks for the check-defaults mode. The caption was given and stays; the
    // hint was not, so it takes the action's tool tip.
    other.SetAction(&action, true);
    EXPECT_EQ(other.Caption(), QStringLiteral("kept"));
    EXPECT_EQ(other.Hint(), QStringLiteral("Zoom in"));
}

TEST(TlbItems, AnActionLinkCarriesTheHelpContextAndTheImageIndex) {
    // Both properties follow the same rules and differ in accessors and default, so one loop runs
    // over a table of functions. The default tells whether an item has a value of its own; for the
    // image index it is -1, because 0 is the first image.
    struct Case {
        const char* Name;
        std::function<void(QAction&, int)> SetOnAction;
        std::function<int(const TTlbCustomItem&)> Get;
        std::function<void(TTlbCustomItem&, int)> SetOnItem;
        int Default;
    } cases[] = {
        {"help context", SetActionHelpContext, &TTlbCustomItem::HelpContext, &TTlbCustomItem::SetHelpContext,
         0},
        {"image index", SetActionImageIndex, &TTlbCustomItem::ImageIndex, &TTlbCustomItem::SetImageIndex, -1},
    };
    for (const Case& k : cases) {
        QAction action(QStringLiteral("Help"));
        TTlbRootItem root;
        TTlbCustomItem& item = root.Add(Item());
        item.SetAction(&action);
        EXPECT_EQ(k.Get(item), k.Default) << k.Name << ": an action without one";
        k.SetOnAction(action, 3);
        EXPECT_EQ(k.Get(item), 3) << k.Name << ": the item follows the action";
        item.UpdateFromAction();
        EXPECT_EQ(k.Get(item), 3) << k.Name;
        k.SetOnItem(item, 5);
        k.SetOnAction(action, 4);
        EXPECT_EQ(k.Get(item), 5) << k.Name << ": a value of the item's own stays";

        // Check-defaults mode: taken only by an item still at its default.
        TTlbCustomItem& plain = root.Add(Item("plain"));
        plain.SetAction(&action, true);
        EXPECT_EQ(k.Get(plain), 4) << k.Name;
        TTlbCustomItem& own = root.Add(Item("own"));
        k.SetOnItem(own, 7);
        own.SetAction(&action, true);
        EXPECT_EQ(k.Get(own), 7) << k.Name;
    }
    QAction foreign(QStringLiteral("Foreign"));
    // QAction declares no such property, so it becomes a dynamic one and can hold a value of any
    // type; text that does not convert to a number has to read as 0.
    foreign.setProperty("HelpContext", QStringLiteral("topic"));
    EXPECT_EQ(ActionHelpContext(foreign), 0) << "a property that is no number is none";
}

TEST(TlbItems, AnActionUpdateReachesTheItems) {
    // The application's update: Cut and Paste enabled as the application says.
    bool canEdit = false;
    std::vector<std::string> asked;
    // The session is not the test's own, and the handler set on it captures canEdit and asked by
    // reference. It has to be taken off before the test returns, or a later update would call into
    // variables that are gone.
    TTlbSession& session = TTlbSession::Of();
    session.OnActionUpdate = [&](QAction& action) {
        asked.push_back(action.text().toStdString());
        action.setEnabled(canEdit);
        return true;
    };
    QAction cut(QStringLiteral("Cut"));
    TTlbRootItem root;
    TTlbCustomItem& item = root.Add(Item());
    item.SetAction(&cut);
    TTlbCustomItem& plain = root.Add(Item("plain"));
    // UpdateFromAction has the linked action passed to the handler, which disables it, and the
    // item follows that change. The plain item has no action, so the handler is not called for it
    // and asked keeps one entry.
    item.UpdateFromAction();
    plain.UpdateFromAction();
    EXPECT_FALSE(item.Enabled()) << "the item follows its updated action";
    EXPECT_TRUE(plain.Enabled());
    EXPECT_EQ(asked, (std::vector<std::string>{"Cut"})) << "an item without an action asks nothing";
    canEdit = true;
    item.UpdateFromAction();
    EXPECT_TRUE(item.Enabled());

    // A control item has the actions of its control updated: a button's command.
    QToolButton button;
    QAction paste(QStringLiteral("Paste"));
    button.setDefaultAction(&paste);
    {
        TTlbControlItem control(&button);
        control.DontFreeControl = true;
        canEdit = false;
        control.UpdateFromAction();
        EXPECT_FALSE(button.isEnabled());
    }
    EXPECT_EQ(asked.back(), "Paste");
    session.OnActionUpdate = nullptr;
    EXPECT_FALSE(session.UpdateAction(paste)) << "without an update nothing knows the action";
}

TEST(TlbItems, ClicksChosenInAMenuRunLater) {
    TTlbRootItem root;
    TTlbCustomItem& item = root.Add(Item());
    int clicks = 0;
    item.OnClick = [&](TTlbCustomItem&) { ++clicks; };
    item.SetAutoCheck(true);
    item.PostClick();
    EXPECT_EQ(clicks, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(item.Checked());

    // An item gone before the event loop runs is not clicked.
    std::unique_ptr<TTlbCustomItem> gone = Item();
    int goneClicks = 0;
    gone->OnClick = [&](TTlbCustomItem&) { ++goneClicks; };
    gone->PostClick();
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(goneClicks, 0);

    // OnPopup, then a click, unless a split button.
    std::vector<std::string> events;
    item.OnPopup = [&](TTlbCustomItem&, bool) { events.push_back("popup"); };
    item.OnClick = [&](TTlbCustomItem&) { events.push_back("click"); };
    // Not yet a split button, so this call gives popup and click; with SplitButton set the second
    // call gives popup alone, three events in all.
    item.FirePopupEvent(item, false);
    item.SetBehaviour(item.Behaviour() | TTlbBehaviour::SplitButton);
    item.FirePopupEvent(item, false);
    EXPECT_EQ(events, (std::vector<std::string>{"popup", "click", "popup"}));
}

TEST(TlbItems, TextsAndControlItems) {
    TTlbCustomItem item;
    item.SetCaption(QStringLiteral("&Open\tCtrl+O"));
    item.SetHint(QStringLiteral("Open|Opens a project"));
    EXPECT_EQ(item.ShownCaption(), QStringLiteral("&Open"));
    EXPECT_EQ(item.ShortCutText(), QStringLiteral("Ctrl+O"));
    EXPECT_EQ(item.ShortHint(), QStringLiteral("Open"));
    EXPECT_EQ(item.LongHint(), QStringLiteral("Opens a project"));
    item.SetCaption(QStringLiteral("Save"));
    // The new caption has no tab, so the shortcut text comes from the shortcut itself. The
    // expected value is built with NativeText too, as the spelling differs between platforms.
    item.SetShortCut((Qt::CTRL | Qt::Key_S).toCombined());
    EXPECT_EQ(item.ShortCutText(), QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText));

    // A control item frees its control unless told not to; a control freed elsewhere leaves it.
    QPointer<QPushButton> freed = new QPushButton;
    // reset destroys the item at once and with it the button; QPointer turns null when its object
    // is deleted, which makes the deletion visible without touching the freed button.
    std::make_unique<TTlbControlItem>(freed.data()).reset();
    EXPECT_TRUE(freed.isNull());
    QPushButton kept;
    {
        TTlbControlItem keeping(&kept);
        keeping.DontFreeControl = true;
        EXPECT_FALSE(keeping.Has(TTlbBehaviour::SelectableItem));
        EXPECT_TRUE(keeping.Has(TTlbBehaviour::MouseTransparent));
    }
    auto* elsewhere = new QPushButton;
    TTlbControlItem orphan(elsewhere);
    // DontFreeControl is not set on orphan, so it has to forget the deleted button or it would
    // delete it again at the end of the test. The pointer given to Hosts below is stale and must
    // not be followed.
    delete elsewhere;
    EXPECT_EQ(orphan.Control(), nullptr);
    EXPECT_TRUE(orphan.Hosts(elsewhere)) << "still knows what it hosted";
}

TEST(TlbItems, ACustomImageListDrawsFromItsCompanions) {
    // Counted until the companions have gone (their going is a change of the list).
    int changes = 0;
    TTlbCustomImageList list(QSize(8, 8));
    QPixmap own(8, 8);
    own.fill(Qt::red);
    list.Add(own);
    std::unique_ptr<TTlbImageList> checked = Solid(Qt::green), disabled = Solid(Qt::blue), hot = Solid(Qt::yellow);
    // Measured before a companion is set, so it is the list's own image drawn as disabled. If
    // greying left red unchanged, the case without a disabled list would prove nothing, hence the
    // assertion.
    const QColor greyed = Drawn([&](QPainter& p) { list.Draw(p, 0, 0, 0, false); });
    ASSERT_NE(greyed, QColor(Qt::red));
    enum : unsigned { Checked = 1, Disabled = 2, Hot = 4 };
    struct Case {
        const char* Name;
        bool IsChecked, IsHot, IsEnabled;
        unsigned Lists;
        QColor Colour;
    } cases[] = {
        {"plain", false, false, true, Checked | Disabled | Hot, Qt::red},
        {"disabled: its list, drawn as enabled", false, false, false, Checked | Disabled | Hot, Qt::blue},
        {"disabled comes before checked and hot", true, true, false, Checked | Disabled | Hot, Qt::blue},
        {"checked comes before hot", true, true, true, Checked | Disabled | Hot, Qt::green},
        {"hot", false, true, true, Checked | Disabled | Hot, Qt::yellow},
        {"disabled without its list: the own image greyed", false, false, false, Checked | Hot, greyed},
        {"checked without its list: hot", true, true, true, Disabled | Hot, Qt::yellow},
        {"hot without its list: the own image", false, true, true, Checked | Disabled, Qt::red},
    };
    for (const Case& k : cases) {
        // All three are set or cleared for every case, so nothing carries over from the one
        // before. The order of choice is disabled, checked, hot, then the own image: an enabled
        // item that is checked and hot draws yellow when the checked list is missing.
        list.SetCheckedList(k.Lists & Checked ? checked.get() : nullptr);
        list.SetDisabledList(k.Lists & Disabled ? disabled.get() : nullptr);
        list.SetHotList(k.Lists & Hot ? hot.get() : nullptr);
        EXPECT_EQ(Drawn([&](QPainter& p) { list.DrawForItem(p, 0, 0, k.IsChecked, k.IsHot, k.IsEnabled, 0); }), k.Colour)
            << k.Name;
    }

    // Changes of a companion are the list's changes; a companion that goes is forgotten.
    list.SetHotList(hot.get());
    // Connected after SetHotList, so giving the list its companion is not counted: Add on the
    // companion makes 1 and its destruction 2.
    QObject::connect(&list, &TTlbImageList::Changed, [&] { ++changes; });
    hot->Add(own);
    EXPECT_EQ(changes, 1);
    hot.reset();
    EXPECT_EQ(list.HotList(), nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Drawn([&](QPainter& p) { list.DrawForItem(p, 0, 0, false, true, true, 0); }), QColor(Qt::red));
}

TEST(TlbItems, ACustomImageListTakesItsImagesFromASourcePicture) {
    // Two 8 x 8 images side by side and 5 pixels more, on the mask colour: a filled square each.
    QImage source(21, 8, QImage::Format_RGB32);
    source.fill(QColor(255, 0, 255));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) {
            // The squares cover 2 to 5 in both directions of their image, so (3, 3) lies on a
            // square and (0, 0) on the mask colour. The second is painted at 10 to 13, which is 2
            // to 5 again once the picture is cut at 8.
            source.setPixelColor(x, y, Qt::darkGreen);
            source.setPixelColor(8 + x, y, Qt::darkBlue);
        }
    TTlbCustomImageList list(QSize(8, 8));
    EXPECT_EQ(list.SourceMaskColor(), 0xFFFF00FFu) << "magenta unless told";
    EXPECT_TRUE(list.SourceBitmap().isNull());
    list.Add(QPixmap(8, 8));
    int changes = 0;
    QObject::connect(&list, &TTlbImageList::Changed, [&] { ++changes; });
    list.SetSourceBitmap(QPixmap::fromImage(source));
    EXPECT_EQ(list.SourceBitmap().size(), QSize(21, 8));
    EXPECT_EQ(list.Count(), 2) << "the list's own image went; the 5 pixels left over are no image";
    EXPECT_EQ(changes, 1) << "one change for the picture";
    const auto at = [&](int index, QPoint point) {
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        list.Draw(painter, 0, 0, index, true);
        painter.end();
        return picture.pixelColor(point);
    };
    EXPECT_EQ(at(0, {3, 3}), QColor(Qt::darkGreen));
    EXPECT_EQ(at(1, {3, 3}), QColor(Qt::darkBlue));
    EXPECT_EQ(at(0, {0, 0}).alpha(), 0) << "the mask colour is transparent";

    // Another mask colour: the picture is taken again with it.
    list.SetSourceMaskColor(QColor(Qt::darkGreen).rgb());
    EXPECT_EQ(list.SourceMaskColor(), QColor(Qt::darkGreen).rgb());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(at(0, {0, 0}), QColor(255, 0, 255));
    EXPECT_EQ(at(0, {3, 3}).alpha(), 0);
    // An empty picture leaves the images.
    list.SetSourceBitmap(QPixmap());
    EXPECT_EQ(list.Count(), 2);
}
