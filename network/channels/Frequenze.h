#pragma once
// Frequency tables and bands. A table of (frequency, value) points is read by linear
// interpolation: the loss of a cable per 100 m, the loss of a path inside a passive device,
// the response of an amplifier. A band is a frequency range in which a port, a cable or a
// catalogue item passes signal.

#include "Stream.h"

#include <QString>
#include <memory>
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

// A table of points in any order; duplicates allowed. The points lie in one block (a project
// holds hundreds of thousands of them): a reference to a point holds until the next Add or
// Delete.
class TListFrequenze {
public:
    TListFrequenze() = default;
    TListFrequenze(const TListFrequenze&) = delete;
    TListFrequenze& operator=(const TListFrequenze&) = delete;

    static QString ClassName() { return QStringLiteral("TListFrequenze"); }

    int Count() const { return static_cast<int>(FItems.size()); }
    TDBFrequenza& Item(int index) { return FItems.at(static_cast<size_t>(index)); }
    const TDBFrequenza& Item(int index) const { return FItems.at(static_cast<size_t>(index)); }
    TDBFrequenza& Add(std::unique_ptr<TDBFrequenza> point);
    TDBFrequenza& Add(double frequency, double value, const QString& label = QString(), bool flag = false);
    void Delete(int index);
    void Clear() { FItems.clear(); }

    // The value at f: the first point exactly at f; else linear interpolation between the
    // nearest point below f (above 0 MHz) and the nearest above it; 0 when either is missing.
    double GetValueAt(double f) const;

    std::unique_ptr<TListFrequenze> Clone() const;

    // tag 1 "TListFrequenze", 2 "1.0", 3 count, then per point tags 4-7.
    void SaveToStream(TStream& stream) const;
    // Raises EStreamError on a wrong tag or class name or a negative count.
    static std::unique_ptr<TListFrequenze> LoadFromStream(TStream& stream);

private:
    std::vector<TDBFrequenza> FItems;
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
    double ValueAt(double f) const;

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

// The bands of a port, a cable or a catalogue item, in one block: a reference to a band holds
// until the next Add or Delete.
class TListBande {
public:
    TListBande() = default;
    TListBande(const TListBande&) = delete;
    TListBande& operator=(const TListBande&) = delete;

    static QString ClassName() { return QStringLiteral("TListBande"); }

    int Count() const { return static_cast<int>(FItems.size()); }
    TBanda& Item(int index) { return FItems.at(static_cast<size_t>(index)); }
    const TBanda& Item(int index) const { return FItems.at(static_cast<size_t>(index)); }
    TBanda& Add(std::unique_ptr<TBanda> band);
    TBanda& Add(double low, double high);
    void Delete(int index);
    void Clear() { FItems.clear(); }

    std::unique_ptr<TListBande> Clone() const;

    bool ContainsFrequency(double f) const {
        for (const TBanda& b : FItems)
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
    std::vector<TBanda> FItems;
};
