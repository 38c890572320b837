/*
 * Exercises the bill of materials from single entries up to its stored record. Entries grow by
 * key, equal keys merge into summed copies, and totals are collected from drawn sheets and from
 * further bills, scaled by the multiplier of the sheet or owner. A fake project stands in for the
 * catalogue and price source, and a kit sheet supplies real devices and cables. Results are mostly
 * compared as text rows in list order, so a change of sorting fails a test just as a wrong
 * quantity does. The record tests build the expected bytes field by field and compare them with
 * what the bill writes and accepts.
 */
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Collegamenti.h"
#include "Libreria.h"
#include "ListaMateriali.h"
#include "NetworkKit.h"
#include "Prezzi.h"
#include "RecordBytes.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <utility>

namespace {

using TArticle = TListaMateriali::TArticoloLibreria;
using TProduct = TListaMateriali::TProdottoPersonalizzato;

// The merged lists are ordered by library GUID, and Other sorts before Main. That is why rows of
// Other come first in the merged expectations, whatever their codes are.
const QString Main = LibraryIds::MainCatalogue;
const QString Other = QStringLiteral("{0B5C1A80-6E55-4C2B-9C0E-8A1D3E5F7A90}");
const QString Tools = LibraryIds::Tools;

// An entry as the tests compare it: "code|library|quantity|kind" or "identity|quantity|kind".
QString Row(const TArticle& a) {
    // The two texts are filled in by one call, so a percent sign in a code could not be taken for
    // a later placeholder. Quantities print in short form: 12.5 stays "12.5" and 5.0 becomes "5".
    return QStringLiteral("%1|%2|%3|%4").arg(a.Code, a.LibraryId).arg(a.Quantity).arg(a.Kind);
}
QString Row(const TProduct& p) {
    return QStringLiteral("%1|%2|%3").arg(p.Identity).arg(p.Quantity).arg(p.Kind);
}
// Works for lists of articles and of custom products alike, since the overload of Row is picked by
// the entry's type. List order is kept, so comparing rows also checks the order.
template <class TList> QStringList Rows(const TList& list) {
    QStringList rows;
    for (const auto& entry : list)
        rows << Row(*entry);
    return rows;
}

// The project of the tests: a catalogue of items by code and library (no own library: the
// look-up order is the project's business), custom products, and prices that record what
// they were asked.
class TFakeBillProject : public TBillProject {
public:
    // The returned reference stays valid while further items are added, because the project holds
    // each item through its own pointer.
    template <class TItem>
    TItem& AddDeviceItem(const QString& code, const QString& libraryId, double listPrice = 0) {
        return AddItem<TItem>(Devices, code, libraryId, listPrice);
    }
    TCavoLibreria& AddCableItem(const QString& code, const QString& libraryId, double listPrice = 0) {
        return AddItem<TCavoCoassialeLibreria>(Cables, code, libraryId, listPrice);
    }
    // The price is text here, as the item itself stores it, and is turned into a number only when
    // a price is asked. The identity is not set here; tests read it from the returned product.
    TProdottoAggiuntivo& AddProduct(const QString& listPrice) {
        auto product = std::make_unique<TProdottoAggiuntivo>();
        product->ListPrice = listPrice;
        return Products.AdditionalProducts.Add(std::move(product));
    }
    TManodopera& AddLabour(const QString& rate) {
        auto labour = std::make_unique<TManodopera>();
        labour->HourlyRate = rate;
        return Products.Labour.Add(std::move(labour));
    }

    // Searches devices only. A cable code asked for here gives null, and the tests on wrong kinds
    // depend on devices and cables being kept apart.
    TDispositivoLibreria* FindDeviceItem(const QString& code, const QString& libraryId) override {
        return Find(Devices, code, libraryId);
    }
    TCavoLibreria* FindCableItem(const QString& code, const QString& libraryId) override {
        return Find(Cables, code, libraryId);
    }
    const TListProdottiPersonalizzati& GetCustomProducts() override { return Products; }
    // The four price overloads all end in Priced, so each request is recorded once. The list price
    // comes back unchanged whatever the sheet or kind, which keeps the expected values simple
    // products of price and quantity.
    double GetItemPrice(const TBillSheet* sheet, const TDispositivoLibreria& item, int kind) override {
        return Priced(sheet, kind, item.ListPrice);
    }
    double GetItemPrice(const TBillSheet* sheet, const TCavoLibreria& item, int kind) override {
        return Priced(sheet, kind, item.ListPrice);
    }
    double GetItemPrice(const TBillSheet* sheet, const TProdottoAggiuntivo& item, int kind) override {
        return Priced(sheet, kind, item.ListPrice.toDouble());
    }
    double GetItemPrice(const TBillSheet* sheet, const TManodopera& item, int kind) override {
        return Priced(sheet, kind, item.HourlyRate.toDouble());
    }

    // Owns the additional products and the labour items that the bill resolves by identity.
    TListProdottiPersonalizzati Products;
    // Every price asked: the sheet and the price kind.
    std::vector<std::pair<const TBillSheet*, int>> PriceRequests;

private:
    template <class TItem, class TBase>
    static TItem& AddItem(std::vector<std::unique_ptr<TBase>>& items, const QString& code,
                          const QString& libraryId, double listPrice) {
        // Built as the concrete type but stored through the base pointer, so one helper serves
        // both the device list and the cable list.
        auto item = std::make_unique<TItem>();
        item->Code = code;
        item->LibraryId = libraryId;
        item->ListPrice = listPrice;
        // Taken before the move, because the local pointer is empty afterwards. The object itself
        // stays where it is on the heap.
        TItem& result = *item;
        items.push_back(std::move(item));
        return result;
    }
    template <class TItem>
    static TItem* Find(const std::vector<std::unique_ptr<TItem>>& items, const QString& code,
                       const QString& libraryId) {
        // Code and library must both match exactly, letter case included. The same code in another
        // library is another item, as with TAP in Main and in Other.
        for (const auto& item : items)
            if (item->Code == code && item->LibraryId == libraryId) return item.get();
        return nullptr;
    }
    double Priced(const TBillSheet* sheet, int kind, double price) {
        // Recorded before the price is returned, so a test can tell an item priced at 0 from an
        // item that was never asked for.
        PriceRequests.emplace_back(sheet, kind);
        return price;
    }

    std::vector<std::unique_ptr<TDispositivoLibreria>> Devices;
    std::vector<std::unique_ptr<TCavoLibreria>> Cables;
};

// A sheet of the kit's network with a quantity multiplier.
class TKitBillSheet : public TBillSheet {
public:
    TKitNetwork Net;
    // Public so that a test can say how many times the sheet is built; 1 counts the drawing once.
    int32_t Multiplier = 1;

    const TListDispositivi& GetDevices() const override { return Net.Devices; }
    const TListCavi& GetCables() const override { return Net.Cables; }
    int32_t GetQuantityMultiplier() const override { return Multiplier; }

    TDerivatore& Tap(const QString& code, const QString& libraryId = Main) {
        TDerivatore& tap = Net.AddTap(3, 15, true, code);
        // The kit's call takes only the code, so the library is set afterwards. A bill needs both,
        // since code and library together form an article's key.
        tap.LibraryId = libraryId;
        return tap;
    }
    TCavo& Cable(TPuntoContatto& from, TPuntoContatto& to, const QString& code, double length,
                 bool valid = true, const QString& libraryId = Main) {
        // An invalid cable is still joined into the network, so the tests can check that the bill
        // leaves it out.
        TCavo& cable = Net.Join(from, to, length, 20, valid);
        cable.Code = code;
        cable.LibraryId = libraryId;
        return cable;
    }
    template <class TDevice> TDevice& Device(const QString& code, const QString& libraryId) {
        // The network takes ownership and the reference it returns is used from then on. This
        // serves device types that have no helper of their own here, such as links and combs.
        TDevice& device = Net.Add(std::make_unique<TDevice>(nullptr), code);
        device.LibraryId = libraryId;
        return device;
    }
};

// A node with a quantity multiplier that draws nothing itself.
class TSheetHolder : public TBillHolder {
public:
    explicit TSheetHolder(int32_t multiplier) : FMultiplier(multiplier) {}
    int32_t GetQuantityMultiplier() const override { return FMultiplier; }

private:
    // Fixed at construction. The clone test uses this holder only as an owner, to see that the
    // copy does not take it over.
    int32_t FMultiplier;
};

QByteArray Bytes(const TListaMateriali& bill) {
    TMemoryStream out;
    bill.SaveToStream(out);
    return out.Bytes();
}

// Loading needs the project because entries whose item can no longer be found are dropped while
// reading.
std::unique_ptr<TListaMateriali> Read(const QByteArray& bytes, TBillProject& project) {
    TMemoryStream in(bytes);
    return TListaMateriali::LoadFromStream(in, project);
}

} // namespace

// ---- adding and removing entries

struct TAddStep {
    // One step type serves both add suites. The product cases leave LibraryId empty, as a custom
    // product is keyed by its identity alone.
    const char* Key; // the code, or the identity for custom products
    QString LibraryId;
    uint8_t Kind;
    double Quantity;
    bool MakesEntry; // a new entry is returned, else the existing one grew
};

struct TAddCase {
    // Becomes the suffix of the test name, so it must be unique within its suite and hold only
    // letters, digits or underscores.
    const char* Name;
    std::vector<TAddStep> Steps;
    // The rows in the order the entries were first added; growing an entry does not move it.
    QStringList Expected;
};

class BillAddArticleTest : public ::testing::TestWithParam<TAddCase> {};

TEST_P(BillAddArticleTest, AddsOrGrowsByCodeAndLibrary) {
    TListaMateriali bill;
    for (const TAddStep& step : GetParam().Steps) {
        // Null is a normal answer here: it says that an entry with this key was already there and
        // took up the quantity.
        TArticle* added =
            bill.AddLibraryArticle(QString::fromLatin1(step.Key), step.LibraryId, step.Kind, step.Quantity);
        if (step.MakesEntry) {
            // Asserted rather than expected, so a missing entry ends the case at once. The next
            // check then proves that new entries are appended at the end.
            ASSERT_NE(added, nullptr) << step.Key;
            EXPECT_EQ(added, bill.LibraryArticles().back().get());
        } else {
            EXPECT_EQ(added, nullptr) << step.Key;
        }
    }
    EXPECT_EQ(Rows(bill.LibraryArticles()), GetParam().Expected);
}

// Sums are plain additions with no floor and no clean-up: 5 - 5 leaves A in the list at 0, and 1 -
// 3 leaves B at -2. The kind is no part of the key, so adding kind 2 to an entry of kind 1 gives 4
// + 1 = 5 and the kind stays 1. A GUID in lower case counts as another library.
INSTANTIATE_TEST_SUITE_P(
    Cases, BillAddArticleTest,
    ::testing::Values(
        TAddCase{
            "SameArticleSums", {{"A", Main, 2, 2, true}, {"A", Main, 2, 3, false}}, {"A|" + Main + "|5|2"}},
        TAddCase{"TwoLibrariesTwoEntries",
                 {{"A", Main, 2, 1, true}, {"A", Other, 2, 1, true}},
                 {"A|" + Main + "|1|2", "A|" + Other + "|1|2"}},
        TAddCase{"KindNotComparedFirstKept",
                 {{"A", Main, 1, 4, true}, {"A", Main, 2, 1, false}},
                 {"A|" + Main + "|5|1"}},
        TAddCase{"NegativeQuantityShrinks",
                 {{"A", Main, 2, 5, true}, {"A", Main, 2, -2, false}},
                 {"A|" + Main + "|3|2"}},
        TAddCase{"ZeroOrLessStays",
                 {{"A", Main, 2, 5, true},
                  {"A", Main, 2, -5, false},
                  {"B", Main, 2, 1, true},
                  {"B", Main, 2, -3, false}},
                 {"A|" + Main + "|0|2", "B|" + Main + "|-2|2"}},
        TAddCase{"LetterCaseCounts",
                 {{"a", Main, 2, 1, true}, {"A", Main, 2, 1, true}, {"A", Main.toLower(), 2, 1, true}},
                 {"a|" + Main + "|1|2", "A|" + Main + "|1|2", "A|" + Main.toLower() + "|1|2"}}),
    [](const auto& info) { return std::string(info.param.Name); });

class BillAddProductTest : public ::testing::TestWithParam<TAddCase> {};

// The same rules as for articles, with the identity as the only key.
TEST_P(BillAddProductTest, AddsOrGrowsByIdentity) {
    TListaMateriali bill;
    for (const TAddStep& step : GetParam().Steps) {
        TProduct* added = bill.AddCustomProduct(QString::fromLatin1(step.Key), step.Kind, step.Quantity);
        EXPECT_EQ(added != nullptr, step.MakesEntry) << step.Key;
    }
    EXPECT_EQ(Rows(bill.CustomProducts()), GetParam().Expected);
}

// The kind of the first entry wins here too: 8 of kind 4 plus 1 of kind 3 gives 9 of kind 4. "{P}"
// and "{p}" are two identities.
INSTANTIATE_TEST_SUITE_P(
    Cases, BillAddProductTest,
    ::testing::Values(
        TAddCase{"SameIdentitySums", {{"{P}", {}, 3, 1.5, true}, {"{P}", {}, 3, 2, false}}, {"{P}|3.5|3"}},
        TAddCase{
            "KindNotComparedFirstKept", {{"{P}", {}, 4, 8, true}, {"{P}", {}, 3, 1, false}}, {"{P}|9|4"}},
        TAddCase{"OtherIdentityOtherEntry",
                 {{"{P}", {}, 3, 1, true}, {"{Q}", {}, 4, 2, true}, {"{p}", {}, 3, 1, true}},
                 {"{P}|1|3", "{Q}|2|4", "{p}|1|3"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BillEntries, RemoveFreesOnlyAnEntryOfTheBill) {
    TListaMateriali bill;
    bill.AddLibraryArticle("A", Main, 2, 1);
    // Kept across the next add, which is sound because the list holds pointers to its entries, so
    // growing it does not move them.
    TArticle* middle = bill.AddLibraryArticle("B", Main, 2, 1);
    bill.AddLibraryArticle("C", Main, 1, 1);
    TProduct* product = bill.AddCustomProduct("{P}", 3, 1);
    bill.AddCustomProduct("{Q}", 4, 1);

    TListaMateriali other;
    // Has the same code and library as the bill's first entry. Removal must go by the entry's
    // address; a match by key would wrongly take out the bill's own "A".
    TArticle* foreign = other.AddLibraryArticle("A", Main, 2, 1);
    bill.RemoveLibraryArticle(foreign);
    bill.RemoveLibraryArticle(nullptr);
    EXPECT_EQ(bill.LibraryArticles().size(), 3u);
    EXPECT_EQ(other.LibraryArticles().size(), 1u);

    // The entry is freed by this call, so the pointer must not be used again. The neighbours keep
    // their order.
    bill.RemoveLibraryArticle(middle);
    bill.RemoveCustomProduct(product);
    EXPECT_EQ(Rows(bill.LibraryArticles()), QStringList({"A|" + Main + "|1|2", "C|" + Main + "|1|1"}));
    EXPECT_EQ(Rows(bill.CustomProducts()), QStringList({"{Q}|1|4"}));
}

TEST(BillEntries, UidIsReadOnlyAndCloneIsAnotherBill) {
    TListaMateriali bill;
    TSheetHolder holder(3);
    bill.Owner = &holder;
    bill.AddLibraryArticle("A", Main, 2, 2);
    bill.AddCustomProduct("{P}", 3, 1);

    const QString uid = GetUID(bill);
    EXPECT_FALSE(uid.isEmpty());
    // FAIL is reached only if SetUID returns normally. The message is checked as well, since it
    // names the class that refused.
    try {
        SetUID(bill, QStringLiteral("77"));
        FAIL() << "SetUID on a bill must raise";
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Object without UID: TListaMateriali"));
    }
    EXPECT_EQ(GetUID(bill), uid);

    // The copy gets its own identifier and no owner, so it is not tied to the node of the
    // original. Its entries are equal in content but are separate objects.
    const std::unique_ptr<TListaMateriali> copy = bill.Clone();
    EXPECT_NE(GetUID(*copy), uid);
    EXPECT_EQ(copy->Owner, nullptr);
    EXPECT_EQ(Rows(copy->LibraryArticles()), Rows(bill.LibraryArticles()));
    EXPECT_EQ(Rows(copy->CustomProducts()), Rows(bill.CustomProducts()));
    EXPECT_NE(copy->LibraryArticles()[0].get(), bill.LibraryArticles()[0].get());
}

// ---- comparing and merging

TEST(BillMerge, ComparisonsOrderByLibraryThenCodeAndMissingIsOne) {
    auto article = [](const char* code, const QString& libraryId) {
        TArticle a;
        a.Code = QString::fromLatin1(code);
        a.LibraryId = libraryId;
        return a;
    };
    // The keys separate the two criteria: a1 has the later code but the earlier library, so a1
    // before a2 proves that the library is compared first. a3 and a4 differ only in letter case.
    const TArticle a1 = article("B", "{A}"), a2 = article("A", "{B}"), a3 = article("A", "{A}"),
                   a4 = article("a", "{A}");
    EXPECT_LT(CompareLibraryArticles(&a1, &a2), 0); // library first
    EXPECT_GT(CompareLibraryArticles(&a1, &a3), 0); // then code
    EXPECT_LT(CompareLibraryArticles(&a3, &a4), 0); // ordinal: upper case first
    EXPECT_EQ(CompareLibraryArticles(&a3, &a3), 0);
    // A missing entry gives 1 on whichever side it stands, even null against null as checked
    // below. The result then tells nothing about order or equality.
    EXPECT_EQ(CompareLibraryArticles(nullptr, &a3), 1);
    EXPECT_EQ(CompareLibraryArticles(&a3, nullptr), 1);

    TProduct p, q;
    p.Identity = "{1}";
    q.Identity = "{2}";
    EXPECT_LT(CompareCustomProducts(&p, &q), 0);
    EXPECT_EQ(CompareCustomProducts(&q, &q), 0);
    EXPECT_EQ(CompareCustomProducts(&p, nullptr), 1);
    EXPECT_EQ(CompareCustomProducts(nullptr, nullptr), 1);
}

TEST(BillMerge, RunsBecomeOneCopyWithSummedQuantityAndTheFirstKind) {
    TListaMateriali source;
    // Deliberately out of order, and with T in two libraries, so that the merge has to sort before
    // equal keys stand next to each other.
    source.AddLibraryArticle("T", Other, 2, 1);
    source.AddLibraryArticle("C", Main, 1, 10);
    source.AddLibraryArticle("T", Main, 2, 1);
    TListaMateriali::TArticleList list;
    for (const auto& entry : source.LibraryArticles())
        list.push_back(entry->Clone());
    // Further entries of the same keys, with other kinds: the first in list order decides.
    for (const auto& [code, libraryId, kind, quantity] :
         {std::tuple{"C", Main, 2, 2.5}, std::tuple{"T", Main, 1, 3.0}, std::tuple{"T", Other, 1, 4.0}}) {
        list.push_back(std::make_unique<TArticle>());
        list.back()->Code = code;
        list.back()->LibraryId = libraryId;
        list.back()->Kind = static_cast<uint8_t>(kind);
        list.back()->Quantity = quantity;
    }
    // The addresses are noted before the merge because the merge reorders the list. They stay
    // valid afterwards, since the list goes on owning its entries.
    const std::vector<const TArticle*> given = [&] {
        std::vector<const TArticle*> entries;
        for (const auto& e : list)
            entries.push_back(e.get());
        return entries;
    }();

    // Each run of equal keys becomes one new entry: T in Other is 1 + 4 = 5, C is 10 + 2.5 = 12.5
    // and T in Main is 1 + 3 = 4. The kind comes from the entry that stood first in the given
    // list, so sorting must keep the order of equal keys.
    const TListaMateriali::TArticleList merged = TListaMateriali::MergeLibraryArticles(list);
    // Ordered by library GUID ("{0B..." before "{C3..."), then code.
    EXPECT_EQ(Rows(merged),
              QStringList({"T|" + Other + "|5|2", "C|" + Main + "|12.5|1", "T|" + Main + "|4|2"}));
    // The given list is sorted, its entries untouched and still its own.
    EXPECT_EQ(Rows(list), QStringList({"T|" + Other + "|1|2", "T|" + Other + "|4|1", "C|" + Main + "|10|1",
                                       "C|" + Main + "|2.5|2", "T|" + Main + "|1|2", "T|" + Main + "|3|1"}));
    // No merged entry may be one of the given objects; otherwise two lists would own the same
    // entry.
    for (const auto& entry : merged)
        EXPECT_EQ(std::find(given.begin(), given.end(), entry.get()), given.end());

    // The two {B} entries are apart and differ in kind. They merge to 1 + 0.5 = 1.5 with kind 4,
    // that of the earlier one.
    TListaMateriali::TCustomProductList products;
    for (const auto& [identity, kind, quantity] :
         {std::tuple{"{B}", 4, 1.0}, std::tuple{"{A}", 3, 2.0}, std::tuple{"{B}", 3, 0.5}}) {
        products.push_back(std::make_unique<TProduct>());
        products.back()->Identity = identity;
        products.back()->Kind = static_cast<uint8_t>(kind);
        products.back()->Quantity = quantity;
    }
    EXPECT_EQ(Rows(TListaMateriali::MergeCustomProducts(products)), QStringList({"{A}|2|3", "{B}|1.5|4"}));
}

// ---- totals counted on sheets and bills

class BillTotalsTest : public ::testing::Test {
protected:
    // TAP exists in two libraries at different prices, so a look-up that ignored the library would
    // show. GRAF and TOOLCAB belong to the tools library, whose articles are not counted.
    void SetUp() override {
        Project.AddDeviceItem<TDerivatoreLibreria>("TAP", Main, 12.5);
        Project.AddDeviceItem<TDerivatoreLibreria>("TAP", Other, 11);
        Project.AddDeviceItem<TDispGraficoLibreria>("GRAF", Tools);
        Project.AddCableItem("C", Main, 1.5);
        Project.AddCableItem("TOOLCAB", Tools);
    }

    // Three taps in a row joined by cables of code C (5 m and 7.5 m).
    void ThreeTapsAndCables(TKitBillSheet& sheet) {
        TDerivatore& a = sheet.Tap("TAP");
        TDerivatore& b = sheet.Tap("TAP");
        TDerivatore& c = sheet.Tap("TAP");
        // Each cable runs from point 1 of one tap to point 0 of the next, so no point is used
        // twice. The lengths add up to 12.5 m.
        sheet.Cable(a.Points->Item(1), b.Points->Item(0), "C", 5);
        sheet.Cable(b.Points->Item(1), c.Points->Item(0), "C", 7.5);
    }

    TFakeBillProject Project;
    // Has no owner unless a test sets one; collecting works without it.
    TListaMateriali Bill;
};

TEST_F(BillTotalsTest, ThreeTapsAndACableMergeIntoTwoArticles) {
    TKitBillSheet sheet;
    ThreeTapsAndCables(sheet);
    // Totals go to the side lists, ordered by library and then code, so C comes before TAP
    // although the taps were drawn first. Cables are counted by their length and get kind 1,
    // devices by number and get kind 2.
    Bill.CollectTotals(Project, {&sheet}, {});
    EXPECT_EQ(Rows(Bill.SideArticles()), QStringList({"C|" + Main + "|12.5|1", "TAP|" + Main + "|3|2"}));
    EXPECT_TRUE(Bill.SideCustomProducts().empty());
    EXPECT_TRUE(Bill.LibraryArticles().empty()); // the stored entries are not touched
}

TEST_F(BillTotalsTest, ToolsLinksCombsInvalidCablesAndConnectorsAreNotCounted) {
    TKitBillSheet sheet;
    TDerivatore& a = sheet.Tap("TAP");
    TDerivatore& b = sheet.Tap("TAP", Other);
    // Its code is in the catalogue and its length is entered, so being invalid is the only thing
    // that keeps these 4 m out.
    sheet.Cable(a.Points->Item(1), b.Points->Item(0), "C", 4, /*valid*/ false);
    // Valid and 9 m long, but its item belongs to the tools library, which excludes it.
    sheet.Cable(a.Points->Item(2), b.Points->Item(1), "TOOLCAB", 9, true, Tools);
    // A connector fitted at a port is no article of the bill.
    a.Points->Item(1).SetConnectorCode("CONN");
    a.Points->Item(1).SetConnectorLibrary(Main);
    sheet.Device<TLinkTo>("LINKTO", Tools);
    // This link and the comb below carry the main library, and neither has a catalogue item. Since
    // a drawn tap without an item is still counted, it is their type that keeps them out.
    sheet.Device<TLinkFrom>("LINKFROM", Main);
    sheet.Device<TPettineCavoMultiplo>("COMB", Main);
    sheet.Device<TDispGrafico>("GRAF", Tools);

    Bill.CollectTotals(Project, {&sheet}, {});
    EXPECT_EQ(Rows(Bill.SideArticles()), QStringList({"TAP|" + Other + "|1|2", "TAP|" + Main + "|1|2"}));
}

TEST_F(BillTotalsTest, UnresolvedArticlesAndLengthsNotEnteredAreCountedSoundly) {
    TKitBillSheet sheet;
    // Kept in the totals under its own code and library, so the row needs nothing from the
    // catalogue.
    TDerivatore& a = sheet.Tap("GONE");           // its item was deleted from the catalogue
    TDerivatore& b = sheet.Tap("OLDTOOL", Tools); // no item, but its own library is the tools
    // The special length must not enter the sum as a number. The two cables give 0 + 3 = 3 m.
    sheet.Cable(a.Points->Item(1), b.Points->Item(0), "C", TCavo::LengthNotEntered);
    sheet.Cable(a.Points->Item(2), b.Points->Item(1), "C", 3);

    Bill.CollectTotals(Project, {&sheet}, {});
    // A drawn article is counted even when its item is gone; a length never entered is 0 m.
    EXPECT_EQ(Rows(Bill.SideArticles()), QStringList({"C|" + Main + "|3|1", "GONE|" + Main + "|1|2"}));
}

TEST_F(BillTotalsTest, SheetsAndFurtherBillsSumAndTheMultiplierScalesItsSheet) {
    TKitBillSheet floor; // one floor, built three times
    floor.Multiplier = 3;
    ThreeTapsAndCables(floor);
    TKitBillSheet roof;
    roof.Tap("TAP");

    TListaMateriali floorBill; // the floor's own articles: two boxes a floor
    // The floor's multiplier of 3 reaches this bill through its owner. The group bill below has no
    // owner, so its quantities count once.
    floorBill.Owner = &floor;
    floorBill.AddCustomProduct("{BOX}", bkAdditionalProduct, 2);
    floorBill.AddLibraryArticle("TAP", Main, bkDeviceArticle, 1);
    TListaMateriali groupBill; // the group's: once
    groupBill.AddCustomProduct("{BOX}", bkAdditionalProduct, 1);
    groupBill.AddCustomProduct("{WORK}", bkLabour, 6);

    // TAP is 3 drawn x 3 floors, plus 1 from the floor's bill x 3, plus 1 on the roof: 9 + 3 + 1 =
    // 13. The cable is 12.5 x 3 = 37.5 m. {BOX} is 2 x 3 + 1 = 7, and {WORK} stays 6.
    Bill.CollectTotals(Project, {&floor, &roof}, {&floorBill, &groupBill});
    EXPECT_EQ(Rows(Bill.SideArticles()), QStringList({"C|" + Main + "|37.5|1", "TAP|" + Main + "|13|2"}));
    EXPECT_EQ(Rows(Bill.SideCustomProducts()), QStringList({"{BOX}|7|3", "{WORK}|6|4"}));
    // The bills below keep their own quantities.
    EXPECT_EQ(Rows(floorBill.CustomProducts()), QStringList({"{BOX}|2|3"}));

    // A second collection replaces the side lists.
    Bill.CollectTotals(Project, {&roof}, {});
    EXPECT_EQ(Rows(Bill.SideArticles()), QStringList({"TAP|" + Main + "|1|2"}));
    EXPECT_TRUE(Bill.SideCustomProducts().empty());
}

TEST_F(BillTotalsTest, MergedCopyJoinsOwnEntriesAndTotals) {
    TKitBillSheet sheet;
    sheet.Multiplier = 2;
    ThreeTapsAndCables(sheet);
    // Makes the bill's own entries count twice as well. Without an owner, only the drawn articles
    // would be scaled.
    Bill.Owner = &sheet;
    Bill.AddLibraryArticle("TAP", Main, bkDeviceArticle, 1);
    Bill.AddLibraryArticle("EXTRA", Other, bkDeviceArticle, 4);
    Bill.AddCustomProduct("{WORK}", bkLabour, 1.5);
    // Must run before the merged copy is made, because the copy takes the drawn articles from the
    // side lists that this call fills.
    Bill.CollectTotals(Project, {&sheet}, {});

    // The multiplier is applied to the own entries here, while the collected totals already
    // contain it. TAP is 1 x 2 + 6 = 8, EXTRA is 4 x 2 = 8, {WORK} is 1.5 x 2 = 3 and the cable
    // stays at 25. The joined result lies in the ordinary lists of the copy, so its side lists are
    // empty.
    const std::unique_ptr<TListaMateriali> total = Bill.CreateMergedCopy();
    EXPECT_EQ(Rows(total->LibraryArticles()),
              QStringList({"EXTRA|" + Other + "|8|2", "C|" + Main + "|25|1", "TAP|" + Main + "|8|2"}));
    EXPECT_EQ(Rows(total->CustomProducts()), QStringList({"{WORK}|3|4"}));
    EXPECT_EQ(total->Owner, nullptr);
    EXPECT_NE(GetUID(*total), GetUID(Bill));
    EXPECT_TRUE(total->SideArticles().empty());
    // The node's own lists are as they were.
    EXPECT_EQ(Rows(Bill.LibraryArticles()), QStringList({"TAP|" + Main + "|1|2", "EXTRA|" + Other + "|4|2"}));
    EXPECT_EQ(Bill.SideArticles().size(), 2u);
}

TEST_F(BillTotalsTest, ListValueIsListPriceTimesQuantityAndZeroForWhatIsGone) {
    TProdottoAggiuntivo& box = Project.AddProduct("4");
    TManodopera& work = Project.AddLabour("40");
    Bill.AddLibraryArticle("TAP", Main, bkDeviceArticle, 2);     // 2 x 12.5
    Bill.AddLibraryArticle("C", Main, bkCableArticle, 10);       // 10 x 1.5
    Bill.AddLibraryArticle("GONE", Main, bkDeviceArticle, 99);   // no item: 0
    Bill.AddLibraryArticle("TAP", Other, bkCableArticle, 5);     // looked up as a cable: none
    Bill.AddCustomProduct(box.Identity, bkAdditionalProduct, 3); // 3 x 4
    Bill.AddCustomProduct(work.Identity, bkLabour, 2);           // 2 x 40
    // An identity with a letter added matches no product, so this entry adds nothing to the value.
    Bill.AddCustomProduct(box.Identity + "x", bkAdditionalProduct, 7);
    Bill.AddCustomProduct(box.Identity + "y", 9, 1); // other kinds look for labour: none

    TKitBillSheet sheet;
    EXPECT_DOUBLE_EQ(Bill.GetListValue(&sheet, Project), 25 + 15 + 12 + 80);
    // Eight entries but only four requests: an entry without an item is valued at 0 and no price
    // is asked for it. The count is checked before the single-entry calls below, which add
    // requests of their own.
    ASSERT_EQ(Project.PriceRequests.size(), 4u);
    for (const auto& [askedSheet, kind] : Project.PriceRequests) {
        EXPECT_EQ(askedSheet, &sheet);
        EXPECT_EQ(kind, 1);
    }
    // A single entry can be valued alone: 2 x 12.5 = 25 here and 2 x 40 = 80 for the labour. The
    // sheet is only handed on to the project, and this fake accepts null.
    EXPECT_DOUBLE_EQ(Bill.LibraryArticles()[0]->GetListValue(nullptr, Project), 25);
    EXPECT_DOUBLE_EQ(Bill.CustomProducts()[1]->GetListValue(nullptr, Project), 80);
}

// ---- records

class BillRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The identities are needed to write records that resolve, so the two items are remembered
        // here. The project owns them.
        Product = &Project.AddProduct("4");
        Labour = &Project.AddLabour("40");
        Project.AddDeviceItem<TDerivatoreLibreria>("TAP", Main);
        Project.AddCableItem("C", Main);
        Project.AddCableItem("C7", Other);
    }

    static QByteArray ProductRecord(const QString& identity, double quantity, int32_t kind) {
        // The leading numbers are the field tags and must follow the order in which the bill
        // writes. The kind is a full integer in the record, so tests can also write kinds that do
        // not fit the byte used in memory.
        return TRecordBytes()
            .Text(1, "TProdottoPersonalizzato")
            .Text(2, "1.0")
            .Text(3, identity.toLatin1().constData())
            .Real(4, quantity)
            .Int(5, kind)
            .Bytes();
    }
    static QByteArray ArticleRecord(const char* code, const QString& libraryId, double quantity,
                                    int32_t kind) {
        // An article has a code and a library where a product has one identity, so quantity and
        // kind move up to tags 5 and 6.
        return TRecordBytes()
            .Text(1, "TArticoloLibreria")
            .Text(2, "1.0")
            .Text(3, code)
            .Text(4, libraryId.toLatin1().constData())
            .Real(5, quantity)
            .Int(6, kind)
            .Bytes();
    }
    // The bill's record around the entries' records.
    static QByteArray BillRecord(int32_t productCount, const QByteArray& products, int32_t articleCount,
                                 const QByteArray& articles) {
        // Each count stands before its own records, products first. It is written as given and not
        // derived from the records, so a test can make the two disagree.
        return TRecordBytes()
            .Text(1, "TListaMateriali")
            .Text(2, "1.0")
            .Int(3, productCount)
            .Raw(products)
            .Int(4, articleCount)
            .Raw(articles)
            .Bytes();
    }

    TFakeBillProject Project;
    TProdottoAggiuntivo* Product = nullptr;
    TManodopera* Labour = nullptr;
};

TEST_F(BillRecordTest, WritesTheFieldsInOrderAndReadsBackByteForByte) {
    TListaMateriali bill;
    bill.AddCustomProduct(Labour->Identity, bkLabour, 2.25);
    bill.AddCustomProduct(Product->Identity, bkAdditionalProduct, 3);
    bill.AddLibraryArticle("TAP", Main, bkDeviceArticle, 4);
    bill.AddLibraryArticle("C", Main, bkCableArticle, 12.5);
    TKitBillSheet sheet;
    sheet.Tap("TAP");
    // Fills the side lists on purpose: the byte comparison below then proves that collected totals
    // are not written.
    bill.CollectTotals(Project, {&sheet}, {});

    const QByteArray bytes = Bytes(bill);
    // Entries are stored in the order they were added, not sorted, so the labour item comes before
    // the additional product.
    EXPECT_EQ(bytes,
              BillRecord(2, ProductRecord(Labour->Identity, 2.25, 4) + ProductRecord(Product->Identity, 3, 3),
                         2, ArticleRecord("TAP", Main, 4, 2) + ArticleRecord("C", Main, 12.5, 1)));

    const std::unique_ptr<TListaMateriali> read = Read(bytes, Project);
    EXPECT_EQ(Bytes(*read), bytes);
    EXPECT_EQ(Rows(read->LibraryArticles()), Rows(bill.LibraryArticles()));
    EXPECT_EQ(Rows(read->CustomProducts()), Rows(bill.CustomProducts()));
    EXPECT_TRUE(read->SideArticles().empty()); // the totals are not stored
    EXPECT_NE(GetUID(*read), GetUID(bill));
    EXPECT_EQ(read->Owner, nullptr);

    // Even an empty bill writes both counts, as 0, and this shortest record reads back to the same
    // bytes.
    TListaMateriali empty;
    EXPECT_EQ(Bytes(empty), BillRecord(0, {}, 0, {}));
    EXPECT_EQ(Bytes(*Read(Bytes(empty), Project)), Bytes(empty));
}

TEST_F(BillRecordTest, LoadingKeepsOnlyWhatTheProjectStillResolves) {
    const QString gone = QStringLiteral("{DELETED-PRODUCT}");
    // Each record has its own quantity, so the rows tell exactly which ones survived: 1, 3 and 7.
    // A dropped record must still be read to its end, or the records after it could not be read.
    const QByteArray products =
        ProductRecord(Product->Identity, 1, 3)                     // kept
        + ProductRecord(gone, 2, 3)                                // deleted from the custom products
        + ProductRecord(Labour->Identity, 3, 4)                    // kept
        + ProductRecord(Labour->Identity, 4, 3)                    // a labour item is no additional product
        + ProductRecord(Product->Identity, 5, 4)                   // nor the other way round
        + ProductRecord(Product->Identity, 6, 5)                   // no such kind
        + ProductRecord(Product->Identity, 7, 3);                  // a second entry of one key stays
    const QByteArray articles = ArticleRecord("TAP", Main, 1, 2)   // kept
                                + ArticleRecord("C", Main, 2, 1)   // kept
                                + ArticleRecord("C", Main, 3, 2)   // a device look-up finds no device C
                                + ArticleRecord("TAP", Main, 4, 1) // a cable look-up finds no cable TAP
                                +
                                ArticleRecord("C7", Other, 5, 7) // other kinds are looked up as cables: kept
                                + ArticleRecord("GONE", Main, 6, 2); // no longer in the catalogue

    // The survivors keep their order and are not merged: both entries of the additional product
    // remain, with 1 and 7.
    const std::unique_ptr<TListaMateriali> bill = Read(BillRecord(7, products, 6, articles), Project);
    EXPECT_EQ(
        Rows(bill->CustomProducts()),
        QStringList({Product->Identity + "|1|3", Labour->Identity + "|3|4", Product->Identity + "|7|3"}));
    EXPECT_EQ(Rows(bill->LibraryArticles()),
              QStringList({"TAP|" + Main + "|1|2", "C|" + Main + "|2|1", "C7|" + Other + "|5|7"}));
}

TEST_F(BillRecordTest, DamagedRecordsRaiseStreamErrors) {
    TListaMateriali bill;
    bill.AddCustomProduct(Product->Identity, bkAdditionalProduct, 1);
    bill.AddLibraryArticle("TAP", Main, bkDeviceArticle, 2);
    // The loader is passed as a function so that the helper can run it on shortened copies of this
    // record. The bill has one entry of each sort, so cuts can fall inside either.
    ExpectEveryTruncationFails(Bytes(bill),
                               [this](TStream& s) { TListaMateriali::LoadFromStream(s, Project); });

    const QByteArray product = ProductRecord(Product->Identity, 1, 3);
    struct TDamage {
        const char* Name;
        QByteArray Bytes;
    };
    // Each record breaks one rule. The kind 256 + 3 is chosen because its low byte alone would be
    // the valid kind 3, so the range must be checked before the value is narrowed. The huge count
    // is followed by a single product record and has to end in a stream error. The altered class
    // name only has a letter added, so comparing its beginning is not enough.
    const std::vector<TDamage> damages{
        {"other class name",
         TRecordBytes().Text(1, "TListaMaterialiX").Text(2, "1.0").Int(3, 0).Int(4, 0).Bytes()},
        {"wrong tag of the count",
         TRecordBytes().Text(1, "TListaMateriali").Text(2, "1.0").Int(4, 0).Int(4, 0).Bytes()},
        {"article where a product belongs", BillRecord(1, ArticleRecord("TAP", Main, 1, 2), 0, {})},
        {"kind above a byte", BillRecord(1, ProductRecord(Product->Identity, 1, 256 + 3), 0, {})},
        {"negative kind", BillRecord(0, {}, 1, ArticleRecord("TAP", Main, 1, -1))},
        {"count beyond the bytes", BillRecord(2000000000, product, 0, {})},
    };
    for (const TDamage& damage : damages) {
        // A fresh stream for each record, so one failed read cannot affect the next. The name in
        // the message tells which damage was accepted.
        TMemoryStream in(damage.Bytes);
        EXPECT_THROW(TListaMateriali::LoadFromStream(in, Project), EStreamError) << damage.Name;
    }

    // A count of 0 or less reads no entry.
    const std::unique_ptr<TListaMateriali> none = Read(BillRecord(-5, {}, -1, {}), Project);
    EXPECT_TRUE(none->CustomProducts().empty());
    EXPECT_TRUE(none->LibraryArticles().empty());
}
