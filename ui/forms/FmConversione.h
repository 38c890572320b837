#pragma once
// Tfm_conversione_qmcad1: the page before and after the conversion of an older schema, a
// white header with its heading, title and picture, the description, "Avanti >" and "Annulla".

#include "ConversioneModel.h"
#include "WizardDialog.h"

class Tfm_conversione_qmcad1 : public TWizardDialog {
    Q_OBJECT
public:
    Tfm_conversione_qmcad1(TConversioneModel& model, QWidget* parent = nullptr);

    // The title bar closes the page and leaves its flag as it is.
    void reject() override;

private:
    TConversioneModel& FPage;
};
