// Values and operators as scripts see them: expressions evaluated through the whole engine.

#include "ScriptTestKit.h"

static ::testing::Environment* const ScriptEnv = ::testing::AddGlobalTestEnvironment(new TScriptEnvironment);

namespace {

struct TExprCase {
    const char* Expression;
    TValueKind Kind;
    const char* Text; // the value as text, or the error's text
};

struct TRunSum {
    const char* Statements;
    const char* Sum; // Result, or the variable s when Result stays unassigned
};

} // namespace

TEST(ScriptValues, ExpressionsGiveValuesOfTheirKind) {
    const TExprCase cases[] = {
        {"2+3", TValueKind::Int, "5"},
        {"0x1F", TValueKind::Int, "31"},
        {"$0FF", TValueKind::Int, "255"},
        {"5--3", TValueKind::Int, "5"}, // "--" starts a comment
        {"7 div 2", TValueKind::Int, "3"},
        {"-7 mod 3", TValueKind::Int, "-1"},
        {"7 / 2", TValueKind::Double, "3.5"},
        {"1.5 * 2", TValueKind::Double, "3"},
        {"2147483647 + 1", TValueKind::Double, "2147483648"},
        {"-2147483647 - 2", TValueKind::Double, "-2147483649"},
        {"65536 * 65536", TValueKind::Double, "4294967296"},
        {"1 shl 4", TValueKind::Int, "16"},
        {"-1 shr 28", TValueKind::Int, "15"},
        {"not 5 = -6", TValueKind::Bool, "True"},
        {"not True", TValueKind::Bool, "False"},
        {"6 and 3", TValueKind::Int, "2"},
        {"6 xor 3", TValueKind::Int, "5"},
        {"True or False", TValueKind::Bool, "True"},
        {"1 = 1.0", TValueKind::Bool, "False"},
        {"1 <> 1.0", TValueKind::Bool, "True"},
        {"1 <= 1.0", TValueKind::Bool, "True"},
        {"'1' = 1", TValueKind::Bool, "False"},
        {"'10' > 9", TValueKind::Bool, "True"},
        {"'abc' < 'abd'", TValueKind::Bool, "True"},
        {"'ab' + 'cd'", TValueKind::String, "abcd"},
        {"'2' + 3", TValueKind::Int, "5"},
        {"'It''s'", TValueKind::String, "Its"},
        {"'a'#66#67'd'", TValueKind::String, "aBCd"},
        {"#65", TValueKind::String, "A"},
        {"(1 + 2) * 3", TValueKind::Int, "9"},
        {"1 + 2 * 3", TValueKind::Int, "7"},
        {"Nil", TValueKind::Int, "0"},
        {"pi > 3.14", TValueKind::Bool, "True"},
        {"mrAll", TValueKind::Int, "8"},
        {"clBlue", TValueKind::Int, "16711680"},
        {"[1, 'a']", TValueKind::Array, ""},
    };
    for (const TExprCase& c : cases) {
        SCOPED_TRACE(c.Expression);
        const TScriptRun run = Evaluate(QString::fromUtf8(c.Expression));
        ASSERT_EQ(run.Error, QString());
        EXPECT_EQ(run.Result.Kind(), c.Kind);
        if (c.Kind != TValueKind::Array) {
            EXPECT_EQ(run.Result.ToString(), QString::fromUtf8(c.Text));
        }
    }
}

TEST(ScriptValues, FailedOperationsEndTheRunWithTheirError) {
    // Evaluated as "Result:=" the text, with the variable s declared.
    const std::pair<const char*, const char*> cases[] = {
        {"1 div 0", "Division by zero"},
        {"1 mod 0", "Division by zero"},
        {"1 / 0", "Division by zero"},
        {"'abc' + 1", "Could not convert variant of type (String) into type (Double)"},
        {"'x' < 1", "Could not convert variant of type (String) into type (Double)"},
        {"[1] + 1", "Invalid variant operation"},
        {"0; s := 'ab'; while True do s := s + s", "Out of memory"},
    };
    for (const auto& [expression, error] : cases) {
        SCOPED_TRACE(expression);
        const TScriptRun run =
            RunText(QStringLiteral("var s: Variant;\nbegin\nResult:=%1;\nend.").arg(QString::fromUtf8(expression)));
        EXPECT_EQ(run.Error, QString::fromUtf8(error));
    }
}

// Texts grow in place when added to; a copy taken before (another variable) keeps
// its value, a text added to itself doubles, and a long loop of additions ends with every piece.
TEST(ScriptValues, AddingToATextLeavesItsCopiesAlone) {
    const TScriptRun run = RunText(QStringLiteral(
        "var s, t, kept, i, long: Variant;\nbegin\n"
        "s := 'ab'; t := s; s := s + 'c'; s := s + s; kept := s; s := s + 'x';\n"
        "long := ''; for i := 1 to 20000 do long := long + 'xyz';\n"
        "Result := t + '|' + s + '|' + kept + '|' + IntToStr(Length(long)) + Copy(long, 59998, 3);\nend."));
    EXPECT_EQ(run.Error, QString());
    EXPECT_EQ(run.Result.ToString(), QStringLiteral("ab|abcabcx|abcabc|60000xyz"));
}

// "v := v + a + b" adds to the variable's own value in one step: every term sees the variable as
// it stood before the assignment; a sum with a call of a script routine, more terms than one
// instruction takes, or other operators after it is made as any expression; a failed addition
// leaves the variable as it was.
TEST(ScriptValues, AddingToTheVariableItselfGivesTheSumOfItsOldValue) {
    const TRunSum cases[] = {
        {"s := 'ab'; t := s; s := s + 'c' + 'd'; Result := t + '|' + s;", "ab|abcd"},
        {"s := 'ab'; s := s + s + '-' + s;", "abab-ab"},
        {"s := s + 'x' + IntToStr(2);", "x2"}, // an unassigned variable
        {"s := 1; s := s + 2 + 0.5;", "3.5"},
        {"s := '5'; s := s + 1;", "6"},
        {"s := 'a'; s := s + Twice(s) + s;", "aaaa"},
        // The routine's own slots are apart from its caller's: the copy of s taken first stays,
        // the s read after the call is the one it assigned.
        {"s := 'a'; s := s + Clobber(1) + s;", "a!zz"},
        {"s := 10; s := s + 1 - 4;", "7"},
        {"s := 1; s := s + 1 = 2;", "True"},
        {"s := 'a'; s := s + 'b' + 'c' + 'd' + 'e' + 'f' + 'g' + 'h' + 'i' + 'j' + 'k' + 'l' + 'm' + 'n' + "
         "'o' + 'p' + "
         "'q' + 'r' + 's' + 't' + 'u' + 'v' + 'w' + 'x' + 'y' + 'z' + '0' + '1' + '2' + '3' + '4' + '5' + "
         "'6';",
         "abcdefghijklmnopqrstuvwxyz0123456"},
    };
    for (const TRunSum& c : cases) {
        SCOPED_TRACE(c.Statements);
        const TScriptRun run = RunText(
            QStringLiteral("var s, t: Variant;\n"
                           "function Twice(v: Variant): Variant; begin Result := v + v; end;\n"
                           "function Clobber(v: Variant): Variant; begin s := 'zz'; Result := '!'; end;\n"
                           "begin\n%1\nif VarIsEmpty(Result) then Result := s;\nend.")
                .arg(QString::fromUtf8(c.Statements)));
        EXPECT_EQ(run.Error, QString());
        EXPECT_EQ(run.Result.ToString(), QString::fromUtf8(c.Sum));
    }

    const std::pair<const char*, const char*> failures[] = {
        {"s := 'a'; s := s + 'b' + [1];", "Invalid variant operation"},
        {"s := 'a'; s := s + 'b' + 1;", "Could not convert variant of type (String) into type (Double)"},
        {"s := 'a'; while True do s := s + 'b' + s;", "Out of memory"},
    };
    for (const auto& [statements, error] : failures) {
        SCOPED_TRACE(statements);
        TPCRuner runner(QStringLiteral("var s: Variant; begin %1 end.").arg(QString::fromUtf8(statements)));
        QString message;
        try {
            runner.Execute();
        } catch (const EOndaError& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, QString::fromUtf8(error));
        const TScriptValue& kept = runner.Program()->Slot(0);
        EXPECT_TRUE(kept.IsString());
        if (QString::fromUtf8(error) != QStringLiteral("Out of memory")) {
            EXPECT_EQ(kept.ToString(), QStringLiteral("a"));
        }
    }
}

TEST(ScriptValues, ConditionsFollowTheTruthOfTheirValue) {
    // Each condition picks 1 (true) or 2 (false); "error" marks a value no condition takes.
    const std::pair<const char*, const char*> cases[] = {
        {"True", "1"},   {"False", "2"}, {"0", "2"},      {"0.0", "2"},      {"-3", "1"},
        {"0.5", "1"},    {"'true'", "1"}, {"'FALSE'", "2"}, {"'0'", "2"},      {"'2.5'", "1"},
        {"x", "2"}, // a variable never written is empty
        {"'maybe'", "error"},
        {"[1]", "error"},
    };
    for (const auto& [condition, expected] : cases) {
        SCOPED_TRACE(condition);
        const TScriptRun run = RunText(QStringLiteral("var x: Variant;\nbegin\nif %1 then Result := 1 else Result := 2;\nend.")
                                           .arg(QString::fromUtf8(condition)));
        if (QString::fromUtf8(expected) == QLatin1String("error")) {
            EXPECT_FALSE(run.Error.isEmpty());
        } else {
            EXPECT_EQ(run.Result.ToString(), QString::fromUtf8(expected)) << run.Error.toStdString();
        }
    }
}

TEST(ScriptValues, ArraysCopyOnWriteAndObjectsReadNilOnceFreed) {
    TScriptValue a = TScriptValue::NewArray(2);
    a.MutableElements()[1] = TScriptValue(5);
    TScriptValue b = a;
    b.MutableElements()[1] = TScriptValue(7);
    EXPECT_EQ(a.Elements()[1].IntValue(), 5);
    EXPECT_EQ(b.Elements()[1].IntValue(), 7);

    auto* object = new QObject;
    const TScriptValue ref = TScriptValue::Object(object);
    EXPECT_EQ(ref.ObjectValue(), object);
    delete object;
    EXPECT_EQ(ref.ObjectValue(), nullptr);
}
