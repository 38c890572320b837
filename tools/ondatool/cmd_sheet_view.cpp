// sheet-view: one sheet of a project file in the drawing window, edited with the mouse and the
// keys as on the program's sheet (working modes, context menus, undo and redo, saving). Its
// commands are the main window's, taken from the command table with their texts, shortcuts and
// handlers, run on a target that knows the one sheet. With --positions, after every repaint that
// changed them, the window positions of the devices and their ports are printed so that a
// script can click them.

#include "Commands.h"
#include "HeadlessRun.h"
#include "OpenedProject.h"

#include "DrawingView.h"
#include "Foglio.h"
#include "JCad.h"
#include "MainCommands.h"
#include "PCText.h"
#include "Progetto.h"
#include "SchematicUndo.h"
#include "UID.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QToolBar>

namespace {

struct TViewOptions {
    QString Path;
    int Sheet = 1;
    QString Item;
    bool Positions = false;
    // What the text editor and the open-picture dialog answer: the lines of a new text ("|"
    // between lines; none: the editor answers with nothing, which makes no text) and the file.
    QString Text;
    QString Picture;
};

bool ParseOptions(const QStringList& args, TViewOptions& options, QTextStream& err) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--positions")) {
            options.Positions = true;
        } else if (a == QLatin1String("--text") && i + 1 < args.size()) {
            options.Text = args[++i];
        } else if (a == QLatin1String("--picture") && i + 1 < args.size()) {
            options.Picture = args[++i];
        } else if ((a == QLatin1String("--sheet") || a == QLatin1String("--item")) && i + 1 < args.size()) {
            if (a == QLatin1String("--item")) {
                options.Item = args[++i];
                continue;
            }
            bool ok = false;
            options.Sheet = args[++i].toInt(&ok);
            if (!ok || options.Sheet < 1) {
                err << "sheet-view: --sheet takes a sheet number from 1\n";
                return false;
            }
        } else if (options.Path.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            options.Path = a;
        } else {
            err << "sheet-view: unknown argument " << a << '\n';
            return false;
        }
    }
    if (options.Path.isEmpty()) err << "usage: ondatool sheet-view FILE.qmx [--sheet N] [--item CODE] [--positions] [--text A|B] [--picture FILE]\n";
    return !options.Path.isEmpty();
}

// The recording UI services, with the sheet's picture file as the answer of every save dialog,
// the picture given as the answer of every open dialog (none: cancelled) and the text given as
// the lines entered in the text editor.
class TSheetViewAnswers : public TRecordingUIServices {
public:
    TSheetViewAnswers(QString imageFile, QString pictureFile, QString text)
        : FImageFile(std::move(imageFile)), FPictureFile(std::move(pictureFile)), FText(std::move(text)) {}
    bool SaveFileDialog(TFileRequest& request) override {
        request.FileName = FImageFile;
        return true;
    }
    bool OpenFileDialog(TFileRequest& request) override {
        request.FileName = FPictureFile;
        return !FPictureFile.isEmpty();
    }
    // Every form answers OK with nothing changed, but the text editor of a new text.
    int ShowForm(TFormData& form) override {
        TRecordingUIServices::ShowForm(form);
        if (auto* editor = dynamic_cast<TEditTextForm*>(&form); editor && !FText.isEmpty()) {
            editor->Lines = FText.split(u'|');
            editor->Text = editor->Lines.join(u'\n');
        }
        return ModalResultOk;
    }

private:
    QString FImageFile;
    QString FPictureFile;
    QString FText;
};

// The window point of a drawing point.
QPoint WindowPoint(TJCad& cad, TDrawingView& view, QWidget& window, TPoint p) {
    int32_t x = p.X, y = p.Y;
    cad.DrawingToScreen(x, y);
    return view.mapTo(&window, cad.SurfaceToPanel(QPoint(x, y)));
}

QString Positions(TFoglio& sheet, TJCad& cad, TDrawingView& view, QWidget& window) {
    QString text;
    for (int i = 0; i < sheet.Devices().Count(); ++i) {
        const TDispositivo& device = sheet.Devices().Item(i);
        if (!device.SymbolFigure) continue;
        const TRect box = device.SymbolFigure->Figure().GetBoundsRect().Normalized();
        const QPoint centre =
            WindowPoint(cad, view, window, {int32_t((int64_t(box.Left) + box.Right) / 2),
                                            int32_t((int64_t(box.Top) + box.Bottom) / 2)});
        text += QStringLiteral("device %1 %2 %3 %4\n").arg(i).arg(device.Code).arg(centre.x()).arg(centre.y());
        for (int k = 0; k < device.Points->Count(); ++k) {
            const TPuntoContatto& port = device.Points->Item(k);
            if (!port.Figure) continue;
            const QPoint at = WindowPoint(cad, view, window, port.Figure->Figure().GetPoint(1));
            text += QStringLiteral("port %1.%2 %3 %4\n").arg(i).arg(k).arg(at.x()).arg(at.y());
        }
    }
    return text;
}

// The table's commands on the one sheet, the parts of a command target that act on one sheet:
// saving and the sheet's picture, the sheet's editing (undo and redo, the clipboard, select all,
// the turns), its view and modes (zoom and pan, the working modes). The table's other commands
// reach no part here and do nothing.
class TSheetViewTarget : public TCommandTarget,
                         public TSaveCommands,
                         public TSheetEditCommands,
                         public TSheetViewCommands {
public:
    TSheetViewTarget(TProgettoFile& project, TFoglio& sheet, TJCad& cad, QString path, QTextStream& out,
                     QTextStream& err)
        : FProject(project), FSheet(sheet), FCad(cad), FPath(std::move(path)), FOut(out), FErr(err) {}

    // ---- saving
    void SaveImage() override {
        const QString written = FCad.SaveSheetAsBitmap();
        if (!written.isEmpty()) FOut << "image " << written << Qt::endl;
    }
    void Save() override {
        if (FProject.SaveToFile(FPath))
            FOut << "saved " << FPath << Qt::endl;
        else
            FErr << "sheet-view: " << FPath << " cannot be written\n";
    }

    // ---- the sheet's editing
    void Undo() override { FProject.Undo(); }
    void Redo() override { FProject.Redo(); }
    void Cut() override { FSheet.CutCommand(); }
    void Copy() override { FSheet.CopyCommand(); }
    void Paste() override { FSheet.PasteCommand(); }
    void Delete() override { FSheet.DeleteCommand(); }
    void SelectAll() override { FCad.SelectAllVisible(); }
    // The turns: of the device ghost in the device mode, of the selection in the selection mode.
    void Transform(TSheetTransform transform) override {
        if (FSheet.GetWorkMode() == swmDevice)
            FCad.TransformGhost(transform);
        else if (FSheet.GetWorkMode() == swmSelection)
            FCad.TransformSelection(transform);
    }

    // ---- the sheet's view and modes
    void ZoomIn() override { FCad.ZoomIn(); }
    void ZoomOut() override { FCad.ZoomOut(); }
    void ZoomSelection() override { FCad.ZoomArea(); }
    void FitPage() override { FCad.FitToWindow(); }
    void ActualSize() override { FCad.ActualSize(); }
    void Pan(bool down) override { FSheet.SetPanMode(down); }
    void SelectionTool() override { FSheet.SetWorkMode(swmSelection); }
    void InsertionTool() override { FSheet.SetWorkMode(swmDevice); }
    void ConnectionTool() override { FSheet.SetWorkMode(swmCable); }
    void DrawingTool(TDrawingTool tool) override {
        FSheet.SetWorkMode(swmFreeLine);
        const TDrawingToolInfo& info = DrawingToolInfo(tool);
        FCad.SetDrawingTool(QLatin1String(info.FigureClass), info.Layer);
    }
    void CalculationTool() override { FSheet.SetWorkMode(swmCalculation); }

private:
    TProgettoFile& FProject;
    TFoglio& FSheet;
    TJCad& FCad;
    QString FPath;
    QTextStream& FOut;
    QTextStream& FErr;
};

// The table's commands the sheet window shows, in this order, each with a key of the window's
// own beside the table's shortcut (the modes have none in the table).
struct TSheetViewCommand {
    const char* Id;
    const char* Key;
};
constexpr TSheetViewCommand SheetViewCommands[] = {
    {"SelectButton", "S"},
    {"ConnectButton", "C"},
    {"InsertButton", "D"},
    {"LineaButton", "L"},
    {"CerchioButton", "O"},
    {"RectButton", "R"},
    {"TextButton", "T"},
    {"ImageButton", "P"},
    {"CalcoloButton", "V"},
    {"Ruota90DX1", ""},
    {"Ruota90Sx1", "F3"},
    {"Ruota1801", "F2"},
    {"MirrorOrizzontale1", ""},
    {"MirrorVerticale1", ""},
    {"PanButton", "H"},
    {"ZoompButton", "+"},
    {"ZoommButton", "-"},
    {"AdattaPaginaButton", "F"},
    {"taglia1", ""},
    {"copia1", ""},
    {"incolla1", ""},
    {"Selezionatutto1", ""},
    {"Undo1", ""},
    {"Ripeti1", "Ctrl+Y"},
    {"SalvaImmagineSchema1", "B"},
    {"Salva1", "Ctrl+S"},
};

int SheetView(const QStringList& args, QTextStream& out, QTextStream& err) {
    TViewOptions options;
    if (!ParseOptions(args, options, err)) return 2;

    TListPuntatori registry;
    TListPuntatori* const savedRegistry = ListaPuntatori;
    ListaPuntatori = &registry;
    struct TRestore {
        TListPuntatori* Saved;
        ~TRestore() { ListaPuntatori = Saved; }
    } restore{savedRegistry};

    TOpenedProject opened;
    TSchematicUndoFactory undo(registry);
    opened.Host.Undo = &undo;
    if (!OpenProjectFile(QStringLiteral("sheet-view"), options.Path, opened, err, true)) return 1;
    opened.Environment.Settings().UndoEnabled = true;
    opened.Environment.Settings().UndoUnlimited = true;
    TProgettoFile& project = *opened.Project;
    const std::vector<TFoglio*> sheets = project.GetAllSheets();
    if (options.Sheet > int(sheets.size())) {
        err << "sheet-view: the project has " << sheets.size() << " sheets\n";
        return 1;
    }
    TFoglio& sheet = *sheets[size_t(options.Sheet - 1)];
    project.SetCurrentSheet(&sheet, true);
    auto* cad = dynamic_cast<TJCad*>(sheet.SheetDrawing());
    if (!cad) {
        err << "sheet-view: the sheet has no drawing\n";
        return 1;
    }
    if (!options.Item.isEmpty()) {
        TDispositivoLibreria* item = nullptr;
        TLibreria* library = nullptr;
        for (int i = 0; i < opened.Libraries.Count() && !item; ++i) {
            library = &opened.Libraries.Item(i);
            item = library->FindDevice(options.Item);
        }
        if (!item) {
            err << "sheet-view: no device item " << options.Item << '\n';
            return 1;
        }
        project.SetInsertDeviceItem(item, library);
    }

    // The sheet's picture goes beside the project file: FILE-sheetN.bmp (the drawing adds the
    // extension).
    const QFileInfo file(options.Path);
    TSheetViewAnswers imageAnswer(file.absolutePath() + u'/' + file.completeBaseName() +
                                      QStringLiteral("-sheet%1").arg(options.Sheet),
                                  options.Picture, options.Text);
    TUIServices* const savedServices = &UIServices();
    SetUIServices(&imageAnswer);
    struct TRestoreServices {
        TUIServices* Saved;
        ~TRestoreServices() { SetUIServices(Saved); }
    } restoreServices{savedServices};

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("sheet-view %1").arg(options.Path));
    auto* view = new TDrawingView(&window);
    window.setCentralWidget(view);
    cad->SetShown(true);
    view->Attach(cad);
    QToolBar* bar = window.addToolBar(QStringLiteral("Sheet"));
    bar->setObjectName(QStringLiteral("SheetBar"));
    TSheetViewTarget target(project, sheet, *cad, options.Path, out, err);
    auto* radio = new QActionGroup(&window);
    for (const TSheetViewCommand& command : SheetViewCommands) {
        const TCommandDef* def = FindCommand(QLatin1String(command.Id));
        if (!def || !def->Handler) continue;
        QString text = def->Text();
        if (def->Id == QLatin1String("InsertButton")) text += u' ' + options.Item;
        QAction* action = bar->addAction(text);
        action->setObjectName(def->Id);
        QList<QKeySequence> keys;
        if (!def->Shortcut.isEmpty()) keys << QKeySequence(def->Shortcut);
        if (*command.Key) keys << QKeySequence(QLatin1String(command.Key));
        action->setShortcuts(keys);
        action->setCheckable(def->Checkable);
        action->setChecked(def->InitiallyChecked);
        if (def->Radio) radio->addAction(action);
        QStringList keyTexts;
        for (const QKeySequence& key : keys)
            keyTexts << key.toString();
        action->setToolTip(text + QStringLiteral(" (") + keyTexts.join(QStringLiteral(", ")) +
                           QLatin1Char(')'));
        QObject::connect(action, &QAction::triggered, &window, [def, &target, cad](bool checked) {
            TCommandInput input;
            input.Checked = checked;
            def->Handler(target, input);
            cad->Refresh();
        });
    }

    QString printed;
    if (options.Positions)
        cad->OnSurfacePaint = [&](QObject*) {
            const QString now = Positions(sheet, *cad, *view, window);
            if (now == printed) return;
            printed = now;
            out << "positions\n" << now << Qt::flush;
        };
    window.resize(1400, 900);
    window.show();
    cad->Refresh();
    const int code = QApplication::exec();
    cad->OnSurfacePaint = nullptr;
    view->Attach(nullptr);
    return code;
}

const TCommandRegistrar SheetViewRegistrar(
    "sheet-view", "FILE.qmx [--sheet N] [--item CODE] [--positions]",
    "one sheet of a project in a window, edited with the mouse and keys, the main window's commands "
    "(S selection, C cable, D device of --item, free drawing L line, O circle, R rectangle, T text, "
    "P picture, V calculation view, H pan, + - F zoom, F4 F3 F2 rotate right, left, 180, F6 F5 mirror "
    "horizontally, vertically (the ghost in the device mode, the selection in the selection mode), "
    "Ctrl+X/C/V, Ctrl+A the clipboard and select all, B save image, Ctrl+Z and "
    "Ctrl+Y or Shift+Ctrl+Z undo and redo, Ctrl+S save; --positions prints the window positions of "
    "devices and ports after every change)",
    &SheetView, TCommandNeeds::ShownWidgets);

} // namespace
