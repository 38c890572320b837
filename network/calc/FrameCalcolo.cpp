/*
 * Maps the channels of one port onto the rows and cells of a grid, without drawing anything.
 * ShowPoint and ShowChannels take a private copy and settle the row count and separator position
 * once; the row queries and Cell then work from that stored state. ChannelIndexOf holds the single
 * mapping from row to channel, and KindOf and Cell both go through it. The static helpers for
 * captions, colours and text positions use no stored state.
 */
#include "FrameCalcolo.h"

#include "Canali.h"
#include "Formatting.h"
#include "ListaCanali.h"
#include "Localizzazione.h"
#include "Normativa.h"
#include "PuntiContatto.h"

#include <cmath>

namespace {

constexpr int Black = 0;
constexpr int DarkGreen = 32768;

// Captions of the status-light hints, by state.
constexpr std::array<int, TFrameCalcoloRows::StateCount> StateCaptions{558, 585, 586, 587, 588, 625};

QString FormatValue(double value) {
    return FormatFloat(QStringLiteral("#####0.00"), value);
}

} // namespace

TFrameCalcoloRows::TFrameCalcoloRows() : FChannels(std::make_unique<TListCanaliTV>()) {}

// Defined here because the header only forward-declares TListCanaliTV, and unique_ptr needs the
// complete type to delete it.
TFrameCalcoloRows::~TFrameCalcoloRows() = default;

void TFrameCalcoloRows::ShowPoint(const TPuntoContatto& port) {
    ShowChannels(port.Channels.get());
}

void TFrameCalcoloRows::ShowChannels(const TListCanaliTV* channels) {
    if (channels != nullptr && !channels->IsEmpty()) {
        FChannels = channels->Clone();
        FSeparator = FChannels->HasAbsent();
        // Without a separator index i sits on row i + 1, so the separator takes the row the first
        // absent channel would have had. With 5 channels and the first absent one at index 3, the
        // separator is row 4, the row count 7, and that channel moves to row 5.
        if (FSeparator) FSeparatorRow = FChannels->IndexOfFirstAbsent() + 1;
        FRowCount = FChannels->Count() + (FSeparator ? 2 : 1);
    } else {
        FSeparator = false;
        FRowCount = 2;
        FChannels = std::make_unique<TListCanaliTV>();
    }
}

void TFrameCalcoloRows::ReleaseChannels() {
    // The row count and separator stay as they were, so the grid keeps its shape while
    // ChannelIndexOf answers -1 for every row.
    FChannels.reset();
}

int TFrameCalcoloRows::RowHeightOf(int row) const {
    if (row < 0 || row >= FRowCount) return 0;
    return FSeparator && row == FSeparatorRow ? SeparatorHeight : RowHeight;
}

int TFrameCalcoloRows::ChannelIndexOf(int row) const {
    if (row <= 0 || row >= FRowCount || FChannels == nullptr) return -1;
    int index = row - 1;
    if (FSeparator) {
        if (row == FSeparatorRow) return -1;
        if (row > FSeparatorRow) index = row - 2;
    }
    // An empty list still has row 1; its index 0 is not below a count of 0, so the result is -1.
    return index < FChannels->Count() ? index : -1;
}

TFrameCalcoloRows::TRowKind TFrameCalcoloRows::KindOf(int row) const {
    if (row == 0) return TRowKind::Header;
    if (FSeparator && row == FSeparatorRow) return TRowKind::Separator;
    return ChannelIndexOf(row) >= 0 ? TRowKind::Channel : TRowKind::Empty;
}

TFrameCalcoloRows::TCell TFrameCalcoloRows::Cell(int column, int row) const {
    return Cell(column, row, ActiveNormativa());
}

TFrameCalcoloRows::TCell TFrameCalcoloRows::Cell(int column, int row, const TNormativa& limits) const {
    TCell cell;
    if (column < 0 || column >= ColumnCount || row < 0 || row >= FRowCount) return cell;
    if (row == 0) {
        cell.Text = HeaderText(column);
        return cell;
    }
    const int index = ChannelIndexOf(row);
    if (index < 0) return cell;
    const TCanaleTV& channel = FChannels->Item(index);
    const bool absent = channel.CalcFrequency() <= TCanaleTV::AbsentFrequency;
    switch (column) {
    case 0:
        cell.Text = channel.Label();
        cell.Align = TAlign::Left;
        break;
    case 1:
        cell.Text = FormatValue(channel.CalcFrequency());
        break;
    default:
        // Written as 0 - Level so that a level of 0 does not show as "-0.00".
        cell.Text = FormatValue(absent ? 0.0 - channel.Level : channel.Level);
        break;
    }
    cell.Filled = true;
    cell.Background = ChannelColors::White;
    // Inactive is tested first, so such a channel is greyed in all columns and its level is not
    // judged against the limits.
    if (!channel.Active)
        cell.Font = ChannelColors::Silver;
    else if (column == 2) {
        cell.Background = channel.LevelColor(limits);
        cell.Font = TextColorFor(cell.Background);
    } else
        cell.Font = Black;
    return cell;
}

QString TFrameCalcoloRows::HeaderText(int column) {
    switch (column) {
    case 0:
        return CaptionText(589);
    case 1:
        return QStringLiteral("MHz");
    case 2:
        return QStringLiteral("dB\u00B5V");
    default:
        return {};
    }
}

int TFrameCalcoloRows::TextColorFor(int background) {
    switch (background) {
    case ChannelColors::Red:
    case DarkGreen:
    case ChannelColors::Blue:
    case ChannelColors::Magenta:
        return ChannelColors::White;
    default:
        return Black;
    }
}

QString TFrameCalcoloRows::StateHint(int state) {
    if (state < 0 || state >= StateCount) return {};
    return CaptionText(StateCaptions[static_cast<size_t>(state)]);
}

int TFrameCalcoloRows::TextLeft(int cellLeft, int cellWidth, int textWidth, TAlign align) {
    // Right-aligned, a 30 pixel text in a 50 pixel cell at 40 starts at 40 + 50 - 5 - 30 = 55.
    return align == TAlign::Left ? cellLeft + TextMargin : cellLeft + cellWidth - TextMargin - textWidth;
}

int TFrameCalcoloRows::TextTop(int cellTop, int cellHeight, int textHeight) {
    // In the default rounding mode halves go to the even number: spare heights of 3 and 5 both
    // give an offset of 2.
    return cellTop + static_cast<int>(std::nearbyint((cellHeight - textHeight) / 2.0));
}
