#pragma once
// The limits form: the three sets of limits (the two presets shown read-only, the custom set
// edited in a working copy), the values at outlets only and the colouring of the nodes.
//
// The 42 edits Edit1..Edit42 hold the values row by row (minimum level, maximum level, level
// difference, C/N, CSO, CTB), the columns PAL .. QPSK. The CSO and CTB cells of COFDM, QAM and
// QPSK stay empty for a value of -1 or less: a limit that does not apply; an empty one of these
// six reads back as "not applicable". Leaving the custom set or confirming it checks every
// other cell for a number not below 0 (message 264) and each column's minimum level against
// its maximum (message 265).

#include "DialoghiImpostazioni.h"
#include "FormModel.h"

#include <array>

class TRangeCalcoloModel : public TFormModel {
public:
    explicit TRangeCalcoloModel(const TCalculationRangeForm& form);
    QString FormClass() const override { return FormNames::RangeCalcolo; }

    enum TSet { rsStandard = 0, rsMaker = 1, rsCustom = 2 };
    // The edit of a value (0-41): "Edit1" .. "Edit42".
    static QString EditName(int index);
    // Whether the value's cell is one of the six CSO/CTB cells that may not apply.
    static bool MayNotApply(int index);

    TSet Shown() const { return FShown; }
    // Shows a set; leaving the custom set first checks and keeps its edits, and a refusal keeps
    // the custom set shown with its last accepted values.
    TCheck Choose(TSet set);
    // The edits are read-only (and disabled) while a preset is shown.
    bool ValuesReadOnly() const { return FShown != rsCustom; }
    const QString& Text(int index) const { return FTexts[size_t(index)]; }
    void Edited(int index, const QString& text);

    bool ValuesAtOutletsOnly() const { return FOnlyOutlet; }
    void SetValuesAtOutletsOnly(bool only) { FOnlyOutlet = only; }
    bool ColourByQuality() const { return FQuality; }
    void SetColourByQuality(bool quality) { FQuality = quality; }

    // While the custom set is shown each edit refuses a text that is no number or below 0 (the
    // six cells that may not apply also accept an empty text).
    bool OKRunsExitChecks() const override { return false; }
    QStringList ExitChecked() const override;
    TCheck ExitCheck(const QString& control) override;

    void Answer(TCalculationRangeForm& form) const;

protected:
    TCheck CheckOK() override;

private:
    void ShowValues();
    TCheck ValidateValues() const;
    void ReadValues();
    const TNormativa& ShownSet() const;
    std::optional<double> ValueOf(int index) const;

    TNormativa FStandard;
    TNormativa FMaker;
    TNormativa FWorking;
    TSet FShown = rsMaker;
    std::array<QString, TNormativa::ValueCount> FTexts;
    bool FOnlyOutlet = false;
    bool FQuality = false;
};
