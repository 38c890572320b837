#pragma once
// The price overrides: Tfm_prezzi_prodotto over a copy of one price list, and the product
// search Tfm_cerca_prodotti it opens.
//
// The grid lists the articles (all of them, those a search found, or the project's own), each
// with its list price and the values of its override. "Applica" (after a question) gives the
// selected rows the four typed values - a row without an article is skipped, and the button is
// off while no row is selected - updating an override or making one; an empty edit applies an
// empty value. A typed value is kept as the program writes numbers; a value that is not a
// number of at least 0 keeps the focus in its edit (an empty one passes). On OK the overrides
// left without a value go.

#include "DialoghiPrezzi.h"
#include "FormModel.h"

#include <map>
#include <vector>

class TPrezziProdottoModel : public TFormModel {
public:
    explicit TPrezziProdottoModel(const TProductPricesForm& form);
    QString FormClass() const override { return FormNames::PrezziProdotto; }

    // ---- the grid
    int RowCount() const { return static_cast<int>(FShown.size()); }
    // The eight cells of a row: code, article, short description, list price, then the
    // override's discount, purchase price, margin and selling price.
    QStringList Cells(int row) const;
    void SelectRows(std::vector<int> rows);
    const std::vector<int>& SelectedRows() const { return FSelected; }

    // ---- the four edits
    QString Text(const QString& edit) const;
    void TextEdited(const QString& edit, const QString& text);
    QStringList ExitChecked() const override;
    TCheck ExitCheck(const QString& control) override;

    // ---- the buttons and the tick
    bool ImpostaEnabled() const { return !FSelected.empty(); }
    // Applica: with rows selected and the four edits passing their checks (else the refusal),
    // the question; answered Yes, the values go to the selected rows' overrides.
    TCheck ImpostaButtonClick();
    // Cerca: true when a search was confirmed (its result is then listed).
    bool CercaButtonClick();
    bool CercaEnabled() const { return !FProjectOnly; }
    bool ProjectOnlyEnabled() const { return !FProject.empty(); }
    void ckArticoliProgettoClick(bool ticked);

    void Answer(TProductPricesForm& form) const;

private:
    // The override of a row's article; nullptr when it has none.
    TPrezziProdotto* Override(const TPriceArticleRow& row);
    const TPrezziProdotto* Override(const TPriceArticleRow& row) const;
    void Show(const std::vector<TPriceArticleRow>& rows);

    std::vector<TPriceArticleRow> FAll;
    std::vector<TPriceArticleRow> FFound;
    std::vector<TPriceArticleRow> FProject;
    std::vector<TPriceArticleRow> FShown;
    std::vector<TLibraryRow> FLibraries;
    QStringList FCategories;
    QString FPattern;
    std::vector<TPrezziProdotto> FPrices;
    std::vector<int> FSelected;
    std::map<QString, QString> FTexts;
    bool FProjectOnly = false;
    // The criteria of the last search.
    TProductSearchForm FCriteria;
};

// Tfm_cerca_prodotti: the six criteria, the combos filled from the libraries and categories.
class TCercaProdottiModel : public TFormModel {
public:
    explicit TCercaProdottiModel(const TProductSearchForm& form);
    QString FormClass() const override { return FormNames::CercaProdotti; }

    // cbLibreria: an empty row (every library), then the libraries' names; cbCategorie: an
    // empty row, then the categories.
    QStringList LibraryItems() const;
    QStringList CategoryItems() const;
    // The rows selected by the criteria given (the first row of that text; -1 when none).
    int LibraryIndex() const;
    int CategoryIndex() const;
    void LibrarySelected(int index);
    // The category combo is editable: its text.
    void CategoryEdited(const QString& text) { FForm.Category = text; }
    QString Text(const QString& edit) const;
    void TextEdited(const QString& edit, const QString& text);

    void Answer(TProductSearchForm& form) const;

private:
    TProductSearchForm FForm;
};
