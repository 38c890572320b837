/*
 * Turns the text of a formula into a flat list of operations that a parser object can run in
 * order. Build tidies and checks the text, classifies the whole as one term, expands it and hands
 * the result to FParser. Classify decides what kind of term a range of characters is and where it
 * splits, keeping its answers in FClasses; BuildTerm follows those splits downwards and files
 * operations by nesting level. Operands stay slot numbers until expansion ends, because FConstants
 * may move while it grows. Classification depends on FText, FBalance and FClasses, so Build has to
 * set them first.
 */
#include "ExprBuild.h"

#include <QLocale>

namespace {

using TKindSet = uint32_t;
// A set holds one bit per kind, so a kind has to lie between 0 and 31.
constexpr TKindSet Bit(int kind) { return TKindSet(1) << kind; }

// The operator of each two-operand kind and the kinds its parts may be.
struct TOperatorRule {
    const char16_t* Text;
    int Length;
    // First lists the kinds allowed left of the operator, Second those allowed right of it;
    // precedence and grouping come from these two sets.
    TKindSet First;
    TKindSet Second;
};

} // namespace

// FParser's operations and storage are replaced in the last two statements, so a throw from any
// check or from the expansion leaves the former ones in place.
void TExpressionBuilder::Build(const QString& text) {
    // The kind sets of the split rules count on these values.
    static_assert(tkBracketed == 1 && tkVariable == 2 && tkNumber == 3 && tkNegation == 4 && tkSum == 5 &&
                  tkDifference == 6 && tkProduct == 7 && tkDiv == 8 && tkMod == 9 && tkQuotient == 10 &&
                  tkPower == 11 && tkCall1 == 12 && tkCall2 == 13);
    // Names are looked up in upper case, so a variable or function is found only if its key is in
    // upper case too.
    FText = text.toUpper();
    // Blanks at the ends go; one left inside is an error.
    qsizetype first = 0;
    qsizetype last = FText.size();
    while (first < last && FText[first] == u' ')
        ++first;
    while (last > first && FText[last - 1] == u' ')
        --last;
    FText = FText.mid(first, last - first);
    if (FText.contains(u' '))
        throw EExpressionHasBlanks();
    FLength = int(FText.size());
    // Entry i is the number of brackets open before character i: "(A)" gives 0, 1, 1, 0. The net
    // count of a range is the difference of two entries. A text such as ")(" also ends at 0 and is
    // left for Classify to refuse.
    FBalance.assign(size_t(FLength) + 1, 0);
    for (int i = 0; i < FLength; ++i)
        FBalance[size_t(i) + 1] = FBalance[size_t(i)] + (FText[i] == u'(' ? 1 : FText[i] == u')' ? -1 : 0);
    if (FBalance.back() != 0)
        throw EMissMatchingBracket();
    // The limit comes before the class table, which grows with the square of the length. It has to
    // stay within 32767, since split positions are stored as int16_t.
    if (FLength > MaxExpressionLength)
        throw EExpressionTooComplex();
    FClasses.assign(size_t(FLength + 1) * size_t(FLength + 1), TClass{});

    int begin = 0;
    int end = FLength;
    // Outer brackets go first, so that the root kind tells a lone variable or number from a real
    // operation.
    while (Classify(begin, end).Kind == tkBracketed) {
        ++begin;
        --end;
    }
    const TClass root = Classify(begin, end);
    if (root.Kind == tkInvalid)
        RaiseSyntaxError(begin, end);

    FConstants.clear();
    // BuildTerm files at depth + 1 and depth may reach MaxParserNestings, so the highest index is
    // MaxParserNestings + 1.
    FLevels.assign(size_t(MaxParserNestings) + 2, {});
    std::vector<TOperation> operations;
    TOperand result;
    if (root.Kind == tkVariable || root.Kind == tkNumber) {
        result = BuildTerm(begin, end, 0);
    } else {
        // The operand can be dropped: the root is the sole entry of level 1, so its operation
        // comes last in the list and its Result holds the value of the expression.
        BuildTerm(begin, end, 0);
    }
    // The storage: constants first, then the results; then the addresses.
    auto storage = std::make_unique<double[]>(FConstants.size());
    std::copy(FConstants.begin(), FConstants.end(), storage.get());
    auto address = [&](const TOperand& operand) -> double* {
        // An operand with neither a variable nor a slot gives null.
        return operand.Variable ? operand.Variable : operand.Slot >= 0 ? &storage[size_t(operand.Slot)] : nullptr;
    };
    if (root.Kind == tkVariable || root.Kind == tkNumber) {
        TOperation single;
        single.Kind = TOperationKind::VariableOrConstant;
        // For a lone variable both pointers are the variable's own address, not a copy in the
        // storage.
        single.First = single.Result = address(result);
        operations.push_back(single);
    } else {
        // Deepest level first, each level in the order its terms were expanded.
        for (size_t level = FLevels.size(); level-- > 1;) {
            // An operation's operands are computed at least one level deeper, so their results are
            // ready when it runs. Level 0 stays empty and is left out.
            for (TPendingOperation& pending : FLevels[level]) {
                TOperation operation = pending.Operation;
                operation.First = address(pending.First);
                operation.Second = address(pending.Second);
                operation.Result = &storage[size_t(pending.ResultSlot)];
                operations.push_back(operation);
            }
        }
    }
    FParser.FOperations = std::move(operations);
    // Moving the unique_ptr leaves the array where it is, so the addresses already written into
    // the operations stay valid.
    FParser.FStorage = std::move(storage);
}

TExpressionBuilder::TClass TExpressionBuilder::Classify(int begin, int end) {
    // The reference is held across the recursion in ClassifyFresh, so FClasses must not be resized
    // while terms are being classified. The recursion ends because it asks about shorter ranges.
    TClass& known = FClasses[size_t(begin) * size_t(FLength + 1) + size_t(end)];
    if (known.Kind == tkUnknown)
        known = ClassifyFresh(begin, end);
    return known;
}

// Accepts the range only if all of it is one finite number, and writes to value only then; value
// may be null when just the answer matters. PI and -PI count as numbers in both formats.
bool TExpressionBuilder::ReadNumber(int begin, int end, double* value) const {
    const QStringView piece = QStringView(FText).mid(begin, end - begin);
    double number = 0;
    bool ok = false;
    if (piece == u"PI") {
        number = 3.141592653589793;
        ok = true;
    } else if (piece == u"-PI") {
        number = -3.141592653589793;
        ok = true;
    } else if (FParser.PascalNumberformat) {
        // Optional sign, digits with an optional decimal point, optional exponent.
        qsizetype i = 0;
        const qsizetype n = piece.size();
        auto sign = [&] {
            if (i < n && (piece[i] == u'+' || piece[i] == u'-'))
                ++i;
        };
        auto digits = [&] {
            const qsizetype start = i;
            while (i < n && piece[i] >= u'0' && piece[i] <= u'9')
                ++i;
            return i - start;
        };
        sign();
        qsizetype mantissa = digits();
        if (i < n && piece[i] == u'.') {
            ++i;
            mantissa += digits();
        }
        // At least one digit is needed around the point: "1." and ".5" pass, "." does not. An
        // exponent mark without digits, as in "1E", is refused as well.
        bool valid = mantissa > 0;
        if (valid && i < n && piece[i] == u'E') {
            ++i;
            sign();
            valid = digits() > 0;
        }
        if (valid && i == n)
            number = piece.toDouble(&ok);
    } else {
        number = QLocale().toDouble(piece, &ok);
    }
    if (!ok || !std::isfinite(number))
        return false;
    if (value)
        *value = number;
    return true;
}

namespace {

constexpr TKindSet AnyCall = Bit(12) | Bit(13); // the two calls

} // namespace

// The kinds, tried in their order; the first that applies decides.
TExpressionBuilder::TClass TExpressionBuilder::ClassifyFresh(int begin, int end) {
    if (begin >= end)
        return {tkInvalid, 0};
    // No term ends in an operator, a comma or an opening bracket, nor starts with a binary
    // operator (but a sign), a comma or a closing bracket: such pieces, most of those a long
    // text offers, are refused without a search for their splits.
    if (QStringView(u"+-*/^,(").contains(FText[end - 1]) || QStringView(u"*/^,)").contains(FText[begin]))
        return {tkInvalid, 0};
    // The inside has to be a term by itself: "(A)+(B)" starts and ends with brackets, but "A)+(B"
    // is no term, so it goes on to be split as a sum.
    if (end - begin >= 2 && FText[begin] == u'(' && FText[end - 1] == u')' &&
        Classify(begin + 1, end - 1).Kind != tkInvalid)
        return {tkBracketed, 0};
    // Variables come before numbers, so a variable named PI hides the constant. Names longer than
    // 16 characters are not looked up.
    if (end - begin <= 16 && FParser.FVariables.count(Piece(begin, end)))
        return {tkVariable, 0};
    if (ReadNumber(begin, end, nullptr))
        return {tkNumber, 0};
    if (FText[begin] == u'-') {
        // A minus covers a whole power but not a product: "-2^2" is -(2^2) = -4, while "-A*B" is
        // refused here and later splits as (-A)*B.
        const TTermKind rest = Classify(begin + 1, end).Kind;
        if (rest == tkBracketed || rest == tkVariable || rest == tkPower || rest == tkCall1 || rest == tkCall2)
            return {tkNegation, 0};
    }
    int split = 0;
    // The loosest operators come first, so they end up at the top of the tree and the tighter ones
    // inside their parts.
    for (TTermKind kind : {tkSum, tkDifference, tkProduct, tkDiv, tkMod, tkQuotient, tkPower})
        if (FindSplit(begin, end, kind, split))
            return {kind, int16_t(split)};
    if (FindCallSplit(begin, end, false, split))
        return {tkCall1, int16_t(split)};
    if (FindCallSplit(begin, end, true, split))
        return {tkCall2, int16_t(split)};
    return {tkInvalid, 0};
}

namespace {

constexpr TKindSet Operand = Bit(1) | Bit(2) | Bit(3) | AnyCall; // bracketed, variable, number, call
constexpr TKindSet Power = Bit(11);
constexpr TKindSet Products = Bit(7) | Bit(8) | Bit(9) | Bit(10); // product, DIV, MOD, quotient
constexpr TKindSet Divisions = Bit(8) | Bit(9) | Bit(10);
constexpr TKindSet Negation = Bit(4);
constexpr TKindSet Sum = Bit(5);
constexpr TKindSet Difference = Bit(6);

// Valid for tkSum to tkPower only; the rows follow the order of those kinds, with tkSum = 5 in row
// 0.
const TOperatorRule* RuleOf(int kind) {
    static const TOperatorRule rules[] = {
        {u"+", 1, Operand | Power | Negation | Difference | Products, Operand | Power | Sum | Difference | Products},
        {u"-", 1, Operand | Power | Negation | Difference | Products, Operand | Power | Products},
        {u"*", 1, Operand | Power | Negation | Divisions, Operand | Power | Products},
        {u"DIV", 3, Operand | Power | Negation | Divisions, Operand | Power},
        {u"MOD", 3, Operand | Power | Negation | Divisions, Operand | Power},
        {u"/", 1, Operand | Power | Negation | Divisions, Operand | Power},
        {u"^", 1, Operand, Operand},
    };
    return &rules[kind - 5];
}

} // namespace

// Takes the leftmost place where both parts fit the rule. In "A-B-C" the first minus fails,
// because a difference may not stand on the right; the second gives (A-B)-C. "A^B^C" fits nowhere
// and needs brackets, and so does a negated variable after an operator, as in "A*-B", while "A*-2"
// passes because -2 is a number.
bool TExpressionBuilder::FindSplit(int begin, int end, TTermKind kind, int& split) {
    const TOperatorRule& rule = *RuleOf(kind);
    const QStringView op(rule.Text, rule.Length);
    for (int p = begin + 1; p + rule.Length < end; ++p) {
        if (QStringView(FText).mid(p, rule.Length) != op)
            continue;
        if (!Balanced(begin, p) || !Balanced(p + rule.Length, end))
            continue;
        // Letters of DIV or MOD inside a name may match as well; such a place counts only if both
        // sides are valid terms.
        if ((Bit(Classify(begin, p).Kind) & rule.First) && (Bit(Classify(p + rule.Length, end).Kind) & rule.Second)) {
            split = p;
            return true;
        }
    }
    return false;
}

// For one argument split is the opening bracket, for two it is the separating comma; it has
// meaning only when the result is true.
bool TExpressionBuilder::FindCallSplit(int begin, int end, bool twoArguments, int& split) {
    const int bracket = int(FText.indexOf(u'(', begin));
    // The search runs on to the end of the text, so a bracket past the range is refused here, as
    // are a missing one (-1) and one with no name before it.
    if (bracket <= begin || bracket >= end)
        return false;
    const QString name = Piece(begin, bracket);
    if (!twoArguments) {
        split = bracket;
        return FParser.FFunctions1.count(name) && Classify(bracket, end).Kind == tkBracketed;
    }
    if (FText[end - 1] != u')' || !FParser.FFunctions2.count(name))
        return false;
    // The first comma with a valid term on both sides; none at the ends of the inside.
    for (int comma = bracket + 2; comma < end - 2; ++comma) {
        if (FText[comma] == u',' && Classify(bracket + 1, comma).Kind != tkInvalid &&
            Classify(comma + 1, end - 1).Kind != tkInvalid) {
            split = comma;
            return true;
        }
    }
    return false;
}

void TExpressionBuilder::RaiseSyntaxError(int begin, int end) {
    // The last split tried at the top names the two parts.
    int lastSplit = -1;
    int lastLength = 0;
    // Later operators overwrite earlier ones, whether or not the parts are valid terms: "A+B*" is
    // reported as "A" and "B*".
    for (int kind = tkSum; kind <= tkPower; ++kind) {
        const TOperatorRule& rule = *RuleOf(kind);
        for (int p = begin + 1; p + rule.Length < end; ++p)
            if (QStringView(FText).mid(p, rule.Length) == QStringView(rule.Text, rule.Length) &&
                Balanced(begin, p) && Balanced(p + rule.Length, end)) {
                lastSplit = p;
                lastLength = rule.Length;
            }
    }
    QString message = QStringLiteral("Error parsing expression:\r");
    if (lastSplit < 0)
        message += Piece(begin, end);
    else
        message += Piece(begin, lastSplit) + u'\r' + Piece(lastSplit + lastLength, end);
    throw ESyntaxError(message);
}

// The depth is checked before BuildTerm indexes FLevels with it.
TExpressionBuilder::TOperand TExpressionBuilder::Child(int begin, int end, int depth) {
    if (depth > MaxParserNestings)
        throw ETooManyNestings();
    return BuildTerm(begin, end, depth);
}

// Returns where the value of the term will be found: a variable's address, or a slot for a number
// or a result. For "2*A+3" the sum takes slot 0, the product slot 1, the 2 slot 2 and the 3 slot
// 3; the sum is filed at level 1 and the product at level 2.
TExpressionBuilder::TOperand TExpressionBuilder::BuildTerm(int begin, int end, int depth) {
    while (Classify(begin, end).Kind == tkBracketed) {
        ++begin;
        --end;
    }
    const TClass term = Classify(begin, end);
    TOperand operand;
    if (term.Kind == tkVariable) {
        // This address goes into the finished operations, so the variable has to stay in place for
        // as long as they are used.
        operand.Variable = FParser.FVariables.at(Piece(begin, end));
        return operand;
    }
    if (term.Kind == tkNumber) {
        double value = 0;
        // The result needs no check, since Classify found this same range to be a number.
        ReadNumber(begin, end, &value);
        operand.Slot = int(FConstants.size());
        FConstants.push_back(value);
        return operand;
    }
    // The reference survives the recursion because FLevels keeps its size, and the parts are filed
    // in deeper levels.
    std::vector<TPendingOperation>& level = FLevels[size_t(depth) + 1];
    if (level.size() >= size_t(MaxOperationsPerLevel))
        throw EExpressionTooComplex();
    const size_t index = level.size();
    level.emplace_back();
    operand.Slot = int(FConstants.size());
    // Results share this array with the numbers; the 0 just holds the place until the operation is
    // run.
    FConstants.push_back(0);
    level[index].ResultSlot = operand.Slot;

    TOperation operation;
    TOperand first;
    TOperand second;
    const int split = term.Split;
    switch (term.Kind) {
    case tkNegation:
        operation.Kind = TOperationKind::Negation;
        first = Child(begin + 1, end, depth + 1);
        break;
    case tkSum:
    case tkDifference:
    case tkProduct:
    case tkDiv:
    case tkMod:
    case tkQuotient: {
        static constexpr TOperationKind kinds[] = {TOperationKind::Sum,          TOperationKind::Difference,
                                                   TOperationKind::Product,      TOperationKind::IntegerDivision,
                                                   TOperationKind::Modulo,       TOperationKind::Quotient};
        // The table has to keep the order of the kinds from tkSum to tkQuotient.
        operation.Kind = kinds[term.Kind - tkSum];
        first = Child(begin, split, depth + 1);
        second = Child(split + RuleOf(term.Kind)->Length, end, depth + 1);
        break;
    }
    case tkPower: {
        first = Child(begin, split, depth + 1);
        double exponent = 0;
        // Only a bare number counts as constant: "A^2" becomes Square, "A^5" and "A^-2"
        // IntegerPower, but "A^(2)" is bracketed and becomes RealPower. Square, Cube and
        // FourthPower get no second operand.
        const bool constant = Classify(split + 1, end).Kind == tkNumber && ReadNumber(split + 1, end, &exponent);
        if (constant && exponent == 2)
            operation.Kind = TOperationKind::Square;
        else if (constant && exponent == 3)
            operation.Kind = TOperationKind::Cube;
        else if (constant && exponent == 4)
            operation.Kind = TOperationKind::FourthPower;
        else {
            operation.Kind = constant && std::trunc(exponent) == exponent ? TOperationKind::IntegerPower
                                                                          : TOperationKind::RealPower;
            second = Child(split + 1, end, depth + 1);
        }
        break;
    }
    case tkCall1:
        operation.Kind = TOperationKind::Function1;
        operation.Function1 = FParser.FFunctions1.at(Piece(begin, split));
        // The range still includes the brackets of the call; BuildTerm strips them.
        first = Child(split, end, depth + 1);
        break;
    case tkCall2: {
        // Split holds the comma here, so the opening bracket is looked up again.
        const int bracket = int(FText.indexOf(u'(', begin));
        operation.Kind = TOperationKind::Function2;
        operation.Function2 = FParser.FFunctions2.at(Piece(begin, bracket));
        first = Child(bracket + 1, split, depth + 1);
        second = Child(split + 1, end - 1, depth + 1);
        break;
    }
    default:
        throw EParserInternalError();
    }
    // Filled in last, since the operands are known only once the parts have been expanded.
    level[index].Operation = operation;
    level[index].First = first;
    level[index].Second = second;
    return operand;
}
