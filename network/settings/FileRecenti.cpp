// The recent-file list of the settings and its menu form, and whether the automatic update
// check is due.

#include "Impostazioni.h"

namespace {

constexpr int DisplayLength = 40;
constexpr QChar Separator = QLatin1Char('/');

// The path's parts between separators: a leading separator gives an empty first part, two
// adjacent ones an empty part, a trailing one no empty last part.
QStringList PathParts(const QString& path) {
    QStringList parts = path.split(Separator);
    if (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();
    return parts;
}

// The first count characters of text, one fewer when the cut would split a surrogate pair.
QString LeftWhole(const QString& text, int count) {
    if (count < text.size() && count > 0 && text.at(count - 1).isHighSurrogate()) --count;
    return text.left(count);
}

} // namespace

void TImpostazioniGenerali::AddRecentFile(const QString& path) {
    if (path.isEmpty()) return;
    FRecentFiles.removeAll(path);
    FRecentFiles.prepend(path);
    while (FRecentFiles.size() > MaxRecentFiles)
        FRecentFiles.removeLast();
}

void TImpostazioniGenerali::RemoveRecentFile(const QString& path) {
    if (path.isEmpty()) return;
    FRecentFiles.removeOne(path);
}

QString TImpostazioniGenerali::GetRecentFile(int index, bool full) const {
    if (index < 0 || index >= FRecentFiles.size()) return QString();
    const QString& path = FRecentFiles.at(index);
    return full ? path : ShortenPathForDisplay(path);
}

QString TImpostazioniGenerali::ShortenPathForDisplay(const QString& path) {
    if (path.size() <= DisplayLength) return path;
    const QStringList parts = PathParts(path);
    if (parts.size() < 3) return path;

    const qsizetype last = parts.size() - 1;
    qsizetype total = parts.first().size() + parts.at(last).size() + 5;
    qsizetype shown = 1; // parts 0 .. shown - 1 stand before the ellipsis
    for (qsizetype i = 1; i < last && total < DisplayLength; ++i) {
        total += parts.at(i).size() + 1;
        shown = i;
    }
    QString result;
    for (qsizetype i = 0; i < shown; ++i)
        result += parts.at(i) + Separator;
    result += QStringLiteral("...") + Separator + parts.at(last);
    if (result.size() > DisplayLength) result = LeftWhole(result, DisplayLength - 3) + QStringLiteral("...");
    return result;
}

bool TImpostazioniGenerali::IsUpdateCheckDue(const QDate& today) const {
    if (!AutoUpdateEnabled) return false;
    return !AutoUpdateNext.isValid() || AutoUpdateNext.date() <= today;
}

bool TImpostazioniGenerali::IsUpdateCheckDue() const {
    return IsUpdateCheckDue(QDate::currentDate());
}
