/*
 * Carries a test point's name and its show-values flag into the form and back, leaving the name's
 * check to TEditedName, which is handed a test against the used names.
 */
#include "ParamsTestPointModel.h"

TParamsTestPointModel::TParamsTestPointModel(const TTestPointForm& form) {
    SetCancelAllowed(form.CancelAllowed);
    SetProject(form.UsedNames);
    SetName(form.Name);
    SetShowValues(form.ShowValues);
}

TCheck TParamsTestPointModel::CheckOK() {
    const auto isFree = [this](const QString& name) { return !FUsedNames.contains(name); };
    return FName.Check(isFree, 67, 68, QStringLiteral("EditNome"));
}

void TParamsTestPointModel::Answer(TTestPointForm& form) const {
    form.Name = GetName();
    form.ShowValues = GetShowValues();
}
