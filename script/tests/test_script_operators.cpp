// The interpreter's operations over every kind of value, and how it counts the instructions it
// runs: the table of results (kinds, bits of reals, errors) is kept in tests/data, so that a
// faster path for some kinds can never give another result than the general one.

#include "ScriptTestKit.h"

#include "Formatting.h"

#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const QString OperatorTable = QStringLiteral(ONDA_TEST_DATA "/operators.txt");

// The operands: each kind, numbers at the edges of their range, texts that convert and one
// that does not.
std::vector<std::pair<const char*, TScriptValue>> Operands() {
    // One object for every call, living as long as the test program.
    static QObject* const object = new QObject;
    return {
        {"empty", TScriptValue()},
        {"null", TScriptValue::Null()},
        {"0", TScriptValue(0)},
        {"7", TScriptValue(7)},
        {"-1", TScriptValue(-1)},
        {"maxint", TScriptValue(std::numeric_limits<int32_t>::max())},
        {"minint", TScriptValue(std::numeric_limits<int32_t>::min())},
        {"-0.0", TScriptValue(-0.0)},
        {"2.5", TScriptValue(2.5)},
        {"-7.5", TScriptValue(-7.5)},
        {"1e300", TScriptValue(1e300)},
        {"nan", TScriptValue(std::numeric_limits<double>::quiet_NaN())},
        {"true", TScriptValue(true)},
        {"false", TScriptValue(false)},
        {"'3'", TScriptValue(QStringLiteral("3"))},
        {"'2.5'", TScriptValue(QStringLiteral("2.5"))},
        {"'True'", TScriptValue(QStringLiteral("True"))},
        {"'abc'", TScriptValue(QStringLiteral("abc"))},
        {"date", TScriptValue::Date(45000.25)},
        {"array", TScriptValue::NewArray(1)},
        {"object", TScriptValue::Object(object)},
    };
}

QString RealText(double d) {
    if (std::isnan(d)) {
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        return QStringLiteral("nan:%1").arg(bits, 16, 16, QLatin1Char('0'));
    }
    char text[40];
    std::snprintf(text, sizeof text, "%a", d);
    return QString::fromLatin1(text);
}

// A value as the table writes it: its kind and its exact contents.
QString ValueText(const TScriptValue& v) {
    switch (v.Kind()) {
    case TValueKind::Empty:
        return QStringLiteral("empty");
    case TValueKind::Null:
        return QStringLiteral("null");
    case TValueKind::Int:
        return QStringLiteral("i%1").arg(v.IntValue());
    case TValueKind::Double:
        return QStringLiteral("d") + RealText(v.DoubleValue());
    case TValueKind::Bool:
        return v.BoolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case TValueKind::Date:
        return QStringLiteral("date") + RealText(v.DoubleValue());
    case TValueKind::String:
        return QLatin1Char('\'') + v.StringValue() + QLatin1Char('\'');
    case TValueKind::Array:
        return QStringLiteral("array%1").arg(v.Elements().size());
    case TValueKind::Object:
        return QStringLiteral("object");
    }
    return QString();
}

// Runs code over slots 0 and 1 loaded with the operands: the slots named afterwards (slot 0
// unless told), or the error.
QString Outcome(const std::vector<TScriptValue>& constants, std::vector<TInstruction> code,
                std::vector<int32_t> labels = {}, std::initializer_list<int> shown = {0}) {
    TProgramImage image;
    image.Constants = constants;
    image.Labels = std::move(labels);
    image.Code = std::move(code);
    TBinProg program(std::move(image));
    try {
        program.Run();
    } catch (const EOndaError& e) {
        return QLatin1Char('!') + e.Message();
    }
    QStringList values;
    for (int slot : shown)
        values << ValueText(program.Slot(slot));
    return values.join(QLatin1Char(' '));
}

// Every operation over every operand (and pair of operands), one line an operation and left
// operand.
QString OperatorResults() {
    const auto operands = Operands();
    std::vector<TScriptValue> constants;
    for (const auto& [name, value] : operands)
        constants.push_back(value);
    const int n = static_cast<int>(operands.size());
    // The two constants after the operands mark the branch a condition took.
    constants.push_back(TScriptValue(QStringLiteral("taken")));
    constants.push_back(TScriptValue(QStringLiteral("not taken")));
    const TInstruction stop{0, 0, opStop};

    const std::pair<const char*, int> binary[] = {
        {"+", opAdd},     {"-", opSub},           {"*", opMul},   {"div", opIntDiv},   {"mod", opMod},
        {"/", opDiv},     {"shl", opShl},         {"shr", opShr}, {"or", opOr},        {"xor", opXor},
        {"and", opAnd},   {">=", opGreaterEqual}, {"=", opEqual}, {"<=", opLessEqual}, {"<>", opNotEqual},
        {">", opGreater}, {"<", opLess},
    };
    QString out;
    for (const auto& [symbol, op] : binary)
        for (int a = 0; a < n; ++a) {
            out += QStringLiteral("%1 %2:").arg(QString::fromLatin1(operands[a].first),
                                                QString::fromLatin1(symbol));
            for (int b = 0; b < n; ++b)
                out += QStringLiteral(" ") +
                       Outcome(constants, {{0, a, opLoadConst}, {1, b, opLoadConst}, {0, 1, op}, stop});
            out += QLatin1Char('\n');
        }
    // A sum onto a variable in one step: one term, and two (the second the variable's own value).
    for (int a = 0; a < n; ++a) {
        out += QStringLiteral("%1 +=:").arg(QString::fromLatin1(operands[a].first));
        for (int b = 0; b < n; ++b) {
            const QString one = Outcome(
                constants, {{0, a, opLoadConst}, {1, b, opLoadConst}, {0, 1, opAppend}, {0, 0, 1}, stop});
            const QString two = Outcome(
                constants, {{0, a, opLoadConst}, {1, b, opLoadConst}, {0, 2, opAppend}, {0, 0, 1}, stop});
            out += QStringLiteral(" ") + one + QStringLiteral(" ") + two;
        }
        out += QLatin1Char('\n');
    }
    const int taken = n;
    const int notTaken = n + 1;
    for (int a = 0; a < n; ++a) {
        out += QStringLiteral("%1:").arg(QString::fromLatin1(operands[a].first));
        out += QStringLiteral(" not ") + Outcome(constants, {{0, a, opLoadConst}, {0, 0, opNot}, stop});
        out += QStringLiteral(" neg ") + Outcome(constants, {{0, a, opLoadConst}, {0, 0, opNegate}, stop});
        out += QStringLiteral(" inc ") + Outcome(constants, {{0, a, opLoadConst}, {0, 0, opIncrement}, stop});
        out += QStringLiteral(" dec ") + Outcome(constants, {{0, a, opLoadConst}, {0, 0, opDecrement}, stop});
        out += QStringLiteral(" if ") + Outcome(constants,
                                                {{1, a, opLoadConst},
                                                 {1, 0, opJumpIfFalse},
                                                 {0, taken, opLoadConst},
                                                 stop,
                                                 {0, notTaken, opLoadConst},
                                                 stop},
                                                {4});
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace

TEST(ScriptOperators, EveryOperationOverEveryKindGivesItsTabledResult) {
    // Texts that hold numbers convert with the fixed conventions of the table.
    const TFormatSettings saved = CurrentFormatSettings();
    SetCurrentFormatSettings(TFormatSettings());
    const QString results = OperatorResults();
    SetCurrentFormatSettings(saved);
    if (qEnvironmentVariableIsSet("ONDA_UPDATE_GOLDEN")) {
        QFile f(OperatorTable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(results.toUtf8());
    }
    QFile f(OperatorTable);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << OperatorTable.toStdString();
    const QStringList expected = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = results.split(QLatin1Char('\n'));
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]);
}

// A comparison followed by a branch on its own result runs as one step: it leaves the result
// the comparison alone leaves (or raises its error), and the branch goes the way that result
// says, for every kind of operand.
TEST(ScriptOperators, ABranchRightAfterAComparisonFollowsItsResult) {
    const TFormatSettings saved = CurrentFormatSettings();
    SetCurrentFormatSettings(TFormatSettings());
    const auto operands = Operands();
    std::vector<TScriptValue> constants;
    for (const auto& [name, value] : operands)
        constants.push_back(value);
    const int n = static_cast<int>(operands.size());
    const int yes = n;
    const int no = n + 1;
    constants.push_back(TScriptValue(QStringLiteral("yes")));
    constants.push_back(TScriptValue(QStringLiteral("no")));
    const TInstruction stop{0, 0, opStop};
    for (const int op : {opGreaterEqual, opEqual, opLessEqual, opNotEqual, opGreater, opLess})
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                SCOPED_TRACE(QStringLiteral("%1 op %2 %3")
                                 .arg(QString::fromLatin1(operands[a].first))
                                 .arg(op)
                                 .arg(QString::fromLatin1(operands[b].first))
                                 .toStdString());
                const QString alone =
                    Outcome(constants, {{0, a, opLoadConst}, {1, b, opLoadConst}, {0, 1, op}, stop});
                const QString branched = Outcome(constants,
                                                 {{0, a, opLoadConst},
                                                  {1, b, opLoadConst},
                                                  {0, 1, op},
                                                  {0, 0, opJumpIfFalse},
                                                  {1, yes, opLoadConst},
                                                  stop,
                                                  {1, no, opLoadConst},
                                                  stop},
                                                 {6}, {0, 1});
                if (alone.startsWith(QLatin1Char('!')))
                    EXPECT_EQ(branched, alone);
                else
                    EXPECT_EQ(branched, alone + (alone == QStringLiteral("true") ? QStringLiteral(" 'yes'")
                                                                                 : QStringLiteral(" 'no'")));
            }
    SetCurrentFormatSettings(saved);
}

// A run counts every instruction it executes, data of an instruction aside: the budget ends a run
// at the first backward jump that finds it spent, and the host's hook runs every 65,536
// instructions, before the instruction that makes the count.
TEST(ScriptOperators, RunsCountTheirInstructions) {
    TPCCompiler compiler(
        QStringLiteral("var i, x: Integer; begin x := 0; for i := 1 to 1000 do x := x + 1; end."));
    const QByteArray bytes = compiler.Compile();
    // Five instructions before the loop, eight a pass, four for the last test of the bound and
    // the stop.
    {
        TBinProg program(bytes);
        program.Run();
        EXPECT_EQ(program.Slot(1).ToInt(), 1000);
        EXPECT_EQ(program.Executed(), 5u + 8u * 1000u + 5u);
    }
    {
        TBinProg program(bytes);
        program.SetBudget(1000);
        EXPECT_THROW(program.Run(), ECompilerError);
        // The pass that reached the budget ends at its backward jump: 5 + 8 * 125 = 1005.
        EXPECT_EQ(program.Executed(), 1005u);
        EXPECT_EQ(program.Slot(1).ToInt(), 125);
    }
    TPCCompiler longer(
        QStringLiteral("var i, x: Integer; begin x := 0; for i := 1 to 100000 do x := x + 1; end."));
    TBinProg program(longer.Compile());
    std::vector<uint64_t> seen;
    std::vector<int> passes;
    program.SetHook([&] {
        seen.push_back(program.Executed());
        passes.push_back(program.Slot(1).ToInt());
    });
    program.Run();
    ASSERT_EQ(seen.size(), (5u + 8u * 100000u + 5u) / 65536u);
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(seen[k], 65536u * (k + 1));
        // The hook sees the passes done before the instruction it comes before.
        EXPECT_EQ(passes[k], static_cast<int>((65536u * (k + 1) - 4u) / 8u));
    }
}
