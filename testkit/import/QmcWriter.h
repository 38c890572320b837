#pragma once
// A writer of the older product's schema files, for the tests only: the program reads such
// files and never writes them. It lays the fields out byte for byte as the reader expects them,
// so that the fixtures can be made here instead of taken from anywhere.

#include "Cp1252.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qmcw {

class TQmcWriter {
public:
    QByteArray Bytes;

    // S[capacity]: the length byte, the text, blanks to the capacity.
    void Short(const QString& text, int capacity) {
        const QByteArray bytes = Cp1252::Encode(text).left(capacity);
        Bytes.append(char(bytes.size()));
        Bytes.append(bytes);
        Bytes.append(QByteArray(capacity - bytes.size(), ' '));
    }
    void Int(int value) { Short(QString::number(value), 4); }
    // T: an I with the number of pieces less one, then the pieces of 10 characters.
    void Long(const QString& text) {
        QStringList pieces;
        for (qsizetype at = 0; at < text.size(); at += 10) pieces.append(text.mid(at, 10));
        if (pieces.isEmpty()) pieces.append(QString());
        Int(int(pieces.size()) - 1);
        for (const QString& piece : pieces) Short(piece, 10);
    }

    // ---- the head
    // "Aggiunta": one custom product (an empty name writes two blank fields).
    void OneCustomProduct(const QString& name, const QString& quantity, const QString& price) {
        Short(QStringLiteral("Aggiunta"), 10);
        Short(name, 25);
        Short(name.isEmpty() ? QString() : quantity, 20);
        Short(name.isEmpty() ? QString() : price, 20);
    }
    // "Aggiunte": articles (code, quantity) and custom products (name, quantity, price).
    void Additions(const QList<QStringList>& articles, const QList<QStringList>& products) {
        Short(QStringLiteral("Aggiunte"), 10);
        Int(int(articles.size()));
        for (const QStringList& a : articles) {
            Short(QStringLiteral("art"), 10);
            Short(a[0], 20);
            Short(a[1], 20);
        }
        Int(int(products.size()));
        for (const QStringList& p : products) {
            Short(p[0], 25);
            Short(p[1], 20);
            Short(p[2], 20);
        }
    }
    // The tag after the bill of materials (or the head tag itself): "note" writes the note and
    // the skipped field.
    void Tag(const QString& tag, const QString& note = QString()) {
        Short(tag, 10);
        if (tag == QLatin1String("note")) {
            Short(note, 255);
            Short(QStringLiteral("fine"), 10);
        }
    }
    void Description(const QString& text) { Short(text, 100); }
    // A head without bill of materials or note, then the description.
    void PlainHead(const QString& description = QString()) {
        Tag(QStringLiteral("x"));
        Description(description);
    }

    // ---- types
    // A device type, with a picture (a small BMP the reader skips) or without; offsetShift moves
    // the stored offset of the picture's end (a damaged file).
    void DeviceType(const QString& oldCode, const QString& catalogueCode, bool picture, int offsetShift = 0) {
        Short(oldCode, 25);
        Short(QStringLiteral("Descrizione ") + oldCode, 90);
        Short(QStringLiteral("x"), 4);
        Long(QStringLiteral("un testo lungo oltre dieci caratteri"));
        const int field = int(Bytes.size());
        const QByteArray bitmap = picture ? Bitmap() : QByteArray();
        Short(QString::number(picture ? field + 11 + bitmap.size() + offsetShift : field), 10);
        Bytes.append(bitmap);
        Long(QString());
        Long(QStringLiteral("altro"));
        for (int i = 0; i < 3; ++i) Short(QStringLiteral("s"), 10);
        Short(catalogueCode, 24);
    }
    void CableType(const QString& oldCode, const QString& catalogueCode) {
        Short(oldCode, 25);
        Short(QStringLiteral("Cavo ") + oldCode, 90);
        Short(QString(), 4);
        Long(QStringLiteral("note"));
        Short(QString(), 10);
        Short(QString(), 10);
        Short(catalogueCode, 24);
    }

    // ---- placements
    void Device(const QString& code, int x, int y, int rotation, const QString& mirror, const QString& parameters) {
        Short(QStringLiteral("Bitmap"), 10);
        Short(mirror, 4);
        Short(QStringLiteral("fa"), 4);
        Int(rotation);
        Short(parameters, 100);
        Long(code + QStringLiteral("||%1||%2").arg(x).arg(y));
    }
    void Node(int x, int y) {
        Short(QStringLiteral("Nodo"), 10);
        Long(QStringLiteral("%1||%2").arg(x).arg(y));
    }
    // A text; mirror and rotation are written only when mirror is not empty.
    void Text(int x, int y, const QString& text, const QString& font, int size, int style, const QString& owner,
              const QString& mirror = QString(), int rotation = 0) {
        Short(QStringLiteral("Text"), 10);
        QString fields = QStringLiteral("%1||%2||%3||%4||%5||%6").arg(x).arg(y).arg(text, font).arg(size).arg(style);
        if (!mirror.isEmpty()) fields += QStringLiteral("||%1||0||%2").arg(mirror).arg(rotation);
        Long(fields);
        Short(owner, 10);
    }
    // A placement of a kind the reader passes over.
    void Other(const QString& kind) { Short(kind, 10); }

    // ---- links
    void Link(const QString& code, const QString& length, int startObject, int startPoint, int endObject,
              int endPoint) {
        Short(code, 24);
        Short(length, 10);
        Int(startObject);
        Int(startPoint);
        Int(endObject);
        Int(endPoint);
    }

    // A 2 x 1 BMP: file header, info header, two pixels and the row padding.
    static QByteArray Bitmap() {
        QByteArray bmp("BM");
        auto le32 = [&bmp](quint32 v) {
            for (int i = 0; i < 4; ++i) bmp.append(char((v >> (8 * i)) & 0xFF));
        };
        auto le16 = [&bmp](quint16 v) {
            bmp.append(char(v & 0xFF));
            bmp.append(char(v >> 8));
        };
        le32(14 + 40 + 8);
        le32(0);
        le32(14 + 40);
        le32(40);
        le32(2);
        le32(1);
        le16(1);
        le16(24);
        le32(0);
        le32(8);
        le32(2835);
        le32(2835);
        le32(0);
        le32(0);
        bmp.append(QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8));
        return bmp;
    }
};

} // namespace qmcw
