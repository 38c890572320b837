/*
 * Builds the channel list of a signal source from rows that each own a copy of a channel. The
 * bands come first: they decide between plan mode and free channels, and the channels proposed for
 * a new source depend on that choice. A click in the picker and the free-channel button run their
 * checks before adding a row, so a refusal leaves the rows as they were. FMarks mirrors the rows
 * picked from a plan, as pairs of plan and channel index, and has to change together with FRows.
 */
#include "ParamsSorgenteModel.h"

#include "ListaCanali.h"
#include "Localizzazione.h"
#include "StandardTV.h"

#include <algorithm>

namespace {

// The channels a plan's picker shows: those numbered below 100.
constexpr int PickerChannels = TPlanPicker::Columns * TPlanPicker::Rows;

} // namespace

TParamsSorgenteModel::TParamsSorgenteModel(const TSourceParamsForm& form, const TListStandardTV& plans)
    : FPicker(plans) {
    SetCancelAllowed(true);
    FReset = form.Reset;
    // SetBands must run before SetChannels: the default channels of a new source need the bands,
    // the mode and the shown plan.
    if (form.Bands) SetBands(*form.Bands);
    if (form.Channels) SetChannels(*form.Channels, form.Reset);
    if (form.ReadOnly) ShowReadOnly();
}

// Plan mode is set by the first plan, in list order, with a channel lying in the bands; that plan
// is then shown. Channels past the picker's cells are not looked at. A match ends both loops, the
// inner by the break and the outer through FPlanMode.
void TParamsSorgenteModel::SetBands(const TListBande& bands) {
    FBands = bands.Clone();
    PlanType = FreeType = FBands->HasTerrestrialBand() ? QStringLiteral("PAL") : QStringLiteral("QPSK");
    FPlanMode = false;
    const TListStandardTV& plans = FPicker.Plans();
    for (int p = 0; p < plans.Count() && !FPlanMode; ++p) {
        const TListCanaliTV& plan = plans.Item(p);
        for (int i = 0; i < plan.Count() && i < PickerChannels; ++i)
            if (FBands->ContainsRange(plan.Item(i).LowerEdge(), plan.Item(i).UpperEdge())) {
                FPicker.ShowPlan(p);
                FPlanMode = true;
                break;
            }
    }
}

QString TParamsSorgenteModel::BandText() const {
    QString text;
    for (int i = 0; i < FBands->Count(); ++i)
        text += QStringLiteral(" (") + ShortestText(FBands->Item(i).Low.Frequency) +
                QStringLiteral("MHz <> ") + ShortestText(FBands->Item(i).High.Frequency) +
                QStringLiteral("MHz)");
    return text;
}

QString TParamsSorgenteModel::PlanGroupCaption() const {
    return QLatin1Char(' ') + CaptionText(121) + BandText() + QLatin1Char(' ');
}

QString TParamsSorgenteModel::FreeGroupCaption() const {
    return QLatin1Char(' ') + CaptionText(125) + BandText() + QLatin1Char(' ');
}

QString TParamsSorgenteModel::AvanzateCaption() const {
    return CaptionText(701) + (FExtended ? QStringLiteral(" <<") : QStringLiteral(" >>"));
}

void TParamsSorgenteModel::SetChannels(const TListCanaliTV& channels, bool isNew) {
    FRows.clear();
    FMarks.clear();
    FCsoTV = channels.CsoTV;
    FCsoSat = channels.CsoSat;
    FCtbTV = channels.CtbTV;
    FCtbSat = channels.CtbSat;
    // An existing source without channels stays empty; the defaults are for a new one.
    if (channels.IsEmpty() && isNew) {
        AddDefaultChannels();
        return;
    }
    for (const auto& channel : channels) {
        TRow row{channel.Clone(), QString()};
        int plan = -1, index = -1;
        // The plan name is taken over when the picker finds the channel in that plan; otherwise
        // the row counts as free and gets no mark.
        if (!channel.PlanName().isEmpty() && FPicker.FindPlanChannel(channel.PlanName(), channel, plan, index))
            row.Plan = channel.PlanName();
        MarkRow(row, true);
        FRows.push_back(std::move(row));
    }
}

void TParamsSorgenteModel::AddDefaultChannels() {
    std::vector<std::unique_ptr<TCanaleTV>> defaults;
    QString plan;
    if (FPlanMode) {
        const TListCanaliTV& shown = FPicker.Plan();
        int first = -1, last = -1;
        for (int i = 0; i < shown.Count(); ++i)
            if (FBands->ContainsRange(shown.Item(i).LowerEdge(), shown.Item(i).UpperEdge())) {
                if (first < 0) first = i;
                last = i;
            }
        plan = FPicker.PlanName();
        for (int i : {first, last}) {
            // A negative index means that no channel of the plan fits the bands. With first and
            // last both 5, the first pass adds channel 5 and the second is skipped, as defaults is
            // no longer empty.
            if (i < 0 || (i == last && last == first && !defaults.empty())) continue;
            const TCanaleTV& channel = shown.Item(i);
            std::unique_ptr<TCanaleTV> copy = ChannelOfType(
                channel, channel.CalcFrequency() >= 950 ? QStringLiteral("QPSK") : QStringLiteral("PAL"));
            copy->SetPlanName(plan);
            defaults.push_back(std::move(copy));
        }
    } else if (FBands->Count() > 0) {
        const double low = FBands->Item(0).Low.Frequency;
        const double high = FBands->Item(0).High.Frequency;
        // Only the first band is used. For a band from 40 to 862 MHz, C1 gets the edges 40 and 48
        // with its carrier at 44, and C2 gets 854 and 862 with its carrier at 858.
        const std::pair<const char*, std::pair<double, double>> free[] = {{"C1", {low, low + 8}},
                                                                          {"C2", {high - 8, high}}};
        for (const auto& [name, edges] : free) {
            auto channel = std::make_unique<TCanaleTV>();
            channel->SetName(QLatin1String(name));
            channel->SetLabel(channel->Name());
            channel->SetLowerEdge(edges.first);
            channel->SetUpperEdge(edges.second);
            channel->SetVisionCarrier((edges.first + edges.second) / 2);
            channel->SetCalcFrequency(channel->VisionCarrier());
            channel->SetModulationText(TypeAtFrequency(QString(), channel->CalcFrequency()), false);
            defaults.push_back(std::move(channel));
        }
    }
    for (auto& channel : defaults) {
        channel->Level = 80;
        channel->Noise = 0;
        channel->Active = true;
        TRow row{std::move(channel), plan};
        MarkRow(row, true);
        FRows.push_back(std::move(row));
    }
    // Both type fields follow the first row, so the next channel added starts from its modulation.
    if (!FRows.empty()) PlanType = FreeType = FRows.front().Channel->GetModulationText();
}

// The mark's key is the channel's place in its plan, looked up from the row's own channel, so the
// row must still own that channel when this is called. Free rows have no plan and are passed over.
void TParamsSorgenteModel::MarkRow(const TRow& row, bool marked) {
    int plan = -1, index = -1;
    if (row.Plan.isEmpty() || !FPicker.FindPlanChannel(row.Plan, *row.Channel, plan, index)) return;
    if (marked)
        FMarks.insert({plan, index});
    else
        FMarks.erase({plan, index});
}

// The order of the tests matters: a channel outside the bands shows as Outside even when it is
// marked, and a click on it then does nothing.
TCellState TParamsSorgenteModel::CellState(int row, int column) const {
    const TCanaleTV* channel = FPicker.CellChannel(row, column);
    if (!channel) return TCellState::NoChannel;
    if (!FBands->ContainsRange(channel->LowerEdge(), channel->UpperEdge())) return TCellState::Outside;
    if (Marked(FPicker.ShownPlan(), FPicker.CellIndex(row, column))) return TCellState::Marked;
    return TCellState::Other;
}

QStringList TParamsSorgenteModel::RowCells(int row) const {
    const TRow& shown = Row(row);
    const TCanaleTV& channel = *shown.Channel;
    return {channel.Label(),
            channel.Name(),
            shown.Plan,
            TwoDecimals(channel.CalcFrequency()),
            TwoDecimals(channel.Level),
            TwoDecimals(channel.Noise),
            channel.GetModulationText()};
}

// Compares labels, the text of the grid's first column, not the channels' names. The row given as
// except is left out; the default -1 leaves out none.
bool TParamsSorgenteModel::NameInRows(const QString& name, int except) const {
    for (int i = 0; i < RowCount(); ++i)
        if (i != except && Row(i).Channel->Label() == name) return true;
    return false;
}

// Both comparisons are strict, so touching edges pass: beside a row of 174 to 182, a channel of
// 182 to 190 is free, while one of 178 to 186 overlaps because 174 < 186 and 182 > 178.
bool TParamsSorgenteModel::Overlaps(double lower, double upper) const {
    return std::any_of(FRows.begin(), FRows.end(), [&](const TRow& row) {
        return row.Channel->LowerEdge() < upper && row.Channel->UpperEdge() > lower;
    });
}

TCheck TParamsSorgenteModel::GridCanaliTVSelectCell(int row, int column) {
    const TCellState state = CellState(row, column);
    if (state == TCellState::NoChannel || state == TCellState::Outside) return std::nullopt;
    const TCanaleTV& picked = *FPicker.CellChannel(row, column);
    const QString plan = FPicker.PlanName();
    if (state == TCellState::Marked) {
        const auto found = std::find_if(FRows.begin(), FRows.end(), [&](const TRow& each) {
            return each.Plan == plan && each.Channel->SameAs(picked);
        });
        if (found != FRows.end()) {
            // The mark goes first, since erasing the row destroys the channel that MarkRow looks
            // up.
            MarkRow(*found, false);
            FRows.erase(found);
        }
        // Clears the clicked cell's mark also when no row matched, so the cell cannot stay marked
        // without a row.
        FMarks.erase({FPicker.ShownPlan(), FPicker.CellIndex(row, column)});
        return std::nullopt;
    }
    // The chosen type is only a starting point: the channel is built in it to learn its
    // calculation frequency, which may call for another type. The channel to be added is then
    // built anew in the resulting type.
    const QString type = TypeAtFrequency(PlanType, ChannelOfType(picked, PlanType)->CalcFrequency());
    std::unique_ptr<TCanaleTV> channel = ChannelOfType(picked, type);
    // Set ahead of the checks, so the fields show the adapted type even if the channel is refused
    // below.
    PlanType = FreeType = type;
    const std::optional<double> level = FieldNumber(LevelTV);
    if (!level) return RefuseFocus(QStringLiteral("EditSegnaleTV"));
    if (NameInRows(channel->Label())) return Refuse(49);
    if (const int message = TypeMessage(type, channel->CalcFrequency()))
        return Refuse(message, QStringLiteral("ComboTipo"));
    if (Overlaps(channel->LowerEdge(), channel->UpperEdge())) return Refuse(59);
    channel->Level = *level;
    channel->Noise = 0;
    channel->Active = true;
    channel->SetPlanName(plan);
    TRow added{std::move(channel), plan};
    // MarkRow reads the channel through the row, so it has to run before the row is moved into the
    // list.
    MarkRow(added, true);
    FRows.push_back(std::move(added));
    return std::nullopt;
}

TCheck TParamsSorgenteModel::AddButtonClick() {
    const std::optional<double> f = FieldNumber(Frequency);
    const std::optional<double> level = FieldNumber(Level);
    const std::optional<double> b = FieldNumber(Bandwidth);
    if (!f || !level || !b) return RefuseFocus(QStringLiteral("EditFR"));
    // The edges lie half a bandwidth to each side: 474 with a bandwidth of 8 gives 470 to 478.
    const double lower = *f - *b / 2;
    const double upper = *f + *b / 2;
    if (Name.isEmpty()) return Refuse(48, QStringLiteral("EditNome"));
    if (NameInRows(Name)) return Refuse(49, QStringLiteral("EditNome"));
    // The edges are crossed when the bandwidth is negative, hence the focus on that field.
    if (lower > upper) return Refuse(54, QStringLiteral("EditLarghezza"));
    if (*f < lower || *f > upper) return Refuse(55, QStringLiteral("EditFR"));
    if (!FBands->ContainsRange(lower, upper)) return Refuse(58, QStringLiteral("EditSegnale"));
    // The type is tested at the lower edge here, while a picked channel is tested at its
    // calculation frequency.
    if (const int message = TypeMessage(FreeType, lower))
        return Refuse(message, QStringLiteral("ComboTipoSat"));
    if (Overlaps(lower, upper)) return Refuse(59, QStringLiteral("EditFR"));
    auto channel = std::make_unique<TCanaleTV>();
    channel->SetName(Name);
    channel->SetLabel(channel->Name());
    channel->SetCalcFrequency(*f);
    channel->SetLowerEdge(lower);
    channel->SetUpperEdge(upper);
    channel->Level = *level;
    channel->Noise = 0;
    channel->SetVisionCarrier(0);
    channel->Active = true;
    channel->SetModulationText(FreeType, false);
    FRows.push_back(TRow{std::move(channel), QString()});
    // Proposes the lowest free number: with C1 and C3 in the rows, the next name is C2. The level,
    // bandwidth and type stay for the next channel.
    int n = 1;
    while (NameInRows(QStringLiteral("C") + QString::number(n)))
        ++n;
    Name = QStringLiteral("C") + QString::number(n);
    Frequency.clear();
    return std::nullopt;
}

void TParamsSorgenteModel::DeleteRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    // Must come before the erase, which frees the channel the mark is found by.
    MarkRow(FRows[static_cast<size_t>(row)], false);
    FRows.erase(FRows.begin() + row);
}

TCheck TParamsSorgenteModel::SetCellText(int row, int column, const QString& text) {
    if (row < 0 || row >= RowCount() || !CellEditable(column)) return std::nullopt;
    TCanaleTV& channel = *FRows[static_cast<size_t>(row)].Channel;
    if (column == 0) {
        if (text.isEmpty()) return Refuse(48);
        // The row itself is left out of the search, so confirming its unchanged name is not
        // refused as a duplicate.
        if (NameInRows(text, row)) return Refuse(49);
        channel.SetLabel(text);
        return std::nullopt;
    }
    if (const std::optional<double> value = FieldNumber(text))
        (column == 4 ? channel.Level : channel.Noise) = *value;
    return std::nullopt;
}

std::unique_ptr<TListCanaliTV> TParamsSorgenteModel::GetChannels() const {
    auto list = std::make_unique<TListCanaliTV>();
    // The rows keep their own channels and the list gets clones, so sorting it does not disturb
    // the order shown in the grid.
    for (const TRow& row : FRows)
        list->Add(row.Channel->Clone());
    list->SortByFrequency();
    list->CsoTV = FCsoTV;
    list->CsoSat = FCsoSat;
    list->CtbTV = FCtbTV;
    list->CtbSat = FCtbSat;
    return list;
}

void TParamsSorgenteModel::Answer(TSourceParamsForm& form) const {
    form.Channels = TCopyOf<TListCanaliTV>(GetChannels());
}
