/*
 * Lists the printers and papers a report can use, keeps its page and printer settings, and runs
 * print jobs from them. A printer keeps one device mode, built on first use from the resolved
 * printer's name and default paper. Changes in the setup are written into that mode by callbacks,
 * and fetching the setup copies the mode back. BeginDoc, NewPage and EndDoc come in that order,
 * and AbortDoc drops the job; names stay held in between, so one job sees one answer. The list
 * guards its entries and held names with a lock.
 */
#include "Printer.h"

#include "ReportErrors.h"

#include "PdfPrintJob.h"

#include <QPageSize>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

// ---- TrpPrinterList

QString TrpPrinterList::Resolve(const QString& printerName) const {
    // FLock has to allow the same thread to take it again: Find holds it while calling
    // DefaultEntryName, which holds it while calling NameForDevice.
    const std::lock_guard lock(FLock);
    if (printerName == DefaultName()) return HeldDefaultPrinterName();
    // Without a hold the installed names are asked for on each call; a name that is not installed
    // resolves to an empty string.
    if (FNameHolds == 0) return PrinterNames().contains(printerName) ? printerName : QString();
    // Under a hold the first question fills the cache, and later ones get the same answer even if
    // a printer is added or removed meanwhile.
    if (!FHeldNames) FHeldNames = PrinterNames();
    return FHeldNames->contains(printerName) ? printerName : QString();
}

// Expects the caller to hold FLock, since it may fill FHeldDefault; Resolve and DefaultEntryName
// both do.
QString TrpPrinterList::HeldDefaultPrinterName() const {
    if (FNameHolds == 0) return DefaultPrinterName();
    if (!FHeldDefault) FHeldDefault = DefaultPrinterName();
    return *FHeldDefault;
}

void TrpPrinterList::HoldNames() const {
    const std::lock_guard lock(FLock);
    // Holds are counted because several printers can share one list: two running jobs make 2, and
    // the names stay fixed until both have ended.
    ++FNameHolds;
}

void TrpPrinterList::ReleaseNames() const {
    const std::lock_guard lock(FLock);
    // A release without a hold is ignored, so the count cannot go below zero. Going from 2 to 1
    // keeps the cached names; going from 1 to 0 drops them, and the next question is answered
    // afresh.
    if (FNameHolds == 0 || --FNameHolds > 0) return;
    FHeldDefault.reset();
    FHeldNames.reset();
}

// The name must match exactly, and the first paper that has it wins; with no match the result is
// empty.
std::optional<TrpPaper> TrpPrinterList::FindPaper(const QString& printerName,
                                                  const QString& paperName) const {
    for (const TrpPaper& paper : Papers(printerName))
        if (paper.Name == paperName) return paper;
    return std::nullopt;
}

// Returns 0 for a size with no standard code, which PaperCapabilities takes as the request to
// number the paper itself. A code equal to rpCustomPaperCode becomes 0 as well, so that number is
// not given to a named paper.
int TrpPrinterList::StandardPaperCode(const QPageSize& size) {
    if (!size.isValid() || size.id() == QPageSize::Custom) return 0;
    const int code = size.windowsId();
    return code == rpCustomPaperCode ? 0 : code;
}

TrpPrinterCapabilities
TrpPrinterList::PaperCapabilities(const QString& printerName,
                                  const std::vector<std::pair<TrpPaper, int>>& papers) {
    TrpPrinterCapabilities capabilities;
    capabilities.PrinterName = printerName;
    // Papers without a standard code are numbered upwards from just above the custom code, in list
    // order: codes 9, 0, 1, 0 become 9, custom + 1, 1, custom + 2. A change of order therefore
    // changes these numbers.
    int nextCode = rpCustomPaperCode + 1;
    for (const auto& [paper, standardCode] : papers) {
        const int code = standardCode > 0 ? standardCode : nextCode++;
        // The four lists run in parallel: the same index in each describes the same paper, so they
        // must grow together.
        capabilities.PaperNames.append(paper.Name);
        capabilities.PaperNumbers.append(QString::number(code));
        capabilities.PaperWidths.append(QString::number(paper.WidthTenths));
        capabilities.PaperHeights.append(QString::number(paper.HeightTenths));
    }
    return capabilities;
}

TrpPrinterCapabilities TrpPrinterList::DriverCapabilities(const QString& printerName) const {
    std::vector<std::pair<TrpPaper, int>> papers;
    for (const TrpPaper& paper : Papers(printerName)) {
        // Sizes come in tenths of a millimetre: 2100 by 2970 becomes 210 by 297 mm. The fuzzy
        // match lets a size slightly off a standard one still count as that paper.
        const QPageSize size(QSizeF(paper.WidthTenths / 10.0, paper.HeightTenths / 10.0),
                             QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
        papers.emplace_back(paper, StandardPaperCode(size));
    }
    return PaperCapabilities(printerName, papers);
}

// The base list cannot print and returns no job; BeginDoc turns the null into an EPrintError.
std::unique_ptr<TPrintJob> TrpPrinterList::CreatePrinterJob(const TrpDevMode&) const {
    return nullptr;
}

bool TrpPrinterList::IsLocal(const QString&) const {
    return true;
}

QString TrpPrinterList::Port(const QString&) const {
    return QString();
}

QString TrpPrinterList::Driver(const QString&) const {
    return QString();
}

// ---- Entries

TrpPrinterInfo::TrpPrinterInfo(const TrpPrinterList& list, const QString& name, bool isLocal,
                               const QString& port, const QString& device, const QString& driver)
    : Name(name), Device(device), Port(port), Driver(driver), IsLocal(isLocal), FList(list) {}

TrpPrinterInfo::~TrpPrinterInfo() = default;

// Asks the driver on first use and keeps the answer for the life of the entry, so the returned
// reference holds until the list rebuilds its entries.
const TrpPrinterCapabilities& TrpPrinterInfo::GetCapabilities() const {
    const std::lock_guard lock(FLock);
    if (!FCapabilities) {
        auto capabilities = std::make_unique<TrpPrinterCapabilities>(FList.DriverCapabilities(Device));
        // The query went by device; the result carries the entry's own name instead.
        capabilities->PrinterName = Name;
        capabilities->NormalizePapers();
        capabilities->NormalizeBins();
        // Stored after normalising, so an exception on the way leaves the field empty and the next
        // call tries again.
        FCapabilities = std::move(capabilities);
    }
    return *FCapabilities;
}

// Device "Laser" on port "LPT1:" gives "Laser on LPT1:", a form that Find also accepts. Without a
// device or a port the text is empty.
QString TrpPrinterInfo::Description() const {
    if (Device.isEmpty() || Port.isEmpty()) return QString();
    return QStringLiteral("%1 on %2").arg(Device, Port);
}

// The screen's name is its device too, which is how DefaultEntryName reaches this entry through
// NameForDevice when there is no default printer.
TrpScreenPrinterInfo::TrpScreenPrinterInfo(const TrpPrinterList& list)
    : TrpPrinterInfo(list, TrpPrinterList::ScreenName(), true, QString(), TrpPrinterList::ScreenName(),
                     QString()) {}

const TrpPrinterCapabilities& TrpScreenPrinterInfo::GetCapabilities() const {
    const std::lock_guard lock(FLock);
    if (!FCapabilities) FCapabilities = std::make_unique<TrpPrinterCapabilities>(ScreenCapabilities());
    return *FCapabilities;
}

TrpPrinterList::TrpPrinterList() = default;
TrpPrinterList::~TrpPrinterList() = default;

// Destroys the old entries, so pointers from Entry or Find, and references to their capabilities,
// must not be kept across this call.
void TrpPrinterList::Refresh() {
    const std::lock_guard lock(FLock);
    BuildEntries();
}

// The order is fixed: index 0 is the default entry, 1 the screen, and installed printers follow
// from 2. The caller holds FLock.
void TrpPrinterList::BuildEntries() const {
    FEntries.clear();
    FEntries.push_back(
        std::make_unique<TrpPrinterInfo>(*this, DefaultName(), true, QString(), QString(), QString()));
    FEntries.push_back(std::make_unique<TrpScreenPrinterInfo>(*this));
    for (const QString& name : PrinterNames())
        FEntries.push_back(
            std::make_unique<TrpPrinterInfo>(*this, name, IsLocal(name), Port(name), name, Driver(name)));
    // Set last, so that a first build cut short by an exception is started over on the next use.
    FEntriesBuilt = true;
}

void TrpPrinterList::EnsureEntries() const {
    if (!FEntriesBuilt) BuildEntries();
}

int TrpPrinterList::Count() const {
    const std::lock_guard lock(FLock);
    EnsureEntries();
    return int(FEntries.size());
}

QStringList TrpPrinterList::EntryNames() const {
    const std::lock_guard lock(FLock);
    EnsureEntries();
    QStringList names;
    for (const auto& entry : FEntries)
        names.append(entry->Name);
    return names;
}

const TrpPrinterInfo* TrpPrinterList::Entry(int index) const {
    const std::lock_guard lock(FLock);
    EnsureEntries();
    return index >= 0 && index < int(FEntries.size()) ? FEntries[std::size_t(index)].get() : nullptr;
}

// Neither locks nor builds the entries; Find does both before calling it.
const TrpPrinterInfo* TrpPrinterList::EntryNamed(const QString& name) const {
    for (const auto& entry : FEntries)
        if (entry->Name == name) return entry.get();
    return nullptr;
}

QString TrpPrinterList::NameForDevice(const QString& deviceName) const {
    const std::lock_guard lock(FLock);
    EnsureEntries();
    // The default entry has an empty device and comes first, so an empty device name yields the
    // default entry's name.
    for (const auto& entry : FEntries)
        if (entry->Device == deviceName) return entry->Name;
    return QString();
}

QString TrpPrinterList::DefaultEntryName() const {
    const std::lock_guard lock(FLock);
    const QString device = HeldDefaultPrinterName();
    return NameForDevice(device.isEmpty() ? ScreenName() : device);
}

// Tries the name as it stands, then the part before " on" as a device, then the default printer's
// entry. The default name is first translated to the printer it stands for, so it does not return
// entry 0. The result is still null when the default device has no entry.
const TrpPrinterInfo* TrpPrinterList::Find(const QString& name) const {
    const std::lock_guard lock(FLock);
    EnsureEntries();
    const QString defaultName = DefaultEntryName();
    if (const TrpPrinterInfo* entry = EntryNamed(name == DefaultName() ? defaultName : name)) return entry;
    // "Laser on LPT1:" is cut to "Laser" here. The full name was tried first, so an entry whose
    // own name contains " on" is found uncut.
    if (const qsizetype on = name.indexOf(QLatin1String(" on")); on >= 0)
        if (const TrpPrinterInfo* entry = EntryNamed(NameForDevice(name.left(on)))) return entry;
    return EntryNamed(defaultName);
}

QStringList TrpPrinterList::SplitPortList(const QString& text) {
    QStringList items;
    // "LPT1:,  COM1:, ," gives "LPT1:" and "COM1:": leading spaces go, and items left empty are
    // dropped. Spaces at the end of an item stay.
    for (const QString& item : text.split(u','))
        if (const QString trimmed = QString(item).remove(QRegularExpression(QStringLiteral("^ +")));
            !trimmed.isEmpty())
            items.append(trimmed);
    return items;
}

// ---- TrpPrinterSetup

TrpPrinterSetup::TrpPrinterSetup(const TrpPrinterList* printers) : FPrinters(printers) {}

std::vector<TrpPaper> TrpPrinterSetup::Papers() const {
    std::vector<TrpPaper> papers;
    if (!FPrinters) return papers;
    const QString installed = FPrinters->Resolve(FPrinterName);
    if (!installed.isEmpty()) return FPrinters->Papers(installed);
    // No installed printer: the papers of the entry the name stands for (the screen's).
    if (const TrpPrinterInfo* entry = FPrinters->Find(FPrinterName)) {
        const TrpPrinterCapabilities& capabilities = entry->GetCapabilities();
        // value(i) gives an empty string where a size list is shorter than the names, so such a
        // paper gets size 0 and SetPaperName will not take its size.
        for (qsizetype i = 0; i < capabilities.PaperNames.size(); ++i)
            papers.push_back(TrpPaper{capabilities.PaperNames[i], capabilities.PaperWidths.value(i).toInt(),
                                      capabilities.PaperHeights.value(i).toInt()});
    }
    return papers;
}

QStringList TrpPrinterSetup::GetPaperNames() const {
    QStringList names;
    for (const TrpPaper& paper : Papers())
        names.append(paper.Name);
    return names;
}

// The name is stored even when no paper has it; the size then stays as it was. The change is
// signalled even if the name is the same.
void TrpPrinterSetup::SetPaperName(const QString& name) {
    if (name != QLatin1String("Custom")) {
        for (const TrpPaper& paper : Papers())
            if (paper.Name == name && paper.WidthTenths > 0 && paper.HeightTenths > 0) {
                FPaperWidth = paper.WidthTenths;
                FPaperHeight = paper.HeightTenths;
                break;
            }
    }
    FPaperName = name;
    SignalSettingsChange();
}

void TrpPrinterSetup::SignalSettingsChange() {
    if (ChangeSignalsEnabled && OnSettingsChange) OnSettingsChange();
}

void TrpPrinterSetup::SignalPageDefChange() {
    if (ChangeSignalsEnabled && OnPageDefChange) OnPageDefChange();
}

// Copies the settings but not the callbacks, the signal switch or the legacy values, and signals
// nothing itself. A setup that already has a printer list keeps its own.
void TrpPrinterSetup::Assign(const TrpPrinterSetup& source) {
    if (&source == this) return;
    if (!FPrinters) FPrinters = source.FPrinters;
    FPrinterName = source.FPrinterName;
    FPaperName = source.FPaperName;
    FPaperWidth = source.FPaperWidth;
    FPaperHeight = source.FPaperHeight;
    FOrientation = source.FOrientation;
    FCopies = source.FCopies;
    FCollation = source.FCollation;
    FDuplex = source.FDuplex;
    FBinName = source.FBinName;
    FDocumentName = source.FDocumentName;
    FOutputFileName = source.FOutputFileName;
    FMarginLeft = source.FMarginLeft;
    FMarginTop = source.FMarginTop;
    FMarginRight = source.FMarginRight;
    FMarginBottom = source.FMarginBottom;
}

namespace {

// Comparing resolved names makes the default name equal to the printer it stands for. Names that
// are not installed all resolve to empty and so compare equal.
QString ResolvedName(const TrpPrinterList* printers, const QString& name) {
    return printers ? printers->Resolve(name) : name;
}

} // namespace

bool TrpPrinterSetup::IsSamePage(const TrpPrinterSetup& other) const {
    // Compares the paper by name and leaves its size out; IsEqual does the reverse, taking the
    // size and margins through PageDef.
    return ResolvedName(FPrinters, FPrinterName) == ResolvedName(other.FPrinters, other.FPrinterName) &&
           FOrientation == other.FOrientation && FPaperName == other.FPaperName;
}

bool TrpPrinterSetup::IsEqual(const TrpPrinterSetup& other) const {
    return ResolvedName(FPrinters, FPrinterName) == ResolvedName(other.FPrinters, other.FPrinterName) &&
           FBinName == other.FBinName && FCollation == other.FCollation && FCopies == other.FCopies &&
           FDocumentName == other.FDocumentName && FOutputFileName == other.FOutputFileName &&
           FDuplex == other.FDuplex && FOrientation == other.FOrientation && PageDef() == other.PageDef();
}

TrpPageDef TrpPrinterSetup::PageDef() const {
    TrpPageDef page;
    const bool landscape = FOrientation == TPrinterOrientation::poLandscape;
    // Tenths become thousandths of a millimetre: 2100 by 2970 gives 210000 by 297000 in portrait,
    // and the two swap in landscape. The stored paper size itself stays upright, and the margins
    // are not turned.
    page.mmWidth = (landscape ? FPaperHeight : FPaperWidth) * 100;
    page.mmHeight = (landscape ? FPaperWidth : FPaperHeight) * 100;
    page.mmMarginLeft = FMarginLeft;
    page.mmMarginTop = FMarginTop;
    page.mmMarginRight = FMarginRight;
    page.mmMarginBottom = FMarginBottom;
    return page;
}

void TrpPrinterSetup::SetMargins(int left, int top, int right, int bottom) {
    // A negative margin leaves that side as it is, which ApplyLegacyMargins relies on. The four
    // sides share one signal.
    if (left >= 0) FMarginLeft = left;
    if (top >= 0) FMarginTop = top;
    if (right >= 0) FMarginRight = right;
    if (bottom >= 0) FMarginBottom = bottom;
    SignalPageDefChange();
}

QString TrpPrinterSetup::FindPaperNameForSize(int width, int height) const {
    for (const TrpPaper& paper : Papers())
        if (std::abs(paper.WidthTenths - width) <= 10 && std::abs(paper.HeightTenths - height) <= 10)
            return paper.Name;
    return QStringLiteral("Custom");
}

void TrpPrinterSetup::SetPaperSizeTenths(int width, int height) {
    if (width <= 0 || height <= 0) return;
    // Keeps the size asked for, even when the paper it is named after differs by up to a
    // millimetre.
    FPaperWidth = width;
    FPaperHeight = height;
    FPaperName = FindPaperNameForSize(width, height);
    SignalPageDefChange();
}

void TrpPrinterSetup::ApplyLegacyPaperSize(TrpUnitType units) {
    // Within a hundred metres: beyond it the stream is no paper's.
    constexpr int maxTenths = 1000000;
    // Thousandths over 100 give tenths, so 210000 becomes 2100. The second argument is the axis: 0
    // across, 1 down.
    const int width = UnitsToMMThousandths(units, 0, nullptr, LegacyPaperWidth) / 100;
    const int height = UnitsToMMThousandths(units, 1, nullptr, LegacyPaperHeight) / 100;
    if (width <= 0 || height <= 0 || width > maxTenths || height > maxTenths) return;
    // SetPaperSizeTenths picks a name by size, so the name already set is kept here and put back
    // afterwards.
    const QString name = FPaperName;
    SetPaperSizeTenths(width, height);
    FPaperName = name;
}

void TrpPrinterSetup::ApplyLegacyMargins(TrpUnitType units) {
    // The sides run left, top, right, bottom, and -1 tells SetMargins to leave a side alone.
    int margins[4] = {-1, -1, -1, -1};
    bool any = false;
    for (int side = 0; side < 4; ++side) {
        if (LegacyMargins[side] < 0) continue;
        // Left and right are horizontal, top and bottom vertical.
        margins[side] = UnitsToMMThousandths(units, side % 2, nullptr, LegacyMargins[side]);
        // The limit is the upright paper's size in thousandths: on a paper 2100 wide, a left
        // margin above 210000 is dropped.
        const int paper = (side % 2 ? FPaperHeight : FPaperWidth) * 100;
        if (margins[side] < 0 || margins[side] > paper) {
            margins[side] = -1;
            continue;
        }
        any = true;
    }
    // Clears the values read, so that a second call does not apply them again.
    for (float& margin : LegacyMargins)
        margin = -1;
    if (any) SetMargins(margins[0], margins[1], margins[2], margins[3]);
}

void TrpPrinterSetup::SetOrientation(TPrinterOrientation orientation) {
    if (orientation == FOrientation) return;
    FOrientation = orientation;
    SignalPageDefChange();
}

void TrpPrinterSetup::SetCopies(int copies) {
    if (copies < 1 || copies == FCopies) return;
    FCopies = copies;
    SignalSettingsChange();
}

void TrpPrinterSetup::SetCollation(bool collation) {
    if (collation == FCollation) return;
    FCollation = collation;
    SignalSettingsChange();
}

void TrpPrinterSetup::SetDuplex(TrpDuplexType duplex) {
    if (duplex == FDuplex) return;
    FDuplex = duplex;
    SignalSettingsChange();
}

void TrpPrinterSetup::SetBinName(const QString& name) {
    const QString bin = name == QLatin1String("Current") ? QStringLiteral("Default") : name;
    if (bin == FBinName) return;
    FBinName = bin;
    SignalSettingsChange();
}

void TrpPrinterSetup::SetDocumentName(const QString& name) {
    if (name == FDocumentName) return;
    FDocumentName = name;
    SignalSettingsChange();
}

void TrpPrinterSetup::SetPrinterName(const QString& name) {
    const QString wanted = name == QLatin1String("Current") ? TrpPrinterList::DefaultName() : name;
    // A name that is not installed is ignored without an error and the old printer stays. The
    // default name passes even without a list.
    if (wanted != TrpPrinterList::DefaultName() && (!FPrinters || FPrinters->Resolve(wanted).isEmpty()))
        return;
    FPrinterName = wanted;
    // The paper of the same size on the new printer, when it has one.
    FPaperName = FindPaperNameForSize(FPaperWidth, FPaperHeight);
    SignalSettingsChange();
}

// ---- TrpCustomPrinter

TrpCustomPrinter::TrpCustomPrinter(const TrpPrinterList& printers) : FPrinters(printers) {}

// Dropping a running job also releases its hold on the names, so the printer list must outlive
// this object.
TrpCustomPrinter::~TrpCustomPrinter() {
    AbortDoc();
}

QString TrpCustomPrinter::GetPrinterName() const {
    return FPrinters.Resolve(FPrinterName);
}

// Built on first use and then kept. With no printer to resolve it returns null and tries again
// next time. The pointer leads into FDevMode, so SetDevMode can change or end what it points to.
TrpDevMode* TrpCustomPrinter::DevMode() {
    if (!FDevMode) {
        const QString name = GetPrinterName();
        if (name.isEmpty()) return nullptr;
        TrpDevMode mode;
        mode.PrinterName = name;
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
    FDevMode = mode;
}

QPoint TrpCustomPrinter::GetPixelsPerInch() const {
    // The job's own resolution counts while it runs; otherwise the screen's is given.
    if (FJob) return FJobPixelsPerInch;
    return QPoint(ScreenPixelsPerInch, ScreenPixelsPerInch);
}

bool TrpCustomPrinter::CanPrint() const {
    return !OutputFileName.isEmpty() || !GetPrinterName().isEmpty();
}

QSizeF DevModePaperMM(const TrpDevMode& mode) {
    return QSizeF(mode.Paper.WidthTenths / 10.0, mode.Paper.HeightTenths / 10.0);
}

std::unique_ptr<TPrintJob> TrpCustomPrinter::CreateJob() {
    const std::optional<TrpDevMode> mode = JobMode();
    // An output file takes precedence over the printer and needs no device mode: the paper is then
    // 210 by 297 mm.
    if (!OutputFileName.isEmpty()) {
        const QSizeF paper = mode ? DevModePaperMM(*mode) : QSizeF(210, 297);
        return std::make_unique<TPdfPrintJob>(OutputFileName, paper, PdfPixelsPerInch);
    }
    if (!mode || mode->PrinterName.isEmpty()) return nullptr;
    return FPrinters.CreatePrinterJob(*mode);
}

// One editor serves all printers; callers set it through the returned reference. Until then it is
// null and the dialog returns false.
TrpCustomPrinter::TrpPropertiesEditor& TrpCustomPrinter::PropertiesEditor() {
    static TrpPropertiesEditor editor = nullptr;
    return editor;
}

bool TrpCustomPrinter::ExecutePropertiesDialog() {
    const std::optional<TrpDevMode> current = JobMode();
    const TrpPropertiesEditor editor = PropertiesEditor();
    if (!current || !editor) return false;
    // The editor works on copies, so cancelling leaves both the mode and the file name untouched.
    TrpDevMode chosen = *current;
    QString file = OutputFileName;
    if (!editor(chosen, file)) return false;
    if (chosen.PrinterName.isEmpty()) {
        chosen.PrinterName = current->PrinterName; // a file: the printer stays
        OutputFileName = file;
    } else {
        // A printer was chosen, so the file name has to go, or CreateJob would still write the
        // file.
        OutputFileName.clear();
    }
    chosen.Bin = current->Bin;
    SetDevMode(chosen);
    // Runs before the callback, so that a listener finds the mode and the setup already in
    // agreement.
    PropertiesChosen();
    if (OnDevModeChange) OnDevModeChange();
    return true;
}

void TrpCustomPrinter::ReleaseNames() {
    // The flag pairs each hold with one release; a second release would take away a hold that
    // another printer has on the shared list.
    if (!FHoldingNames) return;
    FHoldingNames = false;
    FPrinters.ReleaseNames();
}

void TrpCustomPrinter::BeginDoc() {
    if (FJob) return;
    if (!CanPrint()) throw EPrintError(QStringLiteral("Screen printer does not support printing."));
    // Held before the job is created, so that its printer is resolved from the same names the rest
    // of the job will see. Both failure paths below release the hold.
    FPrinters.HoldNames();
    FHoldingNames = true;
    try {
        FJob = CreateJob();
    } catch (...) {
        ReleaseNames();
        throw;
    }
    if (!FJob) {
        ReleaseNames();
        throw EPrintError(QStringLiteral("Screen printer does not support printing."));
    }
    FJobPixelsPerInch = QPoint(FJob->PixelsPerInchX(), FJob->PixelsPerInchY());
    // The job itself is not begun here; the first NewPage does that, so a document without pages
    // sends nothing.
    FJobBegun = false;
    FPageOpen = false;
    FPageCount = 0;
}

void TrpCustomPrinter::NewPage() {
    if (!FJob || FPageOpen) return;
    // The layout is set before the page starts, so a change of paper or orientation takes effect
    // from this page on.
    if (const std::optional<TrpDevMode> mode = JobMode())
        FJob->SetPageLayout(DevModePaperMM(*mode), mode->Orientation == TPrinterOrientation::poLandscape);
    try {
        if (!FJobBegun) {
            FJob->SetTitle(DocumentName);
            FJob->BeginDoc();
            FJobBegun = true;
        } else {
            FJob->NewPage();
        }
    } catch (const EPrintError&) {
        throw;
    } catch (const EOndaError& error) {
        // Other library errors are passed on as EPrintError with the same message, so callers have
        // one type to handle.
        throw EPrintError(error.Message());
    }
    // Reached when the job accepted the page; after an exception the page is neither open nor
    // counted.
    FPageOpen = true;
    ++FPageCount;
}

void TrpCustomPrinter::EndDoc() {
    if (!FJob) return;
    FPageOpen = false;
    // The job is taken out and the names released before it ends, so a throwing EndDoc still
    // leaves this printer ready for the next BeginDoc.
    std::unique_ptr<TPrintJob> job = std::move(FJob);
    FPageCount = 0;
    ReleaseNames();
    if (!FJobBegun) return; // no page: nothing to hand on
    FJobBegun = false;
    try {
        job->EndDoc();
    } catch (const EPrintError&) {
        throw;
    } catch (const EOndaError& error) {
        throw EPrintError(error.Message());
    }
}

void TrpCustomPrinter::AbortDoc() {
    if (!FJob) return;
    FJob->Abort();
    FJob.reset();
    ReleaseNames();
    FJobBegun = FPageOpen = false;
    FPageCount = 0;
}

TCanvas* TrpCustomPrinter::GetCanvas() {
    // The canvas belongs to the job: fetch it for each page and do not keep it past EndDoc or
    // AbortDoc.
    return FJob && FPageOpen ? &FJob->Canvas() : nullptr;
}

QPoint TrpCustomPrinter::GetPageOffset() const {
    return FJob && FJobBegun ? FJob->PrintableOrigin() : QPoint();
}

// ---- TrpPrinter

TrpPrinter::TrpPrinter(const TrpPrinterList& printers)
    : TrpCustomPrinter(printers), FSetup(std::make_unique<TrpPrinterSetup>(&printers)) {
    FSetup->OnSettingsChange = [this] { ApplySetupToDevMode(); };
    FSetup->OnPageDefChange = [this] { ApplySetupToDevMode(); };
}

TrpPrinter::~TrpPrinter() {
    // The set-up goes first, so that nothing it raises reaches a printer being destroyed.
    FSetup.reset();
}

// Brings the setup up to date with the device mode before returning it. The document name, file
// name and margins are not in the mode and stay as they are. The result is the live setup, so its
// setters write straight back through the callbacks.
TrpPrinterSetup& TrpPrinter::GetPrinterSetup() {
    const TrpDevMode* mode = DevMode();
    if (!mode) return *FSetup;
    TrpPrinterSetup& setup = *FSetup;
    const bool signalsEnabled = setup.ChangeSignalsEnabled;
    setup.ChangeSignalsEnabled = false;
    // "Default" stays while it stands for the device mode's printer.
    if (Printers().Resolve(setup.FPrinterName) != mode->PrinterName) setup.FPrinterName = mode->PrinterName;
    setup.FPaperName = mode->Paper.Name;
    setup.FPaperWidth = mode->Paper.WidthTenths;
    setup.FPaperHeight = mode->Paper.HeightTenths;
    setup.FOrientation = mode->Orientation;
    setup.FCopies = mode->Copies;
    setup.FCollation = mode->Collate;
    setup.FDuplex = mode->Duplex;
    setup.FBinName = mode->Bin;
    setup.ChangeSignalsEnabled = signalsEnabled;
    return setup;
}

void TrpPrinter::PropertiesChosen() {
    // Copied into the setup too, because ApplySetupToDevMode would otherwise put the old file name
    // back at the next change.
    FSetup->FOutputFileName = OutputFileName;
}

std::optional<TrpDevMode> TrpPrinter::JobMode() {
    if (std::optional<TrpDevMode> mode = GetDevModeCopy()) return mode;
    // With no printer the setup supplies the paper and orientation, which is enough for a file.
    // The printer name stays empty, so without a file CreateJob returns null.
    const TrpPrinterSetup& setup = *FSetup;
    TrpDevMode mode;
    mode.Paper = TrpPaper{setup.FPaperName, setup.FPaperWidth, setup.FPaperHeight};
    mode.Orientation = setup.FOrientation;
    return mode;
}

void TrpPrinter::SetPrinterSetup(const TrpPrinterSetup& other) {
    TrpPrinterSetup& setup = *FSetup;
    // IsEqual ignores the paper name, so it is checked apart; a change of name alone still gets
    // through.
    if (setup.IsEqual(other) && setup.PaperName() == other.PaperName()) return;
    const bool signalsEnabled = setup.ChangeSignalsEnabled;
    setup.ChangeSignalsEnabled = false;
    setup.Assign(other);
    setup.ChangeSignalsEnabled = signalsEnabled;
    // Called directly, so the mode is updated once even when the signals were switched off.
    ApplySetupToDevMode();
}

void TrpPrinter::ApplySetupToDevMode() {
    const TrpPrinterSetup& setup = *FSetup;
    // These two are not part of the device mode, so they are set before the return taken when
    // there is no printer.
    DocumentName = setup.FDocumentName;
    OutputFileName = setup.FOutputFileName;
    TrpDevMode* mode = DevMode();
    if (!mode) return;
    const QString printerName = Printers().Resolve(setup.FPrinterName);
    // A name that no longer resolves leaves the mode's printer in place.
    if (!printerName.isEmpty()) mode->PrinterName = printerName;
    mode->Paper = TrpPaper{setup.FPaperName, setup.FPaperWidth, setup.FPaperHeight};
    mode->Orientation = setup.FOrientation;
    mode->Copies = setup.FCopies;
    mode->Collate = setup.FCollation;
    mode->Duplex = setup.FDuplex;
    mode->Bin = setup.FBinName;
}
