/*
 * Fills the registry with the program's forms, in three groups that can be registered
 * independently. Each entry ties a form name to a contract type, a model and a dialog, and stores
 * only a factory: no model or dialog is made until TFormRegistry::Open() is called with a contract
 * of that name. The compiler checks that the three types fit together, but not that the name
 * belongs to the contract; a wrong pairing shows up only when the form is opened, as a null
 * session.
 */
#include "RegisterForms.h"

#include "FmParamsAmplificatore.h"
#include "FmParamsCavo.h"
#include "FmParamsDirezione.h"
#include "FmAbout.h"
#include "FmConversione.h"
#include "FmProdottiExtra.h"
#include "FmUpgradeNazione.h"
#include "FmCercaLibreria.h"
#include "FmSchedaLibreria.h"
#include "FmSostituzione.h"
#include "FmFind.h"
#include "FmFontDialog.h"
#include "FmParamsFoglio.h"
#include "FmParamsLink.h"
#include "FmParamsModulatore.h"
#include "FmParamsPettine.h"
#include "FmParamsRxOttico.h"
#include "FmParamsSorgente.h"
#include "FmParamsFinanziari.h"
#include "FmParamsOndaschema.h"
#include "FmParamsProgetto.h"
#include "FmParamsTestPoint.h"
#include "FmPrezziProdotto.h"
#include "FmProdottiPersonalizzati.h"
#include "FmRangeCalcolo.h"
#include "FmRicercaAvanzata.h"
#include "FmSchedaDispositivo.h"
#include "FmUpgradeOndaschema.h"
#include "AppForms.h"
#include "CriteriRicerca.h"
#include "DialoghiImpostazioni.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "DialogoFinanziario.h"
#include "ElementForms.h"
#include "SearchForms.h"
#include "SheetForms.h"
#include "TextForms.h"
#include "FormRegistry.h"
#include "SchedaLibreria.h"
#include "StandardTV.h"

#include <functional>

// Registers the forms for devices, cables, links, library searches and substitutions. The plans
// are taken by reference and two factories keep that reference, so the list has to stay alive and
// in place for as long as those forms can be opened.
void RegisterDeviceForms(TFormRegistry& registry, const TListStandardTV& plans) {
    registry.Register<TTestPointForm, TParamsTestPointModel, Tfm_params_testpoint>(
        FormNames::ParamsTestPoint);
    registry.Register<TLinkToForm, TParamsLinkToModel, Tfm_params_linkto>(FormNames::ParamsLinkTo);
    registry.Register<TLinkFromForm, TParamsLinkFromModel, Tfm_params_linkfrom>(FormNames::ParamsLinkFrom);
    registry.Register<TCombParamsForm, TParamsPettineModel, Tfm_params_pettine>(FormNames::ParamsPettine);
    // This entry and the next share contract and model and differ in the dialog. The type check
    // accepts a TDirectionForm under either name, so the name returned by its FormName() alone
    // decides which dialog appears.
    registry.Register<TDirectionForm, TParamsDirezioneModel, Tfm_params_miscelatore>(
        FormNames::ParamsMiscelatore);
    registry.Register<TDirectionForm, TParamsDirezioneModel, Tfm_params_partitore>(
        FormNames::ParamsPartitore);
    registry.Register<TRxOpticalParamsForm, TParamsRxOtticoModel, Tfm_params_rxottico>(
        FormNames::ParamsRxOttico);
    registry.Register<TAmplifierParamsForm, TParamsAmplificatoreModel, Tfm_params_amplificatore>(
        FormNames::ParamsAmplificatore);
    registry.Register<TCableParamsForm, TParamsCavoModel, Tfm_params_cavo>(FormNames::ParamsCavo);
    registry.Register<TDataSheetForm, TSchedaDispositivoModel, Tfm_scheda_dispositivo>(
        FormNames::SchedaDispositivo);
    // Three dialogs over one contract and one model: a change in TRicercaAvanzataModel reaches the
    // article, device and cable searches together.
    registry.Register<TAdvancedSearchForm, TRicercaAvanzataModel, Tfm_ricercaavanzata_articolo>(
        FormNames::RicercaAvanzataArticolo);
    registry.Register<TAdvancedSearchForm, TRicercaAvanzataModel, Tfm_ricercaavanzata_dispositivo>(
        FormNames::RicercaAvanzataDispositivo);
    registry.Register<TAdvancedSearchForm, TRicercaAvanzataModel, Tfm_ricercaavanzata_cavo>(
        FormNames::RicercaAvanzataCavo);
    // The quick searches follow the same pattern, with the article and device dialogs told apart
    // by name alone.
    registry.Register<TQuickSearchForm, TCercaLibreriaModel, Tfm_CercaArticoloLibreria>(
        FormNames::CercaArticoloLibreria);
    registry.Register<TQuickSearchForm, TCercaLibreriaModel, Tfm_CercaDispositivoLibreria>(
        FormNames::CercaDispositivoLibreria);
    registry.Register<TLibrarySheetForm, TSchedaLibreriaModel, Tfm_scheda_libreria>(FormNames::SchedaLibreria);
    // Both substitution dialogs are also driven by one model, so its rules have to hold for cables
    // and devices.
    registry.Register<TSubstitutionForm, TSostituzioneModel, Tfm_sostituzionecavo>(FormNames::SostituzioneCavo);
    registry.Register<TSubstitutionForm, TSostituzioneModel, Tfm_SostituzioneDispositivo>(
        FormNames::SostituzioneDispositivo);
    // The source and modulator forms pick from the plans, which outlive the registry.
    registry.Register<TSourceParamsForm, TParamsSorgenteModel, Tfm_params_sorgente>(FormNames::ParamsSorgente,
                                                                                    std::cref(plans));
    // Register() keeps its extra arguments by value. std::cref makes that value a reference to the
    // caller's list, so neither the factory nor its calls copy the plans, and a form opened later
    // is built from the list as it is then.
    registry.Register<TModulatorParamsForm, TParamsModulatoreModel, Tfm_params_modulatore>(
        FormNames::ParamsModulatore, std::cref(plans));
}

// Registers the upgrade, conversion, sheet, search, text and font forms, along with the about box.
// It needs nothing from the caller, as the one extra argument, the font source, is made here.
void RegisterApplicationForms(TFormRegistry& registry) {
    registry.Register<TUpgradeForm, TUpgradeModel, Tfm_upgrade_ondaschema>(FormNames::UpgradeOndaschema);
    registry.Register<TConversionPageForm, TConversioneModel, Tfm_conversione_qmcad1>(FormNames::ConversioneQmcad1);
    registry.Register<TModifiedArticlesForm, TProdottiExtraModel, Tfm_prodotti_extra>(FormNames::ProdottiExtra);
    registry.Register<TObsoleteProductsForm, TUpgradeProdottiExtraModel, Tfm_upgrade_prodotti_extra>(
        FormNames::UpgradeProdottiExtra);
    registry.Register<TNationUpgradeForm, TUpgradeNazioneModel, Tfm_upgrade_nazione>(FormNames::UpgradeNazione);
    registry.Register<TSheetParamsForm, TParamsFoglioModel, Tfm_params_foglio>(FormNames::ParamsFoglio);
    registry.Register<TSheetScaleForm, TImpostaScalaModel, Tfm_imposta_scala>(FormNames::ImpostaScala);
    // A plain entry at work: Open() finds the factory under FormNames::Find, casts the contract to
    // TFindForm, builds TFindModel over it and then Tfm_find over the model. The answer goes back
    // into that same contract.
    registry.Register<TFindForm, TFindModel, Tfm_find>(FormNames::Find);
    registry.Register<TAboutForm, TAboutModel, Tfm_about>(FormNames::About);
    registry.Register<TEditTextForm, TEditTextModel, TFm_EditText>(FormNames::EditText);
    // The font source is made once, at registration, and the factory holds a shared pointer to it.
    // Each font dialog's model gets a copy of the pointer, so they all use one source, which lives
    // at least as long as this entry.
    registry.Register<TFontDialogForm, TFontDialogModel, Tfm_fontdialog>(
        FormNames::FontDialog, std::shared_ptr<const IFontSource>(std::make_shared<TQtFontSource>()));
}

// Registers the forms for options, calculation range, project, activities, products, labour and
// prices. No entry takes further arguments, so these models are built from their contract alone,
// and whatever they need must be in it before the form is opened.
void RegisterSettingsForms(TFormRegistry& registry) {
    registry.Register<TOptionsForm, TParamsOndaschemaModel, Tfm_params_ondaschema>(FormNames::ParamsOndaschema);
    registry.Register<TCalculationRangeForm, TRangeCalcoloModel, Tfm_rangecalcolo>(FormNames::RangeCalcolo);
    registry.Register<TFinancialParamsForm, TParamsFinanziariModel, Tfm_params_finanziari>(
        FormNames::ParamsFinanziari);
    registry.Register<TProjectParamsForm, TParamsProgettoModel, Tfm_params_progetto>(FormNames::ParamsProgetto);
    registry.Register<TActivityForm, TAttivitaModel, Tfm_attivita>(FormNames::Attivita);
    registry.Register<TCustomProductsForm, TProdottiPersonalizzatiModel, Tfm_prodotti_personalizzati>(
        FormNames::ProdottiPersonalizzati);
    registry.Register<TAdditionalProductForm, TProdottoAggiuntivoModel, Tfm_prodottoAggiuntivo>(
        FormNames::ProdottoAggiuntivo);
    registry.Register<TLabourForm, TManodoperaModel, Tfm_manodopera>(FormNames::Manodopera);
    registry.Register<TProductPricesForm, TPrezziProdottoModel, Tfm_prezzi_prodotto>(FormNames::PrezziProdotto);
    registry.Register<TProductSearchForm, TCercaProdottiModel, Tfm_cerca_prodotti>(FormNames::CercaProdotti);
}
