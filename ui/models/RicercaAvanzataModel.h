#pragma once
// The three advanced searches of the catalogue, one model: Tfm_ricercaavanzata_articolo
// (catalogue devices and cables, the project's additional products and labour items),
// Tfm_ricercaavanzata_dispositivo (catalogue devices by kind, connectors left out) and
// Tfm_ricercaavanzata_cavo (catalogue cables of the class and conductor count its caller
// allows). The search runs over the rows its caller hands it: the criteria (library, code,
// article, description, maker, kind) filter them, superseded articles never show, and the
// user picks one row; the caller selects that article in its own list.
//
// Rows are searched library by library, in the order the rows bring them, devices before
// cables; the custom products follow when no library is chosen. A filter matches when it
// occurs in the field, ignoring the case of A-Z: the code, the article, either description,
// the maker (labour items: the description filter only, in either description).

#include "FormModel.h"
#include "SearchForms.h"

#include <vector>

class TRicercaAvanzataModel : public TFormModel {
public:
    explicit TRicercaAvanzataModel(const TAdvancedSearchForm& form);
    QString FormClass() const override { return FForm.FormName(); }
    int Kind() const { return FForm.Kind; }

    // cbLibreria: an empty row, then the libraries' names.
    QStringList LibraryItems() const;
    void LibrarySelected(int index) { FLibrary = index; }
    // cbTipo (device search): an empty row, then the 17 kind names; row n + 1 is kind n.
    QStringList KindItems() const;
    void KindSelected(int index) { FKind = index; }
    void SetCriteria(const QString& code, const QString& article, const QString& description,
                     const QString& maker);

    // The search: the results replace the grid's rows.
    void RicercaButtonClick();
    // The results, as rows of the grid: code, article, maker, library, short description.
    int ResultCount() const { return static_cast<int>(FResults.size()); }
    QStringList ResultCells(int row) const;
    void ResultSelected(int row) { FSelected = row; }
    // The row of the caller's articles selected; -1 for none.
    int GetSelectedItem() const;

    // OK without a selected row warns (message 187, the cable search 186) and closes all the
    // same: the caller then gets no article.
    int OKNotice() const override;

    void Answer(TAdvancedSearchForm& form) const { form.Chosen = GetSelectedItem(); }

private:
    bool Matches(const TArticleRow& row) const;

    TAdvancedSearchForm FForm;
    int FLibrary = 0;
    int FKind = 0;
    QString FCode;
    QString FArticle;
    QString FDescription;
    QString FMaker;
    std::vector<int> FResults;
    int FSelected = -1;
};
