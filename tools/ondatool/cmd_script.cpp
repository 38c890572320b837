// ondatool script: scripts compiled, run and their programs listed.
//   script compile FILE [-o OUT]          the program of a script text (OUT: FILE.bin)
//   script run FILE | -e EXPR [--budget N] [--gui]
//                                         the lines the script prints, then "Result = ...";
//                                         FILE may also be a compiled program
//   script run FILE --drawing FILE.pwd|new [--dump-drawing] [--save OUT.pwd] [--shot OUT.png]
//                                         FILE run as the macro of a drawing (read from
//                                         FILE.pwd, or a new one): what it prints, then the
//                                         drawing listed, saved or rendered
//   script form FORMFILE [--shot OUT.png]
//                                         the script form of the file (its script FORMFILE's
//                                         name with .PAS beside it) shown until it closes, the
//                                         lines its events print on stdout; --shot renders it.
//                                         With --shot or without a screen an event's error goes
//                                         to stderr and ends the command with 1
//   script dump PROGRAM                   a program's constants, labels and instructions

#include "Commands.h"

#include "BusyWindow.h"
#include "Canvas.h"
#include "DrawEngine.h"
#include "Drawing.h"
#include "DrawingDump.h"
#include "ToolFiles.h"

#include "FileAccess.h"
#include "FormRegistry.h"
#include "QtBusyServices.h"
#include "QtUIServices.h"
#include "ScriptComp.h"
#include "ScriptFormView.h"
#include "ScriptLibraries.h"
#include "UIServices.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <cmath>

namespace {

const char* const ScriptUsage =
    "compile FILE [-o OUT] | run FILE | -e EXPR [--budget N] [--gui] | run FILE --drawing FILE.pwd|new "
    "[--dump-drawing] [--save OUT.pwd] [--shot OUT.png] | form FORMFILE [--shot OUT.png] | dump PROGRAM";

// A drawing's --shot at this per cent of the drawing's pixels a millimetre (4), as its bitmap
// export renders it.
constexpr int32_t ShotScalePercent = 100;

// Scripts and programs larger than this are refused.
constexpr int64_t MaxScriptBytes = 16 * 1024 * 1024;

// The registries for one command: those of the tool's start-up, else started for it.
struct TScriptSession {
    TScriptSession() : Own(!ScriptStarted()) { ScriptStartup(); }
    ~TScriptSession() {
        PrintHooks() = TPrintHooks();
        if (Own) ScriptShutdown();
    }
    bool Own;
};

bool IsProgram(const QByteArray& bytes) {
    return bytes.startsWith(QByteArrayLiteral("\x05KS1.0"));
}

QString OneLine(const QString& text) {
    return QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

int Compile(const QStringList& args, QTextStream& out) {
    QString input;
    QString output;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o") && i + 1 < args.size())
            output = args[++i];
        else if (input.isEmpty())
            input = args[i];
        else
            return 2;
    }
    if (input.isEmpty()) return 2;
    if (output.isEmpty()) {
        const QFileInfo info(input);
        output = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bin");
    }
    TScriptSession session;
    TPCCompiler compiler(ScriptTextFromBytes(ReadWholeFile(input, MaxScriptBytes)));
    const QByteArray program = compiler.Compile();
    WriteWholeFile(output, program);
    out << program.size() << " bytes written to " << output << '\n';
    return 0;
}

// What a macro run on a drawing is asked to give.
struct TDrawingRun {
    QString Drawing; // a file, or "new"
    bool Dump = false;
    QString Save;
    QString Shot;
};

// What a drawing's shot shows, in world units: the work area, widened to the figures that reach
// past it with their pens and line ends.
struct TShotArea {
    int64_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

TShotArea ShotArea(const TPCDrawing& drawing) {
    TShotArea area{0, 0, drawing.WorkWidth(), drawing.WorkHeight()};
    for (const std::unique_ptr<TFigure>& figure : drawing.Figures()) {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        figure->GetExtent(maxX, maxY, minX, minY);
        const int64_t margin = std::max<int64_t>(figure->PenWidth, 1) + ArrowLength;
        area.MinX = std::min(area.MinX, minX - margin);
        area.MinY = std::min(area.MinY, minY - margin);
        area.MaxX = std::max(area.MaxX, maxX + margin);
        area.MaxY = std::max(area.MaxY, maxY + margin);
    }
    return area;
}

int RunOnDrawing(const QString& file, const TDrawingRun& run, QTextStream& out, QTextStream& err) {
    if (!run.Shot.isEmpty() && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << "ondatool: --shot needs the GUI application object\n";
        return 2;
    }
    const QStringList lines =
        ScriptTextFromBytes(ReadWholeFile(file, MaxScriptBytes)).split(QLatin1Char('\n'));
    TPCDrawing drawing;
    drawing.SetPaintDeferred(true);
    if (run.Drawing != QLatin1String("new")) drawing.LoadFromFile(run.Drawing);
    TScriptSession session;
    PrintHooks().Print = [&out](const QString& line) { out << line << '\n'; };
    PrintHooks().PrintError = [&err](const QString& line) { err << line << '\n'; };
    // With widgets, a macro that runs on shows the busy window, whose Stop ends it.
    TQtBusyServices busy;
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (widgets) SetBusyServices(&busy);
    const struct TRestoreBusy {
        bool Set;
        ~TRestoreBusy() {
            if (Set) SetBusyServices(nullptr);
        }
    } restoreBusy{widgets};
    try {
        drawing.RunMacro(lines);
    } catch (const EOndaError& e) {
        out.flush();
        err << OneLine(e.Message()) << '\n';
        return 1;
    }
    if (run.Dump) DumpDrawing(drawing, out);
    if (!run.Save.isEmpty()) {
        drawing.SaveToFile(run.Save);
        out << "wrote " << run.Save << " (" << drawing.FigureCount() << " figures)\n";
    }
    if (!run.Shot.isEmpty()) {
        // The work area (in tenths of a millimetre), widened to whole figures, at the shot's
        // scale; the canvas refuses a picture too large.
        const double pixelsPerUnit = ShotScalePercent / 100.0 * drawing.BasePixelsPerMM() / 10.0;
        const TShotArea area = ShotArea(drawing);
        TImageCanvas canvas(static_cast<int>(std::ceil(double(area.MaxX - area.MinX) * pixelsPerUnit)),
                            static_cast<int>(std::ceil(double(area.MaxY - area.MinY) * pixelsPerUnit)),
                            drawing.BackGround());
        // The area's corner that the work area's zero corner is drawn towards goes to pixel 0.
        const bool fromRight = drawing.HorizontalZero() == vzRight;
        const bool fromBottom = drawing.VerticalZero() == vzBottom;
        const double left = fromRight ? drawing.WorkWidth() - area.MaxX : area.MinX;
        const double top = fromBottom ? drawing.WorkHeight() - area.MaxY : area.MinY;
        drawing.DrawToDC(canvas, static_cast<int32_t>(std::lround(-left * pixelsPerUnit)),
                         static_cast<int32_t>(std::lround(-top * pixelsPerUnit)), ShotScalePercent);
        if (!WritePngFile(QStringLiteral("script"), run.Shot, canvas.Image(), err)) return 1;
        out << "wrote " << run.Shot << " (" << canvas.Image().width() << "x" << canvas.Image().height()
            << ")\n";
    }
    return 0;
}

int RunScript(const QStringList& args, QTextStream& out, QTextStream& err) {
    TDrawingRun onDrawing;
    QString file;
    QString expression;
    bool hasExpression = false;
    bool gui = false;
    uint64_t budget = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-e") && i + 1 < args.size()) {
            expression = args[++i];
            hasExpression = true;
        } else if (args[i] == QLatin1String("--budget") && i + 1 < args.size()) {
            bool ok = false;
            budget = args[++i].toULongLong(&ok);
            if (!ok || budget == 0) return 2;
        } else if (args[i] == QLatin1String("--gui")) {
            gui = true;
        } else if (args[i] == QLatin1String("--drawing") && i + 1 < args.size()) {
            onDrawing.Drawing = args[++i];
        } else if (args[i] == QLatin1String("--dump-drawing")) {
            onDrawing.Dump = true;
        } else if (args[i] == QLatin1String("--save") && i + 1 < args.size()) {
            onDrawing.Save = args[++i];
        } else if (args[i] == QLatin1String("--shot") && i + 1 < args.size()) {
            onDrawing.Shot = args[++i];
        } else if (file.isEmpty() && !hasExpression) {
            file = args[i];
        } else {
            return 2;
        }
    }
    if (file.isEmpty() == !hasExpression) return 2;
    const bool drawingAsked = onDrawing.Dump || !onDrawing.Save.isEmpty() || !onDrawing.Shot.isEmpty();
    if (onDrawing.Drawing.isEmpty()) {
        if (drawingAsked) return 2;
    } else {
        if (hasExpression || gui || budget != 0) return 2;
        return RunOnDrawing(file, onDrawing, out, err);
    }
    if (gui && !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        err << "ondatool: --gui needs a display\n";
        return 2;
    }
    TScriptSession session;
    TFormRegistry forms;
    TQtUIServices qtServices(forms);
    if (gui) SetUIServices(&qtServices);
    struct TRestore {
        bool Gui;
        ~TRestore() {
            if (Gui) SetUIServices(nullptr);
        }
    } restore{gui};
    PrintHooks().Print = [&out](const QString& line) { out << line << '\n'; };
    PrintHooks().PrintError = [&err](const QString& line) { err << line << '\n'; };
    try {
        TScriptValue result;
        const QByteArray bytes = hasExpression ? QByteArray() : ReadWholeFile(file, MaxScriptBytes);
        if (!hasExpression && IsProgram(bytes)) {
            TBinProg program(bytes);
            program.SetBudget(budget);
            InternalVar().SetResult(TScriptValue());
            program.Run();
            result = InternalVar().Result();
        } else {
            TPCComp comp;
            comp.SetBudget(budget);
            if (gui) comp.SetHook([] { QCoreApplication::processEvents(); });
            if (hasExpression)
                comp.SetExpression(expression);
            else
                comp.SetScript(ScriptTextFromBytes(bytes).split(QLatin1Char('\n')));
            result = comp.GetResult();
        }
        out << "Result = " << (result.IsArray() ? QStringLiteral("(array)") : result.ToString()) << '\n';
    } catch (const EOndaError& e) {
        out.flush();
        err << OneLine(e.Message()) << '\n';
        return 1;
    }
    return 0;
}

// Whether no one may answer a window: a shot, or a platform without a screen.
bool Unattended(const QString& shot) {
    const QString platform = QGuiApplication::platformName();
    return !shot.isEmpty() || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

int ShowForm(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString formFile;
    QString shot;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
            shot = args[++i];
        else if (formFile.isEmpty())
            formFile = args[i];
        else
            return 2;
    }
    if (formFile.isEmpty()) return 2;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        err << "ondatool: script form needs widgets\n";
        return 2;
    }
    TScriptSession session;
    InstallScriptFormViews();
    TFormRegistry forms;
    TQtUIServices services(forms);
    // Unattended, nothing waits for a person: messages and dialogs go to stderr and are answered
    // as a cautious user would (the services' fallback), a modal form is refused, and an event's
    // error goes to stderr and ends the command with 1, as a script's error does in "script run".
    const bool unattended = Unattended(shot);
    bool failed = false;
    SetUIServices(unattended ? nullptr : &services);
    if (unattended) {
        SetScriptFormErrorSink([&](const QString& message) {
            out.flush();
            err << OneLine(message) << '\n';
            err.flush();
            failed = true;
        });
        ScriptFormRunner() = [shown = ScriptFormRunner()](const QString& file, bool modal) -> int {
            if (modal)
                throw ECompilerError(QStringLiteral("A modal form waits for its user: not shown here"));
            return shown(file, modal);
        };
    }
    const struct TRestore {
        ~TRestore() {
            SetScriptFormErrorSink(nullptr);
            SetUIServices(nullptr);
            RemoveScriptFormViews();
        }
    } restore;
    PrintHooks().Print = [&out](const QString& line) {
        out << line << '\n';
        out.flush();
    };
    PrintHooks().PrintError = [&err](const QString& line) { err << line << '\n'; };
    std::unique_ptr<TScriptFormWindow> form = LoadScriptForm(formFile);
    const auto run = [&]() -> int {
        if (failed) return 1;
        if (!shot.isEmpty()) {
            form->show();
            QCoreApplication::processEvents();
            if (failed) return 1;
            if (!WritePngFile(QStringLiteral("script"), shot, form->grab().toImage(), err)) return 1;
            out << "wrote " << shot << " (" << form->width() << "x" << form->height() << ")\n";
            return 0;
        }
        // Shown until it is closed (or hidden by its close handler), or unattended until an
        // event fails.
        QEventLoop loop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (failed || !form->isVisible()) loop.quit();
        });
        form->setAttribute(Qt::WA_QuitOnClose, false);
        form->show();
        watch.start(100);
        loop.exec();
        return failed ? 1 : 0;
    };
    const int code = run();
    // Its OnDestroy runs now, while an error of it still counts.
    form.reset();
    return failed ? 1 : code;
}

int Dump(const QStringList& args, QTextStream& out) {
    if (args.size() != 1) return 2;
    TScriptSession session;
    out << DumpProgram(ReadProgram(ReadWholeFile(args[0], MaxScriptBytes)));
    return 0;
}

int ScriptCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) {
        err << "usage: ondatool script " << ScriptUsage << '\n';
        return 2;
    }
    const QString verb = args[0];
    const QStringList rest = args.mid(1);
    int code = 2;
    try {
        if (verb == QLatin1String("compile"))
            code = Compile(rest, out);
        else if (verb == QLatin1String("run"))
            code = RunScript(rest, out, err);
        else if (verb == QLatin1String("dump"))
            code = Dump(rest, out);
        else if (verb == QLatin1String("form"))
            code = ShowForm(rest, out, err);
    } catch (const EOndaError& e) {
        err << OneLine(e.Message()) << '\n';
        return 1;
    }
    if (code == 2) err << "usage: ondatool script " << ScriptUsage << '\n';
    return code;
}

const TCommandRegistrar
    ScriptRegistrar("script", ScriptUsage,
                    "scripts compiled to programs, run (headless, or with --gui the program's "
                    "dialogs) and their programs listed",
                    &ScriptCommand, TCommandNeeds::ShownWidgets);

} // namespace
