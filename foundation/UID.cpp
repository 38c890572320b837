#include "UID.h"

#include "Localizzazione.h"
#include "OndaError.h"
#include "Utils.h"

#include <cstdint>

namespace {

int32_t gUIDCounter = 0;

TUIDCarrier* CarrierOf(const TOndaObject& object) {
    return dynamic_cast<TUIDCarrier*>(const_cast<TOndaObject*>(&object));
}

[[noreturn]] void RaiseWithoutUID(const TOndaObject& object) {
    throw EOndaError(QStringLiteral("Object without UID: ") + object.ClassName());
}

} // namespace

QString NewUID() {
    // The counter is a signed 32-bit number; it wraps instead of overflowing.
    gUIDCounter = static_cast<int32_t>(static_cast<uint32_t>(gUIDCounter) + 1u);
    return QString::number(gUIDCounter);
}

void ResetUIDCounter() {
    gUIDCounter = 0;
}

void SetUID(TOndaObject& object, const QString& uid) {
    TUIDCarrier* carrier = CarrierOf(object);
    if (!carrier || !carrier->UIDSettable()) RaiseWithoutUID(object);
    carrier->FUID = uid;
}

QString GetUID(const TOndaObject& object) {
    const TUIDCarrier* carrier = CarrierOf(object);
    if (!carrier) RaiseWithoutUID(object);
    if (carrier->FUID.isEmpty())
        throw EOndaError(QStringLiteral("UID not initialized: ") + object.ClassName());
    return carrier->FUID;
}

TListPuntatori::TEntry TListPuntatori::MakeEntry(TOndaObject* object) {
    if (!object) return TEntry{};
    TUIDCarrier* carrier = CarrierOf(*object);
    if (!carrier) RaiseWithoutUID(*object);
    if (!carrier->FLife) carrier->FLife = std::make_shared<const char>(0);
    return TEntry{object, carrier->FLife};
}

void TListPuntatori::Register(const QString& uid, TOndaObject* object) {
    FEntries.insert(uid, MakeEntry(object));
}

void TListPuntatori::RebindOrRegister(const QString& uid, TOndaObject* object, bool addIfMissing) {
    if (!addIfMissing && !FEntries.contains(uid))
        throw EOndaError(ReplaceAllText(MessageText(118), QStringLiteral("<UID>"), uid));
    Register(uid, object);
}

const TListPuntatori::TEntry* TListPuntatori::LiveEntry(const QString& uid) {
    auto it = FEntries.find(uid);
    if (it == FEntries.end()) return nullptr;
    if (it->Object && it->Life.expired()) {
        FEntries.erase(it); // the object was freed: forget it
        return nullptr;
    }
    return &*it;
}

TOndaObject* TListPuntatori::Find(const QString& uid) {
    const TEntry* entry = LiveEntry(uid);
    if (!entry) throw EOndaError(ReplaceAllText(MessageText(117), QStringLiteral("<UID>"), uid));
    if (entry->Object) GetUID(*entry->Object); // raises when the object carries no UID (any more)
    return entry->Object;
}

TOndaObject* TListPuntatori::TryFind(const QString& uid) {
    const TEntry* entry = LiveEntry(uid);
    return entry ? entry->Object : nullptr;
}
