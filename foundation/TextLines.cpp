/*
 * Cuts a text into numbered data lines and strips the enclosing quotes from a single field.
 */
#include "TextLines.h"

#include <QList>

std::vector<std::pair<int, QString>> TextDataLines(const QString& text) {
    std::vector<std::pair<int, QString>> lines;
    int number = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++number;
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        lines.emplace_back(number, line.toString());
    }
    return lines;
}

bool UnquoteField(QStringView field, QString& out) {
    // A lone quote both starts and ends the field, so the size test has to reject it.
    if (field.size() < 2 || !field.startsWith(u'"') || !field.endsWith(u'"')) return false;
    out = field.mid(1, field.size() - 2).toString();
    return true;
}
