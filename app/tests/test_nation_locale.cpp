// The program's dates and numbers as its main catalogue's nation writes them, whatever the
// machine's locale: the nation's locale, and what applying it changes.

#include "NationLocale.h"

#include "Formatting.h"
#include "ValuteNazioni.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// The codes differ in length: three letters for Italy, France and Spain, two for Germany and the
// United Kingdom. The mapping must therefore take each code as the nation list spells it.
TEST(NationLocale, EachNationTakesItsTerritorysLanguage) {
    const TListNazione nations;
    const struct {
        const char* Code;
        QLocale::Language Language;
        QLocale::Territory Territory;
    } cases[] = {
        {"ITA", QLocale::Italian, QLocale::Italy},        {"FRA", QLocale::French, QLocale::France},
        {"ESP", QLocale::Spanish, QLocale::Spain},        {"DE", QLocale::German, QLocale::Germany},
        {"GB", QLocale::English, QLocale::UnitedKingdom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        const TNazione* nation = nations.FindByCode(QLatin1String(c.Code));
        // Stops here because NationLocale turns a null nation into the C locale: a code missing
        // from the list would otherwise show up as a wrong language.
        ASSERT_NE(nation, nullptr);
        const QLocale locale = NationLocale(nation);
        EXPECT_EQ(locale.language(), c.Language);
        EXPECT_EQ(locale.territory(), c.Territory);
    }
    // No nation, or a code that is no territory's: the C locale, which applying leaves alone.
    EXPECT_EQ(NationLocale(nullptr), QLocale::c());
    const TNazione kosovo(QStringLiteral("KO"), QStringLiteral("Kosovo"));
    EXPECT_EQ(NationLocale(&kosovo), QLocale::c());
}

TEST(NationLocale, AppliedTheFormsWriteDatesAndNumbersTheNationsWay) {
    // The default locale and the format settings belong to the whole process, so both are kept
    // here and put back at the end. The test then starts from the C locale, whatever the machine
    // uses.
    const QLocale savedLocale;
    const TFormatSettings savedFormat = CurrentFormatSettings();
    QLocale::setDefault(QLocale::c());
    SetCurrentFormatSettings(FormatSettingsFor(QLocale::c()));

    const TNazione nobody(QStringLiteral("KO"), QStringLiteral("Kosovo"));
    // KO gives the C locale, so the format set above stays and 1.5 still comes out with a point.
    ApplyNationLocale(&nobody);
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 1.5), QStringLiteral("1.50"));

    const TListNazione nations;
    ApplyNationLocale(nations.FindByCode(QStringLiteral("ITA")));
    const QDate date(2026, 12, 14);
    EXPECT_EQ(QLocale().language(), QLocale::Italian);
    EXPECT_EQ(QLocale().toString(date, QLocale::LongFormat), QStringLiteral("lunedì 14 dicembre 2026"));
    EXPECT_FALSE(QLocale().toString(date, QLocale::ShortFormat).contains(QLatin1String("Dec")));
    // The comma and point in the pattern are placeholders; the characters written come from the
    // nation's settings, so 1234.5 becomes 1.234,50.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1.234,50"));

    QLocale::setDefault(savedLocale);
    SetCurrentFormatSettings(savedFormat);
}

} // namespace
