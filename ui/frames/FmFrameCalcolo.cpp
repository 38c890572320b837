/*
 * Builds a results panel for one port and keeps it in step with a set of rows held in FRows.
 * ShowPoint loads a port into FRows and fits the grid to it; the grid then paints each cell
 * through a callback that asks FRows for text, alignment and colours, so nothing is stored cell by
 * cell in the widgets here. The four buttons go through Step, which asks the project for another
 * port and hands a non-null answer back to ShowPoint. SetState works apart from the port: it picks
 * a lamp image and a hint by the same index.
 */
#include "FmFrameCalcolo.h"

#include "Canali.h"
#include "Canvas.h"
#include "DrawGrid.h"
#include "ListaCanali.h"
#include "Localizzazione.h"
#include "WidgetTextApplier.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int GridFontPixels = 11;

// The lamp colour of each state of the status light, as the range legend shows them: correct,
// too low, too high, nothing to check, data not available, level spread exceeded.
constexpr std::array<int, TFrameCalcoloRows::StateCount> StateColors{
    ChannelColors::Green,  ChannelColors::Red,        ChannelColors::Blue,
    ChannelColors::Silver, ChannelColors::Incomplete, ChannelColors::Magenta};

QPixmap DrawLamp(const QColor& color) {
    const int size = TImageList::ImageSize;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the area around the lamp must be cleared before
    // painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the rim. With a size of 20 the ellipse runs from 1.5 to 18.5, and
    // half of the 1.2 pixel pen reaches out to 0.9, still inside the image.
    const QRectF lamp(1.5, 1.5, size - 3.0, size - 3.0);
    // Lit from the upper left: a light spot fading into the lamp's colour, a darker rim.
    QRadialGradient light(lamp.center(), lamp.width() / 2,
                          lamp.topLeft() + QPointF(lamp.width() * 0.35, lamp.height() * 0.3));
    light.setColorAt(0.0, color.lighter(170));
    light.setColorAt(0.6, color);
    light.setColorAt(1.0, color.darker(130));
    painter.setBrush(light);
    painter.setPen(QPen(color.darker(220), 1.2));
    painter.drawEllipse(lamp);
    return QPixmap::fromImage(image);
}

// The parent must already have its layout, because the button adds itself there; the order of the
// calls is therefore the order on the bar. Without focus, a click leaves the keyboard focus where
// it was.
QToolButton* SpeedButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(23, 22);
    parent->layout()->addWidget(button);
    return button;
}

// A panel that shows its caption centred (the title bars of the grids).
QLabel* TitlePanel(const char* name, QWidget* parent) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

} // namespace

// The images are appended in the order of StateColors, which makes the list index equal to the
// state number that SetState uses.
TImageList::TImageList(QObject* parent) : QObject(parent) {
    for (int color : StateColors)
        FImages.append(DrawLamp(ColorToQColor(static_cast<TColor>(color))));
}

QPixmap TImageList::Image(int index) const {
    return index >= 0 && index < Count() ? FImages.at(index) : QPixmap();
}

Tfm_framecalcolo::Tfm_framecalcolo(QWidget* parent, TResultsNavigator* project)
    : QWidget(parent), FProject(project) {
    setObjectName(QStringLiteral("fm_framecalcolo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panel2 = new QFrame(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFrameShape(QFrame::StyledPanel);
    auto* bar = new QHBoxLayout(panel2);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    QToolButton* sbPrimo = SpeedButton("sbPrimo", QStringLiteral("<<"), panel2);
    QToolButton* sbIndietro = SpeedButton("sbIndietro", QStringLiteral("<"), panel2);
    QToolButton* sbAvanti = SpeedButton("sbAvanti", QStringLiteral(">"), panel2);
    QToolButton* sbUltimo = SpeedButton("sbUltimo", QStringLiteral(">>"), panel2);
    bar->addStretch(1);
    auto* panel1 = new QFrame(panel2);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* lightLayout = new QHBoxLayout(panel1);
    lightLayout->setContentsMargins(0, 0, 0, 0);
    FImageSemaforo = new QLabel(panel1);
    FImageSemaforo->setObjectName(QStringLiteral("ImageSemaforo"));
    FImageSemaforo->setFixedSize(TImageList::ImageSize, TImageList::ImageSize);
    lightLayout->addWidget(FImageSemaforo);
    bar->addWidget(panel1);
    FImageList = new TImageList(this);
    FImageList->setObjectName(QStringLiteral("ImageList1"));
    layout->addWidget(panel2);

    layout->addWidget(TitlePanel("PanelCanali", this));

    // Both grids take the tool-tip colour. It stays visible wherever PaintChannelCell gets a cell
    // that is not filled.
    const QColor infoColor = palette().color(QPalette::ToolTipBase);
    FGridCanali = new TDrawGrid(this);
    FGridCanali->setObjectName(QStringLiteral("GridCanali"));
    FGridCanali->SetColor(infoColor);
    FGridCanali->SetFixedRows(1);
    FGridCanali->SetDefaultRowHeight(TFrameCalcoloRows::RowHeight);
    // The grid is laid out in pixels, so is its text: 11 pixels (8 points on a 96 dpi screen)
    // of the canvas's sans-serif face fit the rows of 16 pixels and the headings in the
    // columns of 40 and 50.
    QFont gridFont = FGridCanali->font();
    gridFont.setFamilies({QStringLiteral("Liberation Sans"), gridFont.family()});
    gridFont.setPixelSize(GridFontPixels);
    FGridCanali->setFont(gridFont);
    // The callback reads FRows at paint time, so code that changes FRows has to request a repaint
    // itself, as ShowPoint and ReleaseChannels do.
    FGridCanali->SetCellPainter([this](QPainter& painter, int column, int row, const QRect& rect) {
        PaintChannelCell(painter, column, row, rect);
    });
    layout->addWidget(FGridCanali, 1);

    auto* spCalcolo = new QFrame(this);
    spCalcolo->setObjectName(QStringLiteral("spCalcolo"));
    spCalcolo->setFrameShape(QFrame::HLine);
    layout->addWidget(spCalcolo);
    QLabel* panelParametri = TitlePanel("PanelParametri", this);
    layout->addWidget(panelParametri);
    FGridParametriGlobali = new TDrawGrid(this);
    FGridParametriGlobali->setObjectName(QStringLiteral("GridParametriGlobali"));
    FGridParametriGlobali->SetColor(infoColor);
    FGridParametriGlobali->SetFixedRows(1);
    layout->addWidget(FGridParametriGlobali);

    // On the parent, filling it.
    if (parent != nullptr) {
        // A parent that already has a layout keeps it and the frame joins the items there.
        // Otherwise a layout without margins is created, which makes the frame follow the parent's
        // size.
        QLayout* host = parent->layout();
        if (host == nullptr) {
            host = new QVBoxLayout(parent);
            host->setContentsMargins(0, 0, 0, 0);
        }
        host->addWidget(this);
    }

    // The texts are matched by object name, so this has to come after the last named control is
    // created.
    ApplyTexts();

    FGridCanali->SetColCount(TFrameCalcoloRows::ColumnCount);
    for (int column = 0; column < TFrameCalcoloRows::ColumnCount; ++column)
        FGridCanali->SetColWidth(column, TFrameCalcoloRows::ColumnWidths[static_cast<size_t>(column)]);
    // Before the first port this gives two rows, the heading and an empty one.
    FGridCanali->SetRowCount(FRows.RowCount());
    // Hidden controls still exist and are still written to: ShowPoint sets the row count of the
    // parameter grid and SetState sets the lamp inside panel1.
    FGridParametriGlobali->hide();
    panelParametri->hide();
    spCalcolo->hide();
    panel1->hide();

    // Single arrows move by port, double arrows by device. In spite of their names, sbPrimo and
    // sbUltimo go to the previous and next device, not to the first and last.
    connect(sbAvanti, &QToolButton::clicked, this, [this] { Step(&TResultsNavigator::NextPoint); });
    connect(sbIndietro, &QToolButton::clicked, this, [this] { Step(&TResultsNavigator::PreviousPoint); });
    connect(sbUltimo, &QToolButton::clicked, this, [this] { Step(&TResultsNavigator::NextDevice); });
    connect(sbPrimo, &QToolButton::clicked, this, [this] { Step(&TResultsNavigator::PreviousDevice); });
}

Tfm_framecalcolo::~Tfm_framecalcolo() = default;

void Tfm_framecalcolo::ApplyTexts() {
    ApplyFormTexts(*this, QStringLiteral("Tfm_framecalcolo"));
}

// FRows is loaded first, since the row count and heights come from it. Five channels above 40 MHz
// and two at or below it give 1 + 5 + 1 + 2 = 9 rows, with the 5 pixel separator at row 6. Another
// port can have its separator elsewhere, so every height is set again.
void Tfm_framecalcolo::ShowPoint(const TPuntoContatto* port) {
    if (port == nullptr) return;
    FRows.ShowPoint(*port);
    FGridCanali->SetRowCount(FRows.RowCount());
    if (FRows.Channels() != nullptr && FRows.Channels()->IsEmpty()) FGridParametriGlobali->SetRowCount(2);
    for (int row = 0; row < FRows.RowCount(); ++row)
        FGridCanali->SetRowHeight(row, FRows.RowHeightOf(row));
    FGridCanali->viewport()->update();
}

// Ignoring a value out of range keeps FState, the image and the hint in agreement: after state 5,
// a call with 6 still leaves 5 on show.
void Tfm_framecalcolo::SetState(int state) {
    if (state < 0 || state >= TFrameCalcoloRows::StateCount) return;
    FState = state;
    FImageSemaforo->setPixmap(FImageList->Image(state));
    FImageSemaforo->setToolTip(TFrameCalcoloRows::StateHint(state));
}

// The grid's row count and heights are left alone, so a grid of four rows keeps four, painted
// empty, until the next ShowPoint.
void Tfm_framecalcolo::ReleaseChannels() {
    FRows.ReleaseChannels();
    FGridCanali->viewport()->update();
}

// The member pointer names a virtual method, so the call reaches the navigator's own override. A
// null answer leaves the current port displayed.
void Tfm_framecalcolo::Step(TPuntoContatto* (TResultsNavigator::*step)()) {
    if (FProject == nullptr) return;
    if (TPuntoContatto* port = (FProject->*step)()) ShowPoint(port);
}

void Tfm_framecalcolo::PaintChannelCell(QPainter& painter, int column, int row, const QRect& rect) const {
    const TFrameCalcoloRows::TCell cell = FRows.Cell(column, row);
    if (cell.Filled) painter.fillRect(rect, ColorToQColor(static_cast<TColor>(cell.Background)));
    if (cell.Text.isEmpty()) return;
    // The width is measured with the font the painter draws with; another font would shift
    // right-aligned numbers away from their edge.
    const QFontMetrics metrics = painter.fontMetrics();
    const int left = TFrameCalcoloRows::TextLeft(rect.left(), rect.width(),
                                                 metrics.horizontalAdvance(cell.Text), cell.Align);
    const int top = TFrameCalcoloRows::TextTop(rect.top(), rect.height(), metrics.height());
    painter.setPen(cell.Filled ? ColorToQColor(static_cast<TColor>(cell.Font))
                               : palette().color(QPalette::ButtonText));
    // drawText at a point expects the baseline, hence the ascent added to the top of the text.
    painter.drawText(QPoint(left, top + metrics.ascent()), cell.Text);
}
