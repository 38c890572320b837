// The sheet's own properties operation showing its form through the Qt UI services: what is
// typed and chosen on the dialog is what the sheet takes; a frozen sheet's form only shows.

#include "FoglioKit.h"
#include "FormRegistry.h"
#include "NextModal.h"
#include "QtUIServices.h"
#include "RegisterForms.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace sheetkit;

// Swaps the process-wide UI services for Qt ones around each test, so the sheet's own call for a
// form reaches a real dialog built from Registry.
class SheetFormServices : public ::testing::Test {
protected:
    SheetFormServices() : FSaved(&UIServices()) {
        RegisterApplicationForms(Registry);
        SetUIServices(&Services);
    }
    // Runs before the members are destroyed, so the global pointer never outlives Services.
    ~SheetFormServices() override { SetUIServices(FSaved); }

    TSheetEnvironment Environment;
    TSheetProject Project;
    TKitFactory Factory;
    // Must stay declared before Services, which is constructed from it; the forms are added later,
    // in the constructor body.
    TFormRegistry Registry;
    TQtUIServices Services{Registry};

private:
    TUIServices* FSaved;
};

TEST_F(SheetFormServices, ANewNameAndA3LandscapeConfirmedAreTheSheets) {
    TFoglio sheet(Project, nullptr, nullptr, &Factory);
    // Starting from 1 makes the final check for 0 prove that the radio button's choice reached the
    // sheet.
    sheet.Orientation = 1;
    // Set up before EditProperties, because the handler has to act while the dialog is open. An
    // ASSERT failing inside it leaves only the lambda, not the test.
    OnNextModal([](QWidget& form) {
        EXPECT_EQ(form.objectName(), QStringLiteral("Tfm_params_foglio"));
        auto* name = form.findChild<QLineEdit*>(QStringLiteral("EditNome"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        // Typing replaces a selection; without it the new text would be mixed with the old name.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Secondo piano"));
        form.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        auto* paper = form.findChild<QComboBox*>(QStringLiteral("ComboLayout"));
        ASSERT_NE(paper, nullptr);
        // List position and stored value differ: one step down from index 4 is saved as Paper 3.
        EXPECT_EQ(paper->currentIndex(), 4);
        paper->setFocus();
        QTest::keyClick(paper, Qt::Key_Down);
        EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("Larghezza"))->text(), QStringLiteral("297"));
        QTest::mouseClick(form.findChild<QRadioButton*>(QStringLiteral("RadioOrizzontale")), Qt::LeftButton);
        // Choosing landscape changes the displayed width at once, from 297 to 421, before OK is
        // clicked.
        EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("Larghezza"))->text(), QStringLiteral("421"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    EXPECT_TRUE(sheet.EditProperties());
    EXPECT_EQ(sheet.Name, QStringLiteral("Secondo piano"));
    EXPECT_EQ(sheet.Paper, 3);
    EXPECT_EQ(sheet.Orientation, 0);
    EXPECT_TRUE(Project.Modified);
}

TEST_F(SheetFormServices, AFrozenSheetsFormCannotBeConfirmed) {
    TFoglio sheet(Project, nullptr, nullptr, &Factory);
    sheet.SetFrozen(true, false);
    // Taken before the dialog opens, to compare with the name after it closes.
    const QString name = sheet.Name;
    OnNextModal([](QWidget& form) {
        EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("OKButton"))->isEnabled());
        EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" (Sola lettura)")))
            << form.windowTitle().toStdString();
        // With OK disabled the form is closed directly, and EditProperties then reports false.
        form.close();
    });
    EXPECT_FALSE(sheet.EditProperties());
    EXPECT_EQ(sheet.Name, name);
}

} // namespace
