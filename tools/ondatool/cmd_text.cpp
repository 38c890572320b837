// ondatool text: the localised texts as the program sees them, from QMMS.dat in the program's
// data folder where it has the entry, else the built-in default.
//   text msg N | cap N | menu N   the text of that number (an empty line beyond the table)
//   text vari                     the 44 values of section "Vari", as key=value lines

#include "Commands.h"

#include "Localizzazione.h"

#include <climits>

namespace {

int TextUsage(QTextStream& err) {
    err << "usage: ondatool text msg|cap|menu N\n       ondatool text vari\n";
    return 2;
}

int TextCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() == 1 && args[0] == QLatin1String("vari")) {
        const TLocale locale;
        for (const TMiscEntry& entry : TBuiltInTexts::Get().Misc())
            out << entry.Key << '=' << locale.MiscValue(entry) << '\n';
        return 0;
    }
    if (args.size() != 2) return TextUsage(err);
    const QString& table = args[0];
    if (table != QLatin1String("msg") && table != QLatin1String("cap") && table != QLatin1String("menu"))
        return TextUsage(err);
    // A number is a run of decimal digits; one too large for any table is beyond it.
    const QString& digits = args[1];
    if (digits.isEmpty()) return TextUsage(err);
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return TextUsage(err);
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    const int n = ok && value <= static_cast<qulonglong>(INT_MAX) ? static_cast<int>(value) : INT_MAX;

    const TLocale locale;
    const QString text = table == QLatin1String("msg")   ? locale.GetMessage(n)
                         : table == QLatin1String("cap") ? locale.GetCaption(n)
                                                         : locale.GetMenu(n);
    out << text << '\n';
    return 0;
}

const TCommandRegistrar TextRegistrar("text", "msg|cap|menu N | vari",
                            "print localised text N of the messages, captions or menus, or the values of "
                            "section Vari (from QMMS.dat in the data folder, else the built-in default)",
                            &TextCommand);

} // namespace
