// The JSON stream "ondatool calc --json" writes with: documents written piece by piece read
// byte for byte as QJsonDocument's indented output of the same objects.

#include "JsonStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    };
    for (const QString& value : cases) {
        const QString streamed = Streamed([&value](TJsonStream& json) {
            json.BeginObject();
            json.Key(value).String(value);
            json.EndObject();
        });
        EXPECT_EQ(streamed, Documented(QJsonObject{{value, value}})) << value.toStdString();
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
