#pragma once
// Tfm_upgrade_ondaschema: the update wizard's view. A white top panel with the title, the
// download panel (status line, page text, progress bar) or the versions panel, and the
// buttons "Avanti >", "Annulla", "Opzioni ..." and "< Indietro"; everything follows the
// wizard's model. Every label shows plain text. On the first page "Avanti >" is the default
// button; elsewhere neither Enter nor Escape presses a button.

#include "FormDialog.h"
#include "UpgradeModel.h"

class QCheckBox;
class QLabel;
class QProgressBar;

class Tfm_upgrade_ondaschema : public TFormDialog {
    Q_OBJECT
public:
    Tfm_upgrade_ondaschema(TUpgradeModel& model, QWidget* parent = nullptr);

    void done(int result) override;
    void reject() override;

protected:
    void Refresh() override;
    // Enter presses "Avanti >" where it is the default button: the first page, that of the menu
    // command and that of the background check's offer.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void WizardClosing();

    TUpgradeWizard& FWizard;
    QLabel* FTitolo = nullptr;
    QWidget* FDownloadPanel = nullptr;
    QWidget* FVersioniPanel = nullptr;
    QLabel* FStato = nullptr;
    QLabel* FDescrizione = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FStatoLibreria = nullptr;
    QLabel* FLibreriaAttuale = nullptr;
    QLabel* FLibreriaNuova = nullptr;
    QCheckBox* FAggiornaLibreria = nullptr;
    QLabel* FStatoOndaschema = nullptr;
    QLabel* FOndaschemaAttuale = nullptr;
    QLabel* FOndaschemaNuovo = nullptr;
    QCheckBox* FAggiornaOndaschema = nullptr;
    QPushButton* FRelease = nullptr;
    QPushButton* FAvanti = nullptr;
    QPushButton* FOpzioni = nullptr;
    QPushButton* FIndietro = nullptr;
    QString FStatoLibreriaText;
    QString FStatoOndaschemaText;
};
