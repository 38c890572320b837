#pragma once
// A list of UTF-16 strings, each with an associated object (a pointer the list does not own),
// and a language whose rules decide case-insensitive search. TWideStrings holds the behaviour
// every such list shares; a descendant supplies the storage (Get, GetCount, Insert, Delete,
// Clear, and optionally the objects). TWideStringList keeps its strings in memory; the
// rich-edit model's lines are another descendant, kept in its document.
//
// Text form: every string followed by CR LF. Streams and files hold that text as UTF-16 after
// a byte-order mark (FF FE written; FE FF read too, no mark read as little-endian).

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class TStream;

class TWideStrings {
public:
    // The most bytes a stream or file of wide strings may hold when read.
    static constexpr int64_t MaxStreamBytes = 64 * 1024 * 1024;

    TWideStrings();
    virtual ~TWideStrings() = default;
    TWideStrings(const TWideStrings&) = delete;
    TWideStrings& operator=(const TWideStrings&) = delete;

    virtual QString Get(int index) const = 0;
    virtual int GetCapacity() const { return GetCount(); }
    virtual int GetCount() const = 0;
    virtual void* GetObject(int index) const;
    virtual QString GetTextStr() const;
    // Keeps the object: Delete, then inserts s with that object at index.
    virtual void Put(int index, const QString& s);
    virtual void PutObject(int index, void* object);
    virtual void SetCapacity(int capacity);
    // Clear, then one Add per line (CR, LF or CR LF ends a line; a non-empty rest is a line).
    virtual void SetTextStr(const QString& text);
    virtual void SetUpdateState(bool updating);
    virtual void SetLanguage(uint16_t value);
    virtual uint16_t GetLanguage() const;
    virtual int Add(const QString& s);
    virtual int AddObject(const QString& s, void* object);
    virtual void AddStrings(const TWideStrings& source);
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int a, int b);
    // The first index whose string equals s ignoring case under Language; -1 when none.
    virtual int IndexOf(const QString& s) const;
    virtual void Insert(int index, const QString& s) = 0;
    // Reads at most MaxStreamBytes; an unreadable file raises EOndaError with the reason.
    virtual void LoadFromFile(const QString& path);
    // The rest of the stream as text (see above), in an update block.
    virtual void LoadFromStream(TStream& stream);
    virtual void Move(int from, int to);
    // Written whole or not at all; raises EOndaError with the reason.
    virtual void SaveToFile(const QString& path) const;
    virtual void SaveToStream(TStream& stream) const;

    int Count() const { return GetCount(); }
    // From another wide list: its strings and objects replace ours.
    void Assign(const TWideStrings& source);
    // From 8-bit strings in the code page of Language: appended, converted to UTF-16.
    void Assign(const QByteArrayList& source);
    // Same count and every string equal (exact comparison).
    bool Equals(const TWideStrings& other) const;
    QStringList Strings() const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // The form-resource property "WideStrings": four hexadecimal digits per UTF-16 unit of the
    // text form. Reading raises EOndaError when the text is not made of such groups.
    QString WideStringsProperty() const;
    void ReadWideStringsProperty(const QString& hex);

protected:
    // Raises EOndaError "List index out of bounds (i)" unless 0 <= index < limit.
    static void CheckIndex(int index, int limit);

private:
    int FUpdateCount = 0;
    uint16_t FLanguage;
};

// Runs BeginUpdate and EndUpdate around a block, also when it raises.
class TWideUpdateBlock {
public:
    explicit TWideUpdateBlock(TWideStrings& list) : FList(list) { FList.BeginUpdate(); }
    ~TWideUpdateBlock() { FList.EndUpdate(); }
    TWideUpdateBlock(const TWideUpdateBlock&) = delete;
    TWideUpdateBlock& operator=(const TWideUpdateBlock&) = delete;

private:
    TWideStrings& FList;
};

// The wide string list in memory.
class TWideStringList : public TWideStrings {
public:
    QString Get(int index) const override;
    int GetCount() const override { return int(FStrings.size()); }
    void* GetObject(int index) const override;
    void PutObject(int index, void* object) override;
    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const QString& s) override;

private:
    QStringList FStrings;
    QList<void*> FObjects;
};

// Splits text into lines as SetTextStr does.
QStringList SplitWideText(const QString& text);
// The UTF-16 text of stream bytes: FF FE little-endian, FE FF big-endian, else little-endian
// from the first byte; an odd last byte is dropped.
QString DecodeWideText(const QByteArray& bytes);
