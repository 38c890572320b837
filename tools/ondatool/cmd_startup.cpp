// ondatool startup: the program's start-up and shut-down without a main window, against the
// folders of the environment ($XDG_CONFIG_HOME for the settings store, $XDG_DATA_HOME for the
// user's price files, $ONDASCHEMA_DATA for the libraries and the message file), printing each
// step.
//   startup --exit [--skip-saving]   start up, load the libraries as the main window does, then
//                                    shut down at once; --skip-saving leaves the store and the
//                                    files as they are. A file that cannot be written (the
//                                    settings store, the price files) is named with its cause on
//                                    stderr and ends the run with exit code 1.

#include "Commands.h"

#include "DataFolders.h"
#include "DrawingScripts.h"
#include "Globals.h"
#include "Impostazioni.h"
#include "ProgramLibraries.h"
#include "StandardTV.h"
#include "ValuteNazioni.h"

#include <QFileInfo>

namespace {

int StartupUsage(QTextStream& err) {
    err << "usage: ondatool startup --exit [--skip-saving]\n";
    return 2;
}

// How reading a price file ended; a damaged file of the user's own has been copied beside itself.
QString LoadText(const QString& path, TPriceFileLoad load, int count) {
    switch (load) {
    case TPriceFileLoad::Missing:
        return QStringLiteral("missing, the list stays empty");
    case TPriceFileLoad::Loaded:
        return QStringLiteral("loaded, %1 entries").arg(count);
    case TPriceFileLoad::Unreadable:
        return QStringLiteral("unreadable, kept as it is; the list stays empty");
    case TPriceFileLoad::Damaged:
        return QStringLiteral("damaged, kept as it is; the list stays empty") +
               (QFileInfo::exists(path + DamagedFileSuffix)
                    ? QStringLiteral(" (copied to %1%2)").arg(path, DamagedFileSuffix)
                    : QString());
    }
    return QString();
}

void PrintStartup(const TGlobals& g, QTextStream& out) {
    const TStartupReport& r = g.Report;
    out << "version: " << g.VersionText << ", build " << ProgramBuildText() << '\n';
    out << "clipboard format: " << DeviceClipboardFormatName << " = 0x"
        << QString::number(g.DeviceClipboardFormat, 16).toUpper() << '\n';
    if (g.DefaultPrinterSetup)
        out << "printer: " << g.DefaultPrinterSetup->PrinterName << ", paper "
            << g.DefaultPrinterSetup->Paper.Name << '\n';
    else
        out << "printer: none installed\n";
    QStringList registries;
    for (const auto& [name, count] : r.ClassRegistries)
        registries.append(name + QLatin1Char(' ') + QString::number(count));
    out << "class registries: " << registries.join(QStringLiteral(", ")) << '\n';
    out << "channel plans: " << g.ChannelPlans->Count() << '\n';
    out << "scripts: " << (DrawingScriptsInstalled() ? "engine started, drawing scripts installed" : "not started")
        << '\n';
    out << "currencies: " << g.Currencies->Count() << ", nations: " << g.Nations->Count() << '\n';
    out << "message file: " << TLocale::MessageFilePath()
        << (QFileInfo::exists(TLocale::MessageFilePath()) ? "" : " (missing, built-in texts)") << '\n';
    out << "settings store: " << r.SettingsFile
        << (r.SettingsDamaged ? QStringLiteral(" (damaged, set aside as %1.bad)").arg(r.SettingsFile)
                              : QString())
        << '\n';
    const TImpostazioniGenerali& s = *g.Settings;
    out << "price list: " << r.PriceListFile << ": "
        << LoadText(r.PriceListFile, r.PriceList, s.PriceList().Count()) << '\n';
    out << "custom products: " << r.CustomProductFile << ": "
        << LoadText(r.CustomProductFile, r.CustomProducts,
                    s.CustomProducts().AdditionalProducts.Count() + s.CustomProducts().Labour.Count())
        << '\n';
    if (r.ProductValuesWritten)
        out << "product values: " << s.KeyPath << ": Ondaschema Version = " << g.VersionText
            << ", Ondaschema Build = " << ProgramBuildText() << ", Ondaschema Path = " << ProgramFolder()
            << '\n';
    else
        out << "product values: not written (" << r.ProductValuesError << ")\n";
}

void PrintLibraries(const TProgramLibraries& loaded, QTextStream& out) {
    if (loaded.Startup.Terminate) {
        out << "libraries: a required library is missing or wrong; the program ends\n";
        return;
    }
    for (int i = 0; i < loaded.Libraries.Count(); ++i) {
        const TLibreria& library = loaded.Libraries.Item(i);
        out << "library: " << library.FileName << ' ' << library.Guid << ", " << library.CountDevices()
            << " devices, " << library.CountCables() << " cables\n";
    }
    if (loaded.Startup.ConversionLibrary)
        out << "library: " << loaded.Startup.ConversionLibrary->FileName << " (conversion)\n";
}

// How writing a file at shut-down ended.
QString WrittenText(bool written, const QString& error) {
    if (written) return QStringLiteral("written");
    return error.isEmpty() ? QStringLiteral("not written, the file is left as it was")
                           : QStringLiteral("not written (%1), the file is left as it was").arg(error);
}

void PrintShutDown(const TShutDownReport& r, QTextStream& out) {
    if (!r.Saved) {
        out << "saving skipped: the settings store and the files are left as they were\n";
        return;
    }
    out << "settings: "
        << (r.SettingsWritten ? QStringLiteral("saved") : "not saved (" + r.SettingsError + ")") << '\n';
    out << "price list: " << WrittenText(r.PriceListWritten, r.PriceListError) << '\n';
    out << "custom products: " << WrittenText(r.CustomProductsWritten, r.CustomProductsError) << '\n';
}

// The files that could not be written, each on a line of err; false when there was none.
bool PrintWriteFailures(const TStartupReport& startup, const TShutDownReport& shutDown, QTextStream& err) {
    bool failed = false;
    for (const QString& error : {startup.ProductValuesError, shutDown.SettingsError, shutDown.PriceListError,
                                 shutDown.CustomProductsError})
        if (!error.isEmpty()) {
            err << "ondatool: startup: " << error << '\n';
            failed = true;
        }
    return failed;
}

int StartupCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty() || args[0] != QLatin1String("--exit") || args.size() > 2) return StartupUsage(err);
    const bool skipSaving = args.size() == 2;
    if (skipSaving && args[1] != QLatin1String("--skip-saving")) return StartupUsage(err);

    InitializeGlobals();
    PrintStartup(Globals(), out);
    std::unique_ptr<TProgramLibraries> libraries = LoadProgramLibraries();
    PrintLibraries(*libraries, out);
    const bool terminate = libraries->Startup.Terminate;

    out << "shut-down: the libraries are freed, then the global objects\n";
    const TStartupReport started = Globals().Report;
    const TShutDownReport report = ShutDown([&libraries] { libraries.reset(); }, skipSaving);
    PrintShutDown(report, out);
    out << "done\n";
    out.flush();
    // A file that could not be written fails the run, as a required library that is missing does.
    const bool failed = PrintWriteFailures(started, report, err);
    return terminate || failed ? 1 : 0;
}

const TCommandRegistrar StartupRegistrar("startup", "--exit [--skip-saving]",
                            "run the program's start-up and shut-down against the folders of the environment "
                            "and print what each step did",
                            &StartupCommand, TCommandNeeds::Gui);

} // namespace
