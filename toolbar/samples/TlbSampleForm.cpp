/*
 * Builds a form with four docks and eight toolbars from a table, drawing its icons in code. The
 * constructor makes the docks and a white central sheet, then walks the table: each entry becomes
 * a toolbar, is filled with buttons and combo boxes, gets its row and order and goes into its
 * dock. The order numbers turn into real positions only in the last step, when the top and bottom
 * docks adopt packed positions.
 */
#include "TlbSampleForm.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

QPixmap TTlbSampleForm::Glyph(const QString& kind) {
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined pixels, which would show around the strokes without this fill.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 120);
    p.setPen(QPen(ink, 1.4));
    if (kind == QLatin1String("Line")) {
        p.drawLine(2, 13, 13, 2);
    } else if (kind == QLatin1String("Rectangle")) {
        p.setBrush(QColor(255, 220, 150));
        p.drawRect(2, 4, 11, 8);
    } else if (kind == QLatin1String("Ellipse")) {
        p.setBrush(QColor(180, 230, 180));
        p.drawEllipse(2, 3, 12, 10);
    } else if (kind == QLatin1String("Polyline")) {
        const QPointF points[] = {{2, 13}, {6, 4}, {10, 11}, {14, 3}};
        p.drawPolyline(points, 4);
    } else if (kind == QLatin1String("ZoomIn") || kind == QLatin1String("ZoomOut")) {
        p.drawEllipse(2, 2, 9, 9);
        p.drawLine(10, 10, 14, 14);
        p.drawLine(4, 6, 9, 6);
        // Both zoom kinds share the lens, the handle and the horizontal stroke; this vertical one
        // turns the minus into a plus.
        if (kind == QLatin1String("ZoomIn")) p.drawLine(6, 4, 6, 9);
    } else if (kind == QLatin1String("Grid")) {
        for (int i = 2; i <= 14; i += 4) {
            p.drawLine(i, 2, i, 14);
            p.drawLine(2, i, 14, i);
        }
    } else if (kind == QLatin1String("Open")) {
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(1, 5, 13, 9);
        p.drawLine(1, 5, 5, 2);
    } else if (kind == QLatin1String("Save")) {
        p.setBrush(QColor(90, 120, 200));
        p.drawRect(2, 2, 12, 12);
        p.fillRect(5, 3, 6, 4, Qt::white);
    } else {
        p.setBrush(QColor(235, 240, 250));
        p.drawRoundedRect(1, 1, 14, 14, 3, 3);
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        // Kinds with the same first letter look alike: Cut, Copy and Connect all get a C. An empty
        // kind leaves the tile blank.
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, kind.left(1));
    }
    return pixmap;
}

namespace {

struct TSampleToolbar {
    const char* Name;
    bool Captioned;
    // A pointer to member, so that an entry can name a dock; the constructor resolves it with
    // this->* once the docks exist.
    TTlbDock* TTlbSampleForm::*Dock;
    int Row;
    int Position;
    QStringList Buttons;
    QStringList Combos; // "width:text"
};

} // namespace

// Kept by hand in the order of the constructor's table; a toolbar added, renamed or moved there
// needs the same change here.
const QStringList& TTlbSampleForm::ToolbarNames() {
    static const QStringList names{QStringLiteral("ToolBarFile"),     QStringLiteral("ToolBarEdit"),
                                   QStringLiteral("ToolBarStandard"), QStringLiteral("ToolBarPrint"),
                                   QStringLiteral("ToolBarFont"),     QStringLiteral("ToolBarDraw"),
                                   QStringLiteral("ToolBarZoom"),     QStringLiteral("ToolBarGrid")};
    return names;
}

QToolButton* TTlbSampleForm::SpeedButton(QWidget* parent, const QString& kind) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("SpeedButton") + kind);
    button->setAutoRaise(true);
    button->setIcon(QIcon(Glyph(kind)));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(kind);
    button->setFixedSize(23, 22);
    return button;
}

// The toolbar takes over each item, so the returned pointer is only borrowed. An empty caption
// list adds nothing and returns nullptr.
TTlbCustomItem* TTlbSampleForm::AddItemButtons(TTlbCustomToolbar& toolbar, const QStringList& captions) {
    TTlbCustomItem* first = nullptr;
    for (const QString& caption : captions) {
        auto item = std::make_unique<TTlbCustomItem>();
        item->SetCaption(caption);
        item->SetHint(caption);
        TTlbCustomItem& added = toolbar.Items().Add(std::move(item));
        if (!first) first = &added;
    }
    return first;
}

TTlbSampleForm::TTlbSampleForm() {
    setWindowTitle(QStringLiteral("Ondaschema"));
    resize(900, 600);
    DockTop = new TTlbDock(this, TTlbDockPosition::dpTop, QStringLiteral("TlbDockTop"));
    DockBottom = new TTlbDock(this, TTlbDockPosition::dpBottom, QStringLiteral("TlbDockBottom"));
    DockLeft = new TTlbDock(this, TTlbDockPosition::dpLeft, QStringLiteral("TlbDockLeft"));
    DockRight = new TTlbDock(this, TTlbDockPosition::dpRight, QStringLiteral("TlbDockRight"));
    for (TTlbDock* dock : {DockTop, DockBottom, DockLeft, DockRight})
        dock->SetBoundLines(AllBoundLines);

    auto* sheet = new QWidget(this);
    // A plain child widget does not paint its palette's background by itself; without this the
    // white would not show.
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(palette);
    SetCentralWidget(sheet);

    const TSampleToolbar toolbars[] = {
        {"ToolBarFile", false, &TTlbSampleForm::DockTop, 0, 0, {"New", "Open", "Save"}, {}},
        {"ToolBarEdit", true, &TTlbSampleForm::DockTop, 0, 1, {"Cut", "Copy", "Paste", "Undo", "Redo", "Delete"}, {}},
        {"ToolBarStandard", true, &TTlbSampleForm::DockTop, 0, 2, {"Select", "Move", "Connect", "Calculate", "Find"}, {}},
        {"ToolBarPrint", true, &TTlbSampleForm::DockTop, 0, 3, {"Print", "Preview"}, {}},
        {"ToolBarFont", true, &TTlbSampleForm::DockTop, 1, 1, {"Bold", "Italic"}, {"120:Arial", "44:10"}},
        {"ToolBarDraw", true, &TTlbSampleForm::DockTop, 1, 0,
         {"Line", "Rectangle", "Ellipse", "Polyline", "Text"}, {"70:Colour", "70:Line"}},
        {"ToolBarZoom", true, &TTlbSampleForm::DockBottom, 0, 0, {"ZoomIn", "ZoomOut", "Fit"}, {"60:100 %"}},
        {"ToolBarGrid", true, &TTlbSampleForm::DockBottom, 0, 1, {"Grid", "Ruler", "Snap"}, {}},
    };
    for (const TSampleToolbar& sample : toolbars) {
        auto* toolbar = new TTlbToolbar(this, QString::fromLatin1(sample.Name));
        toolbar->CloseButton = false;
        if (sample.Captioned) toolbar->setWindowTitle(QString::fromLatin1(sample.Name));
        for (const QString& kind : sample.Buttons)
            SpeedButton(toolbar->Client(), kind);
        for (const QString& combo : sample.Combos) {
            auto* box = new QComboBox(toolbar->Client());
            // Splits at the first colon: "60:100 %" gives a box 60 pixels wide that shows "100 %".
            box->addItem(combo.section(u':', 1));
            box->setFixedSize(combo.section(u':', 0, 0).toInt(), 22);
        }
        // The place is set before docking, so the toolbar enters the dock with its row and order
        // known. Position is an order here, not pixels: Font is created before Draw, yet Draw
        // stands first in row 1 because its 0 is less than Font's 1.
        toolbar->AdoptPlace(sample.Row, sample.Position);
        toolbar->SetCurrentDock(this->*sample.Dock);
    }
    // Docked by their order: the requested positions become their places at full length, as
    // a designer stores them.
    for (TTlbDock* dock : {DockTop, DockBottom})
        dock->AdoptPackedPositions();
}

// A name that finds nothing and a window of another class both end as nullptr through the cast.
TTlbToolbar* TTlbSampleForm::Toolbar(const QString& name) const {
    return qobject_cast<TTlbToolbar*>(FindDockableWindow(name));
}
