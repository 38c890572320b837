/*
 * Registers the schematic print's contract, model and dialog, then the preview; std::ref hands the
 * form registry the caller's environment itself, not a copy.
 */
#include "RegisterPrintForms.h"

#include "DialoghiProgetto.h"
#include "FmPrintPreview.h"
#include "FmStampaSchema.h"
#include "FormRegistry.h"

#include <functional>

void RegisterPrintForms(TFormRegistry& registry, TPrintEnvironment& environment) {
    registry.Register<TPrintForm, TStampaSchemaModel, Tfm_stampa_schema>(FormNames::StampaSchema,
                                                                         std::ref(environment));
    RegisterPrintPreview(environment);
}
