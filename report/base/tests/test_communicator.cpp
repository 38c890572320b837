// Report objects: user names, component names, links, numbered events, exceptions, parameters.
#include "BackgroundPrintSettings.h"
#include "ReportErrors.h"
#include "ReportTestKit.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts what reaches it.
class TrpProbe : public TrpCommunicator {
public:
    using TrpCommunicator::TrpCommunicator;
    QString ClassName() const override { return QStringLiteral("TrpProbe"); }
    // Read anew at each call, so a test sets Key before it subscribes the probe.
    QString GetEventOrderKey() const override { return Key; }
    // The number is recorded before the base class gets the event, so the entry stands whatever
    // the further handling does, including freeing objects.
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override {
        Received.push_back(eventId);
        // A probe without a key logs "-", so its place in the order can still be seen.
        if (Log) Log->push_back(Key.isEmpty() ? QStringLiteral("-") : Key);
        TrpCommunicator::EventNotify(sender, eventId, params);
    }
    // Hears the operations of linked objects, such as opUserNameChange and opFreeing; numbered
    // events come through EventNotify instead and are kept apart from these.
    void Notify(TrpCommunicator* sender, int operation) override {
        Operations.push_back(operation);
        TrpCommunicator::Notify(sender, operation);
    }
    QString Key;
    // Shared by several probes of a test to record the order between them. Not owned; null means
    // no log.
    QStringList* Log = nullptr;
    std::vector<int> Received;
    std::vector<int> Operations;
};

} // namespace

// The first label to ask gets the bare name, and the number behind it starts at 1 with the second.
// So three requests for "Label" give Label, Label1 and Label2.
TEST(ReportNames, UserNamesAreUniqueAndNumbered) {
    TrpOwner form;
    TrpTestLabel a(&form), b(&form), c(&form);
    a.SetUserName("Label");
    b.SetUserName("Label");
    c.SetUserName("Label");
    EXPECT_EQ(a.UserName(), "Label");
    EXPECT_EQ(b.UserName(), "Label1");
    EXPECT_EQ(c.UserName(), "Label2");

    // A taken name ending in a digit is refused, and nobody hears of it.
    TrpProbe watcher(&form);
    // Linked only after the three names were given, so Operations holds nothing from them and the
    // checks below see the later changes alone.
    c.AddNotifyTarget(&watcher);
    // Differs from b's "Label1" in case only, which is enough to count as taken.
    c.SetUserName("LABEL1");
    EXPECT_EQ(c.UserName(), "Label2");
    EXPECT_TRUE(watcher.Operations.empty());
    // A free name is taken and announced (operation 3); no identifier changes nothing.
    c.SetUserName("Total");
    EXPECT_EQ(c.UserName(), "Total");
    EXPECT_EQ(watcher.Operations, std::vector<int>{opUserNameChange});
    // A leading digit and an empty text are both no identifiers; the name set before stays.
    c.SetUserName("2nd");
    c.SetUserName("");
    EXPECT_EQ(c.UserName(), "Total");
    // A taken name ending in 0 gains a number behind the 0.
    a.SetUserName("Sum0");
    // Unlike "LABEL1" above, which ended in 1 and was refused, the trailing 0 lets the name be
    // numbered: "Sum0" and 1 make "Sum01".
    b.SetUserName("Sum0");
    EXPECT_EQ(b.UserName(), "Sum01");
}

// The user name is the component name without its "rp" front, and follows it as long as it is
// still the derived one. Once set to something else it is left alone.
TEST(ReportNames, UserNameFollowsTheComponentName) {
    TrpOwner form;
    TrpTestLabel label(&form);
    TrpProbe subscriber(&form);
    // A subscriber gets only the event numbers it accepts, so without this line Received would
    // stay empty and the check for one evNameChanged would fail.
    subscriber.AcceptEvent(evNameChanged);
    label.AddEventNotify(&subscriber);

    EXPECT_TRUE(label.SetName("rpLabel3"));
    EXPECT_EQ(label.UserName(), "Label3");
    // One rename sends one event, although the component name and the user name both changed.
    EXPECT_EQ(subscriber.Received, std::vector<int>{evNameChanged});
    EXPECT_TRUE(label.SetName("rpLabel4")); // still derived: follows
    EXPECT_EQ(label.UserName(), "Label4");

    label.SetUserName("Customer");
    EXPECT_TRUE(label.SetName("rpLabel5")); // set apart: kept
    EXPECT_EQ(label.UserName(), "Customer");

    // While read from a stream: the name only.
    TrpTestLabel read(&form);
    // The reading state has to be set before SetName, as it is what holds back both the derived
    // user name and the event.
    read.SetReading(true);
    // Drops the events that the renames of label left behind, so that an empty list below speaks
    // for read alone.
    subscriber.Received.clear();
    read.AddEventNotify(&subscriber);
    EXPECT_TRUE(read.SetName("rpLabel9"));
    EXPECT_EQ(read.UserName(), "");
    EXPECT_TRUE(subscriber.Received.empty());
    read.SetReading(false);
    read.Loaded(); // the empty user name is derived after loading
    EXPECT_EQ(read.UserName(), "Label9");

    // Component names: identifiers, unique in the name space without regard to case.
    TrpTestLabel other(&form);
    // "rpLabel9" belongs to read, and the refusal ignores case.
    EXPECT_FALSE(other.SetName("RPLABEL9"));
    EXPECT_FALSE(other.SetName("9lives"));
    EXPECT_EQ(form.FindComponent("rplabel9"), &read);
    // The labels here carry 5 and 9, so 1 is the lowest free number. The call only proposes a
    // name; other has none until SetName below.
    EXPECT_EQ(label.MakeComponentName(&other), "rpLabel1");
    EXPECT_TRUE(other.SetName("rpLabel1"));
    TrpTestLabel third(&form);
    // With 1, 5 and 9 now taken, the next gap is 2.
    EXPECT_EQ(label.MakeComponentName(&third), "rpLabel2");
}

// Names have to be unique within one owner only, so both labels may be rpLabel1 until one of them
// moves. The one that arrives gives way, and the one already there keeps its name.
TEST(ReportNames, MovingToAnotherOwnerKeepsNamesUnique) {
    TrpOwner first, second;
    TrpTestLabel there(&second);
    there.SetName("rpLabel1");
    TrpTestLabel moving(&first);
    moving.SetName("rpLabel1");
    // An ASSERT, because the checks after the move prove a change only if the user name was
    // "Label1" before it.
    ASSERT_EQ(moving.UserName(), "Label1");
    moving.SetOwnerComponent(&second);
    EXPECT_EQ(moving.Owner(), &second);
    EXPECT_EQ(first.ComponentCount(), 0);
    // The new name itself is left open; what counts is that it no longer collides, compared in
    // lower case because case does not tell names apart.
    EXPECT_NE(moving.Name().toLower(), "rplabel1");
    EXPECT_NE(moving.UserName().toLower(), "label1");
    // The new owner finds the component under its changed name, so its lookup was brought up to
    // date by the move.
    EXPECT_EQ(second.FindComponent(moving.Name()), &moving);
}

// A new component name takes the lowest number that no component of its class carries after the
// base, and no component holds as its name, whatever names came, went and changed before.
TEST(ReportNames, NewComponentNamesFillTheLowestFreeNumber) {
    // What names the case in a failure, Change prepares the name space, and Next is the name
    // expected afterwards. Components that Change makes must go into the vector, or they would be
    // freed at once and their names with them.
    struct TCase {
        const char* What;
        std::function<void(TrpOwner&, std::vector<std::unique_ptr<TrpCommunicator>>&)> Change;
        const char* Next;
    };
    // Creates one label per name, in the given order, and expects each name to be accepted.
    // Ownership goes to made, so a case can free, rename or move a label by its index.
    const auto labels = [](TrpOwner& form, std::vector<std::unique_ptr<TrpCommunicator>>& made,
                           std::initializer_list<const char*> names) {
        for (const char* name : names) {
            made.push_back(std::make_unique<TrpTestLabel>(&form));
            EXPECT_TRUE(made.back()->SetName(QLatin1String(name))) << name;
        }
    };
    // In the case with leading zeros, rpLabel01 counts as 1 and myrpLabel2 as 2, because the
    // digits follow the base directly. In rpLabelx3 an x stands between, so 3 is not used and
    // comes next.
    const TCase cases[] = {
        {"none", [](TrpOwner&, auto&) {}, "rpLabel1"},
        {"a gap", [&](TrpOwner& f, auto& m) { labels(f, m, {"rpLabel1", "rpLabel3"}); }, "rpLabel2"},
        {"numbers, not texts", [&](TrpOwner& f, auto& m) { labels(f, m, {"rpLabel1", "rpLabel10", "rpLabel2"}); },
         "rpLabel3"},
        {"leading zeros and a longer front count",
         [&](TrpOwner& f, auto& m) { labels(f, m, {"rpLabel01", "myrpLabel2", "rpLabelx3"}); }, "rpLabel3"},
        {"another class's number does not count, its name is passed over",
         [&](TrpOwner& f, auto& m) {
             labels(f, m, {"rpLabel1"});
             // The probe is of another class, so its 2 is not counted among the labels, but the
             // name rpLabel2 is held. The search therefore goes from 1 past 2 to 3.
             m.push_back(std::make_unique<TrpProbe>(&f));
             m.back()->SetName("rpLabel2");
         },
         "rpLabel3"},
        {"freed",
         [&](TrpOwner& f, auto& m) {
             labels(f, m, {"rpLabel1", "rpLabel2", "rpLabel3"});
             // Index 1 is rpLabel2; erasing it frees the component and with it the number 2.
             m.erase(m.begin() + 1);
         },
         "rpLabel2"},
        {"renamed",
         [&](TrpOwner& f, auto& m) {
             labels(f, m, {"rpLabel1", "rpLabel2"});
             m[0]->SetName("Total");
         },
         "rpLabel1"},
        {"moved away",
         [&](TrpOwner& f, auto& m) {
             labels(f, m, {"rpLabel1", "rpLabel2"});
             static TrpOwner elsewhere;
             // The move alone takes rpLabel1 out of f. The label is freed afterwards, when it
             // already belongs to the other owner.
             m[0]->SetOwnerComponent(&elsewhere);
             m.erase(m.begin());
         },
         "rpLabel1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Declared before the components, so it is destroyed after them and each can still sign
        // off from it.
        TrpOwner form;
        std::vector<std::unique_ptr<TrpCommunicator>> made;
        // The names asked for before and after the change: the index made first follows it.
        TrpTestLabel first(&form);
        // The label asks but is never named, so it takes up no number for the rest of the case.
        EXPECT_EQ(first.MakeComponentName(&first), "rpLabel1");
        c.Change(form, made);
        TrpTestLabel added(&form);
        EXPECT_EQ(added.MakeComponentName(&added), QLatin1String(c.Next));
        // The component's own number is free for it.
        ASSERT_TRUE(added.SetName(QLatin1String(c.Next)));
        // Asked again under the name it now carries, the component gets the same name back and not
        // the next number.
        EXPECT_EQ(added.MakeComponentName(&added), QLatin1String(c.Next));
        EXPECT_EQ(form.FindComponent(QString::fromLatin1(c.Next).toUpper()), &added);
    }
    // Many named one after the other take 1, 2, 3 ...; one freed in the middle is taken again.
    TrpOwner form;
    std::vector<std::unique_ptr<TrpTestLabel>> many;
    for (int i = 0; i < 2000; ++i) {
        many.push_back(std::make_unique<TrpTestLabel>(&form));
        ASSERT_TRUE(many.back()->SetName(many.back()->MakeComponentName(many.back().get())));
        ASSERT_EQ(many.back()->Name(), QStringLiteral("rpLabel%1").arg(i + 1));
    }
    // Index 1233 is rpLabel1234, since the numbers start at 1 and the indexes at 0.
    many.erase(many.begin() + 1233);
    TrpTestLabel late(&form);
    EXPECT_EQ(late.MakeComponentName(&late), "rpLabel1234");
    EXPECT_EQ(form.FindComponent("rpLabel1234"), nullptr);
    // The erase moved the later entries forward by one, so index 1233 now holds rpLabel1235, which
    // must still be found under its name.
    EXPECT_EQ(form.FindComponent("RPLABEL1235"), many[1233].get());
}

// Each object holds at most one number, and one number may be held by several objects.
// LowestFree(n) gives the first number from n upward that nobody holds; an object passed with it
// is left out of the count.
TEST(ReportNames, UsedNumbersKeepTheirRuns) {
    TrpUsedNumbers used;
    // Only the addresses matter, as keys for the holders; the values are not used.
    int objects[8] = {};
    EXPECT_EQ(used.LowestFree(1), 1);
    for (int i = 0; i < 5; ++i)
        used.Set(&objects[i], i + 1); // 1-5
    // Leaves 6 open between the run 1-5 and the single 7.
    used.Set(&objects[5], 7);
    EXPECT_EQ(used.LowestFree(1), 6);
    EXPECT_EQ(used.LowestFree(7), 8);
    EXPECT_EQ(used.LowestFree(1, &objects[2]), 3); // its own number is free for it
    used.Set(&objects[6], 3);                      // 3 twice: no longer only its own
    // Leaving out objects[2] no longer frees 3, because objects[6] holds it too; the next gap
    // after 1-5 is 6.
    EXPECT_EQ(used.LowestFree(1, &objects[2]), 6);
    // Setting a number for a known object replaces its old one. Its 3 is given up but stays held
    // by objects[2], and the 6 closes the gap.
    used.Set(&objects[6], 6); // 1-7 in one run
    EXPECT_EQ(used.LowestFree(1), 8);
    used.Remove(&objects[3]); // 4 freed
    EXPECT_EQ(used.LowestFree(1), 4);
    // Removing 4 splits the run into 1-3 and 5-7, so a search from 5 passes 7 and ends at 8.
    EXPECT_EQ(used.LowestFree(5), 8);
    // Setting 0 gives up the number of an object without putting another in its place.
    used.Set(&objects[0], 0); // 1 freed
    EXPECT_EQ(used.LowestFree(1), 1);
    // 2 and 3 are still held and 4 was freed above.
    EXPECT_EQ(used.LowestFree(2), 4);
}

// Subscribed in the order B, a and no key, but called as a, B and no key: keys are compared
// without regard to case, and an empty key comes last.
TEST(ReportEvents, SubscribersInKeyOrderAndOnlyTheirNumbers) {
    TrpOwner form;
    QStringList log;
    TrpCommunicator sender(&form);
    TrpProbe b(&form), a(&form), none(&form);
    b.Key = "B";
    a.Key = "a";
    for (TrpProbe* p : {&b, &a, &none}) {
        p->Log = &log;
        p->AcceptEvent(evRecordsTraversed);
        sender.AddEventNotify(p);
    }
    sender.SendEventNotify(&sender, evRecordsTraversed, nullptr);
    EXPECT_EQ(log, QStringList({"a", "B", "-"}));

    // Numbers outside 0-255, and numbers nobody accepts, reach nobody.
    log.clear();
    sender.SendEventNotify(&sender, 300, nullptr);
    sender.SendEventNotify(&sender, -1, nullptr);
    // evNext is a valid number, but none of the three probes accepts it.
    sender.SendEventNotify(&sender, evNext, nullptr);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(sender.HasEventSubscriber(300));
    EXPECT_FALSE(sender.HasEventSubscriber(evNext));
    EXPECT_TRUE(sender.HasEventSubscriber(evRecordsTraversed));

    // A linked object that is no subscriber does not count.
    TrpProbe linkedOnly(&form);
    linkedOnly.AcceptEvent(evNext);
    // AddNotifyTarget links the two objects without subscribing, so accepting evNext is not enough
    // for the probe to be counted.
    sender.AddNotifyTarget(&linkedOnly);
    EXPECT_FALSE(sender.HasEventSubscriber(evNext));
}

// A send has to cope with a list that changes under it. Who is subscribed at the start is called
// once unless freed before its turn, and who joins during the send waits for the next one.
TEST(ReportEvents, ChangesOfTheSubscribersDuringASend) {
    TrpOwner form;
    TrpCommunicator sender(&form);
    // On the heap, so that another subscriber can free it in the middle of the second send.
    auto first = std::make_unique<TrpProbe>(&form);
    TrpProbe second(&form), third(&form), late(&form);
    for (TrpProbe* p : {first.get(), &second, &third, &late})
        p->AcceptEvent(evRecordsTraversed);
    // None of the probes has a key, so they are called in the order in which they are subscribed.
    sender.AddEventNotify(first.get());
    sender.AddEventNotify(&second);
    sender.AddEventNotify(&third);

    // The first leaves and brings another in: the second and third are still called once, the
    // newcomer not this time.
    first->OnEventNotify = [&](TrpCommunicator*, int, TrpParamList*) {
        sender.RemoveEventNotify(first.get());
        sender.AddEventNotify(&late);
    };
    sender.SendEventNotify(&sender, evRecordsTraversed, nullptr);
    EXPECT_EQ(second.Received.size(), 1u);
    EXPECT_EQ(third.Received.size(), 1u);
    EXPECT_TRUE(late.Received.empty());
    // second, third and late: first took itself out.
    EXPECT_EQ(sender.GetEventSubscriberCount(), 3);

    // A subscriber freed by another during the send is not called.
    second.OnEventNotify = [&](TrpCommunicator*, int, TrpParamList*) { first.reset(); };
    sender.AddEventNotify(first.get());
    // Removing third and adding it again puts it behind first, so the second send has to get past
    // the freed object to reach it.
    sender.RemoveEventNotify(&third);
    sender.AddEventNotify(&third);
    // order now: second, late, first, third
    first->OnEventNotify = nullptr;
    sender.SendEventNotify(&sender, evRecordsTraversed, nullptr);
    // One call from each send, so the object freed just before it neither stopped nor repeated the
    // calls.
    EXPECT_EQ(third.Received.size(), 2u);
    EXPECT_EQ(sender.GetEventSubscriberCount(), 3);
}

// The handler destroys the sender while SendEventNotify is still running on it. The send must then
// end without touching its own fields again, and the remaining subscribers are not called.
TEST(ReportEvents, ASenderFreedByItsSubscriberStopsSafely) {
    TrpOwner form;
    auto sender = std::make_unique<TrpCommunicator>(&form);
    TrpProbe killer(&form), after(&form);
    killer.AcceptEvent(evRecordsTraversed);
    after.AcceptEvent(evRecordsTraversed);
    sender->AddEventNotify(&killer);
    sender->AddEventNotify(&after);
    killer.OnEventNotify = [&](TrpCommunicator*, int, TrpParamList*) { sender.reset(); };
    // The handler empties the unique_ptr during the call, so the pointer is taken out beforehand.
    // After the send it points to a freed object and must not be used.
    TrpCommunicator* raw = sender.get();
    raw->SendEventNotify(raw, evRecordsTraversed, nullptr);
    EXPECT_TRUE(after.Received.empty());
    // Freeing the sender also took it out of the links of both subscribers, the one called and the
    // one not reached.
    EXPECT_EQ(killer.GetNotifyTargetCount(), 0);
    EXPECT_EQ(after.GetNotifyTargetCount(), 0);
}

// Links are held by both sides, so the destructor of either object has to clear its entry in the
// other. Both directions are tried, then unlinking while both live, then an owner that goes before
// its component.
TEST(ReportLinks, FreeingEitherSideLeavesNoReference) {
    TrpOwner form;
    TrpProbe keeper(&form);
    {
        TrpProbe subscriber(&form);
        keeper.AddEventNotify(&subscriber);
        // AddEventNotify has already linked the two, so a second link adds no entry and returns
        // the index of the first.
        EXPECT_EQ(keeper.AddNotifyTarget(&subscriber), 0); // already linked: its index
        EXPECT_EQ(subscriber.GetNotifyTarget(0), &keeper);
    }
    EXPECT_EQ(keeper.GetNotifyTargetCount(), 0);
    EXPECT_EQ(keeper.GetEventSubscriberCount(), 0);
    // Told once, though the freed object was both linked and subscribed.
    EXPECT_EQ(keeper.Operations, std::vector<int>{opFreeing});
    {
        TrpProbe sender(&form);
        // This time the sender goes out of scope and the subscriber stays.
        sender.AddEventNotify(&keeper);
    }
    EXPECT_EQ(keeper.GetNotifyTargetCount(), 0);
    EXPECT_EQ(form.ComponentCount(), 1);

    // Unlinking ends a subscription on either side.
    TrpProbe sender(&form), subscriber(&form);
    sender.AddEventNotify(&subscriber);
    // Called on the subscriber, yet it also removes the subscription, which is kept at the sender.
    subscriber.RemoveNotifyTarget(&sender);
    EXPECT_EQ(sender.GetEventSubscriberCount(), 0);
    EXPECT_EQ(sender.GetNotifyTargetCount(), 0);

    // The name space goes first: its components lose their owner, nothing else.
    auto space = std::make_unique<TrpOwner>();
    TrpProbe orphan(space.get());
    space.reset();
    EXPECT_EQ(orphan.Owner(), nullptr);
}

TEST(ReportObjects, DesignStateReportsRealChangesOnly) {
    struct TCounter : TrpCommunicator {
        int Calls = 0;
        void DesignStateChanged(uint16_t) override { ++Calls; }
    } object;
    object.AddDesignState(TrpCommunicator::dsPasting);
    object.AddDesignState(TrpCommunicator::dsPasting);
    EXPECT_EQ(object.Calls, 1);
    // One report for the whole mask. The removal after it finds nothing left to clear and reports
    // nothing, so the count goes from 1 to 2 only.
    object.RemoveDesignState(TrpCommunicator::dsPasting | 1);
    object.RemoveDesignState(TrpCommunicator::dsPasting);
    EXPECT_EQ(object.Calls, 2);
    EXPECT_EQ(object.DesignState(), 0);
}

// Parameters are found by name without regard to case. A value is held by the list, while
// references and objects are only pointed to and therefore have to outlive it; here both are
// declared before it.
TEST(ReportObjects, ParametersByValueByReferenceAndObjects) {
    TrpVariant accept(true);
    QStringList lines{"one"};
    TrpParamList params;
    params.AddValue("Text", TrpVariant("abc"));
    params.AddReference("Accept", &accept);
    params.AddObject("Lines", &lines);
    EXPECT_EQ(params.Value("text").AsString(), "abc");
    EXPECT_TRUE(params.SetValue("ACCEPT", TrpVariant(false)));
    EXPECT_EQ(accept, TrpVariant(false)); // written through
    EXPECT_TRUE(params.IsReference("Accept"));
    EXPECT_EQ(params.Object<QStringList>("Lines"), &lines);
    // The type asked for has to match the one stored; otherwise the answer is null and not a
    // wrongly typed pointer.
    EXPECT_EQ(params.Object<QString>("Lines"), nullptr); // another type
    // An object parameter takes no value, and in the next line an absent name is not added by
    // SetValue.
    EXPECT_FALSE(params.SetValue("Lines", TrpVariant(1)));
    EXPECT_FALSE(params.SetValue("Missing", TrpVariant(1)));
    EXPECT_TRUE(params.Value("Missing").IsUnassigned());
}

TEST(ReportObjects, ExceptionFamilies) {
    // Handlers are tried from top to bottom, so the narrower families must stand before
    // EOndaError, which takes what is left. "none" is returned only if nothing was thrown.
    const auto kindOf = [](auto thrower) -> std::string {
        try {
            thrower();
        } catch (const EBackgroundPrintError&) {
            return "background";
        } catch (const EZovovuZadaruvError& e) {
            return "engine:" + std::string(e.what());
        } catch (const EOndaError&) {
            return "other";
        }
        return "none";
    };
    EXPECT_EQ(kindOf([] { throw EPrintError("Cannot generate report."); }), "engine:Cannot generate report.");
    EXPECT_EQ(kindOf([] { throw EBackgroundPrintTimeoutError(); }), "background");
    EXPECT_EQ(kindOf([] { throw ERichTextHighlightError("x"); }), "engine:x");
    EXPECT_EQ(kindOf([] { throw EConvertError("x"); }), "other");
}

// SetActive(true) has an effect only while Enabled is set, but switching Enabled off later does
// not reset Active. The state disabled yet active can therefore occur.
TEST(ReportObjects, BackgroundPrintSettings) {
    TrpBackgroundPrintSettings settings;
    settings.SetActive(true);
    EXPECT_FALSE(settings.Active()); // not while Enabled is False
    settings.SetEnabled(true);
    settings.SetActive(true);
    EXPECT_TRUE(settings.Active());
    settings.SetEnabled(false); // leaves Active as it was
    EXPECT_TRUE(settings.Active());
    TrpBackgroundPrintSettings copy;
    // Both fields are copied as they are. Going through SetActive on a disabled copy would have
    // lost the True.
    copy.Assign(settings);
    EXPECT_FALSE(copy.Enabled());
    EXPECT_TRUE(copy.Active());
}
