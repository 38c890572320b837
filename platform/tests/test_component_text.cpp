/*
 * Checks that component objects survive conversion to text and back, with the binary writer as a
 * second witness. A sample tree is written as text under two default locales and read back; the
 * result is compared with the original both as an object and as binary records. A table of
 * malformed texts then shows that the reader throws an EComponentStreamError that describes the
 * fault. The default locale is process-wide, so the round-trip test keeps the earlier one and puts
 * it back.
 */
#include "ComponentText.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Sets the type tag and the two numeric fields; text, list items and records are left for the
// caller to fill in to match the type.
TStreamValue CtTyped(TValueType type, int64_t integer = 0, double real = 0) {
    TStreamValue v;
    v.Type = type;
    v.Integer = integer;
    v.Real = real;
    return v;
}

// An object with a value of every type, nested lists, a collection and two children.
TStreamObject CtSample() {
    TStreamObject o;
    o.ClassName = "TrpPage";
    TStreamValue wide = CtTyped(TValueType::WString);
    wide.Text = QStringLiteral("W\u00e9");
    TStreamValue list = CtTyped(TValueType::List);
    list.Items = {TStreamValue::OfText(QStringLiteral("one")), TStreamValue::OfInteger(-7),
                  CtTyped(TValueType::List)};
    TStreamValue collection = CtTyped(TValueType::Collection);
    // The second record has no properties, so an empty record must survive beside a filled one.
    collection.Records = {
        {{"Width", TStreamValue::OfInteger(5)}, {"Title", TStreamValue::OfText(QStringLiteral("a"))}}, {}};
    // -128 is the lowest signed 8-bit value, and 1 << 40 needs more than 32 bits, hence the
    // int64_t operand: shifting a 32-bit int that far is undefined. Money is an integer with four
    // implied decimals, so -123456789 stands for -12345.6789.
    o.Properties = {
        {"Small", TStreamValue::OfInteger(-128)},
        {"Big", TStreamValue::OfInteger(int64_t(1) << 40)},
        {"Ratio", TStreamValue::OfReal(1.0 / 3.0)},
        {"Whole", TStreamValue::OfReal(2.0)},
        {"Huge", TStreamValue::OfReal(-1e300)},
        {"Endless", TStreamValue::OfReal(-std::numeric_limits<double>::infinity())},
        {"Single", CtTyped(TValueType::Single, 0, 1.5)},
        {"SingleEndless", CtTyped(TValueType::Single, 0, std::numeric_limits<double>::infinity())},
        {"Money", CtTyped(TValueType::Currency, -123456789)},
        {"When", CtTyped(TValueType::Date, 0, 46005.25)},
        {"Text", TStreamValue::OfText(QStringLiteral("It's \u20ac 5\tx"))},
        {"Empty", TStreamValue::OfText(QString())},
        {"Far", TStreamValue::OfText(QStringLiteral("\u65e5\u672c"))},
        {"Long", TStreamValue::OfText(QString(300, QLatin1Char('z')))},
        {"Wide", wide},
        {"Color", TStreamValue::OfIdent("clRed")},
        {"Yes", TStreamValue::OfBoolean(true)},
        {"No", TStreamValue::OfBoolean(false)},
        {"Nothing", CtTyped(TValueType::Nil)},
        {"Data", TStreamValue::OfBinary(QByteArray::fromHex("00ff10"))},
        {"Font.Style", TStreamValue::OfSet({"fsBold", "fsItalic"})},
        {"NoStyle", TStreamValue::OfSet({})},
        {"Lines", list},
        {"Items", collection},
    };
    TStreamObject child;
    child.ClassName = "TrpDrawText";
    child.Name = "Label1";
    child.Flags = ffInherited | ffChildPos;
    child.ChildPos = 2;
    child.Properties = {{"Left", TStreamValue::OfInteger(100)}};
    TStreamObject grandChild;
    grandChild.ClassName = "TrpOutlineNode";
    // The grandchild goes in before child is copied into o.Children below; a later change to child
    // would not reach the sample.
    child.Children.push_back(grandChild);
    o.Children = {child, TStreamObject{ffInline, 0, "TrpDrawLine", {}, {}, {}}};
    return o;
}

} // namespace

// The text form holds every value the binary form does, in every locale, and reads back equal;
// both forms give the same bytes.
TEST(ComponentText, EveryValueRoundTripsInEveryLocale) {
    const TStreamObject sample = CtSample();
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::C), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // German uses a decimal comma, so number code that followed the default locale would write
        // "0,333..." and fail the checks below.
        QLocale::setDefault(locale);
        const QString text = ComponentObjectToText(sample);
        EXPECT_TRUE(text.contains(QStringLiteral("Ratio = 0.3333333333333333\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Money = -12345.6789c\n")));
        // A quote inside the text is doubled, while the euro sign and the tab leave the quotes and
        // become their decimal character codes, #8364 and #9.
        EXPECT_TRUE(text.contains(QStringLiteral("Text = 'It''s '#8364' 5'#9'x'\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("  inherited object Label1: TrpDrawText [2]\n")));
        const TStreamObject back = ComponentObjectFromText(text);
        EXPECT_EQ(back, sample);
        TMemoryStream a, b;
        TComponentWriter(a).WriteRecord(sample);
        TComponentWriter(b).WriteRecord(back);
        EXPECT_EQ(a.Bytes(), b.Bytes());
    }
    QLocale::setDefault(before);
    // NaN reads back as NaN.
    TStreamObject nan;
    // NaN compares unequal to itself, so it is checked with isnan instead of joining the sample.
    nan.ClassName = "T";
    nan.Properties = {{"X", TStreamValue::OfReal(std::numeric_limits<double>::quiet_NaN())}};
    EXPECT_TRUE(std::isnan(ComponentObjectFromText(ComponentObjectToText(nan)).Properties[0].Value.Real));
}

TEST(ComponentText, BadTextIsRefusedWithItsLine) {
    QString deep = QStringLiteral("object T\n  X = ");
    // Forty open lists and no closing one: the depth limit of 32 has to be met before the end of
    // the text.
    for (int i = 0; i < 40; ++i)
        deep += QLatin1Char('(');
    struct Case {
        const char* what;
        QString text;
        const char* message;
    };
    // Each message is a fragment to be found in the error. Blank lines count, and a missing "end"
    // is reported on the line after the last newline. 99999999999999999999 exceeds the int64_t
    // maximum of about 9.2e18, #70000 does not fit a 16-bit character, 1.23456c has five decimals
    // where currency holds four, and {ABC} leaves half a byte.
    const Case cases[] = {
        {"empty", QString(), "Line 1: \"object\" expected"},
        {"bad keyword", QStringLiteral("objekt T\nend\n"), "Line 1: \"object\" expected"},
        {"no end", QStringLiteral("object T\n  X = 1\n"), "Line 3: \"end\" expected"},
        {"open string", QStringLiteral("object T\n  X = 'abc\nend\n"),
         "Line 2: a text without its closing quote"},
        {"bad number", QStringLiteral("object T\n\n  X = 1.2.3\nend\n"), "Line 3: \"1.2.3\" is no number"},
        {"number with letters", QStringLiteral("object T\n  X = 12ab\nend\n"),
         "Line 2: \"12a\" is no number"},
        {"integer too big", QStringLiteral("object T\n  X = 99999999999999999999\nend\n"), "is no number"},
        {"bad character code", QStringLiteral("object T\n  X = #70000\nend\n"),
         "Line 2: a bad character code"},
        {"bad currency", QStringLiteral("object T\n  X = 1.23456c\nend\n"), "is no currency amount"},
        {"odd hex", QStringLiteral("object T\n  X = {ABC}\nend\n"), "Line 2: bad binary data"},
        {"no equals", QStringLiteral("object T\n  X 1\nend\n"), "Line 2: \"=\" expected"},
        {"bad name", QStringLiteral("object T\n  X. = 1\nend\n"), "\"X.\" is no name"},
        {"text after end", QStringLiteral("object T\nend\nobject U\nend\n"),
         "Line 3: text after the last \"end\""},
        {"property after children", QStringLiteral("object T\n object U\n end\n X = 1\nend\n"),
         "Line 4: a property after the children"},
        {"values too deep", deep, "nested deeper than 32"},
        {"set without comma", QStringLiteral("object T\n  X = [a b]\nend\n"), "\",\" expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            (void)ComponentObjectFromText(c.text);
            // Reached when the reader accepts the bad text; without this line such a case would
            // pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const EComponentStreamError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
    // A name the text cannot hold is refused when writing.
    TStreamObject odd;
    odd.ClassName = "Not a name";
    EXPECT_THROW(ComponentObjectToText(odd), EComponentStreamError);
}
