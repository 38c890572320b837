#pragma once
// Texts of values that come from no data field: the system variable (today's date, the time,
// the print date, the document name, page numbers and page counts, read from the engine each
// time its text is wanted) and the older calculated value, which knows the same kinds and one
// more, a custom value that the report's code sets.
//
// Page numbers and counts are those of the report's engine (they count within the control
// group that restarts them); outside a run they are 1. Their draw commands are completed when
// the page is final, so a page count prints the final count even in a one-pass report.

#include "ReportUtils.h"
#include "TextComponents.h"

// A text whose value has a data type of its own; its draw command carries that type.
class TrpCustomVariable : public TrpCustomText {
public:
    using TrpCustomText::TrpCustomText;
    QString ClassName() const override { return QStringLiteral("TrpCustomVariable"); }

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

// The older form of the system variable; ctCustom shows a value set from code in OnCalc.
class TrpCalc : public TrpCustomText {
public:
    explicit TrpCalc(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpCalc"); }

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
