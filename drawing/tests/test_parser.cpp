// The expression parser: precedence and grouping, the kinds of the compiled list, the compile
// errors with their limits, evaluation errors, the error event.

#include "ExprParser.h"

#include <cmath>
#include <gtest/gtest.h>
#include <typeinfo>

namespace {

// Tests the expression parser from the outside: a text goes in through SetExpression, and the
// checks read the value, the compiled list of operations or the error that comes out. Small
// helpers evaluate one text with given variables, reduce the list to its kinds and generate texts
// of a chosen depth or width, so that the limits can be met exactly and then passed by one. Most
// tests walk a table of cases and build a fresh parser for each row, so no variable or compiled
// list carries over. Failures are checked at two stages: compiling throws or calls the error
// event, evaluating throws or makes TryValue return false.
struct TVariables {
    double A = 0, B = 0, C = 0, X = 0;
};

// An evaluation error leaves this helper as an exception from Value, so it suits only texts that
// have a result.
double Evaluate(const QString& text, const TVariables& v) {
    TParser parser;
    parser.A = v.A;
    parser.B = v.B;
    parser.C = v.C;
    parser.X = v.X;
    parser.SetExpression(text);
    return parser.Value();
}

// Keeps the order of the list, so comparing two results also checks the order of execution.
std::vector<TOperationKind> Kinds(const TCustomParser& parser) {
    std::vector<TOperationKind> kinds;
    for (const TOperation& op : parser.Operations())
        kinds.push_back(op.Kind);
    return kinds;
}

// A full binary tree of sums: 2^(levels - 1) operations on its deepest level.
QString Tree(int levels) {
    // One arg call fills both %1 places, so the text doubles per level: Tree(1) is "(A)+(A)", and
    // Tree(n) adds up 2^n times A.
    return levels == 0 ? QStringLiteral("A") : QStringLiteral("(%1)+(%1)").arg(Tree(levels - 1));
}

// From the second negation on, the operand is put in brackets, because "--X" is a syntax error: a
// count of 3 gives "-(-(-X))". A count of 0 gives plain "X".
QString Negations(int count) {
    QString text = QStringLiteral("X");
    for (int i = 0; i < count; ++i)
        text = i == 0 ? QStringLiteral("-X") : QStringLiteral("-(%1)").arg(text);
    return text;
}

TEST(Parser, ValuesFollowPrecedenceAndGrouping) {
    const double pi = 3.141592653589793;
    struct TCase {
        const char* Text;
        TVariables Vars;
        double Expected;
    };
    // Variables are listed in the order A, B, C, X, and {} leaves them all 0. Integer operations
    // round toward zero: 7.9DIV-2 gives -3, and -7MOD2 keeps the sign of the dividend, -1.
    const TCase cases[] = {
        {"-A-B", {1, 2, 0, 0}, -3},
        {"A-B-C", {10, 3, 2, 0}, 5},
        {"A/B/C", {12, 3, 2, 0}, 2},
        {"A-B+C", {10, 3, 2, 0}, 9},     // the difference binds to the left of the sum
        {"A*B^2", {2, 3, 0, 0}, 18},     // power before product
        {"-X^2", {0, 0, 0, 3}, -9},      // the negation covers the power
        {"A+B*C", {1, 2, 3, 0}, 7},
        {"(A+B)*C", {1, 2, 3, 0}, 9},
        {"(A)+(-B)", {1, 2, 0, 0}, -1},
        {"A--1", {1, 0, 0, 0}, 2},       // -1 is a number
        {"  A*2  ", {4, 0, 0, 0}, 8},    // blanks at the ends go
        {"((((A))))", {5, 0, 0, 0}, 5},
        {"7DIV2", {}, 3},
        {"-7MOD2", {}, -1},
        {"7.9DIV-2", {}, -3},
        {"PI", {}, pi},
        {"-PI", {}, -pi},
        {"E", {}, 0},                    // the variable, not Euler's number
        {"1.5E2+2E-1", {}, 150.2},
        {"X^-1", {0, 0, 0, 4}, 0.25},
        {"X^0", {0, 0, 0, 4}, 1},
        {"X^2.5", {0, 0, 0, 4}, 32},
        {"X^3", {0, 0, 0, 2}, 8},
        {"X^4", {0, 0, 0, 2}, 16},
        {"X^A", {3, 0, 0, 2}, 8},
        {"sin(x)", {0, 0, 0, pi / 2}, 1},
        {"MAX(MIN(A,B),C)", {1, 5, 3, 0}, 3},
        {"MIN(A-B,C)", {1, 5, 3, 0}, -4},
        {"-SQRT(X)", {0, 0, 0, 9}, -3},
        {"ABS(-X)+SIGN(-X)+HEAV(0)+ZERO(X)", {0, 0, 0, 2}, 3},
        {"PH(X)", {0, 0, 0, 2 * pi + 1}, 1},
        {"PH(X)", {0, 0, 0, -5 * pi / 2}, -pi / 2},
        {"SINH(1)-COSH(1)+EXP(-1)", {}, 0},
        {"LN(EXP(2))+ARCTAN(0)+TAN(0)+COS(0)", {}, 3},
        {"RND(0.9)", {}, 0},             // its integer part is 0
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(Evaluate(QString::fromLatin1(c.Text), c.Vars), c.Expected, 1e-12) << c.Text;
    // RND has no fixed result, so only its range is checked: 0 included, 10 excluded.
    TParser parser;
    parser.SetExpression(QStringLiteral("RND(10)"));
    for (int i = 0; i < 20; ++i) {
        // Kept in a variable because another call of Value may draw another number, and both
        // bounds must test the same one.
        const double r = parser.Value();
        EXPECT_TRUE(r >= 0 && r < 10) << r;
    }
}

TEST(Parser, CompiledListKinds) {
    using K = TOperationKind;
    struct TCase {
        const char* Text;
        std::vector<K> Expected;
    };
    // A lone variable or number still makes one operation. The form of the exponent picks the kind
    // of power: a literal 2 gives Square, -1 IntegerPower, and 2.5 or the bracketed (2) RealPower.
    const TCase cases[] = {
        {"SIN(X)", {K::Function1}},
        {"sin(x)", {K::Function1}},
        {"X", {K::VariableOrConstant}},
        {"2.5", {K::VariableOrConstant}},
        {"X^2", {K::Square}},
        {"X^2.5", {K::RealPower}},
        {"X^-1", {K::IntegerPower}},
        {"X^(2)", {K::RealPower}},
        // Deepest level first: the product and the quotient (level 2) before the sum (level 1).
        {"A*B+C/D", {K::Product, K::Quotient, K::Sum}},
        {"-(A-B)", {K::Difference, K::Negation}},
        {"MAX(A,B)DIV2", {K::Function2, K::IntegerDivision}},
    };
    for (const TCase& c : cases) {
        TParser parser;
        parser.SetExpression(QString::fromLatin1(c.Text));
        EXPECT_EQ(Kinds(parser), c.Expected) << c.Text;
    }
    // The same storage of X in both spellings.
    TParser lower;
    lower.SetExpression(QStringLiteral("sin(x)"));
    EXPECT_EQ(lower.Operations()[0].First, &lower.X);
}

TEST(Parser, CompileErrors) {
    struct TCase {
        QString Text;
        // A reference is enough, since type_info objects live until the program ends.
        const std::type_info& Error;
    };
    // The last rows separate the limits. Tree(7) has 763 characters, fewer than the 801 of the
    // 400-fold sum that fails for its nesting, so its error comes from the operations and not from
    // the length.
    const TCase cases[] = {
        {"A^B^C", typeid(ESyntaxError)},
        {"A+-B", typeid(ESyntaxError)},
        {"A*-B", typeid(ESyntaxError)},
        {"A B", typeid(EExpressionHasBlanks)},
        {"(X", typeid(EMissMatchingBracket)},
        {")X(", typeid(ESyntaxError)},
        {"MAX(,A)", typeid(ESyntaxError)},
        {"MAX(A)", typeid(ESyntaxError)},
        {"SIN(A,B)", typeid(ESyntaxError)},
        {"FOO(X)", typeid(ESyntaxError)},
        {"X+", typeid(ESyntaxError)},
        {"()", typeid(ESyntaxError)},
        {"1E999", typeid(ESyntaxError)},
        {"   ", typeid(ESyntaxError)},
        {"--X", typeid(ESyntaxError)},
        {Negations(21), typeid(ETooManyNestings)},
        {Tree(7), typeid(EExpressionTooComplex)}, // 64 operations on the deepest level
        {QStringLiteral("A+").repeated(600) + u'A', typeid(EExpressionTooComplex)}, // longer than the limit
        {QStringLiteral("A+").repeated(400) + u'A', typeid(ETooManyNestings)},
        {QStringLiteral("A-").repeated(400) + u'A', typeid(ETooManyNestings)},
    };
    for (const TCase& c : cases) {
        TParser parser;
        // Compiles a valid text first, so that there is a list which the failure has to clear.
        parser.SetExpression(QStringLiteral("X"));
        try {
            parser.SetExpression(c.Text);
            ADD_FAILURE() << "no error: " << c.Text.left(40).toStdString();
        } catch (const EMathParserError& e) {
            // Caught by reference, the error keeps its own type, and typeid compares it exactly: a
            // base or sibling class would not pass.
            EXPECT_EQ(typeid(e), c.Error) << c.Text.left(40).toStdString();
        }
        // The failed compilation leaves no list.
        EXPECT_TRUE(parser.Operations().empty());
        EXPECT_EQ(parser.Value(), 0);
    }
    TParser parser;
    try {
        parser.SetExpression(QStringLiteral("A^B^C"));
    } catch (const ESyntaxError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error parsing expression:\r"))) << e.what();
    }
}

// The accepted side of the limits: 20 negations pass where 21 fail, and Tree(6) where Tree(7)
// fails. An even number of negations gives X back, and Tree(6) adds 64 ones.
TEST(Parser, LimitsAreInclusive) {
    TParser parser;
    parser.X = 2;
    parser.SetExpression(Negations(20));
    EXPECT_EQ(parser.Value(), 2);
    parser.A = 1;
    parser.SetExpression(Tree(6)); // 32 operations on the deepest level
    EXPECT_EQ(parser.Value(), 64);
    parser.SetExpression(QStringLiteral("A+").repeated(20) + u'A');
    EXPECT_EQ(parser.Value(), 21);
    parser.SetExpression(QStringLiteral("(").repeated(300) + u'A' + QStringLiteral(")").repeated(300));
    EXPECT_EQ(parser.Value(), 1); // brackets are no nesting
}

// The list refers to the variables' storage and not to their values, so X can change after
// compiling without a new SetExpression.
TEST(Parser, VariablesAreReadAtEachEvaluation) {
    TParser parser;
    parser.SetExpression(QStringLiteral("X"));
    parser.X = 4;
    EXPECT_EQ(parser.Value(), 4);
    parser.X = -7.5;
    EXPECT_EQ(parser.Value(), -7.5);
    parser.SetExpression(QStringLiteral("X*X+1"));
    parser.X = 3;
    EXPECT_EQ(parser.Value(), 10);
    // An empty text counts as no expression and gives 0, unlike a text of blanks, which is a
    // syntax error.
    parser.SetExpression(QString());
    EXPECT_EQ(parser.Value(), 0);
}

TEST(Parser, EvaluationErrorsNeverTrap) {
    // The rows rely on X being 0 in a new parser: 1/X divides by zero and SQRT(X-1) takes the root
    // of -1. Others leave the range of a double, as 1E300*1E300 does, or of a 64-bit integer, as
    // 1E20 does before DIV.
    const char* cases[] = {"1/X", "7DIVX", "7MODX", "LN(X)", "SQRT(X-1)", "1E300*1E300*(X+1)", "(X+1E20)DIV1",
                           "EXP(1E5)", "2^1E30", "X^-1"};
    for (const char* text : cases) {
        TParser parser;
        parser.SetExpression(QString::fromLatin1(text));
        double value = 123;
        EXPECT_FALSE(parser.TryValue(value)) << text;
        EXPECT_THROW(parser.Value(), EMathEvaluationError) << text;
    }
    // The most negative 64-bit integer divided by -1.
    TParser parser;
    // This is -2^63, which a double holds exactly. Its quotient by -1 would be 2^63, one more than
    // the largest 64-bit integer.
    parser.X = -9223372036854775808.0;
    parser.SetExpression(QStringLiteral("XDIV-1"));
    double value = 0;
    EXPECT_FALSE(parser.TryValue(value));
}

TEST(Parser, ErrorEventReplacesTheException) {
    TParser parser;
    int calls = 0;
    parser.OnParserError = [&](TCustomParser& sender, const EMathParserError& error) {
        ++calls;
        EXPECT_EQ(&sender, &parser);
        EXPECT_EQ(typeid(error), typeid(EMissMatchingBracket));
    };
    // The valid text must not raise the event, so the single call counted below belongs to "(X".
    // The value 0 then shows that the list of "X" is gone, although Expression returns the refused
    // text.
    parser.SetExpression(QStringLiteral("X"));
    EXPECT_NO_THROW(parser.SetExpression(QStringLiteral("(X")));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(parser.Value(), 0);
    EXPECT_EQ(parser.Expression(), QStringLiteral("(X"));
}

TEST(Parser, TablesRefuseAFunctionTwiceAndIgnoreAVariableTwice) {
    TParser parser;
    double other = 5;
    parser.AddVariable(QStringLiteral("X"), &other);
    parser.SetExpression(QStringLiteral("X"));
    // The second X was ignored without an error: the operation still points to the parser's own X
    // and not to other.
    EXPECT_EQ(parser.Operations()[0].Result, &parser.X);
    // The lower-case name collides with the built-in SIN, so names are compared without regard to
    // case. The same holds for "Speed", found below as "speed": 5*2 = 10.
    EXPECT_THROW(parser.AddFunction1(QStringLiteral("sin"), nullptr), EMathParserError);
    parser.AddVariable(QStringLiteral("Speed"), &other);
    parser.SetExpression(QStringLiteral("speed*2"));
    EXPECT_EQ(parser.Value(), 10);
    parser.PascalNumberformat = false;
    parser.SetExpression(QStringLiteral("1.5*2"));
    EXPECT_EQ(parser.Value(), 3); // the C locale of the tests reads "." too
}

} // namespace
