#pragma once
// Locales and code pages of formatted text: Windows-style locale identifiers (the languages a
// rich text's characters and its editor speak) with their ANSI code pages and font character
// sets, and 8-bit text in a code page converted to and from text.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <vector>

// The locale of a Windows-style locale identifier (for instance 0x410 Italian); the C locale
// for identifiers we do not know.
QLocale LocaleFromId(uint32_t localeId);
// The locale identifiers the rich-text editor offers, in its order.
std::vector<uint32_t> EditorLocaleIds();
// The identifier of the user's locale (by language and territory, else by language alone);
// 0x409 (English, United States) when none of EditorLocaleIds matches.
uint32_t UserDefaultLocaleId();
// The language name of a locale identifier ("Italian (Italy)"); empty for unknown ones.
QString LocaleLanguageName(uint32_t localeId);
// The locale's ANSI code page (1250 Central European, 1251 Cyrillic, 1252 Western, ...);
// 1252 for locales without one of their own.
int LocaleCodePage(uint32_t localeId);
// The font character set number of a locale's ANSI code page (0 Western, 238 Central
// European, 204 Cyrillic, ...).
int CharsetFromLocale(uint32_t localeId);
// 8-bit text in a code page -> text. 1252 (and 0, the ANSI page) use our own codec; 65001 is
// UTF-8, 28591 Latin-1; other code pages go through the platform's converters when it has
// one, else are read as 1252.
QString StringToWideCP(const QByteArray& text, int codePage);
// Text -> 8-bit text in a code page; characters the page cannot hold become "?".
QByteArray WideToStringCP(const QString& text, int codePage);
