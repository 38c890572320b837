// The registry of the forms: every form of the program has its dialog, made over the contract of
// its type only; the Qt UI services showing a form modally, and naming a form they cannot show.

#include "ElementForms.h"
#include "FormWarnings.h"
#include "TextTables.h"
#include "SearchForms.h"
#include "SheetForms.h"
#include "FormRegistry.h"
#include "NextModal.h"
#include "QtUIServices.h"
#include "RegisterForms.h"
#include "StandardTV.h"
#include "TestPoint.h"
#include "WidgetEnvironment.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(FormRegistry, EveryDeviceFormHasItsDialog) {
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    const QLatin1String forms[] = {FormNames::ParamsAmplificatore,
                                   FormNames::ParamsCavo,
                                   FormNames::ParamsLinkTo,
                                   FormNames::ParamsLinkFrom,
                                   FormNames::ParamsModulatore,
                                   FormNames::ParamsMiscelatore,
                                   FormNames::ParamsPartitore,
                                   FormNames::ParamsPettine,
                                   FormNames::ParamsSorgente,
                                   FormNames::ParamsTestPoint,
                                   FormNames::ParamsRxOttico,
                                   FormNames::SchedaDispositivo,
                                   FormNames::RicercaAvanzataArticolo,
                                   FormNames::RicercaAvanzataDispositivo,
                                   FormNames::RicercaAvanzataCavo};
    for (const QLatin1String& name : forms)
        EXPECT_TRUE(registry.Has(name)) << name.data();
}

// Every form the program has texts for is registered: the dialogs, not the main window and its
// frames, and not the print forms, which the printing brings.
TEST(FormRegistry, EveryFormOfTheProgramHasItsDialog) {
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    RegisterApplicationForms(registry);
    RegisterSettingsForms(registry);
    const QStringList notDialogs = {"Tfm_main", "Tfm_framecalcolo", "Tfm_framelistamateriali"};
    const QStringList printForms = {"Tfm_stampa", "Tfm_stampa_preventivi", "Tfm_stampa_schema", "Tfm_stampa_testpoint"};
    const QStringList forms = TBuiltInTexts::Get().FormClasses();
    ASSERT_GT(forms.size(), 30);
    for (const QString& form : forms)
        if (!notDialogs.contains(form) && !printForms.contains(form)) {
            EXPECT_TRUE(registry.Has(form)) << form.toStdString();
        }
}

TEST(FormRegistry, AFormIsMadeOverItsOwnContractOnly) {
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    TTestPointForm testPoint;
    testPoint.Name = QStringLiteral("TP1");
    std::unique_ptr<TFormSession> session = registry.Open(testPoint);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->Dialog().objectName(), QStringLiteral("Tfm_params_testpoint"));

    // A contract that names the test point's form but is of another type.
    struct TImpostor : TFormContract<TImpostor> {
        QString FormName() const override { return FormNames::ParamsTestPoint; }
    } impostor;
    EXPECT_FALSE(registry.Open(impostor));
    struct TUnknown : TFormContract<TUnknown> {
        QString FormName() const override { return QStringLiteral("Tfm_nessuno"); }
    } unknown;
    EXPECT_FALSE(registry.Open(unknown));
}

} // namespace

namespace {

TEST(QtUIServices, AFormShownModallyAnswersItsContractAnUnknownOneIsRefused) {
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    TQtUIServices services(registry);

    TTestPointForm testPoint;
    testPoint.Name = QStringLiteral("TP1");
    OnNextModal([](QWidget& form) {
        auto* name = form.findChild<QLineEdit*>(QStringLiteral("EditNome"));
        ASSERT_NE(name, nullptr);
        name->setText(QString());
        QTest::keyClicks(name, QStringLiteral("Cucina"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    EXPECT_EQ(services.ShowForm(testPoint), ModalResultOk);
    EXPECT_EQ(testPoint.Name, QStringLiteral("Cucina"));

    // Closed by the title bar: cancelled.
    OnNextModal([](QWidget& form) { form.close(); });
    EXPECT_EQ(services.ShowForm(testPoint), ModalResultCancel);

    // A form without a dialog (its work has not come yet): cancelled, nothing shows, nothing
    // changes.
    struct TUnknown : TFormContract<TUnknown> {
        QString FormName() const override { return QStringLiteral("Tfm_nessuno"); }
    } unknown;
    bool shown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    watch.start();
    formwarnings::TExpectedFormWarnings warnings;
    EXPECT_EQ(services.ShowForm(unknown), ModalResultCancel);
    // Nor does a contract of another type than its dialog's; both are named on the error output.
    struct TImpostor : TFormContract<TImpostor> {
        QString FormName() const override { return FormNames::ParamsTestPoint; }
    } impostor;
    EXPECT_EQ(services.ShowForm(impostor), ModalResultCancel);
    watch.stop();
    EXPECT_FALSE(shown);
    EXPECT_EQ(warnings.Warnings,
              (QStringList{UnshownFormWarning("Tfm_nessuno", TUnshownForm::NoDialog),
                           UnshownFormWarning("Tfm_params_testpoint", TUnshownForm::OtherContract)}));
    EXPECT_TRUE(warnings.Warnings[0].startsWith(QLatin1String("Form \"Tfm_nessuno\" has no dialog")));
}

TEST(QtUIServices, AMessageBoxNamesOkAndCancelAsTheProgramsTextsDo) {
    TFormRegistry registry;
    TQtUIServices services(registry);
    QStringList texts;
    OnNextModal([&texts](QWidget& box) {
        for (const QAbstractButton* button : box.findChildren<QAbstractButton*>())
            texts << button->text();
        box.close();
    });
    // Closed by the title bar: the Cancel it offers.
    EXPECT_EQ(services.MessageBox(TMsgKind::Confirmation, QString(), QStringLiteral("?"), TMsgButtons::OkCancel),
              TMsgResult::Cancel);
    EXPECT_TRUE(texts.contains(QStringLiteral("OK"))) << texts.join(u',').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Annulla"))) << texts.join(u',').toStdString();
}

} // namespace
