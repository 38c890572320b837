#pragma once
// The contracts of the forms that edit the commercial lists of a project or of the settings:
// the custom products (additional products and labour items) and the one-item forms the list
// editor opens, and the price overrides with their product search. The lists travel as their
// records.

#include "ArticleRows.h"
#include "Prezzi.h"
#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String PrezziProdotto{"Tfm_prezzi_prodotto"};
inline constexpr QLatin1String CercaProdotti{"Tfm_cerca_prodotti"};
inline constexpr QLatin1String ProdottiPersonalizzati{"Tfm_prodotti_personalizzati"};
inline constexpr QLatin1String ProdottoAggiuntivo{"Tfm_prodottoAggiuntivo"};
inline constexpr QLatin1String Manodopera{"Tfm_manodopera"};
} // namespace FormNames

// The custom-products editor over a copy of one list (the project's or the general one).
struct TCustomProductsForm : TFormContract<TCustomProductsForm> {
    QString FormName() const override { return FormNames::ProdottiPersonalizzati; }
    void VisitFields(TFormFields& fields) override;
    // Shown: whether the editor serves the general list (its "Copia" then copies into the
    // project's), and the identities the other list holds (a copy skips them).
    bool ServesGeneral = false;
    QStringList OtherIdentities;
    // Edited: the list as the grids hold it on OK.
    std::vector<TProdottoAggiuntivo> Products;
    std::vector<TManodopera> Labour;
    // Answered however the editor closed: the items "Copia" gave the other list, in order,
    // none of an identity the other list held.
    std::vector<TProdottoAggiuntivo> CopiedProducts;
    std::vector<TManodopera> CopiedLabour;
};

// One additional product: shown as it stands (a new one with a fresh identity), edited.
struct TAdditionalProductForm : TFormContract<TAdditionalProductForm> {
    QString FormName() const override { return FormNames::ProdottoAggiuntivo; }
    void VisitFields(TFormFields& fields) override;
    TProdottoAggiuntivo Product;
};

// One labour item.
struct TLabourForm : TFormContract<TLabourForm> {
    QString FormName() const override { return FormNames::Manodopera; }
    void VisitFields(TFormFields& fields) override;
    TManodopera Labour;
};

// The lists of a TListProdottiPersonalizzati as records, and back.
void CustomProductsToForm(const TListProdottiPersonalizzati& list, TCustomProductsForm& form);
std::unique_ptr<TListProdottiPersonalizzati> CustomProductsFromForm(const TCustomProductsForm& form);
// Appends to the list the copies whose identity it lacks; the number appended.
int AppendCopied(const TCustomProductsForm& form, TListProdottiPersonalizzati& list);
// The identities of the list's additional products, then of its labour items.
QStringList CustomProductIdentities(const TListProdottiPersonalizzati& list);

// ---- the price overrides

// An article the price form lists: its row (code, library identity, texts), its own list price
// and the name of the top-level group of its library that holds it (the category a search
// compares).
struct TPriceArticleRow {
    TArticleRow Article;
    double ListPrice = 0;
    QString Category;
};

// The price form over a copy of one price list (the project's or the general one).
struct TProductPricesForm : TFormContract<TProductPricesForm> {
    QString FormName() const override { return FormNames::PrezziProdotto; }
    void VisitFields(TFormFields& fields) override;
    // ---- shown
    // Every device (connectors included) and then every cable article of each library but the
    // graphic tools', library by library.
    std::vector<TPriceArticleRow> Articles;
    // The project's articles in use, by article name; none for the general list.
    std::vector<TPriceArticleRow> ProjectArticles;
    // What the search offers: the libraries without tool items and the names of their
    // top-level device groups, then cable groups, library by library (names may repeat).
    std::vector<TLibraryRow> Libraries;
    QStringList Categories;
    // The current currency: its symbol and the pattern its amounts are shown with.
    QString CurrencySymbol;
    QString DisplayPattern;
    // ---- edited: the overrides; on OK those with a value
    std::vector<TPrezziProdotto> Prices;
};

// The product search: the criteria, each an empty text for none.
struct TProductSearchForm : TFormContract<TProductSearchForm> {
    QString FormName() const override { return FormNames::CercaProdotti; }
    void VisitFields(TFormFields& fields) override;
    // Shown: the libraries and categories offered (as the price form has them).
    std::vector<TLibraryRow> Libraries;
    QStringList Categories;
    // Edited: a library's name, the filters and a category's name.
    QString Library;
    QString Code;
    QString Article;
    QString Description;
    QString Maker;
    QString Category;
};

// Whether the article passes the search's criteria: its library's name (none: every library),
// its category (letter case aside; none: every category), and each filter found in its field
// without regard to the case of A-Z: the code, the article, either description, the maker.
bool ProductSearchMatches(const TPriceArticleRow& row, const TProductSearchForm& criteria);

// The price list as records, and back (entries without a value are left out).
std::vector<TPrezziProdotto> PriceListToForm(const TListPrezziProdotto& list);
std::unique_ptr<TListPrezziProdotto> PriceListFromForm(const std::vector<TPrezziProdotto>& prices);
// The articles of the libraries the price form lists and the search it offers (the graphic
// tools' library left out).
void FillPriceArticles(const TListLibrerie& libraries, TProductPricesForm& form);
