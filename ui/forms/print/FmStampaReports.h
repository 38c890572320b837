#pragma once
// The print dialogs of the test-point table and of the bill of materials on the shared print
// dialog (FmStampa.h), over their models (StampaReports.h).
//
// Tfm_stampa_testpoint: the shared dialog with its tree (frozen copies left out); UserPanel
// holds the scope buttons rbTestPoint and rbAll and stays hidden, so the test points print.
// Tfm_stampa_preventivi: the tree, the splitter and the selection box hidden, the printer box
// on top; UserPanel holds the price options (CkPrezzi, ckDescrizione, gbPrezzi with lbPrezzi,
// cbPrezzi, ckIVA, cbIVA, ckSconto, cbSconto, edSconto, lbSimboloSconto, ckRaggruppa) and stays
// hidden; SalvaButton ("Export") in the button row asks for a file and exports the list.

#include "FmStampa.h"
#include "StampaReports.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class Tfm_stampa_testpoint : public Tfm_stampa {
    Q_OBJECT
public:
    Tfm_stampa_testpoint(TStampaTestPointModel& model, QWidget* parent = nullptr);

    QRadioButton* rbTestPoint() const { return FTestPoint; }
    QRadioButton* rbAll() const { return FAll; }

protected:
    void Refresh() override;

private:
    TStampaTestPointModel& FModel;
    QRadioButton* FTestPoint = nullptr;
    QRadioButton* FAll = nullptr;
};

class Tfm_stampa_preventivi : public Tfm_stampa {
    Q_OBJECT
public:
    Tfm_stampa_preventivi(TStampaPreventiviModel& model, QWidget* parent = nullptr);

    QPushButton* SalvaButton() const { return FSalva; }
    // The export's file: asked through the UI services' save dialog (tests script it).
    static QString AskExportFile();

protected:
    void Refresh() override;

private:
    // The controls' values into the model, then its price options.
    void CkPrezziClick();

    TStampaPreventiviModel& FModel;
    QPushButton* FSalva = nullptr;
    QCheckBox* FPrezzi = nullptr;
    QCheckBox* FDescrizione = nullptr;
    QGroupBox* FGruppoPrezzi = nullptr;
    QLabel* FLabelPrezzi = nullptr;
    QComboBox* FListino = nullptr;
    QCheckBox* FIva = nullptr;
    QComboBox* FTipoIva = nullptr;
    QCheckBox* FSconto = nullptr;
    QComboBox* FTipoSconto = nullptr;
    QLineEdit* FValoreSconto = nullptr;
    QLabel* FSimboloSconto = nullptr;
    QCheckBox* FRaggruppa = nullptr;
};
