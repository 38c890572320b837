#include "QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QClipboard* SystemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

} // namespace

bool TQtClipboard::Put(uint16_t format, const QByteArray& bytes) {
    QClipboard* clipboard = SystemClipboard();
    const QString mime = ClipboardMimeType(format);
    if (!clipboard || mime.isEmpty()) return false;
    auto* data = new QMimeData; // the clipboard takes it over
    data->setData(mime, bytes);
    clipboard->setMimeData(data);
    return true;
}

std::optional<QByteArray> TQtClipboard::Take(uint16_t format) {
    QClipboard* clipboard = SystemClipboard();
    const QString mime = ClipboardMimeType(format);
    if (!clipboard || mime.isEmpty()) return std::nullopt;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasFormat(mime)) return std::nullopt;
    return data->data(mime);
}
