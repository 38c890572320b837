// ondatool report format FORMAT TYPE VALUE [--locale NAME]: one value as a report prints it.
// TYPE is a data type name (dtDouble, dtDate...). VALUE is read for the type: a number for the
// number types (an integer stays one), True or False for dtBoolean, an ISO date
// ("yyyy-MM-dd" or "yyyy-MM-ddTHH:mm:ss") or a date-time number for the date types, a text
// otherwise; "--null" stands for the null value. The settings are the system locale's, or
// those of the locale named by --locale (it_IT, en_US...).
// ondatool report model-demo: a report model built in code and described (cmd_report_model.cpp).

#include "Commands.h"
#include "ReportModelCommand.h"
#include "ReportPrintCommand.h"

#include "DateTime.h"
#include "DisplayFormat.h"

#include <QDateTime>
#include <cmath>

namespace {

// Dispatches the report subcommands and carries out the single-value formatting itself.
// ReportCommand looks at the first argument: most words go to a handler defined elsewhere, which
// gets the arguments after that word, while the format word is worked through here. For it the
// locale option is taken out, the type name resolved, ReadValue turns the text into a variant of
// that type, and the display formatter writes one line. Exit codes are 0 for success, 2 for a
// malformed call or unknown type name, and 1 for a value or locale that cannot be used.
int ReportUsage(QTextStream& err) {
    err << "usage: ondatool report format FORMAT TYPE VALUE|--null [--locale NAME] | model-demo\n";
    return 2;
}

// Returns false only when a date or number type gets text it cannot parse; value is then left as
// the caller passed it.
bool ReadValue(const QString& text, TrpDataType type, TrpVariant& value) {
    // Tested before the type, so it gives null for text types too: the literal text "--null"
    // cannot be formatted.
    if (text == QLatin1String("--null")) {
        value = TrpVariant::Null();
        return true;
    }
    double number = 0;
    switch (type) {
    case dtBoolean:
        // Any other word stays a string variant and still succeeds, so the formatter receives it
        // as typed.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) value = TrpVariant(true);
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) value = TrpVariant(false);
        else value = TrpVariant(text);
        return true;
    case dtDate:
    case dtTime:
    case dtDateTime: {
        // The ISO reading comes first; only text it rejects is tried as a plain date-time number.
        const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
        if (iso.isValid()) value = TrpVariant::OfDate(DateTimeToNumber(iso));
        else if (TryParseNumber(text, number)) value = TrpVariant::OfDate(number);
        else return false;
        return true;
    }
    default:
        if (!IsNumberDataType(type)) {
            value = TrpVariant(text);
        } else if (!TryParseNumber(text, number)) {
            return false;
        } else if (type == dtCurrency) {
            // Decided before the whole-number test, so a currency amount of 5 stays a currency and
            // does not become an integer.
            value = TrpVariant::OfCurrency(number);
        } else if (number == std::trunc(number) && std::fabs(number) < 9e15) {
            // For dtDouble, 5 arrives here as an integer and 5.5 goes on as a double. The 9e15
            // bound lies below 2^53, where a double still holds each integer exactly, and it keeps
            // infinities and huge values away from the cast.
            value = TrpVariant(int64_t(number));
        } else {
            value = TrpVariant(number);
        }
        return true;
    }
}

int ReportCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (!args.isEmpty() && (args[0] == QLatin1String("print") || args[0] == QLatin1String("dump")))
        return ReportPrintCommand(args[0], args.mid(1), out, err);
    if (!args.isEmpty() && args[0] == QLatin1String("preview")) return ReportPreviewCommand(args.mid(1), out, err);
    if (!args.isEmpty() && (args[0] == QLatin1String("get") || args[0] == QLatin1String("set")))
        return ReportPropertyCommand(args[0], args.mid(1), out, err);
    if (!args.isEmpty() && args[0] == QLatin1String("save")) return ReportSaveCommand(args.mid(1), out, err);
    if (!args.isEmpty() && args[0] == QLatin1String("design")) return ReportDesignCommand(args.mid(1), out, err);
    if (!args.isEmpty() && args[0] == QLatin1String("rtm-dump"))
        return ReportDefinitionDumpCommand(args.mid(1), out, err);
    if (!args.isEmpty() && args[0] == QLatin1String("raf-dump"))
        return ReportArchiveDumpCommand(args.mid(1), out, err);
    if (!args.isEmpty() && args[0] == QLatin1String("model-demo")) {
        if (args.size() != 1) return ReportUsage(err);
        return ReportModelDemo(out);
    }
    QStringList rest = args;
    QString localeName;
    // The option may stand anywhere: "format F dtDouble 5 --locale it_IT" has it at index 4, and
    // removing two entries leaves the four words checked below. Only the first occurrence is
    // removed, so a second one fails that check.
    const qsizetype at = rest.indexOf(QStringLiteral("--locale"));
    if (at >= 0) {
        if (at + 1 >= rest.size()) return ReportUsage(err);
        localeName = rest[at + 1];
        rest.remove(at, 2);
    }
    if (rest.size() != 4 || rest[0] != QLatin1String("format")) return ReportUsage(err);
    TrpDataType type = dtString;
    if (!DataTypeFromName(rest[2], type)) {
        err << "ondatool: report: unknown data type '" << rest[2] << "'\n";
        return ReportUsage(err);
    }
    TrpVariant value;
    if (!ReadValue(rest[3], type, value)) {
        err << "ondatool: report: '" << rest[3] << "' is no value of type " << DataTypeName(type) << '\n';
        return 1;
    }
    const QLocale locale(localeName);
    // QLocale falls back to the C locale for a name it does not know. Comparing the names lets an
    // explicit "C" through, and a short name such as "en" passes because its language is not C.
    if (!localeName.isEmpty() && locale.name() != localeName && locale.language() == QLocale::C) {
        err << "ondatool: report: unknown locale '" << localeName << "'\n";
        return 1;
    }
    // Without the option the locale object above goes unused and the system's settings apply.
    const TFormatSettings settings = localeName.isEmpty() ? SystemFormatSettings() : FormatSettingsFor(locale);
    out << TrpDisplayFormat::FormatValue(rest[1], type, value, settings) << '\n';
    return 0;
}

// The help text lists the words ReportCommand dispatches on, so a new subcommand has to be added
// in both places.
const TCommandRegistrar ReportRegistrar(
    "report",
    "format FORMAT TYPE VALUE|--null [--locale NAME] | print|dump REPORT.json [--pdf F] "
    "[--printer P] [--pages T] [--copies N] [--collate] [--dialog] [--fixed-metrics] [--archive OUT.raf | "
    "--text OUT.txt [--text-type comma|tab|fixed|custom] | --report-text OUT.txt] | "
    "print|dump|preview FILE.raf | raf-dump FILE.raf | preview REPORT.json [--program-preview] | "
    "save REPORT.json OUT.rtm [--text] | rtm-dump FILE.rtm | print|dump|preview FILE.rtm --data REPORT.json | "
    "design FILE.rtm [--data REPORT.json] [--save OUT.rtm] [--shot OUT.png] | "
    "get|set REPORT.json OBJECT.PROPERTY [VALUE] | model-demo",
    "one value as a report prints it: a display format, a data type name "
    "(dtDouble, dtDate...) and a value, under the system's or the named locale; or the "
    "pages of a JSON page description or a report archive printed (to a printer, a PDF file, an "
    "archive or a text file), dumped as text or shown "
    "in the engine's preview window (or the program's own); or a report's property read or set by "
    "name; or "
    "a report model built in code described band by band; or a described report saved as a "
    "definition, a definition's objects listed, or a definition printed over a description's data",
    &ReportCommand, TCommandNeeds::ShownWidgets);

} // namespace
