#pragma once
// Amplifier stages. A stage amplifies the channels of one frequency band of an active device
// (amplifier, multiswitch, LB amplifier) or catalogue item: what the article allows (gains,
// tilt, attenuators, equalisers and their adjustment ranges, switchable steps, highest levels,
// intermodulation ratings) and what the user has set (the working values: the ...Set fields,
// OutputSet and the four ...In flags).
//
// Three kinds of stage, each with its rule for one channel:
//   0 amplifier stage: the gain at the channel's frequency (with tilt and steps), then the
//     highest output level;
//   1 output stage with automatic gain control: an input inside the window
//     [MaxInput - Gain, MaxInput] leaves at OutputSet;
//   2 interstage: two sections, each an attenuator with equaliser and a gain, with a highest
//     level after each section.
// A rule moves a channel's noise by the same amount as its level, so its C/N is kept: a stage
// never improves the C/N of what it amplifies. After all its channels a stage folds its CSO and
// CTB into its output list, corrected for the number of channels it carries.
//
// Levels in dBuV, gains, attenuations, tilts and steps in dB, frequencies in MHz.

#include "Frequenze.h"
#include "ListaCanali.h"
#include "Stream.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Kinds of stage, as stored in StageKind.
enum TStageKind : uint8_t { skAmplifier = 0, skOutput = 1, skInterstage = 2 };

// An adjustment range offered to the user: Low <= value <= High.
struct TAdjustWindow {
    double Low = 0;
    double High = 0;
    bool Contains(double value) const { return Low <= value && value <= High; }
};

class TStadioAmplificatore {
public:
    // ---- the article's values (from the catalogue)
    // Shown in messages ("<STADIO>"); for the LB amplifier the name of the input that feeds it.
    QString StageName;
    uint8_t StageKind = skAmplifier;
    // Kind 0: nominal (highest) gain; kind 1: width of the AGC input window; kind 2: gain of
    // the first section.
    double Gain = 0;
    double GainRange = 0; // kind 0; adjustable when > 0
    double Tilt = 0;      // kind 0: nominal gain slope across the band
    double TiltRange = 0; // kind 0; adjustable when > 0
    bool GainStep1Present = false;
    double GainStep1 = 0;
    bool GainStep2Present = false;
    double GainStep2 = 0;
    bool TiltStep1Present = false;
    double TiltStep1 = 0;
    bool TiltStep2Present = false;
    double TiltStep2 = 0;
    double OutputRange = 0;  // kind 1; adjustable when > 0
    double MaxInput = 0;     // kind 1: top of the AGC input window
    double Attenuation1 = 0; // kind 2: attenuator of the first section (highest value)
    double Attenuation1Range = 0;
    double Attenuation2 = 0; // kind 2: attenuator of the second section
    double Attenuation2Range = 0;
    double Equalisation1 = 0; // kind 2: equaliser of the first section
    double Equalisation1Range = 0;
    double Equalisation2 = 0; // kind 2: equaliser of the second section
    double Equalisation2Range = 0;
    double Gain2 = 0;      // kind 2: gain of the second section
    double MaxOutput2 = 0; // kind 2: highest level after the second section
    // The stage's band: Band->Low.Frequency to Band->High.Frequency.
    std::unique_ptr<TBanda> Band = std::make_unique<TBanda>();
    // Stored and copied; the calculation does not use it.
    double NoiseFigure = 0;
    // Output level at which the stage's CTB (CSO) is 60 dB terrestrial, 35 dB satellite with
    // the reference load; -1 not declared, 0 no contribution.
    double CtbRating = 0;
    double CsoRating = 0;
    // Kind 0: highest output level; kind 1: nominal output level; kind 2: highest level after
    // the first section.
    double MaxOutput = 0;

    // ---- the working values (set by the user, kept in the device record)
    double OutputSet = 0; // kind 1
    double GainSet = 0;   // kind 0
    double TiltSet = 0;   // kind 0
    bool GainStep1In = false;
    bool GainStep2In = false;
    bool TiltStep1In = false;
    bool TiltStep2In = false;
    double Attenuation1Set = 0; // kind 2
    double Attenuation2Set = 0;
    double Equalisation1Set = 0;
    double Equalisation2Set = 0;

    TStadioAmplificatore() = default;
    TStadioAmplificatore(const TStadioAmplificatore&) = delete;
    TStadioAmplificatore& operator=(const TStadioAmplificatore&) = delete;

    static QString ClassName() { return QStringLiteral("TStadioAmplificatore"); }
    static QString GetVersion() { return QStringLiteral("1.0"); }

    // Every field copied, the band through TBanda::Clone (its label is not copied).
    std::unique_ptr<TStadioAmplificatore> Clone() const;
    // Equal kinds, equal bands, and equal article values of the kind (exact comparisons):
    // kind 0 gain, tilt, their ranges and the four steps; kind 1 MaxOutput and OutputRange;
    // kind 2 the attenuations, equalisations and their ranges. Names, working values,
    // MaxInput, ratings, NoiseFigure, Gain2 and MaxOutput2 are not compared.
    bool SameAs(const TStadioAmplificatore& other) const;

    // ---- working values
    // The article's defaults: kind 0 GainSet := Gain, TiltSet := the reset value of the tilt,
    // present steps switched out; kind 1 OutputSet := MaxOutput; kind 2 the reset values of
    // the attenuations and equalisations.
    void ResetWorkingValues();
    // Copies the working values of other (the ...Set fields, OutputSet, the four ...In flags).
    void CopyWorkingValuesFrom(const TStadioAmplificatore& other);
    // The user may adjust the stage: kind 0 a gain or tilt range or a step; kind 1 an output
    // range; kind 2 an attenuation or equalisation range.
    bool IsAdjustable() const;
    // Moves each adjustable working value that lies outside its window to the window's upper
    // end (what the parameter form shows when it opens).
    void FitWorkingValuesToWindows();
    // Each adjustable working value lies inside its window.
    bool WorkingValuesInWindows() const;

    // The reset value of a value v with range r: v when r is 0; v - r when v >= 0; else v + r.
    static double ResetValue(double value, double range);
    // The window of a gain, an attenuation or an output level: [v - r, v].
    static TAdjustWindow LevelWindow(double value, double range);
    // The window of a tilt or an equalisation: [v - r, v] when v >= 0, [v, v + r] otherwise.
    static TAdjustWindow SlopeWindow(double value, double range);
    // The rating of one section of an interstage with section gain g: -1 and 0 stay; otherwise
    // rating + 10 log10(1 + 10^(-g/10)).
    static double SectionRating(double rating, double sectionGain);

    // ---- values at a frequency (the straight line through the values at the band's edges,
    // also outside the band; a band without width gives the value at its upper edge)
    // TiltSet plus the switched-in tilt steps.
    double EffectiveTilt() const;
    // GainSet plus the switched-in gain steps, sloped by the effective tilt: for a tilt T >= 0
    // G - T at the low edge and G at the high edge; for T < 0 G at the low edge and G + T at
    // the high edge.
    double GainAt(double f) const;
    // Attenuation1Set with Equalisation1Set E: for E >= 0 A + E at the low edge and A at the
    // high edge; for E < 0 A at the low edge and A - E at the high edge.
    double Attenuation1At(double f) const;
    double Attenuation2At(double f) const;

    // ---- the stage rules on one active channel. Each returns 0 when the channel passed, or
    // the number of the message of the failed check (132, 133, 176); the channel's level,
    // and its noise with it, have been changed as far as the rule got.
    // Kind 0: the gain at the channel's CalcFrequency, then Level <= MaxOutput (176).
    int ApplyAmplifierRule(TCanaleTV& channel) const;
    // Kind 1: the input level must lie in [MaxInput - Gain (132), MaxInput (133)]; the channel
    // leaves at OutputSet.
    int ApplyOutputRule(TCanaleTV& channel) const;
    // Kind 2: input - Attenuation1At + Gain <= MaxOutput (176); the two sections
    // (TCanaleTV::ApplyAmplifierStage, stageLevel the level after the first); then
    // Level <= MaxOutput2 (176).
    int ApplyInterstageRule(TCanaleTV& channel, double& stageLevel) const;
    // The rule of a kind (an unknown kind passes the channel unchanged); stageLevel is the
    // level after the first section of an interstage stage that passed, else 0.
    int ApplyRule(uint8_t kind, TCanaleTV& channel, double& stageLevel) const;

    // ---- the intermodulation of the stage, after all its channels: folded into the stage's
    // output list with the channel-count correction, from the figures of the input list.
    // Kinds 0 and 1: one amplifier with the stage's ratings and effective tilt.
    void AddAmplifierIntermodulation(TListCanaliTV& output, const TListCanaliTV& input,
                                     double correction) const;
    // Kind 2: the first section on the stage levels, the second on the output levels.
    void AddInterstageIntermodulation(TListCanaliTV& output, const TListCanaliTV& input,
                                      double correction) const;
    // The fold of a kind (kind 2 the interstage fold, every other the amplifier fold).
    void AddIntermodulation(uint8_t kind, TListCanaliTV& output, const TListCanaliTV& input,
                            double correction) const;

    // ---- record: tag 1 class name, 2 "1.0", 3-14 gains, tilts and steps, the band record,
    // 15-39 and 41-44 (there is no tag 40). Reals are 10-byte fields.
    void SaveToStream(TStream& stream) const;
    // Raises EStreamError on a wrong tag or class name and on a kind other than 0, 1 or 2.
    static std::unique_ptr<TStadioAmplificatore> LoadFromStream(TStream& stream);
};

// The stages of one device or catalogue item, in the article's order. Owns its stages.
class TListStadiAmplificatore {
public:
    TListStadiAmplificatore() = default;
    TListStadiAmplificatore(const TListStadiAmplificatore&) = delete;
    TListStadiAmplificatore& operator=(const TListStadiAmplificatore&) = delete;

    static QString ClassName() { return QStringLiteral("TListStadiAmplificatore"); }
    static QString GetVersion() { return QStringLiteral("1.0"); }

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TStadioAmplificatore& Item(int index) { return *FItems.at(static_cast<size_t>(index)); }
    const TStadioAmplificatore& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    TStadioAmplificatore& Add(std::unique_ptr<TStadioAmplificatore> stage);
    void Delete(int index);
    void Clear() { FItems.clear(); }

    // A deep copy.
    std::unique_ptr<TListStadiAmplificatore> Clone() const;
    // Same number of stages and TStadioAmplificatore::SameAs at every position.
    bool SameAs(const TListStadiAmplificatore& other) const;
    // Same number of stages and the same kind at every position.
    bool SameKindsAs(const TListStadiAmplificatore& other) const;
    // "Stage" and the smallest n >= 1 that no stage of the list has as its name.
    QString NextDefaultName() const;
    void ResetWorkingValues();

    // tag 1 "TListStadiAmplificatore", 2 "1.0", 3 count, then each stage's record.
    void SaveToStream(TStream& stream) const;
    // After reading, each unnamed stage in turn receives NextDefaultName. A damaged record
    // raises EStreamError and returns nothing.
    static std::unique_ptr<TListStadiAmplificatore> LoadFromStream(TStream& stream);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TStadioAmplificatore>> FItems;
};
