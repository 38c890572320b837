// The script unit "System": macros, printing, strings, variants and dialogs, and the constants
// of forms, dialogs, colours and cursors.

#include "ScriptComp.h"
#include "ScriptLibraries.h"
#include "ScriptRegistry.h"

#include "DateTime.h"
#include "UIServices.h"

#include <QCoreApplication>
#include <cstdlib>
#include <ctime>

// Serves both RUNFORM and RUNFORMMODAL. Until a runner is installed the holder is empty, and the
// script gets an error instead of a call into nothing.
int RunScriptFormFile(const QString& formFile, bool modal) {
    const TScriptFormRunner& runner = ScriptFormRunner();
    if (!runner) throw ECompilerError(QStringLiteral("Script forms are not available here"));
    return runner(formFile, modal);
}

// Hands out the one holder by reference, so assigning to the result installs the runner. As a
// local static it exists from the first call on, whatever the order in which other globals start.
TScriptFormRunner& ScriptFormRunner() {
    static TScriptFormRunner runner;
    return runner;
}

namespace {

using ScriptUnits::Fn;
using ScriptUnits::Proc;

// The values of an array argument joined as text.
QString JoinedText(const TScriptValue& array) {
    // The texts follow each other with no separator. The length is checked after each element, so
    // an overlong result ends at the element that passes the limit and not after the whole array
    // is joined.
    QString text;
    for (const TScriptValue& value : ArrayArgument(array)) {
        text += value.ToString();
        CheckStringLength(text.size());
    }
    return text;
}

int Clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

// An integer gives its plain digits, anything else the scientific form with 15 significant digits
// and a four-digit exponent; 1.5 becomes " 1.50000000000000E+0000". The leading blank stands where
// a minus would be.
QString DelphiStr(const TScriptValue& number) {
    if (number.Kind() == TValueKind::Int) return QString::number(number.IntValue());
    const double d = number.ToDouble();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "% .14E", d);
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    // Infinity and NaN are printed without an E, so there is no exponent to widen.
    if (e < 0) return text;
    // Skips the E and the sign of the exponent: "00" is taken from "E+00", padded to "0000" and
    // put back behind "E+".
    QString exponent = text.mid(e + 2);
    while (exponent.size() < 4) exponent.prepend(QLatin1Char('0'));
    return text.left(e + 2) + exponent;
}

// Makes a bit set in which button n is bit n: mbOK (2) and mbCancel (3) give 4 + 8 = 12. A button
// named twice changes nothing.
unsigned ButtonSet(const TScriptValue& array) {
    unsigned set = 0;
    for (const TScriptValue& value : ArrayArgument(array)) {
        const int button = value.ToInt();
        // Numbers outside 0 to 31 are passed over, since a shift by such a count has no defined
        // result in C++.
        if (button >= 0 && button < 32) set |= 1u << button;
    }
    return set;
}

// Expects the arguments in the order of MESSAGEDLG. Elements 4 and 5 exist only in the
// six-parameter MESSAGEDLGPOS, so position may be true for that call alone; with four arguments it
// would read past the end.
int ShowDialog(TScriptValue* a, bool position) {
    TMessageDialog dialog;
    dialog.Text = a[0].ToString();
    dialog.DialogType = a[1].ToInt();
    dialog.Buttons = ButtonSet(a[2]);
    if (position) {
        dialog.HasPosition = true;
        dialog.X = a[4].ToInt();
        dialog.Y = a[5].ToInt();
    }
    return UIServices().MessageDialog(dialog);
}

// Takes the codes VarTypeCode gives, apart from the array's 8204, and several more that share a
// target kind. The work is done by the value's own conversions, so one that does not convert
// raises EVariantError.
TScriptValue AsType(const TScriptValue& value, int type) {
    switch (type) {
    // Codes 0 and 1 drop the value and never fail, whatever it holds.
    case 0: return TScriptValue();
    case 1: return TScriptValue::Null();
    case 2: case 3: case 16: case 17: case 18: case 19: return TScriptValue(value.ToInt());
    case 4: case 5: case 6: return TScriptValue(value.ToDouble());
    case 7: return TScriptValue::Date(value.ToDouble());
    case 11: return TScriptValue(value.ToBool());
    case 8: case 256: case 258: return TScriptValue(value.ToString());
    // Code 12 keeps the value in its present kind, arrays and objects included.
    case 12: return value;
    default: throw EVariantError(QStringLiteral("Invalid variant type"));
    }
}

// Each kind has one code, yet an object shares 0 with an empty value; VARISEMPTY is what tells
// those two apart.
int VarTypeCode(const TScriptValue& value) {
    switch (value.Kind()) {
    case TValueKind::Empty: return 0;
    case TValueKind::Null: return 1;
    case TValueKind::Int: return 3;
    case TValueKind::Double: return 5;
    case TValueKind::Date: return 7;
    case TValueKind::Bool: return 11;
    case TValueKind::String: return 256;
    case TValueKind::Array: return 8204;
    case TValueKind::Object: return 0;
    }
    return 0;
}

// The common check of the two bound routines: an array with one dimension, numbered from 1. The
// result refers to the elements held by the value, so it must not outlive that value.
const TScriptArray& NeedArray(const TScriptValue& value, int dimension) {
    if (!value.IsArray()) throw EVariantError(QStringLiteral("Invalid variant type"));
    if (dimension != 1) throw EVariantError(QStringLiteral("Variant or safe array index out of bounds"));
    return value.Elements();
}

// Index 0 is normally the program itself. An index out of range, or a process without an
// application object, gives an empty text and no error.
QString ParamAt(int index) {
    const QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    return index >= 0 && index < args.size() ? args[index] : QString();
}

void RegisterSystemRoutines() {
    Fn("RunMacro", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = RunMacroFile(a[0].ToString(), nullptr); });
    Proc("Print", {pkOpenArray}, [](QObject*, TScriptValue* a, int, TScriptValue&) {
        // The text is joined before the hook is looked at, so a value that does not convert raises
        // even where nothing prints.
        const QString text = JoinedText(a[0]);
        if (PrintHooks().Print) PrintHooks().Print(text);
    });
    Proc("PrintError", {pkOpenArray}, [](QObject*, TScriptValue* a, int, TScriptValue&) {
        // The flag is set first: it marks the run as failed even when no hook is installed or
        // joining the text raises.
        PrintHooks().ErrorFlag = true;
        if (PrintHooks().PrintError) PrintHooks().PrintError(JoinedText(a[0]));
    });
    Proc("SetLength", {pkVariable, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue&) {
        const int length = a[1].ToInt();
        // The wanted length is checked before any padding is made, so a huge number fails without
        // first taking the memory.
        CheckStringLength(length);
        QString text = a[0].ToString();
        const int wanted = length < 0 ? 0 : length;
        // Cuts or pads with spaces on the right: 'abc' becomes 'ab' for 2 and 'abc  ' for 5. A
        // negative length counts as 0 and empties the text.
        text = text.size() >= wanted ? text.left(wanted) : text + QString(wanted - text.size(), QLatin1Char(' '));
        a[0] = text;
    });
    Fn("Length", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        // For an array this is the count of elements; any other value is measured as text, so the
        // integer 1234 has length 4.
        r = a[0].IsArray() ? static_cast<int>(a[0].Elements().size()) : static_cast<int>(a[0].ToString().size());
    });
    Proc("Insert", {pkValue, pkVariable, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue&) {
        QString text = a[1].ToString();
        // Positions start at 1, and size + 1 means behind the last character. An index out of
        // range is drawn to the nearer end: 'X' put into 'abc' at 10 lands at 4 and gives 'abcX'.
        const int index = Clamp(a[2].ToInt(), 1, static_cast<int>(text.size()) + 1);
        const QString source = a[0].ToString();
        CheckStringLength(text.size() + source.size());
        text.insert(index - 1, source);
        a[1] = text;
    });
    Fn("Pos", {pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        const QString sub = a[0].ToString();
        // indexOf counts from 0 and gives -1 for no match, so adding 1 yields the script's
        // position or 0. An empty text needs its own case, as indexOf finds it at once and the
        // result would be 1.
        r = sub.isEmpty() ? 0 : static_cast<int>(a[1].ToString().indexOf(sub)) + 1;
    });
    Fn("Copy", {pkValue, pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        const QString text = a[0].ToString();
        // A start below 1 becomes 1 without shortening the count: Copy('abcdef', 0, 3) is 'abc'. A
        // count that runs past the end gives what is left.
        const int index = std::max(a[1].ToInt(), 1);
        const int count = std::max(a[2].ToInt(), 0);
        r = index > text.size() ? QString() : text.mid(index - 1, count);
    });
    Proc("Delete", {pkVariable, pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue&) {
        QString text = a[0].ToString();
        const int index = a[1].ToInt();
        const int count = a[2].ToInt();
        // Unlike Copy, a start outside the text is not moved to its edge; nothing is removed then.
        // A count that is too large removes up to the end.
        if (index >= 1 && index <= text.size() && count > 0) text.remove(index - 1, count);
        a[0] = text;
    });
    Proc("Str", {pkValue, pkVariable}, [](QObject*, TScriptValue* a, int, TScriptValue&) { a[1] = DelphiStr(a[0]); });
    // Scripts do no file input and output of their own: the last result is always success.
    Fn("IORESULT", {}, [](QObject*, TScriptValue*, int, TScriptValue& r) { r = 0; });
    Proc("MOVE", {pkValue, pkVariable, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue&) {
        // The value is copied whole; the count only decides whether that happens, and 0 or less
        // leaves the target alone.
        if (a[2].ToInt() > 0) a[1] = a[0];
    });
    Fn("PARAMCOUNT", {}, [](QObject*, TScriptValue*, int, TScriptValue& r) {
        // The program's own name is not counted, so the result is also the highest index for which
        // PARAMSTR has an argument.
        r = QCoreApplication::instance() ? static_cast<int>(QCoreApplication::arguments().size()) - 1 : 0;
    });
    Fn("PARAMSTR", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = ParamAt(a[0].ToInt()); });
    Proc("RANDOMIZE", {}, [](QObject*, TScriptValue*, int, TScriptValue&) {
        // The seed is the time in whole seconds, so two calls within the same second start the
        // same sequence.
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    });
    Fn("UPCASE", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        const QString text = a[0].ToString();
        // Gives only the first character in upper case and drops the rest: 'abc' becomes 'A'. The
        // test for an empty text must come first, as text[0] needs a character.
        r = text.isEmpty() ? QString() : QString(text[0].toUpper());
    });
    Proc("VARCLEAR", {pkVariable}, [](QObject*, TScriptValue* a, int, TScriptValue&) { a[0].Clear(); });
    Proc("VARCOPY", {pkVariable, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue&) { a[0] = a[1]; });
    Fn("VARTYPE", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = VarTypeCode(a[0]); });
    Fn("VARASTYPE", {pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = AsType(a[0], a[1].ToInt()); });
    Fn("VARISEMPTY", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = a[0].IsEmpty(); });
    Fn("VARISNULL", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = a[0].IsNull(); });
    Fn("VARTOSTR", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = a[0].ToString(); });
    Fn("VARFROMDATETIME", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        // A text is converted as a number here, not read as a date; VARTODATETIME is the one that
        // parses date texts.
        r = TScriptValue::Date(a[0].ToDouble());
    });
    Fn("VARTODATETIME", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        if (a[0].IsString()) {
            QDate date;
            if (!TryParseShortDate(a[0].StringValue(), date))
                throw EVariantError(QStringLiteral("'%1' is not a valid date").arg(a[0].StringValue()));
            r = TScriptValue::Date(DateTimeToNumber(QDateTime(date, QTime(0, 0))));
        } else {
            r = TScriptValue::Date(a[0].ToDouble());
        }
    });
    Fn("VARARRAYOF", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        // The braces make a list of one element, so the high bound of the result is 0.
        r = TScriptValue::FromArray(TScriptArray{a[0]});
    });
    Fn("VARARRAYDIMCOUNT", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = a[0].IsArray() ? 1 : 0; });
    Fn("VARARRAYLOWBOUND", {pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        // Called for its checks alone: a value that is no array, or a dimension other than 1, must
        // raise here too, although the low bound is always 0.
        NeedArray(a[0], a[1].ToInt());
        r = 0;
    });
    Fn("VARARRAYHIGHBOUND", {pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        // The bound is the last index, not the count: five elements give 4, and an empty array
        // gives -1.
        r = static_cast<int>(NeedArray(a[0], a[1].ToInt()).size()) - 1;
    });
    Fn("VARISARRAY", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = a[0].IsArray(); });
    // Texts are values here, never shared storage a script could see: nothing to make unique.
    Proc("UNIQUESTRING", {pkVariable}, [](QObject*, TScriptValue*, int, TScriptValue&) {});
    // Kept for old scripts that call them; they have no effect on values.
    Proc("FPOWER10", {}, [](QObject*, TScriptValue*, int, TScriptValue&) {});
    Proc("TEXTSTART", {}, [](QObject*, TScriptValue*, int, TScriptValue&) {});
    // Script forms, where a view has installed the runner of forms.
    Proc("RUNFORM", {pkValue},
         [](QObject*, TScriptValue* a, int, TScriptValue&) { RunScriptFormFile(a[0].ToString(), false); });
    // The runner's result goes back to the script here, while RUNFORM asks for a form that is not
    // modal and drops the number.
    Fn("RUNFORMMODAL", {pkValue},
       [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = RunScriptFormFile(a[0].ToString(), true); });
    Fn("MESSAGEDLG", {pkValue, pkValue, pkOpenArray, pkValue},
       [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = ShowDialog(a, false); });
    Fn("MESSAGEDLGPOS", {pkValue, pkValue, pkOpenArray, pkValue, pkValue, pkValue},
       [](QObject*, TScriptValue* a, int, TScriptValue& r) { r = ShowDialog(a, true); });
    Proc("SHOWMESSAGE", {pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue&) { UIServices().ShowMessage(a[0].ToString()); });
    Proc("SHOWMESSAGEPOS", {pkValue, pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue&) {
        TMessageDialog dialog;
        dialog.Text = a[0].ToString();
        // The same number as mtCustom below. The buttons are not set, so the dialog keeps the
        // default of TMessageDialog.
        dialog.DialogType = 4;
        dialog.HasPosition = true;
        dialog.X = a[1].ToInt();
        dialog.Y = a[2].ToInt();
        UIServices().MessageDialog(dialog);
    });
    Fn("INPUTBOX", {pkValue, pkValue, pkValue}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        QString value = a[2].ToString();
        // The service works on a copy, so after a cancel the script still gets the default it
        // passed in, whatever was typed.
        r = UIServices().InputBox(a[0].ToString(), a[1].ToString(), value) ? value : a[2].ToString();
    });
    Fn("INPUTQUERY", {pkValue, pkValue, pkVariable}, [](QObject*, TScriptValue* a, int, TScriptValue& r) {
        QString value = a[2].ToString();
        const bool ok = UIServices().InputBox(a[0].ToString(), a[1].ToString(), value);
        // The variable is written only when the user accepts; after a cancel it keeps both its
        // value and its kind.
        if (ok) a[2] = value;
        r = ok;
    });
}

void RegisterConstants() {
    TResConstList& c = ResConstList();
    c.Add(QStringLiteral("pi"), TScriptValue(3.1415926535897932385));
    const auto ints = [&](std::initializer_list<std::pair<const char*, int>> list) {
        // Stores each number as an integer value, so the constants behave in scripts like integer
        // literals.
        for (const auto& [name, value] : list) c.Add(QString::fromLatin1(name), TScriptValue(value));
    };
    ints({{"caNone", 0}, {"caHide", 1}, {"caFree", 2}, {"caMinimize", 3}});
    ints({{"fsNormal", 0}, {"fsMDIChild", 1}, {"fsMDIForm", 2}, {"fsStayOnTop", 3}});
    ints({{"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4}, {"mrIgnore", 5}, {"mrYes", 6},
          {"mrNo", 7}, {"mrAll", 8}});
    ints({{"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsDialog", 3}, {"bsToolWindow", 4}, {"bsSizeToolWin", 5}});
    ints({{"sbHorizontal", 0}, {"sbVertical", 1}});
    // These numbers reach the dialog service unchanged as DialogType.
    ints({{"mtWarning", 0}, {"mtError", 1}, {"mtInformation", 2}, {"mtConfirmation", 3}, {"mtCustom", 4}});
    // These are bit positions for ButtonSet, not masks; a new one must lie from 0 to 31 or it is
    // ignored there.
    ints({{"mbYes", 0}, {"mbNo", 1}, {"mbOK", 2}, {"mbCancel", 3}, {"mbAbort", 4}, {"mbRetry", 5}, {"mbIgnore", 6},
          {"mbAll", 7}, {"mbHelp", 10}});
    // Red sits in the lowest byte, then green, then blue: clRed is 255, clGreen 128 * 256 = 32768
    // and clBlue 255 * 65536 = 16711680.
    ints({{"clBlack", 0}, {"clMaroon", 128}, {"clGreen", 32768}, {"clNavy", 8388608}, {"clGray", 8421504}, {"clRed", 255},
          {"clBlue", 16711680}, {"clWhite", 16777215}});
    ints({{"crDefault", 0}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crHourglass", -11}, {"crDrag", -12},
          {"crSize", -22}});
}

} // namespace

// One set of hooks serves the whole process, so installing a hook or setting the error flag is
// seen by every script that runs.
TPrintHooks& PrintHooks() {
    static TPrintHooks hooks;
    return hooks;
}

void InitSystemUnit() {
    RegisterSystemRoutines();
    RegisterConstants();
}

// Ties each unit name to the function that fills the unit. A further standard unit needs its own
// line here.
void RegisterStandardUnits() {
    UnitList().Register(QStringLiteral("SYSTEM"), &InitSystemUnit);
    UnitList().Register(QStringLiteral("SYSUTILS"), &InitSysUtilsUnit);
    UnitList().Register(QStringLiteral("TPCCOMP"), &InitPCCompUnit);
}
