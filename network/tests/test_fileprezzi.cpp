/*
 * Checks how the price list and the custom products travel between memory and QMPrProd.dat and
 * QMPrPer.dat. Each test runs in a fixture that redirects the data folders to a temporary one,
 * then takes the lists through load, change, save and reload, comparing raw bytes as well as
 * values. A user's file takes precedence over the one in the program's folder, and saves go to the
 * user's folder. After a failed load a plain save refuses to write, until a confirmed save lifts
 * that block. Scripted UI services record the messages and forms, so silence can be checked too.
 */
#include "DialoghiPrezzi.h"
#include "FilePrezzi.h"
#include "Formatting.h"
#include "Impostazioni.h"
#include "RecordBytes.h"
#include "UIServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Price entries are looked up by code together with library, so the helper below and the FindPrice
// calls must use this same identifier.
const char* const MainLibraryId = "{C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4}";

// Points the program's and the user's data folders into a temporary folder, installs
// scripted UI services and restores everything afterwards.
class FilePrezziTest : public ::testing::Test {
protected:
    // The old environment values must be recorded before qputenv overwrites them, and the
    // redirection must be in place before a test creates its settings. A fatal assertion here
    // makes the test body be skipped.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // WasSet is stored beside the value because qgetenv returns an empty array both for an
        // unset variable and for one set to an empty text; TearDown needs the difference to choose
        // between restoring and unsetting.
        for (const char* name : {"ONDASCHEMA_DATA", "XDG_DATA_HOME"})
            FSaved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv("ONDASCHEMA_DATA", ProgramFolder().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (FDir.path() + "/home").toLocal8Bit());
        ASSERT_TRUE(QDir().mkpath(ProgramFolder()));
        FSavedFormat = CurrentFormatSettings();
        SetUIServices(&UI);
    }
    // The UI services are withdrawn first, since the registered object is a member of this fixture
    // and dies with it. The environment and number format are process-wide, so without restoring
    // them later tests would inherit them.
    void TearDown() override {
        SetUIServices(nullptr);
        SetCurrentFormatSettings(FSavedFormat);
        for (const TSaved& saved : FSaved) {
            if (saved.WasSet)
                qputenv(saved.Name, saved.Value);
            else
                qunsetenv(saved.Name);
        }
    }

    QString Root() const { return FDir.path(); }
    QString ProgramFolder() const { return FDir.path() + "/program/"; }
    // The user's folder is the ondaschema subfolder of XDG_DATA_HOME. It is not created in SetUp,
    // so tests also cover a first save that has to make it.
    QString UserFolder() const { return FDir.path() + "/home/ondaschema/"; }

    // A file that cannot be opened gives an empty array, just like an empty file. Tests that need
    // to prove absence therefore ask QFile::exists or QFileInfo::exists instead.
    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Creates the parent folders as well, and replaces existing content. The bytes are on disk
    // once the local QFile is destroyed at return. A failed ASSERT leaves only this helper, and
    // the calling test goes on.
    static void WriteAll(const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Serialises a record on its own to give the expected file content: comparing it with ReadAll
    // proves that a file holds the record's stream and nothing before or after it.
    template <class T> static QByteArray Bytes(const T& record) {
        TMemoryStream out;
        record.SaveToStream(out);
        return out.Bytes();
    }
    // Settings made, loaded and saved as start-up and shut-down do.
    std::unique_ptr<TImpostazioniGenerali> StartUp() {
        auto settings = std::make_unique<TImpostazioniGenerali>(FCurrencies);
        settings->LoadPriceList();
        settings->LoadCustomProducts();
        return settings;
    }
    // Uses the default, unconfirmed save mode and drops the results, so tests that care whether a
    // save was refused call the two save methods themselves.
    static void ShutDown(TImpostazioniGenerali& settings) {
        settings.SavePriceList();
        settings.SaveCustomProducts();
    }

    TScriptedUIServices UI;

private:
    // Name points to a string literal from SetUp, which lives as long as the program, so keeping
    // the bare pointer until TearDown is fine.
    struct TSaved {
        const char* Name;
        bool WasSet;
        QByteArray Value;
    };
    QTemporaryDir FDir;
    QList<TSaved> FSaved;
    TFormatSettings FSavedFormat;
    TListValuta FCurrencies;
};

// The purchase price stays a text, so a test can pass "12,5" or an empty value and check that it
// comes back unchanged.
std::unique_ptr<TPrezziProdotto> LibraryPrice(const char* code, const char* purchase) {
    auto p = std::make_unique<TPrezziProdotto>();
    p->Code = QString::fromLatin1(code);
    p->Library = QString::fromLatin1(MainLibraryId);
    p->NetPurchasePrice = QString::fromLatin1(purchase);
    return p;
}

// Identity is not set here; tests that need it read it from the reference that Add returns.
std::unique_ptr<TProdottoAggiuntivo> Product(const char* code) {
    auto p = std::make_unique<TProdottoAggiuntivo>();
    p->Code = QString::fromLatin1(code);
    p->ListPrice = QStringLiteral("10");
    return p;
}

} // namespace

TEST_F(FilePrezziTest, NoFilesGiveEmptyListsAndShutDownWritesTheEmptyRecords) {
    auto settings = StartUp();
    EXPECT_EQ(settings->PriceList().Count(), 0);
    EXPECT_TRUE(settings->CustomProducts().AdditionalProducts.IsEmpty());
    EXPECT_TRUE(settings->CustomProducts().Labour.IsEmpty());
    ShutDown(*settings);

    const QByteArray prices = ReadAll(UserFolder() + "QMPrProd.dat");
    const QByteArray custom = ReadAll(UserFolder() + "QMPrPer.dat");
    // Each text takes a tag byte, its characters and a closing zero, each integer a tag byte and
    // four bytes. The empty price list is thus 21 + 5 + 5 = 31 bytes. The custom list has a longer
    // class name and two counts: 29 + 5 + 5 + 5 = 44.
    EXPECT_EQ(prices, TRecordBytes().Text(1, "TListPrezziProdotto").Text(2, "1.0").Int(3, 0).Bytes());
    EXPECT_EQ(prices.size(), 31);
    EXPECT_EQ(
        custom,
        TRecordBytes().Text(1, "TListProdottiPersonalizzati").Text(2, "1.0").Int(3, 0).Int(4, 0).Bytes());
    EXPECT_EQ(custom.size(), 44);
    // Nothing is left behind in the folder but the two files.
    EXPECT_EQ(QDir(UserFolder()).entryList(QDir::Files), (QStringList{"QMPrPer.dat", "QMPrProd.dat"}));
    EXPECT_TRUE(UI.Requests().isEmpty());

    // Read back and written again, each file keeps its bytes.
    auto again = StartUp();
    ShutDown(*again);
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrProd.dat"), prices);
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrPer.dat"), custom);
}

TEST_F(FilePrezziTest, ListsRoundTripThroughTheirFiles) {
    auto settings = StartUp();
    settings->PriceList().AddPrice(LibraryPrice("B", "12,5"));
    settings->PriceList().AddPrice(LibraryPrice("a", "7"));
    settings->CustomProducts().AdditionalProducts.Add(Product("C1"));
    // Add takes over the new object and returns a reference to the stored one, so the rate can
    // still be set after the object was moved in.
    settings->CustomProducts().Labour.Add(std::make_unique<TManodopera>()).HourlyRate = QStringLiteral("40");
    ShutDown(*settings);
    const QByteArray prices = ReadAll(UserFolder() + "QMPrProd.dat");
    const QByteArray custom = ReadAll(UserFolder() + "QMPrPer.dat");
    EXPECT_EQ(prices, Bytes(settings->PriceList()));
    EXPECT_EQ(custom, Bytes(settings->CustomProducts()));

    auto again = StartUp();
    ASSERT_EQ(again->PriceList().Count(), 2);
    EXPECT_EQ(again->PriceList().FindPrice("B", MainLibraryId)->NetPurchasePrice, "12,5");
    // Identity has to come back from the file and not be made anew on loading, as later lookups of
    // products and labour go by it.
    EXPECT_EQ(again->CustomProducts().AdditionalProducts.Item(0).Identity,
              settings->CustomProducts().AdditionalProducts.Item(0).Identity);
    ShutDown(*again);
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrProd.dat"), prices);
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrPer.dat"), custom);

    // The path routines read what they write.
    std::unique_ptr<TListPrezziProdotto> list;
    EXPECT_EQ(LoadPriceListFile(UserFolder() + "QMPrProd.dat", list), TPriceFileLoad::Loaded);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Bytes(*list), prices);
    // For a missing file the routine reports Missing, distinct from a failed load, and leaves the
    // caller's pointer null.
    std::unique_ptr<TListProdottiPersonalizzati> products;
    EXPECT_EQ(LoadCustomProductFile(UserFolder() + "nothing.dat", products), TPriceFileLoad::Missing);
    EXPECT_EQ(products, nullptr);
}

TEST_F(FilePrezziTest, OnlyTheCustomProductFile) {
    // The two files load independently: with no price file present, the price list is empty while
    // the custom products still arrive.
    TListProdottiPersonalizzati custom;
    const QString id = custom.AdditionalProducts.Add(Product("C1")).Identity;
    WriteAll(UserFolder() + "QMPrPer.dat", Bytes(custom));
    auto settings = StartUp();
    EXPECT_EQ(settings->PriceList().Count(), 0);
    ASSERT_EQ(settings->CustomProducts().AdditionalProducts.Count(), 1);
    EXPECT_EQ(settings->CustomProducts().AdditionalProducts.Item(0).Identity, id);
}

TEST_F(FilePrezziTest, TheProgramsFilesServeUntilTheUserHasOwn) {
    TListPrezziProdotto shipped;
    shipped.AddPrice(LibraryPrice("S", "5"));
    WriteAll(ProgramFolder() + "QMPrProd.dat", Bytes(shipped));
    // No user file exists yet, so the shipped list is the one loaded, and S is found.
    auto settings = StartUp();
    ASSERT_NE(settings->PriceList().FindPrice("S", MainLibraryId), nullptr);

    settings->PriceList().AddPrice(LibraryPrice("U", "6"));
    ShutDown(*settings);
    // The user's copy holds both; the shipped file is untouched.
    EXPECT_EQ(ReadAll(ProgramFolder() + "QMPrProd.dat"), Bytes(shipped));
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrProd.dat"), Bytes(settings->PriceList()));
    auto again = StartUp();
    // The count of 2 is S from the shipped list plus U, both read from the user's copy, which now
    // takes precedence.
    EXPECT_EQ(again->PriceList().Count(), 2);
}

TEST_F(FilePrezziTest, ADeletedCustomProductIsGoneAfterAReload) {
    auto settings = StartUp();
    const QString kept = settings->CustomProducts().AdditionalProducts.Add(Product("K")).Identity;
    const QString deleted = settings->CustomProducts().AdditionalProducts.Add(Product("D")).Identity;
    const QString labour = settings->CustomProducts().Labour.Add(std::make_unique<TManodopera>()).Identity;
    ShutDown(*settings);

    // The dialog hands back the list without the product; the user confirmed it.
    auto edited = settings->CustomProducts().Clone();
    // Index 1 is product D, as K was added first and the clone keeps the order. Editing a clone
    // leaves the settings' own list alone until SetCustomProducts hands the new one over.
    edited->AdditionalProducts.Delete(1);
    settings->SetCustomProducts(std::move(edited));
    EXPECT_TRUE(settings->SaveCustomProducts(TPriceFileSave::Confirmed));

    auto reloaded = StartUp();
    EXPECT_EQ(reloaded->CustomProducts().FindAdditionalProduct(deleted), nullptr);
    ASSERT_EQ(reloaded->CustomProducts().AdditionalProducts.Count(), 1);
    EXPECT_NE(reloaded->CustomProducts().FindAdditionalProduct(kept), nullptr);
    EXPECT_NE(reloaded->CustomProducts().FindLabour(labour), nullptr);
}

TEST_F(FilePrezziTest, AFileThatFailsToLoadIsKept) {
    // A price file of the user's cut short in the middle of an entry, a custom-product file of
    // another record: both fail to load, silently.
    TListPrezziProdotto prices;
    prices.AddPrice(LibraryPrice("A", "1"));
    prices.AddPrice(LibraryPrice("B", "2"));
    // Dropping the last 7 bytes leaves the header and its count of 2 intact but the second entry
    // incomplete, so the load fails only after one entry could be read. The list must still end up
    // empty, not half filled.
    const QByteArray cut = Bytes(prices).chopped(7);
    // These bytes are a complete, valid price list; as a custom-product file they fail because the
    // record they hold is a different one.
    const QByteArray foreign = Bytes(prices);
    WriteAll(UserFolder() + "QMPrProd.dat", cut);
    WriteAll(UserFolder() + "QMPrPer.dat", foreign);

    auto settings = StartUp();
    EXPECT_EQ(settings->PriceList().Count(), 0);
    EXPECT_TRUE(settings->CustomProducts().AdditionalProducts.IsEmpty());
    EXPECT_TRUE(UI.Requests().isEmpty());
    // A copy of each damaged file lies beside it.
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrProd.dat.damaged"), cut);
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrPer.dat.damaged"), foreign);

    // Shut-down does not write the empty lists over them.
    EXPECT_FALSE(settings->SavePriceList());
    EXPECT_FALSE(settings->SaveCustomProducts());
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrProd.dat"), cut);
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrPer.dat"), foreign);
    EXPECT_TRUE(UI.Requests().isEmpty());

    // A list the user confirmed replaces the file; the damaged copy stays; from then on the
    // shut-down save writes it too.
    auto confirmed = std::make_unique<TListPrezziProdotto>();
    confirmed->AddPrice(LibraryPrice("N", "3"));
    settings->SetPriceList(std::move(confirmed));
    EXPECT_TRUE(settings->SavePriceList(TPriceFileSave::Confirmed));
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrProd.dat"), Bytes(settings->PriceList()));
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrProd.dat.damaged"), cut);
    // This entry is added without a new confirmation: the confirmed save above ended the block, so
    // the default mode writes again.
    settings->PriceList().AddPrice(LibraryPrice("M", "4"));
    EXPECT_TRUE(settings->SavePriceList());
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrProd.dat"), Bytes(settings->PriceList()));

    // A confirmed save writes even without a new list.
    EXPECT_TRUE(settings->SaveCustomProducts(TPriceFileSave::Confirmed));
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrPer.dat"), Bytes(TListProdottiPersonalizzati()));
}

TEST_F(FilePrezziTest, AFailedLoadKeepsTheListItHad) {
    auto settings = StartUp();
    settings->PriceList().AddPrice(LibraryPrice("A", "1"));
    // The 20 bytes are the tag and the 19 characters of the class name, without the closing zero,
    // so reading breaks off inside the first field.
    WriteAll(UserFolder() + "QMPrProd.dat", QByteArray("\x01TListPrezziProdotto", 20));
    settings->LoadPriceList();
    // Entry A existed only in memory, so finding it shows that a failed load leaves the current
    // list in place instead of clearing it.
    ASSERT_EQ(settings->PriceList().Count(), 1);
    EXPECT_NE(settings->PriceList().FindPrice("A", MainLibraryId), nullptr);

    // A damaged shipped file is not copied into the program's folder.
    QFile::remove(UserFolder() + "QMPrPer.dat");
    // With no user file, the program's file is the one read. Its failure blocks the unconfirmed
    // save as well, even though there is no user file to overwrite.
    WriteAll(ProgramFolder() + "QMPrPer.dat", QByteArray("junk"));
    settings->LoadCustomProducts();
    EXPECT_FALSE(QFile::exists(ProgramFolder() + "QMPrPer.dat.damaged"));
    EXPECT_FALSE(QFile::exists(UserFolder() + "QMPrPer.dat"));
    EXPECT_FALSE(settings->SaveCustomProducts());
    EXPECT_FALSE(QFile::exists(UserFolder() + "QMPrPer.dat"));
}

TEST_F(FilePrezziTest, AFailedSaveIsReportedOnlyAfterAConfirmedDialog) {
    // The user's data folder cannot be made: a file stands where it should be.
    WriteAll(Root() + "/home/ondaschema", QByteArray("not a folder"));
    // Loading meets the same obstacle but stays silent; the two plain saves below fail with just
    // their return value, as shut-down would.
    auto settings = StartUp();
    EXPECT_FALSE(settings->SavePriceList());
    EXPECT_FALSE(settings->SaveCustomProducts());
    EXPECT_TRUE(UI.Requests().isEmpty());

    EXPECT_FALSE(settings->SavePriceList(TPriceFileSave::Confirmed));
    EXPECT_FALSE(settings->SaveCustomProducts(TPriceFileSave::Confirmed));
    ASSERT_EQ(UI.Requests().size(), 2);
    for (const TUIRequest& r : UI.Requests()) {
        EXPECT_EQ(r.Kind, TUIRequest::TKind::MessageBox);
        EXPECT_EQ(r.MsgKind, TMsgKind::Error);
    }
    // The message names the file and what is in the way, not a read-only file.
    const QString notAFolder =
        QStringLiteral("' cannot be created: '%1/home/ondaschema' is not a folder").arg(Root());
    // The expected text is joined from three pieces: an opening quote, the full file path, and the
    // shared tail, which starts with the closing quote. Requests come in the order of the saves,
    // prices first.
    EXPECT_EQ(UI.Requests()[0].Text, "'" + UserFolder() + "QMPrProd.dat" + notAFolder);
    EXPECT_EQ(UI.Requests()[1].Text, "'" + UserFolder() + "QMPrPer.dat" + notAFolder);
}

TEST_F(FilePrezziTest, DuplicateEntriesOfAFileAreReportedOnce) {
    TRecordBytes bytes;
    // The record is built by hand with a declared count of 5, which must match the five entries
    // appended below, since the reader relies on it.
    bytes.Text(1, "TListPrezziProdotto").Text(2, "1.0").Int(3, 5);
    for (const char* code : {"A", "a", "B", "b", "C"})
        bytes.Raw(Bytes(*LibraryPrice(code, "1")));
    WriteAll(UserFolder() + "QMPrProd.dat", bytes.Bytes());
    auto settings = StartUp();
    // Codes are compared without regard to case within a library: A, a, B, b, C leave three
    // entries. The two rejected ones share a single message, which therefore contains the word
    // twice.
    EXPECT_EQ(settings->PriceList().Count(), 3);
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].Text.count(" duplicata"), 2);
}

TEST_F(FilePrezziTest, MoneyTextsKeepTheUsersFormatAndReadEitherWay) {
    TFormatSettings comma;
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    SetCurrentFormatSettings(comma);
    auto settings = StartUp();
    // AddPrice returns the stored entry, so the fields can be filled in afterwards through the
    // pointer.
    TPrezziProdotto* entry = settings->PriceList().AddPrice(LibraryPrice("A", ""));
    entry->NetPurchasePrice = FormatUserNumberText(1234.5);
    entry->Margin = QStringLiteral(" 12.5 ");
    ShutDown(*settings);
    // The price is expected as the tag byte 6, the six characters 1234,5 and a closing zero, 8
    // bytes in all. No thousand separator is written. The literal is split after the tag because
    // the digits would otherwise be read as part of the hex escape.
    EXPECT_TRUE(ReadAll(UserFolder() + "QMPrProd.dat")
                    .contains(QByteArray("\x06"
                                         "1234,5\0",
                                         8)));

    // Switching the format between saving and loading shows that the stored text is not rewritten,
    // and that parsing accepts a comma or a point and ignores surrounding blanks. The discount was
    // left unset, so it parses to no value rather than zero.
    SetCurrentFormatSettings(TFormatSettings());
    auto again = StartUp();
    const TPrezziProdotto* read = again->PriceList().FindPrice("A", MainLibraryId);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->NetPurchasePrice, "1234,5");
    EXPECT_EQ(read->Margin, " 12.5 ");
    EXPECT_EQ(ParseUserNumberText(read->NetPurchasePrice), 1234.5);
    EXPECT_EQ(ParseUserNumberText(read->Margin), 12.5);
    EXPECT_EQ(ParseUserNumberText(read->ListDiscount), std::nullopt);
}

// The settings' price command: cancelled, the list and its file stay; confirmed, the answer
// (overrides without a value left out) replaces the list and is written at once.
TEST_F(FilePrezziTest, ThePriceFormReplacesTheGeneralListAndWritesItsFile) {
    auto settings = StartUp();
    settings->PriceList().AddPrice(LibraryPrice("A", "1"));
    // The scripted answer empties the form's prices and then cancels, so an edit made in the form
    // must not reach the settings' list.
    UI.AnswerForm<TProductPricesForm>(ModalResultCancel, [](TProductPricesForm& f) { f.Prices.clear(); });
    EXPECT_FALSE(settings->EditPriceList(nullptr));
    EXPECT_EQ(settings->PriceList().Count(), 1);
    EXPECT_FALSE(QFileInfo::exists(UserFolder() + "QMPrProd.dat"));
    // One price is still seen here although the answer cleared them: the recorded request holds
    // what the form was opened with.
    ASSERT_EQ(UI.FormRequest<TProductPricesForm>().Prices.size(), 1u);

    UI.AnswerForm<TProductPricesForm>(ModalResultOk, [](TProductPricesForm& f) {
        // A loses its only value and is left out, B is added, so one entry remains. The file is
        // compared without a shut-down save, because confirming the form has to write it.
        f.Prices[0].NetPurchasePrice.clear();
        f.Prices.push_back(*LibraryPrice("B", "2"));
    });
    EXPECT_TRUE(settings->EditPriceList(nullptr));
    ASSERT_EQ(settings->PriceList().Count(), 1);
    EXPECT_EQ(settings->PriceList().Item(0).Code, QStringLiteral("B"));
    EXPECT_EQ(ReadAll(UserFolder() + "QMPrProd.dat"), Bytes(settings->PriceList()));
}
