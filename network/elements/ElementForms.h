#pragma once
// The contracts of the devices' forms: what each parameter form and the data sheet show and
// edit, without the devices themselves, so that a form's model compiles against its contract
// alone. The devices fill them (Dispositivi.h and the headers of each kind).

#include "CopyOf.h"
#include "Frequenze.h"
#include "ListaCanali.h"
#include "Stadi.h"
#include "UIServices.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String SchedaDispositivo{"Tfm_scheda_dispositivo"};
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
} // namespace FormNames

// The data sheet of an article (a device's or a cable's catalogue article, a catalogue item,
// an additional product, a labour item): shown only. SchedaArticolo.h builds it.
struct TDataSheetForm : TFormContract<TDataSheetForm> {
    QString FormName() const override { return FormNames::SchedaDispositivo; }
    void VisitFields(TFormFields& fields) override;
    QString Code;
    QString LibraryId;
    QString Article; // the article's name; empty when the catalogue has no such article
    QString KindText;
    QString ShortDescription;
    QString Description;
    QString Maker;
    QString Price;         // the list price after the current currency's symbol
    QString TechnicalText; // the article's technical text, where the article has one
    // A labour item: it has no article, code nor maker.
    bool Labour = false;
};

// The direction form of a mixer or a splitter that may be reversed, at insertion.
struct TDirectionForm : TFormContract<TDirectionForm> {
    // The form of the device's class: FormNames::ParamsMiscelatore or ParamsPartitore.
    QString Form;
    QString FormName() const override { return Form; }
    void VisitFields(TFormFields& fields) override;
    bool CancelAllowed = true;
    bool ReadOnly = false;
    QByteArray Symbol; // shown: the article's picture record
    // Edited: the direction the article is sold for (mixer: mixing; splitter: splitting).
    bool NormalDirection = true;
};

// The amplifier parameter form: the working values of the device's stages.
struct TAmplifierParamsForm : TFormContract<TAmplifierParamsForm> {
    QString FormName() const override { return FormNames::ParamsAmplificatore; }
    void VisitFields(TFormFields& fields) override;
    bool CancelAllowed = true;
    bool ReadOnly = false; // a read-only sheet: the form only shows the values
    // A copy of the device's stages, each working value inside its window; the form sets the
    // working values and nothing else.
    TCopyOf<TListStadiAmplificatore> Stages;
};

// The source form: the channels a signal source delivers.
struct TSourceParamsForm : TFormContract<TSourceParamsForm> {
    QString FormName() const override { return FormNames::ParamsSorgente; }
    void VisitFields(TFormFields& fields) override;
    bool Reset = false;        // the source was just inserted
    bool ReadOnly = false;     // a read-only sheet: the form only shows the values
    TCopyOf<TListBande> Bands; // shown: the bands the source can deliver
    // Edited: a copy of the channels with the list's CSO and CTB figures.
    TCopyOf<TListCanaliTV> Channels;
};

// The modulator form: the input channel, the output channel and the working value of the mode.
struct TModulatorParamsForm : TFormContract<TModulatorParamsForm> {
    QString FormName() const override { return FormNames::ParamsModulatore; }
    void VisitFields(TFormFields& fields) override;
    // ---- shown: the article (MHz) and the flags
    int Mode = 0; // TModulatore::TMode
    QString InputType;
    QString OutputType;
    double InputFreqMin = 0;
    double InputFreqMax = 0;
    double OutputFreqMin = 0;
    double OutputFreqMax = 0;
    bool CancelAllowed = true;
    bool ReadOnly = false;
    // The window of the working value: ValueMin <= Value <= ValueMax when ValueMin < ValueMax.
    double ValueMin = 0;
    double ValueMax = 0;
    // ---- edited
    double Value = 0;                // the gain (mode 0) or the output level (modes 1, 2)
    TCopyOf<TCanaleTV> InputChannel; // modes 0 and 1
    TCopyOf<TCanaleTV> OutputChannel;
};

// What both link forms show and edit.
struct TLinkForm : TFormData {
    void VisitFields(TFormFields& fields) override;
    bool CancelAllowed = true;
    bool ReadOnly = false; // a read-only sheet: the form only shows the values
    // Edited: the link's name, not empty and free in the project unless unchanged.
    QString LinkName;
    // Whether no other link of the project carries the name.
    std::function<bool(const QString&)> NameIsFree;
};

// The link-to form: the name.
struct TLinkToForm : TFormContract<TLinkToForm, TLinkForm> {
    QString FormName() const override { return FormNames::ParamsLinkTo; }
};

// The link-from form: the name and the starting link.
struct TLinkFromForm : TFormContract<TLinkFromForm, TLinkForm> {
    QString FormName() const override { return FormNames::ParamsLinkFrom; }
    void VisitFields(TFormFields& fields) override;
    // Shown: the link-to devices that no link-from uses.
    QStringList LinkToNames;
    // Edited: the starting link, empty for none; the current one or one of LinkToNames.
    QString PartnerName;
};

// The comb form, at insertion: the number of single cables and the direction.
struct TCombParamsForm : TFormContract<TCombParamsForm> {
    QString FormName() const override { return FormNames::ParamsPettine; }
    void VisitFields(TFormFields& fields) override;
    bool CancelAllowed = true;
    bool ReadOnly = false;
    int32_t CountMin = 2; // shown: the bounds of the count
    int32_t CountMax = 20;
    int32_t ConductorCount = 4; // edited, within the bounds
    bool SinglesToMulti = true;
};

// The optical receiver's form: its three quality figures in dB (TCanaleTV::Infinite: infinite).
// The receiver admits no parameter form: its class never asks for it.
struct TRxOpticalParamsForm : TFormContract<TRxOpticalParamsForm> {
    QString FormName() const override { return FormNames::ParamsRxOttico; }
    void VisitFields(TFormFields& fields) override;
    bool CancelAllowed = true;
    bool ReadOnly = false;
    // Edited: each above 0, or infinite.
    double Cso = TCanaleTV::Infinite;
    double Ctb = TCanaleTV::Infinite;
    double CN = TCanaleTV::Infinite;
};

// The test-point form: the name and whether the calculated values are shown.
struct TTestPointForm : TFormContract<TTestPointForm> {
    QString FormName() const override { return FormNames::ParamsTestPoint; }
    void VisitFields(TFormFields& fields) override;
    bool CancelAllowed = true;
    // Edited: the name, not empty and, unless unchanged, carried by no test point of the
    // project.
    QString Name;
    bool ShowValues = false;
    // Shown: the names of the project's test points (letter case counts), this one's included.
    QStringList UsedNames;
};

// The fields of a channel and of a channel list with its CSO and CTB figures, as the source
// and modulator forms carry them.
void VisitChannelFields(TFormFields& fields, TCanaleTV& channel);
void VisitChannelListFields(TFormFields& fields, TListCanaliTV& channels);
