/*
 * Keeps the channels of a signal in one array, together with the list's intermodulation ratios,
 * and judges them against a set of limits to give results, texts and colours. The first FCount
 * elements of FItems are the live channels; those after them are spares that a reset leaves behind
 * for AddClone and Add to write over, which saves rebuilding the array for each calculation. Stage
 * levels sit in a separate optional vector matched by index, so whatever inserts, removes or
 * reorders channels has to move them too. The ratios go through the amplifier, device and merge
 * methods before CheckQuality compares them, and UpdatePresence works out again which ranges hold
 * active channels.
 */
#include "ListaCanali.h"

#include "Frequenze.h"
#include "Normativa.h"
#include "OndaError.h"
#include "StreamUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// The channels a list read from a stream makes room for before reading them.
constexpr int32_t MaxReservedOnLoad = 1024;

} // namespace

// ---- the channels

void TListCanaliTV::ThrowNoChannel(const QString& text) {
    throw EOndaError(text);
}

void TListCanaliTV::ThrowIndex(int index) {
    // A std::out_of_range, not the EOndaError with which Insert and Extract report a bad index; a
    // handler for one type should not be counted on for the other.
    throw std::out_of_range("channel index out of range: " + std::to_string(index));
}

double TListCanaliTV::StageLevel(int index) const {
    const size_t at = CheckedIndex(index);
    // The vector may be missing or shorter than the list; an entry that is not there reads as 0,
    // so callers need not know whether a level was ever set.
    return FStageLevels && at < FStageLevels->size() ? (*FStageLevels)[at] : 0.0;
}

void TListCanaliTV::SetStageLevel(int index, double level) {
    const size_t at = CheckedIndex(index);
    if (!FStageLevels || at >= FStageLevels->size()) {
        // A 0 past the end is what StageLevel answers anyway, so lists that never get a stage
        // level never take memory for them.
        if (level == 0.0) return;
        if (!FStageLevels) FStageLevels = std::make_unique<std::vector<double>>();
        // The gap is filled with zeros: setting index 3 on an empty vector makes four entries, the
        // first three of them 0.
        FStageLevels->resize(at + 1, 0.0);
    }
    (*FStageLevels)[at] = level;
}

void TListCanaliTV::DropSpares() {
    // FCount never exceeds the array's size, so equality means there is nothing to drop.
    if (FCount == FItems.size()) return;
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(FCount), FItems.end());
}

TCanaleTV& TListCanaliTV::Add(TCanaleTV channel) {
    // A spare is overwritten before the array is allowed to grow. The channel comes by value, so
    // it stays valid even if push_back moves the array.
    if (FCount < FItems.size())
        FItems[FCount] = std::move(channel);
    else
        FItems.push_back(std::move(channel));
    // The reference lasts until the array next moves, which a later Add without spares or free
    // capacity can cause.
    return FItems[FCount++];
}

TCanaleTV& TListCanaliTV::Insert(int index, TCanaleTV channel) {
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        throw EOndaError(QStringLiteral("Channel index out of range: %1").arg(index));
    // From here on the array's size equals FCount, so the insertion shifts live channels only.
    DropSpares();
    auto at = FItems.insert(FItems.begin() + index, std::move(channel));
    ++FCount;
    // The new channel starts at stage level 0 and later levels move up with their channels. Past
    // the end of the vector nothing is needed, as missing entries already read as 0.
    if (FStageLevels && static_cast<size_t>(index) < FStageLevels->size())
        FStageLevels->insert(FStageLevels->begin() + index, 0.0);
    return *at;
}

TCanaleTV& TListCanaliTV::Insert(int index, std::unique_ptr<TCanaleTV> channel) {
    // ThrowNoChannel does not return, so the dereference below is reached only with a channel.
    if (!channel) ThrowNoChannel(QStringLiteral("No channel to insert"));
    return Insert(index, std::move(*channel));
}

void TListCanaliTV::Delete(int index) {
    // The extracted channel is discarded, which destroys it; the stage levels are kept in step by
    // Extract.
    Extract(index);
}

std::unique_ptr<TCanaleTV> TListCanaliTV::Extract(int index) {
    if (index < 0 || index >= Count())
        throw EOndaError(QStringLiteral("Channel index out of range: %1").arg(index));
    DropSpares();
    // Moved out before the erase closes the gap. Later channels then shift down by one, so
    // references and indexes to them no longer fit.
    auto channel = std::make_unique<TCanaleTV>(std::move(FItems[static_cast<size_t>(index)]));
    FItems.erase(FItems.begin() + index);
    --FCount;
    if (FStageLevels && static_cast<size_t>(index) < FStageLevels->size())
        FStageLevels->erase(FStageLevels->begin() + index);
    return channel;
}

TChannelArray TListCanaliTV::ReleaseAll() {
    // The caller takes the whole array, so the spares must go first or old channels would come
    // back as live ones.
    DropSpares();
    TChannelArray channels = std::move(FItems);
    // A moved-from vector is valid but its contents are unspecified; clearing it makes the list
    // surely empty and ready for use again.
    FItems.clear();
    FCount = 0;
    FStageLevels.reset();
    return channels;
}

int TListCanaliTV::IndexOf(const TCanaleTV* channel) const {
    for (size_t i = 0; i < FCount; ++i)
        if (&FItems[i] == channel) return static_cast<int>(i);
    return -1;
}

void TListCanaliTV::Reserve(int count) {
    // A count below zero is ignored, since the cast to size_t would turn it into an enormous
    // request.
    if (count > 0) FItems.reserve(static_cast<size_t>(count));
}

// ---- copies

void TListCanaliTV::CopyIntermodulationTo(TListCanaliTV& target) const {
    // Clone, CloneInBands and ResetKeepingSpares all rely on this list of fields. A new ratio or
    // flag has to be added here, or clones lose it and a reused list keeps its old value.
    target.CsoTV = CsoTV;
    target.CsoSat = CsoSat;
    target.CtbTV = CtbTV;
    target.CtbSat = CtbSat;
    target.HasTV = HasTV;
    target.HasSat = HasSat;
    target.CsoKnown = CsoKnown;
    target.CtbKnown = CtbKnown;
}

std::unique_ptr<TListCanaliTV> TListCanaliTV::Clone() const {
    // The copy gets the channels and the intermodulation fields; stage levels and PlanName stay as
    // in a new list.
    auto copy = std::make_unique<TListCanaliTV>();
    copy->Reserve(Count());
    for (const TCanaleTV& c : *this)
        copy->AddClone(c);
    CopyIntermodulationTo(*copy);
    return copy;
}

std::unique_ptr<TListCanaliTV> TListCanaliTV::CloneInBands(const TListBande& bands) const {
    auto copy = std::make_unique<TListCanaliTV>();
    for (const TCanaleTV& c : *this)
        if (bands.ContainsChannel(c)) copy->AddClone(c);
    // The ratios are taken over as they stand, not worked out again for the channels that remain.
    CopyIntermodulationTo(*copy);
    return copy;
}

void TListCanaliTV::SortByFrequency() {
    const auto before = [](const TCanaleTV& a, const TCanaleTV& b) {
        return CompareChannelsByFrequency(a, b) < 0;
    };
    const auto first = FItems.begin();
    // Ends at the live channels, so that spares are not sorted in among them.
    const auto last = first + static_cast<std::ptrdiff_t>(FCount);
    // A sorted list stays as it is: the stable sort would keep every channel in its place.
    if (std::is_sorted(first, last, before)) return;
    if (!FStageLevels || FStageLevels->empty()) {
        std::stable_sort(first, last, before);
        return;
    }
    // The stage levels move with their channels.
    std::vector<size_t> order(FCount);
    // Indexes are sorted instead of channels, so that both arrays can follow one order.
    // Frequencies 600, 500, 700 with levels 90, 95 give the order 1, 0, 2: the channels become
    // 500, 600, 700 and the levels 95, 90, 0.
    for (size_t i = 0; i < FCount; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this, &before](size_t a, size_t b) { return before(FItems[a], FItems[b]); });
    TChannelArray sorted;
    sorted.reserve(FItems.size());
    std::vector<double> levels(FCount, 0.0);
    for (size_t i = 0; i < FCount; ++i) {
        sorted.push_back(std::move(FItems[order[i]]));
        if (order[i] < FStageLevels->size()) levels[i] = (*FStageLevels)[order[i]];
    }
    // The new array holds live channels only, so the spares end here, though room for as many
    // elements was reserved.
    FItems = std::move(sorted);
    *FStageLevels = std::move(levels);
}

// ---- reuse of the array

void TListCanaliTV::ResetKeepingSpares() {
    // The channels stay in FItems as spares. References to them remain usable but their contents
    // change as soon as new channels are added.
    FCount = 0;
    // An amplifier's output keeps the room of its stage levels for the next calculation.
    if (FStageLevels) FStageLevels->clear();
    // Every other field as a new list has it.
    static const TListCanaliTV fresh;
    PlanName = fresh.PlanName;
    fresh.CopyIntermodulationTo(*this);
}

TCanaleTV& TListCanaliTV::AddClone(const TCanaleTV& channel) {
    if (FCount < FItems.size()) {
        // Assigned over the spare: the same unchanging part as before is kept as it is.
        TCanaleTV& copy = FItems[FCount++];
        copy = channel;
        return copy;
    }
    // channel may be one of this list: the new element is made before the array moves.
    TCanaleTV& copy = FItems.emplace_back(channel);
    ++FCount;
    return copy;
}

void TListCanaliTV::AppendCloneWith(const TCanaleTV& channel, double level, double noise, bool active) {
    // With a spare at hand the array does not grow and AddCloneWith does the work; the rest
    // handles the case where it must.
    if (FCount < FItems.size()) {
        AddCloneWith(channel, level, noise, active);
        return;
    }
    // channel may be one of this list: the new element is made before the array moves.
    TCanaleTV& copy = FItems.emplace_back(channel);
    ++FCount;
    // From here on only the new element and the by-value arguments are used: if channel lay in
    // this list, its reference may have died when the array moved.
    copy.Level = level;
    copy.Noise = noise;
    copy.Active = active;
}

void TListCanaliTV::FreeSpareChannels() {
    // Erasing destroys the spare channels and what they hold, but the vector keeps its capacity.
    DropSpares();
}

// ---- presence and extreme values

bool TListCanaliTV::HasActiveIn(double lower, double upper) const {
    // Both ends of the range count, as they do in MinLevelIn and MaxOver.
    for (const TCanaleTV& c : *this)
        if (c.Active && lower <= c.CalcFrequency() && c.CalcFrequency() <= upper) return true;
    return false;
}

void TListCanaliTV::UpdatePresence() {
    // HasTVChannels and HasSatChannels in one walk over the channels.
    TPresence presence;
    for (const TCanaleTV& c : *this) {
        if (!c.Active) continue;
        presence.Note(c.CalcFrequency(), true);
        // Once both ranges have a channel, nothing further in the list can change the result.
        if (presence.TV() && presence.Sat()) break;
    }
    SetPresence(presence);
}

double TListCanaliTV::MinLevelIn(double lower, double upper) const {
    // Only levels below this start value can be found. The separate flag tells an empty range,
    // answered by -1, from one with a minimum.
    double minimum = 99999.0;
    bool found = false;
    for (const TCanaleTV& c : *this)
        if (c.Active && lower <= c.CalcFrequency() && c.CalcFrequency() <= upper && c.Level < minimum) {
            minimum = c.Level;
            found = true;
        }
    return found ? minimum : -1.0;
}

namespace {

// get(channel, index) gives the value of the channel at index.
template <class TGet> double MaxOver(const TListCanaliTV& items, double lower, double upper, TGet get) {
    // Starting at 0 means only positive levels are found. A range whose levels are all 0 or below
    // therefore answers -1, just like one without active channels.
    double maximum = 0.0;
    for (int i = 0; i < items.Count(); ++i) {
        const TCanaleTV& c = items.Item(i);
        if (c.Active && lower <= c.CalcFrequency() && c.CalcFrequency() <= upper && get(c, i) > maximum)
            maximum = get(c, i);
    }
    return maximum == 0.0 ? -1.0 : maximum;
}

} // namespace

double TListCanaliTV::MaxLevelIn(double lower, double upper) const {
    return MaxOver(*this, lower, upper, [](const TCanaleTV& c, int /*index*/) { return c.Level; });
}

// Runs the same search over the stage levels; since an unset level reads as 0, a list without any
// answers -1.
double TListCanaliTV::MaxStageLevelIn(double lower, double upper) const {
    return MaxOver(*this, lower, upper,
                   [this](const TCanaleTV& /*c*/, int index) { return StageLevel(index); });
}

int TListCanaliTV::IndexOfFirstAbsent() const {
    // Takes the first channel at or below AbsentFrequency, whether active or not.
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].CalcFrequency() <= TCanaleTV::AbsentFrequency) return i;
    return -1;
}

// ---- intermodulation

namespace {

// -k * log10(10^(-a/k) + 10^(-b/k)), written around the smaller ratio so that two large
// finite ratios never underflow to an infinite sum.
double PowerSum(double a, double b, double k) {
    // The sum starts from the worse ratio and can only go below it: 60 and 80 with k = 10 give 60
    // - 10 * log10(1.01), about 59.96.
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    return low - k * std::log10(1.0 + std::pow(10.0, -(high - low) / k));
}

// The contribution w added to an input ratio; an infinite input is replaced, not summed.
double Combine(double input, double w, double k) {
    return input == TCanaleTV::Infinite ? w : PowerSum(input, w, k);
}

} // namespace

// Contributions add as powers: two equal ratios of 60 give about 57.
double TListCanaliTV::SumCso(double a, double b) {
    return PowerSum(a, b, 10.0);
}
// Contributions add as voltages, which costs twice as much: two equal ratios of 60 give about 54.
double TListCanaliTV::SumCtb(double a, double b) {
    return PowerSum(a, b, 20.0);
}

void TListCanaliTV::AddAmplifierIntermodulation(double maxLevelTV, double maxLevelSat, double correction,
                                                double inCsoTV, double inCtbTV, double inCsoSat,
                                                double inCtbSat, double csoRating, double ctbRating,
                                                double tilt) {
    // A rating of -1 marks the figure as unknown. The flag is only ever cleared here, so one such
    // amplifier makes the sum unknown for what follows, and CheckQuality then skips that
    // comparison.
    if (csoRating == -1.0) CsoKnown = false;
    if (ctbRating == -1.0) CtbKnown = false;

    const auto range = [&](double reference, double maxLevel, double inCso, double inCtb, double& cso,
                           double& ctb, bool& has) {
        // -1 is what MaxLevelIn and MaxStageLevelIn answer when they find no level. The incoming
        // ratios then pass through unchanged.
        if (maxLevel == -1.0) {
            cso = inCso;
            ctb = inCtb;
            has = false;
            return;
        }
        // A rating of 0 adds nothing. For TV, a rating of 110, a level of 100 and no correction
        // contribute 60 + 110 - 100 = 70; an input of 70 then drops to about 67.
        cso = csoRating == 0.0 ? inCso : Combine(inCso, reference + csoRating - maxLevel - correction, 10.0);
        // Level and correction count twice here, so one dB more output costs two dB of CTB. A
        // rating of 110, a level of 100, no correction and a tilt of 5 contribute 60 + 220 - 200 +
        // 3 = 83.
        ctb = ctbRating == 0.0
                  ? inCtb
                  : Combine(inCtb, reference + 2 * ctbRating - 2 * maxLevel - 2 * correction + 0.6 * tilt,
                            20.0);
        has = true;
    };
    // Both ranges use the same ratings, correction and tilt. Only the reference differs, so at
    // equal levels the Sat contribution comes out 25 lower.
    range(60.0, maxLevelTV, inCsoTV, inCtbTV, CsoTV, CtbTV, HasTV);
    range(35.0, maxLevelSat, inCsoSat, inCtbSat, CsoSat, CtbSat, HasSat);
}

void TListCanaliTV::AddDeviceIntermodulation(double inCsoTV, double inCtbTV, double inCsoSat, double inCtbSat,
                                             double deviceCso, double deviceCtb) {
    const auto add = [](double input, double device, double k) {
        // An infinite device ratio has to be caught before Combine, which tests only the input for
        // it.
        return device == TCanaleTV::Infinite ? input : Combine(input, device, k);
    };
    // One device figure serves both ranges. The Has and Known flags are left alone.
    CsoTV = add(inCsoTV, deviceCso, 10.0);
    CsoSat = add(inCsoSat, deviceCso, 10.0);
    CtbTV = add(inCtbTV, deviceCtb, 20.0);
    CtbSat = add(inCtbSat, deviceCtb, 20.0);
}

void TListCanaliTV::MergeIntermodulation(const TListCanaliTV& other) {
    // Merging keeps the worse ratio instead of summing: 62 and 58 give 58. A range the other list
    // has no channels in does not count, so its ratio cannot pull this one down.
    if (other.HasTV) {
        CsoTV = std::min(CsoTV, other.CsoTV);
        CtbTV = std::min(CtbTV, other.CtbTV);
    }
    if (other.HasSat) {
        CsoSat = std::min(CsoSat, other.CsoSat);
        CtbSat = std::min(CtbSat, other.CtbSat);
    }
    HasTV = HasTV || other.HasTV;
    HasSat = HasSat || other.HasSat;
    // One unknown side makes the merged figure unknown.
    CsoKnown = CsoKnown && other.CsoKnown;
    CtbKnown = CtbKnown && other.CtbKnown;
}

// ---- checks

int TListCanaliTV::CheckLevels(const TNormativa& limits) const {
    if (IsEmpty()) return ListNothingToCheck;
    int running = ListNothingToCheck;
    bool tooLow = false;
    bool tooHigh = false;
    for (const TCanaleTV& c : *this) {
        switch (c.CheckLevel(limits)) {
        case TCanaleTV::CheckCorrect:
            running = ListCorrect;
            break;
        case TCanaleTV::CheckTooLow:
            tooLow = true;
            break;
        case TCanaleTV::CheckTooHigh:
            tooHigh = true;
            break;
        // Other results leave running as it is, so a list with nothing but such channels ends as
        // ListNothingToCheck.
        default:
            break;
        }
    }
    // The order ranks the results: one channel too low outweighs any too high, and either
    // outweighs the correct ones.
    if (tooLow) return ListFailing;
    if (tooHigh) return ListTooHigh;
    return running;
}

double TListCanaliTV::MaxLimitOver(const TNormativa& limits, bool satellite, bool cso) const {
    // This start value is also the answer when no channel lies in the range asked for.
    double maximum = TNormativa::NoRequirement;
    for (const TCanaleTV& c : *this) {
        const bool isSat = c.CalcFrequency() >= TNormativa::SatelliteFrequency;
        const bool isTV = c.CalcFrequency() < TNormativa::SatelliteFrequency;
        // Channels of the other range are skipped. SatelliteFrequency itself belongs to the
        // satellite range.
        if (satellite ? !isSat : !isTV) continue;
        // The list has one ratio per range, so it must meet the strictest minimum among its
        // channels: minima of 52 and 57 require 57.
        maximum = std::max(maximum, cso ? limits.GetCSOMin(c) : limits.GetCTBMin(c));
    }
    return maximum;
}

int TListCanaliTV::CheckQuality(const TNormativa& limits) const {
    if (IsEmpty()) return ListNothingToCheck;
    // C/N belongs to each channel and is checked first; CSO and CTB are held once per list and
    // follow below.
    for (const TCanaleTV& c : *this)
        if (c.CheckCN(limits) == TCanaleTV::CheckTooLow) return ListFailing;
    const double csoTVMin = MaxLimitOver(limits, false, true);
    const double ctbTVMin = MaxLimitOver(limits, false, false);
    const double csoSatMin = MaxLimitOver(limits, true, true);
    const double ctbSatMin = MaxLimitOver(limits, true, false);
    // A ratio can fail only when its range has channels and its figure is known; otherwise it has
    // no say.
    if (HasTV && CsoKnown && CsoTV < csoTVMin) return ListFailing;
    if (HasTV && CtbKnown && CtbTV < ctbTVMin) return ListFailing;
    if (HasSat && CsoKnown && CsoSat < csoSatMin) return ListFailing;
    if (HasSat && CtbKnown && CtbSat < ctbSatMin) return ListFailing;
    // Reached only when everything that could be compared has passed, so a known failure is never
    // hidden behind an incomplete result.
    return (!CsoKnown || !CtbKnown) ? ListIncomplete : ListCorrect;
}

int TListCanaliTV::CheckSpread(const TNormativa& limits) const {
    if (IsEmpty()) return ListNothingToCheck;
    constexpr int types = TCanaleTV::ModLast; // types 1..7
    std::array<double, types> minimum;
    std::array<double, types> maximum;
    std::array<bool, types> seen{};
    // The start values lie outside any real level, so the first channel of a type sets both its
    // minimum and its maximum.
    minimum.fill(9999999999.0);
    maximum.fill(-9999999999.0);
    for (const TCanaleTV& c : *this) {
        // The negated comparison also leaves out a frequency that is not a number.
        if (!c.Active || !(c.CalcFrequency() > TCanaleTV::AbsentFrequency)) continue;
        const int type = c.ModulationType();
        // A type counts only in its own range, and the first test relies on the numeric order of
        // the types from ModPAL to ModQAM. The filter runs before the index is formed, so other
        // types never reach the arrays.
        const bool counts = c.CalcFrequency() < TNormativa::SatelliteFrequency
                                ? (type >= TCanaleTV::ModPAL && type <= TCanaleTV::ModQAM)
                                : (type == TCanaleTV::ModSatAnalog || type == TCanaleTV::ModQPSK);
        if (!counts) continue;
        const size_t i = static_cast<size_t>(type - 1);
        // A copy: the channel's fields are packed, and std::min and std::max take references.
        const double level = c.Level;
        minimum[i] = std::min(minimum[i], level);
        maximum[i] = std::max(maximum[i], level);
        seen[i] = true;
    }
    // Channels are compared only within their own type. Levels of 68 and 75 spread by 7: a limit
    // of 5 is exceeded, while a limit of exactly 7 still passes.
    for (size_t i = 0; i < static_cast<size_t>(types); ++i)
        if (seen[i] && maximum[i] - minimum[i] > limits.Diff[i]) return ListSpreadOut;
    // Also the answer when the list has channels but none of them counted, unlike an empty list.
    return ListCorrect;
}

QString TListCanaliTV::SpreadText(const TNormativa& limits) const {
    switch (CheckSpread(limits)) {
    case ListCorrect:
        return QStringLiteral("OK");
    case ListSpreadOut:
        return QStringLiteral("OUT");
    // Left for ListNothingToCheck, the only other result CheckSpread gives.
    default:
        return QStringLiteral("--");
    }
}

int TListCanaliTV::SpreadColor(const TNormativa& limits) const {
    switch (CheckSpread(limits)) {
    case ListNothingToCheck:
        return ChannelColors::Silver;
    case ListSpreadOut:
        return ChannelColors::Magenta;
    default:
        return ChannelColors::Green;
    }
}

// The two ways of colouring differ in their results: only quality can be incomplete, and only
// levels can be too high. The default branches stand for ListCorrect.
int TListCanaliTV::StatusColor(const TNormativa& limits, bool colorByQuality) const {
    if (colorByQuality) {
        switch (CheckQuality(limits)) {
        case ListFailing:
            return ChannelColors::Red;
        case ListNothingToCheck:
            return ChannelColors::Silver;
        case ListIncomplete:
            return ChannelColors::Incomplete;
        default:
            return ChannelColors::Green;
        }
    }
    switch (CheckLevels(limits)) {
    case ListFailing:
        return ChannelColors::Red;
    case ListTooHigh:
        return ChannelColors::Blue;
    case ListNothingToCheck:
        return ChannelColors::Silver;
    default:
        return ChannelColors::Green;
    }
}

// This and the three methods below compare the bare ratio with the strictest minimum. Unlike
// CheckQuality they do not look at the Has or Known flags, and a ratio equal to the minimum is
// green.
int TListCanaliTV::CsoTVColor(const TNormativa& limits) const {
    return CsoTV >= MaxLimitOver(limits, false, true) ? ChannelColors::Green : ChannelColors::Red;
}
int TListCanaliTV::CtbTVColor(const TNormativa& limits) const {
    return CtbTV >= MaxLimitOver(limits, false, false) ? ChannelColors::Green : ChannelColors::Red;
}
int TListCanaliTV::CsoSatColor(const TNormativa& limits) const {
    return CsoSat >= MaxLimitOver(limits, true, true) ? ChannelColors::Green : ChannelColors::Red;
}
int TListCanaliTV::CtbSatColor(const TNormativa& limits) const {
    return CtbSat >= MaxLimitOver(limits, true, false) ? ChannelColors::Green : ChannelColors::Red;
}

// The overloads without limits ask for the active ones at each call, so they keep no limits of
// their own that could go stale.
int TListCanaliTV::CheckLevels() const {
    return CheckLevels(ActiveNormativa());
}
int TListCanaliTV::CheckQuality() const {
    return CheckQuality(ActiveNormativa());
}
int TListCanaliTV::CheckSpread() const {
    return CheckSpread(ActiveNormativa());
}
QString TListCanaliTV::SpreadText() const {
    return SpreadText(ActiveNormativa());
}
int TListCanaliTV::SpreadColor() const {
    return SpreadColor(ActiveNormativa());
}
int TListCanaliTV::StatusColor() const {
    // The choice between quality and levels is also read at the time of the call.
    return StatusColor(ActiveNormativa(), ColourByQuality());
}
int TListCanaliTV::CsoTVColor() const {
    return CsoTVColor(ActiveNormativa());
}
int TListCanaliTV::CtbTVColor() const {
    return CtbTVColor(ActiveNormativa());
}
int TListCanaliTV::CsoSatColor() const {
    return CsoSatColor(ActiveNormativa());
}
int TListCanaliTV::CtbSatColor() const {
    return CtbSatColor(ActiveNormativa());
}

// ---- plans

TCanaleTV& TListCanaliTV::AddPlanRow(const QString& band, const QString& name, double lowerEdge,
                                     double upperEdge, double visionCarrier, double soundCarrier) {
    TCanaleTV c;
    c.SetName(name);
    // The name serves as the label too, until something sets another.
    c.SetLabel(name);
    c.SetBand(band);
    c.SetLowerEdge(lowerEdge);
    c.SetUpperEdge(upperEdge);
    c.SetVisionCarrier(visionCarrier);
    c.SetSoundCarrier(soundCarrier);
    // Levels, bands and limits are looked up at the calculation frequency, which for a plan row is
    // the vision carrier and not the middle of the channel.
    c.SetCalcFrequency(visionCarrier);
    // A plan row describes a channel that could be received; while inactive it is passed over by
    // the level searches, UpdatePresence and CheckSpread.
    c.Active = false;
    c.SetModulationType(TCanaleTV::ModPAL);
    c.Level = 0;
    c.Noise = 0;
    c.CN = TCanaleTV::Infinite;
    // The row takes the list's PlanName as it is now, so the name has to be set before the rows
    // are added.
    c.SetPlanName(PlanName);
    return Add(std::move(c));
}

// ---- record

void TListCanaliTV::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    // Only live channels are counted and written; spares stay out of the record.
    StreamUtil::WriteTaggedInt(3, stream, Count(), 4);
    for (const TCanaleTV& c : *this)
        c.SaveToStream(stream);
    // The ratios follow the channels, in the order TV then Sat for CSO and the same for CTB. The
    // loader reads them in this very order.
    StreamUtil::WriteTaggedDouble(4, stream, CsoTV);
    StreamUtil::WriteTaggedDouble(5, stream, CsoSat);
    StreamUtil::WriteTaggedDouble(6, stream, CtbTV);
    StreamUtil::WriteTaggedDouble(7, stream, CtbSat);
}

std::unique_ptr<TListCanaliTV> TListCanaliTV::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream, 4);
    // Checked before the loop, which would otherwise take a negative count for an empty list and
    // read on from the wrong place.
    if (count < 0) throw EStreamError();
    auto list = std::make_unique<TListCanaliTV>();
    // The whole list in one array; room for a damaged count is not taken ahead.
    list->Reserve(std::min(count, MaxReservedOnLoad));
    // A count above MaxReservedOnLoad is still read in full; the array then grows as the channels
    // arrive.
    for (int32_t i = 0; i < count; ++i)
        list->Add(TCanaleTV::ReadFromStream(stream));
    list->CsoTV = StreamUtil::ReadTaggedDouble(4, stream);
    list->CsoSat = StreamUtil::ReadTaggedDouble(5, stream);
    list->CtbTV = StreamUtil::ReadTaggedDouble(6, stream);
    list->CtbSat = StreamUtil::ReadTaggedDouble(7, stream);
    // Presence and Known flags, PlanName and stage levels are not part of the record, so they are
    // still those of a new list; UpdatePresence can work out the first from the channels.
    return list;
}
