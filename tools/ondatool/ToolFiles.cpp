#include "ToolFiles.h"

#include "FileAccess.h"
#include "OndaError.h"

#include <QBuffer>

bool ReadToolFile(const QString& command, const QString& path, int64_t maxBytes, QByteArray& bytes,
                  QTextStream& err) {
    try {
        bytes = ReadWholeFile(path, maxBytes);
        return true;
    } catch (const EOndaError& e) {
        err << command << ": cannot read " << path << ": " << e.Message() << '\n';
        return false;
    }
}

bool WritePngFile(const QString& command, const QString& path, const QImage& image, QTextStream& err) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    try {
        if (!image.save(&buffer, "PNG"))
            throw EOndaError(QStringLiteral("the image cannot be encoded as PNG"));
        WriteWholeFile(path, png);
        return true;
    } catch (const EOndaError& e) {
        err << command << ": cannot write " << path << ": " << e.Message() << '\n';
        return false;
    }
}
