#pragma once
// One television or satellite channel as the level calculation carries it: a row of a
// built-in plan, a channel a source feeds in, and its copy at every port the signal reaches.
// Devices and cables never change their input's channels: they clone them and apply their
// gain or loss to the clones.

#include "Stream.h"

#include <QString>
#include <memory>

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

class TCanaleTV {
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

    QString Name;
    QString Label;
    QString Band;
    double LowerEdge = 0;
    double UpperEdge = 0;
    double VisionCarrier = 0;
    double SoundCarrier = 0;
    bool Active = false;
    int ModulationType = ModNone;
    double Level = 0;
    double CalcFrequency = 0;
    double Noise = 0;
    double CN = Infinite;
    QString PlanName;
    double StageLevel = 0;

    // The empty channel: empty texts, numbers 0, inactive, type 0, CN infinite.
    TCanaleTV() = default;
    TCanaleTV& operator=(const TCanaleTV&) = delete;

    static QString ClassName() { return QStringLiteral("TCanaleTV"); }
    static QString GetVersion() { return QStringLiteral("1.0"); }

    // Every field copied except StageLevel, which is 0.
    std::unique_ptr<TCanaleTV> Clone() const;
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
    // StageLevel := input - attenuation1 + gain1;
    // Level := input - attenuation1 - attenuation2 + gain1 + gain2.
    double ApplyAmplifierStage(double inputLevel, double attenuation1, double attenuation2, double gain1,
                               double gain2);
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

    // The channel record: tag 1 class name, 2 version, 3-15 the stored fields. CN and
    // StageLevel are not stored.
    void SaveToStream(TStream& stream) const;
    // Raises EStreamError on a wrong tag, class name or modulation code.
    static std::unique_ptr<TCanaleTV> LoadFromStream(TStream& stream);

private:
    friend class TListCanaliTV;
    // A copy of every field. Outside the class a channel is copied only by Clone, and by a
    // channel list that builds its clones in channel objects it keeps for reuse.
    TCanaleTV(const TCanaleTV&) = default;
    // This channel becomes a clone of source (as Clone makes it).
    void AssignClone(const TCanaleTV& source);
};

// Sort order of channel lists: channels at or above 41 MHz first, each group by ascending
// CalcFrequency. Negative: a before b; 0 equal; positive: b before a.
int CompareChannelsByFrequency(const TCanaleTV& a, const TCanaleTV& b);
