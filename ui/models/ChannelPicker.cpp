/*
 * Looks up plan channels by grid cell or by equality, and matches modulation types to frequencies.
 * The type rules split at 950, which itself counts as satellite. TypeAtFrequency replaces a type
 * that does not fit, while TypeMessage only reports it.
 */
#include "ChannelPicker.h"

#include "ListaCanali.h"
#include "StandardTV.h"

// The plans are held by reference, so they must outlive the picker.
TPlanPicker::TPlanPicker(const TListStandardTV& plans) : FPlans(plans) {}

QStringList TPlanPicker::PlanNames() const {
    return FPlans.PlanNames();
}

void TPlanPicker::ShowPlan(int index) {
    // Plan() uses FShown unchecked, so an index out of range is dropped here and the plan shown
    // before stays.
    if (index >= 0 && index < FPlans.Count()) FShown = index;
}

const TListCanaliTV& TPlanPicker::Plan() const {
    return FPlans.Item(FShown);
}

QString TPlanPicker::PlanName() const {
    return Plan().PlanName;
}

const TCanaleTV* TPlanPicker::CellChannel(int row, int column) const {
    // The column needs its own check: row 0, column 20 would give index 20, the cell at row 1,
    // column 0.
    if (row < 0 || row >= Rows || column < 0 || column >= Columns) return nullptr;
    const int index = CellIndex(row, column);
    return index < Plan().Count() ? &Plan().Item(index) : nullptr;
}

bool TPlanPicker::FindPlanChannel(const QString& planName, const TCanaleTV& channel, int& plan,
                                  int& index) const {
    for (int p = 0; p < FPlans.Count(); ++p) {
        const TListCanaliTV& each = FPlans.Item(p);
        // The search goes on past a plan of this name without the channel; plan and index are
        // written only on a match.
        if (each.PlanName != planName) continue;
        for (int i = 0; i < each.Count(); ++i)
            if (each.Item(i).SameAs(channel)) {
                plan = p;
                index = i;
                return true;
            }
    }
    return false;
}

const QStringList& ChannelTypes() {
    static const QStringList types = {
        QStringLiteral("PAL"), QStringLiteral("NTSC"), QStringLiteral("SECAM"),  QStringLiteral("COFDM"),
        QStringLiteral("QAM"), QStringLiteral("QPSK"), QStringLiteral("Sat.An.")};
    return types;
}

int WholeBandwidth(const QString& type) {
    return static_cast<int>(TCanaleTV::GetBandwidth(type));
}

namespace {

bool SatelliteType(const QString& type) {
    return type == QLatin1String("Sat.An.") || type == QLatin1String("QPSK");
}

} // namespace

QString TypeAtFrequency(const QString& type, double frequency) {
    const bool satellite = frequency >= 950;
    if (satellite && !SatelliteType(type)) return QStringLiteral("QPSK");
    // At 700 "QPSK" or an empty type becomes "PAL", while "QAM" falls through unchanged.
    if (!satellite && (type.isEmpty() || SatelliteType(type))) return QStringLiteral("PAL");
    return type;
}

int TypeMessage(const QString& type, double frequency) {
    if (frequency >= 950) return SatelliteType(type) ? 0 : 283;
    // A text outside ChannelTypes also gives 282.
    return !type.isEmpty() && !SatelliteType(type) && ChannelTypes().contains(type) ? 0 : 282;
}

std::unique_ptr<TCanaleTV> ChannelOfType(const TCanaleTV& channel, const QString& type) {
    std::unique_ptr<TCanaleTV> copy = channel.Clone();
    copy->SetModulationText(type, true);
    return copy;
}
