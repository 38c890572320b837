#pragma once
// Frequency tables and bands. A table of (frequency, value) points is read by linear
// interpolation: the loss of a cable per 100 m, the loss of a path inside a passive device,
// the response of an amplifier. A band is a frequency range in which a port, a cable or a
// catalogue item passes signal.

#include "Stream.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class TCanaleTV;
class TListCanaliTV;

class TFrequenza {
public:
    QString Label;
    double Frequency = 0; // MHz
};

// A point of a table: its value in dB at Frequency. Flag is carried along with the point
// and has no effect on any computation (set on the points a band makes for its edges).
class TDBFrequenza : public TFrequenza {
public:
    bool Flag = false;
    double Value = 0;

    TDBFrequenza() = default;
    TDBFrequenza(const QString& label, double value, bool flag, double frequency);
};

// A point at f labelled with the shortest text of f in the user's decimal separator and
// "MHz", flagged, with value 0.
TDBFrequenza MakeEdgePoint(double f);
std::unique_ptr<TDBFrequenza> CloneFrequencyPoint(const TDBFrequenza& point);
inline void CopySharedItem(const TDBFrequenza& from, TDBFrequenza& to) {
    to = from;
}

// The items of a list, shared by its clones until one of them changes (copy on write): every
// port of a project's devices starts with its catalogue article's tables and bands, and few
// are ever edited. Reading never copies; the first change of a list that shares its items gives
// it its own block first. A list and its clones are used by one thread at a time.
template <class T> class TSharedItems {
public:
    const std::vector<T>& Read() const { return FItems ? *FItems : Empty(); }
    // The list's own items, copied out of the shared block first when another list holds it.
    std::vector<T>& Write() {
        if (!FItems) {
            FItems = std::make_shared<std::vector<T>>();
        } else if (FItems.use_count() > 1) {
            auto own = std::make_shared<std::vector<T>>();
            own->reserve(FItems->size());
            for (const T& item : *FItems)
                CopySharedItem(item, own->emplace_back());
            FItems = std::move(own);
        }
        return *FItems;
    }
    void ShareWith(const TSharedItems& other) { FItems = other.FItems; }
    // Both lists read the same block.
    bool Shares(const TSharedItems& other) const { return FItems && FItems == other.FItems; }
    void Clear() { FItems.reset(); }

private:
    static const std::vector<T>& Empty() {
        static const std::vector<T> empty;
        return empty;
    }
    std::shared_ptr<std::vector<T>> FItems;
};

// A table of points in any order; duplicates allowed. The points lie in one block (a project
// holds hundreds of thousands of them), shared by the table's clones until one changes: a
// reference to a point holds until the next Add, Delete or Clone, and a reference read from a
// const table until the table is next changed.
class TListFrequenze {
public:
    TListFrequenze() = default;
    TListFrequenze(const TListFrequenze&) = delete;
    TListFrequenze& operator=(const TListFrequenze&) = delete;

    static QString ClassName() { return QStringLiteral("TListFrequenze"); }

    int Count() const { return static_cast<int>(FItems.Read().size()); }
    // The point to change: the table takes its own points first when it shares them.
    TDBFrequenza& Item(int index) { return FItems.Write().at(static_cast<size_t>(index)); }
    const TDBFrequenza& Item(int index) const { return FItems.Read().at(static_cast<size_t>(index)); }
    TDBFrequenza& Add(std::unique_ptr<TDBFrequenza> point);
    TDBFrequenza& Add(double frequency, double value, const QString& label = QString(), bool flag = false);
    void Delete(int index);
    void Clear() { FItems.Clear(); }

    // The value at f: the first point exactly at f; else linear interpolation between the
    // nearest point below f (above 0 MHz) and the nearest above it; 0 when either is missing.
    double GetValueAt(double f) const;

    // The same points, shared until either table changes.
    std::unique_ptr<TListFrequenze> Clone() const;
    // This table and other read one block of points (a clone that neither has changed).
    bool SharesPointsWith(const TListFrequenze& other) const { return FItems.Shares(other.FItems); }

    // tag 1 "TListFrequenze", 2 "1.0", 3 count, then per point tags 4-7.
    void SaveToStream(TStream& stream) const;
    // Raises EStreamError on a wrong tag or class name or a negative count.
    static std::unique_ptr<TListFrequenze> LoadFromStream(TStream& stream);

private:
    TSharedItems<TDBFrequenza> FItems;
};

// The values of one table at many frequencies (the channels of a list): GetValueAt's answers,
// read from a sorted copy of the table made once. The table must not change while the lookup is
// in use.
class TFrequencyLookup {
public:
    explicit TFrequencyLookup(const TListFrequenze& table);
    TFrequencyLookup(const TFrequencyLookup&) = delete;
    TFrequencyLookup& operator=(const TFrequencyLookup&) = delete;
    // Equals table.GetValueAt(f). Frequencies asked in ascending order (a list's channels) are
    // answered without walking the table from its start again.
    double ValueAt(double f) const {
        if (f != f) return 0.0; // NaN
        // Tables hold a handful of points: a walk over them beats a binary search. It starts
        // where the last answer was found when every step before that lies below f.
        const size_t count = FCount;
        size_t above = FLast > 0 && FSteps[FLast - 1].Frequency < f ? FLast : 0;
        while (above < count && FSteps[above].Frequency < f)
            ++above;
        FLast = above;
        if (above < count && FSteps[above].Frequency == f) return FSteps[above].Value;
        if (above == 0 || above == count) return 0.0;
        const TStep& below = FSteps[above - 1];
        return below.Interpolates ? below.Value + below.Slope * (f - below.Frequency) : 0.0;
    }

private:
    // Per frequency of the table (NaN matches nothing and is left out), ascending, the value of
    // its first point in table order, and the slope of the straight line to the next frequency;
    // Interpolates is false where GetValueAt answers 0 between the two.
    struct TStep {
        double Frequency;
        double Value;
        double Slope;
        bool Interpolates;
    };
    // A table of a device or a cable holds a handful of points: they stay inside the lookup,
    // made once per device and calculation, and only a longer table takes memory of its own.
    static constexpr size_t InlineSteps = 24;
    TStep FInline[InlineSteps];
    std::vector<TStep> FLonger;
    const TStep* FSteps = FInline;
    size_t FCount = 0;
    // Where the last answer was found: every step before it lies below the frequency asked.
    mutable size_t FLast = 0;
};

// A pass band: Low.Frequency <= f <= High.Frequency.
class TBanda {
public:
    QString Label;
    TDBFrequenza Low;
    TDBFrequenza High;

    // Empty label and points.
    TBanda() = default;
    // Edge points made by MakeEdgePoint, label "47 - 862MHz" (pictures "####0.##").
    TBanda(double low, double high);
    TBanda(const TBanda&) = delete;
    TBanda& operator=(const TBanda&) = delete;
    TBanda(TBanda&&) = default;
    TBanda& operator=(TBanda&&) = default;

    static QString ClassName() { return QStringLiteral("TBanda"); }

    bool Contains(double f) const { return Low.Frequency <= f && f <= High.Frequency; }
    // Equal edge frequencies.
    bool SameAs(const TBanda& other) const;
    // Clones of both points; the clone's Label is empty.
    std::unique_ptr<TBanda> Clone() const;
    // Both points copied into target; its label stays as it is.
    void CopyEdgesTo(TBanda& target) const;

    // tag 1 "TBanda", 2 "1.0", 3 label, 4-7 the low point, 8-11 the high point.
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TBanda> LoadFromStream(TStream& stream);
    // LoadFromStream into this band.
    void ReadFields(TStream& stream);
};

// Label and edges.
inline void CopySharedItem(const TBanda& from, TBanda& to) {
    to.Label = from.Label;
    from.CopyEdgesTo(to);
}

// The bands of a port, a cable or a catalogue item, in one block shared as a table's points
// are (TListFrequenze): a reference to a band holds until the next Add, Delete or Clone, and
// one read from a const list until the list is next changed.
class TListBande {
public:
    TListBande() = default;
    TListBande(const TListBande&) = delete;
    TListBande& operator=(const TListBande&) = delete;

    static QString ClassName() { return QStringLiteral("TListBande"); }

    int Count() const { return static_cast<int>(FItems.Read().size()); }
    // The band to change: the list takes its own bands first when it shares them.
    TBanda& Item(int index) { return Items().at(static_cast<size_t>(index)); }
    const TBanda& Item(int index) const { return FItems.Read().at(static_cast<size_t>(index)); }
    TBanda& Add(std::unique_ptr<TBanda> band);
    TBanda& Add(double low, double high);
    void Delete(int index);
    void Clear() {
        FItems.Clear();
        FUnlabelled.reset();
    }

    // The bands' edges, with empty labels; the clones of one list share one block of them
    // until one changes.
    std::unique_ptr<TListBande> Clone() const;
    // This list and other read one block of bands (clones that neither has changed).
    bool SharesBandsWith(const TListBande& other) const { return FItems.Shares(other.FItems); }

    bool ContainsFrequency(double f) const {
        for (const TBanda& b : FItems.Read())
            if (b.Contains(f)) return true;
        return false;
    }
    // False for an inactive channel; else ContainsFrequency(CalcFrequency).
    bool ContainsChannel(const TCanaleTV& channel) const;
    // One band holds the whole range; false when lower > upper.
    bool ContainsRange(double lower, double upper) const;
    // Every channel of the list, active or not, lies in some band; true for an empty list.
    bool ContainsAllChannels(const TListCanaliTV& channels) const;
    // Every point of the table lies in some band, and every band edge has a point exactly at it.
    bool CoversTable(const TListFrequenze& table) const;
    // Some band starts below 950 MHz.
    bool HasTerrestrialBand() const;

    // tag 1 "TListBande", 2 "1.0", 3 count, then each band's record.
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TListBande> LoadFromStream(TStream& stream);

private:
    // The list's own bands to change (the clones' block made anew at the next Clone).
    std::vector<TBanda>& Items() {
        FUnlabelled.reset();
        return FItems.Write();
    }

    TSharedItems<TBanda> FItems;
    // What the clones share while a band has a label: the edges with empty labels, made at the
    // first Clone (a list is used by one thread at a time); nothing in the clones themselves.
    mutable std::unique_ptr<TSharedItems<TBanda>> FUnlabelled;
};

// Where one or two band lists pass signal, held as plain ranges for the loops that ask about
// every channel of a list: the bands' records are large and lie apart, their edges fit a cache
// line or two. Contains(f) answers as first.ContainsFrequency(f) (and
// second.ContainsFrequency(f) when given); the lists must not change while it is in use.
class TBandEdges {
public:
    explicit TBandEdges(const TListBande& first);
    TBandEdges(const TListBande& first, const TListBande& second);
    TBandEdges(const TBandEdges&) = delete;
    TBandEdges& operator=(const TBandEdges&) = delete;

    bool Contains(double f) const {
        for (size_t i = 0; i < FCount; ++i)
            if (FRanges[i].Low <= f && f <= FRanges[i].High) return true;
        return false;
    }

private:
    struct TRange {
        double Low;
        double High;
    };
    void Add(double low, double high);

    // A port or a cable has a band or two.
    static constexpr size_t InlineRanges = 8;
    TRange FInline[InlineRanges];
    std::vector<TRange> FMore;
    TRange* FRanges = FInline;
    size_t FCount = 0;
};
