#pragma once
// The program's dates and numbers follow the nation of its main catalogue, not the machine's
// locale (often the C locale on a desktop set up in English or not at all): the default locale
// that every widget takes (date fields, spin boxes) and the format settings of the model's
// texts (FormatFloat, dates) become the nation's.

#include <QLocale>

class TNazione;

// The locale of a built-in nation: its territory (the nation's code as an ISO 3166 code; the
// three-letter codes of Italy, France and Spain too) in the language most spoken there; the C
// locale for no nation or a code that names no territory.
QLocale NationLocale(const TNazione* nation);

// The nation's locale becomes the default locale and the current format settings. Nothing
// changes for no nation or one without a territory.
void ApplyNationLocale(const TNazione* nation);
