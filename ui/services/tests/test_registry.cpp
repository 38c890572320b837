// The registry of the forms: every form of the device editing has its dialog, made over the
// contract of its type only.

#include "FormNames.h"
#include "FormRegistry.h"
#include "RegisterForms.h"
#include "StandardTV.h"
#include "TestPoint.h"
#include "WidgetEnvironment.h"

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
