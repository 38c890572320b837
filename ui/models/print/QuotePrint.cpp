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

#include <map>

namespace {

constexpr TColor Silver = 0xC0C0C0;
constexpr TColor LightGrey = 0xE0E0E0;
const QString QuantityFormat = QStringLiteral("#,0.##;-#,0.##");

// Widths of texts in the fonts of components, in thousandths, measured as the report measures the
// texts it prints (at its printer's resolution when it has one); a canvas for each component,
// made at its first text, serves all its texts.
class TTextWidths {
public:
    int Of(const TrpComponent& component, const QString& text) {
        const TrpCustomPrinter* printer = component.GetPrinter();
        std::unique_ptr<TCanvas>& canvas = FCanvases[&component];
        if (!canvas) {
            canvas = TrpPlainText::NewMeasuringCanvas();
            canvas->SetFont(CanvasFontOf(component.Font(),
                                         printer ? printer->GetPixelsPerInch().y() : ScreenPixelsPerInch));
        }
        return UnitsToMMThousandths(printer ? utPrinterPixels : utScreenPixels, 0, printer,
                                    canvas->TextExtent(text).width());
    }

private:
    std::map<const TrpComponent*, std::unique_ptr<TCanvas>> FCanvases;
};

QString CurrencySymbol(const TProgetto& project) {
    const TListValuta currencies;
    return CatalogueCurrency(project.Libraries(), currencies).Symbol;
}

} // namespace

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
    b.Report().AllowPrintToArchive = true;
    TrpJITPipeline& pipeline = b.AddPipeline(QStringLiteral("Connessione1"), FieldNames(),
                                             {dtString, dtString, dtString, dtString, dtMemo, dtString, dtDouble,
                                              dtDouble, dtDouble, dtDouble, dtDouble});
    pipeline.OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
        const TrpVariant own = GetFieldValue(field);
        if (!own.IsEmpty()) value = own;
    };
    const int all = b.AddCustomGroup(QStringLiteral("lbContatto1Report1"));
    const int totals = b.AddCustomGroup(QStringLiteral("RagioneSocialeReport1"));
    const int titles = FTitlesGroup = b.AddCustomGroup(QStringLiteral("lbCategoriaReport1"), true);
    const int family = b.AddGroup(QStringLiteral("MACRO"));
    FCategoryGroup = b.AddGroup(QStringLiteral("CATEGORIA"), true);
    const int code = b.AddGroup(QStringLiteral("CODICE"), true);

    b.Add(b.Band(btHeader, 63.5),
          {{.Kind = rbImage, .Name = "logoReport1", .Left = 146.579, .Top = 10.583, .Width = 39.688, .Height = 7.938},
           {.Name = "RagioneSocialeReport1", .Left = 12, .Top = 9.26, .Width = 120, .Height = 5.6, .FontSize = 14,
            .Bold = true, .AutoSize = false},
           {.Kind = rbMemo, .Name = "IndirizzoReport1", .Left = 12, .Top = 15.875, .Width = 79.375, .Height = 11.113,
            .AutoSize = false},
           {.Name = "lbContatto1Report1", .Text = CaptionText(86), .Left = 12, .Top = 27.781},
           {.Name = "Contatto1Report1", .Left = 28, .Top = 27.781, .Width = 80, .Height = 3.5, .AutoSize = false},
           {.Name = "lbContatto2Report1", .Text = CaptionText(87), .Left = 12, .Top = 31.485},
           {.Name = "Contatto2Report1", .Left = 28, .Top = 31.485, .Width = 80, .Height = 3.5, .AutoSize = false},
           {.Name = "lbContatto3Report1", .Text = CaptionText(88), .Left = 12, .Top = 35.19},
           {.Name = "Contatto3Report1", .Left = 28, .Top = 35.19, .Width = 80, .Height = 3.5, .AutoSize = false},
           {.Name = "lbContatto4Report1", .Text = CaptionText(89), .Left = 12, .Top = 39.158},
           {.Name = "Contatto4Report1", .Left = 28, .Top = 39.158, .Width = 80, .Height = 3.5, .AutoSize = false},
           {.Name = "lbNomeProgettoReport1", .Left = 0, .Top = 43.921, .Width = 197.3, .Height = 4.498, .FontSize = 10,
            .Bold = true, .Alignment = taCentered, .AutoSize = false},
           {.Name = "lbImpiantoReport1", .Text = "Impianto:", .Left = 12, .Top = 50.271},
           {.Kind = rbMemo, .Name = "MemoImpiantoReport1", .Left = 27, .Top = 50.271, .Width = 94.192, .Height = 11,
            .AutoSize = false}});

    // The detail: a region the width of the columns with an invisible shape stretching with
    // it, the texts in a fixed-pitch font.
    TrpBand& detail = b.Band(btDetail, 9, 0, true);
    const auto column = [](TrbItemKind kind, const char* name, const char* field, double left, double width) {
        TrbItem item{.Kind = kind, .Name = name, .Text = field, .Left = left, .Top = 3.968, .Width = width,
                     .Height = 3.5, .FontName = QStringLiteral("Courier New"), .AutoSize = false,
                     .Region = "rpRegionDettaglio"};
        if (kind == rbDBMemo) item.Stretch = item.WordWrap = true;
        return item;
    };
    const auto number = [&](const char* name, const char* field, double left, double width, const QString& format) {
        TrbItem item = column(rbDBText, name, field, left, width);
        item.Alignment = taRightJustified;
        item.DisplayFormat = format;
        return item;
    };
    b.Add(detail, {{.Kind = rbRegion, .Name = "rpRegionDettaglio", .Left = 0, .Top = 0, .Width = 184.944, .Height = 9,
                    .Stretch = true, .Pen = false},
                   {.Kind = rbShape, .Name = "rpShapeDettaglio", .Left = 0, .Top = 0, .Width = 184.944, .Height = 9,
                    .Pen = false, .Region = "rpRegionDettaglio", .StretchWithParent = true},
                   {.Kind = rbLine, .Name = "rpLineDettaglio", .Left = 12, .Top = 0, .Width = 174, .Height = 0.3,
                    .PenColor = Silver},
                   column(rbDBText, "rpDBTextCodice", "CODICE", 12.5, 16.5),
                   column(rbDBMemo, "rpDBMemoArticolo", "ARTICOLO", 29.5, 16.5),
                   column(rbDBMemo, "rpDBMemoDescrizione", "DESCRIZIONE", 46.5, 51),
                   number("rpDBTextQuantitaSchema", "QUANTITASCHEMA", 98, 16.5, QuantityFormat),
                   number("rpDBTextQuantitaAdd", "QUANTITAADD", 115, 16.5, QuantityFormat),
                   number("rpDBTextQuantita", "QUANTITA", 132, 16.5, QuantityFormat),
                   number("rpDBTextPrezzo", "PREZZO", 149, 16.5, QStringLiteral("#,0.00;-#,0.00")),
                   number("rpDBTextImporto", "IMPORTO", 166, 20, QStringLiteral("#,0.00;-#,0.00"))});

    b.Add(b.Band(btFooter, 24.077),
          {{.Kind = rbLine, .Left = 0, .Top = 2, .Width = 197.3, .Height = 0.3},
           {.Name = "rpNodoReport1", .Left = 12, .Top = 4.498, .Width = 150, .Height = 4.2, .FontSize = 10,
            .AutoSize = false},
           {.Name = "lbDataReport1", .Left = 12, .Top = 11.113, .Width = 120, .Height = 3.5, .Bold = true,
            .AutoSize = false},
           {.Name = "lbPaginaReport1", .Text = CaptionText(218), .Left = 166, .Top = 11.113, .Bold = true},
           {.Kind = rbPageNo, .Name = "rpPaginaReport1", .Left = 176, .Top = 11.113, .Width = 7, .Height = 3.5,
            .Bold = true, .Alignment = taRightJustified, .AutoSize = false},
           {.Name = "lbBarraReport1", .Text = "/", .Left = 183.5, .Top = 11.113, .Bold = true},
           {.Kind = rbPageCount, .Name = "rpPagineReport1", .Left = 185.5, .Top = 11.113, .Width = 7, .Height = 3.5,
            .Bold = true, .AutoSize = false}});

    b.Band(btGroupHeader, 0, all);
    b.Band(btGroupHeader, 0, totals);
    b.Add(b.Band(btGroupFooter, 8, all, true),
          {{.Kind = rbMemo, .Name = "lbDescrizioneProgettoReport1", .Left = 12, .Top = 2, .Width = 174, .Height = 5,
            .FontSize = 10, .AutoSize = false, .WordWrap = true, .Stretch = true}});

    // The totals: regions 82 mm wide at 105.04, each a caption (right edge kept at 150) and a
    // value.
    TrpBand& totalsFooter = b.Band(btGroupFooter, 69.85, totals, true);
    const auto region = [&](const char* name, const char* label, const char* value, double top, bool visible) {
        b.Add(totalsFooter,
              {{.Kind = rbRegion, .Name = name, .Left = 105.04, .Top = top, .Width = 82, .Height = 6, .Visible = visible,
                .Brush = Silver},
               {.Name = label, .Left = 106, .Top = top + 1.2, .Width = 44, .Height = 3.5, .Bold = true,
                .Alignment = taRightJustified, .Region = name},
               {.Name = value, .Left = 152, .Top = top + 1.2, .Width = 33, .Height = 3.5, .Bold = true,
                .Alignment = taRightJustified, .AutoSize = false, .Region = name}});
    };
    region("rpRegionTotale", "lbTotaleReport1", "rpTotaleIVAes", 1.323, true);
    region("rpRegionCosti", "lbTotaleCosti", "rpTotaleCosti", 14, false);
    region("rpRegionSconto", "lbTotaleSconto", "rpTotaleSconto", 21, false);
    region("rpRegionIVA", "lbTotaleIVA", "rpTotaleIVA", 28, false);
    b.Add(totalsFooter,
          {{.Kind = rbRegion, .Name = "rpRegionPrezziNulli", .Left = 105.04, .Top = 7.323, .Width = 82, .Height = 4.763,
            .Visible = false, .Brush = Silver},
           {.Name = "lbPrezziNulli", .Text = CaptionText(628), .Left = 105.04, .Top = 0.8 + 7.323, .Width = 82,
            .Height = 3, .FontSize = 6, .Bold = true, .Alignment = taCentered, .AutoSize = false,
            .Region = "rpRegionPrezziNulli"}});

    // The column titles, reprinted on every page.
    const auto title = [](const char* name, const QString& text, double left, double top, double width) {
        return TrbItem{.Name = name, .Text = text, .Left = left, .Top = top, .Width = width, .Height = 2.8, .FontSize = 6,
                       .Bold = true, .Alignment = taCentered, .AutoSize = false};
    };
    TrpBand& titlesHeader = b.Band(btGroupHeader, 7.144, titles);
    b.Add(titlesHeader, {.Kind = rbShape, .Name = "rpShape13", .Left = 12, .Top = 0, .Width = 174, .Height = 7.144,
                         .Brush = LightGrey});
    const std::pair<const char*, double> lines[] = {{"rpLine46", 29},  {"rpLine47", 46},  {"rpLine57", 98},
                                                    {"rpLine48", 115}, {"rpLine49", 132}, {"rpLine58", 149},
                                                    {"rpLine59", 166}};
    for (const auto& [name, left] : lines)
        b.Add(titlesHeader, {.Kind = rbLine, .Name = name, .Left = left, .Top = 0, .Width = 0.3, .Height = 7.144,
                             .Vertical = true});
    b.Add(titlesHeader, {title("lbCodiceReport1", CaptionText(211), 12, 0.6, 17),
                         title("lbArticoloReport1", CaptionText(212), 29, 0.6, 17),
                         title("lbDescrizioneReport1", CaptionText(213), 46, 0.6, 52.123),
                         title("lbQuantita1Report1", CaptionText(214), 98, 0.6, 17),
                         title("lbQuantita2Report1", CaptionText(425), 98, 3.6, 17),
                         title("lbQuantita3Report1", CaptionText(214), 115, 0.6, 17),
                         title("lbQuantita4Report1", CaptionText(426), 115, 3.6, 17),
                         title("lbQuantita5Report1", CaptionText(214), 132, 0.6, 17),
                         title("lbQuantita6Report1", CaptionText(427), 132, 3.6, 17),
                         title("lbPrezzoReport1", CaptionText(215), 149, 0.6, 17),
                         title("lbPrezzoReport2", CaptionText(690), 149, 3.6, 17),
                         title("lbImportoReport1", CaptionText(216), 166, 0.6, 20)});
    b.Band(btGroupFooter, 0, titles);

    b.Add(b.Band(btGroupHeader, 6.35, family),
          {{.Kind = rbDBText, .Name = "rpDBTextMacro", .Text = "MACRO", .Left = 12, .Top = 1.5, .Width = 120,
            .Height = 4.2, .FontSize = 10, .Bold = true, .AutoSize = false}});
    b.Band(btGroupFooter, 0, family);
    b.Add(b.Band(btGroupHeader, 5.5, FCategoryGroup),
          {{.Name = "lbCategoriaReport1", .Text = CaptionText(424) + QLatin1Char(':'), .Left = 12, .Top = 1.2},
           {.Kind = rbDBText, .Name = "rpDBTextCategoriaReport1", .Text = "CATEGORIA", .Left = 30, .Top = 1.2,
            .Width = 150, .Height = 3.5, .Bold = true, .AutoSize = false}});
    b.Add(b.Band(btGroupFooter, 7.408, FCategoryGroup),
          {{.Kind = rbLine, .Name = "rpLineSubtotale", .Left = 147, .Top = 0.5, .Width = 39, .Height = 0.3},
           {.Name = "lbTotaleCategoriaReport1", .Text = "Subtotale:", .Left = 147, .Top = 2},
           {.Kind = rbDBSum, .Name = "rpDBCalcTotaleCategoria", .Text = "IMPORTO", .Left = 166, .Top = 2, .Width = 20,
            .Height = 3.5, .Alignment = taRightJustified, .AutoSize = false, .ResetGroup = FCategoryGroup}});
    b.Band(btGroupHeader, 0, code);
    b.Band(btGroupFooter, 0, code);
    b.Finish();

    FGroup7FooterHeight = b.Report().GetGroupFooterBand(titles)->mmHeight();
    // An empty category hides its caption and its value in that group's header.
    b.Report().GetGroupHeaderBand(FCategoryGroup)->BeforePrint = [this](TrpBand*) {
        const bool shown = !GetFieldValue(QStringLiteral("CATEGORIA")).AsString().isEmpty();
        FBuilder.Find(QStringLiteral("lbCategoriaReport1")).SetVisible(shown);
        FBuilder.Find(QStringLiteral("rpDBTextCategoriaReport1")).SetVisible(shown);
    };
    AttachReport();
}

void TQuotePrint::SetProject(const TProgetto* project, TArticleListSource articleList, const TQuoteOptions& quote) {
    FProject = project;
    FArticleList = std::move(articleList);
    FQuote = quote;
    FSelected = project ? const_cast<TProgetto*>(project) : nullptr;
    FSelectedName = project ? project->Name : QString();
    if (project && !project->Name.isEmpty()) Report().PrinterSetup().SetDocumentName(project->Name);
    ++Updating;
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

void TQuotePrint::ShowObjectInfo(TBillHolder* object, const QString& name) {
    FSelected = object;
    FSelectedName = name;
}

bool TQuotePrint::UpdatePriceOptions() {
    if (Updating) return false;
    TQuotePriceControls& c = Controls;
    c.PriceGroupEnabled = c.Prices;
    c.VatKindEnabled = c.Prices && c.Vat;
    c.DiscountEnabled = c.Prices && c.Discount;
    c.GroupCostsEnabled = c.Prices && c.PriceIndex >= 2;
    if (c.DiscountEnabled)
        c.DiscountSymbol = c.DiscountIndex == 0 ? QStringLiteral("%") : FProject ? CurrencySymbol(*FProject) : QString();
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
    if (is("IMPORTO")) return TrpVariant(a.TotalQuantity * a.UnitPrice);
    return TrpVariant();
}

void TQuotePrint::RebuildArticles() {
    FArticles.reset();
    if (FArticleList && FSelected) FArticles = FArticleList(FSelected, FQuote.PriceKind);
    if (!FArticles) FArticles = std::make_unique<TListArticoliStampa>();
}

double TQuotePrint::Total() const {
    return FArticles ? FArticles->GetTotal() : 0.0;
}

void TQuotePrint::PackContacts(const TPrintUserData& user) {
    const QString values[] = {user.Phone1, user.Phone2, user.Fax, user.EMail};
    const double first = 27.781, step = 31.485 - 27.781;
    int line = 0;
    for (int i = 0; i < 4; ++i) {
        const QString number = QString::number(i + 1);
        TrpComponent& label = FBuilder.Find(QStringLiteral("lbContatto") + number + QStringLiteral("Report1"));
        TrpComponent& value = FBuilder.Find(QStringLiteral("Contatto") + number + QStringLiteral("Report1"));
        const bool shown = !values[i].isEmpty();
        label.SetVisible(shown);
        value.SetVisible(shown);
        if (!shown) continue;
        label.SetmmTop(rbMM(first + step * line));
        value.SetmmTop(rbMM(first + step * line));
        ++line;
    }
}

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
    for (const char* name : {"rpDBTextPrezzo", "rpDBTextImporto", "rpDBCalcTotaleCategoria"})
        FBuilder.Get<TrpDBText>(QLatin1String(name)).SetDisplayFormat(money);
    TrpComponent& category = FBuilder.Find(QStringLiteral("lbCategoriaReport1"));
    FBuilder.Find(QStringLiteral("rpDBTextCategoriaReport1")).SetmmLeft(category.mmLeft() + category.mmWidth() + rbMM(2));

    RebuildArticles();
    FRefusal.clear();
    Connessione1().SetInitialIndex(0);
    Connessione1().SetRecordCount(FArticles->Count());
    if (!FProject) return false;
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
    const bool projectChosen = FSelected == static_cast<const TBillHolder*>(&project);
    FBuilder.Get<TrpLabel>(QStringLiteral("rpNodoReport1"))
        .SetCaption(ProjectNoteText(665, project, projectChosen, FSelectedName));
    SetReportLogo(FBuilder.Get<TrpImage>(QStringLiteral("logoReport1")), user.LogoFile);

    if (Controls.Prices) {
        LayoutPrezzi(true);
        FBuilder.Get<TrpLabel>(QStringLiteral("rpTotaleIVAes")).SetCaption(FormatFloat(money, FArticles->GetTotal()));
        for (const char* name : {"rpRegionCosti", "rpRegionSconto", "rpRegionIVA"}) FBuilder.Find(QLatin1String(name)).SetVisible(false);
        FBuilder.Find(QStringLiteral("rpRegionPrezziNulli")).SetVisible(FArticles->HasZeroPrice());
    } else {
        LayoutPrezzi(false);
    }
    return FArticles->Count() > 0;
}

void TQuotePrint::LayoutPrezzi(bool withPrices) {
    if (withPrices == FLayoutWithPrices) return;
    const TrpComponent& shape = FBuilder.Find(QStringLiteral("rpShape13"));
    const TrpComponent& priceLine = FBuilder.Find(QStringLiteral("rpLine58"));
    if (!withPrices) FShift = (shape.mmLeft() + shape.mmWidth() - priceLine.mmLeft()) / 1000.0;
    const int shift = rbMM(withPrices ? -FShift : FShift);
    for (const QString& name : PriceComponents()) FBuilder.Find(name).SetVisible(withPrices);
    for (const QString& name : QuantityComponents()) {
        TrpComponent& component = FBuilder.Find(name);
        component.SetmmLeft(component.mmLeft() + shift);
    }
    for (const QString& name : DescriptionComponents()) {
        TrpComponent& component = FBuilder.Find(name);
        component.SetmmWidth(component.mmWidth() + shift);
    }
    // The footer of the titles' group goes back to its own height with the prices.
    FBuilder.Report().GetGroupFooterBand(FTitlesGroup)->SetmmHeight(withPrices ? FGroup7FooterHeight : 0);
    FLayoutWithPrices = withPrices;
}

QString TQuotePrint::NumberThatDoesNotFit(const QString& money) const {
    TTextWidths widths;
    const auto check = [&](const char* name, const QString& text, const QString& what) {
        const TrpComponent& column = FBuilder.Find(QLatin1String(name));
        if (widths.Of(column, text) <= column.mmWidth()) return QString();
        return QStringLiteral("%1 (%2) does not fit its column: the bill of materials is not printed")
            .arg(what, text);
    };
    const auto number = [&](const char* name, double value) {
        const auto& text = dynamic_cast<const TrpDBText&>(FBuilder.Find(QLatin1String(name)));
        return TrpDisplayFormat::FormatValue(text.DisplayFormat(), dtDouble, TrpVariant(value),
                                             CurrentFormatSettings());
    };
    double subtotal = 0;
    for (int i = 0; i < FArticles->Count(); ++i) {
        const TArticoloStampa& a = FArticles->Item(i);
        const QString of = QStringLiteral(" of \"%1\"").arg(a.Code);
        const std::pair<const char*, double> quantities[] = {{"rpDBTextQuantitaSchema", a.SheetQuantity},
                                                             {"rpDBTextQuantitaAdd", a.AddedQuantity},
                                                             {"rpDBTextQuantita", a.TotalQuantity}};
        for (const auto& [name, value] : quantities)
            if (QString why = check(name, number(name, value), QStringLiteral("The quantity") + of);
                !why.isEmpty())
                return why;
        if (!Controls.Prices) continue;
        const double amount = a.TotalQuantity * a.UnitPrice;
        if (QString why = check("rpDBTextPrezzo", number("rpDBTextPrezzo", a.UnitPrice),
                                QStringLiteral("The price") + of);
            !why.isEmpty())
            return why;
        if (QString why = check("rpDBTextImporto", number("rpDBTextImporto", amount),
                                QStringLiteral("The amount") + of);
            !why.isEmpty())
            return why;
        // The subtotal of the category, which ends where the next row starts another.
        subtotal += amount;
        const bool last = i + 1 == FArticles->Count() || FArticles->Item(i + 1).Group != a.Group ||
                          FArticles->Item(i + 1).LibraryLabel != a.LibraryLabel;
        if (!last) continue;
        if (QString why = check("rpDBCalcTotaleCategoria", FormatFloat(money, subtotal),
                                QStringLiteral("The subtotal of \"%1\"").arg(a.LibraryLabel));
            !why.isEmpty())
            return why;
        subtotal = 0;
    }
    if (Controls.Prices)
        return check("rpTotaleIVAes", FormatFloat(money, FArticles->GetTotal()), QStringLiteral("The total"));
    return QString();
}

bool TQuotePrint::PrintReport(TrpDeviceChoice device) {
    const bool prepared = PrepareReport();
    if (!FRefusal.isEmpty()) {
        UIServices().MessageBox(TMsgKind::Warning, QString(), FRefusal, TMsgButtons::Ok);
        return false;
    }
    return PrintPrepared(prepared, device, 69, FProject);
}

QString TQuotePrint::Export(const QString& fileName) {
    RebuildArticles();
    const QString target = WithCsvExtension(fileName);
    const int discountMode = Controls.Discount ? (Controls.DiscountIndex == 1 ? 2 : 1) : 0;
    WriteCsv(*FArticles, 0, discountMode, *FProject, target, Controls.LongDescriptions, Controls.Prices,
             discountMode ? FDiscountValue : 0.0);
    return target;
}
