#pragma once
// The property model of the object inspector: each figure, layer and the drawing component
// describe their editable attributes as a list of typed properties. A property owns its value
// record; the owner writes current values straight into the records, and reads an accepted
// edit back through the change callback of its TMyObject. This is the model only: the
// inspector's editor controls use the loading and accepting rules given here.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The longest text a string value holds; longer texts are cut.
constexpr int MaxPropertyText = 255;
// What the integer editor's text converts to when it is not a number, and so a value the
// integer editor refuses.
constexpr int32_t IntegerRefusedValue = -12993732;
// The refusal the integer and extended editors show.
inline const char* const InvalidValueMessage = "Not a valid value";

// Kind numbers of the property classes (6, 7, 9 and 10 are not used).
enum TPropertyKind : uint8_t {
    pkInteger = 0, // integers and colours
    pkExtended = 1,
    pkString = 2,
    pkBoolean = 3,
    pkEnum = 4,
    pkStrings = 5,
    pkFileName = 8,
    pkLineStyle = 11,
    pkLineWidth = 12,
    pkBrushStyle = 13,
    pkRowStyle = 14,
};

// The value of one property. Only the member of the property's kind is meaningful.
struct TPropertyValue {
    uint8_t Kind = 0;
    int32_t IntValue = 0;     // integer, colour ($00BBGGRR)
    long double ExtValue = 0; // extended
    QString StrValue;         // string, string list, file name (at most MaxPropertyText)
    uint8_t ByteValue = 0;    // boolean (1/0), enumeration index, style or width number
};

class TProperty {
public:
    virtual ~TProperty() = default;
    TProperty(const TProperty&) = delete;
    TProperty& operator=(const TProperty&) = delete;

    // The value's text form.
    virtual QString ValueToText() const = 0;
    // A new property of the same class with the same name, value, choices and read-only flag.
    virtual std::unique_ptr<TProperty> Clone() const = 0;
    // Sets the value from a text form; a text that does not convert leaves the value as it is.
    // Returns whether the value was taken.
    virtual bool SetFromText(const QString& text) = 0;
    // Whether the inspector opens an editor for the property.
    virtual bool OpensEditor() const { return true; }

    QString GetValueText() const { return ValueToText(); }

    uint8_t Kind = 0;
    QString Name;
    std::unique_ptr<TPropertyValue> Value;
    bool ReadOnly = false;
    bool CustomDraw = false;

protected:
    TProperty(uint8_t kind, QString name, bool readOnly, bool customDraw);
};

// An integer; the editor refuses texts that are not 32-bit integers and the number
// IntegerRefusedValue.
class TIntegerProperty : public TProperty {
public:
    TIntegerProperty(QString name, int32_t value, bool readOnly = false);
    QString ValueToText() const override;
    std::unique_ptr<TProperty> Clone() const override;
    bool SetFromText(const QString& text) override;
    // Accepting the editor's text: false (value kept) when refused.
    bool AcceptText(const QString& text);
};

// A colour as $00BBGGRR, shown as its decimal number and a swatch.
class TColorProperty : public TProperty {
public:
    TColorProperty(QString name, int32_t color, bool readOnly = false);
    QString ValueToText() const override;
    std::unique_ptr<TProperty> Clone() const override;
    bool SetFromText(const QString& text) override;
};

// A real, shown in fixed notation with 2 decimals and the user's decimal separator.
class TExtendedProperty : public TProperty {
public:
    TExtendedProperty(QString name, long double value, bool readOnly = false);
    QString ValueToText() const override;
    std::unique_ptr<TProperty> Clone() const override;
    bool SetFromText(const QString& text) override;
    // Accepting the editor's text (the user's number format): false (value kept) when refused.
    bool AcceptText(const QString& text);
};

class TStringProperty : public TProperty {
public:
    TStringProperty(QString name, const QString& value, bool readOnly = false);
    QString ValueToText() const override;
    std::unique_ptr<TProperty> Clone() const override;
    bool SetFromText(const QString& text) override;
    // Accepting the editor's text (cut to MaxPropertyText); always taken.
    bool AcceptText(const QString& text);
};

// "True" or "False"; the editor's items are "True" (0) and "False" (1).
class TBoolProperty : public TProperty {
public:
    TBoolProperty(QString name, bool value, bool readOnly = false);
    QString ValueToText() const override;
    std::unique_ptr<TProperty> Clone() const override;
    bool SetFromText(const QString& text) override;
    int EditorIndex() const;
    bool AcceptIndex(int index);
};

// An index into a list of choices (its own copy).
class TEnumProperty : public TProperty {
public:
    TEnumProperty(QString name, int index, const QStringList& choices = {}, bool readOnly = false);
    // The text of the chosen item; empty when the index is outside the choices.
    QString ValueToText() const override;
    std::unique_ptr<TProperty> Clone() const override;
    // A decimal index within the choices, or the exact text of a choice (so that the text
    // form reads back).
    bool SetFromText(const QString& text) override;
    int EditorIndex() const { return Value->ByteValue; }
    // Takes a selected item; false for an index outside the choices.
    bool AcceptIndex(int index);

    QStringList Items;
};

// A text with a list of suggested choices (its own copy).
class TStringsProperty : public TProperty {
public:
    TStringsProperty(QString name, const QString& text, const QStringList& choices = {},
                     bool readOnly = false);
    QString ValueToText() const override;
    std::unique_ptr<TProperty> Clone() const override;
    bool SetFromText(const QString& text) override;
    // The item equal to the text regardless of case; -1 when none is.
    int EditorIndex() const;
    // Takes the selected item's text; no selection (-1 or outside) stores the empty text.
    bool AcceptIndex(int index);

    QStringList Items;
};

class TFileNameProperty : public TProperty {
public:
    TFileNameProperty(QString name, const QString& fileName, bool readOnly = false);
    QString ValueToText() const override;
    std::unique_ptr<TProperty> Clone() const override;
    bool SetFromText(const QString& text) override;
    bool AcceptText(const QString& text);
};

// The style kinds: a number within the kind's range, shown as a painted symbol.
class TStyleProperty : public TProperty {
public:
    QString ValueToText() const override;
    bool SetFromText(const QString& text) override;
    // The item the editor shows: the value minus the first value.
    int EditorIndex() const { return int(Value->ByteValue) - Lowest; }
    // Takes a selected item (value := first value + index); false outside the range.
    bool AcceptIndex(int index);

    const int Lowest;
    const int Highest;

protected:
    TStyleProperty(uint8_t kind, QString name, int value, int lowest, int highest, bool readOnly);
};

// Pen style 0 solid .. 5 clear.
class TLineStyleProperty : public TStyleProperty {
public:
    TLineStyleProperty(QString name, int penStyle, bool readOnly = false);
    std::unique_ptr<TProperty> Clone() const override;
};

// Pen width 1 .. 10 pixels; read-only opens no editor.
class TLineWidthProperty : public TStyleProperty {
public:
    TLineWidthProperty(QString name, int width, bool readOnly = false);
    std::unique_ptr<TProperty> Clone() const override;
    bool OpensEditor() const override { return !ReadOnly; }
};

// Brush style 0 solid .. 7 diagonal cross.
class TBrushStyleProperty : public TStyleProperty {
public:
    TBrushStyleProperty(QString name, int brushStyle, bool readOnly = false);
    std::unique_ptr<TProperty> Clone() const override;
};

// Line ends 0 rsNone .. 6 rsBothLight.
class TRowStyleProperty : public TStyleProperty {
public:
    TRowStyleProperty(QString name, int rowStyle, bool readOnly = false);
    std::unique_ptr<TProperty> Clone() const override;
};

// The property list of one inspected object.
class TMyObject {
public:
    using TChangeEvent = std::function<void(const QString& name, TPropertyValue& value)>;

    TMyObject(QString name, QString typeName, void* owner);
    TMyObject(const TMyObject&) = delete;
    TMyObject& operator=(const TMyObject&) = delete;

    // Appends a property (owned from now on); returns its index.
    int AddProperty(std::unique_ptr<TProperty> property);
    int Count() const { return int(Properties.size()); }
    TProperty* Property(int index) const;
    // The first property of that name (case-sensitive), or nullptr.
    TProperty* Find(const QString& name) const;
    // Tells the owner that an edit of the property was accepted.
    void NotifyChange(TProperty& property);

    QString Name;
    QString TypeName;
    std::vector<std::unique_ptr<TProperty>> Properties;
    TChangeEvent OnChange;
    // The inspected object (a figure, a layer or the drawing component); not owned.
    void* Owner = nullptr;
};
