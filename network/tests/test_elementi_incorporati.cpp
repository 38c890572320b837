// The catalogue items a project file carries: their reconciliation with the installed libraries
// (identical, another price, changed, missing), ports that moved, the withdrawn articles, the
// superseded items, deleting articles of the project library and connectors that no longer fit.

#include "ProjectFileKit.h"

#include "Cavi.h"
#include "DialoghiProgetto.h"
#include "Foglio.h"
#include "Impostazioni.h"
#include "GruppoFogli.h"
#include "Localizzazione.h"

#include <functional>
#include <gtest/gtest.h>

using namespace projfilekit;

namespace {

// The libraries of another installation: the kit's catalogue as made, then changed.
std::unique_ptr<TListLibrerie> Installed(const std::function<void(TLibreria&)>& change = {}) {
    // The change runs last, on the complete library, so a callback can look up any kit item, the
    // link items and the connector included.
    auto libraries = std::make_unique<TListLibrerie>();
    TLibreria& library = libraries->Add(sheetkit::MakeLibrary());
    projectkit::AddLinkItems(library);
    AddConnectorItem(library);
    if (change) change(library);
    return libraries;
}

// Takes the item of the code out of the library.
void Remove(TLibreria& library, const QString& code) {
    // The code is tried as a device first and only then as a cable. If it is neither, the ASSERT
    // below leaves just this function: the calling test is marked failed but runs on.
    if (TDispositivoLibreria* device = library.FindDevice(code)) {
        device->Owner->Extract(device->Owner->IndexOf(device));
        return;
    }
    TCavoLibreria* cable = library.FindCable(code);
    ASSERT_NE(cable, nullptr);
    cable->Owner->Extract(cable->Owner->IndexOf(cable));
}

// The codes of the items of group index of the project library, devices then cables.
QStringList ProjectLibraryCodes(const TProgetto& project, int index) {
    QStringList codes;
    const TLibreria* own = project.ProjectLibrary();
    // A project without its own library gives the same empty list as an empty group, so callers
    // that must tell the two apart check ProjectLibrary() themselves.
    if (!own) return codes;
    // The casts are unchecked. They rely on DeviceGroups holding device groups and CableGroups
    // holding cable groups, with the same index naming the matching group in both.
    for (const auto& item : *static_cast<TGruppoDispositivi&>(own->DeviceGroups->Item(index)).Items)
        codes.append(item->Code);
    for (const auto& item : *static_cast<TGruppoCavi&>(own->CableGroups->Item(index)).Items)
        codes.append(item->Code);
    return codes;
}

// A null pointer stands for "nothing superseded" and gives an empty list, so a test can compare
// the result with {} without checking first.
QStringList CodesOf(const std::vector<TArticoloLibreria*>* items) {
    QStringList codes;
    if (items)
        for (const TArticoloLibreria* item : *items)
            codes.append(item->Code);
    return codes;
}

// Looks only among unfrozen devices and returns the first match, or null when there is none. The
// pointer is the project's own device, so a test can also change it in place.
TDispositivo* FirstDevice(const TProgetto& project, const QString& code) {
    for (TDispositivo* device : project.GetUnfrozenDevices())
        if (device->Code == code) return device;
    return nullptr;
}

} // namespace

TEST(EmbeddedItemsTest, StoredItemsAreReconciledWithTheInstalledLibraries) {
    TFileFixture f;
    // Written once before the loop, so the cases all read the same bytes and differ only in the
    // installed libraries they are read against.
    const QByteArray saved = RecordOf(*f.FilledProject());
    // Missing and Modified are compared as ordered lists, devices before cables: SPL comes before
    // LINE because LINE is a cable. Superseded names the same codes as Modified, but there they
    // belong to the installed items.
    const struct {
        const char* Name;
        std::function<void(TLibreria&)> Change;
        QStringList Missing;    // codes in group [0]
        QStringList Modified;   // codes in group [1]
        QStringList Superseded; // installed items the copies supersede
        // When this is empty, no coded entry of the price list may carry a kept price.
        QString KeptPriceOf;    // the article whose stored list price is kept, if any
        double KeptPrice;
    } cases[] = {
        {"identical", {}, {}, {}, {}, {}, 0},
        {"device at another price",
         [](TLibreria& l) { l.FindDevice(QStringLiteral("TAP"))->ListPrice = 99; },
         {},
         {},
         {},
         QStringLiteral("TAP"),
         12.5},
        {"cable at another price",
         [](TLibreria& l) { l.FindCable(QStringLiteral("RG11"))->ListPrice = 2; },
         {},
         {},
         {},
         QStringLiteral("RG11"),
         0.8},
        {"device changed",
         [](TLibreria& l) { l.FindDevice(QStringLiteral("TAP"))->Article = QStringLiteral("NEW"); },
         {},
         {"TAP"},
         {"TAP"},
         {},
         0},
        {"cable changed",
         [](TLibreria& l) { l.FindCable(QStringLiteral("RG6"))->Article = QStringLiteral("NEW"); },
         {},
         {"RG6"},
         {"RG6"},
         {},
         0},
        {"connector changed",
         [](TLibreria& l) {
             // FindDevice returns the general device type, while this Multiplicity is reached
             // through the connector type, hence the cast. It is valid only because CONN is a
             // connector.
             static_cast<TConnettoreLibreria*>(l.FindDevice(QStringLiteral("CONN")))->Multiplicity = 2;
         },
         {},
         {"CONN"},
         {"CONN"},
         {},
         0},
        {"device and cable missing",
         [](TLibreria& l) {
             Remove(l, QStringLiteral("SPL"));
             Remove(l, QStringLiteral("LINE"));
         },
         {"SPL", "LINE"},
         {},
         {},
         {},
         0},
        {"library not loaded",
         [](TLibreria& l) { l.SetLibraryId(QStringLiteral("{00000000-0000-0000-0000-000000000001}"), true); },
         {"CONN", "END", "SPL", "SRC", "TAP", "LINE", "RG11", "RG6"},
         {},
         {},
         {},
         0},
    };
    // The last case leaves the items untouched and changes only the library id. That alone makes
    // all eight stored items missing, because an equal code in a library with another id does not
    // count as a match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared before the projects read against it, so it is destroyed after them.
        const std::unique_ptr<TListLibrerie> installed = Installed(c.Change);
        const std::unique_ptr<TProgettoFile> loaded = f.Read(saved, installed.get());
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(MessagesShown(f.UI()).isEmpty());
        // A project library is expected only when something is missing or modified. A different
        // price alone creates none: the old price is kept in the price list instead.
        const bool ownLibrary = !c.Missing.isEmpty() || !c.Modified.isEmpty();
        ASSERT_EQ(loaded->ProjectLibrary() != nullptr, ownLibrary);
        if (ownLibrary) {
            EXPECT_EQ(loaded->ProjectLibrary()->ShortDescription, CaptionText(204));
            EXPECT_EQ(ProjectLibraryCodes(*loaded, plgMissing), c.Missing);
            EXPECT_EQ(ProjectLibraryCodes(*loaded, plgModified), c.Modified);
            // A copy keeps the identity of the library it came from.
            for (TDispositivoLibreria* item : loaded->ProjectLibrary()->GetAllDeviceItems(true))
                EXPECT_EQ(item->LibraryId, sheetkit::LibraryGuid);
        }
        // The superseded list is built on request, so this call has to come before the queries
        // below.
        loaded->BuildSupersededList();
        EXPECT_EQ(CodesOf(loaded->GetSupersededItems()), c.Superseded);
        // The pointer may be null when nothing is superseded, and then there is nothing to loop
        // over.
        if (const auto* superseded = loaded->GetSupersededItems()) {
            for (TArticoloLibreria* item : *superseded)
                EXPECT_TRUE(loaded->IsSupersededItem(item));
        }

        // A kept list price is what the project prices the article at.
        for (int i = 0; i < loaded->PriceList().Count(); ++i) {
            const TPrezziProdotto& entry = loaded->PriceList().Item(i);
            // Comparing the two conditions checks both directions: the named article must have a
            // kept price, and an entry of any other article must not.
            EXPECT_EQ(!entry.KeptListPrice.isEmpty(), entry.Code == c.KeptPriceOf)
                << entry.Code.toStdString();
        }
        if (!c.KeptPriceOf.isEmpty()) {
            // An entry is looked up by code together with library id, the id being that of the
            // library the article came from.
            const TPrezziProdotto* entry =
                loaded->PriceList().FindPrice(c.KeptPriceOf, sheetkit::LibraryGuid);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(ParseUserNumberText(entry->KeptListPrice), c.KeptPrice);
            // The item is taken from the installed library, where it has the new price. With TAP
            // installed at 99 and stored at 12.5, GetItemPrice must return 12.5, so the result can
            // only come from the kept price.
            TArticoloLibreria* item = installed->Item(0).FindDevice(c.KeptPriceOf);
            if (!item) item = installed->Item(0).FindCable(c.KeptPriceOf);
            EXPECT_DOUBLE_EQ(loaded->GetItemPrice(nullptr, *item, pkList), c.KeptPrice);
        }

        // Saved and opened again on this installation, the project is the same: the copies,
        // and the prices kept from the first installation, come back.
        const QByteArray again = RecordOf(*loaded);
        // The second reading uses the same libraries, so it meets the same differences again. A
        // kept price of 12.5 must survive, not be replaced by the installed 99.
        const std::unique_ptr<TProgettoFile> reopened = f.Read(again, installed.get());
        ASSERT_TRUE(reopened);
        EXPECT_EQ(RecordOf(*reopened), again);
        EXPECT_EQ(ProjectLibraryCodes(*reopened, plgModified), c.Modified);
    }
}

TEST(EmbeddedItemsTest, CablesFindThePortsOfAnInstalledItemWhosePortsMoved) {
    TFileFixture f;
    const QByteArray saved = RecordOf(*f.FilledProject());
    // The tap's through output lies lower on the same side in the installed version.
    const std::unique_ptr<TListLibrerie> installed = Installed([](TLibreria& l) {
        // The check on X makes sure that index 1 is still the output on the right-hand position
        // before it is moved. Only Y changes, so the port keeps its index and its side while its
        // coordinates no longer match the stored ones.
        TPuntoContatto& output = l.FindDevice(QStringLiteral("TAP"))->PointDefs->Item(1);
        ASSERT_EQ(output.X, 80);
        output.Y = 40;
    });
    const std::unique_ptr<TProgettoFile> loaded = f.Read(saved, installed.get());
    ASSERT_TRUE(loaded) << MessagesShown(f.UI()).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(loaded->ProjectLibrary(), nullptr) << "the installed item stands for the copy";
    EXPECT_EQ(loaded->Correspondences(), nullptr) << "the records live only while the file is read";
    int joined = 0;
    for (TFoglio* sheet : loaded->GetAllSheets())
        for (const auto& cable : sheet->Cables()) {
            TPuntoContatto* first = cable->FirstPort();
            ASSERT_NE(first, nullptr);
            // Cables that start at another device say nothing about the moved port and are
            // skipped.
            if (first->GetDevice()->Code != QLatin1String("TAP")) continue;
            // Index and Y together show that the cable is attached to the installed port itself:
            // the right index alone could still belong to a port at the old height.
            EXPECT_EQ(first->Owner->IndexOf(first), 1);
            EXPECT_EQ(first->Y, 40);
            ++joined;
        }
    // The count also keeps the test from passing when the loop finds no cable that starts at a
    // tap.
    EXPECT_EQ(joined, 3) << "two sheets and the frozen copy";

    // Saved again, the cables end at the installed ports, and read back without records.
    const QByteArray again = RecordOf(*loaded);
    const std::unique_ptr<TProgettoFile> reopened = f.Read(again, installed.get());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(RecordOf(*reopened), again);
}

TEST(EmbeddedItemsTest, AnArticleGoneFromTheMainCatalogueIsFoundAmongTheWithdrawnOnes) {
    TFileFixture f;
    // A project over the maker's main catalogue.
    TListLibrerie main;
    TLibreria& catalogue = main.Add(sheetkit::MakeLibrary());
    catalogue.IsMainCatalogue = true;
    // The id is set before the devices are created from this library, so that the saved project
    // refers to the main catalogue.
    catalogue.SetLibraryId(LibraryIds::MainCatalogue, true);
    const std::unique_ptr<TProgettoFile> p = TProgettoFile::NewOrRecover({.Libraries = &main, .Host = &f.Host});
    TFoglio& sheet = p->Groups().Item(0).Sheets().Item(0);
    for (const char* code : {"SRC", "TAP"})
        sheet.Devices().Add(
            sheet.CreateDeviceFromItem(*catalogue.FindDevice(QString::fromLatin1(code)), &catalogue, 0, 0));
    const QByteArray saved = RecordOf(*p);

    // Here the tap is withdrawn: it stands in the withdrawn-articles library.
    TListLibrerie installed;
    // The installed list has the main catalogue at index 0, without the tap, and the withdrawn
    // articles at index 1, where the kit is complete. The tap can therefore be found only in the
    // second library.
    TLibreria& newMain = installed.Add(sheetkit::MakeLibrary());
    newMain.IsMainCatalogue = true;
    newMain.SetLibraryId(LibraryIds::MainCatalogue, true);
    Remove(newMain, QStringLiteral("TAP"));
    TLibreria& withdrawn = installed.Add(sheetkit::MakeLibrary());
    withdrawn.SetLibraryId(LibraryIds::Obsolete, true);
    const std::unique_ptr<TProgettoFile> loaded = f.Read(saved, &installed);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ProjectLibrary(), nullptr);
    TDispositivo* tap = FirstDevice(*loaded, QStringLiteral("TAP"));
    ASSERT_NE(tap, nullptr);
    // Loading rewrites the device's library id: it was saved under the main catalogue and now
    // names the library where the article was found.
    EXPECT_EQ(tap->LibraryId, LibraryIds::Obsolete);

    // Without the withdrawn articles the tap is the project's own.
    installed.Item(1).SetLibraryId(QStringLiteral("{00000000-0000-0000-0000-000000000002}"), true);
    const std::unique_ptr<TProgettoFile> without = f.Read(saved, &installed);
    ASSERT_TRUE(without);
    EXPECT_EQ(ProjectLibraryCodes(*without, plgMissing), QStringList({"TAP"}));
}

class ProjectArticlesTest : public ::testing::Test {
protected:
    // Opened where the tap is changed and the splitter (only in a bill of materials) is missing.
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use Project
        // and the three item pointers without checking them again.
        Saved = RecordOf(*F.FilledProject());
        InstalledLibraries = Installed([](TLibreria& l) {
            l.FindDevice(QStringLiteral("TAP"))->Article = QStringLiteral("NEW");
            Remove(l, QStringLiteral("SPL"));
        });
        Project = F.Read(Saved, InstalledLibraries.get());
        ASSERT_TRUE(Project);
        // Needed before the tests ask about superseded items or try to insert one, since reading
        // the project is not relied on to build the list.
        Project->BuildSupersededList();
        ASSERT_EQ(ProjectLibraryCodes(*Project, plgMissing), QStringList({"SPL"}));
        ASSERT_EQ(ProjectLibraryCodes(*Project, plgModified), QStringList({"TAP"}));
        SplCopy = Project->ProjectLibrary()->FindDevice(QStringLiteral("SPL"));
        TapCopy = Project->ProjectLibrary()->FindDevice(QStringLiteral("TAP"));
        TapInstalled = InstalledLibraries->Item(0).FindDevice(QStringLiteral("TAP"));
    }
    // Members are destroyed in reverse order: first the project, then the libraries it was read
    // against, then the fixture.
    TFileFixture F;
    QByteArray Saved;
    std::unique_ptr<TListLibrerie> InstalledLibraries;
    std::unique_ptr<TProgettoFile> Project;
    // The three pointers own nothing. SplCopy and TapCopy point into the project library, so a
    // copy that DeleteProjectArticles has really removed must not be used through them afterwards.
    // TapInstalled points into InstalledLibraries.
    TDispositivoLibreria* SplCopy = nullptr;
    TDispositivoLibreria* TapCopy = nullptr;
    TDispositivoLibreria* TapInstalled = nullptr;
};

TEST_F(ProjectArticlesTest, ASupersededItemIsNoInsertionItem) {
    TLibreria& library = InstalledLibraries->Item(0);
    // The installed tap is superseded by the project's modified copy, so the request is dropped
    // and both item and library read back as null.
    Project->SetInsertDeviceItem(TapInstalled, &library);
    EXPECT_EQ(Project->GetInsertDeviceItem(), nullptr);
    EXPECT_EQ(Project->GetInsertDeviceLibrary(), nullptr);
    Project->SetInsertDeviceItem(TapCopy, Project->ProjectLibrary());
    EXPECT_EQ(Project->GetInsertDeviceItem(), TapCopy) << "the project's own version is offered";
    // SRC is the same in the project and in the installed library, so nothing supersedes it and
    // the installed item is accepted as it is.
    TDispositivoLibreria* source = library.FindDevice(QStringLiteral("SRC"));
    Project->SetInsertDeviceItem(source, &library);
    EXPECT_EQ(Project->GetInsertDeviceItem(), source);
}

TEST_F(ProjectArticlesTest, ArticlesStillInUseStayInTheProjectLibrary) {
    // The flag is cleared first, so that the checks below see only what DeleteProjectArticles does
    // to it.
    Project->SetModified(false);
    Project->DeleteProjectArticles({});
    EXPECT_FALSE(Project->IsModified()) << "an empty list does nothing";

    // The splitter is listed in a group's bill of materials, the tap drawn (frozen copy too).
    Project->DeleteProjectArticles({SplCopy, TapCopy});
    EXPECT_EQ(ProjectLibraryCodes(*Project, plgMissing), QStringList({"SPL"}));
    EXPECT_EQ(ProjectLibraryCodes(*Project, plgModified), QStringList({"TAP"}));
    EXPECT_TRUE(Project->IsModified());
    TMemoryStream out;
    EXPECT_NO_THROW(Project->WriteRecord(out)) << "the project can still be saved";

    // Out of the bill, the splitter goes; the tap stays.
    TListaMateriali& bill = Project->Groups().Item(0).Materials();
    // The bill's entry is what keeps the splitter in use, so it has to go before the deletion is
    // tried again.
    bill.RemoveLibraryArticle(bill.LibraryArticles().front().get());
    // The splitter is made the current insertion item on purpose. Deleting it must also clear that
    // choice, or the project would go on pointing at a freed item.
    Project->SetInsertDeviceItem(SplCopy, Project->ProjectLibrary());
    // SplCopy is dangling after this call and is not used again.
    Project->DeleteProjectArticles({SplCopy});
    EXPECT_TRUE(ProjectLibraryCodes(*Project, plgMissing).isEmpty());
    EXPECT_EQ(Project->GetInsertDeviceItem(), nullptr) << "the freed item is no insertion item";
    // The library outlives the deletion because the modified tap is still in it, and the installed
    // tap stays superseded.
    ASSERT_NE(Project->ProjectLibrary(), nullptr);
    EXPECT_EQ(CodesOf(Project->GetSupersededItems()), QStringList({"TAP"}));
    EXPECT_NO_THROW(Project->WriteRecord(out));
}

TEST(EmbeddedItemsTest, DeletingTheOnlyArticlesFreesTheProjectLibrary) {
    TFileFixture f;
    const QByteArray saved = RecordOf(*f.FilledProject());
    const std::unique_ptr<TListLibrerie> installed =
        Installed([](TLibreria& l) { Remove(l, QStringLiteral("SPL")); });
    const std::unique_ptr<TProgettoFile> p = f.Read(saved, installed.get());
    ASSERT_TRUE(p);
    // The list of loaded libraries is given the project library, so there is a second reference
    // that must be cleared when the library is freed.
    installed->SetProjectLibrary(p->ProjectLibrary());
    TListaMateriali& bill = p->Groups().Item(0).Materials();
    bill.RemoveLibraryArticle(bill.LibraryArticles().front().get());
    // SPL is the only article that differs from the installed library. Once its bill entry is gone
    // it can be deleted, and the emptied project library goes with it.
    p->DeleteProjectArticles({p->ProjectLibrary()->FindDevice(QStringLiteral("SPL"))});
    EXPECT_EQ(p->ProjectLibrary(), nullptr);
    EXPECT_EQ(installed->GetProjectLibrary(), nullptr) << "the loaded libraries let go of it";
    // With no project library the superseded list is null, not an empty list.
    EXPECT_EQ(p->GetSupersededItems(), nullptr);
}

TEST(EmbeddedItemsTest, AnArticleOnlyOnAFrozenCopyStaysInTheProjectLibrary) {
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.NewProject();
    TGruppoFogli& group = p->Groups().Item(0);
    TFoglio& drawn = group.Sheets().Item(0);
    f.Place(drawn, QStringLiteral("SPL"));
    // The second sheet means the group still has one after the drawn sheet is deleted.
    p->AddSheet(group);
    p->CreateFrozenCopy(drawn, QDate(2026, 3, 1));
    // The frozen copy has to be made before this, while the sheet exists. From here on the
    // splitter is found only on that copy, and the reference drawn must not be used any more.
    ASSERT_TRUE(p->DeleteSheet(drawn, group));
    const QByteArray saved = RecordOf(*p);

    const std::unique_ptr<TListLibrerie> installed =
        Installed([](TLibreria& l) { Remove(l, QStringLiteral("SPL")); });
    const std::unique_ptr<TProgettoFile> loaded = f.Read(saved, installed.get());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(ProjectLibraryCodes(*loaded, plgMissing), QStringList({"SPL"}));
    loaded->DeleteProjectArticles({loaded->ProjectLibrary()->FindDevice(QStringLiteral("SPL"))});
    EXPECT_EQ(ProjectLibraryCodes(*loaded, plgMissing), QStringList({"SPL"}));
    // Reading the record again shows why the article must stay: the frozen sheet still refers to
    // SPL, which the installed library no longer has.
    const std::unique_ptr<TProgettoFile> reopened = f.Read(RecordOf(*loaded), installed.get());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetFrozenSheets().front()->Devices().Item(0).Code, QStringLiteral("SPL"));
}

TEST(EmbeddedItemsTest, AnArticleNoLibraryResolvesCannotBeWritten) {
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.FilledProject();
    // Overwriting the code leaves a placed device that refers to an article found in no library,
    // neither the installed ones nor the project's own.
    FirstDevice(*p, QStringLiteral("SRC"))->Code = QStringLiteral("GONE");
    try {
        p->CollectUsedDeviceItems();
        ADD_FAILURE() << "no exception";
    } catch (const EOndaError& e) {
        // The two collectors fail differently: the one for devices throws with an empty message,
        // the one for cables with a text that names the code and the library id.
        EXPECT_TRUE(e.Message().isEmpty());
    }
    p->GetUnfrozenCables().front()->Code = QStringLiteral("GONE");
    try {
        p->CollectUsedCableItems();
        ADD_FAILURE() << "no exception";
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cavo non trovato !!! GONE ") + sheetkit::LibraryGuid);
    }
}

TEST(EmbeddedItemsTest, ConnectorsThatNoLongerFitTheirPortAreDropped) {
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.FilledProject();
    // The connector fits ports of multiplicity 1: a port of 2 loses it, one of 1 keeps it.
    std::vector<TPuntoContatto*> fitted;
    // GetAllDevices includes the frozen copy, so three taps are found. The test relies on their
    // order being that of the sheets, with the frozen one last.
    for (TDispositivo* device : p->GetAllDevices())
        if (device->Code == QLatin1String("TAP")) fitted.push_back(&device->Points->Item(0));
    ASSERT_EQ(fitted.size(), 3u);
    const std::vector<TFoglio*> sheets = p->GetAllSheets();
    fitted[0]->Multiplicity = 2;
    fitted[1]->Multiplicity = 1;
    fitted[2]->Multiplicity = 2; // on the frozen copy, left alone
    // Confirms the order assumed above: if the third sheet were not the frozen copy, fitted[2]
    // would be checked against the wrong rule.
    ASSERT_TRUE(sheets[2]->IsFrozen());
    p->DropMismatchedConnectors();
    // A dropped connector loses its code and its library id together, so no half reference is left
    // on the port.
    EXPECT_TRUE(fitted[0]->ConnectorCode().isEmpty());
    EXPECT_TRUE(fitted[0]->ConnectorLibrary().isEmpty());
    EXPECT_EQ(fitted[1]->ConnectorCode(), QStringLiteral("CONN"));
    EXPECT_EQ(fitted[2]->ConnectorCode(), QStringLiteral("CONN"));
}

// ---- the wizards that bring a project up to date --------------------------------------------

namespace {

// A project of one sheet with the kit's chain (SRC, TAP, END; RG6, RG11), saved and read back
// against libraries where TAP and RG6 changed their article: both become modified articles.
struct TModifiedProject {
    // The order of the members matters: the project is read through F against Libraries, so both
    // are initialised before it and destroyed after it.
    TFileFixture F;
    std::unique_ptr<TListLibrerie> Libraries = Installed([](TLibreria& l) {
        l.FindDevice(QStringLiteral("TAP"))->Article = QStringLiteral("NEW");
        l.FindCable(QStringLiteral("RG6"))->Article = QStringLiteral("NEW");
    });
    std::unique_ptr<TProgettoFile> Project;

    TModifiedProject() {
        const std::unique_ptr<TProgettoFile> made = F.NewProject();
        F.DrawChain(made->Groups().Item(0).Sheets().Item(0), QStringLiteral("TP1"));
        Project = F.Read(RecordOf(*made), Libraries.get());
        // Registers the project's own library with the loaded ones, as in an open project, before
        // the superseded list is built.
        Libraries->SetProjectLibrary(Project->ProjectLibrary());
        Project->BuildSupersededList();
        // Clears what reading the project left in the recorded UI, so that a test sees only its
        // own dialogs and messages.
        F.UI().Clear();
    }
};

} // namespace

TEST(ProjectWizardsTest, TheRowsOfModifiedArticlesAreDevicesThenCablesWithTheirLibrary) {
    TModifiedProject m;
    ASSERT_TRUE(m.Project);
    // The rows are fetched anew at each call, so the second check sees the change made to the
    // copy. The flag Cable prints as 0 or 1.
    const auto shown = [&m] {
        QStringList rows;
        for (const TModifiedArticleRow& row : m.Project->ModifiedArticleRows())
            rows.append(QStringLiteral("%1 %2 %3 %4").arg(row.Code, row.Article, row.Library).arg(row.Cable));
        return rows;
    };
    // The article shown is the one stored with the project, ART TAP, and not the NEW of the
    // installed item.
    EXPECT_EQ(shown(), (QStringList{"TAP ART TAP Kit 0", "RG6 CAVO RG6 Kit 1"}));
    // An article whose library is not loaded has no library name.
    m.Project->ProjectLibrary()->FindCable(QStringLiteral("RG6"))->LibraryId = QStringLiteral("{00000000-0000-0000-0000-000000000009}");
    EXPECT_EQ(shown(), (QStringList{"TAP ART TAP Kit 0", "RG6 CAVO RG6  1"}));
}

namespace {

// A project of another nation: an override of TAP, whose list price changed in the installed
// catalogue (so its old price is kept), END missing from it (an article of the project's own),
// an additional product and two labour items, and a frozen copy of its sheet.
QByteArray ForeignProject(TFileFixture& f) {
    const std::unique_ptr<TProgettoFile> p = f.NewProject();
    TFoglio& sheet = p->Groups().Item(0).Sheets().Item(0);
    f.DrawChain(sheet, QStringLiteral("TP1"));
    auto override = std::make_unique<TPrezziProdotto>();
    override->Code = QStringLiteral("TAP");
    override->Library = sheetkit::LibraryGuid;
    override->ListDiscount = QStringLiteral("30");
    p->PriceList().AddPrice(std::move(override));
    auto product = std::make_unique<TProdottoAggiuntivo>();
    product->Code = QStringLiteral("PALO");
    product->Article = QStringLiteral("Palo");
    product->ShortDescription = QStringLiteral("Palo 3 m");
    product->ListPrice = QStringLiteral("40");
    p->CustomProducts().AdditionalProducts.Add(std::move(product));
    // The rates are kept as the user's text. The comma in 30,5 must reach the wizard's row
    // unchanged.
    for (const auto& [text, rate] : {std::pair{"Posa", "25"}, std::pair{"Collaudo", "30,5"}}) {
        auto labour = std::make_unique<TManodopera>();
        labour->ShortDescription = QLatin1String(text);
        labour->HourlyRate = QLatin1String(rate);
        p->CustomProducts().Labour.Add(std::move(labour));
    }
    // The copy is made after the override has been added, so the frozen sheet carries prices of
    // its own for the wizard to clear.
    p->CreateFrozenCopy(sheet, QDate(2026, 3, 1));
    p->InstallationNation = QStringLiteral("FRA");
    return RecordOf(*p);
}

} // namespace

TEST(ProjectWizardsTest, TheNationWizardListsItsPagesAndChangesThePricesOnlyAfterFine) {
    TFileFixture f;
    const QByteArray saved = ForeignProject(f);
    // Each change fills one list of the form: the tap's new price gives a row from 12.5 to 14.75,
    // and the removed END becomes an article of the project's own.
    const std::unique_ptr<TListLibrerie> installed = Installed([](TLibreria& l) {
        l.FindDevice(QStringLiteral("TAP"))->ListPrice = 14.75;
        Remove(l, QStringLiteral("END"));
    });

    // Cancelled: message 242, no project.
    f.UI().AnswerForm<TNationUpgradeForm>(ModalResultCancel);
    EXPECT_EQ(f.Read(saved, installed.get()), nullptr);
    EXPECT_EQ(MessagesShown(f.UI()), QStringList{MessageText(242)});

    // Without this, message 242 from the cancelled run would still be there and the check for no
    // messages would fail.
    f.UI().Clear();
    f.UI().AnswerForm<TNationUpgradeForm>(ModalResultOk);
    const std::unique_ptr<TProgettoFile> p = f.Read(saved, installed.get());
    ASSERT_TRUE(p);
    EXPECT_TRUE(MessagesShown(f.UI()).isEmpty());
    const TNationUpgradeForm& form = f.UI().FormRequest<TNationUpgradeForm>();
    EXPECT_EQ(form.InstallationNation, "FRA");
    ASSERT_EQ(form.KeptPrices.size(), 1u);
    const TNationPriceRow& kept = form.KeptPrices[0];
    EXPECT_EQ(kept.Code, "TAP");
    EXPECT_EQ(kept.Library, "Kit");
    EXPECT_EQ(kept.OldPrice, FormatUserNumberText(12.5));
    EXPECT_EQ(kept.NewPrice, FormatUserNumberText(14.75));
    ASSERT_EQ(form.OwnArticles.size(), 1u);
    EXPECT_EQ(form.OwnArticles[0].Code, "END");
    // An article of the project's own is listed without a library name, and its new price is 0
    // because no installed price can replace the old one.
    EXPECT_TRUE(form.OwnArticles[0].Library.isEmpty());
    EXPECT_EQ(form.OwnArticles[0].NewPrice, "0");
    // The additional product, then each labour item on a row of its own.
    ASSERT_EQ(form.CustomProducts.size(), 3u);
    // The fields are code, article, description, library, old price and new price. Labour items
    // have neither code nor article, so those fields stay empty in the next two rows.
    EXPECT_EQ(form.CustomProducts[0], (TNationPriceRow{"PALO", "Palo", "Palo 3 m", "", "40", "0"}));
    EXPECT_EQ(form.CustomProducts[1], (TNationPriceRow{"", "", "Posa", "", "25", "0"}));
    EXPECT_EQ(form.CustomProducts[2], (TNationPriceRow{"", "", "Collaudo", "", "30,5", "0"}));

    // After "Fine": the current nation, modified, every price the pages named cleared.
    EXPECT_NE(p->InstallationNation, "FRA");
    EXPECT_TRUE(p->IsModified());
    // The tap's entry held both the 30 discount and the kept price. It is removed as a whole, not
    // just emptied.
    EXPECT_EQ(p->PriceList().Count(), 0);
    ASSERT_NE(p->ProjectLibrary(), nullptr);
    EXPECT_EQ(p->ProjectLibrary()->FindDevice(QStringLiteral("END"))->ListPrice, 0);
    EXPECT_EQ(p->CustomProducts().AdditionalProducts.Item(0).ListPrice, "0");
    EXPECT_EQ(p->CustomProducts().Labour.Item(0).HourlyRate, "0");
    EXPECT_EQ(p->CustomProducts().Labour.Item(1).HourlyRate, "0");
    const std::vector<TFoglio*> frozen = p->GetFrozenSheets();
    ASSERT_EQ(frozen.size(), 1u);
    const TListPrezziProdotto& frozenPrices = frozen[0]->Prices();
    // Unlike the project's list, the frozen sheet's list keeps its entries and only their values
    // are cleared. The count makes sure that the loop has something to check.
    ASSERT_GT(frozenPrices.Count(), 0);
    for (int i = 0; i < frozenPrices.Count(); ++i) {
        const TPrezziProdotto& price = frozenPrices.Item(i);
        for (const QString& value : {price.KeptListPrice, price.NetPurchasePrice, price.NetSellingPrice,
                                     price.Margin, price.ListDiscount})
            EXPECT_TRUE(value.isEmpty() || value == "0") << price.Code.toStdString() << " " << value.toStdString();
    }
}

TEST(ProjectWizardsTest, WithoutOverridesTheFirstListIsEmpty) {
    TFileFixture f;
    const std::unique_ptr<TProgettoFile> p = f.NewProject();
    // A different currency is enough to bring up the form, even though the nation is left as it
    // was.
    p->InstallationCurrency = QStringLiteral("USD");
    f.UI().AnswerForm<TNationUpgradeForm>(ModalResultOk);
    // The project read here is destroyed at the end of the statement. The form is still available
    // because the UI recorded the request.
    ASSERT_TRUE(f.Read(RecordOf(*p)));
    const TNationUpgradeForm& form = f.UI().FormRequest<TNationUpgradeForm>();
    EXPECT_TRUE(form.KeptPrices.empty());
    EXPECT_TRUE(form.OwnArticles.empty());
    EXPECT_TRUE(form.CustomProducts.empty());
}
