/*
 * Filters the form's articles by the chosen criteria and keeps the hits as indexes into
 * FForm.Articles. RicercaButtonClick rebuilds FResults through Matches and then sorts it;
 * ResultCells and GetSelectedItem go through that list to get from a result row to its article.
 * SetCriteria only stores the texts, so the results stay as they are until the next search.
 */
#include "RicercaAvanzataModel.h"

#include "CatalogoDispositivi.h"
#include "Libreria.h"
#include "PuntiContatto.h"

#include <algorithm>

TRicercaAvanzataModel::TRicercaAvanzataModel(const TAdvancedSearchForm& form) : FForm(form) {
    if (FForm.Cable.CableClass.isEmpty()) FForm.Cable.CableClass = ConnectorAny;
}

QStringList TRicercaAvanzataModel::LibraryItems() const {
    QStringList items{QString()};
    for (const TLibraryRow& library : FForm.Libraries)
        items.append(library.Name);
    return items;
}

QStringList TRicercaAvanzataModel::KindItems() const {
    return QStringList{QString()} + DeviceKindNames();
}

void TRicercaAvanzataModel::SetCriteria(const QString& code, const QString& article,
                                        const QString& description, const QString& maker) {
    FCode = code;
    FArticle = article;
    FDescription = description;
    FMaker = maker;
}

bool TRicercaAvanzataModel::Matches(const TArticleRow& row) const {
    if (row.Superseded) return false;
    const bool catalogue = row.RowKind == TArticleRow::rkDevice || row.RowKind == TArticleRow::rkCable;
    // Row 0 of the combo is the empty item, so row 1 stands for Libraries[0]. Zero, a negative
    // number or one past the end means every library: with two libraries, 3 does too.
    const bool everyLibrary = FLibrary <= 0 || FLibrary > static_cast<int>(FForm.Libraries.size());
    if (catalogue && !everyLibrary && row.Library != FForm.Libraries[static_cast<size_t>(FLibrary - 1)].Guid)
        return false;
    switch (FForm.Kind) {
    case TAdvancedSearchForm::skDevice:
        if (row.RowKind != TArticleRow::rkDevice || row.Connector) return false;
        // KindItems also starts with an empty row, hence the shift: row 3 selects device kind 2,
        // and row 0 accepts every kind.
        if (FKind > 0 && row.DeviceKind != FKind - 1) return false;
        break;
    case TAdvancedSearchForm::skCable:
        if (row.RowKind != TArticleRow::rkCable || !CableRowFits(row, FForm.Cable)) return false;
        break;
    default:
        // Custom products only when every library is searched.
        if (!catalogue && !everyLibrary) return false;
        break;
    }
    const bool description = TextFilterMatches(FDescription, row.Description) ||
                             TextFilterMatches(FDescription, row.ShortDescription);
    // Labour rows are judged by their descriptions alone; the code, article and maker criteria do
    // not exclude them.
    if (row.RowKind == TArticleRow::rkLabour) return description;
    return TextFilterMatches(FCode, row.Code) && TextFilterMatches(FArticle, row.Article) && description &&
           TextFilterMatches(FMaker, row.Maker);
}

void TRicercaAvanzataModel::RicercaButtonClick() {
    FResults.clear();
    FSelected = -1;
    for (int i = 0; i < static_cast<int>(FForm.Articles.size()); ++i)
        if (Matches(FForm.Articles[static_cast<size_t>(i)])) FResults.push_back(i);
    // Library by library in the order the rows bring them, devices before cables, the custom
    // products last.
    QStringList libraries;
    for (const TArticleRow& row : FForm.Articles)
        if (!row.Library.isEmpty() && !libraries.contains(row.Library)) libraries.append(row.Library);
    // The sort key is the library's position, then the row kind. A row without a library gets the
    // position after the last one, for example 2 when there are libraries 0 and 1.
    const auto place = [&](int index) {
        const TArticleRow& row = FForm.Articles[static_cast<size_t>(index)];
        const qsizetype library = row.Library.isEmpty() ? libraries.size() : libraries.indexOf(row.Library);
        return std::pair{library, row.RowKind};
    };
    // The indexes were collected in ascending order, and the stable sort keeps that order among
    // rows with equal keys.
    std::stable_sort(FResults.begin(), FResults.end(), [&](int a, int b) { return place(a) < place(b); });
}

QStringList TRicercaAvanzataModel::ResultCells(int row) const {
    if (row < 0 || row >= ResultCount()) return {};
    const TArticleRow& article = FForm.Articles[static_cast<size_t>(FResults[static_cast<size_t>(row)])];
    return {article.Code, article.Article, article.Maker, article.LibraryName, article.ShortDescription};
}

int TRicercaAvanzataModel::GetSelectedItem() const {
    return FSelected >= 0 && FSelected < ResultCount() ? FResults[static_cast<size_t>(FSelected)] : -1;
}

int TRicercaAvanzataModel::OKNotice() const {
    if (GetSelectedItem() >= 0) return -1;
    return FForm.Kind == TAdvancedSearchForm::skCable ? 186 : 187;
}
