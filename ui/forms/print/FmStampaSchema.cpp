/*
 * Lets the user choose how the schematic is printed, writing each choice straight into the model
 * as it is made. Two tables tie controls to model values: FTipo by the number of the print kind,
 * FOptions by a pointer to the model's bool. Refresh walks both tables in the other direction with
 * signals blocked. The constructor fills them first, then fixes the form at the size its visible
 * parts need.
 */
#include "FmStampaSchema.h"

#include "FormWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSizePolicy>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

Tfm_stampa_schema::Tfm_stampa_schema(TStampaSchemaModel& model, QWidget* parent)
    : Tfm_stampa(model, parent), FModel(model) {
    QWidget* panel = UserPanel();
    auto* layout = new QHBoxLayout(panel);
    QGroupBox* tipo = NewGroup(panel, "TipoStampa");
    auto* tipoLayout = new QVBoxLayout(tipo);
    auto* tipoGroup = new QButtonGroup(tipo);
    // The third item, the tiles, is not offered here.
    for (int item = 0; item < 2; ++item) {
        FTipo[item] = new QRadioButton(tipo);
        FTipo[item]->setObjectName(QStringLiteral("TipoStampa%1").arg(item));
        // The button's id is its item number, which the handler below casts to TTipoStampa, so the
        // loop must follow the order of that enumeration.
        tipoGroup->addButton(FTipo[item], item);
        tipoLayout->addWidget(FTipo[item]);
    }
    connect(tipoGroup, &QButtonGroup::idClicked, this,
            [this](int item) { FModel.TipoStampa = TTipoStampa(item); });
    layout->addWidget(tipo);
    auto* options = new QVBoxLayout;
    NewOption(panel, "ckCartiglio", &TStampaSchemaModel::ckCartiglio);
    NewOption(panel, "ckNodiCalcolo", &TStampaSchemaModel::ckNodiCalcolo);
    // These boxes are created and entered in FOptions like the visible ones, so Refresh keeps them
    // up to date; hidden, they take no room in the layout.
    for (const auto& [name, option] :
         {std::pair{"ckTestPoint", &TStampaSchemaModel::ckTestPoint}, std::pair{"ckEtichetta", &TStampaSchemaModel::ckEtichetta},
          std::pair{"ckText", &TStampaSchemaModel::ckText}, std::pair{"ckGrafica", &TStampaSchemaModel::ckGrafica},
          std::pair{"ckSfondo", &TStampaSchemaModel::ckSfondo},
          std::pair{"ckProgressiveID", &TStampaSchemaModel::ckProgressiveID}})
        NewOption(panel, name, option)->hide();
    for (const auto& [box, option] : FOptions)
        options->addWidget(box);
    options->addStretch();
    layout->addLayout(options);

    // Only the printer box stays above the options, at the top.
    ProgettoTreeView()->hide();
    grSelezione()->hide();
    Splitter1()->setHandleWidth(0);
    PanelSelezione()->setMinimumSize(0, 0);
    Splitter1()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setSizeGripEnabled(false);
    // The texts must be in place before the form is measured, because its fixed size comes from
    // their size hints.
    FinishStampa();
    layout->activate();
    adjustSize();
    setFixedSize(sizeHint());
}

// Binds a box to one bool of the model. The pointer to member is captured by value, so it outlives
// this call, and the parent owns the box. Being tied to toggled, the write also follows a
// setChecked from code unless signals are blocked.
QCheckBox* Tfm_stampa_schema::NewOption(QWidget* parent, const char* name, bool TStampaSchemaModel::*option) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    connect(box, &QCheckBox::toggled, this, [this, option](bool on) { FModel.*option = on; });
    FOptions.emplace_back(box, option);
    return box;
}

void Tfm_stampa_schema::Refresh() {
    Tfm_stampa::Refresh();
    for (int item = 0; item < 2; ++item) {
        const QSignalBlocker blocker(FTipo[item]);
        FTipo[item]->setChecked(FModel.TipoStampa == TTipoStampa(item));
    }
    for (const auto& [box, option] : FOptions) {
        // Without the blocker, setChecked would emit toggled and write back to the model while it
        // is only being read.
        const QSignalBlocker blocker(box);
        box->setChecked(FModel.*option);
    }
}
