/*
 * Keeps the identifiers under which the model requests modal forms as compile-time constants. Code
 * that refers to a constant is checked by the compiler, where a misspelt string would pass
 * unnoticed. A QLatin1String holds a pointer and a length and copies nothing; the literals live as
 * long as the program, so the constants can be passed on and kept. Being inline, each is one
 * object shared by the sources that include the header.
 */
#pragma once
// The class names of the modal forms the model asks for, as the program's dialogs are named.
// A form contract's FormName() gives one of these; the dialog registry maps each to its dialog.

#include <QLatin1String>

namespace FormNames {

// Sheets and cables
inline constexpr QLatin1String ParamsFoglio{"Tfm_params_foglio"};
inline constexpr QLatin1String ImpostaScala{"Tfm_imposta_scala"};
inline constexpr QLatin1String ParamsCavo{"Tfm_params_cavo"};
inline constexpr QLatin1String SchedaDispositivo{"Tfm_scheda_dispositivo"};
// Devices
inline constexpr QLatin1String ParamsAmplificatore{"Tfm_params_amplificatore"};
inline constexpr QLatin1String ParamsLinkTo{"Tfm_params_linkto"};
inline constexpr QLatin1String ParamsLinkFrom{"Tfm_params_linkfrom"};
inline constexpr QLatin1String ParamsPettine{"Tfm_params_pettine"};
inline constexpr QLatin1String ParamsMiscelatore{"Tfm_params_miscelatore"};
inline constexpr QLatin1String ParamsPartitore{"Tfm_params_partitore"};
inline constexpr QLatin1String ParamsSorgente{"Tfm_params_sorgente"};
inline constexpr QLatin1String ParamsModulatore{"Tfm_params_modulatore"};
inline constexpr QLatin1String ParamsTestPoint{"Tfm_params_testpoint"};
inline constexpr QLatin1String ParamsRxOttico{"Tfm_params_rxottico"};
// The prefix has a capital F here, unlike the entries around it. QLatin1String compares with
// regard to case, so the text has to match letter for letter.
inline constexpr QLatin1String EditText{"TFm_EditText"};
// Searches of the catalogue
inline constexpr QLatin1String RicercaAvanzataArticolo{"Tfm_ricercaavanzata_articolo"};
inline constexpr QLatin1String RicercaAvanzataDispositivo{"Tfm_ricercaavanzata_dispositivo"};
inline constexpr QLatin1String RicercaAvanzataCavo{"Tfm_ricercaavanzata_cavo"};
// Settings
inline constexpr QLatin1String ParamsOndaschema{"Tfm_params_ondaschema"};
inline constexpr QLatin1String RangeCalcolo{"Tfm_rangecalcolo"};
// Projects
inline constexpr QLatin1String Find{"Tfm_find"};
// Capitals stand inside this text, while the cable entry below is in lower case after its prefix.
// The spelling cannot be told from the constant's name, so refer to the constant instead of
// retyping the text.
inline constexpr QLatin1String SostituzioneDispositivo{"Tfm_SostituzioneDispositivo"};
inline constexpr QLatin1String SostituzioneCavo{"Tfm_sostituzionecavo"};
inline constexpr QLatin1String ProdottiExtra{"Tfm_prodotti_extra"};
inline constexpr QLatin1String UpgradeNazione{"Tfm_upgrade_nazione"};
inline constexpr QLatin1String ParamsFinanziari{"Tfm_params_finanziari"};
inline constexpr QLatin1String ParamsProgetto{"Tfm_params_progetto"};
inline constexpr QLatin1String Attivita{"Tfm_attivita"};
// Prices and custom products
inline constexpr QLatin1String PrezziProdotto{"Tfm_prezzi_prodotto"};
inline constexpr QLatin1String CercaProdotti{"Tfm_cerca_prodotti"};
inline constexpr QLatin1String ProdottiPersonalizzati{"Tfm_prodotti_personalizzati"};
// One capital inside the word, again part of what a comparison sees.
inline constexpr QLatin1String ProdottoAggiuntivo{"Tfm_prodottoAggiuntivo"};
inline constexpr QLatin1String Manodopera{"Tfm_manodopera"};
inline constexpr QLatin1String StampaPreventivi{"Tfm_stampa_preventivi"};
inline constexpr QLatin1String StampaSchema{"Tfm_stampa_schema"};
inline constexpr QLatin1String StampaTestPoint{"Tfm_stampa_testpoint"};
// The program
inline constexpr QLatin1String About{"Tfm_about"};
inline constexpr QLatin1String FontDialog{"Tfm_fontdialog"};
// The online update
inline constexpr QLatin1String UpgradeOndaschema{"Tfm_upgrade_ondaschema"};

} // namespace FormNames
