#pragma once
// Texts of values that come from no data field: the system variable (today's date, the time,
// the print date, the document name, page numbers and page counts, read from the engine each
// time its text is wanted) and the older calculated value, which knows the same kinds and one
// more, a custom value that the report's code sets.
//
// Page numbers and counts are those of the report's engine (they count within the control
// group that restarts them); outside a run they are 1. Their draw commands are completed when
// the page is final, so a page count prints the final count even in a one-pass report.

#include "LookAhead.h"
#include "ReportUtils.h"
#include "TextComponents.h"

#include <cfloat>

// A text whose value has a data type of its own; its draw command carries that type.
class TrpCustomVariable : public TrpCustomText {
public:
    using TrpCustomText::TrpCustomText;
    QString ClassName() const override { return QStringLiteral("TrpCustomVariable"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;

    virtual TrpDataType GetDataType() const = 0;
    virtual void ToggleLookAhead() {}
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
};

class TrpSystemVariable : public TrpCustomVariable {
public:
    explicit TrpSystemVariable(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpSystemVariable"); }

    TrpVarType VarType() const { return FVarType; }
    // The page-set kinds switch the main report to two passes (unless reading); the page count
    // does not, its command is completed on the final page.
    void SetVarType(TrpVarType value);
    void SetDisplayFormat(const QString& format) override;

    // The kind's value now: dates and times as dates, page numbers and counts as integers, the
    // page texts and the document name as strings.
    TrpVariant Value() const;
    TrpDataType GetDataType() const override;
    void GetValueText(QString& text) const override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;

    static constexpr int CacheSize = 1;

private:
    TrpVarType FVarType = vtDate;
};

// The engine event a variable computes or resets on; each names its sender (the report's
// engine, a pipeline, the report or a group).
enum TrpVarEventType : uint8_t {
    veTraversal,
    veDataPipelineTraversal,
    vePageStart,
    vePageEnd,
    veColumnStart,
    veColumnEnd,
    veReportStart,
    veReportEnd,
    veGroupStart,
    veGroupEnd,
    veGroupBeforeHeader,
    veGroupBeforeFooter
};

// The engine event number of a kind (records traversed for an unknown one).
int VarEventNumber(TrpVarEventType type);

// Extended values are 80-bit where the platform has them, doubles elsewhere; the cache record
// keeps 10 bytes for them either way.
using TrpExtended = std::conditional_t<LDBL_MANT_DIG == 64, long double, double>;

// Engine events a variable sends around its handlers ("Value" by reference).
constexpr int evVariableCalc = evTextComputed;
constexpr int evVariableReset = 34;

// A typed value that the report's code computes in OnCalc whenever the calc event arrives and
// resets in OnReset on the reset event. Within a band the variables compute in CalcOrder.
class TrpVariable : public TrpCustomVariable {
public:
    explicit TrpVariable(TrpOwner* owner = nullptr);
    ~TrpVariable() override;
    QString ClassName() const override { return QStringLiteral("TrpVariable"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;

    // ---- The value ----
    TrpDataType DataType() const { return FDataType; }
    // Types beyond dtString are ignored.
    void SetDataType(TrpDataType value);
    TrpDataType GetDataType() const override { return FDataType; }
    // Each setter stores the value and makes DataType its type (the date and time setters
    // dtDateTime).
    bool AsBoolean() const { return FAsBoolean; }
    void SetAsBoolean(bool value);
    char AsChar() const { return FAsChar; }
    void SetAsChar(char value);
    // Scaled by 10000.
    int64_t AsCurrency() const { return FAsCurrency; }
    void SetAsCurrency(int64_t value);
    double AsDateTime() const { return FAsDateTime; }
    void SetAsDateTime(double value);
    void SetAsDate(double value) { SetAsDateTime(value); }
    void SetAsTime(double value) { SetAsDateTime(value); }
    double AsDouble() const { return FAsDouble; }
    void SetAsDouble(double value);
    TrpExtended AsExtended() const { return FAsExtended; }
    void SetAsExtended(TrpExtended value);
    int AsInteger() const { return FAsInteger; }
    void SetAsInteger(int value);
    float AsSingle() const { return FAsSingle; }
    void SetAsSingle(float value);
    const QString& AsString() const { return FAsString; }
    void SetAsString(const QString& value);
    // The typed value as a variant; storing converts to DataType (an empty variant changes
    // nothing; a value that does not convert raises EConvertError).
    TrpVariant Value() const;
    void SetValue(const TrpVariant& value);
    void SetText(const QString& text) override;

    // ---- Timing ----
    TrpVarEventType CalcType() const { return FCalcType; }
    void SetCalcType(TrpVarEventType value);
    TrpVarEventType ResetType() const { return FResetType; }
    void SetResetType(TrpVarEventType value);
    int CalcEventNumber() const { return FCalcEvent; }
    // The objects whose events calculate and reset (not owned): the variable subscribes to them.
    TrpCommunicator* CalcComponent() const { return FCalcComponent; }
    void SetCalcComponent(TrpCommunicator* component);
    TrpCommunicator* ResetComponent() const { return FResetComponent; }
    void SetResetComponent(TrpCommunicator* component);
    // The index in the band's variables; -1 without a band.
    int CalcOrder() const;
    void SetCalcOrder(int value);
    // The band's sort key and CalcOrder ("%8d"): variables compute band by band in CalcOrder.
    QString GetEventOrderKey() const override;
    bool LookAhead() const { return FLookAhead.Wanted; }
    // Ignored while printing; on switches the main report to two passes.
    void SetLookAhead(bool value);
    void ToggleLookAhead() override { SetLookAhead(!FLookAhead.Wanted); }
    // The values of this run recorded for look-ahead; null when it is off.
    TrpLookAheadList* LookAheadList() const { return FLookAhead.List(); }
    // The reset break the current value belongs to (and the column for the column kinds).
    QString GetLookAheadKey() const;
    // The traversal count of the calc pipeline, else of the band's.
    int GetTraversalCount() const;

    // After loading: the pipelines named for the calc and reset sides become their components
    // where none is set.
    void ResolveDataPipelineName(const std::vector<TrpDataPipeline*>& pipelines) override;

    // ---- Run ----
    bool IsVariable() const override { return true; }
    int StoredCalcOrder() const override { return FStoredCalcOrder; }
    QString GetDescription() const override { return UserName(); }
    void SetUserName(const QString& name) override;
    void SetDisplayFormat(const QString& format) override;
    void GetValueText(QString& text) const override;
    void Notify(TrpCommunicator* sender, int operation) override;
    void EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) override;
    void Reset() override;
    void ResetValue() override;
    void ResetLookAhead() override { FLookAhead.Drop(); }
    void Compute() override;
    void ReportStarting() override;
    void BandNotify() override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

    // The record was written since the last page-end or column-end computation.
    bool JustSaved = false;
    QString CalcDataPipelineName, ResetDataPipelineName;

    std::function<void(TrpVariable*, TrpVariant& value)> OnCalc, OnReset;
    std::function<void(TrpVariable*)> OldOnCalc;

    static constexpr int CacheSize = 56;

private:
    void UpdateEvents();
    void ClearValues();
    void ValueChanged();
    // Stores a typed value and makes its type the variable's.
    template <class T>
    void Store(T& field, const T& value, TrpDataType type, bool notify = true);
    // Calls the handler and sends the event with the typed value; a changed value is stored.
    void RunHandler(const std::function<void(TrpVariable*, TrpVariant&)>& handler, int eventId,
                    const QString& name);
    void SaveAfterPageEnd(TrpVarEventType type);
    void Retarget(TrpVarEventType type, bool calc);

    // Raw stored order from a stream, applied after loading.
    int FStoredCalcOrder = -1;
    bool FAsBoolean = false;
    char FAsChar = 0;
    int64_t FAsCurrency = 0;
    double FAsDateTime = 0;
    double FAsDouble = 0;
    TrpExtended FAsExtended = 0;
    int FAsInteger = 0;
    float FAsSingle = 0;
    QString FAsString;
    TrpDataType FDataType = dtString;
    TrpVarEventType FCalcType = veTraversal;
    TrpVarEventType FResetType = veReportEnd;
    int FCalcEvent = evRecordsTraversed;
    int FResetEvent = 14;
    TrpCommunicator* FCalcComponent = nullptr;
    TrpCommunicator* FResetComponent = nullptr;
    TrpLookAhead FLookAhead{*this};
};

// The older form of the system variable; ctCustom shows a value set from code in OnCalc.
class TrpCalc : public TrpCustomText {
public:
    explicit TrpCalc(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpCalc"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;

    TrpCalcType CalcType() const { return FCalcType; }
    // Unless reading, the custom type follows the kind (ctCustom: a string).
    virtual void SetCalcType(TrpCalcType value);
    TrpDataType CustomType() const { return FCustomType; }
    // Taken only while reading or for ctCustom.
    void SetCustomType(TrpDataType value);
    void SetDisplayFormat(const QString& format) override;
    // Only ctCustom takes a text (as its string value).
    void SetText(const QString& text) override;
    bool TracksPriorValue() const override { return true; }
    // Below 3000 the data type follows the calculation's type, as its setter makes it.
    void ConvertLegacyValues(int version) override;
    // A calculated text stands for a variable now: ctCustom a variable of its custom type, any
    // other kind a system variable of the matching variable type, with its alignment, auto
    // size, colour, display format, font, transparency and word wrap.
    std::unique_ptr<TrpComponent> CreateReplacement(TrpOwner* owner) const override;

    // The value of the kind (ctCustom: the stored value by CustomType).
    TrpVariant Value() const;
    void GetValueText(QString& text) const override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    void Compute() override;
    void ResetValue() override;
    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

    // The custom value (ctCustom).
    bool AsBoolean = false;
    double AsDateTime = 0;
    int AsInteger = 0;
    double AsDouble = 0;
    QString AsString;

    std::function<void(TrpCalc*)> OnCalc;

    static constexpr int CacheSize = 32;

private:
    TrpCalcType FCalcType = ctDate;
    TrpDataType FCustomType = dtDateTime;
};

// Registers the reflection of the variables and the calculated text of older definitions: called once, in the
// order of the report model's start-up (RegisterReportModelReflection).
void RegisterVariableReflection();
