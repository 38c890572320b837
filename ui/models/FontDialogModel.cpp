/*
 * Keeps the name, size and script selections of the picker in step with the lists read from the
 * font source. SetFont and NameClicked go through RebuildFor, which refills the sizes and scripts
 * for a name and looks the earlier choices up again; typing in an edit moves only the index of its
 * own list. An index of -1 means no entry, and the edit's text is kept beside it, so GetFont can
 * still read a size that is not listed.
 */
#include "FontDialogModel.h"

#include "Formatting.h"

#include <algorithm>

int IndexIgnoringCase(const QStringList& list, const QString& text) {
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int IndexOfPrefix(const QStringList& list, const QString& text) {
    if (text.isEmpty()) return -1;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].startsWith(text, Qt::CaseInsensitive)) return i;
    return -1;
}

const QStringList& TFontDialogModel::StandardSizes() {
    static const QStringList sizes = {
        QStringLiteral("6"),  QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"),
        QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
        QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"), QStringLiteral("28"),
        QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
    return sizes;
}

TFontDialogModel::TFontDialogModel(const TFontDialogForm& form, std::shared_ptr<const IFontSource> source)
    : FSource(std::move(source)) {
    QStringList families = FSource->Families();
    // Added before duplicates are removed, so a family already called Default is listed once.
    families.append(QStringLiteral("Default"));
    families.removeDuplicates();
    std::sort(families.begin(), families.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    FNames = families;
    // Both are set before SetFont, whose RebuildFor uses them for the last script entry.
    FDefaultCharsetCaption = form.DefaultCharsetCaption;
    FAddDefaultCharset = form.AddDefaultCharset;
    SetFont(form.Name, form.Size, form.Charset);
}

// Rebuilds first, because the script and size are looked up in the new lists. A size that is not
// listed still reaches the edit: 13 on a scalable font leaves FSize at -1 and FSizeText at 13.
void TFontDialogModel::SetFont(const QString& name, int size, int charset) {
    FName = IndexIgnoringCase(FNames, name);
    FNameText = FName >= 0 ? FNames[FName] : name;
    RebuildFor(FNameText);
    FScript = -1;
    for (size_t i = 0; i < FScripts.size(); ++i)
        if (FScripts[i].Charset == charset) {
            FScript = static_cast<int>(i);
            break;
        }
    // A character set the font lacks: its first script.
    if (FScript < 0 && !FScripts.empty()) FScript = 0;
    SelectSize(size);
    FSizeText = QString::number(size);
}

void TFontDialogModel::RebuildFor(const QString& name) {
    // Kept as values, because the old indexes mean nothing once the lists are refilled.
    const int charset = FScript >= 0 && FScript < int(FScripts.size()) ? FScripts[FScript].Charset : -1;
    const QString size = FSize >= 0 && FSize < FSizes.size() ? FSizes[FSize] : QString();
    FSizes.clear();
    if (FSource->IsScalable(name)) {
        FSizes = StandardSizes();
    } else {
        QList<int> points = FSource->PointSizes(name);
        std::sort(points.begin(), points.end());
        // unique drops only neighbouring duplicates and so needs the sort: 12, 10, 12 becomes 10,
        // 12.
        points.erase(std::unique(points.begin(), points.end()), points.end());
        for (int point : points) FSizes.append(QString::number(point));
    }
    FScripts.clear();
    for (const TFontScript& script : FSource->Scripts(name)) {
        if (script.Charset == 77) continue;
        if (std::any_of(FScripts.begin(), FScripts.end(),
                        [&script](const TFontScript& listed) { return listed.Charset == script.Charset; }))
            continue;
        FScripts.push_back(script);
    }
    std::stable_sort(FScripts.begin(), FScripts.end(), [](const TFontScript& a, const TFontScript& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    // Added after the sort, so it stays last whatever its caption.
    if (FAddDefaultCharset) FScripts.push_back(TFontScript{1, FDefaultCharsetCaption});
    // What was chosen stays chosen where the font has it; else the first script.
    FScript = -1;
    for (size_t i = 0; i < FScripts.size(); ++i)
        if (FScripts[i].Charset == charset) FScript = static_cast<int>(i);
    if (FScript < 0 && !FScripts.empty()) FScript = 0;
    // No earlier size, or one the new font lacks, gives -1; FSizeText is untouched, so GetFont
    // then reads the size from the edit.
    FSize = FSizes.indexOf(size);
}

void TFontDialogModel::SetAddDefaultCharset(bool add) {
    if (add == FAddDefaultCharset) return;
    FAddDefaultCharset = add;
    RebuildScripts();
}

void TFontDialogModel::SetDefaultCharsetCaption(const QString& caption) {
    if (caption == FDefaultCharsetCaption) return;
    FDefaultCharsetCaption = caption;
    RebuildScripts();
}

void TFontDialogModel::RebuildScripts() {
    const int size = FSize;
    RebuildFor(FNameText);
    FSize = size;
}

void TFontDialogModel::SelectSize(int size) {
    FSize = FSizes.indexOf(QString::number(size));
}

// Typing does not rebuild the sizes and scripts. With ar typed, the list may select Arial while
// the edit keeps ar.
void TFontDialogModel::NameEdited(const QString& text) {
    FNameText = text;
    FName = IndexOfPrefix(FNames, text);
}

// With the standard sizes, typing 2 selects 20 and typing 13 selects nothing.
void TFontDialogModel::SizeEdited(const QString& text) {
    FSizeText = text;
    FSize = IndexOfPrefix(FSizes, text);
}

void TFontDialogModel::NameClicked(int index) {
    if (index < 0 || index >= FNames.size()) return;
    FName = index;
    FNameText = FNames[index];
    RebuildFor(FNameText);
}

void TFontDialogModel::SizeClicked(int index) {
    if (index < 0 || index >= FSizes.size()) return;
    FSize = index;
    FSizeText = FSizes[index];
}

int TFontDialogModel::CharsetOfScript() const {
    return FScript >= 0 && FScript < int(FScripts.size()) ? FScripts[FScript].Charset : 1;
}

// Uses the name as typed, even when no list entry matches it, unlike GetFont.
std::optional<TFontDialogModel::TSample> TFontDialogModel::Sample() const {
    int size = 0;
    if (FNameText.isEmpty() || FSizeText.isEmpty() || !TryParseInt(FSizeText, size)) return std::nullopt;
    return TSample{FNameText, size, CharsetOfScript()};
}

std::optional<TFontDialogModel::TSample> TFontDialogModel::GetFont() {
    if (FName < 0) FName = IndexIgnoringCase(FNames, FNameText);
    if (FName < 0) return std::nullopt;
    int size = 0;
    // A selected entry wins over the text of the edit; the text is parsed only without one.
    if (FSize >= 0) {
        size = FSizes[FSize].toInt();
    } else if (!TryParseInt(FSizeText, size)) {
        return std::nullopt;
    }
    return TSample{FNames[FName], size, CharsetOfScript()};
}

void TFontDialogModel::Answer(TFontDialogForm& form) {
    const std::optional<TSample> font = GetFont();
    form.Valid = font.has_value();
    // Without a font only Valid changes; name, size and character set keep what the form held.
    if (!font) return;
    form.Name = font->Name;
    form.Size = font->Size;
    form.Charset = font->Charset;
}
