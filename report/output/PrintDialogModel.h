#pragma once
// The print dialog without widgets: the printer chosen among the set-up's printers, the pages
// (all, the current page, or a list such as "1,3,5-7"), which of them (all, odd, even),
// copies and collation. Load fills it from the printer and the page request; Accept checks
// the choices and writes them back, or names the engine text of the refusal.

#include "Page.h"
#include "Printer.h"

#include <functional>

class TrpCustomPrintDialog;

#include <QString>
#include <QStringList>

class TrpPrintDialogModel {
public:
    enum TPageChoice { pcAll, pcCurrentPage, pcPages };

    void Load(TrpPrinter& printer, const TrpPageRequest& request, int currentPage);

    // "Default" first, then the installed printers, then the PDF printer where the dialog
    // offers the PDF file (LoadFileOutput); empty without any of them.
    QStringList PrinterNames;
    QString PrinterName;
    // The printer that writes a PDF file ("Print to File (PDF)" in the report's language): the
    // PDF file output offered as a printer, so that a desktop without printers prints to it.
    static QString PdfPrinterName();
    // Its place in PrinterNames; -1 when it is not offered.
    int PdfPrinter = -1;
    bool PdfPrinterChosen() const { return PdfPrinter >= 0 && PrinterName == PrinterNames.value(PdfPrinter); }
    // A printer of the list chosen: the PDF printer chooses the PDF file (its type, checked);
    // leaving it for another printer prints on that printer again.
    void ChoosePrinter(const QString& name);
    TPageChoice PageChoice = pcAll;
    QString PageText;
    TrpPageRangeType PrintWhat = prAll;
    int Copies = 1;
    bool Collate = true;
    int CurrentPage = 1;

    // ---- Output to a file, offered when the dialog allows a file or an archive
    bool ShowPrintToFile = false;
    // The file device classes offered: their descriptions and their names.
    QStringList FileTypeNames;
    QStringList FileTypeDescriptions;
    int FileType = -1; // the chosen one; -1 none
    bool PrintToFile = false;
    QString FileName;
    // Fills the file output from the dialog's fields (after Load): the registered file
    // classes (with AllowPrintToFile) and archive classes (with AllowPrintToArchive); the class
    // of DeviceType chosen and checked when it is one of them. With the PDF file among them the
    // PDF printer joins the printers, chosen when the PDF file is or when no other printer is
    // installed.
    void LoadFileOutput(const TrpCustomPrintDialog& dialog);
    // The file the chosen type's class wrote last (the dialog's text or archive file name).
    QString FileNameForType(const TrpCustomPrintDialog& dialog) const;
    // Asked whether an existing output file may be replaced; without it, it may not.
    std::function<bool(const QString& fileName)> ConfirmReplace;

    // ---- Background printing: offered when the report's settings enable it and its owner is
    // not being designed; checked when they are active. Accept(dialog) makes the choice the
    // settings' active flag.
    bool ShowBackgroundPrinting = false;
    bool BackgroundPrinting = false;
    void LoadBackgroundPrinting(const TrpCustomPrintDialog& dialog);

    // The name with the extension added when it has none ("out." gives "out.pdf").
    static QString WithExtension(const QString& fileName, const QString& extension);
    // Accept's answer when the user refused to replace a file: the dialog stays, no message.
    static constexpr int RefusedByUser = -1;

    // 0 when the choices are taken (written into the printer's set-up and the request);
    // otherwise the engine text that refuses them (32 no pages, 8 no printer, 1020 a printer
    // that cannot print) and nothing is written.
    int Accept(TrpPrinter& printer, TrpPageRequest& request) const;
    // The same with the file output: a missing file name refuses with text 33, an existing
    // file asks ConfirmReplace (RefusedByUser on no); taken, the dialog's PrintToFile,
    // PrintToArchive, DeviceType and file names say where the pages go. A file output needs no
    // usable printer; the PDF printer always prints to its file. The background choice is taken
    // too.
    int Accept(TrpCustomPrintDialog& dialog) const;

private:
    // The PDF file's place among the file types; -1 when it is not offered.
    int FPdfFileType = -1;
    QString FPdfFileName; // the file the dialog proposed for it
    int Accept(TrpPrinter& printer, TrpPageRequest& request, bool toFile) const;
};
