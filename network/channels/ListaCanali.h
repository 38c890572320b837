#pragma once
// The channels present at one place of the network (a built-in plan, a source's channels,
// the result at a port) with the intermodulation figures of the path that led there: CSO and
// CTB for the terrestrial and the satellite range, carrier-to-product ratios in dB (larger is
// better; 9999999 = nothing added).

#include "Canali.h"
#include "ChannelArrays.h"
#include "Stream.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TListBande;
class TNormativa;

// The channels of a list, one after the other.
using TChannelArray = std::vector<TCanaleTV, TChannelAllocator<TCanaleTV>>;

class TListCanaliTV {
public:
    // Results of the list checks.
    enum TListCheck {
        ListCorrect = 0,
        ListFailing = 1, // a level too low, or a C/N, CSO or CTB failing
        ListTooHigh = 2,
        ListNothingToCheck = 3,
        ListIncomplete = 4, // correct as far as known, a CSO or CTB rating is missing
        ListSpreadOut = 5,
    };

    // Frequency ranges (MHz, both ends included) on the CalcFrequency of active channels.
    static constexpr double TVLow = 41.0;
    static constexpr double TVHigh = 862.0;
    static constexpr double SatLow = 950.0;
    static constexpr double SatHigh = 3000.0;

    QString PlanName;
    double CsoTV = TCanaleTV::Infinite;
    double CsoSat = TCanaleTV::Infinite;
    double CtbTV = TCanaleTV::Infinite;
    double CtbSat = TCanaleTV::Infinite;
    bool HasTV = false;
    bool HasSat = false;
    bool CsoKnown = true;
    bool CtbKnown = true;

private:
    // The number of channels, declared here to fill the room the flags leave: a large network
    // has a list at every port.
    uint32_t FCount = 0;

public:
    TListCanaliTV() = default;
    TListCanaliTV(const TListCanaliTV&) = delete;
    TListCanaliTV& operator=(const TListCanaliTV&) = delete;

    static QString ClassName() { return QStringLiteral("TListCanaliTV"); }

    // ---- the channels, held in one array
    int Count() const { return static_cast<int>(FCount); }
    bool IsEmpty() const { return FCount == 0; }
    TCanaleTV& Item(int index) { return FItems[CheckedIndex(index)]; }
    const TCanaleTV& Item(int index) const { return FItems[CheckedIndex(index)]; }
    // Appends the channel. A reference to a channel of the list stays valid until the next
    // channel is added or inserted.
    TCanaleTV& Add(TCanaleTV channel);
    TCanaleTV& Add(std::unique_ptr<TCanaleTV> channel) {
        if (!channel) ThrowNoChannel(QStringLiteral("No channel to add"));
        return Add(std::move(*channel));
    }
    TCanaleTV& Insert(int index, TCanaleTV channel);
    TCanaleTV& Insert(int index, std::unique_ptr<TCanaleTV> channel);
    void Delete(int index);
    // Takes a channel out of the list and hands it to the caller.
    std::unique_ptr<TCanaleTV> Extract(int index);
    void Clear() {
        FItems.clear();
        FCount = 0;
        FStageLevels.reset();
    }
    // Hands every channel over, in list order (the list keeps none).
    TChannelArray ReleaseAll();
    int IndexOf(const TCanaleTV* channel) const;
    // Room for count channels without growing again.
    void Reserve(int count);

    // ---- copies
    // Clones of every channel, the four ratios and the four flags; not PlanName.
    std::unique_ptr<TListCanaliTV> Clone() const;
    // Clones of the channels the bands contain (active and inside a band); ratios and flags.
    std::unique_ptr<TListCanaliTV> CloneInBands(const TListBande& bands) const;
    void CopyIntermodulationTo(TListCanaliTV& target) const;
    // Stable sort by CompareChannelsByFrequency.
    void SortByFrequency();

    // ---- reuse of the array
    // Back to the state of a new list (no channels, no plan name, the ratios and flags of a new
    // list), keeping the channels as spares that AddClone overwrites: a recalculation (the
    // driver resets every port's list) then neither allocates nor frees, and a clone of the
    // same channel as before shares its unchanging part without touching its count.
    void ResetKeepingSpares();
    // A clone of channel exactly as TCanaleTV::Clone makes it; it is not added.
    static TCanaleTV CloneChannel(const TCanaleTV& channel) { return channel; }
    // Appends a clone of channel (in a spare when the list has one) and returns it; its stage
    // level is 0.
    TCanaleTV& AddClone(const TCanaleTV& channel);
    // Appends a clone of channel that has lost loss, level and noise alike (as ApplyLoss
    // leaves it), or a clone switched off. A spare that holds that very channel already is not
    // written again: a recalculation that comes to the results the last one left reads the
    // port lists but writes none of their channels, and an edit rewrites only the lists it
    // changes.
    void AddCloneWithLoss(const TCanaleTV& channel, double loss) {
        AddCloneWith(channel, channel.Level - loss, channel.Noise - loss, channel.Active);
    }
    void AddCloneSwitchedOff(const TCanaleTV& channel) {
        AddCloneWith(channel, channel.Level, channel.Noise, false);
    }
    // Whether active channels lie in the terrestrial and in the satellite range; declared below.
    class TPresence;
    // Appends a clone of every channel of source, another list, in its order: a channel that
    // carry(channel, frequency, loss) lets pass (frequency its calculation frequency) as
    // AddCloneWithLoss makes it with the loss carry gave, any other as AddCloneSwitchedOff makes
    // it. carry lets only an active channel pass. Returns where the channels that passed lie. A
    // path or cable calls carry for each channel of a list in one loop, and a recalculation
    // meets its spares in place.
    template <class TCarry> TPresence AddClonesThrough(const TListCanaliTV& source, TCarry&& carry);
    // Frees the spare channels left over.
    void FreeSpareChannels();

    // ---- presence and extreme values
    bool HasActiveIn(double lower, double upper) const;
    bool HasTVChannels() const { return HasActiveIn(TVLow, TVHigh); }
    bool HasSatChannels() const { return HasActiveIn(SatLow, SatHigh); }
    bool HasAnyChannel() const { return HasActiveIn(TVLow, SatHigh); }
    void UpdatePresence();
    // Whether active channels lie in the terrestrial and in the satellite range (the flags
    // UpdatePresence sets), gathered channel by channel: the loops that fill a list note each
    // channel as they add it, and need not walk the list again.
    class TPresence {
    public:
        void Note(double frequency, bool active) {
            FTV = FTV || (active && TVLow <= frequency && frequency <= TVHigh);
            FSat = FSat || (active && SatLow <= frequency && frequency <= SatHigh);
        }
        bool TV() const { return FTV; }
        bool Sat() const { return FSat; }

    private:
        bool FTV = false;
        bool FSat = false;
    };
    void SetPresence(const TPresence& presence) {
        HasTV = presence.TV();
        HasSat = presence.Sat();
    }
    // Smallest level of the active channels in the range; -1 when none qualified.
    double MinLevelIn(double lower, double upper) const;
    // Greatest level above 0 of the active channels in the range; -1 when none.
    double MaxLevelIn(double lower, double upper) const;
    double MaxStageLevelIn(double lower, double upper) const;
    // The level of a channel after the first section of an interstage amplifier, kept beside
    // the channels: only the output of such a stage has any, every other channel's is 0. It
    // stays with its channel when channels are inserted, deleted or sorted, and stays with its
    // place when the channel there is assigned over; a reset or Clear drops all.
    double StageLevel(int index) const;
    void SetStageLevel(int index, double level);
    double GetMinLevelTV() const { return MinLevelIn(TVLow, TVHigh); }
    double GetMaxLevelTV() const { return MaxLevelIn(TVLow, TVHigh); }
    double GetMaxStageLevelTV() const { return MaxStageLevelIn(TVLow, TVHigh); }
    double GetMinLevelSat() const { return MinLevelIn(SatLow, SatHigh); }
    double GetMaxLevelSat() const { return MaxLevelIn(SatLow, SatHigh); }
    double GetMaxStageLevelSat() const { return MaxStageLevelIn(SatLow, SatHigh); }
    // First channel at or below 40 MHz; -1 when none.
    int IndexOfFirstAbsent() const;
    bool HasAbsent() const { return IndexOfFirstAbsent() >= 0; }

    // ---- intermodulation
    // CSO ratios combine by power, CTB ratios by voltage; an infinite input is replaced.
    static double SumCso(double a, double b);
    static double SumCtb(double a, double b);
    // One amplifier stage (ratings in dBuV; -1 not declared, 0 no contribution).
    void AddAmplifierIntermodulation(double maxLevelTV, double maxLevelSat, double correction, double inCsoTV,
                                     double inCtbTV, double inCsoSat, double inCtbSat, double csoRating,
                                     double ctbRating, double tilt);
    // A device's own CSO and CTB in dB (9999999: none).
    void AddDeviceIntermodulation(double inCsoTV, double inCtbTV, double inCsoSat, double inCtbSat,
                                  double deviceCso, double deviceCtb);
    // Folds in the figures of another path feeding the same output.
    void MergeIntermodulation(const TListCanaliTV& other);

    // ---- checks against a limits set (the no-argument forms use the active set)
    int CheckLevels(const TNormativa& limits) const;
    int CheckLevels() const;
    int CheckQuality(const TNormativa& limits) const;
    int CheckQuality() const;
    int CheckSpread(const TNormativa& limits) const;
    int CheckSpread() const;
    QString SpreadText(const TNormativa& limits) const;
    QString SpreadText() const;
    int SpreadColor(const TNormativa& limits) const;
    int SpreadColor() const;
    // The colour of a port after a calculation: by quality or by level.
    int StatusColor(const TNormativa& limits, bool colorByQuality) const;
    // With the active set and the settings' ColorateQuality (ColourByQuality).
    int StatusColor() const;
    int CsoTVColor(const TNormativa& limits) const;
    int CsoTVColor() const;
    int CtbTVColor(const TNormativa& limits) const;
    int CtbTVColor() const;
    int CsoSatColor(const TNormativa& limits) const;
    int CsoSatColor() const;
    int CtbSatColor(const TNormativa& limits) const;
    int CtbSatColor() const;

    // ---- built-in plans
    // Appends an inactive PAL row at level 0 of this plan, CalcFrequency = vision carrier.
    TCanaleTV& AddPlanRow(const QString& band, const QString& name, double lowerEdge, double upperEdge,
                          double visionCarrier, double soundCarrier);

    // ---- record: tag 1, 2, 3 count, the channel records, 4-7 the ratios. PlanName and the
    // flags are not stored.
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TListCanaliTV> LoadFromStream(TStream& stream);

    auto begin() const { return FItems.cbegin(); }
    auto end() const { return FItems.cbegin() + static_cast<std::ptrdiff_t>(FCount); }
    auto begin() { return FItems.begin(); }
    auto end() { return FItems.begin() + static_cast<std::ptrdiff_t>(FCount); }

private:
    [[noreturn]] static void ThrowNoChannel(const QString& text);
    [[noreturn]] static void ThrowIndex(int index);
    size_t CheckedIndex(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= FCount) ThrowIndex(index);
        return static_cast<size_t>(index);
    }
    // The spares go; every channel left is one of the list.
    void DropSpares();
    void AddCloneWith(const TCanaleTV& channel, double level, double noise, bool active) {
        if (FCount < FItems.size()) {
            // The spare written next but fifteen is asked for now: a list is too short for the
            // processor to see the stream of its spares in time.
            if (FCount + 16 < FItems.size()) __builtin_prefetch(&FItems[FCount + 16], 1);
            FItems[FCount++].AssignWith(channel, level, noise, active);
            return;
        }
        AppendCloneWith(channel, level, noise, active);
    }
    // AddCloneWith where no spare is left: the array grows.
    void AppendCloneWith(const TCanaleTV& channel, double level, double noise, bool active);
    // The greatest of a limit group over the channels below (satellite false) or at and
    // above (satellite true) 950 MHz, active or not; NoRequirement when none.
    double MaxLimitOver(const TNormativa& limits, bool satellite, bool cso) const;

    // The channels are the first FCount; those after them are spares whose values mean nothing.
    TChannelArray FItems;
    // The stage levels of the first channels (those after it are 0); none in every list but an
    // interstage amplifier's output.
    std::unique_ptr<std::vector<double>> FStageLevels;
};

// A large network holds one list at every port.
static_assert(sizeof(TListCanaliTV) <= 96, "a channel list fills at most 96 bytes");

// The settings' ColorateQuality: ports coloured by the quality of their signal rather than its
// level; false while no settings object exists (tools, tests). Defined with the settings.
bool ColourByQuality();

template <class TCarry>
TListCanaliTV::TPresence TListCanaliTV::AddClonesThrough(const TListCanaliTV& source, TCarry&& carry) {
    TPresence presence;
    const size_t count = source.FCount;
    const TCanaleTV* from = source.FItems.data();
    if (FItems.size() - FCount < count) {
        // Not enough spares: the array grows as the channels come.
        Reserve(static_cast<int>(FCount + count));
        for (size_t i = 0; i < count; ++i) {
            const TCanaleTV& channel = from[i];
            const double frequency = channel.CalcFrequency();
            double loss = 0;
            const bool carried = carry(channel, frequency, loss);
            if (carried)
                AppendCloneWith(channel, channel.Level - loss, channel.Noise - loss, channel.Active);
            else
                AppendCloneWith(channel, channel.Level, channel.Noise, false);
            presence.Note(frequency, carried);
        }
        return presence;
    }
    TCanaleTV* to = FItems.data() + FCount;
    const size_t spares = FItems.size() - FCount;
    FCount += static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i) {
        // See AddCloneWith: the spares of a list come too few for the processor to fetch them
        // in time by itself.
        if (i + 16 < spares) __builtin_prefetch(to + i + 16, 1);
        const TCanaleTV& channel = from[i];
        const double frequency = channel.CalcFrequency();
        double loss = 0;
        const bool carried = carry(channel, frequency, loss);
        if (carried)
            to[i].AssignWith(channel, channel.Level - loss, channel.Noise - loss, channel.Active);
        else
            to[i].AssignWith(channel, channel.Level, channel.Noise, false);
        presence.Note(frequency, carried);
    }
    return presence;
}
