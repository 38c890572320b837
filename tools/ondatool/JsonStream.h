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
    // The same for a key of characters below 128 that need no escape (the tool's own names).
    TJsonStream& Key(std::string_view key);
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

private:
    // Before a value: the separator after the previous element and, in an array, the indent.
    void BeginValue();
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
};
