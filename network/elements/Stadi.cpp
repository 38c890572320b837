/*
 * Computes what an amplifier stage does to a channel and keeps the ordered list of a device's
 * stages. A stage joins fixed article values to working values set by the user; the ranges turn
 * the article values into windows that the working values should lie in. StageKind selects which
 * values count for comparing, resetting and fitting, while ApplyRule and AddIntermodulation take
 * the kind from the caller. A rule changes one channel's level and returns 0 or a message number;
 * intermodulation is added for a whole list afterwards, because it reads the peak levels of the
 * output. Stages and lists are saved as tagged records in a fixed order.
 */
#include "Stadi.h"

#include "Canali.h"
#include "OndaError.h"
#include "StreamUtil.h"

#include <cmath>

namespace {

// Messages of the stage checks.
constexpr int MsgInputTooLow = 132;
constexpr int MsgInputTooHigh = 133;
constexpr int MsgAboveMaxOutput = 176;

// The straight line through (low, atLow) and (high, atHigh), at f. A band without width has no
// slope: its value is the one at the upper edge.
double LineAt(double low, double atLow, double high, double atHigh, double f) {
    // The line is not cut off at the band edges. Through 10 at 100 and 20 at 300 it gives 15 at
    // 200, and 25 at 400, outside the band.
    const double span = high - low;
    // This also keeps the division below from dividing by zero.
    if (span == 0) return atHigh;
    return atLow + (atHigh - atLow) * (f - low) / span;
}

// An attenuator with its equaliser across the band: for E >= 0 A + E at the low edge and A at
// the high edge; for E < 0 A at the low edge and A - E at the high edge.
double SlopedAttenuation(const TBanda& band, double attenuation, double equalisation, double f) {
    // The plain attenuation is the smallest value inside the band, and the equaliser adds to it at
    // one edge. With A 10 and E 6 the edges have 16 and 10; with E -6 they have 10 and 16.
    const double atLow = equalisation >= 0 ? attenuation + equalisation : attenuation;
    const double atHigh = equalisation >= 0 ? attenuation : attenuation - equalisation;
    return LineAt(band.Low.Frequency, atLow, band.High.Frequency, atHigh, f);
}

// The value fitted into its window when it is adjustable (range not 0).
void FitInto(double& value, const TAdjustWindow& window, double range) {
    // A value outside goes to the top of the window, not to the nearest end: in 10..20 a value of
    // 5 becomes 20. A range of 0 means a fixed value, which is left alone even if it differs from
    // the article's.
    if (range != 0 && !window.Contains(value)) value = window.High;
}

// Calls visit(working value, its window, its range) for each working value of the stage's kind
// that has a window; TStage is the stage, const or not.
template <class TStage, class TVisit> void ForEachAdjustableValue(TStage& stage, TVisit visit) {
    using T = TStadioAmplificatore;
    // Values with range 0 are visited too; the visitor gets the range and decides what to do with
    // them. The value is passed as the stage's own field, so a visitor taking a reference can
    // write to it. Gain and tilt steps are switches without a window and are not visited.
    switch (stage.StageKind) {
    case skAmplifier:
        visit(stage.GainSet, T::LevelWindow(stage.Gain, stage.GainRange), stage.GainRange);
        visit(stage.TiltSet, T::SlopeWindow(stage.Tilt, stage.TiltRange), stage.TiltRange);
        break;
    case skOutput:
        // The output window hangs from MaxOutput: 110 with OutputRange 10 allows 100..110.
        visit(stage.OutputSet, T::LevelWindow(stage.MaxOutput, stage.OutputRange), stage.OutputRange);
        break;
    case skInterstage:
        visit(stage.Attenuation1Set, T::LevelWindow(stage.Attenuation1, stage.Attenuation1Range),
              stage.Attenuation1Range);
        visit(stage.Attenuation2Set, T::LevelWindow(stage.Attenuation2, stage.Attenuation2Range),
              stage.Attenuation2Range);
        // Equalisation can have either sign, so it takes the slope window, while the attenuations
        // above take the level window.
        visit(stage.Equalisation1Set, T::SlopeWindow(stage.Equalisation1, stage.Equalisation1Range),
              stage.Equalisation1Range);
        visit(stage.Equalisation2Set, T::SlopeWindow(stage.Equalisation2, stage.Equalisation2Range),
              stage.Equalisation2Range);
        break;
    default:
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TStadioAmplificatore

std::unique_ptr<TStadioAmplificatore> TStadioAmplificatore::Clone() const {
    // The fields are copied one by one, so a new article value must be added here as well or
    // clones will silently lack it.
    auto c = std::make_unique<TStadioAmplificatore>();
    c->StageName = StageName;
    c->StageKind = StageKind;
    c->Gain = Gain;
    c->GainRange = GainRange;
    c->Tilt = Tilt;
    c->TiltRange = TiltRange;
    c->GainStep1Present = GainStep1Present;
    c->GainStep1 = GainStep1;
    c->GainStep2Present = GainStep2Present;
    c->GainStep2 = GainStep2;
    c->TiltStep1Present = TiltStep1Present;
    c->TiltStep1 = TiltStep1;
    c->TiltStep2Present = TiltStep2Present;
    c->TiltStep2 = TiltStep2;
    c->OutputRange = OutputRange;
    c->MaxInput = MaxInput;
    c->Attenuation1 = Attenuation1;
    c->Attenuation1Range = Attenuation1Range;
    c->Attenuation2 = Attenuation2;
    c->Attenuation2Range = Attenuation2Range;
    c->Equalisation1 = Equalisation1;
    c->Equalisation1Range = Equalisation1Range;
    c->Equalisation2 = Equalisation2;
    c->Equalisation2Range = Equalisation2Range;
    c->Gain2 = Gain2;
    c->MaxOutput2 = MaxOutput2;
    // The band is an object of its own and is cloned, so that the two stages do not share it.
    c->Band = Band->Clone();
    c->NoiseFigure = NoiseFigure;
    c->CtbRating = CtbRating;
    c->CsoRating = CsoRating;
    c->MaxOutput = MaxOutput;
    // The user's settings are left to CopyWorkingValuesFrom, which keeps their list in one place.
    c->CopyWorkingValuesFrom(*this);
    return c;
}

// Compares the kind, the band and the article values listed for that kind. Working values and the
// stage name take no part: two amplifiers that differ only in GainSet are the same. Numbers are
// compared exactly, without a tolerance.
bool TStadioAmplificatore::SameAs(const TStadioAmplificatore& other) const {
    if (StageKind != other.StageKind || !Band->SameAs(*other.Band)) return false;
    switch (StageKind) {
    case skAmplifier:
        return Gain == other.Gain && GainRange == other.GainRange && Tilt == other.Tilt &&
               TiltRange == other.TiltRange && GainStep1Present == other.GainStep1Present &&
               GainStep1 == other.GainStep1 && GainStep2Present == other.GainStep2Present &&
               GainStep2 == other.GainStep2 && TiltStep1Present == other.TiltStep1Present &&
               TiltStep1 == other.TiltStep1 && TiltStep2Present == other.TiltStep2Present &&
               TiltStep2 == other.TiltStep2;
    case skOutput:
        return MaxOutput == other.MaxOutput && OutputRange == other.OutputRange;
    case skInterstage:
        return Attenuation1 == other.Attenuation1 && Attenuation1Range == other.Attenuation1Range &&
               Attenuation2 == other.Attenuation2 && Attenuation2Range == other.Attenuation2Range &&
               Equalisation1 == other.Equalisation1 && Equalisation1Range == other.Equalisation1Range &&
               Equalisation2 == other.Equalisation2 && Equalisation2Range == other.Equalisation2Range;
    default:
        // For any other kind, equal kind and band are enough.
        return true;
    }
}

// ---- working values

double TStadioAmplificatore::ResetValue(double value, double range) {
    // Moves a value by its whole range in the direction of zero: 20 with range 20 gives 0, 6 with
    // range 4 gives 2, and -6 with range 4 gives -2. A range larger than the value passes beyond
    // zero, so 3 with range 5 gives -2.
    if (range == 0) return value;
    return value >= 0 ? value - range : value + range;
}

// The article value is the top of the window whatever its sign: 30 with range 10 gives 20..30.
TAdjustWindow TStadioAmplificatore::LevelWindow(double value, double range) {
    return {value - range, value};
}

// The window reaches from the article value towards zero, so the sign decides which end that value
// forms. A slope of 6 with range 6 gives 0..6, and -6 gives -6..0. ResetValue lands on the end
// opposite the article value.
TAdjustWindow TStadioAmplificatore::SlopeWindow(double value, double range) {
    if (value >= 0) return {value - range, value};
    return {value, value + range};
}

void TStadioAmplificatore::ResetWorkingValues() {
    switch (StageKind) {
    case skAmplifier:
        // Gain starts at its full value, whereas the tilt below starts at the far end of its
        // range. A tilt of 6 with range 6 therefore starts flat, at 0.
        GainSet = Gain;
        TiltSet = ResetValue(Tilt, TiltRange);
        // The flag of an absent step is left as it is. It has no effect, since GainAt and
        // EffectiveTilt ask for the step's presence first.
        if (GainStep1Present) GainStep1In = false;
        if (GainStep2Present) GainStep2In = false;
        if (TiltStep1Present) TiltStep1In = false;
        if (TiltStep2Present) TiltStep2In = false;
        break;
    case skOutput:
        OutputSet = MaxOutput;
        break;
    case skInterstage:
        // Attenuation and equalisation start with their range taken off: an attenuator of 20 with
        // range 20 starts at 0. With range 0 the article value itself is set.
        Attenuation1Set = ResetValue(Attenuation1, Attenuation1Range);
        Attenuation2Set = ResetValue(Attenuation2, Attenuation2Range);
        Equalisation1Set = ResetValue(Equalisation1, Equalisation1Range);
        Equalisation2Set = ResetValue(Equalisation2, Equalisation2Range);
        break;
    default:
        break;
    }
}

// Copies the settings of all kinds whatever StageKind is, and checks nothing against this stage's
// windows. When the other stage has different ranges, FitWorkingValuesToWindows can bring the
// values back inside.
void TStadioAmplificatore::CopyWorkingValuesFrom(const TStadioAmplificatore& other) {
    OutputSet = other.OutputSet;
    GainSet = other.GainSet;
    TiltSet = other.TiltSet;
    GainStep1In = other.GainStep1In;
    GainStep2In = other.GainStep2In;
    TiltStep1In = other.TiltStep1In;
    TiltStep2In = other.TiltStep2In;
    Attenuation1Set = other.Attenuation1Set;
    Attenuation2Set = other.Attenuation2Set;
    Equalisation1Set = other.Equalisation1Set;
    Equalisation2Set = other.Equalisation2Set;
}

// A switchable step makes an amplifier adjustable even when gain and tilt have no range.
bool TStadioAmplificatore::IsAdjustable() const {
    switch (StageKind) {
    case skAmplifier:
        return GainRange != 0 || TiltRange != 0 || GainStep1Present || GainStep2Present || TiltStep1Present ||
               TiltStep2Present;
    case skOutput:
        return OutputRange != 0;
    case skInterstage:
        return Attenuation1Range != 0 || Attenuation2Range != 0 || Equalisation1Range != 0 ||
               Equalisation2Range != 0;
    default:
        return false;
    }
}

// FitInto takes the value by reference, so it corrects the stage's fields directly.
void TStadioAmplificatore::FitWorkingValuesToWindows() {
    ForEachAdjustableValue(*this, FitInto);
}

// A fixed value, with range 0, counts as inside. A kind without adjustable values is never visited
// and gives true.
bool TStadioAmplificatore::WorkingValuesInWindows() const {
    bool inside = true;
    ForEachAdjustableValue(*this, [&inside](double value, const TAdjustWindow& window, double range) {
        // Once one value has failed the result stays false, whatever the later ones give.
        inside = inside && (range == 0 || window.Contains(value));
    });
    return inside;
}

double TStadioAmplificatore::SectionRating(double rating, double sectionGain) {
    // These two ratings are passed through exactly as they are; adding the correction would turn
    // them into ordinary numbers.
    if (rating == -1 || rating == 0) return rating;
    // The addition shrinks as the section's gain grows: about 3.01 at gain 0, 0.41 at gain 10 and
    // 0.04 at gain 20. For gain 10 that is 10 * log10(1 + 0.1).
    return rating + 10 * std::log10(1 + std::pow(10.0, -sectionGain / 10));
}

// ---- values at a frequency

double TStadioAmplificatore::EffectiveTilt() const {
    // A step counts only when the stage has it and it is switched in, so a stale switch on an
    // absent step changes nothing.
    double tilt = TiltSet;
    if (TiltStep1Present && TiltStep1In) tilt += TiltStep1;
    if (TiltStep2Present && TiltStep2In) tilt += TiltStep2;
    return tilt;
}

// The set gain, with its steps, is the highest gain inside the band, and the tilt takes away from
// it at one edge. Gain 30 with tilt 6 gives 24 at the low edge and 30 at the high edge; with tilt
// -6 it gives 30 and 24. Frequencies outside the band follow the same line.
double TStadioAmplificatore::GainAt(double f) const {
    double gain = GainSet;
    if (GainStep1Present && GainStep1In) gain += GainStep1;
    if (GainStep2Present && GainStep2In) gain += GainStep2;
    const double tilt = EffectiveTilt();
    const double atLow = tilt >= 0 ? gain - tilt : gain;
    const double atHigh = tilt >= 0 ? gain : gain + tilt;
    return LineAt(Band->Low.Frequency, atLow, Band->High.Frequency, atHigh, f);
}

// Uses the working values, not the article's. A positive equalisation attenuates the low edge
// more, which is the same direction as a positive tilt in GainAt.
double TStadioAmplificatore::Attenuation1At(double f) const {
    return SlopedAttenuation(*Band, Attenuation1Set, Equalisation1Set, f);
}

double TStadioAmplificatore::Attenuation2At(double f) const {
    return SlopedAttenuation(*Band, Attenuation2Set, Equalisation2Set, f);
}

// ---- the rules

int TStadioAmplificatore::ApplyAmplifierRule(TCanaleTV& channel) const {
    // The channel is changed before the limit is tested, so when the message comes back it already
    // carries the new level. A level equal to MaxOutput passes: 75 with a gain of 30 gives 105,
    // refused only when MaxOutput is below 105.
    channel.ApplyGain(channel.Level, GainAt(channel.CalcFrequency()));
    return channel.Level > MaxOutput ? MsgAboveMaxOutput : 0;
}

int TStadioAmplificatore::ApplyOutputRule(TCanaleTV& channel) const {
    const double input = channel.Level;
    // In this kind Gain serves as the width of the accepted input window. MaxInput 90 with Gain 20
    // accepts 70..90, both ends included; 69 is too low and 91 too high. On either error the
    // channel is unchanged.
    if (MaxInput - Gain > input) return MsgInputTooLow;
    if (input > MaxInput) return MsgInputTooHigh;
    // The gain is whatever is missing to the set output: an input of 80 with OutputSet 100 is
    // given 20, and one of 90 is given 10.
    channel.ApplyGain(input, OutputSet - input);
    return 0;
}

int TStadioAmplificatore::ApplyInterstageRule(TCanaleTV& channel, double& stageLevel) const {
    const double input = channel.Level;
    const double f = channel.CalcFrequency();
    const double attenuation1 = Attenuation1At(f);
    // The level after the first section is tested before the channel is touched: 80 less 5 plus 25
    // makes 100, to be held against MaxOutput. If it fails, channel and stageLevel stay as they
    // came in.
    if (input - attenuation1 + Gain > MaxOutput) return MsgAboveMaxOutput;
    channel.ApplyAmplifierStage(input, attenuation1, Attenuation2At(f), Gain, Gain2, stageLevel);
    // The second section's limit is tested on the finished channel, so this error returns with the
    // channel already changed. Both sections report the same message number.
    return channel.Level > MaxOutput2 ? MsgAboveMaxOutput : 0;
}

// The kind comes from the caller and is not compared with StageKind. A result of 0 means the rule
// passed; other results are message numbers. An unknown kind leaves the channel as it is and
// returns 0.
int TStadioAmplificatore::ApplyRule(uint8_t kind, TCanaleTV& channel, double& stageLevel) const {
    // Cleared first because the amplifier and output rules have no level between sections to
    // report.
    stageLevel = 0;
    switch (kind) {
    case skAmplifier:
        return ApplyAmplifierRule(channel);
    case skOutput:
        return ApplyOutputRule(channel);
    case skInterstage:
        return ApplyInterstageRule(channel, stageLevel);
    default:
        return 0;
    }
}

// ---- intermodulation

void TStadioAmplificatore::AddAmplifierIntermodulation(TListCanaliTV& output, const TListCanaliTV& input,
                                                       double correction) const {
    // The peak levels are read from the output list while the CSO and CTB figures come from the
    // input list. The output's channel levels must therefore be final before this call.
    output.AddAmplifierIntermodulation(output.GetMaxLevelTV(), output.GetMaxLevelSat(), correction,
                                       input.CsoTV, input.CtbTV, input.CsoSat, input.CtbSat, CsoRating,
                                       CtbRating, EffectiveTilt());
}

void TStadioAmplificatore::AddInterstageIntermodulation(TListCanaliTV& output, const TListCanaliTV& input,
                                                        double correction) const {
    // The first section is judged by the levels between the sections, by ratings adjusted for its
    // own Gain, and by the first equalisation in the place a tilt has in an amplifier.
    output.AddAmplifierIntermodulation(output.GetMaxStageLevelTV(), output.GetMaxStageLevelSat(), correction,
                                       input.CsoTV, input.CtbTV, input.CsoSat, input.CtbSat,
                                       SectionRating(CsoRating, Gain), SectionRating(CtbRating, Gain),
                                       Equalisation1Set);
    // The second section starts from what the first left.
    const double csoTV = output.CsoTV;
    const double ctbTV = output.CtbTV;
    const double csoSat = output.CsoSat;
    const double ctbSat = output.CtbSat;
    // The second pass uses the final levels, Gain2 and the second equalisation. It has to come
    // after the first, because its starting figures are the output's own and not those of the
    // input list.
    output.AddAmplifierIntermodulation(output.GetMaxLevelTV(), output.GetMaxLevelSat(), correction, csoTV,
                                       ctbTV, csoSat, ctbSat, SectionRating(CsoRating, Gain2),
                                       SectionRating(CtbRating, Gain2), Equalisation2Set);
}

void TStadioAmplificatore::AddIntermodulation(uint8_t kind, TListCanaliTV& output, const TListCanaliTV& input,
                                              double correction) const {
    // Every kind but the interstage one takes the single-section path, the output stage included.
    if (kind == skInterstage)
        AddInterstageIntermodulation(output, input, correction);
    else
        AddAmplifierIntermodulation(output, input, correction);
}

// ---- record

void TStadioAmplificatore::SaveToStream(TStream& stream) const {
    // All fields are written whatever the kind, so each record has the same shape. LoadFromStream
    // must follow the same order and the same tags.
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedDouble(3, stream, Gain);
    StreamUtil::WriteTaggedDouble(4, stream, GainRange);
    StreamUtil::WriteTaggedDouble(5, stream, Tilt);
    StreamUtil::WriteTaggedDouble(6, stream, TiltRange);
    StreamUtil::WriteTaggedBool(7, stream, GainStep1Present);
    StreamUtil::WriteTaggedDouble(8, stream, GainStep1);
    StreamUtil::WriteTaggedBool(9, stream, GainStep2Present);
    StreamUtil::WriteTaggedDouble(10, stream, GainStep2);
    StreamUtil::WriteTaggedBool(11, stream, TiltStep1Present);
    StreamUtil::WriteTaggedDouble(12, stream, TiltStep1);
    StreamUtil::WriteTaggedBool(13, stream, TiltStep2Present);
    StreamUtil::WriteTaggedDouble(14, stream, TiltStep2);
    // The band is a nested record between tags 14 and 15 and has no tag number of this list.
    Band->SaveToStream(stream);
    StreamUtil::WriteTaggedDouble(15, stream, NoiseFigure);
    StreamUtil::WriteTaggedDouble(16, stream, CtbRating);
    StreamUtil::WriteTaggedDouble(17, stream, CsoRating);
    StreamUtil::WriteTaggedDouble(18, stream, MaxOutput);
    StreamUtil::WriteTaggedDouble(19, stream, GainSet);
    StreamUtil::WriteTaggedDouble(20, stream, TiltSet);
    StreamUtil::WriteTaggedBool(21, stream, GainStep1In);
    StreamUtil::WriteTaggedBool(22, stream, GainStep2In);
    StreamUtil::WriteTaggedBool(23, stream, TiltStep1In);
    StreamUtil::WriteTaggedBool(24, stream, TiltStep2In);
    StreamUtil::WriteTaggedString(25, stream, StageName);
    StreamUtil::WriteTaggedInt(26, stream, StageKind);
    StreamUtil::WriteTaggedDouble(27, stream, OutputRange);
    StreamUtil::WriteTaggedDouble(28, stream, MaxInput);
    StreamUtil::WriteTaggedDouble(29, stream, OutputSet);
    StreamUtil::WriteTaggedDouble(30, stream, Attenuation1);
    StreamUtil::WriteTaggedDouble(31, stream, Equalisation1);
    StreamUtil::WriteTaggedDouble(32, stream, Equalisation1Range);
    StreamUtil::WriteTaggedDouble(33, stream, Attenuation1Set);
    StreamUtil::WriteTaggedDouble(34, stream, Equalisation1Set);
    StreamUtil::WriteTaggedDouble(35, stream, Attenuation2);
    StreamUtil::WriteTaggedDouble(36, stream, Equalisation2);
    StreamUtil::WriteTaggedDouble(37, stream, Equalisation2Range);
    StreamUtil::WriteTaggedDouble(38, stream, Attenuation2Set);
    StreamUtil::WriteTaggedDouble(39, stream, Equalisation2Set);
    // The numbering goes from 39 to 41 here; the loader has the same gap, so both must keep it.
    StreamUtil::WriteTaggedDouble(41, stream, Attenuation1Range);
    StreamUtil::WriteTaggedDouble(42, stream, Attenuation2Range);
    StreamUtil::WriteTaggedDouble(43, stream, Gain2);
    StreamUtil::WriteTaggedDouble(44, stream, MaxOutput2);
}

std::unique_ptr<TStadioAmplificatore> TStadioAmplificatore::LoadFromStream(TStream& stream) {
    // The header is read before a stage is created. An exception from any later read discards the
    // half-filled stage, since the unique pointer owns it.
    StreamUtil::ReadHeader(stream, ClassName());
    auto s = std::make_unique<TStadioAmplificatore>();
    s->Gain = StreamUtil::ReadTaggedDouble(3, stream);
    s->GainRange = StreamUtil::ReadTaggedDouble(4, stream);
    s->Tilt = StreamUtil::ReadTaggedDouble(5, stream);
    s->TiltRange = StreamUtil::ReadTaggedDouble(6, stream);
    s->GainStep1Present = StreamUtil::ReadTaggedBool(7, stream);
    s->GainStep1 = StreamUtil::ReadTaggedDouble(8, stream);
    s->GainStep2Present = StreamUtil::ReadTaggedBool(9, stream);
    s->GainStep2 = StreamUtil::ReadTaggedDouble(10, stream);
    s->TiltStep1Present = StreamUtil::ReadTaggedBool(11, stream);
    s->TiltStep1 = StreamUtil::ReadTaggedDouble(12, stream);
    s->TiltStep2Present = StreamUtil::ReadTaggedBool(13, stream);
    s->TiltStep2 = StreamUtil::ReadTaggedDouble(14, stream);
    s->Band = TBanda::LoadFromStream(stream);
    s->NoiseFigure = StreamUtil::ReadTaggedDouble(15, stream);
    s->CtbRating = StreamUtil::ReadTaggedDouble(16, stream);
    s->CsoRating = StreamUtil::ReadTaggedDouble(17, stream);
    s->MaxOutput = StreamUtil::ReadTaggedDouble(18, stream);
    s->GainSet = StreamUtil::ReadTaggedDouble(19, stream);
    s->TiltSet = StreamUtil::ReadTaggedDouble(20, stream);
    s->GainStep1In = StreamUtil::ReadTaggedBool(21, stream);
    s->GainStep2In = StreamUtil::ReadTaggedBool(22, stream);
    s->TiltStep1In = StreamUtil::ReadTaggedBool(23, stream);
    s->TiltStep2In = StreamUtil::ReadTaggedBool(24, stream);
    StreamUtil::ReadTaggedString(25, stream, s->StageName);
    // A kind without a rule would pass its channels unamplified: the record is damaged.
    const int32_t kind = StreamUtil::ReadTaggedInt(26, stream);
    // The range is tested on the full integer before it is narrowed: 257 cast to a byte would
    // become 1 and pass for a real kind. The test relies on skAmplifier being the lowest and
    // skInterstage the highest kind.
    if (kind < skAmplifier || kind > skInterstage) throw EStreamError();
    s->StageKind = static_cast<uint8_t>(kind);
    s->OutputRange = StreamUtil::ReadTaggedDouble(27, stream);
    s->MaxInput = StreamUtil::ReadTaggedDouble(28, stream);
    s->OutputSet = StreamUtil::ReadTaggedDouble(29, stream);
    s->Attenuation1 = StreamUtil::ReadTaggedDouble(30, stream);
    s->Equalisation1 = StreamUtil::ReadTaggedDouble(31, stream);
    s->Equalisation1Range = StreamUtil::ReadTaggedDouble(32, stream);
    s->Attenuation1Set = StreamUtil::ReadTaggedDouble(33, stream);
    s->Equalisation1Set = StreamUtil::ReadTaggedDouble(34, stream);
    s->Attenuation2 = StreamUtil::ReadTaggedDouble(35, stream);
    s->Equalisation2 = StreamUtil::ReadTaggedDouble(36, stream);
    s->Equalisation2Range = StreamUtil::ReadTaggedDouble(37, stream);
    s->Attenuation2Set = StreamUtil::ReadTaggedDouble(38, stream);
    // Working values are taken as stored; nothing here fits them to their windows.
    s->Equalisation2Set = StreamUtil::ReadTaggedDouble(39, stream);
    s->Attenuation1Range = StreamUtil::ReadTaggedDouble(41, stream);
    s->Attenuation2Range = StreamUtil::ReadTaggedDouble(42, stream);
    s->Gain2 = StreamUtil::ReadTaggedDouble(43, stream);
    s->MaxOutput2 = StreamUtil::ReadTaggedDouble(44, stream);
    return s;
}

// ---------------------------------------------------------------------------------------------
// TListStadiAmplificatore

TStadioAmplificatore& TListStadiAmplificatore::Add(std::unique_ptr<TStadioAmplificatore> stage) {
    // A null stage is refused here, so the other methods can dereference the items without a test.
    // The returned reference stays good while the list grows, because the stages live outside the
    // vector; it ends when the stage is deleted.
    if (!stage) throw EOndaError(QStringLiteral("No stage to add"));
    FItems.push_back(std::move(stage));
    return *FItems.back();
}

void TListStadiAmplificatore::Delete(int index) {
    // Erasing destroys the stage and moves the later ones down by one, so indexes held beyond this
    // position must be adjusted.
    if (index < 0 || index >= Count())
        throw EOndaError(QStringLiteral("Stage index out of range: %1").arg(index));
    FItems.erase(FItems.begin() + index);
}

// Each stage is cloned in order, so the copy has its own stages, with their names and working
// values.
std::unique_ptr<TListStadiAmplificatore> TListStadiAmplificatore::Clone() const {
    auto copy = std::make_unique<TListStadiAmplificatore>();
    for (const auto& stage : FItems)
        copy->Add(stage->Clone());
    return copy;
}

// Stages are compared by position: the same stages in another order are not the same list. Two
// empty lists are equal.
bool TListStadiAmplificatore::SameAs(const TListStadiAmplificatore& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (!Item(i).SameAs(other.Item(i))) return false;
    return true;
}

// The looser test: only the sequence of kinds must agree, while bands and article values may
// differ.
bool TListStadiAmplificatore::SameKindsAs(const TListStadiAmplificatore& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Item(i).StageKind != other.Item(i).StageKind) return false;
    return true;
}

QString TListStadiAmplificatore::NextDefaultName() const {
    // Count() stages hold at most Count() names, so one of 1 .. Count() + 1 is free.
    for (int n = 1;; ++n) {
        // Gives the lowest free number: with Stage1 and Stage3 in the list the result is Stage2.
        // The comparison is by exact text, so a name in other letter case does not count as used.
        const QString name = QStringLiteral("Stage%1").arg(n);
        bool used = false;
        for (const auto& stage : FItems)
            if (stage->StageName == name) {
                used = true;
                break;
            }
        if (!used) return name;
    }
}

// Applies to the working values of the stages alone; article values and names stay.
void TListStadiAmplificatore::ResetWorkingValues() {
    for (const auto& stage : FItems)
        stage->ResetWorkingValues();
}

void TListStadiAmplificatore::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    // The count goes ahead of the stages because the loader needs it to know how many records
    // follow.
    StreamUtil::WriteTaggedInt(3, stream, Count());
    for (const auto& stage : FItems)
        stage->SaveToStream(stream);
}

std::unique_ptr<TListStadiAmplificatore> TListStadiAmplificatore::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream);
    // A negative count would otherwise skip the loop and pass for an empty list.
    if (count < 0) throw EStreamError();
    // The list grows with the stages actually read: a count beyond the record ends with the
    // stream.
    auto list = std::make_unique<TListStadiAmplificatore>();
    for (int32_t i = 0; i < count; ++i)
        list->Add(TStadioAmplificatore::LoadFromStream(stream));
    // Names are filled in after all stages are read, so a default cannot collide with a stored
    // name further on. With an unnamed stage followed by Stage1, the first one becomes Stage2.
    // Each new name is set before the next is sought, which keeps several defaults apart.
    for (const auto& stage : list->FItems)
        if (stage->StageName.isEmpty()) stage->StageName = list->NextDefaultName();
    return list;
}
