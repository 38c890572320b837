/*
 * Ties each print form's name to its interface, model and dialog, so the registry can make them on
 * request, and then registers the preview. std::ref passes the caller's environment itself instead
 * of a copy, which is why it has to stay alive as long as the forms.
 */
#include "RegisterPrintForms.h"

#include "DialoghiProgetto.h"
#include "FmPrintPreview.h"
#include "FmStampaReports.h"
#include "FmStampaSchema.h"
#include "FormRegistry.h"

#include <functional>

void RegisterPrintForms(TFormRegistry& registry, TPrintEnvironment& environment) {
    registry.Register<TPrintForm, TStampaSchemaModel, Tfm_stampa_schema>(FormNames::StampaSchema,
                                                                         std::ref(environment));
    registry.Register<TPrintForm, TStampaTestPointModel, Tfm_stampa_testpoint>(FormNames::StampaTestPoint,
                                                                               std::ref(environment));
    registry.Register<TQuotePrintForm, TStampaPreventiviModel, Tfm_stampa_preventivi>(FormNames::StampaPreventivi,
                                                                                      std::ref(environment));
    RegisterPrintPreview(environment);
}
