#pragma once
// Object identity within one run: the root of the model's classes, object UIDs and the UID
// registry through which undo finds objects again after they were deleted and re-created.
// UIDs are written into undo snapshots, never into project or library files.

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

// Root of the persisted model classes: every object knows the name under which its class
// is stored and reported.
class TOndaObject {
public:
    virtual ~TOndaObject() = default;
    virtual QString ClassName() const = 0;
};

// Mixed into every class that carries a UID. The UID is empty until set.
class TUIDCarrier {
public:
    TUIDCarrier() = default;
    TUIDCarrier(const TUIDCarrier&) : TUIDCarrier() {} // a copy is another object: no UID, own life
    TUIDCarrier& operator=(const TUIDCarrier&) { return *this; }
    virtual ~TUIDCarrier() = default;

    // False for classes whose UID is read but never set from outside (the bill of materials).
    virtual bool UIDSettable() const { return true; }

private:
    friend void SetUID(TOndaObject& object, const QString& uid);
    friend QString GetUID(const TOndaObject& object);
    friend class TListPuntatori;
    void SetUIDText(const QString& uid);
    QString UIDText() const;

    // What few objects need, made when first needed (a project holds hundreds of thousands of
    // carriers).
    struct TExtra {
        // A UID that is no number's decimal text.
        QString Text;
        // Expires with the object, so that the UID registry never hands out a freed object;
        // made when the object is first registered.
        std::shared_ptr<const char> Life;
    };
    TExtra& Extra() {
        if (!FExtra) FExtra = std::make_unique<TExtra>();
        return *FExtra;
    }

    // The UID: a number's decimal text (the run's counter makes nothing else) is kept as the
    // number, any other text in the extra part; neither while the UID is empty.
    std::unique_ptr<TExtra> FExtra;
    int32_t FNumber = 0;
    bool FNumbered = false;

protected:
    // For classes that keep their UID themselves (set at construction).
    void AssignUID(const QString& uid) { SetUIDText(uid); }
};

// A new UID from the run's counter: "1", "2", ...
QString NewUID();
// Sets the counter back to 0 (start-up only).
void ResetUIDCounter();
// Raises "Object without UID: <class>" for a class that carries none or cannot be set.
void SetUID(TOndaObject& object, const QString& uid);
// Raises "Object without UID: <class>" or "UID not initialized: <class>".
QString GetUID(const TOndaObject& object);

// The UID registry: maps each UID to the live object that has it now, so that undo finds
// objects again after they were deleted and re-created. It does not own the objects; an
// entry whose object has been freed counts as absent.
class TListPuntatori {
public:
    // Records object under uid, replacing an earlier entry. The object must carry a UID
    // (nullptr is recorded as such and found as nullptr).
    void Register(const QString& uid, TOndaObject* object);
    // Points uid at object; when uid is absent, registers it if addIfMissing, else raises
    // message 118 with the UID.
    void RebindOrRegister(const QString& uid, TOndaObject* object, bool addIfMissing);
    void Rebind(const QString& uid, TOndaObject* object) { RebindOrRegister(uid, object, false); }
    // The object of uid: raises message 117 with the UID when it is absent or its object has
    // been freed; a live object is checked with GetUID. A recorded nullptr is returned as is.
    TOndaObject* Find(const QString& uid);
    // The live object of uid, or nullptr; never raises.
    TOndaObject* TryFind(const QString& uid);
    int Count() const { return static_cast<int>(FEntries.size()); }
    void Clear() { FEntries.clear(); }

private:
    struct TEntry {
        TOndaObject* Object = nullptr;
        std::weak_ptr<const char> Life;
    };
    static TEntry MakeEntry(TOndaObject* object);
    // The entry of uid when its object is still alive (or was recorded as nullptr).
    const TEntry* LiveEntry(const QString& uid);
    QHash<QString, TEntry> FEntries;
};
