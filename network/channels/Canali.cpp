/*
 * Splits a TV channel in two to keep copies small: level, noise and the active flag belong to each
 * TCanaleTV, while name, frequencies and modulation lie in a use-counted part that channels can
 * share through ChannelInfoStore. A channel holds the index of its part; reading goes through
 * Info() and writing needs OwnInfo(), which copies a part that may be shared. StoreLock guards the
 * handing out and return of slots, not the contents of a part. On this base the methods carry
 * levels through losses and gains, check them against TNormativa limits and store channels in
 * streams.
 */
#include "Canali.h"

#include "DamagedRecord.h"
#include "Normativa.h"
#include "OndaError.h"
#include "StreamUtil.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <type_traits>

namespace {

// The position in Modulations is the modulation code, so rows cannot be reordered or inserted
// without changing what a saved code means.
struct TModulationRow {
    const char* Text;
    double Bandwidth;
};

// By code 0..7.
constexpr TModulationRow Modulations[] = {
    {"", 36}, {"PAL", 8}, {"NTSC", 6}, {"SECAM", 8}, {"COFDM", 8}, {"QAM", 8}, {"Sat.An.", 36}, {"QPSK", 36},
};

// Guards the indexing of Modulations; codes read from a stream pass through it too.
bool IsKnownCode(int code) {
    return code >= TCanaleTV::ModNone && code <= TCanaleTV::ModLast;
}

} // namespace

// ---- the shared parts

namespace ChannelInfoStore {

// Constant-initialised and trivially destroyed: channels made or freed by other static objects,
// before main or after it, still find the store in place. The blocks live as long as the
// process.
std::atomic<TSlot*> Blocks[MaxBlocks];

namespace {

// The mutex must need no destructor, or a channel freed late at exit could lock one already
// destroyed.
static_assert(std::is_trivially_destructible_v<std::mutex>);
std::mutex StoreLock;
uint32_t SlotsMade = 0;      // slots handed out at least once
uint32_t FirstFree = NoInfo; // the chain of freed slots
uint32_t InUse = 0;
std::atomic<uint32_t> EmptyPart{NoInfo};

// A slot for a new part, its use count 0; under StoreLock.
uint32_t TakeSlot() {
    if (FirstFree != NoInfo) {
        const uint32_t index = FirstFree;
        FirstFree = Slot(index).NextFree;
        ++InUse;
        return index;
    }
    if (SlotsMade == MaxBlocks * BlockSize) throw std::bad_alloc();
    const uint32_t index = SlotsMade;
    // An index whose low bits are zero opens a new block. Were BlockSize 4, indexes 0 to 3 would
    // lie in block 0 and index 4 would make block 1. Blocks never move, so a reference to a slot
    // stays good. If the allocation throws, SlotsMade is unchanged and the next call tries again.
    if ((index & (BlockSize - 1)) == 0)
        Blocks[index >> BlockBits].store(new TSlot[BlockSize], std::memory_order_release);
    ++SlotsMade;
    ++InUse;
    return index;
}

} // namespace

// The common path takes no lock. The value is read again under the lock because another thread may
// have made the part in between; the release store then publishes it only once its count is set.
uint32_t Empty() {
    uint32_t index = EmptyPart.load(std::memory_order_acquire);
    if (index != NoInfo) return index;
    const std::lock_guard lock(StoreLock);
    index = EmptyPart.load(std::memory_order_relaxed);
    if (index == NoInfo) {
        index = TakeSlot();
        // The store's own use: the empty part is never freed.
        Slot(index).Uses = 1;
        EmptyPart.store(index, std::memory_order_release);
    }
    return index;
}

uint32_t Take(const TCanaleTVInfo& info) {
    // Copied before the lock: info may be a part that the copy lets go of.
    TCanaleTVInfo copy(info);
    uint32_t index;
    {
        // The lock covers only the choice of the slot. Filling it needs none, since no other
        // thread knows the index until this function returns it; the one use set below belongs to
        // the caller.
        const std::lock_guard lock(StoreLock);
        index = TakeSlot();
    }
    TSlot& slot = Slot(index);
    slot.Info = std::move(copy);
    slot.Uses = 1;
    return index;
}

// To be called once the use count has reached zero. The slot is cleared before it joins the free
// chain, because from then on another thread may take it.
void Free(uint32_t index) {
    TSlot& slot = Slot(index);
    // The texts go now, not when the slot is taken again.
    slot.Info = TCanaleTVInfo();
    const std::lock_guard lock(StoreLock);
    slot.NextFree = FirstFree;
    FirstFree = index;
    --InUse;
}

constinit thread_local TDeferredUses* Deferred = nullptr;

void TDeferredUses::Grow(uint32_t index) {
    // Whole blocks of slots at a time: a worker meets the parts of a few blocks.
    const size_t blocks = (size_t{index} >> BlockBits) + 1;
    // At least doubles, so repeated growth stays cheap. With a BlockSize of 4 and 12 entries,
    // index 12 needs 4 blocks or 16 entries, but 24 are made. New entries are zero, meaning no
    // change of count.
    FDeltas.resize(std::max(blocks * BlockSize, 2 * FDeltas.size()), 0);
}

void TDeferredUses::Apply() {
    for (size_t index = 0; index < FDeltas.size(); ++index) {
        // Reset while it is read, so a second Apply does not count the same changes again.
        const int32_t delta = std::exchange(FDeltas[index], 0);
        // Also keeps Slot from being called for indexes that exist only because Grow rounded up,
        // whose block may not have been made.
        if (delta == 0) continue;
        TSlot& slot = Slot(static_cast<uint32_t>(index));
        // A negative delta works through unsigned wrap-around: 3 uses and a delta of -2 leave 1.
        // Only the final sum matters, so a part whose count would have touched zero in between is
        // not freed early.
        slot.Uses += static_cast<uint32_t>(delta);
        if (slot.Uses == 0) Free(static_cast<uint32_t>(index));
    }
}

uint32_t PartsInUse() {
    const std::lock_guard lock(StoreLock);
    return InUse;
}

} // namespace ChannelInfoStore

// Gives a part that may be written without changing other channels. It can move the channel to a
// new slot, so a reference taken from Info() before the call may no longer be this channel's part.
TCanaleTVInfo& TCanaleTV::OwnInfo() {
    ChannelInfoStore::TSlot& slot = ChannelInfoStore::Slot(FInfo);
    // While the counts are deferred the count says nothing of other users: a copy is made.
    if (slot.Uses == 1 && !ChannelInfoStore::Deferred) return slot.Info;
    const uint32_t own = ChannelInfoStore::Take(slot.Info);
    // The copy is complete and in place before the old part loses its use, which may free it.
    ChannelInfoStore::DropUse(ExchangeInfo(own));
    return ChannelInfoStore::Slot(FInfo).Info;
}

// ---- the channel

std::unique_ptr<TCanaleTV> TCanaleTV::Clone() const {
    return std::make_unique<TCanaleTV>(*this);
}

// Compares identity and carriers only: label, modulation, calculation frequency, plan name and
// levels may differ. The numbers must match exactly.
bool TCanaleTV::SameAs(const TCanaleTV& other) const {
    const TCanaleTVInfo& a = Info();
    const TCanaleTVInfo& b = other.Info();
    return a.Name == b.Name && a.Band == b.Band && a.LowerEdge == b.LowerEdge && a.UpperEdge == b.UpperEdge &&
           a.VisionCarrier == b.VisionCarrier && a.SoundCarrier == b.SoundCarrier;
}

bool TCanaleTV::SameFrequencies(const TCanaleTV& other) const {
    const TCanaleTVInfo& a = Info();
    const TCanaleTVInfo& b = other.Info();
    return a.LowerEdge == b.LowerEdge && a.UpperEdge == b.UpperEdge && a.CalcFrequency == b.CalcFrequency;
}

QString TCanaleTV::ModulationText(int code) {
    return IsKnownCode(code) ? QString::fromLatin1(Modulations[code].Text) : QString();
}

QString TCanaleTV::GetModulationText() const {
    return ModulationText(ModulationType());
}

// The match is exact, including case. The search starts after ModNone, so empty and unknown texts
// both end there.
int TCanaleTV::ModulationFromText(const QString& text) {
    for (int code = ModPAL; code <= ModLast; ++code)
        if (text == QLatin1String(Modulations[code].Text)) return code;
    return ModNone;
}

// Empty text clears the modulation, but unknown text leaves the old one in place. The frequency
// step then works with whatever modulation the channel has, not with the text given.
void TCanaleTV::SetModulationText(const QString& text, bool setFrequency) {
    if (text.isEmpty())
        SetModulationType(ModNone);
    else {
        const int code = ModulationFromText(text);
        if (code != ModNone) SetModulationType(code);
    }
    if (!setFrequency) return;
    switch (ModulationType()) {
    case ModPAL:
    case ModNTSC:
    case ModSECAM:
        SetCalcFrequency(VisionCarrier());
        break;
    case ModCOFDM:
    case ModQAM:
    case ModSatAnalog:
    case ModQPSK:
        // The middle of the channel: edges 470 and 478 give 474.
        SetCalcFrequency(LowerEdge() + (UpperEdge() - LowerEdge()) / 2);
        break;
    default:
        break;
    }
}

double TCanaleTV::BandwidthOfType(int code, double /*frequency*/) {
    // An unknown code gets the bandwidth of the ModNone row, 36.
    return IsKnownCode(code) ? Modulations[code].Bandwidth : Modulations[ModNone].Bandwidth;
}

double TCanaleTV::GetBandwidthAt(const QString& text, double frequency) {
    return BandwidthOfType(ModulationFromText(text), frequency);
}

double TCanaleTV::GetBandwidth(const QString& text) {
    return GetBandwidthAt(text, 950.0);
}

// Level is set afresh from inputLevel, but Noise changes from its own last value. With input 80,
// loss 12 and Noise 20 the result is Level 68 and Noise 8; a second identical call would leave
// Level at 68 and lower Noise again, to -4.
double TCanaleTV::ApplyLoss(double inputLevel, double loss) {
    Level = inputLevel - loss;
    Noise -= loss;
    return Level;
}

double TCanaleTV::ApplyGain(double inputLevel, double gain) {
    Level = inputLevel + gain;
    Noise += gain;
    return Level;
}

// stageLevel is the level after the first attenuator and gain only. Input 70, attenuations 5 and
// 3, gains 20 and 15 give a stage level of 85 and a Level of 97, and raise Noise by 27.
double TCanaleTV::ApplyAmplifierStage(double inputLevel, double attenuation1, double attenuation2,
                                      double gain1, double gain2, double& stageLevel) {
    stageLevel = inputLevel - attenuation1 + gain1;
    Level = inputLevel - attenuation1 - attenuation2 + gain1 + gain2;
    Noise += -attenuation1 - attenuation2 + gain1 + gain2;
    return Level;
}

void TCanaleTV::UpdateCN() {
    // For an absent channel CN keeps its previous value.
    if (CalcFrequency() > AbsentFrequency) CN = Level - Noise;
}

int TCanaleTV::CheckLevel(const TNormativa& limits) const {
    // The shared part read once: every port's status checks each of its channels.
    const TCanaleTVInfo& info = Info();
    // Absence is tested before Active, so an absent channel counts as correct even when inactive.
    if (info.CalcFrequency <= AbsentFrequency) return CheckCorrect;
    if (!Active) return CheckInactive;
    // As GetLevelMin and GetLevelMax give the window.
    const int column = TNormativa::ColumnOf(info.ModulationType, info.CalcFrequency);
    const size_t at = static_cast<size_t>(column);
    // A negative column means the limits have none for this channel, and must not reach the
    // arrays. Both bounds are inclusive: a level equal to the minimum or maximum is correct.
    if (Level < (column < 0 ? TNormativa::NoRequirement : limits.LevelMin[at])) return CheckTooLow;
    if (Level > (column < 0 ? -TNormativa::NoRequirement : limits.LevelMax[at])) return CheckTooHigh;
    return CheckCorrect;
}

int TCanaleTV::CheckLevel() const {
    return CheckLevel(ActiveNormativa());
}

int TCanaleTV::LevelColor(const TNormativa& limits) const {
    // Needs its own test because CheckLevel reports an absent channel as correct, which would
    // colour it green.
    if (CalcFrequency() <= AbsentFrequency) return ChannelColors::White;
    switch (CheckLevel(limits)) {
    case CheckCorrect:
        return ChannelColors::Green;
    case CheckTooLow:
        return ChannelColors::Red;
    case CheckTooHigh:
        return ChannelColors::Blue;
    default:
        return ChannelColors::White;
    }
}

int TCanaleTV::LevelColor() const {
    return LevelColor(ActiveNormativa());
}

int TCanaleTV::CheckCN(const TNormativa& limits) const {
    if (!Active) return CheckInactive;
    return CN >= limits.GetCNMin(*this) ? CheckCorrect : CheckTooLow;
}

int TCanaleTV::CheckCN() const {
    return CheckCN(ActiveNormativa());
}

// Red only for a ratio that is too low; an inactive channel comes out green here, while LevelColor
// gives white.
int TCanaleTV::CNColor(const TNormativa& limits) const {
    return CheckCN(limits) == CheckTooLow ? ChannelColors::Red : ChannelColors::Green;
}

int TCanaleTV::CNColor() const {
    return CNColor(ActiveNormativa());
}

// The order and tags 3 to 15 are the format, so ReadFromStream must change in step. CN is not
// written; UpdateCN can derive it again from Level and Noise.
void TCanaleTV::SaveToStream(TStream& stream) const {
    const TCanaleTVInfo& info = Info();
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedString(3, stream, info.Name);
    StreamUtil::WriteTaggedString(4, stream, info.Label);
    StreamUtil::WriteTaggedString(5, stream, info.Band);
    StreamUtil::WriteTaggedDouble(6, stream, info.LowerEdge);
    StreamUtil::WriteTaggedDouble(7, stream, info.UpperEdge);
    StreamUtil::WriteTaggedDouble(8, stream, info.VisionCarrier);
    StreamUtil::WriteTaggedDouble(9, stream, info.SoundCarrier);
    StreamUtil::WriteTaggedBool(10, stream, Active);
    StreamUtil::WriteTaggedInt(11, stream, info.ModulationType, 4);
    StreamUtil::WriteTaggedDouble(12, stream, Level);
    StreamUtil::WriteTaggedDouble(13, stream, info.CalcFrequency);
    StreamUtil::WriteTaggedDouble(14, stream, Noise);
    StreamUtil::WriteTaggedString(15, stream, info.PlanName);
}

TCanaleTV TCanaleTV::ReadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    TCanaleTV c;
    // Taken before anything is written, so the fields do not land in a part other channels use.
    // The reference is used for the rest of the read, so c must not be copied or change parts
    // meanwhile.
    TCanaleTVInfo& info = c.OwnInfo();
    StreamUtil::ReadTaggedString(3, stream, info.Name);
    StreamUtil::ReadTaggedString(4, stream, info.Label);
    StreamUtil::ReadTaggedString(5, stream, info.Band);
    info.LowerEdge = StreamUtil::ReadTaggedDouble(6, stream);
    info.UpperEdge = StreamUtil::ReadTaggedDouble(7, stream);
    info.VisionCarrier = StreamUtil::ReadTaggedDouble(8, stream);
    info.SoundCarrier = StreamUtil::ReadTaggedDouble(9, stream);
    c.Active = StreamUtil::ReadTaggedBool(10, stream);
    info.ModulationType = StreamUtil::ReadTaggedInt(11, stream, 4);
    // Stops a damaged code here, before the channel reaches any caller.
    if (!IsKnownCode(info.ModulationType)) throw EStreamError();
    c.Level = StreamUtil::ReadTaggedDouble(12, stream);
    // A level is a number the user gave a source: not a number, or an infinite one, is damage.
    if (!std::isfinite(c.Level))
        throw EDamagedRecord(
            QStringLiteral("The level of channel \"%1\" is not a finite number").arg(info.Name));
    info.CalcFrequency = StreamUtil::ReadTaggedDouble(13, stream);
    c.Noise = StreamUtil::ReadTaggedDouble(14, stream);
    StreamUtil::ReadTaggedString(15, stream, info.PlanName);
    return c;
}

std::unique_ptr<TCanaleTV> TCanaleTV::LoadFromStream(TStream& stream) {
    return std::make_unique<TCanaleTV>(ReadFromStream(stream));
}

// Returns -1, 0 or 1. Frequencies below 41 sort after all higher ones: 5, 41, 2000 and 40 come out
// as 41, 2000, 5, 40.
int CompareChannelsByFrequency(const TCanaleTV& a, const TCanaleTV& b) {
    // Group 0: at or above 41 MHz; 1: below; 2: no number at all (kept last, so that the
    // order stays a strict weak ordering).
    const auto group = [](double f) { return std::isnan(f) ? 2 : (f >= 41.0 ? 0 : 1); };
    const double fa = a.CalcFrequency();
    const double fb = b.CalcFrequency();
    const int ga = group(fa);
    const int gb = group(fb);
    if (ga != gb) return ga < gb ? -1 : 1;
    // Two channels without a number must count as equal: every comparison with NaN is false, so
    // the last line would return 1 whichever came first.
    if (ga == 2 || fa == fb) return 0;
    return fa < fb ? -1 : 1;
}

// The size the channel arrays of every port are measured in.
static_assert(sizeof(TCanaleTV) <= 40, "a channel copy must stay small");
