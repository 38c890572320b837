// The registry of the forms: every form of the device editing has its dialog, made over the
// contract of its type only; the Qt UI services showing a form modally.

#include "ElementForms.h"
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
    EXPECT_EQ(services.ShowForm(unknown), ModalResultCancel);
    watch.stop();
    EXPECT_FALSE(shown);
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
