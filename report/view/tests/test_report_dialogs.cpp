// The report engine's Qt dialogs on real widgets: the print dialog's page range, its refusal,
// and the cancel dialog's text and button.

#include "FakePrinterList.h"
#include "ReportDialogs.h"
#include "UIServices.h"
#include "WidgetEnvironment.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

template <class T>
T* Child(QDialog& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(child) << name;
    return child;
}

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }
    TScriptedUIServices Services;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
    TrpPrinter Printer{*Printers};
    TrpPageRequest Request;
};

TEST_F(PrintDialogTest, PageRangesAndRefusal) {
    struct Case {
        const char* text;
        QStringList pages; // none: refused
    };
    const Case cases[] = {
        {"1,3,5-7", {"1", "3", "5", "6", "7"}},
        {"abc", {}},
    };
    for (const Case& c : cases) {
        Services.Clear();
        Request.Reset();
        Printer.GetPrinterSetup().SetCopies(1);
        TrpPrintDialog form;
        form.Printer = &Printer;
        form.PageRequest = &Request;
        const std::unique_ptr<QDialog> dialog = form.CreateDialog();
        EXPECT_EQ(dialog->objectName(), "TrpPrintDialog");
        QTest::keyClicks(Child<QLineEdit>(*dialog, "edtPageRange"), c.text);
        EXPECT_TRUE(Child<QRadioButton>(*dialog, "rdbPages")->isChecked()); // typing chose "Pages"
        Child<QSpinBox>(*dialog, "edtCopies")->setValue(3);
        Child<QPushButton>(*dialog, "btnOK")->click();
        if (c.pages.isEmpty()) {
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
    locked.AllowCancel = false;
    bool ran = false;
    locked.ShowModalAndStart([&] {
        ran = true;
        EXPECT_FALSE(Child<QPushButton>(*locked.Dialog(), "btnCancel")->isEnabled());
        locked.Close();
    });
    EXPECT_TRUE(ran);
}

} // namespace
