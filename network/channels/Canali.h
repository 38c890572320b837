#pragma once
// One television or satellite channel as the level calculation carries it: a row of a
// built-in plan, a channel a source feeds in, and its copy at every port the signal reaches.
// Devices and cables never change their input's channels: they clone them and apply their
// gain or loss to the clones. A clone shares what does not change along the network (name,
// band, frequencies, modulation) with the channel it came from and keeps only the values the
// calculation changes, so that the copies at every port of a large network stay small: a
// channel is 28 bytes, its numbers aligned to 4 bytes instead of 8 and the shared part named by
// a 24-bit number beside the activity bit instead of a pointer.

#include "Stream.h"

#include <QString>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TNormativa;

// Windows colour values (blue in the high byte, red in the low byte) of the channel states.
namespace ChannelColors {
inline constexpr int Green = 65280;       // correct
inline constexpr int Red = 255;           // too low, failing
inline constexpr int Blue = 16711680;     // too high
inline constexpr int Silver = 12632256;   // nothing to check
inline constexpr int Incomplete = 355995; // correct as far as known, a rating is missing
inline constexpr int Magenta = 16711935;  // level spread out of limits
inline constexpr int White = 16777215;    // absent or inactive channel
} // namespace ChannelColors

// What a channel keeps unchanged along the network: its identity, its frequencies and its
// modulation. Every copy of a channel shares one of these until one of them changes it.
struct TCanaleTVInfo {
    QString Name;
    QString Label;
    QString Band;
    QString PlanName;
    double LowerEdge = 0;
    double UpperEdge = 0;
    double VisionCarrier = 0;
    double SoundCarrier = 0;
    double CalcFrequency = 0;
    int ModulationType = 0;
};

// The shared parts of all channels, numbered. A part lives in a slot of fixed-size blocks that
// never move, counts the channels using it and returns to the free slots with the last of
// them. Slot 0 is the empty part, never freed: new channels start there. Taking or freeing a
// slot is locked; the counts are plain numbers, as a first calculation copies channels some
// million times and an atomic count would make each copy wait for the writes before it:
// channels that share a part are used by one thread at a time, or by threads that keep their
// count changes apart (TDeferredUses) until one thread applies them all.
namespace ChannelInfoStore {
inline constexpr uint32_t BlockBits = 12;
inline constexpr uint32_t BlockSize = 1u << BlockBits;
// The parts are numbered in 24 bits.
inline constexpr uint32_t InfoBits = 24;
inline constexpr uint32_t MaxBlocks = (1u << (InfoBits - BlockBits)) - 1;
// The number of no part: a channel whose part was moved away.
inline constexpr uint32_t NoInfo = (1u << InfoBits) - 1;
static_assert(MaxBlocks * BlockSize <= NoInfo, "every slot has a number that is not NoInfo");

struct TSlot {
    TCanaleTVInfo Info;
    uint32_t Uses = 0;
    uint32_t NextFree = NoInfo;
};

extern std::atomic<TSlot*> Blocks[MaxBlocks];

// The count changes of one worker thread while threads copy channels of the same parts: the
// counts stay as they are until the thread that waited for the workers applies the changes
// (Apply), and a part left without users is freed then. A part that the worker's channels
// hold is held by the channels it copied them from as well, so it cannot run out of users
// meanwhile.
class TDeferredUses {
public:
    void Change(uint32_t index, int32_t delta) {
        if (index >= FDeltas.size()) Grow(index);
        FDeltas[index] += delta;
    }
    // Writes the changes into the counts and forgets them.
    void Apply();

private:
    void Grow(uint32_t index);
    std::vector<int32_t> FDeltas;
};
// The changes of the calling thread are kept there while this is set (through TDeferScope).
extern constinit thread_local TDeferredUses* Deferred;

// Keeps the calling thread's count changes in uses for the scope's life, then puts back what
// the thread kept them in before (however the scope is left).
class TDeferScope {
public:
    explicit TDeferScope(TDeferredUses& uses) : FOuter(Deferred) { Deferred = &uses; }
    ~TDeferScope() { Deferred = FOuter; }
    TDeferScope(const TDeferScope&) = delete;
    TDeferScope& operator=(const TDeferScope&) = delete;

private:
    TDeferredUses* FOuter;
};

inline TSlot& Slot(uint32_t index) {
    return Blocks[index >> BlockBits].load(std::memory_order_acquire)[index & (BlockSize - 1)];
}
// The number of the empty part, made on first use.
uint32_t Empty();
// A new part with one user, a copy of info; raises std::bad_alloc when every slot is taken.
uint32_t Take(const TCanaleTVInfo& info);
inline void AddUse(uint32_t index) {
    if (index == NoInfo) return;
    if (TDeferredUses* deferred = Deferred) [[unlikely]]
        deferred->Change(index, 1);
    else
        ++Slot(index).Uses;
}
// Frees the part with its last user.
void Free(uint32_t index);
inline void DropUse(uint32_t index) {
    if (index == NoInfo) return;
    if (TDeferredUses* deferred = Deferred) [[unlikely]]
        deferred->Change(index, -1);
    else if (--Slot(index).Uses == 0)
        Free(index);
}
// How many parts are in use (the empty one included); for tests.
uint32_t PartsInUse();
} // namespace ChannelInfoStore

class __attribute__((packed, aligned(4))) TCanaleTV {
public:
    // Modulation type codes.
    enum TModulation {
        ModNone = 0,
        ModPAL = 1,
        ModNTSC = 2,
        ModSECAM = 3,
        ModCOFDM = 4,
        ModQAM = 5,
        ModSatAnalog = 6,
        ModQPSK = 7,
        ModLast = ModQPSK
    };
    // Results of CheckLevel and CheckCN.
    enum TCheck { CheckCorrect = 0, CheckTooLow = 1, CheckTooHigh = 2, CheckInactive = 3 };

    // The ratio that stands for infinite (not computed, nothing added).
    static constexpr double Infinite = 9999999.0;
    // At or below this calculation frequency (MHz) a channel is absent for every check.
    static constexpr double AbsentFrequency = 40.0;

    // The values the calculation changes from port to port.
    double Level = 0;
    double Noise = 0;
    double CN = Infinite;
    // A bit beside the number of the shared part: the two are written together, as one word, so
    // that a write of either never makes a read of the word wait.
    bool Active : 1 = false;

    // The empty channel: empty texts, numbers 0, inactive, type 0, CN infinite.
    TCanaleTV() : FInfo(ChannelInfoStore::Empty()) { ChannelInfoStore::AddUse(FInfo); }
    // A copy shares the unchanging part with its original; a copy is a small value.
    TCanaleTV(const TCanaleTV& other)
        : Level(other.Level), Noise(other.Noise), CN(other.CN), Active(other.Active), FInfo(other.FInfo) {
        ChannelInfoStore::AddUse(FInfo);
    }
    TCanaleTV(TCanaleTV&& other) noexcept
        : Level(other.Level), Noise(other.Noise), CN(other.CN), Active(other.Active),
          FInfo(other.ExchangeInfo(ChannelInfoStore::NoInfo)) {}
    TCanaleTV& operator=(const TCanaleTV& other) {
        if (FInfo != other.FInfo) {
            ChannelInfoStore::AddUse(other.FInfo);
            ChannelInfoStore::DropUse(ExchangeInfo(other.FInfo));
        }
        CopyValues(other);
        return *this;
    }
    TCanaleTV& operator=(TCanaleTV&& other) noexcept {
        if (this != &other) {
            ChannelInfoStore::DropUse(ExchangeInfo(other.ExchangeInfo(ChannelInfoStore::NoInfo)));
            CopyValues(other);
        }
        return *this;
    }
    ~TCanaleTV() { ChannelInfoStore::DropUse(FInfo); }

    static QString ClassName() { return QStringLiteral("TCanaleTV"); }
    static QString GetVersion() { return QStringLiteral("1.0"); }

    // ---- the unchanging part (a setter gives this channel a part of its own first)
    const QString& Name() const { return Info().Name; }
    const QString& Label() const { return Info().Label; }
    const QString& Band() const { return Info().Band; }
    const QString& PlanName() const { return Info().PlanName; }
    double LowerEdge() const { return Info().LowerEdge; }
    double UpperEdge() const { return Info().UpperEdge; }
    double VisionCarrier() const { return Info().VisionCarrier; }
    double SoundCarrier() const { return Info().SoundCarrier; }
    double CalcFrequency() const { return Info().CalcFrequency; }
    int ModulationType() const { return Info().ModulationType; }
    void SetName(const QString& value) { OwnInfo().Name = value; }
    void SetLabel(const QString& value) { OwnInfo().Label = value; }
    void SetBand(const QString& value) { OwnInfo().Band = value; }
    void SetPlanName(const QString& value) { OwnInfo().PlanName = value; }
    void SetLowerEdge(double value) { OwnInfo().LowerEdge = value; }
    void SetUpperEdge(double value) { OwnInfo().UpperEdge = value; }
    void SetVisionCarrier(double value) { OwnInfo().VisionCarrier = value; }
    void SetSoundCarrier(double value) { OwnInfo().SoundCarrier = value; }
    void SetCalcFrequency(double value) { OwnInfo().CalcFrequency = value; }
    void SetModulationType(int value) { OwnInfo().ModulationType = value; }
    // Whether this channel and other share their unchanging part.
    bool SharesInfoWith(const TCanaleTV& other) const { return FInfo == other.FInfo; }

    // Every field copied.
    std::unique_ptr<TCanaleTV> Clone() const;
    // This channel becomes a copy of other with the level, noise and activity given. A field
    // that holds its value already, bit for bit, is not written again, so that a channel found
    // as it was left stays untouched in memory.
    void AssignWith(const TCanaleTV& other, double level, double noise, bool active) {
        if (FInfo != other.FInfo) {
            ChannelInfoStore::AddUse(other.FInfo);
            ChannelInfoStore::DropUse(ExchangeInfo(other.FInfo));
        }
        if (!SameBits(Level, level)) Level = level;
        if (!SameBits(Noise, noise)) Noise = noise;
        if (!SameBits(CN, other.CN)) CN = other.CN;
        if (Active != active) Active = active;
    }
    // Equal name, band and the four frequencies (exact comparisons).
    bool SameAs(const TCanaleTV& other) const;
    // Equal edges and calculation frequency.
    bool SameFrequencies(const TCanaleTV& other) const;

    // The text of the modulation type ("" for 0 and for unknown codes).
    QString GetModulationText() const;
    static QString ModulationText(int code);
    // Sets the type from its exact text ("" gives 0; an unknown text changes nothing); with
    // setFrequency, CalcFrequency then follows the type: the vision carrier for PAL, NTSC and
    // SECAM, the band centre for COFDM, QAM, Sat.An. and QPSK, unchanged for type 0.
    void SetModulationText(const QString& text, bool setFrequency);
    // The code of an exact text; 0 for "" and for every unknown text.
    static int ModulationFromText(const QString& text);
    // Bandwidth in MHz: 6 for NTSC, 8 for PAL, SECAM, COFDM and QAM, 36 otherwise. The
    // frequency does not change the result.
    static double BandwidthOfType(int code, double frequency);
    static double GetBandwidthAt(const QString& text, double frequency);
    static double GetBandwidth(const QString& text);

    // Level arithmetic. Each returns the new Level. Whatever moves the level by a gain or a
    // loss moves Noise by the same amount, so that Level - Noise (the C/N) is kept.
    double ApplyLoss(double inputLevel, double loss);
    double ApplyGain(double inputLevel, double gain);
    // stageLevel := input - attenuation1 + gain1 (the level after the first section);
    // Level := input - attenuation1 - attenuation2 + gain1 + gain2.
    double ApplyAmplifierStage(double inputLevel, double attenuation1, double attenuation2, double gain1,
                               double gain2, double& stageLevel);
    double GetLevelPlus(double x) const { return Level + x; }
    double GetLevelMinus(double x) const { return Level - x; }
    // Above 40 MHz: CN := Level - Noise.
    void UpdateCN();

    // Checks against a limits set (the no-argument forms use the active set of the settings).
    // CheckLevel: 40 MHz or below 0; inactive 3; below LevelMin 1; above LevelMax 2; else 0.
    int CheckLevel(const TNormativa& limits) const;
    int CheckLevel() const;
    int LevelColor(const TNormativa& limits) const;
    int LevelColor() const;
    // 3 inactive; 0 when CN >= CNMin; else 1.
    int CheckCN(const TNormativa& limits) const;
    int CheckCN() const;
    int CNColor(const TNormativa& limits) const;
    int CNColor() const;

    // The channel record: tag 1 class name, 2 version, 3-15 the stored fields. CN is not
    // stored.
    void SaveToStream(TStream& stream) const;
    // Raises EStreamError on a wrong tag, class name or modulation code.
    static std::unique_ptr<TCanaleTV> LoadFromStream(TStream& stream);
    // The same record read into a channel value.
    static TCanaleTV ReadFromStream(TStream& stream);

private:
    const TCanaleTVInfo& Info() const { return ChannelInfoStore::Slot(FInfo).Info; }
    // The part of this channel alone, copied first when another channel shares it.
    TCanaleTVInfo& OwnInfo();
    static bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
    // The part's number becomes value; returns the one before.
    uint32_t ExchangeInfo(uint32_t value) {
        const uint32_t before = FInfo;
        FInfo = value;
        return before;
    }
    void CopyValues(const TCanaleTV& other) {
        Level = other.Level;
        Noise = other.Noise;
        CN = other.CN;
        Active = other.Active;
    }

    uint32_t FInfo : ChannelInfoStore::InfoBits;
};

static_assert(sizeof(TCanaleTV) == 28, "a channel takes 28 bytes");

// Sort order of channel lists: channels at or above 41 MHz first, each group by ascending
// CalcFrequency. Negative: a before b; 0 equal; positive: b before a.
int CompareChannelsByFrequency(const TCanaleTV& a, const TCanaleTV& b);
