/*
 * Keeps the signal limits as six groups of values, each with one column per kind of channel, and
 * answers which limit applies to a given channel. The per-channel getters go through Lookup, which
 * picks the column from the channel's modulation type and calculation frequency. The indexed
 * access instead runs through all groups as one flat sequence. Two factory functions fill complete
 * sets, which the caller then owns.
 */
#include "Normativa.h"

#include "Canali.h"
#include "OndaError.h"

std::unique_ptr<TNormativa> TNormativa::Clone() const {
    auto copy = std::make_unique<TNormativa>();
    CopyTo(*copy);
    return copy;
}

// Clone relies on this too, so a group left out here would keep its default in every clone.
void TNormativa::CopyTo(TNormativa& target) const {
    target.LevelMin = LevelMin;
    target.LevelMax = LevelMax;
    target.Diff = Diff;
    target.CNMin = CNMin;
    target.CSOMin = CSOMin;
    target.CTBMin = CTBMin;
}

TNormativa::TValues& TNormativa::Group(TGroup group) {
    // Casting const away is allowed because this overload is called on a non-const object; the
    // selection stays in one switch.
    return const_cast<TValues&>(static_cast<const TNormativa*>(this)->Group(group));
}

const TNormativa::TValues& TNormativa::Group(TGroup group) const {
    switch (group) {
    case GroupLevelMin:
        return LevelMin;
    case GroupLevelMax:
        return LevelMax;
    case GroupDiff:
        return Diff;
    case GroupCNMin:
        return CNMin;
    case GroupCSOMin:
        return CSOMin;
    case GroupCTBMin:
        return CTBMin;
    default:
        break;
    }
    throw EOndaError(QStringLiteral("Limits group out of range: %1").arg(int(group)));
}

double TNormativa::ValueAt(int index) const {
    // Checked before the division: -1 / 7 gives group 0, but -1 % 7 is -1, a huge subscript once
    // cast to size_t. With seven columns, index 9 is group 1, column 2.
    if (index < 0 || index >= ValueCount)
        throw EOndaError(QStringLiteral("Limits value out of range: %1").arg(index));
    return Group(static_cast<TGroup>(index / ColumnCount))[static_cast<size_t>(index % ColumnCount)];
}

void TNormativa::SetValueAt(int index, double value) {
    if (index < 0 || index >= ValueCount)
        throw EOndaError(QStringLiteral("Limits value out of range: %1").arg(index));
    Group(static_cast<TGroup>(index / ColumnCount))[static_cast<size_t>(index % ColumnCount)] = value;
}

int TNormativa::ColumnOf(const TCanaleTV& channel) {
    return ColumnOf(channel.ModulationType(), channel.CalcFrequency());
}

// A negative column means that no column fits the channel; the caller's fallback then stands in
// for the limit.
double TNormativa::Lookup(const TValues& group, const TCanaleTV& channel, double fallback) const {
    const int column = ColumnOf(channel);
    return column < 0 ? fallback : group[static_cast<size_t>(column)];
}

double TNormativa::GetLevelMin(const TCanaleTV& channel) const {
    return Lookup(LevelMin, channel, NoRequirement);
}
double TNormativa::GetLevelMax(const TCanaleTV& channel) const {
    // The fallback is negated because this is an upper limit, while the other getters return
    // minimums.
    return Lookup(LevelMax, channel, -NoRequirement);
}
double TNormativa::GetCNMin(const TCanaleTV& channel) const {
    return Lookup(CNMin, channel, NoRequirement);
}
double TNormativa::GetCSOMin(const TCanaleTV& channel) const {
    return Lookup(CSOMin, channel, NoRequirement);
}
double TNormativa::GetCTBMin(const TCanaleTV& channel) const {
    return Lookup(CTBMin, channel, NoRequirement);
}

namespace {
constexpr double None = TNormativa::NoRequirement;
} // namespace

std::unique_ptr<TNormativa> CreateEn50083Preset() {
    auto n = std::make_unique<TNormativa>();
    //            PAL   NTSC  SECAM COFDM QAM   AnalogSAT QPSK
    n->LevelMin = {57, 60, 57, 35, 47, 47, 47};
    n->LevelMax = {77, 70, 77, 70, 67, 77, 77};
    n->Diff = {12, 10, 12, 12, 12, 15, 15};
    n->CNMin = {44, 48, 44, 26, 31, 15, 11};
    // None leaves COFDM, QAM and QPSK without a CSO requirement here; the recommended set demands
    // 39, 44 and 29.
    n->CSOMin = {57, 53, 52, None, None, 33, None};
    n->CTBMin = {57, 53, 52, None, None, 33, None};
    return n;
}

std::unique_ptr<TNormativa> CreateRecommendedPreset() {
    auto n = std::make_unique<TNormativa>();
    //            PAL   NTSC  SECAM COFDM QAM   AnalogSAT QPSK
    n->LevelMin = {64, 64, 64, 40, 47, 54, 47};
    n->LevelMax = {74, 74, 74, 70, 67, 73, 77};
    n->Diff = {12, 12, 12, 12, 12, 15, 15};
    n->CNMin = {44, 44, 44, 26, 31, 15, 11};
    n->CSOMin = {57, 57, 57, 39, 44, 33, 29};
    n->CTBMin = {57, 57, 57, 39, 44, 33, 29};
    return n;
}
