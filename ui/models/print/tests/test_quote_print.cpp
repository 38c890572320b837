// The bill of materials and quote print: the field values, the layout with and without prices,
// the totals, the header's packed contacts, the price options, the discount and the export.

#include "PrintFormsKit.h"

#include "ArticoliStampa.h"
#include "Band.h"
#include "Impostazioni.h"
#include "JITPipeline.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "QuotePrint.h"
#include "ReportForms.h"
#include "TestPointPrint.h"
#include "TextComponents.h"
#include "ValuteNazioni.h"

#include <QFile>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

std::unique_ptr<TArticoloStampa> Article(uint8_t group, const QString& category, const QString& code, double quantity,
                                         double price) {
    auto row = std::make_unique<TArticoloStampa>();
    row->Group = group;
    row->LibraryLabel = category;
    row->Code = code;
    row->Article = QStringLiteral("ART ") + code;
    row->Description = QStringLiteral("Long description of ") + code;
    row->ShortDescription = QStringLiteral("Short ") + code;
    row->SheetQuantity = quantity - 1;
    row->AddedQuantity = 1;
    row->TotalQuantity = quantity;
    row->UnitPrice = price;
    return row;
}

} // namespace

class QuotePrintTest : public PrintFormsTest {
protected:
    QuotePrintTest() {
        Rows.push_back({prgMaker, "Prese", "A1", 4, 2.5});
        Rows.push_back({prgMaker, "Prese", "A2", 2, 10});
        Rows.push_back({prgOther, "", "B1", 3, 1});
        Rows.push_back({prgCustom, "Lavori", "C1", 1, 0});
    }
    struct TRow {
        uint8_t Group;
        const char* Category;
        const char* Code;
        double Quantity;
        double Price;
    };
    // The print over the rows, for whatever scope and price kind.
    std::unique_ptr<TQuotePrint> NewPrint() {
        auto print = std::make_unique<TQuotePrint>(Environment);
        print->SetProject(
            &P(),
            [this](const TBillHolder* scope, int priceKind) {
                Scopes.push_back(scope);
                PriceKinds.push_back(priceKind);
                auto list = std::make_unique<TListArticoliStampa>();
                for (const TRow& r : Rows) list->Add(Article(r.Group, r.Category, r.Code, r.Quantity, r.Price));
                return list;
            },
            P().Quote);
        return print;
    }
    std::vector<TRow> Rows;
    std::vector<const TBillHolder*> Scopes;
    std::vector<int> PriceKinds;
};

// The print dialogs of the print forms offer the PDF file and, for the bill of materials, an
// archive; never a text file (these forms print pages, not records).
TEST_F(QuotePrintTest, ThePrintDialogOffersThePdfAndTheArchiveOnly) {
    auto quote = NewPrint();
    TTestPointPrint points(Environment);
    const struct {
        const char* What;
        TrpReport& Report;
        bool Archive;
    } cases[] = {{"bill of materials", quote->Report(), true}, {"test points", points.Report(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_TRUE(c.Report.AllowPrintToPdf);
        EXPECT_FALSE(c.Report.AllowPrintToFile);
        EXPECT_EQ(c.Report.AllowPrintToArchive, c.Archive);
    }
}

TEST_F(QuotePrintTest, FieldsServeTheCurrentArticle) {
    auto print = NewPrint();
    ASSERT_TRUE(print->PrepareReport());
    TrpJITPipeline& pipeline = print->Connessione1();
    EXPECT_EQ(pipeline.RecordCount(), 4);
    pipeline.Open();
    struct TCase {
        int Row;
        const char* Field;
        TrpVariant Value;
    } cases[] = {
        {0, "MACRO", TrpVariant(CaptionText(421))},
        {2, "MACRO", TrpVariant(CaptionText(422))},
        {3, "MACRO", TrpVariant(CaptionText(423))},
        {0, "CATEGORIA", TrpVariant(QStringLiteral("Prese"))},
        {0, "CODICE", TrpVariant(QStringLiteral("A1"))},
        {0, "ARTICOLO", TrpVariant(QStringLiteral("ART A1"))},
        {0, "DESCRIZIONE", TrpVariant(QStringLiteral("Short A1"))},
        {0, "QUANTITA", TrpVariant(4.0)},
        {0, "QUANTITASCHEMA", TrpVariant(3.0)},
        {0, "QUANTITAADD", TrpVariant(1.0)},
        {0, "PREZZO", TrpVariant(2.5)},
        {1, "IMPORTO", TrpVariant(20.0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        pipeline.First();
        for (int i = 0; i < c.Row; ++i) pipeline.Next();
        const TrpVariant value = print->GetFieldValue(QLatin1String(c.Field));
        EXPECT_EQ(value.AsString(), c.Value.AsString());
    }
    print->Controls.LongDescriptions = true;
    pipeline.First();
    EXPECT_EQ(print->GetFieldValue(QStringLiteral("DESCRIZIONE")).AsString(), QStringLiteral("Long description of A1"));
    EXPECT_TRUE(print->GetFieldValue(QStringLiteral("ALTRO")).IsEmpty());
    // The project, with its quote's price kind, is the scope.
    ASSERT_FALSE(Scopes.empty());
    EXPECT_EQ(Scopes.back(), static_cast<const TBillHolder*>(&P()));
    EXPECT_EQ(PriceKinds.back(), P().Quote.PriceKind);
}

// Without prices the quantity columns move right by 37 mm and the description widens; back
// with prices every column returns to its place.
TEST_F(QuotePrintTest, TheLayoutWithoutPricesMovesTheQuantitiesRight) {
    auto print = NewPrint();
    TrpReportBuilder& b = print->Builder();
    std::map<QString, std::pair<int, int>> before;
    const QStringList moved = TQuotePrint::QuantityComponents() + TQuotePrint::DescriptionComponents();
    for (const QString& name : moved) before[name] = {b.Find(name).mmLeft(), b.Find(name).mmWidth()};
    print->LayoutPrezzi(false);
    EXPECT_DOUBLE_EQ(print->Shift(), 37.0);
    for (const QString& name : TQuotePrint::QuantityComponents()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(b.Find(name).mmLeft(), before[name].first + 37000);
    }
    for (const QString& name : TQuotePrint::DescriptionComponents())
        EXPECT_EQ(b.Find(name).mmWidth(), before[name].second + 37000);
    for (const QString& name : TQuotePrint::PriceComponents()) EXPECT_FALSE(b.Find(name).Visible()) << name.toStdString();
    print->LayoutPrezzi(false); // already in force
    EXPECT_EQ(b.Find(QStringLiteral("rpDBTextQuantita")).mmLeft(), before["rpDBTextQuantita"].first + 37000);
    print->LayoutPrezzi(true);
    for (const QString& name : moved) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(b.Find(name).mmLeft(), before[name].first);
        EXPECT_EQ(b.Find(name).mmWidth(), before[name].second);
    }
    for (const QString& name : TQuotePrint::PriceComponents()) EXPECT_TRUE(b.Find(name).Visible()) << name.toStdString();
    EXPECT_EQ(print->Report().GetGroupFooterBand(2)->mmHeight(), 0);
}

TEST_F(QuotePrintTest, TheTotalAndTheNoticeOfUndefinedPrices) {
    auto print = NewPrint();
    ASSERT_TRUE(print->PrepareReport());
    TrpReportBuilder& b = print->Builder();
    EXPECT_DOUBLE_EQ(print->Total(), 4 * 2.5 + 2 * 10 + 3 * 1);
    EXPECT_EQ(b.Get<TrpLabel>(QStringLiteral("rpTotaleIVAes")).Caption(), QStringLiteral("33,00"));
    EXPECT_TRUE(b.Get<TrpLabel>(QStringLiteral("lbTotaleReport1")).Caption().startsWith(CaptionText(217) + " ("));
    EXPECT_TRUE(b.Find(QStringLiteral("rpRegionPrezziNulli")).Visible());
    EXPECT_FALSE(b.Find(QStringLiteral("rpRegionIVA")).Visible());
    Rows.pop_back();
    ASSERT_TRUE(print->PrepareReport());
    EXPECT_FALSE(b.Find(QStringLiteral("rpRegionPrezziNulli")).Visible());

    const QString dump = Dump(print->Report());
    EXPECT_TRUE(dump.contains(QStringLiteral("\"Distinta Materiali di: Condominio\""))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"33,00\"")));
    // The empty category of B1 shows no caption: "Categoria:" stands once, for "Prese".
    EXPECT_EQ(dump.count(QStringLiteral("\"Categoria:\"")), 1);
}

TEST_F(QuotePrintTest, EmptyContactsAreLeftOutOfTheHeader) {
    Environment.UserData.Company = QStringLiteral("Antenne Srl");
    Environment.UserData.Phone1 = QStringLiteral("010 1");
    Environment.UserData.Fax = QStringLiteral("010 3");
    P().Installation = QString();
    auto print = NewPrint();
    ASSERT_TRUE(print->PrepareReport());
    TrpReportBuilder& b = print->Builder();
    EXPECT_TRUE(b.Find(QStringLiteral("lbContatto1Report1")).Visible());
    EXPECT_FALSE(b.Find(QStringLiteral("lbContatto2Report1")).Visible());
    EXPECT_FALSE(b.Find(QStringLiteral("lbContatto4Report1")).Visible());
    // The fax takes the second line.
    EXPECT_EQ(b.Find(QStringLiteral("lbContatto3Report1")).mmTop(), 31485);
    EXPECT_EQ(b.Find(QStringLiteral("Contatto3Report1")).mmTop(), 31485);
    EXPECT_FALSE(b.Find(QStringLiteral("lbImpiantoReport1")).Visible());
    EXPECT_EQ(b.Get<TrpLabel>(QStringLiteral("RagioneSocialeReport1")).Caption(), QStringLiteral("Antenne Srl"));
}

// The options change the company data while the program runs: every print after that shows
// them, the bill of materials and the test points alike, without a restart.
TEST_F(QuotePrintTest, EachPrintShowsTheCompanyDataTheOptionsHoldWhenItStarts) {
    const TListValuta currencies;
    TImpostazioniGenerali settings(currencies);
    Environment.UserData.Company = QStringLiteral("Dati alla partenza"); // what start-up saw
    Environment.Settings = &settings;
    settings.Imprise = QStringLiteral("Antenne Srl");
    auto print = NewPrint();
    ASSERT_TRUE(print->PrepareReport());
    EXPECT_TRUE(Dump(print->Report()).contains(QStringLiteral("\"Antenne Srl\"")));

    settings.Imprise = QStringLiteral("Segnali Spa");
    settings.Contact2 = QStringLiteral("010 22");
    ASSERT_TRUE(print->PrepareReport());
    const QString dump = Dump(print->Report());
    EXPECT_TRUE(dump.contains(QStringLiteral("\"Segnali Spa\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral("\"010 22\"")));
    EXPECT_FALSE(dump.contains(QStringLiteral("Antenne Srl")));
    EXPECT_FALSE(dump.contains(QStringLiteral("Dati alla partenza")));
    // The second contact is the only one: it takes the first line.
    EXPECT_TRUE(print->Builder().Find(QStringLiteral("Contatto2Report1")).Visible());
    EXPECT_FALSE(print->Builder().Find(QStringLiteral("Contatto1Report1")).Visible());

    TTestPointPrint points(Environment);
    points.SetProject(&P());
    points.BuildRows(); // no test point: nothing to print, the header is filled all the same
    EXPECT_EQ(points.Builder().Get<TrpLabel>(QStringLiteral("RagioneSocialeReport1")).Caption(),
              "Segnali Spa");
}

namespace {

// The print dialog as the report fills it, closed at once; what it was given is kept.
class TSeenPrintDialog : public TrpCustomPrintDialog {
public:
    static inline QString DeviceTypeSeen, FileNameSeen;
    int ShowModal() override {
        DeviceTypeSeen = DeviceType;
        FileNameSeen = TextFileName;
        return rpModalCancel;
    }
};

} // namespace

// The print dialog proposes the project's PDF file, and chooses the PDF printer when the
// printer set-up chose a PDF file.
TEST_F(QuotePrintTest, ThePrintDialogProposesTheProjectsPdfAndTakesTheSetUpsPdfChoice) {
    RegisterFormClass(TrpFormKind::PrintDialog, [] { return std::make_unique<TSeenPrintDialog>(); });
    const auto unregister = qScopeGuard([] { UnregisterFormClass(TrpFormKind::PrintDialog); });
    P().FileName = QStringLiteral("/lavori/impianto.qmx");
    for (const bool setUpChosePdf : {false, true}) {
        // File > printer set-up: Qt's dialog, its PDF file chosen or the printer.
        TrpCustomPrinter::PropertiesDialog() = [setUpChosePdf](QPrinter& printer) {
            printer.setOutputFormat(setUpChosePdf ? QPrinter::PdfFormat : QPrinter::NativeFormat);
            printer.setOutputFileName(setUpChosePdf ? QStringLiteral("/tmp/stampa.pdf") : QString());
            if (!setUpChosePdf) printer.setPrinterName(QStringLiteral("Office"));
            return true;
        };
        ASSERT_TRUE(Printing.Printer.ExecutePropertiesDialog());
        TrpCustomPrinter::PropertiesDialog() = nullptr;
        auto print = NewPrint();
        TSeenPrintDialog::DeviceTypeSeen.clear();
        EXPECT_TRUE(print->PrintReport(TrpDeviceChoice::Printer));
        EXPECT_EQ(TSeenPrintDialog::DeviceTypeSeen,
                  setUpChosePdf ? QStringLiteral("PDFFile") : QStringLiteral("Printer"));
        EXPECT_EQ(TSeenPrintDialog::FileNameSeen, QStringLiteral("/lavori/Condominio.pdf"));
    }
}

TEST_F(QuotePrintTest, AnEmptyListShowsMessage69) {
    Rows.clear();
    auto print = NewPrint();
    EXPECT_FALSE(print->PrintReport(TrpDeviceChoice::Printer));
    ASSERT_EQ(UI().Requests().size(), 1u);
    EXPECT_EQ(UI().Requests().front().Text, MessageText(69));
}

// A number that would not fit its column (a quantity, a price, an amount or a subtotal; a
// quantity of 1e308 as an older schema brought one) refuses the print naming the article and
// the field, also when the same number fitted another column, and nothing reaches the
// printer; without prices the prices are not asked. Texts measure 10 pixels a character here:
// the columns of 16.5 mm take 6, those of 20 mm 7.
TEST_F(QuotePrintTest, ANumberThatDoesNotFitItsColumnRefusesThePrint) {
    const struct {
        const char* Name;
        std::vector<TRow> Added;
        bool Prices;
        const char* Says;
    } cases[] = {
        {"a quantity of 1e308", {{prgMaker, "Prese", "HUGE", 1e308, 1}}, false, "The quantity of \"HUGE\" ("},
        {"a quantity of 7 characters",
         {{prgMaker, "Prese", "LONG", 100000, 1}},
         false,
         "The quantity of \"LONG\" ("},
        {"a price", {{prgMaker, "Prese", "DEAR", 1, 1e308}}, true, "The price of \"DEAR\" ("},
        {"an amount", {{prgMaker, "Prese", "MANY", 99999, 999}}, true, "The amount of \"MANY\" ("},
        {"a subtotal",
         {{prgMaker, "Cavi", "X1", 999, 1}, {prgMaker, "Cavi", "X2", 999, 1}},
         true,
         "The subtotal of \"Cavi\" ("},
        // 1000 fits as a quantity, not as a price.
        {"a price as a quantity that fits",
         {{prgMaker, "Cavi", "X3", 1000, 0.5}, {prgMaker, "Cavi", "X4", 1, 1000}},
         true,
         "The price of \"X4\" ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TRow> kept = Rows;
        Rows.insert(Rows.end(), c.Added.begin(), c.Added.end());
        auto print = NewPrint();
        print->Controls.Prices = c.Prices;
        UI().Clear();
        EXPECT_FALSE(print->PrepareReport());
        EXPECT_TRUE(print->Refusal().startsWith(QLatin1String(c.Says))) << print->Refusal().toStdString();
        EXPECT_TRUE(print->Refusal().endsWith(
            QStringLiteral(") does not fit its column: the bill of materials is not printed")));
        EXPECT_FALSE(print->PrintReport(TrpDeviceChoice::Printer));
        ASSERT_EQ(UI().Requests().size(), 1u);
        EXPECT_EQ(UI().Requests().front().Text, print->Refusal());
        Rows = kept;
    }
    // Without prices a price of 1e308 is not printed and refuses nothing, and a quantity of six
    // characters fits; the list as it stands prints.
    Rows.push_back({prgMaker, "Prese", "DEAR", 99999, 1e308});
    auto print = NewPrint();
    print->Controls.Prices = false;
    EXPECT_TRUE(print->PrepareReport());
    EXPECT_TRUE(print->Refusal().isEmpty());
    Rows.pop_back();
    print->Controls.Prices = true;
    EXPECT_TRUE(print->PrepareReport());
    EXPECT_TRUE(print->Refusal().isEmpty());
}

TEST_F(QuotePrintTest, ThePriceOptionsEnableTheirControlsAndSetTheQuote) {
    auto print = NewPrint();
    TQuotePriceControls& c = print->Controls;
    EXPECT_TRUE(c.PriceGroupEnabled);
    EXPECT_FALSE(c.VatKindEnabled);
    EXPECT_FALSE(c.DiscountEnabled);
    c.Vat = true;
    c.Discount = true;
    c.DiscountIndex = 1;
    c.PriceIndex = 2;
    EXPECT_TRUE(print->UpdatePriceOptions());
    EXPECT_TRUE(c.VatKindEnabled);
    EXPECT_TRUE(c.DiscountEnabled);
    EXPECT_TRUE(c.GroupCostsEnabled);
    EXPECT_NE(c.DiscountSymbol, QStringLiteral("%"));
    EXPECT_TRUE(print->Quote().ShowVat);
    EXPECT_TRUE(print->Quote().ShowDiscount);
    EXPECT_TRUE(print->Quote().DiscountKind);
    EXPECT_EQ(print->Quote().PriceKind, 3);
    EXPECT_FALSE(print->UpdatePriceOptions()); // nothing changed
    c.Prices = false;
    print->UpdatePriceOptions();
    EXPECT_FALSE(c.PriceGroupEnabled || c.VatKindEnabled || c.DiscountEnabled || c.GroupCostsEnabled);
    // The guard stops the handler.
    print->Updating = 1;
    c.Vat = false;
    EXPECT_FALSE(print->UpdatePriceOptions());
    EXPECT_TRUE(print->Quote().ShowVat);

    EXPECT_FALSE(print->SetDiscountText(QStringLiteral("-1")));
    EXPECT_FALSE(print->SetDiscountText(QStringLiteral("dieci")));
    EXPECT_DOUBLE_EQ(print->DiscountValue(), 0);
    EXPECT_TRUE(print->SetDiscountText(QStringLiteral("12,5")));
    EXPECT_DOUBLE_EQ(print->DiscountValue(), 12.5);
}

TEST_F(QuotePrintTest, TheExportKeepsTheCsvExtensionAndAFailureKeepsNothingHalfWritten) {
    QTemporaryDir folder;
    auto print = NewPrint();
    const QString written = print->Export(folder.filePath(QStringLiteral("distinta")));
    EXPECT_EQ(written, folder.filePath(QStringLiteral("distinta.csv")));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("\"A1\""));
    EXPECT_THROW(print->Export(folder.filePath(QStringLiteral("missing/distinta.csv"))), EOndaError);
}

// Two hundred articles fill several pages, each with the column titles and its page number.
TEST_F(QuotePrintTest, EveryPageHasTheColumnTitlesAndItsNumber) {
    Rows.clear();
    static std::vector<QByteArray> codes;
    codes.clear();
    for (int i = 0; i < 200; ++i) codes.push_back(QByteArray("X") + QByteArray::number(i));
    for (int i = 0; i < 200; ++i) Rows.push_back({prgMaker, "Cavi", codes[size_t(i)].constData(), 1, 1});
    auto print = NewPrint();
    ASSERT_TRUE(print->PrepareReport());
    const QString dump = Dump(print->Report());
    const QStringList pages = dump.split(QStringLiteral("page "), Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 2);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("\"Codice\"")));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("\"Pagina\"")));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("\"%1\"").arg(i + 1)));
    }
}
