#pragma once
// Windows-1252, the 8-bit character set of every text in our files. Our own table: the
// conversion does not depend on what codecs the machine has.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace Cp1252 {

// Text -> bytes. A character that Windows-1252 cannot hold becomes '?'; NUL characters are
// dropped, since a text in a file ends at the first zero byte.
QByteArray Encode(const QString& text);
// Encode into out, which has room for text.size() bytes; the number of bytes written.
qsizetype EncodeTo(const QString& text, char* out);
// Bytes -> text. Every byte maps to a character (the five bytes the code page leaves
// undefined map to the C1 control of the same value, so nothing is lost on a round trip).
QString Decode(const QByteArray& bytes);
QString Decode(const char* bytes, qsizetype length);
// Bytes of a text in either encoding: as UTF-8 when they are valid UTF-8, else as Windows-1252.
QString DecodeUtf8OrCp1252(const QByteArray& bytes);
// As Decode, for the texts of records, which repeat (class names, versions, codes, library
// identifiers, font names): a short text decoded again on the same thread is the same shared
// string, decoded once.
QString DecodeShared(const char* bytes, qsizetype length);
// One byte -> its character.
QChar ToUnicode(unsigned char byte);
// One character -> its byte, or '?' when the code page has none.
unsigned char FromUnicode(QChar c);

} // namespace Cp1252
