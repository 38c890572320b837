#pragma once
// Tfm_stampa: the print dialog every print form of the program derives from, over its model
// (StampaModel.h). Its controls carry the form's names: Panel4 with lbTitolo on top, the tree
// ProgettoTreeView, Splitter1, PanelSelezione with the boxes grSelezione and grStampante,
// UserPanel (the derived forms' options) and the button row Panel1/Panel3 with StampaButton,
// AnteprimaButton and ChiudiButton. Chiudi (and a report that finished printing) closes the
// form as confirmed, the title bar and Escape as cancelled. The form base's OK and Annulla
// buttons are not shown.
//
// A derived form fills UserPanel, then calls FinishStampa last in its constructor.

#include "FormDialog.h"
#include "StampaModel.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;

class Tfm_stampa : public TFormDialog {
    Q_OBJECT
public:
    Tfm_stampa(TStampaModel& model, QWidget* parent = nullptr);

    QWidget* UserPanel() const { return FUserPanel; }
    QTreeWidget* ProgettoTreeView() const { return FTree; }
    QSplitter* Splitter1() const { return FSplitter; }
    QWidget* PanelSelezione() const { return FPanelSelezione; }
    QGroupBox* grSelezione() const { return FSelezione; }
    QGroupBox* grStampante() const { return FStampante; }
    QPushButton* StampaButton() const { return FStampa; }
    QPushButton* AnteprimaButton() const { return FAnteprima; }
    QPushButton* ChiudiButton() const { return FChiudi; }

protected:
    // The texts of the print dialog, then those of the derived form (and its keys).
    void FinishStampa();
    void Refresh() override;
    // The tree as the model holds it, its selected node current.
    void FillTree();

private:
    // Print and Preview through the model; an error they raise is shown, the form stays.
    void Run(void (TStampaModel::*operation)());

    TStampaModel& FModel;
    QTreeWidget* FTree = nullptr;
    QSplitter* FSplitter = nullptr;
    QWidget* FPanelSelezione = nullptr;
    QGroupBox* FSelezione = nullptr;
    QGroupBox* FStampante = nullptr;
    QLabel* FCategoria = nullptr;
    QLabel* FNome = nullptr;
    QLabel* FDescrizione = nullptr;
    QLabel* FStampanteText = nullptr;
    QLabel* FFoglio = nullptr;
    QLabel* FOrizzontale = nullptr;
    QLabel* FVerticale = nullptr;
    QWidget* FUserPanel = nullptr;
    QPushButton* FStampa = nullptr;
    QPushButton* FAnteprima = nullptr;
    QPushButton* FChiudi = nullptr;
    QPushButton* FImposta = nullptr;
};
