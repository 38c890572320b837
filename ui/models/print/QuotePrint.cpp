/*
 * Builds the bill-of-materials report on a JIT pipeline, fills it from a project and refuses it
 * when a number is too wide for its column. The constructor loads the layout once; SetProject and
 * ShowObjectInfo then choose the project and the object whose articles are listed. PrepareReport
 * rebuilds the rows, measures their numbers and fills the components; while printing, the pipeline
 * asks GetFieldValue for the row at its current index. Controls holds the state of the form's
 * price options, FQuote the quote options taken from it, and FArticles the rows that preparing,
 * printing and export share.
 */
#include "QuotePrint.h"

#include "ArticoliStampa.h"
#include "Band.h"
#include "DBCalc.h"
#include "Formatting.h"
#include "Image.h"
#include "JITPipeline.h"
#include "Localizzazione.h"
#include "Memo.h"
#include "OndaError.h"
#include "PlainText.h"
#include "PrintEnvironment.h"
#include "PrintFormTexts.h"
#include "Progetto.h"
#include "Region.h"
#include "Report.h"
#include "SchedaArticolo.h"
#include "TextComponents.h"
#include "UIServices.h"
#include "Units.h"
#include "ValuteNazioni.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_set>

namespace {

// Widths of texts in the fonts of components, in thousandths, measured as the report measures the
// texts it prints (at its printer's resolution when it has one); a canvas for each component,
// made at its first text, serves all its texts.
class TTextWidths {
public:
    // Canvases are keyed by the component's address and take its font once, so neither the
    // component nor its font may change while this object lives. NumberThatDoesNotFit makes a new
    // one for each check, which picks up a font or printer changed between two prints.
    int Of(const TrpComponent& component, const QString& text) {
        const TrpCustomPrinter* printer = component.GetPrinter();
        std::unique_ptr<TCanvas>& canvas = FCanvases[&component];
        if (!canvas) {
            canvas = TrpPlainText::NewMeasuringCanvas();
            canvas->SetFont(CanvasFontOf(component.Font(),
                                         printer ? printer->GetPixelsPerInch().y() : ScreenPixelsPerInch));
        }
        // The printer that set the canvas resolution also sets the unit converted from; without
        // one both fall back to the screen, so the two agree.
        return UnitsToMMThousandths(printer ? utPrinterPixels : utScreenPixels, 0, printer,
                                    canvas->TextExtent(text).width());
    }

private:
    std::map<const TrpComponent*, std::unique_ptr<TCanvas>> FCanvases;
};

// A column of numbers of the bill: the values already found to fit it, as it shows them, are
// remembered, so that a quantity or a price met again is not formatted and measured again.
class TNumberColumn {
public:
    // The component is held by reference and must outlive the column. The format has to give the
    // very text the report prints, or the width checked is not the width printed.
    TNumberColumn(const TrpComponent& component, std::function<QString(double)> format)
        : FComponent(component), FFormat(std::move(format)) {}

    // The text of the value when it is wider than the column; nothing when it fits.
    std::optional<QString> TextThatDoesNotFit(double value, TTextWidths& widths) {
        // By its bits: values that format alike may differ (0 and -0), equal bits never do.
        const auto key = std::bit_cast<uint64_t>(value);
        // Only fitting values are remembered: the check ends at the first one that does not fit.
        if (FFitting.contains(key)) return std::nullopt;
        QString text = FFormat(value);
        if (widths.Of(FComponent, text) > FComponent.mmWidth()) return text;
        FFitting.insert(key);
        return std::nullopt;
    }

private:
    const TrpComponent& FComponent;
    std::function<QString(double)> FFormat;
    std::unordered_set<uint64_t> FFitting;
};

QString CurrencySymbol(const TProgetto& project) {
    // The list lives only for this call, so the symbol is returned by value.
    const TListValuta currencies;
    return CatalogueCurrency(project.Libraries(), currencies).Symbol;
}

} // namespace

// The order must match the types given to AddPipeline in BuildReport, place by place: DESCRIZIONE
// is the fifth name and dtMemo the fifth type, and from QUANTITA on they are doubles. A field
// added here needs its type there and, to have a value of its own, a case in GetFieldValue.
const QStringList& TQuotePrint::FieldNames() {
    static const QStringList names{"MACRO",    "CATEGORIA",      "CODICE",      "ARTICOLO", "DESCRIZIONE", "SINTETICA",
                                   "QUANTITA", "QUANTITASCHEMA", "QUANTITAADD", "PREZZO",   "IMPORTO"};
    return names;
}

const QStringList& TQuotePrint::PriceComponents() {
    static const QStringList names{"lbPrezzoReport1", "lbPrezzoReport2", "lbImportoReport1", "rpLine58", "rpLine59",
                                   "rpDBTextPrezzo", "rpDBTextImporto", "lbTotaleCategoriaReport1",
                                   "rpDBCalcTotaleCategoria", "rpRegionTotale", "rpRegionIVA", "rpRegionSconto"};
    return names;
}

// LayoutPrezzi adds one and the same shift to the left edge of these, so titles, lines and values
// stay aligned with each other.
const QStringList& TQuotePrint::QuantityComponents() {
    static const QStringList names{"lbQuantita1Report1", "lbQuantita2Report1", "lbQuantita3Report1",
                                   "lbQuantita4Report1", "lbQuantita5Report1", "lbQuantita6Report1",
                                   "rpLine48",           "rpLine49",           "rpLine57",
                                   "rpDBTextQuantitaSchema", "rpDBTextQuantitaAdd", "rpDBTextQuantita"};
    return names;
}

const QStringList& TQuotePrint::DescriptionComponents() {
    static const QStringList names{"lbDescrizioneReport1", "rpDBMemoDescrizione"};
    return names;
}

TQuotePrint::TQuotePrint(TPrintEnvironment& environment)
    : TPrintFormModel(environment, QStringLiteral("Report")) {
    BuildReport();
}

TQuotePrint::~TQuotePrint() = default;

TrpJITPipeline& TQuotePrint::Connessione1() const {
    return *FBuilder.Pipeline();
}

void TQuotePrint::BuildReport() {
    TrpReportBuilder& b = FBuilder;
    TrpJITPipeline& pipeline = b.AddPipeline(QStringLiteral("Connessione1"), FieldNames(),
                                             {dtString, dtString, dtString, dtString, dtMemo, dtString, dtDouble,
                                              dtDouble, dtDouble, dtDouble, dtDouble});
    pipeline.OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
        // An unknown field or an index outside the rows gives an empty variant, which leaves value
        // as the pipeline passed it.
        const TrpVariant own = GetFieldValue(field);
        if (!own.IsEmpty()) value = own;
    };
    using R = TrpReportBuilder;
    // The types have to agree with the Get calls made later: rpDBCalcTotaleCategoria, for one, is
    // required as a TrpDBText because PrepareReport sets its display format through that type.
    std::vector<R::TRequired> required{R::Required<TrpLabel>("lbTotaleReport1"),
                                       R::Required<TrpLabel>("lbTotaleCosti"),
                                       R::Required<TrpLabel>("lbTotaleSconto"),
                                       R::Required<TrpLabel>("lbTotaleIVA"),
                                       R::Required<TrpLabel>("rpTotaleIVAes"),
                                       R::Required<TrpDBText>("rpDBTextPrezzo"),
                                       R::Required<TrpDBText>("rpDBTextImporto"),
                                       R::Required<TrpDBText>("rpDBCalcTotaleCategoria"),
                                       R::Required<TrpDBText>("rpDBTextQuantitaSchema"),
                                       R::Required<TrpDBText>("rpDBTextQuantitaAdd"),
                                       R::Required<TrpDBText>("rpDBTextQuantita"),
                                       R::Required<TrpComponent>("lbCategoriaReport1"),
                                       R::Required<TrpComponent>("rpDBTextCategoriaReport1"),
                                       R::Required<TrpLabel>("RagioneSocialeReport1"),
                                       R::Required<TrpMemo>("IndirizzoReport1"),
                                       R::Required<TrpLabel>("lbNomeProgettoReport1"),
                                       R::Required<TrpMemo>("lbDescrizioneProgettoReport1"),
                                       R::Required<TrpLabel>("lbDataReport1"),
                                       R::Required<TrpMemo>("MemoImpiantoReport1"),
                                       R::Required<TrpComponent>("lbImpiantoReport1"),
                                       R::Required<TrpLabel>("rpNodoReport1"),
                                       R::Required<TrpImage>("logoReport1"),
                                       R::Required<TrpComponent>("rpRegionCosti"),
                                       R::Required<TrpComponent>("rpRegionPrezziNulli"),
                                       R::Required<TrpComponent>("rpRegionSconto"),
                                       R::Required<TrpComponent>("rpRegionIVA"),
                                       R::Required<TrpComponent>("rpShape13")};
    // The header's contacts, packed by PrepareReport.
    for (const char* name : {"Contatto1Report1", "Contatto2Report1", "Contatto3Report1", "Contatto4Report1"})
        required.push_back(R::Required<TrpLabel>(name));
    // The components come from the layout, so the lookups, the band handler and AttachReport below
    // have to follow the loading.
    b.Load(PrintLayoutFile(QStringLiteral("bom.rtm"), FEnvironment.LayoutFolder), required,
           {{"lbContatto1Report1", 86},
            {"lbContatto2Report1", 87},
            {"lbContatto3Report1", 88},
            {"lbContatto4Report1", 89},
            {"lbPaginaReport1", 218},
            {"lbPrezziNulli", 628},
            {"lbCodiceReport1", 211},
            {"lbArticoloReport1", 212},
            {"lbDescrizioneReport1", 213},
            {"lbQuantita1Report1", 214},
            {"lbQuantita2Report1", 425},
            {"lbQuantita3Report1", 214},
            {"lbQuantita4Report1", 426},
            {"lbQuantita5Report1", 214},
            {"lbQuantita6Report1", 427},
            {"lbPrezzoReport1", 215},
            {"lbPrezzoReport2", 690},
            {"lbImportoReport1", 216}});
    b.Get<TrpLabel>(QStringLiteral("lbCategoriaReport1")).SetCaption(CaptionText(424) + QLatin1Char(':'));
    // The components the layout without prices hides, moves and widens.
    for (const QStringList* names : {&PriceComponents(), &QuantityComponents(), &DescriptionComponents()})
        for (const QString& name : *names)
            b.Find(name);

    // The column titles' group (rpGroup7), reprinted on every page; the footer goes with the prices.
    FGroup7FooterHeight = b.GroupFooter(QStringLiteral("rpGroup7")).mmHeight();
    // The header's contacts are packed on the lines the layout gives its first two.
    FContactTop = b.Find(QStringLiteral("lbContatto1Report1")).mmTop();
    // With the first two lines at 20000 and 24000 thousandths the step is 4000 and a third line
    // falls at 28000. Both values are taken now because PackContacts moves these labels later.
    FContactStep = b.Find(QStringLiteral("lbContatto2Report1")).mmTop() - FContactTop;
    // An empty category hides its caption and its value in the header of the category's group
    // (rpGroup5).
    b.GroupHeader(QStringLiteral("rpGroup5")).BeforePrint = [this](TrpBand*) {
        // Read from the row the pipeline stands on as the band is about to print. Both components
        // are set each time, since an earlier group may have hidden them.
        const bool shown = !GetFieldValue(QStringLiteral("CATEGORIA")).AsString().isEmpty();
        FBuilder.Find(QStringLiteral("lbCategoriaReport1")).SetVisible(shown);
        FBuilder.Find(QStringLiteral("rpDBTextCategoriaReport1")).SetVisible(shown);
    };
    AttachReport();
}

// Also selects the project itself as the object to list, so ShowObjectInfo has to come after this
// call to choose a part of it. The project is kept by pointer and must stay alive while the form
// uses it. No rows are built here.
void TQuotePrint::SetProject(const TProgetto* project, TArticleListSource articleList, const TQuoteOptions& quote) {
    FProject = project;
    FArticleList = std::move(articleList);
    FQuote = quote;
    FSelected = project;
    FSelectedName = project ? project->Name : QString();
    if (project && !project->Name.isEmpty()) Report().PrinterSetup().SetDocumentName(project->Name);
    // While the counter is above zero UpdatePriceOptions returns at once, so a call arriving with
    // the controls half filled cannot store a mixed set of options. Being a counter, it lets such
    // spans nest.
    ++Updating;
    // The kind counts from 1, the control from 0: kind 3 selects index 2. Kind 0 is held at index
    // 0, which the UpdatePriceOptions call below stores as kind 1.
    Controls.PriceIndex = std::max(0, quote.PriceKind - 1);
    Controls.Vat = quote.ShowVat;
    Controls.VatIndex = quote.VatRate1 ? 0 : 1;
    Controls.Discount = quote.ShowDiscount;
    Controls.DiscountIndex = quote.DiscountKind ? 1 : 0;
    Controls.GroupCosts = quote.GroupProjectCosts;
    --Updating;
    CkPrezziCaption = CaptionText(168);
    if (project) CkPrezziCaption += QStringLiteral(" (") + CurrencySymbol(*project) + QLatin1Char(')');
    UpdatePriceOptions();
}

// Changes the selection only; the rows follow at the next PrepareReport or Export. A null object
// gives an empty list.
void TQuotePrint::ShowObjectInfo(const TBillHolder* object, const QString& name) {
    FSelected = object;
    FSelectedName = name;
}

// Derives what is enabled from the controls, then gathers the controls into FQuote. True means
// that the options changed; false also covers a call ignored because of Updating.
bool TQuotePrint::UpdatePriceOptions() {
    if (Updating) return false;
    TQuotePriceControls& c = Controls;
    c.PriceGroupEnabled = c.Prices;
    c.VatKindEnabled = c.Prices && c.Vat;
    c.DiscountEnabled = c.Prices && c.Discount;
    c.GroupCostsEnabled = c.Prices && c.PriceIndex >= 2;
    // Refreshed only while the discount is enabled: index 0 is a percentage, another index an
    // amount in the project's currency, with an empty symbol when there is no project.
    if (c.DiscountEnabled)
        c.DiscountSymbol = c.DiscountIndex == 0 ? QStringLiteral("%") : FProject ? CurrencySymbol(*FProject) : QString();
    // Starting from a copy keeps the options that no control sets, and leaves the old set at hand
    // for the comparison below.
    TQuoteOptions quote = FQuote;
    quote.ShowDiscount = c.Discount;
    quote.GroupProjectCosts = c.GroupCosts;
    quote.ShowVat = c.Vat;
    quote.DiscountKind = c.DiscountIndex == 1;
    quote.VatRate1 = c.VatIndex == 0;
    quote.PriceKind = c.PriceIndex + 1;
    if (quote == FQuote) return false;
    FQuote = quote;
    return true;
}

// Text and value are stored together and only when the number is accepted, so a refused entry
// leaves the previous pair. With a comma as separator "12,5" gives 12.5; an empty text and "-3"
// are refused.
bool TQuotePrint::SetDiscountText(const QString& text) {
    // A number as the user writes it: the settings' decimal separator or a point.
    QString number = text.trimmed();
    number.replace(CurrentFormatSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || value < 0) return false;
    Controls.DiscountText = text;
    FDiscountValue = value;
    return true;
}

TrpVariant TQuotePrint::GetFieldValue(const QString& field) const {
    const int index = FBuilder.Pipeline()->CurrentIndex();
    // There are no rows before the first PrepareReport or Export, and the pipeline's index may lie
    // outside them.
    if (!FArticles || index < 0 || index >= FArticles->Count()) return TrpVariant();
    const TArticoloStampa& a = FArticles->Item(index);
    const auto is = [&](const char* name) { return field == QLatin1String(name); };
    if (is("CODICE")) return TrpVariant(a.Code);
    if (is("ARTICOLO")) return TrpVariant(a.Article);
    if (is("DESCRIZIONE")) return TrpVariant(Controls.LongDescriptions ? a.Description : a.ShortDescription);
    if (is("MACRO")) {
        switch (a.Group) {
        case prgMaker: return TrpVariant(CaptionText(421));
        case prgOther: return TrpVariant(CaptionText(422));
        case prgCustom: return TrpVariant(CaptionText(423));
        default: return TrpVariant(QString());
        }
    }
    if (is("CATEGORIA")) return TrpVariant(a.LibraryLabel);
    if (is("QUANTITA")) return TrpVariant(a.TotalQuantity);
    if (is("QUANTITASCHEMA")) return TrpVariant(a.SheetQuantity);
    if (is("QUANTITAADD")) return TrpVariant(a.AddedQuantity);
    if (is("PREZZO")) return TrpVariant(a.UnitPrice);
    // NumberThatDoesNotFit measures the same product; the two must change together, or the amount
    // checked is not the one printed. A quantity of 3 at 0.25 gives 0.75.
    if (is("IMPORTO")) return TrpVariant(a.TotalQuantity * a.UnitPrice);
    return TrpVariant();
}

// On return FArticles is not null: without a source or a selection, or when the source gives
// nothing, it is an empty list. PrepareReport and Export dereference it on the strength of this.
// The old rows are freed first, so no reference to them may be kept across the call.
void TQuotePrint::RebuildArticles() {
    FArticles.reset();
    if (FArticleList && FSelected) FArticles = FArticleList(FSelected, FQuote.PriceKind);
    if (!FArticles) FArticles = std::make_unique<TListArticoliStampa>();
}

// The total of the rows last built: another object or price kind shows in it only after the next
// PrepareReport or Export.
double TQuotePrint::Total() const {
    return FArticles ? FArticles->GetTotal() : 0.0;
}

void TQuotePrint::PackContacts(const TPrintUserData& user) {
    // In the order SetCompanyTexts writes the texts; otherwise the wrong lines would be hidden.
    const QString values[] = {user.Phone1, user.Phone2, user.Fax, user.EMail};
    int line = 0;
    for (int i = 0; i < 4; ++i) {
        const QString number = QString::number(i + 1);
        TrpComponent& label = FBuilder.Find(QStringLiteral("lbContatto") + number + QStringLiteral("Report1"));
        TrpComponent& value = FBuilder.Find(QStringLiteral("Contatto") + number + QStringLiteral("Report1"));
        const bool shown = !values[i].isEmpty();
        label.SetVisible(shown);
        value.SetVisible(shown);
        if (!shown) continue;
        label.SetmmTop(FContactTop + FContactStep * line);
        value.SetmmTop(FContactTop + FContactStep * line);
        ++line;
    }
}

// True when there are rows to print. False has two meanings that FRefusal tells apart: a text
// there is a number too wide for its column, an empty one means no project or no rows.
bool TQuotePrint::PrepareReport() {
    TrpReport& report = FBuilder.Report();
    report.Reset();
    const QString symbol = FProject ? CurrencySymbol(*FProject) : QString();
    const std::pair<const char*, int> totals[] = {
        {"lbTotaleReport1", 217}, {"lbTotaleCosti", 670}, {"lbTotaleSconto", 480}, {"lbTotaleIVA", 481}};
    for (const auto& [name, caption] : totals) {
        // Right-aligned and sized to its text, the label keeps its right edge.
        FBuilder.Get<TrpLabel>(QLatin1String(name))
            .SetCaption(CaptionText(caption) + QStringLiteral(" (") + symbol + QStringLiteral("):"));
    }
    const QString money = FProject ? MoneyPatternOf(*FProject) : TValuta::BuildFixedPattern(2);
    // Set before the numbers are measured, because NumberThatDoesNotFit formats prices and amounts
    // with the display format of their fields.
    for (const char* name : {"rpDBTextPrezzo", "rpDBTextImporto", "rpDBCalcTotaleCategoria"})
        FBuilder.Get<TrpDBText>(QLatin1String(name)).SetDisplayFormat(money);
    TrpComponent& category = FBuilder.Find(QStringLiteral("lbCategoriaReport1"));
    // Placed 2 mm after the caption's present right edge, so it follows the caption's width.
    FBuilder.Find(QStringLiteral("rpDBTextCategoriaReport1")).SetmmLeft(category.mmLeft() + category.mmWidth() + rbMM(2));

    RebuildArticles();
    // Emptied at each run, or the refusal of an earlier print would stop this one in
    // PrintAsPrepared.
    FRefusal.clear();
    Connessione1().SetInitialIndex(0);
    // The pipeline's index is used directly in FArticles, so the count has to follow each rebuild.
    Connessione1().SetRecordCount(FArticles->Count());
    if (!FProject) return false;
    // This can precede LayoutPrezzi because that moves the quantity columns without changing their
    // width. The rest of the page is filled only once the numbers fit.
    FRefusal = NumberThatDoesNotFit(money);
    if (!FRefusal.isEmpty()) return false;
    const TProgetto& project = *FProject;

    const TPrintUserData user = FEnvironment.CurrentUserData();
    SetCompanyTexts(FBuilder, user, QStringLiteral("Contatto"));
    PackContacts(user);
    FBuilder.Get<TrpLabel>(QStringLiteral("lbNomeProgettoReport1")).SetCaption(project.Name);
    FBuilder.Get<TrpMemo>(QStringLiteral("lbDescrizioneProgettoReport1")).SetLines(project.Description.split(u'\n'));
    FBuilder.Get<TrpLabel>(QStringLiteral("lbDataReport1")).SetCaption(LastModifiedText(project));
    FBuilder.Get<TrpMemo>(QStringLiteral("MemoImpiantoReport1")).SetLines(project.Installation.split(u'\n'));
    FBuilder.Find(QStringLiteral("lbImpiantoReport1")).SetVisible(!project.Installation.isEmpty());
    // Identity decides, not the name: a part named like its project still has its name added in
    // brackets.
    const bool projectChosen = FSelected == static_cast<const TBillHolder*>(&project);
    FBuilder.Get<TrpLabel>(QStringLiteral("rpNodoReport1"))
        .SetCaption(ProjectNoteText(665, project, projectChosen, FSelectedName));
    SetReportLogo(FBuilder.Get<TrpImage>(QStringLiteral("logoReport1")), user.LogoFile);

    if (Controls.Prices) {
        LayoutPrezzi(true);
        FBuilder.Get<TrpLabel>(QStringLiteral("rpTotaleIVAes")).SetCaption(FormatFloat(money, FArticles->GetTotal()));
        // Has to follow LayoutPrezzi, which shows the discount and VAT regions along with the
        // prices.
        for (const char* name : {"rpRegionCosti", "rpRegionSconto", "rpRegionIVA"}) FBuilder.Find(QLatin1String(name)).SetVisible(false);
        FBuilder.Find(QStringLiteral("rpRegionPrezziNulli")).SetVisible(FArticles->HasZeroPrice());
    } else {
        LayoutPrezzi(false);
    }
    return FArticles->Count() > 0;
}

void TQuotePrint::LayoutPrezzi(bool withPrices) {
    // The moves below are relative to the present positions, so applying the same layout twice
    // would shift the columns twice.
    if (withPrices == FLayoutWithPrices) return;
    const TrpComponent& shape = FBuilder.Find(QStringLiteral("rpShape13"));
    const TrpComponent& priceLine = FBuilder.Find(QStringLiteral("rpLine58"));
    // The room the prices leave, from the price line to the right edge of rpShape13: with the
    // shape at 5000, its width 190000 and the line at 150000, it is 45 mm. It is kept so that the
    // way back takes off exactly what was added.
    if (!withPrices) FShift = (shape.mmLeft() + shape.mmWidth() - priceLine.mmLeft()) / 1000.0;
    const int shift = rbMM(withPrices ? -FShift : FShift);
    for (const QString& name : PriceComponents()) FBuilder.Find(name).SetVisible(withPrices);
    for (const QString& name : QuantityComponents()) {
        TrpComponent& component = FBuilder.Find(name);
        component.SetmmLeft(component.mmLeft() + shift);
    }
    for (const QString& name : DescriptionComponents()) {
        TrpComponent& component = FBuilder.Find(name);
        // The description widens by as much as the quantities move, so the space between them
        // stays the same.
        component.SetmmWidth(component.mmWidth() + shift);
    }
    // The footer of the titles' group goes back to its own height with the prices.
    FBuilder.GroupFooter(QStringLiteral("rpGroup7")).SetmmHeight(withPrices ? FGroup7FooterHeight : 0);
    FLayoutWithPrices = withPrices;
}

// Goes through the rows in print order and returns the message for the first number too wide, or
// an empty text. In a row the quantities come first, then price and amount, then the subtotal
// where a category ends; the grand total is last.
QString TQuotePrint::NumberThatDoesNotFit(const QString& money) const {
    TTextWidths widths;
    const TFormatSettings& settings = CurrentFormatSettings();
    const auto ofField = [&](const char* name) {
        // BuildReport requires these components as TrpDBText; a cast to a reference throws for
        // another type.
        const auto& text = dynamic_cast<const TrpDBText&>(FBuilder.Find(QLatin1String(name)));
        // The component's address is captured, not the local reference, because the formatter is
        // used after this lambda has returned.
        return TNumberColumn(text, [field = &text, &settings](double value) {
            return TrpDisplayFormat::FormatValue(field->DisplayFormat(), dtDouble, TrpVariant(value),
                                                 settings);
        });
    };
    // For texts made with the money pattern directly: the subtotal, whose display format
    // PrepareReport set to the same pattern, and the total's label.
    const auto ofMoney = [&](const char* name) {
        return TNumberColumn(FBuilder.Find(QLatin1String(name)),
                             [&money](double value) { return FormatFloat(money, value); });
    };
    const auto refusal = [](const QString& what, const QString& text) {
        return QStringLiteral("%1 (%2) does not fit its column: the bill of materials is not printed")
            .arg(what, text);
    };
    TNumberColumn quantities[] = {ofField("rpDBTextQuantitaSchema"), ofField("rpDBTextQuantitaAdd"),
                                  ofField("rpDBTextQuantita")};
    // Left empty without prices, so hidden columns refuse nothing; they are dereferenced only past
    // the tests on Controls.Prices.
    std::optional<TNumberColumn> price, amount, subtotals;
    if (Controls.Prices) {
        price.emplace(ofField("rpDBTextPrezzo"));
        amount.emplace(ofField("rpDBTextImporto"));
        subtotals.emplace(ofMoney("rpDBCalcTotaleCategoria"));
    }
    const auto of = [](const TArticoloStampa& a) { return QStringLiteral(" of \"%1\"").arg(a.Code); };
    double subtotal = 0;
    for (int i = 0; i < FArticles->Count(); ++i) {
        const TArticoloStampa& a = FArticles->Item(i);
        // In the order of the quantities array, as q indexes both.
        const double values[] = {a.SheetQuantity, a.AddedQuantity, a.TotalQuantity};
        for (int q = 0; q < 3; ++q)
            if (const auto text = quantities[q].TextThatDoesNotFit(values[q], widths))
                return refusal(QStringLiteral("The quantity") + of(a), *text);
        if (!Controls.Prices) continue;
        const double cost = a.TotalQuantity * a.UnitPrice;
        if (const auto text = price->TextThatDoesNotFit(a.UnitPrice, widths))
            return refusal(QStringLiteral("The price") + of(a), *text);
        if (const auto text = amount->TextThatDoesNotFit(cost, widths))
            return refusal(QStringLiteral("The amount") + of(a), *text);
        // The subtotal of the category, which ends where the next row starts another.
        subtotal += cost;
        // Takes the rows of a category as adjacent; a change of group ends it too, even under the
        // same label. Costs 10 and 5 under one label, then 7 under another, are checked as 15 and
        // 7. The test for the last row comes first, so no row past the end is read.
        const bool last = i + 1 == FArticles->Count() || FArticles->Item(i + 1).Group != a.Group ||
                          FArticles->Item(i + 1).LibraryLabel != a.LibraryLabel;
        if (!last) continue;
        if (const auto text = subtotals->TextThatDoesNotFit(subtotal, widths))
            return refusal(QStringLiteral("The subtotal of \"%1\"").arg(a.LibraryLabel), *text);
        subtotal = 0;
    }
    if (!Controls.Prices) return QString();
    // The list's own total is measured, not the sum of the costs above, since that is what
    // PrepareReport prints.
    if (const auto text = ofMoney("rpTotaleIVAes").TextThatDoesNotFit(FArticles->GetTotal(), widths))
        return refusal(QStringLiteral("The total"), *text);
    return QString();
}

bool TQuotePrint::PrintReport(TrpDeviceChoice device) {
    return PrintAsPrepared(PrepareReport(), device);
}

bool TQuotePrint::PrintAsPrepared(bool prepared, TrpDeviceChoice device) {
    // Tested first because PrepareReport returns false for a refusal too, and PrintPrepared would
    // then show message 69 instead of the reason.
    if (!FRefusal.isEmpty()) {
        UIServices().MessageBox(TMsgKind::Warning, QString(), FRefusal, TMsgButtons::Ok);
        return false;
    }
    return PrintPrepared(prepared, device, 69, FProject);
}

// Needs a project set by SetProject, as the writer takes it by reference. The rows are rebuilt
// from the present selection and price kind, so no PrepareReport is needed, and column widths play
// no part. The name returned is the one written, extension included.
QString TQuotePrint::Export(const QString& fileName) {
    RebuildArticles();
    const QString target = WithCsvExtension(fileName);
    // 0 is no discount, 1 a percentage and 2 an amount: a discount switched on with index 1 gives
    // 2.
    const int discountMode = Controls.Discount ? (Controls.DiscountIndex == 1 ? 2 : 1) : 0;
    WriteCsv(*FArticles, 0, discountMode, *FProject, target, Controls.LongDescriptions, Controls.Prices,
             discountMode ? FDiscountValue : 0.0);
    return target;
}
