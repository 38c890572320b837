/*
 * Both forms hold their model by reference, so it must outlive them, while the widgets pointed to
 * are children that Qt deletes with the form.
 */
#pragma once
// Tfm_prezzi_prodotto: the price overrides of the articles; Tfm_cerca_prodotti: the search
// that narrows its list.

#include "FormDialog.h"
#include "PrezziProdottoModel.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;

class Tfm_prezzi_prodotto : public TFormDialog {
    Q_OBJECT
public:
    Tfm_prezzi_prodotto(TPrezziProdottoModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    // Passes the grid's selected rows to the model; Refresh blocks it while rebuilding the grid.
    void SelectionChanged();

    TPrezziProdottoModel& FModel;
    QTableWidget* FGrid = nullptr;
    QPushButton* FImposta = nullptr;
    QPushButton* FCerca = nullptr;
    QCheckBox* FProjectOnly = nullptr;
};

class Tfm_cerca_prodotti : public TFormDialog {
    Q_OBJECT
public:
    Tfm_cerca_prodotti(TCercaProdottiModel& model, QWidget* parent = nullptr);

private:
    TCercaProdottiModel& FModel;
};
