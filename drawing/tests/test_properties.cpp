// The inspector's property model: values, text forms, accepting and refusing edits, clones
// and the property list.

#include "Formatting.h"
#include "Properties.h"

#include <gtest/gtest.h>

namespace {

// Sets the user's decimal separator for one test and puts the old settings back.
class TDecimalSeparator {
public:
    // Copies the current settings before changing them. The settings are shared by the whole
    // program, so a test that left them changed would alter the number texts of the tests after
    // it.
    explicit TDecimalSeparator(QChar separator) : FSaved(CurrentFormatSettings()) {
        TFormatSettings s = FSaved;
        s.DecimalSeparator = separator;
        // The thousands separator is switched along with the decimal one, so that the two are
        // different characters in either case.
        s.ThousandSeparator = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        SetCurrentFormatSettings(s);
    }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early.
    ~TDecimalSeparator() { SetCurrentFormatSettings(FSaved); }

private:
    TFormatSettings FSaved;
};

} // namespace

TEST(Properties, KindsAndValueRecords) {
    struct TCase {
        // The case owns its property, so the table can mix classes and the loop can work through
        // the base class.
        std::unique_ptr<TProperty> Property;
        uint8_t Kind;
        bool CustomDraw;
        QString Text;
    };
    // Integers and colours share kind 0 and differ in the custom drawing flag. A colour's text is
    // its decimal value: 0x00FF8000 is 255 * 65536 + 128 * 256 = 16744448. An enumeration whose
    // index has no matching choice, such as 5 with an empty list, gives an empty text.
    TCase cases[] = {
        {std::make_unique<TIntegerProperty>(QStringLiteral("Handle"), -42, true), 0, false,
         QStringLiteral("-42")},
        {std::make_unique<TColorProperty>(QStringLiteral("PenColor"), 0x00FF8000), 0, true,
         QStringLiteral("16744448")},
        {std::make_unique<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line7")), 2, false,
         QStringLiteral("Line7")},
        {std::make_unique<TBoolProperty>(QStringLiteral("Visible"), true), 3, false, QStringLiteral("True")},
        {std::make_unique<TBoolProperty>(QStringLiteral("Visible"), false), 3, false,
         QStringLiteral("False")},
        {std::make_unique<TEnumProperty>(QStringLiteral("ViewState"), 1,
                                         QStringList{QStringLiteral("Visible"), QStringLiteral("Flue")}),
         4, false, QStringLiteral("Flue")},
        {std::make_unique<TEnumProperty>(QStringLiteral("ViewState"), 5), 4, false, QString()},
        {std::make_unique<TStringsProperty>(QStringLiteral("Font"), QStringLiteral("Arial"),
                                            QStringList{QStringLiteral("Courier")}),
         5, false, QStringLiteral("Arial")},
        {std::make_unique<TFileNameProperty>(QStringLiteral("File"), QStringLiteral("/tmp/a.bmp")), 8, false,
         QStringLiteral("/tmp/a.bmp")},
        {std::make_unique<TLineStyleProperty>(QStringLiteral("PenStyle"), 3), 11, true, QStringLiteral("3")},
        {std::make_unique<TLineWidthProperty>(QStringLiteral("PenWidth"), 4), 12, true, QStringLiteral("4")},
        {std::make_unique<TBrushStyleProperty>(QStringLiteral("BrushStyle"), 7), 13, true,
         QStringLiteral("7")},
        {std::make_unique<TRowStyleProperty>(QStringLiteral("RowStyle"), 6), 14, true, QStringLiteral("6")},
    };
    for (const TCase& k : cases) {
        const TProperty& p = *k.Property;
        EXPECT_EQ(p.Kind, k.Kind) << p.Name.toStdString();
        // The kind is held both by the property and by its value record, and the two must agree.
        EXPECT_EQ(p.Value->Kind, k.Kind) << p.Name.toStdString();
        EXPECT_EQ(p.CustomDraw, k.CustomDraw) << p.Name.toStdString();
        EXPECT_EQ(p.GetValueText(), k.Text) << p.Name.toStdString();
        // A clone has the same class, name, value and flag, and a value record of its own.
        const std::unique_ptr<TProperty> clone = p.Clone();
        const TProperty& cloned = *clone;
        // The comparison uses references because typeid then gives the class of the object itself,
        // not that of the base; a clone that fell back to a base class would be noticed.
        EXPECT_EQ(typeid(cloned), typeid(p));
        EXPECT_EQ(clone->Name, p.Name);
        EXPECT_EQ(clone->ReadOnly, p.ReadOnly);
        EXPECT_EQ(clone->GetValueText(), k.Text);
        // With a shared record, an edit made in the clone would also change the original.
        EXPECT_NE(clone->Value.get(), p.Value.get());
    }
}

// Two ways in are compared: AcceptText for what the user types and SetFromText for stored texts.
// They differ for one number, which is refused when typed but read when stored.
TEST(Properties, IntegerEditsAndTheRefusedNumber) {
    TIntegerProperty p(QStringLiteral("Left"), 7);
    struct TCase {
        const char* Text;
        bool Accepted;
        int32_t Value; // after the attempt
    };
    // The cases run in order on one property, so after a refusal the expected value is the one
    // left by the last accepted case. Spaces around the number are allowed. 2147483648 is one more
    // than a 32-bit integer can hold, while -2147483648 just fits.
    const TCase cases[] = {
        {"12a", false, 7},
        {"-12993732", false, 7},
        {"0", true, 0},
        {"-5", true, -5},
        {" 33 ", true, 33},
        {"", false, 33},
        {"2147483648", false, 33},
        {"-2147483648", true, INT32_MIN},
        {"1.5", false, INT32_MIN},
        {"0x10", false, INT32_MIN},
    };
    for (const TCase& k : cases) {
        EXPECT_EQ(p.AcceptText(QString::fromLatin1(k.Text)), k.Accepted) << k.Text;
        EXPECT_EQ(p.Value->IntValue, k.Value) << k.Text;
    }
    // Reading a stored text takes any 32-bit integer, the refused number too; others leave it.
    EXPECT_TRUE(p.SetFromText(QStringLiteral("-12993732")));
    // The constant is the very number that AcceptText turned down above. The failed read after it
    // must leave this value in place.
    EXPECT_EQ(p.Value->IntValue, IntegerRefusedValue);
    EXPECT_FALSE(p.SetFromText(QStringLiteral("abc")));
    EXPECT_EQ(p.Value->IntValue, IntegerRefusedValue);
    EXPECT_STREQ(InvalidValueMessage, "Not a valid value");

    TColorProperty c(QStringLiteral("BrushColor"), 0);
    // 12632256 is 192 * 65536 + 192 * 256 + 192, that is 0xC0C0C0. Colours are read as plain
    // decimal numbers, so the hexadecimal form with a dollar sign fails and changes nothing.
    EXPECT_TRUE(c.SetFromText(QStringLiteral("12632256")));
    EXPECT_EQ(c.Value->IntValue, 0xC0C0C0);
    EXPECT_FALSE(c.SetFromText(QStringLiteral("$C0C0C0")));
    EXPECT_EQ(c.Value->IntValue, 0xC0C0C0);
}

TEST(Properties, ExtendedInTheUsersFormat) {
    {
        // The inner block limits the comma setting, so the old settings are back before the point
        // setting is saved and applied further down.
        TDecimalSeparator comma(QLatin1Char(','));
        TExtendedProperty p(QStringLiteral("Lenght"), 2.5L);
        EXPECT_EQ(p.GetValueText(), QStringLiteral("2,50"));
        EXPECT_TRUE(p.AcceptText(QStringLiteral("3,1")));
        EXPECT_DOUBLE_EQ(double(p.Value->ExtValue), 3.1);
        EXPECT_FALSE(p.AcceptText(QStringLiteral("3.1"))); // not this user's separator
        // Grouping is refused even with this user's own thousands separator, and the value stays
        // at 3.1.
        EXPECT_FALSE(p.AcceptText(QStringLiteral("1.000,5")));
        EXPECT_DOUBLE_EQ(double(p.Value->ExtValue), 3.1);
        EXPECT_TRUE(p.SetFromText(QStringLiteral("-0,125")));
        // The text has two decimals. 0.125 is exact in binary, so this is a true half, and it is
        // rounded away from zero to 0.13.
        EXPECT_EQ(p.GetValueText(), QStringLiteral("-0,13"));
    }
    TDecimalSeparator point(QLatin1Char('.'));
    TExtendedProperty p(QStringLiteral("Lenght"), 1234567.891L);
    // No thousands separators appear, although the settings define one. This matters because
    // AcceptText would refuse a grouped text.
    EXPECT_EQ(p.GetValueText(), QStringLiteral("1234567.89"));
    struct TCase {
        const char* Text;
        bool Accepted;
    };
    // Exponents and surrounding spaces are accepted. The words nan and inf are refused although
    // common number parsers know them, and so is 1e999, which is beyond the range of a double.
    for (const TCase& k :
         {TCase{"7.25", true}, TCase{"1e3", true}, TCase{"  -2 ", true}, TCase{"x", false}, TCase{"", false},
          TCase{"nan", false}, TCase{"inf", false}, TCase{"1,5", false}, TCase{"1e999", false}}) {
        const long double before = p.Value->ExtValue;
        EXPECT_EQ(p.AcceptText(QString::fromLatin1(k.Text)), k.Accepted) << k.Text;
        if (!k.Accepted) {
            EXPECT_EQ(p.Value->ExtValue, before) << k.Text;
        }
    }
    // The last accepted text was "  -2 "; the six refused ones after it left the value alone.
    EXPECT_DOUBLE_EQ(double(p.Value->ExtValue), -2);
}

// The limit is applied on each way in: the constructor, SetFromText, AcceptText and the choice of
// a list item. Text that is too long is shortened and accepted, not refused, so callers get true
// and must read the value back to see what was kept.
TEST(Properties, TextsAreCutTo255Characters) {
    const QString longText(300, QLatin1Char('x'));
    TStringProperty s(QStringLiteral("Name"), longText);
    EXPECT_EQ(s.Value->StrValue.size(), 255);
    s.SetFromText(QString(256, QLatin1Char('y')));
    EXPECT_EQ(s.Value->StrValue, QString(255, QLatin1Char('y')));
    EXPECT_TRUE(s.AcceptText(longText));
    EXPECT_EQ(s.Value->StrValue.size(), 255);
    TFileNameProperty f(QStringLiteral("File"), longText);
    EXPECT_EQ(f.GetValueText().size(), 255);
    TStringsProperty l(QStringLiteral("Font"), longText, {longText});
    EXPECT_EQ(l.GetValueText().size(), 255);
    // The cut applies to the chosen item as well: the list may hold 300 characters, but the stored
    // value gets 255.
    EXPECT_TRUE(l.AcceptIndex(0));
    EXPECT_EQ(l.Value->StrValue.size(), 255);
    // A read-only string accepts its unchanged text.
    TStringProperty r(QStringLiteral("Handle"), QStringLiteral("abc"), true);
    EXPECT_TRUE(r.AcceptText(r.GetValueText()));
    EXPECT_EQ(r.GetValueText(), QStringLiteral("abc"));
}

TEST(Properties, BooleanTextsAreExact) {
    TBoolProperty b(QStringLiteral("Locked"), false, true);
    struct TCase {
        const char* Text;
        bool Taken;
        uint8_t Value;
    };
    // The cases build on each other. "True" sets 1, the wrongly written "FALSE" leaves that 1,
    // "False" sets 0, and "1" is refused and leaves the 0.
    for (const TCase& k : {TCase{"true", false, 0}, TCase{"True", true, 1}, TCase{"FALSE", false, 1},
                           TCase{"False", true, 0}, TCase{"1", false, 0}}) {
        EXPECT_EQ(b.SetFromText(QString::fromLatin1(k.Text)), k.Taken) << k.Text;
        EXPECT_EQ(b.Value->ByteValue, k.Value) << k.Text;
    }
    // The editor's first item is "True"; a read-only boolean still takes a new choice.
    EXPECT_EQ(b.EditorIndex(), 1);
    EXPECT_TRUE(b.OpensEditor());
    EXPECT_TRUE(b.AcceptIndex(0));
    EXPECT_EQ(b.Value->ByteValue, 1);
    EXPECT_EQ(b.EditorIndex(), 0);
}

TEST(Properties, EnumerationsAndTheirChoices) {
    QStringList choices{QStringLiteral("Visible"), QStringLiteral("Flue"), QStringLiteral("UnVisible")};
    // The property is read-only, yet it opens its editor and takes a new choice, just as the
    // boolean does.
    TEnumProperty e(QStringLiteral("ViewState"), 0, choices, true);
    EXPECT_TRUE(e.OpensEditor());
    EXPECT_TRUE(e.AcceptIndex(2));
    EXPECT_EQ(e.GetValueText(), QStringLiteral("UnVisible"));
    // With three choices the valid positions are 0 to 2. One past either end is refused, and the
    // value stays at 2.
    EXPECT_FALSE(e.AcceptIndex(3));
    EXPECT_FALSE(e.AcceptIndex(-1));
    EXPECT_EQ(e.EditorIndex(), 2);
    // The text form reads back, and so does a decimal index; anything else leaves the value.
    EXPECT_TRUE(e.SetFromText(QStringLiteral("Flue")));
    EXPECT_EQ(e.Value->ByteValue, 1);
    EXPECT_TRUE(e.SetFromText(QStringLiteral("0")));
    EXPECT_EQ(e.Value->ByteValue, 0);
    // An index given as text is checked against the number of choices, and names must match in
    // case, so neither of these two changes the value.
    EXPECT_FALSE(e.SetFromText(QStringLiteral("7")));
    EXPECT_FALSE(e.SetFromText(QStringLiteral("flue")));
    EXPECT_EQ(e.Value->ByteValue, 0);

    // The property keeps its own copy of the choices, and so does a clone.
    const std::unique_ptr<TProperty> clone = e.Clone();
    choices[0] = QStringLiteral("Changed");
    e.Items[1] = QStringLiteral("Changed too");
    auto* copy = dynamic_cast<TEnumProperty*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Items,
              (QStringList{QStringLiteral("Visible"), QStringLiteral("Flue"), QStringLiteral("UnVisible")}));
    EXPECT_EQ(e.Items[0], QStringLiteral("Visible"));
}

TEST(Properties, StringListsSelectRegardlessOfCase) {
    TStringsProperty s(QStringLiteral("FontName"), QStringLiteral("dejavu sans"),
                       {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // The stored text "dejavu sans" finds the second choice although the capitals differ. Choosing
    // an item stores the item's own spelling.
    EXPECT_EQ(s.EditorIndex(), 1);
    EXPECT_TRUE(s.AcceptIndex(0));
    EXPECT_EQ(s.GetValueText(), QStringLiteral("Liberation Sans"));
    // Not among the choices: opens with nothing selected; accepting at once stores "".
    TStringsProperty other(QStringLiteral("FontName"), QStringLiteral("Courier"), {QStringLiteral("Arial")});
    EXPECT_EQ(other.EditorIndex(), -1);
    // Unlike an enumeration, a string list accepts position -1 and stores an empty text, so
    // confirming the editor without a selection loses "Courier".
    EXPECT_TRUE(other.AcceptIndex(other.EditorIndex()));
    EXPECT_EQ(other.GetValueText(), QString());
    // Text set directly need not be among the choices.
    EXPECT_TRUE(other.SetFromText(QStringLiteral("Anything")));
    EXPECT_EQ(other.GetValueText(), QStringLiteral("Anything"));
}

TEST(Properties, StyleNumbersWithinTheirRanges) {
    struct TCase {
        std::unique_ptr<TStyleProperty> Property;
        // The smallest and largest values the style accepts, both included.
        int Lowest, Highest;
    };
    TCase cases[] = {
        {std::make_unique<TLineStyleProperty>(QStringLiteral("PenStyle"), 0), 0, 5},
        {std::make_unique<TLineWidthProperty>(QStringLiteral("PenWidth"), 1), 1, 10},
        {std::make_unique<TBrushStyleProperty>(QStringLiteral("BrushStyle"), 0), 0, 7},
        {std::make_unique<TRowStyleProperty>(QStringLiteral("RowStyle"), 0), 0, 6},
    };
    for (TCase& k : cases) {
        TStyleProperty& p = *k.Property;
        const std::string name = p.Name.toStdString();
        EXPECT_TRUE(p.SetFromText(QString::number(k.Highest))) << name;
        EXPECT_EQ(p.Value->ByteValue, k.Highest) << name;
        EXPECT_FALSE(p.SetFromText(QString::number(k.Highest + 1))) << name;
        // One below the range is -1 for three of the kinds, but 0 for the pen width, whose values
        // start at 1.
        EXPECT_FALSE(p.SetFromText(QString::number(k.Lowest - 1))) << name;
        EXPECT_FALSE(p.SetFromText(QStringLiteral("two"))) << name;
        EXPECT_EQ(p.Value->ByteValue, k.Highest) << name;
        // The position counts from the lowest value: a pen width of 10 is item 9, while for the
        // other kinds position and value are equal.
        EXPECT_EQ(p.EditorIndex(), k.Highest - k.Lowest) << name;
        // Item i of the editor is value lowest + i.
        EXPECT_TRUE(p.AcceptIndex(0)) << name;
        EXPECT_EQ(p.Value->ByteValue, k.Lowest) << name;
        // The position just after the last item is refused: 10 for the pen width, which has items
        // 0 to 9.
        EXPECT_FALSE(p.AcceptIndex(k.Highest - k.Lowest + 1)) << name;
        EXPECT_EQ(p.Value->ByteValue, k.Lowest) << name;
    }
    // The pen width's fifth item is the width 5.
    TLineWidthProperty width(QStringLiteral("PenWidth"), 1);
    EXPECT_TRUE(width.AcceptIndex(4));
    EXPECT_EQ(width.Value->ByteValue, 5);
    EXPECT_EQ(width.GetValueText(), QStringLiteral("5"));
    // A read-only pen width opens no editor; other read-only style kinds do.
    EXPECT_FALSE(TLineWidthProperty(QStringLiteral("PenWidth"), 2, true).OpensEditor());
    EXPECT_TRUE(TLineWidthProperty(QStringLiteral("PenWidth"), 2, false).OpensEditor());
    EXPECT_TRUE(TLineStyleProperty(QStringLiteral("PenStyle"), 2, true).OpensEditor());
}

TEST(Properties, ObjectOwnsItsListAndReportsChanges) {
    // The address of a local integer serves as the owner; the object hands back the same pointer
    // it was given.
    int owner = 0;
    TMyObject object(QStringLiteral("Line3"), QStringLiteral("Line"), &owner);
    EXPECT_EQ(object.Owner, &owner);
    // AddProperty takes over ownership and returns the position of the new property, counted from
    // 0.
    EXPECT_EQ(object.AddProperty(
                  std::make_unique<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"))),
              0);
    EXPECT_EQ(object.AddProperty(std::make_unique<TColorProperty>(QStringLiteral("PenColor"), 0)), 1);
    EXPECT_EQ(object.Count(), 2);
    EXPECT_EQ(object.Property(1)->Name, QStringLiteral("PenColor"));
    // Positions outside the list give null instead of failing, on both sides of the range.
    EXPECT_EQ(object.Property(2), nullptr);
    EXPECT_EQ(object.Property(-1), nullptr);
    EXPECT_EQ(object.Find(QStringLiteral("pencolor")), nullptr); // names are case-sensitive
    // The pointer is borrowed. The property still belongs to the object, so it must not be deleted
    // or used after the object is gone.
    TProperty* color = object.Find(QStringLiteral("PenColor"));
    ASSERT_NE(color, nullptr);

    QString changedName;
    int32_t changedValue = 0;
    object.NotifyChange(*color); // no handler yet: nothing happens
    // The handler gets the property's name and a changeable reference to its value record. It
    // captures local variables by reference, so those must live as long as notifications can
    // arrive.
    object.OnChange = [&](const QString& name, TPropertyValue& value) {
        changedName = name;
        changedValue = value.IntValue;
    };
    color->SetFromText(QStringLiteral("255"));
    object.NotifyChange(*color);
    EXPECT_EQ(changedName, QStringLiteral("PenColor"));
    EXPECT_EQ(changedValue, 255);
}
