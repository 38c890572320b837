#pragma once
// What the script engine's tests share: the registries made once for the test program, and
// short ways to compile and run a text.

#include "ScriptComp.h"
#include "ScriptLibraries.h"
#include "ScriptProgram.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>

// Texts printed readably by the test framework.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

class TScriptEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ScriptStartup(); }
    void TearDown() override { ScriptShutdown(); }
};

// The program of a text (ECompilerError on a compile error).
inline TProgramImage CompileImage(const QString& text) {
    TPCCompiler compiler(text);
    return ReadProgram(compiler.Compile());
}

// The compile error of a text, or "" when it compiles.
inline QString CompileError(const QString& text) {
    try {
        TPCCompiler compiler(text);
        compiler.Compile();
    } catch (const ECompilerError& e) {
        return e.Message();
    }
    return QString();
}

// The syntax-error frame around a specific message on a line.
inline QString SyntaxError(int line, const QString& message) {
    return QStringLiteral("Syntax error in  (%1): \r\n%2.").arg(line).arg(message);
}

// Runs a text through a script component: what it printed, and its internal "Result".
struct TScriptRun {
    QStringList Printed;
    TScriptValue Result;
    QString Error; // the text of a failure
};

inline TScriptRun RunText(const QString& text, uint64_t budget = 0) {
    TScriptRun run;
    PrintHooks().Print = [&](const QString& line) { run.Printed << line; };
    InternalVar().SetResult(TScriptValue());
    TPCComp comp;
    comp.SetScript(text.split(QLatin1Char('\n')));
    comp.SetBudget(budget);
    try {
        run.Result = comp.GetResult();
    } catch (const EOndaError& e) {
        run.Error = e.Message();
    }
    PrintHooks().Print = nullptr;
    return run;
}

// The value of an expression ("Result:=" expression).
inline TScriptRun Evaluate(const QString& expression) {
    return RunText(QStringLiteral("begin\nResult:=") + expression + QStringLiteral(";\nend."));
}
