/*
 * Evaluates compiled expressions and supplies the built-in variables and functions. SetExpression
 * drops the old operation list and lets TExpressionBuilder fill a new one; TryValue then walks
 * that list, where an operation reads its operands through pointers and stores its result for
 * later operations to read. Value is TryValue with an exception in place of false. TParser
 * registers the addresses of its own members as variables, so setting X and asking for the value
 * again needs no new compilation. Names must be registered before the text that uses them is
 * compiled.
 */
#include "ExprParser.h"

#include "ExprBuild.h"

#include <QRandomGenerator>

#include <cmath>
#include <numbers>

TCustomParser::TCustomParser() = default;
TCustomParser::~TCustomParser() = default;

// The operations point into the storage, so the two are dropped together.
void TCustomParser::Clear() {
    FOperations.clear();
    FStorage.reset();
}

void TCustomParser::SetExpression(const QString& text) {
    Clear();
    FExpression = text;
    if (text.isEmpty())
        return;
    try {
        TExpressionBuilder(*this).Build(text);
    } catch (const EMathParserError& error) {
        // Done before the error is passed on, so a handler already finds the parser without a list
        // and Value gives 0.
        Clear();
        if (!OnParserError)
            throw;
        OnParserError(*this, error);
    }
}

void TCustomParser::AddVariable(const QString& name, double* storage) {
    FVariables.emplace(name.toUpper(), storage);
}

void TCustomParser::AddFunction1(const QString& name, TParserFunction1 function) {
    if (!FFunctions1.emplace(name.toUpper(), function).second)
        throw EMathParserError(QStringLiteral("Function %1 already registered").arg(name));
}

void TCustomParser::AddFunction2(const QString& name, TParserFunction2 function) {
    if (!FFunctions2.emplace(name.toUpper(), function).second)
        throw EMathParserError(QStringLiteral("Function %1 already registered").arg(name));
}

namespace {

// The 64-bit integer of trunc(a); false beyond 64 bits.
bool Truncate64(double a, int64_t& result) {
    const double t = std::trunc(a);
    // The upper bound is exclusive because 2^63 is a double but no int64. Written as a negated
    // range test, it also turns away NaN, for which both comparisons are false.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return false;
    result = int64_t(t);
    return true;
}

// Squares the base once per bit of the exponent: for 5, binary 101, the result takes base and then
// base^4. Exponent 0 gives 1 for any base; a negative one inverts at the end, so base 0 gives an
// infinity that TryValue rejects.
double IntegerPower(double base, int64_t exponent) {
    // Negated as unsigned, since the magnitude of INT64_MIN does not fit an int64.
    uint64_t n = exponent < 0 ? uint64_t(0) - uint64_t(exponent) : uint64_t(exponent);
    double result = 1;
    while (n) {
        if (n & 1)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return exponent < 0 ? 1 / result : result;
}

} // namespace

bool TCustomParser::TryValue(double& value) const {
    value = 0;
    if (FOperations.empty())
        return true;
    for (const TOperation& op : FOperations) {
        double r = 0;
        // Read before the kind is looked at, so First must be set for all kinds,
        // VariableOrConstant included.
        const double a = *op.First;
        switch (op.Kind) {
        case TOperationKind::VariableOrConstant:
            continue;
        case TOperationKind::Negation: r = -a; break;
        case TOperationKind::Sum: r = a + *op.Second; break;
        case TOperationKind::Difference: r = a - *op.Second; break;
        case TOperationKind::Product: r = a * *op.Second; break;
        case TOperationKind::Quotient: r = a / *op.Second; break;
        case TOperationKind::IntegerDivision:
        case TOperationKind::Modulo: {
            int64_t x = 0;
            int64_t y = 0;
            // Both operands are truncated before dividing: 7.9 and 2.5 become 7 and 2, giving 3
            // for DIV and 1 for MOD. A zero divisor and INT64_MIN by -1 have no int64 quotient and
            // are caught before the division.
            if (!Truncate64(a, x) || !Truncate64(*op.Second, y) || y == 0 ||
                (x == INT64_MIN && y == -1))
                return false;
            r = op.Kind == TOperationKind::Modulo ? x % y : x / y;
            break;
        }
        case TOperationKind::IntegerPower: {
            int64_t n = 0;
            if (!Truncate64(*op.Second, n))
                return false;
            r = IntegerPower(a, n);
            break;
        }
        case TOperationKind::RealPower: r = std::pow(a, *op.Second); break;
        case TOperationKind::Square: r = a * a; break;
        case TOperationKind::Cube: r = a * a * a; break;
        case TOperationKind::FourthPower: r = (a * a) * (a * a); break;
        case TOperationKind::Function1: r = op.Function1(a); break;
        case TOperationKind::Function2: r = op.Function2(a, *op.Second); break;
        }
        const double stored = double(r);
        // The walk stops at the first result that is not finite; value is still the 0 set at the
        // start.
        if (!std::isfinite(stored))
            return false;
        *op.Result = stored;
    }
    // Tested again because a lone variable passes the loop without a check and may itself hold an
    // infinity or NaN.
    value = *FOperations.back().Result;
    return std::isfinite(value);
}

double TCustomParser::Value() const {
    double value = 0;
    if (!TryValue(value))
        throw EMathEvaluationError();
    return value;
}

namespace {

using std::numbers::pi;

double Tan(double x) { return std::tan(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Sinh(double x) { return (std::exp(x) - std::exp(-x)) / 2; }
double Cosh(double x) { return (std::exp(x) + std::exp(-x)) / 2; }
double ArcTan(double x) { return std::atan(x); }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Abs(double x) { return std::fabs(x); }
double Heav(double x) { return x >= 0 ? 1 : 0; }
double Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
double Zero(double x) { return x == 0 ? 0 : 1; }
// x wrapped into [-pi, pi].
double Ph(double x) {
    // Takes off the nearest whole number of turns: for x = 4, a is about 0.637, the nearest whole
    // is 1, and the result is about -2.283, which is 4 - 2 pi.
    const double a = x / (2 * pi);
    return (a - std::nearbyint(a)) * 2 * pi;
}
// The argument loses its fraction first: 3.7 gives a value from 0 up to but not including 3.
double Rnd(double x) { return std::trunc(x) * QRandomGenerator::global()->generateDouble(); }
double Max(double a, double b) { return a >= b ? a : b; }
double Min(double a, double b) { return a >= b ? b : a; }

} // namespace

// The registered addresses are members of this object; they stay valid because a parser cannot be
// copied.
TParser::TParser() {
    const std::pair<const char*, double*> variables[] = {{"A", &A}, {"B", &B}, {"C", &C}, {"D", &D},
                                                         {"E", &E}, {"X", &X}, {"Y", &Y}, {"T", &T}};
    for (const auto& [name, storage] : variables)
        AddVariable(QString::fromLatin1(name), storage);
    const std::pair<const char*, TParserFunction1> functions[] = {
        {"TAN", Tan},   {"SIN", Sin},   {"COS", Cos},   {"SINH", Sinh}, {"COSH", Cosh},
        {"ARCTAN", ArcTan}, {"EXP", Exp}, {"LN", Ln},   {"SQRT", Sqrt}, {"ABS", Abs},
        {"HEAV", Heav}, {"SIGN", Sign}, {"ZERO", Zero}, {"PH", Ph},     {"RND", Rnd}};
    for (const auto& [name, function] : functions)
        AddFunction1(QString::fromLatin1(name), function);
    AddFunction2(QStringLiteral("MAX"), Max);
    AddFunction2(QStringLiteral("MIN"), Min);
}
