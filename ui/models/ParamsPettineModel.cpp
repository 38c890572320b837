/*
 * Takes count, bounds and side from a comb form and gives count and side back in Answer.
 */
#include "ParamsPettineModel.h"

TParamsPettineModel::TParamsPettineModel(const TCombParamsForm& form) {
    SetSide(form.SinglesToMulti);
    SetCount(form.ConductorCount, form.CountMin, form.CountMax);
    SetCancelAllowed(form.CancelAllowed);
    if (form.ReadOnly) ShowReadOnly();
}

void TParamsPettineModel::SetCount(int count, int min, int max) {
    FMin = min;
    FMax = max;
    FCount = count;
}

// Both bounds are included: with 2 to 8, position 8 is taken and 9 is refused, leaving the count
// alone.
bool TParamsPettineModel::UpDown1ChangingEx(int position) {
    if (position < FMin || position > FMax) return false;
    FCount = position;
    return true;
}

void TParamsPettineModel::Answer(TCombParamsForm& form) const {
    form.ConductorCount = GetCount();
    form.SinglesToMulti = GetIsInput();
}
