// ondatool csv: the bill of materials of a project file exported as the print dialog exports it.
//
//   csv FILE.qmx OUT.csv [--prices]   the printable article list of the whole project (its
//                                     sheets that are not frozen copies and every bill of
//                                     materials), priced with the project's quote price kind,
//                                     written as OUT.csv (".csv" added to a name without
//                                     extension); with --prices the unit prices, the amounts
//                                     and the total
//
// Exit codes: 0 written, 1 a library, project or file failure, 2 wrong usage.

#include "Commands.h"

#include "ArticoliStampa.h"
#include "FileAccess.h"
#include "Formatting.h"
#include "Libreria.h"
#include "OpenedProject.h"
#include "ProgettoFile.h"

#include <QFileInfo>
#include <memory>

namespace {

int Csv(const QStringList& args, QTextStream& out, QTextStream& err) {
    const bool withPrices = args.size() == 3 && args[2] == QLatin1String("--prices");
    if (args.size() != 2 && !withPrices) {
        err << "usage: ondatool csv FILE.qmx OUT.csv [--prices]\n";
        return 2;
    }
    // A name that stands for a device, a FIFO or a folder is refused as it stands: with the
    // extension added it would name another file beside it.
    if (const QFileInfo given(args[1]); given.exists() && !given.isFile()) {
        err << "csv: " << args[1] << " cannot be written: " << WriteProblem(args[1]) << '\n';
        return 1;
    }
    TOpenedProject opened;
    if (!OpenProjectFile(QStringLiteral("csv"), args[0], opened, err)) return 1;
    TProgettoFile& project = *opened.Project;
    const std::unique_ptr<TListArticoliStampa> rows =
        project.BuildPrintArticleList(&project, project.Quote.PriceKind);
    const QString target = WithCsvExtension(args[1]);
    try {
        WriteCsv(*rows, 0, 0, project, target, false, withPrices, 0);
    } catch (const EOndaError& e) {
        err << "csv: " << target << " cannot be written"
            << (e.Message().isEmpty() ? QString() : ": " + e.Message()) << '\n';
        return 1;
    }
    out << "wrote " << target << ": " << rows->Count() << " articles";
    // The total as the file's last line has it: rounded to the currency's decimals.
    if (withPrices) out << ", total " << FormatFloat(MoneyPatternOf(project), rows->GetTotal());
    out << '\n';
    return 0;
}

const TCommandRegistrar CsvRegistrar("csv", "FILE.qmx OUT.csv [--prices]",
                                  "the project's bill of materials written as a CSV file, as the "
                                  "print dialog exports it; --prices adds prices, amounts and the total",
                                  Csv, TCommandNeeds::Gui);

} // namespace
