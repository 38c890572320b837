#pragma once
// The modified articles of a project: the notice after opening (Tfm_prodotti_extra: the message,
// the list, OK) and the wizard that removes them (Tfm_upgrade_prodotti_extra: a white header,
// the step's texts, the list with tick boxes at the second step, "Avanti >" and "Annulla").

#include "FormDialog.h"
#include "ProdottiExtraModel.h"
#include "WizardDialog.h"

class QLabel;
class QTreeWidget;

class Tfm_prodotti_extra : public TFormDialog {
    Q_OBJECT
public:
    Tfm_prodotti_extra(TProdottiExtraModel& model, QWidget* parent = nullptr);
};

class Tfm_upgrade_prodotti_extra : public TWizardDialog {
    Q_OBJECT
public:
    Tfm_upgrade_prodotti_extra(TUpgradeProdottiExtraModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    TUpgradeProdottiExtraModel& FWizard;
    QLabel* FDescrizione = nullptr;
    QLabel* FDesc = nullptr;
    QTreeWidget* FList = nullptr;
};
