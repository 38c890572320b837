// Arbitrary bytes as RTF: they read into a document or are refused with ERtfError, leaving
// the document as it was; what was read writes as RTF that reads back to the same text.
// No crash, hang or huge allocation.

#include "Rtf.h"

#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    document.setPlainText(QStringLiteral("before"));
    try {
        ReadRtf(bytes, document);
    } catch (const ERtfError&) {
        if (document.toPlainText() != QStringLiteral("before")) std::abort();
        return 0;
    }
    const QByteArray written = WriteRtf(document);
    QTextDocument back;
    ReadRtf(written, back);
    if (back.toPlainText() != document.toPlainText()) std::abort();
    return 0;
}
