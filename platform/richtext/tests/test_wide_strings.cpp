// The wide string list: splitting and joining text, case-insensitive search, the byte-order
// marks of streams, the update block around multi-step operations, the form property.

#include "Stream.h"
#include "WideStrings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records the update-state calls it receives.
class TRecordingList : public TWideStringList {
public:
    // Every call is kept in order, so an operation that runs in one block leaves exactly true,
    // false, while nested or repeated reports would show as extra entries.
    void SetUpdateState(bool updating) override { States.push_back(updating); }
    std::vector<bool> States;
};

// Takes ints because 0xFE in a braced list of char would be a narrowing error where char is
// signed; the cast brings each value down to one byte.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

TEST(WideStrings, SplitsTextAtEveryLineEnd) {
    // A carriage return followed by a line feed is one line end, but the reverse order is two:
    // "b\n\rc" gives "b", an empty line and "c". A line end closes a line and does not open
    // another, so "a\n" is one line and "\n" is one empty line.
    const struct {
        QString Text;
        QStringList Lines;
    } cases[] = {
        {QStringLiteral("a\r\nb\n\rc"), {"a", "b", "", "c"}},
        {QStringLiteral("a\r\r\nb"), {"a", "", "b"}},
        {QStringLiteral("a\n"), {"a"}},
        {QStringLiteral("\n"), {""}},
        {QString(), {}},
        {QStringLiteral("x"), {"x"}},
    };
    for (const auto& c : cases) {
        TWideStringList list;
        // The old line has to disappear: setting the text replaces the content and does not append
        // to it.
        list.Add(QStringLiteral("old"));
        list.SetTextStr(c.Text);
        EXPECT_EQ(list.Strings(), c.Lines) << c.Text.toStdString();
    }
}

TEST(WideStrings, JoinsLinesWithCarriageReturnLineFeed) {
    TWideStringList list;
    // No lines give an empty text, while one empty line gives a lone line end, so the two remain
    // distinguishable. The last line gets its line end too.
    EXPECT_EQ(list.GetTextStr(), QString());
    list.Add(QString());
    EXPECT_EQ(list.GetTextStr(), QStringLiteral("\r\n"));
    list.Add(QStringLiteral("\u0416"));
    EXPECT_EQ(list.GetTextStr(), QStringLiteral("\r\n\u0416\r\n"));
}

TEST(WideStrings, SearchIgnoresCase) {
    TWideStringList list;
    EXPECT_EQ(list.IndexOf(QStringLiteral("abc")), -1);
    list.Add(QStringLiteral("x"));
    list.Add(QStringLiteral("ABC"));
    list.Add(QStringLiteral("abc"));
    // The first match wins, even over an exact one further down: "ABC" at 1 is found before "abc"
    // at 2.
    EXPECT_EQ(list.IndexOf(QStringLiteral("abc")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("\u00c8")), -1);
    list.Add(QStringLiteral("\u00e8"));
    list.SetLanguage(0x410);
    // Case folding reaches accented letters, but the accent itself still counts, so a plain "e"
    // does not find the line.
    EXPECT_EQ(list.IndexOf(QStringLiteral("\u00c8")), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("e")), -1);
}

TEST(WideStrings, StreamsReadEitherByteOrder) {
    const struct {
        // Without a mark the units are read low byte first. An odd byte at the end is dropped, so
        // three bytes give one character and a single byte gives no line.
        QByteArray Bytes;
        QStringList Lines;
    } cases[] = {
        {Bytes({0xFE, 0xFF, 0x00, 'A', 0x00, 'B'}), {"AB"}},
        {Bytes({0xFF, 0xFE, 'A', 0x00, '\n', 0x00, 'B', 0x00}), {"A", "B"}},
        {Bytes({'A', 0x00, 'B', 0x00}), {"AB"}},
        {Bytes({'A', 0x00, 'B'}), {"A"}},
        {Bytes({0xFF}), {}},
        {QByteArray(), {}},
    };
    for (const auto& c : cases) {
        TWideStringList list;
        TMemoryStream stream;
        stream.WriteBuffer(c.Bytes.constData(), c.Bytes.size());
        // The write left the position behind the last byte; loading has to start from the mark at
        // 0.
        stream.SetPosition(0);
        list.LoadFromStream(stream);
        EXPECT_EQ(list.Strings(), c.Lines) << c.Bytes.toHex().toStdString();
    }
}

TEST(WideStrings, StreamAndFileRoundTrip) {
    TWideStringList list;
    list.SetTextStr(QStringLiteral("uno\r\n\u20ac due\r\n\r\n\U0001F600"));
    TMemoryStream stream;
    list.SaveToStream(stream);
    // Two bytes for the mark, then two for each UTF-16 unit. The emoji is a surrogate pair, so the
    // text with its four line ends has 18 units and the stream 38 bytes.
    EXPECT_EQ(stream.Size(), 2 + 2 * list.GetTextStr().size());
    stream.SetPosition(0);
    TWideStringList back;
    back.LoadFromStream(stream);
    EXPECT_TRUE(back.Equals(list));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    list.SaveToFile(path);
    TWideStringList fromFile;
    fromFile.LoadFromFile(path);
    EXPECT_TRUE(fromFile.Equals(list));
    EXPECT_THROW(fromFile.LoadFromFile(dir.filePath(QStringLiteral("missing"))), EOndaError);
    // A failed load must leave the lines that were there before.
    EXPECT_TRUE(fromFile.Equals(list));
}

TEST(WideStrings, MultiStepOperationsRunInOneUpdateBlock) {
    TRecordingList list;
    list.SetTextStr(QStringLiteral("a\nb\nc"));
    EXPECT_EQ(list.States, (std::vector<bool>{true, false}));

    list.States.clear();
    // Moving a line to its own place changes nothing, so no block is opened.
    list.Move(2, 2);
    EXPECT_TRUE(list.States.empty());

    // Only the addresses matter, as three distinct marks to follow; the values are not read.
    int objects[3];
    for (int i = 0; i < 3; ++i)
        list.PutObject(i, &objects[i]);
    // The target is the index after removal: "a" leaves 0, "b" and "c" step down, and "a" lands at
    // 2 with its object.
    list.Move(0, 2);
    EXPECT_EQ(list.Strings(), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(list.GetObject(2), &objects[0]);
    EXPECT_EQ(list.States, (std::vector<bool>{true, false}));

    list.States.clear();
    list.Exchange(0, 2);
    EXPECT_EQ(list.Strings(), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(list.GetObject(0), &objects[0]);
    EXPECT_EQ(list.GetObject(2), &objects[1]);
    EXPECT_EQ(list.States, (std::vector<bool>{true, false}));

    // Replacing a string keeps the object at that index.
    list.Put(1, QStringLiteral("C"));
    EXPECT_EQ(list.GetObject(1), &objects[2]);

    // An error inside the block still ends it.
    list.States.clear();
    EXPECT_THROW(list.Move(0, 7), EOndaError);
    EXPECT_EQ(list.States, (std::vector<bool>{true, false}));
    // A count left above 0 would mean that the block was still open after the error.
    EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(WideStrings, AssignCopiesStringsAndObjects) {
    TWideStringList source;
    int object = 0;
    source.AddObject(QStringLiteral("a"), &object);
    source.Add(QStringLiteral("b"));
    TWideStringList target;
    target.Add(QStringLiteral("gone"));
    target.Assign(source);
    EXPECT_TRUE(target.Equals(source));
    EXPECT_EQ(target.GetObject(0), &object);
    // Clearing the target before copying would empty the source as well when both are the same
    // list.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 2);

    // 8-bit strings in the language's code page.
    TWideStringList cyrillic;
    cyrillic.SetLanguage(0x419);
    cyrillic.Assign(QByteArrayList{QByteArray("\xC6"), QByteArray("x")});
    EXPECT_EQ(cyrillic.Strings(), (QStringList{QStringLiteral("\u0416"), "x"}));
    target.Add(QStringLiteral("B"));
    EXPECT_FALSE(target.Equals(source));
}

TEST(WideStrings, FormPropertyHoldsFourHexDigitsPerUnit) {
    TWideStringList list;
    list.SetTextStr(QStringLiteral("A\u20ac"));
    // Four units make 16 digits, each unit with its high digits first, and the line end of the
    // last line is included. Reading takes digits of either case.
    EXPECT_EQ(list.WideStringsProperty(), QStringLiteral("004120AC000D000A"));
    TWideStringList back;
    back.ReadWideStringsProperty(QStringLiteral("004120ac000D000A"));
    EXPECT_TRUE(back.Equals(list));
    // Five digits do not fill whole units, and "G" is no hex digit. Both are refused before the
    // list is changed.
    for (const char* bad : {"00412", "00G1"}) {
        EXPECT_THROW(back.ReadWideStringsProperty(QString::fromLatin1(bad)), EOndaError) << bad;
        EXPECT_TRUE(back.Equals(list));
    }
}

TEST(WideStrings, IndexesOutsideTheListRaise) {
    TWideStringList list;
    EXPECT_THROW(list.Get(0), EOndaError);
    EXPECT_THROW(list.Insert(1, QStringLiteral("x")), EOndaError);
    EXPECT_THROW(list.Delete(-1), EOndaError);
    // Insertion accepts an index equal to the count, here 0 in an empty list, which appends; 1 was
    // beyond it.
    list.Insert(0, QStringLiteral("x"));
    EXPECT_EQ(list.Count(), 1);
}

} // namespace
