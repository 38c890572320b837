/*
 * Declares one dialog class that does all the work and three subclasses that inherit its
 * constructor and add no behaviour. What differs on screen follows the model's Kind(), not the
 * subclass.
 */
#pragma once
// Tfm_ricercaavanzata_articolo, Tfm_ricercaavanzata_dispositivo and Tfm_ricercaavanzata_cavo:
// the criteria, "Cerca" and the grid of the matches, one row picked.

#include "FormDialog.h"
#include "RicercaAvanzataModel.h"

class QLineEdit;
class QTableWidget;

class TSearchDialog : public TFormDialog {
    Q_OBJECT
public:
    TSearchDialog(TRicercaAvanzataModel& model, QWidget* parent);

private:
    void Search();

    // Held by reference and used by the signal handlers, so the model must outlive the dialog.
    TRicercaAvanzataModel& FModel;
    QLineEdit* FCode = nullptr;
    QLineEdit* FArticle = nullptr;
    QLineEdit* FDescription = nullptr;
    QLineEdit* FMaker = nullptr;
    QTableWidget* FGrid = nullptr;
};

class Tfm_ricercaavanzata_articolo : public TSearchDialog {
    Q_OBJECT
public:
    using TSearchDialog::TSearchDialog;
};
class Tfm_ricercaavanzata_dispositivo : public TSearchDialog {
    Q_OBJECT
public:
    using TSearchDialog::TSearchDialog;
};
class Tfm_ricercaavanzata_cavo : public TSearchDialog {
    Q_OBJECT
public:
    using TSearchDialog::TSearchDialog;
};
