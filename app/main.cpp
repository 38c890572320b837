// ondaschema [--help | --version] [FILE]: the program. The usage and the version are printed
// before anything else is made (no display needed). Start-up makes the global objects, the main
// window loads the libraries behind its splash (the heap in small pages until then, in large
// pages after: platform/ProcessHeap.h) and opens FILE about three seconds after it is first shown; closing it saves the layout, then shut-down saves the settings, the price list and
// the custom products, leaving the project and the libraries to the operating system unfreed. A
// required library that is missing or wrong ends the program at once with exit status 1 (its
// message shown): no window, no layout stored.

#include "BackgroundPrint.h"
#include "CommandLine.h"
#include "DataFolders.h"
#include "DxfPictureSource.h"
#include "FileAccess.h"
#include "FmMain.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "NationLocale.h"
#include "PrintEnvironment.h"
#include "ProcessHeap.h"
#include "ProgramScripts.h"
#include "Qmcad1.h"
#include "QtBusyServices.h"
#include "QtUIServices.h"
#include "RegisterForms.h"
#include "RegisterPrintForms.h"
#include "ReportDialogs.h"
#include "ScriptFormView.h"
#include "UIServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const TCommandLine line = ParseCommandLine(given);
    switch (line.Action) {
    case TCommandLine::TAction::Help:
        std::fputs(CommandLineUsage().toLocal8Bit().constData(), stdout);
        return 0;
    case TCommandLine::TAction::Version:
        std::fputs(CommandLineVersion().toLocal8Bit().constData(), stdout);
        return 0;
    case TCommandLine::TAction::Refused:
        std::fputs(QStringLiteral("ondaschema: %1\n").arg(line.Problem).toLocal8Bit().constData(), stderr);
        std::fputs(CommandLineUsage().toLocal8Bit().constData(), stderr);
        return 2;
    case TCommandLine::TAction::Run:
        break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondaschema"));
    // The program speaks Italian: Qt's own texts (Yes and No of message boxes, file dialogs)
    // follow, where Qt's translations are installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    InitializeGlobals();
    // Every drawing runs its macros on the script engine.
    TProgramScripts scripts;
    // "RunForm" and "RunFormModal" show script forms.
    InstallScriptFormViews();

    TFormRegistry forms;
    RegisterDeviceForms(forms, *Globals().ChannelPlans);
    RegisterApplicationForms(forms);
    RegisterSettingsForms(forms);
    RegisterReportForms(); // the report engine's print, cancel and printer set-up dialogs
    // The one background print manager; flushed and freed before the program leaves.
    CreateBackgroundPrintManager();
    // The print forms over the report printer and the device mode saved at start-up.
    TPrintEnvironment printing(*Globals().Printers, Globals().Printer.get(), &Globals().DefaultPrinterSetup);
    printing.Settings = Globals().Settings.get();
    RegisterPrintForms(forms, printing);
    TQtUIServices services(forms, nullptr, Globals().Settings.get());
    SetUIServices(&services);
    // A macro that runs on shows the busy window, whose Stop ends it.
    TQtBusyServices busy;
    SetBusyServices(&busy);

    TdiDXFPictureLoader dxfPictures;
    auto window = std::make_unique<Tfm_main>(&forms);
    window->SetDxfPictureLoader(&dxfPictures);
    services.SetParent(window.get());
    busy.SetParent(window.get());
    QObject::connect(window.get(), &Tfm_main::Closed, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    // The file named on the command line. A name whose bytes are no text in the file system's
    // encoding would come out as another name: the program says so instead of looking for that
    // other file.
    QByteArray rawName;
    for (int i = 1; i < argc && !line.File.isEmpty(); ++i)
        if (QString::fromLocal8Bit(argv[i]) == line.File) rawName = QByteArray(argv[i]);
    const QString nameProblem = line.File.isEmpty() ? QString() : FileArgumentProblemText(rawName);
    TUpgradeThreadCheck updateCheck;
    TMainStartup startup = ProgramStartup(ProgramDataFolder(), *Globals().Currencies, *Globals().Nations,
                                          line.File.isEmpty() || !nameProblem.isEmpty()
                                              ? QString()
                                              : QFileInfo(QFile::decodeName(rawName)).absoluteFilePath());
    startup.FileArgumentProblem = nameProblem;
    // The print forms' reports speak the language of the main library's nation, and the forms
    // show dates and numbers as the nation writes them, known once the libraries are loaded.
    startup.LoadLibraries = [load = std::move(startup.LoadLibraries), &printing](TListLibrerie& libraries,
                                                                                 IProgressSink* sink) {
        TStartupLibraries loaded = load(libraries, sink);
        printing.TakeNationOf(libraries, *Globals().Nations);
        ApplyNationLocale(printing.Nation);
        return loaded;
    };
    TQmcConverter schemaConverter;
    startup.SchemaConverter = &schemaConverter;
    startup.UpdateCheck = &updateCheck;
    // The File menu's printer set-up: the report printer's, whose device mode the print forms
    // take.
    startup.PrinterSetup = [] { RunPrinterSetup(); };

    int status = 1;
    if (window->Start(startup)) {
        // Started in small pages, whose freed memory goes back to the system; a project's
        // opening, and all that follows, in large pages.
        ProcessHeap::UseLargePages();
        window->show();
        status = QApplication::exec();
    }
    FreeBackgroundPrintManager();
    // The model is left to the system: freeing a large project object by object took seconds
    // after the last question, although the system takes the memory back at once.
    LeaveProgram([&] {
        window->Logic().LeaveToSystem();
        services.SetParent(nullptr);
        busy.SetParent(nullptr);
        window.reset();
    });
    SetBusyServices(nullptr);
    SetUIServices(nullptr);
    RemoveScriptFormViews();
    return status;
}
