/*
 * Hands out numeric UIDs, stores them in the objects and finds objects again by UID. SetUID and
 * GetUID reach the stored UID through a cast and raise when the object has no carrier part. The
 * registry keeps a raw pointer beside a weak reference to a token the object owns, so it can tell
 * that an object was freed without touching it.
 */
#include "UID.h"

#include "Localizzazione.h"
#include "OndaError.h"
#include "Utils.h"

#include <climits>
#include <cstdint>
#include <optional>

namespace {

int32_t gUIDCounter = 0;

// The two classes are unrelated, so only a dynamic cast can cross between them; it gives null when
// the object's class lacks the carrier.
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

namespace {

// The number whose shortest decimal text uid is (an optional minus, no leading zero) within the
// 32-bit range; nothing for any other text.
std::optional<int32_t> UIDNumber(const QString& uid) {
    const qsizetype n = uid.size();
    const qsizetype first = n > 0 && uid[0] == QLatin1Char('-') ? 1 : 0;
    // Ten digits cannot overflow the 64-bit value; the exact range is tested once the sign is
    // applied.
    if (n == first || n - first > 10) return std::nullopt;
    // "007" and "-0" would read back as "7" and "0", so they stay text.
    if (uid[first] == QLatin1Char('0') && (n - first > 1 || first == 1)) return std::nullopt;
    int64_t value = 0;
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = uid[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (first) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return int32_t(value);
}

} // namespace

void TUIDCarrier::SetUIDText(const QString& uid) {
    const std::optional<int32_t> number = UIDNumber(uid);
    FNumbered = number.has_value();
    FNumber = number.value_or(0);
    if (number || uid.isEmpty()) {
        // Only the text is cleared: dropping the whole extra part would destroy Life and make
        // registry entries of a living object look freed.
        if (FExtra) FExtra->Text.clear();
    } else {
        Extra().Text = uid;
    }
}

QString TUIDCarrier::UIDText() const {
    if (FNumbered) return QString::number(FNumber);
    return FExtra ? FExtra->Text : QString();
}

void SetUID(TOndaObject& object, const QString& uid) {
    TUIDCarrier* carrier = CarrierOf(object);
    if (!carrier || !carrier->UIDSettable()) RaiseWithoutUID(object);
    carrier->SetUIDText(uid);
}

QString GetUID(const TOndaObject& object) {
    const TUIDCarrier* carrier = CarrierOf(object);
    if (!carrier) RaiseWithoutUID(object);
    QString uid = carrier->UIDText();
    if (uid.isEmpty()) throw EOndaError(QStringLiteral("UID not initialized: ") + object.ClassName());
    return uid;
}

TListPuntatori::TEntry TListPuntatori::MakeEntry(TOndaObject* object) {
    if (!object) return TEntry{};
    TUIDCarrier* carrier = CarrierOf(*object);
    if (!carrier) RaiseWithoutUID(*object);
    // One token serves all registrations of an object. The entry holds it weakly, so it expires
    // when the carrier is destroyed.
    std::shared_ptr<const char>& life = carrier->Extra().Life;
    if (!life) life = std::make_shared<const char>(0);
    return TEntry{object, life};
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
    // A recorded nullptr has an empty Life, which also counts as expired, so Object is tested
    // first to keep that entry.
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
