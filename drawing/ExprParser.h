#pragma once
// The expression parser: compiles a textual arithmetic expression once into a flat list of
// operations, then evaluates that list as often as needed while its variables change. The
// function plot compiles the user's function of x with it and evaluates it once per device
// column.
//
// Evaluation walks the list with pointer operands: no parsing, no look-up, no allocation.
// A value that cannot be computed (division, DIV or MOD by zero, a logarithm or root outside
// its domain, overflow, a truncation beyond 64 bits) is an evaluation error: TryValue answers
// false, Value raises EMathEvaluationError. Nothing traps.

#include "OndaError.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The compile errors; the class tells which failure it was.
class EMathParserError : public EOndaError {
public:
    using EOndaError::EOndaError;
};
class ESyntaxError : public EMathParserError {
public:
    using EMathParserError::EMathParserError;
};
class EExpressionHasBlanks : public EMathParserError {
public:
    EExpressionHasBlanks() : EMathParserError(QStringLiteral("Expression has blanks")) {}
};
class EExpressionTooComplex : public EMathParserError {
public:
    EExpressionTooComplex() : EMathParserError(QStringLiteral("Expression is too complex")) {}
};
class ETooManyNestings : public EMathParserError {
public:
    ETooManyNestings() : EMathParserError(QStringLiteral("Expression contains too many nestings")) {}
};
class EMissMatchingBracket : public EMathParserError {
public:
    EMissMatchingBracket() : EMathParserError(QStringLiteral("Missing brackets in expression")) {}
};
class EParserInternalError : public EMathParserError {
public:
    EParserInternalError() : EMathParserError(QStringLiteral("TParser internal error")) {}
};
// A value that cannot be computed (raised by Value only).
class EMathEvaluationError : public EOndaError {
public:
    EMathEvaluationError() : EOndaError(QStringLiteral("Invalid floating point operation")) {}
};

// Most nested operation levels, and most operations on one level.
constexpr int MaxParserNestings = 20;
constexpr int MaxOperationsPerLevel = 50;
// Longest expression (after trimming) that is compiled. Classifying a text tries every split
// of every piece of it, so the work grows with the cube of the length; an expression within
// the two limits above is far shorter.
constexpr int MaxExpressionLength = 1000;

// The routines of the function tables. Values are computed in double precision: the x87's
// extended functions are several times slower, and every result is stored as a double anyway.
// A result that is not finite is an evaluation error.
using TParserFunction1 = double (*)(double a);
using TParserFunction2 = double (*)(double a, double b);

enum class TOperationKind : uint8_t {
    VariableOrConstant,
    Negation,
    Sum,
    Difference,
    Product,
    Quotient,
    IntegerDivision,
    Modulo,
    IntegerPower,
    RealPower,
    Square,
    Cube,
    FourthPower,
    Function1,
    Function2,
};

// One element of the compiled list.
struct TOperation {
    const double* First = nullptr;
    const double* Second = nullptr;
    double* Result = nullptr;
    TParserFunction1 Function1 = nullptr;
    TParserFunction2 Function2 = nullptr;
    TOperationKind Kind = TOperationKind::VariableOrConstant;
};

class TCustomParser;
// Called instead of raising when a compilation fails.
using TParserExceptionEvent = std::function<void(TCustomParser& sender, const EMathParserError& error)>;

class TCustomParser {
public:
    TCustomParser();
    virtual ~TCustomParser();
    TCustomParser(const TCustomParser&) = delete;
    TCustomParser& operator=(const TCustomParser&) = delete;

    // Compiles the text (an empty text leaves no operation list). A failure leaves no list and
    // goes to OnParserError when assigned, else it is raised.
    void SetExpression(const QString& text);
    const QString& Expression() const { return FExpression; }

    // The value of the compiled list with the variables' current values; 0 without a list.
    // Raises EMathEvaluationError when it cannot be computed.
    double Value() const;
    // The same without raising: false when the value cannot be computed.
    bool TryValue(double& value) const;

    // How numbers in the text are read: the fixed format (true) or the locale's.
    bool PascalNumberformat = true;
    TParserExceptionEvent OnParserError;

    // A variable whose value lives at storage (not owned); a name added twice is ignored.
    void AddVariable(const QString& name, double* storage);
    // Adding a function name twice raises EMathParserError.
    void AddFunction1(const QString& name, TParserFunction1 function);
    void AddFunction2(const QString& name, TParserFunction2 function);

    // The compiled list in evaluation order (empty without one).
    const std::vector<TOperation>& Operations() const { return FOperations; }

    // The tables (names upper case).
    const std::map<QString, double*>& Variables() const { return FVariables; }

private:
    friend class TExpressionBuilder;
    void Clear();

    QString FExpression;
    std::map<QString, double*> FVariables;
    std::map<QString, TParserFunction1> FFunctions1;
    std::map<QString, TParserFunction2> FFunctions2;
    std::vector<TOperation> FOperations;
    // The constants' storages and the operations' results (addresses stay put).
    std::unique_ptr<double[]> FStorage;
};

// The parser of the function plot: the variables A, B, C, D, E, X, Y, T and the built-in
// functions.
class TParser : public TCustomParser {
public:
    TParser();

    double A = 0;
    double B = 0;
    double C = 0;
    double D = 0;
    double E = 0;
    double X = 0;
    double Y = 0;
    double T = 0;
};
