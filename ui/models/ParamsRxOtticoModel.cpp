/*
 * Keeps each of the three figures as the text of its field plus a flag for infinite, and makes
 * numbers of them when the answer is read. The figure's index selects its field, box, state and
 * message alike, so the tables below must keep the order of TFigure.
 */
#include "ParamsRxOtticoModel.h"

namespace {

const char* const FieldNames[] = {"edCSO", "edCTB", "edCN"};
const char* const BoxNames[] = {"cbCSOInfinito", "cbCTBInfinito", "cbCNInfinito"};
const int Messages[] = {169, 170, 244};

} // namespace

QString TParamsRxOtticoModel::FieldName(int figure) {
    return QLatin1String(FieldNames[figure]);
}

QString TParamsRxOtticoModel::BoxName(int figure) {
    return QLatin1String(BoxNames[figure]);
}

TParamsRxOtticoModel::TParamsRxOtticoModel(const TRxOpticalParamsForm& form) {
    SetCSO(form.Cso);
    SetCTB(form.Ctb);
    SetCN(form.CN);
    SetCancelAllowed(form.CancelAllowed);
    if (form.ReadOnly) ShowReadOnly();
}

// An infinite value leaves the text alone, so a figure opened as infinite still holds "1" to show
// once its box is unticked.
void TParamsRxOtticoModel::Set(int figure, double value) {
    TFigureState& state = FFigures.at(figure);
    state.Infinite = value == TCanaleTV::Infinite;
    if (!state.Infinite) state.Text = ShortestText(value);
}

// Text that is no number reads as 0, a value ExitCheck refuses.
double TParamsRxOtticoModel::Get(int figure) const {
    const TFigureState& state = FFigures.at(figure);
    if (state.Infinite) return TCanaleTV::Infinite;
    return FieldNumber(state.Text).value_or(0);
}

QString TParamsRxOtticoModel::InfinitoClick(int figure, bool ticked) {
    FFigures.at(figure).Infinite = ticked;
    return ticked ? QString() : FieldName(figure);
}

QStringList TParamsRxOtticoModel::ExitChecked() const {
    QStringList controls;
    for (int figure = fgCSO; figure <= fgCN; ++figure)
        if (!Infinite(figure)) controls.append(FieldName(figure));
    return controls;
}

TCheck TParamsRxOtticoModel::ExitCheck(const QString& control) {
    for (int figure = fgCSO; figure <= fgCN; ++figure) {
        // An infinite figure is passed over whatever its text says, in step with ExitChecked.
        if (control != FieldName(figure) || Infinite(figure)) continue;
        const std::optional<double> value = FieldNumber(FFigures.at(figure).Text);
        if (!value || !(*value > 0)) return Refuse(Messages[figure], control);
    }
    return std::nullopt;
}

void TParamsRxOtticoModel::Answer(TRxOpticalParamsForm& form) const {
    form.Cso = GetCSO();
    form.Ctb = GetCTB();
    form.CN = GetCN();
}
