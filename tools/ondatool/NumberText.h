#pragma once
// Numbers written as text for the tool's large outputs without a locale: each the characters
// Qt's C-locale formatting writes for it, made with std::to_chars into a small buffer. The
// results of a large network hold millions of numbers; a QLocale call and a QString for each
// made the printout many times slower than the calculation.

#include <QString>
#include <QStringView>

// The longest text either function writes (a double's fixed form with up to MaxDecimals
// decimals, its sign and point).
inline constexpr int MaxNumberText = 340;
inline constexpr int MaxDecimals = 17;

// A number with decimals digits after the point (0 to MaxDecimals), as
// QString::number(value, 'f', decimals) writes it: a tie rounds away from zero, negative zero
// is "0", infinities "inf" and "-inf", every NaN "nan". Returns the end of the text in buffer.
char* WriteFixed(char* buffer, double value, int decimals);

// The shortest text that reads back as value, as QByteArray::number(value, 'g',
// QLocale::FloatingPointShortest) writes it (a JSON document's numbers): the fixed form unless
// the exponent form ("1e+05", "1.5e-07") is shorter. Returns the end of the text in buffer.
char* WriteShortest(char* buffer, double value);

// The same appended to a text.
void AppendFixed(QString& text, double value, int decimals);
void AppendShortest(QString& text, double value);
// The fixed form padded with spaces on its left to width characters (never cut), as
// QString::arg(value, width, 'f', decimals) writes it in the C locale.
void AppendFixedRight(QString& text, double value, int decimals, qsizetype width);
