#include "Globals.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Cavi.h"
#include "Clipboard.h"
#include "DataFolders.h"
#include "Dispositivi.h"
#include "EngineTexts.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "ModelLinks.h"
#include "OndaError.h"
#include "PercorsoCavo.h"
#include "ProcessEnd.h"
#include "PuntiContatto.h"
#include "QtPrinters.h"
#include "SettingsStore.h"
#include "StandardTV.h"
#include "UID.h"
#include "ValuteNazioni.h"

#include <stdexcept>

namespace {

// The one owner of the global objects, from InitializeGlobals to ReleaseGlobals.
std::unique_ptr<TGlobals> gGlobals;

// The report printer's set-up takes the first paper whose name holds "A4" (capitals, as
// written); without one the printer's own paper stays.
void ChooseA4Paper(TrpPrinter& printer) {
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    for (const QString& name : setup.GetPaperNames())
        if (name.contains(QLatin1String("A4"), Qt::CaseSensitive)) {
            setup.SetPaperName(name);
            return;
        }
}

// Builds the seven class registries in their order; they stay to the end of the process.
std::vector<std::pair<QString, int>> BuildClassRegistries() {
    return {
        {QStringLiteral("library groups"), static_cast<int>(LibraryGroupClasses().Names().size())},
        {QStringLiteral("catalogue devices"), static_cast<int>(CatalogueDeviceClasses().Names().size())},
        {QStringLiteral("schematic devices"), DeviceClasses().Count()},
        {QStringLiteral("contact points"), ContactPointClasses().Count()},
        {QStringLiteral("catalogue cables"), static_cast<int>(CatalogueCableClasses().Names().size())},
        {QStringLiteral("schematic cables"), static_cast<int>(CableClassNames().size())},
        {QStringLiteral("cable path records"), CablePathClasses().Count()},
    };
}

// "Ondaschema Version", "Ondaschema Build" and "Ondaschema Path" under the product key, the
// key made when missing. Best effort: a failure is reported, never raised.
void WriteProductValues(TSettingsStore& store, const TGlobals& globals, TStartupReport& report) {
    try {
        std::optional<TSettingsKey> key = store.OpenKey(globals.Settings->KeyPath, true);
        if (!key) throw EOndaError(QStringLiteral("the product key cannot be made"));
        key->WriteText(QStringLiteral("Ondaschema Version"), globals.VersionText);
        key->WriteText(QStringLiteral("Ondaschema Build"), ProgramBuildText());
        key->WriteText(QStringLiteral("Ondaschema Path"), ProgramFolder());
        store.Flush();
        report.ProductValuesWritten = true;
    } catch (const EOndaError& error) {
        report.ProductValuesError = error.Message();
    }
}

// The settings, the price list and the custom products; failures end in the report.
void SaveUserFiles(TImpostazioniGenerali& settings, TShutDownReport& report) {
    report.Saved = true;
    try {
        TSettingsStore store;
        settings.SaveSettings(store);
        store.Flush();
        report.SettingsWritten = true;
    } catch (const EOndaError& error) {
        report.SettingsError = error.Message();
    }
    report.PriceListWritten = settings.SavePriceList(TPriceFileSave::AtExit, &report.PriceListError);
    report.CustomProductsWritten =
        settings.SaveCustomProducts(TPriceFileSave::AtExit, &report.CustomProductsError);
}

// The model's pointer to an object of the globals goes with the object.
template <class T> void Free(std::unique_ptr<T>& object, T*& pointer) {
    if (pointer == object.get()) pointer = nullptr;
    object.reset();
}

// The objects FinalizeGlobals frees, in its order; the UID registry first.
void FreeUIDRegistry(TGlobals& globals) {
    Free(globals.UIDRegistry, ListaPuntatori);
}

void FreeRunObjects(TGlobals& globals) {
    Free(globals.Localisation, Locale);
    globals.ChannelPlans.reset();
    globals.Printer.reset();
    globals.DefaultPrinterSetup.reset();
    TrpResourceManager::Get().RemoveModule(EngineModuleName());
}

} // namespace

TGlobals::TGlobals() = default;

TGlobals::~TGlobals() {
    // Whatever is still here goes in the shut-down order.
    FreeUIDRegistry(*this);
    FreeRunObjects(*this);
    Free(Settings, Impostazioni);
    Nations.reset();
    Currencies.reset();
    FOwnPrinters.reset();
}

void InitializeGlobals(const TStartupOptions& options) {
    if (gGlobals) throw std::logic_error("InitializeGlobals: the global objects exist already");
    // Made aside and handed to the owner when complete; should a step raise, what was made so
    // far goes again in the shut-down order.
    auto globals = std::make_unique<TGlobals>();
    TGlobals& g = *globals;
    TStartupReport& report = g.Report;

    g.VersionText = ProgramVersionText();
    g.DeviceClipboardFormat = RegisterClipboardFormat(DeviceClipboardFormatName);
    ResetUIDCounter();

    if (options.Printers) {
        g.Printers = options.Printers;
    } else {
        g.FOwnPrinters = std::make_unique<TrpSystemPrinterList>();
        g.Printers = g.FOwnPrinters.get();
    }
    g.Printer = std::make_unique<TrpPrinter>(*g.Printers);
    ChooseA4Paper(*g.Printer);
    g.DefaultPrinterSetup = g.Printer->GetDevModeCopy();
    // The report engine's texts: its language modules lie in the program's data folder.
    TrpResourceManager::Get().SetModuleFolder(ProgramDataFolder());
    TrpResourceManager::Get().AddModule(EngineModuleName());

    g.UIDRegistry = std::make_unique<TListPuntatori>();
    ListaPuntatori = g.UIDRegistry.get();
    g.ChannelPlans = std::make_unique<TListStandardTV>();
    report.ClassRegistries = BuildClassRegistries();
    // The channel-count table is a constant table of the code (ChannelCount.h): nothing to fill.

    g.Currencies = std::make_unique<TListValuta>();
    g.Nations = std::make_unique<TListNazione>();
    g.Localisation = std::make_unique<TLocale>();
    Locale = g.Localisation.get();
    g.LibraryNames = g.Localisation->PublishLibraryNames();

    g.Settings = std::make_unique<TImpostazioniGenerali>(*g.Currencies);
    Impostazioni = g.Settings.get();
    TSettingsStore store;
    report.SettingsFile = store.FilePath();
    report.SettingsDamaged = store.WasDamaged();
    g.Settings->LoadSettings(store);
    report.PriceListFile = UserDataFileForReading(PriceFileName);
    report.PriceList = g.Settings->LoadPriceList();
    report.CustomProductFile = UserDataFileForReading(CustomProductFileName);
    report.CustomProducts = g.Settings->LoadCustomProducts();
    WriteProductValues(store, g, report);

    // Undo for the whole run: on, limited to the last action. New projects start without the
    // connector calculation.
    g.Settings->UndoEnabled = true;
    g.Settings->UndoUnlimited = false;
    g.Settings->UndoLevels = 1;
    g.Settings->ConnectorCalculation = false;

    gGlobals = std::move(globals);
}

bool GlobalsExist() {
    return gGlobals != nullptr;
}

TGlobals& Globals() {
    if (!gGlobals) throw std::logic_error("Globals: the global objects do not exist");
    return *gGlobals;
}

TShutDownReport FinalizeGlobals(bool skipSaving) {
    TShutDownReport report;
    if (!gGlobals || gGlobals->FFinalized) return report;
    TGlobals& g = *gGlobals;
    g.FFinalized = true;
    FreeUIDRegistry(g);
    if (!skipSaving) SaveUserFiles(*g.Settings, report);
    FreeRunObjects(g);
    return report;
}

void ReleaseGlobals() {
    gGlobals.reset();
}

TShutDownReport ShutDown(const std::function<void()>& freeMainWindow, bool skipSaving) {
    if (freeMainWindow) freeMainWindow();
    const TShutDownReport report = FinalizeGlobals(skipSaving);
    ReleaseGlobals();
    return report;
}

TShutDownReport LeaveProgram(const std::function<void()>& freeMainWindow) {
    if (freeMainWindow) freeMainWindow();
    if (gGlobals && !gGlobals->FFinalized) {
        if (ListaPuntatori == gGlobals->UIDRegistry.get()) ListaPuntatori = nullptr;
        ProcessEnd::LeaveToSystem(std::move(gGlobals->UIDRegistry));
    }
    return ShutDown(nullptr, false);
}

bool RunPrinterSetup() {
    if (!GlobalsExist() || !Globals().Printer) return false;
    TGlobals& g = Globals();
    if (!g.Printer->ExecutePropertiesDialog()) return false;
    g.DefaultPrinterSetup = g.Printer->GetDevModeCopy();
    return true;
}
