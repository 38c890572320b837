#pragma once
// Reading the developer tool's JSON descriptions (pages, reports): typed fields with bounds,
// each failure an EOndaError "<What> cannot be read: <where>: <what is wrong>", where names the
// place in the document ("bands[2].components[0].left"). Lengths are millimetres, read as
// thousandths; colours "#RRGGBB".

#include "DrawCommand.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

class TrpPrinterSetup;

// Lengths beyond this many millimetres either way are refused.
constexpr double MaxMillimetres = 10000;

class TJsonFields {
public:
    // description: what is read, as the message begins ("The page description").
    explicit TJsonFields(QString description) : FDescription(std::move(description)) {}

    [[noreturn]] void Fail(const QString& where, const QString& what) const;

    // The document's root object; at most maxBytes of JSON.
    QJsonObject Document(const QByteArray& json, qint64 maxBytes) const;
    QJsonObject Object(const QJsonValue& value, const QString& where) const;
    // The list under the key (an absent key: empty), at most maxItems long.
    QJsonArray List(const QJsonObject& object, const QString& key, const QString& where, qsizetype maxItems) const;
    double Number(const QJsonObject& object, const QString& key, const QString& where, double fallback, double low,
                  double high) const;
    // A whole number within low .. high.
    int Integer(const QJsonObject& object, const QString& key, const QString& where, int fallback, int low,
                int high) const;
    // Millimetres within +-MaxMillimetres, as thousandths.
    int Thousandths(const QJsonObject& object, const QString& key, const QString& where, double fallback = 0) const;
    QString Text(const QJsonObject& object, const QString& key, const QString& where,
                 const QString& fallback = {}) const;
    bool Flag(const QJsonObject& object, const QString& key, const QString& where, bool fallback = false) const;
    // The index of one of the names; absent: the first.
    int Choice(const QJsonObject& object, const QString& key, const QString& where, const QStringList& names) const;
    TColor Color(const QJsonObject& object, const QString& key, const QString& where, TColor fallback) const;
    // "pen": {"color", "width", "style": "solid|clear"}.
    TCanvasPen Pen(const QJsonObject& object, const QString& where) const;
    // "brush": {"color", "style": "solid|clear"}; absent: white and solid.
    TCanvasBrush Brush(const QJsonObject& object, const QString& where) const;
    // "font": {"name", "size", "bold", "italic", "underline", "color"} over the given font.
    void Font(const QJsonObject& object, const QString& where, TrpFont& font) const;
    // "paper": {"width", "height", "orientation", "margins"} (mm) into the set-up.
    void Paper(const QJsonObject& root, TrpPrinterSetup& setup) const;
    // The bytes of a file the description names: a name relative to the description's folder
    // that stays inside it with every link resolved (a description is passed around like a
    // document, and may not read the files beside it nor any other); at most maxBytes. where
    // names the field.
    QByteArray FileInFolder(const QString& folder, const QString& name, const QString& where,
                            qint64 maxBytes) const;

private:
    QString FDescription;
};
