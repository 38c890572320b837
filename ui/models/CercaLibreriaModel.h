#pragma once
// The two quick searches of the catalogue: Tfm_CercaArticoloLibreria (the articles a bill of
// materials takes) and Tfm_CercaDispositivoLibreria (the devices to insert). One combo
// (ComboArticoli, ComboDispositivi) of the rows, sorted by text, the row remembered from the
// last use selected first; "..." opens the matching advanced search over the same rows, whose
// pick selects that row. OK answers the row chosen by the combo's rule, a typed article code
// or article naming its row too; Annulla none. Enter in the combo answers at once when the text
// chooses a row (EnterChooses).

#include "ComboChoice.h"
#include "FormModel.h"
#include "SearchForms.h"

class TCercaLibreriaModel : public TFormModel {
public:
    explicit TCercaLibreriaModel(const TQuickSearchForm& form);
    QString FormClass() const override { return FForm.FormName(); }
    // The combo's name.
    QString ComboName() const;

    QStringList ComboItems() const { return FChoice.Items(); }
    int ComboRow() const { return FChoice.CurrentRow(); }
    const QString& ComboText() const { return FChoice.Text(); }
    void ComboSelected(int row) { FChoice.Select(row); }
    void ComboTyped(const QString& text) { FChoice.Typed(text); }

    // The advanced search over the same rows, and its answer.
    TAdvancedSearchForm SearchButtonClick() const;
    void SearchAnswered(const TAdvancedSearchForm& search);

    // Enter in the combo confirms the form: its text (exact, completed, or a code) chooses a row.
    bool EnterChooses() const { return FChoice.Chosen() >= 0; }
    // The row of the data chosen; -1 for none.
    int GetChosenIndex() const { return Cancelled() ? -1 : FChoice.Chosen(); }
    void Answer(TQuickSearchForm& form) const { form.Index = GetChosenIndex(); }

private:
    TQuickSearchForm FForm;
    TComboChoice FChoice;
};
