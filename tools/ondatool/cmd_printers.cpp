// ondatool printers: the printers the report engine sees, with their papers, bins and what
// they can do.

#include "Commands.h"

#include "QtPrinters.h"

namespace {

// Any argument ends in the usage text on err and code 2, before the printer list is built; a
// listing returns 0 however few entries it finds.
int PrintersCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (!args.isEmpty()) {
        err << "usage: ondatool printers\n";
        return 2;
    }
    const TrpSystemPrinterList printers;
    out << "default: " << printers.DefaultEntryName() << '\n';
    for (int i = 0; i < printers.Count(); ++i) {
        const TrpPrinterInfo& entry = *printers.Entry(i);
        out << "printer: " << entry.Name;
        // The default entry gets its name line only: the continue skips its port and driver, and
        // its capabilities are not asked for.
        if (entry.Name == TrpPrinterList::DefaultName()) {
            out << " (the default printer)\n";
            continue;
        }
        out << (entry.IsLocal ? " (local)" : " (network)");
        if (!entry.Port.isEmpty()) out << " at " << entry.Port;
        if (!entry.Driver.isEmpty()) out << ", " << entry.Driver;
        out << '\n';
        const TrpPrinterCapabilities& capabilities = entry.GetCapabilities();
        out << "  copies by the printer: " << (capabilities.CopiesSupported ? "yes" : "no") << '\n';
        // PaperNumbers sets the number of rows and the other lists are matched to it by index.
        // Where one of them is shorter, value(p) gives an empty name or 0 instead of reading out
        // of range. A sheet of 210 x 297 mm shows as 2100 x 2970.
        for (qsizetype p = 0; p < capabilities.PaperNumbers.size(); ++p)
            out << "  paper " << capabilities.PaperNumbers[p] << ": " << capabilities.PaperNames.value(p) << ", "
                << capabilities.PaperWidths.value(p) << " x " << capabilities.PaperHeights.value(p) << " (0.1 mm)\n";
        for (qsizetype b = 0; b < capabilities.BinNumbers.size(); ++b)
            out << "  bin " << capabilities.BinNumbers[b] << ": " << capabilities.BinNames.value(b) << '\n';
    }
    return 0;
}

// Nothing reads this object: constructing it at program start hands over the command's name, texts
// and function.
const TCommandRegistrar PrintersRegistrar("printers", "",
                            "the printers the report engine sees (\"Default\", \"Screen\" and the installed ones) "
                            "with their papers (code, name, size in tenths of a millimetre), bins and copies",
                            &PrintersCommand, TCommandNeeds::Gui);

} // namespace
