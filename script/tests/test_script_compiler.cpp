// The compiler: its errors with their lines, the program bytes and the instructions it makes.

#include "Sanitizers.h"
#include "ScriptTestKit.h"

#include <QThread>

#include <functional>
#include <vector>

namespace {

// Checks the script compiler from outside: a text goes in, and the tests look at the error
// message, at the raw program bytes, or at the instructions read back from them. Error tests
// compare the whole message with its line number. Instruction tests walk the code in order,
// because some instructions are followed by others that only carry slot numbers in their Op, First
// and Second fields. The last tests push the compiler to its limits on variables, array elements
// and nesting, where it must report an error in the ordinary way.
struct TErrorCase {
    const char* Text;
    int Line;
    const char* Message;
};

int CountOps(const TProgramImage& image, int op) {
    int n = 0;
    // The comparison gives 1 or 0, so adding it up counts the matching instructions.
    for (const TInstruction& in : image.Code) n += in.Op == op;
    return n;
}

} // namespace

TEST(ScriptCompiler, ErrorsNameTheirLineAndMessage) {
    // Names come back in capitals, and the messages are compared letter by letter, their odd
    // spellings included. A declared label must have both its goto and its place or neither:
    // either one alone is a Link Error, while a label that is merely declared compiles, as the
    // next test shows. Comparisons do not chain, so 1 < 2 < 3 stops at the second sign.
    const TErrorCase cases[] = {
        {"begin x := 1 end.", 1, "Variable <X> not defined"},
        {"begin\r\nShowMessage('a');\r\nx := 1\r\nend.", 3, "Variable <X> not defined"},
        {"{ open comment begin end.", 1, "Unexpected EOF in comment block"},
        {"begin ShowMessage('abc) end.", 1, "Unexpected EOF in string constant declaration"},
        {"var x: Integer; begin if x = 1 then x := 2 end.", 1, "ELSE expected"},
        {"var x: Integer; begin if x = 1 x := 2; end.", 1, "THEN expected"},
        {"begin goto L1; end.", 1, "Label <L1> not defined"},
        {"label L1; begin goto L1; end.", 1, "Link Error"},
        {"label L1; begin L1: end.", 1, "Link Error"},
        {"label L1, L1; begin end.", 1, "Label <L1> already defined"},
        {"var x: Integer;\nprocedure P;\nvar x: Integer;\nbegin end;\nbegin end.", 3, "Variable <X> already defined"},
        {"var x: Integer; begin x := ; end.", 1, "Unknown identifier: ;"},
        {"var x: Integer; begin x := 1 < 2 < 3; end.", 1, "Oparator delimeter expected"},
        {"var x: Integer; begin x := $FF; end.", 1, "Hex constant declaration error"},
        {"var x: Integer; begin x := 1.; end.", 1, "Real constant declaration error"},
        {"var x: Integer; begin x := 'a'#; end.", 1, "String constant declaration error"},
        {"var x: Integer; begin x := 4294967296; end.", 1, "Bad identifier <4294967296>"},
        {"var x: Integer; begin x := 12ab; end.", 1, "Bad identifier <12AB>"},
        {"var x!: Integer; begin end.", 1, "Bad identifier name <X!>"},
        {"begin ShowMessage('a') + 1; end.", 1, "Oparator delimeter expected"},
        {"var x: Integer; begin x := ShowMessage('a'); end.", 1, "Invalid procedure usage"},
        {"var x: Integer; begin x := NoSuchThing(1); end.", 1, "Unknown identifier: NOSUCHTHING"},
        {"var x: Integer; begin while x < 1 x := 1; end.", 1, "DO expected"},
        {"var x: Integer; begin repeat x := 1; end.", 1, "UNTIL Expected"},
        {"var i: Integer; begin for i := 1 up 3 do ; end.", 1, "TO or DOWNTO expected"},
        {"begin for i := 1 to 3 do i := 1; end.", 1, "Variable <I> not defined"},
        {"type T = class property X; end; begin end.", 1, "Properties not implemented"},
        {"type T = class constructor Create; end; begin end.", 1, "Error in declaration block"},
        {"type T = class", 1, "Error in declaration block"},
        {"type T = integer; begin end.", 1, "Only class declarations allowed"},
        {"const a = 1; begin end.", 1, "Error in declaration block"},
        {"procedure P; begin end; begin P(1); end.", 1, "Oparator delimeter expected"},
        {"procedure P(a: Integer); begin end; var x: Integer; begin x := P; end.", 1, "Invalid procedure usage"},
        {"var x: Integer; begin x(1); end.", 1, "Variable Result not found for X"},
        {"var x: Integer; begin x := Format('%d', 1); end.", 1, "[ expected but 1 found"},
        {"program; begin end.", 1, "Program name expected"},
        {"var s: Integer;\nfunction s(a: Integer): Integer; begin Result := a; end;\nbegin end.", 2,
         "Variable <S> already defined"},
        {"begin ; end.", 1, "Unknown identifier: ;"},
    };
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // SyntaxError puts the line and the message into the compiler's frame, so a right message
        // on a wrong line fails too.
        EXPECT_EQ(CompileError(QString::fromUtf8(c.Text)), SyntaxError(c.Line, QString::fromUtf8(c.Message)));
    }
}

TEST(ScriptCompiler, AcceptsCommentsUnitsForwardRoutinesAndUnusedLabels) {
    // The text (*) counts as a complete comment. Were it only an opening, the rest of the program
    // would be swallowed and the compiler would report an unexpected end.
    const char* texts[] = {
        "(* a comment *) /* another */ (*) begin end.",
        "// line\n-- line\nbegin end.",
        "unit U; interface implementation end.",
        "label L; begin end.",
        "label L; begin goto L; L: end.",
        "procedure P; forward; procedure P; begin end; begin P; end.",
        "uses System, SysUtils; begin end.",
        "type TRec = record a, b: Integer; end; var r: TRec; begin end.",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // CompileError gives an empty string when the text compiles.
        EXPECT_EQ(CompileError(QString::fromUtf8(text)), QString());
    }
}

TEST(ScriptCompiler, EmptyProgramHasTheExactBytes) {
    TPCCompiler compiler(QStringLiteral("begin end."));
    const QByteArray bytes = compiler.Compile();
    const QByteArray expected = QByteArray::fromHex("054b53312e30"
                                                    "00000000"
                                                    "01000000" "01000000"
                                                    "02000000"
                                                    "00000000" "00000000" "13000000"
                                                    "00000000" "00000000" "1a000000");
    // Both sides are turned into hex, so that a mismatch prints as readable digits and not as raw
    // bytes.
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(ScriptCompiler, ConstantsKeepTheirKindsAndLongStringsTheirBytes) {
    // A length of 300 does not fit in one byte, which forces the string kind with the longer
    // length field. There 300 is stored as 2c 01 00 00, low byte first: 44 + 1 * 256.
    const QString longText(300, QLatin1Char('x'));
    const TProgramImage image =
        CompileImage(QStringLiteral("var a: Variant; begin a := 1.5; a := True; a := 'é'; a := '%1'; end.").arg(longText));
    // The constants stand in the order in which the text uses them, which the indices below rely
    // on.
    ASSERT_EQ(image.Constants.size(), 4u);
    EXPECT_EQ(image.Constants[0].Kind(), TValueKind::Double);
    EXPECT_EQ(image.Constants[1].Kind(), TValueKind::Bool);
    EXPECT_EQ(image.Constants[2].StringValue(), QStringLiteral("é"));
    EXPECT_EQ(image.Constants[3].StringValue(), longText);
    // The reread program writes the same bytes again.
    TPCCompiler compiler(QStringLiteral("var a: Variant; begin a := 1.5; a := True; a := 'é'; a := '%1'; end.").arg(longText));
    const QByteArray bytes = compiler.Compile();
    // Reading and writing must be exact opposites: a constant that changed its kind on the way
    // would give other bytes.
    EXPECT_EQ(WriteProgram(ReadProgram(bytes)), bytes);
    EXPECT_TRUE(bytes.contains(QByteArrayLiteral("\x05\x2c\x01\x00\x00")));        // kind 5, length 300
    EXPECT_TRUE(bytes.contains(QByteArrayLiteral("\x03\x02\xc3\xa9")));            // kind 3, UTF-8
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("02000000000000f83f")));       // kind 2, 1.5
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("0401")));                     // kind 4, True
}

TEST(ScriptCompiler, HostCallOfFourParametersIsFollowedByTwoArgumentInstructions) {
    // EncodeDate is a host call as well and comes first, so the search below has to match the
    // routine's number and not just the kind of instruction.
    const TProgramImage image = CompileImage(QStringLiteral("var a, b, c, d, r: Variant; begin r := EncodeDate(a, b, c) + MessageDlg('x', 1, [1], d); end."));
    // MESSAGEDLG: four arguments in two argument instructions, the second holding the fourth
    // argument's slot and two zeros.
    const int routine = FunList().Find(QStringLiteral("MESSAGEDLG"));
    size_t at = 0;
    while (at < image.Code.size() && !(image.Code[at].Op == opCallHost && image.Code[at].Second == routine)) ++at;
    // The search ends at the size of the code when nothing is found, so this also stops the test
    // before it reads past the end.
    ASSERT_LT(at + 2, image.Code.size());
    const TInstruction& second = image.Code[at + 2];
    const TInstruction& first = image.Code[at + 1];
    // The first argument instruction holds three slots in Op, First and Second, and the fourth
    // slot goes into the Op of the next one. Second and Op are therefore neighbours in the
    // argument list.
    EXPECT_LT(first.Second, second.Op); // the arguments' slots in order
    EXPECT_EQ(second.First, 0);
    EXPECT_EQ(second.Second, 0);
    // The instruction after the arguments is code again (the addition).
    EXPECT_EQ(image.Code[at + 3].Op, opAdd);
}

// A sum onto the variable it is assigned to becomes one append instruction naming the variable
// and its terms, where nothing among the terms may assign the variable meanwhile.
TEST(ScriptCompiler, SumOntoItsOwnVariableIsOneAppendWhereNothingElseAssignsIt) {
    // The number is how many append instructions the statement may give. The sum has to begin with
    // the variable itself and consist of additions only: t + s and s + 1 - 1 do not qualify, and
    // neither does s + 'x' = t, where the sum is just one side of a comparison. Copy is a host
    // routine that leaves s alone, so it does not stand in the way as F does.
    const std::pair<const char*, int> cases[] = {
        {"s := s + IntToStr(i) + ','", 1},
        {"s := s + s", 1},
        {"s := s + 'a' + 'b' + 'c' + 'd'", 1},
        {"s := t + s", 0},
        {"s := s - 1", 0},
        {"s := s + 1 - 1", 0},
        {"s := s + F(1)", 0}, // a script routine may assign s
        {"s := s + Copy(s, 1, 1)", 1},
        {"Delete(s, 1, 1); s := s + 'x'", 1},
        {"s := s + 'x' = t", 0},
    };
    for (const auto& [statement, appends] : cases) {
        SCOPED_TRACE(statement);
        // Every statement is compiled in the same frame with F declared, so the result depends on
        // the statement alone.
        const TProgramImage image =
            CompileImage(QStringLiteral("var s, t, i: Variant; function F(v: Variant): Variant; begin Result "
                                        ":= v; end; begin %1; end.")
                             .arg(QString::fromUtf8(statement)));
        EXPECT_EQ(CountOps(image, opAppend), appends);
    }
    const TProgramImage image =
        CompileImage(QStringLiteral("var s, i: Variant; begin s := s + 'a' + i + 'b' + 'c'; end."));
    size_t at = 0;
    while (at < image.Code.size() && image.Code[at].Op != opAppend)
        ++at;
    ASSERT_LT(at + 2, image.Code.size());
    // The slot is 0 because s is the first variable declared.
    EXPECT_EQ(image.Code[at].First, 0); // s
    // Four terms follow s in the sum: 'a', i, 'b' and 'c'. The variable itself is not counted.
    EXPECT_EQ(image.Code[at].Second, 4);
    // The terms' slots, three to an instruction in the order Op, First, Second: 'a', i's copy, 'b'; 'c'.
    const TInstruction& first = image.Code[at + 1];
    const TInstruction& second = image.Code[at + 2];
    // The slots rise from term to term, so comparing neighbours checks the order without fixing
    // the slot numbers.
    EXPECT_LT(first.Op, first.First);
    EXPECT_LT(first.First, first.Second);
    EXPECT_LT(first.Second, second.Op);
    // Four terms need two instructions of three slots, which puts the next real instruction at at
    // + 3. It is already the stop, so no separate addition or assignment is left over.
    EXPECT_EQ(image.Code[at + 3].Op, opStop);
    // The check of a program must accept the slot numbers in the Op fields that follow an append.
    EXPECT_NO_THROW(CheckProgram(image));
}

TEST(ScriptCompiler, ArrayLiteralStoresItsCountAndItsElements) {
    const TProgramImage image = CompileImage(QStringLiteral("var a: Variant; begin a := [7, 8, 9]; end."));
    EXPECT_EQ(CountOps(image, opNewArray), 1);
    int arraySlot = -1;
    std::vector<int> indices;
    // The bound leaves out the last instruction because a store reads the one after it.
    for (size_t i = 0; i + 1 < image.Code.size(); ++i) {
        if (image.Code[i].Op == opNewArray) {
            // The array is created before its elements are stored, so its slot is known by the
            // time the first store is compared with it.
            arraySlot = image.Code[i].First;
            EXPECT_EQ(image.Code[i].Second, 3);
        }
        if (image.Code[i].Op == opStoreElement) {
            indices.push_back(image.Code[i].First);
            EXPECT_EQ(image.Code[i + 1].First, arraySlot); // the carrier names the array
            // The carrier is skipped, as its Op field is not an operation and must not be compared
            // with one.
            ++i;
        }
    }
    // Three elements give four stores. Index 0 is written in addition to the elements, which lie
    // at 1 to 3, and that is why the high bound below is 3 and not 2.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3}));
    const TScriptRun run = RunText(QStringLiteral("var a: Variant; begin a := [7, 8, 9]; Result := VarArrayHighBound(a, 1); end."));
    EXPECT_EQ(run.Result.ToString(), QStringLiteral("3"));
}

TEST(ScriptCompiler, LimitsOfSlotsAndArrayElementsAreCompileErrors) {
    QStringList names;
    for (int i = 0; i < 1001; ++i) names << QStringLiteral("v%1").arg(i);
    const QString tooMany = QStringLiteral("var %1: Integer; begin end.").arg(names.join(QLatin1Char(',')));
    // Only the end of the message is compared, so the line number in the frame does not matter
    // here.
    EXPECT_TRUE(CompileError(tooMany).endsWith(QStringLiteral("Too many variables.")));
    QStringList elements(202, QStringLiteral("1"));
    const QString longArray = QStringLiteral("var a: Variant; begin a := [%1]; end.").arg(elements.join(QLatin1Char(',')));
    EXPECT_TRUE(CompileError(longArray).endsWith(QStringLiteral("Too many array elements.")));
    // One element fewer makes 201, which must compile. Together with the 202 above this fixes the
    // limit exactly.
    elements.removeLast();
    EXPECT_EQ(CompileError(QStringLiteral("var a: Variant; begin a := [%1]; end.").arg(elements.join(QLatin1Char(',')))), QString());
}

// The compiling thread's stack: an eighth of the usual main-thread stack. The address
// sanitizer's unoptimised frames with their guard zones take several times the room of the
// program's own (clang's more than GCC's), so its builds give the whole usual stack.
#if ONDA_ADDRESS_SANITIZER
constexpr uint CompileStackSize = 8 * 1024 * 1024;
#else
// One mebibyte, an eighth of the 8 used for the sanitizer's builds. A parser that takes more stack
// for each level may overflow it before its own bound is reached.
constexpr uint CompileStackSize = 1024 * 1024;
#endif

// Deep nesting of every recursive form ends in a clear error before the parser's recursion can
// overflow: the whole range up to the bound compiles on a thread with a small stack (also with a
// sanitizer's larger frames), and the first level past it fails with "Stack overflow".
TEST(ScriptCompiler, NestingDeeperThanTheBoundIsACompileError) {
    struct TNestCase {
        const char* Name;
        std::function<QString(int)> Text;
    };
    const auto repeat = [](const char* part, int n) { return QString::fromLatin1(part).repeated(n); };
    const std::vector<TNestCase> cases = {
        {"brackets", [&](int n) { return QStringLiteral("var x: Variant; begin x := %1 1 %2; end.").arg(repeat("(", n), repeat(")", n)); }},
        {"signs", [&](int n) { return QStringLiteral("var x: Variant; begin x := %1 1; end.").arg(repeat("-+", n)); }},
        {"arguments", [&](int n) { return QStringLiteral("var x: Variant; begin x := %1 1 %2; end.").arg(repeat("IntToStr(", n), repeat(")", n)); }},
        {"arrays", [&](int n) { return QStringLiteral("var x: Variant; begin x := %1 1 %2; end.").arg(repeat("[", n), repeat("]", n)); }},
        {"blocks", [&](int n) { return QStringLiteral("begin %1 %2 end.").arg(repeat("begin ", n), repeat("end ", n)); }},
        {"conditions", [&](int n) { return QStringLiteral("var x: Variant; begin %1 x := 1; end.").arg(repeat("if x = 1 then ", n)); }},
        {"routines", [&](int n) {
             QString text;
             // The headers come first and the bodies after them, so each routine is declared
             // inside the one before. For n = 2 the text is P0, P1, the body of P1, the body of P0
             // and then the main block.
             for (int i = 0; i < n; ++i) text += QStringLiteral("procedure P%1; ").arg(i);
             return text + repeat("begin end; ", n) + QStringLiteral("begin end.");
         }},
    };
    const QString overflow = SyntaxError(1, QStringLiteral("Stack overflow"));
    // The worker only collects texts here, and the check itself is made after the thread has
    // ended.
    QStringList failures;
    QThread* thread = QThread::create([&] {
        for (const TNestCase& c : cases) {
            int depth = 1;
            QString error;
            // Each depth from 1 upwards is compiled until the first error. If even one level past
            // the bound compiles, the error stays empty, differs from the expected overflow and is
            // recorded as a failure. An overflow at a depth of 16 or less is recorded too, since
            // such programs must still compile.
            for (; depth <= TPCCompiler::MaxNesting + 1; ++depth) {
                error = CompileError(c.Text(depth));
                if (!error.isEmpty()) break;
            }
            // Each form takes at least one level per nesting, and a program of a realistic depth
            // still compiles.
            if (error != overflow || depth <= 16)
                failures << QStringLiteral("%1: depth %2: %3").arg(QString::fromLatin1(c.Name)).arg(depth).arg(error);
        }
    });
    // The stack size has to be set before the start, because a running thread keeps the stack it
    // was given.
    thread->setStackSize(CompileStackSize);
    thread->start();
    // The thread uses the local variables by reference, so it must have ended before failures is
    // read and before the thread object is deleted.
    thread->wait();
    delete thread;
    EXPECT_EQ(failures, QStringList());
}
