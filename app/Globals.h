#pragma once
// The program's global objects and the routines that bracket its life.
//
// InitializeGlobals makes them before the main window exists, in this order (later steps use
// the objects of earlier ones): the version text; the device clipboard format; the UID counter
// set back to 0; the report printer, whose set-up takes the first paper whose name contains
// "A4", and a copy of its device mode as the default printer set-up; the UID registry; the
// channel plans; the seven class registries; the currencies and the nations; the localisation
// with the names of the libraries the program makes; the settings, loaded from the store, then
// the price list and the custom products from their files; the product values written under
// the product key; the undo behaviour of the run.
//
// Shut-down frees them in the order of use. First the main window goes with what it owns (the
// libraries, the project), since it uses every global object while it is destroyed. Then
// FinalizeGlobals frees the UID registry, saves the settings, the price list and the custom
// products (unless told to skip saving), and frees the localisation, the channel plans and the
// report printer. Last ReleaseGlobals frees the settings, the nations and the currencies. The
// class registries are read-only tables built once and kept to the end of the process.
// ShutDown runs the three steps in their order; the program and the tools call it.
//
// While an object lives, the pointer through which the model reaches it (ListaPuntatori,
// Locale, Impostazioni) points at it; before and after, it is null.

#include "FilePrezzi.h"
#include "Localizzazione.h"
#include "Printer.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TImpostazioniGenerali;
class TListNazione;
class TListPuntatori;
class TListStandardTV;
class TListValuta;

// The clipboard format of copied devices, cables, labels and figures.
inline const QString DeviceClipboardFormatName = QStringLiteral("Ondaschema Devices");

struct TStartupOptions {
    // The printers of the system (not owned; must outlive the globals). nullptr: the system's
    // own list, made and owned by the globals.
    const TrpPrinterList* Printers = nullptr;
};

// What start-up found and did, for whoever reports it.
struct TStartupReport {
    // The settings store read, and whether its file was damaged (and set aside).
    QString SettingsFile;
    bool SettingsDamaged = false;
    // The price-list and custom-product files read, and how reading them ended.
    QString PriceListFile;
    TPriceFileLoad PriceList = TPriceFileLoad::Missing;
    QString CustomProductFile;
    TPriceFileLoad CustomProducts = TPriceFileLoad::Missing;
    // The product values: written, or the reason they were not.
    bool ProductValuesWritten = false;
    QString ProductValuesError;
    // The class registries in their order: a name and the number of classes.
    std::vector<std::pair<QString, int>> ClassRegistries;
};

// What shut-down did.
struct TShutDownReport {
    // False when saving was skipped (nothing below was attempted).
    bool Saved = false;
    bool SettingsWritten = false;
    QString SettingsError;
    bool PriceListWritten = false;
    bool CustomProductsWritten = false;
    // Why a file could not be written (its name and the cause); empty when it was written or
    // left alone on purpose (a file kept because it could not be read).
    QString PriceListError;
    QString CustomProductsError;
};

class TGlobals {
public:
    TGlobals();
    ~TGlobals();
    TGlobals(const TGlobals&) = delete;
    TGlobals& operator=(const TGlobals&) = delete;

    QString VersionText;
    uint16_t DeviceClipboardFormat = 0;
    // The printers the report printer works with.
    const TrpPrinterList* Printers = nullptr;
    std::unique_ptr<TrpPrinter> Printer;
    // The device mode taken at start-up; the print forms hand it to their reports' printers.
    // Nothing when no printer is installed.
    std::optional<TrpDevMode> DefaultPrinterSetup;
    std::unique_ptr<TListPuntatori> UIDRegistry;
    std::unique_ptr<TListStandardTV> ChannelPlans;
    std::unique_ptr<TListValuta> Currencies;
    std::unique_ptr<TListNazione> Nations;
    std::unique_ptr<TLocale> Localisation;
    TLibraryNames LibraryNames;
    std::unique_ptr<TImpostazioniGenerali> Settings;
    TStartupReport Report;

private:
    friend void InitializeGlobals(const TStartupOptions& options);
    friend TShutDownReport FinalizeGlobals(bool skipSaving);
    friend TShutDownReport LeaveProgram(const std::function<void()>& freeMainWindow);
    std::unique_ptr<TrpPrinterList> FOwnPrinters;
    bool FFinalized = false;
};

// Makes the global objects. Never fails for want of a printer, a settings file or a price
// file. Raises std::logic_error when they already exist.
void InitializeGlobals(const TStartupOptions& options = {});
// The report printer's properties dialog (the printer set-up command): on OK the printer's
// device mode becomes DefaultPrinterSetup. False when cancelled, without a dialog or without
// the globals.
bool RunPrinterSetup();
// True between InitializeGlobals and ReleaseGlobals.
bool GlobalsExist();
// The global objects; raises std::logic_error when they do not exist.
TGlobals& Globals();

// Frees the UID registry; unless skipSaving, saves the settings into the store, then the price
// list and the custom products into their files (failures are not raised); frees the
// localisation, the channel plans and the report printer. Does nothing when the globals do not
// exist or were finalized already.
TShutDownReport FinalizeGlobals(bool skipSaving);
// Frees what FinalizeGlobals leaves (the settings, the nations, the currencies) and the globals
// themselves.
void ReleaseGlobals();
// The whole shut-down: freeMainWindow (the main window and what it owns), FinalizeGlobals,
// ReleaseGlobals.
TShutDownReport ShutDown(const std::function<void()>& freeMainWindow, bool skipSaving);
// The program's end after its last question, as ShutDown with saving, but for the model: the
// main window has left its project and libraries to the operating system
// (TMainLogic::LeaveToSystem), and the UID registry in which their objects stand is left with
// them; everything else is saved and freed in ShutDown's order.
TShutDownReport LeaveProgram(const std::function<void()>& freeMainWindow);
