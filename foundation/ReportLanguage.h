#pragma once
// The language of a report component, as far as the localisation sets it. The report engine
// implements IReportLanguageTarget on its report class; the localisation only chooses the value.

// The languages a report component knows.
enum TrpLanguageType {
    lgDefault,
    lgDanish,
    lgDutch,
    lgEnglish,
    lgFrench,
    lgGerman,
    lgItalian,
    lgPortugueseBrazil,
    lgPortuguese,
    lgSpanish,
    lgSpanishMexico,
    lgSwedish,
    lgNorwegian,
    lgCustom
};

// A report component whose language can be set. Setting it while the report prints does
// nothing; a language the engine has no texts for leaves the previous one in place.
class IReportLanguageTarget {
public:
    virtual ~IReportLanguageTarget() = default;
    virtual void SetLanguage(TrpLanguageType language) = 0;
};
