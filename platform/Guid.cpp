/*
 * Makes, checks and normalises GUID texts; NormaliseGuidText only shapes its input and leaves the
 * verdict to IsGuidText.
 */
#include "Guid.h"

#include <QUuid>

namespace {

bool IsHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

QString NewGuidText() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

bool IsGuidText(const QString& text) {
    // The size test comes first because front() and back() need a non-empty text.
    if (text.size() != 38 || text.front() != QLatin1Char('{') || text.back() != QLatin1Char('}'))
        return false;
    for (qsizetype i = 1; i < 37; ++i) {
        // Eight digits at 1 to 8 put the first dash at 9, four more the next at 14.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != QLatin1Char('-') : !IsHexDigit(text[i])) return false;
    }
    return true;
}

QString NormaliseGuidText(const QString& text) {
    QString candidate = text.trimmed().toUpper();
    // A GUID with just one brace becomes 37 or 39 characters long and is refused.
    if (!candidate.startsWith(QLatin1Char('{'))) candidate = QLatin1Char('{') + candidate + QLatin1Char('}');
    return IsGuidText(candidate) ? candidate : QString();
}
