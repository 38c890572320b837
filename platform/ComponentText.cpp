#include "ComponentText.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

bool TextIsIdentStart(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}

bool TextIsIdentChar(QChar c) {
    return TextIsIdentStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Whether the bytes can stand as a name in the text (dots between parts where allowed).
bool TextIsName(const QByteArray& name, bool dotted) {
    if (name.isEmpty()) return false;
    bool partStart = true;
    for (char ch : name) {
        const QChar c = QLatin1Char(ch);
        if (dotted && c == QLatin1Char('.') && !partStart) {
            partStart = true;
            continue;
        }
        if (partStart ? !TextIsIdentStart(c) : !TextIsIdentChar(c)) return false;
        partStart = false;
    }
    return !partStart;
}

QString TextName(const QByteArray& name, bool dotted, const char* what) {
    if (!TextIsName(name, dotted))
        throw EComponentStreamError(QStringLiteral("The %1 \"%2\" cannot be written as text")
                                        .arg(QString::fromLatin1(what), QString::fromLatin1(name)));
    return QString::fromLatin1(name);
}

QString TextReal(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

QString TextCurrency(int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(tenThousandths) : uint64_t(tenThousandths);
    return QStringLiteral("%1%2.%3c")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

QString TextQuoted(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("''");
    QString out;
    bool open = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 32 && u < 127) {
            if (!open) out += QLatin1Char('\'');
            open = true;
            out += c;
            if (c == QLatin1Char('\'')) out += c;
        } else {
            if (open) out += QLatin1Char('\'');
            open = false;
            out += QLatin1Char('#') + QString::number(u);
        }
    }
    if (open) out += QLatin1Char('\'');
    return out;
}

void TextWriteProperties(QString& out, const std::vector<TStreamProperty>& properties, int indent);

QString TextValue(const TStreamValue& v, int indent) {
    switch (v.Type) {
    case TValueType::Int8:
    case TValueType::Int16:
    case TValueType::Int32:
    case TValueType::Int64:
        return QString::number(v.Integer);
    case TValueType::Extended:
        return TextReal(v.Real);
    case TValueType::Single:
        return TextReal(v.Real) + QLatin1Char('s');
    case TValueType::Date:
        return TextReal(v.Real) + QLatin1Char('d');
    case TValueType::Currency:
        return TextCurrency(v.Integer);
    case TValueType::String:
    case TValueType::LString:
    case TValueType::Utf8String:
        return TextQuoted(v.Text);
    case TValueType::WString:
        return QLatin1Char('W') + TextQuoted(v.Text);
    case TValueType::Ident:
        return TextName(v.Bytes, false, "identifier");
    case TValueType::False:
        return QStringLiteral("False");
    case TValueType::True:
        return QStringLiteral("True");
    case TValueType::Nil:
        return QStringLiteral("nil");
    case TValueType::Binary:
        return QLatin1Char('{') + QString::fromLatin1(v.Bytes.toHex().toUpper()) + QLatin1Char('}');
    case TValueType::Set: {
        QStringList names;
        for (const QByteArray& name : v.Names)
            names.append(TextName(name, false, "set element"));
        return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case TValueType::List: {
        QStringList items;
        for (const TStreamValue& item : v.Items)
            items.append(TextValue(item, indent));
        return QLatin1Char('(') + items.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    case TValueType::Collection: {
        QString out = QStringLiteral("<");
        const QString pad(indent + 2, QLatin1Char(' '));
        for (const std::vector<TStreamProperty>& record : v.Records) {
            out += QLatin1Char('\n') + pad + QStringLiteral("item\n");
            TextWriteProperties(out, record, indent + 4);
            out += pad + QStringLiteral("end");
        }
        return out + QLatin1Char('>');
    }
    case TValueType::Null:
        break;
    }
    throw EComponentStreamError(
        QStringLiteral("A value of type %1 cannot be written as text").arg(ValueTypeName(int(v.Type))));
}

void TextWriteProperties(QString& out, const std::vector<TStreamProperty>& properties, int indent) {
    const QString pad(indent, QLatin1Char(' '));
    for (const TStreamProperty& p : properties)
        out += pad + TextName(p.Name, true, "property") + QStringLiteral(" = ") + TextValue(p.Value, indent) +
               QLatin1Char('\n');
}

void TextWriteObject(QString& out, const TStreamObject& object, int indent, int depth) {
    if (depth >= TComponentReader::MaxNesting)
        throw EComponentStreamError(
            QStringLiteral("Objects nested deeper than %1 levels").arg(TComponentReader::MaxNesting));
    const QString pad(indent, QLatin1Char(' '));
    out += pad;
    if (object.Flags & ffInherited) out += QStringLiteral("inherited ");
    if (object.Flags & ffInline) out += QStringLiteral("inline ");
    out += QStringLiteral("object ");
    if (!object.Name.isEmpty()) out += TextName(object.Name, false, "object name") + QStringLiteral(": ");
    out += TextName(object.ClassName, false, "class name");
    if (object.Flags & ffChildPos) out += QStringLiteral(" [%1]").arg(object.ChildPos);
    out += QLatin1Char('\n');
    TextWriteProperties(out, object.Properties, indent + 2);
    for (const TStreamObject& child : object.Children)
        TextWriteObject(out, child, indent + 2, depth + 1);
    out += pad + QStringLiteral("end\n");
}

// ---- reading

class TComponentTextParser {
public:
    explicit TComponentTextParser(const QString& text) : FText(text) {}

    TStreamObject Document() {
        TStreamObject object = Object(0);
        SkipBlanks();
        if (FPos < FText.size()) Fail(QStringLiteral("text after the last \"end\""));
        return object;
    }

private:
    [[noreturn]] void Fail(const QString& what) const {
        throw EComponentStreamError(QStringLiteral("Line %1: %2").arg(FLine).arg(what));
    }

    void SkipBlanks() {
        while (FPos < FText.size() && FText.at(FPos).isSpace()) {
            if (FText.at(FPos) == QLatin1Char('\n')) ++FLine;
            ++FPos;
        }
    }

    QChar Peek() {
        SkipBlanks();
        return FPos < FText.size() ? FText.at(FPos) : QChar();
    }

    void Expect(QChar c) {
        if (Peek() != c) Fail(QStringLiteral("\"%1\" expected").arg(c));
        ++FPos;
    }

    // A word: an identifier, with dots between its parts when dotted.
    QString Word(bool dotted) {
        SkipBlanks();
        const qsizetype start = FPos;
        while (FPos < FText.size() &&
               (TextIsIdentChar(FText.at(FPos)) || (dotted && FText.at(FPos) == QLatin1Char('.'))))
            ++FPos;
        const QString word = FText.mid(start, FPos - start);
        if (word.isEmpty() || !TextIsName(word.toLatin1(), dotted))
            Fail(word.isEmpty() ? QStringLiteral("a name expected")
                                : QStringLiteral("\"%1\" is no name").arg(word));
        if (word.size() > 255) Fail(QStringLiteral("a name longer than 255 characters"));
        return word;
    }

    bool AtWord(const char* word) {
        SkipBlanks();
        const QLatin1String w(word);
        if (!FText.mid(FPos, w.size()).startsWith(w)) return false;
        const qsizetype after = FPos + w.size();
        return after >= FText.size() || !TextIsIdentChar(FText.at(after));
    }

    TStreamObject Object(int depth) {
        if (depth >= TComponentReader::MaxNesting)
            Fail(QStringLiteral("objects nested deeper than %1 levels").arg(TComponentReader::MaxNesting));
        TStreamObject object;
        for (;;) {
            if (AtWord("inherited")) {
                object.Flags |= ffInherited;
                FPos += 9;
            } else if (AtWord("inline")) {
                object.Flags |= ffInline;
                FPos += 6;
            } else {
                break;
            }
        }
        if (!AtWord("object")) Fail(QStringLiteral("\"object\" expected"));
        FPos += 6;
        QString first = Word(false);
        if (Peek() == QLatin1Char(':')) {
            ++FPos;
            object.Name = first.toLatin1();
            first = Word(false);
        }
        object.ClassName = first.toLatin1();
        if (Peek() == QLatin1Char('[')) {
            ++FPos;
            const TStreamValue position = Value(depth);
            if (!position.IsInteger()) Fail(QStringLiteral("a child position must be an integer"));
            object.Flags |= ffChildPos;
            object.ChildPos = position.Integer;
            Expect(QLatin1Char(']'));
        }
        for (;;) {
            if (Peek().isNull()) Fail(QStringLiteral("\"end\" expected"));
            if (AtWord("end")) {
                FPos += 3;
                return object;
            }
            if (AtWord("object") || AtWord("inherited") || AtWord("inline")) {
                object.Children.push_back(Object(depth + 1));
                continue;
            }
            if (!object.Children.empty()) Fail(QStringLiteral("a property after the children"));
            object.Properties.push_back(Property(depth + 1));
        }
    }

    TStreamProperty Property(int depth) {
        TStreamProperty p;
        p.Name = Word(true).toLatin1();
        Expect(QLatin1Char('='));
        p.Value = Value(depth);
        return p;
    }

    // Quoted pieces and #N characters, one text.
    QString Text() {
        QString text;
        bool any = false;
        for (;;) {
            if (FPos < FText.size() && FText.at(FPos) == QLatin1Char('\'')) {
                ++FPos;
                for (;;) {
                    if (FPos >= FText.size() || FText.at(FPos) == QLatin1Char('\n'))
                        Fail(QStringLiteral("a text without its closing quote"));
                    const QChar c = FText.at(FPos++);
                    if (c == QLatin1Char('\'')) {
                        if (FPos < FText.size() && FText.at(FPos) == QLatin1Char('\'')) {
                            text += c;
                            ++FPos;
                            continue;
                        }
                        break;
                    }
                    text += c;
                }
            } else if (FPos < FText.size() && FText.at(FPos) == QLatin1Char('#')) {
                ++FPos;
                const qsizetype start = FPos;
                while (FPos < FText.size() && FText.at(FPos).isDigit() && FPos - start < 6)
                    ++FPos;
                bool ok = false;
                const int code = FText.mid(start, FPos - start).toInt(&ok);
                if (!ok || code > 0xFFFF) Fail(QStringLiteral("a bad character code in a text"));
                text += QChar(char16_t(code));
            } else {
                break;
            }
            any = true;
        }
        if (!any) Fail(QStringLiteral("a text expected"));
        return text;
    }

    TStreamValue Number() {
        const qsizetype start = FPos;
        if (FText.at(FPos) == QLatin1Char('-') || FText.at(FPos) == QLatin1Char('+')) ++FPos;
        if (FText.mid(FPos, 3) == QLatin1String("INF")) {
            FPos += 3;
            return RealSuffix(FText.at(start) == QLatin1Char('-') ? -std::numeric_limits<double>::infinity()
                                                                  : std::numeric_limits<double>::infinity());
        }
        bool real = false;
        while (FPos < FText.size()) {
            const QChar c = FText.at(FPos);
            if (c.isDigit()) {
                ++FPos;
            } else if (c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E')) {
                real = true;
                ++FPos;
                if (c != QLatin1Char('.') && FPos < FText.size() &&
                    (FText.at(FPos) == QLatin1Char('-') || FText.at(FPos) == QLatin1Char('+')))
                    ++FPos;
            } else {
                break;
            }
        }
        const QString digits = FText.mid(start, FPos - start);
        const QChar suffix = FPos < FText.size() ? FText.at(FPos) : QChar();
        if (suffix == QLatin1Char('c')) {
            ++FPos;
            // Ten-thousandths exactly: the digits with the point taken out.
            const qsizetype point = digits.indexOf(QLatin1Char('.'));
            QString whole = point < 0 ? digits : digits.left(point);
            QString fraction = point < 0 ? QString() : digits.mid(point + 1);
            if (fraction.size() > 4 || digits.contains(QLatin1Char('e'), Qt::CaseInsensitive))
                Fail(QStringLiteral("\"%1\" is no currency amount").arg(digits));
            bool ok = false;
            TStreamValue v;
            v.Type = TValueType::Currency;
            v.Integer = (whole + fraction.leftJustified(4, QLatin1Char('0'))).toLongLong(&ok);
            if (!ok) Fail(QStringLiteral("\"%1\" is no currency amount").arg(digits));
            return v;
        }
        bool ok = false;
        if (!real && suffix != QLatin1Char('s') && suffix != QLatin1Char('d')) {
            const qlonglong value = digits.toLongLong(&ok);
            if (!ok) Fail(QStringLiteral("\"%1\" is no number").arg(digits));
            if (TextIsIdentChar(suffix)) Fail(QStringLiteral("\"%1%2\" is no number").arg(digits, suffix));
            return TStreamValue::OfInteger(value);
        }
        const double value = digits.toDouble(&ok); // the C locale: "." whatever the user's
        if (!ok) Fail(QStringLiteral("\"%1\" is no number").arg(digits));
        return RealSuffix(value);
    }

    TStreamValue RealSuffix(double value) {
        TStreamValue v = TStreamValue::OfReal(value);
        const QChar suffix = FPos < FText.size() ? FText.at(FPos) : QChar();
        if (suffix == QLatin1Char('s')) {
            v.Type = TValueType::Single;
            v.Real = double(float(value));
            ++FPos;
        } else if (suffix == QLatin1Char('d')) {
            v.Type = TValueType::Date;
            ++FPos;
        }
        if (FPos < FText.size() && TextIsIdentChar(FText.at(FPos))) Fail(QStringLiteral("a bad number"));
        return v;
    }

    TStreamValue Value(int depth) {
        if (depth >= TComponentReader::MaxNesting)
            Fail(QStringLiteral("values nested deeper than %1 levels").arg(TComponentReader::MaxNesting));
        const QChar c = Peek();
        TStreamValue v;
        if (c.isNull()) Fail(QStringLiteral("a value expected"));
        if (c == QLatin1Char('(')) {
            ++FPos;
            v.Type = TValueType::List;
            while (Peek() != QLatin1Char(')')) {
                if (Peek().isNull()) Fail(QStringLiteral("\")\" expected"));
                v.Items.push_back(Value(depth + 1));
            }
            ++FPos;
            return v;
        }
        if (c == QLatin1Char('[')) {
            ++FPos;
            v.Type = TValueType::Set;
            if (Peek() == QLatin1Char(']')) {
                ++FPos;
                return v;
            }
            for (;;) {
                v.Names.append(Word(false).toLatin1());
                if (Peek() == QLatin1Char(']')) break;
                Expect(QLatin1Char(','));
            }
            ++FPos;
            return v;
        }
        if (c == QLatin1Char('<')) {
            ++FPos;
            v.Type = TValueType::Collection;
            while (Peek() != QLatin1Char('>')) {
                if (!AtWord("item")) Fail(QStringLiteral("\"item\" expected"));
                FPos += 4;
                std::vector<TStreamProperty> record;
                while (!AtWord("end")) {
                    if (Peek().isNull()) Fail(QStringLiteral("\"end\" expected"));
                    record.push_back(Property(depth + 2));
                }
                FPos += 3;
                v.Records.push_back(std::move(record));
            }
            ++FPos;
            return v;
        }
        if (c == QLatin1Char('{')) {
            ++FPos;
            QByteArray hex;
            while (Peek() != QLatin1Char('}')) {
                const QChar h = Peek();
                if (!h.isDigit() && !(h.toUpper() >= QLatin1Char('A') && h.toUpper() <= QLatin1Char('F')))
                    Fail(QStringLiteral("bad binary data"));
                hex.append(char(h.toLatin1()));
                ++FPos;
            }
            ++FPos;
            if (hex.size() % 2) Fail(QStringLiteral("bad binary data"));
            return TStreamValue::OfBinary(QByteArray::fromHex(hex));
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) return TStreamValue::OfText(Text());
        if (c == QLatin1Char('W') && FPos + 1 < FText.size() &&
            (FText.at(FPos + 1) == QLatin1Char('\'') || FText.at(FPos + 1) == QLatin1Char('#'))) {
            ++FPos;
            v.Type = TValueType::WString;
            v.Text = Text();
            return v;
        }
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+')) return Number();
        for (const char* special : {"INF", "NAN"}) {
            if (FText.mid(FPos, 3) != QLatin1String(special)) continue;
            qsizetype after = FPos + 3;
            if (after < FText.size() &&
                (FText.at(after) == QLatin1Char('s') || FText.at(after) == QLatin1Char('d')))
                ++after;
            if (after < FText.size() && TextIsIdentChar(FText.at(after))) continue;
            FPos += 3;
            return RealSuffix(special[0] == 'I' ? std::numeric_limits<double>::infinity()
                                                : std::numeric_limits<double>::quiet_NaN());
        }
        const QString word = Word(false);
        if (word == QLatin1String("True")) return TStreamValue::OfBoolean(true);
        if (word == QLatin1String("False")) return TStreamValue::OfBoolean(false);
        if (word == QLatin1String("nil")) {
            v.Type = TValueType::Nil;
            return v;
        }
        return TStreamValue::OfIdent(word.toLatin1());
    }

    const QString& FText;
    qsizetype FPos = 0;
    int FLine = 1;
};

} // namespace

QString ComponentObjectToText(const TStreamObject& object) {
    QString out;
    TextWriteObject(out, object, 0, 0);
    return out;
}

TStreamObject ComponentObjectFromText(const QString& text) {
    return TComponentTextParser(text).Document();
}
