/*
 * Holds typed values that can be shown as text, changed from text or a list index, and copied.
 * Each property object owns one value record, and its kind decides which field of that record is
 * used: integer, real, byte or string. Setters check their input and return false on refusal,
 * leaving the old value in place. They tell nobody about a change, so whoever sets a value must
 * call NotifyChange on the owning object afterwards. That object keeps its properties in the order
 * they were added and finds them by index or name.
 */
#include "Properties.h"

#include "Formatting.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Every string stored in a property goes through this limit, whether it comes from a constructor,
// from text or from a choice list. Longer text is shortened silently rather than refused, and
// shorter text comes back whole.
QString Cut(const QString& text) {
    return text.left(MaxPropertyText);
}

// Clamping comes before the narrowing cast because a plain cast would wrap: 300 becomes 255 here
// instead of 44, and -1 becomes 0 instead of 255.
uint8_t ToByte(int value) {
    return uint8_t(std::clamp(value, 0, 255));
}

// A real in the user's format: the current decimal separator only (no grouping), optional
// sign and exponent; false for anything else and for NaN and the infinities.
bool ParseUserReal(const QString& text, long double& value) {
    const QChar separator = CurrentFormatSettings().DecimalSeparator;
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    if (separator != QLatin1Char('.')) {
        // With a comma as separator, a point must be refused before the replacement below, or
        // "1.5" would pass as well as "1,5". A repeated separator needs no check here: "1,2,3"
        // turns into "1.2.3", which the conversion rejects.
        if (t.contains(QLatin1Char('.'))) return false;
        t.replace(separator, QLatin1Char('.'));
    }
    QLocale c = QLocale::c();
    // The C locale groups digits with commas, so without this option "1,234" would be read as 1234
    // when the user's separator is a point.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(t, &ok);
    // The conversion reports success for words such as "inf" and "nan", so the ok flag alone is
    // not enough.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Parses into a local first, so the target is written only on success. Callers rely on this when
// they pass the stored value itself as the target.
bool ParseDecimal(const QString& text, int32_t& value) {
    int v = 0;
    if (!TryParseInt(text, v)) return false;
    value = v;
    return true;
}

} // namespace

TProperty::TProperty(uint8_t kind, QString name, bool readOnly, bool customDraw)
    : Kind(kind), Name(std::move(name)), Value(std::make_unique<TPropertyValue>()), ReadOnly(readOnly),
      CustomDraw(customDraw) {
    // The kind is repeated inside the record because NotifyChange hands out only the name and the
    // record, and the receiver needs it to pick the right field.
    Value->Kind = kind;
}

// ---- Integer -------------------------------------------------------------------------------

TIntegerProperty::TIntegerProperty(QString name, int32_t value, bool readOnly)
    : TProperty(pkInteger, std::move(name), readOnly, false) {
    Value->IntValue = value;
}

QString TIntegerProperty::ValueToText() const {
    return QString::number(Value->IntValue);
}

std::unique_ptr<TProperty> TIntegerProperty::Clone() const {
    return std::make_unique<TIntegerProperty>(Name, Value->IntValue, ReadOnly);
}

bool TIntegerProperty::SetFromText(const QString& text) {
    return ParseDecimal(text, Value->IntValue);
}

// Stricter than SetFromText: it parses into a local so that the reserved number
// IntegerRefusedValue can be turned down before the stored value is touched.
bool TIntegerProperty::AcceptText(const QString& text) {
    int32_t v = 0;
    if (!ParseDecimal(text, v) || v == IntegerRefusedValue) return false;
    Value->IntValue = v;
    return true;
}

// ---- Colour --------------------------------------------------------------------------------

TColorProperty::TColorProperty(QString name, int32_t color, bool readOnly)
    : TProperty(pkInteger, std::move(name), readOnly, true) {
    Value->IntValue = color;
}

// The colour's text form is its plain number, which SetFromText reads back. The kind is the
// integer one too, so only the custom drawing flag sets it apart from an ordinary integer.
QString TColorProperty::ValueToText() const {
    return QString::number(Value->IntValue);
}

std::unique_ptr<TProperty> TColorProperty::Clone() const {
    return std::make_unique<TColorProperty>(Name, Value->IntValue, ReadOnly);
}

bool TColorProperty::SetFromText(const QString& text) {
    return ParseDecimal(text, Value->IntValue);
}

// ---- Extended ------------------------------------------------------------------------------

TExtendedProperty::TExtendedProperty(QString name, long double value, bool readOnly)
    : TProperty(pkExtended, std::move(name), readOnly, false) {
    Value->ExtValue = value;
}

QString TExtendedProperty::ValueToText() const {
    return FormatFloat(QStringLiteral("0.00"), double(Value->ExtValue));
}

std::unique_ptr<TProperty> TExtendedProperty::Clone() const {
    return std::make_unique<TExtendedProperty>(Name, Value->ExtValue, ReadOnly);
}

bool TExtendedProperty::SetFromText(const QString& text) {
    return ParseUserReal(text, Value->ExtValue);
}

bool TExtendedProperty::AcceptText(const QString& text) {
    return ParseUserReal(text, Value->ExtValue);
}

// ---- String and file name ------------------------------------------------------------------

TStringProperty::TStringProperty(QString name, const QString& value, bool readOnly)
    : TProperty(pkString, std::move(name), readOnly, false) {
    Value->StrValue = Cut(value);
}

QString TStringProperty::ValueToText() const {
    return Value->StrValue;
}

std::unique_ptr<TProperty> TStringProperty::Clone() const {
    return std::make_unique<TStringProperty>(Name, Value->StrValue, ReadOnly);
}

bool TStringProperty::SetFromText(const QString& text) {
    Value->StrValue = Cut(text);
    return true;
}

bool TStringProperty::AcceptText(const QString& text) {
    return SetFromText(text);
}

TFileNameProperty::TFileNameProperty(QString name, const QString& fileName, bool readOnly)
    : TProperty(pkFileName, std::move(name), readOnly, false) {
    Value->StrValue = Cut(fileName);
}

QString TFileNameProperty::ValueToText() const {
    return Value->StrValue;
}

std::unique_ptr<TProperty> TFileNameProperty::Clone() const {
    return std::make_unique<TFileNameProperty>(Name, Value->StrValue, ReadOnly);
}

bool TFileNameProperty::SetFromText(const QString& text) {
    Value->StrValue = Cut(text);
    return true;
}

bool TFileNameProperty::AcceptText(const QString& text) {
    return SetFromText(text);
}

// ---- Boolean -------------------------------------------------------------------------------

TBoolProperty::TBoolProperty(QString name, bool value, bool readOnly)
    : TProperty(pkBoolean, std::move(name), readOnly, false) {
    Value->ByteValue = value ? 1 : 0;
}

QString TBoolProperty::ValueToText() const {
    return Value->ByteValue ? QStringLiteral("True") : QStringLiteral("False");
}

std::unique_ptr<TProperty> TBoolProperty::Clone() const {
    return std::make_unique<TBoolProperty>(Name, Value->ByteValue != 0, ReadOnly);
}

// Only the exact spellings that ValueToText produces are taken; "true" or "1" is refused and the
// value stays.
bool TBoolProperty::SetFromText(const QString& text) {
    if (text == QLatin1String("True"))
        Value->ByteValue = 1;
    else if (text == QLatin1String("False"))
        Value->ByteValue = 0;
    else
        return false;
    return true;
}

// The editor's list runs True, then False, so the index is the reverse of the stored byte: 1 gives
// index 0. AcceptIndex undoes this and reads every index other than 0, including -1, as False.
int TBoolProperty::EditorIndex() const {
    return Value->ByteValue ? 0 : 1;
}

bool TBoolProperty::AcceptIndex(int index) {
    Value->ByteValue = index == 0 ? 1 : 0;
    return true;
}

// ---- Enumeration ---------------------------------------------------------------------------

TEnumProperty::TEnumProperty(QString name, int index, const QStringList& choices, bool readOnly)
    : TProperty(pkEnum, std::move(name), readOnly, false), Items(choices) {
    Value->ByteValue = ToByte(index);
}

QString TEnumProperty::ValueToText() const {
    const int index = Value->ByteValue;
    // The constructor limits the index only to a byte, not to the number of choices, so an index
    // past the list can be stored and shows as empty text.
    return index < Items.size() ? Items.at(index) : QString();
}

std::unique_ptr<TProperty> TEnumProperty::Clone() const {
    return std::make_unique<TEnumProperty>(Name, Value->ByteValue, Items, ReadOnly);
}

bool TEnumProperty::SetFromText(const QString& text) {
    int32_t index = 0;
    // A number is tried first and taken as a zero-based index; only other text is looked up among
    // the choices, with exact case. With three choices, "2" selects the third and "3" is refused.
    if (ParseDecimal(text, index)) return AcceptIndex(index);
    const qsizetype found = Items.indexOf(text);
    if (found < 0) return false;
    return AcceptIndex(int(found));
}

bool TEnumProperty::AcceptIndex(int index) {
    // The limit of 255 is separate from the list length because the index is kept in one byte, and
    // a longer list would otherwise wrap.
    if (index < 0 || index >= Items.size() || index > 255) return false;
    Value->ByteValue = uint8_t(index);
    return true;
}

// ---- String list ---------------------------------------------------------------------------

TStringsProperty::TStringsProperty(QString name, const QString& text, const QStringList& choices,
                                   bool readOnly)
    : TProperty(pkStrings, std::move(name), readOnly, false), Items(choices) {
    Value->StrValue = Cut(text);
}

QString TStringsProperty::ValueToText() const {
    return Value->StrValue;
}

std::unique_ptr<TProperty> TStringsProperty::Clone() const {
    return std::make_unique<TStringsProperty>(Name, Value->StrValue, Items, ReadOnly);
}

bool TStringsProperty::SetFromText(const QString& text) {
    Value->StrValue = Cut(text);
    return true;
}

// The value is free text and need not be among the choices, so -1 means that no entry matches.
// Case is ignored, and the first match wins.
int TStringsProperty::EditorIndex() const {
    for (qsizetype i = 0; i < Items.size(); ++i)
        if (Items.at(i).compare(Value->StrValue, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool TStringsProperty::AcceptIndex(int index) {
    // An index outside the list, such as -1 for no selection, clears the text and still counts as
    // accepted.
    Value->StrValue = (index >= 0 && index < Items.size()) ? Cut(Items.at(index)) : QString();
    return true;
}

// ---- Style kinds ---------------------------------------------------------------------------

TStyleProperty::TStyleProperty(uint8_t kind, QString name, int value, int lowest, int highest, bool readOnly)
    : TProperty(kind, std::move(name), readOnly, true), Lowest(lowest), Highest(highest) {
    // Only the byte range is enforced here; Lowest and Highest are checked when the value is later
    // set from text or by index.
    Value->ByteValue = ToByte(value);
}

QString TStyleProperty::ValueToText() const {
    return QString::number(Value->ByteValue);
}

bool TStyleProperty::SetFromText(const QString& text) {
    int32_t v = 0;
    if (!ParseDecimal(text, v) || v < Lowest || v > Highest) return false;
    Value->ByteValue = uint8_t(v);
    return true;
}

// List positions start at 0 while values start at Lowest. For line widths 1 to 10, index 0 stores
// 1, index 9 stores 10 and index 10 is refused.
bool TStyleProperty::AcceptIndex(int index) {
    if (index < 0 || index > Highest - Lowest) return false;
    Value->ByteValue = uint8_t(Lowest + index);
    return true;
}

TLineStyleProperty::TLineStyleProperty(QString name, int penStyle, bool readOnly)
    : TStyleProperty(pkLineStyle, std::move(name), penStyle, 0, 5, readOnly) {}

std::unique_ptr<TProperty> TLineStyleProperty::Clone() const {
    return std::make_unique<TLineStyleProperty>(Name, Value->ByteValue, ReadOnly);
}

TLineWidthProperty::TLineWidthProperty(QString name, int width, bool readOnly)
    : TStyleProperty(pkLineWidth, std::move(name), width, 1, 10, readOnly) {}

std::unique_ptr<TProperty> TLineWidthProperty::Clone() const {
    return std::make_unique<TLineWidthProperty>(Name, Value->ByteValue, ReadOnly);
}

TBrushStyleProperty::TBrushStyleProperty(QString name, int brushStyle, bool readOnly)
    : TStyleProperty(pkBrushStyle, std::move(name), brushStyle, 0, 7, readOnly) {}

std::unique_ptr<TProperty> TBrushStyleProperty::Clone() const {
    return std::make_unique<TBrushStyleProperty>(Name, Value->ByteValue, ReadOnly);
}

TRowStyleProperty::TRowStyleProperty(QString name, int rowStyle, bool readOnly)
    : TStyleProperty(pkRowStyle, std::move(name), rowStyle, 0, 6, readOnly) {}

std::unique_ptr<TProperty> TRowStyleProperty::Clone() const {
    return std::make_unique<TRowStyleProperty>(Name, Value->ByteValue, ReadOnly);
}

// ---- TMyObject -----------------------------------------------------------------------------

TMyObject::TMyObject(QString name, QString typeName, void* owner)
    : Name(std::move(name)), TypeName(std::move(typeName)), Owner(owner) {}

// Takes ownership and returns the zero-based index that Property expects. Properties live on the
// heap, so pointers from Property or Find stay valid when the list grows.
int TMyObject::AddProperty(std::unique_ptr<TProperty> property) {
    Properties.push_back(std::move(property));
    return int(Properties.size()) - 1;
}

TProperty* TMyObject::Property(int index) const {
    return index >= 0 && index < int(Properties.size()) ? Properties[size_t(index)].get() : nullptr;
}

// The match is case-sensitive, and names are not checked for duplicates when added, so the
// earliest of two equal names is returned.
TProperty* TMyObject::Find(const QString& name) const {
    for (const auto& p : Properties)
        if (p->Name == name) return p.get();
    return nullptr;
}

// Passes on the value as it stands, so the new value must be stored before this call. Without a
// handler it does nothing.
void TMyObject::NotifyChange(TProperty& property) {
    if (OnChange) OnChange(property.Name, *property.Value);
}
