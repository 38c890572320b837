/*
 * Puts whole-file reads and PNG writes behind one error convention: the functions returning bool
 * turn an EOndaError into one line on err, while WritePng lets it reach its caller.
 */
#include "ToolFiles.h"

#include "FileAccess.h"
#include "OndaError.h"

#include <QBuffer>

bool ReadToolFile(const QString& command, const QString& path, int64_t maxBytes, QByteArray& bytes,
                  QTextStream& err) {
    try {
        // Assigned only once the read has returned, so after a failure bytes still holds what the
        // caller had in it.
        bytes = ReadWholeFile(path, maxBytes);
        return true;
    } catch (const EOndaError& e) {
        err << command << ": cannot read " << path << ": " << e.Message() << '\n';
        return false;
    }
}

void WritePng(const QString& path, const QImage& image) {
    // Refused before the image is encoded.
    if (const QString problem = WriteProblem(path); !problem.isEmpty()) throw EOndaError(problem);
    // Encoded in memory first, so a failed encoding throws before the file at path is touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw EOndaError(QStringLiteral("the image cannot be encoded as PNG"));
    WriteWholeFile(path, png);
}

bool WritePngFile(const QString& command, const QString& path, const QImage& image, QTextStream& err) {
    try {
        WritePng(path, image);
        return true;
    } catch (const EOndaError& e) {
        // A refused path and a failed encoding both end here, told apart only by the message.
        err << command << ": cannot write " << path << ": " << e.Message() << '\n';
        return false;
    }
}
