// The test-point table print: the rows of both scopes, the values of the fields, the footer of
// each point's block and the print without rows.

#include "PrintFormsKit.h"

#include "Canali.h"
#include "Dispositivi.h"
#include "JITPipeline.h"
#include "ListaCanali.h"
#include "NetworkKit.h"
#include "Localizzazione.h"
#include "PuntiContatto.h"
#include "TestPointPrint.h"

namespace {

// A row with its frequency and nothing else set; a test fills in what it needs.
TValoriTestPoint Row(double frequency) {
    TValoriTestPoint row;
    row.Frequency = frequency;
    return row;
}

// A port's channels: the kit's, with the intermodulation figures and flags given.
void SetChannels(TPuntoContatto& port, const std::vector<TKitChannel>& channels, double csoTV = 60) {
    // The channels are replaced first, since the figures written next belong to the new list and
    // would be lost the other way round.
    port.Channels = MakeChannels(channels);
    port.Channels.Write().CsoTV = csoTV;
    port.Channels.Write().HasTV = true;
}

} // namespace

TEST(TestPointRowValues, FieldsAreFormattedAsTheTableShowsThem) {
    // The decimal separator is a setting of the whole process. It becomes a point for this test
    // and is put back at the end, which the EXPECTs in between cannot skip.
    const TFormatSettings saved = CurrentFormatSettings();
    TFormatSettings format = saved;
    format.DecimalSeparator = QLatin1Char('.');
    SetCurrentFormatSettings(format);
    TValoriTestPoint channel = Row(471.25);
    channel.Name = QStringLiteral("Test Point: A");
    channel.Level = 72.5;
    channel.CarrierToNoise = 45.123;
    channel.Spread = QStringLiteral("OK");
    channel.TVPresent = true;
    channel.CsoComputed = true;
    // A figure prints only if its flag is set as well: CSO has the flag and gives "58.00 dB",
    // while CTB has a value without the flag and gives "N/A". SAT is not present at all and gives
    // "--".
    channel.CsoTV = 58;
    channel.CtbTV = 61; // not computed
    channel.OpticalPresent = true;
    channel.OpticalBalance = -3.2;
    // At 40 MHz the level is still shown but the carrier to noise stays empty, although it has a
    // value here.
    TValoriTestPoint low = Row(40);
    low.Level = 60;
    low.CarrierToNoise = 50;
    // The computed flags are set and the figures keep their starting values, which must print as
    // "Inf".
    TValoriTestPoint infinite = Row(800);
    infinite.TVPresent = infinite.CsoComputed = infinite.CtbComputed = true;
    // A frequency of 0 marks a row without a channel: frequency and level stay blank instead of
    // showing zeros.
    const TValoriTestPoint none = Row(0);
    struct TCase {
        const char* Name;
        // A reference, so the rows above must live as long as the table.
        const TValoriTestPoint& Row;
        const char* Field;
        QString Value;
    } cases[] = {
        {"name", channel, "NOME", "Test Point: A"},
        {"frequency", channel, "FREQUENZA", "471.25 MHz"},
        {"level", channel, "SEGNALE", "72.5 dBµV"},
        {"C/N", channel, "SEGNALERUMORE", "45.12 dB"},
        {"spread", channel, "SCARTO", "OK"},
        {"CSO TV", channel, "CSOTV", "58.00 dB"},
        {"CTB TV not computed", channel, "CTBTV", "N/A"},
        {"no SAT", channel, "CSOSAT", "--"},
        {"optical", channel, "BILANCIOOTTICO", "-3.20 dBm"},
        {"no C/N at 40 MHz", low, "SEGNALERUMORE", ""},
        {"level at 40 MHz", low, "SEGNALE", "60 dBµV"},
        {"infinite C/N", infinite, "SEGNALERUMORE", "Inf dB"},
        {"infinite CSO", infinite, "CSOTV", "Inf dB"},
        {"infinite CTB", infinite, "CTBTV", "Inf dB"},
        {"no channel: frequency", none, "FREQUENZA", ""},
        {"no channel: level", none, "SEGNALE", ""},
        {"no optical result", none, "BILANCIOOTTICO", "--"},
        {"unknown field", channel, "ALTRO", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The formatting needs neither a form nor a project, just the row and the field's name.
        EXPECT_EQ(TTestPointPrint::GetRowValue(c.Row, QLatin1String(c.Field)), c.Value);
    }
    SetCurrentFormatSettings(saved);
}

TEST_F(PrintFormsTest, TestPointsComeByNameWithTheirChannelsAndFrozenCopiesGiveNone) {
    TDispositivo& tap = Place(*Sheet, QStringLiteral("TAP"));
    TFoglio& second = P().AddSheet(*Group);
    TDispositivo& other = Place(second, QStringLiteral("TAP"));
    // The third value switches a channel off: the one at 600 must give no row.
    SetChannels(tap.Points->Item(0), {{200, 70}, {600, 75, false}, {30, 60}});
    SetChannels(other.Points->Item(0), {{300, 65}});
    AddTestPoint(tap.Points->Item(0), QStringLiteral("b"));
    AddTestPoint(tap.Points->Item(1), QStringLiteral("c")); // no channels
    // Added last and on another sheet, yet it has to come first, as the rows go by the point's
    // name and not by sheet or by order of adding.
    AddTestPoint(other.Points->Item(0), QStringLiteral("A"));
    // The copy brings a second point "A" with it, which would show up as a fifth row.
    ASSERT_NE(P().CreateFrozenCopy(second), nullptr);

    TTestPointPrint print(Environment);
    print.SetProject(&P());
    ASSERT_TRUE(print.BuildRows());
    std::vector<QString> names, channels;
    for (const TValoriTestPoint& row : print.Rows()) {
        names.push_back(row.Name);
        channels.push_back(row.Channel);
    }
    // The frozen copy's "A" is not there; the inactive channel gives no row.
    EXPECT_EQ(names, (std::vector<QString>{"Test Point: A", "Test Point: b", "Test Point: b", "Test Point: c"}));
    // Within a point the channels keep the port's order, 200 before 30, and are not sorted by
    // frequency. A point without channels still gets one row, with an empty channel.
    EXPECT_EQ(channels, (std::vector<QString>{"CH300", "CH200", "CH30", ""}));
    const TValoriTestPoint& bare = print.Rows().back();
    EXPECT_EQ(bare.Spread, QStringLiteral("--"));
    EXPECT_FALSE(bare.CsoComputed);
    // The caption is a template whose placeholder gives way to the article of the device the point
    // sits on.
    EXPECT_EQ(bare.Article, CaptionText(407).replace(QLatin1String("<ARTICOLO>"), tap.GetArticle()));
    EXPECT_EQ(print.Connessione().RecordCount(), 4);

    // A sheet as the scope: its own points only.
    print.ShowObjectInfo(&second, second.Name);
    ASSERT_TRUE(print.BuildRows());
    ASSERT_EQ(print.Rows().size(), 1u);
    EXPECT_EQ(print.Rows()[0].Name, QStringLiteral("Test Point: A"));
}

TEST_F(PrintFormsTest, AllPointsGoByDeviceNumberAndPortLetter) {
    TDispositivo& second = Place(*Sheet, QStringLiteral("TAP"));
    TDispositivo& first = Place(*Sheet, QStringLiteral("END"));
    // The device placed first gets the higher number, so an order by placing would be caught.
    second.DeviceNumber = 7;
    first.DeviceNumber = 3;
    TTestPointPrint print(Environment);
    print.SetProject(&P());
    // No test point is added in this test: with this option each port gives a row by itself.
    print.AllPoints = true;
    ASSERT_TRUE(print.BuildRows());
    std::vector<QString> names;
    for (const TValoriTestPoint& row : print.Rows()) names.push_back(row.Name);
    std::vector<QString> expected;
    // Builds the expected name from the same caption the print uses, with the device's number and
    // the port's letter put in.
    const auto name = [](int device, char port) {
        return CaptionText(401)
            .replace(QLatin1String("<PROGRESSIVEID>"), QString::number(device))
            .replace(QLatin1String("<PUNTO>"), QString(QLatin1Char(port)));
    };
    // The letter follows from the port's index: 0 is 'a', 1 is 'b'. Device 3 comes with its ports
    // before device 7.
    for (int i = 0; i < first.Points->Count(); ++i) expected.push_back(name(3, char('a' + i)));
    for (int i = 0; i < second.Points->Count(); ++i) expected.push_back(name(7, char('a' + i)));
    EXPECT_EQ(names, expected);
}

// Each block's footer shows its own point's figures (the engine reads the next point's name
// before the footer prints), and the header its own article.
TEST_F(PrintFormsTest, EachFooterShowsItsOwnPointsFigures) {
    TDispositivo& tap = Place(*Sheet, QStringLiteral("TAP"));
    // Each port has a CSO figure of its own, 51, 52 and 53, so a footer showing its neighbour's is
    // noticed. The first port has two channels, to check that two rows still make one block.
    SetChannels(tap.Points->Item(0), {{200, 70}, {300, 71}}, 51);
    SetChannels(tap.Points->Item(1), {{200, 60}}, 52);
    SetChannels(tap.Points->Item(2), {{200, 50}}, 53);
    AddTestPoint(tap.Points->Item(0), QStringLiteral("P1"));
    AddTestPoint(tap.Points->Item(1), QStringLiteral("P2"));
    AddTestPoint(tap.Points->Item(2), QStringLiteral("P3"));
    TTestPointPrint print(Environment);
    print.SetProject(&P());
    ASSERT_TRUE(print.BuildRows());
    const QString dump = Dump(print.Report());
    // The quoted texts of the page, in order.
    QStringList texts;
    // Takes what stands between the first and the last quote of a line. Lines without quotes, or
    // with a single one, are passed over because the closing quote must come after the opening
    // one.
    for (const QString& line : dump.split(u'\n'))
        if (const qsizetype open = line.indexOf(u'"'), close = line.lastIndexOf(u'"'); open >= 0 && close > open)
            texts << line.mid(open + 1, close - open - 1);
    QStringList names, figures;
    // Stops one short of the end, as a figure is read from the text that follows its label.
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        if (texts[i].startsWith(QLatin1String("Test Point: "))) names << texts[i];
        if (texts[i] == QLatin1String("CSO TV:")) figures << texts[i + 1];
    }
    EXPECT_EQ(names, (QStringList{"Test Point: P1", "Test Point: P2", "Test Point: P3"})) << dump.toStdString();
    // One figure for each block, in the order of the points. The decimal comma comes from the
    // format settings in force, which this test leaves alone.
    EXPECT_EQ(figures, (QStringList{"51,00 dB", "52,00 dB", "53,00 dB"}));
    EXPECT_TRUE(dump.contains(QStringLiteral("\"Nota di Calcolo di: Condominio\"")));
}

TEST_F(PrintFormsTest, NoTestPointShowsMessage70AndPrintsNothing) {
    // A device without a test point: there are ports, but nothing to list in the normal scope.
    Place(*Sheet, QStringLiteral("TAP"));
    TTestPointPrint print(Environment);
    print.SetProject(&P());
    bool closed = false;
    print.OnClose = [&] { closed = true; };
    EXPECT_FALSE(print.PrintReport(TrpDeviceChoice::Printer));
    // Checked with ASSERT because the next lines read the first request.
    ASSERT_EQ(UI().Requests().size(), 1u);
    EXPECT_EQ(UI().Requests().front().Text, MessageText(70));
    EXPECT_EQ(UI().Requests().front().MsgKind, TMsgKind::Information);
    // A print that had nothing to print leaves the form open, so that another scope can be chosen.
    EXPECT_FALSE(closed);
    EXPECT_EQ(print.Report().AbsolutePageCount(), 0);
}
