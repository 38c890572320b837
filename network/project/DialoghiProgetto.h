#pragma once
// The contracts of the forms a project shows: its properties, its financial parameters
// (DialogoFinanziario.h, shared with the settings), the
// substitution of an article, the articles modified since a project was saved, the change of
// nation while a project is opened, and the print dialogs.

#include "ArticleRows.h"
#include "ArticoliStampa.h"
#include "DialogoFinanziario.h"
#include "Impostazioni.h"
#include "Metafile.h"
#include "Progetto.h"
#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String ParamsProgetto{"Tfm_params_progetto"};
inline constexpr QLatin1String SostituzioneDispositivo{"Tfm_SostituzioneDispositivo"};
inline constexpr QLatin1String SostituzioneCavo{"Tfm_sostituzionecavo"};
inline constexpr QLatin1String ProdottiExtra{"Tfm_prodotti_extra"};
inline constexpr QLatin1String UpgradeNazione{"Tfm_upgrade_nazione"};
inline constexpr QLatin1String UpgradeProdottiExtra{"Tfm_upgrade_prodotti_extra"};
inline constexpr QLatin1String StampaPreventivi{"Tfm_stampa_preventivi"};
inline constexpr QLatin1String StampaSchema{"Tfm_stampa_schema"};
inline constexpr QLatin1String StampaTestPoint{"Tfm_stampa_testpoint"};
} // namespace FormNames

class TBillHolder;

// ---- the project's properties

// One activity of the project's diary.
struct TActivityRow {
    double DateTime = 0; // a date-time number
    QString Description;
    friend bool operator==(const TActivityRow&, const TActivityRow&) = default;
};

// The project form: its texts, dates, customer, installer and diary.
struct TProjectParamsForm : TFormContract<TProjectParamsForm> {
    QString FormName() const override { return FormNames::ParamsProgetto; }
    void VisitFields(TFormFields& fields) override;
    // ---- shown
    double CreationDate = 0;
    double SaveDate = 0;
    QString CreationDateText; // the caption and the long date with the time
    QString SaveDateText;
    // ---- edited
    QString Name; // an empty name is not taken
    QString Author;
    QString Description;
    QString Release;
    QString OfferNumber;
    double OfferDate = 0;
    QString OrderNumber;
    double OrderDate = 0;
    QString Installation;
    TCustomerTexts Customer;
    TInstallerTexts Installer;
    std::vector<TActivityRow> Activities;
};

// ---- substitution of an article

// An article in use and the articles that may replace it.
struct TSubstitutionRow {
    TArticleRow Article;
    std::vector<TArticleRow> Replacements;
};

// The substitution form of devices or of cables.
struct TSubstitutionForm : TFormContract<TSubstitutionForm> {
    // FormNames::SostituzioneDispositivo or FormNames::SostituzioneCavo.
    QString Form;
    QString FormName() const override { return Form; }
    void VisitFields(TFormFields& fields) override;
    std::vector<TSubstitutionRow> Articles; // shown
    // Edited: the row of the article to replace and the row of its replacement (-1: none),
    // and where: 0 the selection, 1 the current sheet, 2 every sheet.
    int Article = -1;
    int Replacement = -1;
    int Scope = 0;
};

// ---- opening a project

// An article of the project's own library that was modified in the catalogue.
struct TModifiedArticleRow {
    QString Code;
    QString Article;
    QString Description;
    QString Library; // the loaded library the article comes from; empty when none is loaded
    bool Cable = false; // a cable article, else a device article
    friend bool operator==(const TModifiedArticleRow&, const TModifiedArticleRow&) = default;
};

// The list of the modified articles of a project just opened: shown only. Devices first, then
// cables.
struct TModifiedArticlesForm : TFormContract<TModifiedArticlesForm> {
    QString FormName() const override { return FormNames::ProdottiExtra; }
    void VisitFields(TFormFields& fields) override;
    std::vector<TModifiedArticleRow> Articles;
};

// The wizard that removes modified articles from the project: the rows as the notice shows
// them; answered, when it ended with "Fine", the rows ticked and confirmed for removal (in row
// order; empty when nothing was ticked or the removal was declined).
struct TObsoleteProductsForm : TFormContract<TObsoleteProductsForm> {
    QString FormName() const override { return FormNames::UpgradeProdottiExtra; }
    void VisitFields(TFormFields& fields) override;
    std::vector<TModifiedArticleRow> Articles; // shown
    std::vector<int> Removed;                  // answered
};

// One row of a page of the nation wizard: an article and its list price before and after.
struct TNationPriceRow {
    QString Code;
    QString Article;
    QString Description;
    QString Library;
    QString OldPrice;
    QString NewPrice;
    friend bool operator==(const TNationPriceRow&, const TNationPriceRow&) = default;
};

// The nation-change wizard of a project made with another nation or currency: it shows the
// rows of its three listing pages, computed when the project asked for it; ended with "Fine",
// the project applies the changes and takes the current nation and currency.
struct TNationUpgradeForm : TFormContract<TNationUpgradeForm> {
    QString FormName() const override { return FormNames::UpgradeNazione; }
    void VisitFields(TFormFields& fields) override;
    QString InstallationCurrency; // shown: the project's codes
    QString InstallationNation;
    // The price overrides whose kept list price is dropped (old: the kept price, new: the
    // article's list price).
    std::vector<TNationPriceRow> KeptPrices;
    // The articles of the project's own library, whose list price becomes 0.
    std::vector<TNationPriceRow> OwnArticles;
    // The additional products, then the labour items, whose list price or rate becomes "0".
    std::vector<TNationPriceRow> CustomProducts;
};

// ---- printing

// What the schematic print shows on the sheets' pictures.
struct TSheetPictureOptions {
    bool CalculationValues = false; // the ports show the calculation's results
    bool Texts = true;              // free texts
    bool Labels = true;             // the devices' and cables' labels
    bool DeviceNumbers = false;
    bool TestPoints = false;
    bool Graphics = true; // free drawing
    bool Background = true;
    friend bool operator==(const TSheetPictureOptions&, const TSheetPictureOptions&) = default;
};

// One sheet's picture to print: the whole work area (Width x Height tenths of a millimetre; the
// picture's physical size is the work area), the sheet's left and top page margins (tenths).
struct TSheetPicture {
    QString Name;
    std::unique_ptr<TMetafile> Picture;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t LeftMargin = 150;
    int32_t TopMargin = 150;
};

// The schematic and the test-point print dialogs: they print the project, which they only
// read.
struct TPrintForm : TFormContract<TPrintForm> {
    // FormNames::StampaSchema or FormNames::StampaTestPoint.
    QString Form;
    QString FormName() const override { return Form; }
    const TProgetto* Project = nullptr;
    // The pictures of the project's unfrozen sheets in tree order, recorded at scale times the
    // screen's resolution (TProgetto::SheetPictures).
    using TSheetPicturesFunction =
        std::function<std::vector<TSheetPicture>(const TSheetPictureOptions& options, double scale)>;
    TSheetPicturesFunction SheetPictures;
};

// The quote print dialog: it prints the project's article list and edits the quote options.
struct TQuotePrintForm : TFormContract<TQuotePrintForm> {
    QString FormName() const override { return FormNames::StampaPreventivi; }
    const TProgetto* Project = nullptr;
    // The printable article list of a scope priced with a price kind (TProgetto::
    // BuildPrintArticleList).
    std::function<std::unique_ptr<TListArticoliStampa>(const TBillHolder* scope, int priceKind)> ArticleList;
    TQuoteOptions Quote; // edited
};
