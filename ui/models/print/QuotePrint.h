#pragma once
// The bill of materials and quote print (Tfm_stampa_preventivi) without widgets: the printable
// article list of the chosen part of the project, grouped by product family and category,
// served through the pipeline Connessione1 to a report with the company header, the columns
// code, article, description, the three quantities, unit price and amount, category
// subtotals and the total without VAT (its layout the definition bom.rtm of the print layouts,
// ReportBuilder.h); the price options of the form and the CSV export.
//
// Without prices the price columns go and the quantity columns move right by the shift: the
// right edge of the column-title shape rpShape13 (12 to 186 mm) less the left of the price
// line rpLine58 (149 mm), 37 mm; the description widens by as much.

#include "DialoghiProgetto.h"
#include "PrintFormModel.h"

#include <QString>
#include <functional>
#include <memory>

class TBillHolder;
class TListArticoliStampa;
class TPrintEnvironment;
struct TPrintUserData;
class TProgetto;
class TrpJITPipeline;
class TrpReport;

// The price option controls: their values and whether each is enabled.
struct TQuotePriceControls {
    bool Prices = true;          // CkPrezzi
    bool LongDescriptions = false; // ckDescrizione
    int PriceIndex = 0;          // cbPrezzi: the price list kind - 1
    bool Vat = false;            // ckIVA
    int VatIndex = 0;            // cbIVA: 0 the first VAT rate
    bool Discount = false;       // ckSconto
    int DiscountIndex = 0;       // cbSconto: 0 a percentage, 1 an amount
    bool GroupCosts = false;     // ckRaggruppa
    QString DiscountText = QStringLiteral("0"); // edSconto
    // Enabled states as UpdatePriceOptions leaves them.
    bool PriceGroupEnabled = true; // gbPrezzi, lbPrezzi, cbPrezzi, ckIVA, ckSconto
    bool VatKindEnabled = false;   // cbIVA
    bool DiscountEnabled = false;  // cbSconto, edSconto, lbSimboloSconto
    bool GroupCostsEnabled = false;
    QString DiscountSymbol = QStringLiteral("%"); // lbSimboloSconto
    friend bool operator==(const TQuotePriceControls&, const TQuotePriceControls&) = default;
};

class TQuotePrint : public TPrintFormModel {
public:
    using TArticleListSource =
        std::function<std::unique_ptr<TListArticoliStampa>(const TBillHolder* scope, int priceKind)>;
    // The field names of the pipeline, in position order.
    static const QStringList& FieldNames();
    // The names of the components LayoutPrezzi hides, moves right and widens.
    static const QStringList& PriceComponents();
    static const QStringList& QuantityComponents();
    static const QStringList& DescriptionComponents();

    explicit TQuotePrint(TPrintEnvironment& environment);
    ~TQuotePrint();
    TQuotePrint(const TQuotePrint&) = delete;
    TQuotePrint& operator=(const TQuotePrint&) = delete;

    // The project (also the chosen object), where its article lists come from and its quote
    // options, which the price controls start from. CkPrezziCaption then names the currency.
    void SetProject(const TProgetto* project, TArticleListSource articleList, const TQuoteOptions& quote);
    QString CkPrezziCaption;
    // The chosen tree object and its name, for the article list and the footer.
    void ShowObjectInfo(const TBillHolder* object, const QString& name);

    TQuotePriceControls Controls;
    // The enabled states follow the controls, and so does the quote: true when the quote
    // changed (the project is then to be marked modified). Nothing while updating.
    bool UpdatePriceOptions();
    const TQuoteOptions& Quote() const { return FQuote; }
    int Updating = 0; // the updating guard
    // edSconto left: a non-negative number becomes the discount value (true); anything else
    // keeps it (false: the focus goes back to the field).
    bool SetDiscountText(const QString& text);
    double DiscountValue() const { return FDiscountValue; }

    // Rebuilds the list, fills the header, the footer, the totals and the layout; false when
    // the list is empty, or when a number would not fit its column (Refusal then says which:
    // the print never shows a number cut).
    bool PrepareReport();
    // Why the last PrepareReport refused to print: the article, the field and its text; empty
    // when it did not.
    const QString& Refusal() const { return FRefusal; }
    // Switches the columns with or without prices; nothing when that layout is in force.
    void LayoutPrezzi(bool withPrices);
    double Shift() const { return FShift; }
    // The value of the field for the pipeline's current record (empty outside the list).
    TrpVariant GetFieldValue(const QString& field) const;
    const TListArticoliStampa* Articles() const { return FArticles.get(); }
    // The total of the list (Σ quantity x unit price) as PrepareReport wrote it.
    double Total() const;

    // Print (the printer) and Preview (the screen); an empty list shows message 69, a number that
    // does not fit its column the refusal, and prints nothing.
    bool PrintReport(TrpDeviceChoice device);
    // The same for the report as the last PrepareReport left it (prepared: what it answered).
    bool PrintAsPrepared(bool prepared, TrpDeviceChoice device);
    // The export: the list rebuilt for the chosen object and written by the project's CSV
    // writer (".csv" added to a name without extension) with the prices and descriptions as
    // chosen and the checked discount. EOndaError when writing fails (the old file stays).
    // Returns the name written.
    QString Export(const QString& fileName);

    TrpJITPipeline& Connessione1() const;

private:
    void BuildReport();
    void RebuildArticles();
    void PackContacts(const TPrintUserData& user);
    // Why a number of the list would not fit its column (quantities, and with prices the unit
    // price, the amount, the subtotals and the total); empty when every one fits.
    QString NumberThatDoesNotFit(const QString& money) const;

    const TProgetto* FProject = nullptr;
    TArticleListSource FArticleList;
    const TBillHolder* FSelected = nullptr;
    QString FSelectedName;
    TQuoteOptions FQuote;
    double FDiscountValue = 0;
    bool FLayoutWithPrices = true;
    double FShift = 0;
    // The top of the header's first contact line and the distance to the next, as the layout
    // places them (thousandths of a millimetre).
    int FContactTop = 0;
    int FContactStep = 0;
    int FGroup7FooterHeight = 0; // thousandths
    std::unique_ptr<TListArticoliStampa> FArticles;
    QString FRefusal;
};
