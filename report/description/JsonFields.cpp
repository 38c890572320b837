/*
 * Turns JSON values into checked C++ values for the description readers that derive from this
 * class. Document parses the bytes into a root object, the getters take single fields out of such
 * an object, and Pen, Brush, Font and Paper combine those getters for nested objects. In the
 * getters a missing key yields a fallback or an empty list, while a key that is present with the
 * wrong type, JSON null included, ends in Fail, which throws. Callers hand down where, the path
 * built so far, and a getter appends its own key before it reports.
 */
#include "JsonFields.h"

#include "FileAccess.h"
#include "OndaError.h"
#include "Printer.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <cmath>

// Since this does not return, code after a failed check needs no else branch and may rely on the
// checked condition. The three-argument arg() fills the markers in one pass, so a "%2" inside a
// quoted file name is left alone.
void TJsonFields::Fail(const QString& where, const QString& what) const {
    throw EOndaError(QStringLiteral("%1 cannot be read: %2: %3").arg(FDescription, where, what));
}

QJsonObject TJsonFields::Document(const QByteArray& json, qint64 maxBytes) const {
    // The size is tested before parsing, so an oversized text costs no parse.
    if (json.size() > maxBytes) Fail(QStringLiteral("the file"), QStringLiteral("it is too large"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // fromJson hands back a null document on a syntax error; empty input ends here too.
    if (document.isNull()) Fail(QStringLiteral("offset %1").arg(parseError.offset), parseError.errorString());
    if (!document.isObject()) Fail(QStringLiteral("the description"), QStringLiteral("an object is expected"));
    return document.object();
}

// The value of an absent key is undefined and therefore fails here. Callers with an optional
// object ask contains() first.
QJsonObject TJsonFields::Object(const QJsonValue& value, const QString& where) const {
    if (!value.isObject()) Fail(where, QStringLiteral("an object is expected"));
    return value.toObject();
}

QJsonArray TJsonFields::List(const QJsonObject& object, const QString& key, const QString& where,
                             qsizetype maxItems) const {
    const QJsonValue value = object.value(key);
    // Only an undefined value counts as absent: "groups": null is present, is no array, and is
    // refused below.
    if (value.isUndefined()) return {};
    if (!value.isArray()) Fail(where + u'.' + key, QStringLiteral("a list is expected"));
    const QJsonArray list = value.toArray();
    if (list.size() > maxItems) Fail(where + u'.' + key, QStringLiteral("more than %1 entries").arg(maxItems));
    return list;
}

// The fallback is returned as given, without the range check, so callers choose one that suits
// them. Both bounds are inclusive.
double TJsonFields::Number(const QJsonObject& object, const QString& key, const QString& where, double fallback,
                           double low, double high) const {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) return fallback;
    // Nothing is converted: the string "5" is refused although it could be read as a number.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        Fail(where + u'.' + key, QStringLiteral("a number is expected"));
    const double number = value.toDouble();
    if (number < low || number > high)
        Fail(where + u'.' + key, QStringLiteral("%1 lies outside %2 .. %3").arg(number).arg(low).arg(high));
    return number;
}

int TJsonFields::Integer(const QJsonObject& object, const QString& key, const QString& where, int fallback, int low,
                         int high) const {
    const double number = Number(object, key, where, fallback, low, high);
    if (number != std::trunc(number)) Fail(where + u'.' + key, QStringLiteral("a whole number is expected"));
    return int(number);
}

int TJsonFields::Thousandths(const QJsonObject& object, const QString& key, const QString& where,
                             double fallback) const {
    return int(std::lround(Number(object, key, where, fallback, -MaxMillimetres, MaxMillimetres) * 1000));
}

QString TJsonFields::Text(const QJsonObject& object, const QString& key, const QString& where,
                          const QString& fallback) const {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) return fallback;
    if (!value.isString()) Fail(where + u'.' + key, QStringLiteral("a text is expected"));
    return value.toString();
}

bool TJsonFields::Flag(const QJsonObject& object, const QString& key, const QString& where, bool fallback) const {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) return fallback;
    if (!value.isBool()) Fail(where + u'.' + key, QStringLiteral("true or false is expected"));
    return value.toBool();
}

// The comparison is case-sensitive. Callers cast the index to an enumeration or test it against a
// number, so reordering a list changes what a description means. The list must not be empty, as
// its first name serves as the fallback.
int TJsonFields::Choice(const QJsonObject& object, const QString& key, const QString& where,
                        const QStringList& names) const {
    const QString text = Text(object, key, where, names.front());
    const int index = int(names.indexOf(text));
    if (index < 0) Fail(where + u'.' + key, QStringLiteral("one of %1 is expected").arg(names.join(u", ")));
    return index;
}

TColor TJsonFields::Color(const QJsonObject& object, const QString& key, const QString& where, TColor fallback) const {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) return fallback;
    const QString text = value.toString();
    // isValidColorName alone would also accept names such as "red" and forms such as "#RGB"; the
    // length of 7 and the leading "#" leave just the six-digit form.
    if (!value.isString() || text.size() != 7 || !text.startsWith(u'#') || !QColor::isValidColorName(text))
        Fail(where + u'.' + key, QStringLiteral("a colour \"#RRGGBB\" is expected"));
    return QColorToColor(QColor::fromString(text));
}

// Without a "pen" key the default-constructed pen is returned; an empty "pen" object instead sets
// black, width 1 and solid explicitly.
TCanvasPen TJsonFields::Pen(const QJsonObject& object, const QString& where) const {
    TCanvasPen pen;
    if (!object.contains(QStringLiteral("pen"))) return pen;
    const QString at = where + QStringLiteral(".pen");
    const QJsonObject penObject = Object(object.value(QStringLiteral("pen")), at);
    pen.Color = Color(penObject, QStringLiteral("color"), at, clBlack);
    // The cast drops the fraction, so a width of 1.9 becomes 1.
    pen.Width = int(Number(penObject, QStringLiteral("width"), at, 1, 0, 100));
    static const QStringList styles{"solid", "clear"};
    pen.Style = Choice(penObject, QStringLiteral("style"), at, styles) == 0 ? psSolid : psClear;
    return pen;
}

TCanvasBrush TJsonFields::Brush(const QJsonObject& object, const QString& where) const {
    TCanvasBrush brush;
    if (!object.contains(QStringLiteral("brush"))) return brush;
    const QString at = where + QStringLiteral(".brush");
    const QJsonObject brushObject = Object(object.value(QStringLiteral("brush")), at);
    brush.Color = Color(brushObject, QStringLiteral("color"), at, clWhite);
    static const QStringList styles{"solid", "clear"};
    brush.Style = Choice(brushObject, QStringLiteral("style"), at, styles) == 0 ? bsSolid : bsClear;
    return brush;
}

// Without a "font" key the font stays untouched. With one, only the name falls back to the given
// font; a missing size becomes 10 and missing styles are switched off, whatever the font held
// before.
void TJsonFields::Font(const QJsonObject& object, const QString& where, TrpFont& font) const {
    if (!object.contains(QStringLiteral("font"))) return;
    const QString at = where + QStringLiteral(".font");
    const QJsonObject fontObject = Object(object.value(QStringLiteral("font")), at);
    font.Name = Text(fontObject, QStringLiteral("name"), at, font.Name);
    font.Size = int(Number(fontObject, QStringLiteral("size"), at, 10, 1, 500));
    font.Bold = Flag(fontObject, QStringLiteral("bold"), at);
    font.Italic = Flag(fontObject, QStringLiteral("italic"), at);
    font.Underline = Flag(fontObject, QStringLiteral("underline"), at);
    font.Color = Color(fontObject, QStringLiteral("color"), at, clBlack);
}

void TJsonFields::Paper(const QJsonObject& root, TrpPrinterSetup& setup) const {
    if (!root.contains(QStringLiteral("paper"))) return;
    const QString at = QStringLiteral("paper");
    const QJsonObject paper = Object(root.value(at), at);
    const double width = Number(paper, QStringLiteral("width"), at, 210, 10, 5000);
    const double height = Number(paper, QStringLiteral("height"), at, 297, 10, 5000);
    // The set-up takes tenths of a millimetre here, so 210 x 297 is passed as 2100 x 2970.
    setup.SetPaperSizeTenths(int(std::lround(width * 10)), int(std::lround(height * 10)));
    static const QStringList orientations{"portrait", "landscape"};
    // Only landscape is set; portrait leaves the set-up's orientation as it was.
    if (Choice(paper, QStringLiteral("orientation"), at, orientations) == 1)
        setup.SetOrientation(TPrinterOrientation::poLandscape);
    // Margins go in as thousandths, unlike the paper size: the default 6.35 becomes 6350, used for
    // all four sides.
    const int margin = int(std::lround(Number(paper, QStringLiteral("margins"), at, 6.35, 0, 1000) * 1000));
    setup.SetMargins(margin, margin, margin, margin);
}

QByteArray TJsonFields::FileInFolder(const QString& folder, const QString& name, const QString& where,
                                     qint64 maxBytes) const {
    if (name.isEmpty()) Fail(where, QStringLiteral("a file name is expected"));
    if (QDir::isAbsolutePath(name))
        Fail(where, QStringLiteral("\"%1\" is not a name in the description's folder").arg(name));
    // The folder is resolved too, because the comparison below needs both paths free of links.
    const QString home = QFileInfo(folder).canonicalFilePath();
    if (home.isEmpty())
        Fail(where, QStringLiteral("the description's folder \"%1\" does not exist").arg(folder));
    // Where the name leads once "..", "." and every link on the way are resolved.
    const QString path = QFileInfo(QDir(home).filePath(name)).canonicalFilePath();
    if (path.isEmpty()) Fail(where, QStringLiteral("\"%1\" is no file").arg(name));
    // The slash belongs to the prefix: without it a folder "/a/doc" would also match
    // "/a/docs/x.png".
    if (!path.startsWith(home + QLatin1Char('/')))
        Fail(where, QStringLiteral("\"%1\" lies outside the description's folder").arg(name));
    try {
        return ReadWholeFile(path, maxBytes);
    } catch (const EOndaError& error) {
        // Repeats the reading error with the description's field in front, so the message names
        // the place in the document.
        Fail(where, error.Message());
    }
}
