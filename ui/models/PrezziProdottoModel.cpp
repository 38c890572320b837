/*
 * Edits price overrides for articles in a grid, and holds the search form that narrows the grid
 * down. The rows shown come either from the last search over all articles or from the project's
 * articles, and the selection is a list of indexes into them. Overrides live apart from the rows
 * in FPrices, found by article code and library, so changing the rows shown does not lose them.
 * Applying the edits writes to this working list, and the caller's form receives the result
 * through Answer.
 */
#include "PrezziProdottoModel.h"

#include "Formatting.h"
#include "Impostazioni.h"
#include "Localizzazione.h"

#include <algorithm>

namespace {

// The question of "Applica" (a caption of the form, not a message).
constexpr int CaptionApply = 467;

// The four edits and the override values they set.
struct TPriceEdit {
    const char* Edit;
    QString TPrezziProdotto::*Value;
};
// This one table names the edits, gives the order in which they are checked and says which member
// each one fills, so a new edit needs a single entry here.
const TPriceEdit PriceEdits[] = {
    {"edPrezzoAcquisto", &TPrezziProdotto::NetPurchasePrice},
    {"edScontoListino", &TPrezziProdotto::ListDiscount},
    {"edPrezzoVendita", &TPrezziProdotto::NetSellingPrice},
    {"edMargineGuadagno", &TPrezziProdotto::Margin},
};

} // namespace

// ---- the price form

TPrezziProdottoModel::TPrezziProdottoModel(const TProductPricesForm& form)
    : FAll(form.Articles), FFound(form.Articles), FProject(form.ProjectArticles), FLibraries(form.Libraries),
      FCategories(form.Categories), FPattern(form.DisplayPattern), FPrices(form.Prices) {
    // Each edit gets its entry now because TextEdited and ExitCheck pass over names that FTexts
    // does not hold.
    for (const TPriceEdit& edit : PriceEdits) FTexts[QLatin1String(edit.Edit)] = QString();
    Show(FFound);
}

// The selection holds indexes into the rows replaced here, so it is dropped with them.
void TPrezziProdottoModel::Show(const std::vector<TPriceArticleRow>& rows) {
    FShown = rows;
    FSelected.clear();
}

// Both code and library must match, as the same code in another library is another article. Gives
// null when the article has no override.
const TPrezziProdotto* TPrezziProdottoModel::Override(const TPriceArticleRow& row) const {
    for (const TPrezziProdotto& price : FPrices)
        if (price.Code == row.Article.Code && price.Library == row.Article.LibraryId) return &price;
    return nullptr;
}

// The cast is sound because this overload runs on a non-const model, whose FPrices may be written.
// The pointer holds until FPrices next grows.
TPrezziProdotto* TPrezziProdottoModel::Override(const TPriceArticleRow& row) {
    return const_cast<TPrezziProdotto*>(std::as_const(*this).Override(row));
}

QStringList TPrezziProdottoModel::Cells(int row) const {
    if (row < 0 || row >= RowCount()) return {};
    const TPriceArticleRow& article = FShown[size_t(row)];
    // A value of the override as the currency shows amounts; empty when not set.
    const auto shown = [this](const QString& text) {
        if (text.isEmpty()) return QString();
        const std::optional<double> value = ParseUserNumberText(text);
        // Text that does not parse as a number is shown as it stands rather than hidden.
        return value ? FormatFloat(FPattern, *value) : text;
    };
    QStringList cells{article.Article.Code, article.Article.Article, article.Article.ShortDescription,
                      ShortestText(article.ListPrice), QString(), QString(), QString(), QString()};
    if (const TPrezziProdotto* price = Override(article)) {
        // The list price kept in the override takes the place of the article's own; the other four
        // price columns stay empty without an override.
        if (!price->KeptListPrice.isEmpty()) cells[3] = shown(price->KeptListPrice);
        cells[4] = shown(price->ListDiscount);
        cells[5] = shown(price->NetPurchasePrice);
        cells[6] = shown(price->Margin);
        cells[7] = shown(price->NetSellingPrice);
    }
    return cells;
}

// Leaves valid, ascending, distinct indexes: 3, 1, 3, -1 becomes 1, 3 when there are at least four
// rows. ImpostaButtonClick relies on this to index FShown unchecked. The sort must precede unique,
// which removes neighbouring duplicates only.
void TPrezziProdottoModel::SelectRows(std::vector<int> rows) {
    std::erase_if(rows, [this](int row) { return row < 0 || row >= RowCount(); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    FSelected = std::move(rows);
}

QString TPrezziProdottoModel::Text(const QString& edit) const {
    const auto found = FTexts.find(edit);
    return found == FTexts.end() ? QString() : found->second;
}

void TPrezziProdottoModel::TextEdited(const QString& edit, const QString& text) {
    if (FTexts.count(edit)) FTexts[edit] = text;
}

QStringList TPrezziProdottoModel::ExitChecked() const {
    QStringList edits;
    for (const TPriceEdit& edit : PriceEdits) edits.append(QLatin1String(edit.Edit));
    return edits;
}

TCheck TPrezziProdottoModel::ExitCheck(const QString& control) {
    if (!FTexts.count(control)) return std::nullopt;
    const QString text = Text(control);
    // A blank edit is accepted, since it stands for a value that is not set.
    if (!text.trimmed().isEmpty() && !IsAmountText(text)) return RefuseFocus(control);
    return std::nullopt;
}

TCheck TPrezziProdottoModel::ImpostaButtonClick() {
    if (FSelected.empty()) return std::nullopt;
    // All the edits are checked again before the question, so nothing is written when one of them
    // is refused.
    for (const QString& edit : ExitChecked())
        if (TCheck refusal = ExitCheck(edit)) return refusal;
    if (UIServices().MessageBox(TMsgKind::Information, QString(), CaptionText(CaptionApply), TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        return std::nullopt;
    for (int row : FSelected) {
        const TPriceArticleRow& article = FShown[size_t(row)];
        // Without a code an override could not be told from that of another such article in the
        // library.
        if (article.Article.Code.isEmpty()) continue;
        TPrezziProdotto* price = Override(article);
        if (!price) {
            TPrezziProdotto added;
            added.Code = article.Article.Code;
            added.Library = article.Article.LibraryId;
            FPrices.push_back(added);
            // Taken after push_back, which may move the elements and make earlier pointers
            // invalid.
            price = &FPrices.back();
        }
        // All four values are replaced on each selected row, also those whose edit is blank. An
        // existing override's KeptListPrice is not touched.
        for (const TPriceEdit& edit : PriceEdits) price->*edit.Value = StoredNumberText(Text(QLatin1String(edit.Edit)));
    }
    return std::nullopt;
}

bool TPrezziProdottoModel::CercaButtonClick() {
    if (FProjectOnly) return false;
    // The form works on a copy, so cancelling keeps the last criteria, and the next search opens
    // with those last confirmed.
    TProductSearchForm search = FCriteria;
    search.Libraries = FLibraries;
    search.Categories = FCategories;
    if (UIServices().ShowForm(search) != ModalResultOk) return false;
    FCriteria = search;
    FFound.clear();
    // Filters all the articles, not the previous result, so a wider search brings rows back.
    for (const TPriceArticleRow& row : FAll)
        if (ProductSearchMatches(row, FCriteria)) FFound.push_back(row);
    Show(FFound);
    return true;
}

// Unticking returns to the last search result, not to the full list. A tick while the choice is
// not enabled counts as unticked.
void TPrezziProdottoModel::ckArticoliProgettoClick(bool ticked) {
    FProjectOnly = ticked && ProjectOnlyEnabled();
    Show(FProjectOnly ? FProject : FFound);
}

void TPrezziProdottoModel::Answer(TProductPricesForm& form) const {
    form.Prices.clear();
    // An override whose values have all been cleared is left out, which is how it gets removed.
    for (const TPrezziProdotto& price : FPrices)
        if (!price.HasNoValues()) form.Prices.push_back(price);
}

// ---- the search form

TCercaProdottiModel::TCercaProdottiModel(const TProductSearchForm& form) : FForm(form) {
    // A library or category given that no row shows is not kept.
    if (LibraryIndex() < 0) FForm.Library.clear();
    if (CategoryIndex() < 0) FForm.Category.clear();
}

// The leading empty item stands for no library, so the libraries start at index 1.
QStringList TCercaProdottiModel::LibraryItems() const {
    QStringList items{QString()};
    for (const TLibraryRow& library : FForm.Libraries) items.append(library.Name);
    return items;
}

QStringList TCercaProdottiModel::CategoryItems() const {
    return QStringList{QString()} + FForm.Categories;
}

// An empty library gives 0 and one not in the list gives -1, which the constructor uses to drop
// it.
int TCercaProdottiModel::LibraryIndex() const {
    return static_cast<int>(LibraryItems().indexOf(FForm.Library));
}

int TCercaProdottiModel::CategoryIndex() const {
    return static_cast<int>(CategoryItems().indexOf(FForm.Category));
}

// Index 0, a negative index and one past the end all mean no library. With libraries A and B,
// index 2 selects B.
void TCercaProdottiModel::LibrarySelected(int index) {
    const QStringList items = LibraryItems();
    FForm.Library = index > 0 && index < items.size() ? items[index] : QString();
}

QString TCercaProdottiModel::Text(const QString& edit) const {
    if (edit == QLatin1String("edCodice")) return FForm.Code;
    if (edit == QLatin1String("edArticolo")) return FForm.Article;
    if (edit == QLatin1String("edDescrizione")) return FForm.Description;
    if (edit == QLatin1String("edProduttore")) return FForm.Maker;
    return QString();
}

void TCercaProdottiModel::TextEdited(const QString& edit, const QString& text) {
    if (edit == QLatin1String("edCodice")) FForm.Code = text;
    if (edit == QLatin1String("edArticolo")) FForm.Article = text;
    if (edit == QLatin1String("edDescrizione")) FForm.Description = text;
    if (edit == QLatin1String("edProduttore")) FForm.Maker = text;
}

void TCercaProdottiModel::Answer(TProductSearchForm& form) const {
    form = FForm;
}
