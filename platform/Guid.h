#pragma once
// GUID texts in registry form: 38 characters, upper-case hexadecimal groups of 8, 4, 4, 4 and
// 12 digits joined by "-" between braces, such as "{0F8FAD5B-D9CB-469F-A165-70867728950E}".

#include <QString>

// A new random GUID in registry form.
QString NewGuidText();
// True when text is a GUID in registry form (hexadecimal digits of either case).
bool IsGuidText(const QString& text);
// The registry form of a GUID written with or without braces, in either case, blanks around
// allowed; the empty text when text is no GUID.
QString NormaliseGuidText(const QString& text);
