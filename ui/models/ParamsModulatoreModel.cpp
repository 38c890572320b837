/*
 * Edits a modulator's input and output channels and its gain or level. Each side has a TSideState
 * with its limits, types, typed frequency and bandwidth, and at most one channel. The user fills a
 * side from a plan cell or from typed figures through AddButtonClick; neither replaces a channel
 * already held, so DeleteChannel has to empty the side first. Loading has a fixed order, since
 * SetChannels reads the types, limits and bandwidth set before it.
 */
#include "ParamsModulatoreModel.h"

#include "ListaCanali.h"
#include "Localizzazione.h"
#include "StandardTV.h"

namespace {

// The gain's and the output level's caption and unit.
constexpr int GainCaption = 550;
constexpr int LevelCaption = 549;
QString GainUnit() {
    return QStringLiteral("dB");
}
QString LevelUnit() {
    return QStringLiteral("dB\u00B5V");
}

} // namespace

TParamsModulatoreModel::TParamsModulatoreModel(const TModulatorParamsForm& form, const TListStandardTV& plans)
    : FSides{TSideState(plans), TSideState(plans)} {
    // The kind comes first because it decides below whether the value is a gain or a level. The
    // types come before the limits, and both before the channels that depend on them.
    SetKind(form.Mode);
    SetFixedTypes(form.InputType, form.OutputType);
    SetInputLimits(form.InputFreqMin, form.InputFreqMax);
    SetOutputLimits(form.OutputFreqMin, form.OutputFreqMax);
    SetCancelAllowed(form.CancelAllowed);
    const TCanaleTV empty;
    SetChannels(form.InputChannel ? *form.InputChannel : empty,
                form.OutputChannel ? *form.OutputChannel : empty);
    if (FKind == 0) SetGainRange(form.ValueMin, form.ValueMax, form.Value);
    else SetLevelRange(form.ValueMin, form.ValueMax, form.Value);
    if (form.ReadOnly) ShowReadOnly();
}

QString TParamsModulatoreModel::SideControl(int side, const char* name) {
    // The output's controls carry a suffix: "EditFR" becomes "EditFRUscita" for the output and
    // stays "EditFR" for the input.
    return QLatin1String(name) + (side == sdOutput ? QStringLiteral("Uscita") : QString());
}

void TParamsModulatoreModel::SetKind(int kind) {
    FKind = kind;
    // This bare caption lasts until SetRange adds the value or the bounds to it.
    FValueLabel = CaptionText(kind == 0 ? GainCaption : LevelCaption);
    FValueUnit = kind == 0 ? GainUnit() : LevelUnit();
}

void TParamsModulatoreModel::SetFixedTypes(const QString& input, const QString& output) {
    Side(sdInput).FixedType = input;
    Side(sdOutput).FixedType = output;
    for (int side : {sdInput, sdOutput}) {
        TSideState& state = Side(side);
        // A fixed type leaves PlanType and FreeType alone, because the code that needs a type
        // looks at FixedType first.
        if (state.FixedType.isEmpty()) state.PlanType = state.FreeType = QStringLiteral("PAL");
        ProposeBandwidth(side);
    }
}

void TParamsModulatoreModel::SetLimits(int side, double min, double max) {
    TSideState& state = Side(side);
    state.Min = min;
    state.Max = max;
    // Without a fixed type the upper limit picks the proposal: a maximum of 950 gives QPSK, one of
    // 949 gives PAL.
    if (state.FixedType.isEmpty())
        state.PlanType = state.FreeType = max >= 950 ? QStringLiteral("QPSK") : QStringLiteral("PAL");
    state.HasPlans = false;
    const TListStandardTV& plans = state.Picker.Plans();
    // The inner break leaves only one loop; HasPlans in the outer condition ends the search, so
    // the picker opens on the first plan with a channel inside the limits.
    for (int p = 0; p < plans.Count() && !state.HasPlans; ++p)
        for (int i = 0; i < plans.Item(p).Count(); ++i)
            if (Inside(side, plans.Item(p).Item(i))) {
                state.Picker.ShowPlan(p);
                state.HasPlans = true;
                break;
            }
}

bool TParamsModulatoreModel::Inside(int side, const TCanaleTV& channel) const {
    // Both limits are inclusive, and the whole channel must fit: with limits of 470 and 862 a
    // channel from 470 to 478 is inside, one from 858 to 866 is not.
    return channel.LowerEdge() >= Side(side).Min && channel.UpperEdge() <= Side(side).Max;
}

void TParamsModulatoreModel::SetChannels(const TCanaleTV& input, const TCanaleTV& output) {
    for (int side : {sdInput, sdOutput}) {
        TSideState& state = Side(side);
        const TCanaleTV& given = side == sdInput ? input : output;
        std::unique_ptr<TCanaleTV> channel;
        // A frequency of 0 is taken to mean that no channel was given for this side.
        if (given.CalcFrequency() != 0) {
            channel = given.Clone();
        } else {
            // A new side: the first plan channel inside the limits, else one at their bottom.
            const TListStandardTV& plans = state.Picker.Plans();
            for (int p = 0; p < plans.Count() && !channel; ++p)
                for (int i = 0; i < plans.Item(p).Count(); ++i)
                    if (Inside(side, plans.Item(p).Item(i))) {
                        channel = plans.Item(p).Item(i).Clone();
                        // The copy needs the plan's name because the FindPlanChannel lookup
                        // further down starts from it.
                        channel->SetPlanName(plans.Item(p).PlanName);
                        break;
                    }
            if (!channel) {
                const double b = FieldNumber(state.Bandwidth).value_or(36);
                channel = std::make_unique<TCanaleTV>();
                // The channel starts at the lower limit: with a minimum of 950 and a width of 36
                // its edges are 950 and 986 and its carrier 968.
                channel->SetVisionCarrier(state.Min + b / 2);
                channel->SetCalcFrequency(channel->VisionCarrier());
                channel->SetLowerEdge(state.Min);
                channel->SetUpperEdge(state.Min + b);
            }
            // Only a proposed channel is activated here; a given one keeps the flag it came with.
            channel->Active = true;
        }
        // A fixed type wins whatever the frequency; otherwise the channel's own frequency decides,
        // replacing the guess SetLimits made from the upper limit.
        const QString type = !state.FixedType.isEmpty()      ? state.FixedType
                             : channel->CalcFrequency() >= 950 ? QStringLiteral("QPSK")
                                                             : QStringLiteral("PAL");
        channel->SetModulationText(type, false);
        state.PlanType = state.FreeType = type;
        // The plan is named again only if it really contains this channel, because CellState uses
        // the name to find the marked cell.
        state.Plan.clear();
        int plan = -1, index = -1;
        if (!channel->PlanName().isEmpty() &&
            state.Picker.FindPlanChannel(channel->PlanName(), *channel, plan, index)) {
            state.Plan = channel->PlanName();
            state.Picker.ShowPlan(plan);
        }
        state.Channel = std::move(channel);
    }
}

void TParamsModulatoreModel::SetGainRange(double min, double max, double current) {
    SetRange(GainCaption, GainUnit(), min, max, current);
}

void TParamsModulatoreModel::SetLevelRange(double min, double max, double current) {
    SetRange(LevelCaption, LevelUnit(), min, max, current);
}

void TParamsModulatoreModel::SetRange(int captionNumber, const QString& unit, double min, double max,
                                      double current) {
    FValueMin = min;
    FValueMax = max;
    FValueUnit = unit;
    const QString caption = CaptionText(captionNumber);
    // Equal bounds leave no choice: 20 and 20 put the value and its unit in the label and "20" in
    // the edit.
    if (min >= max) {
        FValueLabel = caption + QLatin1Char(' ') + ShortestText(min) + QLatin1Char(' ') + unit;
        ValueText = ShortestText(min);
    } else {
        FValueLabel = caption + QStringLiteral(" (") + ShortestText(min) + QStringLiteral(" - ") +
                      ShortestText(max) + QLatin1Char(')');
        // A current value outside the range goes to the minimum, not to the nearer bound: 35 in a
        // range of 10 to 30 becomes 10.
        ValueText = ShortestText(min <= current && current <= max ? current : min);
    }
}

bool TParamsModulatoreModel::AvanzateShown() const {
    return Side(sdOutput).HasPlans || (InputShown() && Side(sdInput).HasPlans);
}

QString TParamsModulatoreModel::AvanzateCaption() const {
    return CaptionText(701) + (FExtended ? QStringLiteral(" <<") : QStringLiteral(" >>"));
}

TCellState TParamsModulatoreModel::CellState(int side, int row, int column) const {
    const TSideState& state = Side(side);
    const TCanaleTV* channel = state.Picker.CellChannel(row, column);
    if (!channel) return TCellState::NoChannel;
    // Tested before the held channel, so a cell outside the limits is reported as Outside even if
    // it matches that channel.
    if (!Inside(side, *channel)) return TCellState::Outside;
    if (!state.Channel) return TCellState::Other;
    // The plan must match as well, otherwise an equal channel in another plan would also be
    // marked.
    if (state.Plan == state.Picker.PlanName() && state.Channel->SameAs(*channel)) return TCellState::Marked;
    return TCellState::OtherHolding;
}

QStringList TParamsModulatoreModel::RowCells(int side) const {
    const TSideState& state = Side(side);
    // Five empty texts keep the row as wide as a filled one.
    if (!state.Channel) return QStringList(5);
    const TCanaleTV& channel = *state.Channel;
    return {channel.Label(), channel.Name(), state.Plan, TwoDecimals(channel.CalcFrequency()),
            channel.GetModulationText()};
}

TCheck TParamsModulatoreModel::GridCanaliTVSelectCell(int side, int row, int column) {
    const TCellState cell = CellState(side, row, column);
    TSideState& state = Side(side);
    switch (cell) {
    case TCellState::Marked:
        // Clicking the marked cell again empties the side, which allows another channel to be
        // picked.
        DeleteChannel(side);
        return std::nullopt;
    case TCellState::Other: {
        const TCanaleTV& picked = *state.Picker.CellChannel(row, column);
        QString type = state.FixedType.isEmpty() ? state.PlanType : state.FixedType;
        if (state.FixedType.isEmpty()) {
            // The frequency can depend on the type the channel is converted to, so it is taken
            // from a trial conversion; the channel kept is then built with the resulting type.
            type = TypeAtFrequency(type, ChannelOfType(picked, type)->CalcFrequency());
            state.PlanType = state.FreeType = type;
        }
        state.Channel = ChannelOfType(picked, type);
        state.Channel->Active = true;
        state.Channel->SetPlanName(state.Picker.PlanName());
        state.Plan = state.Picker.PlanName();
        return std::nullopt;
    }
    default:
        return std::nullopt; // no channel, outside the limits, or the side holds another
    }
}

TCheck TParamsModulatoreModel::AddButtonClick(int side) {
    TSideState& state = Side(side);
    if (state.Channel) return Refuse(47);
    const QString frequencyField = SideControl(side, "EditFR");
    const std::optional<double> f = FieldNumber(state.Frequency);
    const std::optional<double> b = FieldNumber(state.Bandwidth);
    if (!f || !b) return RefuseFocus(frequencyField);
    // The typed frequency is the centre: 1000 with a width of 36 gives edges of 982 and 1018.
    const double lower = *f - *b / 2;
    const double upper = *f + *b / 2;
    // Happens only with a negative bandwidth: 100 with -8 gives a lower edge of 104 and an upper
    // one of 96.
    if (lower > upper) return Refuse(54, SideControl(side, "EditLarghezza"));
    if (*f < lower || *f > upper) return Refuse(55, frequencyField);
    if (lower < state.Min || upper > state.Max)
        return Refuse(58, side == sdInput ? QStringLiteral("EditSegnale") : frequencyField);
    // A free type is judged by the lower edge, not the centre, and a message number of 0 means it
    // is accepted.
    if (state.FixedType.isEmpty())
        if (const int message = TypeMessage(state.FreeType, lower))
            return Refuse(message, SideControl(side, "ComboTipoSat"));
    // Built only after the checks have passed, so a refusal leaves the side and its typed texts as
    // they were.
    auto channel = std::make_unique<TCanaleTV>();
    channel->SetCalcFrequency(*f);
    channel->SetLowerEdge(lower);
    channel->SetUpperEdge(upper);
    channel->Active = true;
    channel->SetModulationText(state.FixedType.isEmpty() ? state.FreeType : state.FixedType, false);
    state.Channel = std::move(channel);
    // A typed channel belongs to no plan, so no cell may appear marked for it. The bandwidth text
    // stays for the next entry while the frequency is cleared.
    state.Plan.clear();
    state.Frequency.clear();
    return std::nullopt;
}

void TParamsModulatoreModel::ProposeBandwidth(int side) {
    TSideState& state = Side(side);
    state.Bandwidth =
        QString::number(WholeBandwidth(state.FixedType.isEmpty() ? state.FreeType : state.FixedType));
}

void TParamsModulatoreModel::DeleteChannel(int side) {
    Side(side).Channel.reset();
    // The plan name goes with the channel it describes, so that it does not outlive it.
    Side(side).Plan.clear();
}

TCheck TParamsModulatoreModel::ExitCheck(const QString& control) {
    if (control != QLatin1String("EditSegnale") || ValueFixed()) return std::nullopt;
    const std::optional<double> value = FieldNumber(ValueText);
    if (!value || *value < FValueMin || *value > FValueMax) return RefuseFocus(control);
    return std::nullopt;
}

TCheck TParamsModulatoreModel::CheckOK() {
    // Only the presence of a number is tested here; the range is left to ExitCheck. The first
    // failure found is the one reported, and a hidden input needs no channel.
    if (!FieldNumber(ValueText)) return RefuseFocus(QStringLiteral("EditSegnale"));
    if (InputShown() && !Side(sdInput).Channel) return Refuse(253, QString(), TMsgKind::Error);
    if (!Side(sdOutput).Channel) return Refuse(254, QString(), TMsgKind::Error);
    return std::nullopt;
}

std::unique_ptr<TCanaleTV> TParamsModulatoreModel::ChannelOf(int side) const {
    const TSideState& state = Side(side);
    // An empty side gives a default channel instead of null, and a held one is cloned so that
    // changes to the result do not reach the form's state.
    return state.Channel ? state.Channel->Clone() : std::make_unique<TCanaleTV>();
}

void TParamsModulatoreModel::Answer(TModulatorParamsForm& form) const {
    form.Value = FKind == 0 ? GetGain() : GetLevel();
    // When the input is not shown, the form's input channel is left as it was.
    if (InputShown()) form.InputChannel = TCopyOf<TCanaleTV>(GetInputChannel());
    form.OutputChannel = TCopyOf<TCanaleTV>(GetOutputChannel());
}
