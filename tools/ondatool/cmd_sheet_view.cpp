// sheet-view: one sheet of a project file in the drawing window, edited with the mouse and the
// keys as on the program's sheet (working modes, context menus, undo and redo, saving). With
// --positions, after every repaint that changed them, the window positions of the devices and
// their ports are printed so that a script can click them.

#include "Commands.h"
#include "HeadlessRun.h"
#include "OpenedProject.h"

#include "DrawingView.h"
#include "Foglio.h"
#include "JCad.h"
#include "PCText.h"
#include "Progetto.h"
#include "SchematicUndo.h"
#include "UID.h"

#include <QAction>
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
    const auto add = [&](const QString& name, const QString& text, const QKeySequence& key, auto run) {
        QAction* action = bar->addAction(text);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setToolTip(text + QStringLiteral(" (") + key.toString() + QLatin1Char(')'));
        QObject::connect(action, &QAction::triggered, &window, [run, cad] {
            run();
            cad->Refresh();
        });
    };
    const auto mode = [&sheet](int m) { return [&sheet, m] { sheet.SetWorkMode(m); }; };
    add(QStringLiteral("SelectMode"), QStringLiteral("Selection"), QKeySequence(Qt::Key_S), mode(swmSelection));
    add(QStringLiteral("CableMode"), QStringLiteral("Cable"), QKeySequence(Qt::Key_C), mode(swmCable));
    add(QStringLiteral("DeviceMode"), QStringLiteral("Device ") + options.Item, QKeySequence(Qt::Key_D),
        mode(swmDevice));
    // The free-drawing mode with the figure class it draws and its layer.
    struct TDrawTool {
        const char* Name;
        const char* Text;
        Qt::Key Key;
        const char* FigureClass;
        int Layer;
    };
    for (const TDrawTool& tool : {TDrawTool{"LineMode", "Line", Qt::Key_L, "TPCLine", slDraw},
                                  TDrawTool{"CircleMode", "Circle", Qt::Key_O, "TPCCircle", slDraw},
                                  TDrawTool{"RectangleMode", "Rectangle", Qt::Key_R, "TPCRectangle", slDraw},
                                  TDrawTool{"EllipseMode", "Ellipse", Qt::Key_E, "TPCEllipse", slDraw},
                                  TDrawTool{"TextMode", "Text", Qt::Key_T, "TPCMultiLineDraw", slTextDraw},
                                  TDrawTool{"PictureMode", "Picture", Qt::Key_P, "TPCImmagineWMF", slDraw}})
        add(QLatin1String(tool.Name), QLatin1String(tool.Text), QKeySequence(tool.Key), [&sheet, cad, tool] {
            sheet.SetWorkMode(swmFreeLine);
            cad->SetDrawingTool(QLatin1String(tool.FigureClass), tool.Layer);
        });
    add(QStringLiteral("CalcMode"), QStringLiteral("Calculation view"), QKeySequence(Qt::Key_V),
        mode(swmCalculation));
    // The turns: of the device ghost in the device mode, of the selection in the selection mode.
    struct TTurn {
        const char* Name;
        const char* Text;
        Qt::Key Key;
        int Kind;
    };
    for (const TTurn& turn :
         {TTurn{"TurnRight", "Rotate right", Qt::Key_F4, 3}, TTurn{"TurnLeft", "Rotate left", Qt::Key_F3, 1},
          TTurn{"TurnHalf", "Rotate 180", Qt::Key_F2, 2},
          TTurn{"MirrorH", "Mirror horizontally", Qt::Key_F6, 4},
          TTurn{"MirrorV", "Mirror vertically", Qt::Key_F5, 5}})
        add(QLatin1String(turn.Name), QLatin1String(turn.Text), QKeySequence(turn.Key), [&sheet, cad, turn] {
            if (sheet.GetWorkMode() == swmDevice)
                cad->TransformGhost(turn.Kind);
            else if (sheet.GetWorkMode() == swmSelection)
                cad->TransformSelection(turn.Kind);
        });
    add(QStringLiteral("Pan"), QStringLiteral("Pan"), QKeySequence(Qt::Key_H),
        [&sheet] { sheet.SetPanMode(!sheet.GetPanMode()); });
    add(QStringLiteral("ZoomIn"), QStringLiteral("Zoom in"), QKeySequence(Qt::Key_Plus), [cad] { cad->ZoomIn(); });
    add(QStringLiteral("ZoomOut"), QStringLiteral("Zoom out"), QKeySequence(Qt::Key_Minus), [cad] { cad->ZoomOut(); });
    add(QStringLiteral("Fit"), QStringLiteral("Fit"), QKeySequence(Qt::Key_F), [cad] { cad->FitToWindow(); });
    add(QStringLiteral("Undo"), QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [&project] { project.Undo(); });
    add(QStringLiteral("Redo"), QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y), [&project] { project.Redo(); });
    add(QStringLiteral("SaveImage"), QStringLiteral("Save image"), QKeySequence(Qt::Key_B), [cad, &out] {
        const QString written = cad->SaveSheetAsBitmap();
        if (!written.isEmpty()) out << "image " << written << Qt::endl;
    });
    add(QStringLiteral("Save"), QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [&project, &options, &out, &err] {
        if (project.SaveToFile(options.Path))
            out << "saved " << options.Path << Qt::endl;
        else
            err << "sheet-view: " << options.Path << " cannot be written\n";
    });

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

const TCommandRegistrar Registrar(
    "sheet-view", "FILE.qmx [--sheet N] [--item CODE] [--positions]",
    "one sheet of a project in a window, edited with the mouse and keys (S selection, C cable, D device "
    "of --item, free drawing L line, O circle, R rectangle, E ellipse, T text, P picture, V calculation "
    "view, H pan, + - F zoom, F4 F3 F2 rotate right, left, 180, F6 F5 mirror horizontally, vertically "
    "(the ghost in the device mode, the selection in the selection mode), B save image, Ctrl+Z/Y undo "
    "and redo, Ctrl+S save; --positions prints the window positions of devices and ports after every "
    "change)",
    &SheetView, TCommandNeeds::ShownWidgets);

} // namespace
