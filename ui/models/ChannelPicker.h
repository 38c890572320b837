#pragma once
// What the source and the modulator forms share to pick channels: the built-in plans shown 20
// channels a row in 5 rows (a cell holds the channel of number row * 20 + column of the shown
// plan), the seven modulation types and their bandwidths, and the rules that tie a type to a
// frequency: from 950 MHz a channel is a satellite channel ("Sat.An." or "QPSK"), below it a
// terrestrial one ("PAL", "NTSC", "SECAM", "COFDM" or "QAM").

#include "Canali.h"
#include "FormModel.h"

#include <memory>

class TListCanaliTV;
class TListStandardTV;

// The state of a picker cell, each shown in its colour.
enum class TCellState {
    NoChannel,    // (128, 128, 128), no text
    Outside,      // (192, 192, 192): outside the bands or limits
    Marked,       // (255, 255, 0): in the form's list
    OtherHolding, // (238, 238, 238): the modulator's side already holds a channel
    Other         // (255, 255, 255)
};

class TPlanPicker {
public:
    static constexpr int Columns = 20;
    static constexpr int Rows = 5;

    explicit TPlanPicker(const TListStandardTV& plans);

    const TListStandardTV& Plans() const { return FPlans; }
    QStringList PlanNames() const;
    int ShownPlan() const { return FShown; }
    void ShowPlan(int index);
    const TListCanaliTV& Plan() const;
    QString PlanName() const;
    // The shown plan's channel in the cell; nullptr for a cell without one.
    const TCanaleTV* CellChannel(int row, int column) const;
    int CellIndex(int row, int column) const { return row * Columns + column; }
    // The channel of the plan of that name equal to the channel (SameAs); its plan's index and
    // its own; false when none.
    bool FindPlanChannel(const QString& planName, const TCanaleTV& channel, int& plan, int& index) const;

private:
    const TListStandardTV& FPlans;
    int FShown = 0;
};

// The seven type texts of the type combos, in their order.
const QStringList& ChannelTypes();
// The bandwidth of a type text as a whole number: 8, 6 (NTSC) or 36.
int WholeBandwidth(const QString& type);
// The type a picked channel takes at the frequency: from 950 MHz any type but "Sat.An." and
// "QPSK" becomes "QPSK", below it no type, "Sat.An." or "QPSK" becomes "PAL".
QString TypeAtFrequency(const QString& type, double frequency);
// The message a type gives at the frequency: 283 a terrestrial type from 950 MHz, 282 a
// satellite type (or none) below; 0 when they agree.
int TypeMessage(const QString& type, double frequency);
// A copy of the channel with the type; the calculation frequency follows it.
std::unique_ptr<TCanaleTV> ChannelOfType(const TCanaleTV& channel, const QString& type);
