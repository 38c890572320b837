/*
 * Compiles the text of a Pascal-like script to program bytes in one pass, with no syntax tree.
 * Compile drives a recursive-descent parser, which takes tokens through Read and Peek and emits
 * instructions to FCode as it parses. Expression methods return the number of the slot that holds
 * their value at run time; NewSlot gives slots out, and a statement frees its temporaries by
 * setting FNextFree back. Jumps name a label by index, so its address may be settled later, and
 * Write packs the result. Errors leave as the exception Fail throws, and Compile resets no table,
 * so one object serves one compile.
 */
#include "ScriptCompiler.h"

#include "ScriptFormat.h"

#include <algorithm>
#include <limits>

namespace {

// Lex upper-cases a word before it asks, so small letters need no test here. The range from 0xC0
// holds the accented capitals of Latin-1; letters beyond it, Cyrillic ones for example, can
// neither start nor continue an identifier.
bool IsIdentStart(QChar c) {
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || u == '_' || (u >= 0xC0 && u <= 0xDF);
}

bool IsIdentChar(QChar c) {
    const ushort u = c.unicode();
    return IsIdentStart(c) || (u >= '0' && u <= '9');
}

bool IsHexDigit(QChar c) {
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
}

constexpr int ObjectPrefixDepth = 64; // type aliases followed before giving up

} // namespace

// Bounds the recursion of the parser: every cycle of it passes through a statement, a factor or a
// routine body, and each of these holds one level while it is parsed. The bound keeps the deepest
// source well inside a small thread stack even with a sanitizer's larger frames.
class TNestingGuard {
public:
    explicit TNestingGuard(TPCCompiler& compiler) : FCompiler(compiler) {
        // Tested before the level is counted: when Fail throws here, the destructor of the
        // unfinished guard does not run, and a level counted already would never be given back.
        if (FCompiler.FNesting >= TPCCompiler::MaxNesting) FCompiler.Fail(QStringLiteral("Stack overflow"));
        ++FCompiler.FNesting;
    }
    // Runs on an exception too, so the count is right again however a statement, factor or routine
    // body is left.
    ~TNestingGuard() { --FCompiler.FNesting; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

private:
    TPCCompiler& FCompiler;
};

TPCCompiler::TPCCompiler(QString source) : FSource(std::move(source)) {}

// ---------------------------------------------------------------- lexer

bool TPCCompiler::IsDelimiter(QChar c) const {
    // The character's own code becomes the token kind, which is why the parser compares kinds with
    // literals such as ';'. Quotes are left out because Lex reads a whole string from them.
    switch (c.unicode()) {
    case '#': case '$': case '%': case '&': case '(': case ')': case '*': case '+': case ',': case '-':
    case '.': case '/': case ':': case ';': case '<': case '=': case '>': case '@': case '[': case ']':
    case '^': case '|': case '~': return true;
    default: return false;
    }
}

// Takes in all delimiters, the blanks, both quotes and the braces. '!', '?' and the backslash do
// not end a word, so "A!B" is read as one word and then fails with message 24.
bool TPCCompiler::IsWordEnd(QChar c) const {
    const ushort u = c.unicode();
    return u <= 32 || (u >= 34 && u <= 47) || (u >= 58 && u <= 62) || u == '@' || u == '[' || u == ']' ||
           u == '^' || (u >= 123 && u <= 126);
}

void TPCCompiler::Fail(const QString& message) const {
    const int line = 1 + static_cast<int>(QStringView(FSource).left(FPos).count(QLatin1Char('\n')));
    throw ECompilerError(ScriptMessage(23)
                             .replace(QLatin1String("(%s)"), QStringLiteral("(%1)").arg(line))
                             .replace(QLatin1String("%s."), QStringLiteral("\r\n") + message + QLatin1Char('.')));
}

void TPCCompiler::SkipBlanksAndComments() {
    const int len = static_cast<int>(FSource.size());
    for (;;) {
        while (FPos < len && FSource[FPos].unicode() >= 1 && FSource[FPos].unicode() <= 32) ++FPos;
        if (FPos >= len) return;
        const QChar c = FSource[FPos];
        const QChar next = FPos + 1 < len ? FSource[FPos + 1] : QChar();
        // Two minus signs open a comment as two slashes do, so in "A--B" everything from the first
        // minus to the end of the line is skipped; a double negation needs a blank or a bracket
        // between the signs.
        if ((c == QLatin1Char('/') && next == QLatin1Char('/')) || (c == QLatin1Char('-') && next == QLatin1Char('-'))) {
            while (FPos < len && FSource[FPos].unicode() >= 32) ++FPos;
            continue;
        }
        if (c == QLatin1Char('{')) {
            const qsizetype close = FSource.indexOf(QLatin1Char('}'), FPos + 1);
            if (close < 0) {
                // Moving to the end first makes Fail name the last line of the text, not the one
                // where the comment was opened.
                FPos = len;
                Fail(ScriptMessage(3));
            }
            FPos = static_cast<int>(close) + 1;
            continue;
        }
        if ((c == QLatin1Char('(') || c == QLatin1Char('/')) && next == QLatin1Char('*')) {
            // The closing pair is searched from the opening star on.
            const QLatin1String closing = c == QLatin1Char('(') ? QLatin1String("*)") : QLatin1String("*/");
            // With the bracket at 10 the search starts at 11, on the star, so "(*)" is already a
            // complete comment and reading goes on at 13.
            const qsizetype close = FSource.indexOf(closing, FPos + 1);
            if (close < 0) {
                FPos = len;
                Fail(ScriptMessage(3));
            }
            FPos = static_cast<int>(close) + 2;
            continue;
        }
        return;
    }
}

TToken TPCCompiler::Lex() {
    SkipBlanksAndComments();
    const int len = static_cast<int>(FSource.size());
    TToken token;
    // At the end of the text, or at a character 0, which the blank loop does not skip, a default
    // token comes back and FPos stays, so further reads give the same token again.
    if (FPos >= len || FSource[FPos].unicode() == 0) return token;
    const QChar c = FSource[FPos];
    if (IsDelimiter(c)) {
        ++FPos;
        // Each delimiter sets the flag anew, and words and strings leave it alone. After '$' the
        // word "1F" therefore passes the digit check below, while the same word after '(' fails
        // with message 25.
        FHex = c == QLatin1Char('$');
        token.Kind = c.unicode();
        token.Text = QString(c);
        return token;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // A string runs to the next quote of the kind that opened it. The other kind and line
        // breaks may stand inside, and no character works as an escape.
        const qsizetype close = FSource.indexOf(c, FPos + 1);
        if (close < 0) {
            FPos = len;
            Fail(ScriptMessage(4));
        }
        token.Kind = tkString;
        token.Text = FSource.mid(FPos + 1, close - FPos - 1);
        FPos = static_cast<int>(close) + 1;
        return token;
    }
    const int start = FPos;
    while (FPos < len && !IsWordEnd(FSource[FPos])) ++FPos;
    // Only a stray '}' gets here without moving. The step keeps the word from being empty, since
    // word[0] is read below; the digit check then refuses it with message 25.
    if (FPos == start) ++FPos; // a word end that starts nothing: a word of its own
    const QString word = FSource.mid(start, FPos - start).toUpper();
    token.Text = word;
    if (IsIdentStart(word[0])) {
        for (QChar ch : word)
            if (!IsIdentChar(ch)) Fail(ScriptMessage(24, word));
        // Keywords win over named constants, and those over identifiers. A name in the constant
        // list can therefore not be declared as a variable or follow a dot, because those places
        // ask for tkIdent.
        if (const int code = KeywordCode(word)) {
            token.Kind = code;
        } else if (const int index = ResConstList().Find(word); index >= 0) {
            token.Kind = tkConst;
            token.Index = index;
        } else {
            token.Kind = tkIdent;
        }
        return token;
    }
    if (word.size() > 1 && word[1] == QLatin1Char('X')) {
        token.Kind = tkHex;
        token.Text = word.mid(2);
        return token;
    }
    // QChar::isDigit also accepts the digits of other scripts, hence the extra bound of 128 that
    // leaves only '0' to '9'.
    for (QChar ch : word)
        if (!(ch.isDigit() && ch.unicode() < 128) && !(FHex && IsHexDigit(ch))) Fail(ScriptMessage(25, word));
    token.Kind = tkNumber;
    return token;
}

TToken TPCCompiler::Read() {
    return Lex();
}

// Lexes the next token and rewinds. FHex must go back along with FPos: peeking at the delimiter
// behind a number would otherwise change the flag that belongs to the number just read. A
// malformed next token throws from here already, before anyone reads it.
TToken TPCCompiler::Peek() {
    const int pos = FPos;
    const bool hex = FHex;
    TToken token = Lex();
    FPos = pos;
    FHex = hex;
    return token;
}

QString TPCCompiler::TokenText(const TToken& token) const {
    return token.Text;
}

void TPCCompiler::Require(int kind, int message) {
    if (Read().Kind != kind) Fail(ScriptMessage(message));
}

// A square bracket opens an argument list as well as a round one, so an indexed name such as
// ITEMS[0] is parsed as a call with one argument.
void TPCCompiler::RequireOpen() {
    const int kind = Read().Kind;
    if (kind != '(' && kind != '[') Fail(ScriptMessage(6));
}

void TPCCompiler::RequireClose() {
    const int kind = Read().Kind;
    if (kind != ')' && kind != ']') Fail(ScriptMessage(7));
}

// ---------------------------------------------------------------- tables

int TPCCompiler::NewSlot() {
    // FNextFree falls back when temporaries are released, whereas FSlotsEnd only grows and stays
    // one past the highest slot ever given out. With both at 5, a new slot is 5 and both become 6;
    // after the release FNextFree is 5 again and FSlotsEnd still 6. RoutineBody depends on that
    // mark.
    if (FNextFree >= SlotCount) Fail(QStringLiteral("Too many variables"));
    FSlotsEnd = std::max(FSlotsEnd, FNextFree + 1);
    return FNextFree++;
}

// Gives every use a slot of its own, even for equal constants, because an operator writes its
// result over its left operand.
int TPCCompiler::LoadConstant(const TScriptValue& value) {
    FConsts.push_back(value);
    const int slot = NewSlot();
    Emit(opLoadConst, slot, static_cast<int>(FConsts.size()) - 1);
    return slot;
}

int TPCCompiler::AddLabel() {
    FLabels.emplace_back();
    return static_cast<int>(FLabels.size()) - 1;
}

void TPCCompiler::UseLabel(int label) {
    FLabels[label].Used = true;
}

void TPCCompiler::PlaceLabel(int label) {
    FLabels[label].Placed = true;
    // The address is the index of the next instruction to be emitted. Jumps emitted earlier need
    // no patching, as they hold the label's index and not its address.
    FLabels[label].Address = static_cast<int32_t>(FCode.size());
}

void TPCCompiler::Emit(int op, int first, int second) {
    FCode.push_back(TInstruction{first, second, op});
}

// Searches from the innermost scope outwards: with the scope "A.B." the name X is tried as A.B.X,
// then A.X, then X. The key tells the caller under which of these the item was found.
TIdentListItem* TPCCompiler::Lookup(const QString& name, QString* key) {
    QString scope = FScope;
    for (;;) {
        if (TIdentListItem* item = FIdents.Find(scope + name)) {
            if (key) *key = scope + name;
            return item;
        }
        if (scope.isEmpty()) return nullptr;
        // Drop the scope's last component: "A.B." -> "A."
        const qsizetype dot = scope.lastIndexOf(QLatin1Char('.'), scope.size() - 2);
        // The search for the dot started before the trailing one, so "A.B." finds the dot at 1 and
        // keeps "A.", while "A." finds none and becomes the empty outermost scope.
        scope = dot < 0 ? QString() : scope.left(dot + 1);
    }
}

const TNamedObject* TPCCompiler::NamedObject(const QString& name, int* handle) const {
    if (!FObjects) return nullptr;
    for (size_t i = 0; i < FObjects->size(); ++i)
        if ((*FObjects)[i].Name == name) {
            // Handles count from 1, which leaves 0 free for NIL. Names are compared exactly with
            // the upper-cased word, and the first entry wins when a name is there twice.
            if (handle) *handle = static_cast<int>(i) + 1;
            return &(*FObjects)[i];
        }
    return nullptr;
}

// ---------------------------------------------------------------- program

QByteArray TPCCompiler::Compile() {
    const int main = AddLabel();
    UseLabel(main);
    // The code of the routines is emitted ahead of the main block, so the program has to begin
    // with a jump over it.
    Emit(opJump, main, 0);
    const int first = Peek().Kind;
    if (first == kwProgram || first == kwUnit) {
        Read();
        if (Read().Kind != tkIdent) Fail(ScriptMessage(36));
        Require(';', 5);
    }
    DeclarationBlock();
    PlaceLabel(main);
    CompoundStatement();
    Read();
    Emit(opStop, 0, 0);
    // A label must be both used and placed, or neither. A GOTO to a label that is declared but
    // never placed fails, and so does a placed label that nothing jumps to; one that is merely
    // declared passes. Code that adds a jump must therefore call UseLabel as well as PlaceLabel.
    for (const TIDLabelItem& label : FLabels)
        if (label.Used != label.Placed) Fail(ScriptMessage(13));
    return Write();
}

void TPCCompiler::DeclarationBlock() {
    for (;;) {
        const int next = Peek().Kind;
        // The keyword is only peeked at, because CompoundStatement reads it. END is accepted too,
        // for a text that has declarations but no main block.
        if (next == kwBegin || next == kwEnd) return;
        const TToken token = Read();
        switch (token.Kind) {
        case kwLabel:
            for (;;) {
                const TToken name = Read();
                if (name.Kind != tkIdent) Fail(ScriptMessage(15));
                // Label names are kept in one list without a scope, so two routines cannot both
                // declare a label of the same name.
                if (FNamedLabels.Contains(name.Text)) Fail(ScriptMessage(46, name.Text));
                FNamedLabels.Add(name.Text).Value = AddLabel();
                const int sep = Read().Kind;
                if (sep == ';') break;
                if (sep != ',') Fail(ScriptMessage(47));
            }
            break;
        case kwVar:
            do {
                VarGroup();
            } while (!(Peek().Kind >= 1000 && Peek().Kind < kwFirstType) && Peek().Kind != tkEnd);
            break;
        case kwType: TypeDeclarations(); break;
        case kwUses:
            for (;;) {
                const TToken name = Read();
                if (name.Kind != tkIdent) Fail(ScriptMessage(14));
                InitScriptUnit(name.Text);
                if (Read().Kind != ',') break;
            }
            break;
        case kwInterface:
        case kwImplementation: break;
        case kwProcedure:
        case kwFunction: RoutineBody(RoutineHeader()); break;
        default: Fail(ScriptMessage(48));
        }
    }
}

void TPCCompiler::VarGroup() {
    QStringList names;
    for (;;) {
        const TToken name = Read();
        if (name.Kind != tkIdent) Fail(ScriptMessage(17));
        // Lookup also searches the enclosing scopes, so a local variable cannot hide an outer one:
        // the second declaration fails with message 44.
        if (Lookup(name.Text)) Fail(ScriptMessage(44, name.Text));
        // Declaring a name that belongs to a registered object is allowed but makes no slot, and
        // the name goes on meaning the object. A slot here would win over it in NameFactor, which
        // tries variables first.
        if (!NamedObject(name.Text)) {
            const int slot = NewSlot();
            FIdents.Add(FScope + name.Text).Value = slot;
            names << FScope + name.Text;
        }
        const int sep = Read().Kind;
        if (sep == ':') break;
        if (sep != ',') Fail(ScriptMessage(45));
    }
    const TToken type = Read();
    // The type follows the names, so the items are added first and completed here. Only names that
    // were given a slot are in the list.
    for (const QString& name : names) FIdents.Find(name)->TypeName = type.Text;
    Require(';', 5);
}

void TPCCompiler::TypeDeclarations() {
    while (Peek().Kind == tkIdent) {
        const QString name = Read().Text;
        if (Read().Kind != '=') Fail(ScriptMessage(43, name));
        const int kind = Read().Kind;
        if (kind != kwClass && kind != kwRecord) Fail(ScriptMessage(42));
        // Fields and methods are stored under the class name, as in TFORM1.COUNT. The scope is not
        // put back when the class ends, so later code finds the fields of the last declared class
        // by their bare names.
        FScope = name + QLatin1Char('.');
        QString parent;
        if (Peek().Kind == '(') {
            Read();
            const TToken p = Read();
            if (p.Kind != tkIdent) Fail(ScriptMessage(40));
            parent = p.Text;
            if (Read().Kind != ')') Fail(ScriptMessage(41));
        }
        // Records are entered like classes. HostRoutine later climbs through the parent to find
        // inherited routines.
        ObjectTypesList().Add(name, parent);
        FLastClassParent = parent;
        for (;;) {
            const int next = Peek().Kind;
            if (next == ';' || next == kwEnd) break;
            if (next >= kwPrivate && next <= kwPublished) {
                Read();
            } else if (next == tkIdent) {
                VarGroup();
            } else if (next == kwProcedure || next == kwFunction) {
                Read();
                RoutineHeader();
            } else if (next == kwProperty) {
                Read();
                Fail(ScriptMessage(39));
            } else {
                Fail(ScriptMessage(48));
            }
        }
        // A class without a body ends at the ';' itself, as in "TA = CLASS(TB);". After END the
        // ';' is still to be read.
        if (Read().Kind == kwEnd) Require(';', 5);
    }
}

QString TPCCompiler::RoutineHeader() {
    TToken token = Read();
    if (token.Kind != tkIdent) Fail(ScriptMessage(14));
    QString name = token.Text;
    while (Peek().Kind == '.') {
        Read();
        token = Read();
        if (token.Kind != tkIdent) Fail(ScriptMessage(14));
        name += QLatin1Char('.') + token.Text;
    }
    QString key;
    const TIdentListItem* existing = Lookup(name, &key);
    if (existing && !existing->Routine) Fail(ScriptMessage(44, name));
    // A routine may have its header twice, first with FORWARD or inside a class and then with its
    // body. The second time the parameters are parsed but neither stored nor compared: names,
    // types and VAR flags of the first header hold.
    const bool known = existing != nullptr;
    std::vector<bool> varFlags;
    QStringList paramNames;
    QStringList paramTypes;
    if (!known) {
        key = FScope + name;
        TIdentListItem& item = FIdents.Add(key);
        // The label exists from the header on, so calls can be compiled before the body has an
        // address.
        item.Value = AddLabel();
        item.Routine = true;
    }
    if (Peek().Kind == '(') {
        Read();
        if (Peek().Kind == ')') {
            Read();
        } else {
            for (;;) {
                TToken t = Read();
                bool isVar = false;
                if (t.Kind == kwVar || t.Kind == kwConst) {
                    isVar = t.Kind == kwVar;
                    t = Read();
                }
                // Counts the names that wait for their type. "A, B: INTEGER" makes it 2 and adds
                // INTEGER twice, which keeps the types in step with the names. For a known routine
                // it stays 0 and nothing is added.
                qsizetype group = 0;
                for (;;) {
                    if (t.Kind != tkIdent) Fail(ScriptMessage(38));
                    if (!known) {
                        if (paramNames.contains(t.Text)) Fail(ScriptMessage(44, t.Text));
                        paramNames << t.Text;
                        varFlags.push_back(isVar);
                        ++group;
                    }
                    const int sep = Read().Kind;
                    if (sep == ':') break;
                    if (sep != ',') Fail(ScriptMessage(37));
                    t = Read();
                }
                const TToken type = Read();
                for (; group > 0; --group)
                    paramTypes << type.Text;
                const int sep = Read().Kind;
                if (sep == ')') break;
                if (sep != ';') Fail(ScriptMessage(38));
            }
        }
    }
    QString resultType;
    if (Peek().Kind == ':') {
        Read();
        resultType = Read().Text;
    }
    if (!known) {
        // The hand-over slots belong to no routine: a routine's own slots (parameters, result,
        // locals, temporaries) are given out with its body, in one range (RoutineBody).
        TIdentListItem* item = FIdents.Find(key);
        for (qsizetype i = 0; i < paramNames.size(); ++i)
            item->ArgSlots.push_back(NewSlot());
        // Procedures get a result slot as well, so a call is compiled the same way for both kinds.
        item->ResultOut = NewSlot();
        item->ParamCount = static_cast<int>(paramNames.size());
        item->VarFlags = varFlags;
        item->ParamNames = paramNames;
        item->ParamTypes = paramTypes;
        item->TypeName = resultType;
    }
    Require(';', 5);
    for (int i = 0; i < 2; ++i) {
        const int d = Peek().Kind;
        if (d != kwVirtual && d != kwOverride && d != kwDynamic && d != kwAbstract) break;
        Read();
        Require(';', 5);
    }
    return key;
}

void TPCCompiler::RoutineBody(const QString& key) {
    const TNestingGuard nesting(*this);
    if (Peek().Kind == kwForward) {
        Read();
        Require(';', 5);
        return;
    }
    // The routine's own slots: parameters, result, locals and the temporaries of its statements
    // (and of the routines declared inside it), from here to the end of its body; never used
    // by anything after it. A call into a routine already active keeps them on a frame while it
    // runs (the return's operands name the range; ScriptProgram.h).
    const int first = FNextFree;
    // A copy, because names are added to FIdents below while these values are still needed.
    const TIdentListItem routine = *FIdents.Find(key);
    std::vector<int> params;
    for (qsizetype i = 0; i < routine.ParamNames.size(); ++i) {
        // The name is stored under the routine's key, which becomes the scope below, so the body
        // finds its parameters and RESULT by their bare names.
        TIdentListItem& param = FIdents.Add(key + QLatin1Char('.') + routine.ParamNames[i]);
        param.Value = NewSlot();
        param.TypeName = routine.ParamTypes.value(i);
        params.push_back(param.Value);
    }
    TIdentListItem& result = FIdents.Add(key + QStringLiteral(".RESULT"));
    result.Value = NewSlot();
    result.TypeName = routine.TypeName;
    const int resultSlot = result.Value;
    const QString saved = FScope;
    FScope = key + QLatin1Char('.');
    DeclarationBlock();
    const int label = routine.Value;
    // Placed only after the declarations: routines nested in this one emit their code there, and a
    // call must enter behind it.
    PlaceLabel(label);
    // Marked as used even if no call follows, since Compile refuses a label that is placed but not
    // used.
    UseLabel(label);
    for (size_t i = 0; i < params.size(); ++i)
        Emit(opMove, params[i], routine.ArgSlots[i]);
    CompoundStatement();
    Require(';', 5);
    FScope = saved;
    // The result and the VAR parameters move to the hand-over slots before the return, because the
    // caller reads them there and the return itself deals with the routine's own range.
    Emit(opMove, routine.ResultOut, resultSlot);
    for (size_t i = 0; i < params.size(); ++i)
        if (routine.VarFlags[i]) Emit(opMove, routine.ArgSlots[i], params[i]);
    // Continues above the highest slot this body ever used, temporaries included. If the routine
    // began at 12 and the mark is 20, the return names the range from 12 up to but not including
    // 20, and the next routine starts at 20.
    FNextFree = FSlotsEnd;
    Emit(opReturn, first, FSlotsEnd);
}

// ---------------------------------------------------------------- statements

void TPCCompiler::CompoundStatement() {
    const int first = Read().Kind;
    // A lone END stands for an empty block.
    if (first == kwEnd) return;
    if (first != kwBegin) Fail(ScriptMessage(10));
    Statements();
    Require(kwEnd, 11);
}

void TPCCompiler::Statements() {
    for (;;) {
        const int next = Peek().Kind;
        // The closing word stays unread for the caller, who checks that it is the right one. A
        // text that breaks off also returns here and fails in that check.
        if (next == kwEnd || next == kwUntil || next == tkEnd) return;
        const bool placedLabel = Statement();
        const int after = Peek().Kind;
        if (after == ';') {
            Read();
            continue;
        }
        // In "L: X := 1" the label counts as a statement of its own, so what follows it needs no
        // ';' in between.
        if (placedLabel) continue;
        if (after != kwEnd && after != kwUntil) Fail(ScriptMessage(5));
    }
}

bool TPCCompiler::Statement() {
    const TNestingGuard nesting(*this);
    // Slots above this mark are temporaries of the statement. They are given back at its end, so a
    // long text does not use up the slots.
    const int saved = FNextFree;
    const TToken token = Read();
    switch (token.Kind) {
    case tkIdent: {
        QString name = token.Text;
        if (Peek().Kind == '.') name = DottedName(name);
        // The lexer has no token for ":=", so ':' is read first and the next token decides: '='
        // makes it an assignment, anything else makes the name a label.
        if (Peek().Kind == ':') {
            Read();
            if (Peek().Kind == '=') {
                Read();
                Assignment(name);
                break;
            }
            TIdentListItem* label = FNamedLabels.Find(name);
            if (!label) Fail(ScriptMessage(16, name));
            PlaceLabel(label->Value);
            FNextFree = saved;
            return true;
        }
        Call(name, true);
        break;
    }
    case kwGoto: {
        const TToken name = Read();
        if (name.Kind != tkIdent) Fail(ScriptMessage(15));
        TIdentListItem* label = FNamedLabels.Find(name.Text);
        if (!label) Fail(ScriptMessage(16, name.Text));
        UseLabel(label->Value);
        Emit(opJump, label->Value, 0);
        break;
    }
    case kwBegin:
        Statements();
        Require(kwEnd, 11);
        break;
    case kwIf: {
        const int condition = Expression();
        const int elseLabel = AddLabel();
        UseLabel(elseLabel);
        Emit(opJumpIfFalse, condition, elseLabel);
        // The jump has already been emitted with the condition's slot, so both branches may use
        // that slot again.
        FNextFree = saved;
        Require(kwThen, 20);
        Statement();
        const int next = Peek().Kind;
        if (next == kwElse) {
            Read();
            const int endLabel = AddLabel();
            UseLabel(endLabel);
            Emit(opJump, endLabel, 0);
            PlaceLabel(elseLabel);
            Statement();
            PlaceLabel(endLabel);
        } else if (next == ';') {
            PlaceLabel(elseLabel);
        } else {
            // Without an ELSE the IF must be followed by ';', even directly before END; the ';'
            // itself is left for Statements to read.
            Fail(ScriptMessage(19));
        }
        break;
    }
    case kwWhile: {
        const int top = AddLabel();
        UseLabel(top);
        // Placed before the condition, so that the condition is worked out again on every pass.
        PlaceLabel(top);
        const int condition = Expression();
        const int endLabel = AddLabel();
        UseLabel(endLabel);
        Emit(opJumpIfFalse, condition, endLabel);
        FNextFree = saved;
        Require(kwDo, 49);
        Statement();
        Emit(opJump, top, 0);
        PlaceLabel(endLabel);
        break;
    }
    case kwRepeat: {
        const int top = AddLabel();
        UseLabel(top);
        PlaceLabel(top);
        Statements();
        Require(kwUntil, 50);
        const int condition = Expression();
        // Jumps back while the condition is false. The body runs at least once, and no end label
        // is needed.
        Emit(opJumpIfFalse, condition, top);
        FNextFree = saved;
        break;
    }
    case kwFor: {
        const TToken name = Read();
        if (name.Kind != tkIdent) Fail(ScriptMessage(17));
        const TIdentListItem* variable = Lookup(name.Text);
        if (!variable || variable->Routine) Fail(ScriptMessage(18, name.Text));
        const int slot = variable->Value;
        Require(':', 21);
        Require('=', 22);
        Emit(opMove, slot, Expression());
        FNextFree = saved;
        const int direction = Read().Kind;
        if (direction != kwTo && direction != kwDownTo) Fail(ScriptMessage(51));
        const int top = AddLabel();
        UseLabel(top);
        // The limit is compiled behind this label and so is worked out on every pass: a body that
        // changes a variable in the limit changes the number of passes.
        PlaceLabel(top);
        const int limit = Expression();
        const int test = NewSlot();
        Emit(opMove, test, slot);
        Emit(direction == kwTo ? opLessEqual : opGreaterEqual, test, limit);
        const int endLabel = AddLabel();
        UseLabel(endLabel);
        Emit(opJumpIfFalse, test, endLabel);
        FNextFree = saved;
        Require(kwDo, 49);
        Statement();
        Emit(direction == kwTo ? opIncrement : opDecrement, slot, 0);
        Emit(opJump, top, 0);
        PlaceLabel(endLabel);
        break;
    }
    default: Fail(ScriptMessage(9, TokenText(token)));
    }
    FNextFree = saved;
    return false;
}

void TPCCompiler::Assignment(const QString& name) {
    if (const TIdentListItem* variable = Lookup(name); variable && !variable->Routine) {
        if (AppendAssignment(*variable)) return;
        // Expression emits its code while the argument is being worked out, so the move lands
        // behind the instructions that compute the value.
        Emit(opMove, variable->Value, Expression());
        return;
    }
    int provider = 0;
    int id = 0;
    // A script variable of the same name wins over a dynamic one; host setters come last.
    if (DynaVars().Find(name, FOwner, provider, id)) {
        const int value = Expression();
        Emit(opWriteDyna, id, provider);
        // The id and the provider fill the instruction, so the slot of the value travels in a
        // second one right behind it. The two must stay together.
        Emit(opCarrier, value, 0);
        return;
    }
    if (name.contains(QLatin1Char('.'))) {
        // DottedName has already put the class in place of an object's name, so for an object of
        // class TBUTTON "BUTTON1.CAPTION := X" looks for TBUTTON.CAPTION_SET, then for the same
        // setter of its parents.
        const int setter = HostRoutine(name + QStringLiteral("_SET"), false);
        if (setter >= 0) {
            const int value = Expression();
            EmitObjectContext();
            Emit(opCallHost, NewSlot(), setter);
            Emit(value, 0, 0);
            return;
        }
    }
    Fail(ScriptMessage(18, name));
}

// "v := v + a + b": compiled as any sum is (a copy of the variable, each term added to it in turn,
// the copy assigned), and then, where nothing among the terms may assign a slot (no script
// routine, no host routine with a variable parameter) and the sum is the whole expression, made
// one instruction that adds the terms to the variable itself: texts are appended in place, so that
// a text built up in a loop is not copied whole on every pass.
bool TPCCompiler::AppendAssignment(const TIdentListItem& variable) {
    const int start = Position();
    const bool hex = FHex;
    const TToken first = Read();
    // The first name must resolve to the very item that is assigned, and a '+' must follow.
    // Otherwise position and hex flag go back, and Assignment parses the right side from its
    // start.
    if (first.Kind != tkIdent || Peek().Kind != '+' || Lookup(first.Text) != &variable) {
        SetPosition(start);
        FHex = hex;
        return false;
    }
    const int slot = variable.Value;
    const int copy = NewSlot();
    const size_t copyAt = FCode.size();
    Emit(opMove, copy, slot);
    std::vector<int> terms;
    std::vector<size_t> additions;
    while (Peek().Kind == '+') {
        Read();
        terms.push_back(Term());
        additions.push_back(FCode.size());
        Emit(opAdd, copy, terms.back());
    }
    const int next = Peek().Kind;
    // These tokens would carry the expression on beyond a plain sum. Products need no test, as
    // Term has already taken them in.
    const bool wholeSum =
        next != '-' && next != kwOr && next != kwXor && next != '=' && next != '<' && next != '>';
    if (!wholeSum || terms.size() > MaxAppendTerms || MayWriteSlot(copyAt + 1, slot)) {
        // The sum so far lies in the copy, and Expression takes it as its finished left operand.
        // For "V := V + A - B" the addition of A is already emitted, and parsing resumes at the
        // minus.
        Emit(opMove, slot, Expression(copy));
        return true;
    }
    // No label stands inside an expression, so its instructions may close up.
    for (auto at = additions.rbegin(); at != additions.rend(); ++at)
        FCode.erase(FCode.begin() + static_cast<std::ptrdiff_t>(*at));
    // The additions were removed from the back, and the copy, which lies before them all, goes
    // last. With the copy at 10 and additions at 12 and 14, the order 14, 12, 10 never shifts an
    // index that is still to be used.
    FCode.erase(FCode.begin() + static_cast<std::ptrdiff_t>(copyAt));
    // The terms follow three to an instruction, with 0 in unused places: four terms make two such
    // records. The count tells how many places are real.
    Emit(opAppend, slot, static_cast<int>(terms.size()));
    for (size_t i = 0; i < terms.size(); i += 3)
        Emit(terms[i], i + 1 < terms.size() ? terms[i + 1] : 0, i + 2 < terms.size() ? terms[i + 2] : 0);
    return true;
}

// Errs towards true: an instruction that merely has the slot's number as its first operand counts
// as a write. A wrong true only costs the shorter form, whereas a wrong false would change the
// result.
bool TPCCompiler::MayWriteSlot(size_t from, int slot) const {
    for (size_t i = from; i < FCode.size(); ++i) {
        const TInstruction& in = FCode[i];
        switch (in.Op) {
        case opCallScript:
            return true; // a routine may assign any slot
        case opCallHost: {
            const TFunListItem& routine = FunList().At(in.Second);
            for (int k = 0; k < routine.ParamCount; ++k)
                if (routine.Kinds[k] == pkVariable) return true;
            if (in.First == slot) return true;
            // Steps over the argument records behind the call, whose op field holds a slot number
            // and not an operation. Four parameters take (4 + 2) / 3 = 2 records, none take 0.
            i += static_cast<size_t>((routine.ParamCount + 2) / 3);
            break;
        }
        case opReadDyna:
        case opWriteDyna:
        case opStoreElement:
            // These operations span two instructions, and the slot written by a dynamic read, like
            // the array of a stored element, stands in the second.
            if (in.First == slot || (i + 1 < FCode.size() && FCode[i + 1].First == slot)) return true;
            ++i;
            break;
        default:
            if (in.First == slot) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- expressions

int TPCCompiler::Expression(int left) {
    // A left operand that is not negative is the slot of a part parsed already; a negative one
    // means the expression starts here. AppendAssignment uses this to continue a sum.
    left = SimpleExpression(left);
    int op = -1;
    switch (Peek().Kind) {
    case '=':
        Read();
        op = opEqual;
        break;
    case '<':
        Read();
        if (Peek().Kind == '=') {
            Read();
            op = opLessEqual;
        } else if (Peek().Kind == '>') {
            Read();
            op = opNotEqual;
        } else {
            op = opLess;
        }
        break;
    case '>':
        Read();
        if (Peek().Kind == '=') {
            Read();
            op = opGreaterEqual;
        } else {
            op = opGreater;
        }
        break;
    default: return left;
    }
    // One comparison at most is taken, and its outcome replaces the left operand. In "A = B = C"
    // the second '=' is left to the caller.
    const int right = SimpleExpression();
    Emit(op, left, right);
    return left;
}

int TPCCompiler::SimpleExpression(int left) {
    if (left < 0) left = Term();
    for (;;) {
        int op = -1;
        switch (Peek().Kind) {
        case '+': op = opAdd; break;
        case '-': op = opSub; break;
        case kwOr: op = opOr; break;
        case kwXor: op = opXor; break;
        default: return left;
        }
        Read();
        const int right = Term();
        // The result goes into the left slot, which makes operators of equal rank group from the
        // left: 10 - 3 - 2 leaves 7 and then 5 in the same slot.
        Emit(op, left, right);
    }
}

int TPCCompiler::Term() {
    const int left = Factor();
    for (;;) {
        int op = -1;
        switch (Peek().Kind) {
        case '*': op = opMul; break;
        case '/': op = opDiv; break;
        case kwDiv: op = opIntDiv; break;
        case kwMod: op = opMod; break;
        // AND ranks with '*', above the comparisons, so these need brackets: "A > 1 AND B" is read
        // as A > (1 AND B). No jump is emitted, so both operands are always worked out.
        case kwAnd: op = opAnd; break;
        case kwShl: op = opShl; break;
        case kwShr: op = opShr; break;
        default: return left;
        }
        Read();
        const int right = Factor();
        Emit(op, left, right);
    }
}

int TPCCompiler::Factor() {
    // The slot a factor returns may be overwritten by the operators around it. Each branch
    // therefore gives a fresh slot or a copy, never the slot of a variable.
    const TNestingGuard nesting(*this);
    const TToken token = Read();
    switch (token.Kind) {
    case tkNumber: {
        if (Peek().Kind == '.') {
            Read();
            const TToken decimals = Read();
            if (decimals.Kind != tkNumber) Fail(ScriptMessage(34));
            bool ok = false;
            // The lexer delivers 1.05 as three tokens. Joining their texts keeps the zero that a
            // conversion of the decimals alone would lose.
            const double value = (token.Text + QLatin1Char('.') + decimals.Text).toDouble(&ok);
            if (!ok) Fail(ScriptMessage(34));
            return LoadConstant(TScriptValue(value));
        }
        bool ok = false;
        const qlonglong value = token.Text.toLongLong(&ok, FHex ? 16 : 10);
        // The sign is a separate token applied afterwards, so 2147483647 is the largest decimal
        // literal, and -2147483648 cannot be written because its digits alone are out of range.
        if (!ok || value > std::numeric_limits<int32_t>::max()) Fail(ScriptMessage(25, token.Text));
        return LoadConstant(TScriptValue(static_cast<int>(value)));
    }
    case '$': {
        const TToken digits = Read();
        if (digits.Kind != tkNumber) Fail(ScriptMessage(33));
        return LoadConstant(TScriptValue(HexToInt(digits.Text)));
    }
    case tkHex: return LoadConstant(TScriptValue(HexToInt(token.Text)));
    case '#':
    case tkString: {
        // Neighbouring strings and character codes join into one constant: 'A'#13#10'B' gives a
        // text of four characters. Half surrogates and codes above 0x10FFFF are refused, and codes
        // above 0xFFFF become a surrogate pair.
        QString text;
        TToken part = token;
        for (;;) {
            if (part.Kind == tkString) {
                text += part.Text;
            } else {
                const TToken code = Read();
                bool ok = false;
                const uint value = code.Text.toUInt(&ok);
                if (code.Kind != tkNumber || !ok || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                    Fail(ScriptMessage(35));
                const char32_t ch = value;
                text += QString::fromUcs4(&ch, 1);
            }
            const int next = Peek().Kind;
            if (next != tkString && next != '#') break;
            part = Read();
        }
        return LoadConstant(TScriptValue(text));
    }
    case tkConst: return LoadConstant(ResConstList().ValueAt(token.Index));
    case kwTrue: return LoadConstant(TScriptValue(true));
    case kwFalse: return LoadConstant(TScriptValue(false));
    case kwNil: return LoadConstant(TScriptValue(0));
    case '(': {
        const int slot = Expression();
        RequireClose();
        return slot;
    }
    case '+': return Factor();
    case '-': {
        const int slot = Factor();
        Emit(opNegate, slot, 0);
        return slot;
    }
    case kwNot: {
        // Takes a single factor, so "NOT A = B" means (NOT A) = B.
        const int slot = Factor();
        Emit(opNot, slot, 0);
        return slot;
    }
    case '[': return ArrayValue(false, true);
    case tkIdent: return NameFactor(token.Text);
    default: Fail(ScriptMessage(9, TokenText(token)));
    }
}

QString TPCCompiler::DottedName(const QString& first) {
    QString name = first;
    // Only the first name is resolved. With BUTTON1 registered as an object of class TBUTTON,
    // "BUTTON1.CAPTION" becomes TBUTTON.CAPTION, the form in which host routines are looked up.
    ResolveObjectPrefix(name);
    while (Peek().Kind == '.') {
        Read();
        const TToken part = Read();
        if (part.Kind != tkIdent) Fail(ScriptMessage(14));
        name += QLatin1Char('.') + part.Text;
    }
    return name;
}

void TPCCompiler::ResolveObjectPrefix(QString& name) {
    int handle = 0;
    if (const TNamedObject* object = NamedObject(name, &handle)) {
        FObjectKind = TObjectContext::Reference;
        FObjectValue = handle;
        name = object->ClassName;
        InitScriptUnit(name);
        return;
    }
    if (const TIdentListItem* variable = Lookup(name); variable && !variable->Routine) {
        InitScriptUnit(variable->TypeName);
        // A variable counts as an object only when its declared type is a known class. Its slot is
        // recorded instead of a handle, because the object it holds is known only at run time.
        if (!variable->TypeName.isEmpty() && ObjectTypesList().Contains(variable->TypeName)) {
            FObjectKind = TObjectContext::Slot;
            FObjectValue = variable->Value;
            name = variable->TypeName;
            return;
        }
    }
    FObjectKind = TObjectContext::None;
}

int TPCCompiler::NameFactor(QString name) {
    if (Peek().Kind == '.') name = DottedName(name);
    const int next = Peek().Kind;
    if (next == '(' || next == '[') return Call(name, false);
    if (const TIdentListItem* item = Lookup(name)) {
        if (item->Routine) Fail(ScriptMessage(29));
        const int slot = NewSlot();
        // Copied, because an operator writes into its left operand: without the copy, "A + 1"
        // would change A.
        Emit(opMove, slot, item->Value);
        return slot;
    }
    int handle = 0;
    if (NamedObject(name, &handle)) return LoadConstant(TScriptValue(handle));
    int provider = 0;
    int id = 0;
    if (DynaVars().Find(name, FOwner, provider, id)) {
        const int slot = NewSlot();
        Emit(opReadDyna, id, provider);
        Emit(opCarrier, slot, 0);
        return slot;
    }
    return Call(name, false);
}

int TPCCompiler::HostRoutine(const QString& name, bool fail) {
    QString look = name;
    // Follows the class upwards: when TBUTTON.CAPTION is unknown, its parent takes the place of
    // TBUTTON and the search repeats. The bound ends the climb if parents form a circle.
    for (int depth = 0; depth < ObjectPrefixDepth; ++depth) {
        const int index = FunList().Find(look);
        if (index >= 0) return index;
        const qsizetype dot = look.indexOf(QLatin1Char('.'));
        if (dot < 0) break;
        const QString parent = ObjectTypesList().Parent(look.left(dot));
        if (parent.isEmpty()) break;
        look = parent + look.mid(dot);
    }
    if (fail) Fail(ScriptMessage(9, name));
    return -1;
}

void TPCCompiler::EmitObjectContext() {
    if (FObjectKind == TObjectContext::Slot)
        Emit(opSetObjectFromSlot, FObjectValue, 0);
    else if (FObjectKind == TObjectContext::Reference)
        Emit(opSetObject, FObjectValue, 0);
}

int TPCCompiler::VariableReference() {
    const TToken name = Read();
    if (name.Kind != tkIdent) Fail(ScriptMessage(17));
    const TIdentListItem* variable = Lookup(name.Text);
    if (!variable || variable->Routine) Fail(ScriptMessage(18, name.Text));
    // Gives the variable's own slot and no copy, so that the called routine's changes can reach
    // it.
    return variable->Value;
}

int TPCCompiler::Call(const QString& name, bool statement) {
    QString key;
    if (const TIdentListItem* item = Lookup(name, &key)) {
        if (!item->Routine) Fail(ScriptMessage(31, name));
        const int result = ScriptCall(key, *item);
        const int slot = NewSlot();
        // All calls of a routine leave their result in the same slot. Without the copy, the second
        // call in "F(1) + F(2)" would overwrite the first result before the addition.
        Emit(opMove, slot, result);
        return slot;
    }
    // A call that stands as a statement prefers the routine with this suffix and falls back to the
    // plain name; inside an expression only the plain name is tried.
    int index = statement ? HostRoutine(name + QStringLiteral("_VET"), false) : -1;
    if (index < 0) index = HostRoutine(name, true);
    const TFunListItem& routine = FunList().At(index);
    const int count = routine.ParamCount;
    if (count > 0) RequireOpen();
    if (!statement && routine.Procedure) Fail(ScriptMessage(29));
    const int saved = FNextFree;
    std::vector<int> args;
    bool lastAssigned = false;
    for (int i = 0; i < count; ++i) {
        const int kind = routine.Kinds[i];
        if (i > 0 && kind != pkAssigned) Require(',', 8);
        switch (kind) {
        case pkValue: args.push_back(Expression()); break;
        case pkVariable: args.push_back(VariableReference()); break;
        // When the array is the only parameter its brackets may be left out, as in F(1, 2, 3);
        // next to other parameters they are required to show where it ends.
        case pkOpenArray: args.push_back(ArrayValue(count > 1, false)); break;
        case pkAssigned:
            // The last value stands behind the bracket, as in "NAME(I) := V", so the bracket is
            // closed here, and the check at the end must not ask for it again.
            RequireClose();
            Require(':', 21);
            Require('=', 22);
            args.push_back(Expression());
            lastAssigned = true;
            break;
        default: Fail(ScriptMessage(30));
        }
        if (lastAssigned) break;
    }
    if (static_cast<int>(args.size()) != count) Fail(ScriptMessage(30));
    // The argument slots are released before the result gets one. With arguments in 8 and 9 the
    // result is slot 8 as well, which relies on the interpreter taking the arguments before it
    // stores the result.
    FNextFree = saved;
    EmitObjectContext();
    const int result = NewSlot();
    Emit(opCallHost, result, index);
    for (int i = 0; i < count; i += 3)
        Emit(args[i], i + 1 < count ? args[i + 1] : 0, i + 2 < count ? args[i + 2] : 0);
    if (count > 0 && !lastAssigned) RequireClose();
    return result;
}

int TPCCompiler::ScriptCall(const QString& key, const TIdentListItem& item) {
    const int label = item.Value;
    const int count = item.ParamCount;
    const std::vector<int> handOver = item.ArgSlots;
    const std::vector<bool> varFlags = item.VarFlags;
    const int resultOut = item.ResultOut;
    if (resultOut < 0) Fail(ScriptMessage(31, key));
    if (static_cast<int>(handOver.size()) != count) Fail(ScriptMessage(32, key));
    // Every argument is worked out before any is handed over: working out a later one may call
    // the same routine.
    std::vector<int> arguments;
    if (count > 0) {
        RequireOpen();
        for (int i = 0; i < count; ++i) {
            if (i > 0) Require(',', 8);
            const bool isVar = i < static_cast<int>(varFlags.size()) && varFlags[i];
            arguments.push_back(isVar ? VariableReference() : Expression());
        }
        RequireClose();
    }
    for (int i = 0; i < count; ++i)
        Emit(opMove, handOver[i], arguments[i]);
    // By now the arguments are in the hand-over slots, and the routine's first instructions move
    // them on into its own parameters.
    Emit(opCallScript, label, 0);
    for (int i = 0; i < count; ++i)
        if (i < static_cast<int>(varFlags.size()) && varFlags[i]) Emit(opMove, arguments[i], handOver[i]);
    // VAR arguments are copied in and back, not shared: if X is 1 and the routine sets its
    // parameter to 5, X stays 1 until the call is over. The slot returned is the shared one, which
    // Call copies at once.
    return resultOut;
}

int TPCCompiler::ArrayValue(bool bracketsRequired, bool bracketRead) {
    bool bracketed = bracketRead;
    if (!bracketRead) {
        if (bracketsRequired) {
            const TToken open = Read();
            if (open.Kind != '[') Fail(ScriptMessage(26, TokenText(open)));
            bracketed = true;
        } else if (Peek().Kind == '[') {
            Read();
            bracketed = true;
        }
    }
    const int array = NewSlot();
    std::vector<int> elements;
    int next = Peek().Kind;
    // An immediate closing bracket gives an empty array with count 0.
    if (next != ']' && next != ')') {
        for (;;) {
            if (static_cast<int>(elements.size()) >= MaxArrayElements) Fail(QStringLiteral("Too many array elements"));
            elements.push_back(Expression());
            if (Peek().Kind != ',') break;
            Read();
        }
    }
    const int count = static_cast<int>(elements.size());
    Emit(opNewArray, array, count);
    FConsts.push_back(TScriptValue(count));
    const int countSlot = NewSlot();
    Emit(opLoadConst, countSlot, static_cast<int>(FConsts.size()) - 1);
    // Element 0 holds the count and the values start at 1, so [7, 9] is stored as 2, 7, 9. The
    // opAdd behind each store adds nothing: it is the second half of the pair and carries the
    // array's slot, as MayWriteSlot also expects.
    Emit(opStoreElement, 0, countSlot);
    Emit(opAdd, array, 0);
    for (int k = 1; k <= count; ++k) {
        Emit(opStoreElement, k, elements[k - 1]);
        Emit(opAdd, array, 0);
    }
    // Without brackets of its own the array ends at the ')' of the call, which is left for Call to
    // read.
    if (bracketed) {
        const TToken close = Read();
        if (close.Kind != ']') Fail(ScriptMessage(27, TokenText(close)));
    }
    return array;
}

QByteArray TPCCompiler::Write() const {
    TProgramImage image;
    image.Constants = FConsts;
    image.Labels.reserve(FLabels.size());
    // Keeps the order of the labels, since jumps and calls in the code refer to them by index.
    for (const TIDLabelItem& label : FLabels) image.Labels.push_back(label.Address);
    image.Code = FCode;
    QString problem;
    QByteArray bytes = WriteProgram(image, &problem);
    if (!problem.isEmpty()) Fail(ScriptMessage(12));
    return bytes;
}
