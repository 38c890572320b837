#pragma once
// Small services the report engine's classes share: page ranges, system-variable texts,
// padding and splitting of texts, free numbers.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cmath>

class QImage;

// A length or position rounded to whole units, halves to the even one.
inline int RoundEven(double x) {
    return int(std::nearbyint(x));
}

// System variables a text can show.
enum TrpVarType {
    vtDate,
    vtDateTime,
    vtDocumentName,
    vtPrintDateTime,
    vtPageCount,
    vtPageSet,
    vtPageSetDesc,
    vtPageNo,
    vtPageNoDesc,
    vtTime
};

// The calculations of the older calculated-value texts.
enum TrpCalcType {
    ctDate,
    ctDateTime,
    ctPrintDateTime,
    ctPageCount,
    ctPageSet,
    ctPageSetDesc,
    ctPageNo,
    ctPageNoDesc,
    ctTime,
    ctCustom
};

// The variable a calculation shows (ctDate and ctCustom: the date).
TrpVarType CalcTypeToVarType(TrpCalcType calcType);

// A page range list keeps at most this many pages.
constexpr int MaxPageRangePages = 65536;

// The pages a text such as "1,3,5-12" names, in numeric order, each once, each "%8d"
// (right-aligned in 8 characters) or, with trim, without the leading blanks. Digits make
// numbers; a "-" right after a number opens a range that the next number closes (a smaller
// second number closes nothing); any other character separates. At most MaxPageRangePages
// pages are kept, the lowest.
QStringList ParsePageRangeText(const QString& text, bool trim);

// The text of a system variable; page number and count 1 when the caller has no values
// (valuesKnown false). vtDocumentName gives no text (the caller knows the name). now is read by
// the date and time kinds only (a page number's caller may pass none).
QString GetSystemVariableText(TrpVarType varType, int pageNo, int pageCount, bool valuesKnown,
                              const QDateTime& printDateTime, const QDateTime& now);

// The list cleared and filled with the pieces between commas; a final empty piece is left out.
QStringList SplitCommaText(const QString& text);
// Exactly length characters: cut, or padded with blanks behind (alignment 0), in front (1) or
// half in front, rounded down, and the rest behind (2).
QString PadText(const QString& text, int length, int alignment);
// The lowest positive number the list of numbers (as texts) does not hold: in the list sorted
// by value, each value once, the first position i (from 1) whose entry is not i, else the
// count + 1.
int GetLowestFreeNumber(const QStringList& numbers);

// The number of a version text: its leading digits and points (at most 20 characters), the
// first point dropped, zeros appended up to four digits ("7.04" gives 7040, "1.0" 1000, "7.1"
// 7100). EConvertError when that is no integer (a second point, too many digits).
int VersionTextToNumber(const QString& text);

// One of the program's own pictures by its resource name ("RPNOREPORTBITMAP"); a null image
// when there is none of that name (a name is letters, digits and "_" only).
QImage LoadBitmapFromModules(const QString& name);

// Whether the calling thread may drive the engine's user-interface classes: the application's
// main thread, or a thread that builds pages for a background print (between EnterBackgroundBuild
// and LeaveBackgroundBuild). Each thread answers for itself only.
bool IsInMainThreadContext();
void EnterBackgroundBuild();
// Never below 0.
void LeaveBackgroundBuild();
// Whether the calling thread is the application's main thread (or no application is made): the
// only thread that shows windows.
bool IsGuiThread();
