/*
 * Moves numbered clipboard formats to and from the desktop clipboard by way of their MIME types. A
 * put gathers its items into one QMimeData and hands that over whole, while takes and queries
 * share a single lookup. No state is kept between calls: the clipboard is fetched anew each time,
 * so an object made before the application exists works once it does.
 */
#include "QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

namespace {

// The cast gives nullptr both with no application and with a plain QCoreApplication, so
// QGuiApplication::clipboard() is reached only when a GUI application exists.
QClipboard* SystemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

} // namespace

bool TQtClipboard::PutAll(const std::vector<TClipboardItem>& items) {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return false;
    auto data = std::make_unique<QMimeData>();
    for (const TClipboardItem& item : items) {
        const QString mime = ClipboardMimeType(item.Format);
        // A format without a MIME type is skipped, and the put still returns true.
        if (!mime.isEmpty()) data->setData(mime, item.Bytes);
    }
    clipboard->setMimeData(data.release()); // the clipboard takes it over
    return true;
}

namespace {

// The clipboard's data when it holds the format's type, else nullptr.
const QMimeData* DataOf(uint16_t format, QString& mime) {
    QClipboard* clipboard = SystemClipboard();
    mime = ClipboardMimeType(format);
    if (!clipboard || mime.isEmpty()) return nullptr;
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasFormat(mime) ? data : nullptr;
}

} // namespace

// A format present with no bytes gives an empty array, not nullopt.
std::optional<QByteArray> TQtClipboard::Take(uint16_t format) {
    QString mime;
    const QMimeData* data = DataOf(format, mime);
    if (!data) return std::nullopt;
    return data->data(mime);
}

bool TQtClipboard::Has(uint16_t format) {
    QString mime;
    return DataOf(format, mime) != nullptr;
}
