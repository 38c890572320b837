#pragma once
// Tfm_CercaArticoloLibreria and Tfm_CercaDispositivoLibreria: the combo of the articles (typed
// into or dropped down, Enter confirming a text that chooses one) and "..." for the advanced
// search.

#include "CercaLibreriaModel.h"
#include "FormDialog.h"

class QComboBox;

class TQuickSearchDialog : public TFormDialog {
    Q_OBJECT
public:
    TQuickSearchDialog(TCercaLibreriaModel& model, QWidget* parent);

protected:
    void Refresh() override;
    // Enter in the combo's text: OK at once when the text chooses a row (as typed, completed or
    // by its code); otherwise the form's rule (the focus goes to OK).
    bool eventFilter(QObject* watched, QEvent* event) override;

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
