// ondatool script: scripts compiled, run and their programs listed.
//   script compile FILE [-o OUT]          the program of a script text (OUT: FILE.bin)
//   script run FILE | -e EXPR [--budget N] [--gui]
//                                         the lines the script prints, then "Result = ...";
//                                         FILE may also be a compiled program
//   script dump PROGRAM                   a program's constants, labels and instructions

#include "Commands.h"

#include "FileAccess.h"
#include "FormRegistry.h"
#include "QtUIServices.h"
#include "ScriptComp.h"
#include "ScriptLibraries.h"
#include "UIServices.h"

#include <QApplication>
#include <QFileInfo>

namespace {

const char* const ScriptUsage = "compile FILE [-o OUT] | run FILE | -e EXPR [--budget N] [--gui] | dump PROGRAM";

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

int Run(const QStringList& args, QTextStream& out, QTextStream& err) {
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
        } else if (file.isEmpty() && !hasExpression) {
            file = args[i];
        } else {
            return 2;
        }
    }
    if (file.isEmpty() == !hasExpression) return 2;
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
            code = Run(rest, out, err);
        else if (verb == QLatin1String("dump"))
            code = Dump(rest, out);
    } catch (const EOndaError& e) {
        err << OneLine(e.Message()) << '\n';
        return 1;
    }
    if (code == 2) err << "usage: ondatool script " << ScriptUsage << '\n';
    return code;
}

const TCommandRegistrar ScriptRegistrar("script", ScriptUsage,
                                  "scripts compiled to programs, run (headless, or with --gui the program's "
                                  "dialogs) and their programs listed",
                                  &ScriptCommand, TCommandNeeds::ShownWidgets);

} // namespace
