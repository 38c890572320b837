/*
 * Keeps two views of a printer's settings in step: the set-up that callers edit, and the device
 * mode, which is built on first need. GetPrinterSetup copies the device mode into the set-up
 * before handing it out, and a signalled change in the set-up is copied back by
 * ApplySetupToDevMode. Printer names pass through Resolve, which turns the default's alias into a
 * real name and an unknown name into an empty one.
 */
#include "Printer.h"

#include <QPageSize>
#include <QPrinterInfo>

// ---- TrpPrinterList

QString TrpPrinterList::Resolve(const QString& printerName) const {
    if (printerName == DefaultName()) return DefaultPrinterName();
    // An empty result means no such printer; DevMode and the system list's paper lookups test for
    // it.
    return PrinterNames().contains(printerName) ? printerName : QString();
}

std::optional<TrpPaper> TrpPrinterList::FindPaper(const QString& printerName,
                                                  const QString& paperName) const {
    for (const TrpPaper& paper : Papers(printerName))
        if (paper.Name == paperName) return paper;
    return std::nullopt;
}

// ---- TrpSystemPrinterList

namespace {

TrpPaper PaperOf(const QPageSize& size) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // Sizes are whole tenths of a millimetre: Letter, 215.9 by 279.4 mm, becomes 2159 by 2794.
    // Rounding keeps a product just below the whole number from losing a tenth.
    return TrpPaper{size.name(), qRound(mm.width() * 10), qRound(mm.height() * 10)};
}

} // namespace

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

std::optional<TrpPaper> TrpSystemPrinterList::DefaultPaper(const QString& printerName) const {
    if (printerName.isEmpty()) return std::nullopt;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) return std::nullopt;
    const QPageSize size = info.defaultPageSize();
    // A printer that reports no valid default size gets its first supported paper instead, and
    // nothing if it has none.
    if (size.isValid()) return PaperOf(size);
    const std::vector<TrpPaper> papers = Papers(printerName);
    if (papers.empty()) return std::nullopt;
    return papers.front();
}

// ---- TrpPrinterSetup

TrpPrinterSetup::TrpPrinterSetup(const TrpPrinterList* printers) : FPrinters(printers) {}

QStringList TrpPrinterSetup::GetPaperNames() const {
    QStringList names;
    if (!FPrinters) return names;
    for (const TrpPaper& paper : FPrinters->Papers(FPrinters->Resolve(FPrinterName)))
        names.append(paper.Name);
    return names;
}

void TrpPrinterSetup::SetPaperName(const QString& name) {
    // "Custom", or a name the printer doesn't list, keeps the present width and height; the name
    // itself is stored either way. The size is set before the signal because the handler copies
    // name and size together.
    if (name != QLatin1String("Custom") && FPrinters) {
        if (const auto paper = FPrinters->FindPaper(FPrinters->Resolve(FPrinterName), name)) {
            FPaperWidth = paper->WidthTenths;
            FPaperHeight = paper->HeightTenths;
        }
    }
    FPaperName = name;
    SignalSettingsChange();
}

void TrpPrinterSetup::SignalSettingsChange() {
    if (ChangeSignalsEnabled && OnSettingsChange) OnSettingsChange();
}

// ---- TrpCustomPrinter

TrpCustomPrinter::TrpCustomPrinter(const TrpPrinterList& printers) : FPrinters(printers) {}

QString TrpCustomPrinter::GetPrinterName() const {
    return FPrinters.Resolve(FPrinterName);
}

TrpDevMode* TrpCustomPrinter::DevMode() {
    if (!FDevMode) {
        const QString name = GetPrinterName();
        // Nothing is stored when no printer resolves, so a later call tries again, for example
        // after a printer was added.
        if (name.isEmpty()) return nullptr;
        TrpDevMode mode;
        mode.PrinterName = name;
        // Without a default paper the mode keeps the paper it was constructed with.
        if (const auto paper = FPrinters.DefaultPaper(name)) mode.Paper = *paper;
        FDevMode = mode;
    }
    return &*FDevMode;
}

std::optional<TrpDevMode> TrpCustomPrinter::GetDevModeCopy() {
    if (const TrpDevMode* mode = DevMode()) return *mode;
    return std::nullopt;
}

void TrpCustomPrinter::SetDevMode(const std::optional<TrpDevMode>& mode) {
    // An empty value drops the stored mode, and the next DevMode call builds a new one from the
    // printer name.
    FDevMode = mode;
}

// ---- TrpPrinter

TrpPrinter::TrpPrinter(const TrpPrinterList& printers)
    : TrpCustomPrinter(printers), FSetup(std::make_unique<TrpPrinterSetup>(&printers)) {
    FSetup->OnSettingsChange = [this] { ApplySetupToDevMode(); };
}

TrpPrinter::~TrpPrinter() {
    // The set-up goes first, so that nothing it raises reaches a printer being destroyed.
    FSetup.reset();
}

TrpPrinterSetup& TrpPrinter::GetPrinterSetup() {
    const TrpDevMode* mode = DevMode();
    // Without a device mode there is nothing to copy, so the set-up is returned with the values it
    // has.
    if (!mode) return *FSetup;
    TrpPrinterSetup& setup = *FSetup;
    // The earlier flag is put back at the end rather than set to true, so signals a caller had
    // switched off stay off. With signals on during the copy, a half-filled set-up could be
    // written back over the device mode.
    const bool signalsEnabled = setup.ChangeSignalsEnabled;
    setup.ChangeSignalsEnabled = false;
    // "Default" stays while it stands for the device mode's printer.
    if (Printers().Resolve(setup.FPrinterName) != mode->PrinterName) setup.FPrinterName = mode->PrinterName;
    setup.FPaperName = mode->Paper.Name;
    setup.FPaperWidth = mode->Paper.WidthTenths;
    setup.FPaperHeight = mode->Paper.HeightTenths;
    setup.FOrientation = mode->Orientation;
    setup.FCopies = mode->Copies;
    setup.ChangeSignalsEnabled = signalsEnabled;
    return setup;
}

void TrpPrinter::ApplySetupToDevMode() {
    TrpDevMode* mode = DevMode();
    // With no printer to resolve, the change stays in the set-up alone.
    if (!mode) return;
    const TrpPrinterSetup& setup = *FSetup;
    mode->Paper = TrpPaper{setup.FPaperName, setup.FPaperWidth, setup.FPaperHeight};
    mode->Orientation = setup.FOrientation;
    mode->Copies = setup.FCopies;
}
