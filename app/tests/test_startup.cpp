/*
 * Runs the program's start-up and shut-down against the fixture's folders, printer list and
 * recorded user messages, and checks what each leaves in memory and on disk. A test usually starts
 * the global objects, changes or inspects them through Globals(), shuts down, and then reads the
 * settings store and the price files back. The global objects are shared by the process and cannot
 * be made twice, so a test that starts more than once shuts down in between. The later tests fix
 * the order of the end: the window or the libraries go first, then most of the global objects, and
 * the settings, currencies and nations last.
 */
#include "StartupFixture.h"

#include "CatalogoKit.h"
#include "Clipboard.h"
#include "DataFolders.h"
#include "Drawing.h"
#include "EngineTexts.h"
#include "Impostazioni.h"
#include "ModelLinks.h"
#include "ProgramLibraries.h"
#include "ProcessEnd.h"
#include "ProgramScripts.h"
#include "SettingsStore.h"
#include "StandardTV.h"
#include "Stream.h"
#include "UID.h"
#include "Undo.h"
#include "ValuteNazioni.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
#include <QScopeGuard>
#include <functional>
#include <stdexcept>

namespace {

// Gives the bytes a list writes to a stream, so that a file on disk can be compared with the
// record of a list built in the test.
template <class T> QByteArray RecordOf(const T& list) {
    TMemoryStream out;
    list.SaveToStream(out);
    return out.Bytes();
}

// ---- start-up -----------------------------------------------------------------------------

// The program's start-up makes the script engine the drawings' macros run on.
TEST_F(StartupTest, DrawingMacrosRunOnTheScriptEngine) {
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are locals declared before it and outlive it.
    int argc = 1;
    char name[] = "app_startup_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    StartUp();
    TProgramScripts scripts;
    TPCDrawing drawing;
    // The two strings are lines of one script: "begin" stands in the first and "end." in the
    // second, so neither would run alone. The figures must come out in the order of the calls.
    drawing.RunMacro({QStringLiteral("begin Line(0, 0, 0, 100, 50);"), QStringLiteral("Circle(0, 10, 10, 5); end.")});
    ASSERT_EQ(drawing.FigureCount(), 2);
    EXPECT_EQ(drawing.FigureAt(0)->ClassName(), QStringLiteral("TLine"));
    EXPECT_EQ(drawing.FigureAt(1)->ClassName(), QStringLiteral("TCircle"));
}

TEST_F(StartupTest, MakesTheGlobalObjects) {
    NewUID(); // a UID handed out before start-up does not count
    StartUp();
    TGlobals& g = Globals();
    EXPECT_EQ(g.VersionText, "1.0");
    EXPECT_EQ(ClipboardFormatName(g.DeviceClipboardFormat), "Ondaschema Devices");
    // Registering the same name again must give the same number; copy and paste between devices
    // relies on it.
    EXPECT_EQ(g.DeviceClipboardFormat, RegisterClipboardFormat("Ondaschema Devices"));
    // Start-up begins the numbering afresh: the UID taken before it has no effect, and the first
    // two handed out afterwards are 1 and 2.
    EXPECT_EQ(NewUID(), "1");
    EXPECT_EQ(NewUID(), "2");

    // Every pointer of the model reaches its object.
    ASSERT_TRUE(g.UIDRegistry && g.Localisation && g.Settings);
    // The model reaches these objects through plain global pointers, while TGlobals holds the
    // objects themselves. Both must name the same object, or the model would work on another
    // registry, localisation or settings.
    EXPECT_EQ(ListaPuntatori, g.UIDRegistry.get());
    EXPECT_EQ(Locale, g.Localisation.get());
    EXPECT_EQ(Impostazioni, g.Settings.get());
    EXPECT_EQ(g.ChannelPlans->Count(), 9);
    EXPECT_EQ(g.Currencies->Count(), 5);
    EXPECT_EQ(g.Nations->Count(), 45);
    EXPECT_EQ(g.Settings->DefaultCurrency->Code, "EUR");
    // The library names are taken from the localisation's captions, so the localisation has to
    // exist before they are filled in.
    EXPECT_EQ(g.LibraryNames.FavouritesLibraryName, g.Localisation->GetCaption(385));
    EXPECT_EQ(g.LibraryNames.ProjectLibraryName, g.Localisation->GetCaption(204));
    EXPECT_EQ(g.LibraryNames.ModifiedCablesGroupDescription, g.Localisation->GetCaption(634));

    // The report is compared as a vector of pairs, so the order of the registries counts as well
    // as their sizes. A newly registered class changes a number here.
    const std::vector<std::pair<QString, int>> registries = {
        {"library groups", 2},   {"catalogue devices", 17}, {"schematic devices", 17}, {"contact points", 8},
        {"catalogue cables", 6}, {"schematic cables", 6},   {"cable path records", 3}};
    EXPECT_EQ(g.Report.ClassRegistries, registries);

    // Undo on and limited to one action for the run; no connector calculation for new projects.
    EXPECT_TRUE(g.Settings->UndoEnabled);
    EXPECT_FALSE(g.Settings->UndoUnlimited);
    EXPECT_EQ(g.Settings->UndoLevels, 1);
    EXPECT_FALSE(g.Settings->ConnectorCalculation);

    // A second start while the global objects exist is refused with an exception. The check after
    // it shows that neither the start nor the refusal asked the user anything.
    EXPECT_THROW(InitializeGlobals(), std::logic_error);
    EXPECT_TRUE(UI.Requests().isEmpty());
}

// The report engine looks for its language modules in the program's data folder from start-up
// on, and lets them go at shut-down.
TEST_F(StartupTest, TheReportEngineFindsItsLanguageModuleInTheDataFolder) {
    // The module is written before StartUp, since start-up is when the data folder is searched.
    // Its line holds three fields parted by tabs: the section, the message number and the text.
    QFile module(QDir(Folders.ProgramData()).filePath(QStringLiteral("rpPrint.ita")));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.write("engine\t19\t\"Intervallo di pagine\"\n");
    module.close();
    TrpResourceManager& manager = TrpResourceManager::Get();
    const QString folderBefore = manager.ModuleFolder();
    // The resource manager is a single object that outlives the test. The guard puts its folder
    // and language back even when one of the ASSERT lines leaves the test early.
    const auto restore = qScopeGuard([&] {
        manager.SetLanguage(lgDefault);
        manager.SetModuleFolder(folderBefore);
    });
    StartUp();
    EXPECT_TRUE(manager.Modules().contains(EngineModuleName()));
    ASSERT_TRUE(manager.SetLanguage(lgItalian));
    EXPECT_EQ(GetEngineMessage(19), "Intervallo di pagine");
    // With the module let go, message 19 falls back to the engine's English text although Italian
    // had been chosen.
    ShutDown(nullptr, true);
    EXPECT_FALSE(manager.Modules().contains(EngineModuleName()));
    EXPECT_EQ(GetEngineMessage(19), "Page Range");
}

TEST_F(StartupTest, TwoEditsLeaveOneActionToUndo) {
    StartUp();
    const TImpostazioniGenerali& settings = *Globals().Settings;
    TListUndo undo;
    for (const char* caption : {"first edit", "second edit"}) {
        auto action = std::make_unique<TAzioneUndo>(*Globals().UIDRegistry);
        action->Caption = caption;
        // With undo limited to one level, adding the second action drops the first: the count
        // stays 1 and the top is the newer edit.
        undo.AddLimited(settings.UndoUnlimited, settings.UndoLevels, std::move(action));
    }
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.Top()->Caption, "second edit");
}

TEST_F(StartupTest, WritesTheProductValues) {
    // An older installation's values are replaced; other values of the key stay.
    {
        // The inner block ends the life of this store and its key before StartUp opens the same
        // file; Flush has put the old values on disk by then.
        TSettingsStore store(Folders.SettingsFile());
        std::optional<TSettingsKey> key = store.OpenKey(ProductKey, true);
        key->WriteText("Ondaschema Version", "0.9");
        key->WriteText("Other", "kept");
        store.Flush();
    }
    StartUp();
    EXPECT_TRUE(Globals().Report.ProductValuesWritten);
    EXPECT_EQ(Globals().Report.SettingsFile, Folders.SettingsFile());
    EXPECT_FALSE(Globals().Report.SettingsDamaged);
    EXPECT_EQ(StoreText(Folders.SettingsFile(), ProductKey, "Ondaschema Version"), "1.0");
    EXPECT_EQ(StoreText(Folders.SettingsFile(), ProductKey, "Ondaschema Build"), "060");
    const QString path = StoreText(Folders.SettingsFile(), ProductKey, "Ondaschema Path");
    EXPECT_EQ(path, ProgramFolder());
    // The folder is stored with its closing slash, so a file name can be appended to it directly.
    EXPECT_TRUE(path.endsWith('/'));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(StoreText(Folders.SettingsFile(), ProductKey, "Other"), "kept");
}

TEST_F(StartupTest, ProductValuesAlsoWithoutAKeyOrWithADamagedStore) {
    // The text cannot be read as a settings store. Start-up is expected to move it aside under the
    // name ending in .bad, byte for byte, and to write the product values into a new store.
    ASSERT_TRUE(WriteAll(Folders.SettingsFile(), "{ this is no settings file"));
    StartUp();
    EXPECT_TRUE(Globals().Report.SettingsDamaged);
    EXPECT_TRUE(Globals().Report.ProductValuesWritten);
    EXPECT_EQ(StoreText(Folders.SettingsFile(), ProductKey, "Ondaschema Build"), "060");
    EXPECT_EQ(ReadAll(Folders.SettingsFile() + ".bad"), "{ this is no settings file");
}

TEST_F(StartupTest, AFailedProductWriteDoesNotStopStartUp) {
    // The store's folder is a file: nothing can be written there.
    ASSERT_TRUE(WriteAll(Folders.ConfigHome() + "/ondaschema", "in the way"));
    // A file stands where the store's folder should be, so the write must fail. Start-up records
    // the error in its report, still makes the settings and leaves the file as it was.
    StartUp();
    EXPECT_FALSE(Globals().Report.ProductValuesWritten);
    EXPECT_FALSE(Globals().Report.ProductValuesError.isEmpty());
    EXPECT_TRUE(Globals().Settings);
    EXPECT_EQ(ReadAll(Folders.ConfigHome() + "/ondaschema"), "in the way");
}

// ---- the report printer --------------------------------------------------------------------

struct TPaperCase {
    std::vector<TrpPaper> Papers;
    QString Chosen; // the paper of the default printer set-up
};

// The choice is the first paper whose name contains A4 in capitals, not the best match: with
// Letter, A4 Small and A4 offered, A4 Small wins, and SuperA4 wins when it stands before A4. Where
// no name contains it, the expected paper is the first of the list.
TEST_F(StartupTest, ChoosesTheFirstPaperNamedA4) {
    const TrpPaper a4Lower{"a4", 2100, 2970};
    const TrpPaper superA4{"SuperA4", 2270, 3560};
    const TPaperCase cases[] = {
        {{PaperLetter, PaperA4Small, PaperA4}, "A4 Small"},
        {{PaperA4, PaperA4Small}, "A4"},
        {{PaperLetter, superA4, PaperA4}, "SuperA4"},
        {{PaperLetter, a4Lower}, "Letter"}, // lower case does not count: the printer's own stays
        {{PaperA3, a4Lower, PaperLetter}, "A3"},
    };
    for (const TPaperCase& c : cases) {
        // The papers are set before StartUp because the choice is made there. Each case ends with
        // a shut-down, as a second start over living global objects would throw.
        Papers = c.Papers;
        StartUp();
        const TGlobals& g = Globals();
        ASSERT_TRUE(g.DefaultPrinterSetup);
        EXPECT_EQ(g.DefaultPrinterSetup->Paper.Name, c.Chosen);
        EXPECT_EQ(g.DefaultPrinterSetup->PrinterName, "Office");
        EXPECT_EQ(g.Printer->GetPrinterSetup().PaperName(), c.Chosen);
        ShutDown(nullptr, true);
    }
}

TEST_F(StartupTest, PrinterSetupKeepsThePaperChosen) {
    int argc = 1;
    char name[] = "app_startup_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    for (const bool printers : {true, false}) {
        // Declared outside the if, so that the empty list lives until the ShutDown at the end of
        // the pass; start-up is given its address.
        const TFakePrinterList none;
        if (printers) StartUp();
        else InitializeGlobals(TStartupOptions{&none});
        // This is a reference to the engine's own dialog hook. Assigning to it replaces the dialog
        // for the whole process, which is why it is emptied again before the pass ends.
        std::function<bool(QPrinter&)>& dialog = TrpCustomPrinter::PropertiesDialog();
        dialog = [](QPrinter& printer) {
            printer.setPageSize(QPageSize(QPageSize::A3));
            printer.setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        EXPECT_TRUE(RunPrinterSetup());
        // In the pass without printers there is no default set-up after the start, so accepting
        // the dialog has to create one, not just change it.
        ASSERT_TRUE(Globals().DefaultPrinterSetup);
        EXPECT_EQ(Globals().DefaultPrinterSetup->Paper.Name, "A3");
        EXPECT_EQ(Globals().DefaultPrinterSetup->Orientation, TPrinterOrientation::poLandscape);
        // Shown again it starts from that choice; cancelled, it changes nothing.
        dialog = [](QPrinter& printer) {
            EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A3);
            EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
            // The dialog changes the printer to A5 and then returns false. The stored paper must
            // stay A3, so the choice may be copied back only after an accepted dialog.
            printer.setPageSize(QPageSize(QPageSize::A5));
            return false;
        };
        EXPECT_FALSE(RunPrinterSetup());
        EXPECT_EQ(Globals().DefaultPrinterSetup->Paper.Name, "A3");
        dialog = nullptr;
        // With no dialog installed the call reports false, the same as a cancelled one.
        EXPECT_FALSE(RunPrinterSetup()); // no dialog installed
        ShutDown(nullptr, true);
    }
}

TEST_F(StartupTest, StartsWithoutAPrinter) {
    const TFakePrinterList none;
    InitializeGlobals(TStartupOptions{&none});
    const TGlobals& g = Globals();
    // Without printers the default set-up stays empty, but the report printer still exists. Code
    // that uses the set-up must test it first; the printer can be used at once.
    EXPECT_FALSE(g.DefaultPrinterSetup);
    ASSERT_TRUE(g.Printer);
    // The set-up offers the screen's papers and takes its A4.
    EXPECT_EQ(g.Printer->GetPrinterSetup().PaperName(), "A4 210 x 297 mm");
    EXPECT_TRUE(g.Settings);
    const TShutDownReport report = ShutDown(nullptr, false);
    EXPECT_TRUE(report.SettingsWritten);
}

// ---- shut-down -----------------------------------------------------------------------------

TEST_F(StartupTest, FirstRunWritesEmptyListsAndTheSettings) {
    StartUp();
    EXPECT_EQ(Globals().Report.PriceList, TPriceFileLoad::Missing);
    EXPECT_EQ(Globals().Report.CustomProducts, TPriceFileLoad::Missing);
    // On the first run neither file exists, and the report names the one in the program's data
    // folder. After a saved shut-down the user's own file exists and is the one read, as the
    // second start shows.
    EXPECT_EQ(Globals().Report.PriceListFile, Folders.ProgramData() + "QMPrProd.dat");
    Globals().Settings->Imprise = "Impianti Rossi";
    const TShutDownReport report = ShutDown(nullptr, false);
    EXPECT_TRUE(report.Saved);
    EXPECT_TRUE(report.SettingsWritten);
    EXPECT_TRUE(report.PriceListWritten);
    EXPECT_TRUE(report.CustomProductsWritten);
    // Even empty lists are written, and the file holds exactly the list's stream record with
    // nothing added around it.
    EXPECT_EQ(ReadAll(Folders.UserFile("QMPrProd.dat")), RecordOf(TListPrezziProdotto()));
    EXPECT_EQ(ReadAll(Folders.UserFile("QMPrPer.dat")), RecordOf(TListProdottiPersonalizzati()));
    EXPECT_EQ(StoreText(Folders.SettingsFile(), ProductKey + "\\UserData", "Imprise"), "Impianti Rossi");

    // The next run reads them back.
    StartUp();
    EXPECT_EQ(Globals().Report.PriceList, TPriceFileLoad::Loaded);
    EXPECT_EQ(Globals().Report.CustomProducts, TPriceFileLoad::Loaded);
    EXPECT_EQ(Globals().Report.PriceListFile, Folders.UserFile("QMPrProd.dat"));
    EXPECT_EQ(Globals().Settings->Imprise, "Impianti Rossi");
}

// The program's end saves what the tools' shut-down saves, after the window has gone, and leaves
// the UID registry to the system with the model registered in it.
TEST_F(StartupTest, LeavingTheProgramSavesAndLeavesTheRegistry) {
    StartUp();
    Globals().Settings->Imprise = "Impianti Rossi";
    // The address is kept to check, inside the callback, that the registry is still the same
    // object, and afterwards that the global pointer has been cleared.
    const TListPuntatori* registry = ListaPuntatori;
    ASSERT_TRUE(registry);
    // The count belongs to the process and may not start at zero, so the test compares against its
    // value before leaving: one more object, the registry, is left unfreed.
    const int left = ProcessEnd::LeftCount();
    bool windowFreed = false;
    const TShutDownReport report = LeaveProgram([&] {
        // The window goes while every global object is there.
        EXPECT_EQ(ListaPuntatori, registry);
        EXPECT_TRUE(Impostazioni);
        windowFreed = true;
    });
    EXPECT_TRUE(windowFreed);
    EXPECT_TRUE(report.SettingsWritten);
    EXPECT_TRUE(report.PriceListWritten);
    EXPECT_TRUE(report.CustomProductsWritten);
    EXPECT_EQ(StoreText(Folders.SettingsFile(), ProductKey + "\\UserData", "Imprise"), "Impianti Rossi");
    EXPECT_EQ(ProcessEnd::LeftCount(), left + 1);
    // Leaving the registry in memory does not leave it reachable: the globals are gone and both
    // model pointers are null, just as after a full shut-down.
    EXPECT_FALSE(GlobalsExist());
    EXPECT_FALSE(ListaPuntatori);
    EXPECT_FALSE(Impostazioni);
}

TEST_F(StartupTest, ADamagedPriceFileIsKept) {
    StartUp();
    // One price is added so that the file holds a real entry; cutting five bytes off its end then
    // breaks the record.
    auto price = std::make_unique<TPrezziProdotto>();
    price->Code = "A1";
    price->Library = "{LIB}";
    price->NetSellingPrice = "10";
    Globals().Settings->PriceList().AddPrice(std::move(price));
    ShutDown(nullptr, false);
    const QByteArray whole = ReadAll(Folders.UserFile("QMPrProd.dat"));
    const QByteArray damaged = whole.left(whole.size() - 5);
    ASSERT_TRUE(WriteAll(Folders.UserFile("QMPrProd.dat"), damaged));

    StartUp();
    EXPECT_EQ(Globals().Report.PriceList, TPriceFileLoad::Damaged);
    // Nothing of the damaged list is taken over, not even a part of it. The custom products are
    // judged on their own and still load.
    EXPECT_EQ(Globals().Settings->PriceList().Count(), 0);
    EXPECT_EQ(Globals().Report.CustomProducts, TPriceFileLoad::Loaded);
    const TShutDownReport report = ShutDown(nullptr, false);
    // Saving now would replace the user's prices with the empty list in memory, so the price list
    // is not written while its file is damaged. The file stays as it was, with a copy beside it
    // ending in .damaged.
    EXPECT_FALSE(report.PriceListWritten);
    EXPECT_TRUE(report.CustomProductsWritten);
    EXPECT_EQ(ReadAll(Folders.UserFile("QMPrProd.dat")), damaged);
    EXPECT_EQ(ReadAll(Folders.UserFile("QMPrProd.dat.damaged")), damaged);
    EXPECT_TRUE(UI.Requests().isEmpty()); // no message
}

TEST_F(StartupTest, SkipSavingLeavesStoreAndFilesUntouched) {
    // This first run, saved, creates the three files, so that the snapshots below compare real
    // contents.
    StartUp();
    ShutDown(nullptr, false);
    // Touches something kept in each of the three files: the settings store, the price list and
    // the custom products. Without one of these changes the last check would fail for its file.
    const auto change = [] {
        TImpostazioniGenerali& settings = *Globals().Settings;
        settings.Imprise = "Changed";
        settings.AppendRecentFile("/tmp/a.qmx");
        auto price = std::make_unique<TPrezziProdotto>();
        price->Code = "B2";
        price->Library = "{LIB}";
        price->Margin = "5";
        settings.PriceList().AddPrice(std::move(price));
        settings.CustomProducts().Labour.Add(std::make_unique<TManodopera>());
    };
    const QStringList files = {Folders.SettingsFile(), Folders.UserFile("QMPrProd.dat"),
                               Folders.UserFile("QMPrPer.dat")};
    // Reads the files in the order of the list above, which lets the final loop pair each snapshot
    // entry with its file name by index.
    const auto snapshot = [&files] {
        QList<QByteArray> bytes;
        for (const QString& file : files)
            bytes.append(ReadAll(file));
        return bytes;
    };

    StartUp();
    change();
    const QList<QByteArray> before = snapshot();
    // True means skip saving: the changes exist in memory only and are lost with the settings, so
    // the same lambda has to run again after the next start.
    const TShutDownReport skipped = ShutDown(nullptr, true);
    EXPECT_FALSE(skipped.Saved);
    EXPECT_EQ(snapshot(), before);

    // The same changes saved do change every file.
    StartUp();
    change();
    ShutDown(nullptr, false);
    const QList<QByteArray> after = snapshot();
    for (int i = 0; i < files.size(); ++i)
        EXPECT_NE(after[i], before[i]) << files[i].toStdString();
}

// The main window goes first, with every global object still alive; FinalizeGlobals leaves
// the settings alive; then everything is gone.
TEST_F(StartupTest, ShutDownOrderWithLibrariesLoaded) {
    auto main = catkit::MakeLibrary(120);
    main->SaveToFile(Folders.ProgramData() + LibraryFiles::MainCatalogue);
    TLibreria tools;
    // Add hands back the stored group through a more general type, so the cast is needed to reach
    // its Items. The list owns the group from here on.
    auto& group = static_cast<TGruppoDispositivi&>(
        tools.DeviceGroups->Add(std::make_unique<TGruppoDispositivi>("Strumenti", QString())));
    group.Items->Add(catkit::MakeItem<TLinkFromLibreria>("FROM", {cpUscitaSorgente}));
    tools.SaveToFile(Folders.ProgramData() + LibraryFiles::Tools);

    StartUp();
    std::unique_ptr<TProgramLibraries> libraries = LoadProgramLibraries();
    ASSERT_FALSE(libraries->Startup.Terminate);
    // Both files written above must have been loaded, the main catalogue first: the device count
    // below is taken from item 0.
    ASSERT_EQ(libraries->Libraries.Count(), 2);
    EXPECT_GT(libraries->Libraries.Item(0).CountDevices(), 50);
    EXPECT_TRUE(UI.Requests().isEmpty());

    bool globalsAliveForTheWindow = false;
    const TShutDownReport report = ShutDown(
        [&] {
            // Records the state at the moment the callback runs, since after ShutDown the pointers
            // are null. The libraries are freed right after, while the registry and the settings
            // they may refer to still exist.
            globalsAliveForTheWindow = ListaPuntatori && Locale && Impostazioni && Globals().ChannelPlans &&
                                       Globals().Printer && Globals().Currencies && Globals().Nations;
            libraries.reset();
        },
        false);
    EXPECT_TRUE(globalsAliveForTheWindow);
    EXPECT_FALSE(libraries);
    EXPECT_TRUE(report.SettingsWritten);
    EXPECT_FALSE(GlobalsExist());
    EXPECT_EQ(ListaPuntatori, nullptr);
    EXPECT_EQ(Locale, nullptr);
    EXPECT_EQ(Impostazioni, nullptr);
}

TEST_F(StartupTest, FinalizeLeavesTheSettingsToTheEnd) {
    EXPECT_THROW(Globals(), std::logic_error);
    // Finalizing before any start is allowed and reports that nothing was saved, whereas Globals()
    // throws in the same state.
    EXPECT_FALSE(FinalizeGlobals(false).Saved); // nothing to finalize
    StartUp();
    EXPECT_FALSE(FinalizeGlobals(true).Saved);
    // The end has two steps. FinalizeGlobals frees the registry, the localisation, the printer and
    // the channel plans; the settings stay with the currencies and nations until ReleaseGlobals.
    EXPECT_TRUE(GlobalsExist());
    EXPECT_EQ(ListaPuntatori, nullptr);
    EXPECT_EQ(Locale, nullptr);
    EXPECT_FALSE(Globals().Printer);
    EXPECT_FALSE(Globals().ChannelPlans);
    EXPECT_EQ(Impostazioni, Globals().Settings.get());
    ASSERT_TRUE(Impostazioni);
    EXPECT_TRUE(Globals().Currencies && Globals().Nations);
    // The call asks for saving, yet nothing is saved: the first one has already finalized, so a
    // repeated call does no further work.
    EXPECT_FALSE(FinalizeGlobals(false).Saved); // once only
    ReleaseGlobals();
    EXPECT_EQ(Impostazioni, nullptr);
    EXPECT_FALSE(GlobalsExist());
}

TEST_F(StartupTest, LibrariesMissingEndTheProgramCleanly) {
    StartUp();
    std::unique_ptr<TProgramLibraries> libraries = LoadProgramLibraries();
    // No library files were written for this test. Loading still returns an object, with Terminate
    // set, instead of null, and the caller has to look at the flag before using the libraries.
    EXPECT_TRUE(libraries->Startup.Terminate);
    ASSERT_EQ(UI.Requests().size(), 1);
    // One message is expected, made of the localised text 153 followed on a new line by the full
    // path of the missing file.
    EXPECT_EQ(UI.Requests()[0].Text,
              MessageText(153) +
                  QStringLiteral("\n'%1QMLib2.dat' does not exist").arg(Folders.ProgramData()));
    // The returned object is freed inside the shut-down even though loading failed, in the same
    // order as after a successful start; true keeps this aborted run from saving.
    ShutDown([&] { libraries.reset(); }, true);
    EXPECT_FALSE(GlobalsExist());
}

} // namespace
