/*
 * Carries the choices of a print dialog between the printer setup, the page request and the
 * dialog's file options on one side and plain fields on the other. Load and LoadFileOutput fill
 * the fields, and Accept checks them and writes them back, answering 0 or a code for the refusal.
 * LoadFileOutput has to follow Load, because Load rebuilds the printer list to which
 * LoadFileOutput appends its PDF entry. That entry stands among the printers but prints to a file,
 * so choosing it also sets the file type, the file name and PrintToFile.
 */
#include "PrintDialogModel.h"

#include "EngineTexts.h"
#include "PrinterDevice.h"
#include "Publisher.h"
#include "ReportForms.h"
#include "ReportUtils.h"

#include <QFileInfo>

void TrpPrintDialogModel::Load(TrpPrinter& printer, const TrpPageRequest& request, int currentPage) {
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    PrinterNames.clear();
    // Both are indexes into lists; the printer list was just emptied, so an old PDF index would
    // point at the wrong entry.
    PdfPrinter = FPdfFileType = -1;
    if (const TrpPrinterList* printers = setup.Printers(); printers && !printers->PrinterNames().isEmpty())
        PrinterNames = QStringList{TrpPrinterList::DefaultName()} + printers->PrinterNames();
    // A printer name missing from the list falls back to the default entry at the front; with an
    // empty list the setup's name is kept as it is.
    PrinterName = PrinterNames.contains(setup.PrinterName()) || PrinterNames.isEmpty() ? setup.PrinterName()
                                                                                        : PrinterNames.front();
    switch (request.PageSetting) {
    case psPageList:
        PageChoice = pcPages;
        PageText = request.PageList.join(u',');
        break;
    case psSinglePage: PageChoice = pcCurrentPage; break;
    default: PageChoice = pcAll; break;
    }
    PrintWhat = request.PageRange;
    Copies = setup.Copies();
    Collate = setup.Collation();
    CurrentPage = currentPage;
}

void TrpPrintDialogModel::LoadFileOutput(const TrpCustomPrintDialog& dialog) {
    FileTypeNames.clear();
    FileTypeDescriptions.clear();
    FileType = -1;
    PrintToFile = false;
    ShowPrintToFile = dialog.AllowPrintToFile || dialog.AllowPrintToArchive || dialog.AllowPrintToPdf;
    if (!ShowPrintToFile) return;
    for (const QString& name : rpGetDeviceClassList()) {
        const TrpDeviceClassInfo info = rpGetDeviceClassInfo(name);
        const bool pdf = name.compare(PdfFileDeviceName(), Qt::CaseInsensitive) == 0;
        // PDF is a file device with a permission of its own: it is listed when AllowPrintToPdf is
        // set even if other file types are not allowed.
        if ((info.Kind == TrpDeviceKind::Archive && dialog.AllowPrintToArchive) ||
            (info.Kind == TrpDeviceKind::File &&
             (dialog.AllowPrintToFile || (pdf && dialog.AllowPrintToPdf)))) {
            FileTypeNames.append(name);
            FileTypeDescriptions.append(info.Description); // in the report's language
        }
    }
    for (qsizetype i = 0; i < FileTypeNames.size(); ++i)
        if (FileTypeNames[i].compare(dialog.DeviceType, Qt::CaseInsensitive) == 0) {
            FileType = int(i);
            PrintToFile = true;
        }
    // With no match for the dialog's device type the first type is preselected, but PrintToFile
    // stays false.
    if (FileType < 0 && !FileTypeNames.isEmpty()) FileType = 0;
    FileName = FileNameForType(dialog);

    FPdfFileType = -1;
    for (qsizetype i = 0; i < FileTypeNames.size(); ++i)
        if (FileTypeNames[i].compare(PdfFileDeviceName(), Qt::CaseInsensitive) == 0) FPdfFileType = int(i);
    // Takes out the PDF entry of an earlier call, so that loading twice does not list it twice;
    // the name is compared in case the index no longer points at it.
    if (PdfPrinter >= 0 && PrinterNames.value(PdfPrinter) == PdfPrinterName())
        PrinterNames.removeAt(PdfPrinter);
    PdfPrinter = -1;
    if (FPdfFileType < 0) return;
    FPdfFileName = dialog.TextFileName;
    PdfPrinter = int(PrinterNames.size());
    PrinterNames.append(PdfPrinterName());
    // The default entry and two printers put PDF at index 3; index 0 means there is no printer at
    // all, and PDF is then chosen at once.
    if (PdfPrinter == 0 || (PrintToFile && FileType == FPdfFileType)) ChoosePrinter(PdfPrinterName());
}

QString TrpPrintDialogModel::PdfPrinterName() {
    return GetEngineMessage(26) + QStringLiteral(" (PDF)");
}

void TrpPrintDialogModel::ChoosePrinter(const QString& name) {
    // Read before PrinterName changes: leaving the PDF entry turns PrintToFile off, while a change
    // between two real printers leaves it alone.
    const bool wasPdf = PdfPrinterChosen();
    PrinterName = name;
    if (PdfPrinterChosen()) {
        PrintToFile = true;
        // The proposed file, unless a name for the PDF file stands already.
        if (FileType != FPdfFileType || FileName.trimmed().isEmpty()) {
            FileType = FPdfFileType;
            FileName = FPdfFileName;
        }
    } else if (wasPdf) {
        PrintToFile = false;
    }
}

// Archives and other files keep separate names in the dialog; without a type the name is empty.
QString TrpPrintDialogModel::FileNameForType(const TrpCustomPrintDialog& dialog) const {
    if (FileType < 0) return QString();
    return rpGetDeviceClassInfo(FileTypeNames[FileType]).Kind == TrpDeviceKind::Archive ? dialog.ArchiveFileName
                                                                                         : dialog.TextFileName;
}

// With the extension "pdf", "report" and "report." both become "report.pdf", while "report.txt"
// keeps its suffix.
QString TrpPrintDialogModel::WithExtension(const QString& fileName, const QString& extension) {
    if (fileName.isEmpty() || extension.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
    return fileName.endsWith(u'.') ? fileName + extension : fileName + u'.' + extension;
}

int TrpPrintDialogModel::Accept(TrpCustomPrintDialog& dialog) const {
    const bool toFile = ShowPrintToFile && (PrintToFile || PdfPrinterChosen()) && FileType >= 0;
    QString fileName;
    TrpDeviceClassInfo info;
    if (toFile) {
        // Checked here as well as in the call below, so that nobody is asked about replacing a
        // file for a page list that is refused anyway.
        if (PageChoice == pcPages && ParsePageRangeText(PageText, true).isEmpty()) return 32;
        info = rpGetDeviceClassInfo(FileTypeNames[FileType]);
        fileName = WithExtension(FileName.trimmed(), info.DefaultExtension);
        if (fileName.isEmpty()) return 33;
        // Without a ConfirmReplace callback an existing file counts as refused.
        if (QFileInfo::exists(fileName) && !(ConfirmReplace && ConfirmReplace(fileName))) return RefusedByUser;
    }
    // Comes before the dialog's own fields are written, so a refusal leaves its file and
    // background settings as they were.
    if (const int refusal = Accept(*dialog.Printer, *dialog.PageRequest, toFile)) return refusal;
    dialog.PrintToFile = toFile && info.Kind == TrpDeviceKind::File;
    dialog.PrintToArchive = toFile && info.Kind == TrpDeviceKind::Archive;
    if (toFile) {
        dialog.DeviceType = FileTypeNames[FileType];
        (dialog.PrintToArchive ? dialog.ArchiveFileName : dialog.TextFileName) = fileName;
        dialog.DeviceFileExtension = info.DefaultExtension;
        dialog.DeviceFileFilter = info.Filter;
    }
    // When the option is not shown, the dialog's setting stays untouched.
    if (ShowBackgroundPrinting) dialog.BackgroundPrintSettings.SetActive(BackgroundPrinting);
    return 0;
}

void TrpPrintDialogModel::LoadBackgroundPrinting(const TrpCustomPrintDialog& dialog) {
    ShowBackgroundPrinting = dialog.BackgroundPrintSettings.Enabled() && !dialog.Designing;
    BackgroundPrinting = dialog.BackgroundPrintSettings.Active();
}

int TrpPrintDialogModel::Accept(TrpPrinter& printer, TrpPageRequest& request) const {
    return Accept(printer, request, false);
}

int TrpPrintDialogModel::Accept(TrpPrinter& printer, TrpPageRequest& request, bool toFile) const {
    QStringList pages;
    if (PageChoice == pcPages) {
        pages = ParsePageRangeText(PageText, true);
        if (pages.isEmpty()) return 32;
    }
    // Output to a file skips both printer checks, so it works without a usable printer.
    if (!toFile && PrinterNames.isEmpty() && !printer.CanPrint()) return 8;
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    // Set before CanPrint is asked again, so that the answer concerns the chosen printer; the PDF
    // entry is no real printer and its name never reaches the setup.
    if (!PrinterNames.isEmpty() && !PdfPrinterChosen()) setup.SetPrinterName(PrinterName);
    if (!toFile && !printer.CanPrint()) return 1020;
    setup.SetCopies(Copies);
    setup.SetCollation(Collate);
    switch (PageChoice) {
    case pcAll: request.PageSetting = psAll; break;
    case pcCurrentPage:
        request.PageSetting = psSinglePage;
        request.PageRequested = CurrentPage;
        break;
    case pcPages:
        request.PageSetting = psPageList;
        request.PageList = pages;
        break;
    }
    request.PageRange = PrintWhat;
    return 0;
}
