#pragma once
// The report engine's printer layer as the program's start-up uses it: the printers the system
// knows with their papers (TrpPrinterList), the report printer with its device mode
// (TrpCustomPrinter, TrpPrinter) and the printer's set-up, which names the paper
// (TrpPrinterSetup).
//
// The device mode is a value (TrpDevMode): GetDevModeCopy hands out a copy that the caller
// keeps, SetDevMode takes one back. The program keeps the copy taken at start-up as its
// default printer set-up.
//
// Paper sizes are tenths of a millimetre in the portrait orientation, as the printer lists
// them. A printer name "Default" stands for the system's default printer. With no printer
// installed nothing fails: the paper list is empty and there is no device mode.
//
// No Qt print support here: the printers the system has, the jobs on them and the properties
// dialog over Qt's printer are the printers' Qt part (QtPrinters.h).

#include "PrinterCapabilities.h"
#include "Units.h"

#include <QSizeF>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct TrpPaper {
    QString Name;
    int WidthTenths = 0;
    int HeightTenths = 0;
    friend bool operator==(const TrpPaper&, const TrpPaper&) = default;
};

class QPageSize;
class QPrinter;
class TCanvas;
class TPrintJob;
struct TrpDevMode;

enum class TPrinterOrientation { poPortrait, poLandscape };
enum class TrpDuplexType { dpNone, dpHorizontal, dpVertical };

class TrpPrinterList;

// One entry of the printer list: a printer with the strings that name it to the system and,
// built on the first request, its capabilities.
class TrpPrinterInfo {
public:
    // list: the list that asks the system for the capabilities (it owns the entry).
    TrpPrinterInfo(const TrpPrinterList& list, const QString& name, bool isLocal, const QString& port,
                   const QString& device, const QString& driver);
    virtual ~TrpPrinterInfo();
    TrpPrinterInfo(const TrpPrinterInfo&) = delete;
    TrpPrinterInfo& operator=(const TrpPrinterInfo&) = delete;

    const QString Name;
    const QString Device;
    const QString Port;   // where the printer is
    const QString Driver; // its make and model
    const bool IsLocal;

    // The printer's capabilities, completed (PrinterCapabilities.h); built once.
    virtual const TrpPrinterCapabilities& GetCapabilities() const;
    // "DEVICE on PORT" when both are known, else empty.
    QString Description() const;

protected:
    mutable std::recursive_mutex FLock;
    mutable std::unique_ptr<TrpPrinterCapabilities> FCapabilities;

private:
    const TrpPrinterList& FList;
};

// The pseudo printer "Screen" with the engine's own papers.
class TrpScreenPrinterInfo : public TrpPrinterInfo {
public:
    explicit TrpScreenPrinterInfo(const TrpPrinterList& list);
    const TrpPrinterCapabilities& GetCapabilities() const override;
};

// The printers of the system and their papers. The program uses TrpSystemPrinterList (the
// printers' Qt part, QtPrinters.h); tests give a list of their own.
//
// Its entries (TrpPrinterInfo) are "Default", "Screen" and then the installed printers in the
// system's order; they are built on first use and again by Refresh.
class TrpPrinterList {
public:
    static QString DefaultName() { return QStringLiteral("Default"); }
    static QString ScreenName() { return QStringLiteral("Screen"); }

    TrpPrinterList();
    virtual ~TrpPrinterList();
    TrpPrinterList(const TrpPrinterList&) = delete;
    TrpPrinterList& operator=(const TrpPrinterList&) = delete;
    // The installed printers, in the system's order.
    virtual QStringList PrinterNames() const = 0;
    // The system's default printer; empty when it has none.
    virtual QString DefaultPrinterName() const = 0;
    // The papers the printer offers, in its order; none for a printer the list does not hold.
    virtual std::vector<TrpPaper> Papers(const QString& printerName) const = 0;
    // The paper the printer takes unless told otherwise; nothing when the list does not hold
    // the printer or it offers no paper.
    virtual std::optional<TrpPaper> DefaultPaper(const QString& printerName) const = 0;

    // The installed printer a name stands for: "Default" is the default printer; a name the
    // list does not hold stands for none (the empty text).
    QString Resolve(const QString& printerName) const;
    // A print job asks for the printer its names stand for at every page, and every asking of
    // the system's list goes to the print service. Between HoldNames and ReleaseNames (counted,
    // from any thread) the list answers Resolve and DefaultEntryName from the default printer
    // and the printer names it found the first time it was asked, as they stood when the job
    // began; the last release lets the system be asked again.
    void HoldNames() const;
    void ReleaseNames() const;
    // The paper of that name among the printer's papers (exact comparison).
    std::optional<TrpPaper> FindPaper(const QString& printerName, const QString& paperName) const;

    // What the system tells of an installed printer before the engine completes it: its papers
    // (codes from the sizes; a paper of no standard size gets 257, 258, ...), no bins, no
    // copies of its own.
    virtual TrpPrinterCapabilities DriverCapabilities(const QString& printerName) const;
    // Whether the printer is attached to this machine (not a network printer).
    virtual bool IsLocal(const QString& printerName) const;
    // Where the printer is and its make and model, as far as the system tells.
    virtual QString Port(const QString& printerName) const;
    virtual QString Driver(const QString& printerName) const;
    // A job that prints on the installed printer the device mode names, set up from it;
    // nullptr when the list cannot print (this one cannot: only the system's printers print).
    virtual std::unique_ptr<TPrintJob> CreatePrinterJob(const TrpDevMode& mode) const;

    // ---- Entries
    // Builds the entries anew from the system.
    void Refresh();
    int Count() const;
    QStringList EntryNames() const;
    // The entry at index; nullptr outside the list.
    const TrpPrinterInfo* Entry(int index) const;
    // The entry a name stands for: "Default" is the default printer's entry; a text
    // "DEVICE on PORT" the entry of that device; a name found nowhere the default printer's
    // entry (nullptr when even that is missing).
    const TrpPrinterInfo* Find(const QString& name) const;
    // The name of the first entry of that device; empty when none.
    QString NameForDevice(const QString& deviceName) const;
    // The entry name of the system's default printer; "Screen" when the system has none.
    QString DefaultEntryName() const;
    // A comma-separated list, each item without its leading blanks.
    static QStringList SplitPortList(const QString& text);

protected:
    // The standard code of a page size; 0 for a size without one.
    static int StandardPaperCode(const QPageSize& size);
    // The capabilities of a printer offering the papers, each given with its standard code (0 for
    // none: such papers are numbered from 257 on).
    static TrpPrinterCapabilities PaperCapabilities(const QString& printerName,
                                                    const std::vector<std::pair<TrpPaper, int>>& papers);

private:
    // Both under the lock: the entries built anew, or once.
    void BuildEntries() const;
    void EnsureEntries() const;
    const TrpPrinterInfo* EntryNamed(const QString& name) const;

    // Under the lock: the default printer's name, held while names are held.
    QString HeldDefaultPrinterName() const;

    mutable std::recursive_mutex FLock;
    mutable std::vector<std::unique_ptr<TrpPrinterInfo>> FEntries;
    mutable bool FEntriesBuilt = false;
    mutable int FNameHolds = 0;
    mutable std::optional<QString> FHeldDefault;
    mutable std::optional<QStringList> FHeldNames;
};

// A printer list without printers: what prints only into files, or only builds reports, needs
// none installed.
class TrpNoPrinterList : public TrpPrinterList {
public:
    QStringList PrinterNames() const override { return {}; }
    QString DefaultPrinterName() const override { return QString(); }
    std::vector<TrpPaper> Papers(const QString&) const override { return {}; }
    std::optional<TrpPaper> DefaultPaper(const QString&) const override { return std::nullopt; }
};

// What a printer is set to print with: the printer, the paper with its size, orientation,
// copies, collation, duplex and paper bin. A copyable value.
struct TrpDevMode {
    QString PrinterName; // an installed printer, never "Default"
    TrpPaper Paper;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    int Copies = 1;
    bool Collate = true;
    TrpDuplexType Duplex = TrpDuplexType::dpNone;
    QString Bin = QStringLiteral("Default");
    friend bool operator==(const TrpDevMode&, const TrpDevMode&) = default;
};

// How a report is to be printed: printer, paper with its margins, orientation, copies,
// collation, duplex, bin, the document's name and an output file. A printer's set-up mirrors
// the printer's device mode; changing it through its setters raises OnSettingsChange or
// OnPageDefChange (while ChangeSignalsEnabled), which the printer answers by applying the
// set-up.
class TrpPrinterSetup {
public:
    // Margins of a new set-up, a quarter inch.
    static constexpr int DefaultMargin = 6350;
    // The most copies a print makes, as many as the print dialog offers.
    static constexpr int MaxCopies = 999;

    // The papers come from printers (not owned; nullptr: no printer, no papers).
    explicit TrpPrinterSetup(const TrpPrinterList* printers);
    TrpPrinterSetup(const TrpPrinterSetup&) = delete;
    TrpPrinterSetup& operator=(const TrpPrinterSetup&) = delete;

    // Takes every setting of source (its printer list when this set-up has none); raises
    // nothing.
    void Assign(const TrpPrinterSetup& source);
    // Same printer (resolved), orientation and paper name.
    bool IsSamePage(const TrpPrinterSetup& other) const;
    // Every setting and the page definition equal.
    bool IsEqual(const TrpPrinterSetup& other) const;

    // The paper as laid out (width and height exchanged in landscape) with its margins, in
    // thousandths of a millimetre.
    TrpPageDef PageDef() const;
    // Margins in thousandths of a millimetre; negative values are ignored. Raises
    // OnPageDefChange.
    void SetMargins(int left, int top, int right, int bottom);
    // A paper size in tenths of a millimetre, portrait: the paper becomes the printer's
    // paper of that size within a millimetre, or "Custom". Raises OnPageDefChange.
    void SetPaperSizeTenths(int width, int height);
    void SetOrientation(TPrinterOrientation orientation);
    // Below 1 is ignored.
    void SetCopies(int copies);
    bool Collation() const { return FCollation; }
    void SetCollation(bool collation);
    TrpDuplexType Duplex() const { return FDuplex; }
    void SetDuplex(TrpDuplexType duplex);
    const QString& BinName() const { return FBinName; }
    // "Current" is read as "Default".
    void SetBinName(const QString& name);
    const QString& DocumentName() const { return FDocumentName; }
    void SetDocumentName(const QString& name);
    // A file the job goes to instead of the printer (a PDF); empty: the printer.
    const QString& OutputFileName() const { return FOutputFileName; }
    void SetOutputFileName(const QString& name) { FOutputFileName = name; }
    // "Default" and installed names; a name the list does not hold changes nothing.
    void SetPrinterName(const QString& name);
    const TrpPrinterList* Printers() const { return FPrinters; }

    // "Default" or an installed printer's name.
    const QString& PrinterName() const { return FPrinterName; }
    // "Custom" until a paper is named.
    const QString& PaperName() const { return FPaperName; }
    int PaperWidthTenths() const { return FPaperWidth; }
    int PaperHeightTenths() const { return FPaperHeight; }
    TPrinterOrientation Orientation() const { return FOrientation; }
    int Copies() const { return FCopies; }
    // The copies a print makes: Copies, a larger count (read from a file) held to MaxCopies.
    int PrintedCopies() const { return std::min(FCopies, MaxCopies); }

    // The names of the papers the set-up's printer offers, in the printer's order; without an
    // installed printer those of the entry its name stands for ("Default" then stands for the
    // screen, with the engine's own papers).
    QStringList GetPaperNames() const;
    // A paper the printer offers becomes the set-up's paper with the size the printer lists
    // for it; a name it does not offer is stored and the size stays; "Custom" is only stored.
    // Raises OnSettingsChange.
    void SetPaperName(const QString& name);

    // The paper size an older stream holds in its report's units (0: none read), taken by the
    // report's conversion (ApplyLegacyPaperSize) once it knows those units.
    float LegacyPaperHeight = 0;
    float LegacyPaperWidth = 0;
    // The legacy size converted from the units into the paper size (the paper name kept); a
    // size that is not positive or no paper could have changes nothing.
    void ApplyLegacyPaperSize(TrpUnitType units);
    // The margins an older stream holds in its report's units (left, top, right, bottom; below
    // 0: none read), taken by ApplyLegacyMargins once the units are known.
    float LegacyMargins[4] = {-1, -1, -1, -1};
    // Each legacy margin read converted from the units into the page's margin; one beyond the
    // paper's size keeps the margin it replaced.
    void ApplyLegacyMargins(TrpUnitType units);

    // Raised after the set-up changed through a setter.
    std::function<void()> OnSettingsChange;
    // Raised after the page size, margins or orientation changed through a setter.
    std::function<void()> OnPageDefChange;
    // While false, changes raise nothing (the printer writes the set-up from its device mode).
    bool ChangeSignalsEnabled = true;

private:
    friend class TrpPrinter;
    void SignalSettingsChange();
    void SignalPageDefChange();
    // The printer's paper within a millimetre of the size (tenths, portrait), else "Custom".
    QString FindPaperNameForSize(int width, int height) const;
    // The papers GetPaperNames names, with their sizes.
    std::vector<TrpPaper> Papers() const;

    const TrpPrinterList* FPrinters;
    QString FPrinterName = TrpPrinterList::DefaultName();
    QString FPaperName = QStringLiteral("Custom");
    int FPaperWidth = 2100; // A4
    int FPaperHeight = 2970;
    TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
    int FCopies = 1;
    bool FCollation = true;
    TrpDuplexType FDuplex = TrpDuplexType::dpNone;
    QString FBinName = QStringLiteral("Default");
    QString FDocumentName;
    QString FOutputFileName;
    int FMarginLeft = DefaultMargin;
    int FMarginTop = DefaultMargin;
    int FMarginRight = DefaultMargin;
    int FMarginBottom = DefaultMargin;
};

// A printer of the system: its name and its device mode, built on demand from the printer's
// own paper.
class TrpCustomPrinter {
public:
    // printers must outlive the printer.
    explicit TrpCustomPrinter(const TrpPrinterList& printers);
    virtual ~TrpCustomPrinter();
    TrpCustomPrinter(const TrpCustomPrinter&) = delete;
    TrpCustomPrinter& operator=(const TrpCustomPrinter&) = delete;

    // "Default" until another printer is chosen.
    const QString& PrinterName() const { return FPrinterName; }
    // The installed printer it stands for; empty when there is none.
    QString GetPrinterName() const;

    // A copy of the current device mode, owned by the caller; nothing when there is no
    // printer.
    std::optional<TrpDevMode> GetDevModeCopy();
    // Replaces the device mode by a copy of mode; nothing leaves the printer without one (it
    // is built again from the printer when next needed).
    void SetDevMode(const std::optional<TrpDevMode>& mode);

    // The resolution lengths in printer pixels follow (x horizontal, y vertical): the job's
    // while one is open, else the screen's.
    virtual QPoint GetPixelsPerInch() const;

    // Shows the printer's properties (Qt's print dialog over a printer set up from the device
    // mode, or the set-up's paper without a printer); on OK the choices become the device mode
    // and OnDevModeChange is raised. False without a dialog to show (none installed).
    bool ExecutePropertiesDialog();
    std::function<void()> OnDevModeChange;
    // The dialog ExecutePropertiesDialog shows: true on OK, the printer then holding the
    // choices. The view installs Qt's print dialog; tests script it. It is the printers' Qt
    // part's (defined in QtPrinters.cpp, which sets Qt's printer up from the device mode and
    // reads the choices back): only what links that part can set a dialog.
    static std::function<bool(QPrinter&)>& PropertiesDialog();

    // ---- The print job ----
    // The job's name; a file the job writes (a PDF) instead of printing, when not empty.
    QString DocumentName;
    QString OutputFileName;
    // Whether a job can be opened: a file is named, or the printer stands for an installed
    // printer (not the screen).
    bool CanPrint() const;
    bool Printing() const { return FJob != nullptr; }
    // Pages started in the current job.
    int PageCount() const { return FPageCount; }
    // Opens the job: EPrintError "Screen printer does not support printing." when CanPrint
    // is false. The document itself starts with its first page, so that it takes that
    // page's paper.
    void BeginDoc();
    // Starts a page on the paper and orientation of the device mode; EPrintError when the
    // target refuses it.
    void NewPage();
    void EndPage() { FPageOpen = false; }
    // Ends the job and hands the document on; EPrintError when that fails (nothing is left
    // at the target then).
    void EndDoc();
    // Ends the job without handing anything on.
    void AbortDoc();
    // The canvas of the open page; nullptr outside a page.
    TCanvas* GetCanvas();
    // Where the canvas's (0, 0) lies on the paper, in pixels; none outside a job.
    QPoint GetPageOffset() const;

protected:
    // The properties dialog's choice has become the device mode and the file target.
    virtual void PropertiesChosen() {}
    // The job for the current device mode: a PDF job when OutputFileName is set, else the
    // printer list's job on the installed printer.
    virtual std::unique_ptr<TPrintJob> CreateJob();
    // What the job's pages print on: the device mode; nothing without one.
    virtual std::optional<TrpDevMode> JobMode() { return GetDevModeCopy(); }
    const TrpPrinterList& Printers() const { return FPrinters; }
    // The device mode, built when there is none; nullptr when there is no printer.
    TrpDevMode* DevMode();

private:
    // What shows the properties: it edits the device mode and the output file (empty: the
    // printer; a mode without a printer name chose the file) and answers true on OK. The Qt
    // part installs its dialog over Qt's printer here when PropertiesDialog is first asked for;
    // none before that.
    using TrpPropertiesEditor = bool (*)(TrpDevMode& mode, QString& outputFileName);
    static TrpPropertiesEditor& PropertiesEditor();

    const TrpPrinterList& FPrinters;
    QString FPrinterName = TrpPrinterList::DefaultName();
    std::optional<TrpDevMode> FDevMode;
    std::unique_ptr<TPrintJob> FJob;
    // The job's resolution, read once as the job opens: the report's layout asks for it at
    // every length it converts, while the pages may be drawn on another thread.
    QPoint FJobPixelsPerInch;
    // The printer list's names are held from BeginDoc to the job's end.
    bool FHoldingNames = false;
    void ReleaseNames();
    bool FJobBegun = false;
    bool FPageOpen = false;
    int FPageCount = 0;
};

// The paper a device mode prints on, in millimetres (portrait) and its orientation.
QSizeF DevModePaperMM(const TrpDevMode& mode);
// The resolution of PDF jobs.
constexpr int PdfPixelsPerInch = 600;

// The report printer: a printer with its own set-up, the two kept in step both ways.
class TrpPrinter : public TrpCustomPrinter {
public:
    explicit TrpPrinter(const TrpPrinterList& printers);
    ~TrpPrinter() override;

    // The set-up, refreshed from the current device mode first (unchanged when there is none).
    TrpPrinterSetup& GetPrinterSetup();
    // Writes the set-up into the device mode (nothing when there is none).
    void ApplySetupToDevMode();
    // Takes the settings of another set-up when they differ and applies them.
    void SetPrinterSetup(const TrpPrinterSetup& other);

protected:
    // Without a device mode (no printer installed, a file as target) the set-up's paper.
    std::optional<TrpDevMode> JobMode() override;
    // The set-up keeps the file the dialog chose (a PDF file, or none), so that applying the
    // set-up later (another orientation) keeps it too.
    void PropertiesChosen() override;

private:
    std::unique_ptr<TrpPrinterSetup> FSetup;
};
