#pragma once
// A JSON document written as it is walked, piece by piece, in the layout and escaping of
// QJsonDocument's indented output (four spaces a level, "key": value, an empty container as its
// brackets on two lines), so that a large document never stands whole in memory; its bytes go
// to the stream's device as they are made (TByteOutput). The caller gives an object's keys in
// the order QJsonObject keeps them: sorted.

#include "ByteOutput.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTextStream>
#include <QtGlobal>
#include <cstring>
#include <string_view>
#include <vector>

class TJsonStream {
public:
    explicit TJsonStream(QTextStream& out);
    ~TJsonStream();
    TJsonStream(const TJsonStream&) = delete;
    TJsonStream& operator=(const TJsonStream&) = delete;

    // The next member of the open object is called key; its value follows.
    TJsonStream& Key(QStringView key);
    // The same for a key of characters below 128 that need no escape (the tool's own names),
    // written with its separator and indent in one piece.
    TJsonStream& Key(std::string_view key) {
        char* const at = ClaimKey(key.size());
        if (!at) return KeyAside(key);
        std::memcpy(at, key.data(), key.size());
        std::memcpy(at + key.size(), "\": ", 3);
        Out.Claimed(at + key.size() + 3);
        return *this;
    }
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void String(QStringView value);
    // A number as a double: the shortest text that reads back the same; null when not finite.
    void Number(double value);
    void Integer(qint64 value);
    void Bool(bool value);
    void Null();
    // An array of strings.
    void Strings(const QStringList& values);
    // Writes what is held to the stream.
    void Flush();

    // An object whose members (up to members of them, their keys and values up to room bytes)
    // are written in place as one piece, for the many small objects of a document (a channel's):
    // the position of the first member, or nullptr (nothing written) where it does not go so.
    // Each member is then written at the position the last returned, the key in sorted order as
    // Key takes it; PlacedString gives nullptr for a text that is not plain ASCII, and the
    // object is then left unwritten. EndPlaced keeps and closes it.
    char* BeginPlaced(size_t members, size_t room);
    char* PlacedKey(char* at, std::string_view key);
    char* PlacedBool(char* at, std::string_view key, bool value);
    char* PlacedNumber(char* at, std::string_view key, double value);
    char* PlacedString(char* at, std::string_view key, QStringView value);
    void EndPlaced(char* at);

private:
    // Before a value: the separator after the previous element and, in an array, the indent.
    void BeginValue();
    // The separator after the previous element and the indent of the open container's next one.
    void Lead();
    // The same written into room claimed for more bytes after it, where it goes there whole;
    // the end of it, or nullptr (nothing written) where it does not.
    char* ClaimLead(size_t more);
    // The lead and the opening quote of a key of size characters, with room for the rest of it
    // and its ": "; nullptr (nothing written) where it does not go so.
    char* ClaimKey(size_t size);
    TJsonStream& KeyAside(std::string_view key);
    // A container opened with its bracket.
    void Open(char bracket);
    // Before a key: the separator after the previous member and the indent.
    void BeginKey();
    // Closes the open container with its bracket; the document's end with a line break.
    void End(char bracket);
    void Indent(int level);
    void Escaped(QStringView text);

    struct TLevel {
        bool IsObject = false;
        bool Empty = true;
    };
    TByteOutput Out;
    std::vector<TLevel> Levels;
    // A key was written and its value is due.
    bool AfterKey = false;
    // The object placed: no member written yet.
    bool PlacedEmpty = false;
};
