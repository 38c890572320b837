/*
 * Lays out the nation wizard's page once, then repaints it from the model in Refresh. A click on
 * the forward button goes to the model, and its answer is handed to the base's Advanced.
 */
#include "FmUpgradeNazione.h"

#include "FormWidgets.h"
#include "Localizzazione.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

Tfm_upgrade_nazione::Tfm_upgrade_nazione(TUpgradeNazioneModel& model, QWidget* parent)
    : TWizardDialog(model, parent, QStringLiteral(":/forms/images/update.svg"), CaptionText(505), CaptionText(504)),
      FWizard(model) {
    auto* grid = new QGridLayout;
    FDescrizione = NewLabel(this, "lbDescrizione");
    FDescrizione->setWordWrap(true);
    grid->addWidget(FDescrizione, 0, 0);
    FPrezzi = NewGrid(this, "sgPrezzi", {100, 100, 100, 100, 110, 110});
    grid->addWidget(FPrezzi, 1, 0);
    // In the grid's place when a page lists nothing.
    FProdotto = NewLabel(this, "lbProdotto", CaptionText(514));
    FProdotto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Shares cell (1, 0) with the grid. The layout would draw both there, so the model's two
    // visibility flags decide which one is seen.
    grid->addWidget(FProdotto, 1, 0);
    grid->setRowStretch(1, 1);
    FDesc = NewLabel(this, "lbDesc", CaptionText(513));
    FDesc->setWordWrap(true);
    grid->addWidget(FDesc, 2, 0);
    Body()->addLayout(grid, 1);
    connect(AvantiButton(), &QPushButton::clicked, this, [this] { Advanced(FWizard.AvantiButtonClick()); });
    FinishWizard();
    setMinimumSize(700, 420);
}

void Tfm_upgrade_nazione::Refresh() {
    FDescrizione->setText(FWizard.Description());
    FDesc->setVisible(FWizard.DescVisible());
    const std::vector<QStringList> rows = FWizard.GridRows();
    // SetGridRow only adds rows. Without emptying the grid first, a page of 2 rows after one of 5
    // would still show the old rows 2 to 4.
    FPrezzi->setRowCount(0);
    for (int row = 0; row < int(rows.size()); ++row)
        SetGridRow(*FPrezzi, row, rows[size_t(row)]);
    FPrezzi->setVisible(FWizard.GridVisible());
    FProdotto->setVisible(FWizard.EmptyVisible());
    AvantiButton()->setText(FWizard.AvantiText());
    AnnullaButton()->setEnabled(FWizard.AnnullaEnabled());
}
