#include "Utils.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Rounds to the nearest integer, halves to even, and keeps the result inside the int range.
int RoundToInt(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(rounded);
}

// The fitting rule; returns whether the size was changed.
bool FitSize(float& width, float& height, float maxWidth, float maxHeight) {
    // A side of 0 or less (or not a number) has no proportion to keep: leave the size alone
    // rather than divide by zero.
    const bool usable = std::isfinite(width) && std::isfinite(height) && std::isfinite(maxWidth) &&
                        std::isfinite(maxHeight) && width > 0 && height > 0 && maxWidth > 0 && maxHeight > 0;
    if (!usable) return false;
    if (width < maxWidth && height < maxHeight) return false;
    const double heightRatio = static_cast<double>(height) / maxHeight;
    const double widthRatio = static_cast<double>(width) / maxWidth;
    if (heightRatio > widthRatio) {
        width = static_cast<float>(static_cast<double>(maxHeight) * width / height);
        height = maxHeight;
    } else {
        height = static_cast<float>(static_cast<double>(maxWidth) * height / width);
        width = maxWidth;
    }
    return true;
}

bool IsPathSeparator(char32_t c) {
    return c == U'\\' || c == U'/';
}

struct TPathPart {
    std::u32string Text;
    char32_t SeparatorAfter = 0; // 0 for a last part that no separator follows
};

} // namespace

QChar LowerAZ(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
}

QString LowerAZ(const QString& text) {
    QString lower = text;
    for (QChar& c : lower)
        c = LowerAZ(c);
    return lower;
}

QString ReplaceAllText(const QString& text, const QString& pattern, const QString& replacement) {
    if (pattern.isEmpty()) return text;
    // Scanning the original text left to right and copying the replacement for each occurrence
    // gives the same result as replacing in place and searching on after the inserted text.
    QString result;
    qsizetype from = 0;
    qsizetype found = text.indexOf(pattern, 0, Qt::CaseSensitive);
    if (found < 0) return text;
    while (found >= 0) {
        result += QStringView(text).mid(from, found - from);
        result += replacement;
        from = found + pattern.size();
        found = text.indexOf(pattern, from, Qt::CaseSensitive);
    }
    result += QStringView(text).mid(from);
    return result;
}

QString JoinPairKey(const QString& first, const QString& second) {
    return first + QStringLiteral("|||") + second;
}

void SplitAtSeparator(const QString& separator, const QString& text, QString& left, QString& right) {
    const qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator, 0, Qt::CaseSensitive);
    if (pos < 0) {
        left = text;
        right.clear();
        return;
    }
    // Take both halves before assigning: text may be the same object as left or right.
    QString before = text.left(pos);
    QString after = text.mid(pos + separator.size());
    left = std::move(before);
    right = std::move(after);
}

void SplitPairKey(const QString& key, QString& first, QString& second) {
    SplitAtSeparator(QStringLiteral("|||"), key, first, second);
}

QString ExtractKeyValue(const QString& text, const QString& name) {
    const QString key = name + QLatin1Char('=');
    const qsizetype pos = text.indexOf(key, 0, Qt::CaseSensitive);
    if (pos < 0) return QString();
    const qsizetype start = pos + key.size();
    // A line ends in CR LF, in LF alone or at the end of the text.
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = text.size();
    if (end > start && text.at(end - 1) == QLatin1Char('\r')) --end;
    return text.mid(start, end - start);
}

QString GetTempFolder() {
    QString folder = QDir::tempPath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

void ScaleSizeToFit(float& width, float& height, float maxWidth, float maxHeight) {
    FitSize(width, height, maxWidth, maxHeight);
}

void ScaleSizeToFitInt(int& width, int& height, int maxWidth, int maxHeight) {
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    if (!FitSize(w, h, static_cast<float>(maxWidth), static_cast<float>(maxHeight)))
        return; // unchanged: keep the exact integers, which a float may not hold
    width = RoundToInt(w);
    height = RoundToInt(h);
}

double PointDistance(int x1, int y1, int x2, int y2) {
    // Differences of 32-bit values need 33 bits and their squares 66: work in double, which is
    // exact for every difference and for squares and sums below 2^53.
    const double dx = static_cast<double>(x2) - static_cast<double>(x1);
    const double dy = static_cast<double>(y2) - static_cast<double>(y1);
    return std::sqrt(dx * dx + dy * dy);
}

int FontSizeToTextHeight(int size) {
    return RoundToInt(static_cast<double>(static_cast<int64_t>(size) * 13) / 3.0);
}

int TextHeightToFontSize(int height) {
    return RoundToInt(static_cast<double>(static_cast<int64_t>(height) * 3) / 13.0);
}

bool ShellOpenFile(const QString& file, const QString& parameters, const QString& folder, int showMode) {
    (void)showMode;
    if (file.isEmpty()) return false;
    // A program (an installer, for instance) is run with its parameters, as the open verb does
    // for programs; xdg-open would neither run it nor pass parameters on.
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable()) {
        if (QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters), folder))
            return true;
        // Not runnable after all (an executable bit on a document): let the desktop open it.
    }
    // startDetached returns false, and throws nothing, when xdg-open is not installed.
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{file}, folder);
}

void AppendFontFaceName(QStringList& list, const QString& faceName) {
    // A face name ends at its first NUL, as names read from fixed-size records do.
    const qsizetype nul = faceName.indexOf(QChar(u'\0'));
    const QString name = nul < 0 ? faceName : faceName.left(nul);
    if (!list.isEmpty() && QString::compare(list.last(), name, Qt::CaseInsensitive) == 0) return;
    list.append(name);
}

QString ShortenPathForDisplay(const QString& path) {
    constexpr std::size_t MaxLength = 40;
    const std::u32string text = path.toStdU32String();
    if (text.size() <= MaxLength) return path;

    // Parts between separators: a leading separator gives an empty first part, two adjacent
    // separators an empty part, a trailing separator no empty last part.
    std::vector<TPathPart> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsPathSeparator(text[i])) {
            parts.push_back(TPathPart{text.substr(start, i - start), text[i]});
            start = i + 1;
        }
    }
    if (start < text.size()) parts.push_back(TPathPart{text.substr(start), 0});
    if (parts.size() < 3) return path;

    const std::size_t last = parts.size() - 1;
    std::size_t total = parts[0].Text.size() + parts[last].Text.size() + 5;
    std::size_t k = 1;
    for (std::size_t i = 1; i < last && total < MaxLength; ++i) {
        total += parts[i].Text.size() + 1;
        k = i;
    }

    std::u32string result;
    for (std::size_t i = 0; i < k; ++i) {
        result += parts[i].Text;
        result += parts[i].SeparatorAfter;
    }
    result += U"...";
    result += parts[last - 1].SeparatorAfter;
    result += parts[last].Text;
    if (result.size() > MaxLength) {
        result.resize(MaxLength - 3);
        result += U"...";
    }
    return QString::fromStdU32String(result);
}
