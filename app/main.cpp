// ondaschema [FILE]: the program. Start-up makes the global objects, the main window loads
// the libraries behind its splash and opens FILE about three seconds after it is first shown;
// closing it saves the layout, then shut-down saves the settings, the price list and the
// custom products. A required library that is missing or wrong ends the program at once with
// exit status 1 (its message shown): no window, no layout stored.

#include "DataFolders.h"
#include "FileAccess.h"
#include "DxfPictureSource.h"
#include "FmMain.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "QtUIServices.h"
#include "RegisterForms.h"
#include "UIServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondaschema"));
    // The program speaks Italian: Qt's own texts (Yes and No of message boxes, file dialogs)
    // follow, where Qt's translations are installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    InitializeGlobals();

    TFormRegistry forms;
    RegisterDeviceForms(forms, *Globals().ChannelPlans);
    RegisterApplicationForms(forms);
    TQtUIServices services(forms, nullptr, Globals().Settings.get());
    SetUIServices(&services);

    TdiDXFPictureLoader dxfPictures;
    auto window = std::make_unique<Tfm_main>(&forms);
    window->SetDxfPictureLoader(&dxfPictures);
    services.SetParent(window.get());
    QObject::connect(window.get(), &Tfm_main::Closed, &application, &QApplication::quit, Qt::QueuedConnection);
    // The file named on the command line (Qt's own options are gone from argv by now). A name
    // whose bytes are no text in the file system's encoding would come out as another name: the
    // program says so instead of looking for that other file.
    const QByteArray rawName = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const QString nameProblem = UnrepresentableName(rawName);
    TMainStartup startup =
        ProgramStartup(ProgramDataFolder(), *Globals().Currencies, *Globals().Nations,
                       argc > 1 && nameProblem.isEmpty() ? QFileInfo(QFile::decodeName(rawName)).absoluteFilePath()
                                                         : QString());
    if (!nameProblem.isEmpty()) startup.FileArgumentProblem = QStringLiteral("The file name ") + nameProblem;

    int status = 1;
    if (window->Start(startup)) {
        window->show();
        status = QApplication::exec();
    }
    ShutDown(
        [&] {
            services.SetParent(nullptr);
            window.reset();
        },
        false);
    SetUIServices(nullptr);
    return status;
}
