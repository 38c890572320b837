#include "Clipboard.h"

#include "OndaError.h"

#include <QStringList>

namespace {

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
    const int i = format - kFirstFormat;
    return i >= 0 && i < names.size() ? names[i] : QString();
}

QString ClipboardMimeType(uint16_t format) {
    const QString name = ClipboardFormatName(format);
    if (name.isEmpty()) return QString();
    QString token;
    for (const QChar c : name.toLower())
        token += c.isLetterOrNumber() ? c : QChar('-');
    return QStringLiteral("application/x-ondaschema-") + token;
}

bool TMemoryClipboard::Put(uint16_t format, const QByteArray& bytes) {
    FFormat = format;
    FBytes = bytes;
    return true;
}

std::optional<QByteArray> TMemoryClipboard::Take(uint16_t format) {
    if (FFormat == 0 || format != FFormat) return std::nullopt;
    return FBytes;
}

TClipboard& Clipboard() {
    static TMemoryClipboard process;
    return gInstalled ? *gInstalled : process;
}

void SetClipboard(TClipboard* clipboard) {
    gInstalled = clipboard;
}
