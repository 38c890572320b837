#include "NationLocale.h"

#include "Formatting.h"
#include "ValuteNazioni.h"

#include <QHash>

namespace {

// The built-in nations' codes of three letters, as the ISO 3166 codes of two letters that Qt reads.
QString TwoLetterCode(const QString& code) {
    static const QHash<QString, QString> codes{
        {QStringLiteral("ITA"), QStringLiteral("IT")},
        {QStringLiteral("FRA"), QStringLiteral("FR")},
        {QStringLiteral("ESP"), QStringLiteral("ES")},
    };
    return codes.value(code, code);
}

// The territories whose first locale in Qt's table is not in the language most spoken there
// (the United Kingdom's is Cornish).
QLocale::Language LanguageOf(QLocale::Territory territory) {
    switch (territory) {
    case QLocale::UnitedKingdom:
        return QLocale::English;
    default:
        return QLocale::AnyLanguage;
    }
}

} // namespace

QLocale NationLocale(const TNazione* nation) {
    if (!nation) return QLocale::c();
    const QLocale::Territory territory = QLocale::codeToTerritory(TwoLetterCode(nation->Code));
    if (territory == QLocale::AnyTerritory) return QLocale::c();
    return QLocale(LanguageOf(territory), territory);
}

void ApplyNationLocale(const TNazione* nation) {
    const QLocale locale = NationLocale(nation);
    if (locale == QLocale::c()) return;
    QLocale::setDefault(locale);
    SetCurrentFormatSettings(FormatSettingsFor(locale));
}
