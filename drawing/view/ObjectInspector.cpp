/*
 * Shows the properties of one object as rows of names and values in a tool window and edits a
 * value in place. TObjectInspector hands the object to TInsForm, whose drawproperties sorts the
 * properties into rows. A click on a row first accepts the editor of the row being left, then
 * opens the new row's editor and reports the accepted property through OnAccept; losing the
 * activation accepts too. Editors are kept by property until another object is shown. The flags
 * FAccepting and FInDialog keep message boxes and dialogs from starting a second acceptance.
 */
#include "ObjectInspector.h"

#include "Canvas.h"
#include "Geometry.h"
#include "UIServices.h"

#include <QAbstractItemDelegate>
#include <QCollator>
#include <QColorDialog>
#include <QEnterEvent>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>
#include <utility>

namespace {

// Height of the items of the style combos and of the combo editors.
constexpr int StyleItemHeight = 17;
constexpr int ComboHeight = 21;
// Height of the header panel and of the rows' controls.
constexpr int ObjPanelHeight = 26;
constexpr int CellHeight = 20;
// A label starts 1 pixel below the top of its cell, so 17 of the cell's 20 pixels leave 2 free
// beneath it.
constexpr int LabelHeight = 17;
// The narrowest a column gets when the splitter is dragged.
constexpr int MinColumnWidth = 30;

TCanvasFont FontOf(const QWidget& widget, TColor color = clBlack) {
    TCanvasFont font;
    const QFont& f = widget.font();
    font.Name = f.family();
    // pixelSize is -1 for a font set in points; its height then comes from the font's metrics.
    font.Height = f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
    font.Bold = f.bold();
    font.Italic = f.italic();
    font.Color = color;
    return font;
}

TColor PaletteColor(const QWidget& widget, QPalette::ColorRole role) {
    return QColorToColor(widget.palette().color(role));
}

} // namespace

// ---- Painting of values ----------------------------------------------------------------------

void DrawRowSymbol(TCanvas& canvas, int style, int left, int top, int right, int bottom) {
    // The ground is filled before the pen and brush are set below, so it takes the brush the
    // caller left on the canvas.
    canvas.FillRect(left, top, right, bottom);
    canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    canvas.SetBrush(TCanvasBrush{clBlack, bsSolid});
    // From top 2 to bottom 15 this gives 2 + 13 / 2 = 8, the height at which PaintPropertyValue
    // draws its plain lines too. An arrow head then reaches from 3 to 13.
    const int mid = top + (bottom - top) / 2;
    canvas.Line(left, mid, right, mid);
    const auto solidRight = [&] {
        canvas.Polygon(QPolygon{{right, mid}, {right - 10, mid - 5}, {right - 10, mid + 5}});
    };
    const auto solidLeft = [&] {
        canvas.Polygon(QPolygon{{left, mid}, {left + 10, mid - 5}, {left + 10, mid + 5}});
    };
    const auto lightRight = [&] {
        canvas.Polyline(QPolygon{{right - 10, mid - 5}, {right, mid}, {right - 10, mid + 5}});
    };
    const auto lightLeft = [&] {
        canvas.Polyline(QPolygon{{left + 10, mid - 5}, {left, mid}, {left + 10, mid + 5}});
    };
    switch (style) {
    case rsRightSolid:
        solidRight();
        break;
    case rsLeftSolid:
        solidLeft();
        break;
    case rsBothSolid:
        solidRight();
        solidLeft();
        break;
    case rsRightLight:
        lightRight();
        break;
    case rsLeftLight:
        lightLeft();
        break;
    case rsBothLight:
        lightRight();
        lightLeft();
        break;
    // An unknown style keeps the bare line drawn above.
    default:
        break;
    }
}

// Returns true when the value was painted. On false nothing was drawn: the property is not marked
// CustomDraw or its kind has no picture here.
bool PaintPropertyValue(TCanvas& canvas, const TProperty& property, int width) {
    if (!property.CustomDraw) return false;
    const TPropertyValue& value = *property.Value;
    switch (property.Kind) {
    case pkInteger: // a colour
        canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
        // The mask keeps the three low bytes of the stored number, as the colour dialog's handler
        // does when it stores one.
        canvas.SetBrush(TCanvasBrush{TColor(value.IntValue) & 0xFFFFFF, bsSolid});
        canvas.Rectangle(2, 2, 12, 12);
        canvas.SetBrushStyle(bsClear);
        canvas.TextOut(18, 0, property.ValueToText());
        return true;
    case pkLineStyle:
        // The stored byte is capped at psClear, so a larger number cannot make a pen style outside
        // the range.
        canvas.SetPen(TCanvasPen{clBlack, 1, TPenStyle(std::min<int>(value.ByteValue, psClear)), pmCopy});
        canvas.Line(2, 8, width - 10, 8);
        canvas.SetBrushStyle(bsClear);
        return true;
    case pkRowStyle:
        DrawRowSymbol(canvas, value.ByteValue, 2, 2, width - 10, 15);
        return true;
    case pkLineWidth:
        canvas.SetPen(TCanvasPen{clBlack, value.ByteValue, psSolid, pmCopy});
        // The line stops 4 pixels short of the number: in a width of 100 it runs from 2 to 70 and
        // the text starts at 74.
        canvas.Line(2, 8, width - 30, 8);
        canvas.SetBrushStyle(bsClear);
        canvas.TextOut(width - 26, 2, property.ValueToText());
        return true;
    case pkBrushStyle:
        canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
        canvas.SetBrush(TCanvasBrush{clBlack, TBrushStyle(std::min<int>(value.ByteValue, bsDiagCross))});
        canvas.Rectangle(2, 2, width - 10, 15);
        canvas.SetBrushStyle(bsClear);
        return true;
    default:
        return false;
    }
}

// ---- TPanelExt -------------------------------------------------------------------------------

TPanelExt::TPanelExt(QWidget* parent) : QWidget(parent) {
    // A child widget otherwise lets its parent show through, and these panels lie over the cells
    // of their rows.
    setAutoFillBackground(true);
}

void TPanelExt::SetCaption(const QString& caption) {
    if (caption == FCaption) return;
    FCaption = caption;
    update();
}

void TPanelExt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!FCaption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FCaption);
    }
    // OnPaint draws over the caption, so a user of both has to clear the caption first, as
    // ShowValue does.
    if (OnPaint) {
        TQtCanvas canvas(painter);
        canvas.SetFont(FontOf(*this));
        OnPaint(*this, canvas);
    }
}

void TPanelExt::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
}

// A click needs the left button pressed and released inside the panel. FPressed is cleared before
// the handler runs, because the handler may hide this panel and open an editor in its place.
void TPanelExt::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click && OnClick) OnClick(*this);
}

// ---- TSuperButton ----------------------------------------------------------------------------

TSuperButton::TSuperButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
}

void TSuperButton::SetFlat(bool flat) {
    if (flat == FFlat) return;
    FFlat = flat;
    setAutoRaise(flat);
    update();
}

// The button rises under the pointer unless it is disabled. Leaving makes it flat, even one that
// was set raised at the start, such as the "..." button of the dialog editor.
void TSuperButton::enterEvent(QEnterEvent* event) {
    if (isEnabled()) SetFlat(false);
    QToolButton::enterEvent(event);
}

void TSuperButton::leaveEvent(QEvent* event) {
    SetFlat(true);
    QToolButton::leaveEvent(event);
}

void TSuperButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    // While flat, the button gets a dark line at its right and bottom edges to set it off from its
    // surroundings.
    if (!FFlat) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    const QRect r = rect();
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

// ---- Style combos ----------------------------------------------------------------------------

namespace {

// Paints the items of a style combo's list through the combo's DrawItem.
class TStyleItemDelegate : public QAbstractItemDelegate {
public:
    // setItemDelegate does not take ownership, so the combo is made the delegate's parent. It
    // frees the delegate and so outlives the reference held here.
    explicit TStyleItemDelegate(TStyleCombo& combo) : QAbstractItemDelegate(&combo), FCombo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        TQtCanvas canvas(*painter);
        canvas.SetFont(FontOf(FCombo));
        FCombo.DrawItem(canvas, index.row(), option.rect, option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), StyleItemHeight);
    }

private:
    TStyleCombo& FCombo;
};

} // namespace

TStyleCombo::TStyleCombo(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new TStyleItemDelegate(*this));
}

// Called by the constructors of the derived combos, not by the base: ItemTexts is virtual, and
// during the base constructor the derived version cannot be reached yet.
void TStyleCombo::FillItems() {
    clear();
    addItems(ItemTexts());
    setCurrentIndex(0);
}

void TStyleCombo::DrawItem(TCanvas& canvas, int index, const QRect& r, bool selected) const {
    canvas.SetBrush(
        TCanvasBrush{PaletteColor(*this, selected ? QPalette::Highlight : QPalette::Base), bsSolid});
    // The canvas takes the edge past the last pixel. left + width gives that, whereas
    // QRect::right() would be one less.
    canvas.FillRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    DrawSymbol(canvas, index, r);
    // Where ItemTexts gives empty strings the symbol stands alone; the pen width combo gives
    // numbers, which are drawn beside the line.
    if (!ItemTexts().value(index).isEmpty()) {
        // The item's own text, right of the symbol.
        TCanvasFont font = canvas.Font();
        font.Color = PaletteColor(*this, selected ? QPalette::HighlightedText : QPalette::Text);
        canvas.SetFont(font);
        canvas.SetBrushStyle(bsClear);
        const QString text = ItemTexts().value(index);
        const int textLeft = r.left() + (r.left() + r.width()) - 20;
        const int textTop = r.top() + (r.height() - canvas.TextExtent(text).height()) / 2;
        canvas.TextOut(textLeft + 2, textTop, text);
    }
}

void TStyleCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws just the frame and arrow; text and icon are emptied because DrawItem paints
    // the current item into the edit field afterwards.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const int index = currentIndex();
    // Load selects -1 when a value has no matching item; the field then stays empty.
    if (index < 0) return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Symbols such as thick lines could otherwise spill over the frame.
    painter.setClipRect(field);
    TQtCanvas canvas(painter);
    canvas.SetFont(FontOf(*this));
    DrawItem(canvas, index, field, false);
}

TPenStyleCombo::TPenStyleCombo(QWidget* parent) : TStyleCombo(parent) {
    FillItems();
}

QStringList TPenStyleCombo::ItemTexts() const {
    // What counts is the number of items: indexes 0 to 5 are cast to TPenStyle in DrawSymbol, so
    // the item's index is the style itself.
    return QStringList(6, QString());
}

void TPenStyleCombo::DrawSymbol(TCanvas& canvas, int index, const QRect& r) const {
    const int innerTop = r.top() + 3;
    const int innerBottom = r.top() + r.height() - 3;
    // For an item 17 high at top 0 the inner part runs from 3 to 14, and the line lies at 3 + 11 /
    // 2 = 8.
    const int mid = innerTop + (innerBottom - innerTop) / 2;
    canvas.SetPen(TCanvasPen{clBlack, 1, TPenStyle(std::clamp(index, 0, int(psClear))), pmCopy});
    canvas.Line(r.left(), mid, r.left() + r.width(), mid);
}

TRowCombo::TRowCombo(QWidget* parent) : TStyleCombo(parent) {
    FillItems();
}

QStringList TRowCombo::ItemTexts() const {
    // The index of an item is passed to DrawRowSymbol as the style, so the count must follow the
    // styles known there.
    return QStringList(7, QString());
}

void TRowCombo::DrawSymbol(TCanvas& canvas, int index, const QRect& r) const {
    const int right = r.left() + r.width();
    const int bottom = r.top() + r.height();
    DrawRowSymbol(canvas, index, r.left(), r.top(), right, bottom);
    canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    // DrawRowSymbol leaves a solid black brush behind; without clearing it the frame would paint
    // over the symbol.
    canvas.SetBrushStyle(bsClear);
    canvas.Rectangle(r.left(), r.top(), right, bottom);
}

TBrushStyleCombo::TBrushStyleCombo(QWidget* parent) : TStyleCombo(parent) {
    FillItems();
}

QStringList TBrushStyleCombo::ItemTexts() const {
    // Indexes 0 to 7 are cast to TBrushStyle in DrawSymbol.
    return QStringList(8, QString());
}

void TBrushStyleCombo::DrawSymbol(TCanvas& canvas, int index, const QRect& r) const {
    canvas.SetPen(TCanvasPen{clBlack, 1, psSolid, pmCopy});
    canvas.SetBrush(TCanvasBrush{clBlack, TBrushStyle(std::clamp(index, 0, int(bsDiagCross)))});
    canvas.Rectangle(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    canvas.SetBrushStyle(bsClear);
}

TPenWidthCombo::TPenWidthCombo(QWidget* parent) : TStyleCombo(parent) {
    FillItems();
}

QStringList TPenWidthCombo::ItemTexts() const {
    QStringList texts;
    for (int i = 1; i <= 10; ++i)
        texts << QString::number(i);
    return texts;
}

void TPenWidthCombo::DrawSymbol(TCanvas& canvas, int index, const QRect& r) const {
    const int innerLeft = r.left() + 3;
    const int innerRight = r.left() + (r.left() + r.width()) - 17;
    const int innerTop = r.top() + 3;
    const int innerBottom = r.top() + r.height() - 3;
    const int mid = innerTop + (innerBottom - innerTop) / 2;
    // Item 0 stands for width 1 and item 9 for width 10, in step with the numbers in ItemTexts.
    canvas.SetPen(TCanvasPen{clBlack, index + 1, psSolid, pmCopy});
    canvas.Line(innerLeft + 5, mid, innerRight - 5, mid);
}

// ---- Editors ---------------------------------------------------------------------------------

// The in-place editor of one property: its control is made on the first opening, lives in the
// value column and is reused by later openings of the same property. Dropping the editor hides
// the control and lets it go once control returns to the event loop (it may be inside one of
// its own handlers).
class TPropertyEditor {
public:
    TPropertyEditor(TInsForm& form, TProperty& property) : FForm(form), FProperty(&property) {}
    virtual ~TPropertyEditor() {
        // Null when no control was made or when its parent has already deleted it; QPointer
        // notices the latter.
        if (!FWidget) return;
        // The panel lives on until the event loop deletes it, perhaps after its property. Clearing
        // the pointer tells its paint and button handlers to leave the property alone.
        if (auto* panel = qobject_cast<TPanelExt*>(FWidget.data())) panel->ShownProperty = nullptr;
        FWidget->hide();
        FWidget->deleteLater();
    }
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;

    // Places the control (made now on first use) with the rules of the kind, loads the
    // property's value and shows it; nullptr when the property opens no editor.
    QWidget* Open(QWidget& parent, int left, int top, int width, int height) {
        // The control is hidden while it is moved and loaded, so a reused one does not flash its
        // old place or value. AfterShow comes last, as it may move the focus to the control.
        if (!FProperty->OpensEditor()) return nullptr;
        if (!FWidget) FWidget = Make(parent);
        FWidget->hide();
        Place(left, top, width, height);
        Load();
        FWidget->show();
        FWidget->raise();
        AfterShow();
        return FWidget;
    }
    // Takes the value from the control; false when refused (value and control unchanged).
    virtual bool Take() = 0;
    QWidget* Widget() const { return FWidget; }

protected:
    virtual QWidget* Make(QWidget& parent) = 0;
    virtual void Place(int left, int top, int width, int height) = 0;
    virtual void Load() = 0;
    virtual void AfterShow() {}

    TInsForm& FForm;
    TProperty* FProperty;
    QPointer<QWidget> FWidget;
};

namespace {

// Integer, extended and string: a single-line edit without border.
class TEditEditor : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;

    // Numbers that are refused bring up a message through Check; a refused string returns false
    // without one. In both cases the caller leaves the editor open.
    bool Take() override {
        const QString text = Edit()->text();
        if (auto* integer = dynamic_cast<TIntegerProperty*>(FProperty))
            return Check(integer->AcceptText(text));
        if (auto* real = dynamic_cast<TExtendedProperty*>(FProperty)) return Check(real->AcceptText(text));
        if (auto* string = dynamic_cast<TStringProperty*>(FProperty)) return string->AcceptText(text);
        return FProperty->SetFromText(text), true;
    }

protected:
    QWidget* Make(QWidget& parent) override {
        auto* edit = new QLineEdit(&parent);
        edit->setFrame(false);
        return edit;
    }
    void Place(int left, int top, int width, int height) override {
        FWidget->setGeometry(left, top, width, height);
    }
    void Load() override {
        Edit()->setText(FProperty->ValueToText());
        Edit()->setReadOnly(FProperty->ReadOnly);
    }
    void AfterShow() override {
        // A read-only text is shown, not offered for typing; read-only numbers still are focused.
        if (FProperty->Kind == pkString && FProperty->ReadOnly) return;
        Edit()->setFocus();
        Edit()->selectAll();
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(FWidget.data()); }
    static bool Check(bool accepted) {
        if (!accepted) UIServices().ShowMessage(QString::fromLatin1(InvalidValueMessage));
        return accepted;
    }
};

// Boolean, enumeration, string list and the style kinds: a drop-down list.
class TComboEditor : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;

    bool Take() override {
        const int index = Combo()->currentIndex();
        // Booleans and string lists receive the index even when it is -1, and their own
        // AcceptIndex decides whether to refuse it.
        if (auto* boolean = dynamic_cast<TBoolProperty*>(FProperty)) return boolean->AcceptIndex(index);
        if (auto* strings = dynamic_cast<TStringsProperty*>(FProperty)) return strings->AcceptIndex(index);
        // An enumeration or style with no item selected (no choices) keeps its value.
        if (auto* enumeration = dynamic_cast<TEnumProperty*>(FProperty)) {
            if (index >= 0) enumeration->AcceptIndex(index);
            return true;
        }
        if (auto* style = dynamic_cast<TStyleProperty*>(FProperty)) {
            if (index >= 0) style->AcceptIndex(index);
            return true;
        }
        return true;
    }

protected:
    QWidget* Make(QWidget& parent) override {
        QComboBox* combo = nullptr;
        switch (FProperty->Kind) {
        case pkLineStyle:
            combo = new TPenStyleCombo(&parent);
            break;
        case pkRowStyle:
            combo = new TRowCombo(&parent);
            break;
        case pkBrushStyle:
            combo = new TBrushStyleCombo(&parent);
            break;
        case pkLineWidth:
            combo = new TPenWidthCombo(&parent);
            break;
        case pkBoolean:
            combo = new QComboBox(&parent);
            // True is item 0 and False item 1; the index logic of TBoolProperty has to agree with
            // this order.
            combo->addItems({QStringLiteral("True"), QStringLiteral("False")});
            break;
        default:
            combo = new QComboBox(&parent);
            if (auto* enumeration = dynamic_cast<TEnumProperty*>(FProperty))
                combo->addItems(enumeration->Items);
            if (auto* strings = dynamic_cast<TStringsProperty*>(FProperty)) combo->addItems(strings->Items);
            break;
        }
        combo->setEditable(false);
        // A combo box normally takes the focus by Tab and wheel as well; here a click is needed.
        combo->setFocusPolicy(Qt::ClickFocus);
        return combo;
    }
    void Place(int left, int top, int width, int) override {
        // The top passed in lies 2 pixels below the top of the cell, so the combo starts 1 pixel
        // above the cell. With its height of 21 it ends exactly at the bottom of the 20-pixel
        // cell.
        FWidget->setGeometry(left - 1, top - 3, width, ComboHeight);
    }
    void Load() override {
        int index = -1;
        if (auto* boolean = dynamic_cast<TBoolProperty*>(FProperty))
            index = boolean->EditorIndex();
        else if (auto* strings = dynamic_cast<TStringsProperty*>(FProperty))
            index = strings->EditorIndex();
        else if (auto* enumeration = dynamic_cast<TEnumProperty*>(FProperty))
            index = enumeration->EditorIndex();
        else if (auto* style = dynamic_cast<TStyleProperty*>(FProperty))
            index = style->EditorIndex();
        // An index outside the list selects nothing. Take then leaves an enumeration or style as
        // it was, instead of storing a value that was not chosen.
        Combo()->setCurrentIndex(index >= 0 && index < Combo()->count() ? index : -1);
    }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(FWidget.data()); }
};

// Colour and file name: a panel showing the value with a "..." button at its right that runs a
// dialog. The colour dialog stores its colour at once; the file dialog only puts the chosen
// path on the panel, and accepting takes it from there.
class TDialogEditor : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;

    bool Take() override {
        if (FProperty->Kind == pkFileName) FProperty->SetFromText(Panel()->Caption());
        return true;
    }

protected:
    // MakeEditor sends an integer here only when it is CustomDraw, so for this editor the kind
    // pkInteger is enough to mean a colour.
    bool IsColour() const { return FProperty->Kind == pkInteger; }

    QWidget* Make(QWidget& parent) override {
        auto* panel = new TPanelExt(&parent);
        panel->ShownProperty = FProperty;
        panel->setBackgroundRole(parent.backgroundRole());
        // The handler reads the property anew at each paint, so after a colour is chosen an
        // update() is enough to show it.
        if (IsColour())
            panel->OnPaint = [](TPanelExt& p, TCanvas& canvas) {
                if (p.ShownProperty) PaintPropertyValue(canvas, *p.ShownProperty, p.width());
            };
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch(1);
        auto* button = new TSuperButton(panel);
        button->setText(QStringLiteral("..."));
        button->SetFlat(false);
        button->setFixedWidth(20);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        layout->addWidget(button);
        // The panel may be dropped while its dialog runs: everything is reached through
        // guarded pointers after the dialog returns.
        QPointer<TPanelExt> guard(panel);
        TInsForm* form = &FForm;
        const bool colour = IsColour();
        QObject::connect(button, &QToolButton::clicked, panel, [guard, form, colour] {
            if (!guard) return;
            if (colour) {
                // A cancelled dialog returns false and the property keeps its colour; this
                // starting value is not stored then.
                TColor chosen = clWhite;
                if (!form->RunColorDialog(guard, chosen)) return;
                // Two things may have happened during the dialog: the panel was deleted, or its
                // editor was dropped and the panel is still waiting for deletion with
                // ShownProperty cleared.
                if (!guard || !guard->ShownProperty) return;
                // The value is written directly, without OnAccept. That call follows when the row
                // is left or the window loses the activation.
                guard->ShownProperty->Value->IntValue = int32_t(chosen & 0xFFFFFF);
                guard->update();
            } else {
                QString fileName;
                if (!form->RunFileDialog(guard, fileName)) return;
                if (!guard) return;
                guard->SetCaption(fileName);
            }
        });
        return panel;
    }
    // A row's editor gets top y + 2 and height 20 - 6 = 14, so the panel covers y + 1 to y + 19,
    // inside the cell.
    void Place(int left, int top, int width, int height) override {
        if (IsColour())
            FWidget->setGeometry(left, top - 1, width - 2, height + 4);
        else
            FWidget->setGeometry(left, top - 1, width, height + 4);
    }
    void Load() override {
        // A colour gets no caption, since OnPaint writes its text beside the sample.
        if (!IsColour()) Panel()->SetCaption(FProperty->ValueToText());
        Panel()->update();
    }

private:
    TPanelExt* Panel() const { return static_cast<TPanelExt*>(FWidget.data()); }
};

// An integer is typed as text unless it is a colour, which gets the dialog panel. Kinds not named
// here fall to the combo, including a newly added one.
std::unique_ptr<TPropertyEditor> MakeEditor(TInsForm& form, TProperty& property) {
    switch (property.Kind) {
    case pkInteger:
        if (property.CustomDraw) return std::make_unique<TDialogEditor>(form, property);
        return std::make_unique<TEditEditor>(form, property);
    case pkExtended:
    case pkString:
        return std::make_unique<TEditEditor>(form, property);
    case pkFileName:
        return std::make_unique<TDialogEditor>(form, property);
    default:
        return std::make_unique<TComboEditor>(form, property);
    }
}

// The 1-pixel bar between the name and the value column; dragging it moves the border. The
// drag is followed in the parent's coordinates, since the bar moves with it.
class TSplitterBar : public QWidget {
public:
    explicit TSplitterBar(QWidget* parent) : QWidget(parent) { setCursor(Qt::SplitHCursor); }
    std::function<void(int dx)> OnDrag;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        FDragging = event->button() == Qt::LeftButton;
        FStart = ParentX(*event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!FDragging) return;
        const int x = ParentX(*event);
        if (x != FStart && OnDrag) OnDrag(x - FStart);
        // Suppose the drag starts at 80 and the mouse moves to 85: the step is 5 and the bar moves
        // along. At 87 the mouse is 2 pixels into the moved bar, and x() plus 2 gives 87, a step
        // of 2. Measured within the bar alone, the steps would come out wrong.
        FStart = x;
    }
    void mouseReleaseEvent(QMouseEvent*) override { FDragging = false; }

private:
    int ParentX(const QMouseEvent& event) const { return x() + event.position().toPoint().x(); }

    bool FDragging = false;
    int FStart = 0;
};

// The box's vertical scroll bar, as wide as the rows are narrowed while it shows.
class TBoxScrollBar : public QScrollBar {
public:
    TBoxScrollBar() : QScrollBar(Qt::Vertical) {}
    QSize sizeHint() const override {
        // LayOutBox takes the same ScrollBarWidth off the rows, so the two must use one constant.
        return QSize(TInsForm::ScrollBarWidth, QScrollBar::sizeHint().height());
    }
};

// The default dialogs: Qt's colour dialog on its own default colour, Qt's open-file dialog.
TInspectorDialogs QtDialogs() {
    TInspectorDialogs dialogs;
    // Both functions return false on cancel and then leave the caller's variable untouched; a
    // replacement set in Dialogs should do the same.
    dialogs.ChooseColor = [](QWidget* parent, TColor& color) {
        const QColor chosen = QColorDialog::getColor(Qt::white, parent);
        if (!chosen.isValid()) return false;
        color = QColorToColor(chosen);
        return true;
    };
    dialogs.ChooseFile = [](QWidget* parent, QString& fileName) {
        const QString chosen = QFileDialog::getOpenFileName(parent);
        if (chosen.isEmpty()) return false;
        fileName = chosen;
        return true;
    };
    return dialogs;
}

} // namespace

// ---- TInsForm --------------------------------------------------------------------------------

TInsForm::TInsForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Objects"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    Dialogs = QtDialogs();

    ObjPanel = new QWidget(this);
    lbObj = new TPanelExt(ObjPanel);
    lbObj->setBackgroundRole(QPalette::HighlightedText);

    AttrBox = new QScrollArea(this);
    AttrBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AttrBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // LayOutBox sizes the content itself; a resizable scroll area would size it again by its own
    // rules.
    AttrBox->setWidgetResizable(false);
    AttrBox->setVerticalScrollBar(new TBoxScrollBar);
    FBoxContent = new QWidget;
    AttrBox->setWidget(FBoxContent);

    AttrPanel = new QWidget(FBoxContent);
    AttrButPanel = new QWidget(AttrPanel);
    auto* splitter = new TSplitterBar(AttrPanel);
    splitter->OnDrag = [this](int dx) {
        // In a panel 200 wide the name column may grow to 200 - 1 - 30 = 169. In one too narrow
        // for both columns the limit is raised to MinColumnWidth, since std::clamp needs its lower
        // bound not above the upper.
        const int most = std::max(MinColumnWidth, AttrPanel->width() - 1 - MinColumnWidth);
        const int width = std::clamp(AttrButPanel->width() + dx, MinColumnWidth, most);
        if (width == AttrButPanel->width()) return;
        FNameWidth = width;
        // LayOutColumns moves the panels and resizes the value rows with them; the cells and
        // labels of the name column are left to SplitterMoved.
        LayOutColumns();
        SplitterMoved();
    };
    Splitter1 = splitter;
    AttrValPanel = new QWidget(AttrPanel);
    Filler = new QPushButton(FBoxContent);
    Filler->setEnabled(false);
    Filler->setFocusPolicy(Qt::NoFocus);
    Filler->hide();

    FormCreate();
    setGeometry(593, 85, 222, 457);
    // A hidden widget gets its resize event only when shown, so the first layout is done by hand.
    LayOutForm();
}

TInsForm::~TInsForm() {
    // Nothing is accepted while the window goes (hiding it may still report a deactivation).
    FShownObject = nullptr;
    FCurrentRow = 0;
    // TPropertyEditor is defined in this file alone, so the map that owns the editors has to be
    // destroyed here, where the type is complete.
    FEditors.clear();
}

void TInsForm::FormCreate() {
    FRowCount = 0;
    for (int i = 0; i < InitialRows; ++i)
        MakeRow();
}

// Adds one row to a pool that grows but does not shrink. The cells are disabled buttons that serve
// as frames; clicks arrive through the panels over them. Tag is the row's number counted from 1,
// as whenbutclick expects it.
void TInsForm::MakeRow() {
    TRow row;
    const int tag = int(FRows.size()) + 1;
    const auto makeCell = [](QWidget* parent) {
        auto* cell = new QPushButton(parent);
        cell->setEnabled(false);
        cell->setFocusPolicy(Qt::NoFocus);
        cell->hide();
        return cell;
    };
    const auto makePanel = [this, tag](QWidget* parent) {
        auto* panel = new TPanelExt(parent);
        panel->Tag = tag;
        panel->OnClick = [this](TPanelExt& p) { whenlabclick(p.Tag); };
        panel->hide();
        return panel;
    };
    row.NameCell = makeCell(AttrButPanel);
    row.NameLabel = makePanel(AttrButPanel);
    row.ValueCell = makeCell(AttrValPanel);
    row.ValuePanel = makePanel(AttrValPanel);
    FRows.push_back(row);
}

void TInsForm::SetShownObject(TMyObject* object) {
    if (object == FShownObject) return;
    // Editors belong to the properties of the object shown; the owner frees an object only
    // after it is no longer shown, so they go now.
    DropEditors();
    // The rows still point to the old object's properties until drawproperties runs, so a caller
    // has to run it right after this, as SetActiveObject does.
    FShownObject = object;
}

void TInsForm::DropEditors() {
    FActiveEditor = nullptr;
    FEditors.clear();
}

// Makes the editor on the first request. Its control does not exist until Open, so Widget() may
// still be null afterwards.
TPropertyEditor* TInsForm::Editor(TProperty& property) {
    auto& editor = FEditors[&property];
    if (!editor) editor = MakeEditor(*this, property);
    return editor.get();
}

QWidget* TInsForm::EditorOf(const TProperty* property) const {
    const auto it = FEditors.find(property);
    return it == FEditors.end() ? nullptr : it->second->Widget();
}

// Rows count from 1, which leaves 0 free to mean that the property is not shown. The search goes
// through PropertyIndex because the rows are sorted and do not follow the object's own order.
int TInsForm::RowOfProperty(const TProperty* property) const {
    if (!FShownObject || !property) return 0;
    for (int row = 1; row <= FRowCount; ++row)
        if (FShownObject->Property(FRows[size_t(row - 1)].PropertyIndex) == property) return row;
    return 0;
}

TProperty* TInsForm::PropertyOfRow(int row) const {
    if (!FShownObject || row < 1 || row > int(FRows.size())) return nullptr;
    return FShownObject->Property(FRows[size_t(row - 1)].PropertyIndex);
}

// Taken from the outer size less the frame on both sides, not from the viewport, which narrows
// when the scroll bar shows; LayOutBox subtracts the bar itself.
int TInsForm::BoxWidth() const {
    return std::max(0, AttrBox->width() - 2 * AttrBox->frameWidth());
}

int TInsForm::BoxHeight() const {
    return std::max(0, AttrBox->height() - 2 * AttrBox->frameWidth());
}

// The name label is not touched, so the name stays readable while the row's cells make way for an
// editor.
void TInsForm::ShowRowCells(int row, bool shown) {
    const TRow& r = FRows[size_t(row - 1)];
    r.NameCell->setVisible(shown);
    r.ValueCell->setVisible(shown);
    r.ValuePanel->setVisible(shown);
}

// Needs ShownProperty to be set already. The same panel may show another kind of value later, so
// the caption is emptied for a painted value and OnPaint is removed for a text.
void TInsForm::ShowValue(int row) {
    const TRow& r = FRows[size_t(row - 1)];
    TProperty* property = r.ValuePanel->ShownProperty;
    r.ValuePanel->SetCaption(QString());
    if (!property) return;
    if (property->CustomDraw)
        r.ValuePanel->OnPaint = [](TPanelExt& p, TCanvas& canvas) {
            if (p.ShownProperty) PaintPropertyValue(canvas, *p.ShownProperty, p.width());
        };
    else {
        r.ValuePanel->OnPaint = nullptr;
        r.ValuePanel->SetCaption(property->ValueToText());
    }
    r.ValuePanel->update();
}

void TInsForm::drawproperties() {
    FActiveEditor = nullptr;
    // Rows are reused, so all of them are emptied first; those beyond the new object's count
    // simply stay hidden.
    for (TRow& r : FRows) {
        r.NameCell->hide();
        r.NameLabel->hide();
        r.ValueCell->hide();
        r.ValuePanel->hide();
        r.ValuePanel->ShownProperty = nullptr;
        r.PropertyIndex = -1;
    }
    Filler->hide();
    if (!FShownObject) {
        FRowCount = 0;
        return;
    }
    lbObj->SetCaption(FShownObject->Name + QLatin1Char(':') + FShownObject->TypeName);
    FRowCount = FShownObject->Count();

    // Property 0 first, the others by name regardless of case, as the user's language sorts
    // them; the same names keep the order they were added in.
    std::vector<int> order;
    // For properties Name, width, Color, Height the sorted order is 0, 2, 3, 1: Name stays in row
    // 1, then come Color, Height and width. PropertyIndex records this mapping for each row.
    for (int i = 1; i < FRowCount; ++i)
        order.push_back(i);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(FShownObject->Property(a)->Name, FShownObject->Property(b)->Name) < 0;
    });
    if (FRowCount > 0) order.insert(order.begin(), 0);

    while (int(FRows.size()) < FRowCount)
        MakeRow();
    // The panels take their widths first, so the rows are laid out on the final columns.
    LayOutBox();
    const int nameWidth = AttrButPanel->width();
    const int valueWidth = AttrValPanel->width();
    for (int j = 1; j <= FRowCount; ++j) {
        TRow& r = FRows[size_t(j - 1)];
        const int k = order[size_t(j - 1)];
        TProperty* property = FShownObject->Property(k);
        const int y = (j - 1) * RowPitch;
        r.PropertyIndex = k;
        // One pixel wider than the column, so the panel cuts off the cell's right edge and the
        // splitter stands there instead.
        r.NameCell->setGeometry(0, y, nameWidth + 1, CellHeight);
        r.NameCell->show();
        r.NameLabel->setGeometry(5, y + 1, std::max(0, nameWidth - 6), LabelHeight);
        r.NameLabel->SetCaption(property->Name);
        r.NameLabel->show();
        // Set before ShowValue, which reads the property from the panel.
        r.ValuePanel->ShownProperty = property;
        r.ValuePanel->setGeometry(5, y + 1, std::max(0, valueWidth - 6), LabelHeight);
        ShowValue(j);
        r.ValuePanel->show();
        // Starting at -1 with one pixel more puts the left edge out of sight while the right edge
        // still ends at the column's width.
        r.ValueCell->setGeometry(-1, y, valueWidth + 1, CellHeight);
        r.ValueCell->show();
        // The labels and value panels lie over their cells.
        r.NameLabel->raise();
        r.ValuePanel->raise();
    }
    // An editor still open (a refused value, or the row just opened) stays over its row.
    for (auto& [property, editor] : FEditors)
        if (QWidget* w = editor->Widget(); w && !w->isHidden()) w->raise();
}

// Layout runs downwards from here: the form places the header and the box, LayOutBox sizes the
// rows' panel, and LayOutColumns divides it into columns.
void TInsForm::LayOutForm() {
    const int w = width();
    ObjPanel->setGeometry(0, 0, w, ObjPanelHeight);
    lbObj->setGeometry(8, 3, std::max(0, w - 16), ObjPanelHeight - 3 - 5);
    AttrBox->setGeometry(0, ObjPanelHeight, w, std::max(0, height() - ObjPanelHeight));
    AttrBoxResize();
}

void TInsForm::LayOutBox() {
    const int panelHeight = FRowCount * RowPitch;
    const int fillerHeight = BoxHeight() - panelHeight;
    // Rows needing 500 pixels in a box of 430 give -70, so the bar shows and the rows become
    // narrower by ScrollBarWidth. With 300 pixels of rows, 130 remain for the filler below them.
    FScrolls = fillerHeight < 0;
    AttrBox->setVerticalScrollBarPolicy(FScrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int panelWidth = std::max(0, BoxWidth() - (FScrolls ? ScrollBarWidth : 0));
    // At least as high as the box, so that the filler has room below the rows.
    FBoxContent->resize(panelWidth, std::max(panelHeight, BoxHeight()));
    AttrPanel->setGeometry(0, 0, panelWidth, panelHeight);
    Filler->setGeometry(0, panelHeight, panelWidth + 5, std::max(0, fillerHeight));
    Filler->setVisible(FShownObject && fillerHeight > 0);
    LayOutColumns();
}

void TInsForm::LayOutColumns() {
    const int w = AttrPanel->width();
    const int h = AttrPanel->height();
    // FNameWidth keeps the width the user asked for and only the used width is limited. With 80
    // wanted in a panel of 60 the names get 59, the splitter 1 and the values 0; the 80 returns
    // when the window grows.
    const int nameWidth = std::clamp(FNameWidth, 0, std::max(0, w - 1));
    const int oldValueWidth = AttrValPanel->width();
    AttrButPanel->setGeometry(0, 0, nameWidth, h);
    Splitter1->setGeometry(nameWidth, 0, 1, h);
    AttrValPanel->setGeometry(nameWidth + 1, 0, std::max(0, w - nameWidth - 1), h);
    // AttrValPanel is a plain widget without a resize handler of its own, so its rows are adjusted
    // by hand, and only when the width has changed.
    if (AttrValPanel->width() != oldValueWidth) AttrValPanelResize();
}

void TInsForm::SplitterMoved() {
    const int nameWidth = AttrButPanel->width();
    for (int j = 1; j <= FRowCount; ++j) {
        const TRow& r = FRows[size_t(j - 1)];
        r.NameCell->resize(nameWidth + 1, r.NameCell->height());
        // The 6 pixels are the same margin drawproperties uses; the two must change together, as
        // must those in AttrValPanelResize.
        r.NameLabel->resize(std::max(0, nameWidth - 6), r.NameLabel->height());
    }
}

void TInsForm::AttrValPanelResize() {
    const int valueWidth = AttrValPanel->width();
    for (int j = 1; j <= FRowCount; ++j) {
        const TRow& r = FRows[size_t(j - 1)];
        r.ValueCell->resize(valueWidth + 1, r.ValueCell->height());
        r.ValuePanel->resize(std::max(0, valueWidth - 6), r.ValuePanel->height());
    }
    if (FActiveEditor) FActiveEditor->resize(valueWidth, FActiveEditor->height());
}

void TInsForm::AttrBoxResize() {
    LayOutBox();
}

// Returns true when the value was taken or there was nothing to take, and false when the editor
// refused; it then stays open with the user's text.
bool TInsForm::AcceptEditorOf(TProperty& property) {
    const auto it = FEditors.find(&property);
    if (it == FEditors.end()) return true;
    QWidget* widget = it->second->Widget();
    // An editor that is not open holds nothing newer than the property: the value the owner
    // has written since (a drag, an undo) must not be overwritten with the editor's old text.
    if (!widget || widget->isHidden()) return true;
    // Take may show a message box, which takes the activation from this window. The flag makes the
    // FormDeactivate that follows return at once instead of taking the same value again.
    FAccepting = true;
    const bool accepted = it->second->Take();
    FAccepting = false;
    if (accepted) widget->hide();
    return accepted;
}

void TInsForm::whenlabclick(int row) {
    whenbutclick(row);
}

// Leaves the current row before entering the new one. A click on the row already open goes the
// same way: its value is accepted and the editor opened afresh.
void TInsForm::whenbutclick(int row) {
    if (FAccepting || !FShownObject || row < 1 || row > FRowCount) return;
    TProperty* accepted = nullptr;
    if (FCurrentRow > 0) {
        if (TProperty* current = PropertyOfRow(FCurrentRow)) {
            // A refused value keeps the user in the old row: FCurrentRow is unchanged and the
            // clicked row does not open.
            if (!AcceptEditorOf(*current)) return;
            ShowRowCells(FCurrentRow, true);
            ShowValue(FCurrentRow);
            accepted = current;
        }
    }
    FCurrentRow = row;
    ShowRowCells(row, false);
    TProperty* property = PropertyOfRow(row);
    const TRow& r = FRows[size_t(row - 1)];
    // The name cell supplies the row's height and y; they hold in the value column as well,
    // because both panels start at the top of AttrPanel.
    FActiveEditor = Editor(*property)->Open(*AttrValPanel, r.NameCell->x(), r.NameCell->y() + 2,
                                            AttrValPanel->width(), r.NameCell->height() - 6);
    // Comes last, when the new row is already open, because the handler may call back into the
    // form. Nothing after it relies on the row or the property.
    if (accepted && OnAccept) OnAccept(*accepted);
}

// FInDialog covers the form's own dialogs, which also take the activation but must not close the
// editor that opened them. FCurrentRow is kept, so OnAccept may come again on a later deactivation
// without a changed value.
void TInsForm::FormDeactivate() {
    if (FAccepting || FInDialog || !FShownObject || FCurrentRow <= 0) return;
    TProperty* current = PropertyOfRow(FCurrentRow);
    if (!current || !AcceptEditorOf(*current)) return;
    ShowRowCells(FCurrentRow, true);
    ShowValue(FCurrentRow);
    if (OnAccept) OnAccept(*current);
}

bool TInsForm::RunColorDialog(QWidget* parent, TColor& color) {
    // A copy is run, so replacing Dialogs.ChooseColor while the dialog is open does not destroy
    // the function being executed.
    const auto choose = Dialogs.ChooseColor;
    if (!choose) return false;
    // The former state is restored instead of false, so the end of an inner dialog does not end
    // the protection of an outer one.
    const bool wasInDialog = std::exchange(FInDialog, true);
    const bool chosen = choose(parent, color);
    FInDialog = wasInDialog;
    return chosen;
}

bool TInsForm::RunFileDialog(QWidget* parent, QString& fileName) {
    const auto choose = Dialogs.ChooseFile;
    if (!choose) return false;
    const bool wasInDialog = std::exchange(FInDialog, true);
    const bool chosen = choose(parent, fileName);
    FInDialog = wasInDialog;
    return chosen;
}

void TInsForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event comes on gaining the activation as well as on losing it; only the loss accepts.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) FormDeactivate();
}

void TInsForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutForm();
}

// ---- TObjectInspector ------------------------------------------------------------------------

TObjectInspector::TObjectInspector() : FForm(std::make_unique<TInsForm>()) {
    // The form is owned by this object, so the captured pointer stays valid as long as the form
    // can call it.
    FForm->OnAccept = [this](TProperty& property) { AcceptEdit(property); };
}

TObjectInspector::~TObjectInspector() = default;

void TObjectInspector::ShowInspector() {
    // Showing delivers a pending resize, so the rows are then laid out on the form's real size.
    FForm->show();
    FForm->drawproperties();
}

void TObjectInspector::RefreshProperties() {
    FForm->drawproperties();
}

TMyObject* TObjectInspector::ActiveObject() const {
    return FForm->ShownObject();
}

void TObjectInspector::SetActiveObject(TMyObject* object) {
    // Setting the same object again redraws nothing; after its values have changed
    // RefreshProperties is the call to use.
    if (object == FForm->ShownObject()) return;
    FForm->SetShownObject(object);
    FForm->drawproperties();
}

bool TObjectInspector::Visible() const {
    return FForm->isVisible();
}

void TObjectInspector::SetVisible(bool visible) {
    // Does not rebuild the rows, unlike ShowInspector.
    FForm->setVisible(visible);
}
