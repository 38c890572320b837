#pragma once
// The compiler behind TCustomParser: classifies the pieces of an expression's text into terms
// and builds the parser's operation list from the term tree. Classifying a piece is
// remembered (by its start and end), so a text is never classified twice whatever the number
// of splits tried over it.

#include "ExprParser.h"

class TExpressionBuilder {
public:
    explicit TExpressionBuilder(TCustomParser& parser) : FParser(parser) {}
    // Compiles the text into the parser's operation list and storage; raises the parser's
    // errors and leaves the parser untouched when it does.
    void Build(const QString& text);

private:
    enum TTermKind : int8_t {
        tkUnknown = -1,
        tkInvalid = 0,
        tkBracketed,
        tkVariable,
        tkNumber,
        tkNegation,
        tkSum,
        tkDifference,
        tkProduct,
        tkDiv,
        tkMod,
        tkQuotient,
        tkPower,
        tkCall1,
        tkCall2,
    };
    struct TClass {
        TTermKind Kind = tkUnknown;
        // Where the term splits: the operator's position, the call's "(" or the comma.
        int16_t Split = 0;
    };
    // An operand while the list is built: a variable's storage, or a slot of the storage.
    struct TOperand {
        double* Variable = nullptr;
        int Slot = -1;
    };
    struct TPendingOperation {
        TOperation Operation;
        TOperand First;
        TOperand Second;
        int ResultSlot = -1;
    };

    TClass Classify(int begin, int end);
    TClass ClassifyFresh(int begin, int end);
    bool FindSplit(int begin, int end, TTermKind kind, int& split);
    bool FindCallSplit(int begin, int end, bool twoArguments, int& split);
    bool Balanced(int begin, int end) const { return FBalance[end] == FBalance[begin]; }
    bool ReadNumber(int begin, int end, double* value) const;
    QString Piece(int begin, int end) const { return FText.mid(begin, end - begin); }
    TOperand BuildTerm(int begin, int end, int depth);
    TOperand Child(int begin, int end, int depth);
    [[noreturn]] void RaiseSyntaxError(int begin, int end);

    TCustomParser& FParser;
    QString FText;
    int FLength = 0;
    std::vector<int> FBalance;
    std::vector<TClass> FClasses;
    std::vector<double> FConstants; // the slots' initial values
    std::vector<std::vector<TPendingOperation>> FLevels;
};
