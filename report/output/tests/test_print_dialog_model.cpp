// The print dialog without widgets: the printers it lists, the PDF printer among them where the
// dialog offers the PDF file, and where a confirmed choice sends the pages.

#include "FakePrinterList.h"

#include "Archive.h"
#include "EngineTexts.h"
#include "PrintDialogModel.h"
#include "PrinterDevice.h"
#include "ReportForms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A dialog's fields as the producer fills them.
class TFields : public TrpCustomPrintDialog {
public:
    // Nothing here runs the dialog; the tests use it only as a holder of fields, so a fixed cancel
    // is enough.
    int ShowModal() override { return rpModalCancel; }
};

// Tests compare this with the model's printer names and pass it to ChoosePrinter, so it has to
// match the text the model lists, letter for letter.
const QString Pdf = QStringLiteral("Print to File (PDF)");

// gtest builds a new fixture for each test, so Fields start fresh there. Within one test they are
// shared: what a loop pass or an Accept writes into them is what the next Load reads, unless the
// test sets it again.
class PrintDialogModel : public ::testing::Test {
protected:
    void SetUp() override { RegisterPrinterDeviceClass(); }
    // The model loaded from the printer and the dialog's fields.
    TrpPrintDialogModel Load(TrpPrinter& printer) {
        // Fields takes the printer's address, so the caller's printer must live until the last
        // Accept. Loops that build a printer per case point Fields at the new one through this
        // call.
        Fields.Printer = &printer;
        Fields.PageRequest = &Request;
        TrpPrintDialogModel model;
        model.Load(printer, Request, 1);
        // The offered outputs, device type and file name come from Fields, so a test sets these
        // before calling Load. Background printing is not loaded here; the test that needs it
        // makes that call itself.
        model.LoadFileOutput(Fields);
        return model;
    }
    TFields Fields;
    TrpPageRequest Request;
    QTemporaryDir Folder;
};

TEST_F(PrintDialogModel, ThePdfPrinterIsListedWhereThePdfFileIsOfferedAndChosenWithoutOtherPrinters) {
    TFakePrinterList none;
    const auto office = OnePrinter({PaperA4});
    struct TCase {
        const char* What;
        // A reference, so one table can hold both the empty list and the one office owns; both are
        // declared before the table and outlive it.
        const TrpPrinterList& Printers;
        bool AllowFile;
        QString DeviceType;
        QStringList Names;
        QString Chosen;
        bool ToFile;
    };
    // Names has "Default" first, then the real printers, then the PDF printer. The last two pairs
    // of results differ only by the offer: with device "PDFFile" and the file allowed, the PDF
    // printer is chosen; with the file not allowed, the same device falls back to "Default" and no
    // file. Without any printer or file the list is empty, yet the chosen name is still "Default".
    const TCase cases[] = {
        {"no printer: the PDF printer", none, true, "Printer", {Pdf}, Pdf, true},
        {"no printer, no file offered: nothing", none, false, "Printer", {}, "Default", false},
        {"a printer: it stays chosen",
         *office,
         true,
         "Printer",
         {"Default", "Office", Pdf},
         "Default",
         false},
        {"the report's device is the PDF file",
         *office,
         true,
         "PDFFile",
         {"Default", "Office", Pdf},
         Pdf,
         true},
        {"a printer, no file offered", *office, false, "PDFFile", {"Default", "Office"}, "Default", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TrpPrinter printer(c.Printers);
        Fields.AllowPrintToFile = c.AllowFile;
        Fields.DeviceType = c.DeviceType;
        Fields.TextFileName = Folder.filePath("Condominio.pdf");
        const TrpPrintDialogModel model = Load(printer);
        EXPECT_EQ(model.PrinterNames, c.Names);
        EXPECT_EQ(model.PrinterName, c.Chosen);
        EXPECT_EQ(model.PdfPrinterChosen(), c.Chosen == Pdf);
        EXPECT_EQ(model.PrintToFile, c.ToFile);
        if (c.ToFile) {
            EXPECT_EQ(model.FileName, Fields.TextFileName);
        }
    }
}

TEST_F(PrintDialogModel, ThePdfPrinterWritesTheProposedFileAndAnotherPrinterPrintsAgain) {
    const auto office = OnePrinter({PaperA4});
    TrpPrinter printer(*office);
    Fields.AllowPrintToFile = true;
    Fields.DeviceType = "Printer";
    Fields.TextFileName = Folder.filePath("Condominio.pdf");
    TrpPrintDialogModel model = Load(printer);
    EXPECT_EQ(model.PrinterName, "Default");

    // Choosing the PDF printer is enough to turn file output on and to propose the name from the
    // fields; the test sets neither itself.
    model.ChoosePrinter(Pdf);
    EXPECT_TRUE(model.PrintToFile);
    EXPECT_EQ(model.FileName, Fields.TextFileName);
    model.PrintToFile = false; // the PDF printer writes its file all the same
    // Accept returns 0 when it has taken the choice and written it to the fields, otherwise a
    // number for the refusal: 33 below for an empty file name, 8 in the next test for no printer.
    ASSERT_EQ(model.Accept(Fields), 0);
    EXPECT_TRUE(Fields.PrintToFile);
    EXPECT_EQ(Fields.DeviceType, PdfFileDeviceName());
    EXPECT_EQ(Fields.TextFileName, Folder.filePath("Condominio.pdf"));
    EXPECT_EQ(printer.GetPrinterSetup().PrinterName(), "Default"); // the set-up keeps its printer

    // Without a name there is nothing to write to.
    model.FileName.clear();
    EXPECT_EQ(model.Accept(Fields), 33);

    // A real printer turns file output off, so Accept passes although the test emptied the file
    // name just before and gave no new one.
    model.ChoosePrinter("Office");
    EXPECT_FALSE(model.PrintToFile);
    ASSERT_EQ(model.Accept(Fields), 0);
    EXPECT_FALSE(Fields.PrintToFile);
    EXPECT_EQ(printer.GetPrinterSetup().PrinterName(), "Office");

    // Back on the PDF printer, the proposed file again.
    model.ChoosePrinter(Pdf);
    EXPECT_EQ(model.FileName, Fields.TextFileName);
}

TEST_F(PrintDialogModel, WithoutPrintersThePdfPrinterStillPrintsWhereNothingElseCan) {
    TFakePrinterList none;
    TrpPrinter printer(none);
    Fields.AllowPrintToFile = true;
    Fields.DeviceType = "Printer";
    // Kept in a variable of its own because Accept overwrites the field: "Impianto" goes in and
    // "Impianto.pdf" comes out.
    const QString file = Folder.filePath("Impianto");
    Fields.TextFileName = file;
    TrpPrintDialogModel model = Load(printer);
    ASSERT_TRUE(model.PdfPrinterChosen());
    ASSERT_EQ(model.Accept(Fields), 0);
    EXPECT_TRUE(Fields.PrintToFile);
    EXPECT_EQ(Fields.TextFileName, file + ".pdf"); // the extension added

    // The file output not offered: no printer at all, refused with text 8.
    Fields.AllowPrintToFile = false;
    model = Load(printer);
    EXPECT_TRUE(model.PrinterNames.isEmpty());
    EXPECT_EQ(model.Accept(Fields), 8);
}

} // namespace

// The file devices are offered with their descriptions in the report's language, as the print
// dialog lists them; choosing one sends the pages to its file with its default extension.
TEST_F(PrintDialogModel, TheFileDevicesAreOfferedInTheReportsLanguage) {
    RegisterTextFileDevices();
    RegisterArchiveDevice();
    const auto office = OnePrinter({PaperA4});
    TrpPrinter printer(*office);
    Fields.AllowPrintToFile = true;
    Fields.AllowPrintToArchive = true;
    Fields.DeviceType = "ReportTextFile";
    Fields.TextFileName = Folder.filePath("listino");
    // Joins the two parallel lists by index, as in "TextFile=Text File", so a check fails also
    // when a description stands beside the wrong device.
    const auto offered = [](const TrpPrintDialogModel& model) {
        QStringList pairs;
        for (qsizetype i = 0; i < model.FileTypeNames.size(); ++i)
            pairs << model.FileTypeNames[i] + "=" + model.FileTypeDescriptions[i];
        return pairs;
    };
    TrpPrintDialogModel model = Load(printer);
    const QStringList english = offered(model);
    EXPECT_TRUE(english.contains("TextFile=Text File")) << english.join(", ").toStdString();
    EXPECT_TRUE(english.contains("ReportTextFile=Report Emulation Text File"));
    EXPECT_TRUE(english.contains("ArchiveFile=Archive File"));
    EXPECT_TRUE(model.PrintToFile);
    // FileType is an index into the names; value() gives an empty string for an index out of
    // range, so a wrong one fails the check rather than stopping the run.
    EXPECT_EQ(model.FileTypeNames.value(model.FileType), "ReportTextFile");
    ASSERT_EQ(model.Accept(Fields), 0);
    EXPECT_TRUE(Fields.PrintToFile);
    EXPECT_FALSE(Fields.PrintToArchive);
    EXPECT_EQ(Fields.DeviceType, "ReportTextFile");
    EXPECT_EQ(Fields.TextFileName, Folder.filePath("listino.txt"));
    EXPECT_EQ(Fields.DeviceFileFilter, "Text files|*.TXT|All files|*.*");

    TrpResourceManager& manager = TrpResourceManager::Get();
    // The resource manager is shared beyond this test, so its folder is kept here and put back
    // below.
    const QString folderBefore = manager.ModuleFolder();
    manager.SetModuleFolder(QStringLiteral(ONDA_TEXTS_DIR));
    manager.AddModule(EngineModuleName());
    ASSERT_TRUE(manager.SetLanguage(lgItalian));
    // A new model is loaded while Italian is in force and its texts are copied out, so the
    // language can be restored before the checks, whose failure then leaves nothing changed for
    // later tests.
    const QStringList italian = offered(Load(printer));
    manager.SetLanguage(lgDefault);
    manager.SetModuleFolder(folderBefore);
    EXPECT_TRUE(italian.contains("TextFile=File di testo")) << italian.join(", ").toStdString();
    EXPECT_TRUE(italian.contains("ReportTextFile=File di testo di emulazione del report"));
    EXPECT_TRUE(italian.contains("ArchiveFile=File di archivio"));
    // Only the description is translated; the device's name is the same key in both languages.
    EXPECT_TRUE(italian.contains(PdfFileDeviceName() + "=File PDF"));
    EXPECT_TRUE(english.contains(PdfFileDeviceName() + "=PDF File"));
}

namespace {

TEST_F(PrintDialogModel, BackgroundPrintingIsOfferedWhenEnabledOutsideTheDesignerAndTakenOnOk) {
    const auto office = OnePrinter({PaperA4});
    struct TCase {
        const char* What;
        bool Enabled, Active, Designing;
        bool Shown, Checked;
        bool Choice, ActiveAfter;
    };
    // The hidden rows choose the opposite of the current state, so an ignored choice can be seen:
    // when designing, active is true, the choice is false, and active must still be true after
    // Accept.
    const TCase cases[] = {
        {"not enabled: hidden, the choice ignored", false, false, false, false, false, true, false},
        {"enabled: shown unchecked, checked on OK", true, false, false, true, false, true, true},
        {"active: shown checked, unchecked on OK", true, true, false, true, true, false, false},
        {"designing: hidden, the settings kept", true, true, true, false, true, false, true},
    };
    for (const TCase& c : cases) {
        TrpPrinter printer(*office);
        Fields.BackgroundPrintSettings.SetEnabled(c.Enabled);
        Fields.BackgroundPrintSettings.SetActive(c.Active);
        Fields.Designing = c.Designing;
        TrpPrintDialogModel model = Load(printer);
        // Needed after the fixture's Load, which leaves background printing out; it reads the
        // settings and Designing set just above.
        model.LoadBackgroundPrinting(Fields);
        EXPECT_EQ(model.ShowBackgroundPrinting, c.Shown) << c.What;
        EXPECT_EQ(model.BackgroundPrinting, c.Checked) << c.What;
        model.BackgroundPrinting = c.Choice;
        ASSERT_EQ(model.Accept(Fields), 0) << c.What;
        EXPECT_EQ(Fields.BackgroundPrintSettings.Active(), c.ActiveAfter) << c.What;
    }
}

} // namespace

// The PDF file offered alone: of the file types only the PDF, with its printer; with an archive
// beside it, the archive too, and never a text file.
TEST_F(PrintDialogModel, ThePdfFileIsOfferedWithoutTheTextFiles) {
    RegisterTextFileDevices();
    RegisterArchiveDevice();
    const auto office = OnePrinter({PaperA4});
    TrpPrinter printer(*office);
    Fields.AllowPrintToPdf = true;
    Fields.DeviceType = "Printer";
    Fields.TextFileName = Folder.filePath("distinta.pdf");
    // Only the archive flag is set anew per pass. The second pass therefore starts with the device
    // type and file name that the first Accept wrote, and must still give the same PDF file.
    for (const bool archive : {false, true}) {
        SCOPED_TRACE(archive);
        Fields.AllowPrintToArchive = archive;
        TrpPrintDialogModel model = Load(printer);
        EXPECT_TRUE(model.ShowPrintToFile);
        const QStringList expected =
            archive ? QStringList{"ArchiveFile", PdfFileDeviceName()} : QStringList{PdfFileDeviceName()};
        QStringList names = model.FileTypeNames;
        // The order of registration is not what is tested, so the names are sorted; the expected
        // list has to be written in sorted order too.
        names.sort();
        EXPECT_EQ(names, expected);
        EXPECT_EQ(model.PrinterNames, QStringList({"Default", "Office", Pdf}));
        model.ChoosePrinter(Pdf);
        ASSERT_EQ(model.Accept(Fields), 0);
        EXPECT_EQ(Fields.DeviceType, PdfFileDeviceName());
        EXPECT_EQ(Fields.TextFileName, Folder.filePath("distinta.pdf"));
    }
}
