#pragma once
// Tfm_stampa_schema: the schematic print's dialog over its model (StampaSchemaModel.h). Of its
// options it shows TipoStampa (fit to the page, real size) with ckNodiCalcolo and ckCartiglio;
// the others stay hidden with the project's choices. The tree, its splitter and the selection
// box are hidden; the printer box stands at the top, the form cannot be resized.

#include "FmStampa.h"
#include "StampaSchemaModel.h"

class QCheckBox;
class QRadioButton;

class Tfm_stampa_schema : public Tfm_stampa {
    Q_OBJECT
public:
    Tfm_stampa_schema(TStampaSchemaModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    QCheckBox* NewOption(QWidget* parent, const char* name, bool TStampaSchemaModel::*option);

    TStampaSchemaModel& FModel;
    QRadioButton* FTipo[2] = {};
    std::vector<std::pair<QCheckBox*, bool TStampaSchemaModel::*>> FOptions;
};
