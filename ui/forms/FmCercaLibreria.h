#pragma once
// Tfm_CercaArticoloLibreria and Tfm_CercaDispositivoLibreria: the combo of the articles (typed
// into or dropped down) and "..." for the advanced search.

#include "CercaLibreriaModel.h"
#include "FormDialog.h"

class QComboBox;

class TQuickSearchDialog : public TFormDialog {
    Q_OBJECT
public:
    TQuickSearchDialog(TCercaLibreriaModel& model, QWidget* parent);

protected:
    void Refresh() override;

private:
    void SearchButtonClick();

    TCercaLibreriaModel& FModel;
    QComboBox* FCombo = nullptr;
};

class Tfm_CercaArticoloLibreria : public TQuickSearchDialog {
    Q_OBJECT
public:
    using TQuickSearchDialog::TQuickSearchDialog;
};
class Tfm_CercaDispositivoLibreria : public TQuickSearchDialog {
    Q_OBJECT
public:
    using TQuickSearchDialog::TQuickSearchDialog;
};
