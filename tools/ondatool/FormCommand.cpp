/*
 * Runs one dialog of the program from the command line, over a project file, the stored settings
 * or a JSON object, and tells by text and exit code how it ended. RunFormCommand registers the
 * forms, parses the words and picks a runner. Apart from the materials frame, which uses the plain
 * Qt services, a runner installs a TFormToolServices as the global UI services, starts the
 * operation expected to ask for the form, then reads back which form was asked, its result and the
 * picture size. Those services must be installed before the operation starts, and a picture has to
 * be reported before the result is looked at.
 */
#include "FormCommand.h"

#include "Cavi.h"
#include "CavoEdit.h"
#include "DataFolders.h"
#include "DeviceSettings.h"
#include "DialoghiImpostazioni.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "Dispositivi.h"
#include "Figure.h"
#include "Foglio.h"
#include "FormData.h"
#include "FmFrameListaMateriali.h"
#include "FormRegistry.h"
#include "GruppoFogli.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "OndaError.h"
#include "OpenedProject.h"
#include "QtUIServices.h"
#include "RegisterForms.h"
#include "SchedaLibreria.h"
#include "SearchForms.h"
#include "SheetEdits.h"
#include "StandardTV.h"
#include "TestPoint.h"
#include "ToolFiles.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <QFile>
#include <QJsonDocument>
#include <QPixmap>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <map>

namespace {

// Kept apart from 1 for a failure and 2 for wrong usage or an unknown form, so that a script can
// tell a cancelled form from an error.
constexpr int ExitCancelled = 3;

// The command's options.
struct TFormArgs {
    QString Form;
    QString File;
    // A device "D12", a port "D12.2", a test point's name, a library GUID or the word "project";
    // empty for the forms that take the file alone.
    QString Target;
    // Empty means the option was not given, and the same goes for Save and Shot; an empty string
    // on the command line therefore counts as no option.
    QString Data;
    QString Save;
    QString Shot;
    bool New = false;
    bool Settings = false;
};

// The forms shown without a target: those of opening a project, and the obsolete products
// wizard (the project's own command).
const QStringList& OpeningForms() {
    // UpgradeProdottiExtra shares only the syntax of the other two: RunOnProject sends it to the
    // project's commands once the file is open, while the others are shown during the opening
    // itself.
    static const QStringList forms = {FormNames::UpgradeNazione, FormNames::ProdottiExtra,
                                      FormNames::UpgradeProdottiExtra};
    return forms;
}

// Sorts the words into options and plain words, then checks that the combination makes sense;
// false makes the caller print the usage. For example "NAME a.qmx D12.2 --new" gives Form NAME,
// File a.qmx, Target D12.2 and New set.
bool ParseArgs(const QStringList& args, TFormArgs& parsed) {
    QStringList plain;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool valued = arg == QLatin1String("--data") || arg == QLatin1String("--save") ||
                            arg == QLatin1String("--shot");
        if (valued) {
            // An option that needs a value cannot be the last word.
            if (i + 1 >= args.size()) return false;
            QString& value = arg == QLatin1String("--data")   ? parsed.Data
                             : arg == QLatin1String("--save") ? parsed.Save
                                                              : parsed.Shot;
            // The index moves past the value here, so a value that itself begins with "--" is
            // taken as it stands. An option given twice keeps its last value.
            value = args[++i];
        } else if (arg == QLatin1String("--new")) {
            parsed.New = true;
        } else if (arg == QLatin1String("--settings")) {
            parsed.Settings = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return false;
        } else {
            plain.append(arg);
        }
    }
    if (plain.isEmpty()) return false;
    parsed.Form = plain.takeFirst();
    // With --data the form's contents come from the JSON alone, so a file, a target, --new, --save
    // and --settings are refused; only --shot may go with it.
    if (!parsed.Data.isEmpty()) return plain.isEmpty() && !parsed.New && parsed.Save.isEmpty() && !parsed.Settings;
    if (parsed.Settings) return plain.isEmpty() && !parsed.New && parsed.Save.isEmpty();
    // The forms a project shows while it opens, and its obsolete products wizard, take the file
    // alone.
    if (plain.size() == 1 && !parsed.New && OpeningForms().contains(parsed.Form)) {
        parsed.File = plain[0];
        return true;
    }
    // A file alone: the project's own command of the form.
    if (plain.size() == 1) plain.append(QStringLiteral("project"));
    // A lone file has become two words by now, so what fails here is a form name with no file, or
    // with more than a file and a target.
    if (plain.size() != 2) return false;
    parsed.File = plain[0];
    parsed.Target = plain[1];
    return true;
}

// The UI services of the command: messages and inner forms as the program shows them; the
// first form asked must be the command's, which is shown through the shower (or rendered).
class TFormToolServices : public TUIServices {
public:
    // The registry is held by reference and has to outlive this object; RunFormCommand owns it for
    // the whole command.
    TFormToolServices(const TFormRegistry& forms, QString form, QString shot, TFormShower show)
        : FForms(forms), FQt(forms), FForm(std::move(form)), FShot(std::move(shot)), FShow(std::move(show)) {}

    TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override {
        return FQt.MessageBox(kind, caption, text, buttons);
    }
    void ShowMessage(const QString& text) override { FQt.ShowMessage(text); }
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override {
        return FQt.InputBox(caption, prompt, value);
    }
    // Only the first request is treated specially, and FAsked doubles as the mark that it has
    // happened. If that first form is not the expected one it is answered with Cancel without
    // being shown, so the operation ends and the caller can report the name that was asked.
    int ShowForm(TFormData& form) override {
        if (!FAsked.isEmpty()) return FQt.ShowForm(form); // an inner form
        FAsked = form.FormName();
        if (FAsked != FForm) return ModalResultCancel;
        std::unique_ptr<TFormSession> session = FForms.Open(form);
        // Thrown through the operation that asked, and turned into a message and exit code 1 in
        // RunFormCommand.
        if (!session) throw EOndaError(QStringLiteral("the form %1 has no dialog").arg(FAsked));
        // A picture takes precedence over the shower, and without a shower the dialog runs
        // modally. The result is stored as well as returned, because the operation gets the return
        // value while the runner needs it later.
        FResult = FShot.isEmpty() ? (FShow ? FShow(*session) : session->Exec()) : Render(*session);
        return FResult;
    }

    // The form the operation asked for first; empty when it asked for none.
    const QString& Asked() const { return FAsked; }
    // Stays at Cancel until the expected form has been shown, so a form never reached does not
    // pass for a confirmed one.
    int Result() const { return FResult; }
    QSize ShotSize() const { return FShotSize; }

private:
    // Draws the dialog to the PNG file without user input. It returns Cancel so that the operation
    // behind the form applies nothing, which is why the runners test for a picture before they
    // test the result: otherwise each picture would be reported as a cancelled form.
    int Render(TFormSession& session) {
        TFormDialog& dialog = session.Dialog();
        // The dialog must still be shown for Qt to lay it out and polish it as usual; this
        // attribute keeps it off the screen while that happens.
        dialog.setAttribute(Qt::WA_DontShowOnScreen);
        dialog.adjustSize();
        dialog.show();
        // Lets the pending layout and paint events run before the picture is taken, since a grab
        // straight after show could catch an unfinished layout.
        QApplication::processEvents();
        const QPixmap picture = dialog.grab();
        dialog.hide();
        WritePng(FShot, picture.toImage());
        // This is the size of the picture in device pixels, which on a scaled display is larger
        // than the dialog's own size.
        FShotSize = picture.size();
        return ModalResultCancel;
    }

    const TFormRegistry& FForms;
    TQtUIServices FQt;
    QString FForm;
    QString FShot;
    TFormShower FShow;
    QString FAsked;
    int FResult = ModalResultCancel;
    QSize FShotSize;
};

// Installs services for the life of the object.
class TServicesScope {
public:
    // Remembers the services found in place, so scopes can nest: SaveProject puts its recorder
    // over a runner's services and they come back when it returns. The services object must be
    // declared before the scope, so that it is still alive when the destructor swaps it out, even
    // during an exception.
    explicit TServicesScope(TUIServices& services) : FSaved(&UIServices()) { SetUIServices(&services); }
    ~TServicesScope() { SetUIServices(FSaved); }
    // A copy would restore the saved services a second time, perhaps after others had been
    // installed.
    TServicesScope(const TServicesScope&) = delete;
    TServicesScope& operator=(const TServicesScope&) = delete;

private:
    TUIServices* FSaved;
};

// Writes the project to file with the messages of the save recorded rather than shown (a modal
// box would wait for a user the tool does not have); a failure is printed with its message.
bool SaveProject(TProgettoFile& project, const QString& file, QTextStream& out, QTextStream& err) {
    // Declared ahead of the scope that installs it, and read for its last message while that scope
    // is still active. The callers answer a false with exit code 1.
    TRecordingUIServices messages;
    TServicesScope scope(messages);
    if (!project.SaveToFile(file)) {
        err << "form: " << file << " cannot be written" << messages.LastShown() << '\n';
        return false;
    }
    out << "wrote " << file << '\n';
    return true;
}

// The compact form has no line breaks, so the settings before and after an edit each fill one line
// and are easy to compare.
QString Json(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Shows a form with no project behind it: the JSON becomes the form's contract, the form edits
// that contract, and on OK it is printed again as JSON. ShowForm is called directly here, as no
// operation exists to ask for it.
int RunWithData(const TFormArgs& a, const TFormRegistry& forms, QTextStream& out, QTextStream& err,
                const TFormShower& show) {
    QByteArray bytes;
    if (!ReadToolFile(QStringLiteral("form"), a.Data, MaxFormDataBytes, bytes, err)) return 1;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON that is not an object, such as an array, fails too; there is no parser error
    // then, so the message ends without a reason.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        err << "form: " << a.Data << " holds no JSON object"
            << (error.error != QJsonParseError::NoError ? QStringLiteral(": ") + error.errorString()
                                                        : QString())
            << '\n';
        return 1;
    }
    std::unique_ptr<TFormData> contract = ContractFromJson(a.Form, document.object());
    TFormToolServices services(forms, a.Form, a.Shot, show);
    // Installed even though ShowForm is called on the object itself, so that messages and inner
    // forms raised by the dialog go through the same services.
    TServicesScope scope(services);
    const int result = services.ShowForm(*contract);
    // Comes before the test of the result, because a rendered form returns Cancel.
    if (!a.Shot.isEmpty()) {
        out << "wrote " << a.Shot << " (" << services.ShotSize().width() << 'x'
            << services.ShotSize().height() << ")\n";
        return 0;
    }
    if (result != ModalResultOk) return ExitCancelled;
    out << Json(ContractToJson(*contract)) << '\n';
    return 0;
}

// A device of the project by its number ("D<n>"), with its sheet.
struct TFound {
    // These pointers are borrowed from the project and hold only while it is open and the elements
    // stay in it. Sheet is set together with Device or TestPoint, so once one of those is found
    // the sheet may be used without a test.
    TFoglio* Sheet = nullptr;
    TDispositivo* Device = nullptr;
    TPuntoContatto* Port = nullptr;
    TTestPoint* TestPoint = nullptr;
};

// Reads the target as a device when it has the form D<n> or D<n>.<p>, and otherwise as a test
// point's name; the first match in sheet order wins. A test point named like a device, say "D5",
// is therefore not searched for by name. All fields stay null when nothing matches.
TFound FindTarget(TProgetto& project, const QString& target) {
    TFound found;
    static const QRegularExpression devicePort(QStringLiteral("^D(\\d+)(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch match = devicePort.match(target);
    for (TFoglio* sheet : project.GetAllSheets())
        for (const auto& device : sheet->Devices()) {
            // For "D12.2" the first capture is 12 and the second is 2; for "D12" the second is
            // empty and the device alone is the answer.
            if (match.hasMatch() && device->DeviceNumber == match.captured(1).toInt()) {
                found.Sheet = sheet;
                found.Device = device.get();
                if (match.captured(2).isEmpty()) return found;
                const int port = match.captured(2).toInt();
                // Ports are counted from 1 on the command line and from 0 in the list, so ".2"
                // reads item 1. A number outside the range leaves Port null with Device set, which
                // lets the caller say that the port is missing.
                if (port >= 1 && port <= device->Points->Count())
                    found.Port = &device->Points->Item(port - 1);
                return found;
            }
            for (const auto& port : *device->Points)
                if (!match.hasMatch() && port->TestPoint && port->TestPoint->Name == target) {
                    found.Sheet = sheet;
                    found.TestPoint = port->TestPoint.get();
                    return found;
                }
        }
    return found;
}

QString Describe(const TFoglio& sheet, const TDispositivo& device) {
    // The number is filled in first and the four texts together in one call, so a percent sign
    // followed by a digit inside an article or sheet name is not mistaken for a placeholder.
    return QStringLiteral("D%1 %2 '%3' (%4) on sheet '%5'")
        .arg(device.DeviceNumber)
        .arg(device.Code, device.GetArticle(), device.ClassName(), sheet.Name);
}

// How a command that asked for the form ended: the shot written, cancelled, or confirmed.
int Ended(const TFormArgs& a, const TFormToolServices& services, const QString& what, QTextStream& out,
          QTextStream& err) {
    // Returns an exit code when the command is over and -1 when the form was confirmed and the
    // runner should go on, hence the callers' test for zero or more. The form's name comes first,
    // since without the right form neither a picture nor a result means anything.
    if (services.Asked() != a.Form) {
        err << "form: " << what << " asks for " << (services.Asked().isEmpty() ? QStringLiteral("no form") : services.Asked())
            << ", not " << a.Form << '\n';
        return 1;
    }
    // Must precede the result test below, which would take the Cancel of a rendered form for a
    // user's cancellation.
    if (!a.Shot.isEmpty()) {
        out << "wrote " << a.Shot << " (" << services.ShotSize().width() << 'x' << services.ShotSize().height()
            << ")\n";
        return 0;
    }
    if (services.Result() != ModalResultOk) {
        out << "cancelled: nothing changed\n";
        return ExitCancelled;
    }
    return -1;
}

// What a quick search found, as one line.
bool ReportFound(const TQuickSearchResult& found, QTextStream& out) {
    // The library pointer may be null, and then the name is left empty.
    const QString library = found.Library ? found.Library->ShortDescription : QString();
    if (found.Device)
        out << "chosen: device " << found.Device->Code << " '" << found.Device->Article << "' of '" << library << "'";
    else if (found.Cable)
        out << "chosen: cable " << found.Cable->Code << " '" << found.Cable->Article << "' of '" << library << "'";
    else if (found.Product)
        out << "chosen: additional product '" << found.Product->Article << "'";
    else if (found.Labour)
        out << "chosen: labour '" << found.Labour->ShortDescription << "'";
    else
        out << "chosen: nothing";
    out << ", row " << found.Index << '\n';
    // The search commands hand this on as their answer, so a confirmed form with nothing chosen is
    // reported as refused.
    return found.Found();
}

// A substitution on the first sheet, as the window shows it after an opening: taken when it
// changed the project.
bool Substituted(TProgetto& p, void (TProgetto::*substitute)(const std::vector<TArticoloLibreria*>*)) {
    // A project may be open with no current sheet; the first one is chosen then, and a project
    // without sheets is left as it is.
    if (!p.CurrentSheet() && !p.GetAllSheets().empty()) p.SetCurrentSheet(p.GetAllSheets().front(), false);
    // Clearing the flag first makes it answer for the substitution alone: if it is set afterwards,
    // the substitution changed something. The member pointer lets cables and devices share this
    // sequence.
    p.SetModified(false);
    (p.*substitute)(p.GetSupersededItems());
    return p.IsModified();
}

// The project's own commands, by the form they show; what they found goes to out.
using TProjectCommand = std::function<bool(TProgettoFile&, QTextStream&)>;
// Built once, on first use. An entry returns whether the answer was taken, which is not the same
// as the form being confirmed: a confirmed form whose values are refused gives false.
const std::map<QString, TProjectCommand>& ProjectCommands() {
    static const std::map<QString, TProjectCommand> commands = {
        {FormNames::ParamsProgetto, [](TProgettoFile& p, QTextStream&) { return p.EditProperties(); }},
        {FormNames::ParamsFinanziari, [](TProgettoFile& p, QTextStream&) { return p.EditFinancialParameters(); }},
        {FormNames::PrezziProdotto, [](TProgettoFile& p, QTextStream&) { return p.EditPriceList(); }},
        {FormNames::ProdottiPersonalizzati, [](TProgettoFile& p, QTextStream&) { return p.EditCustomProducts(); }},
        {FormNames::SostituzioneCavo,
         [](TProgettoFile& p, QTextStream&) { return Substituted(p, &TProgetto::SubstituteCables); }},
        {FormNames::SostituzioneDispositivo,
         [](TProgettoFile& p, QTextStream&) { return Substituted(p, &TProgetto::SubstituteDevices); }},
        {FormNames::CercaDispositivoLibreria,
         [](TProgettoFile& p, QTextStream& out) {
             // Without libraries the search is skipped and no form is asked for, so Ended reports
             // that rather than a cancellation.
             return p.Libraries() && ReportFound(SearchLibraryDevice(*p.Libraries(), p.GetSupersededItems(), 0), out);
         }},
        {FormNames::CercaArticoloLibreria,
         [](TProgettoFile& p, QTextStream& out) {
             return p.Libraries() && ReportFound(SearchLibraryArticle(&p.CustomProducts(), *p.Libraries(),
                                                                      p.GetSupersededItems(), 0),
                                                 out);
         }},
        // Ended with "Fine": the ticked and confirmed articles are gone (perhaps none).
        {FormNames::UpgradeProdottiExtra,
         [](TProgettoFile& p, QTextStream&) { return p.RemoveObsoleteProducts().Finished; }},
    };
    return commands;
}

// Looks up the command by form name, runs it under the form's services and reports the outcome.
// Exit code 0 needs the form confirmed, its answer taken and any requested save written.
int RunProjectCommand(const TFormArgs& a, const TFormRegistry& forms, TProgettoFile& project, QTextStream& out,
                      QTextStream& err, const TFormShower& show) {
    const auto command = ProjectCommands().find(a.Form);
    if (command == ProjectCommands().end()) {
        err << "form: the project shows no " << a.Form << " of its own\n";
        return 1;
    }
    TFormToolServices services(forms, a.Form, a.Shot, show);
    TServicesScope scope(services);
    // The command's own lines are held back until Ended has had its say; a cancelled search would
    // otherwise print "chosen: nothing" before the cancellation.
    QString found;
    QTextStream foundStream(&found);
    const bool taken = command->second(project, foundStream);
    if (const int ended = Ended(a, services, QStringLiteral("the project"), out, err); ended >= 0) return ended;
    // The stream buffers what it is given, so the string is complete only after this.
    foundStream.flush();
    out << found;
    out << (taken ? "taken" : "confirmed, but the answer was refused: nothing changed") << '\n';
    // The file is written for a refused answer as well; the exit code below still tells the two
    // cases apart.
    if (!a.Save.isEmpty()) {
        if (!SaveProject(project, a.Save, out, err)) return 1;
    }
    return taken ? 0 : 1;
}

// The settings' own commands, by the form they show.
const std::map<QString, std::function<bool(TImpostazioniGenerali&, const TListLibrerie&)>>& SettingsCommands() {
    // Some of these forms also appear in ProjectCommands, such as the financial parameters and the
    // price list: --settings decides whether the stored settings or a project's own values are
    // edited. Entries that need no libraries leave that parameter unnamed, to share one signature.
    static const std::map<QString, std::function<bool(TImpostazioniGenerali&, const TListLibrerie&)>> commands = {
        {FormNames::ParamsOndaschema,
         [](TImpostazioniGenerali& s, const TListLibrerie& l) { return s.EditOptions(l); }},
        {FormNames::RangeCalcolo, [](TImpostazioniGenerali& s, const TListLibrerie&) { return s.EditCalculationRange(); }},
        {FormNames::ParamsFinanziari,
         [](TImpostazioniGenerali& s, const TListLibrerie& l) { return s.EditFinancialParameters(&l); }},
        {FormNames::PrezziProdotto,
         [](TImpostazioniGenerali& s, const TListLibrerie& l) { return s.EditPriceList(&l); }},
        {FormNames::ProdottiPersonalizzati,
         [](TImpostazioniGenerali& s, const TListLibrerie&) { return s.EditCustomProducts(nullptr, {}); }},
    };
    return commands;
}

// The settings of the store of $XDG_CONFIG_HOME, over the libraries of the program's data folder;
// a confirmed form saves them there.
int RunOnSettings(const TFormArgs& a, const TFormRegistry& forms, QTextStream& out, QTextStream& err,
                  const TFormShower& show) {
    // Looked up before anything is loaded, so a form the settings do not have fails at once.
    const auto command = SettingsCommands().find(a.Form);
    if (command == SettingsCommands().end()) {
        err << "form: the settings show no " << a.Form << " of their own\n";
        return 1;
    }
    THeadlessEnvironment environment;
    TListLibrerie libraries;
    const TStartupLibraries startup =
        LoadStartupLibraries(libraries, ProgramDataFolder(), environment.Currencies(), nullptr);
    if (startup.Terminate) {
        err << "form: the libraries of " << ProgramDataFolder() << " cannot be loaded\n";
        return 1;
    }
    // A reference into the environment, which therefore has to live to the end of the function.
    TImpostazioniGenerali& settings = environment.Settings();
    settings.LoadSettings();
    // Created only after the libraries and settings are loaded, so the first form these services
    // see is one asked for by the command and not by the loading.
    TFormToolServices services(forms, a.Form, a.Shot, show);
    TServicesScope scope(services);
    const bool taken = command->second(settings, libraries);
    if (const int ended = Ended(a, services, QStringLiteral("the settings"), out, err); ended >= 0) return ended;
    out << (taken ? "taken and saved" : "confirmed, but the answer was refused: nothing changed") << '\n';
    return taken ? 0 : 1;
}

// Opens the project file with the command's services, for a form the opening shows (the nation
// wizard, the notice of modified articles); opened, the project is written where --save says.
int RunOnOpening(const TFormArgs& a, const TFormRegistry& forms, QTextStream& out, QTextStream& err,
                 const TFormShower& show) {
    TOpenedProject opened;
    TFormToolServices services(forms, a.Form, a.Shot, show);
    bool isOpen = false;
    {
        // The scope covers the opening alone. Once it closes, the earlier services are back in
        // place for the rest of the function.
        TServicesScope scope(services);
        isOpen = OpenProjectFile(QStringLiteral("form"), a.File, opened, err, true);
    }
    // The opening failed before asking for a form, so there is no form to report on and Ended is
    // not called.
    if (services.Asked().isEmpty() && !isOpen) return 1;
    // A cancelled nation wizard ends the command with 3, but a cancel of another opening form does
    // not: if the project opened all the same, the command goes on to report it, save it if asked
    // and return 0. A picture or a wrong form ends the command here in either case.
    if (const int ended = Ended(a, services, QStringLiteral("opening ") + a.File, out, err);
        ended >= 0 && (ended != ExitCancelled || a.Form == FormNames::UpgradeNazione))
        return ended;
    if (!isOpen) return 1;
    out << "opened " << a.File << '\n';
    if (!a.Save.isEmpty()) {
        if (!SaveProject(*opened.Project, a.Save, out, err)) return 1;
    }
    return 0;
}

// The data sheet of a library the project sees (the program's, the conversion library, the
// project's own) by its GUID.
int RunLibrarySheet(const TFormArgs& a, const TFormRegistry& forms, TOpenedProject& opened, QTextStream& out,
                    QTextStream& err, const TFormShower& show) {
    // Gathers borrowed pointers to the visible libraries in one list so that a single search
    // covers them; the conversion library and the project's own are added only when they exist.
    std::vector<const TLibreria*> libraries;
    for (int i = 0; i < opened.Libraries.Count(); ++i)
        libraries.push_back(&opened.Libraries.Item(i));
    if (opened.Conversion) libraries.push_back(opened.Conversion.get());
    if (const TLibreria* own = opened.Libraries.GetProjectLibrary()) libraries.push_back(own);
    // GUIDs are compared without regard to case, and the first library that matches is shown.
    const auto found = std::find_if(libraries.begin(), libraries.end(), [&a](const TLibreria* library) {
        return library->Guid.compare(a.Target, Qt::CaseInsensitive) == 0;
    });
    if (found == libraries.end()) {
        err << "form: " << a.File << " sees no library " << a.Target << '\n';
        return 1;
    }
    out << "library '" << (*found)->ShortDescription << "' " << (*found)->Guid << '\n';
    TFormToolServices services(forms, a.Form, a.Shot, show);
    TServicesScope scope(services);
    LibrarySheet::Show(**found);
    if (const int ended = Ended(a, services, QStringLiteral("the library"), out, err); ended >= 0) return ended;
    return 0;
}

// Sends the command to the opening, to the project's own commands or to a library's sheet when the
// form or target calls for it, and otherwise edits one element: find it, take its settings, run
// its edit, check which form was asked, print the settings before and after, then place and save
// as requested.
int RunOnProject(const TFormArgs& a, const TFormRegistry& forms, QTextStream& out, QTextStream& err,
                 const TFormShower& show) {
    if (a.Target.isEmpty() && a.Form != FormNames::UpgradeProdottiExtra) return RunOnOpening(a, forms, out, err, show);
    TOpenedProject opened;
    // Opened before the form's services are installed, because a form asked during the opening
    // would otherwise be counted as the command's first.
    if (!OpenProjectFile(QStringLiteral("form"), a.File, opened, err, true)) return 1;
    TProgettoFile& project = *opened.Project;
    if (a.Target == QLatin1String("project") || a.Target.isEmpty())
        return RunProjectCommand(a, forms, project, out, err, show);
    // Has to come before FindTarget, since the target here is a library GUID and not something on
    // a sheet.
    if (a.Form == FormNames::SchedaLibreria) return RunLibrarySheet(a, forms, opened, out, err, show);
    const TFound found = FindTarget(project, a.Target);
    const bool isCable = a.Form == FormNames::ParamsCavo;
    const bool isSheet = a.Form == FormNames::SchedaDispositivo;
    const bool isTestPoint = a.Form == FormNames::ParamsTestPoint;
    // A data sheet can be a device's or a cable's, and the dot decides: "D12" shows the device,
    // "D12.2" the cable at its second port. Cable parameters need a port in any case.
    const bool wantsPort = isCable || (isSheet && a.Target.contains(QLatin1Char('.')));
    TCavo* cable = found.Port && found.Port->Figure ? found.Port->Figure->Cable() : nullptr;
    // A test point is judged by its own pointer alone. For the rest the device must exist, and the
    // port too when one is wanted.
    if (isTestPoint ? !found.TestPoint : !found.Device || (wantsPort && !found.Port)) {
        err << "form: " << a.File << " has no "
            << (isTestPoint ? "test point"
                : wantsPort ? "port"
                            : "device")
            << ' ' << a.Target << '\n';
        return 1;
    }
    // The port exists but has no figure, or its figure has no cable; this gets a message of its
    // own because the target itself was valid.
    if (wantsPort && !cable) {
        err << "form: no cable at " << a.Target << '\n';
        return 1;
    }
    if (a.New && (isCable || isSheet || isTestPoint)) {
        err << "form: --new inserts devices only\n";
        return 1;
    }

    TFormToolServices services(forms, a.Form, a.Shot, show);
    TServicesScope scope(services);
    TFoglio& sheet = *found.Sheet;
    QJsonObject before;
    // Called only once the form is confirmed, to read the settings again. The data sheets edit
    // nothing and leave it empty, which skips the before and after lines.
    std::function<QJsonObject()> after;
    std::unique_ptr<TDispositivo> scratch;
    TLibreria* library = nullptr;
    TDispositivoLibreria* item = nullptr;
    if (isTestPoint) {
        out << "test point '" << found.TestPoint->Name << "' on sheet '" << sheet.Name << "'\n";
        // Taken ahead of the edit, which works on the test point itself.
        before = TestPointSettings(*found.TestPoint);
        found.TestPoint->EditProperties();
        after = [&] { return TestPointSettings(*found.TestPoint); };
    } else if (isSheet && cable) {
        out << "cable at " << a.Target << " on sheet '" << sheet.Name << "'\n";
        CavoEdit::ShowDataSheet(sheet, *cable);
    } else if (isSheet) {
        out << Describe(sheet, *found.Device) << '\n';
        found.Device->ShowDataSheet(&sheet);
    } else if (isCable) {
        out << "cable at " << a.Target << " on sheet '" << sheet.Name << "'\n";
        before = CableSettings(*cable);
        // The settings afterwards are read from the cable this call returns, not from the one
        // passed in. That pointer is captured by value because it is local to this branch and the
        // function is called after the branch has ended.
        TCavo* edited = sheet.ConfirmCable(*cable, false, 1);
        after = [edited] { return CableSettings(*edited); };
    } else if (a.New) {
        // The conditions run in order: the article is looked up, then checked, and only then asked
        // for a device, which is stored in scratch as part of the test. A null device counts as an
        // article that makes none.
        if (!project.FindDeviceItem(found.Device->Code, found.Device->LibraryId, true, library, item) ||
            !item || !(scratch = item->CreateDevice(nullptr))) {
            err << "form: the article of " << a.Target << " makes no device\n";
            return 1;
        }
        scratch->LibraryId = project.LibraryIdFor(*item, library);
        out << "new " << scratch->ClassName() << " of " << item->Code << " '" << item->Article << "'\n";
        before = DeviceSettings(*scratch);
        // The new device is edited before it is on the sheet, so a cancelled form leaves nothing
        // to remove. The last argument is true here and false for a device already placed.
        scratch->EditParameters(&sheet, true, true);
        after = [&] { return DeviceSettings(*scratch); };
    } else {
        out << Describe(sheet, *found.Device) << '\n';
        before = DeviceSettings(*found.Device);
        found.Device->EditParameters(&sheet, true, false);
        after = [&] { return DeviceSettings(*found.Device); };
    }

    // Tested apart from a wrong form because an element may have nothing to edit, in which case no
    // form was ever asked for.
    if (services.Asked().isEmpty()) {
        err << "form: " << a.Target << " asks for no form" << (a.New ? "" : " when edited") << '\n';
        return 1;
    }
    if (services.Asked() != a.Form) {
        err << "form: " << a.Target << " asks for " << services.Asked() << ", not " << a.Form << '\n';
        return 1;
    }
    // Precedes the result test, as rendering answers Cancel; a command with --shot therefore ends
    // here, without placing or saving anything.
    if (!a.Shot.isEmpty()) {
        out << "wrote " << a.Shot << " (" << services.ShotSize().width() << 'x'
            << services.ShotSize().height() << ")\n";
        return 0;
    }
    if (services.Result() != ModalResultOk) {
        out << "cancelled: nothing changed\n";
        return ExitCancelled;
    }
    if (after) {
        out << "before: " << Json(before) << '\n';
        out << "after:  " << Json(after()) << '\n';
    }
    if (scratch) {
        // Placed below the device of the same article, with the settings of the form.
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        // The new device goes at the left edge of the found one and 60 units past its greatest y.
        // With x from 100 to 180 and y from 200 to 260, it is inserted at 100, 320.
        found.Device->SymbolFigure->Figure().GetExtent(maxX, maxY, minX, minY);
        // The edited device is not inserted itself: its settings are passed to InsertDevice along
        // with the library item, and the scratch device is dropped at the end of the function. The
        // settings remain owned here during the call.
        std::unique_ptr<TParamDispositivo> settings = scratch->GetParams();
        TDispositivo& placed = InsertDevice(sheet, *item, *library, minX, maxY + 60, settings.get());
        out << "placed as D" << placed.DeviceNumber << '\n';
    }
    // Last, so that the file holds the edit and any device just placed.
    if (!a.Save.isEmpty()) {
        if (!SaveProject(project, a.Save, out, err)) return 1;
    }
    return 0;
}

// ---- the bill-of-materials frame

// The frame of the project file on a window of its own, showing a node (a group or a sheet by
// name; the project when none is named) with an article waiting to be added (a device or cable
// item by code). Closed, the project is written where --save says.
int RunMaterialsFrame(const QStringList& args, const TFormRegistry& forms, QTextStream& out, QTextStream& err) {
    // Has its own parsing, because --node and --select belong to this form alone. It returns -1
    // for wrong usage, which the caller turns into the usage text, and an exit code otherwise. The
    // loop starts at 1 to pass over the form's name.
    QString file, node, select, save, shot;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Points at the variable that takes the option's value, or is null when the word is not
        // one of these options; the word is then either the file or an error, and a second file is
        // an error too.
        QString* value = arg == QLatin1String("--node")     ? &node
                         : arg == QLatin1String("--select") ? &select
                         : arg == QLatin1String("--save")   ? &save
                         : arg == QLatin1String("--shot")   ? &shot
                                                            : nullptr;
        if (value) {
            if (i + 1 >= args.size()) return -1;
            *value = args[++i];
        } else if (arg.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return -1;
        } else {
            file = arg;
        }
    }
    if (file.isEmpty()) return -1;
    TOpenedProject opened;
    if (!OpenProjectFile(QStringLiteral("form"), file, opened, err, true)) return 1;
    TProgettoFile& project = *opened.Project;
    TGruppoFogli* group = nullptr;
    TFoglio* sheet = nullptr;
    if (!node.isEmpty()) {
        // Groups are searched first and a sheet counts only when no group has the name, so a name
        // used by both shows the group. The first match is kept.
        for (TGruppoFogli* g : project.GetAllGroups())
            if (!group && g->Name == node) group = g;
        for (TFoglio* s : project.GetAllSheets())
            if (!group && !sheet && s->Name == node) sheet = s;
        if (!group && !sheet) {
            err << "form: " << file << " has no group or sheet " << node << '\n';
            return 1;
        }
    }
    // The data sheet and the messages as the program shows them.
    TQtUIServices services(forms);
    TServicesScope scope(services);
    // Declared before the frame built on it, so the frame is destroyed first.
    QDialog window;
    window.setWindowTitle(QStringLiteral("Tfm_framelistamateriali"));
    new QVBoxLayout(&window);
    TMaterialsPanelFrame frame(&window, project);
    frame.ShowNode(group, sheet);
    // The node's own materials and the total are set separately. A named sheet is totalled alone,
    // as it is; a group or the whole project is totalled from its unfrozen sheets together with
    // its material lists.
    if (sheet) {
        frame.SetNodeMaterials(sheet->Materials());
        frame.ShowTotal({sheet}, {});
    } else if (group) {
        frame.SetNodeMaterials(group->Materials());
        frame.ShowTotal(group->CollectUnfrozenSheets(), group->CollectMaterialLists());
    } else {
        frame.SetNodeMaterials(project.Materials());
        frame.ShowTotal(project.GetUnfrozenSheets(), project.GetAllBOMs());
    }
    if (!select.isEmpty()) {
        // Devices come before cables, so a code found among both selects the device. The lists are
        // kept in variables because the iterators point into them.
        const TDeviceItems devices = opened.Libraries.GetAllDevices(true, true);
        const auto device = std::find_if(devices.begin(), devices.end(),
                                         [&select](const TDispositivoLibreria* d) { return d->Code == select; });
        const TCableItems cables = opened.Libraries.GetAllCables(true);
        const auto cable =
            std::find_if(cables.begin(), cables.end(), [&select](const TCavoLibreria* c) { return c->Code == select; });
        if (device != devices.end()) {
            frame.SelectLibraryDevice(**device);
        } else if (cable != cables.end()) {
            frame.SelectLibraryCable(**cable);
        } else {
            err << "form: no device or cable item " << select << " in the libraries\n";
            return 1;
        }
    }
    // A fixed size set before either way of showing, so a picture does not depend on the frame's
    // own size hint.
    window.resize(900, 600);
    if (!shot.isEmpty()) {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        QApplication::processEvents();
        const QPixmap picture = window.grab();
        if (!WritePngFile(QStringLiteral("form"), shot, picture.toImage(), err)) return 1;
        out << "wrote " << shot << " (" << picture.width() << 'x' << picture.height() << ")\n";
        // A picture ends the command here, before the total is printed and before --save is
        // considered.
        return 0;
    }
    // The dialog's result is not used: however the window is closed, the total is printed and the
    // project saved if asked. The frame outlives the closed window, so its model can still be
    // read.
    window.exec();
    out << "total " << frame.Frame()->Model().TotalText() << " over " << frame.Frame()->Model().TotalRows().size()
        << " articles\n";
    if (!save.isEmpty()) {
        if (!SaveProject(project, save, out, err)) return 1;
    }
    return 0;
}

} // namespace

int RunFormCommand(const QStringList& args, QTextStream& out, QTextStream& err, const TFormShower& show) {
    // Handled before ParseArgs, which would refuse --node and --select as unknown options.
    if (!args.isEmpty() && args[0] == QLatin1String("Tfm_framelistamateriali")) {
        TFormRegistry forms;
        const TListStandardTV plans;
        RegisterDeviceForms(forms, plans);
        RegisterApplicationForms(forms);
        RegisterSettingsForms(forms);
        try {
            // A negative value means wrong usage and falls through to the usage text below.
            if (const int done = RunMaterialsFrame(args, forms, out, err); done >= 0) return done;
        } catch (const EOndaError& error) {
            err << "form: " << error.Message() << '\n';
            return 1;
        }
        err << "usage: ondatool form Tfm_framelistamateriali FILE.qmx [--node NAME] [--select CODE] [--save OUT.qmx]"
               " [--shot OUT.png]\n";
        return 2;
    }
    TFormArgs parsed;
    if (!ParseArgs(args, parsed)) {
        err << "usage: ondatool form NAME FILE.qmx TARGET [--new] [--save OUT.qmx] [--shot OUT.png]\n"
               "       ondatool form NAME FILE.qmx project [--save OUT.qmx] [--shot OUT.png]\n"
               "       ondatool form NAME FILE.qmx [--save OUT.qmx] [--shot OUT.png] (the forms of opening a project, "
               "the obsolete products wizard)\n"
               "       ondatool form Tfm_scheda_libreria FILE.qmx {LIBRARY-GUID} [--shot OUT.png]\n"
               "       ondatool form NAME --settings [--shot OUT.png]\n"
               "       ondatool form NAME --data IN.json [--shot OUT.png]\n";
        return 2;
    }
    const TListStandardTV plans;
    TFormRegistry forms;
    RegisterDeviceForms(forms, plans);
    RegisterApplicationForms(forms);
    RegisterSettingsForms(forms);
    // Checked before a file is opened or settings are loaded. The answer is 2, like wrong usage,
    // with the list of known names.
    if (!forms.Has(parsed.Form)) {
        err << "form: no form " << parsed.Form << "; the forms: " << forms.Names().join(QStringLiteral(", "))
            << '\n';
        return 2;
    }
    try {
        // ParseArgs has already refused --settings together with --data, so the order of these
        // tests decides nothing. What is left is a command on a project file.
        if (parsed.Settings) return RunOnSettings(parsed, forms, out, err, show);
        return parsed.Data.isEmpty() ? RunOnProject(parsed, forms, out, err, show)
                                     : RunWithData(parsed, forms, out, err, show);
    } catch (const EOndaError& error) {
        // Lines such as the target's description may still be buffered; flushing puts them ahead
        // of the error when both streams go to the same terminal.
        out.flush();
        err << "form: "
            << (error.Message().isEmpty() ? QStringLiteral("invalid or damaged data") : error.Message())
            << '\n';
        return 1;
    }
}
