/*
 * Shows one of three sets of limits as an array of texts, and turns the texts back into numbers
 * for the custom set alone. ShowValues fills FTexts from the shown set; ValidateValues checks the
 * texts and ReadValues then stores them in FWorking. Choose and CheckOK must keep that order,
 * because ReadValues dereferences each ValueOf result without testing it.
 */
#include "RangeCalcoloModel.h"

namespace {

constexpr int MessageNotNumbers = 264;
constexpr int MessageMinAboveMax = 265;
constexpr int Columns = TNormativa::ColumnCount;

} // namespace

TRangeCalcoloModel::TRangeCalcoloModel(const TCalculationRangeForm& form)
    : FStandard(form.StandardLimits), FMaker(form.MakerLimits), FWorking(form.CustomLimits),
      FOnlyOutlet(form.OnlyOutlet), FQuality(form.ColorateQuality) {
    // A choice that is none of the three selects nothing: the recommended set stays shown.
    if (form.SelectedLimits >= rsStandard && form.SelectedLimits <= rsCustom)
        FShown = static_cast<TSet>(form.SelectedLimits);
    ShowValues();
}

QString TRangeCalcoloModel::EditName(int index) {
    return QStringLiteral("Edit%1").arg(index + 1);
}

bool TRangeCalcoloModel::MayNotApply(int index) {
    // Values are numbered group by group. With seven columns, index 30 is group 30 / 7 = 4 and
    // column 30 % 7 = 2, the cell of Edit31.
    const int group = index / Columns;
    const int column = index % Columns;
    return (group == TNormativa::GroupCSOMin || group == TNormativa::GroupCTBMin) &&
           (column == TNormativa::COFDM || column == TNormativa::QAM || column == TNormativa::QPSK);
}

const TNormativa& TRangeCalcoloModel::ShownSet() const {
    return FShown == rsStandard ? FStandard : FShown == rsMaker ? FMaker : FWorking;
}

void TRangeCalcoloModel::ShowValues() {
    const TNormativa& set = ShownSet();
    for (int i = 0; i < TNormativa::ValueCount; ++i) {
        const double value = set.ValueAt(i);
        FTexts[size_t(i)] = MayNotApply(i) && value <= -1 ? QString() : ShortestText(value);
    }
}

void TRangeCalcoloModel::Edited(int index, const QString& text) {
    // Texts reach the array only while the custom set is shown, so a preset's display cannot be
    // altered.
    if (index >= 0 && index < TNormativa::ValueCount && FShown == rsCustom) FTexts[size_t(index)] = text;
}

std::optional<double> TRangeCalcoloModel::ValueOf(int index) const {
    const QString& text = FTexts[size_t(index)];
    // The blank test has to precede the number test, which refuses negatives: in these cells an
    // empty text means no requirement, but a typed -1 is still refused.
    if (MayNotApply(index) && text.trimmed().isEmpty()) return TNormativa::NoRequirement;
    const std::optional<double> value = FieldNumber(text);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

TCheck TRangeCalcoloModel::ValidateValues() const {
    // Every cell must convert before the levels are compared, since the comparison dereferences
    // the values. Equal levels pass: a minimum of 60 with a maximum of 60 is accepted, 61 with 60
    // is refused at the minimum's edit.
    for (int i = 0; i < TNormativa::ValueCount; ++i)
        if (!ValueOf(i)) return Refuse(MessageNotNumbers, EditName(i));
    for (int c = 0; c < Columns; ++c) {
        const int min = TNormativa::GroupLevelMin * Columns + c;
        const int max = TNormativa::GroupLevelMax * Columns + c;
        if (*ValueOf(min) > *ValueOf(max)) return Refuse(MessageMinAboveMax, EditName(min));
    }
    return std::nullopt;
}

void TRangeCalcoloModel::ReadValues() {
    for (int i = 0; i < TNormativa::ValueCount; ++i) FWorking.SetValueAt(i, *ValueOf(i));
}

TCheck TRangeCalcoloModel::Choose(TSet set) {
    if (FShown == rsCustom && set != rsCustom) {
        if (TCheck refusal = ValidateValues()) {
            ShowValues(); // the last accepted custom values again
            return refusal;
        }
        ReadValues();
    }
    FShown = set;
    ShowValues();
    return std::nullopt;
}

QStringList TRangeCalcoloModel::ExitChecked() const {
    QStringList edits;
    if (FShown == rsCustom)
        for (int i = 0; i < TNormativa::ValueCount; ++i) edits.append(EditName(i));
    return edits;
}

TCheck TRangeCalcoloModel::ExitCheck(const QString& control) {
    for (int i = 0; i < TNormativa::ValueCount; ++i)
        if (control == EditName(i)) return ValueOf(i) ? TCheck() : RefuseFocus(control);
    return std::nullopt;
}

TCheck TRangeCalcoloModel::CheckOK() {
    // With a preset shown there is nothing to read back, as FWorking already holds what Choose
    // stored on leaving the custom set.
    if (FShown != rsCustom) return std::nullopt;
    if (TCheck refusal = ValidateValues()) return refusal;
    ReadValues();
    return std::nullopt;
}

void TRangeCalcoloModel::Answer(TCalculationRangeForm& form) const {
    // Custom values accepted while the form was open reach the custom set whichever set is
    // chosen.
    form.CustomLimits = FWorking;
    form.SelectedLimits = FShown;
    form.OnlyOutlet = FOnlyOutlet;
    form.ColorateQuality = FQuality;
}
