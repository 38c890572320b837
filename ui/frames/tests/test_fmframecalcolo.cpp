// The calculation results frame on the offscreen platform: its named controls and texts, the
// channel grid as painted for a port (colours of the cells and of their text), the buttons
// that ask the project for the next port, the status light, and a grid that scrolls under its
// fixed heading. The rendered frame is written to $TMPDIR (or /tmp) as framecalcolo.png.

#include "FmFrameCalcolo.h"

#include "Canali.h"
#include "DrawGrid.h"
#include "ListaCanali.h"
#include "Localizzazione.h"
#include "Normativa.h"
#include "PuntiContatto.h"
#include "WidgetTextApplier.h"

#include "WidgetEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct TChannelSpec {
    QString Label;
    double Frequency;
    double Level;
    bool Active = true;
};

void Fill(TPuntoContatto& port, const std::vector<TChannelSpec>& specs) {
    port.Channels.Write().Clear();
    for (const TChannelSpec& s : specs) {
        auto c = std::make_unique<TCanaleTV>();
        c->SetName(s.Label);
        c->SetLabel(s.Label);
        c->SetCalcFrequency(s.Frequency);
        c->Level = s.Level;
        c->Active = s.Active;
        c->SetModulationType(s.Frequency >= 950 ? TCanaleTV::ModQPSK : TCanaleTV::ModPAL);
        port.Channels.Write().Add(std::move(c));
    }
    port.Channels.Write().SortByFrequency();
    port.Calculated = true;
}

// The project's side of the buttons: records each step asked for and answers with the port
// set for it.
class TFakeNavigator : public TResultsNavigator {
public:
    TPuntoContatto* NextPoint() override { return Answer("NextPoint"); }
    TPuntoContatto* PreviousPoint() override { return Answer("PreviousPoint"); }
    TPuntoContatto* NextDevice() override { return Answer("NextDevice"); }
    TPuntoContatto* PreviousDevice() override { return Answer("PreviousDevice"); }

    std::vector<QString> Calls;
    TPuntoContatto* Port = nullptr;

private:
    TPuntoContatto* Answer(const char* step) {
        Calls.emplace_back(QString::fromLatin1(step));
        return Port;
    }
};

// A frame on a host widget of 220 x 260 pixels.
class FrameCalcolo : public testing::Test {
protected:
    FrameCalcolo() {
        Host.resize(220, 260);
        Frame = new Tfm_framecalcolo(&Host, &Navigator);
        Host.show();
        Host.layout()->activate();
    }

    template <typename T> T& Control(const char* name) const {
        T* control = Frame->findChild<T*>(QLatin1String(name));
        if (control == nullptr) throw std::runtime_error(name);
        return *control;
    }
    // The frame as shown once the pending events (scroll bars shown or hidden) are handled.
    QImage Shot() const {
        QCoreApplication::processEvents();
        return Frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // A cell's area in the frame's own coordinates.
    QRect CellInFrame(int column, int row) const {
        const QRect cell = Frame->GridCanali().CellRect(column, row);
        if (cell.isEmpty()) return cell;
        return cell.translated(Frame->GridCanali().viewport()->mapTo(Frame, QPoint(0, 0)));
    }
    static QColor Windows(int color) {
        return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }
    // The pixels of a cell matching a test.
    static int Count(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& test) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (test(image.pixelColor(x, y))) ++n;
        return n;
    }

    QWidget Host;
    TFakeNavigator Navigator;
    Tfm_framecalcolo* Frame = nullptr;
    TPuntoContattoUscitaUtente Port;
};

bool IsNear(QColor c, int r, int g, int b, int tolerance = 40) {
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

} // namespace

TEST_F(FrameCalcolo, ControlsTextsAndGrid) {
    EXPECT_EQ(Frame->parentWidget(), &Host);
    EXPECT_EQ(Frame->geometry(), Host.rect()); // fills its parent

    for (const char* name : {"Panel2", "Panel1", "spCalcolo"})
        EXPECT_NE(Frame->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(Control<TImageList>("ImageList1").Count(), 6);
    EXPECT_EQ(&Control<TDrawGrid>("GridCanali"), &Frame->GridCanali());
    for (const char* name : {"Panel1", "spCalcolo", "PanelParametri", "GridParametriGlobali"})
        EXPECT_TRUE(Control<QWidget>(name).isHidden()) << name;
    for (const char* name : {"Panel2", "PanelCanali", "GridCanali"})
        EXPECT_TRUE(Control<QWidget>(name).isVisible()) << name;
    EXPECT_TRUE(Control<QWidget>("Panel2").isAncestorOf(&Control<QWidget>("Panel1")));
    EXPECT_TRUE(Control<QWidget>("Panel1").isAncestorOf(&Control<QLabel>("ImageSemaforo")));

    EXPECT_EQ(Control<QLabel>("PanelCanali").text(), "Canali");
    EXPECT_EQ(Control<QLabel>("PanelParametri").text(), "Parametri");
    const struct {
        const char* Name;
        const char* Text;
        const char* Hint;
    } buttons[] = {
        {"sbPrimo", "<<", "Dispositivo precedente"},
        {"sbIndietro", "<", "Punto di contatto precedente"},
        {"sbAvanti", ">", "Punto di contatto successivo"},
        {"sbUltimo", ">>", "Dispositivo successivo"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(Control<QToolButton>(b.Name).text(), b.Text);
        EXPECT_EQ(Control<QToolButton>(b.Name).toolTip(), b.Hint);
        EXPECT_TRUE(Control<QWidget>("Panel2").isAncestorOf(&Control<QToolButton>(b.Name)));
    }

    // The empty grid: three columns of 40, 50 and 50 pixels, a heading and one empty row of
    // 16 pixels, on the tool-tip colour.
    const TDrawGrid& grid = Frame->GridCanali();
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Color(), Frame->palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(grid.CellRect(0, 0), QRect(0, 0, 40, 16));
    EXPECT_EQ(grid.CellRect(1, 0), QRect(41, 0, 50, 16));
    EXPECT_EQ(grid.CellRect(2, 1), QRect(92, 17, 50, 16));
}

// The texts come from the message file when there is one.
TEST(FrameCalcoloTexts, FromTheMessageFile) {
    TLocale translated(TIniFile::FromBytes("[Fmframecalcolo]\nMSG351=Channels\nMSG556=Previous device\n"
                                           "MSG558=All points within limits\n"));
    const TWidgetTextApplier applier;
    translated.SetTextApplier(&applier);
    Locale = &translated;
    {
        QWidget host;
        Tfm_framecalcolo frame(&host, nullptr);
        EXPECT_EQ(frame.findChild<QLabel*>("PanelCanali")->text(), "Channels");
        EXPECT_EQ(frame.findChild<QToolButton*>("sbPrimo")->toolTip(), "Previous device");
        EXPECT_EQ(frame.findChild<QToolButton*>("sbAvanti")->toolTip(), "Punto di contatto successivo");
        frame.SetState(0);
        EXPECT_EQ(frame.findChild<QLabel*>("ImageSemaforo")->toolTip(), "All points within limits");
    }
    Locale = nullptr;
}

// One port with a correct, an inactive, a too-low and a too-high channel above 40 MHz and two
// channels at or below it, under the recommended limits, painted and checked pixel by pixel.
TEST_F(FrameCalcolo, PaintsThePort) {
    TCanaleTV probe;
    probe.SetModulationType(TCanaleTV::ModPAL);
    probe.SetCalcFrequency(500);
    const double low = ActiveNormativa().GetLevelMin(probe);
    const double high = ActiveNormativa().GetLevelMax(probe);
    ASSERT_LT(low + 2, high);
    Fill(Port, {
                   {"E25", 503.25, (low + high) / 2}, // correct: green
                   {"E30", 543.25, high + 20, false}, // inactive: white, silver text
                   {"E40", 623.25, low - 5},          // too low: red
                   {"E50", 703.25, high},             // at the maximum: green
                   {"E60", 783.25, high + 3.5},       // too high: blue
                   {"R1", 30, 75.5},                  // at or below 40 MHz: white, negated
                   {"R2", 40, 60, false},
               });
    Frame->ShowPoint(&Port);
    const TFrameCalcoloRows& rows = Frame->Rows();
    ASSERT_EQ(rows.RowCount(), 9);
    ASSERT_EQ(rows.SeparatorRow(), 6);
    EXPECT_EQ(Frame->GridCanali().RowCount(), 9);
    EXPECT_EQ(Frame->GridCanali().RowHeight(6), 5);
    EXPECT_EQ(Frame->GridCanali().RowHeight(7), 16);

    const QImage shot = Shot();
    const QString png = QDir(QDir::tempPath()).filePath(QStringLiteral("framecalcolo.png"));
    EXPECT_TRUE(shot.save(png));

    const QColor info = Frame->palette().color(QPalette::ToolTipBase);
    const QColor button = Frame->palette().color(QPalette::Button);
    const QColor white = Windows(ChannelColors::White);
    // Background, read at a corner of the cell that no text reaches.
    auto background = [&](int column, int row) {
        const QRect cell = CellInFrame(column, row);
        EXPECT_FALSE(cell.isEmpty()) << column << "," << row;
        const int x = column == 0 ? cell.right() - 1 : cell.left() + 1;
        return shot.pixelColor(x, cell.top());
    };
    const struct {
        int Row;
        QColor Level;
    } levels[] = {
        {1, Windows(ChannelColors::Green)},
        {2, white},
        {3, Windows(ChannelColors::Red)},
        {4, Windows(ChannelColors::Green)},
        {5, Windows(ChannelColors::Blue)},
        {7, white},
        {8, white},
    };
    for (const auto& l : levels) {
        SCOPED_TRACE(l.Row);
        EXPECT_EQ(background(0, l.Row), white);
        EXPECT_EQ(background(1, l.Row), white);
        EXPECT_EQ(background(2, l.Row), l.Level);
    }
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(background(column, 0), button);
        EXPECT_EQ(CellInFrame(column, 6).height(), 5);
        EXPECT_EQ(Count(shot, CellInFrame(column, 6), [&](QColor c) { return c != info; }), 0);
    }

    // The text colours: black on white and green, white on red and blue, silver throughout an
    // inactive row.
    auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    auto whiteText = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    EXPECT_GT(Count(shot, CellInFrame(0, 1), dark), 5);
    EXPECT_GT(Count(shot, CellInFrame(1, 1), dark), 5);
    EXPECT_GT(Count(shot, CellInFrame(2, 1), dark), 5);
    EXPECT_GT(Count(shot, CellInFrame(2, 3), whiteText), 5);
    EXPECT_GT(Count(shot, CellInFrame(2, 5), whiteText), 5);
    EXPECT_GT(Count(shot, CellInFrame(2, 7), dark), 5);
    for (int row : {2, 8})
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(testing::Message() << column << "," << row);
            const QRect cell = CellInFrame(column, row);
            EXPECT_GT(Count(shot, cell, [](QColor c) { return IsNear(c, 192, 192, 192, 30); }), 5);
            EXPECT_EQ(Count(shot, cell,
                            [](QColor c) { return c.red() < 150 || c.green() < 150 || c.blue() < 150; }),
                      0);
        }
    // Texts: a label sits 5 pixels from the left edge, numbers end 5 pixels from the right.
    auto inkColumns = [&](const QRect& cell, QColor paper) {
        int first = -1, last = -1;
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (!IsNear(shot.pixelColor(x, y), paper.red(), paper.green(), paper.blue(), 20)) {
                    if (first < 0) first = x - cell.left();
                    last = x - cell.left();
                    break;
                }
        return std::pair{first, last};
    };
    const auto [labelFirst, labelLast] = inkColumns(CellInFrame(0, 1), white);
    EXPECT_GE(labelFirst, 5);
    EXPECT_LE(labelFirst, 6);
    const auto [levelFirst, levelLast] = inkColumns(CellInFrame(2, 7), white);
    EXPECT_GE(levelLast, 50 - 5 - 3);
    EXPECT_LE(levelLast, 50 - 5);
    EXPECT_GT(levelLast, levelFirst);
    EXPECT_EQ(rows.Cell(2, 7).Text, "-75.50");
}

TEST_F(FrameCalcolo, EmptyPortAndReleasedChannels) {
    Fill(Port, {{"E25", 503.25, 70}, {"R1", 30, 10}});
    Frame->ShowPoint(&Port);
    EXPECT_EQ(Frame->GridCanali().RowCount(), 4);
    EXPECT_EQ(Frame->GridCanali().RowHeight(2), 5);

    // An empty port: the heading and one empty row of the normal height.
    TPuntoContattoUscitaUtente empty;
    Frame->ShowPoint(&empty);
    EXPECT_EQ(Frame->GridCanali().RowCount(), 2);
    EXPECT_EQ(Frame->GridCanali().RowHeight(1), 16);
    EXPECT_EQ(Control<TDrawGrid>("GridParametriGlobali").RowCount(), 2);
    const QColor info = Frame->palette().color(QPalette::ToolTipBase);
    QImage shot = Shot();
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(Count(shot, CellInFrame(column, 1), [&](QColor c) { return c != info; }), 0);

    // Freed channels paint as empty rows; nullptr shows nothing new.
    Frame->ShowPoint(&Port);
    Frame->ReleaseChannels();
    Frame->ShowPoint(nullptr);
    shot = Shot();
    EXPECT_EQ(Frame->GridCanali().RowCount(), 4);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(Count(shot, CellInFrame(column, 1), [&](QColor c) { return c != info; }), 0);
}

// Each button asks the project for its step and shows the port that comes back; no port
// leaves the display as it was.
TEST_F(FrameCalcolo, ButtonsAskTheProject) {
    const struct {
        const char* Button;
        const char* Step;
    } cases[] = {
        {"sbAvanti", "NextPoint"},
        {"sbIndietro", "PreviousPoint"},
        {"sbUltimo", "NextDevice"},
        {"sbPrimo", "PreviousDevice"},
    };
    int shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        ++shown;
        TPuntoContattoUscitaUtente port;
        std::vector<TChannelSpec> channels;
        for (int i = 0; i < shown; ++i)
            channels.push_back({QString::fromLatin1(c.Step), 100.0 + i, 70});
        Fill(port, channels);
        Navigator.Calls.clear();
        Navigator.Port = &port;
        Control<QToolButton>(c.Button).click();
        ASSERT_EQ(Navigator.Calls.size(), 1u);
        EXPECT_EQ(Navigator.Calls[0], c.Step);
        EXPECT_EQ(Frame->Rows().RowCount(), shown + 1);
        EXPECT_EQ(Frame->Rows().Cell(0, 1).Text, c.Step);

        Navigator.Port = nullptr;
        Control<QToolButton>(c.Button).click();
        EXPECT_EQ(Navigator.Calls.size(), 2u);
        EXPECT_EQ(Frame->Rows().RowCount(), shown + 1);
        EXPECT_EQ(Frame->Rows().Cell(0, 1).Text, c.Step);
    }
}

TEST(FrameCalcoloButtons, WithoutProjectDoNothing) {
    QWidget host;
    Tfm_framecalcolo frame(&host, nullptr);
    frame.findChild<QToolButton*>("sbAvanti")->click();
    EXPECT_EQ(frame.Rows().RowCount(), 2);
}

// The status light: the image and hint of each state; the panel stays hidden.
TEST_F(FrameCalcolo, StatusLight) {
    const int lamps[] = {ChannelColors::Green,  ChannelColors::Red,        ChannelColors::Blue,
                         ChannelColors::Silver, ChannelColors::Incomplete, ChannelColors::Magenta};
    EXPECT_EQ(Frame->State(), -1);
    auto& light = Control<QLabel>("ImageSemaforo");
    const TImageList& images = Control<TImageList>("ImageList1");
    for (int state = 0; state < 6; ++state) {
        SCOPED_TRACE(state);
        Frame->SetState(state);
        EXPECT_EQ(Frame->State(), state);
        EXPECT_EQ(light.toolTip(), TFrameCalcoloRows::StateHint(state));
        const QImage shown = light.pixmap().toImage();
        EXPECT_EQ(shown, images.Image(state).toImage());
        // The lamp's centre is in its state's colour.
        const QColor centre = shown.pixelColor(shown.width() / 2 + 2, shown.height() / 2 + 2);
        const QColor expected = Windows(lamps[state]);
        EXPECT_TRUE(IsNear(centre, expected.red(), expected.green(), expected.blue(), 60))
            << centre.name().toStdString();
        for (int other = 0; other < state; ++other)
            EXPECT_NE(images.Image(other).toImage(), shown) << other;
    }
    EXPECT_TRUE(Control<QWidget>("Panel1").isHidden());

    Frame->SetState(6);
    Frame->SetState(-1);
    EXPECT_EQ(Frame->State(), 5);
    EXPECT_EQ(light.toolTip(), "Dislivello di segnale superato");
    EXPECT_TRUE(images.Image(6).isNull());
}

// More channels than the frame can show: the grid scrolls by rows under its heading.
TEST_F(FrameCalcolo, GridScrollsUnderItsHeading) {
    std::vector<TChannelSpec> channels;
    for (int i = 0; i < 40; ++i)
        channels.push_back({QStringLiteral("C%1").arg(i), 100.0 + i, 70});
    Fill(Port, channels);
    Frame->ShowPoint(&Port);
    TDrawGrid& grid = Frame->GridCanali();
    QScrollBar* bar = grid.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(grid.TopRow(), 1 + bar->maximum());
    // The heading stays on top; the last channel is in view, the first is not.
    EXPECT_EQ(grid.CellRect(0, 0).top(), 0);
    EXPECT_TRUE(grid.CellRect(0, 1).isEmpty());
    const QRect last = grid.CellRect(0, 40);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.bottom(), grid.viewport()->height() - 1);
    EXPECT_EQ(grid.CellRect(0, grid.TopRow()).top(), 17);
    const QImage shot = Shot();
    const QRect heading = CellInFrame(0, 0);
    EXPECT_EQ(shot.pixelColor(heading.left() + 1, heading.top() + 1),
              Frame->palette().color(QPalette::Button));

    // A shorter port brings the grid back within its rows.
    Fill(Port, {{"E21", 471.25, 70}});
    Frame->ShowPoint(&Port);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_FALSE(grid.CellRect(0, 1).isEmpty());
}
