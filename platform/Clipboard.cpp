/*
 * Gives clipboard format names numbers by their place in a list that only grows, so a number stays
 * valid for the rest of the run. The memory clipboard keys its blocks by format number, and
 * Clipboard hands out the installed clipboard or, failing that, one static in-process one.
 */
#include "Clipboard.h"

#include "OndaError.h"

#include <QStringList>

namespace {

// 0xC000 + 0x4000 is 0x10000, so the last number given is 0xFFFF and still fits in uint16_t.
constexpr uint16_t kFirstFormat = 0xC000;
constexpr int kMaxFormats = 0x4000;

QStringList& FormatNames() {
    static QStringList names;
    return names;
}

TClipboard* gInstalled = nullptr;

} // namespace

uint16_t RegisterClipboardFormat(const QString& name) {
    if (name.isEmpty()) throw EOndaError(QStringLiteral("Empty clipboard format name"));
    QStringList& names = FormatNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<uint16_t>(kFirstFormat + i);
    if (names.size() >= kMaxFormats) throw EOndaError(QStringLiteral("Too many clipboard formats"));
    names.append(name);
    return static_cast<uint16_t>(kFirstFormat + names.size() - 1);
}

QString ClipboardFormatName(uint16_t format) {
    const QStringList& names = FormatNames();
    // The subtraction is done in int, so a number below 0xC000 gives a negative index and the
    // empty text.
    const int i = format - kFirstFormat;
    return i >= 0 && i < names.size() ? names[i] : QString();
}

namespace {

const QString EmfFormatName = QStringLiteral("Enhanced Metafile");
const QString PngFormatName = QStringLiteral("PNG Image");

} // namespace

uint16_t EmfClipboardFormat() {
    return RegisterClipboardFormat(EmfFormatName);
}

uint16_t PngClipboardFormat() {
    return RegisterClipboardFormat(PngFormatName);
}

QString ClipboardMimeType(uint16_t format) {
    const QString name = ClipboardFormatName(format);
    if (name.isEmpty()) return QString();
    if (name.compare(EmfFormatName, Qt::CaseInsensitive) == 0) return QStringLiteral("image/emf");
    if (name.compare(PngFormatName, Qt::CaseInsensitive) == 0) return QStringLiteral("image/png");
    // Each character other than a letter or digit becomes a hyphen: "My Data" ends as
    // "application/x-ondaschema-my-data".
    QString token;
    for (const QChar c : name.toLower())
        token += c.isLetterOrNumber() ? c : QChar('-');
    return QStringLiteral("application/x-ondaschema-") + token;
}

bool TMemoryClipboard::PutAll(const std::vector<TClipboardItem>& items) {
    FItems.clear();
    for (const TClipboardItem& item : items) {
        // Dropping the held block of the same format first lets the later item win; format 0 is
        // never kept.
        std::erase_if(FItems, [&item](const TClipboardItem& held) { return held.Format == item.Format; });
        if (item.Format != 0) FItems.push_back(item);
    }
    return true;
}

std::optional<QByteArray> TMemoryClipboard::Take(uint16_t format) {
    for (const TClipboardItem& item : FItems)
        if (item.Format == format) return item.Bytes;
    return std::nullopt;
}

TClipboard& Clipboard() {
    static TMemoryClipboard process;
    return gInstalled ? *gInstalled : process;
}

void SetClipboard(TClipboard* clipboard) {
    gInstalled = clipboard;
}
