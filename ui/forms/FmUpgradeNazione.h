#pragma once
// Tfm_upgrade_nazione: the nation wizard's view. A white header, the page's text, the grid of
// its rows or, in the grid's place, "Nessun prodotto da aggiornare", the closing hint, and
// "Avanti >" / "Fine" with "Annulla"; everything follows the model.

#include "UpgradeNazioneModel.h"
#include "WizardDialog.h"

class QLabel;
class QTableWidget;

class Tfm_upgrade_nazione : public TWizardDialog {
    Q_OBJECT
public:
    Tfm_upgrade_nazione(TUpgradeNazioneModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    TUpgradeNazioneModel& FWizard;
    QLabel* FDescrizione = nullptr;
    QLabel* FDesc = nullptr;
    QLabel* FProdotto = nullptr;
    QTableWidget* FPrezzi = nullptr;
};
