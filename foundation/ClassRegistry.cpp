/*
 * Turns a stored class name into the one to look up, by a prefix test and then a table of whole
 * names.
 */
#include "ClassRegistry.h"

QString MapOldClassName(const QString& storedName) {
    static const struct {
        const char* Old;
        const char* Current;
    } kOldNames[] = {
        {"TCavoElettrico", "TCavoGrafico"},
        {"TCavoElettricoMultiplo", "TCavoGraficoMultiplo"},
        {"TCavoElettricoLibreria", "TCavoGraficoLibreria"},
        {"TCavoElettricoMultiploLibreria", "TCavoGraficoMultiploLibreria"},
    };
    // Spares other names the table; a longer name with this prefix passes here, matches no entry
    // and comes back unchanged.
    if (!storedName.startsWith(QLatin1String("TCavoElettrico"))) return storedName;
    for (const auto& entry : kOldNames)
        if (storedName == QLatin1String(entry.Old)) return QString::fromLatin1(entry.Current);
    return storedName;
}
