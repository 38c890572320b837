#pragma once
// The test point form: the name and whether the calculated values are shown. OK refuses an
// empty name (message 67) and, unless it is the name shown at opening, a name another test
// point of the project carries (message 68); the focus goes to EditNome.

#include "FormModel.h"
#include "ElementForms.h"

class TParamsTestPointModel : public TFormModel {
public:
    explicit TParamsTestPointModel(const TTestPointForm& form);
    QString FormClass() const override { return FormNames::ParamsTestPoint; }

    // The names of the project's test points.
    void SetProject(const QStringList& testPointNames) { FUsedNames = testPointNames; }
    // The name shown at opening.
    void SetName(const QString& name) { FName.Open(name); }
    void SetShowValues(bool show) { FShowValues = show; }
    // What the user typed and ticked.
    void NameEdited(const QString& name) { FName.Edited(name); }
    QString GetName() const { return FName.Name(); }
    bool GetShowValues() const { return FShowValues; }

    void Answer(TTestPointForm& form) const;

protected:
    TCheck CheckOK() override;

private:
    QStringList FUsedNames;
    TEditedName FName;
    bool FShowValues = false;
};
