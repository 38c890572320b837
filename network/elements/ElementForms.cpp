/*
 * Carries each form contract's fields through a TFormFields visitor, with the same VisitFields
 * body serving both directions: when f.Reading() is true values flow into the contract, otherwise
 * out of it. Plain members are handed over directly; values behind accessors, in bits or in
 * narrower types go through a local copy that is set back only when reading. The helpers in the
 * unnamed namespace deal with owned lists, optional copies and bands, and the channel visitors are
 * shared by the source and modulator forms. Field names are the link between the two directions,
 * so a renamed field no longer matches data written under the old name.
 */
#include "ElementForms.h"

#include "FormFields.h"

#include <type_traits>
#include <utility>

namespace {

// A field of the channel's shared part, visited through a copy that is set back when read.
template <class T>
void SharedField(TFormFields& f, const char* name, TCanaleTV& c, T (TCanaleTV::*get)() const,
                 void (TCanaleTV::*set)(T)) {
    // A getter may return a const reference; stripping it gives a plain local that Field can fill.
    // T is deduced from getter and setter alike, so both must use exactly the same type.
    std::remove_cvref_t<T> value = (c.*get)();
    f.Field(name, value);
    // Writing never reaches the setter, so a walk that only writes leaves the channel as it was.
    if (f.Reading()) (c.*set)(value);
}

// Visits one amplifier stage: its kind, its band, then the article's limits and the working
// values. Except for the kind, no value is checked against its range here.
void VisitStageFields(TFormFields& f, TStadioAmplificatore& s) {
    f.Field("StageName", s.StageName);
    int kind = s.StageKind;
    f.Field("StageKind", kind);
    if (f.Reading()) {
        // The test is made on the int, before narrowing: 256 cast to uint8_t would become 0 and
        // pass for a valid kind.
        if (kind < skAmplifier || kind > skInterstage) f.Fail("StageKind", "0, 1 or 2");
        s.StageKind = static_cast<uint8_t>(kind);
    }
    // The band is dereferenced in both directions, so a stage must already have one, even a new
    // stage about to be read. Its edges are the starting values of the two locals.
    double low = s.Band->Low.Frequency;
    double high = s.Band->High.Frequency;
    f.Field("BandLow", low);
    f.Field("BandHigh", high);
    // Reading puts a new band object in place of the old one instead of changing the edges inside
    // it.
    if (f.Reading()) s.Band = std::make_unique<TBanda>(low, high);
    f.Field("Gain", s.Gain);
    f.Field("GainRange", s.GainRange);
    f.Field("Tilt", s.Tilt);
    f.Field("TiltRange", s.TiltRange);
    f.Field("GainStep1Present", s.GainStep1Present);
    f.Field("GainStep1", s.GainStep1);
    f.Field("GainStep2Present", s.GainStep2Present);
    f.Field("GainStep2", s.GainStep2);
    f.Field("TiltStep1Present", s.TiltStep1Present);
    f.Field("TiltStep1", s.TiltStep1);
    f.Field("TiltStep2Present", s.TiltStep2Present);
    f.Field("TiltStep2", s.TiltStep2);
    f.Field("OutputRange", s.OutputRange);
    f.Field("MaxInput", s.MaxInput);
    f.Field("MaxOutput", s.MaxOutput);
    f.Field("Attenuation1", s.Attenuation1);
    f.Field("Attenuation1Range", s.Attenuation1Range);
    f.Field("Attenuation2", s.Attenuation2);
    f.Field("Attenuation2Range", s.Attenuation2Range);
    f.Field("Equalisation1", s.Equalisation1);
    f.Field("Equalisation1Range", s.Equalisation1Range);
    f.Field("Equalisation2", s.Equalisation2);
    f.Field("Equalisation2Range", s.Equalisation2Range);
    f.Field("Gain2", s.Gain2);
    f.Field("OutputSet", s.OutputSet);
    f.Field("GainSet", s.GainSet);
    f.Field("TiltSet", s.TiltSet);
    f.Field("GainStep1In", s.GainStep1In);
    f.Field("GainStep2In", s.GainStep2In);
    f.Field("TiltStep1In", s.TiltStep1In);
    f.Field("TiltStep2In", s.TiltStep2In);
    f.Field("Attenuation1Set", s.Attenuation1Set);
    f.Field("Attenuation2Set", s.Attenuation2Set);
    f.Field("Equalisation1Set", s.Equalisation1Set);
    f.Field("Equalisation2Set", s.Equalisation2Set);
}

// A list of a model's own (Count, Item, Add of a unique_ptr): read as new items appended.
template <class TList, class TItem, class TVisit>
void VisitOwnedList(TFormFields& f, const char* name, TList& list, TVisit fields) {
    // The index matters only when writing. Reading appends and does not empty the list first, so
    // the caller must supply an empty list if the result is to hold just the items read.
    f.List(name, list.Count(), [&](TFormFields& inner, qsizetype i) {
        if (!f.Reading()) {
            fields(inner, list.Item(int(i)));
            return;
        }
        auto item = std::make_unique<TItem>();
        fields(inner, *item);
        // The item joins the list only after its fields are filled; if the visit throws, the
        // unique_ptr frees it and the list gains no half-read item.
        list.Add(std::move(item));
    });
}

// A copy of a model object held by a contract: made when read, left out when there is none.
template <class T, class TVisit> void VisitCopy(TFormFields& f, const char* name, TCopyOf<T>& copy, TVisit fields) {
    // Reading needs an object to fill, so a missing one is made with its defaults; one that exists
    // is filled in place.
    if (f.Reading() && !copy) copy = TCopyOf<T>(std::make_unique<T>());
    if (copy) VisitObject(f, name, *copy, fields);
}

// Bands travel as plain pairs of edges, and the list is rebuilt from them when read. When writing,
// a missing list is visited as zero records, where VisitCopy would leave the name out altogether.
void VisitBands(TFormFields& f, TCopyOf<TListBande>& bands) {
    std::vector<std::pair<double, double>> pairs;
    if (bands)
        for (int i = 0; i < bands->Count(); ++i)
            pairs.emplace_back(bands->Item(i).Low.Frequency, bands->Item(i).High.Frequency);
    VisitRecords(f, "Bands", pairs, [](TFormFields& band, std::pair<double, double>& p) {
        band.Field("Low", p.first);
        band.Field("High", p.second);
    });
    // Writing ends here, so the contract's own list is not replaced.
    if (!f.Reading()) return;
    auto list = std::make_unique<TListBande>();
    for (const auto& [low, high] : pairs)
        list->Add(low, high);
    // After a read the contract holds a list even when no record came in; it is then empty, not
    // missing.
    bands = TCopyOf<TListBande>(std::move(list));
}

} // namespace

// Serves both a channel inside a list and the modulator's single channels. The name, frequencies
// and plan go through the accessors; Active and the three figures are copied out and back.
void VisitChannelFields(TFormFields& f, TCanaleTV& c) {
    SharedField(f, "Name", c, &TCanaleTV::Name, &TCanaleTV::SetName);
    SharedField(f, "Label", c, &TCanaleTV::Label, &TCanaleTV::SetLabel);
    SharedField(f, "Band", c, &TCanaleTV::Band, &TCanaleTV::SetBand);
    SharedField(f, "LowerEdge", c, &TCanaleTV::LowerEdge, &TCanaleTV::SetLowerEdge);
    SharedField(f, "UpperEdge", c, &TCanaleTV::UpperEdge, &TCanaleTV::SetUpperEdge);
    SharedField(f, "VisionCarrier", c, &TCanaleTV::VisionCarrier, &TCanaleTV::SetVisionCarrier);
    SharedField(f, "SoundCarrier", c, &TCanaleTV::SoundCarrier, &TCanaleTV::SetSoundCarrier);
    SharedField(f, "CalcFrequency", c, &TCanaleTV::CalcFrequency, &TCanaleTV::SetCalcFrequency);
    bool active = c.Active; // a bit of the channel: visited through a copy, taken back when read
    f.Field("Active", active);
    if (f.Reading()) c.Active = active;
    QString type = c.GetModulationText();
    f.Field("ModulationType", type);
    if (f.Reading()) {
        // An empty text is accepted as no type given. A text that is not empty must be known to
        // ModulationFromText, whose 0 stands here for an unknown one.
        if (!type.isEmpty() && TCanaleTV::ModulationFromText(type) == 0) f.Fail("ModulationType", "a type");
        c.SetModulationText(type, false);
    }
    // The channel's numbers are packed: they too are visited through copies.
    double level = c.Level;
    double noise = c.Noise;
    double cn = c.CN;
    f.Field("Level", level);
    f.Field("Noise", noise);
    f.Field("CN", cn);
    if (f.Reading()) {
        c.Level = level;
        c.Noise = noise;
        c.CN = cn;
    }
    SharedField(f, "PlanName", c, &TCanaleTV::PlanName, &TCanaleTV::SetPlanName);
}

void VisitChannelListFields(TFormFields& f, TListCanaliTV& list) {
    f.Field("CsoTV", list.CsoTV);
    f.Field("CsoSat", list.CsoSat);
    f.Field("CtbTV", list.CtbTV);
    f.Field("CtbSat", list.CtbSat);
    // VisitOwnedList appends, so without this the channels read would follow those already in the
    // list. The four figures above are plain members and are simply overwritten.
    if (f.Reading()) list.Clear();
    // TItem appears in none of the function's parameters and cannot be deduced, hence the explicit
    // template arguments.
    VisitOwnedList<TListCanaliTV, TCanaleTV>(f, "Channels", list, &VisitChannelFields);
}

void TDataSheetForm::VisitFields(TFormFields& f) {
    f.Field("Code", Code);
    f.Field("LibraryId", LibraryId);
    f.Field("Article", Article);
    f.Field("KindText", KindText);
    f.Field("ShortDescription", ShortDescription);
    f.Field("Description", Description);
    f.Field("Maker", Maker);
    f.Field("Price", Price);
    f.Field("TechnicalText", TechnicalText);
    f.Field("Labour", Labour);
}

// Form, which FormName returns, is not among the visited fields: a contract that is read keeps the
// Form it had, so it must be set separately.
void TDirectionForm::VisitFields(TFormFields& f) {
    f.Field("CancelAllowed", CancelAllowed);
    f.Field("ReadOnly", ReadOnly);
    f.Field("Symbol", Symbol);
    f.Field("NormalDirection", NormalDirection);
}

void TAmplifierParamsForm::VisitFields(TFormFields& f) {
    f.Field("CancelAllowed", CancelAllowed);
    f.Field("ReadOnly", ReadOnly);
    // Only reading makes the list, to have somewhere to append the stages. Writing a contract
    // without stages leaves the name "Stages" out.
    if (f.Reading() && !Stages)
        Stages = TCopyOf<TListStadiAmplificatore>(std::make_unique<TListStadiAmplificatore>());
    if (Stages)
        VisitOwnedList<TListStadiAmplificatore, TStadioAmplificatore>(f, "Stages", *Stages, &VisitStageFields);
}

void TSourceParamsForm::VisitFields(TFormFields& f) {
    f.Field("Reset", Reset);
    f.Field("ReadOnly", ReadOnly);
    VisitBands(f, Bands);
    // The channels come with the list's CSO and CTB figures, since VisitChannelListFields visits
    // both.
    VisitCopy(f, "Channels", Channels, &VisitChannelListFields);
}

void TModulatorParamsForm::VisitFields(TFormFields& f) {
    f.Field("Mode", Mode);
    f.Field("InputType", InputType);
    f.Field("OutputType", OutputType);
    f.Field("InputFreqMin", InputFreqMin);
    f.Field("InputFreqMax", InputFreqMax);
    f.Field("OutputFreqMin", OutputFreqMin);
    f.Field("OutputFreqMax", OutputFreqMax);
    f.Field("CancelAllowed", CancelAllowed);
    f.Field("ReadOnly", ReadOnly);
    f.Field("ValueMin", ValueMin);
    f.Field("ValueMax", ValueMax);
    f.Field("Value", Value);
    // VisitCopy makes a missing channel when reading, so after a read both channels exist whatever
    // Mode says; a null InputChannel cannot be used to recognise the mode. When writing, a missing
    // channel is left out.
    VisitCopy(f, "InputChannel", InputChannel, &VisitChannelFields);
    VisitCopy(f, "OutputChannel", OutputChannel, &VisitChannelFields);
}

void TLinkForm::VisitFields(TFormFields& f) {
    f.Field("CancelAllowed", CancelAllowed);
    f.Field("ReadOnly", ReadOnly);
    f.Field("LinkName", LinkName);
    // The names other links carry, as the answer to NameIsFree.
    QStringList used;
    // The names held inside NameIsFree cannot be listed from outside, so writing gives an empty
    // list here; only reading brings names in.
    f.Field("UsedNames", used);
    // The list is captured by value because the local dies when this method returns. The
    // comparison is exact and counts letter case: with "L1" used, "L1" is refused and "l1" is
    // free. The link's own unchanged name gets no special treatment here.
    if (f.Reading()) NameIsFree = [used](const QString& name) { return !used.contains(name); };
}

void TLinkFromForm::VisitFields(TFormFields& f) {
    // The base call brings in the shared link fields and sets NameIsFree when reading; without it
    // this form would carry only the two fields below.
    TLinkForm::VisitFields(f);
    f.Field("LinkToNames", LinkToNames);
    f.Field("PartnerName", PartnerName);
}

void TCombParamsForm::VisitFields(TFormFields& f) {
    f.Field("CancelAllowed", CancelAllowed);
    f.Field("ReadOnly", ReadOnly);
    f.Field("CountMin", CountMin);
    f.Field("CountMax", CountMax);
    f.Field("ConductorCount", ConductorCount);
    f.Field("SinglesToMulti", SinglesToMulti);
}

void TRxOpticalParamsForm::VisitFields(TFormFields& f) {
    f.Field("CancelAllowed", CancelAllowed);
    f.Field("ReadOnly", ReadOnly);
    f.Field("Cso", Cso);
    f.Field("Ctb", Ctb);
    f.Field("CN", CN);
}

void TTestPointForm::VisitFields(TFormFields& f) {
    f.Field("CancelAllowed", CancelAllowed);
    f.Field("Name", Name);
    f.Field("ShowValues", ShowValues);
    // Here the used names stay a plain list, visited in both directions, unlike in TLinkForm,
    // where they become a function.
    f.Field("UsedNames", UsedNames);
}
