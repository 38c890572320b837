/*
 * Keeps toolbar windows in rows inside a horizontal or vertical dock, and paints the dock and the
 * background they share. Each bar holds the place asked for it; ArrangeDockedWindows turns the
 * bars into records, hands them to the free function of the same name and writes back bounds,
 * arranged places and the dock's thickness. FAllBars lists the bars added to the dock and
 * FShownBars those also parented here and not hidden; both hold guarded pointers that become null
 * when a bar is destroyed. Layout setters arrange again at once unless BeginArrange holds this
 * back until the matching EndArrange.
 */
#include "TlbDock.h"

#include "TlbDockable.h"
#include "TlbForm.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

TTlbDock::TTlbDock(TTlbForm* form, TTlbDockPosition position, const QString& name)
    : QWidget(form), FForm(form), FPosition(position) {
    setObjectName(name);
    setAutoFillBackground(false);
    if (form) form->AddDock(this);
}

TTlbDock::~TTlbDock() {
    if (FBackground) FBackground->UnregisterChanges(this);
    if (FForm) FForm->RemoveDock(this);
}

// ---- the background

void TTlbDock::SetBackground(TTlbBasicBackground* background) {
    if (background == FBackground) return;
    if (FBackground) {
        FBackground->UnregisterChanges(this);
        // Drops the destroyed connection made below. Otherwise the later end of the old background
        // would clear FBackground while it points to the new one.
        disconnect(FBackground, nullptr, this, nullptr);
    }
    FBackground = background;
    if (background) {
        background->RegisterChanges(this);
        connect(background, &QObject::destroyed, this, [this] {
            FBackground = nullptr; // gone: nothing to unregister from
            ApplyBackgroundPalette();
            InvalidateWithBars();
        });
    }
    ApplyBackgroundPalette();
    InvalidateWithBars();
}

void TTlbDock::SetBackgroundOnToolbars(bool onToolbars) {
    if (onToolbars == FBackgroundOnToolbars) return;
    FBackgroundOnToolbars = onToolbars;
    InvalidateWithBars();
}

bool TTlbDock::UsingBackground() const {
    return FBackground && FBackground->UsingBackground();
}

void TTlbDock::DrawBackground(QPainter& painter, const QRect& rect) {
    if (FBackground) FBackground->Draw(painter, rect);
}

void TTlbDock::PaintBackgroundFor(QPainter& painter, const QWidget& widget, const QRect& rect) {
    // The widget's place in the docks' parent (the widget is the dock or lies in it).
    const QPoint offset = (&widget == this ? QPoint() : widget.mapTo(this, QPoint())) + pos();
    painter.save();
    // Turns the painter's coordinates into those of the docks' parent, so the pieces drawn by the
    // dock and its bars join into one picture. A widget at (10, 2) in a dock at (0, 30) has the
    // offset (10, 32), and its corner shows the picture's point (10, 32).
    painter.translate(-offset);
    painter.setClipRect(rect.translated(offset), Qt::IntersectClip);
    DrawBackground(painter, rect.translated(offset));
    painter.restore();
}

void TTlbDock::SysColorChange() {
    if (!FBackground) return;
    FBackground->SysColorChange();
    ApplyBackgroundPalette();
    InvalidateWithBars();
}

void TTlbDock::BackgroundChanged() {
    ApplyBackgroundPalette();
    InvalidateWithBars();
}

void TTlbDock::ApplyBackgroundPalette() {
    const std::optional<QPalette> wanted = UsingBackground() ? FBackground->GetPalette() : std::nullopt;
    if (wanted) {
        // Saved once, before the first background palette goes in, so a second one does not
        // overwrite the dock's own. A dock that had merely inherited its palette saves an empty
        // one, and setting that back lets it inherit again.
        if (!FOwnPalette) FOwnPalette = testAttribute(Qt::WA_SetPalette) ? palette() : QPalette();
        setPalette(*wanted);
    } else if (FOwnPalette) {
        setPalette(*FOwnPalette);
        FOwnPalette.reset();
    }
}

void TTlbDock::InvalidateWithBars() {
    update();
    for (TTlbCustomDockableWindow* bar : ShownBars()) {
        bar->update();
        bar->Client()->update();
    }
}

void TTlbDock::moveEvent(QMoveEvent*) {
    // The picture continues across the docks' parent: moved, the dock shows another part.
    if (UsingBackground()) InvalidateWithBars();
}

void TTlbDock::SetPosition(TTlbDockPosition position) {
    if (position == FPosition) return;
    // The test is on the parent, so hidden bars block the change too, and the throw comes before
    // anything is altered.
    for (const QPointer<TTlbCustomDockableWindow>& bar : FAllBars)
        if (bar && bar->parentWidget() == this)
            throw ETlbInvalidOperation(QStringLiteral("Cannot change Position of a TTlbDock if it already contains controls"));
    FPosition = position;
    ArrangeDockedWindows();
    // Called even though the arrangement may already have done it: SetThickness returns early when
    // the thickness stays the same, yet the form must still move the dock to its new side.
    if (FForm) FForm->LayoutDocks();
}

void TTlbDock::SetAllowDrag(bool allow) {
    if (allow == FAllowDrag) return;
    FAllowDrag = allow;
    // The bars go first, because the dock's arrangement reads their content and frame sizes
    // through BarRecords.
    for (TTlbCustomDockableWindow* bar : ShownBars())
        bar->Arrange();
    ArrangeDockedWindows();
}

void TTlbDock::SetBoundLines(quint8 lines) {
    if (lines == FBoundLines) return;
    FBoundLines = lines;
    ArrangeDockedWindows();
    update();
}

void TTlbDock::SetFixAlign(bool fix) {
    if (fix == FFixAlign) return;
    FFixAlign = fix;
    ArrangeDockedWindows();
}

void TTlbDock::SetLimitToOneRow(bool limit) {
    if (limit == FLimitToOneRow) return;
    FLimitToOneRow = limit;
    ArrangeDockedWindows();
}

int TTlbDock::EdgeWidth() const {
    return ((FBoundLines & blLeft) ? 1 : 0) + ((FBoundLines & blRight) ? 1 : 0);
}

int TTlbDock::EdgeHeight() const {
    return ((FBoundLines & blTop) ? 1 : 0) + ((FBoundLines & blBottom) ? 1 : 0);
}

QRect TTlbDock::ClientRect() const {
    // Each bound line takes one pixel from its side: a dock of 200 by 30 with top and bottom lines
    // leaves 200 by 28, starting at y = 1.
    return rect().adjusted((FBoundLines & blLeft) ? 1 : 0, (FBoundLines & blTop) ? 1 : 0,
                           (FBoundLines & blRight) ? -1 : 0, (FBoundLines & blBottom) ? -1 : 0);
}

int TTlbDock::RowLength() const {
    return std::max(0, IsVertical() ? height() - EdgeHeight() : width() - EdgeWidth());
}

std::vector<TTlbCustomDockableWindow*> TTlbDock::AllBars() const {
    std::vector<TTlbCustomDockableWindow*> bars;
    for (const QPointer<TTlbCustomDockableWindow>& bar : FAllBars)
        if (bar) bars.push_back(bar);
    return bars;
}

std::vector<TTlbCustomDockableWindow*> TTlbDock::ShownBars() const {
    std::vector<TTlbCustomDockableWindow*> bars;
    for (const QPointer<TTlbCustomDockableWindow>& bar : FShownBars)
        if (bar) bars.push_back(bar);
    return bars;
}

void TTlbDock::AddBar(TTlbCustomDockableWindow* bar) {
    if (std::find(FAllBars.begin(), FAllBars.end(), bar) == FAllBars.end()) FAllBars.emplace_back(bar);
}

void TTlbDock::RemoveBar(TTlbCustomDockableWindow* bar) {
    // The bar must leave FAllBars before UpdateShownBar runs. That call then counts it as not
    // shown, even if it is still visible here, takes it off FShownBars and arranges the rest.
    // Entries of destroyed bars go at the same time.
    std::erase_if(FAllBars, [&](const QPointer<TTlbCustomDockableWindow>& b) { return !b || b == bar; });
    UpdateShownBar(bar);
}

void TTlbDock::UpdateShownBar(TTlbCustomDockableWindow* bar) {
    // Compares what the bar is now with what the list says, so repeated calls without a change do
    // nothing: no arrangement and no OnInsertRemoveBar.
    const bool shown = bar && bar->parentWidget() == this && !bar->isHidden() &&
                       std::find(FAllBars.begin(), FAllBars.end(), bar) != FAllBars.end();
    const auto it = std::find(FShownBars.begin(), FShownBars.end(), bar);
    const bool listed = it != FShownBars.end();
    if (shown == listed) return;
    if (shown)
        FShownBars.emplace_back(bar);
    else
        FShownBars.erase(it);
    ArrangeDockedWindows();
    if (OnInsertRemoveBar && bar) OnInsertRemoveBar(*this, shown, *bar);
    update();
}

void TTlbDock::BeginArrange() {
    ++FArrangeHold;
}

void TTlbDock::EndArrange() {
    // Holds nest, and only the outermost end runs the arrangement, once however many requests came
    // in. The test for a positive count lets a surplus EndArrange pass without effect.
    if (FArrangeHold > 0 && --FArrangeHold == 0 && FArrangePending) {
        FArrangePending = false;
        ArrangeDockedWindows();
    }
}

void TTlbDock::SetThickness(int thickness) {
    if (thickness == FThickness) return;
    FThickness = thickness;
    // With a form the docks are laid out together, as one dock's thickness may shift the others; a
    // dock without a form resizes itself across its length.
    if (FForm)
        FForm->LayoutDocks();
    else if (IsVertical())
        resize(thickness, height());
    else
        resize(width(), thickness);
}

std::vector<TTlbDockBar> TTlbDock::BarRecords(const std::vector<TTlbCustomDockableWindow*>& bars,
                                              bool everyParented) const {
    const bool vertical = IsVertical();
    const TTlbDockKind kind = vertical ? TTlbDockKind::Vertical : TTlbDockKind::Horizontal;
    const auto along = [vertical](QSize s) { return vertical ? s.height() : s.width(); };
    const auto across = [vertical](QSize s) { return vertical ? s.width() : s.height(); };
    std::vector<TTlbDockBar> records(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        TTlbCustomDockableWindow& bar = *bars[i];
        TTlbDockBar& record = records[i];
        record.DockRow = bar.DockRow();
        record.DockPos = bar.DockPos();
        // With everyParented a hidden bar counts as shown, which AdoptPackedPositions uses to give
        // hidden bars a place as well.
        record.Shown = bar.parentWidget() == this && (everyParented || !bar.isHidden());
        record.FullSize = bar.FullSize();
        record.Stretch = bar.Stretch();
        record.NewRowBefore = bar.NewRowBefore;
        record.Dragged = &bar == DragBar;
        record.ShrinkMode = bar.ShrinkKind();
        // A bar that is not shown keeps its record without measurements, so that records and bars
        // share the same indices.
        if (!record.Shown) continue;
        const QSize content = bar.ContentBaseSize();
        const QSize frame = bar.NonClientSize(kind);
        // The length includes the bar's frame, while the thickness below leaves it out because the
        // arrangement gets it separately as FrameThickness. In a horizontal dock, content of 120
        // by 22 with a frame of 12 by 4 gives a length of 132 and a base thickness of 22.
        record.FullLength = along(content) + along(frame);
        record.MinLength = bar.MinShrinkLength(kind);
        record.BaseThickness = across(content);
        record.CurrentThickness = across(bar.ContentSize());
        record.ShrunkLength = bar.ShrunkLength();
    }
    return records;
}

void TTlbDock::ArrangeDockedWindows() {
    if (FArrangeHold > 0) {
        FArrangePending = true;
        return;
    }
    // The hold stops the work below from re-entering: a bar's Arrange or a resize that asks for an
    // arrangement meanwhile just sets FArrangePending, which finish clears again. AdoptPositions
    // is reset there too, so it serves one arrangement.
    ++FArrangeHold;
    const auto finish = [this] {
        --FArrangeHold;
        FArrangePending = false;
        AdoptPositions = false;
    };
    try {
        std::erase_if(FAllBars, [](const QPointer<TTlbCustomDockableWindow>& b) { return !b; });
        std::erase_if(FShownBars, [](const QPointer<TTlbCustomDockableWindow>& b) { return !b; });
        const bool vertical = IsVertical();
        if (FShownBars.empty()) {
            FRows.clear();
            // Without shown bars the dock shrinks to nothing, or to one pixel with FFixAlign; the
            // bound lines get no room, and paintEvent does not draw them then.
            SetThickness(FFixAlign ? 1 : 0);
            finish();
            return;
        }
        const std::vector<TTlbCustomDockableWindow*> bars = AllBars();
        const std::vector<TTlbDockBar> records = BarRecords(bars, false);
        TTlbDockArrangeInput input;
        input.RowLength = RowLength();
        input.LimitToOneRow = FLimitToOneRow;
        input.DragSplit = DragSplit;
        input.AdoptPositions = AdoptPositions;
        const QSize frame = TTlbCustomDockableWindow::DockedFrameSize();
        input.FrameThickness = vertical ? frame.width() : frame.height();
        const TTlbDockArrangement arrangement = ::ArrangeDockedWindows(
            records, input, [&](int bar, int length) { return bars[size_t(bar)]->LayoutForLength(length); });
        if (arrangement.DragMaySplit) DragMaySplit = true;

        const QRect client = ClientRect();
        std::vector<TTlbCustomDockableWindow*> relayout;
        for (size_t i = 0; i < bars.size(); ++i) {
            TTlbCustomDockableWindow& bar = *bars[i];
            const TTlbArrangedBar& out = arrangement.Bars[i];
            // A request for a new row serves one arrangement; the records made above already carry
            // it.
            bar.NewRowBefore = false;
            // Otherwise the bar keeps the place asked for, and just ArrangedRow and ArrangedPos
            // tell where it landed, so a later arrangement with more room can still use the wanted
            // place.
            if (AdoptPositions || FLimitToOneRow) bar.AdoptPlace(out.DockRow, out.DockPos);
            if (!records[i].Shown) {
                bar.ArrangedRow = -1;
                continue;
            }
            bar.ArrangedRow = out.Row;
            bar.ArrangedPos = out.Position;
            bar.RowThickness = out.RowThickness;
            bar.SetShrunkLength(out.ShrunkLength);
            // Position runs along the dock and Offset across it, so the two swap axes with the
            // orientation. In a horizontal dock with a top line, Position 40 and Offset 0 put the
            // bar at (40, 1).
            const QRect bounds = vertical ? QRect(client.left() + out.Offset, client.top() + out.Position, out.Thickness, out.Length)
                                          : QRect(client.left() + out.Position, client.top() + out.Offset, out.Length, out.Thickness);
            bar.SetDockedBounds(bounds);
            if (out.Relayout) relayout.push_back(&bar);
        }
        for (TTlbCustomDockableWindow* bar : relayout)
            bar->Arrange();
        if (AdoptPositions) {
            std::vector<QPointer<TTlbCustomDockableWindow>> ordered;
            for (const int index : arrangement.Order)
                ordered.emplace_back(bars[size_t(index)]);
            // The local bars keeps the old order, so the row loop below still matches
            // arrangement.Bars by index.
            FAllBars = ordered;
        }
        FRows.clear();
        for (size_t row = 0; row < arrangement.RowThicknesses.size(); ++row) {
            bool full = false;
            // A row counts as full as soon as one bar arranged in it has FullSize.
            for (size_t i = 0; i < bars.size(); ++i)
                if (arrangement.Bars[i].Row == int(row) && bars[i]->FullSize()) full = true;
            FRows.push_back({arrangement.RowThicknesses[row], full});
        }
        // Comes after the bars and rows are stored, as it may make the form lay out its docks.
        // Rows of 52 in all, with top and bottom lines, make a horizontal dock 54 thick.
        SetThickness((vertical ? EdgeWidth() : EdgeHeight()) + arrangement.Thickness);
    } catch (...) {
        // Without this a failure would leave the hold raised, and later calls would merely be
        // marked as pending.
        finish();
        throw;
    }
    finish();
    update();
}

bool TTlbDock::KeyMessage(const TTlbKeyMessage& message) {
    // Floating bars that handle menu events are asked before the dock's direct children, and the
    // first bar to accept the message ends the search.
    for (TTlbCustomDockableWindow* bar : AllBars())
        if (bar->HandlesMenuEvents() && bar->IsFloating() && bar->isVisible() && bar->isEnabled() &&
            bar->KeyMessage(message))
            return true;
    if (message.Kind == TTlbKeyMessage::TKind::KeyMenu) return false; // the form offers it to the menu bars
    for (QObject* child : children())
        if (auto* bar = qobject_cast<TTlbCustomDockableWindow*>(child); bar && bar->KeyMessage(message)) return true;
    return false;
}

void TTlbDock::AdoptPackedPositions() {
    // The windows laid out in a dock long enough for all of them, none stretching: each row's
    // windows one after the other at full length.
    const std::vector<TTlbCustomDockableWindow*> bars = AllBars();
    std::vector<TTlbDockBar> records = BarRecords(bars, true);
    TTlbDockArrangeInput input;
    input.LimitToOneRow = FLimitToOneRow;
    input.AdoptPositions = true;
    for (TTlbDockBar& record : records) {
        record.Stretch = false;
        record.NewRowBefore = false;
        record.Dragged = false;
        // The row is as long as the bars together, so nothing has to shrink or wrap for lack of
        // room: bars of 100, 60 and 80 get 240. A larger sum than one row needs does no harm,
        // since just rows and positions are taken from the result.
        input.RowLength += record.FullLength;
    }
    const TTlbDockArrangement packed = ::ArrangeDockedWindows(records, input, nullptr);
    for (size_t i = 0; i < bars.size(); ++i)
        if (records[i].Shown) bars[i]->AdoptPlace(packed.Bars[i].DockRow, packed.Bars[i].DockPos);
    ArrangeDockedWindows();
}

void TTlbDock::AdoptArrangedPositions() {
    // Makes the present layout the one asked for; a bar marked -1 has not been arranged and keeps
    // its old place.
    for (TTlbCustomDockableWindow* bar : ShownBars())
        if (bar->ArrangedRow >= 0) bar->AdoptPlace(bar->ArrangedRow, bar->ArrangedPos);
}

int TTlbDock::RowAt(int coordinate) const {
    int start = 0;
    for (size_t row = 0; row < FRows.size(); ++row) {
        // Rows without thickness are passed over but still counted. With thicknesses 26, 0 and 30,
        // coordinate 25 gives row 0, 26 gives row 2, and 60 gives 3, one past the last row. A
        // negative coordinate gives the first row that has thickness.
        if (FRows[row].Thickness <= 0) continue;
        if (coordinate < start + FRows[row].Thickness) return int(row);
        start += FRows[row].Thickness;
    }
    return int(FRows.size());
}

int TTlbDock::LargestRowThickness(int row, const TTlbCustomDockableWindow* except) const {
    int largest = 0;
    for (TTlbCustomDockableWindow* bar : ShownBars())
        if (bar != except && bar->ArrangedRow == row) largest = std::max(largest, bar->RowThickness);
    return largest;
}

std::vector<TTlbRowBand> TTlbDock::RowBands() const {
    return FRows;
}

void TTlbDock::resizeEvent(QResizeEvent* event) {
    const QSize before = event->oldSize();
    const int oldLength = IsVertical() ? before.height() : before.width();
    const int newLength = IsVertical() ? height() : width();
    // A change of thickness is ignored, as it is normally the result of an arrangement; a new
    // length changes the room in the rows and needs another.
    if (oldLength != newLength) ArrangeDockedWindows();
}

void TTlbDock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette palette = this->palette();
    painter.fillRect(rect(), palette.color(QPalette::Button));
    // Limited to the client rectangle, so the picture leaves the pixels of the bound lines free.
    if (UsingBackground()) PaintBackgroundFor(painter, *this, ClientRect());
    if (!FBoundLines || FShownBars.empty()) return;
    const QRect r = rect();
    // Dark above and left, light below and right, gives the dock a sunken edge.
    painter.setPen(palette.color(QPalette::Dark));
    if (FBoundLines & blTop) painter.drawLine(r.left(), r.top(), r.right(), r.top());
    if (FBoundLines & blLeft) painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
    painter.setPen(palette.color(QPalette::Light));
    if (FBoundLines & blBottom) painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    if (FBoundLines & blRight) painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}
