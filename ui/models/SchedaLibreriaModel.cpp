/*
 * Turns a library's data into labelled rows of text for the two pages of its sheet, formatting
 * numbers and dates on the way.
 */
#include "SchedaLibreriaModel.h"

#include "DateTime.h"

std::vector<TSchedaLibreriaModel::TValue> TSchedaLibreriaModel::Values() const {
    // The list has eleven rows for every library: currency and nation stay in it with Shown false,
    // so a view must test Shown and not expect a missing row. The last flag sends the two dates
    // and two counts to the statistics page.
    return {{"lbNome", "lbGUID", FForm.Guid, true, false},
            {"lbSintetica", "Sintetica", FForm.Name, true, false},
            {"lbDescrizione", "Descrizione", FForm.Description, true, false},
            {"lbAutore", "Autore", FForm.Author, true, false},
            {"lbVersione", "Versione", QString::number(FForm.Version), true, false},
            {"lbValuta", "Valuta", FForm.Currency, FForm.ShowCurrency, false},
            {"lbNazione", "Nazione", FForm.Nation, FForm.ShowNation, false},
            {"lbCreazione", "lbDataCreazione", DateTimeText(FForm.Created), true, true},
            {"lbModifica", "lbDataUltimaModifica", DateTimeText(FForm.Modified), true, true},
            {"lbDispositivi", "NumeroDispositivi", QString::number(FForm.DeviceCount), true, true},
            {"lbCavi", "NumeroCavi", QString::number(FForm.CableCount), true, true}};
}

QString TSchedaLibreriaModel::DateTimeText(double dateTime) {
    QDate date;
    QTime time;
    if (!DecodeDateTimeNumber(dateTime, date, time)) return QString();
    const TFormatSettings& settings = CurrentFormatSettings();
    return FormatShortDate(date, settings) + QLatin1Char(' ') +
           FormatDateTime(settings.LongTimeFormat, date, time, settings);
}
