// The text search's widgets: the find toolbar over a search preview of a report shown in a
// viewer, and the settings dialog with its place kept in the INI file.

#include "EngineTexts.h"
#include "IniStorage.h"
#include "ReportDialogs.h"
#include "ReportEvents.h"
#include "SearchToolbarKit.h"
#include "TextSearchViews.h"
#include "WidgetEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using namespace text_search_kit;

// A report of 30 pages with "needle" on pages 2, 3 and 29, its search preview and toolbar.
struct TToolbarFixture : TSearchToolbarFixture {
    TToolbarFixture()
        : TSearchToolbarFixture(30, false, [](TrpPage& page, int number) {
              // Every page carries its own number as text, so the pages without the needle are not
              // empty.
              AddText(page, QStringLiteral("P%1").arg(number), 10000, 10000);
              if (number == 2 || number == 3 || number == 29) AddText(page, QStringLiteral("a needle"), 20000, 40000);
          }) {}
    template <class T>
    T* Child(const char* name) {
        // The qualified call reaches the base version; an unqualified one would call this method
        // again without end.
        T* child = TSearchToolbarFixture::Child<T>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
};

TEST(TextSearchToolbar, EnterInTheFindBoxSearches) {
    TToolbarFixture f;
    // Before a search the box holds the hint as its actual text, and there is nothing to step to.
    EXPECT_EQ(f.Child<QLineEdit>("edtFindText")->text(), QStringLiteral("<FindText>"));
    EXPECT_FALSE(f.Child<QToolButton>("btnNext")->isEnabled());
    f.TypeAndEnter(QStringLiteral("needle"));
    // The total is left out of the comparison because it covers only what has been found so far.
    EXPECT_TRUE(f.Bar.PanelText(1).startsWith(QStringLiteral("Found 1 of ")));
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 2);
    EXPECT_TRUE(f.Child<QToolButton>("btnNext")->isEnabled());
    EXPECT_FALSE(f.Child<QToolButton>("btnPrior")->isEnabled());
    EXPECT_TRUE(f.Child<QPushButton>("btnDone")->isEnabled());
    QTest::mouseClick(f.Child<QToolButton>("btnNext"), Qt::LeftButton);
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 3);
    // Page 29 holds a third needle, yet the total is 2 here: the search has gone no further than
    // the hit on page 3.
    EXPECT_TRUE(f.Bar.PanelText(1).startsWith(QStringLiteral("Found 2 of 2")));
    EXPECT_TRUE(f.Child<QToolButton>("btnPrior")->isEnabled());
}

TEST(TextSearchToolbar, TakesItsTextsAgainWhenTheLanguageChanges) {
    TrpResourceManager& manager = TrpResourceManager::Get();
    // The resource manager is shared by the whole process, so its folder is remembered here and
    // put back at the end, together with the language and the module list.
    const QString folderBefore = manager.ModuleFolder();
    const QTemporaryDir folder;
    QFile module(QDir(folder.path()).filePath(QStringLiteral("rpPrint.ita")));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    // Tab separated lines of module, number and quoted text. The three texts come back below on
    // the find button, in the first button's hint and on the case menu item.
    module.write("engine\t1072\t\"Trova\"\nengine\t1058\t\"Prima\"\nengine\t1063\t\"Maiuscole\"\n");
    // Closed before the manager is pointed at the folder, so the text is on disk when the module
    // is read.
    module.close();
    manager.SetModuleFolder(folder.path());
    manager.AddModule(EngineModuleName());

    // Built while the default language is still active, so the texts must change on widgets that
    // exist already.
    TToolbarFixture f;
    // The pointer is kept across the language change: the same action must take the new text
    // rather than be replaced.
    QAction* caseSensitive =
        f.Toolbar->OptionsMenu()->findChild<QAction*>(QStringLiteral("mniCaseSensitive"));
    ASSERT_TRUE(caseSensitive);
    EXPECT_EQ(f.Child<QPushButton>("btnFind")->text(), QStringLiteral("Find Text"));
    ASSERT_TRUE(manager.SetLanguage(lgItalian));
    f.Preview.LanguageChanged(); // as the preview passes it on
    EXPECT_EQ(f.Child<QPushButton>("btnFind")->text(), QStringLiteral("Trova"));
    EXPECT_EQ(f.Child<QToolButton>("btnFirst")->toolTip(), QStringLiteral("Prima"));
    EXPECT_EQ(caseSensitive->text(), QStringLiteral("Maiuscole"));

    // Going back takes the same route, and is done while the module is still registered.
    manager.SetLanguage(lgDefault);
    f.Preview.LanguageChanged();
    EXPECT_EQ(f.Child<QPushButton>("btnFind")->text(), QStringLiteral("Find Text"));
    manager.RemoveModule(EngineModuleName());
    manager.SetModuleFolder(folderBefore);
}

TEST(TextSearchToolbar, ShowAllDisablesTheNavigation) {
    TToolbarFixture f;
    QAction* showAll = f.Toolbar->OptionsMenu()->findChild<QAction*>(QStringLiteral("mniShowAll"));
    ASSERT_TRUE(showAll);
    // Switched on before the search, so the search runs in this mode from the start.
    showAll->trigger();
    EXPECT_TRUE(showAll->isChecked());
    f.TypeAndEnter(QStringLiteral("needle"));
    // All three hits, on pages 2, 3 and 29, are counted by the one search, unlike the stepwise
    // count without Show All.
    EXPECT_EQ(f.Bar.PanelText(1), QStringLiteral("Found 3          Show All"));
    for (const char* name : {"btnFirst", "btnPrior", "btnNext", "btnLast"})
        EXPECT_FALSE(f.Child<QToolButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(f.Child<QPushButton>("btnDone")->isEnabled());
}

TEST(TextSearchToolbar, DoneCancelsARunningSearch) {
    TToolbarFixture f;
    QString caption;
    // The pump is called while the engine works, which lets the test press the button in the
    // middle of a search. It refers to locals of this test, so it has to be removed before they go
    // out of scope.
    SetReportEventPump([&] {
        QPushButton* done = f.Toolbar->findChild<QPushButton*>(QStringLiteral("btnDone"));
        // An empty caption means the button has not been pressed yet, so the click happens once.
        // It also waits for a moment when the search is busy and the screen device has no
        // publisher.
        if (f.Preview.Busy() && caption.isEmpty() && f.Viewer.ScreenDevice().Publisher() == nullptr) {
            // Read before the click, because the button says "Done" again once the search has been
            // cancelled.
            caption = done->text();
            QTest::mouseClick(done, Qt::LeftButton);
        }
    });
    // The word is on none of the pages, so no hit can end the search before the button is pressed.
    f.TypeAndEnter(QStringLiteral("nowhere"));
    SetReportEventPump(nullptr);
    EXPECT_EQ(caption, QStringLiteral("Cancel"));
    EXPECT_EQ(f.Bar.PanelText(1), QStringLiteral("Text Search Cancelled"));
    EXPECT_EQ(f.Child<QPushButton>("btnDone")->text(), QStringLiteral("Done"));
    EXPECT_EQ(f.Viewer.AbsolutePageNo(), 1);
}

// The engine's INI file in a folder of its own.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        FOld = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit());
        SetStorageClass(QStringLiteral("IniFile"));
        SetStorageName(TrpIniFile::GetDefaultStorageName());
        RegisterReportForms();
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", FOld); }
    // Creates the dialog through the registry, hands it the report and shows it without blocking,
    // so the test can work on its controls directly. The report has to outlive the dialog.
    std::unique_ptr<TrpTextSearchSettingsDialog> Open(TrpProducer& report) {
        std::unique_ptr<TrpCustomTextSearchSettingsDialog> form =
            CreateReportForm<TrpCustomTextSearchSettingsDialog>(TrpFormKind::TextSearchSettingsDialog);
        auto* dialog = dynamic_cast<TrpTextSearchSettingsDialog*>(form.get());
        EXPECT_TRUE(dialog);
        // The returned pointer takes over the form, so the base pointer must let go of it first.
        form.release();
        dialog->Report = &report;
        // Called after Report is set, as this is the step that lets the dialog react to its
        // report.
        dialog->ReportAssigned();
        dialog->Dialog()->show();
        return std::unique_ptr<TrpTextSearchSettingsDialog>(dialog);
    }
    QTemporaryDir FDir;
    QByteArray FOld;
};

TEST_F(SettingsDialogTest, RestoresItsSizeAndPlaceFromTheIniFile) {
    const auto printers = OnePrinter({PaperA4});
    TrpProducer report(*printers);
    {
        // The inner block destroys this dialog before the second one opens, so the geometry can
        // come back only through what was stored.
        auto dialog = Open(report);
        dialog->Dialog()->setGeometry(140, 90, 300, 327);
        // Cancel keeps the settings but still saves the place.
        report.TextSearchSettings.WholeWord = false;
        // Set against the report's own false value, so a Cancel that stored the controls would
        // show up in the check below.
        dialog->Dialog()->findChild<QCheckBox*>(QStringLiteral("cbxWholeWord"))->setChecked(true);
        QTest::mouseClick(dialog->Dialog()->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        EXPECT_FALSE(report.TextSearchSettings.WholeWord);
    }
    EXPECT_TRUE(QFile::exists(TrpIniFile::FilePathOf(TrpIniFile::GetDefaultStorageName())));
    auto again = Open(report);
    EXPECT_EQ(again->Dialog()->geometry(), QRect(140, 90, 300, 327));
}

TEST_F(SettingsDialogTest, ClearingEnabledGreysTheRestAndOkStoresIt) {
    const auto printers = OnePrinter({PaperA4});
    TrpProducer report(*printers);
    // Turned on first, so that the toolbar box starts checked and the false expected at the end is
    // a real change.
    report.TextSearchSettings.SetVisible(true);
    auto dialog = Open(report);
    QDialog& d = *dialog->Dialog();
    EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("cbxShowSearchToolbar"))->isChecked());
    EXPECT_EQ(d.findChild<QCheckBox*>(QStringLiteral("cbxEnabled"))->text(), QStringLiteral("Enabled"));
    d.findChild<QCheckBox*>(QStringLiteral("cbxEnabled"))->click();
    for (const char* name : {"cbxShowAll", "cbxCaseSensitive", "cbxWholeWord", "cbxShowSearchToolbar", "rdgStartingPage",
                             "edtSearchString"})
        EXPECT_FALSE(d.findChild<QWidget*>(QLatin1String(name))->isEnabled()) << name;
    // Setting the text from code works on a disabled edit too, and OK is expected to store it
    // although the box is greyed.
    d.findChild<QLineEdit*>(QStringLiteral("edtSearchString"))->setText(QStringLiteral("total"));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    EXPECT_FALSE(report.TextSearchSettings.Enabled);
    // Only Enabled was clicked, yet the toolbar's visibility has to be off as well after OK.
    EXPECT_FALSE(report.TextSearchSettings.Visible());
    EXPECT_EQ(report.TextSearchSettings.DefaultString, QStringLiteral("total"));
}

} // namespace
