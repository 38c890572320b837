// The rows and cells of the results frame's channel grid, its headings and the hints of the
// status light, without a window.

#include "FrameCalcolo.h"

#include "Canali.h"
#include "ListaCanali.h"
#include "Localizzazione.h"
#include "Normativa.h"
#include "PuntiContatto.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int Black = 0;
constexpr int White = ChannelColors::White;
constexpr int Silver = ChannelColors::Silver;

// One channel of a test case. Active has a default, so a case written with three values describes
// an active channel and a fourth value of false switches it off.
struct TChannelSpec {
    const char* Label;
    double Frequency;
    double Level;
    bool Active = true;
};

std::unique_ptr<TCanaleTV> MakeChannel(const TChannelSpec& spec) {
    auto c = std::make_unique<TCanaleTV>();
    c->SetName(QString::fromLatin1(spec.Label));
    // Name and label get the same text. The grid shows the label, as a later test proves by
    // changing only that.
    c->SetLabel(c->Name());
    c->SetCalcFrequency(spec.Frequency);
    c->Level = spec.Level;
    c->Active = spec.Active;
    // PAL is the modulation whose limits the fixture sets. With another one the level would not be
    // judged against 60 and 80.
    c->SetModulationType(TCanaleTV::ModPAL);
    return c;
}

// A port whose channel list holds the given channels, in that order, and the limits the cells
// are judged by: PAL from 60 to 80 dBµV.
class FrameRows : public testing::Test {
protected:
    FrameRows() {
        Limits.LevelMin[TNormativa::PAL] = 60;
        Limits.LevelMax[TNormativa::PAL] = 80;
    }
    void Show(const std::vector<TChannelSpec>& specs) {
        // The list is emptied first, so one test can call Show repeatedly and each call starts
        // from nothing.
        Port.Channels.Write().Clear();
        for (const TChannelSpec& s : specs)
            Port.Channels.Write().Add(MakeChannel(s));
        // Comes last because the rows take a copy: channels added after this call would not
        // appear.
        Rows.ShowPoint(Port);
    }
    // The limits are handed over on each read and not when the port is shown, so a cell's colour
    // is decided at the moment it is asked for.
    TFrameCalcoloRows::TCell Cell(int column, int row) const { return Rows.Cell(column, row, Limits); }

    TNormativa Limits;
    TPuntoContattoUscitaUtente Port;
    TFrameCalcoloRows Rows;
};

using TRowKind = TFrameCalcoloRows::TRowKind;

} // namespace

TEST_F(FrameRows, NewFrameShowsTheHeaderAndOneEmptyRow) {
    EXPECT_EQ(Rows.RowCount(), 2);
    EXPECT_FALSE(Rows.HasSeparator());
    EXPECT_EQ(Rows.KindOf(0), TRowKind::Header);
    EXPECT_EQ(Rows.KindOf(1), TRowKind::Empty);
    // Before any port is shown the list exists and is empty. This differs from the state after
    // ReleaseChannels, where the pointer is null.
    EXPECT_TRUE(Rows.Channels() != nullptr && Rows.Channels()->IsEmpty());
}

// Which row shows which channel, and how high each row is.
TEST_F(FrameRows, RowLayout) {
    // Expected layout for a channel list. The row count is the header, one row for each channel
    // and one for the separator when a channel at or below 40 MHz exists: 48.25, 40 and 20 MHz
    // give 1 + 3 + 1 = 5. An empty list still has two rows, the second one blank.
    struct Case {
        const char* Name;
        std::vector<TChannelSpec> Channels;
        int RowCount;
        int SeparatorRow;
        std::vector<int> ChannelOfRow; // row 0 on; -1 header, separator or empty
    } cases[] = {
        {"above 40 MHz only",
         {{"E21", 471.25, 70}, {"E37", 599.25, 70}, {"IF1", 968, 70}},
         4,
         -1,
         {-1, 0, 1, 2}},
        {"one absent channel at the end", {{"E21", 500, 70}, {"R1", 30, 70}}, 4, 2, {-1, 0, -1, 1}},
        {"channels at 40 MHz exactly",
         {{"E2", 48.25, 70}, {"A", 40, 1}, {"B", 20, 1}},
         5,
         2,
         {-1, 0, -1, 1, 2}},
        {"only absent channels", {{"A", 30, 70}, {"B", 35, 70}}, 4, 1, {-1, -1, 0, 1}},
        // An absent channel amid others (a list not sorted): the separator still goes just
        // above the first one, and every channel keeps its row.
        {"absent channel in the middle",
         {{"A", 500, 70}, {"B", 30, 70}, {"C", 600, 70}},
         5,
         2,
         {-1, 0, -1, 1, 2}},
        {"empty list", {}, 2, -1, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Show(c.Channels);
        ASSERT_EQ(Rows.RowCount(), c.RowCount);
        EXPECT_EQ(Rows.HasSeparator(), c.SeparatorRow >= 0);
        EXPECT_EQ(Rows.SeparatorRow(), c.SeparatorRow);
        // Checks the table itself. The loop below indexes ChannelOfRow by row, so a list that is
        // too short must stop the test here.
        ASSERT_EQ(static_cast<int>(c.ChannelOfRow.size()), c.RowCount);
        // Marks each channel met while walking the rows. The check after the loop then finds a
        // channel that was left out, which comparing single rows might not make obvious.
        std::vector<bool> shown(c.Channels.size(), false);
        for (int row = 0; row < c.RowCount; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(Rows.ChannelIndexOf(row), c.ChannelOfRow[static_cast<size_t>(row)]);
            // The separator is 5 high and every other row 16, the header and the blank row
            // included.
            EXPECT_EQ(Rows.RowHeightOf(row), row == c.SeparatorRow ? 5 : 16);
            // The expected kind is derived from the table. Header and separator have to be tested
            // first, because both carry -1 there and would otherwise be taken for an empty row.
            const TRowKind kind = row == 0                                        ? TRowKind::Header
                                  : row == c.SeparatorRow                         ? TRowKind::Separator
                                  : c.ChannelOfRow[static_cast<size_t>(row)] >= 0 ? TRowKind::Channel
                                                                                  : TRowKind::Empty;
            EXPECT_EQ(Rows.KindOf(row), kind);
            const int index = Rows.ChannelIndexOf(row);
            if (index >= 0) {
                EXPECT_EQ(Cell(0, row).Text,
                          QString::fromLatin1(c.Channels[static_cast<size_t>(index)].Label));
                shown[static_cast<size_t>(index)] = true;
            } else {
                // Row 0 is left out since the header has text. Separator and blank rows must have
                // neither text nor fill in any of the three columns.
                for (int column = 0; column < 3 && row > 0; ++column)
                    EXPECT_FALSE(Cell(column, row).Filled || !Cell(column, row).Text.isEmpty());
            }
        }
        for (bool s : shown)
            EXPECT_TRUE(s); // every channel has its row
        // One row past the end must give a height of 0 and no channel, so a caller that asks too
        // far gets harmless values.
        EXPECT_EQ(Rows.RowHeightOf(c.RowCount), 0);
        EXPECT_EQ(Rows.ChannelIndexOf(c.RowCount), -1);
    }
}

// A port sorted as the calculation leaves it: the 500 MHz channel, the thin empty row, then
// the 30 MHz channel with its level negated on white.
TEST_F(FrameRows, AbsentChannelsAfterTheSeparator) {
    // Added in the wrong order on purpose, so that the sort has something to do: the higher
    // frequency has to come first.
    Port.Channels.Write().Add(MakeChannel({"R1", 30, 75.5}));
    Port.Channels.Write().Add(MakeChannel({"E25", 500, 70}));
    Port.Channels.Write().SortByFrequency();
    Rows.ShowPoint(Port);
    ASSERT_EQ(Rows.RowCount(), 4);
    EXPECT_EQ(Cell(0, 1).Text, "E25");
    EXPECT_EQ(Rows.RowHeightOf(2), 5);
    EXPECT_EQ(Cell(0, 3).Text, "R1");
    EXPECT_EQ(Cell(1, 3).Text, "30.00");
    EXPECT_EQ(Cell(2, 3).Text, "-75.50");
    // The level 75.5 lies within 60 to 80, yet the cell isn't green: channels at or below 40 MHz
    // aren't judged by the limits.
    EXPECT_EQ(Cell(2, 3).Background, White);
    EXPECT_EQ(Cell(2, 3).Font, Black);
    EXPECT_EQ(Cell(2, 1).Text, "70.00");
    EXPECT_EQ(Cell(2, 1).Background, ChannelColors::Green);
}

// Text, alignment, background and font of each cell of a channel row.
TEST_F(FrameRows, ChannelCells) {
    // The cases cover three rules. An active channel above 40 MHz is judged with both limits
    // included, so 60 and 80 are green, 80.01 is blue and 59.99 is red. At or below 40 MHz the
    // level is shown with its sign turned and without judgement: 12.345 gives -12.35, -3 gives
    // 3.00, and 0 stays 0.00 without a minus. An inactive channel is silver on white whatever its
    // level.
    struct Case {
        TChannelSpec Channel;
        const char* Level;
        int LevelBackground;
        int LevelFont;
    } cases[] = {
        {{"OK", 500, 70}, "70.00", ChannelColors::Green, Black},
        {{"MAX", 500, 80}, "80.00", ChannelColors::Green, Black},
        {{"MIN", 500, 60}, "60.00", ChannelColors::Green, Black},
        {{"HIGH", 500, 80.01}, "80.01", ChannelColors::Blue, White},
        {{"LOW", 500, 59.99}, "59.99", ChannelColors::Red, White},
        {{"OFF", 500, 120, false}, "120.00", White, Silver},
        {{"OFFLOW", 500, 10, false}, "10.00", White, Silver},
        {{"AT40", 40, 12.345}, "-12.35", White, Black},
        {{"ZERO", 30, 0}, "0.00", White, Black},
        {{"NEG", 30, -3}, "3.00", White, Black},
        {{"OFF30", 30, 50, false}, "-50.00", White, Silver},
        {{"BIG", 500, 123456.789}, "123456.79", ChannelColors::Blue, White},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Channel.Label);
        Show({c.Channel});
        // A lone channel at or below 40 MHz comes after the separator row.
        const int row = Rows.RowCount() - 1;
        // Confirms that the last row is the channel's: row 1 for a lone channel above 40 MHz, row
        // 2 when the separator stands before it. The cell checks below would otherwise read the
        // wrong row.
        ASSERT_EQ(Rows.ChannelIndexOf(row), 0);
        const TFrameCalcoloRows::TCell label = Cell(0, row);
        const TFrameCalcoloRows::TCell frequency = Cell(1, row);
        const TFrameCalcoloRows::TCell level = Cell(2, row);
        EXPECT_EQ(label.Text, QString::fromLatin1(c.Channel.Label));
        // The table uses only 500, 40 and 30 MHz, and the last branch stands for 30. A case with
        // another frequency needs its own branch here.
        EXPECT_EQ(frequency.Text, c.Channel.Frequency == 500  ? "500.00"
                                  : c.Channel.Frequency == 40 ? "40.00"
                                                              : "30.00");
        EXPECT_EQ(level.Text, QString::fromLatin1(c.Level));
        EXPECT_EQ(label.Align, TFrameCalcoloRows::TAlign::Left);
        EXPECT_EQ(frequency.Align, TFrameCalcoloRows::TAlign::Right);
        EXPECT_EQ(level.Align, TFrameCalcoloRows::TAlign::Right);
        // Being inactive greys the label and the frequency too. The level's font is listed
        // separately, since on blue or red it must be white.
        const int textFont = c.Channel.Active ? Black : Silver;
        // These two cells keep a white background in every case; only the level cell shows the
        // judgement.
        for (const auto& cell : {label, frequency}) {
            EXPECT_TRUE(cell.Filled);
            EXPECT_EQ(cell.Background, White);
            EXPECT_EQ(cell.Font, textFont);
        }
        EXPECT_TRUE(level.Filled);
        EXPECT_EQ(level.Background, c.LevelBackground);
        EXPECT_EQ(level.Font, c.LevelFont);
    }
}

TEST_F(FrameRows, HeaderAndCellsOutsideTheGrid) {
    Show({{"E21", 471.25, 70}});
    EXPECT_EQ(Cell(0, 0).Text, "Canale");
    EXPECT_EQ(Cell(1, 0).Text, "MHz");
    // Converted from UTF-8 because the unit contains a character outside ASCII; comparing the
    // plain literal could read it differently.
    EXPECT_EQ(Cell(2, 0).Text, QString::fromUtf8("dBµV"));
    for (int column = 0; column < 3; ++column) {
        // Header cells aren't filled and are aligned right in all columns, even the first, whose
        // channel cells are aligned left.
        EXPECT_FALSE(Cell(column, 0).Filled);
        EXPECT_EQ(Cell(column, 0).Align, TFrameCalcoloRows::TAlign::Right);
    }
    EXPECT_EQ(Cell(1, 1).Text, "471.25");
    // The grid here has columns 0 to 2 and rows 0 and 1. The pairs step past it on each side, and
    // one goes far beyond. The first element is written as a pair so that the type of the whole
    // list can be deduced.
    for (auto [column, row] : {std::pair{-1, 1}, {3, 1}, {0, -1}, {0, 2}, {2, 99}}) {
        const TFrameCalcoloRows::TCell cell = Cell(column, row);
        EXPECT_TRUE(cell.Text.isEmpty() && !cell.Filled) << column << "," << row;
    }
}

// The display is a copy: later changes of the port do not show until the port is shown again;
// an empty port replaces whatever was shown.
TEST_F(FrameRows, ShowsACopyOfThePort) {
    Show({{"E21", 500, 70}, {"R1", 30, 70}});
    // Changes label, level and length of the port's list after it was shown. The grid must still
    // have four rows: header, E21, separator and R1.
    Port.Channels.Write().Item(0).SetLabel(QStringLiteral("CHANGED"));
    Port.Channels.Write().Item(0).Level = 10;
    Port.Channels.Write().Delete(1);
    EXPECT_EQ(Rows.RowCount(), 4);
    EXPECT_EQ(Cell(0, 1).Text, "E21");
    EXPECT_EQ(Cell(2, 1).Background, ChannelColors::Green);
    // The rows keep a list of their own, so the two addresses must differ.
    EXPECT_NE(Rows.Channels(), Port.Channels.get());

    Rows.ShowPoint(Port);
    // Shown again, the port has one channel and no absent one, so the separator goes as well and
    // four rows become two. The level of 10 is now below 60 and turns red.
    EXPECT_EQ(Rows.RowCount(), 2);
    EXPECT_EQ(Cell(0, 1).Text, "CHANGED");
    EXPECT_EQ(Cell(2, 1).Background, ChannelColors::Red);

    Port.Channels.Write().Clear();
    Rows.ShowPoint(Port);
    EXPECT_EQ(Rows.RowCount(), 2);
    EXPECT_EQ(Rows.KindOf(1), TRowKind::Empty);
    EXPECT_TRUE(Rows.Channels()->IsEmpty());

    // A null list is accepted and shown like an empty one, with the header and a blank row.
    Rows.ShowChannels(nullptr);
    EXPECT_EQ(Rows.RowCount(), 2);
    EXPECT_EQ(Rows.KindOf(1), TRowKind::Empty);
}

// After the copy is freed every row shows nothing (nothing is read from the freed list); the
// next port shows as usual.
TEST_F(FrameRows, ReleaseChannels) {
    Show({{"E21", 500, 70}, {"R1", 30, 70}});
    Rows.ReleaseChannels();
    EXPECT_EQ(Rows.Channels(), nullptr);
    for (int row = 1; row < Rows.RowCount(); ++row)
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(Rows.ChannelIndexOf(row), -1);
            EXPECT_TRUE(Cell(column, row).Text.isEmpty());
            EXPECT_FALSE(Cell(column, row).Filled);
        }
    // A second release with nothing left to free must do no harm, and the rows must still accept a
    // new port afterwards.
    Rows.ReleaseChannels();
    Show({{"E30", 546, 70}});
    EXPECT_EQ(Cell(0, 1).Text, "E30");
}

TEST(FrameCalcoloRows, TextColorFor) {
    // White text belongs to four exact background values. 254 stands right beside 255 and still
    // gets 0, so the choice doesn't go by brightness or range, and any other value, even -1, falls
    // back to 0.
    const std::pair<int, int> cases[] = {
        {255, 16777215},
        {32768, 16777215},
        {16711680, 16777215},
        {16711935, 16777215},
        {65280, 0},
        {16776960, 0},
        {16777215, 0},
        {0, 0},
        {12632256, 0},
        {355995, 0},
        {254, 0},
        {-1, 0},
    };
    for (auto [background, font] : cases)
        EXPECT_EQ(TFrameCalcoloRows::TextColorFor(background), font) << background;
}

TEST(FrameCalcoloRows, StateHints) {
    // The position in the array is the state number, so the order must not be changed. States
    // outside 0 to 5 give an empty hint.
    const char* hints[] = {
        "Tutti i punti dello schema rispettano i valori di soglia impostati",
        "Uno o più punti dello schema hanno valori inferiori ai valori di soglia impostati",
        "Uno o più punti dello schema hanno valori superiori ai valori di soglia impostati",
        "Nessun canale inserito",
        "Uno o più punti dello schema ha dati non disponibili",
        "Dislivello di segnale superato",
    };
    for (int state = 0; state < 6; ++state)
        EXPECT_EQ(TFrameCalcoloRows::StateHint(state), QString::fromUtf8(hints[state])) << state;
    EXPECT_TRUE(TFrameCalcoloRows::StateHint(-1).isEmpty());
    EXPECT_TRUE(TFrameCalcoloRows::StateHint(6).isEmpty());
}

// The heading and the hints follow the message file.
TEST(FrameCalcoloRows, TextsFromTheMessageFile) {
    // A message file with just two entries, so that both cases can be seen: a text that is
    // translated and one that is missing.
    TLocale translated(
        TIniFile::FromBytes("[Fmframecalcolo]\nMSG589=Channel\nMSG625=Level spread exceeded\n"));
    // Locale is a global pointer to an object of this test. The texts are looked up at each call,
    // so the change takes effect at once.
    Locale = &translated;
    EXPECT_EQ(TFrameCalcoloRows::HeaderText(0), "Channel");
    EXPECT_EQ(TFrameCalcoloRows::StateHint(5), "Level spread exceeded");
    // This message has no entry in the file, so the built-in text is used.
    EXPECT_EQ(TFrameCalcoloRows::StateHint(3), "Nessun canale inserito");
    // Must be reset before the local object goes out of scope, or later tests would read a
    // destroyed one. The checks above are EXPECT and not ASSERT, so a failed one doesn't leave the
    // test before this line.
    Locale = nullptr;
    EXPECT_EQ(TFrameCalcoloRows::HeaderText(0), "Canale");
}

TEST(FrameCalcoloRows, TextPlacement) {
    using TAlign = TFrameCalcoloRows::TAlign;
    // The text keeps 5 from the edge it is aligned to: on the left 100 + 5 = 105, on the right 100
    // + 50 - 20 - 5 = 125. A text wider than its cell isn't clamped: 0 + 40 - 60 - 5 = -25, so it
    // sticks out on the left.
    EXPECT_EQ(TFrameCalcoloRows::TextLeft(100, 50, 20, TAlign::Left), 105);
    EXPECT_EQ(TFrameCalcoloRows::TextLeft(100, 50, 20, TAlign::Right), 125);
    EXPECT_EQ(TFrameCalcoloRows::TextLeft(0, 40, 60, TAlign::Right), -25);
    // The text is centred by half the spare height: 32 + (16 - 12) / 2 = 34. Halves go to the even
    // number, so text heights 11, 12 and 13 all start at 34, and a text taller than its row gets a
    // negative shift.
    EXPECT_EQ(TFrameCalcoloRows::TextTop(32, 16, 12), 34);
    EXPECT_EQ(TFrameCalcoloRows::TextTop(32, 16, 13), 34); // 1.5 rounds to even
    EXPECT_EQ(TFrameCalcoloRows::TextTop(32, 16, 11), 34); // 2.5 rounds to even
    EXPECT_EQ(TFrameCalcoloRows::TextTop(0, 5, 14), -4);   // -4.5 rounds to even
}
