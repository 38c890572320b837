#include "Communicator.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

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

} // namespace

// ---- TrpOwner ----

TrpOwner::~TrpOwner() {
    for (TrpCommunicator* component : Components())
        component->FOwner = nullptr;
}

const std::vector<TrpCommunicator*>& TrpOwner::Components() const {
    static const std::vector<TrpCommunicator*> none;
    return FComponents ? *FComponents : none;
}

TrpCommunicator* TrpOwner::FindComponent(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    for (TrpCommunicator* component : Components())
        if (component->NameText().compare(name, Qt::CaseInsensitive) == 0) return component;
    return nullptr;
}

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

QString MakeUniqueComponentName(const TrpOwner* owner, const QString& base, const TrpCommunicator* component) {
    std::set<qint64> used;
    if (owner)
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            const TrpCommunicator* other = owner->Component(i);
            if (other == component || (component && other->ClassName() != component->ClassName())) continue;
            const QString name = other->Name();
            const qsizetype at = name.lastIndexOf(base, -1, Qt::CaseInsensitive);
            if (at < 0 || base.isEmpty()) continue;
            bool ok = false;
            const qint64 number = name.mid(at + base.size()).toLongLong(&ok);
            if (ok && number > 0 && name.mid(at + base.size()).front().isDigit()) used.insert(number);
        }
    for (qint64 n = 1;; ++n) {
        if (used.count(n)) continue;
        const QString candidate = base + QString::number(n);
        const TrpCommunicator* holder = owner ? owner->FindComponent(candidate) : nullptr;
        if (!holder || holder == component) return candidate;
    }
}

// ---- TrpCommunicator ----

TrpCommunicator::TrpCommunicator(TrpOwner* owner) {
    if (owner) InsertIntoOwner(owner);
}

TrpCommunicator::~TrpCommunicator() {
    FDestroying = true;
    if (FEvents)
        for (TSendGuard* guard : FEvents->SendGuards)
            guard->Destroyed = true;
    // Every linked object is told, from the last to the first, and drops this one.
    while (!FNotifyList.empty()) {
        TrpCommunicator* other = FNotifyList.back();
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

TrpCommunicator::TNames& TrpCommunicator::Names() {
    if (!FNames) FNames = std::make_unique<TNames>();
    return *FNames;
}

void TrpCommunicator::InsertIntoOwner(TrpOwner* owner) {
    FOwner = owner;
    if (!owner->FComponents) owner->FComponents = std::make_unique<std::vector<TrpCommunicator*>>();
    owner->FComponents->push_back(this);
}

void TrpCommunicator::RemoveFromOwner() {
    if (FOwner && FOwner->FComponents) Erase(*FOwner->FComponents, this);
    FOwner = nullptr;
}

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
    const bool follows = userName.isEmpty() || userName == oldName || userName == oldName.mid(2);
    if (!name.isEmpty() || FNames) Names().Name = name;
    if (FReading && !(FDesignState & dsPasting)) return true;
    if (follows) DeriveUserName();
    SendEventNotify(this, evNameChanged, nullptr);
    return true;
}

QString TrpCommunicator::UserNameFromComponentName(const QString& componentName) const {
    const QString prefix = ClassName().mid(1, 2);
    if (!prefix.isEmpty() && componentName.startsWith(prefix)) return componentName.mid(prefix.size());
    return componentName;
}

void TrpCommunicator::DeriveUserName() {
    QString derived = UserNameFromComponentName(NameText());
    if (!IsValidUserName(derived)) derived = MakeUniqueUserName(this);
    SetUserName(derived);
}

void TrpCommunicator::Loaded() {
    if (UserNameText().isEmpty() && !NameText().isEmpty()) DeriveUserName();
}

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

void TrpCommunicator::SetUserName(const QString& name) {
    if (!IsValidIdentifier(name)) return;
    QString taken = name;
    if (!IsValidUserName(name)) {
        // A taken name ending in 1-9 is refused; any other gains the lowest free number.
        const QChar last = name.back();
        if (last >= QLatin1Char('1') && last <= QLatin1Char('9')) return;
        for (qint64 n = 1;; ++n) {
            taken = name + QString::number(n);
            const TrpCommunicator* holder = FindUserName(taken);
            if (!holder || holder == this) break;
        }
    }
    if (taken == UserNameText()) return;
    Names().UserName = taken;
    NotifyAll(opUserNameChange);
}

void TrpCommunicator::NotifyAll(int operation) {
    const std::vector<TrpCommunicator*> linked = FNotifyList;
    for (TrpCommunicator* other : linked)
        if (Contains(FNotifyList, other)) other->Notify(this, operation);
}

void TrpCommunicator::SetOwnerComponent(TrpOwner* owner) {
    if (owner == FOwner) return;
    RemoveFromOwner();
    if (!owner) return;
    const TrpCommunicator* nameHolder = owner->FindComponent(NameText());
    InsertIntoOwner(owner);
    if (nameHolder) Names().Name = MakeUniqueComponentName(owner, ComponentNameBase(), this);
    bool userNameTaken = false;
    const QString& userName = UserNameText();
    for (const TrpCommunicator* other : owner->Components())
        userNameTaken = userNameTaken || (other != this && !userName.isEmpty() &&
                                          other->UserName().compare(userName, Qt::CaseInsensitive) == 0);
    if (userNameTaken) SetUserName(MakeUniqueUserName(this));
}

QString TrpCommunicator::MakeComponentName(const TrpCommunicator* component) const {
    const TrpOwner* space = FOwner ? FOwner : this;
    return MakeUniqueComponentName(space, component->ComponentNameBase(), component);
}

bool TrpCommunicator::IsValidUserName(const QString& name) const {
    if (!IsValidIdentifier(name)) return false;
    const TrpCommunicator* holder = FindUserName(name);
    return !holder || holder == this;
}

TrpCommunicator* TrpCommunicator::FindUserName(const QString& name) const {
    if (const TrpCommunicator* parent = GetCommunicatorParent()) return parent->FindUserName(name);
    if (!FOwner) return nullptr;
    for (TrpCommunicator* component : FOwner->Components())
        if (component->UserName().compare(name, Qt::CaseInsensitive) == 0) return component;
    return nullptr;
}

QString TrpCommunicator::MakeUniqueUserName(const TrpCommunicator* object) const {
    if (const TrpCommunicator* parent = GetCommunicatorParent()) return parent->MakeUniqueUserName(object);
    return MakeUniqueComponentName(object->Owner(), object->UserNameBase(), object);
}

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

int TrpCommunicator::AddNotifyTarget(TrpCommunicator* other) {
    if (!other || other == this) return -1;
    const auto it = std::find(FNotifyList.begin(), FNotifyList.end(), other);
    if (it != FNotifyList.end()) return static_cast<int>(it - FNotifyList.begin());
    FNotifyList.push_back(other);
    other->AddNotifyTarget(this);
    return static_cast<int>(FNotifyList.size()) - 1;
}

void TrpCommunicator::RemoveNotifyTarget(TrpCommunicator* other) {
    // A subscription needs the link: unlinking ends it on either side.
    if (FEvents && Erase(FEvents->Subscribers, other)) ++FEvents->Version;
    if (Erase(FNotifyList, other)) other->RemoveNotifyTarget(this);
}

void TrpCommunicator::AddEventNotify(TrpCommunicator* subscriber) {
    if (!subscriber || subscriber == this) return;
    if (!FEvents) FEvents = std::make_unique<TEvents>();
    std::vector<TrpCommunicator*>& subscribers = FEvents->Subscribers;
    if (Contains(subscribers, subscriber)) return;
    subscribers.push_back(subscriber);
    ++FEvents->Version;
    if (!subscriber->GetEventOrderKey().isEmpty())
        std::stable_sort(subscribers.begin(), subscribers.end(),
                         [](const TrpCommunicator* a, const TrpCommunicator* b) {
                             return a->GetEventOrderKey().compare(b->GetEventOrderKey(), Qt::CaseInsensitive) < 0;
                         });
    AddNotifyTarget(subscriber);
}

void TrpCommunicator::RemoveEventNotify(TrpCommunicator* subscriber) {
    if (!FEvents || !Erase(FEvents->Subscribers, subscriber)) return;
    ++FEvents->Version;
    RemoveNotifyTarget(subscriber);
}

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
            if (!Guard.Destroyed) Erase(Events.SendGuards, &Guard);
        }
    } scope{events, {}};
    events.SendGuards.push_back(&scope.Guard);
    for (size_t i = 0; i < count; ++i) {
        TrpCommunicator* subscriber = snapshot[i];
        if (events.Version != version && !Contains(events.Subscribers, subscriber)) continue;
        if (!subscriber->AcceptsEvent(eventId)) continue;
        subscriber->EventNotify(sender, eventId, params);
        if (scope.Guard.Destroyed) return; // a subscriber freed this object
    }
}

TrpCommunicator* TrpCommunicator::GetEventSubscriber(int index) const {
    if (!FEvents) throw std::out_of_range("TrpCommunicator::GetEventSubscriber");
    return FEvents->Subscribers.at(static_cast<size_t>(index));
}

bool TrpCommunicator::HasEventSubscriber(int eventId) const {
    if (eventId < 0 || eventId > 255 || !FEvents) return false;
    return std::any_of(FEvents->Subscribers.begin(), FEvents->Subscribers.end(),
                       [&](const TrpCommunicator* s) { return s->AcceptsEvent(eventId); });
}

void TrpCommunicator::AcceptEvent(int eventId, bool accept) {
    if (eventId < 0 || eventId >= 256 || (!accept && !FAcceptedEvents)) return;
    if (!FAcceptedEvents) FAcceptedEvents = std::make_unique<std::bitset<256>>();
    FAcceptedEvents->set(size_t(eventId), accept);
}
