// The report engine's Qt dialogs on real widgets: the print dialog's page range, its refusal,
// and the cancel dialog's text and button.

#include "EngineTexts.h"
#include "FakePrinterList.h"
#include "PrinterDevice.h"
#include "AutoSearchDialog.h"
#include "ReportDialogs.h"
#include "SearchCriterionKit.h"
#include "UIServices.h"
#include "WidgetEnvironment.h"
#include "WidgetNames.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {

// Looks through the whole tree below the dialog for a control that matches both the type and the
// object name. A missing one is reported as a failure with its name, but the test goes on and gets
// null, so a caller that uses the result at once relies on the control being there. Where two
// pages of a dialog may hold the same name, search the page itself instead.
template <class T>
T* Child(QDialog& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(child) << name;
    return child;
}

// Gives each test one set of scripted UI services, which record the message boxes a dialog asks
// for, together with a printer and a page request for the dialog to fill. The dialogs write their
// result into Printer and Request only on an accepted OK, and the tests read it back from there.
class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override { SetUIServices(&Services); }
    // The services are a member of the fixture, so the global pointer has to be cleared before the
    // fixture and its members are destroyed.
    void TearDown() override { SetUIServices(nullptr); }
    TScriptedUIServices Services;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    // Built from the list above, so Printers must stay declared before it: members are made in
    // this order and destroyed in the reverse one.
    TrpPrinter Printer{*Printers};
    TrpPageRequest Request;
};

// Presses OK once with a usable page range and once with an unusable one, and checks that a
// refused OK leaves both the page request and the printer setup as they were.
TEST_F(PrintDialogTest, PageRangesAndRefusal) {
    struct Case {
        const char* text;
        QStringList pages; // none: refused
    };
    // "1,3,5-7" is two single pages and a range, and the range is spread out, which gives five
    // entries. "abc" holds no page at all, so OK is refused.
    const Case cases[] = {
        {"1,3,5-7", {"1", "3", "5", "6", "7"}},
        {"abc", {}},
    };
    for (const Case& c : cases) {
        // Both cases share the fixture, so what the first one leaves behind (page list, 3 copies)
        // is put back first. Otherwise the second could not show that a refused OK changes
        // nothing.
        Services.Clear();
        Request.Reset();
        Printer.GetPrinterSetup().SetCopies(1);
        TrpPrintDialog form;
        form.Printer = &Printer;
        form.PageRequest = &Request;
        const std::unique_ptr<QDialog> dialog = form.CreateDialog();
        EXPECT_EQ(dialog->objectName(), "TrpPrintDialog");
        // The text is sent as key presses, as a user would type it, because the choice of "Pages"
        // is expected to follow the typing.
        QTest::keyClicks(Child<QLineEdit>(*dialog, "edtPageRange"), c.text);
        EXPECT_TRUE(Child<QRadioButton>(*dialog, "rdbPages")->isChecked()); // typing chose "Pages"
        // The setup was put at 1 copy above, so 3 tells an accepted OK from a refused one.
        Child<QSpinBox>(*dialog, "edtCopies")->setValue(3);
        Child<QPushButton>(*dialog, "btnOK")->click();
        if (c.pages.isEmpty()) {
            // An ASSERT rather than an EXPECT, as the next line reads the first request and must
            // not run on an empty list.
            ASSERT_EQ(Services.Requests().size(), 1);
            EXPECT_EQ(Services.Requests()[0].Text, "No pages entered.");
            EXPECT_EQ(dialog->result(), 0); // still open
            EXPECT_EQ(Request.PageSetting, psAll);
            EXPECT_EQ(Printer.GetPrinterSetup().Copies(), 1);
        } else {
            EXPECT_TRUE(Services.Requests().isEmpty());
            EXPECT_EQ(dialog->result(), rpModalOk);
            EXPECT_EQ(Request.PageSetting, psPageList);
            EXPECT_EQ(Request.PageList, c.pages);
            EXPECT_EQ(Printer.GetPrinterSetup().Copies(), 3);
        }
    }
}

// The opposite direction: the dialog shows what the request and the printer setup already hold.
// The list of "2" and "4" appears joined as "2,4"; choosing "All" empties the field, and OK then
// replaces psPageList with psAll in the same request.
TEST_F(PrintDialogTest, ShowsTheRequestAndTheSetup) {
    Request.PageSetting = psPageList;
    Request.PageList = QStringList{"2", "4"};
    Printer.GetPrinterSetup().SetCollation(false);
    TrpPrintDialog form;
    form.Printer = &Printer;
    form.PageRequest = &Request;
    const std::unique_ptr<QDialog> dialog = form.CreateDialog();
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edtPageRange")->text(), "2,4");
    EXPECT_FALSE(Child<QCheckBox>(*dialog, "cbxCollate")->isChecked());
    Child<QRadioButton>(*dialog, "rdbAll")->click();
    EXPECT_TRUE(Child<QLineEdit>(*dialog, "edtPageRange")->text().isEmpty());
    Child<QPushButton>(*dialog, "btnOK")->click();
    EXPECT_EQ(Request.PageSetting, psAll);
}

// Runs with background printing disabled and enabled. The box is checked in both runs, even while
// hidden, so the disabled run shows that a checked box alone does not make the setting active.
TEST_F(PrintDialogTest, TheBackgroundCheckBoxIsOfferedWhenEnabledAndTakenOnOk) {
    for (const bool enabled : {false, true}) {
        TrpPrintDialog form;
        form.Printer = &Printer;
        form.PageRequest = &Request;
        form.BackgroundPrintSettings.SetEnabled(enabled);
        const std::unique_ptr<QDialog> dialog = form.CreateDialog();
        // The dialog has to be shown here: isVisible() is false for a child as long as its window
        // is not on screen.
        dialog->show();
        auto* background = Child<QCheckBox>(*dialog, "cbxBackgroundPrinting");
        EXPECT_EQ(background->isVisible(), enabled);
        // Compared with the engine's own message and not with a literal, so the check does not
        // depend on the wording.
        EXPECT_EQ(background->text(), GetEngineMessage(1073));
        EXPECT_FALSE(background->isChecked());
        background->setChecked(true);
        Child<QPushButton>(*dialog, "btnOK")->click();
        EXPECT_EQ(form.BackgroundPrintSettings.Active(), enabled) << enabled;
    }
}

// First checks that the file panel is hidden unless file output is allowed, then runs OK through
// refusals, the replace question and the completion of the file name. The form's fields take the
// file only when the dialog closes with OK.
TEST_F(PrintDialogTest, PrintToFile) {
    RegisterPrinterDeviceClass(); // with the PDF file among the file types
    {
        TrpPrintDialog form; // no file output allowed: no panel
        form.Printer = &Printer;
        form.PageRequest = &Request;
        const std::unique_ptr<QDialog> dialog = form.CreateDialog();
        // isHidden() and not isVisible(), because this dialog is never shown: its children are all
        // invisible then, but only those hidden on purpose report isHidden().
        EXPECT_TRUE(Child<QWidget>(*dialog, "pnlPrintToFile")->isHidden());
    }
    const QTemporaryDir folder;
    const QString existing = folder.filePath("old.pdf");
    // Opening for writing creates an empty file, and the temporary object closes it at the end of
    // the statement. The replace question needs no more than that the file exists.
    QFile(existing).open(QIODevice::WriteOnly);
    struct Case {
        const char* What;
        QString Name;
        const char* Pages; // empty: all pages
        std::optional<TMsgResult> Answer; // to the question whether to replace
        QString Message;                  // the refusal shown; empty when none
        QString Written;                  // the file taken; empty: the dialog stays
    };
    // In each refused case only one thing is wrong: "no pages" has a good file name, and "no name"
    // leaves the pages at all. The last two rows show how the name is completed: "new" becomes
    // "new.pdf", and "new." becomes "new.pdf" too, without a second dot.
    const Case cases[] = {
        {"no name", "", "", {}, "Please specify file name before continuing.", ""},
        {"no pages", folder.filePath("a.pdf"), "abc", {}, "No pages entered.", ""},
        {"existing, kept", existing, "", TMsgResult::No, existing + " already exists.\nDo you want to replace it?", ""},
        {"existing, replaced", existing, "", TMsgResult::Yes, existing + " already exists.\nDo you want to replace it?",
         existing},
        {"extension added", folder.filePath("new"), "2-3", {}, "", folder.filePath("new.pdf")},
        {"trailing dot", folder.filePath("new."), "", {}, "", folder.filePath("new.pdf")},
    };
    for (const Case& c : cases) {
        Services.Clear();
        // Tests whether an answer is present, not which one it is, so No is scripted just like
        // Yes. It must be in place before OK is clicked, since the question is asked during the
        // click.
        if (c.Answer) Services.AnswerMessage(*c.Answer);
        Request.Reset();
        TrpPrintDialog form;
        form.Printer = &Printer;
        form.PageRequest = &Request;
        form.AllowPrintToFile = true;
        const std::unique_ptr<QDialog> dialog = form.CreateDialog();
        auto* toFile = Child<QCheckBox>(*dialog, "cbxPrintToFile");
        auto* name = Child<QLineEdit>(*dialog, "edtPrintToFileName");
        EXPECT_FALSE(Child<QWidget>(*dialog, "pnlPrintToFile")->isHidden());
        EXPECT_EQ(Child<QComboBox>(*dialog, "cbxPrintToFileTypes")->currentText(), "PDF File");
        EXPECT_FALSE(toFile->isChecked()); // the report prints to the printer
        EXPECT_FALSE(name->isEnabled());
        toFile->click();
        EXPECT_TRUE(name->isEnabled());
        name->setText(c.Name);
        // An empty string begins with its terminating zero, so nothing is typed and the request
        // stays at all pages.
        if (*c.Pages) QTest::keyClicks(Child<QLineEdit>(*dialog, "edtPageRange"), c.Pages);
        Child<QPushButton>(*dialog, "btnOK")->click();
        // The replace question is recorded as a request as well, so "existing, replaced" expects
        // one message and yet an accepted dialog.
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(Services.Requests().isEmpty()) << c.What;
        } else {
            ASSERT_EQ(Services.Requests().size(), 1) << c.What;
            EXPECT_EQ(Services.Requests()[0].Text, c.Message) << c.What;
        }
        // Written decides these four checks together. With "new" the result is rpModalOk,
        // PrintToFile is true, the name ends in "new.pdf" and the device is "PDFFile"; with a
        // refusal the result is 0 and the form's fields keep their initial values.
        EXPECT_EQ(dialog->result(), c.Written.isEmpty() ? 0 : rpModalOk) << c.What;
        EXPECT_EQ(form.PrintToFile, !c.Written.isEmpty()) << c.What;
        EXPECT_EQ(form.TextFileName, c.Written) << c.What;
        EXPECT_EQ(form.DeviceType, c.Written.isEmpty() ? QString() : QStringLiteral("PDFFile")) << c.What;
    }
}

// Without printers the PDF printer is the dialog's printer: listed, chosen, writing the
// proposed file; "no printer" shows only where no PDF file can be written either.
TEST(PrintDialogWithoutPrinters, ChoosesThePdfPrinter) {
    // This test stands outside the fixture, so it installs its own services and takes them away
    // again at its end.
    TScriptedUIServices services;
    SetUIServices(&services);
    RegisterPrinterDeviceClass();
    TFakePrinterList none;
    TrpPrinter printer(none);
    TrpPageRequest request;
    TrpPrintDialog form;
    form.Printer = &printer;
    form.PageRequest = &request;
    form.AllowPrintToFile = true;
    // Starts as the paper device, so that the "PDFFile" read after OK can only come from the
    // dialog's choice.
    form.DeviceType = "Printer";
    const QTemporaryDir folder;
    form.TextFileName = folder.filePath("Condominio.pdf");
    const std::unique_ptr<QDialog> dialog = form.CreateDialog();
    EXPECT_TRUE(Child<QLabel>(*dialog, "lblNoPrintersInstalled")->isHidden());
    auto* printers = Child<QComboBox>(*dialog, "cbxPrinters");
    EXPECT_FALSE(printers->isHidden());
    ASSERT_EQ(printers->count(), 1);
    EXPECT_EQ(printers->currentText(), "Print to File (PDF)");
    EXPECT_FALSE(Child<QPushButton>(*dialog, "btnPrinterProperties")->isEnabled());
    auto* toFile = Child<QCheckBox>(*dialog, "cbxPrintToFile");
    EXPECT_TRUE(toFile->isChecked());
    EXPECT_FALSE(toFile->isEnabled()); // the PDF printer only writes its file
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edtPrintToFileName")->text(), form.TextFileName);
    Child<QPushButton>(*dialog, "btnOK")->click();
    EXPECT_EQ(dialog->result(), rpModalOk);
    // The temporary folder is new and does not hold the proposed file, so OK has no reason to ask
    // about replacing it.
    EXPECT_TRUE(services.Requests().isEmpty());
    EXPECT_TRUE(form.PrintToFile);
    EXPECT_EQ(form.DeviceType, "PDFFile");

    // No file output offered: no printer to print on.
    form.AllowPrintToFile = false;
    // The first OK left this true. It is cleared so that the last check of it speaks for the
    // second dialog alone.
    form.PrintToFile = false;
    const std::unique_ptr<QDialog> again = form.CreateDialog();
    EXPECT_FALSE(Child<QLabel>(*again, "lblNoPrintersInstalled")->isHidden());
    Child<QPushButton>(*again, "btnOK")->click();
    EXPECT_EQ(again->result(), 0);
    // The services are not cleared between the two dialogs, but the list was found empty after the
    // first, so this one request belongs to the second.
    ASSERT_EQ(services.Requests().size(), 1);
    EXPECT_EQ(services.Requests()[0].Text, "There are no printers connected to your computer.");
    EXPECT_FALSE(form.PrintToFile);
    SetUIServices(nullptr);
}

// Beside a printer, choosing the PDF printer checks the file output and another printer gives
// the paper back.
TEST_F(PrintDialogTest, ThePdfPrinterChoosesTheFileAndAnotherPrinterThePaper) {
    // Switches from the paper printer to the PDF printer, back to a paper one and to the PDF
    // printer again, and checks at each step that the file box, the name field and the properties
    // button follow the choice.
    RegisterPrinterDeviceClass();
    TrpPrintDialog form;
    form.Printer = &Printer;
    form.PageRequest = &Request;
    form.AllowPrintToFile = true;
    const QTemporaryDir folder;
    form.TextFileName = folder.filePath("Condominio.pdf");
    const std::unique_ptr<QDialog> dialog = form.CreateDialog();
    auto* printers = Child<QComboBox>(*dialog, "cbxPrinters");
    auto* toFile = Child<QCheckBox>(*dialog, "cbxPrintToFile");
    auto* name = Child<QLineEdit>(*dialog, "edtPrintToFileName");
    auto* properties = Child<QPushButton>(*dialog, "btnPrinterProperties");
    EXPECT_EQ(printers->currentText(), "Default");
    // The index counts from 0, so two entries stand before the PDF printer. The selections below
    // rely on this position.
    EXPECT_EQ(printers->findText("Print to File (PDF)"), 2);
    EXPECT_FALSE(toFile->isChecked());
    printers->setCurrentIndex(2);
    // Checked and locked: while the PDF printer is chosen the output can only be a file, so the
    // box may not be cleared by hand.
    EXPECT_TRUE(toFile->isChecked());
    EXPECT_FALSE(toFile->isEnabled());
    EXPECT_TRUE(name->isEnabled());
    EXPECT_EQ(name->text(), form.TextFileName);
    EXPECT_FALSE(properties->isEnabled());
    // On a list that cannot be edited, setCurrentText() selects the entry with this text and does
    // nothing if there is none.
    printers->setCurrentText("Office");
    EXPECT_FALSE(toFile->isChecked());
    EXPECT_TRUE(toFile->isEnabled());
    EXPECT_FALSE(name->isEnabled());
    EXPECT_TRUE(properties->isEnabled());
    printers->setCurrentIndex(2);
    // A name without extension, to show that the ending is added on this way to the file too:
    // "altro" becomes "altro.pdf".
    name->setText(folder.filePath("altro"));
    Child<QPushButton>(*dialog, "btnOK")->click();
    EXPECT_EQ(dialog->result(), rpModalOk);
    EXPECT_TRUE(form.PrintToFile);
    EXPECT_EQ(form.TextFileName, folder.filePath("altro.pdf"));
}

// The registered no-data dialog says so and closes with OK, by the button or by Escape.
TEST(NoDataDialog, InformsAndClosesWithOk) {
    RegisterReportForms();
    const std::unique_ptr<TrpCustomNoDataDialog> registered =
        CreateReportForm<TrpCustomNoDataDialog>(TrpFormKind::NoDataDialog);
    // The registry hands the form out as its base class. The cast proves that the Qt dialog is the
    // one registered, while the unique_ptr above keeps owning it.
    auto* form = dynamic_cast<TrpNoDataDialog*>(registered.get());
    ASSERT_NE(form, nullptr);
    QDialog& dialog = *form->Dialog();
    EXPECT_EQ(dialog.windowTitle(), "No Data Found");
    EXPECT_EQ(Child<QLabel>(dialog, "memMessage")->text(), "No data found for this report.");
    EXPECT_EQ(Child<QPushButton>(dialog, "btnOK")->text(), "OK");
    for (const bool escape : {false, true}) {
        // ShowModal() does not return until the dialog closes, so the closing action is queued
        // beforehand and runs once the dialog's event loop turns. The flag is captured by value,
        // and the dialog as context object drops the call if the dialog is gone.
        QTimer::singleShot(0, &dialog, [&dialog, escape] {
            if (escape) QTest::keyClick(&dialog, Qt::Key_Escape);
            else Child<QPushButton>(dialog, "btnOK")->click();
        });
        // Both passes use the same form, which therefore has to open again after it was closed. A
        // plain QDialog rejects on Escape with result 0; here Escape must count as OK.
        EXPECT_EQ(form->ShowModal(), rpModalOk) << (escape ? "Escape" : "OK");
    }
}

// Clicking the button must call OnCancel once and set Cancelled(). A second form with cancelling
// disallowed checks that its button is disabled while the work runs.
TEST(CancelDialog, ShowsProgressAndCancels) {
    TrpCancelDialogForm form;
    int cancels = 0;
    form.OnCancel = [&] { ++cancels; };
    form.SetStatusText("Printing page 1 for report Demo on the Office");
    EXPECT_EQ(Child<QLabel>(*form.Dialog(), "memMessage")->text(), "Printing page 1 for report Demo on the Office");
    Child<QPushButton>(*form.Dialog(), "btnCancel")->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(form.Cancelled());

    TrpCancelDialogForm locked;
    // Set before the dialog starts, since the button is checked from inside the started work.
    locked.AllowCancel = false;
    bool ran = false;
    // The work closes the dialog itself, as its only way out by button is disabled. The flag then
    // proves that the check inside the callback was really reached.
    locked.ShowModalAndStart([&] {
        ran = true;
        EXPECT_FALSE(Child<QPushButton>(*locked.Dialog(), "btnCancel")->isEnabled());
        locked.Close();
    });
    EXPECT_TRUE(ran);
}

// Writes a small Italian module, makes the dialogs in the default language first and switches
// afterwards, so it checks that dialogs already made take over new texts and that texts missing
// from the module stay in English.
TEST_F(PrintDialogTest, TextsFollowTheLanguage) {
    TrpResourceManager& manager = TrpResourceManager::Get();
    // The resource manager is shared by the whole program, so the folder is remembered here and
    // put back at the end, along with the default language, for the tests that follow.
    const QString folderBefore = manager.ModuleFolder();
    const QTemporaryDir folder;
    QFile module(QDir(folder.path()).filePath("rpPrint.ita"));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    // Each entry is a line of three parts divided by tabs: the group, the message number and the
    // quoted text. Only four messages are given, so the others have no translation to find.
    module.write("engine\t22\t\"Stampa\"\nengine\t1010\t\"&Nome\"\nengine\t17\t\"Conferma\"\n"
                 "engine\t5\t\"Annulla la stampa adesso, subito\"\n");
    // Closing writes out the buffered text; the manager can find the entries in the file only
    // after that.
    module.close();
    manager.SetModuleFolder(folder.path());
    manager.AddModule(EngineModuleName());

    TrpPrintDialog form;
    form.Printer = &Printer;
    form.PageRequest = &Request;
    const std::unique_ptr<QDialog> dialog = form.CreateDialog();
    TrpCancelDialogForm cancel;
    auto* cancelButton = Child<QPushButton>(*cancel.Dialog(), "btnCancel");
    // Taken while the button still has its short English text, for the comparison after the
    // switch.
    const int narrow = cancelButton->width();
    EXPECT_EQ(dialog->windowTitle(), "Print");
    EXPECT_EQ(Child<QLabel>(*dialog, "lblPrinterName")->text(), "&Name:");

    ASSERT_TRUE(manager.SetLanguage(lgItalian));
    // Changing the manager's language comes first; these calls then make the existing dialogs
    // fetch their texts again.
    form.SetLanguage(0);
    cancel.SetLanguage(0);
    EXPECT_EQ(dialog->windowTitle(), "Stampa");
    // The module holds "&Nome" without a colon, so the dialog adds the colon itself, as it does in
    // "&Name:".
    EXPECT_EQ(Child<QLabel>(*dialog, "lblPrinterName")->text(), "&Nome:");
    EXPECT_EQ(Child<QPushButton>(*dialog, "btnOK")->text(), "Conferma");
    EXPECT_EQ(Child<QRadioButton>(*dialog, "rdbAll")->text(), "&All"); // untranslated: the program's own
    // The module above has no entry for this text or for the cancel dialog's title on the next
    // line.
    EXPECT_EQ(cancel.Dialog()->windowTitle(), "Printing");
    EXPECT_EQ(cancelButton->text(), "Annulla la stampa adesso, subito");
    // The button is as wide as its text in its own font plus 30 pixels: a text of 200 pixels gives
    // 230.
    EXPECT_EQ(cancelButton->width(), cancelButton->fontMetrics().horizontalAdvance(cancelButton->text()) + 30);
    EXPECT_GT(cancelButton->width(), narrow); // a long text widens the button

    manager.SetLanguage(lgDefault);
    manager.SetModuleFolder(folderBefore);
}

// The Italian module the program ships: the dialog, the PDF printer and the cancel dialog
// speak Italian, nothing of them is left in English.
TEST_F(PrintDialogTest, TheShippedItalianTextsLeaveNothingInEnglish) {
    // Uses the module folder given by a compile-time macro instead of a written one. As in the
    // test above, folder and language are put back at the end because the manager is shared.
    TrpResourceManager& manager = TrpResourceManager::Get();
    const QString folderBefore = manager.ModuleFolder();
    manager.SetModuleFolder(QStringLiteral(ONDA_TEXTS_DIR));
    manager.AddModule(EngineModuleName());
    ASSERT_TRUE(manager.SetLanguage(lgItalian));
    RegisterPrinterDeviceClass();
    // An empty printer list in place of the fixture's, so that the PDF printer is the chosen one
    // and its translated name can be read from the box.
    TFakePrinterList none;
    TrpPrinter printer(none);
    TrpPrintDialog form;
    form.Printer = &printer;
    form.PageRequest = &Request;
    form.AllowPrintToFile = true;
    // Made after the language was set, so it needs no SetLanguage() call of its own to come up in
    // Italian.
    const std::unique_ptr<QDialog> dialog = form.CreateDialog();
    EXPECT_EQ(dialog->windowTitle(), "Stampa");
    const std::pair<const char*, QString> texts[] = {
        {"bvlPrinter", "Stampante"},
        {"bvlPageRange", "Intervallo di pagine"},
        {"bvlCopies", "Copie"},
        {"cbxPrintToFile", "Stampa su file"},
        {"lblPrintToFileWhere", "Dove:"},
        {"lblPrintToFileType", "Tipo:"},
        {"rdbAll", "&Tutte"},
        {"lblNumberOfCopies", "Numero di &copie:"},
        {"btnCancel", "Annulla"},
        {"lblNoPrintersInstalled", "Nessuna stampante \u00e8 collegata al computer."},
    };
    for (const auto& [name, text] : texts) {
        // Looked up as a plain QWidget, since the names in the table belong to group boxes, labels
        // and buttons alike.
        QWidget* widget = dialog->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(widget) << name;
        // A group box has a title where the others have a text, and QAbstractButton covers push
        // buttons, check boxes and radio buttons. A widget of another kind leaves this empty and
        // so fails the comparison. Hidden widgets are compared as well.
        QString shown;
        if (auto* box = qobject_cast<QGroupBox*>(widget))
            shown = box->title();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            shown = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            shown = button->text();
        EXPECT_EQ(shown, text) << name;
    }
    EXPECT_EQ(Child<QComboBox>(*dialog, "cbxPrinters")->currentText(), "Stampa su file (PDF)");
    EXPECT_EQ(Child<QComboBox>(*dialog, "cbxPrintToFileTypes")->currentText(), "File PDF");
    TrpCancelDialogForm cancel;
    cancel.SetLanguage(0);
    EXPECT_EQ(cancel.Dialog()->windowTitle(), "Stampa in corso");
    manager.SetLanguage(lgDefault);
    manager.SetModuleFolder(folderBefore);
}

// ---- Search dialog

TEST(AutoSearchDialogView, OkWithAnInvalidDateKeepsTheDialogOpen) {
    // The criterion is a required date without a value. The dialog writes its expression back into
    // this vector, so the vector must outlive the form and must not be resized while the form uses
    // it.
    std::vector<TrpSearchCriterion> criteria{MakeSearchCriterion(soEqual, dtDate, true, QString(), QString())};
    TrpAutoSearchDialog form;
    form.Model.SetCriteria(criteria);
    const std::unique_ptr<QDialog> dialog = form.CreateDialog();
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Search"));
    EXPECT_TRUE(Child<QLabel>(*dialog, "lblMandatory")->isVisible());
    EXPECT_FALSE(Child<QCheckBox>(*dialog, "chkShowAll")->isVisible()); // a required value
    auto* edit = Child<QLineEdit>(*dialog, "edtValue");
    auto* ok = Child<QPushButton>(*dialog, "btnOK");
    EXPECT_EQ(dialog->focusWidget(), edit); // typing goes to the first value
    // There is no month 13 and no day 45, so OK must show the error, keep the dialog open and
    // leave the criterion's expression empty.
    QTest::keyClicks(edit, QStringLiteral("2026-13-45"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Child<QLabel>(*dialog, "lblError")->text(), QStringLiteral("2026-13-45 is not a valid date."));
    EXPECT_TRUE(criteria[0].SearchExpression.isEmpty());
    // Typing adds to what the field holds; without clearing it the second entry would run on from
    // the first, as "2026-13-452026-03-01".
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("2026-03-01"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), rpModalOk);
    EXPECT_EQ(criteria[0].SearchExpression, QStringLiteral("2026-03-01"));
}

// Two criteria with different group names, "Orders" and "Customers", come out as two tab pages.
// The list on the second page is filled and the range on the first is left empty, which shows that
// an untouched panel writes no expression.
TEST(AutoSearchDialogView, PanelsAndPages) {
    std::vector<TrpSearchCriterion> criteria{MakeSearchCriterion(soBetween, dtInteger, false, QString(), QStringLiteral("Orders")),
                                             MakeSearchCriterion(soInList, dtString, false, QString(), QStringLiteral("Customers"))};
    TrpAutoSearchDialog form;
    form.Model.SetCriteria(criteria);
    const std::unique_ptr<QDialog> dialog = form.CreateDialog();
    dialog->show();
    auto* pages = Child<QTabWidget>(*dialog, "pgcGroups");
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->count(), 2);
    EXPECT_FALSE(Child<QLabel>(*dialog, "lblMandatory")->isVisible());
    auto* second = Child<QLineEdit>(*dialog, "edtValue2");
    EXPECT_TRUE(second);
    // The list: two entries added, OK writes them joined without blanks.
    pages->setCurrentIndex(1);
    auto* listPage = pages->widget(1);
    // Searched within the page and not the whole dialog, so that a field of the same name on the
    // other page cannot be found in its place.
    auto* edit = listPage->findChild<QLineEdit*>(QStringLiteral("edtValue"));
    ASSERT_TRUE(edit);
    // The field has to be empty again after each click on the add button: if "A" stayed in it, the
    // second entry would be "AB" and the joined result "A,AB" instead of "A,B".
    for (const char* value : {"A", "B"}) {
        QTest::keyClicks(edit, QLatin1String(value));
        QTest::mouseClick(listPage->findChild<QPushButton*>(QStringLiteral("btnAdd")), Qt::LeftButton);
    }
    EXPECT_EQ(listPage->findChild<QListWidget*>(QStringLiteral("lstValues"))->count(), 2);
    QTest::mouseClick(Child<QPushButton>(*dialog, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), rpModalOk);
    EXPECT_EQ(criteria[1].SearchExpression, QStringLiteral("A,B"));
    // The between panel kept only its empty values: no expression.
    EXPECT_EQ(criteria[0].SearchExpression, QString());
}

// A descendant puts a panel of its own in the place of a criterion's and adjusts every panel made.
class TOwnPanelSearchDialog : public TrpAutoSearchDialog {
public:
    // One entry for each panel in the order of creation, as the criterion's alias and the panel's
    // object name joined by a colon.
    QStringList Created;

protected:
    // Leaving the factory untouched keeps the dialog's standard panel, so only list criteria get
    // the descendant's own one.
    void GetPanelClass(const TrpSearchCriterion& criterion, TrpSearchPanelFactory& factory) override {
        if (criterion.SearchOperator != soInList) return;
        // The values go into the panel model and not into the widget, because OK builds the
        // expression from the model. The label is returned without a parent, and the dialog has to
        // take it in among its children.
        factory = [](TrpSearchPanelModel& panel) -> QWidget* {
            panel.List = {QStringLiteral("X"), QStringLiteral("Y")}; // what the own panel chose
            return Named(new QLabel(QStringLiteral("own")), "pnlOwn");
        };
    }
    void PanelCreated(const TrpSearchCriterion& criterion, QWidget& panel) override {
        // Called for standard and substituted panels alike, so a descendant can adjust both here.
        Created << criterion.FieldAlias + ":" + panel.objectName();
    }
};

// One criterion keeps its standard panel and the other gets the descendant's. The recorded names,
// the single "pnlSearch" frame and the label found in the dialog show that the own panel replaces
// the standard one and does not stand beside it.
TEST(AutoSearchDialogView, ADescendantSubstitutesAndAdjustsPanels) {
    std::vector<TrpSearchCriterion> criteria{MakeSearchCriterion(soEqual, dtString, false, QString(), QString()),
                                             MakeSearchCriterion(soInList, dtString, false, QString(), QString())};
    criteria[0].FieldAlias = QStringLiteral("Name");
    criteria[1].FieldAlias = QStringLiteral("Town");
    TOwnPanelSearchDialog form;
    form.Model.SetCriteria(criteria);
    const std::unique_ptr<QDialog> dialog = form.CreateDialog();
    EXPECT_EQ(form.Created, QStringList({"Name:pnlSearch", "Town:pnlOwn"}));
    EXPECT_EQ(dialog->findChildren<QFrame*>(QStringLiteral("pnlSearch")).size(), 1);
    ASSERT_TRUE(Child<QLabel>(*dialog, "pnlOwn"));
    QTest::mouseClick(Child<QPushButton>(*dialog, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), rpModalOk);
    // The label offers nothing to enter, so "X,Y" can only come from the list that the factory put
    // into the model.
    EXPECT_EQ(criteria[1].SearchExpression, QStringLiteral("X,Y"));
}

} // namespace
