#pragma once
// The limits standard: for each of seven signal types the level window at a port, the
// largest allowed level spread, and the lowest acceptable C/N, CSO and CTB. The settings own
// three sets (the EN 50083-7 preset, the maker's recommended values and the user's custom set)
// and point at the active one.

#include "Canali.h"

#include <array>
#include <memory>

class TNormativa {
public:
    // Signal-type columns, in storage order.
    enum TColumn { PAL = 0, NTSC, SECAM, COFDM, QAM, AnalogSAT, QPSK, ColumnCount };
    // Value groups, in storage order.
    enum TGroup {
        GroupLevelMin = 0,
        GroupLevelMax,
        GroupDiff,
        GroupCNMin,
        GroupCSOMin,
        GroupCTBMin,
        GroupCount
    };
    static constexpr int ValueCount = int(GroupCount) * int(ColumnCount); // 42

    // In a minimum group: no requirement for that type. A maximum getter gives its negation.
    static constexpr double NoRequirement = -999999999.0;
    // Channels at or above this calculation frequency (MHz) are judged as satellite channels.
    static constexpr double SatelliteFrequency = 950.0;

    using TValues = std::array<double, ColumnCount>;

    TValues LevelMin{};
    TValues LevelMax{};
    TValues Diff{};
    TValues CNMin{};
    TValues CSOMin{};
    TValues CTBMin{};

    // A set with all 42 values 0 (the factories below fill the presets).
    TNormativa() = default;

    std::unique_ptr<TNormativa> Clone() const;
    // Copies the 42 values into target.
    void CopyTo(TNormativa& target) const;

    // The group's values by storage index (0 LevelMin ... 5 CTBMin).
    TValues& Group(TGroup group);
    const TValues& Group(TGroup group) const;
    // Value i of the 42 in storage order (group after group, column after column).
    double ValueAt(int index) const;
    void SetValueAt(int index, double value);

    // The column that judges a channel of this modulation type at this calculation frequency,
    // or -1: at or above 950 MHz types 6 (Sat.An.) and 7 (QPSK); below it types 1 to 5.
    static int ColumnOf(int modulationType, double calcFrequency) {
        if (calcFrequency >= SatelliteFrequency) {
            if (modulationType == TCanaleTV::ModSatAnalog) return AnalogSAT;
            if (modulationType == TCanaleTV::ModQPSK) return QPSK;
            return -1;
        }
        if (modulationType >= TCanaleTV::ModPAL && modulationType <= TCanaleTV::ModQAM)
            return modulationType - TCanaleTV::ModPAL;
        return -1;
    }
    static int ColumnOf(const TCanaleTV& channel);

    // Limits for one channel; a channel that selects no column gets no requirement:
    // the minimum getters give NoRequirement, GetLevelMax gives -NoRequirement.
    double GetLevelMin(const TCanaleTV& channel) const;
    double GetLevelMax(const TCanaleTV& channel) const;
    double GetCNMin(const TCanaleTV& channel) const;
    double GetCSOMin(const TCanaleTV& channel) const;
    double GetCTBMin(const TCanaleTV& channel) const;

    friend bool operator==(const TNormativa&, const TNormativa&) = default;

private:
    double Lookup(const TValues& group, const TCanaleTV& channel, double fallback) const;
};

// The preset "Standard EN 50083-7".
std::unique_ptr<TNormativa> CreateEn50083Preset();
// The maker's recommended values: the set active after start-up.
std::unique_ptr<TNormativa> CreateRecommendedPreset();

// The set the checks use when none is given: the current set of the settings (Impostazioni),
// or the maker's recommended values while no settings object exists (tools, tests).
const TNormativa& ActiveNormativa();
