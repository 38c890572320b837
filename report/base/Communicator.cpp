/*
 * Keeps the components of an owner findable by name and user name, finds free numbers for new
 * names, and passes notifications and events between linked components. The owner's list is the
 * truth and fixes the order among duplicates; an index beside it is made at the first look-up and
 * then kept in step. Every change of a name must therefore be followed by Reindex. Links are
 * mutual, so an object that is freed can tell its partners, which drop it from their lists. Event
 * subscriptions rest on those links, and a send copes with subscribers that come, go or free the
 * sender while it runs.
 */
#include "Communicator.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

namespace {

template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Takes out the first match and reports whether there was one. Callers rely on the result, for
// instance to raise Version only when a subscriber really left.
template <class T>
bool Erase(std::vector<T*>& list, const T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool IsAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The number a component name carries after the base: the name holds the base (its last
// occurrence, without regard to case) followed by a positive number and nothing else; 0 for none.
qint64 NumberAfterBase(const QString& name, const QString& base) {
    if (base.isEmpty()) return 0;
    // The last occurrence counts: with the base "Memo", "Memo1memo12" leaves "12" and yields 12,
    // while "Memo1x" leaves "1x" and yields 0.
    const qsizetype at = name.lastIndexOf(base, -1, Qt::CaseInsensitive);
    if (at < 0) return 0;
    const QString rest = name.mid(at + base.size());
    bool ok = false;
    const qint64 number = rest.toLongLong(&ok);
    // An empty or overflowing rest makes ok False, so front() is not reached on an empty string.
    // The digit test refuses a signed rest such as "+5", which toLongLong would accept.
    return ok && number > 0 && rest.front().isDigit() ? number : 0;
}

// Of the components, the one first in the list.
TrpCommunicator* FirstListed(const std::vector<TrpCommunicator*>& list, const std::vector<TrpCommunicator*>& some) {
    // With no duplicates there is nothing to order, so the walk through the whole list is saved.
    if (some.size() < 2) return some.empty() ? nullptr : some.front();
    for (TrpCommunicator* component : list)
        if (Contains(some, component)) return component;
    return nullptr;
}

} // namespace

// ---- TrpUsedNumbers ----

void TrpUsedNumbers::Set(const void* object, qint64 number) {
    // A number beyond what counting up from 1 ever reaches changes no answer.
    if (number >= (qint64(1) << 62)) number = 0;
    // An object carries at most one number. The old one is dropped before the new one is added,
    // and an unchanged number returns early so that its count is not raised twice.
    const auto it = FOf.find(object);
    if (it != FOf.end()) {
        if (it->second == number) return;
        Drop(it->second);
        FOf.erase(it);
    }
    if (number <= 0) return;
    FOf.emplace(object, number);
    Add(number);
}

void TrpUsedNumbers::Remove(const void* object) {
    Set(object, 0);
}

// FCount holds how many objects carry a number; FRuns maps the first number of each unbroken run
// to its last. Only the first carrier of a number changes the runs. Runs neither overlap nor
// touch: with 1-3 and 5-7 present, adding 4 first takes in 5-7 on the right, then extends 1-3 to
// 1-7.
void TrpUsedNumbers::Add(qint64 number) {
    if (FCount[number]++ > 0) return;
    qint64 last = number;
    if (const auto right = FRuns.find(number + 1); right != FRuns.end()) {
        last = right->second;
        FRuns.erase(right);
    }
    // The number is in no run yet, so the entry before lower_bound is the nearest run to the left;
    // it is joined only if it ends right below the number.
    if (const auto next = FRuns.lower_bound(number); next != FRuns.begin()) {
        const auto before = std::prev(next);
        if (before->second == number - 1) {
            before->second = last;
            return;
        }
    }
    FRuns.emplace(number, last);
}

// The reverse of Add: the runs change only when the last carrier goes. Dropping 4 from the run 1-7
// leaves 1-3 and 5-7; dropping an end of a run leaves one shorter run, and a run of one number
// vanishes.
void TrpUsedNumbers::Drop(qint64 number) {
    const auto count = FCount.find(number);
    if (count == FCount.end() || --count->second > 0) return;
    FCount.erase(count);
    // The number was counted until now, so a run holding it exists and std::prev is valid.
    const auto run = std::prev(FRuns.upper_bound(number));
    const qint64 first = run->first, last = run->second;
    FRuns.erase(run);
    if (first < number) FRuns.emplace(first, number - 1);
    if (number < last) FRuns.emplace(number + 1, last);
}

// Needs only one run, since the number after a run is free by the rule that runs do not touch.
// With the run 1-3, a search from 2 gives 4 and a search from 5 gives 5.
qint64 TrpUsedNumbers::LowestFree(qint64 from, const void* besides) const {
    qint64 free = from;
    if (auto run = FRuns.upper_bound(from); run != FRuns.begin() && std::prev(run)->second >= from)
        free = std::prev(run)->second + 1;
    // The number only `besides` carries is free for it.
    if (const auto own = FOf.find(besides); besides && own != FOf.end()) {
        const qint64 number = own->second;
        // Everything between from and free is taken, so a number there that this object alone
        // carries is the lowest one open to it. With 1-3 taken and 2 its own, it gets 2 and not 4.
        if (number >= from && number < free && FCount.at(number) == 1) return number;
    }
    return free;
}

// ---- TrpOwner ----

// What a component is indexed under, kept so that it leaves the index whatever it became since.
struct TIndexKeys {
    QString Name;     // case folded
    QString UserName; // case folded
    QString ClassName;
};

// The numbers after one base, of one class (or of every class: an empty class name).
struct TNumberIndex {
    QString Base;
    QString ClassName;
    TrpUsedNumbers Numbers;
};

// The look-up tables of one owner. Names and UserNames may hold several components under one key.
// Numbers gains an entry for each pair of base and class that is asked for, and Add and Remove
// keep those entries current.
struct TrpOwner::TIndex {
    // Components that came since the index was made: indexed at the next look-up, once made (a
    // component's class is known only then).
    std::vector<TrpCommunicator*> Pending;
    std::unordered_map<const TrpCommunicator*, TIndexKeys> Keys;
    QMultiHash<QString, TrpCommunicator*> Names;
    QMultiHash<QString, TrpCommunicator*> UserNames;
    std::vector<std::unique_ptr<TNumberIndex>> Numbers;

    void Add(TrpCommunicator* component) {
        TIndexKeys keys{component->Name().toCaseFolded(), component->UserName().toCaseFolded(), component->ClassName()};
        if (!keys.Name.isEmpty()) Names.insert(keys.Name, component);
        if (!keys.UserName.isEmpty()) UserNames.insert(keys.UserName, component);
        for (const auto& numbers : Numbers)
            if (numbers->ClassName.isEmpty() || numbers->ClassName == keys.ClassName)
                numbers->Numbers.Set(component, NumberAfterBase(component->Name(), numbers->Base));
        Keys.insert_or_assign(component, std::move(keys));
    }
    // Works from the stored keys and asks the component nothing: its name may have changed
    // already, or it may be in the middle of its destructor. One that is still pending has no
    // entries to take out.
    void Remove(TrpCommunicator* component) {
        if (Erase(Pending, component)) return;
        const auto it = Keys.find(component);
        if (it == Keys.end()) return;
        if (!it->second.Name.isEmpty()) Names.remove(it->second.Name, component);
        if (!it->second.UserName.isEmpty()) UserNames.remove(it->second.UserName, component);
        for (const auto& numbers : Numbers)
            numbers->Numbers.Remove(component);
        Keys.erase(it);
    }
    void Flush() {
        if (Pending.empty()) return;
        const std::vector<TrpCommunicator*> pending = std::move(Pending);
        // A vector that was moved from has no guaranteed content, so it is emptied explicitly.
        Pending.clear();
        for (TrpCommunicator* component : pending)
            Add(component);
    }
};

// Defined here, where TIndex is a complete type, as the destruction of the index needs.
TrpOwner::TComponents::TComponents() = default;
TrpOwner::TComponents::~TComponents() = default;

// The components are not freed, only released: with FOwner null, their own destructors no longer
// reach for this owner.
TrpOwner::~TrpOwner() {
    for (TrpCommunicator* component : Components())
        component->FOwner = nullptr;
}

// An owner that never had components has no list allocated; a shared empty one stands in for it.
const std::vector<TrpCommunicator*>& TrpOwner::Components() const {
    static const std::vector<TrpCommunicator*> none;
    return FComponents ? FComponents->List : none;
}

// Gives the index with nothing left pending. A new index starts with the whole list as pending, so
// components that came before it are picked up by the same Flush as later ones.
TrpOwner::TIndex& TrpOwner::IndexNow() const {
    if (!FComponents) const_cast<TrpOwner*>(this)->FComponents = std::make_unique<TComponents>();
    TComponents& components = *FComponents;
    if (!components.Index) {
        components.Index = std::make_unique<TIndex>();
        components.Index->Pending = components.List;
    }
    components.Index->Flush();
    return *components.Index;
}

// To be called after a name or user name has changed. Without an index there is nothing to do, as
// a later one reads the names as they are then.
void TrpOwner::Reindex(TrpCommunicator* component) {
    if (!FComponents || !FComponents->Index) return;
    TIndex& index = *FComponents->Index;
    // One still to be indexed is indexed under its names as they stand then.
    if (Contains(index.Pending, component)) return;
    // Removal must come first: Add overwrites the stored keys, and the entries under the old name
    // could then no longer be found.
    index.Remove(component);
    index.Add(component);
}

// The case folded key finds the candidates, and their present names are compared again. Among
// several matches the one first in the owner's list wins, not the hash order.
TrpCommunicator* TrpOwner::FindComponent(const QString& name) const {
    if (name.isEmpty() || !FComponents) return nullptr;
    std::vector<TrpCommunicator*> named;
    const auto [first, last] = IndexNow().Names.equal_range(name.toCaseFolded());
    for (auto it = first; it != last; ++it)
        if (it.value()->NameText().compare(name, Qt::CaseInsensitive) == 0) named.push_back(it.value());
    return FirstListed(FComponents->List, named);
}

std::vector<TrpCommunicator*> TrpOwner::ComponentsWithUserName(const QString& name) const {
    std::vector<TrpCommunicator*> named;
    if (name.isEmpty() || !FComponents) return named;
    const auto [first, last] = IndexNow().UserNames.equal_range(name.toCaseFolded());
    for (auto it = first; it != last; ++it)
        if (it.value()->UserName().compare(name, Qt::CaseInsensitive) == 0) named.push_back(it.value());
    // The hash gives matches in no useful order, so they are put into list order; FindUserName
    // takes the front one.
    if (named.size() > 1) {
        std::vector<TrpCommunicator*> ordered;
        for (TrpCommunicator* component : FComponents->List)
            if (Contains(named, component)) ordered.push_back(component);
        named = std::move(ordered);
    }
    return named;
}

// The first request for a base and class walks all indexed components; later ones use the kept
// numbers. The base is matched here with regard to case, so "Memo" and "memo" get separate
// entries, though both count the same names.
qint64 TrpOwner::LowestFreeNumber(const QString& base, const QString& className, qint64 from,
                                  const TrpCommunicator* besides) const {
    if (base.isEmpty() || !FComponents) return from;
    TIndex& index = IndexNow();
    TNumberIndex* numbers = nullptr;
    for (const auto& candidate : index.Numbers)
        if (candidate->Base == base && candidate->ClassName == className) numbers = candidate.get();
    if (!numbers) {
        numbers = index.Numbers.emplace_back(std::make_unique<TNumberIndex>()).get();
        numbers->Base = base;
        numbers->ClassName = className;
        for (const auto& [component, keys] : index.Keys)
            if (className.isEmpty() || keys.ClassName == className)
                numbers->Numbers.Set(component, NumberAfterBase(component->Name(), base));
    }
    return numbers->Numbers.LowestFree(from, besides);
}

// Accepts ASCII letters, underscores and, after the first character, digits: "Memo1" passes,
// "1Memo" and an empty name do not.
bool IsValidIdentifier(const QString& name) {
    if (name.isEmpty()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool ok = IsAsciiLetter(c) || c == QLatin1Char('_') ||
                        (i > 0 && c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok) return false;
    }
    return true;
}

// Numbers are counted within the component's class, or over all classes when there is no
// component, but names must be unique across classes. So each candidate is looked up too: if the
// class has Memo1 and Memo2 and a component of another class is called Memo3, the search goes on
// from 4 and gives Memo4. A component may get back the name it already has. Without an owner the
// result is the base followed by 1.
QString MakeUniqueComponentName(const TrpOwner* owner, const QString& base, const TrpCommunicator* component) {
    const QString className = component ? component->ClassName() : QString();
    for (qint64 from = 1;;) {
        const qint64 n = owner ? owner->LowestFreeNumber(base, className, from, component) : from;
        const QString candidate = base + QString::number(n);
        const TrpCommunicator* holder = owner ? owner->FindComponent(candidate) : nullptr;
        if (!holder || holder == component) return candidate;
        from = n + 1;
    }
}

// ---- TrpCommunicator ----

TrpCommunicator::TrpCommunicator(TrpOwner* owner) {
    if (owner) InsertIntoOwner(owner);
}

TrpCommunicator::~TrpCommunicator() {
    FDestroying = true;
    // Sends in progress hold a guard on the stack; marking it makes them return without touching
    // this object again.
    if (FEvents)
        for (TSendGuard* guard : FEvents->SendGuards)
            guard->Destroyed = true;
    // Every linked object is told, from the last to the first, and drops this one.
    while (!FNotifyList.empty()) {
        TrpCommunicator* other = FNotifyList.back();
        // Taken off before the call, so the loop ends whatever the other object does with its own
        // list.
        FNotifyList.pop_back();
        other->Notify(this, opFreeing);
    }
    FEvents.reset();
    RemoveFromOwner();
}

const QString& TrpCommunicator::NoText() {
    static const QString none;
    return none;
}

// The names are allocated at the first write; objects without names share the text from NoText.
TrpCommunicator::TNames& TrpCommunicator::Names() {
    if (!FNames) FNames = std::make_unique<TNames>();
    return *FNames;
}

// Does not leave an earlier owner; SetOwnerComponent does that first.
void TrpCommunicator::InsertIntoOwner(TrpOwner* owner) {
    FOwner = owner;
    if (!owner->FComponents) owner->FComponents = std::make_unique<TrpOwner::TComponents>();
    owner->FComponents->List.push_back(this);
    if (owner->FComponents->Index) owner->FComponents->Index->Pending.push_back(this);
}

void TrpCommunicator::RemoveFromOwner() {
    if (FOwner && FOwner->FComponents) {
        if (FOwner->FComponents->Index) FOwner->FComponents->Index->Remove(this);
        Erase(FOwner->FComponents->List, this);
    }
    FOwner = nullptr;
}

// Returns False and changes nothing if the name is malformed or held by another component. An
// empty name is allowed, and so is a mere change of case, since the holder found is then this
// object.
bool TrpCommunicator::SetName(const QString& name) {
    if (name == NameText()) return true;
    if (!name.isEmpty() && !IsValidIdentifier(name)) return false;
    if (FOwner) {
        const TrpCommunicator* holder = FOwner->FindComponent(name);
        if (holder && holder != this) return false;
    }
    // The user name follows the component name when it was derived from it (or never set).
    const QString& oldName = NameText();
    const QString& userName = UserNameText();
    // Must be settled before the name is replaced, because oldName may refer to the stored text
    // itself. For "rpMemo1", a user name of "Memo1" counts as derived.
    const bool follows = userName.isEmpty() || userName == oldName || userName == oldName.mid(2);
    if (!name.isEmpty() || FNames) Names().Name = name;
    if (FOwner) FOwner->Reindex(this);
    // During reading the user name is left alone and no event goes out; Loaded derives a user name
    // if none was read. Pasting takes the full path.
    if (FReading && !(FDesignState & dsPasting)) return true;
    if (follows) DeriveUserName();
    SendEventNotify(this, evNameChanged, nullptr);
    return true;
}

// The prefix is the second and third character of the class name: for a class "TrpMemo" it is
// "rp", so "rpMemo1" becomes "Memo1". A name without the prefix is kept whole.
QString TrpCommunicator::UserNameFromComponentName(const QString& componentName) const {
    const QString prefix = ClassName().mid(1, 2);
    if (!prefix.isEmpty() && componentName.startsWith(prefix)) return componentName.mid(prefix.size());
    return componentName;
}

void TrpCommunicator::DeriveUserName() {
    QString derived = UserNameFromComponentName(NameText());
    // Covers more than taken names: "rp1" would leave "1", which is no identifier, so a numbered
    // name is made instead.
    if (!IsValidUserName(derived)) derived = MakeUniqueUserName(this);
    SetUserName(derived);
}

void TrpCommunicator::Loaded() {
    if (UserNameText().isEmpty() && !NameText().isEmpty()) DeriveUserName();
}

// DesignStateChanged is called only if at least one flag was clear, yet it receives all the flags
// passed, including those already set. RemoveDesignState mirrors this.
void TrpCommunicator::AddDesignState(uint16_t flags) {
    const bool anyClear = (FDesignState & flags) != flags;
    FDesignState |= flags;
    if (anyClear) DesignStateChanged(flags);
}

void TrpCommunicator::RemoveDesignState(uint16_t flags) {
    const bool anySet = (FDesignState & flags) != 0;
    FDesignState &= uint16_t(~flags);
    if (anySet) DesignStateChanged(flags);
}

// Gives no sign of a refusal, so callers that need to know must compare the user name afterwards.
// The new name is stored and indexed before anyone is told, so handlers that look it up find it.
void TrpCommunicator::SetUserName(const QString& name) {
    if (!IsValidIdentifier(name)) return;
    QString taken = name;
    if (!IsValidUserName(name)) {
        // A taken name ending in 1-9 is refused; any other gains the lowest free number.
        const QChar last = name.back();
        // A taken "Memo3" is refused, a taken "Memo" becomes "Memo1" or the next free one, and a
        // taken "Memo10" ends in 0 and so becomes "Memo101" if that is free.
        if (last >= QLatin1Char('1') && last <= QLatin1Char('9')) return;
        for (qint64 n = 1;; ++n) {
            taken = name + QString::number(n);
            const TrpCommunicator* holder = FindUserName(taken);
            if (!holder || holder == this) break;
        }
    }
    if (taken == UserNameText()) return;
    Names().UserName = taken;
    if (FOwner) FOwner->Reindex(this);
    UserNameChanged();
    NotifyAll(opUserNameChange);
}

void TrpCommunicator::NotifyAll(int operation) {
    // A handler may change the links, so the loop runs over a copy and skips objects that are no
    // longer linked, which includes those freed meanwhile.
    const std::vector<TrpCommunicator*> linked = FNotifyList;
    for (TrpCommunicator* other : linked)
        if (Contains(FNotifyList, other)) other->Notify(this, operation);
}

// A null owner just detaches the object. Otherwise clashing names are replaced by numbered ones,
// so the name may differ after the move.
void TrpCommunicator::SetOwnerComponent(TrpOwner* owner) {
    if (owner == FOwner) return;
    RemoveFromOwner();
    if (!owner) return;
    // Looked up before the insertion, so that a holder found is another component.
    const TrpCommunicator* nameHolder = owner->FindComponent(NameText());
    InsertIntoOwner(owner);
    if (nameHolder) {
        // Written directly and not through SetName: no name event is sent and the user name does
        // not follow.
        Names().Name = MakeUniqueComponentName(owner, ComponentNameBase(), this);
        // The search for a unique name has already indexed this object under its old name.
        owner->Reindex(this);
    }
    bool userNameTaken = false;
    for (const TrpCommunicator* other : owner->ComponentsWithUserName(UserNameText()))
        userNameTaken = userNameTaken || other != this;
    if (userNameTaken) SetUserName(MakeUniqueUserName(this));
}

QString TrpCommunicator::MakeComponentName(const TrpCommunicator* component) const {
    // An object without an owner is itself the owner whose components are searched.
    const TrpOwner* space = FOwner ? FOwner : this;
    return MakeUniqueComponentName(space, component->ComponentNameBase(), component);
}

bool TrpCommunicator::IsValidUserName(const QString& name) const {
    if (!IsValidIdentifier(name)) return false;
    const TrpCommunicator* holder = FindUserName(name);
    return !holder || holder == this;
}

// The question is passed up through the parents, and the topmost one searches its own owner.
// Without an owner no name counts as taken.
TrpCommunicator* TrpCommunicator::FindUserName(const QString& name) const {
    if (const TrpCommunicator* parent = GetCommunicatorParent()) return parent->FindUserName(name);
    if (!FOwner) return nullptr;
    const std::vector<TrpCommunicator*> named = FOwner->ComponentsWithUserName(name);
    return named.empty() ? nullptr : named.front();
}

QString TrpCommunicator::MakeUniqueUserName(const TrpCommunicator* object) const {
    if (const TrpCommunicator* parent = GetCommunicatorParent()) return parent->MakeUniqueUserName(object);
    return MakeUniqueComponentName(object->Owner(), object->UserNameBase(), object);
}

// The handler runs before the sender is dropped, so it still sees the link. Raising Version lets a
// send in progress notice that a subscriber has gone.
void TrpCommunicator::Notify(TrpCommunicator* sender, int operation) {
    if (OnNotify) OnNotify(sender, operation);
    if (operation == opFreeing) {
        Erase(FNotifyList, sender);
        if (FEvents && Erase(FEvents->Subscribers, sender)) ++FEvents->Version;
    }
}

void TrpCommunicator::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    if (OnEventNotify) OnEventNotify(sender, eventId, params);
}

// Returns the position in the list, also for an object linked before, or -1 for null or this
// object itself.
int TrpCommunicator::AddNotifyTarget(TrpCommunicator* other) {
    if (!other || other == this) return -1;
    const auto it = std::find(FNotifyList.begin(), FNotifyList.end(), other);
    if (it != FNotifyList.end()) return static_cast<int>(it - FNotifyList.begin());
    FNotifyList.push_back(other);
    // The link is stored before the other side is asked to do the same. Its call back finds the
    // link and returns, which ends the recursion.
    other->AddNotifyTarget(this);
    return static_cast<int>(FNotifyList.size()) - 1;
}

void TrpCommunicator::RemoveNotifyTarget(TrpCommunicator* other) {
    // A subscription needs the link: unlinking ends it on either side.
    if (FEvents && Erase(FEvents->Subscribers, other)) ++FEvents->Version;
    // The second round finds nothing to erase, so the mutual calls end.
    if (Erase(FNotifyList, other)) other->RemoveNotifyTarget(this);
}

void TrpCommunicator::AddEventNotify(TrpCommunicator* subscriber) {
    if (!subscriber || subscriber == this) return;
    if (!FEvents) FEvents = std::make_unique<TEvents>();
    std::vector<TrpCommunicator*>& subscribers = FEvents->Subscribers;
    if (Contains(subscribers, subscriber)) return;
    subscribers.push_back(subscriber);
    ++FEvents->Version;
    // A subscriber without an order key goes to the end unsorted. One with a key sorts the whole
    // list, which puts empty keys first and keeps the order of subscription among equals.
    if (!subscriber->GetEventOrderKey().isEmpty())
        std::stable_sort(subscribers.begin(), subscribers.end(),
                         [](const TrpCommunicator* a, const TrpCommunicator* b) {
                             return a->GetEventOrderKey().compare(b->GetEventOrderKey(), Qt::CaseInsensitive) < 0;
                         });
    // The link is what makes a freed subscriber report itself and lose its subscription.
    AddNotifyTarget(subscriber);
}

// Also ends the link, and with it a subscription this object may hold with the other one.
void TrpCommunicator::RemoveEventNotify(TrpCommunicator* subscriber) {
    if (!FEvents || !Erase(FEvents->Subscribers, subscriber)) return;
    ++FEvents->Version;
    RemoveNotifyTarget(subscriber);
}

// Subscribers added during the send are not told of this event, and those removed before their
// turn are skipped.
void TrpCommunicator::SendEventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    if (eventId < 0 || eventId > 255 || !FEvents || FEvents->Subscribers.empty()) return;
    // Most events have no subscriber that takes them: the list is not copied for those.
    if (!HasEventSubscriber(eventId)) return;
    // The subscribers as they stand when the send begins; the few that most objects have are
    // copied on the stack, so that a send made for every record costs no allocation.
    constexpr size_t FewSubscribers = 8;
    TrpCommunicator* few[FewSubscribers] = {};
    std::vector<TrpCommunicator*> many;
    TEvents& events = *FEvents; // lives as long as this object
    const size_t count = events.Subscribers.size();
    TrpCommunicator* const* snapshot = few;
    if (count <= FewSubscribers) {
        std::copy(events.Subscribers.begin(), events.Subscribers.end(), few);
    } else {
        many = events.Subscribers;
        snapshot = many.data();
    }
    const uint64_t version = events.Version;
    // Tells this send when a subscriber frees this object; leaves the guard list however the
    // send ends.
    struct TScope {
        TEvents& Events;
        TSendGuard Guard;
        ~TScope() {
            // Once this object is destroyed, Events refers to freed memory and must not be
            // touched.
            if (!Guard.Destroyed) Erase(Events.SendGuards, &Guard);
        }
    } scope{events, {}};
    events.SendGuards.push_back(&scope.Guard);
    for (size_t i = 0; i < count; ++i) {
        TrpCommunicator* subscriber = snapshot[i];
        // The search is needed only if the list has changed since the snapshot; a subscriber freed
        // meanwhile is no longer in it and is not called.
        if (events.Version != version && !Contains(events.Subscribers, subscriber)) continue;
        if (!subscriber->AcceptsEvent(eventId)) continue;
        subscriber->EventNotify(sender, eventId, params);
        if (scope.Guard.Destroyed) return; // a subscriber freed this object
    }
}

// Throws std::out_of_range for an index outside the list; a negative one becomes a huge size_t,
// which at() refuses.
TrpCommunicator* TrpCommunicator::GetEventSubscriber(int index) const {
    if (!FEvents) throw std::out_of_range("TrpCommunicator::GetEventSubscriber");
    return FEvents->Subscribers.at(static_cast<size_t>(index));
}

bool TrpCommunicator::HasEventSubscriber(int eventId) const {
    if (eventId < 0 || eventId > 255 || !FEvents) return false;
    return std::any_of(FEvents->Subscribers.begin(), FEvents->Subscribers.end(),
                       [&](const TrpCommunicator* s) { return s->AcceptsEvent(eventId); });
}

// The set of 256 flags is allocated at the first acceptance, so refusing an event before that has
// nothing to clear. Ids outside 0 to 255 are ignored.
void TrpCommunicator::AcceptEvent(int eventId, bool accept) {
    if (eventId < 0 || eventId >= 256 || (!accept && !FAcceptedEvents)) return;
    if (!FAcceptedEvents) FAcceptedEvents = std::make_unique<std::bitset<256>>();
    FAcceptedEvents->set(size_t(eventId), accept);
}
