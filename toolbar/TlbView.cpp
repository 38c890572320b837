/*
 * Builds item viewers for a parent item, lays them out, paints them and runs the menu loop that
 * feeds them input. Item changes mark a view's layout stale; validation or the next paint
 * recomputes it. An opened popup holds a child view, so open menus form a chain that the loop
 * walks from the innermost view outwards. Viewers and views record the outcome in TTlbLoopState,
 * and the loop closes the popups before it carries out a deferred click or help call. FViewers
 * owns the viewers, while FHot, FOpenedViewer and FKeepOrder are plain pointers into it and must
 * be cleared or redirected before a viewer goes.
 */
#include "TlbView.h"

#include "TlbAnimation.h"
#include "TlbGeometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>

// ---- helpers

namespace {

// Duration of a popup's opening animation.
constexpr int PopupAnimationMs = 150;
// Width of a menu's check and arrow column.
constexpr int MenuCheckWidth = 16;

// Asked for anew on each call instead of being kept, so a changed menu palette takes effect at the
// next paint.
QPalette ItemPalette() {
    return QApplication::palette("QMenu");
}

void DrawEdge(QPainter& painter, const QRect& rect, bool sunken) {
    const QPalette palette = ItemPalette();
    qDrawShadeRect(&painter, rect, palette, sunken, 1);
}

// A filled triangle through three points.
void Triangle(QPainter& painter, QPoint a, QPoint b, QPoint c, const QColor& colour) {
    painter.save();
    painter.setPen(colour);
    painter.setBrush(colour);
    const QPoint points[] = {a, b, c};
    painter.drawPolygon(points, 3);
    painter.restore();
}

// A null list counts as 0 wide, which lets size sums run without a test of their own.
// ImageListHeight does the same for the height.
int ImageListWidth(const TTlbImageList* list) {
    return list ? list->ImageSize().width() : 0;
}

int ImageListHeight(const TTlbImageList* list) {
    return list ? list->ImageSize().height() : 0;
}

// Accepts null, so callers can pass the hot viewer without testing it first. A disabled opener
// counts as one that opens nothing.
bool OpensSubmenu(const TTlbItemViewer* viewer) {
    return viewer && viewer->Item().Has(TTlbBehaviour::SubmenuOpener) && viewer->Item().Enabled();
}

// The window a view's popup occupies on the screen (frame included), or its client area.
QRect ScreenRectOf(const TTlbView& view) {
    // A missing or hidden host gives an empty rectangle, which contains no point, so hit tests
    // against such a view simply fail. For a popup the outer window is measured, so its border
    // counts as part of the menu; for a toolbar only the host widget counts.
    QWidget* host = view.HostWindow();
    if (!host || !host->isVisible()) return {};
    QWidget* outer = view.ForPopup() ? host->window() : host;
    return QRect(outer->mapToGlobal(QPoint(0, 0)), outer->size());
}

} // namespace

// ---- hints

bool ShowViewerHint(const TTlbItemViewer& viewer, QPoint globalPos) {
    // Returns whether a tip was shown. An item without a short hint also hides a tip left over
    // from another item. The viewer's area goes along with the text, and Qt takes the tip down
    // once the pointer leaves that rectangle.
    QWidget* host = viewer.View().HostWindow();
    const QString hint = viewer.Item().ShortHint();
    if (!host || hint.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(globalPos, hint, host, viewer.Area.ToQRect());
    return true;
}

// ---- cursors

void ShowViewerCursor(QWidget& window, const TTlbItemViewer* viewer, QPoint globalPos) {
    // The arrow stands unless the viewer's CursorAt accepts the point, which it gets relative to
    // its own area. The window's cursor is set only when the shape differs, so repeated moves over
    // one item cost nothing.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (QWidget* host = viewer ? viewer->View().HostWindow() : nullptr) {
        Qt::CursorShape own = Qt::ArrowCursor;
        if (viewer->CursorAt(host->mapFromGlobal(globalPos) - viewer->Area.TopLeft(), own)) shape = own;
    }
    if (window.cursor().shape() != shape) window.setCursor(shape);
}

// ---- viewers

bool TTlbItemViewer::IsToolbarStyle() const {
    // Toolbar style selects how the item is measured, painted and pressed. IsToolbarSized below is
    // a separate question: it decides whether an image displaces the caption, and it is passed on
    // to the layout. An item in a menu can ask for either one by its options.
    return FView.ForToolbar() || FItem.HasOption(TTlbItemOption::tboToolbarStyle);
}

bool TTlbItemViewer::IsToolbarSized() const {
    return FView.ForToolbar() || FItem.HasOption(TTlbItemOption::tboToolbarSize);
}

// The answer follows the view's current axis. UpdateViewerPositions relies on this when it sets
// another axis for a trial measurement, so the result must not be cached in the viewer.
bool TTlbItemViewer::IsRotated() const {
    return FView.Axis() == TTlbAxis::Vertical && !FItem.HasOption(TTlbItemOption::tboNoRotation) &&
           !FItem.HasOption(TTlbItemOption::tboImageAboveCaption);
}

// The item's own list wins. Otherwise the search goes from this view up through its parents,
// asking at each level the item whose children are shown before the source item that may link to
// it, so the nearest list is used. Null means that no image is drawn or given room.
TTlbImageList* TTlbItemViewer::ImageList() const {
    if (TTlbImageList* own = FItem.Images()) return own;
    for (const TTlbView* view = &FView; view; view = view->ParentView()) {
        if (view->EffectiveParentItem() && view->EffectiveParentItem()->SubMenuImages())
            return view->EffectiveParentItem()->SubMenuImages();
        if (view->SourceItem() && view->SourceItem()->SubMenuImages()) return view->SourceItem()->SubMenuImages();
    }
    return nullptr;
}

// Says only that the item wants an image; callers also test ImageList() before they reserve room
// or draw. A negative index means no image, and CaptionInMenus allows one just in toolbar style.
bool TTlbItemViewer::ShowsImage() const {
    const TTlbShowMode mode = FItem.ShowMode();
    return FItem.ImageIndex() >= 0 &&
           (mode == TTlbShowMode::Automatic || mode == TTlbShowMode::ImageAndCaption ||
            (mode == TTlbShowMode::CaptionInMenus && IsToolbarStyle()));
}

// Image above caption reports a caption even when the text is empty. Otherwise a toolbar-sized
// item with an image needs an explicit caption mode: with image index 3 and mode Automatic the
// caption is left out, while with index -1 the same item shows its caption.
bool TTlbItemViewer::ShowsCaption() const {
    if (FItem.HasOption(TTlbItemOption::tboImageAboveCaption)) return true;
    const TTlbShowMode mode = FItem.ShowMode();
    return !ShownCaption().isEmpty() && (!IsToolbarSized() || FItem.ImageIndex() < 0 ||
                                         mode == TTlbShowMode::CaptionOnly || mode == TTlbShowMode::ImageAndCaption);
}

// An item looks pressed either while the mouse is held on its click part or while its popup is
// open. Both need it to be the hot viewer, so moving the selection away also releases the look.
bool TTlbItemViewer::IsPushed() const {
    return FView.Hot() == this && ((FView.Capture() && FView.PointerOnHot()) || FView.OpenedViewer() == this);
}

// x is relative to the viewer's area. A split button 40 wide in toolbar style clicks for x below
// 29 and opens its popup from 29 on, which matches the parts drawn by PaintToolbarStyle. A plain
// submenu opener has no click part, so a press on it opens its popup instead.
bool TTlbItemViewer::InClickPart(int x, int) const {
    if (FItem.Has(TTlbBehaviour::SplitButton))
        return x < (IsToolbarStyle() ? Area.Width() - 11 : Area.Width() - MenuCheckWidth);
    return !FItem.Has(TTlbBehaviour::SubmenuOpener);
}

// The sizes set here must agree with the offsets used in PaintToolbarStyle and PaintMenuStyle: a
// change to the room for an arrow, an image column or a shortcut has to be made on both sides. A
// menu separator asks for no width of its own, just 8 pixels of height.
void TTlbItemViewer::MeasureItem(const QFont& font, int& width, int& height) {
    const QFontMetrics metrics(font);
    const bool toolbarStyle = IsToolbarStyle();
    const QString caption = ShownCaption();
    if (FItem.Has(TTlbBehaviour::SeparatorItem)) {
        width = toolbarStyle ? 6 : 0;
        height = toolbarStyle ? 6 : 8;
        return;
    }
    // Toolbar items start from 6 pixels each way and add their parts. On a horizontal toolbar a 16
    // by 16 image without a caption gives 6 + 17 = 23 by 22. With a caption 30 wide and 15 high as
    // well, the width is 6 + 36 + 17 = 59 and the height the larger of 21 and 22.
    width = height = toolbarStyle ? 6 : 0;
    const int textWidth = TextWidthNoPrefix(metrics, caption);
    const int textHeight = metrics.height();
    if (!toolbarStyle || ShowsCaption()) {
        if (IsRotated()) {
            width += textHeight;
            height += textWidth + (toolbarStyle ? 6 : 0);
        } else {
            height += textHeight;
            width += textWidth + (toolbarStyle ? 6 : 0);
        }
    }
    const TTlbImageList* images = ImageList();
    if (toolbarStyle) {
        if (ShowsImage() && images) {
            // With a rotated caption, or the image above it, the two are stacked: the image adds
            // to the height and merely sets a minimum width. Otherwise they stand side by side and
            // the roles swap.
            if (IsRotated() || FItem.HasOption(TTlbItemOption::tboImageAboveCaption)) {
                height += ImageListHeight(images);
                width = std::max(width, ImageListWidth(images) + 7);
            } else {
                width += ImageListWidth(images) + 1;
                height = std::max(height, ImageListHeight(images) + 6);
            }
        }
        // A split button's arrow part lies at its right on either axis and takes 11 pixels of
        // width. A plain dropdown arrow takes 8 pixels along the toolbar, so it adds height when
        // the toolbar is vertical.
        if (FItem.Has(TTlbBehaviour::SubmenuOpener)) {
            if (FItem.Has(TTlbBehaviour::SplitButton))
                width += 11;
            else if (FItem.HasOption(TTlbItemOption::tboDropdownArrow))
                (FView.Axis() == TTlbAxis::Vertical ? height : width) += 8;
        }
        return;
    }
    // A menu row is as high as its text plus 4, or its image plus 3, and the image column is
    // scaled to that height. With text 60 by 15, no leading and 16 by 16 images the row is 19 high
    // and the column 19 wide, so the width is 60 + 19 + 6, plus 19 at the right for the arrow:
    // 104. A shortcut text 40 wide adds 40 + 19 - 6, giving 157.
    height = textHeight + metrics.leading() + 4;
    int column = height;
    if (images) {
        height = std::max(height, ImageListHeight(images) + 3);
        column = MulDiv(ImageListWidth(images) + 3, height, ImageListHeight(images) + 3);
    }
    width = textWidth + column + 6;
    const QString shortcut = FItem.ShortCutText();
    if (!shortcut.isEmpty()) width += metrics.horizontalAdvance(shortcut) + height - 6;
    width += height;
}

void TTlbItemViewer::PaintItem(QPainter& painter, const QRect& rect, bool selected, bool pushed, bool) {
    const QPalette palette = ItemPalette();
    if (FItem.Has(TTlbBehaviour::SeparatorItem)) {
        // Decides whether the separator is drawn as a horizontal line. In a menu or a vertical
        // toolbar it is; between items of a horizontal toolbar it is vertical. A separator that
        // stands at a line break turns the other way, since it then divides rows instead of
        // neighbours.
        const bool acrossLine = LineBreakSeparator ? FView.Axis() != TTlbAxis::Vertical
                                                   : !(IsToolbarStyle() && FView.Axis() != TTlbAxis::Vertical);
        if (acrossLine) {
            const int y = rect.center().y();
            qDrawShadeLine(&painter, rect.left() + 2, y, rect.right() - 2, y, palette, true, 1, 0);
        } else {
            const int x = rect.center().x();
            qDrawShadeLine(&painter, x, rect.top() + 2, x, rect.bottom() - 2, palette, true, 1, 0);
        }
        return;
    }
    if (IsToolbarStyle())
        PaintToolbarStyle(painter, rect, selected, pushed);
    else
        PaintMenuStyle(painter, rect, selected);
}

// A TTlbCustomImageList also receives the checked and hot states and can draw differently for
// them; a plain list is told just whether the item is enabled.
void TTlbItemViewer::DrawImage(QPainter& painter, const TTlbImageList& images, int x, int y, bool hot) const {
    if (const auto* custom = qobject_cast<const TTlbCustomImageList*>(&images))
        custom->DrawForItem(painter, x, y, FItem.Checked(), hot, FItem.Enabled(), FItem.ImageIndex());
    else
        images.Draw(painter, x, y, FItem.ImageIndex(), FItem.Enabled());
}

void TTlbItemViewer::PaintToolbarStyle(QPainter& painter, const QRect& rect, bool selected, bool pushed) {
    const QPalette palette = ItemPalette();
    const bool enabled = FItem.Enabled();
    const bool hot = selected && enabled;
    const bool split = FItem.Has(TTlbBehaviour::SplitButton);
    const bool hasArrow =
        FItem.Has(TTlbBehaviour::SubmenuOpener) && (split || FItem.HasOption(TTlbItemOption::tboDropdownArrow));
    const bool vertical = FView.Axis() == TTlbAxis::Vertical;
    QRect content = rect;
    QRect arrow;
    // The arrow is cut off the rectangle before anything is drawn, so image and caption centre
    // themselves in what is left. For a split button from 0 to 39 the content ends at 28 and the
    // arrow part spans 29 to 37, so the drawn border falls where InClickPart changes its answer.
    if (hasArrow) {
        if (split) {
            arrow = QRect(rect.right() - 10, rect.top(), 9, rect.height());
            content.setRight(rect.right() - 11);
        } else if (vertical) {
            arrow = QRect(rect.left(), rect.bottom() - 10, rect.width(), 8);
            content.setBottom(rect.bottom() - 8);
        } else {
            arrow = QRect(rect.right() - 10, rect.top(), 8, rect.height());
            content.setRight(rect.right() - 8);
        }
    }
    // An item that is neither hot nor checked gets no edge at all. The arrow part of a split
    // button has its own edge, sunken while its popup is open but not while the click part is
    // held, which is what the capture flag tells apart.
    if (hot || FItem.Checked()) DrawEdge(painter, split ? content : rect, pushed || FItem.Checked());
    if (split && hot) DrawEdge(painter, arrow, pushed && !FView.Capture());
    if (FItem.Checked() && !hot)
        painter.fillRect(content.adjusted(1, 1, -1, -1), QBrush(palette.color(QPalette::Light), Qt::Dense4Pattern));
    // Image and caption move one pixel down and right to look pressed. An open popup moves them on
    // a plain button but not on a split one, where just a held click part does.
    if (FItem.Checked() || (hot && pushed && (!split || FView.Capture()))) content.translate(1, 1);

    const TTlbImageList* images = ImageList();
    QRect text = content;
    if (ShowsImage() && images) {
        const int w = ImageListWidth(images);
        const int h = ImageListHeight(images);
        const bool above = IsRotated() || FItem.HasOption(TTlbItemOption::tboImageAboveCaption);
        const bool captioned = ShowsCaption();
        // Without a caption the image is centred in the whole content. With one it gets a strip 2
        // pixels larger than itself: an image 16 wide in content starting at 0 has a strip 18
        // wide, is drawn at 1, and the caption's rectangle starts at 17.
        QRect cell;
        if (!captioned)
            cell = content;
        else if (above)
            cell = QRect(content.left(), content.top(), content.width(), h + 2);
        else
            cell = QRect(content.left(), content.top(), w + 2, content.height());
        DrawImage(painter, *images, cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - h) / 2, hot);
        if (above)
            text.setTop(content.top() + h + 1);
        else
            text.setLeft(content.left() + w + 1);
    }
    if (ShowsCaption()) {
        const QString caption = ShownCaption();
        // Accelerator underlines are hidden just in menu bar style, while AccelsShown is off and
        // the system does not ask for permanent keyboard cues. Views that are not in menu bar
        // style show them throughout.
        const bool hidePrefix = !FView.AccelsShown && FView.MenuBarStyle && !KeyboardCuesAlwaysShown();
        const auto draw = [&](const QRect& r) {
            if (IsRotated())
                DrawVerticalText(painter, caption, r, hidePrefix);
            else
                painter.drawText(r, Qt::AlignCenter | (hidePrefix ? Qt::TextHideMnemonic : Qt::TextShowMnemonic),
                                 caption);
        };
        // Disabled text is drawn twice, a light copy one pixel down and right and then the
        // disabled colour over it, which gives an engraved look. Enabled text uses the pen that
        // PaintViewer set before calling.
        if (!enabled) {
            painter.setPen(palette.color(QPalette::Light));
            draw(text.translated(1, 1));
            painter.setPen(palette.color(QPalette::Disabled, QPalette::ButtonText));
        }
        draw(text);
    }
    if (hasArrow) {
        const QPoint c = arrow.center();
        const QColor colour = enabled ? palette.color(QPalette::ButtonText) : palette.color(QPalette::Dark);
        // The arrow of a plain button moves with the pressed content, while that of a split button
        // stays put. On a vertical toolbar a plain button's triangle points left, otherwise it
        // points down.
        const QPoint shift = (!split && pushed) ? QPoint(1, 1) : QPoint();
        if (!split && vertical)
            Triangle(painter, c + QPoint(-1, 2) + shift, c + QPoint(-1, -2) + shift, c + QPoint(-3, 0) + shift, colour);
        else
            Triangle(painter, c + QPoint(-2, -1) + shift, c + QPoint(2, -1) + shift, c + QPoint(0, 1) + shift, colour);
    }
}

void TTlbItemViewer::PaintMenuStyle(QPainter& painter, const QRect& rect, bool selected) {
    const QPalette palette = ItemPalette();
    const bool enabled = FItem.Enabled();
    const TTlbImageList* images = ImageList();
    const int rowHeight = rect.height();
    // The column is recomputed from the row height by the formula in MeasureItem. Text begins
    // after it, so a difference between the two would let the caption run into the shortcut or the
    // arrow.
    const int column = images ? MulDiv(ImageListWidth(images) + 3, rowHeight, ImageListHeight(images) + 3) : rowHeight;
    const bool image = ShowsImage() && images;
    // The highlight leaves out the image column when an image or check mark stands there, and the
    // arrow part of an enabled split button. A disabled item can be selected and highlighted as
    // well, but keeps the disabled text colour.
    if (selected) {
        QRect fill = rect;
        if (image || FItem.Checked()) fill.setLeft(rect.left() + column + 1);
        if (FItem.Has(TTlbBehaviour::SplitButton) && enabled) fill.setRight(rect.right() - MenuCheckWidth);
        painter.fillRect(fill, palette.color(QPalette::Highlight));
    }
    const QRect cell(rect.left(), rect.top(), column, rowHeight);
    if (image) {
        // With an image, a sunken edge and a shift of one pixel stand for the checked state. The
        // tick below is used when there is no image to carry it.
        if (FItem.Checked() || (selected && enabled)) DrawEdge(painter, cell, FItem.Checked());
        const QPoint shift = FItem.Checked() ? QPoint(1, 1) : QPoint();
        DrawImage(painter, *images, cell.left() + (cell.width() - ImageListWidth(images)) / 2 + shift.x(),
                  cell.top() + (cell.height() - ImageListHeight(images)) / 2 + shift.y(), selected && enabled);
    } else if (FItem.Checked()) {
        const QPoint o(cell.center().x() - 2, cell.center().y() + 1);
        painter.save();
        painter.setPen(palette.color(QPalette::ButtonText));
        const QPoint mark[] = {o + QPoint(-2, -2), o + QPoint(0, 0), o + QPoint(4, -4), o + QPoint(4, -3),
                               o + QPoint(0, 1), o + QPoint(-2, -1), o + QPoint(-2, -2)};
        painter.drawPolyline(mark, 7);
        painter.restore();
    }
    const QColor textColour = !enabled  ? palette.color(QPalette::Disabled, QPalette::Text)
                              : selected ? palette.color(QPalette::HighlightedText)
                                         : palette.color(QPalette::Text);
    painter.setPen(textColour);
    const bool hidePrefix = !FView.AccelsShown && FView.MenuBarStyle && !KeyboardCuesAlwaysShown();
    const QRect textRect(rect.left() + column + 3, rect.top(), rect.width() - column - 3, rowHeight);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | (hidePrefix ? Qt::TextHideMnemonic : Qt::TextShowMnemonic),
                     ShownCaption());
    const QString shortcut = FItem.ShortCutText();
    // The text ends one row height before the right edge, which keeps it clear of the submenu
    // arrow. This is the extra height that MeasureItem adds to the width at its end.
    if (!shortcut.isEmpty())
        painter.drawText(QRect(rect.left(), rect.top(), rect.width() - rowHeight, rowHeight),
                         Qt::AlignVCenter | Qt::AlignRight, shortcut);
    if (FItem.Has(TTlbBehaviour::SubmenuOpener)) {
        const QPoint c(rect.right() - MenuCheckWidth / 2, rect.center().y());
        Triangle(painter, c + QPoint(-2, -4), c + QPoint(-2, 4), c + QPoint(2, 0), textColour);
    }
}

// SetHot has already stored the new selection when it calls this or SelectionLost, and it tells
// the old viewer before the new one. A handler that asks the view for its hot viewer during
// SelectionLost therefore gets the new one or null.
void TTlbItemViewer::SelectionGained() {
    if (FItem.OnHotChange) FItem.OnHotChange(FItem, *this, true);
}

void TTlbItemViewer::SelectionLost() {
    if (FItem.OnHotChange) FItem.OnHotChange(FItem, *this, false);
}

// IsPushed depends on the view's capture, so the item has to be painted again once the capture is
// gone.
void TTlbItemViewer::CaptureLost() {
    FView.InvalidateViewer(this);
}

// The nearest toolbar view: the view itself or the first one above it.
static TTlbView* NearestToolbarView(TTlbView* view) {
    for (; view; view = view->ParentView())
        if (view->IsToolbarView()) return view;
    return nullptr;
}

// Handles a press on this viewer, with x and y relative to its area. The click itself is not done
// here: a press on the click part just arms it, and HandleMouseUp completes it. A disabled toolbar
// item in the loop's own view ends the loop, while a disabled menu item swallows the press.
void TTlbItemViewer::HandleMouseDown(int x, int y, bool doubleClick, TTlbLoopState& state) {
    if (!FItem.Enabled()) {
        if (IsToolbarStyle() && &FView == state.LoopView) state.Done = true;
        return;
    }
    if (InClickPart(x, y)) {
        // A menu item needs no preparation, because its click depends on the release alone. A
        // toolbar item closes any open menu and takes the capture, which ties the following events
        // to it until the button is released.
        if (!IsToolbarStyle()) return;
        if (FView.IsToolbarView()) FView.MenusOpenOnHover = false;
        FView.CloseOpenPopups();
        FView.SetCapture(true);
        FView.InvalidateViewer(this);
        return;
    }
    // Read before the popup opens, since MenusOpenOnHover is set a few lines further down. If
    // menus were already open when the opener was pressed, the release closes them; if this press
    // opened the first one, the release leaves it open.
    const bool openOnHoverBefore = FView.IsToolbarView() && FView.MenusOpenOnHover;
    if (FView.OpenedViewer() != this) FView.OpenPopup(*this, false);
    // OpenPopup can end without a window, for example when a popup event removed this viewer. The
    // hover mode and the release flag then stay as they were.
    if (!FView.OpenedWindow()) return;
    if (openOnHoverBefore) state.CloseOnRelease = true;
    if (TTlbView* toolbarView = NearestToolbarView(&FView)) toolbarView->MenusOpenOnHover = true;
    // A double click on an opener opens its popup and at once picks the first shown, enabled,
    // selectable item marked as default in it. Without such an item the popup just stays open. A
    // split button is left out, as are presses on a click part, which have returned above.
    if (doubleClick && !FItem.Has(TTlbBehaviour::SplitButton)) {
        TTlbView* popup = FView.OpenedView();
        for (const auto& viewer : popup->Viewers()) {
            const TTlbCustomItem& item = viewer->Item();
            if (viewer->Shown && item.Visible() && item.Enabled() && item.Has(TTlbBehaviour::SelectableItem) &&
                item.HasOption(TTlbItemOption::tboDefault)) {
                popup->BumpKeepOrder(viewer.get());
                state.Deferred = {TTlbDeferredAction::TKind::ClickItem, &viewer->Item(), true, 0};
                state.Done = true;
                return;
            }
        }
    }
}

// The capture state is read before it is cleared, because it tells whether the press began here. A
// toolbar item needs that press; a menu item does not, so one can press on the toolbar, drag into
// the menu and release on an item to choose it.
void TTlbItemViewer::HandleMouseUp(int x, int y, TTlbLoopState& state) {
    const bool pressed = FView.Capture();
    FView.SetCapture(false);
    if (FView.Hot() == this && FView.PointerOnHot() && FItem.Enabled() && !FItem.Has(TTlbBehaviour::MouseTransparent)) {
        if (InClickPart(x, y)) {
            if (!IsToolbarStyle() || pressed) {
                FView.BumpKeepOrder(this);
                const bool inLoopToolbar = state.LoopView && !state.LoopView->ForPopup() && &FView == state.LoopView;
                state.Deferred = {TTlbDeferredAction::TKind::ClickItem, &FItem, !inLoopToolbar, 0};
                state.Done = true;
            }
        } else if (&FView == state.LoopView && FView.IsToolbarView() && state.CloseOnRelease) {
            // A release on an opener closes its menu when the press found menus already open.
            // Otherwise the loop goes on with the menu showing.
            state.Done = true;
        }
    } else if (&FView == state.LoopView && FView.IsToolbarView()) {
        state.Done = true;
    }
}

// ---- the menu loop

class TTlbMenuLoop : public TTlbCaptureLoop {
public:
    explicit TTlbMenuLoop(TTlbView& view) : FView(view) {
        FState.LoopView = &view;
        FTipTimer.setSingleShot(true);
        QObject::connect(&FTipTimer, &QTimer::timeout, [this] { ToolTipDue(); });
    }

    // Starts the loop with the view's layout made current first, since hit tests use the viewers'
    // areas. The press that caused the loop was made before it could receive events, so it is
    // handed to the hot viewer here. That can already settle the outcome, and the loop then ends
    // before Start returns.
    void Start(unsigned options, std::optional<QPoint> pressPoint, bool doubleClick) {
        TTlbSession& session = TTlbSession::Of();
        FView.ValidateLayout();
        FView.MenusOpenOnHover = (options & LoopOpenPopup) != 0;
        FView.LoopActive = true;
        FLastPos = pressPoint.value_or(session.PointerPos());
        session.BeginLoop(*this, FView.HostWindow());
        if ((options & LoopFromMouse) && pressPoint) {
            if (TTlbItemViewer* hot = FView.Hot()) {
                const QPoint local = LocalTo(*hot, *pressPoint);
                hot->HandleMouseDown(local.x(), local.y(), doubleClick, FState);
                if (FState.Done) {
                    Finish(false);
                    return;
                }
                // Clears what HandleMouseDown may have set because LoopOpenPopup switched the
                // hover mode on beforehand. Without this, releasing the starting press would close
                // the menu it had just opened.
                FState.CloseOnRelease = false;
            }
        }
        if (FView.MenusOpenOnHover && FView.Hot() && FView.OpenedViewer() != FView.Hot())
            FView.OpenHotPopup((options & LoopSelectFirst) != 0);
    }

    bool LoopEvent(QObject*, QEvent* event) override {
        const bool consumed = Dispatch(event);
        // Finish may have run inside Dispatch. It moves the loop object into the view's
        // FFinishedLoop, so FRunning can still be read here, and the hint must not be set again
        // after Finish cleared it.
        if (FRunning) UpdateHint();
        return consumed;
    }

    void LoopCancelled(bool widgetGone) override {
        // The window is detached first because Finish works on the view's window while it closes
        // popups and lays out. The cancelled flag makes Finish drop a click or help request
        // already recorded.
        if (widgetGone) FView.DetachWindow();
        Finish(true);
    }

    // The loop ends from outside its own events (its view goes).
    void Abandon() {
        // Used by the view's Shutdown. With FRunning false a later Finish returns at once, so no
        // deferred action follows and the view, which is being taken apart, is not laid out again.
        FRunning = false;
        TTlbSession::Of().EndLoop(*this);
    }

private:
    // Returns whether the event is consumed. A mouse press can be let through to its target; the
    // other events end here, even those nothing was done with.
    bool Dispatch(QEvent* event) {
        switch (event->type()) {
        case QEvent::KeyPress:
            KeyPressed(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::MouseMove:
            MouseMoved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            return MousePressed(mouse->button(), mouse->globalPosition().toPoint(),
                                event->type() == QEvent::MouseButtonDblClick);
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            MouseReleased(mouse->button(), mouse->globalPosition().toPoint());
            break;
        }
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint global = wheel->globalPosition().toPoint();
            if (TTlbItemViewer* target = TargetViewer()) {
                const QPoint local = LocalTo(*target, global);
                target->HandleMouseWheel(wheel->angleDelta().y(), local.x(), local.y());
            }
            break;
        }
        default:
            break; // key releases, shortcuts and context menus are dropped
        }
        return true;
    }

    static QPoint LocalTo(const TTlbItemViewer& viewer, QPoint global) {
        QWidget* host = viewer.View().HostWindow();
        const QPoint client = host ? host->mapFromGlobal(global) : global;
        return client - viewer.Area.TopLeft();
    }

    TTlbView* Innermost() { return FView.InnermostView(); }

    // The views from the innermost open popup out to the loop's view.
    std::vector<TTlbView*> Chain() {
        // Innermost view first, ending at the loop's view even if that has a parent. The list is
        // built on each call, because handling one event can open or close popups.
        std::vector<TTlbView*> chain;
        for (TTlbView* v = Innermost(); v; v = v == &FView ? nullptr : v->ParentView())
            chain.push_back(v);
        return chain;
    }

    TTlbView* CapturedView() {
        for (TTlbView* v : Chain())
            if (v->Capture()) return v;
        return nullptr;
    }

    TTlbItemViewer* TargetViewer() {
        // A captured view receives the mouse wherever the pointer is, so a button pressed on the
        // toolbar also gets its release from outside. Without a capture the innermost view whose
        // hot viewer is under the pointer is chosen.
        if (TTlbView* captured = CapturedView()) return captured->Hot();
        for (TTlbView* v : Chain())
            if (v->Hot() && v->PointerOnHot()) return v->Hot();
        return nullptr;
    }

    TTlbView* TargetView() {
        if (TTlbView* captured = CapturedView()) return captured;
        // Unlike TargetViewer, this also accepts a view whose pointer is inside but not on the hot
        // item, such as over a separator.
        for (TTlbView* v : Chain())
            if ((v->Hot() && v->PointerOnHot()) || v->PointerInside) return v;
        return nullptr;
    }

    // Moves the selection of one view to the pointer and decides what to do about its submenu.
    // Views in toolbar form react at once; menus go through timer 0, which opens the hot item's
    // popup, and timer 1, which closes the open one. delay is shared along the chain and starts at
    // -1, so the system's menu delay is read at most once per move.
    void HoverView(TTlbView& v, QPoint global, int& delay) {
        v.TrackPointer(global, true);
        TTlbItemViewer* hot = v.Hot();
        if (v.PointerInside && v.OpenedViewer() != hot && (v.OpenedWindow() || OpensSubmenu(hot))) {
            if (v.ForToolbar()) {
                // A toolbar shown inside the chain, such as the chevron's popup, opens menus on
                // hover from the start. The loop's own view does so once a press or key has
                // switched the mode on.
                if (&v != &FView && !v.Capture()) v.MenusOpenOnHover = true;
                if (v.MenusOpenOnHover) {
                    v.CloseOpenPopups();
                    if (OpensSubmenu(hot) && !hot->Item().Has(TTlbBehaviour::NoHoverOpen)) v.OpenPopup(*hot, false);
                }
            } else {
                if (delay < 0) delay = MenuDelay();
                if (!v.TimerRunning(0)) v.ArmTimer(1, delay);
                // Timer 0 is restarted when the pointer has reached another item and left running
                // while it stays on the same one, so small movements do not put off the opening.
                if (!(v.TimerRunning(0) && v.FOpenTimerFor == hot)) {
                    v.ArmTimer(0, delay);
                    v.FOpenTimerFor = hot;
                }
            }
        }
        // In a popup too tall for its limit, a pointer in an arrow zone starts a timer that
        // scrolls every 100 ms, and starting one direction stops the other. Leaving both zones, or
        // the view, stops them. A timer already running is not restarted, as constant movement
        // would otherwise keep it from firing.
        if (v.HeightLimit > 0 && v.HostWindow() && (v.UpZone || v.DownZone)) {
            const QPoint client = v.HostWindow()->mapFromGlobal(global);
            const bool inside = v.PointerInside;
            if (inside && v.UpZone && client.y() < ScrollZoneHeight) {
                v.DisarmTimer(3);
                if (!v.TimerRunning(2)) v.ArmTimer(2, 100);
            } else if (inside && v.DownZone && client.y() >= v.HeightLimit - ScrollZoneHeight) {
                v.DisarmTimer(2);
                if (!v.TimerRunning(3)) v.ArmTimer(3, 100);
            } else {
                v.DisarmTimer(2);
                v.DisarmTimer(3);
            }
        }
    }

    void UpdateHover(QPoint global) {
        int delay = -1;
        if (TTlbView* captured = CapturedView()) {
            HoverView(*captured, global, delay);
            return;
        }
        // Inner views come first, so when an outer view closes its popups here, their views have
        // already been handled. Opening a popup runs the item's popup events, after which the loop
        // may have ended, hence the test in each round.
        for (TTlbView* v : Chain()) {
            HoverView(*v, global, delay);
            if (!FRunning) return;
        }
    }

    void MouseMoved(QPoint global) {
        // Hover handling needs a real change of position: a move event repeated at the same point
        // does not take the selection back from one made by key. The viewer's own HandleMouseMove
        // gets such events too.
        if (global != FLastPos) {
            FLastPos = global;
            UpdateHover(global);
            if (!FRunning) return;
            UpdateToolTip();
            UpdateCursor(global);
        }
        if (TTlbItemViewer* target = TargetViewer()) {
            const QPoint local = LocalTo(*target, global);
            target->HandleMouseMove(local.x(), local.y());
        }
    }

    bool OnChainPopup(QPoint global) {
        for (TTlbView* v : Chain())
            if (v->ForPopup() && ScreenRectOf(*v).contains(global)) return true;
        return false;
    }

    // Returns false when the press ended the loop and is to reach the widget under it. Presses on
    // an open popup of the chain skip the outside tests and go straight to the target viewer. The
    // middle button is swallowed, and the right one does no more than end the loop when pressed
    // outside.
    bool MousePressed(Qt::MouseButton button, QPoint global, bool doubleClick) {
        FLastPos = global;
        CancelToolTip();
        if (button == Qt::MiddleButton) return true;
        if ((button == Qt::LeftButton || button == Qt::RightButton) && !OnChainPopup(global)) {
            const QRect own = ScreenRectOf(FView);
            // A press elsewhere ends the loop and goes on to where it was made.
            if (FView.ForPopup() || !own.contains(global)) {
                Finish(false);
                return false;
            }
            if (button == Qt::LeftButton) {
                // The press may come without a preceding move, so the hot viewer is brought up to
                // date before it is tested. A left press on a bare part of the toolbar, or on an
                // item transparent to the mouse, ends the loop and goes on to the toolbar window.
                UpdateHover(global);
                if (!FRunning) return true;
                TTlbItemViewer* hot = FView.Hot();
                if (!hot || !FView.PointerOnHot() || hot->Item().Has(TTlbBehaviour::MouseTransparent)) {
                    Finish(false);
                    return false;
                }
            }
        }
        if (button != Qt::LeftButton) return true;
        // The flag belongs to a single press: it is cleared here and set again by HandleMouseDown
        // if this press finds menus open on hover.
        FState.CloseOnRelease = false;
        UpdateHover(global);
        if (!FRunning) return true;
        if (TTlbItemViewer* target = TargetViewer()) {
            const QPoint local = LocalTo(*target, global);
            target->HandleMouseDown(local.x(), local.y(), doubleClick, FState);
        }
        if (FRunning && FState.Done) Finish(false);
        return true;
    }

    void MouseReleased(Qt::MouseButton button, QPoint global) {
        if (button != Qt::LeftButton) return;
        FLastPos = global;
        UpdateHover(global);
        if (!FRunning) return;
        if (TTlbItemViewer* target = TargetViewer()) {
            const QPoint local = LocalTo(*target, global);
            target->HandleMouseUp(local.x(), local.y(), FState);
            if (FRunning && FState.Done) Finish(false);
            return;
        }
        // A release over nothing: the loop goes on over another view or in a popup loop.
        TTlbView* view = TargetView();
        if (view && view->Capture()) view->SetCapture(false);
        if (!(view && (view != &FView || FView.ForPopup()))) Finish(false);
    }

    void KeyPressed(const QKeyEvent& event) {
        CancelToolTip();
        int key = event.key();
        // While the left button is held, keys are ignored so that they cannot move the selection
        // in the middle of a click. F1 is let through.
        if ((QGuiApplication::mouseButtons() & Qt::LeftButton) && key != Qt::Key_F1) return;
        TTlbView* view = Innermost();
        // The hot viewer sees the key before the view does. HandleKey sets a key it used to 0, so
        // what is left at the end is a key nobody wanted, and it is tried as an accelerator if it
        // has a printable character.
        if (TTlbItemViewer* hot = view->Hot()) hot->HandleKeyDown(key, event.modifiers());
        if (key != 0) view->HandleKey(key, event.modifiers(), FState);
        if (!FRunning) return;
        if (FState.Done) {
            Finish(false);
            return;
        }
        if (key != 0 && !event.text().isEmpty() && event.text()[0].isPrint()) Character(event.text()[0]);
    }

    void Character(QChar character) {
        TTlbView* view = Innermost();
        bool unique = false;
        if (TTlbItemViewer* match = view->FindAccelerator(character, false, unique)) {
            view->SetHot(match);
            view->ScrollSelectedIntoView();
            // A single match acts as if Return had been pressed on it. With several matches the
            // selection just moves, and since FindAccelerator starts behind the hot viewer, typing
            // the character again goes to the next one.
            if (unique) {
                int enter = Qt::Key_Return;
                view->HandleKey(enter, Qt::NoModifier, FState);
                if (FRunning && FState.Done) Finish(false);
            }
            return;
        }
        if ((character == u' ' || character == u'-') && !FView.ForPopup() && !FView.OpenedWindow() &&
            AppHasActiveWindow()) {
            FState.Deferred.Kind = TTlbDeferredAction::TKind::SystemMenuKey;
            Finish(false);
            return;
        }
        TlbBeep();
    }

    // The cursor of the selected viewer under the pointer, else the arrow, on the window the
    // pointer is over (the popup's or the toolbar's) and on the loop's own while it holds
    // the mouse.
    void UpdateCursor(QPoint global) {
        TTlbItemViewer* target = TargetViewer();
        TTlbView* view = target ? &target->View() : TargetView();
        QWidget* over = view ? view->HostWindow() : nullptr;
        if (over) ShowViewerCursor(*over, target, global);
        if (QWidget* own = FView.HostWindow(); own && own != over) ShowViewerCursor(*own, target, global);
    }

    // The application's hint: the long hint of the innermost selection.
    void UpdateHint() {
        QString hint;
        for (TTlbView* v : Chain())
            if (v->Hot()) {
                hint = v->Hot()->Item().LongHint();
                break;
            }
        TTlbSession::Of().SetApplicationHint(hint);
    }

    // The tooltip of the innermost view's selected item under the pointer, after the style's
    // delay: shown when the view shows hints or the item asks for its hint, and the view is
    // not captured.
    void UpdateToolTip() {
        TTlbView* view = Innermost();
        TTlbItemViewer* hot = view->Hot();
        const bool wanted = hot && view->PointerOnHot() && !view->Capture() &&
                            (view->ShowHintsStyle || hot->Item().HasOption(TTlbItemOption::tboShowHint)) &&
                            !hot->Item().ShortHint().isEmpty();
        if (!wanted) {
            CancelToolTip();
            return;
        }
        // A tip already pending or shown for the same viewer is left alone, so moving within an
        // item neither delays nor hides it.
        if (FTipView == view && FTipViewer == hot) return;
        CancelToolTip();
        FTipView = view;
        FTipViewer = hot;
        const QStyle* style = QApplication::style();
        FTipTimer.start(style ? style->styleHint(QStyle::SH_ToolTip_WakeUpDelay) : 700);
    }

    void ToolTipDue() {
        // During the delay a popup may have opened or the selection moved, so the tip appears just
        // when the same view is still innermost and the same viewer still hot. FLastPos puts it at
        // the newest pointer position, not where the wait began.
        if (FRunning && FTipView && FTipView == Innermost() && FTipView->Hot() == FTipViewer)
            ShowViewerHint(*FTipViewer, FLastPos);
    }

    void CancelToolTip() {
        FTipTimer.stop();
        FTipView = nullptr;
        FTipViewer = nullptr;
        QToolTip::hideText();
    }

    // Leaves the loop and carries out its deferred action; the loop object is freed.
    void Finish(bool cancelled) {
        if (!FRunning) return;
        // Cleared before anything else, so a nested call made while popups close returns at once
        // and the ending runs a single time.
        FRunning = false;
        TTlbSession& session = TTlbSession::Of();
        session.EndLoop(*this);
        TTlbView& view = FView;
        view.SetCapture(false);
        view.LoopActive = false;
        session.SetApplicationHint(QString());
        CancelToolTip();
        // The timers are stopped while the chain is still complete. CloseOpenPopups shortens it,
        // and a timer left running could open a submenu in a closing view.
        for (TTlbView* v : Chain())
            v->DisarmAllTimers();
        view.CloseOpenPopups();
        view.TrackPointer(session.PointerPos(), false);
        view.AccelsShown = false;
        view.SetHot(nullptr);
        // AccelsShown has just been switched off, and marking the layout stale also asks for a
        // repaint of the window, which takes the underlines away.
        view.InvalidateLayout();
        view.TryValidateLayout();
        // A cancelled loop yields an empty action, so neither click nor help follows. The click is
        // posted last, when the popups are closed and the view is no longer in a loop, so its
        // handler is free to start another one.
        const TTlbDeferredAction deferred = cancelled ? TTlbDeferredAction() : FState.Deferred;
        const TTlbCustomItem::TClickHandle click =
            deferred.Kind == TTlbDeferredAction::TKind::ClickItem && deferred.Item ? deferred.Item->ClickHandle()
                                                                                     : TTlbCustomItem::TClickHandle();
        // The loop may still be on the stack: the view keeps it until its next loop.
        view.FFinishedLoop = std::move(view.FMenuLoop);
        switch (deferred.Kind) {
        case TTlbDeferredAction::TKind::ClickItem:
            TTlbCustomItem::PostClick(click);
            break;
        case TTlbDeferredAction::TKind::Help:
            if (session.OnHelp) session.OnHelp(deferred.HelpContext);
            break;
        case TTlbDeferredAction::TKind::SystemMenuKey: // there is no system menu
        case TTlbDeferredAction::TKind::None:
            break;
        }
    }

    TTlbView& FView;
    TTlbLoopState FState;
    QPoint FLastPos;
    QTimer FTipTimer;
    QPointer<TTlbView> FTipView;
    TTlbItemViewer* FTipViewer = nullptr; // compared, not used, until FTipView shows it hot
    bool FRunning = true;
};

// Starts a loop for a toolbar view; the call does nothing for a popup, while another loop runs in
// the session, or while this view still holds one. The three flags reset here may be left over
// from the previous loop: SkipAnimation, for one, would suppress the first menu's animation.
void RunToolbarLoop(TTlbView& view, unsigned options, std::optional<QPoint> pressPoint, bool doubleClick) {
    if (view.ForPopup() || TTlbSession::Of().LoopRunning() || view.FMenuLoop) return;
    view.MenusOpenOnHover = false;
    view.SkipAnimation = false;
    view.OpensLeftward = false;
    // The loop that ended last was kept because its methods might have been running; it can go now
    // that a new one begins. Start can likewise finish within this call, and the new loop then
    // moves to FFinishedLoop while Start is still on the stack.
    TTlbCaptureLoop::Release(view.FFinishedLoop);
    view.FMenuLoop = std::make_unique<TTlbMenuLoop>(view);
    view.FMenuLoop->Start(options, pressPoint, doubleClick);
}

// ---- views

TTlbView::TTlbView(TTlbView* parentView, TTlbCustomItem* parentItem, QWidget* window, bool forToolbar,
                   bool useKeepOrder)
    : FParentView(parentView), FSourceItem(parentItem), FWindow(window), FForToolbar(forToolbar),
      FForPopup(!forToolbar), FUseKeepOrder(useKeepOrder) {
    // Timers 0 and 1, for opening and closing submenus, fire once. The later ones, for scrolling,
    // repeat until disarmed, which keeps the menu moving while the pointer rests in an arrow zone.
    for (size_t n = 0; n < FTimers.size(); ++n) {
        FTimers[n] = std::make_unique<QTimer>();
        FTimers[n]->setSingleShot(n < 2);
        connect(FTimers[n].get(), &QTimer::timeout, this, [this, n] { TimerFired(int(n)); });
    }
    // The view listens to the item it was made for and to the item whose children it shows; the
    // two differ when the first links to the second. Shutdown undoes both registrations.
    if (FSourceItem) FSourceItem->RegisterListener(this);
    SetEffectiveParentItem(FSourceItem ? FSourceItem->EffectiveItem() : nullptr);
    // While this constructor runs, ChevronButtonItem resolves to the base class version, since a
    // derived view does not exist yet. A chevron supplied by a derived class therefore gets its
    // viewer at a later rebuild.
    RebuildViewers();
}

TTlbView::~TTlbView() {
    Shutdown();
}

// Takes the view apart while the object itself may live on: a discarded popup calls it well before
// it is deleted, and the destructor's call then returns at once. FShutDown is set first so that
// notifications, pointer tracking and layout requests arriving meanwhile do nothing.
void TTlbView::Shutdown() {
    if (FShutDown) return;
    FShutDown = true;
    if (FMenuLoop) FMenuLoop->Abandon();
    TTlbCaptureLoop::Release(FMenuLoop);
    TTlbCaptureLoop::Release(FFinishedLoop);
    // Tells a toolbar above that the next popup should appear without animation, and has its
    // opener repainted without the pressed look. This must come before FParentView is cleared.
    if (FParentView && FParentView->IsToolbarView()) {
        FParentView->SkipAnimation = true;
        if (FParentView->FOpenedViewer) FParentView->InvalidateViewer(FParentView->FOpenedViewer);
    }
    CloseOpenPopups();
    DisarmAllTimers();
    if (FEffectiveParentItem) FEffectiveParentItem->UnregisterListener(this);
    if (FSourceItem) FSourceItem->UnregisterListener(this);
    FEffectiveParentItem = nullptr;
    FSourceItem = nullptr;
    FParentView = nullptr;
    FHot = nullptr;
    FOpenedViewer = nullptr;
    FKeepOrder.clear();
    FViewers.clear();
}

void TTlbView::SetEffectiveParentItem(TTlbCustomItem* item) {
    if (item == FEffectiveParentItem) return;
    if (FEffectiveParentItem) FEffectiveParentItem->UnregisterListener(this);
    FEffectiveParentItem = item;
    if (item) item->RegisterListener(this);
}

TTlbView* TTlbView::OpenedView() const {
    return FOpenedWindow ? &FOpenedWindow->View() : nullptr;
}

TTlbView* TTlbView::RootView() {
    TTlbView* root = this;
    while (root->FParentView)
        root = root->FParentView;
    return root;
}

TTlbView* TTlbView::InnermostView() {
    TTlbView* view = this;
    while (TTlbView* opened = view->OpenedView())
        view = opened;
    return view;
}

TTlbItemViewer* TTlbView::ViewerAt(int index) const {
    return index >= 0 && index < ViewerCount() ? FViewers[size_t(index)].get() : nullptr;
}

int TTlbView::IndexOfViewer(const TTlbItemViewer* viewer) const {
    for (size_t i = 0; i < FViewers.size(); ++i)
        if (FViewers[i].get() == viewer) return int(i);
    return -1;
}

// Takes a point in the window's client coordinates and considers shown viewers, so items that
// overflowed or are scrolled out cannot be hit, whatever area they hold.
TTlbItemViewer* TTlbView::ViewerAtPoint(QPoint point) const {
    for (const auto& viewer : FViewers)
        if (viewer->Shown && viewer->Area.Contains(point)) return viewer.get();
    return nullptr;
}

TTlbItemViewer* TTlbView::ViewerOf(const TTlbCustomItem* item) const {
    for (const auto& viewer : FViewers)
        if (&viewer->Item() == item) return viewer.get();
    return nullptr;
}

// ---- building the viewers

void TTlbView::AppendViewersOf(TTlbCustomItem* parent, std::vector<std::unique_ptr<TTlbItemViewer>>& into,
                               int hops) {
    // An inline group gets a viewer of its own, directly followed by those of its children. The
    // group's viewer takes no room, as UpdateViewerPositions does not make it a layout candidate.
    for (int i = 0; i < parent->Count(); ++i) {
        TTlbCustomItem* child = parent->Items(i);
        into.push_back(child->CreateViewer(*this));
        if (!child->Has(TTlbBehaviour::InlineSubitems)) continue;
        int childHops = hops;
        TTlbCustomItem* inner = child;
        bool tooFar = false;
        while (inner->LinkSubitems()) {
            // The number of links followed is passed down the recursion, so groups that link to
            // each other in a circle stop after MaxLinkHops. The group at which the limit is
            // passed is listed without its children.
            if (++childHops > TTlbCustomItem::MaxLinkHops) {
                tooFar = true;
                break;
            }
            inner = inner->LinkSubitems();
        }
        if (!tooFar) AppendViewersOf(inner, into, childHops);
    }
}

// Popups, selection and keep order are dropped before the viewers they point to are destroyed. The
// keep order is filled before the chevron's viewer is added, so the chevron is not part of it, and
// the chevron stays last in FViewers, which InsertViewersFor counts on.
void TTlbView::RebuildViewers() {
    CloseOpenPopups();
    SetHot(nullptr);
    FOpenedViewer = nullptr;
    FKeepOrder.clear();
    FViewers.clear();
    if (FEffectiveParentItem) AppendViewersOf(FEffectiveParentItem, FViewers, 0);
    if (FUseKeepOrder)
        for (const auto& viewer : FViewers)
            FKeepOrder.push_back(viewer.get());
    if (TTlbCustomItem* chevron = ChevronButtonItem()) FViewers.push_back(chevron->CreateViewer(*this));
    InvalidateLayout();
}

void TTlbView::InsertViewersFor(TTlbCustomItem* item) {
    // A child of an inline group, or an inline group itself, rebuilds the whole list.
    if (item->Parent() != FEffectiveParentItem || item->Has(TTlbBehaviour::InlineSubitems)) {
        RebuildViewers();
        return;
    }
    const int index = FEffectiveParentItem->IndexOf(item);
    // Without a following sibling the viewer goes to the end, but before the chevron. Otherwise it
    // goes in front of the sibling's viewer, found by item, because inline groups can make viewer
    // and child indexes differ. With A, B and the chevron, an item inserted between A and B takes
    // position 1.
    size_t position = FViewers.size() - (ChevronButtonItem() ? 1 : 0);
    if (index + 1 < FEffectiveParentItem->Count()) {
        const TTlbCustomItem* next = FEffectiveParentItem->Items(index + 1);
        for (size_t i = 0; i < FViewers.size(); ++i)
            if (&FViewers[i]->Item() == next) {
                position = i;
                break;
            }
    }
    std::unique_ptr<TTlbItemViewer> viewer = item->CreateViewer(*this);
    if (FUseKeepOrder) FKeepOrder.push_back(viewer.get());
    FViewers.insert(FViewers.begin() + qsizetype(position), std::move(viewer));
}

// The pointers to the viewer are cleared before it is erased from FViewers, which destroys it.
// SetHot still needs it alive, as it calls its SelectionLost.
void TTlbView::RemoveViewer(TTlbItemViewer* viewer) {
    if (FOpenedViewer == viewer) CloseOpenPopups();
    if (FHot == viewer) SetHot(nullptr);
    if (FOpenTimerFor == viewer) FOpenTimerFor = nullptr;
    std::erase(FKeepOrder, viewer);
    std::erase_if(FViewers, [&](const std::unique_ptr<TTlbItemViewer>& v) { return v.get() == viewer; });
}

void TTlbView::RemoveViewersFor(TTlbCustomItem* item) {
    if (item->Has(TTlbBehaviour::InlineSubitems) || item->Parent() != FEffectiveParentItem) {
        // Rebuilt without the item: it is still in the tree while its deletion is announced.
        CloseOpenPopups();
        SetHot(nullptr);
        FKeepOrder.clear();
        FViewers.clear();
        if (FEffectiveParentItem) AppendViewersOf(FEffectiveParentItem, FViewers, 0);
        // Walking up the parents removes the viewers of the item and of its descendants, which an
        // inline group had placed in the same list.
        std::erase_if(FViewers, [&](const std::unique_ptr<TTlbItemViewer>& v) {
            for (const TTlbCustomItem* i = &v->Item(); i; i = i->Parent())
                if (i == item) return true;
            return false;
        });
        if (FUseKeepOrder)
            for (const auto& viewer : FViewers)
                FKeepOrder.push_back(viewer.get());
        if (TTlbCustomItem* chevron = ChevronButtonItem()) FViewers.push_back(chevron->CreateViewer(*this));
        InvalidateLayout();
        return;
    }
    // Matches are collected first, since RemoveViewer changes FViewers and would upset a loop
    // running over it.
    std::vector<TTlbItemViewer*> gone;
    for (const auto& viewer : FViewers)
        if (&viewer->Item() == item) gone.push_back(viewer.get());
    for (TTlbItemViewer* viewer : gone)
        RemoveViewer(viewer);
    InvalidateLayout();
}

void TTlbView::ItemNotify(TTlbCustomItem* ancestor, bool, TTlbCustomItem* item, int, TTlbChangeKind kind) {
    if (FShutDown) return;
    // True when the news comes through a source item that links elsewhere. Its own children are
    // not shown by this view, so just a new link or new images matter and the other kinds are
    // dropped.
    const bool parentChannel = ancestor == FSourceItem && FSourceItem != FEffectiveParentItem;
    if (parentChannel) {
        if (kind == TTlbChangeKind::LinkChanged) {
            SetEffectiveParentItem(FSourceItem->EffectiveItem());
            RebuildViewers();
            RefreshActions();
        } else if (kind == TTlbChangeKind::SubMenuImagesChanged) {
            for (TTlbView* v = this; v; v = v->OpenedView())
                v->InvalidateLayout();
        } else {
            return;
        }
        TryValidateLayout();
        return;
    }
    switch (kind) {
    case TTlbChangeKind::ChildInserted:
        // Marked stale before the viewers change, so a repaint request made in between does not
        // use old areas. The new layout follows at the end of the method, unless an update is in
        // progress or the view is loading.
        InvalidateLayout();
        InsertViewersFor(item);
        break;
    case TTlbChangeKind::ChildDeleting:
        RemoveViewersFor(item);
        break;
    case TTlbChangeKind::LinkChanged:
        if (ancestor == FSourceItem) SetEffectiveParentItem(FSourceItem->EffectiveItem());
        RebuildViewers();
        break;
    case TTlbChangeKind::BeginUpdate:
        BeginUpdate();
        break;
    case TTlbChangeKind::EndUpdate:
        EndUpdate();
        break;
    case TTlbChangeKind::Repaint:
        for (const auto& viewer : FViewers)
            if (&viewer->Item() == item) InvalidateViewer(viewer.get());
        break;
    case TTlbChangeKind::Relayout:
        InvalidateLayout();
        break;
    case TTlbChangeKind::RecreateViewer:
        InvalidateLayout();
        for (size_t i = 0; i < FViewers.size(); ++i)
            if (&FViewers[i]->Item() == item) ReplaceViewer(i);
        break;
    case TTlbChangeKind::NameChanged:
        return;
    case TTlbChangeKind::SubMenuImagesChanged:
        // ImageList searches up through the parent views, so open submenus may show these images
        // too and need a new layout as well.
        for (TTlbView* v = this; v; v = v->OpenedView())
            v->InvalidateLayout();
        break;
    }
    TryValidateLayout();
}

// The new viewer takes the old one's place in FViewers and in the keep order, so the item keeps
// its rank. A hot viewer is forgotten without SelectionLost, and an open popup is closed while the
// old viewer still exists; the assignment at the end destroys it.
void TTlbView::ReplaceViewer(size_t index) {
    std::unique_ptr<TTlbItemViewer>& viewer = FViewers[index];
    std::unique_ptr<TTlbItemViewer> fresh = viewer->Item().CreateViewer(*this);
    std::replace(FKeepOrder.begin(), FKeepOrder.end(), viewer.get(), fresh.get());
    if (FHot == viewer.get()) FHot = nullptr;
    if (FOpenedViewer == viewer.get()) CloseOpenPopups();
    viewer = std::move(fresh);
}

// The dying item is just forgotten, with no unregistering. When it supplied the shown children
// their viewers go too, but the chevron gets a fresh one, unless it is the item being destroyed.
// When it is the source item of a popup, the parent closes that popup.
void TTlbView::ItemDestroying(TTlbCustomItem& item) {
    if (&item == FEffectiveParentItem) {
        FEffectiveParentItem = nullptr;
        CloseOpenPopups();
        SetHot(nullptr);
        FKeepOrder.clear();
        FViewers.clear();
        if (TTlbCustomItem* chevron = ChevronButtonItem(); chevron && chevron != &item)
            FViewers.push_back(chevron->CreateViewer(*this));
    }
    if (&item == FSourceItem) {
        FSourceItem = nullptr;
        if (FParentView) FParentView->CloseOpenPopups();
    }
}

// ---- layout

void TTlbView::BeginUpdate() {
    ++FUpdateDepth;
}

void TTlbView::EndUpdate() {
    // Updates nest, and the layout waits for the outermost end: after two BeginUpdate calls the
    // first EndUpdate lowers the depth to 1 and does nothing more. A surplus EndUpdate is ignored.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0) TryValidateLayout();
}

// Does no layout itself. The repaint it requests is enough to bring one about in a view host,
// whose paintEvent validates before it paints; callers that need the new positions at once call
// ValidateLayout.
void TTlbView::InvalidateLayout() {
    FLayoutCurrent = false;
    if (FWindow) FWindow->update();
}

// Moving controls and resizing the window can lead back here, and FRelaying stops that recursion.
// It is cleared on an exception too, or the view could not be laid out again; the layout stays
// stale then, so the next request retries it.
void TTlbView::ValidateLayout() {
    if (!FLayoutCurrent && !FRelaying && !FShutDown) {
        FRelaying = true;
        try {
            Relayout();
        } catch (...) {
            FRelaying = false;
            throw;
        }
        FRelaying = false;
    }
}

// Holds back during updates and loading. ValidateLayout does not, so painting or opening a popup
// inside an update still works with current positions.
void TTlbView::TryValidateLayout() {
    if (FUpdateDepth == 0 && !Loading()) ValidateLayout();
}

// Works in two ways. With moveControls false it answers how large the view would be with the given
// axis and wrap length, and the viewers keep their positions. With true it also stores the result
// in the viewers, places the hosted controls and takes over the scroll state. Either way the
// view's own axis is the old one again afterwards.
TTlbLayoutResult TTlbView::UpdateViewerPositions(bool moveControls, TTlbAxis axis, int chevronLength, int chevronStart,
                                                 int wrapLength, QSize startSize, bool* changed) {
    const TTlbAxis savedAxis = FAxis;
    // MeasureItem asks the view for its axis to decide about rotation and arrow room, so the axis
    // being tried must be in place during measuring.
    FAxis = axis;
    const QFont font = ItemFont();
    QFont bold = font;
    bold.setBold(true);
    const TTlbCustomItem* chevron = ChevronButtonItem();
    std::vector<TTlbLayoutItem> items(FViewers.size());
    for (size_t i = 0; i < FViewers.size(); ++i) {
        TTlbCustomItem& item = FViewers[i]->Item();
        TTlbLayoutItem& record = items[i];
        record.Chevron = &item == chevron;
        record.Separator = item.Has(TTlbBehaviour::SeparatorItem);
        record.ToolbarSized = FViewers[i]->IsToolbarSized();
        record.KeepSeparatorAfterWrap = item.Has(TTlbBehaviour::KeepSeparatorAfterWrap);
        record.AlignFar = item.Has(TTlbBehaviour::AlignFar);
        if (record.Chevron) continue;
        QWidget* control = nullptr;
        const bool isControl = dynamic_cast<TTlbControlItem*>(&item) != nullptr;
        if (isControl) control = item.HostedControl();
        record.Control = isControl;
        // A chevron popup lists the same items as its toolbar, so equal indexes should mean the
        // same item, and the comparison confirms it. It takes the items that overflowed there plus
        // the visible separators, and no hosted controls, which stay in the toolbar's window.
        if (ChevronSourceView) {
            const TTlbItemViewer* source = ChevronSourceView->ViewerAt(int(i));
            record.Candidate = !isControl && item.Visible() && source && &source->Item() == &item &&
                               (source->Overflowed || record.Separator);
        } else if (isControl) {
            // isHidden reports an explicit hide, not an invisible parent, so the controls count
            // even before the toolbar itself is on the screen. A control that has moved to another
            // window is left out.
            record.Candidate = control && control->parentWidget() == FWindow && !control->isHidden();
        } else if (item.Has(TTlbBehaviour::InlineSubitems)) {
            record.Candidate = false;
        } else {
            record.Candidate = item.Visible();
        }
        if (!record.Candidate) continue;
        if (isControl) {
            record.Size = control->size();
            continue;
        }
        // An item asking for a viewer of another class is measured by one: its own from now on
        // when the layout is kept, else one made for the measuring.
        std::unique_ptr<TTlbItemViewer> measuring;
        if (item.ViewerNeedsRecreate(*FViewers[i])) {
            if (moveControls)
                ReplaceViewer(i);
            else
                measuring = item.CreateViewer(*this);
        }
        TTlbItemViewer& viewer = measuring ? *measuring : *FViewers[i];
        int w = 0;
        int h = 0;
        // Default items are painted bold by PaintViewer, so they are measured bold; otherwise
        // their captions could be cut off.
        viewer.MeasureItem(item.HasOption(TTlbItemOption::tboDefault) ? bold : font, w, h);
        record.Size = QSize(w, h);
    }
    TTlbLayoutParams params;
    params.Axis = axis;
    params.ChevronLength = chevronLength;
    params.ChevronStart = chevronStart;
    params.WrapLength = wrapLength;
    params.ForToolbar = FForToolbar;
    params.ChevronPopup = ChevronSourceView != nullptr;
    params.HeightLimit = HeightLimit;
    params.ScrollPos = ScrollPos;
    params.StartSize = startSize;
    // The layout works on indexes, so the pointers are translated in their order, most recently
    // used first.
    if (FUseKeepOrder)
        for (TTlbItemViewer* viewer : FKeepOrder)
            params.KeepOrder.push_back(IndexOfViewer(viewer));
    TTlbLayoutResult result = LayoutViewers(items, params);
    FAxis = savedAxis;
    if (!moveControls) return result;

    bool anyChange = false;
    const QSize client = FWindow ? FWindow->size() : QSize();
    for (size_t i = 0; i < FViewers.size(); ++i) {
        TTlbItemViewer& viewer = *FViewers[i];
        const TTlbLayoutSlot& slot = result.Slots[i];
        if (items[i].Control) {
            QWidget* control = viewer.Item().HostedControl();
            // Only the view whose window holds the control places it (a chevron popup shows
            // the same items without their controls).
            if (control && control->parentWidget() == FWindow) {
                // An overflowed control cannot be seen, so it must not take the keyboard focus by
                // Tab either.
                static_cast<TTlbControlItem&>(viewer.Item()).SetInTabOrder(!slot.Overflowed);
                // A control without a place is moved past the lower right corner and not hidden.
                // Hiding it would make isHidden true, and the next layout would no longer count it
                // as a candidate, so it could not come back when there is room.
                if (slot.Shown && control->geometry() != slot.Area.ToQRect())
                    control->setGeometry(slot.Area.ToQRect());
                else if (!slot.Shown && (slot.Overflowed || slot.Scrolled))
                    control->move(client.width(), client.height());
            }
        }
        if (viewer.Area != slot.Area || viewer.Shown != slot.Shown || viewer.Overflowed != slot.Overflowed ||
            viewer.Scrolled != slot.Scrolled || viewer.LineBreakSeparator != slot.LineBreak)
            anyChange = true;
        viewer.Area = slot.Area;
        viewer.Shown = slot.Shown;
        viewer.Overflowed = slot.Overflowed;
        viewer.Scrolled = slot.Scrolled;
        viewer.LineBreakSeparator = slot.LineBreak;
    }
    if (result.ChevronNeeded)
        if (TTlbCustomItem* chevronItem = ChevronButtonItem()) chevronItem->SetEnabled(result.ChevronEnabled);
    ScrollPos = result.ScrollPos;
    UpZone = result.UpZone;
    DownZone = result.DownZone;
    if (changed) *changed = anyChange;
    return result;
}

void TTlbView::Relayout() {
    bool changed = false;
    const TTlbLayoutResult result =
        UpdateViewerPositions(true, FAxis, ChevronLength, ChevronStart, WrapLength, RelayoutStartSize(), &changed);
    UnwrappedSize = result.BaseSize;
    WrappedLines = result.WrappedLines;
    // Set before the size is applied, so code that runs during the resize finds a finished layout
    // and can ask for single viewers to be repainted.
    FLayoutCurrent = true;
    ApplyContentSize(result.NewSize);
    if (changed && FWindow) FWindow->update();
}

void TTlbView::ApplyContentSize(QSize size) {
    if (FWindow) FWindow->resize(size);
}

QFont TTlbView::ItemFont() const {
    return QApplication::font("QMenu");
}

// ---- selection

void TTlbView::SetCapture(bool capture) {
    if (capture == FCapture) return;
    FCapture = capture;
    if (!capture && FHot) FHot->CaptureLost();
}

// Whether the pointer is over this view's window and not over a popup opened above it.
static bool PointerOverView(const TTlbView& view, QPoint global) {
    if (!ScreenRectOf(view).contains(global)) return false;
    for (const TTlbView* above = view.OpenedView(); above; above = above->OpenedView())
        if (ScreenRectOf(*above).contains(global)) return false;
    return true;
}

void TTlbView::SetHot(TTlbItemViewer* viewer) {
    const QPoint pointer = TTlbSession::Of().PointerPos();
    // Tells whether the pointer is truly on the viewer: over this window, not over a popup above
    // it, and not on another viewer. While captured just the click part counts, so dragging from a
    // split button's face to its arrow releases the pressed look.
    const auto pointerOn = [&](const TTlbItemViewer* v) {
        if (!v || !FWindow || !PointerOverView(*this, pointer)) return false;
        const QPoint client = FWindow->mapFromGlobal(pointer);
        if (ViewerAtPoint(client) != v) return false;
        return !FCapture || v->InClickPart(client.x() - v->Area.Left, client.y() - v->Area.Top);
    };
    // The selection stays, but the pointer may have left or re-entered the item. During a press
    // that changes whether it looks pressed, so it is repainted.
    if (viewer == FHot) {
        const bool on = pointerOn(viewer);
        if (on != FPointerOnHot) {
            FPointerOnHot = on;
            if (FCapture && viewer && viewer->Item().Has(TTlbBehaviour::RedrawOnPress)) InvalidateViewer(viewer);
        }
        return;
    }
    // The capture ends while FHot is still the old viewer, so that one gets the CaptureLost call.
    if (FCapture) SetCapture(false);
    TTlbItemViewer* old = FHot;
    FHot = viewer;
    FPointerOnHot = pointerOn(viewer);
    if (old) {
        if (old->Item().Has(TTlbBehaviour::RedrawOnHot)) InvalidateViewer(old);
        old->SelectionLost();
    }
    if (viewer) {
        if (viewer->Item().Has(TTlbBehaviour::RedrawOnHot)) InvalidateViewer(viewer);
        viewer->SelectionGained();
    }
}

// Works out which viewer the pointer selects and passes it to SetHot. A popup or a view in a
// running loop starts from its present selection, while an idle toolbar starts from none, so
// leaving it clears the highlight. Without allowSelection an existing selection can move but no
// first one is made.
void TTlbView::TrackPointer(std::optional<QPoint> screenPoint, bool allowSelection) {
    if (FShutDown) return;
    const bool loopRuns = RootView()->LoopActive;
    TTlbItemViewer* candidate = (FForPopup || loopRuns) ? FHot : nullptr;
    const bool wasInside = PointerInside;
    if (screenPoint && FWindow && PointerOverView(*this, *screenPoint)) {
        PointerInside = true;
        // Over a popup's separator, or over a bare spot of an idle toolbar, nothing stays
        // selected. A toolbar in a loop keeps its selection there, so its open menu does not lose
        // its item.
        if (FForPopup || !loopRuns) candidate = nullptr;
        if (allowSelection || FHot) {
            TTlbItemViewer* under = ViewerAtPoint(FWindow->mapFromGlobal(*screenPoint));
            if (under && under->Item().Has(TTlbBehaviour::SelectableItem)) candidate = under;
        }
    } else {
        PointerInside = false;
    }
    // During a press the selection is frozen, and SetHot then merely updates whether the pointer
    // is on it.
    if (FCapture) candidate = FHot;
    if (FForPopup && candidate) {
        // A popup drops its selection as the pointer leaves, unless it has a submenu open from an
        // opener, whose item should stay marked while the pointer travels there.
        if (wasInside && !PointerInside && !FCapture && !(FOpenedViewer && OpensSubmenu(candidate)))
            candidate = nullptr;
        // On the way into a submenu the pointer may cross other items of the parent, which selects
        // them and starts timers. On arrival the parent's selection goes back to the item that
        // opened this popup, and its timers are stopped, so the submenu is not closed under the
        // pointer.
        if (PointerInside && FParentView) {
            if (FParentView->FOpenedViewer && FParentView->FHot != FParentView->FOpenedViewer)
                FParentView->SetHot(FParentView->FOpenedViewer);
            FParentView->DisarmTimer(0);
            FParentView->DisarmTimer(1);
        }
    }
    SetHot(candidate);
}

// Items scrolled out of a tall menu count, since key handling can bring them into view with
// ScrollSelectedIntoView. Items that overflowed into the chevron's popup are neither shown nor
// scrolled and are passed over.
static bool IsSelectable(const TTlbItemViewer& viewer) {
    return (viewer.Shown || viewer.Scrolled) && viewer.Item().Visible() && viewer.Item().Has(TTlbBehaviour::SelectableItem);
}

// Goes round in a circle from the given viewer; null starts at the first viewer, or the last when
// going back. With 5 viewers, going back from index 0 gives (0 + 4) % 5 = 4. Returns null when no
// other viewer qualifies, not the starting one.
TTlbItemViewer* TTlbView::StepSelectable(TTlbItemViewer* from, bool forward) const {
    const int count = ViewerCount();
    if (count == 0) return nullptr;
    int index = IndexOfViewer(from);
    for (int step = 0; step < count; ++step) {
        if (index < 0)
            index = forward ? 0 : count - 1;
        else
            index = (index + (forward ? 1 : count - 1)) % count;
        TTlbItemViewer* viewer = FViewers[size_t(index)].get();
        if (viewer == from) break;
        if (IsSelectable(*viewer)) return viewer;
    }
    return nullptr;
}

// An item marked SkipAsFirst is passed over, but is still taken when nothing else can be selected.
TTlbItemViewer* TTlbView::InitialSelectable() const {
    TTlbItemViewer* first = nullptr;
    for (const auto& viewer : FViewers) {
        if (!IsSelectable(*viewer)) continue;
        if (!first) first = viewer.get();
        if (!viewer->Item().Has(TTlbBehaviour::SkipAsFirst)) return viewer.get();
    }
    return first;
}

// Searches in up to four passes, an earlier one winning: marked accelerators of enabled items,
// then of disabled ones, then first letters of captions without a mark, again enabled before
// disabled. explicitOnly stops after the first two. unique tells the caller whether it may act at
// once or should just move the selection.
TTlbItemViewer* TTlbView::FindAccelerator(QChar character, bool explicitOnly, bool& unique) const {
    unique = false;
    const int count = ViewerCount();
    if (count == 0 || character.isNull()) return nullptr;
    const QChar wanted = character.toUpper();
    // The search begins behind the hot viewer and wraps round. With 4 viewers and index 2 hot the
    // order is 3, 0, 1, 2, so the hot viewer itself is found last and repeated typing visits the
    // matches in turn.
    const int start = FHot ? IndexOfViewer(FHot) + 1 : 0;
    const auto matches = [&](const TTlbItemViewer& viewer, bool byFirstLetter, bool enabled) {
        if (!IsSelectable(viewer) || !viewer.ShowsCaption() || viewer.Item().Enabled() != enabled) return false;
        const QString caption = viewer.ShownCaption();
        const QChar accel = LastAccelChar(caption);
        if (!byFirstLetter) return !accel.isNull() && accel.toUpper() == wanted;
        if (!accel.isNull() || caption.isEmpty()) return false;
        const QChar first = StripAccelerators(caption).at(0);
        return first != u' ' && first.toUpper() == wanted;
    };
    for (int pass = 0; pass < (explicitOnly ? 2 : 4); ++pass) {
        const bool byFirstLetter = pass >= 2;
        const bool enabled = pass % 2 == 0;
        for (int step = 0; step < count; ++step) {
            const int index = (start + step) % count;
            TTlbItemViewer* viewer = FViewers[size_t(index)].get();
            if (!matches(*viewer, byFirstLetter, enabled)) continue;
            // A disabled match counts as unique, as enabled ones were looked for before it. For an
            // enabled one the remaining viewers of the round are checked; those before it have
            // already failed the same test.
            unique = !enabled;
            if (enabled) {
                unique = true;
                for (int more = step + 1; more < count; ++more)
                    if (matches(*FViewers[size_t((start + more) % count)], byFirstLetter, enabled)) unique = false;
            }
            return viewer;
        }
    }
    return nullptr;
}

// Moves a used item to the front of the keep order. An item in the chevron's popup is passed on to
// the toolbar's viewer at the same index, as the order is kept there. The last line then repeats
// this up the chain, so using a menu's item also counts as using its opener.
void TTlbView::BumpKeepOrder(TTlbItemViewer* viewer) {
    if (!viewer) return;
    if (ChevronSourceView) {
        if (TTlbItemViewer* source = ChevronSourceView->ViewerAt(IndexOfViewer(viewer)))
            ChevronSourceView->BumpKeepOrder(source);
    } else if (FUseKeepOrder) {
        auto it = std::find(FKeepOrder.begin(), FKeepOrder.end(), viewer);
        if (it != FKeepOrder.end()) {
            FKeepOrder.erase(it);
            FKeepOrder.insert(FKeepOrder.begin(), viewer);
            // A new order matters at once if the item had overflowed, since it may now get a place
            // on the toolbar. An item already shown needs no new layout.
            if (!FLayoutCurrent || viewer->Overflowed) {
                InvalidateLayout();
                ValidateLayout();
            }
        }
    }
    if (FParentView && FParentView->FOpenedViewer) FParentView->BumpKeepOrder(FParentView->FOpenedViewer);
}

// ---- popups

TTlbPopupWindow* TTlbView::OpenPopup(TTlbItemViewer& viewer, bool selectFirst) {
    CloseOpenPopups();
    TTlbCustomItem& item = viewer.Item();
    TTlbCustomItem* effective = item.EffectiveItem();
    if (effective != &item) effective->FirePopupEvent(item, true);
    item.FirePopupEvent(item, false);
    if (FShutDown || !FWindow || IndexOfViewer(&viewer) < 0) return nullptr;

    TTlbView* chevronSource = item.ChevronSourceView();
    TTlbCustomItem* popupItem = chevronSource ? chevronSource->SourceItem() : &item;
    auto* window = new TTlbPopupWindow(this, popupItem);
    try {
        TTlbPopupView& view = window->View();
        // The popup was built as a menu and is turned into a toolbar here, with the toolbar's
        // hints and colour. Its layout is done further down, after ChevronSourceView is set,
        // because that picks the items to show.
        if (chevronSource) {
            view.ChevronSourceView = chevronSource;
            view.SetForToolbar(true);
            view.ShowHintsStyle = chevronSource->ShowHintsStyle;
            view.EraseColor = QApplication::palette().color(QPalette::Button);
            view.InvalidateLayout();
        }
        // The anchor comes from the viewer's area, and the popup events may have changed the
        // items, so this view's layout is made current first.
        ValidateLayout();
        const TTlbRect anchor = viewer.Area.Offset(FWindow->mapToGlobal(QPoint(0, 0)).x(),
                                                   FWindow->mapToGlobal(QPoint(0, 0)).y());
        // A view with a placement area passes it on to its popup, so nested menus stay within the
        // area chosen for the first.
        const TTlbRect area = PlacementArea.IsEmpty() ? WorkAreaOf(anchor) : PlacementArea;
        view.PlacementArea = area;
        // A chevron popup wraps its items at the available width, while a menu is limited in
        // height and scrolls beyond it. An area 1080 high gives a limit of 1074.
        if (chevronSource)
            view.WrapLength = area.Width() - 6;
        else
            view.HeightLimit = area.Height() - 6;
        view.InvalidateLayout();
        view.ValidateLayout();
        if (selectFirst) view.SetHot(view.InitialSelectable());

        TTlbPopupRequest request;
        // A chevron popup is both popup and toolbar, so menus opened from it are placed like those
        // of a toolbar and not as submenus beside a menu.
        const bool submenu = FForPopup && !FForToolbar;
        request.Kind = chevronSource                       ? TTlbPopupKind::Chevron
                       : submenu                           ? TTlbPopupKind::Submenu
                       : FAxis == TTlbAxis::Vertical       ? TTlbPopupKind::FromVertical
                                                           : TTlbPopupKind::FromToolbar;
        request.HasAnchor = true;
        request.Anchor = anchor;
        request.WorkArea = area;
        request.Size = window->size();
        request.ParentVertical = FAxis == TTlbAxis::Vertical;
        request.ParentOpensLeftward = OpensLeftward;
        request.VerticalToolbar = chevronSource && chevronSource->Axis() == TTlbAxis::Vertical;
        const QPoint origin = FWindow->mapToGlobal(QPoint(0, 0));
        for (const auto& v : FViewers)
            if (v->Shown) request.ParentViewers.push_back(v->Area.Offset(origin.x(), origin.y()));
        const TTlbPopupPlacement placement = PlacePopup(request);
        window->move(placement.Position);
        view.OpensLeftward = placement.OpensLeftward;
        window->Slide = placement.Slide;
        // The popup joins the chain before it is shown, so input and painting during the showing
        // already see it. If the showing fails, the catch block takes it out again and discards
        // the window.
        FOpenedViewer = &viewer;
        FOpenedWindow = window;
        if (IsToolbarView()) InvalidateViewer(&viewer);
        view.PaintInOrder = true;
        window->ShowPopup();
    } catch (...) {
        if (FOpenedWindow == window) {
            FOpenedWindow = nullptr;
            FOpenedViewer = nullptr;
        }
        window->Discard();
        throw;
    }
    return window;
}

void TTlbView::OpenHotPopup(bool selectFirst) {
    if (OpensSubmenu(FHot)) OpenPopup(*FHot, selectFirst);
}

// Both pointers are cleared before the popup is taken down, because its Shutdown reaches back into
// this view and must find nothing open. Deeper popups are closed first. On a toolbar the next
// popup then skips its animation, which makes moving from menu to menu immediate.
void TTlbView::CloseOpenPopups() {
    TTlbItemViewer* opened = FOpenedViewer;
    TTlbPopupWindow* window = FOpenedWindow;
    FOpenedViewer = nullptr;
    FOpenedWindow = nullptr;
    if (window) {
        window->View().CloseOpenPopups();
        window->Discard();
        if (IsToolbarView()) SkipAnimation = true;
    }
    if (opened) InvalidateViewer(opened);
}

// ---- painting

void TTlbView::InvalidateViewer(TTlbItemViewer* viewer) {
    // With a stale layout there is nothing to do, as InvalidateLayout has already asked for the
    // whole window. Hosted controls paint themselves.
    if (!viewer || !FLayoutCurrent || !FWindow || !viewer->Shown || viewer->Area.IsEmpty() ||
        dynamic_cast<TTlbControlItem*>(&viewer->Item()))
        return;
    // While the opening animation runs it supplies the popup's picture, so it is ended for the
    // change to show.
    if (auto* popup = qobject_cast<TTlbPopupWindow*>(FWindow->window())) popup->FinishAnimation();
    viewer->NeedsFullRedraw = true;
    FWindow->update(viewer->Area.ToQRect());
}

// Sets font and pen for the viewer's PaintItem, which relies on them: the toolbar style draws
// enabled captions with this pen. save and restore keep one item's settings from reaching the
// next.
void TTlbView::PaintViewer(TTlbItemViewer& viewer, QPainter& painter) {
    if (!viewer.Shown || viewer.Area.IsEmpty() || dynamic_cast<TTlbControlItem*>(&viewer.Item())) return;
    viewer.NeedsFullRedraw = false;
    const QPalette palette = ItemPalette();
    const bool selected = &viewer == FHot;
    QFont font = ItemFont();
    if (viewer.Item().HasOption(TTlbItemOption::tboDefault)) font.setBold(true);
    painter.save();
    painter.setFont(font);
    QColor colour = viewer.IsToolbarStyle() ? palette.color(QPalette::ButtonText) : palette.color(QPalette::Text);
    if (selected && !viewer.IsToolbarStyle()) colour = palette.color(QPalette::HighlightedText);
    if (!viewer.Item().Enabled()) colour = palette.color(QPalette::Disabled, QPalette::Text);
    painter.setPen(colour);
    viewer.PaintItem(painter, viewer.Area.ToQRect(), selected, viewer.IsPushed(),
                     !viewer.Item().Enabled() && viewer.IsToolbarStyle());
    painter.restore();
}

void TTlbView::PaintViewers(QPainter& painter) {
    // The hot viewer is normally painted last, so its edge lies over its neighbours. PaintInOrder,
    // set when a popup is opened, makes one pass go strictly by position and is then cleared.
    for (const auto& viewer : FViewers)
        if (viewer.get() != FHot || PaintInOrder) PaintViewer(*viewer, painter);
    if (FHot && !PaintInOrder) PaintViewer(*FHot, painter);
    PaintInOrder = false;
    const QColor arrows = ItemPalette().color(QPalette::Text);
    const int width = FWindow ? FWindow->width() : 0;
    if (UpZone) {
        const int cx = width / 2;
        Triangle(painter, {cx - 3, 11}, {cx + 3, 11}, {cx, 8}, arrows);
    }
    if (DownZone) {
        const int cx = width / 2;
        const int y = HeightLimit - ScrollZoneHeight + 8;
        Triangle(painter, {cx - 3, y}, {cx + 3, y}, {cx, y + 3}, arrows);
    }
}

void TTlbView::RefreshActions() {
    for (const auto& viewer : FViewers)
        viewer->Item().UpdateFromAction();
}

// ---- keys

void TTlbView::HandleKey(int& key, Qt::KeyboardModifiers modifiers, TTlbLoopState& state) {
    TTlbView* root = state.LoopView ? state.LoopView : RootView();
    const auto closeOneLevel = [&] {
        // Closing this popup shuts this view down: its parent is kept here.
        if (TTlbView* parent = FParentView) {
            parent->CloseOpenPopups();
            // With the hover mode left on, the next pointer move over the toolbar would open the
            // menu just closed.
            if (parent->IsToolbarView()) parent->MenusOpenOnHover = false;
        }
    };
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        SetHot(StepSelectable(FHot, key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier)));
        ScrollSelectedIntoView();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return opens a plain opener that has subitems and selects its first item. A split
        // button, or an opener with an empty menu, is clicked instead if selectable. With nothing
        // selected, or a disabled item, the loop just ends.
        if (FHot && FHot->Item().Enabled()) {
            TTlbCustomItem& item = FHot->Item();
            if (item.Has(TTlbBehaviour::SubmenuOpener) && !item.Has(TTlbBehaviour::SplitButton) &&
                item.EffectiveItem()->Count() > 0) {
                OpenPopup(*FHot, true);
                if (this == root) MenusOpenOnHover = true;
            } else if (!item.Has(TTlbBehaviour::SelectableItem)) {
                state.Done = true;
            } else {
                BumpKeepOrder(FHot);
                state.Deferred = {TTlbDeferredAction::TKind::ClickItem, &item, FForPopup || this != state.LoopView, 0};
                state.Done = true;
            }
        } else {
            state.Done = true;
        }
        break;
    case Qt::Key_Alt:
    case Qt::Key_F10:
        state.Done = true;
        break;
    case Qt::Key_Escape:
        if (this == state.LoopView)
            state.Done = true;
        else
            closeOneLevel();
        break;
    case Qt::Key_Home:
        SetHot(StepSelectable(nullptr, true));
        ScrollSelectedIntoView();
        break;
    case Qt::Key_End:
        SetHot(StepSelectable(nullptr, false));
        ScrollSelectedIntoView();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = key == Qt::Key_Right;
        // With a horizontal toolbar Right first tries to open a submenu and Left to close one;
        // failing that, both move along the toolbar. From a submenu of a submenu Left goes back
        // one level, while from a menu hanging directly on the toolbar it goes to the toolbar's
        // previous item and, in hover mode, opens that menu.
        if (root && root->Axis() != TTlbAxis::Vertical) {
            if (right && FForPopup && OpensSubmenu(FHot) && FOpenedViewer != FHot) {
                OpenPopup(*FHot, true);
            } else if (!right && FForPopup && this != root && FParentView != root) {
                closeOneLevel();
            } else {
                root->SetHot(root->StepSelectable(root->Hot(), right));
                if (root->MenusOpenOnHover && root->Hot() && !root->Hot()->Item().Has(TTlbBehaviour::NoHoverOpen))
                    root->OpenHotPopup(true);
                else
                    root->CloseOpenPopups();
            }
        } else if (this == root) {
            OpenHotPopup(true);
            MenusOpenOnHover = true;
        } else if (right) {
            if (OpensSubmenu(FHot)) OpenPopup(*FHot, true);
        } else if (this != state.LoopView) {
            closeOneLevel();
        }
        break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up and Down step through a menu or a vertical toolbar. On a horizontal toolbar they open
        // the selected item's menu, and the hover mode is switched on if a popup really opened.
        if (FForPopup || FAxis == TTlbAxis::Vertical) {
            SetHot(StepSelectable(FHot, key == Qt::Key_Down));
            ScrollSelectedIntoView();
        } else {
            OpenHotPopup(true);
            if (FOpenedWindow) MenusOpenOnHover = true;
        }
        break;
    case Qt::Key_F1:
        // The help context is looked for from this view outwards, so an item without one gives way
        // to the opener above it. If none is set, the key is used up and the loop goes on.
        for (TTlbView* v = this; v; v = v->FParentView)
            if (v->FHot && v->FHot->Item().HelpContext() != 0) {
                state.Deferred = {TTlbDeferredAction::TKind::Help, nullptr, false, v->FHot->Item().HelpContext()};
                state.Done = true;
                break;
            }
        break;
    default:
        return; // not consumed
    }
    key = 0;
}

// ---- timers and scrolling

void TTlbView::ArmTimer(int timer, int ms) {
    // Toolbar views that are not popups ignore the request, so their menus open by press, key or
    // hover mode and not after a delay. Arming a running timer starts its interval again.
    if (!FForPopup || !FWindow) return;
    FTimers[size_t(timer)]->start(ms);
}

void TTlbView::DisarmTimer(int timer) {
    FTimers[size_t(timer)]->stop();
}

void TTlbView::DisarmAllTimers() {
    for (const auto& timer : FTimers)
        timer->stop();
}

// Timer 0 replaces the open submenu with that of the hot item, timer 1 just closes, and 2 and 3
// scroll up and down by one item. A scroll timer stops itself when its zone is gone or nothing is
// left to scroll. Exceptions are reported here because they must not pass through Qt's event
// dispatch.
void TTlbView::TimerFired(int timer) {
    try {
        switch (timer) {
        case 0:
            CloseOpenPopups();
            OpenHotPopup(false);
            break;
        case 1:
            CloseOpenPopups();
            break;
        default:
            if ((timer == 2 ? UpZone : DownZone) && ScrollByItem(timer == 3)) break;
            DisarmTimer(timer);
            break;
        }
    } catch (const std::exception& error) {
        ReportTlbException(error);
    }
}

// Scrolls just far enough to bring in the nearest cut-off item, passing over separators. Going
// down it takes the smallest bottom edge below the visible part: with lower at 280 and items
// ending at 290 and 310, edge is 290 and ScrollPos grows by 10. Going up it takes the largest top
// edge above the zone. Returns false when no item is left in that direction.
bool TTlbView::ScrollByItem(bool down) {
    const int lower = HeightLimit - ScrollZoneHeight;
    bool found = false;
    int edge = 0;
    for (const auto& viewer : FViewers) {
        if (!viewer->Scrolled || viewer->Item().Has(TTlbBehaviour::SeparatorItem)) continue;
        if (down && viewer->Area.Bottom > lower && (!found || viewer->Area.Bottom < edge)) {
            edge = viewer->Area.Bottom;
            found = true;
        } else if (!down && viewer->Area.Top < ScrollZoneHeight && (!found || viewer->Area.Top > edge)) {
            edge = viewer->Area.Top;
            found = true;
        }
    }
    if (!found) return false;
    ScrollPos += down ? edge - lower : -(ScrollZoneHeight - edge);
    InvalidateLayout();
    ValidateLayout();
    return true;
}

// Works on the areas of scrolled viewers, which hold their true positions although they are not
// shown. The scroll position changes by the distance to the nearer arrow zone, so the item ends up
// right beside that zone and not under it.
void TTlbView::ScrollSelectedIntoView() {
    if (!FHot || !FHot->Scrolled) return;
    if (FHot->Area.Top <= ScrollZoneHeight - 1)
        ScrollPos -= ScrollZoneHeight - FHot->Area.Top;
    else if (FHot->Area.Bottom > HeightLimit - ScrollZoneHeight)
        ScrollPos += FHot->Area.Bottom + ScrollZoneHeight - HeightLimit;
    else
        return;
    InvalidateLayout();
    ValidateLayout();
}

// ---- hosts and popups

TTlbViewHost::TTlbViewHost(QWidget* parent) : QWidget(parent) {}

void TTlbViewHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A popup's view is detached when the popup is discarded, and the host may still get a paint
    // event before it is deleted; it then draws nothing.
    if (!FView) return;
    const QColor erase = FView->EraseColor.isValid() ? FView->EraseColor : palette().color(QPalette::Window);
    painter.fillRect(rect(), erase);
    // The layout is brought up to date before the viewers' areas are used for painting. This is
    // the place where a change that was merely marked by InvalidateLayout is finally worked out.
    FView->ValidateLayout();
    FView->PaintViewers(painter);
}

TTlbPopupView::TTlbPopupView(TTlbView* parentView, TTlbCustomItem* parentItem, QWidget* window)
    : TTlbView(parentView, parentItem, window, false, false) {
    // The popup follows its parent in showing or hiding accelerator underlines, so a menu opened
    // by keyboard shows them as the bar does.
    if (parentView) {
        MenuBarStyle = parentView->MenuBarStyle;
        AccelsShown = parentView->AccelsShown;
    }
}

TTlbPopupView::~TTlbPopupView() = default;

QFont TTlbPopupView::ItemFont() const {
    // The host's font was copied from the parent view when the window was made, so a toolbar's
    // font passes down through nested menus.
    return HostWindow() ? HostWindow()->font() : TTlbView::ItemFont();
}

// The host takes the size of the content and the popup window is larger by the border on both
// sides. The host itself was moved in by the border in the window's constructor, so the frame
// stays free around it.
void TTlbPopupView::ApplyContentSize(QSize size) {
    QWidget* host = HostWindow();
    if (!host) return;
    host->resize(size);
    host->window()->resize(size + QSize(2 * TTlbPopupWindow::Border, 2 * TTlbPopupWindow::Border));
}

// The popup is a window of its own that takes no focus, so the application's window stays active
// while the menu loop handles the keys. It has no parent widget, so Discard must be called to get
// rid of it.
TTlbPopupWindow::TTlbPopupWindow(TTlbView* parentView, TTlbCustomItem* parentItem)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setPalette(ItemPalette());
    setFont(parentView ? parentView->ItemFont() : QApplication::font("QMenu"));
    resize(240, 320);
    // The host gets its font before the view is made, as the view reads it when measuring. The
    // size set above is provisional and is replaced by the first layout.
    FHost = new TTlbViewHost(this);
    FHost->setFont(font());
    FHost->move(Border, Border);
    FView = std::make_unique<TTlbPopupView>(parentView, parentItem, FHost);
    FView->EraseColor = palette().color(QPalette::Window);
    FHost->SetView(FView.get());
}

// The view is destroyed with this class's members, but the host, a child widget, later by the
// QWidget destructor. The host's pointer is cleared so that it does not refer to a view that is
// gone.
TTlbPopupWindow::~TTlbPopupWindow() {
    TTlbMenuAnimation::Stop(this);
    FView->Shutdown();
    FHost->SetView(nullptr);
}

// The animation is left out when an item is already selected, as after opening by key, or when the
// parent has just closed another popup. A slide needs a direction from the placement, a fade does
// not.
void TTlbPopupWindow::ShowPopup() {
    const TTlbView* parent = FView->ParentView();
    const bool skip = parent && parent->SkipAnimation;
    const bool fade = MenuFadeEnabled();
    if (!FView->Hot() && !skip && MenuAnimationEnabled() && (fade || Slide != 0))
        TTlbMenuAnimation::Start(*this, PopupAnimationMs, fade, Slide);
    else
        show();
}

// Takes the popup out of use at once but deletes it later from the event loop, since the call may
// come from one of its own events. After Shutdown the view has left its parent and its items, so
// changes to them no longer reach it.
void TTlbPopupWindow::Discard() {
    FinishAnimation();
    FView->Shutdown();
    FHost->SetView(nullptr);
    hide();
    deleteLater();
}

void TTlbPopupWindow::FinishAnimation() {
    TTlbMenuAnimation::Stop(this);
}

void TTlbPopupWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // While the animation runs it paints the popup itself, and the frame below is drawn after it
    // has ended.
    if (const TTlbMenuAnimation* animation = TTlbMenuAnimation::Of(this); animation && animation->Paint(painter))
        return;
    const QPalette palette = this->palette();
    painter.fillRect(rect(), palette.color(QPalette::Window));
    if (FlatMenus()) { // a thin line, the popup's own colour inside it
        painter.setPen(palette.color(QPalette::Dark));
        // drawRect puts its right and lower lines one pixel outside the given size, hence the -1.
        // In the other style the panel takes 2 pixels, so in a window 100 wide the inner line runs
        // from 2 to 97.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    } else { // a raised edge and a line of the button face inside it
        qDrawWinPanel(&painter, rect(), palette, false);
        painter.setPen(palette.color(QPalette::Button));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

// A close request from outside is refused, because the opening view would keep pointing at the
// popup. The way out is CloseOpenPopups, which clears those pointers first.
void TTlbPopupWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void TTlbPopupWindow::hideEvent(QHideEvent*) {
    FinishAnimation();
}

// The default for items without a viewer class of their own. The view owns the result, and it
// holds references to both view and item, so it must not outlive either.
std::unique_ptr<TTlbItemViewer> TTlbCustomItem::CreateViewer(TTlbView& view) {
    return std::make_unique<TTlbItemViewer>(view, *this);
}
