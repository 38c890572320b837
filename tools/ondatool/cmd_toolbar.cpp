// ondatool toolbar-shot OUT.png: the main window's docks and toolbars on a form, with no
// window system: one toolbar floating beside the form, the top dock too short for its first
// row so that the standard toolbar gives way behind its chevron, and the chevron's popup open
// with the items that did not fit. Prints where every toolbar went.

#include "Commands.h"

#include "TlbSampleForm.h"
#include "ToolFiles.h"

#include <QApplication>
#include <QPainter>

namespace {

// The toolbar whose chevron is opened and the one taken off its dock; both names are looked up in
// the sample form.
const QString Standard = QStringLiteral("ToolBarStandard");
const QString Floating = QStringLiteral("ToolBarZoom");

// Tells where a toolbar is for the report, testing in order: a floating toolbar gives its position
// and frame size, a docked one its row, offset and size, and one with neither falls through to the
// last text.
QString Place(TTlbToolbar& toolbar) {
    if (toolbar.IsFloating())
        return QStringLiteral("floating at (%1, %2), frame %3x%4")
            .arg(toolbar.FloatPos().x())
            .arg(toolbar.FloatPos().y())
            .arg(toolbar.FloatFrame()->width())
            .arg(toolbar.FloatFrame()->height());
    if (TTlbDock* dock = toolbar.CurrentDock())
        return QStringLiteral("%1 row %2 at %3, %4x%5")
            .arg(dock->objectName())
            .arg(toolbar.ArrangedRow)
            .arg(toolbar.ArrangedPos)
            .arg(toolbar.width())
            .arg(toolbar.height());
    return QStringLiteral("on the form");
}

// Returns 2 for a wrong argument count, 1 when the chevron or its popup does not appear or the PNG
// cannot be written, else 0.
int ToolbarShot(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: ondatool toolbar-shot OUT.png\n";
        return 2;
    }
    TTlbSampleForm form;
    TTlbToolbar* standard = form.Toolbar(Standard);
    TTlbToolbar* zoom = form.Toolbar(Floating);
    // Items the library draws itself, so that the chevron has something to offer.
    TTlbImageList images(QSize(16, 16));
    const QStringList captions{QStringLiteral("Amplifier"), QStringLiteral("Splitter"), QStringLiteral("Tap"),
                               QStringLiteral("Outlet"), QStringLiteral("Cable")};
    for (const QString& caption : captions)
        images.Add(TTlbSampleForm::Glyph(caption));
    standard->Items().SetSubMenuImages(&images);
    TTlbCustomItem* item = TTlbSampleForm::AddItemButtons(*standard, captions);
    // The images were added in the order of the captions, so i serves as both: "Amplifier" gets
    // image 0, "Cable" image 4. A null item skips the loop.
    for (int i = 0; item && i < captions.size(); ++i)
        standard->Items().Items(standard->Items().IndexOf(item) + i)->SetImageIndex(i);

    form.setGeometry(40, 40, 480, 400);
    form.show();
    form.activateWindow();
    // Pending show and layout events run first, because the next step maps a point through the
    // form's place on the screen and the chevron is read from the arranged toolbar.
    QApplication::processEvents();
    zoom->SetFloatPos(form.mapToGlobal(QPoint(330, 190)));
    zoom->MakeFloatingParent(true);
    QApplication::processEvents();

    TTlbToolbarView& view = standard->View();
    TTlbItemViewer* chevron = view.ViewerOf(&standard->Chevron());
    if (!chevron || !chevron->Shown) {
        err << "toolbar-shot: the standard toolbar shows no chevron\n";
        return 1;
    }
    // The loop is handed only the view and flags, so the chevron has to be the hot item before it
    // starts.
    view.SetHot(chevron);
    RunToolbarLoop(view, LoopOpenPopup | LoopSelectFirst);
    QApplication::processEvents();
    TTlbPopupWindow* popup = view.OpenedWindow();
    if (!popup) {
        err << "toolbar-shot: the chevron's popup did not open\n";
        return 1;
    }

    // The screen as the windows lie on it.
    const QList<QWidget*> windows{&form, zoom->FloatFrame(), popup};
    QRect area;
    for (const QWidget* window : windows)
        area |= window->frameGeometry();
    // A margin of 12 pixels on each side: a leftmost window at x = 40 makes the area begin at 28,
    // and the window is drawn at 12.
    area.adjust(-12, -12, 12, 12);
    QImage shot(area.size(), QImage::Format_RGB32);
    shot.fill(QColor(58, 110, 165));
    QPainter painter(&shot);
    // Later windows cover earlier ones, so the list's order puts the popup on top.
    for (QWidget* window : windows)
        painter.drawPixmap(window->frameGeometry().topLeft() - area.topLeft(), window->grab());
    painter.end();

    // The report comes before the file is written, so a failed write still leaves it printed.
    for (const QString& name : TTlbSampleForm::ToolbarNames())
        out << name << ": " << Place(*form.Toolbar(name)) << '\n';
    // Hidden items are counted in the toolbar and offered ones in the popup, independently, so a
    // difference between them shows in the output.
    int hidden = 0;
    for (const auto& viewer : view.Viewers())
        if (viewer->Overflowed) ++hidden;
    int offered = 0;
    for (const auto& viewer : popup->View().Viewers())
        if (viewer->Shown) ++offered;
    out << "top dock " << form.DockTop->Thickness() << " px, bottom dock " << form.DockBottom->Thickness()
        << " px\n";
    out << "chevron of " << Standard << ": " << hidden << " hidden, popup " << popup->width() << 'x' << popup->height()
        << " with " << offered << " items, first selected: "
        << (popup->View().Hot() ? popup->View().Hot()->Item().Caption() : QString()) << '\n';

    if (!WritePngFile(QStringLiteral("toolbar-shot"), args[0], shot, err)) return 1;
    out << "wrote " << args[0] << " (" << shot.width() << 'x' << shot.height() << ")\n";
    return 0;
}

const TCommandRegistrar ToolbarRegistrar("toolbar-shot", "OUT.png",
                                  "the main window's docks and toolbars: one floating, a chevron popup open",
                                  ToolbarShot, TCommandNeeds::Widgets);

} // namespace
