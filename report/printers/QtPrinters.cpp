/*
 * Answers the report engine's questions about printers from Qt's QPrinterInfo, looking a printer
 * up by name at each call, and moves print settings between a device mode and a QPrinter.
 * ConfigureQPrinter writes the settings and DevModeOfQPrinter reads them back; print jobs need the
 * first alone, the properties dialog uses both. Lengths are tenths of a millimetre on the engine's
 * side and millimetres on Qt's. The dialog is a callback held by PropertiesDialog, and asking for
 * that callback also installs the editor that runs it.
 */
#include "QtPrinters.h"

#include "QtPrinterJob.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

// ---- TrpSystemPrinterList

namespace {

TrpPaper PaperOf(const QPageSize& size) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return TrpPaper{size.name(), qRound(mm.width() * 10), qRound(mm.height() * 10)};
}

} // namespace

TrpPrinterCapabilities TrpSystemPrinterList::DriverCapabilities(const QString& printerName) const {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    // An unknown printer still gets capabilities, built from an empty paper list.
    if (info.isNull()) return PaperCapabilities(printerName, {});
    std::vector<std::pair<TrpPaper, int>> papers;
    for (const QPageSize& size : info.supportedPageSizes())
        if (size.isValid()) papers.emplace_back(PaperOf(size), StandardPaperCode(size));
    TrpPrinterCapabilities capabilities = PaperCapabilities(printerName, papers);
    // Whether copies are supported is a question for QPrinter, not QPrinterInfo, so one is made
    // just to ask it.
    const QPrinter printer(info);
    capabilities.CopiesSupported = printer.supportsMultipleCopies();
    return capabilities;
}

bool TrpSystemPrinterList::IsLocal(const QString& printerName) const {
    return !QPrinterInfo::printerInfo(printerName).isRemote();
}

QString TrpSystemPrinterList::Port(const QString& printerName) const {
    return QPrinterInfo::printerInfo(printerName).location();
}

QString TrpSystemPrinterList::Driver(const QString& printerName) const {
    return QPrinterInfo::printerInfo(printerName).makeAndModel();
}

QStringList TrpSystemPrinterList::PrinterNames() const {
    return QPrinterInfo::availablePrinterNames();
}

QString TrpSystemPrinterList::DefaultPrinterName() const {
    return QPrinterInfo::defaultPrinterName();
}

std::vector<TrpPaper> TrpSystemPrinterList::Papers(const QString& printerName) const {
    std::vector<TrpPaper> papers;
    if (printerName.isEmpty()) return papers;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) return papers;
    for (const QPageSize& size : info.supportedPageSizes())
        if (size.isValid()) papers.push_back(PaperOf(size));
    return papers;
}

// The printer's own default page comes first; when Qt has no valid one, the first of Papers stands
// in. An empty or unknown name, or a printer without valid papers, gives nullopt.
std::optional<TrpPaper> TrpSystemPrinterList::DefaultPaper(const QString& printerName) const {
    if (printerName.isEmpty()) return std::nullopt;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) return std::nullopt;
    const QPageSize size = info.defaultPageSize();
    if (size.isValid()) return PaperOf(size);
    const std::vector<TrpPaper> papers = Papers(printerName);
    if (papers.empty()) return std::nullopt;
    return papers.front();
}

namespace {

// Qt's printer, made before the job that prints on it.
struct TQPrinterHolder {
    QPrinter Printer{QPrinter::HighResolution};
};

// TQPrinterHolder must stay the first base: bases are built in the order listed and destroyed in
// reverse, so Printer exists when TQtPrinterJob receives it and outlives that base.
class TSystemPrinterJob : private TQPrinterHolder, public TQtPrinterJob {
public:
    explicit TSystemPrinterJob(const TrpDevMode& mode) : TQtPrinterJob(Printer) {
        ConfigureQPrinter(Printer, mode);
    }
};

} // namespace

std::unique_ptr<TPrintJob> TrpSystemPrinterList::CreatePrinterJob(const TrpDevMode& mode) const {
    return std::make_unique<TSystemPrinterJob>(mode);
}

// ---- Qt's printer and the device mode

void ConfigureQPrinter(QPrinter& printer, const TrpDevMode& mode) {
    // The name goes first because it also decides Qt's output format: an empty name switches to
    // PDF.
    printer.setPrinterName(mode.PrinterName);
    // Positions count from the paper's corner, not from the printer's printable area.
    printer.setFullPage(true);
    const QSizeF paper = DevModePaperMM(mode);
    if (paper.width() > 0 && paper.height() > 0) {
        // A standard paper goes as Qt's own size of it (its print dialog finds that one in its
        // list); the custom paper and papers of no standard size as custom sizes.
        const bool custom = mode.Paper.Name == QLatin1String("Custom");
        // For example, 210 x 297 mm finds A4, and the fuzzy match forgives small deviations.
        // "Custom" skips the search.
        const QPageSize::PageSizeId id =
            custom ? QPageSize::Custom : QPageSize::id(paper, QPageSize::Millimeter, QPageSize::FuzzyMatch);
        printer.setPageSize(id != QPageSize::Custom ? QPageSize(id)
                                                    : QPageSize(paper, QPageSize::Millimeter, mode.Paper.Name,
                                                                QPageSize::ExactMatch));
    }
    printer.setPageOrientation(mode.Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                    : QPageLayout::Portrait);
    // DevModeOfQPrinter must mirror these pairs, or a trip through the dialog would swap the two
    // kinds of duplex.
    printer.setDuplex(mode.Duplex == TrpDuplexType::dpHorizontal ? QPrinter::DuplexShortSide
                      : mode.Duplex == TrpDuplexType::dpVertical ? QPrinter::DuplexLongSide
                                                                 : QPrinter::DuplexNone);
    printer.setCopyCount(1);
}

TrpDevMode DevModeOfQPrinter(const QPrinter& printer) {
    TrpDevMode mode;
    // A printer writing PDF gives an empty name, which EditWithPropertiesDialog takes as a wish
    // for PDF the next time.
    mode.PrinterName = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    const QPageLayout layout = printer.pageLayout();
    const QPageSize size = layout.pageSize();
    // The page size is upright whatever the orientation: landscape A4 still reads 2100 x 2970, and
    // only Orientation tells of the turn.
    const QSizeF mm = size.size(QPageSize::Millimeter);
    mode.Paper = TrpPaper{size.id() == QPageSize::Custom ? QStringLiteral("Custom") : size.name(),
                          qRound(mm.width() * 10), qRound(mm.height() * 10)};
    mode.Orientation = layout.orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                      : TPrinterOrientation::poPortrait;
    // Qt's automatic duplex has no counterpart here and becomes dpNone.
    mode.Duplex = printer.duplex() == QPrinter::DuplexShortSide  ? TrpDuplexType::dpHorizontal
                  : printer.duplex() == QPrinter::DuplexLongSide ? TrpDuplexType::dpVertical
                                                                 : TrpDuplexType::dpNone;
    mode.Copies = std::max(1, printer.copyCount());
    mode.Collate = printer.collateCopies();
    return mode;
}

// ---- The properties dialog

namespace {

// The report printer's properties shown by the dialog over Qt's printer, set up from the
// device mode and the output file (a PDF file when one is named or there is no printer).
bool EditWithPropertiesDialog(TrpDevMode& mode, QString& outputFileName) {
    const std::function<bool(QPrinter&)>& dialog = TrpCustomPrinter::PropertiesDialog();
    if (!dialog) return false;
    QPrinter printer(QPrinter::HighResolution);
    ConfigureQPrinter(printer, mode);
    // Comes after ConfigureQPrinter, because setting a valid printer's name would turn the format
    // back to native.
    if (mode.PrinterName.isEmpty() || !outputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFileName);
    }
    // ConfigureQPrinter has put the count to 1; the dialog must show the user's own number
    // instead.
    printer.setCopyCount(mode.Copies);
    printer.setCollateCopies(mode.Collate);
    // On cancel the caller's mode and file name stay untouched, since both are written only after
    // this point.
    if (!dialog(printer)) return false;
    mode = DevModeOfQPrinter(printer);
    outputFileName = printer.outputFileName();
    return true;
}

} // namespace

// The reference lets the program put its dialog in. Until it does, the function is empty and the
// editor installed here returns false.
std::function<bool(QPrinter&)>& TrpCustomPrinter::PropertiesDialog() {
    static std::function<bool(QPrinter&)> dialog;
    PropertiesEditor() = EditWithPropertiesDialog;
    return dialog;
}
