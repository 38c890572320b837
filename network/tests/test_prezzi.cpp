/*
 * Checks the price list, the custom products with their labour items, and the activity list, both
 * as byte records and as working containers. Layout tests spell the expected bytes out field by
 * field, then feed the same bytes to the loaders, so writer and reader are each held to a fixed
 * format instead of merely to each other. Round trips and damaged records follow, then ordering,
 * finding, searching and zeroing. The fixture swaps in scripted UI services, and tests read its
 * recorded requests to see whether a duplicate was reported or a failure stayed silent.
 */
#include "Guid.h"
#include "Prezzi.h"
#include "RecordBytes.h"
#include "UIServices.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Installs scripted UI services for the test's life.
class PrezziTest : public ::testing::Test {
protected:
    // The services get a plain pointer to a member of this fixture, so it has to be withdrawn in
    // TearDown before the fixture and its UI are destroyed.
    void SetUp() override { SetUIServices(&UI); }
    void TearDown() override { SetUIServices(nullptr); }

    // Gives the texts of the recorded requests in the order they were made, so a test can compare
    // the whole conversation at once.
    QStringList Messages() const {
        QStringList texts;
        for (const TUIRequest& r : UI.Requests())
            texts << r.Text;
        return texts;
    }

    // GoogleTest builds a new fixture object for each test, so requests recorded by one test are
    // not seen by the next.
    TScriptedUIServices UI;
};

// Values that are left out become empty texts, which the lists treat differently from "0". The
// Latin-1 conversion turns each byte into the character of the same number, so "\xe8" gives
// U+00E8.
std::unique_ptr<TPrezziProdotto> Price(const char* code, const char* library, const char* purchase = "",
                                       const char* margin = "") {
    auto p = std::make_unique<TPrezziProdotto>();
    p->Code = QString::fromLatin1(code);
    p->Library = QString::fromLatin1(library);
    p->NetPurchasePrice = QString::fromLatin1(purchase);
    p->Margin = QString::fromLatin1(margin);
    return p;
}

// The article is derived from the code: "C1" gives "Art C1", and an empty code still gives "Art ".
// The searches below rely on this. Price fields are left as the constructor made them.
std::unique_ptr<TProdottoAggiuntivo> Product(const char* code, const char* description, const char* shortText,
                                             const char* maker) {
    auto p = std::make_unique<TProdottoAggiuntivo>();
    p->Code = QString::fromLatin1(code);
    p->Article = QStringLiteral("Art ") + p->Code;
    p->Description = QString::fromLatin1(description);
    p->ShortDescription = QString::fromLatin1(shortText);
    p->Maker = QString::fromLatin1(maker);
    return p;
}

// The rate and margin are texts like the other prices here, so they are stored as typed and an
// empty one stays distinguishable from "0".
std::unique_ptr<TManodopera> Labour(const char* description, const char* shortText, const char* rate,
                                    const char* margin) {
    auto l = std::make_unique<TManodopera>();
    l->Description = QString::fromLatin1(description);
    l->ShortDescription = QString::fromLatin1(shortText);
    l->HourlyRate = QString::fromLatin1(rate);
    l->Margin = QString::fromLatin1(margin);
    return l;
}

// Works for single records and for whole lists alike, since it needs nothing but a SaveToStream
// member.
template <class T> QByteArray Bytes(const T& record) {
    TMemoryStream out;
    record.SaveToStream(out);
    return out.Bytes();
}

// Reads bytes with the reader and writes what it read again.
template <class T> QByteArray Rewrite(const QByteArray& bytes) {
    // The loaded object is a temporary that lives until the end of the full expression, long
    // enough for Bytes to write it out.
    TMemoryStream in(bytes);
    return Bytes(*T::LoadFromStream(in));
}

// Drops the loaded object, because the callers care about whether loading throws and not about its
// result. The common function type lets readers of different classes sit in one table.
template <class T> std::function<void(TStream&)> Reader() {
    return [](TStream& s) { T::LoadFromStream(s); };
}

const char* const Lib = "{C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4}";

} // namespace

// ---- records

TEST_F(PrezziTest, PriceEntryRecordLayout) {
    TPrezziProdotto p;
    // The euro sign lies outside Latin-1, so this code shows which 8-bit encoding the record uses:
    // the expected bytes hold it as 0x80, its place in Windows-1252.
    p.Code = QStringLiteral("TAP-4 \u20ac");
    p.Library = QString::fromLatin1(Lib);
    p.KeptListPrice = QStringLiteral("12,5");
    p.NetPurchasePrice = QStringLiteral("10");
    // An empty value still occupies its field. Tag 7 is written with nothing but the terminator,
    // so the tags after it stay in sequence.
    p.NetSellingPrice = QStringLiteral("");
    p.Margin = QStringLiteral("20");
    p.ListDiscount = QStringLiteral("7.5");
    // A text field is a tag byte, the characters and a zero byte. The code is given raw to fix its
    // encoding: 1 tag byte, 6 characters of "TAP-4 ", the byte 0x80 and the terminator make the 9
    // bytes passed as length.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "TPrezziProdotto")
                                    .Text(2, "1.0")
                                    .Raw(QByteArray("\x03TAP-4 \x80\0", 9))
                                    .Text(4, Lib)
                                    .Text(5, "12,5")
                                    .Text(6, "10")
                                    .Text(7, "")
                                    .Text(8, "20")
                                    .Text(9, "7.5")
                                    .Bytes();
    EXPECT_EQ(Bytes(p), expected);
    // Reading starts from the hand-built bytes, not from the writer's output, so an error made the
    // same way in writer and reader cannot cancel itself out.
    TMemoryStream in(expected);
    const auto read = TPrezziProdotto::LoadFromStream(in);
    EXPECT_EQ(read->Code, p.Code);
    EXPECT_EQ(read->Library, p.Library);
    EXPECT_EQ(read->KeptListPrice, p.KeptListPrice);
    EXPECT_EQ(read->NetPurchasePrice, p.NetPurchasePrice);
    EXPECT_TRUE(read->NetSellingPrice.isEmpty());
    EXPECT_EQ(read->Margin, p.Margin);
    EXPECT_EQ(read->ListDiscount, p.ListDiscount);
    // The reader has to stop exactly behind its last field. In a list the next record begins at
    // that byte, so reading too little or too much would break the entries that follow.
    EXPECT_EQ(in.Position(), expected.size());
    ExpectEveryTruncationFails(expected, Reader<TPrezziProdotto>());
}

// The identity is generated when an item is made, so the expected bytes cannot be constant: they
// take it from the item under test and place it behind the last price field.
TEST_F(PrezziTest, CustomItemRecordLayoutsEndWithTheIdentity) {
    auto product = Product("C1", "Cassetta", "Cass.", "Veltrano");
    product->ListPrice = QStringLiteral("100");
    product->NetPurchasePrice = QStringLiteral("80");
    product->NetSellingPrice = QStringLiteral("95");
    product->Margin = QStringLiteral("10");
    product->ListDiscount = QStringLiteral("20");
    // Kept in a named variable because constData() points into it, and the bytes are built from
    // that pointer further down.
    const QByteArray id = product->Identity.toLatin1();
    const QByteArray productBytes = TRecordBytes()
                                        .Text(1, "TProdottoAggiuntivo")
                                        .Text(2, "1.0")
                                        .Text(3, "C1")
                                        .Text(4, "Art C1")
                                        .Text(5, "Cassetta")
                                        .Text(6, "Cass.")
                                        .Text(7, "Veltrano")
                                        .Text(8, "100")
                                        .Text(9, "80")
                                        .Text(10, "95")
                                        .Text(11, "10")
                                        .Text(12, "20")
                                        .Text(13, id.constData())
                                        .Bytes();
    EXPECT_EQ(Bytes(*product), productBytes);

    // Labour has fewer fields than a product, so its identity comes at tag 7 where the product's
    // comes at tag 13.
    auto labour = Labour("Posa cavo", "Posa", "40", "25");
    const QByteArray labourId = labour->Identity.toLatin1();
    const QByteArray labourBytes = TRecordBytes()
                                       .Text(1, "TManodopera")
                                       .Text(2, "1.0")
                                       .Text(3, "Posa cavo")
                                       .Text(4, "Posa")
                                       .Text(5, "40")
                                       .Text(6, "25")
                                       .Text(7, labourId.constData())
                                       .Bytes();
    EXPECT_EQ(Bytes(*labour), labourBytes);

    // A read item keeps the stored identity, not the one its creation made.
    TMemoryStream in(productBytes);
    EXPECT_EQ(TProdottoAggiuntivo::LoadFromStream(in)->Identity, product->Identity);
    TMemoryStream labourIn(labourBytes);
    EXPECT_EQ(TManodopera::LoadFromStream(labourIn)->Identity, labour->Identity);
    ExpectEveryTruncationFails(productBytes, Reader<TProdottoAggiuntivo>());
    ExpectEveryTruncationFails(labourBytes, Reader<TManodopera>());
}

// An empty list is not an empty stream: it still has its class name, its version and a count, and
// the custom products have two counts, one for products and one for labour.
TEST_F(PrezziTest, EmptyListsAreTheirHeaderAndZeroCounts) {
    const QByteArray prices = TRecordBytes().Text(1, "TListPrezziProdotto").Text(2, "1.0").Int(3, 0).Bytes();
    const QByteArray custom =
        TRecordBytes().Text(1, "TListProdottiPersonalizzati").Text(2, "1.0").Int(3, 0).Int(4, 0).Bytes();
    const QByteArray activities = TRecordBytes().Text(1, "TListAttivita").Text(2, "1.0").Int(3, 0).Bytes();
    // The sizes follow from the layout. For prices, the 19-letter class name takes 21 bytes with
    // tag and terminator, "1.0" takes 5, and the count takes a tag and 4 bytes: 21 + 5 + 5 = 31.
    // The custom products have a 27-letter name and two counts: 29 + 5 + 10 = 44.
    EXPECT_EQ(prices.size(), 31);
    EXPECT_EQ(custom.size(), 44);
    EXPECT_EQ(Bytes(TListPrezziProdotto()), prices);
    EXPECT_EQ(Bytes(TListProdottiPersonalizzati()), custom);
    EXPECT_EQ(Bytes(TListAttivita()), activities);
    EXPECT_EQ(Rewrite<TListPrezziProdotto>(prices), prices);
    EXPECT_EQ(Rewrite<TListProdottiPersonalizzati>(custom), custom);
    EXPECT_EQ(Rewrite<TListAttivita>(activities), activities);
}

// Shows that loading loses nothing and that writing adds nothing. The byte layout itself is fixed
// by the layout tests, since a round trip alone would accept a consistent mistake.
TEST_F(PrezziTest, EveryRecordRoundTripsByteForByte) {
    TListPrezziProdotto prices;
    prices.AddPrice(Price("b2", Lib, "10", "20"));
    prices.AddPrice(Price("A1", Lib, "", "5"));
    // Its key sorts behind A1 and b2 because U+00E8 is above the plain letters, so this is the
    // entry taken as Item(2) below. U+0081 is included because Windows-1252 assigns nothing to
    // that byte, yet it has to survive.
    auto full = Price("\xe8 \x81 z", "{99D3A052-C0A9-4C3F-A278-E68E7659EA39}", "1.234,5", "-3");
    // Prices are kept as the texts they are. A loader that trimmed the blanks or parsed the number
    // would change " 7 " or "abc" and fail the comparison.
    full->KeptListPrice = QStringLiteral("99,99");
    full->NetSellingPrice = QStringLiteral(" 7 ");
    full->ListDiscount = QStringLiteral("abc");
    prices.AddPrice(std::move(full));

    TListProdottiPersonalizzati custom;
    custom.AdditionalProducts.Add(Product("C1", "Cassetta \u20ac", "Cass.", "Veltrano"));
    // A product with empty texts must keep all its fields on the way through, not lose the ones
    // without content.
    custom.AdditionalProducts.Add(Product("", "", "", ""));
    custom.Labour.Add(Labour("Posa", "P", "40", ""));

    TListAttivita activities;
    auto a = std::make_unique<TAttivita>();
    // The fraction is half past twelve, about 0.5208 of a day, and has no exact binary form. The
    // number must therefore come back bit for bit, without rounding to a displayed time.
    a->DateTime = 45123.5208333333;
    a->Description = QStringLiteral("Sopralluogo");
    activities.Add(std::move(a));
    activities.Add(std::make_unique<TAttivita>());

    // Pairs each record's bytes with the loader for its own class. The name appears in the failure
    // text, as the loop gives all cases the same source line.
    const struct {
        const char* Name;
        QByteArray Written;
        std::function<QByteArray(const QByteArray&)> Rewrite;
    } cases[] = {
        {"price entry", Bytes(prices.Item(2)), Rewrite<TPrezziProdotto>},
        {"price list", Bytes(prices), Rewrite<TListPrezziProdotto>},
        {"additional product", Bytes(custom.AdditionalProducts.Item(0)), Rewrite<TProdottoAggiuntivo>},
        {"labour", Bytes(custom.Labour.Item(0)), Rewrite<TManodopera>},
        {"custom products", Bytes(custom), Rewrite<TListProdottiPersonalizzati>},
        {"activity", Bytes(activities.Item(0)), Rewrite<TAttivita>},
        {"activity list", Bytes(activities), Rewrite<TListAttivita>},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Rewrite(c.Written), c.Written) << c.Name;
    // The three price keys differ, so loading the list has no duplicate to report. A request here
    // would mean that two of them were taken as equal.
    EXPECT_TRUE(UI.Requests().isEmpty());
}

// Each case breaks one thing in an otherwise well-formed record, and each must end in
// EStreamError, since EXPECT_THROW rejects an exception of an unrelated type.
TEST_F(PrezziTest, DamagedListsFail) {
    // A complete entry to put behind an oversized count. The reader gets through one good entry
    // and then has to notice that the bytes have run out.
    const QByteArray entry = Bytes(*Price("A", Lib, "1"));
    // "TListPrezzi" is a leading part of the proper class name, so comparing just the beginning
    // would let it through. The counts of 2147483647 and 1073741824 must fail as stream errors, so
    // a reader may not reserve memory on their word alone.
    const struct {
        const char* Name;
        QByteArray Bytes;
        std::function<void(TStream&)> Read;
    } cases[] = {
        {"price list, other class name",
         TRecordBytes().Text(1, "TListPrezzi").Text(2, "1.0").Int(3, 0).Bytes(),
         Reader<TListPrezziProdotto>()},
        {"price list, count under tag 4",
         TRecordBytes().Text(1, "TListPrezziProdotto").Text(2, "1.0").Int(4, 0).Bytes(),
         Reader<TListPrezziProdotto>()},
        {"price list, a custom product as entry",
         TRecordBytes()
             .Text(1, "TListPrezziProdotto")
             .Text(2, "1.0")
             .Int(3, 1)
             .Raw(Bytes(*Product("C", "", "", "")))
             .Bytes(),
         Reader<TListPrezziProdotto>()},
        {"price list, count far beyond the bytes",
         TRecordBytes().Text(1, "TListPrezziProdotto").Text(2, "1.0").Int(3, INT32_MAX).Raw(entry).Bytes(),
         Reader<TListPrezziProdotto>()},
        {"custom products, labour count missing",
         TRecordBytes().Text(1, "TListProdottiPersonalizzati").Text(2, "1.0").Int(3, 0).Bytes(),
         Reader<TListProdottiPersonalizzati>()},
        {"custom products, count far beyond the bytes",
         TRecordBytes()
             .Text(1, "TListProdottiPersonalizzati")
             .Text(2, "1.0")
             .Int(3, 0)
             .Int(4, 1 << 30)
             .Bytes(),
         Reader<TListProdottiPersonalizzati>()},
        {"activity, date as a text",
         TRecordBytes().Text(1, "TAttivita").Text(2, "1.0").Text(3, "oggi").Text(4, "x").Bytes(),
         Reader<TAttivita>()},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh stream, so a position left behind by one failed read cannot
        // influence the next.
        TMemoryStream in(c.Bytes);
        EXPECT_THROW(c.Read(in), EStreamError) << c.Name;
    }
    // A count below zero reads no element, as every list of the files does.
    const QByteArray negative =
        TRecordBytes().Text(1, "TListPrezziProdotto").Text(2, "1.0").Int(3, -4).Bytes();
    TMemoryStream in(negative);
    // The count has to stay signed. Taken as an unsigned 32-bit number, -4 would be 4294967292 and
    // the loader would run off the end of the bytes.
    EXPECT_EQ(TListPrezziProdotto::LoadFromStream(in)->Count(), 0);
}

// ---- the price list

TEST_F(PrezziTest, KeysAreCaseBlindForOrderAndDuplicatesButExactForFinding) {
    // A key is the code, "|||" and the library, so the same code may occur once per library.
    // AddPrice returns the entry now held by the list, or nullptr when an equal key is already
    // there.
    TListPrezziProdotto list;
    ASSERT_NE(list.AddPrice(Price("ab-2", Lib, "1")), nullptr);
    ASSERT_NE(list.AddPrice(Price("AB-1", Lib, "2")), nullptr);
    ASSERT_NE(list.AddPrice(Price("ab-10", Lib, "3")), nullptr);
    ASSERT_NE(list.AddPrice(Price("ab-2", "{OTHER}", "4")), nullptr);
    EXPECT_TRUE(UI.Requests().isEmpty());

    // The same code of the same library in other letters is a duplicate: refused and reported.
    EXPECT_EQ(list.AddPrice(Price("AB-2", Lib, "9")), nullptr);
    // The message quotes the key as the refused entry spelt it, "AB-2", not the "ab-2" already in
    // the list.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("AB-2|||") + Lib + QStringLiteral(" duplicata")});
    ASSERT_EQ(list.Count(), 4);

    // Key(i) follows the list's own order, not the order of adding. For the two ab-2 entries the
    // library decides: "{C" comes before "{O".
    QStringList keys;
    for (int i = 0; i < list.Count(); ++i)
        keys << list.Key(i);
    const QString lib = QString::fromLatin1(Lib);
    // Letter case aside, by character code: "0" comes before "|".
    EXPECT_EQ(keys, (QStringList{"ab-10|||" + lib, "AB-1|||" + lib, "ab-2|||" + lib, "ab-2|||{OTHER}"}));

    // Finding compares letters exactly even though adding does not. A caller that looks for "AB-2"
    // gets nothing, although adding "AB-2" was refused just above. "ab" shows that the beginning
    // of a key is no match either.
    const struct {
        const char* Code;
        const char* Library;
        const char* Purchase; // of the entry found; nullptr: none
    } finds[] = {
        {"ab-2", Lib, "1"},     {"AB-2", Lib, nullptr},   {"AB-1", Lib, "2"},
        {"ab-1", Lib, nullptr}, {"ab-2", "{OTHER}", "4"}, {"ab-2", "{other}", nullptr},
        {"ab", Lib, nullptr},   {"", "", nullptr},        {"zz", Lib, nullptr},
    };
    for (const auto& f : finds) {
        const TPrezziProdotto* found =
            list.FindPrice(QString::fromLatin1(f.Code), QString::fromLatin1(f.Library));
        if (f.Purchase == nullptr) {
            EXPECT_EQ(found, nullptr) << f.Code << " " << f.Library;
            continue;
        }
        ASSERT_NE(found, nullptr) << f.Code;
        // The purchase prices 1 to 4 differ, so the value proves which entry was found, not merely
        // that there was one.
        EXPECT_EQ(found->NetPurchasePrice, QString::fromLatin1(f.Purchase)) << f.Code;
    }
}

// The order of adding, c, A, b, must leave no trace in the bytes: the entries come out as A, b, c
// behind the count.
TEST_F(PrezziTest, EntriesAreWrittenInKeyOrder) {
    TListPrezziProdotto list;
    for (const char* code : {"c", "A", "b"})
        list.AddPrice(Price(code, Lib, "1"));
    // The builder is a named object because its calls append to it, which lets a loop add one
    // whole entry record per code.
    TRecordBytes expected;
    expected.Text(1, "TListPrezziProdotto").Text(2, "1.0").Int(3, 3);
    for (const char* code : {"A", "b", "c"})
        expected.Raw(Bytes(*Price(code, Lib, "1")));
    EXPECT_EQ(Bytes(list), expected.Bytes());
}

// While loading, the first entry with a key wins and later ones are dropped, as in AddPrice, but
// the reports are gathered into one message.
TEST_F(PrezziTest, DuplicatesWhileLoadingAreReportedOnceAndDropped) {
    TRecordBytes bytes;
    // The stored count is 4, although two entries remain: Y and X are kept, then x and the second
    // X are both refused as equal to X. The count tells how many records to read, not how many
    // survive.
    bytes.Text(1, "TListPrezziProdotto").Text(2, "1.0").Int(3, 4);
    bytes.Raw(Bytes(*Price("Y", Lib, "3")));
    bytes.Raw(Bytes(*Price("X", Lib, "1")));
    bytes.Raw(Bytes(*Price("x", Lib, "2")));
    bytes.Raw(Bytes(*Price("X", Lib, "4")));
    TMemoryStream in(bytes.Bytes());
    const auto list = TListPrezziProdotto::LoadFromStream(in);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Key(0), "X|||" + QString::fromLatin1(Lib));
    EXPECT_EQ(list->Key(1), "Y|||" + QString::fromLatin1(Lib));
    // Price "1" belongs to the first X in the stream. A later duplicate replacing the earlier
    // entry would give "2" or "4" here.
    EXPECT_EQ(list->FindPrice("X", Lib)->NetPurchasePrice, "1");
    EXPECT_EQ(list->FindPrice("Y", Lib)->NetPurchasePrice, "3");
    const QString lib = QString::fromLatin1(Lib);
    // One request holds both refused keys, joined by a line break in stream order, so the user is
    // not stopped once per duplicate.
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].Kind, TUIRequest::TKind::ShowMessage);
    EXPECT_EQ(UI.Requests()[0].Text, "x|||" + lib + " duplicata\nX|||" + lib + " duplicata");

    // A damaged record shows nothing: its reader's failure is reported by whoever loads it.
    UI.Clear();
    // The missing byte is the terminator of the last entry's last field. By then the third entry
    // has already been recognised as a duplicate, so nothing may be shown until the whole list has
    // been read.
    TMemoryStream cut(bytes.Bytes().chopped(1));
    EXPECT_THROW(TListPrezziProdotto::LoadFromStream(cut), EStreamError);
    EXPECT_TRUE(UI.Requests().isEmpty());
}

// The four entries cover the cases that matter here: P has a purchase price, K just a kept list
// price, M a kept list price and a margin, and E no value.
TEST_F(PrezziTest, ZeroingAndClearingValues) {
    TListPrezziProdotto list;
    TPrezziProdotto* purchaseOnly = list.AddPrice(Price("P", Lib, "12,50"));
    auto keptEntry = Price("K", Lib);
    keptEntry->KeptListPrice = QStringLiteral("33");
    list.AddPrice(std::move(keptEntry));
    auto keptAndMargin = Price("M", Lib, "", "15");
    keptAndMargin->KeptListPrice = QStringLiteral("44");
    list.AddPrice(std::move(keptAndMargin));
    list.AddPrice(Price("E", Lib));

    // Zeroing works on a copy so that the original can serve two more checks: that it is
    // untouched, and that clearing the kept prices works on the real values.
    const auto zeroed = list.Clone();
    zeroed->ZeroValues();
    const TPrezziProdotto& z = *zeroed->FindPrice("P", Lib);
    // Zeroing replaces values that are filled in and leaves empty ones empty: "12,50" becomes "0",
    // while the margin that was not given does not turn into a zero margin.
    EXPECT_EQ(z.NetPurchasePrice, "0");
    EXPECT_TRUE(z.Margin.isEmpty() && z.KeptListPrice.isEmpty() && z.NetSellingPrice.isEmpty() &&
                z.ListDiscount.isEmpty());
    EXPECT_EQ(z.Code, "P");
    EXPECT_EQ(z.Library, Lib);
    EXPECT_EQ(zeroed->FindPrice("M", Lib)->KeptListPrice, "0");
    // The clone is a deep copy.
    EXPECT_EQ(purchaseOnly->NetPurchasePrice, "12,50");

    // Emptying the kept price is followed by dropping entries with no value left. K loses its
    // single value and goes, E had none and goes too, while M stays for its margin and P for its
    // purchase price.
    list.ClearKeptListPrices();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindPrice("K", Lib), nullptr);
    EXPECT_EQ(list.FindPrice("E", Lib), nullptr);
    ASSERT_NE(list.FindPrice("M", Lib), nullptr);
    EXPECT_TRUE(list.FindPrice("M", Lib)->KeptListPrice.isEmpty());
    EXPECT_EQ(list.FindPrice("M", Lib)->Margin, "15");
    // Compares addresses: P is still the same object, so pointers to surviving entries stay good
    // while others are removed.
    EXPECT_EQ(list.FindPrice("P", Lib), purchaseOnly);
}

// ---- custom products

TEST_F(PrezziTest, CustomItemsHaveTheirOwnIdentityAndClonesShareIt) {
    TProdottoAggiuntivo p1, p2;
    TManodopera l1;
    for (const QString* id : {&p1.Identity, &p2.Identity, &l1.Identity})
        EXPECT_TRUE(IsGuidText(*id) && *id == id->toUpper()) << id->toStdString();
    // Two objects of the same class differ in identity from the moment they are made, even though
    // their other fields are equally empty.
    EXPECT_NE(p1.Identity, p2.Identity);
    EXPECT_TRUE(p1.Code.isEmpty() && p1.ListPrice.isEmpty() && l1.HourlyRate.isEmpty());

    TListProdottiPersonalizzati list;
    // Add takes over the item and returns a reference to it inside the list, which the address
    // comparison below needs.
    TProdottoAggiuntivo& product =
        list.AdditionalProducts.Add(Product("C1", "Cassetta", "Cass.", "Veltrano"));
    TManodopera& labour = list.Labour.Add(Labour("Posa", "P", "40", "25"));
    const auto copy = list.Clone();
    ASSERT_EQ(copy->AdditionalProducts.Count(), 1);
    ASSERT_EQ(copy->Labour.Count(), 1);
    // A clone is a new object under the same identity. Giving it a fresh one would break
    // references that hold the identity text.
    EXPECT_EQ(copy->AdditionalProducts.Item(0).Identity, product.Identity);
    EXPECT_NE(&copy->AdditionalProducts.Item(0), &product);
    EXPECT_EQ(copy->FindLabour(labour.Identity)->HourlyRate, "40");

    // Saved and read back, the items keep their identities: bills of materials still find them.
    TMemoryStream stream;
    list.SaveToStream(stream);
    // Writing leaves the stream at its end, so it has to be rewound before the same stream can be
    // read.
    stream.SetPosition(0);
    const auto read = TListProdottiPersonalizzati::LoadFromStream(stream);
    ASSERT_NE(read->FindAdditionalProduct(product.Identity), nullptr);
    EXPECT_EQ(read->FindAdditionalProduct(product.Identity)->Maker, "Veltrano");
    ASSERT_NE(read->FindLabour(labour.Identity), nullptr);
    EXPECT_EQ(read->FindLabour(labour.Identity)->Margin, "25");
    // Identities are compared letter for letter. They are made in upper case, so the lower-case
    // form finds nothing. Products and labour are also looked up separately: an identity of one
    // kind is unknown to the other.
    EXPECT_EQ(read->FindAdditionalProduct(product.Identity.toLower()), nullptr);
    EXPECT_EQ(read->FindAdditionalProduct(labour.Identity), nullptr);
    EXPECT_EQ(read->FindLabour(product.Identity), nullptr);
}

// A filter matches when the field contains it, letter case aside. Filters combine with "and", and
// an empty one accepts each item.
TEST_F(PrezziTest, SearchingAdditionalProductsAndLabour) {
    TListProdottiPersonalizzati list;
    list.AdditionalProducts.Add(Product("CV-100", "Cavo coassiale", "Coax", "Veltrano Srl"));
    list.AdditionalProducts.Add(Product("PL-7", "Palo", "Palo zincato 3 m", "Ferri"));
    list.AdditionalProducts.Add(Product("cv-200", "Staffa", "", "VELTRANO"));
    // The description filter looks at both description texts. In the last row "cv" matches items 0
    // and 2 and "palo" matches item 1, so nothing meets both conditions.
    const struct {
        const char* Code;
        const char* Article;
        const char* Description;
        const char* Maker;
        std::vector<int> Found;
    } cases[] = {
        {"", "", "", "", {0, 1, 2}},
        {"", "", "", "veltrano", {0, 2}},
        {"", "", "", "VELTRANO SRL", {0}},
        {"CV", "", "", "", {0, 2}},
        {"", "art pl", "", "", {1}},
        {"", "", "ZINCATO", "", {1}}, // only the short description holds it
        {"", "", "coax", "", {0}},
        {"cv", "", "staffa", "veltrano", {2}},
        {"cv", "", "palo", "", {}},
    };
    for (const auto& c : cases) {
        const auto found =
            list.SearchAdditionalProducts(QString::fromLatin1(c.Code), QString::fromLatin1(c.Article),
                                          QString::fromLatin1(c.Description), QString::fromLatin1(c.Maker));
        // The search returns pointers to the list's own items. Turning them into positions keeps
        // the order of the result, so the comparison checks order as well as content.
        std::vector<int> indexes;
        for (const TProdottoAggiuntivo* p : found)
            for (int i = 0; i < list.AdditionalProducts.Count(); ++i)
                if (&list.AdditionalProducts.Item(i) == p) indexes.push_back(i);
        EXPECT_EQ(indexes, c.Found) << c.Code << "/" << c.Article << "/" << c.Description << "/" << c.Maker;
    }

    list.Labour.Add(Labour("Installazione antenna", "Inst.", "40", ""));
    list.Labour.Add(Labour("Collaudo", "Misure di COLLAUDO", "35", ""));
    // A null string counts as an empty filter, so both labour items are returned.
    EXPECT_EQ(list.SearchLabour(QString()).size(), 2u);
    const auto collaudo = list.SearchLabour(QStringLiteral("misure"));
    ASSERT_EQ(collaudo.size(), 1u);
    EXPECT_EQ(collaudo[0], &list.Labour.Item(1));
    EXPECT_EQ(list.SearchLabour(QStringLiteral("ANTENNA")).front(), &list.Labour.Item(0));
    EXPECT_TRUE(list.SearchLabour(QStringLiteral("tetto")).empty());
}

// The same zeroing rule as for the price list, applied here by a single call to both products and
// labour.
TEST_F(PrezziTest, ZeroingCustomProducts) {
    TListProdottiPersonalizzati list;
    auto& p = list.AdditionalProducts.Add(Product("C", "d", "s", "m"));
    p.ListPrice = QStringLiteral("100");
    p.NetSellingPrice = QStringLiteral("12,5");
    // Not a number, yet it becomes "0" below: what counts is whether the text is empty, not
    // whether it can be read as a value.
    p.ListDiscount = QStringLiteral("x");
    auto& l = list.Labour.Add(Labour("Posa", "P", "40", ""));
    list.ZeroValues();
    EXPECT_EQ(p.ListPrice, "0");
    EXPECT_TRUE(p.NetPurchasePrice.isEmpty());
    EXPECT_EQ(p.NetSellingPrice, "0");
    EXPECT_TRUE(p.Margin.isEmpty());
    EXPECT_EQ(p.ListDiscount, "0");
    EXPECT_EQ(p.Code, "C");
    EXPECT_EQ(p.Description, "d");
    EXPECT_EQ(l.HourlyRate, "0");
    EXPECT_TRUE(l.Margin.isEmpty());
    EXPECT_EQ(l.Description, "Posa");
}

// ---- activities

TEST_F(PrezziTest, ActivitiesKeepDateAndTime) {
    TListAttivita list;
    auto a = std::make_unique<TAttivita>();
    // 14:35 is minute 14 * 60 + 35 = 875 of 1440, about 0.6076 of a day after the whole-day part.
    a->DateTime = 45123.0 + (14 * 60 + 35) / 1440.0; // a day at 14:35
    a->Description = QStringLiteral("Collaudo \u00e8 fatto");
    list.Add(std::move(a));
    // The clone takes over the date, so both records below expect the same number and differ in
    // the description alone.
    auto b = list.Item(0).Clone();
    b->Description = QStringLiteral("Secondo");
    list.Add(std::move(b));

    TMemoryStream stream;
    list.SaveToStream(stream);
    // Tags start again at 1 in each activity nested in the list. The raw literal is split after
    // the tag because "\x04C" would be read as the single byte 0x4C, C being a hex digit. Its 18
    // bytes are the tag, 16 characters and the terminator.
    const QByteArray expected = TRecordBytes()
                                    .Text(1, "TListAttivita")
                                    .Text(2, "1.0")
                                    .Int(3, 2)
                                    .Text(1, "TAttivita")
                                    .Text(2, "1.0")
                                    .Real(3, list.Item(0).DateTime)
                                    .Raw(QByteArray("\x04"
                                                    "Collaudo \xe8 fatto\0",
                                                    18))
                                    .Text(1, "TAttivita")
                                    .Text(2, "1.0")
                                    .Real(3, list.Item(0).DateTime)
                                    .Text(4, "Secondo")
                                    .Bytes();
    EXPECT_EQ(stream.Bytes(), expected);
    stream.SetPosition(0);
    const auto read = TListAttivita::LoadFromStream(stream);
    ASSERT_EQ(read->Count(), 2);
    // An exact comparison of doubles is right here, because the number is stored in binary and not
    // converted to text and back.
    EXPECT_EQ(read->Item(0).DateTime, list.Item(0).DateTime);
    EXPECT_EQ(read->Item(0).Description, list.Item(0).Description);
    EXPECT_EQ(read->Item(1).Description, "Secondo");
    ExpectEveryTruncationFails(expected, Reader<TListAttivita>());
}
