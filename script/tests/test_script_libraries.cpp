// The standard units, the script component and macro files.

#include "ScriptTestKit.h"

#include "DateTime.h"
#include "Formatting.h"
#include "Sanitizers.h"
#include "UIServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <sys/stat.h>

namespace {

// Installs scripted UI services for one test.
struct TScriptedUI {
    // A member, so it exists before the constructor body hands out its address, and the destructor
    // body takes that address back before the object is destroyed.
    TScriptedUIServices Services;
    TScriptedUI() { SetUIServices(&Services); }
    // Sets null rather than whatever was installed before, so these must not be nested: the end of
    // an inner one would leave the outer one uninstalled.
    ~TScriptedUI() { SetUIServices(nullptr); }
};

// Runs with fixed number and date conventions.
struct TFixedFormats {
    // The initialiser runs before the constructor body, so this holds the settings as they were
    // before the defaults replace them.
    TFormatSettings Saved = CurrentFormatSettings();
    TFixedFormats() { SetCurrentFormatSettings(TFormatSettings()); }
    // Runs on every way out of the test, a failed ASSERT included, so the defaults do not leak
    // into later tests.
    ~TFixedFormats() { SetCurrentFormatSettings(Saved); }
};

} // namespace

// Evaluates expressions inside a small script and compares the results as text, which is why the
// formats are fixed first. The script declares x and never assigns it, so x stands for an empty
// value in the VarType and VarIsEmpty cases.
TEST(ScriptLibraries, RoutinesGiveTheirResults) {
    TFixedFormats formats;
    // Some expectations turn on an edge. 1.125 is an exact half at two decimals and must go up to
    // 1.13, where rounding to even would give 1.12. '03/04/2021' is read day first, hence
    // 2021-04-03. Copy from position 5 for 10 characters stops at the end of the text, and from
    // position 7 of 'abc' it gives an empty text. C++ turns the \t in the Trim case into a real
    // tab before the script sees it.
    const std::pair<const char*, const char*> cases[] = {
        {"Length('abcd')", "4"},
        {"Pos('z', 'abc')", "0"},
        {"Pos('c', 'abc')", "3"},
        {"Copy('abcdef', 5, 10)", "ef"},
        {"Copy('abc', 7, 1)", ""},
        {"UpCase('xy')", "X"},
        {"UpCase('')", ""},
        {"VarType(x)", "0"},
        {"VarType(1)", "3"},
        {"VarType(1.5)", "5"},
        {"VarType(True)", "11"},
        {"VarType('s')", "256"},
        {"VarType([1])", "8204"},
        {"VarType(EncodeDate(2020, 1, 2))", "7"},
        {"IOResult", "0"},
        {"VarToStr(2.5)", "2.5"},
        {"VarIsEmpty(x)", "True"},
        {"VarAsType('12', 3) + 1", "13"},
        {"IntToHex(255, 4)", "00FF"},
        {"IntToStr(-12)", "-12"},
        {"Format('%d-%s-%.2f', [5, 'a', 1.125])", "5-a-1.13"},
        {"Format('%5d|%-3s|', [42, 'x'])", "   42|x  |"},
        {"AnsiUpperCase('àb')", "ÀB"},
        {"Trim('  a b \t')", "a b"},
        {"TrimLeft('  a ')", "a "},
        {"FloatToStr(1/3)", "0.333333333333333"},
        {"FloatToStr(100000000000.0 * 1000000000.0)", "1E20"},
        {"StrToInt(' 12 ')", "12"},
        {"StrToFloat('2.5') * 2", "5"},
        {"FormatFloat('#,##0.00', 1234.5)", "1,234.50"},
        {"DateToStr(EncodeDate(2024, 2, 29))", "29/02/2024"},
        {"FormatDateTime('yyyy-mm-dd', '03/04/2021')", "2021-04-03"},
        {"AnsiCompareText('abc', 'ABC')", "0"},
    };
    for (const auto& [expression, expected] : cases) {
        SCOPED_TRACE(expression);
        // One arg call is enough and must stay the last: inserted text is not scanned again,
        // whereas a second call would take the %5 in '%5d|%-3s|' for a place marker.
        const TScriptRun run = RunText(
            QStringLiteral("var x: Variant;\nbegin\nResult := %1;\nend.").arg(QString::fromUtf8(expression)));
        EXPECT_EQ(run.Error, QString());
        EXPECT_EQ(run.Result.ToString(), QString::fromUtf8(expected));
    }
}

// Covers routines that change a variable passed to them: the body calls the routine, then builds
// Result from the variable, so a change that stayed inside the routine would show as the old
// value.
TEST(ScriptLibraries, VarArgumentsAreWrittenBack) {
    TFixedFormats formats;
    // Val gives the number and an error position counted from 1: '12a4' fails at its third
    // character, so a is 0 and b is 3, while '123' gives 123 and position 0. The bar after
    // SetLength(s, 5) makes the two added blanks visible. Move replaces the whole text 'x' with
    // 42.
    const std::pair<const char*, const char*> cases[] = {
        {"s := 'abc'; SetLength(s, 5); Result := s + '|'", "abc  |"},
        {"s := 'abc'; SetLength(s, 1); Result := s", "a"},
        {"s := 'ad'; Insert('bc', s, 2); Result := s", "abcd"},
        {"Val('12a4', a, b); Result := IntToStr(a) + '/' + IntToStr(b)", "0/3"},
        {"Val('123', a, b); Result := IntToStr(a) + '/' + IntToStr(b)", "123/0"},
        {"DecodeDate(EncodeDate(2001, 9, 8), a, b, c); Result := Format('%d %d %d', [a, b, c])", "2001 9 8"},
        {"s := 'x'; Move(42, s, 4); Result := s", "42"},
        {"s := 'x'; VarClear(s); Result := VarIsEmpty(s)", "True"},
        {"VarCopy(s, 'y'); Result := s", "y"},
        {"Str(5, s); Result := s", "5"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        const TScriptRun run = RunText(
            QStringLiteral("var s, a, b, c: Variant;\nbegin\n%1;\nend.").arg(QString::fromUtf8(body)));
        EXPECT_EQ(run.Error, QString());
        EXPECT_EQ(run.Result.ToString(), QString::fromUtf8(expected));
    }
}

// Checks that bad input is reported through the run's Error, whatever its wording. Format fails
// both on a value of the wrong kind and on a missing one, and 30 February is refused rather than
// carried over into March.
TEST(ScriptLibraries, ConversionErrorsEndTheRun) {
    for (const char* expression :
         {"StrToInt('12x')", "StrToFloat('x')", "StrToDate('not a date')", "Format('%d', ['a'])",
          "Format('%d %d', [1])", "EncodeDate(2021, 2, 30)"}) {
        SCOPED_TRACE(expression);
        EXPECT_FALSE(Evaluate(QString::fromUtf8(expression)).Error.isEmpty());
    }
}

TEST(ScriptLibraries, PrintJoinsItsValuesAsText) {
    TFixedFormats formats;
    // The values of a call are joined with nothing between them and each call gives one entry. The
    // unassigned e adds no text, so the second call gives "1.5True".
    const TScriptRun run = RunText(
        QStringLiteral("var e: Variant; begin Print('n=', 5); Print(1.5, True, e); Print('only'); end."));
    EXPECT_EQ(run.Error, QString());
    EXPECT_EQ(run.Printed, (QStringList{"n=5", "1.5True", "only"}));
    // With no hook set, printing does nothing visible; PrintError still raises its flag.
    PrintHooks().ErrorFlag = false;
    TPCComp comp;
    comp.SetScript({QStringLiteral("begin PrintError('bad'); end.")});
    comp.GetResult();
    EXPECT_TRUE(PrintHooks().ErrorFlag);
}

TEST(ScriptLibraries, DialogsAskTheUIServicesAndGiveModalResults) {
    TScriptedUI ui;
    // The prepared answer comes back to the script unchanged as the dialog's result. It serves one
    // dialog: the later MessageDlgPos call gets the default for an unanswered dialog, not 8.
    ui.Services.AnswerDialog(8);
    const TScriptRun run =
        Evaluate(QStringLiteral("MessageDlg('Continue?', mtConfirmation, [mbYes, mbNo, mbAll], 0)"));
    EXPECT_EQ(run.Result.ToString(), QStringLiteral("8"));
    ASSERT_EQ(ui.Services.Requests().size(), 1);
    const TUIRequest& request = ui.Services.Requests()[0];
    EXPECT_EQ(request.Dialog.DialogType, 3);
    // The script's set of buttons arrives packed in one value, which DialogButtons unpacks into a
    // list for comparing.
    EXPECT_EQ(DialogButtons(request.Dialog.Buttons), (QList<int>{dbYes, dbNo, dbAll}));
    EXPECT_FALSE(request.Dialog.HasPosition);

    // Unanswered: the first button; with a position.
    EXPECT_EQ(
        Evaluate(QStringLiteral("MessageDlgPos('?', mtWarning, [mbNo, mbYes], 0, 10, 20)")).Result.ToString(),
        QStringLiteral("6"));
    // The script wrote [mbNo, mbYes] and still got 6, the result of Yes: the first button is the
    // first in the buttons' own order, not in the order written.
    EXPECT_TRUE(ui.Services.Requests().last().Dialog.HasPosition);
    EXPECT_EQ(ui.Services.Requests().last().Dialog.Y, 20);

    ui.Services.AnswerInput(true, QStringLiteral("typed"));
    EXPECT_EQ(Evaluate(QStringLiteral("InputBox('c', 'p', 'def')")).Result.ToString(),
              QStringLiteral("typed"));
    // A refused input makes InputBox give back the caller's default, 'def', rather than an empty
    // text.
    ui.Services.AnswerInput(false);
    EXPECT_EQ(Evaluate(QStringLiteral("InputBox('c', 'p', 'def')")).Result.ToString(), QStringLiteral("def"));
    ui.Services.AnswerInput(true, QStringLiteral("v"));
    // InputQuery answers in two ways, a Boolean result and the text written into s. Result is set
    // inside the if, so "v" proves both: True was returned and 'old' was replaced.
    const TScriptRun query = RunText(QStringLiteral(
        "var s: Variant; begin s := 'old'; if InputQuery('c', 'p', s) then Result := s; end."));
    EXPECT_EQ(query.Result.ToString(), QStringLiteral("v"));
}

TEST(ScriptLibraries, ComponentEvaluatesExpressionsAndCompilesOnce) {
    TPCComp comp;
    comp.SetExpression(QStringLiteral("20 + 22"));
    EXPECT_EQ(comp.GetResult().ToString(), QStringLiteral("42"));
    // The runner's address stands for the compiled program: if the second GetResult compiled
    // again, the pointer compared below would be expected to differ.
    TPCRuner* runner = comp.Runner();
    EXPECT_EQ(comp.GetResult().ToString(), QStringLiteral("42"));
    EXPECT_EQ(comp.Runner(), runner); // not compiled again
    // A new expression must drop the program compiled for the old one, or GetResult would still
    // give 42. The semicolon already in the text is not doubled in the generated line.
    comp.SetExpression(QStringLiteral("1;"));
    EXPECT_EQ(comp.Script()[1], QStringLiteral("Result:=1;"));
    EXPECT_EQ(comp.GetResult().ToString(), QStringLiteral("1"));

    TPCComp fresh;
    EXPECT_THROW(fresh.Run(), EOndaError); // message 57
    try {
        // EXPECT_THROW swallows the exception, so the call is made once more to read its message.
        fresh.Run();
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Compile before run"));
    }
}

TEST(ScriptLibraries, ParametersAreSubstitutedFromTheirCharacterToTheEndOfTheName) {
    TPCComp comp;
    // SetOptions takes a set of bits and pouseparams is a bit's position, hence the shift.
    comp.SetOptions(1u << pouseparams);
    // The second parameter has a blank between @ and its name. Substitution covers that blank too,
    // so "@ y" becomes "1" with nothing left over, and the line computes 5 * 2 + 1 = 11.
    comp.SetScript(
        {QStringLiteral("begin"), QStringLiteral("Result := @X * 2 + @ y;"), QStringLiteral("end.")});
    // An ASSERT, since the indexing that follows needs the elements to be there.
    ASSERT_EQ(comp.Params().size(), 2u);
    EXPECT_EQ(comp.Params()[0].Name, QStringLiteral("X"));
    // Names match without regard to case: "x" sets the parameter written X, and "Y" below sets the
    // one written y.
    comp.SetParam(QStringLiteral("x"), TScriptValue(5));
    comp.SetParam(QStringLiteral("Y"), TScriptValue(1));
    EXPECT_EQ(comp.ChangedScript()[1], QStringLiteral("Result := 5 * 2 + 1;"));
    EXPECT_EQ(comp.GetResult().ToString(), QStringLiteral("11"));
    // The text loses parameters it no longer names.
    comp.SetScript({QStringLiteral("begin Result := @Z; end.")});
    ASSERT_EQ(comp.Params().size(), 1u);
    EXPECT_EQ(comp.Params()[0].Name, QStringLiteral("Z"));

    try {
        comp.SetParamChar(QLatin1Char('q'));
        // Reached only if the letter was accepted; a letter as parameter character must throw.
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("q - invalid ParamChar value"));
    }
    comp.SetParamChar(QLatin1Char(':'));
    EXPECT_EQ(comp.ParamChar(), QLatin1Char(':'));
}

TEST(ScriptLibraries, ScriptsReachTheirComponentAndNamedObjects) {
    // The form owns the component created below and deletes it as its QObject child, so the test
    // does not delete it.
    QObject form;
    auto* comp = new TPCComp(&form);
    // The object name is what the script uses to reach the component, as Script1.
    comp->setObjectName(QStringLiteral("Script1"));
    // Assigning Script1.Expression changes the component whose program is running. That program
    // still goes on to its end: the result is 2, from the second component, while the new
    // expression 6*7 is merely stored.
    comp->SetScript(
        {QStringLiteral("var c: TPCComp; begin Script1.Expression := '6*7'; c := TPCComp.Create(nil); "
                        "c.Expression := '1+1'; Result := c.Result; end.")});
    EXPECT_EQ(comp->GetResult().ToString(), QStringLiteral("2"));
    EXPECT_EQ(comp->Expression(), QStringLiteral("6*7"));
    // The component made without an owner belongs to the running one.
    EXPECT_EQ(comp->findChildren<TPCComp*>().size(), 1);
}

TEST(ScriptLibraries, ScopedDynamicVariablesAreSeenOnlyByTheirComponent) {
    QObject owner;
    int stored = 0;
    auto* comp = new TPCComp(&owner);
    // The name arrives in upper case though the script writes Speed, so the comparison must be
    // with "SPEED". The answer -1 means that the name is not known here.
    comp->VarNameToId = [](const QString& name) { return name == QLatin1String("SPEED") ? 1 : -1; };
    comp->GetVar = [&stored](int) { return TScriptValue(stored); };
    comp->SetVar = [&stored](int, const TScriptValue& v) { stored = v.ToInt(); };
    comp->Loaded();
    comp->SetScript({QStringLiteral("begin Speed := Speed + 5; end.")});
    // Set after the script was given, so that 15 proves the variable is read through GetVar while
    // the script runs: 10 + 5.
    stored = 10;
    comp->GetResult();
    EXPECT_EQ(stored, 15);
    // This component has no hooks, so Speed must be an unknown name to it even while the first
    // component is alive.
    TPCComp other;
    other.SetScript({QStringLiteral("begin Speed := 1; end.")});
    EXPECT_THROW(other.GetResult(), ECompilerError);
}

TEST(ScriptLibraries, MacroFilesRunAsUtf8OrCp1252AndAMissingOneIsSaid) {
    TScriptedUI ui;
    QTemporaryDir dir;
    const QString utf8 = dir.filePath(QStringLiteral("utf8.mac"));
    const QString latin = dir.filePath(QStringLiteral("latin.mac"));
    QFile f1(utf8);
    ASSERT_TRUE(f1.open(QIODevice::WriteOnly));
    f1.write("begin Result := 'caf\xc3\xa9'; end.");
    // Closing writes out the buffered bytes; without it the macro could be read before its text is
    // on disk.
    f1.close();
    QFile f2(latin);
    ASSERT_TRUE(f2.open(QIODevice::WriteOnly));
    // A lone E9 byte followed by an apostrophe is not valid UTF-8, so the file has to be read as
    // CP1252, where E9 is é. The first file holds the same letter as the two bytes C3 A9.
    f2.write("begin Result := 'caf\xe9'; end.");
    f2.close();
    EXPECT_EQ(RunMacroFile(utf8, nullptr).ToString(), QStringLiteral("café"));
    EXPECT_EQ(Evaluate(QStringLiteral("RunMacro('%1')").arg(latin)).Result.ToString(),
              QStringLiteral("café"));
    const QString missing = dir.filePath(QStringLiteral("none.mac"));
    // A missing file does not throw: the caller gets an empty value and the user gets a message.
    // The count of one below also shows that the two good macros asked the UI for nothing.
    EXPECT_TRUE(RunMacroFile(missing, nullptr).IsEmpty());
    ASSERT_EQ(ui.Services.Requests().size(), 1);
    EXPECT_EQ(ui.Services.Requests()[0].Text, QStringLiteral("File %1 not found").arg(missing));
}

TEST(ScriptLibraries, AMacroFileThatIsNoRegularFileIsSaidToBeWhatItIsAndNotRead) {
    TScriptedUI ui;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.mac"));
    // A FIFO has to be made by a system call, which takes the path as bytes in the file system's
    // encoding; 0 means success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const struct {
        QString File;
        QString Kind;
    } cases[] = {{QStringLiteral("/dev/zero"), QStringLiteral("a device")},
                 {fifo, QStringLiteral("a FIFO (named pipe)")},
                 {dir.path(), QStringLiteral("a folder")}};
    for (const auto& c : cases) {
        // Drops the previous case's message, so that the count of one and the index 0 below refer
        // to this case.
        ui.Services.Clear();
        // Read, the device would never end and the FIFO would wait for a writer.
        EXPECT_TRUE(Evaluate(QStringLiteral("RunMacro('%1')").arg(c.File)).Result.IsEmpty());
        ASSERT_EQ(ui.Services.Requests().size(), 1);
        EXPECT_EQ(
            ui.Services.Requests()[0].Text.toStdString(),
            ("'" + c.File + "' is " + c.Kind +
             ", not a regular file (only a regular file of at most 16 MiB is read as a file of its kind)")
                .toStdString());
    }
}

// Macros run from scripts are nested calls of the run that started them: one count of nested
// calls and one limit for the script's routines and the macros, so that a macro calling itself,
// two calling each other and a component running its own script end with "Stack overflow" (the
// native stack never runs out, also with a sanitizer's larger frames on a thread's stack).
// The main thread's usual stack; the address sanitizer's unoptimised frames with their guard
// zones take several times the room of the program's own, so its builds give the run more.
#if ONDA_ADDRESS_SANITIZER
constexpr uint RunStackSize = 64 * 1024 * 1024;
#else
constexpr uint RunStackSize = 8 * 1024 * 1024;
#endif

TEST(ScriptLibraries, NestedMacrosShareTheCallLimitWithTheScriptsRoutines) {
    TScriptedUI ui;
    QTemporaryDir dir;
    // The QFile is local to the lambda, so it is closed and its text written out before the path
    // is returned to the caller.
    const auto write = [&](const QString& name, const QString& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return dir.filePath(name);
    };
    // The path is worked out before the file exists, because the macro's text has to contain its
    // own path. The pair a.pas and b.pas below needs the same order.
    const QString self = dir.filePath(QStringLiteral("m.pas"));
    write(QStringLiteral("m.pas"), QStringLiteral("begin Print('m'); RunMacro('%1') end.").arg(self));
    const QString a = dir.filePath(QStringLiteral("a.pas"));
    const QString b = dir.filePath(QStringLiteral("b.pas"));
    write(QStringLiteral("a.pas"), QStringLiteral("begin Print('a'); RunMacroFriend('%1', nil) end.").arg(b));
    write(QStringLiteral("b.pas"), QStringLiteral("begin Print('b'); RunMacro('%1') end.").arg(a));
    // Q does nothing, but calling it makes the macro need one nested call more than its own run,
    // which separates the cases at the limit.
    const QString leaf = write(QStringLiteral("leaf.pas"),
                               QStringLiteral("procedure Q; begin end; begin Q; Result := 'leaf'; end."));
    // Calls of P open before the macro runs: the macro's run is call n + 1, its Q call n + 2.
    const QString deep =
        QStringLiteral("var n: Integer; procedure P; begin n := n + 1; if n < %1 then P else "
                       "RunMacro('%2'); end; begin n := 0; P; Result := Result + ' ' + IntToStr(n); end.");

    struct TCase {
        const char* Name;
        QString Text;
        QString Error;
        int Printed; // lines printed by the macros before the limit
        QString Result;
    };
    // The limit is 1001 nested calls. A macro prints before it starts the next, so 1001 lines
    // appear and the 1002nd start fails. With 999 calls of P open, the leaf's run is call 1000 and
    // its Q call 1001, which passes. With 1000 open, Q would be call 1002; with 1001 open, the
    // macro's run itself would be. In the passing case the macro's Result is left in the caller's
    // Result, giving "leaf 999".
    const TCase cases[] = {
        {"a macro that runs itself",
         QStringLiteral("begin RunMacro('%1') end.").arg(self),
         QStringLiteral("Stack overflow"),
         1001,
         {}},
        {"two macros calling each other",
         QStringLiteral("begin RunMacro('%1') end.").arg(a),
         QStringLiteral("Stack overflow"),
         1001,
         {}},
        {"a macro within the limit", deep.arg(999).arg(leaf), QString(), 0, QStringLiteral("leaf 999")},
        {"a macro whose routine passes it",
         deep.arg(1000).arg(leaf),
         QStringLiteral("Stack overflow"),
         0,
         {}},
        {"a macro started past it", deep.arg(1001).arg(leaf), QStringLiteral("Stack overflow"), 0, {}},
    };
    // Runs the work on a thread whose stack size is known, so the outcome does not depend on the
    // stack of the thread running the tests. The size must be set before start, and the wait lets
    // the work refer to the caller's locals.
    const auto onRunStack = [](const std::function<void()>& work) {
        QThread* thread = QThread::create(work);
        thread->setStackSize(RunStackSize);
        thread->start();
        thread->wait();
        delete thread;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptRun run;
        onRunStack([&] { run = RunText(c.Text); });
        EXPECT_EQ(run.Error, c.Error);
        EXPECT_EQ(run.Printed.size(), c.Printed);
        if (c.Error.isEmpty()) {
            EXPECT_EQ(run.Result.ToString(), c.Result);
        }
        EXPECT_EQ(TBinProg::ThreadCallDepth(), 0);
    }

    // A component running its own script goes on where it stood when the inner run ends, and
    // one that does so without end overflows.
    TPCComp comp;
    // The nested runs share one n: it climbs to 5 in the innermost run, and as the runs end one
    // after another each prints that same 5. Separate variables would have printed 5, 4, 3, 2, 1.
    comp.SetScript(
        {QStringLiteral("var n: Integer; begin n := n + 1; if n < 5 then Me.Run; Print(IntToStr(n)); end.")});
    // Compiling with a name and an object is what lets the script call its own component Me.
    comp.Compile(QStringLiteral("Me"), &comp);
    QStringList printed;
    // The hook refers to the local list, so it has to be removed before the test returns.
    PrintHooks().Print = [&](const QString& line) { printed << line; };
    comp.Run();
    EXPECT_EQ(printed, QStringList({"5", "5", "5", "5", "5"}));
    // The expected exception is checked inside the work itself, since one leaving the thread's
    // function would end the program.
    onRunStack([] {
        TPCComp endless;
        endless.SetScript({QStringLiteral("begin Me.Run; end.")});
        endless.Compile(QStringLiteral("Me"), &endless);
        EXPECT_THROW(endless.Run(), ECompilerError);
    });
    // A script that changes its own component's text and runs it keeps running its own program.
    TPCComp changing;
    // The inner Run prints 7 from the new text, then the first program resumes and prints 'old'.
    // Compiling anew must therefore not destroy the program that is still executing.
    changing.SetScript({QStringLiteral("begin Me.Script := 'begin Print(IntToStr(7)); end.'; "
                                       "Me.Compile('Me', Me); Me.Run; Print('old'); end.")});
    changing.Compile(QStringLiteral("Me"), &changing);
    printed.clear();
    changing.Run();
    PrintHooks().Print = nullptr;
    EXPECT_EQ(printed, QStringList({"7", "old"}));
}

TEST(ScriptLibraries, RegistriesRefuseDuplicatesWhereTheyMust) {
    try {
        FunList().Register(QStringLiteral("Print"), {pkOpenArray}, true, {});
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Function Print already defined"));
    }
    // Adding a constant that exists is neither an error nor a change: the first value stays, so
    // mrOk is still 1 and not 99. Functions and units throw instead.
    ResConstList().Add(QStringLiteral("mrOk"), TScriptValue(99));
    EXPECT_EQ(Evaluate(QStringLiteral("mrOk")).Result.ToString(), QStringLiteral("1"));
    // Written in lower case to show that unit names are compared without regard to case.
    EXPECT_THROW(UnitList().Register(QStringLiteral("system"), nullptr), EOndaError);
}

namespace {

// Units that say when they are initialised.
QStringList UnitsInitialised;
// Each callback takes no arguments and so records its call in the list all of them share.
// InitSharedUnit is registered under two names, so its single entry proves that repeats are
// recognised by callback and not by unit name.
void InitAlphaUnit() { UnitsInitialised << QStringLiteral("ALPHA"); }
void InitSharedUnit() { UnitsInitialised << QStringLiteral("SHARED"); }
void InitZetaUnit() { UnitsInitialised << QStringLiteral("ZETA"); }
void InitEarlyUnit() { UnitsInitialised << QStringLiteral("EARLY"); }

} // namespace

// Every unit registered is initialised, in name order, each callback once: one asked for before,
// or one whose callback another unit ran, is not initialised again, nor by a later demand (a
// script's "uses"). The start-up initialised the standard units so, before any script asked.
TEST(ScriptLibraries, RegisteredUnitsAreInitialisedInNameOrderOnce) {
    for (const char* routine : {"SHOWMESSAGE", "INTTOSTR", "TPCCOMP.RUN"})
        EXPECT_GE(FunList().Find(QString::fromLatin1(routine)), 0) << routine;
    // Registered out of name order on purpose, so that the expected list cannot come from the
    // order of registration.
    UnitList().Register(QStringLiteral("TestZeta"), &InitZetaUnit);
    UnitList().Register(QStringLiteral("TestShared2"), &InitSharedUnit);
    UnitList().Register(QStringLiteral("TestAlpha"), &InitAlphaUnit);
    UnitList().Register(QStringLiteral("TestShared1"), &InitSharedUnit);
    UnitList().Register(QStringLiteral("TestEarly"), &InitEarlyUnit);
    // Asking for one unit initialises that one alone, and finds it despite the different case.
    InitScriptUnit(QStringLiteral("testearly"));
    EXPECT_EQ(UnitsInitialised, QStringList{QStringLiteral("EARLY")});
    InitRegisteredUnits();
    // EARLY comes first because it was asked for before. The rest follow by unit name: TestAlpha,
    // TestShared1, TestZeta, with TestShared2 skipped as its callback has already run.
    const QStringList once{"EARLY", "ALPHA", "SHARED", "ZETA"};
    EXPECT_EQ(UnitsInitialised, once);
    for (const char* unit : {"TestZeta", "TestShared2", "TestAlpha"})
        InitScriptUnit(QString::fromLatin1(unit));
    InitRegisteredUnits();
    EXPECT_EQ(CompileError(QStringLiteral("uses TestZeta, TestShared1; begin end.")), QString());
    EXPECT_EQ(UnitsInitialised, once);
}

namespace {

TEST(ScriptForms, WithoutAViewTheFormRoutinesSayFormsAreNotAvailable) {
    for (const char* text :
         {"begin RunForm('demo.form'); end.", "begin Result := RunFormModal('demo.form'); end."}) {
        SCOPED_TRACE(text);
        // The routines exist without a view, so the scripts compile and the failure is an error
        // that explains itself.
        EXPECT_TRUE(RunText(QString::fromUtf8(text)).Error.contains("Script forms are not available here"));
    }
    ScriptFormRunner() = [](const QString& file, bool modal) { return modal ? file.size() : 0; };
    EXPECT_EQ(RunText("begin Result := RunFormModal('demo.form'); end.").Result.ToInt(), 9);
    // The runner is shared by the whole program, so it is removed again for tests that expect
    // none.
    ScriptFormRunner() = nullptr;
}

} // namespace
