/*
 * Looks up values in tables of frequency points by linear interpolation, answers which frequencies
 * a set of bands lets through, and reads and writes both as tagged records. Tables and band lists
 * keep their items in a block that clones share; a change goes through Write, which copies the
 * block first when another list holds it. TFrequencyLookup and TBandEdges take compact copies of a
 * table's or a list's numbers for repeated queries, so they are built after the last change and
 * dropped before the next. Loading mirrors saving tag by tag, so the two sides have to change
 * together.
 */
#include "Frequenze.h"

#include "Canali.h"
#include "Formatting.h"
#include "ListaCanali.h"
#include "OndaError.h"
#include "StreamUtil.h"

#include <algorithm>
#include <cmath>
#include <optional>

TDBFrequenza::TDBFrequenza(const QString& label, double value, bool flag, double frequency)
    : Flag(flag), Value(value) {
    Label = label;
    Frequency = frequency;
}

TDBFrequenza MakeEdgePoint(double f) {
    // QString::number writes a point whatever the user's locale, which is why the next line can
    // look for '.'. Fifteen significant digits hide the binary tail of a double: 47.1 gives
    // "47.1".
    QString text = QString::number(f, 'g', 15);
    text.replace(QLatin1Char('.'), CurrentFormatSettings().DecimalSeparator);
    return TDBFrequenza(text + QStringLiteral("MHz"), 0, true, f);
}

std::unique_ptr<TDBFrequenza> CloneFrequencyPoint(const TDBFrequenza& point) {
    // The constructor takes label, value, flag, frequency, while TListFrequenze::Add takes
    // frequency, value, label, flag. Swapping the two doubles would still compile.
    return std::make_unique<TDBFrequenza>(point.Label, point.Value, point.Flag, point.Frequency);
}

// ---- TListFrequenze

namespace {

// The fewest bytes a stored point (four tagged fields) and a stored band (header, label, two
// points) take.
constexpr int64_t MinPointBytes = 8;
// Only the two points are counted, 16 bytes. A minimum below the true size merely reserves more
// than needed, whereas one above it would reserve too little and make the vector grow.
constexpr int64_t MinBandBytes = 2 * MinPointBytes;

// Room to reserve for count stored items of at least minBytes each: no more than the bytes
// left in a stream held in memory can hold (a damaged count fails when the stream runs out,
// never by reserving for it), a few for other streams.
size_t RoomFor(TStream& stream, int32_t count, int64_t minBytes) {
    int64_t room = 16;
    // With 100 bytes left and 8 bytes per item there is room for 12, however large count is. The
    // clamp needs count to be at least 0, so both loaders reject a negative count before they come
    // here.
    if (const QByteArray* held = stream.HeldBytes()) room = (held->size() - stream.Position()) / minBytes;
    return static_cast<size_t>(std::clamp<int64_t>(room, 0, count));
}

} // namespace

TDBFrequenza& TListFrequenze::Add(std::unique_ptr<TDBFrequenza> point) {
    if (!point) throw EOndaError(QStringLiteral("No frequency point to add"));
    // The point's contents move into the table and the passed object dies on return, so callers go
    // on with the returned reference and not with the old pointer.
    return FItems.Write().emplace_back(std::move(*point));
}

TDBFrequenza& TListFrequenze::Add(double frequency, double value, const QString& label, bool flag) {
    return FItems.Write().emplace_back(label, value, flag, frequency);
}

void TListFrequenze::Delete(int index) {
    if (index < 0 || index >= Count())
        throw EOndaError(QStringLiteral("Frequency point index out of range: %1").arg(index));
    // Taken after the index check, since Write may copy the whole block when a clone shares it; a
    // bad index leaves the sharing as it was.
    std::vector<TDBFrequenza>& items = FItems.Write();
    items.erase(items.begin() + index);
}

namespace {

// The greatest frequency a point above f may have.
constexpr double UpperLimit = 99999999.0;

// The slope of the straight line from the nearest point below to the nearest point above, as
// GetValueAt forms it; nullopt where it answers 0 (a point below at or under 0 MHz, a point above
// at or beyond UpperLimit).
std::optional<double> Slope(double lowerFrequency, double lowerValue, double upperFrequency,
                            double upperValue) {
    // Written as negated comparisons so that a frequency that is not a number also ends in
    // nullopt.
    if (!(lowerFrequency > 0.0) || !(upperFrequency < UpperLimit)) return std::nullopt;
    const double span = upperFrequency - lowerFrequency;
    if (!(span > 0)) return std::nullopt;
    // From 4 at 100 MHz to 8 at 300 MHz the slope is 4 / 200 = 0.02 per MHz, so the caller gets 4
    // + 0.02 * 100 = 6 at 200 MHz.
    return (upperValue - lowerValue) / span;
}

} // namespace

double TListFrequenze::GetValueAt(double f) const {
    const TDBFrequenza* lower = nullptr;
    const TDBFrequenza* upper = nullptr;
    // The bounds start at the limits themselves, so a point at or below 0 MHz never becomes the
    // lower neighbour and one at or beyond UpperLimit never the upper one.
    double lowerBound = 0.0;
    double upperBound = UpperLimit;
    for (const TDBFrequenza& p : FItems.Read()) {
        // An exact match ends the walk before the limits apply, so a point at 0 MHz still answers
        // for f = 0. The order of the table decides between duplicates.
        if (p.Frequency == f) return p.Value;
        if (p.Frequency < f && p.Frequency > lowerBound) {
            lower = &p;
            lowerBound = p.Frequency;
        }
        // Strict comparisons here and above keep the first of several points at one frequency, the
        // same one that TFrequencyLookup keeps.
        if (p.Frequency > f && p.Frequency < upperBound) {
            upper = &p;
            upperBound = p.Frequency;
        }
    }
    // Nothing is extrapolated: below the first point or above the last the answer is 0. An f that
    // is not a number matches no comparison and ends here too.
    if (!lower || !upper) return 0.0;
    // lower->Frequency < f < upper->Frequency, so the span is never 0.
    const std::optional<double> slope = Slope(lower->Frequency, lower->Value, upper->Frequency, upper->Value);
    return slope ? lower->Value + *slope * (f - lower->Frequency) : 0.0;
}

// ---- TFrequencyLookup

TFrequencyLookup::TFrequencyLookup(const TListFrequenze& table) {
    const size_t points = static_cast<size_t>(std::max(table.Count(), 0));
    TStep* steps = FInline;
    if (points > InlineSteps) {
        FLonger.resize(points);
        steps = FLonger.data();
    }
    size_t count = 0;
    for (int i = 0; i < table.Count(); ++i) {
        const TDBFrequenza& p = table.Item(i);
        // NaN has to go before the sort, because it compares false with everything and would break
        // the ordering that std::stable_sort relies on.
        if (!std::isnan(p.Frequency)) steps[count++] = {p.Frequency, p.Value, 0.0, false};
    }
    // Points of one frequency keep their table order; the first of them stands for them all.
    const auto below = [](const TStep& a, const TStep& b) { return a.Frequency < b.Frequency; };
    if (!std::is_sorted(steps, steps + count, below)) std::stable_sort(steps, steps + count, below);
    // std::unique keeps the first of each run of equals, which needs the sorted, stable order made
    // above. Points 100 -> 4, 100 -> 5, 300 -> 8 become 100 -> 4, 300 -> 8.
    count = static_cast<size_t>(
        std::unique(steps, steps + count,
                    [](const TStep& a, const TStep& b) { return a.Frequency == b.Frequency; }) -
        steps);
    // Slopes are formed after the duplicates are gone, so each step looks at a different
    // frequency. The last step keeps Interpolates false; ValueAt answers 0 beyond it without
    // reading it. Writing i + 1 < count also holds for an empty table, where count - 1 would wrap
    // round.
    for (size_t i = 0; i + 1 < count; ++i) {
        TStep& step = steps[i];
        const TStep& next = steps[i + 1];
        const std::optional<double> slope = Slope(step.Frequency, step.Value, next.Frequency, next.Value);
        step.Interpolates = slope.has_value();
        step.Slope = slope.value_or(0.0);
    }
    // This may point into the lookup's own FInline, which is why the class forbids copying: a
    // copied pointer would still refer to the old object.
    FSteps = steps;
    FCount = count;
}

std::unique_ptr<TListFrequenze> TListFrequenze::Clone() const {
    auto copy = std::make_unique<TListFrequenze>();
    // Only the pointer to the block is shared, so a clone costs the same for any table size; the
    // copying is left to the first Write on either side.
    copy->FItems.ShareWith(FItems);
    return copy;
}

void TListFrequenze::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    // The count goes first because the loader has no end mark to look for: it reads exactly that
    // many groups of tags 4 to 7, in the order written here.
    StreamUtil::WriteTaggedInt(3, stream, Count(), 4);
    for (const TDBFrequenza& p : FItems.Read()) {
        StreamUtil::WriteTaggedString(4, stream, p.Label);
        StreamUtil::WriteTaggedDouble(5, stream, p.Frequency);
        StreamUtil::WriteTaggedBool(6, stream, p.Flag);
        StreamUtil::WriteTaggedDouble(7, stream, p.Value);
    }
}

std::unique_ptr<TListFrequenze> TListFrequenze::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream, 4);
    if (count < 0) throw EStreamError();
    auto table = std::make_unique<TListFrequenze>();
    // An empty table returns before Write, so it holds no block at all and Read serves the common
    // empty vector.
    if (count == 0) return table;
    std::vector<TDBFrequenza>& items = table->FItems.Write();
    items.reserve(RoomFor(stream, count, MinPointBytes));
    for (int32_t i = 0; i < count; ++i) {
        // The point is filled in place. The reference is good for this round only, since the next
        // emplace_back may move the array.
        TDBFrequenza& p = items.emplace_back();
        StreamUtil::ReadTaggedString(4, stream, p.Label);
        p.Frequency = StreamUtil::ReadTaggedDouble(5, stream);
        p.Flag = StreamUtil::ReadTaggedBool(6, stream);
        p.Value = StreamUtil::ReadTaggedDouble(7, stream);
    }
    return table;
}

// ---- TBanda

TBanda::TBanda(double low, double high) : Low(MakeEdgePoint(low)), High(MakeEdgePoint(high)) {
    const QString picture = QStringLiteral("####0.##");
    // The label is text for display; Contains and SameAs look only at the edge frequencies.
    Label = FormatFloat(picture, low) + QStringLiteral(" - ") + FormatFloat(picture, high) +
            QStringLiteral("MHz");
}

bool TBanda::SameAs(const TBanda& other) const {
    // Labels, flags and values play no part, and the comparison is exact: edges of 862 and
    // 862.0001 make different bands.
    return High.Frequency == other.High.Frequency && Low.Frequency == other.Low.Frequency;
}

std::unique_ptr<TBanda> TBanda::Clone() const {
    auto copy = std::make_unique<TBanda>();
    CopyEdgesTo(*copy);
    return copy;
}

void TBanda::CopyEdgesTo(TBanda& target) const {
    // The whole point is assigned, with its own label, flag and value; only the band's Label is
    // left alone.
    target.Low = Low;
    target.High = High;
}

namespace {

// Uses four tags in a row from firstTag: 4 to 7 for the low point and 8 to 11 for the high one.
// ReadPoint has to keep the same offsets.
void WritePoint(TStream& stream, uint8_t firstTag, const TDBFrequenza& p) {
    StreamUtil::WriteTaggedString(firstTag, stream, p.Label);
    StreamUtil::WriteTaggedDouble(firstTag + 1, stream, p.Frequency);
    StreamUtil::WriteTaggedBool(firstTag + 2, stream, p.Flag);
    StreamUtil::WriteTaggedDouble(firstTag + 3, stream, p.Value);
}

void ReadPoint(TStream& stream, uint8_t firstTag, TDBFrequenza& p) {
    StreamUtil::ReadTaggedString(firstTag, stream, p.Label);
    p.Frequency = StreamUtil::ReadTaggedDouble(firstTag + 1, stream);
    p.Flag = StreamUtil::ReadTaggedBool(firstTag + 2, stream);
    p.Value = StreamUtil::ReadTaggedDouble(firstTag + 3, stream);
}

} // namespace

void TBanda::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedString(3, stream, Label);
    WritePoint(stream, 4, Low);
    WritePoint(stream, 8, High);
}

std::unique_ptr<TBanda> TBanda::LoadFromStream(TStream& stream) {
    auto band = std::make_unique<TBanda>();
    band->ReadFields(stream);
    return band;
}

// Kept apart from LoadFromStream so that a list can fill a band already lying in its array,
// without a heap object per band.
void TBanda::ReadFields(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    StreamUtil::ReadTaggedString(3, stream, Label);
    ReadPoint(stream, 4, Low);
    ReadPoint(stream, 8, High);
}

// ---- TListBande

TBanda& TListBande::Add(std::unique_ptr<TBanda> band) {
    if (!band) throw EOndaError(QStringLiteral("No band to add"));
    // Items() is used instead of FItems.Write() so that the unlabelled block kept for clones is
    // dropped; otherwise the next Clone would hand out the bands from before the change.
    return Items().emplace_back(std::move(*band));
}

TBanda& TListBande::Add(double low, double high) {
    return Items().emplace_back(low, high);
}

void TListBande::Delete(int index) {
    if (index < 0 || index >= Count())
        throw EOndaError(QStringLiteral("Band index out of range: %1").arg(index));
    std::vector<TBanda>& items = Items();
    items.erase(items.begin() + index);
}

std::unique_ptr<TListBande> TListBande::Clone() const {
    auto copy = std::make_unique<TListBande>();
    const std::vector<TBanda>& bands = FItems.Read();
    // Without labels the list's own block already is what a clone should hold. An empty list
    // passes this test as well and shares nothing.
    if (std::all_of(bands.begin(), bands.end(), [](const TBanda& b) { return b.Label.isEmpty(); })) {
        copy->FItems.ShareWith(FItems);
        return copy;
    }
    // Built once and used for further clones until Items() or Clear() drops it. Clones made
    // earlier keep the old block alive through their own shared pointer.
    if (!FUnlabelled) {
        FUnlabelled = std::make_unique<TSharedItems<TBanda>>();
        std::vector<TBanda>& unlabelled = FUnlabelled->Write();
        unlabelled.reserve(bands.size());
        for (const TBanda& b : bands)
            b.CopyEdgesTo(unlabelled.emplace_back());
    }
    copy->FItems.ShareWith(*FUnlabelled);
    return copy;
}

// ---- TBandEdges

TBandEdges::TBandEdges(const TListBande& first) {
    for (int i = 0; i < first.Count(); ++i) {
        const TBanda& band = first.Item(i);
        Add(band.Low.Frequency, band.High.Frequency);
    }
}

TBandEdges::TBandEdges(const TListBande& first, const TListBande& second) {
    // f lies in a band of each list when it lies where a band of one overlaps a band of the
    // other: in [greater low, smaller high], both exact.
    for (int i = 0; i < first.Count(); ++i) {
        const TBanda& a = first.Item(i);
        for (int j = 0; j < second.Count(); ++j) {
            const TBanda& b = second.Item(j);
            // A band that holds nothing (an edge not a number, the low above the high) meets none.
            if (!(a.Low.Frequency <= a.High.Frequency) || !(b.Low.Frequency <= b.High.Frequency)) continue;
            // Bands 47-862 and 470-2150 give 470-862; bands 47-230 and 470-862 give 470 above 230,
            // which Add leaves out. The check for empty bands comes first because std::max and
            // std::min can return the other operand when one is NaN.
            Add(std::max(a.Low.Frequency, b.Low.Frequency), std::min(a.High.Frequency, b.High.Frequency));
        }
    }
}

void TBandEdges::Add(double low, double high) {
    // A range that holds no frequency (an edge not a number, or the low above the high) is left
    // out: no comparison with it could hold.
    if (!(low <= high)) return;
    // The ninth range moves the first eight into FMore, so that FRanges always covers all of them
    // in one run.
    if (FCount == InlineRanges && FMore.empty()) FMore.assign(FInline, FInline + InlineRanges);
    if (FCount >= InlineRanges) {
        FMore.push_back({low, high});
        // Set after each push_back, since growth may move the vector's array.
        FRanges = FMore.data();
    } else {
        FInline[FCount] = {low, high};
    }
    ++FCount;
}

bool TListBande::ContainsChannel(const TCanaleTV& channel) const {
    return channel.Active && ContainsFrequency(channel.CalcFrequency());
}

bool TListBande::ContainsRange(double lower, double upper) const {
    if (lower > upper) return false;
    // Bands are not joined: 47-230 and 230-862 together do not hold the range 200-300.
    for (const TBanda& b : FItems.Read())
        if (b.Low.Frequency <= lower && upper <= b.High.Frequency) return true;
    return false;
}

bool TListBande::ContainsAllChannels(const TListCanaliTV& channels) const {
    for (int i = 0; i < channels.Count(); ++i)
        if (!ContainsFrequency(channels.Item(i).CalcFrequency())) return false;
    return true;
}

bool TListBande::CoversTable(const TListFrequenze& table) const {
    for (int i = 0; i < table.Count(); ++i)
        if (!ContainsFrequency(table.Item(i).Frequency)) return false;
    // The second half asks the reverse: each band needs points exactly at both edges. An empty
    // table therefore covers an empty list but no list with a band.
    for (const TBanda& b : FItems.Read()) {
        bool hasLow = false;
        bool hasHigh = false;
        for (int i = 0; i < table.Count(); ++i) {
            const double f = table.Item(i).Frequency;
            hasLow = hasLow || f == b.Low.Frequency;
            hasHigh = hasHigh || f == b.High.Frequency;
        }
        if (!hasLow || !hasHigh) return false;
    }
    return true;
}

bool TListBande::HasTerrestrialBand() const {
    for (const TBanda& b : FItems.Read())
        if (b.Low.Frequency < 950.0) return true;
    return false;
}

void TListBande::SaveToStream(TStream& stream) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedInt(3, stream, Count(), 4);
    for (const TBanda& b : FItems.Read())
        b.SaveToStream(stream);
}

std::unique_ptr<TListBande> TListBande::LoadFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, ClassName());
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream, 4);
    if (count < 0) throw EStreamError();
    auto bands = std::make_unique<TListBande>();
    if (count == 0) return bands;
    std::vector<TBanda>& items = bands->Items();
    // With 160 bytes left in a stream held in memory, room is made for at most 10 bands, whatever
    // the count says.
    items.reserve(RoomFor(stream, count, MinBandBytes));
    for (int32_t i = 0; i < count; ++i)
        items.emplace_back().ReadFields(stream);
    return bands;
}
