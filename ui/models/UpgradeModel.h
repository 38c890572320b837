#pragma once
// The update wizard as a form: its model (import/update's TUpgradeWizard) made from the
// contract, handing files to the desktop through the UI services.

#include "FormModel.h"
#include "UpgradeForm.h"

class TUpgradeModel : public TFormModel {
public:
    explicit TUpgradeModel(TUpgradeForm& form);
    ~TUpgradeModel() override;

    QString FormClass() const override { return FormNames::UpgradeOndaschema; }
    TUpgradeWizard& Wizard() const { return *FWizard; }
    void Answer(TUpgradeForm& form) const { form.QuitRequested = FWizard->QuitRequested(); }

private:
    std::unique_ptr<TUpgradeWizard> FWizard;
};
