#pragma once
// Report objects: their names, their two-way links and their numbered events.
//
// A report object (TrpCommunicator) has a component name within a name space (TrpOwner: the
// form or report that holds the names; it owns nothing) and a user name, the name a user sees
// and finds it by, unique among the objects of one report and following the component name.
// Two objects may be linked both ways: when one is freed the other is told (operation 0) and
// drops every reference to it, so no object keeps a freed one. An object may subscribe to
// another's numbered events (0-255); it receives only the numbers in its own accepted set.
// Main thread only.

#include "ParamList.h"

#include <QString>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class TrpCommunicator;

// The numbers a set of objects carry (each object one at most, as the end of its name), and the
// lowest number that none of them carries: names made of a base and the lowest free number are
// found in time logarithmic in the objects, however many there are.
class TrpUsedNumbers {
public:
    // The object carries number from now on (0 or less: none), in place of what it carried.
    void Set(const void* object, qint64 number);
    void Remove(const void* object);
    // The lowest number from `from` on that no object carries but, perhaps, `besides`.
    qint64 LowestFree(qint64 from, const void* besides = nullptr) const;

private:
    void Add(qint64 number);
    void Drop(qint64 number);

    std::unordered_map<const void*, qint64> FOf;
    std::unordered_map<qint64, int> FCount;
    // The numbers carried as runs, first -> last.
    std::map<qint64, qint64> FRuns;
};

// The operations of Notify.
enum TrpNotifyOperation : int {
    opFreeing = 0,          // the sender is being freed
    opDataChange = 2,       // the data of a linked pipeline changed, or a pipeline was assigned
    opUserNameChange = 3,   // the sender's user name changed
    opReportClear = 4,      // a report is emptied for a template
    opLanguageChange = 5,   // a report's language changed
};

// Event numbers used by the objects of this library (the engine's table holds the others).
enum TrpEventId : int {
    evRecordsTraversed = 35,
    evRecordPositionChange = 37,
    evMasterRecordPositionChange = 38,
    evTraversal = 39,
    evGotoBookmark = 40,
    evDataChange = 41,
    evFirst = 42,
    evNext = 43,
    evPrior = 44,
    evLast = 45,
    evOpen = 46,
    evClose = 47,
    evPipelineClosing = 73,
    evNameChanged = 111,
};

// A name space of components. It owns none of them: a component leaving or freed leaves it;
// components still inside when it goes lose their owner.
class TrpOwner {
public:
    TrpOwner() = default;
    TrpOwner(const TrpOwner&) = delete;
    TrpOwner& operator=(const TrpOwner&) = delete;
    virtual ~TrpOwner();

    int ComponentCount() const { return FComponents ? static_cast<int>(FComponents->List.size()) : 0; }
    TrpCommunicator* Component(int index) const { return Components().at(static_cast<size_t>(index)); }
    // The component of that name (without regard to case); null for none or the empty name.
    TrpCommunicator* FindComponent(const QString& name) const;
    // The components whose user name is that name (without regard to case), in their order.
    std::vector<TrpCommunicator*> ComponentsWithUserName(const QString& name) const;
    // The lowest number from `from` on that no component but `besides` carries after the base at
    // the end of its component name (as MakeUniqueComponentName counts them); of the class only,
    // when the class is given.
    qint64 LowestFreeNumber(const QString& base, const QString& className, qint64 from,
                            const TrpCommunicator* besides) const;

private:
    friend class TrpCommunicator;
    struct TIndex;
    struct TComponents {
        TComponents();
        ~TComponents();
        std::vector<TrpCommunicator*> List;
        // The components by name, user name and number, made with the first look-up that needs
        // them (most owners are never asked).
        std::unique_ptr<TIndex> Index;
    };
    // The components owned, made with the first (most report objects own none).
    const std::vector<TrpCommunicator*>& Components() const;
    // The index, made now if it was not, with every component that came since in it.
    TIndex& IndexNow() const;
    // A component's names changed: it is indexed again.
    void Reindex(TrpCommunicator* component);
    std::unique_ptr<TComponents> FComponents;
};

// True for a letter or "_" followed by letters, digits and "_" (ASCII).
bool IsValidIdentifier(const QString& name);
// The base followed by the lowest positive number that no other component of the component's
// class under the owner carries right after that base at the end of its component name
// ("Label" and components "rpLabel1", "rpLabel2" give "Label3"); a number whose result names
// another component already is passed over.
QString MakeUniqueComponentName(const TrpOwner* owner, const QString& base, const TrpCommunicator* component);

// A handler an object may be given: the size of a pointer, as most objects never get one.
// Assigned like a std::function (a callable or nullptr), called like one when set.
template <typename Signature>
class TrpHandlerSlot {
public:
    template <typename F>
    TrpHandlerSlot& operator=(F&& function) {
        FFunction = std::make_unique<std::function<Signature>>(std::forward<F>(function));
        return *this;
    }
    TrpHandlerSlot& operator=(std::nullptr_t) {
        FFunction.reset();
        return *this;
    }
    explicit operator bool() const { return FFunction && *FFunction; }
    template <typename... TArgs>
    void operator()(TArgs&&... args) const {
        (*FFunction)(std::forward<TArgs>(args)...);
    }

private:
    std::unique_ptr<std::function<Signature>> FFunction;
};

class TrpCommunicator : public TrpOwner {
public:
    static constexpr uint16_t dsPasting = 32;

    explicit TrpCommunicator(TrpOwner* owner = nullptr);
    ~TrpCommunicator() override;

    virtual QString ClassName() const { return QStringLiteral("TrpCommunicator"); }

    // ---- The component ----
    TrpOwner* Owner() const { return FOwner; }
    QString Name() const { return NameText(); }
    // Renames the component (see the rename rule in the source); false when the name is no
    // identifier or another component of the owner bears it.
    virtual bool SetName(const QString& name);
    // While the object is read from a stream, names and positions are only stored.
    bool IsReading() const { return FReading; }
    void SetReading(bool reading) { FReading = reading; }
    bool IsDestroying() const { return FDestroying; }
    // The end of reading: an empty user name is derived from the component name.
    virtual void Loaded();

    // ---- Design state (empty while the program runs) ----
    uint16_t DesignState() const { return FDesignState; }
    virtual void DesignStateChanged(uint16_t flags) {}
    virtual void AddDesignState(uint16_t flags);
    virtual void RemoveDesignState(uint16_t flags);

    // A property of this object changed.
    virtual void Changed() {}

    // ---- Names ----
    virtual QString UserName() const { return UserNameText(); }
    virtual void SetUserName(const QString& name);
    // Moves the object to another name space, giving it a new user name when the old one is
    // taken there (and a new component name when that is).
    virtual void SetOwnerComponent(TrpOwner* owner);
    // A component name for a new component under this object's owner (or this object).
    virtual QString MakeComponentName(const TrpCommunicator* component) const;
    virtual bool IsValidUserName(const QString& name) const;
    virtual TrpCommunicator* FindUserName(const QString& name) const;
    virtual QString MakeUniqueUserName(const TrpCommunicator* object) const;
    // The user name changed (told after the change).
    virtual void UserNameChanged() {}
    // The class name without its first letter ("rpLabel"); without its first three ("Label").
    QString ComponentNameBase() const { return ClassName().mid(1); }
    QString UserNameBase() const { return ClassName().mid(3); }

    // ---- Links and events ----
    virtual void Notify(TrpCommunicator* sender, int operation);
    virtual void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params);
    // Subscribers are sorted by this key (without regard to case) when it is not empty.
    virtual QString GetEventOrderKey() const { return QString(); }
    virtual TrpCommunicator* GetCommunicatorParent() const { return nullptr; }

    // Tells every linked object of the operation (those unlinked meanwhile are skipped).
    void NotifyAll(int operation);
    int AddNotifyTarget(TrpCommunicator* other);
    // Unlinks both ways, ending a subscription of either to the other.
    void RemoveNotifyTarget(TrpCommunicator* other);
    int GetNotifyTargetCount() const { return static_cast<int>(FNotifyList.size()); }
    TrpCommunicator* GetNotifyTarget(int index) const { return FNotifyList.at(static_cast<size_t>(index)); }

    void AddEventNotify(TrpCommunicator* subscriber);
    void RemoveEventNotify(TrpCommunicator* subscriber);
    int GetEventSubscriberCount() const { return FEvents ? static_cast<int>(FEvents->Subscribers.size()) : 0; }
    TrpCommunicator* GetEventSubscriber(int index) const;
    // Calls EventNotify of every subscriber that accepts the number, in order, on a snapshot of
    // the subscribers taken before the first call: one that left meanwhile is skipped, one that
    // came is not called this time. Numbers outside 0-255 reach nobody.
    void SendEventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params);
    // True when a subscriber accepts the number.
    bool HasEventSubscriber(int eventId) const;

    void AcceptEvent(int eventId, bool accept = true);
    bool AcceptsEvent(int eventId) const {
        return eventId >= 0 && eventId < 256 && FAcceptedEvents && FAcceptedEvents->test(size_t(eventId));
    }

    // Called before the base reaction of Notify and by the base EventNotify.
    TrpHandlerSlot<void(TrpCommunicator* sender, int operation)> OnNotify;
    TrpHandlerSlot<void(TrpCommunicator* sender, int eventId, TrpParamList* params)> OnEventNotify;

protected:
    // The user name that a component name gives: without the two letters that follow the class
    // name's first one ("rpLabel3" of a TrpLabel gives "Label3").
    QString UserNameFromComponentName(const QString& componentName) const;
    // Derives the user name from the component name (made unique when it is not valid).
    void DeriveUserName();

private:
    friend class TrpOwner;
    struct TSendGuard {
        bool Destroyed = false;
    };

    void InsertIntoOwner(TrpOwner* owner);
    void RemoveFromOwner();

    TrpOwner* FOwner = nullptr;
    bool FReading = false;
    bool FDestroying = false;
    uint16_t FDesignState = 0;
    std::vector<TrpCommunicator*> FNotifyList;
    // The subscribers to this object's events, a number that changes whenever they do, and the
    // sends under way; made with the first subscriber (most objects never have one, an outline's
    // many nodes among them).
    struct TEvents {
        std::vector<TrpCommunicator*> Subscribers;
        uint64_t Version = 0;
        std::vector<TSendGuard*> SendGuards;
    };
    std::unique_ptr<TEvents> FEvents;
    // The numbers of the events taken, made with the first (most objects take none).
    std::unique_ptr<std::bitset<256>> FAcceptedEvents;
    // The component name and the user name, made with the first that is not empty (an outline's
    // many nodes have neither).
    struct TNames {
        QString Name;
        QString UserName;
    };
    static const QString& NoText();
    const QString& NameText() const { return FNames ? FNames->Name : NoText(); }
    const QString& UserNameText() const { return FNames ? FNames->UserName : NoText(); }
    TNames& Names();
    std::unique_ptr<TNames> FNames;
};
