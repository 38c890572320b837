// The printable article list: rows counted on sheets and added in bills, merged article by
// article, completed from the catalogue and the custom products, priced and ordered; the lists
// of the project's scopes; and the CSV export.

#include "ArticoliStampa.h"
#include "ProjectKit.h"

#include "Cp1252.h"
#include "Formatting.h"
#include "Libreria.h"
#include "OndaError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace projectkit;

namespace {

// As text, A sorts before B, which the order checks rely on when rows differ in their library.
// Neither is an identity of the maker, so rows from these libraries land in group 2.
const QString OtherGuidA = QStringLiteral("{11111111-0000-0000-0000-000000000000}");
const QString OtherGuidB = QStringLiteral("{22222222-0000-0000-0000-000000000000}");

// A library of that identity with one device group and one cable group of those names; the
// device codes become taps, the cable codes coaxial cables.
std::unique_ptr<TLibreria> MakeLibrary(const QString& guid, const QString& deviceGroup,
                                       std::initializer_list<const char*> devices,
                                       const QString& cableGroup = {},
                                       std::initializer_list<const char*> cables = {}) {
    auto library = std::make_unique<TLibreria>();
    auto& group = static_cast<TGruppoDispositivi&>(
        library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(deviceGroup, QString())));
    for (const char* code : devices)
        group.Items->Add(catkit::MakeItem<TDerivatoreLibreria>(QString::fromLatin1(code)));
    // Without a cable group name no cable group is made and cable codes are ignored, so a call
    // that wants cables must give both.
    if (!cableGroup.isEmpty()) {
        auto& cableItems = static_cast<TGruppoCavi&>(
            library->CableGroups->Add(std::make_unique<TGruppoCavi>(cableGroup, QString())));
        for (const char* code : cables)
            cableItems.Items->Add(catkit::MakeCable<TCavoCoassialeLibreria>(QString::fromLatin1(code)));
    }
    library->SetLibraryId(guid, true);
    return library;
}

// A row as the tests compare it: "group|label|code|article|short|maker|sheet|added|total|price".
QString RowText(const TArticoloStampa& row) {
    // The numbers take QString's default form of six significant digits without trailing zeros:
    // 12.5 stays "12.5" and 3.0 becomes "3". Description, Kind, LibraryId and Difference are not
    // in the text, so a test that depends on them must check the row itself.
    return QStringList{QString::number(row.Group),
                       row.LibraryLabel,
                       row.Code,
                       row.Article,
                       row.ShortDescription,
                       row.Maker,
                       QString::number(row.SheetQuantity),
                       QString::number(row.AddedQuantity),
                       QString::number(row.TotalQuantity),
                       QString::number(row.UnitPrice)}
        .join(QLatin1Char('|'));
}

QStringList RowTexts(const TListArticoliStampa& rows) {
    QStringList texts;
    for (const auto& row : rows)
        texts.append(RowText(*row));
    return texts;
}

// The kit's project (one group, one sheet) with the maker's main catalogue, the conversion
// library, the tools library and two other libraries beside the kit's library.
class ArticleListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mixed capitals in the group names feed the label check: the device group shows up as
        // "Derivatori induttivi", while "Cavi COASSIALI" is printed as written.
        Main = &Catalogue().Add(MakeLibrary(LibraryIds::MainCatalogue, QStringLiteral("DERIVATORI induttivi"),
                                            {"DER-1", "DER-2"}, QStringLiteral("Cavi COASSIALI"), {"CAV-5"}));
        // The conversion library knows the first tap by its lower-case code, so merging it with
        // the main catalogue's DER-1 works only if codes are compared without regard to case.
        Conversion =
            &Catalogue().Add(MakeLibrary(LibraryIds::Conversion, QStringLiteral("vecchi"), {"der-1"}));
        Tools = &Catalogue().Add(MakeLibrary(LibraryIds::Tools, QStringLiteral("Strumenti"), {"TOOL"}));
        Catalogue().Add(MakeLibrary(OtherGuidA, QStringLiteral("Altri"), {"X"}));
        Catalogue().Add(MakeLibrary(OtherGuidB, QStringLiteral("Altri"), {"X"}));
    }

    TListLibrerie& Catalogue() { return F.Catalogue.Catalogue; }
    TProgetto& P() { return F.P(); }
    TFoglio& Sheet() { return *F.Sheet; }
    // Draws an article of a given library. FindDevice's result is dereferenced at once, so the
    // code must be one that SetUp put into that library. The position is fixed, so two devices
    // placed this way would stand on the same spot.
    TDispositivo& PlaceFrom(TLibreria& library, const char* code) {
        return Sheet().Devices().Add(
            Sheet().CreateDeviceFromItem(*library.FindDevice(QString::fromLatin1(code)), &library, 100, 100));
    }
    std::unique_ptr<TListArticoliStampa> ProjectList(int priceKind = pkList) {
        return P().BuildPrintArticleList(&P(), priceKind);
    }

    TProjectFixture F;
    TLibreria* Main = nullptr;
    TLibreria* Conversion = nullptr;
    TLibreria* Tools = nullptr;
};

// ---- building the rows ----------------------------------------------------------------------

TEST_F(ArticleListTest, DrawnAndAddedQuantitiesOfAnArticleMakeOneRowAndWhatIsNoArticleStaysOut) {
    TDispositivo& tap1 = F.Place(Sheet(), QStringLiteral("TAP"));
    TDispositivo& tap2 = F.Place(Sheet(), QStringLiteral("TAP"), 300);
    TDispositivo& end = F.Place(Sheet(), QStringLiteral("END"), 500);
    // Two runs of the same cable, 10 and 2.5 long, must come out as one row of 12.5, since a
    // cable's quantity is its length and not the number of pieces.
    F.Join(Sheet(), tap1.Points->Item(1), tap2.Points->Item(0), QStringLiteral("RG6"), 10);
    F.Join(Sheet(), tap2.Points->Item(1), end.Points->Item(0), QStringLiteral("RG6"), 2.5);
    // Neither a cable that is not valid, nor a link, nor an article of the tools library.
    F.Join(Sheet(), tap1.Points->Item(2), tap2.Points->Item(2), QStringLiteral("RG11"), 7).Valid = false;
    F.Place(Sheet(), QStringLiteral("LTO"), 700);
    PlaceFrom(*Tools, "TOOL");
    // Bill quantities go to the same row as drawn ones: two TAP on the sheet and this one in its
    // bill give 2 drawn, 1 added, 3 in all.
    Sheet().Materials().AddLibraryArticle(QStringLiteral("TAP"), sheetkit::LibraryGuid, bkDeviceArticle, 1);
    Sheet().Materials().AddLibraryArticle(QStringLiteral("TOOL"), LibraryIds::Tools, bkDeviceArticle, 4);

    const std::unique_ptr<TListArticoliStampa> rows = ProjectList();
    ASSERT_NE(rows, nullptr);
    // Rows are in printing order: the label "Cavi" comes before "Kit", and inside "Kit" the code
    // END before TAP. The leading 2 is the group of libraries that are not the maker's.
    EXPECT_EQ(RowTexts(*rows), (QStringList{"2|Cavi|RG6|CAVO RG6|Short RG6|Veltrano|12.5|0|12.5|0.8",
                                            "2|Kit|END|ART END|Short END|Veltrano|1|0|1|12.5",
                                            "2|Kit|TAP|ART TAP|Short TAP|Veltrano|2|1|3|12.5"}));
    EXPECT_EQ(rows->Item(2).Description, QStringLiteral("Description of TAP"));
    EXPECT_EQ(rows->Item(2).Kind, bkDeviceArticle);
    EXPECT_EQ(rows->Item(0).Kind, bkCableArticle);
    EXPECT_DOUBLE_EQ(rows->GetTotal(), 12.5 * 0.8 + 12.5 + 3 * 12.5);
    EXPECT_FALSE(rows->HasZeroPrice());

    // The sheet's quantity multiplier multiplies what is drawn on it and added to its bill.
    Sheet().QuantityMultiplier = 2;
    EXPECT_EQ(RowText(ProjectList()->Item(2)),
              QStringLiteral("2|Kit|TAP|ART TAP|Short TAP|Veltrano|4|2|6|12.5"));
}

TEST_F(ArticleListTest, TheMakersLibrariesMergeAsOneAndOtherLibrariesStayApart) {
    TListaMateriali& bill = P().Materials();
    // One article under two maker identities and two spellings: 1 of DER-1 and 2 of der-1 must end
    // in one row of 3. That row shows the main catalogue's code, label and texts, not the
    // conversion library's group "vecchi".
    bill.AddLibraryArticle(QStringLiteral("DER-1"), LibraryIds::MainCatalogue, bkDeviceArticle, 1);
    bill.AddLibraryArticle(QStringLiteral("der-1"), LibraryIds::Conversion, bkDeviceArticle, 2);
    // B is added before A, so the expected order, A first, comes from sorting and not from the
    // order in the bill.
    bill.AddLibraryArticle(QStringLiteral("X"), OtherGuidB, bkDeviceArticle, 1);
    bill.AddLibraryArticle(QStringLiteral("X"), OtherGuidA, bkDeviceArticle, 5);
    bill.AddLibraryArticle(QStringLiteral("CAV-5"), LibraryIds::MainCatalogue, bkCableArticle, 30);
    PlaceFrom(*Main, "DER-2");

    const std::unique_ptr<TListArticoliStampa> rows = ProjectList();
    // Device labels take a capital first letter only; cable labels stay as written.
    EXPECT_EQ(RowTexts(*rows),
              (QStringList{"1|Cavi COASSIALI|CAV-5|CAVO CAV-5|Short CAV-5|Veltrano|0|30|30|0.8",
                           "1|Derivatori induttivi|DER-1|ART DER-1|Short DER-1|Veltrano|0|3|3|12.5",
                           "1|Derivatori induttivi|DER-2|ART DER-2|Short DER-2|Veltrano|1|0|1|12.5",
                           "2|Altri|X|ART X|Short X|Veltrano|0|5|5|12.5",
                           "2|Altri|X|ART X|Short X|Veltrano|0|1|1|12.5"}));
    EXPECT_EQ(rows->Item(3).LibraryId, OtherGuidA);
    EXPECT_EQ(rows->Item(4).LibraryId, OtherGuidB);
}

TEST_F(ArticleListTest, CustomProductsTakeTheirTextsAndLabourItemsStayApartByIdentity) {
    auto product = std::make_unique<TProdottoAggiuntivo>();
    product->Code = QStringLiteral("STAFFA");
    product->Article = QStringLiteral("Staffa");
    product->ShortDescription = QStringLiteral("Staffa a muro");
    product->Maker = QStringLiteral("Ferri");
    product->ListPrice = QStringLiteral("4,5");
    // A bill refers to a custom product by its Identity, so it is read from the stored object that
    // Add returns. The pointer itself has been moved away and must not be used any more.
    const QString productId = P().CustomProducts().AdditionalProducts.Add(std::move(product)).Identity;
    QStringList labourIds;
    // The two labour items are alike in texts and price, so their identity is the one thing that
    // keeps their rows apart. A rate of 30 with a margin of 0 gives a unit price of 30.
    for (int i = 0; i < 2; ++i) {
        auto labour = std::make_unique<TManodopera>();
        labour->Description = QStringLiteral("Posa");
        labour->ShortDescription = QStringLiteral("Posa");
        labour->HourlyRate = QStringLiteral("30");
        labour->Margin = QStringLiteral("0");
        labourIds.append(P().CustomProducts().Labour.Add(std::move(labour)).Identity);
    }
    F.Group->Materials().AddCustomProduct(productId, bkAdditionalProduct, 2);
    Sheet().Materials().AddCustomProduct(productId, bkAdditionalProduct, 1);
    P().Materials().AddCustomProduct(labourIds[0], bkLabour, 3);
    P().Materials().AddCustomProduct(labourIds[1], bkLabour, 1.5);
    F.Place(Sheet(), QStringLiteral("END"));

    const std::unique_ptr<TListArticoliStampa> rows = ProjectList();
    ASSERT_EQ(rows->Count(), 4);
    EXPECT_EQ(RowText(rows->Item(0)), QStringLiteral("2|Kit|END|ART END|Short END|Veltrano|1|0|1|12.5"));
    // The labour items keep their identity as maker; the two of equal texts stay two rows.
    QStringList custom = RowTexts(*rows).mid(1);
    // The identities are not known beforehand, so both sides are sorted as text and the check
    // holds whichever of the two labour rows comes first.
    std::sort(custom.begin(), custom.end());
    QStringList expected{"3||||Posa|" + labourIds[0] + "|0|3|3|30",
                         "3||||Posa|" + labourIds[1] + "|0|1.5|1.5|30",
                         "3||STAFFA|Staffa|Staffa a muro|Ferri|0|3|3|4.5"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(custom, expected);
}

TEST_F(ArticleListTest, ArticlesThatNoLongerResolveKeepTheirCodeWithoutTextsOrPrice) {
    // The libraries named here do not hold GONE or LOST, yet the group still follows from the
    // library identity stored in the bill: 1 for the main catalogue, 2 for another library. The
    // quantities are kept as well.
    P().Materials().AddLibraryArticle(QStringLiteral("GONE"), LibraryIds::MainCatalogue, bkDeviceArticle, 2);
    P().Materials().AddLibraryArticle(QStringLiteral("LOST"), OtherGuidA, bkCableArticle, 3);
    // With no product behind the identity, the row has nothing else to show, so the identity
    // itself appears in the maker column, where labour items also carry theirs.
    P().Materials().AddCustomProduct(QStringLiteral("{DELETED}"), bkAdditionalProduct, 1);
    // A tool item outside the tools library: no texts, no price, no group, last.
    P().Materials().AddLibraryArticle(QStringLiteral("LFROM"), sheetkit::LibraryGuid, bkDeviceArticle, 1);

    const std::unique_ptr<TListArticoliStampa> rows = ProjectList();
    // Group 0 is printed after 1, 2 and 3, although its number is the lowest.
    EXPECT_EQ(RowTexts(*rows), (QStringList{"1||GONE||||0|2|2|0", "2||LOST||||0|3|3|0",
                                            "3|||||{DELETED}|0|1|1|0", "0||LFROM||||0|1|1|0"}));
    EXPECT_TRUE(rows->HasZeroPrice());
}

TEST_F(ArticleListTest, EachPriceKindGivesItsUnitPriceAndKinds5And6TheExtraCostsAsDifference) {
    // Purchase 80 and no margin of its own: P(2) = P(5) = P(6) = 80; with 25 % extra costs on
    // products P(3) = P(4) = 100.
    auto entry = std::make_unique<TPrezziProdotto>();
    entry->Code = QStringLiteral("TAP");
    entry->Library = sheetkit::LibraryGuid;
    entry->NetPurchasePrice = QStringLiteral("80");
    entry->Margin = QStringLiteral("0");
    P().PriceList().AddPrice(std::move(entry));
    // 25 % of 80 is 20. Kinds 3 and 4 take it into the unit price, 80 + 20 = 100, while kinds 5
    // and 6 keep 80 and report the 20 as Difference. Kind 1 stays at the list price of 12.5.
    P().Financial.ExtraCostProducts = 25;
    F.Place(Sheet(), QStringLiteral("TAP"));
    F.Place(Sheet(), QStringLiteral("TAP"));

    // Unit price and difference for each kind in turn. The kinds are consecutive numbers from 1 to
    // 6, so kind - 1 is the index; a kind added to that range needs its pair here, or the loop
    // would read past the end.
    const std::pair<double, double> expected[] = {{12.5, 0}, {80, 0}, {100, 0}, {100, 0}, {80, 20}, {80, 20}};
    for (int kind = pkList; kind <= pkPurchase; ++kind) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<TListArticoliStampa> rows = ProjectList(kind);
        ASSERT_EQ(rows->Count(), 1);
        EXPECT_DOUBLE_EQ(rows->Item(0).UnitPrice, expected[kind - 1].first);
        EXPECT_DOUBLE_EQ(rows->Item(0).Difference, expected[kind - 1].second);
        EXPECT_DOUBLE_EQ(rows->GetTotal(), 2 * expected[kind - 1].first);
    }
}

// ---- scopes -----------------------------------------------------------------------------------

TEST_F(ArticleListTest, EachScopeCountsItsSheetsAndTheBillsBelowIt) {
    TGruppoFogli& sub = P().AddSheetGroup(F.Group->SubGroups());
    TFoglio& subSheet = P().AddSheet(sub);
    F.Place(Sheet(), QStringLiteral("TAP"));
    F.Place(subSheet, QStringLiteral("TAP"));
    // The four bills add END in different powers of ten, so the sum tells which of them were
    // counted: 1111 is all four, 1110 all but the project's, 1100 the sub-group and its sheet,
    // 1000 that sheet alone.
    P().Materials().AddLibraryArticle(QStringLiteral("END"), sheetkit::LibraryGuid, bkDeviceArticle, 1);
    F.Group->Materials().AddLibraryArticle(QStringLiteral("END"), sheetkit::LibraryGuid, bkDeviceArticle, 10);
    sub.Materials().AddLibraryArticle(QStringLiteral("END"), sheetkit::LibraryGuid, bkDeviceArticle, 100);
    subSheet.Materials().AddLibraryArticle(QStringLiteral("END"), sheetkit::LibraryGuid, bkDeviceArticle,
                                           1000);
    // The copy holds a TAP of its own, yet the project must still count 2 and list two sheets: a
    // frozen copy counts when it is itself the scope. Its END sum is 0 because the sheet it was
    // made from has nothing in its bill.
    TFoglio* frozen = P().CreateFrozenCopy(Sheet());
    ASSERT_NE(frozen, nullptr);

    struct TCase {
        const char* Name;
        TBillHolder* Scope;
        // The TAP counted on sheets and the END added.
        double Taps;
        double Ends;
        // The order matters, as whole vectors are compared: the sheet of the sub-group comes
        // before the group's own sheet.
        std::vector<const TFoglio*> Sheets;
    };
    const TCase cases[] = {
        {"project", &P(), 2, 1111, {&subSheet, &Sheet()}}, {"group", F.Group, 2, 1110, {&subSheet, &Sheet()}},
        {"sub-group", &sub, 1, 1100, {&subSheet}},         {"sheet", &subSheet, 1, 1000, {&subSheet}},
        {"frozen copy", frozen, 1, 0, {frozen}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TListArticoliStampa> rows = P().BuildPrintArticleList(c.Scope, pkList);
        ASSERT_NE(rows, nullptr);
        double taps = 0;
        double ends = 0;
        for (const auto& row : *rows) {
            if (row->Code == QLatin1String("TAP")) taps += row->SheetQuantity;
            if (row->Code == QLatin1String("END")) ends += row->AddedQuantity;
        }
        EXPECT_EQ(taps, c.Taps);
        EXPECT_EQ(ends, c.Ends);
        EXPECT_EQ(P().GetScopeSheets(c.Scope), c.Sheets);
    }
    // A bill holder that is no part of the project is refused like a null scope. The result is a
    // null pointer, not an empty list, so a caller must test it before use.
    TBillHolder other;
    EXPECT_EQ(P().BuildPrintArticleList(nullptr, pkList), nullptr);
    EXPECT_EQ(P().BuildPrintArticleList(&other, pkList), nullptr);
    EXPECT_TRUE(P().GetScopeSheets(nullptr).empty());
}

TEST_F(ArticleListTest, AFrozenCopyKeepsPricingFromItsOwnPricesAfterTheProjectsChange) {
    // The copy is made while the TAP still costs the catalogue's 12.5. The price entry has to come
    // after it, or there would be no later change that the copy could be shown to ignore.
    F.Place(Sheet(), QStringLiteral("TAP"));
    TFoglio* frozen = P().CreateFrozenCopy(Sheet());
    ASSERT_NE(frozen, nullptr);
    auto entry = std::make_unique<TPrezziProdotto>();
    entry->Code = QStringLiteral("TAP");
    entry->Library = sheetkit::LibraryGuid;
    entry->KeptListPrice = QStringLiteral("20");
    P().PriceList().AddPrice(std::move(entry));

    EXPECT_DOUBLE_EQ(P().BuildPrintArticleList(&P(), pkList)->Item(0).UnitPrice, 20);
    EXPECT_DOUBLE_EQ(P().BuildPrintArticleList(&Sheet(), pkList)->Item(0).UnitPrice, 20);
    EXPECT_DOUBLE_EQ(P().BuildPrintArticleList(frozen, pkList)->Item(0).UnitPrice, 12.5);
}

// ---- order --------------------------------------------------------------------------------------

TEST(PrintRowOrderTest, GroupsThenLibrariesThenTexts) {
    const auto row = [](uint8_t group, const QString& library, const char* label, const char* code,
                        double price = 0) {
        TArticoloStampa r;
        r.Group = group;
        r.LibraryId = library;
        r.LibraryLabel = QString::fromLatin1(label);
        r.Code = QString::fromLatin1(code);
        r.UnitPrice = price;
        return r;
    };
    const TArticoloStampa main = row(1, LibraryIds::MainCatalogue, "A", "b");
    struct TCase {
        const char* Name;
        TArticoloStampa A;
        TArticoloStampa B;
        int Expected;
    };
    // Codes are folded to small letters: "_" (0x5F) lies before "a" (0x61) but after "A" (0x41),
    // so -1 shows the direction of the folding. 0xC9 and 0xE9 are one letter in two cases and stay
    // different. Labels are not folded, so "a" comes after "B" (0x42). In group 0 a maker library
    // goes first even with label "Z" against "A", and between other libraries the GUID decides
    // before the label.
    const TCase cases[] = {
        {"group 1 before 2", main, row(2, OtherGuidA, "A", "a"), -1},
        {"group 3 before none", row(3, {}, "", ""), row(0, {}, "", ""), -1},
        {"none after 2", row(0, OtherGuidA, "", ""), row(2, OtherGuidA, "", ""), 1},
        {"maker libraries as one: label", main, row(1, LibraryIds::Obsolete, "B", "a"), -1},
        {"maker libraries as one: code", main, row(1, LibraryIds::Conversion, "A", "a"), 1},
        {"codes ignore the case of A-Z", main, row(1, LibraryIds::Conversion, "A", "B"), 0},
        {"a code before the longer codes it begins", row(1, LibraryIds::MainCatalogue, "A", "ab"),
         row(1, LibraryIds::MainCatalogue, "A", "AB1"), -1},
        {"A-Z folded before comparing", row(1, LibraryIds::MainCatalogue, "A", "_"),
         row(1, LibraryIds::MainCatalogue, "A", "A"), -1},
        {"only A-Z folded", row(1, LibraryIds::MainCatalogue, "A", "\xC9"),
         row(1, LibraryIds::MainCatalogue, "A", "\xE9"), -1},
        {"labels are exact", row(2, OtherGuidA, "a", "x"), row(2, OtherGuidA, "B", "x"), 1},
        {"then the price", row(2, OtherGuidA, "", "x", 5), row(2, OtherGuidA, "", "x", 3), 1},
        {"a maker library first", row(0, OtherGuidA, "A", "a"), row(0, LibraryIds::MainCatalogue, "Z", "z"),
         1},
        {"other libraries by GUID", row(2, OtherGuidB, "A", "a"), row(2, OtherGuidA, "Z", "z"), 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ComparePrintRows(&c.A, &c.B), c.Expected);
        EXPECT_EQ(ComparePrintRows(&c.B, &c.A), -c.Expected);
    }
    // A null row gives 1 on whichever side it stands, so the rule that swapping turns the sign
    // does not hold for nulls; they must be kept out of a list sorted with this function.
    EXPECT_EQ(ComparePrintRows(nullptr, &main), 1);
    EXPECT_EQ(ComparePrintRows(&main, nullptr), 1);
}

// ---- CSV ----------------------------------------------------------------------------------------

// Rows written by hand: a priced tap of the maker (quantity 3 at 10) with quotes in its texts and
// a line break in its description, and a labour item.
class CsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        F.Env.Settings.Imprise = QStringLiteral("Antenne Rossi");
        // A line break in a header text would split the CSV line; the expected output has one
        // space instead, "Via Roma 1 Milano".
        F.Env.Settings.Address = QStringLiteral("Via Roma 1\r\nMilano");
        F.Env.Settings.Contact1 = QStringLiteral("02 1234");
        // The second contact is left unset, but its line "Telefono 2 " is still written, so the
        // header keeps its number of lines. The third contact goes to the fax line.
        F.Env.Settings.Contact3 = QStringLiteral("02 5678");
        F.Env.Settings.Contact4 = QStringLiteral("info@rossi.it");
        F.P().Description = QStringLiteral("Condominio \"Aurora\"");
        F.P().Financial.VatRate1 = 20;
        F.P().Financial.VatRate2 = 4;
        TArticoloStampa& tap = Rows.Add(std::make_unique<TArticoloStampa>());
        tap.Group = prgMaker;
        tap.LibraryLabel = QStringLiteral("Derivatori");
        tap.Code = QStringLiteral("DER-1");
        tap.Article = QStringLiteral("Derivatore");
        tap.Description = QStringLiteral("Derivatore \"DR\" 1\r\nseconda riga");
        tap.ShortDescription = QStringLiteral("Der. \"1\"");
        tap.Maker = QStringLiteral("Veltrano");
        tap.SheetQuantity = 2;
        tap.AddedQuantity = 1;
        tap.TotalQuantity = 3;
        tap.UnitPrice = 10;
        TArticoloStampa& labour = Rows.Add(std::make_unique<TArticoloStampa>());
        labour.Group = prgCustom;
        labour.Description = QStringLiteral("Posa");
        labour.ShortDescription = QStringLiteral("Posa");
        labour.Maker = QStringLiteral("{ID}");
        labour.AddedQuantity = 1500.5;
        labour.TotalQuantity = 1500.5;
    }

    // In both modes 0 writes no such line. For VAT, 1 and 2 pick the first or second rate; for the
    // discount, 1 means percent and 2 an amount. The file is read back as raw bytes, and one that
    // cannot be opened gives an empty array, which then fails the comparison.
    QByteArray Write(int vatMode, int discountMode, bool longDescriptions, bool withPrices, double discount) {
        const QString path = Dir.filePath(QStringLiteral("out.csv"));
        WriteCsv(Rows, vatMode, discountMode, F.P(), path, longDescriptions, withPrices, discount);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray Lines(const QStringList& lines) {
        return Cp1252::Encode(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
    }

    TProjectFixture F;
    TListArticoliStampa Rows;
    QTemporaryDir Dir;
};

const QString Empty9 = QStringLiteral(R"("";"";"";"";"";"";"";"";"")");

QStringList HeaderLines() {
    return {Empty9,
            Empty9,
            R"("Antenne Rossi";"";"";"";"";"";"";"";"")",
            R"("Via Roma 1 Milano";"";"";"";"";"";"";"";"")",
            R"("Telefono 1 02 1234";"";"";"";"";"";"";"";"")",
            R"("Telefono 2 ";"";"";"";"";"";"";"";"")",
            R"("Fax 02 5678";"";"";"";"";"";"";"";"")",
            R"("e-mail info@rossi.it";"";"";"";"";"";"";"";"")",
            Empty9,
            Empty9,
            R"("Condominio ""Aurora""";"";"";"";"";"";"";"";"")"};
}

TEST_F(CsvTest, WithPricesDiscountAndVatTheTotalsFollowTheRows) {
    // The tap is listed with a group line, a label line and its row; the labour item has no label
    // and so gets just the group line. Quantities are written without padding, money with two
    // decimals. The line before the totals is truly empty, without the nine fields.
    const QStringList lines =
        HeaderLines() +
        QStringList{QStringLiteral(R"("Codice";"Articolo";"Descrizione";"Produttore";"Quantità Foglio";)"
                                   R"("Quantità Aggiunta";"Quantità Totale";"Prezzo";"Importo")"),
                    Empty9,
                    R"("Prodotti QM";"";"";"";"";"";"";"";"")",
                    R"("Derivatori";"";"";"";"";"";"";"";"")",
                    R"("DER-1";"Derivatore";"Der. ""1""";"Veltrano";"2";"1";"3";"10,00";"30,00")",
                    R"("Prodotti Aggiuntivi";"";"";"";"";"";"";"";"")",
                    R"("";"";"Posa";"{ID}";"0";"1.500,5";"1.500,5";"0,00";"0,00")",
                    "",
                    R"("";"";"";"";"";"";"";"Totale IVA esclusa";"30,00")",
                    R"("";"";"";"";"";"";"";"SCONTO ADDIZIONALE 10%";"-3,00")",
                    R"("";"";"";"";"";"";"";"Totale Scontato";"27,00")",
                    R"("";"";"";"";"";"";"";"IVA 20%";"5,40")",
                    R"("";"";"";"";"";"";"";"Totale IVA Inclusa";"32,40")"};
    // 10 percent of 30 is 3, which leaves 27; the 20 percent VAT is taken on that discounted 27
    // and not on the 30: 5.40, together 32.40.
    const QByteArray written = Write(1, 1, false, true, 10);
    EXPECT_EQ(written, Lines(lines));
    // Windows-1252: "à" is one byte.
    EXPECT_TRUE(written.contains("Quantit\xE0 Foglio"));
}

TEST_F(CsvTest, AnAmountDiscountAndTheSecondVatRate) {
    // Here 2.5 is an amount: 30 - 2.5 = 27.5, 4 percent of that is 1.10, and the sum is 28.60.
    const QByteArray written = Write(2, 2, false, true, 2.5);
    // Splitting at the line feed leaves the carriage return on each line and an empty piece after
    // the last one, so the five total lines are the five before that final piece.
    const QList<QByteArray> lines = written.split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines.mid(lines.size() - 6, 5),
              (QList<QByteArray>{R"("";"";"";"";"";"";"";"Totale IVA esclusa";"30,00")"
                                 "\r",
                                 R"("";"";"";"";"";"";"";"SCONTO ADDIZIONALE 2,5";"-2,50")"
                                 "\r",
                                 R"("";"";"";"";"";"";"";"Totale Scontato";"27,50")"
                                 "\r",
                                 R"("";"";"";"";"";"";"";"IVA 4%";"1,10")"
                                 "\r",
                                 R"("";"";"";"";"";"";"";"Totale IVA Inclusa";"28,60")"
                                 "\r"}));
}

TEST_F(CsvTest, WithoutPricesSevenTitlesNoTotalsAndTheLongDescriptionOnOneLine) {
    // A tool row (group 0) follows without a group line.
    TArticoloStampa& tool = Rows.Add(std::make_unique<TArticoloStampa>());
    // Without a group title and a label the row simply follows the ones before it, under whatever
    // title was written last.
    tool.Code = QStringLiteral("LFROM");
    tool.AddedQuantity = tool.TotalQuantity = 1;
    // The titles shrink to seven columns, but the rows keep nine fields with price and amount
    // empty. Discount and VAT are asked for, yet the file ends after the last row.
    const QStringList lines =
        HeaderLines() +
        QStringList{QStringLiteral(R"("Codice";"Articolo";"Descrizione";"Produttore";"Quantità Foglio";)"
                                   R"("Quantità Aggiunta";"Quantità Totale")"),
                    Empty9,
                    R"("Prodotti QM";"";"";"";"";"";"";"";"")",
                    R"("Derivatori";"";"";"";"";"";"";"";"")",
                    R"("DER-1";"Derivatore";"Derivatore ""DR"" 1 seconda riga";"Veltrano";"2";"1";"3";"";"")",
                    R"("Prodotti Aggiuntivi";"";"";"";"";"";"";"";"")",
                    R"("";"";"Posa";"{ID}";"0";"1.500,5";"1.500,5";"";"")",
                    R"("LFROM";"";"";"";"0";"1";"1";"";"")"};
    EXPECT_EQ(Write(1, 1, true, false, 10), Lines(lines));
}

TEST_F(CsvTest, ALabelIsWrittenAgainInANewGroupAndMoneyTakesTheMainCataloguesCurrency) {
    // The main catalogue prices in Brazilian reals (four decimals); a decimal point gives the
    // comma as separator.
    F.Catalogue.Library().IsMainCatalogue = true;
    F.Catalogue.Library().Currency = QStringLiteral("BRL");
    TFormatSettings point = CurrentFormatSettings();
    // The field separator follows the decimal separator and turns from semicolon into comma. The
    // quantity "1.500,5" of the other tests becomes "1,500.5" and stays one field because it is
    // quoted.
    point.DecimalSeparator = QLatin1Char('.');
    point.ThousandSeparator = QLatin1Char(',');
    SetCurrentFormatSettings(point);
    // Both rows now carry the same label, one in each group. Comparing the label with that of the
    // previous row alone would leave it out under "Prodotti Aggiuntivi".
    Rows.Item(1).LibraryLabel = QStringLiteral("Derivatori");
    const QList<QByteArray> lines = Write(0, 0, false, true, 0).split('\n');
    ASSERT_GE(lines.size(), 20);
    EXPECT_EQ(
        lines.mid(13, 7),
        (QList<QByteArray>{R"("Prodotti QM","","","","","","","","")"
                           "\r",
                           R"("Derivatori","","","","","","","","")"
                           "\r",
                           R"("DER-1","Derivatore","Der. ""1""","Veltrano","2","1","3","10.0000","30.0000")"
                           "\r",
                           R"("Prodotti Aggiuntivi","","","","","","","","")"
                           "\r",
                           R"("Derivatori","","","","","","","","")"
                           "\r",
                           R"("","","Posa","{ID}","0","1,500.5","1,500.5","0.0000","0.0000")"
                           "\r",
                           "\r"}));
    EXPECT_EQ(lines.at(20), R"("","","","","","","","Totale IVA esclusa","30.0000")"
                            "\r");
    EXPECT_EQ(lines.size(), 22); // no discount or VAT lines; the last line ends the file
}

TEST_F(CsvTest, AFileThatCannotBeCreatedRaisesAndWritesNothing) {
    const QString path = Dir.filePath(QStringLiteral("missing/out.csv"));
    EXPECT_THROW(WriteCsv(Rows, 0, 0, F.P(), path, false, true, 0), EOndaError);
    EXPECT_FALSE(QFile::exists(path));
    // A file that exists is replaced whole.
    const QString existing = Dir.filePath(QStringLiteral("old.csv"));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is longer than the new file and uses a character that the new one does not
    // contain, so overwriting from the start without cutting the file would leave some of it
    // behind.
    old.write(QByteArray(5000, '~'));
    old.close();
    WriteCsv(Rows, 0, 0, F.P(), existing, false, false, 0);
    QFile again(existing);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_FALSE(again.readAll().contains('~'));
}

TEST(CsvNamesTest, ANameWithoutExtensionTakesCsvAndTheSeparatorFollowsTheDecimalSeparator) {
    // An extension counts in the last part of the path alone: the dot in the folder "v1.2" does
    // not stop ".csv" from being added. A different extension such as ".xls" is left as it is.
    const std::pair<const char*, const char*> names[] = {{"quote", "quote.csv"},
                                                         {"quote.csv", "quote.csv"},
                                                         {"quote.xls", "quote.xls"},
                                                         {"v1.2/quote", "v1.2/quote.csv"}};
    for (const auto& [name, expected] : names)
        EXPECT_EQ(WithCsvExtension(QString::fromLatin1(name)), QString::fromLatin1(expected)) << name;
    // The format settings are shared with other tests. They are put back at the end, which is
    // reached even after a mismatch because EXPECT_EQ does not leave the test.
    const TFormatSettings saved = CurrentFormatSettings();
    for (const auto& [decimal, separator] : {std::pair{',', ';'}, std::pair{'.', ','}}) {
        TFormatSettings settings = saved;
        settings.DecimalSeparator = QLatin1Char(decimal);
        SetCurrentFormatSettings(settings);
        EXPECT_EQ(CsvListSeparator(), QLatin1Char(separator));
    }
    SetCurrentFormatSettings(saved);
}

} // namespace
