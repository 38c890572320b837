/*
 * Gives the report engine its text helpers and its thread checks. Page range texts become number
 * intervals that are sorted and merged into a list; calculation kinds map to variable kinds, whose
 * texts come from the locale and the engine's messages. The text helpers keep no state between
 * calls apart from a constant pattern. The thread checks share a counter for each thread, which a
 * background build raises at its start and lowers at its end on that same thread.
 */
#include "ReportUtils.h"

#include "EngineTexts.h"
#include "ReportVariant.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

TrpVarType CalcTypeToVarType(TrpCalcType calcType) {
    switch (calcType) {
    case ctDateTime: return vtDateTime;
    case ctPrintDateTime: return vtPrintDateTime;
    case ctPageCount: return vtPageCount;
    case ctPageSet: return vtPageSet;
    case ctPageSetDesc: return vtPageSetDesc;
    case ctPageNo: return vtPageNo;
    case ctPageNoDesc: return vtPageNoDesc;
    case ctTime: return vtTime;
    // Both leave the switch for the date below, as does a value outside the enumeration.
    case ctDate:
    case ctCustom: break;
    }
    return vtDate;
}

QStringList ParsePageRangeText(const QString& text, bool trim) {
    // The numbers and ranges as closed intervals, merged afterwards: a range costs the same
    // whatever its length.
    std::vector<std::pair<int, int>> spans;
    constexpr int maxNumber = std::numeric_limits<int>::max();
    int number = 0;
    bool inNumber = false;
    bool rangeOpen = false;
    bool justEnded = false; // the previous character ended a number
    int rangeStart = 0;
    // Closes the number just read. With a range open, a larger number widens the last span: "5-12"
    // turns (5,5) into (5,12). A smaller or equal one becomes a span of its own, so "12-5" names
    // only 12 and 5.
    const auto complete = [&] {
        if (rangeOpen) {
            if (number > rangeStart) spans.back().second = number;
            else spans.emplace_back(number, number);
            rangeOpen = false;
        } else {
            spans.emplace_back(number, number);
        }
        rangeStart = number;
        inNumber = false;
        justEnded = true;
    };
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            const int digit = c.unicode() - u'0';
            // The test comes before the multiplication because int overflow is undefined; a number
            // too large stays at the maximum, whatever digits follow.
            number = !inNumber ? digit : (number > (maxNumber - digit) / 10 ? maxNumber : number * 10 + digit);
            inNumber = true;
            justEnded = false;
            continue;
        }
        if (inNumber) complete();
        // Any character between the number and the "-" clears justEnded, so "5 -12" names 5 and
        // 12, while "5- 12" is a range.
        if (c == u'-' && justEnded && !rangeOpen) rangeOpen = true;
        justEnded = false;
    }
    // A number at the very end has no character after it to close it.
    if (inNumber) complete();

    // Sorted by their start, overlapping spans merge in one pass: for "1-5,3-8" the first span
    // lists 1 to 5 and sets next to 6, so the second lists 6 to 8. Stopping at the page limit then
    // keeps the lowest pages.
    std::sort(spans.begin(), spans.end());
    QStringList pages;
    int next = std::numeric_limits<int>::min(); // the lowest number not yet listed
    bool any = false;
    for (const auto& [low, high] : spans) {
        int from = any ? std::max(low, next) : low;
        for (int page = from; page <= high && pages.size() < MaxPageRangePages; ++page) {
            pages << (trim ? QString::number(page) : QStringLiteral("%1").arg(page, 8));
            // Leaves before ++page could overflow, as page <= high would hold for every int here.
            if (page == maxNumber) break;
        }
        if (pages.size() >= MaxPageRangePages) break;
        // A span that lies wholly within earlier ones lists nothing and must not move next back.
        if (high >= from) {
            any = true;
            next = high == maxNumber ? maxNumber : high + 1;
            if (high == maxNumber) break;
        }
    }
    return pages;
}

QString GetSystemVariableText(TrpVarType varType, int pageNo, int pageCount, bool valuesKnown,
                              const QDateTime& printDateTime, const QDateTime& now) {
    if (!valuesKnown) pageNo = pageCount = 1;
    const auto pageSet = [&] {
        return QStringLiteral("%1 %2 %3").arg(pageNo).arg(GetEngineMessage(16)).arg(pageCount);
    };
    switch (varType) {
    case vtDate: return QLocale().toString(now.date(), QLocale::ShortFormat);
    case vtDateTime: return QLocale().toString(now, QLocale::ShortFormat);
    case vtPrintDateTime:
        // Until a print time is set, the current time stands in for it.
        return QLocale().toString(printDateTime.isValid() ? printDateTime : now, QLocale::ShortFormat);
    case vtDocumentName: return QString();
    case vtPageCount: return QString::number(pageCount);
    case vtPageNo: return QString::number(pageNo);
    case vtPageSet: return pageSet();
    case vtPageSetDesc: return GetEngineMessage(18) + u' ' + pageSet();
    case vtPageNoDesc: return GetEngineMessage(18) + u' ' + QString::number(pageNo);
    case vtTime: return QLocale().toString(now.time(), QLocale::ShortFormat);
    }
    return QString();
}

QStringList SplitCommaText(const QString& text) {
    QStringList pieces = text.split(u',');
    // Only one empty piece goes: "a,b," gives a and b, "a,," gives a and an empty piece, and an
    // empty text gives an empty list.
    if (!pieces.isEmpty() && pieces.back().isEmpty()) pieces.removeLast();
    return pieces;
}

QString PadText(const QString& text, int length, int alignment) {
    if (length <= 0) return QString();
    if (text.size() >= length) return text.left(length);
    const qsizetype blanks = length - text.size();
    switch (alignment) {
    case 1: return QString(blanks, u' ') + text;
    // With 3 blanks to share, 1 goes in front and 2 behind.
    case 2: return QString(blanks / 2, u' ') + text + QString(blanks - blanks / 2, u' ');
    default: return text + QString(blanks, u' ');
    }
}

int GetLowestFreeNumber(const QStringList& numbers) {
    std::vector<long long> values;
    values.reserve(size_t(numbers.size()));
    for (const QString& entry : numbers) values.push_back(entry.trimmed().toLongLong());
    std::sort(values.begin(), values.end());
    // Duplicates would shift the positions: 1, 1, 2 would stop at the second 1 and answer 2, which
    // is taken. Without them the answer is 3.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != static_cast<long long>(i + 1)) return int(i + 1);
    return int(values.size() + 1);
}

int VersionTextToNumber(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        // isDigit also accepts the digits of other scripts; the bound of 128 keeps to ASCII.
        const bool digitOrPoint = (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.');
        if (digits.size() >= 20 || !digitOrPoint) break;
        digits.append(c);
    }
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) digits.remove(point, 1);
    // Longer numbers are not cut, so "12.345" gives 12345. A text that starts with neither digit
    // nor point is padded to "0000" and gives 0.
    while (digits.size() < 4)
        digits.append(QLatin1Char('0'));
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("\"%1\" is not a valid version").arg(text));
    return number;
}

QImage LoadBitmapFromModules(const QString& name) {
    // The pattern allows no slash or point, so a name cannot lead out of the bitmaps folder.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    if (!valid.match(name).hasMatch()) return QImage();
    // The xpm picture wins when both formats exist.
    for (const char* format : {"xpm", "png"}) {
        const QString path = QStringLiteral(":/onda/report/bitmaps/%1.%2").arg(name, QLatin1String(format));
        if (QFile::exists(path)) return QImage(path, format);
    }
    return QImage();
}

namespace {

// A count rather than a flag, so that a nested build's end does not end the outer one.
thread_local int BackgroundBuilds = 0;

} // namespace

bool IsGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool IsInMainThreadContext() {
    return BackgroundBuilds > 0 || IsGuiThread();
}

void EnterBackgroundBuild() {
    ++BackgroundBuilds;
}

void LeaveBackgroundBuild() {
    // A count of -1 would swallow the next enter, and that build would no longer count as one.
    if (BackgroundBuilds > 0) --BackgroundBuilds;
}
