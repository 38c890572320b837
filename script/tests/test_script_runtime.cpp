// Running programs: statements, routines, labels, limits, the stop, and the program reader's
// checks of untrusted bytes.

#include "ScriptTestKit.h"

#include <QThread>
#include <QtEndian>
#include <thread>

namespace {

struct TRunCase {
    const char* Text;
    const char* Result;
};

QByteArray Program(std::initializer_list<TInstruction> code, std::initializer_list<int32_t> labels = {},
                   std::vector<TScriptValue> constants = {}) {
    TProgramImage image;
    image.Constants = std::move(constants);
    image.Labels = labels;
    image.Code = code;
    return WriteProgram(image);
}

// Each text runs without an error to its result.
template <size_t N> void ExpectResults(const TRunCase (&cases)[N]) {
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TScriptRun run = RunText(QString::fromUtf8(c.Text));
        EXPECT_EQ(run.Error, QString());
        EXPECT_EQ(run.Result.ToString(), QString::fromUtf8(c.Result));
    }
}

} // namespace

TEST(ScriptRuntime, StatementsAndRoutinesComputeTheirResults) {
    const TRunCase cases[] = {
        // "for" leaves the variable one past its limit, and evaluates the limit on every pass.
        {"var i: Integer; begin for i := 1 to 3 do begin end; Result := i; end.", "4"},
        {"var i: Integer; begin for i := 3 downto 1 do begin end; Result := i; end.", "0"},
        {"var i, n, s: Integer; begin n := 3; for i := 1 to n do begin s := s + i; n := 5 end; Result := s; "
         "end.",
         "15"},
        {"var i, s: Integer; begin s := 0; for i := 5 to 1 do s := s + 1; Result := s; end.", "0"},
        {"var i: Integer; begin i := 0; while i < 10 do i := i + 3; Result := i; end.", "12"},
        {"var i: Integer; begin i := 0; repeat i := i + 1 until i >= 4; Result := i; end.", "4"},
        {"label L; var i: Integer; begin i := 0; L: i := i + 1; if i < 5 then goto L; Result := i; end.",
         "5"},
        // A function returns through its own Result; reading it inside reads its own.
        {"function Twice(a: Integer): Integer; begin Result := a * 2; Result := Result + 1; end;\n"
         "begin Result := Twice(20); end.",
         "41"},
        // Var parameters are written back.
        {"var x: Integer; procedure Inc2(var v: Integer); begin v := v + 2; end; begin x := 1; Inc2(x); "
         "Result := x; end.",
         "3"},
        {"var depth: Integer; procedure P; begin depth := depth + 1; if depth < 10 then P; end; "
         "begin depth := 0; P; Result := depth; end.",
         "10"},
        {"var s: String; begin s := 'abc'; Delete(s, 2, 1); Result := s; end.", "ac"},
        {"begin SetHalParam('k', 42); Result := GetHalParam('k'); end.", "42"},
        {"begin Result := GetHalParam('never'); end.", ""},
        {"type TFoo = class x: Integer; procedure Bump; end; procedure TFoo.Bump; begin x := x + 1; end; "
         "begin Bump; Bump; Result := x; end.",
         "2"},
    };
    ExpectResults(cases);
}

// Each activation of a routine has its own parameters, result, locals and temporaries: calls,
// recursion (direct and through another routine) and globals declared after a routine. What
// stays as the language has it: no short-circuit of and/or, "=" comparing the kinds of values
// first, var parameters copied in and copied back.
TEST(ScriptRuntime, RoutinesKeepTheirOwnSlotsThroughCallsAndRecursion) {
    const TRunCase cases[] = {
        {"function Fact(n: Integer): Integer;\n"
         "begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end;\n"
         "begin Result := Fact(10); end.",
         "3628800"},
        {"function Fact(n: Integer): Integer; var r: Integer; begin if n <= 1 then Result := 1 else begin "
         "r := Fact(n - 1); Result := n * r; end; end; begin Result := Fact(3); end.",
         "6"},
        {"function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + "
         "Fib(n - 2); end;\n"
         "var i: Integer; s: String;\n"
         "begin s := IntToStr(Fib(0)); for i := 1 to 10 do s := s + ' ' + IntToStr(Fib(i)); Result := s; "
         "end.",
         "0 1 1 2 3 5 8 13 21 34 55"},
        {"function Ack(m, n: Integer): Integer; begin\n"
         "  if m = 0 then Result := n + 1\n"
         "  else if n = 0 then Result := Ack(m - 1, 1)\n"
         "  else Result := Ack(m - 1, Ack(m, n - 1));\n"
         "end;\nbegin Result := Ack(2, 3); end.",
         "9"},
        {"function sq(x: Integer): Integer; var t: Integer; begin t := x * x; Result := t; end;\n"
         "function hyp2(a, b: Integer): Integer; begin Result := sq(a) + sq(b); end;\n"
         "begin Result := hyp2(3, 4); end.",
         "25"},
        // A global declared after a function keeps its value across a call.
        {"function Calc(a: Integer): Integer; var t: Integer; begin t := a + 1; Result := t * 2; end;\n"
         "var g: Integer;\nbegin g := 7; Result := IntToStr(Calc(1)) + ' ' + IntToStr(g); end.",
         "4 7"},
        {"var Line: String;\nprocedure show(z: String); begin Line := Line + '[' + z + ']'; end;\n"
         "procedure row(x, y: Integer); begin show(IntToStr(x)); show(IntToStr(x * y)); end;\n"
         "begin row(2, 3); row(4, 5); Result := Line; end.",
         "[2][6][4][20]"},
        // Through another routine, declared ahead.
        {"function IsOdd(n: Integer): Boolean; forward;\n"
         "function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - "
         "1); end;\n"
         "var g: Integer;\n"
         "function IsOdd(n: Integer): Boolean; var k: Integer; begin k := n; g := g + 1;\n"
         "  if k = 0 then Result := False else Result := IsEven(k - 1); if k <> n then Result := 'broken'; "
         "end;\n"
         "var s: String;\n"
         "begin g := 0; if IsEven(10) then s := 'even' else s := 'odd'; if IsOdd(7) then s := s + ' odd';\n"
         "  Result := s + ' ' + IntToStr(g); end.",
         "even odd 9"},
        // A later argument calling the same routine leaves the earlier arguments as they were.
        {"function Sub(a, b: Integer): Integer; begin Result := a - b; end;\n"
         "begin Result := Sub(100, Sub(30, Sub(5, 2))); end.",
         "73"},
        // A var parameter handed on through recursion reaches the outermost variable.
        {"procedure Count(var c: Integer; n: Integer); begin if n > 0 then begin c := c + n; Count(c, n - "
         "1); end; end;\n"
         "var total: Integer; begin total := 0; Count(total, 4); Result := total; end.",
         "10"},
        // Var parameters are copied in and back, the last written back winning.
        {"procedure Two(var a, b: Integer); begin a := 1; b := b + 10; end;\n"
         "var x: Integer; begin x := 5; Two(x, x); Result := x; end.",
         "15"},
        // No short-circuit: both sides of "or" run.
        {"var n: Integer; function Hit(k: Integer): Boolean; begin n := n + k; Result := True; end;\n"
         "begin n := 0; if Hit(1) or Hit(1) then n := n + 10; Result := n; end.",
         "12"},
        // "=" compares the kinds of values first.
        {"var s: String; begin if 1 = '1' then s := 'same' else s := 'apart'; if 1 = 1 then s := s + ' "
         "same';\n"
         "Result := s; end.",
         "apart same"},
    };
    ExpectResults(cases);
}

TEST(ScriptRuntime, ClearHalParamsKeepsTheInternalResult) {
    const TScriptRun run = RunText(QStringLiteral("begin SetHalParam('a', 1); Result := 7; ClearHalParams; end."));
    EXPECT_EQ(run.Result.ToString(), QStringLiteral("7"));
    EXPECT_TRUE(InternalVar().Get(QStringLiteral("a")).IsEmpty());
}

TEST(ScriptRuntime, EndlessScriptsStopUnderABudgetOrAStopAndRecursionOverflows) {
    const QString endless = QStringLiteral("begin while True do begin end end.");
    EXPECT_EQ(RunText(endless, 1000000).Error, QStringLiteral("Script stopped"));

    TPCComp comp;
    comp.SetScript({endless});
    comp.Compile(QString(), nullptr);
    std::thread stopper([&comp] {
        QThread::msleep(100);
        comp.Stop();
    });
    QString error;
    try {
        comp.Run();
    } catch (const ECompilerError& e) {
        error = e.Message();
    }
    stopper.join();
    EXPECT_EQ(error, QStringLiteral("Script stopped"));

    // Work on long texts counts against the budget: a loop whose every pass copies or compares a
    // text of 262,144 characters, or hands it to a routine, stops after a few passes (each pass
    // counted as its seven instructions alone would allow more than 40,000).
    const char* const longWork[] = {"t := s + 'y'", "b := s = t", "n := Pos('z', s)"};
    for (const char* work : longWork) {
        SCOPED_TRACE(work);
        const TScriptRun run = RunText(
            QStringLiteral(
                "var s, t, b, n, passes: Variant;\nbegin\ns := 'x'; while Length(s) < 200000 do s := s + s;\n"
                "t := s; passes := 0;\nwhile True do begin %1; passes := passes + 1; SetHalParam('passes', "
                "passes); end;\nend.")
                .arg(QString::fromUtf8(work)),
            300000);
        EXPECT_EQ(run.Error, QStringLiteral("Script stopped"));
        const int passes = InternalVar().Get(QStringLiteral("passes")).ToInt();
        EXPECT_GE(passes, 1);
        EXPECT_LT(passes, 100);
    }

    const TScriptRun deep = RunText(QStringLiteral("procedure P; begin P; end; begin P; end."));
    EXPECT_EQ(deep.Error, QStringLiteral("Stack overflow"));
    // A recursion whose frames are large is bounded by a budget its instructions alone would
    // not spend: each frame put aside counts its slots.
    QString locals;
    for (int i = 0; i < 300; ++i)
        locals += QStringLiteral("v%1, ").arg(i);
    const QString wide =
        QStringLiteral("procedure W(n: Integer); var %1last: Integer; begin if n > 0 then W(n - 1); end;\n"
                       "begin W(900); Result := 'done'; end.")
            .arg(locals);
    EXPECT_EQ(RunText(wide).Result.ToString(), QStringLiteral("done"));
    EXPECT_EQ(RunText(wide, 50000).Error, QStringLiteral("Script stopped"));
    // The depth starts again at 0: a program that failed deep inside runs again from the top.
    TPCComp again;
    again.SetScript({QStringLiteral("var n: Integer; procedure P; begin n := n + 1; if n < 1500 then P; end; begin n := 0; P; end.")});
    again.Compile(QString(), nullptr);
    EXPECT_THROW(again.Run(), ECompilerError);
    EXPECT_THROW(again.Run(), ECompilerError);
    EXPECT_EQ(again.Runner()->Program()->Slot(0).ToInt(), 1001);
}

TEST(ScriptRuntime, RunFromARoutineEndsAtItsReturn) {
    TPCRuner runner(QStringLiteral("var x: Integer; procedure P; begin x := x + 10; end; begin x := 1; end."));
    runner.SetKeepIdentifiers(true);
    runner.Execute();
    TBinProg& program = *runner.Program();
    EXPECT_EQ(program.Slot(0).ToInt(), 1);
    const TIdentListItem* routine = runner.Identifiers().Find(QStringLiteral("P"));
    ASSERT_NE(routine, nullptr);
    program.RunFrom(program.Image().Labels[routine->Value]);
    EXPECT_EQ(program.Slot(0).ToInt(), 11);
}

// A routine started by RunFrom (an event handler) takes its arguments from its hand-over slots
// and is active as a called one is: calling itself keeps its own parameters.
TEST(ScriptRuntime, ARoutineRunFromItsStartIsActiveForItsRecursion) {
    TPCRuner runner(
        QStringLiteral("var x: Integer; procedure P(n: Integer); begin if n > 0 then begin P(n - 1); "
                       "x := x * 10 + n; end; end; begin x := 0; end."));
    runner.SetKeepIdentifiers(true);
    runner.Execute();
    TBinProg& program = *runner.Program();
    const TIdentListItem* routine = runner.Identifiers().Find(QStringLiteral("P"));
    ASSERT_NE(routine, nullptr);
    ASSERT_EQ(routine->ArgSlots.size(), 1u);
    program.Slot(routine->ArgSlots[0]) = TScriptValue(3);
    program.RunFrom(program.Image().Labels[routine->Value]);
    EXPECT_EQ(program.Slot(0).ToInt(), 123);
    EXPECT_EQ(program.Slot(runner.Identifiers().Find(QStringLiteral("P.N"))->Value).ToInt(), 3);
}

TEST(ScriptRuntime, RunnerCompilesOnceAndNamedObjectsAreHandles) {
    QObject button;
    button.setObjectName(QStringLiteral("Button1"));
    TPCRuner runner(QStringLiteral("var o: Variant; begin o := Button1; end."));
    runner.AddObject(QStringLiteral("Button1"), &button);
    runner.Execute();
    const QByteArray first = runner.CompiledBytes();
    // The handle of the first named object, never an address.
    EXPECT_EQ(runner.Program()->Slot(0).Kind(), TValueKind::Int);
    EXPECT_EQ(runner.Program()->Slot(0).IntValue(), 1);
    runner.Execute();
    EXPECT_EQ(runner.CompiledBytes(), first);
}

TEST(ScriptRuntime, ReaderRefusesDamagedPrograms) {
    const TInstruction stop{0, 0, opStop};
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Error;
    } cases[] = {
        {"header", QByteArrayLiteral("\x05KS1.1"), "Bad header"},
        {"empty", QByteArray(), "Bad header"},
        {"constant kind", QByteArray("\x05KS1.0\x01\x00\x00\x00\x09\x00", 12), "Unknown reader type"},
        {"huge count", QByteArray("\x05KS1.0\xff\xff\xff\x7f", 10), "Bad program"},
        {"truncated", Program({stop}).left(20), "Bad program"},
        {"no instructions", Program({}), "Bad program"},
        {"no stop last", Program({{0, 0, opMove}}), "Bad program"},
        {"slot out of range", Program({{1000, 0, opMove}, stop}), "Bad program"},
        {"label out of range", Program({{3, 0, opJump}, stop}, {0}), "Bad program"},
        {"label address outside", Program({stop}, {5}), "Bad program"},
        {"constant out of range", Program({{0, 0, opLoadConst}, stop}), "Bad program"},
        {"unknown operation", Program({{0, 0, 21}, stop}), "Bad program"},
        {"missing carrier", Program({{0, 0, opReadDyna}}), "Bad program"},
        {"missing arguments", Program({{0, FunList().Find(QStringLiteral("MESSAGEDLG")), opCallHost}, stop}),
         "Bad program"},
        {"label on a carrier", Program({{0, 0, opNewArray}, {0, 0, opStoreElement}, {0, 0, 0}, stop}, {2}),
         "Bad program"},
        {"routine out of range", Program({{0, 100000, opCallHost}, stop}), "Bad program"},
        {"append of nothing", Program({{0, 0, opAppend}, stop}), "Bad program"},
        {"append of too many", Program({{0, MaxAppendTerms + 1, opAppend}, stop}), "Bad program"},
        {"append term out of range", Program({{0, 2, opAppend}, {1000, 0, 1}, stop}), "Bad program"},
        {"append without its terms", Program({{0, 4, opAppend}, {1, 2, 3}, stop}), "Bad program"},
        // A return names its routine's slots as a range.
        {"return range reversed", Program({{5, 4, opReturn}}), "Bad program"},
        {"return range past the slots", Program({{0, SlotCount + 1, opReturn}}), "Bad program"},
        {"return range before the slots", Program({{-1, 2, opReturn}}), "Bad program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            TBinProg program(c.Bytes);
            ADD_FAILURE() << "read";
        } catch (const ECompilerError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Error));
        }
    }
}

TEST(ScriptRuntime, AnArrayStoredIntoItselfKeepsItsFormerElements) {
    // new array in slot 0 with one element; element 1 := slot 0 itself.
    TBinProg program(Program({{0, 1, opNewArray}, {1, 0, opStoreElement}, {0, 0, 0}, {0, 0, opStop}}));
    program.Run();
    const TScriptArray& outer = program.Slot(0).Elements();
    ASSERT_EQ(outer.size(), 2u);
    ASSERT_TRUE(outer[1].IsArray());
    EXPECT_TRUE(outer[1].Elements()[1].IsEmpty());
}

TEST(ScriptRuntime, StoreIntoSomethingNotAnArrayFailsCleanly) {
    // A hand-made program that stores an element into an integer slot.
    TBinProg program(Program({{0, 0, opLoadConst}, {0, 0, opStoreElement}, {0, 0, 0}, {0, 0, opStop}}, {}, {TScriptValue(5)}));
    EXPECT_THROW(program.Run(), EVariantError);
}
