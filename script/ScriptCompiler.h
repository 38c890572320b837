#pragma once
// The script compiler: turns a script text into a program of three-operand instructions over
// numbered value slots (ScriptInstructions.h), with a constant pool and a label table, in one
// recursive-descent pass, and writes it in the binary program format (ScriptFormat.h).

#include "ScriptInstructions.h"
#include "ScriptRegistry.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Token kinds beside the character codes of delimiters and the keyword codes.
enum : int {
    tkEnd = 0,
    tkIdent = 256,
    tkString = 257,
    tkNumber = 258,
    tkConst = 261,
    tkHex = 262,
};

// Keyword codes the compiler uses.
enum : int {
    kwProgram = 1000, kwLabel, kwGoto, kwVar, kwBegin, kwEnd,
    kwAnd = 1006, kwOr, kwXor, kwNot, kwShl, kwShr, kwDiv, kwMod, kwTrue, kwFalse,
    kwIf = 1016, kwThen, kwElse, kwWhile, kwRepeat, kwUntil, kwFor, kwTo, kwDownTo, kwDo,
    kwNil = 1027,
    kwClass = 1033, kwType, kwConstructor, kwDestructor, kwUses, kwUnit, kwInterface, kwImplementation,
    kwProcedure = 1041, kwPrivate, kwPublic, kwProtected, kwPublished, kwFunction, kwConst, kwProperty,
    kwVirtual, kwOverride,
    kwDynamic = 1051, kwRecord, kwForward, kwIndex, kwRead, kwWrite, kwStored, kwDefault, kwAbstract,
    kwFirstType = 2000,
};

struct TIDLabelItem {
    bool Used = false;
    bool Placed = false;
    int32_t Address = 0;
};

struct TToken {
    int Kind = tkEnd;
    QString Text;  // identifiers and keywords upper-cased; strings as written
    int Index = 0; // named constants: the registry position
};

class TPCCompiler {
public:
    // Statements, factors and routine bodies open at once beyond this fail with "Stack overflow".
    static constexpr int MaxNesting = 128;

    explicit TPCCompiler(QString source);
    virtual ~TPCCompiler() = default;

    // Compiles the whole text and returns the program's bytes; ECompilerError on any error.
    virtual QByteArray Compile();

    // The component that started the compilation (scoped dynamic variables) and the objects the
    // script may name; set before Compile.
    void SetOwner(const QObject* owner) { FOwner = owner; }
    void SetNamedObjects(const TObjCollect* objects) { FObjects = objects; }

    const TIdentList& Identifiers() const { return FIdents; }
    const QString& LastClassParent() const { return FLastClassParent; }
    // What the program holds, for tests and the dump.
    const std::vector<TInstruction>& Instructions() const { return FCode; }
    const std::vector<TScriptValue>& Constants() const { return FConsts; }
    const std::vector<TIDLabelItem>& Labels() const { return FLabels; }

protected:
    // The lexer: the next token, advancing; or looking only.
    TToken Read();
    TToken Peek();
    [[noreturn]] void Fail(const QString& message) const;
    const QString& Source() const { return FSource; }
    int Position() const { return FPos; }
    void SetPosition(int position) { FPos = position; }

private:
    // Lexer
    TToken Lex();
    void SkipBlanksAndComments();
    bool IsDelimiter(QChar c) const;
    bool IsWordEnd(QChar c) const;

    // Program structure
    void DeclarationBlock();
    void VarGroup();
    void TypeDeclarations();
    QString RoutineHeader();
    void RoutineBody(const QString& key);
    void CompoundStatement();
    void Statements();
    bool Statement();

    // Expressions
    // An expression; with left, one whose first operands were compiled into that slot already.
    int Expression(int left = -1);
    int SimpleExpression(int left = -1);
    int Term();
    int Factor();
    int NameFactor(QString name);
    int StringRun(QString text);
    int ArrayValue(bool bracketsRequired, bool bracketRead);
    QString DottedName(const QString& first);
    void ResolveObjectPrefix(QString& name);
    int HostRoutine(const QString& name, bool fail);
    int Call(const QString& name, bool statement);
    int ScriptCall(const QString& key, const TIdentListItem& item);
    void EmitObjectContext();
    void Assignment(const QString& name);
    bool AppendAssignment(const TIdentListItem& variable);
    bool MayWriteSlot(size_t from, int slot) const;
    int VariableReference();

    // Tables
    int NewSlot();
    int LoadConstant(const TScriptValue& value);
    int AddLabel();
    void UseLabel(int label);
    void PlaceLabel(int label);
    void Emit(int op, int first, int second);
    // Identifier search through the scopes; the found key in key.
    TIdentListItem* Lookup(const QString& name, QString* key = nullptr);
    const TNamedObject* NamedObject(const QString& name, int* handle = nullptr) const;
    void Require(int kind, int message);
    void RequireOpen();
    void RequireClose();
    QString TokenText(const TToken& token) const;
    QByteArray Write() const;

    QString FSource;
    int FPos = 0;
    bool FHex = false;
    const QObject* FOwner = nullptr;
    const TObjCollect* FObjects = nullptr;
    QString FScope;
    int FNextFree = 0;
    // The highest slot number handed out so far, plus one: a routine's slots end there.
    int FSlotsEnd = 0;
    TIdentList FNamedLabels;
    TIdentList FIdents;
    std::vector<TScriptValue> FConsts;
    std::vector<TIDLabelItem> FLabels;
    std::vector<TInstruction> FCode;
    enum class TObjectContext { None, Reference, Slot } FObjectKind = TObjectContext::None;
    int FObjectValue = 0;
    QString FLastClassParent;
    int FNesting = 0; // statements, factors and routines open now (see TNestingGuard)
    friend class TNestingGuard;
};
