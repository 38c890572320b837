// The JSON stream "ondatool calc --json" writes with: documents written piece by piece read
// byte for byte as QJsonDocument's indented output of the same objects.

#include "JsonStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The stream's text of a document written by write, as the tool writes it: bytes to a device.
template <typename TWrite> QString Streamed(TWrite write) {
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    {
        QTextStream out(&device);
        TJsonStream json(out);
        write(json);
    }
    return QString::fromUtf8(bytes);
}

// The same written to a stream over a string, which is handed text piece by piece.
template <typename TWrite> QString StreamedToString(TWrite write) {
    QString text;
    {
        QTextStream out(&text);
        TJsonStream json(out);
        write(json);
    }
    return text;
}

QString Documented(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Strings with everything the writer escapes or passes: quote, backslash, every control
// character, DEL, Latin-1, a character off the BMP (a surrogate pair) and lone surrogates.
TEST(JsonStream, StringsEscapedAsTheDocumentEscapesThem) {
    QString controls;
    for (char16_t u = 0; u < 0x20; ++u)
        controls += QChar(u);
    const std::vector<QString> cases{
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("say \"hi\" \\ back/slash"),
        controls,
        QStringLiteral("del \x7f, dBµV, àè, €"),
        QString::fromUtf8("\xF0\x9F\x93\xBA tv"),
        QString(QChar(0xd83d)) + QStringLiteral(" lone high"),
        QStringLiteral("lone low ") + QChar(0xdcfa),
        QString(QChar(0xdcfa)) + QChar(0xd83d),
        QStringLiteral("\"at the start"),
        QStringLiteral("at the end\\"),
        QStringLiteral("E21"),
        QStringLiteral("ascii then \x7f"),
        QStringLiteral("ascii then \u00ff"),
        QStringLiteral("ascii then a control\x1f"),
        QString(QStringLiteral("long plain text ")).repeated(500),
        QString(QStringLiteral("long plain text ")).repeated(500) + QStringLiteral("\\"),
    };
    for (const QString& value : cases) {
        const auto write = [&value](TJsonStream& json) {
            json.BeginObject();
            json.Key(value).BeginArray();
            json.String(value);
            json.String(value);
            json.BeginObject();
            json.Key("plain key").String(value);
            json.EndObject();
            json.EndArray();
            json.EndObject();
        };
        const QString expected = Documented(QJsonObject{
            {value, QJsonArray{value, value, QJsonObject{{QStringLiteral("plain key"), value}}}}});
        EXPECT_EQ(Streamed(write), expected) << value.toStdString();
        EXPECT_EQ(StreamedToString(write), expected) << value.toStdString() << ", to a string";
    }
}

// Containers nested level by level, each with members before and after its inner one, an empty
// object and an empty array: the indent, the separators and the brackets at every depth from the
// top to far below the deepest the tool writes, to a device and to a string.
TEST(JsonStream, IndentsAtEveryDepth) {
    // depth nestings below: an object holding an array holding the next object.
    const auto document = [](int depth) {
        QJsonObject inner{{QStringLiteral("leaf"), 1.5}, {QStringLiteral("z"), QStringLiteral("end")}};
        for (int d = 1; d <= depth; ++d)
            inner =
                QJsonObject{{QStringLiteral("a"), d},
                            {QStringLiteral("b"), QJsonArray{inner, QStringLiteral("after"), QJsonArray()}},
                            {QStringLiteral("c"), QJsonObject()}};
        return inner;
    };
    const auto write = [](TJsonStream& json, int depth, const auto& self) -> void {
        json.BeginObject();
        if (depth == 0) {
            json.Key("leaf").Number(1.5);
            json.Key(QStringLiteral("z")).String(QStringLiteral("end"));
        } else {
            json.Key("a").Integer(depth);
            json.Key(QStringLiteral("b")).BeginArray();
            self(json, depth - 1, self);
            json.String(QStringLiteral("after"));
            json.BeginArray();
            json.EndArray();
            json.EndArray();
            json.Key("c").BeginObject();
            json.EndObject();
        }
        json.EndObject();
    };
    for (const int depth : {0, 1, 2, 14, 15, 16, 17, 20, 40}) {
        const auto streamWrite = [&write, depth](TJsonStream& json) { write(json, depth, write); };
        const QString expected = Documented(document(depth));
        EXPECT_EQ(Streamed(streamWrite), expected) << "depth " << depth;
        EXPECT_EQ(StreamedToString(streamWrite), expected) << "depth " << depth << ", to a string";
    }
}

// Objects placed in one piece read as the document's, at every depth and wherever they stand in
// their array (first, after another, after one written piece by piece); those with a text that
// is not plain ASCII, those too deep to place and those of a stream over a string are written
// piece by piece instead.
TEST(JsonStream, PlacedObjectsAsTheDocument) {
    struct TMember {
        bool On;
        double Number;
        QString Name;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<TMember> members{
        {true, 85.125, QStringLiteral("E21")},     {false, -98.01412244897965, QString()},
        {true, nan, QStringLiteral("say \"hi\"")}, {false, inf, QStringLiteral("dBµV")},
        {true, 1e21, QString(QChar(0xd83d))},      {true, 45, QStringLiteral("S11")}};
    // Placed where it goes so; true when it went.
    const auto place = [](TJsonStream& json, const TMember& m) {
        char* at = json.BeginPlaced(3, sizeof "name" + sizeof "number" + sizeof "on" + 5 +
                                           TByteOutput::MaxShortestText + 2 + size_t(m.Name.size()));
        if (at) at = json.PlacedString(at, "name", m.Name);
        if (!at) return false;
        at = json.PlacedNumber(at, "number", m.Number);
        json.EndPlaced(json.PlacedBool(at, "on", m.On));
        return true;
    };
    // depth arrays, the innermost holding a text, then each member's object; the count of those
    // placed.
    const auto write = [&](TJsonStream& json, int depth) {
        int placed = 0;
        for (int d = 0; d < depth; ++d)
            json.BeginArray();
        json.String(QStringLiteral("first"));
        for (const TMember& m : members) {
            if (place(json, m)) {
                ++placed;
            } else {
                json.BeginObject();
                json.Key("name").String(m.Name);
                json.Key("number").Number(m.Number);
                json.Key("on").Bool(m.On);
                json.EndObject();
            }
        }
        for (int d = 0; d < depth; ++d)
            json.EndArray();
        return placed;
    };
    for (const int depth : {1, 2, 15, 16, 17, 40}) {
        QJsonArray array{QStringLiteral("first")};
        for (const TMember& m : members) {
            array.append(QJsonObject{
                {QStringLiteral("name"), m.Name},
                {QStringLiteral("number"), std::isfinite(m.Number) ? QJsonValue(m.Number) : QJsonValue()},
                {QStringLiteral("on"), m.On}});
        }
        // The plain texts, but in the deepest arrays.
        const int placed = depth < 32 ? 3 : 0;
        // Each array inside a new one (braces around one array are a copy of it to clang).
        for (int d = 1; d < depth; ++d) {
            QJsonArray outer;
            outer.append(array);
            array = outer;
        }
        const std::string expected = QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
        int placedCount = -1;
        EXPECT_EQ(Streamed([&](TJsonStream& json) { placedCount = write(json, depth); }).toStdString(),
                  expected)
            << "depth " << depth;
        EXPECT_EQ(placedCount, placed) << "depth " << depth;
        EXPECT_EQ(
            StreamedToString([&](TJsonStream& json) { EXPECT_EQ(write(json, depth), 0); }).toStdString(),
            expected)
            << "depth " << depth << ", to a string";
    }
}

// Numbers as doubles and integers, booleans, null, empty and nested containers, at every depth.
TEST(JsonStream, ValuesAndContainersLaidOutAsTheDocument) {
    const std::vector<double> numbers{0.0,
                                      -0.0,
                                      0.1,
                                      -2.5,
                                      1.0 / 3.0,
                                      100.0,
                                      9999999.0,
                                      -9999999.0,
                                      1e-7,
                                      1e21,
                                      123456789012345678.0,
                                      5e-324,
                                      std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN()};
    const QString streamed = Streamed([&numbers](TJsonStream& json) {
        json.BeginObject();
        json.Key(QStringLiteral("a")).BeginArray();
        json.EndArray();
        json.Key(QStringLiteral("b")).BeginObject();
        json.EndObject();
        json.Key(QStringLiteral("c")).BeginArray();
        for (const double n : numbers)
            json.Number(n);
        json.Integer(-42);
        json.Integer(qint64(1) << 40);
        json.Bool(true);
        json.Bool(false);
        json.Null();
        json.BeginArray();
        json.BeginObject();
        json.Key(QStringLiteral("x")).Null();
        json.Key(QStringLiteral("y")).Strings({QStringLiteral("one"), QStringLiteral("two")});
        json.Key(QStringLiteral("z")).Strings({});
        json.EndObject();
        json.EndArray();
        json.EndArray();
        json.EndObject();
    });
    QJsonArray c;
    for (const double n : numbers)
        c.append(n);
    c.append(-42);
    c.append(qint64(1) << 40);
    c.append(true);
    c.append(false);
    c.append(QJsonValue());
    c.append(QJsonArray{
        QJsonObject{{QStringLiteral("x"), QJsonValue()},
                    {QStringLiteral("y"), QJsonArray{QStringLiteral("one"), QStringLiteral("two")}},
                    {QStringLiteral("z"), QJsonArray()}}});
    EXPECT_EQ(streamed, Documented(QJsonObject{{QStringLiteral("a"), QJsonArray()},
                                               {QStringLiteral("b"), QJsonObject()},
                                               {QStringLiteral("c"), c}}));
}

// An empty document and a large one (its keys given as the tool gives its own): the held bytes
// go out in pieces and nothing is lost.
TEST(JsonStream, EmptyAndLargeDocuments) {
    EXPECT_EQ(Streamed([](TJsonStream& json) {
                  json.BeginObject();
                  json.EndObject();
              }),
              Documented(QJsonObject()));
    const QString streamed = Streamed([](TJsonStream& json) {
        json.BeginObject();
        json.Key("rows").BeginArray();
        for (int i = 0; i < 20000; ++i) {
            json.BeginObject();
            json.Key("n").Integer(i);
            json.Key(QStringLiteral("v")).Number(i / 7.0);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    });
    QJsonArray rows;
    for (int i = 0; i < 20000; ++i)
        rows.append(QJsonObject{{QStringLiteral("n"), i}, {QStringLiteral("v"), i / 7.0}});
    EXPECT_EQ(streamed, Documented(QJsonObject{{QStringLiteral("rows"), rows}}));
}

} // namespace
