// ondatool commands over the foundation's fixed tables: nations, currencies and the
// channel-count correction.

#include "Commands.h"

#include "ChannelCount.h"
#include "Formatting.h"
#include "ValuteNazioni.h"

#include <cmath>

namespace {

// Answers queries on nations, currencies and the channel-count correction, with no state shared
// between the handlers. Each one checks its arguments first, then looks up or computes, and prints
// the result to out. Complaints go to err, with 2 returned for a malformed call and 1 for a code
// that is not in the table. The registrars at the end tie each handler to its command name.
int NationCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: ondatool nation CODE\n";
        return 2;
    }
    // The table stays in a named local because the entry found in it is still read when the line
    // is printed.
    const TListNazione nazioni;
    const TNazione* nazione = nazioni.FindByCode(args[0]);
    if (!nazione) {
        err << "ondatool: unknown nation code '" << args[0] << "'\n";
        return 1;
    }
    out << nazione->Code << ' ' << nazione->Name << '\n';
    return 0;
}

int CurrencyCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2) {
        err << "usage: ondatool currency CODE VALUE\n";
        return 2;
    }
    double value = 0;
    // The number is checked before the code is looked up, so a call with both wrong reports the
    // number and returns 2. The isfinite test keeps infinities and NaN away from the patterns.
    if (!TryParseNumber(args[1], value) || !std::isfinite(value)) {
        err << "ondatool: '" << args[1] << "' is not a number\n";
        return 2;
    }
    const TListValuta valute;
    const TValuta* valuta = valute.FindByCode(args[0]);
    if (!valuta) {
        err << "ondatool: unknown currency code '" << args[0] << "'\n";
        return 1;
    }
    out << "code: " << valuta->Code << '\n'
        << "name: " << valuta->Name << '\n'
        << "symbol: " << valuta->Symbol << '\n'
        << "decimals: " << valuta->Decimals << '\n'
        << "display pattern: " << valuta->DisplayPattern << '\n'
        << "fixed pattern: " << valuta->FixedPattern << '\n'
        << "display: " << FormatFloat(valuta->DisplayPattern, value) << '\n'
        << "fixed: " << FormatFloat(valuta->FixedPattern, value) << '\n';
    return 0;
}

int ChannelCountCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    int channels = 0;
    // The count is tested first, so args[0] is never read from an empty list.
    if (args.size() != 1 || !TryParseInt(args[0], channels)) {
        err << "usage: ondatool chdb N   (N: a number of channels, a 32-bit integer)\n";
        return 2;
    }
    const double db = ChannelCountDb(channels);
    // Seventeen significant digits identify a double exactly, which suits comparing results; the
    // three-decimal form beside it is for reading.
    out << "ChannelCountDb(" << channels << ") = " << QString::asprintf("%.17g", db) << " ("
        << QString::asprintf("%.3f", db) << " dB)\n";
    return 0;
}

const TCommandRegistrar NationReg("nation", "CODE",
                                  "the built-in nation with that code (first match, case-sensitive)",
                                  &NationCommand);
const TCommandRegistrar
    CurrencyReg("currency", "CODE VALUE",
                "the built-in currency with that code, and VALUE (\",\" or \".\" as decimal "
                "separator) in its display and fixed patterns under the user's separators",
                &CurrencyCommand);
const TCommandRegistrar ChdbReg("chdb", "N", "the intermodulation correction in dB for N channels",
                                &ChannelCountCommand);

} // namespace
