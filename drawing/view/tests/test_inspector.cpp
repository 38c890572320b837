// The object inspector window: painted values and style symbols, the order and layout of the
// rows, the editors of each kind, the editing cycle with its events, refusals, leaving the
// window, replacing the shown object and resizing the columns. Runs on the offscreen platform.

#include "Drawing.h"
#include "Formatting.h"
#include "Geometry.h"
#include "Lines.h"
#include "ObjectInspector.h"
#include "UIServices.h"

#include "WidgetEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Sets the user's decimal separator for one test and puts the old settings back.
class TDecimalSeparator {
public:
    explicit TDecimalSeparator(QChar separator) : FSaved(CurrentFormatSettings()) {
        TFormatSettings s = FSaved;
        s.DecimalSeparator = separator;
        s.ThousandSeparator = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        SetCurrentFormatSettings(s);
    }
    ~TDecimalSeparator() { SetCurrentFormatSettings(FSaved); }

private:
    TFormatSettings FSaved;
};

// Installs scripted UI services for one test.
class TScriptedUI {
public:
    TScriptedUI() { SetUIServices(&Services); }
    ~TScriptedUI() { SetUIServices(nullptr); }
    int Messages(const QString& text) const {
        int n = 0;
        for (const TUIRequest& r : Services.Requests())
            n += r.Text == text;
        return n;
    }
    TScriptedUIServices Services;
};

const QString Invalid = QString::fromLatin1(InvalidValueMessage);

// Ink of a colour within a box of an image (right and bottom included).
int Count(const TImageCanvas& c, int x0, int y0, int x1, int y1, TColor colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += c.Pixel(x, y) == colour;
    return n;
}

int Ink(const TImageCanvas& c, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += c.Pixel(x, y) != clWhite;
    return n;
}

// Rows of black pixels in column x between y0 and y1.
int Thickness(const TImageCanvas& c, int x, int y0, int y1) {
    return Count(c, x, y0, x, y1, clBlack);
}

// An inspector showing an object whose owner records what reaches it, in order.
struct TInspected {
    TInspected() {
        Object = Inspector.CreateObject(QStringLiteral("Line3"), QStringLiteral("Line"), &OwnerTag);
        Inspector.OnPropertyChange = [this](void* owner, const QString& name) {
            EXPECT_EQ(owner, &OwnerTag);
            Log << QStringLiteral("window ") + name;
        };
        Object->OnChange = [this](const QString& name, TPropertyValue& value) {
            TProperty* p = Object->Find(name);
            Log << QStringLiteral("object ") + name + QLatin1Char('=') + (p ? p->ValueToText() : QString());
            EXPECT_EQ(p ? p->Value.get() : nullptr, &value);
        };
    }
    template <class TProp, class... TArgs> TProp* Add(const QString& name, TArgs&&... args) {
        auto p = std::make_unique<TProp>(name, std::forward<TArgs>(args)...);
        TProp* raw = p.get();
        Object->AddProperty(std::move(p));
        return raw;
    }
    void Show() {
        Inspector.SetActiveObject(Object.get());
        Inspector.ShowInspector();
    }
    TInsForm& Form() { return Inspector.Form(); }
    int RowOf(const TProperty* p) { return Form().RowOfProperty(p); }
    void Open(const TProperty* p) { Form().whenbutclick(RowOf(p)); }
    QLineEdit* Edit(const TProperty* p) { return dynamic_cast<QLineEdit*>(Form().EditorOf(p)); }
    QComboBox* Combo(const TProperty* p) { return dynamic_cast<QComboBox*>(Form().EditorOf(p)); }
    bool EditorOpen(const TProperty* p) {
        QWidget* w = Form().EditorOf(p);
        return w && !w->isHidden();
    }

    int OwnerTag = 0;
    TObjectInspector Inspector;
    std::unique_ptr<TMyObject> Object;
    QStringList Log;
};

void ClickWidget(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

} // namespace

// ---- Painted values --------------------------------------------------------------------------

TEST(InspectorPainting, ValuesOfTheCustomDrawnKinds) {
    constexpr int W = 100; // the value panel's width
    {
        TImageCanvas c(W, 17);
        TColorProperty colour(QStringLiteral("PenColor"), 0x0000FF);
        ASSERT_TRUE(PaintPropertyValue(c, colour, W));
        EXPECT_EQ(c.Pixel(6, 6), 0x0000FFu);    // the swatch, in the value colour
        EXPECT_EQ(c.Pixel(2, 6), clBlack);      // its black frame
        EXPECT_EQ(c.Pixel(12, 6), clWhite);     // right edge excluded
        EXPECT_GT(Ink(c, 18, 0, W - 1, 16), 0); // the number
        EXPECT_EQ(Ink(c, 13, 0, 17, 16), 0);
    }
    struct TStyleCase {
        int Style;
        int Solid; // black pixels along the line
    };
    for (const TStyleCase& k :
         {TStyleCase{psSolid, W - 10 - 2}, TStyleCase{psDash, -1}, TStyleCase{psClear, 0}}) {
        TImageCanvas c(W, 17);
        TLineStyleProperty style(QStringLiteral("PenStyle"), k.Style);
        ASSERT_TRUE(PaintPropertyValue(c, style, W));
        const int drawn = Count(c, 2, 8, W - 11, 8, clBlack);
        if (k.Solid >= 0)
            EXPECT_EQ(drawn, k.Solid) << k.Style;
        else
            EXPECT_TRUE(drawn > 20 && drawn < W - 12) << k.Style << ": " << drawn; // dashes
        EXPECT_EQ(Ink(c, 0, 0, W - 1, 6) + Ink(c, 0, 10, W - 1, 16), 0) << k.Style;
    }
    for (int width : {1, 3, 5}) {
        TImageCanvas c(W, 17);
        TLineWidthProperty pen(QStringLiteral("PenWidth"), width);
        ASSERT_TRUE(PaintPropertyValue(c, pen, W));
        EXPECT_EQ(Thickness(c, 30, 0, 16), width) << width;
        EXPECT_GT(Ink(c, W - 26, 0, W - 1, 16), 0) << width; // the number
    }
    struct TBrushCase {
        int Style;
        int InsideBlack; // black pixels inside the rectangle's frame, or -1 for "some, not all"
    };
    const int inside = (W - 10 - 1 - 3) * (15 - 1 - 3);
    for (const TBrushCase& k :
         {TBrushCase{bsSolid, inside}, TBrushCase{bsClear, 0}, TBrushCase{bsCross, -1}}) {
        TImageCanvas c(W, 17);
        TBrushStyleProperty brush(QStringLiteral("BrushStyle"), k.Style);
        ASSERT_TRUE(PaintPropertyValue(c, brush, W));
        EXPECT_EQ(Count(c, 2, 2, W - 11, 2, clBlack), W - 12) << k.Style; // top edge of the frame
        const int black = Count(c, 3, 3, W - 12, 13, clBlack);
        if (k.InsideBlack >= 0)
            EXPECT_EQ(black, k.InsideBlack) << k.Style;
        else
            EXPECT_TRUE(black > 0 && black < inside) << k.Style;
    }
    // Kinds shown as text paint nothing.
    TImageCanvas c(W, 17);
    EXPECT_FALSE(PaintPropertyValue(c, TIntegerProperty(QStringLiteral("Handle"), 5), W));
    EXPECT_FALSE(PaintPropertyValue(c, TStringProperty(QStringLiteral("Name"), QStringLiteral("x")), W));
    EXPECT_EQ(Ink(c, 0, 0, W - 1, 16), 0);
}

TEST(InspectorPainting, LineEndSymbols) {
    // Box (10, 2)-(90, 15): mid height 8; heads 10 long and 10 wide.
    struct TCase {
        int Style;
        bool Right, Left; // a head at that end
        bool Solid;       // filled heads
    };
    const TCase cases[] = {
        {rsNone, false, false, false},      {rsRightSolid, true, false, true},
        {rsLeftSolid, false, true, true},   {rsBothSolid, true, true, true},
        {rsRightLight, true, false, false}, {rsLeftLight, false, true, false},
        {rsBothLight, true, true, false},   {99, false, false, false},
    };
    for (const TCase& k : cases) {
        TImageCanvas c(100, 17);
        c.SetBrush(TCanvasBrush{clWhite, bsSolid});
        DrawRowSymbol(c, k.Style, 10, 2, 90, 15);
        EXPECT_EQ(Count(c, 12, 8, 87, 8, clBlack), 76) << k.Style; // the line
        // Off the line, near each end: the head's edge 2 pixels in from its tip.
        const bool rightHead = Ink(c, 80, 4, 89, 6) > 0;
        const bool leftHead = Ink(c, 11, 4, 20, 6) > 0;
        EXPECT_EQ(rightHead, k.Right) << k.Style;
        EXPECT_EQ(leftHead, k.Left) << k.Style;
        // Inside a head, a pixel below its upper edge: filled only for solid heads.
        if (k.Right) {
            EXPECT_EQ(c.Pixel(84, 7) == clBlack, k.Solid) << k.Style;
        }
        if (k.Left) {
            EXPECT_EQ(c.Pixel(16, 7) == clBlack, k.Solid) << k.Style;
        }
    }
}

TEST(InspectorPainting, StyleCombos) {
    // The items of each combo, the first selected.
    struct TCase {
        std::unique_ptr<TStyleCombo> Combo;
        int Items;
    };
    TCase cases[] = {{std::make_unique<TPenStyleCombo>(), 6},
                     {std::make_unique<TRowCombo>(), 7},
                     {std::make_unique<TBrushStyleCombo>(), 8},
                     {std::make_unique<TPenWidthCombo>(), 10}};
    for (TCase& k : cases) {
        EXPECT_EQ(k.Combo->count(), k.Items);
        EXPECT_EQ(k.Combo->currentIndex(), 0);
    }
    // The pen width combo's fifth item: a line 5 pixels wide and the text "5" at the right.
    auto& widths = static_cast<TPenWidthCombo&>(*cases[3].Combo);
    EXPECT_EQ(widths.itemText(4), QStringLiteral("5"));
    TImageCanvas c(120, 17);
    widths.DrawItem(c, 4, QRect(0, 0, 120, 17), false);
    EXPECT_EQ(Thickness(c, 40, 0, 16), 5);
    EXPECT_GT(Ink(c, 100, 0, 119, 16), 0);
    EXPECT_EQ(Ink(c, 0, 0, 4, 16), 0); // the line starts 8 in from the item's left
    // Pen style items: the clear style draws nothing, the solid one a full line.
    auto& pens = static_cast<TPenStyleCombo&>(*cases[0].Combo);
    TImageCanvas solid(60, 17), clear(60, 17);
    pens.DrawItem(solid, psSolid, QRect(0, 0, 60, 17), false);
    pens.DrawItem(clear, psClear, QRect(0, 0, 60, 17), false);
    EXPECT_EQ(Count(solid, 0, 8, 59, 8, clBlack), 60);
    EXPECT_EQ(Count(clear, 0, 0, 59, 16, clBlack), 0);
    // A selected item is filled with the highlight colour first.
    TImageCanvas selected(60, 17);
    pens.DrawItem(selected, psClear, QRect(0, 0, 60, 17), true);
    EXPECT_EQ(selected.Pixel(30, 2), QColorToColor(pens.palette().color(QPalette::Highlight)));
}

// ---- Rows ------------------------------------------------------------------------------------

TEST(InspectorRows, FirstPropertyFirstThenByNameRegardlessOfCase) {
    struct TCase {
        QStringList Added;
        QStringList Shown;
    };
    const TCase cases[] = {
        {{"Name", "PenWidth", "Angle", "color"}, {"Name", "Angle", "color", "PenWidth"}},
        {{"Zeta", "beta", "Alpha", "BETA"}, {"Zeta", "Alpha", "beta", "BETA"}},
        // Names holding commas keep their own rows.
        {{"Name", "B,2", "A,9", "A"}, {"Name", "A", "A,9", "B,2"}},
        {{"Only"}, {"Only"}},
    };
    for (const TCase& k : cases) {
        TInspected t;
        for (const QString& name : k.Added)
            t.Add<TStringProperty>(name, name + QStringLiteral(" value"));
        t.Show();
        ASSERT_EQ(t.Form().RowCount(), k.Shown.size());
        for (int row = 1; row <= t.Form().RowCount(); ++row) {
            const TInsForm::TRow& r = t.Form().Row(row);
            EXPECT_EQ(r.NameLabel->Caption(), k.Shown[row - 1]) << k.Added.join(',').toStdString();
            // The value shown is the named property's own.
            EXPECT_EQ(r.ValuePanel->Caption(), k.Shown[row - 1] + QStringLiteral(" value"));
            EXPECT_EQ(t.Form().PropertyOfRow(row)->Name, k.Shown[row - 1]);
            EXPECT_EQ(r.NameCell->y(), (row - 1) * TInsForm::RowPitch);
        }
        EXPECT_EQ(t.Form().lbObj->Caption(), QStringLiteral("Line3:Line"));
    }
}

TEST(InspectorRows, ValuePanelsShowTextOrPaint) {
    TInspected t;
    t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"));
    auto* colour = t.Add<TColorProperty>(QStringLiteral("PenColor"), 0x00FF00);
    auto* real = t.Add<TExtendedProperty>(QStringLiteral("Angle"), 2.5L);
    auto* flag = t.Add<TBoolProperty>(QStringLiteral("Visible"), true);
    TDecimalSeparator point(QLatin1Char('.'));
    t.Show();
    const TPanelExt* colourPanel = t.Form().Row(t.RowOf(colour)).ValuePanel;
    EXPECT_TRUE(colourPanel->Caption().isEmpty());
    EXPECT_TRUE(bool(colourPanel->OnPaint));
    EXPECT_EQ(t.Form().Row(t.RowOf(real)).ValuePanel->Caption(), QStringLiteral("2.50"));
    EXPECT_EQ(t.Form().Row(t.RowOf(flag)).ValuePanel->Caption(), QStringLiteral("True"));
    EXPECT_FALSE(bool(t.Form().Row(t.RowOf(flag)).ValuePanel->OnPaint));
    // The owner writes new values; a refresh shows them.
    flag->Value->ByteValue = 0;
    t.Inspector.RefreshProperties();
    EXPECT_EQ(t.Form().Row(t.RowOf(flag)).ValuePanel->Caption(), QStringLiteral("False"));
    // The painted panel shows the swatch in the value colour.
    QApplication::processEvents();
    const QImage shot = t.Form().Row(t.RowOf(colour)).ValuePanel->grab().toImage();
    EXPECT_EQ(QColorToColor(shot.pixelColor(6, 6)), 0x00FF00u);
}

TEST(InspectorRows, BoxScrollsExactlyWhenTheRowsDoNotFit) {
    TInspected t;
    for (int i = 0; i < 30; ++i)
        t.Add<TIntegerProperty>(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), i);
    auto other = t.Inspector.CreateObject(QStringLiteral("Layer1"), QStringLiteral("Layer"), nullptr);
    other->AddProperty(std::make_unique<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Layer1")));
    t.Show();
    TInsForm& f = t.Form();
    const int boxWidth = f.AttrBox->width() - 2 * f.AttrBox->frameWidth();
    const int boxHeight = f.AttrBox->height() - 2 * f.AttrBox->frameWidth();
    ASSERT_GT(30 * TInsForm::RowPitch, boxHeight);
    EXPECT_TRUE(f.Scrolls());
    EXPECT_EQ(f.AttrPanel->height(), 30 * TInsForm::RowPitch);
    EXPECT_EQ(f.AttrPanel->width(), boxWidth - TInsForm::ScrollBarWidth);
    EXPECT_EQ(f.AttrBox->viewport()->width(), boxWidth - TInsForm::ScrollBarWidth);

    // One row: no scrolling, the full width, a panel 19 high and the filler below it.
    t.Inspector.SetActiveObject(other.get());
    EXPECT_FALSE(f.Scrolls());
    EXPECT_EQ(f.RowCount(), 1);
    EXPECT_EQ(f.AttrPanel->height(), 19);
    EXPECT_EQ(f.AttrPanel->width(), boxWidth);
    EXPECT_EQ(f.Filler->y(), 19);
    EXPECT_EQ(f.Filler->height(), boxHeight - 19);
    EXPECT_FALSE(f.Row(2).NameLabel->isVisibleTo(&f));

    // Back to the long list, then the window grows until everything fits.
    t.Inspector.SetActiveObject(t.Object.get());
    EXPECT_TRUE(f.Scrolls());
    f.resize(f.width(), 26 + 30 * TInsForm::RowPitch + 2 * f.AttrBox->frameWidth());
    EXPECT_FALSE(f.Scrolls());
    EXPECT_EQ(f.AttrPanel->width(), boxWidth);
    EXPECT_EQ(f.Row(1).ValueCell->width(), f.AttrValPanel->width() + 1);
    t.Inspector.SetActiveObject(nullptr);
}

TEST(InspectorRows, MoreRowsThanTheWindowStartsWith) {
    TInspected t;
    std::vector<TIntegerProperty*> props;
    for (int i = 0; i < 45; ++i)
        props.push_back(t.Add<TIntegerProperty>(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), i));
    t.Show();
    EXPECT_EQ(t.Form().RowCount(), 45);
    EXPECT_GE(t.Form().RowsMade(), 45);
    t.Open(props[44]);
    ASSERT_TRUE(t.Edit(props[44]));
    EXPECT_EQ(t.Edit(props[44])->text(), QStringLiteral("44"));
    EXPECT_EQ(t.Form().Row(45).ValuePanel->Caption(), QStringLiteral("44"));
}

TEST(InspectorRows, SplitterAndResizing) {
    TInspected t;
    t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("a"));
    auto* width = t.Add<TIntegerProperty>(QStringLiteral("Width"), 4);
    t.Show();
    TInsForm& f = t.Form();
    EXPECT_EQ(f.AttrButPanel->width(), TInsForm::NameColumnWidth);
    EXPECT_EQ(f.Splitter1->x(), TInsForm::NameColumnWidth);
    EXPECT_EQ(f.Splitter1->width(), 1);
    t.Open(width);
    const int valueWidth = f.AttrValPanel->width();
    EXPECT_EQ(f.ActiveEditor()->width(), valueWidth);

    // Dragging the bar 20 to the right widens the names and narrows the values and the editor.
    struct TCase {
        int Dx;
        int NameWidth;
    };
    const int most = f.AttrPanel->width() - 1 - 30;
    for (const TCase& k : {TCase{20, 117}, TCase{-200, 30}, TCase{500, most}, TCase{97 - most, 97}}) {
        QWidget* bar = f.Splitter1;
        const QPointF at(0, 5), to(k.Dx, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QApplication::sendEvent(bar, &move);
        QApplication::sendEvent(bar, &release);
        EXPECT_EQ(f.AttrButPanel->width(), k.NameWidth) << k.Dx;
        for (int row = 1; row <= 2; ++row) {
            EXPECT_EQ(f.Row(row).NameCell->width(), k.NameWidth + 1);
            EXPECT_EQ(f.Row(row).NameLabel->width(), k.NameWidth - 6);
            EXPECT_EQ(f.Row(row).ValuePanel->width(), f.AttrValPanel->width() - 6);
        }
        EXPECT_EQ(f.AttrButPanel->width() + 1 + f.AttrValPanel->width(), f.AttrPanel->width());
        EXPECT_EQ(f.ActiveEditor()->width(), f.AttrValPanel->width());
    }
    // A wider window widens the value column only.
    f.resize(f.width() + 50, f.height());
    EXPECT_EQ(f.AttrButPanel->width(), 97);
    EXPECT_EQ(f.AttrValPanel->width(), valueWidth + 50);
    EXPECT_EQ(f.Row(1).ValuePanel->width(), valueWidth + 50 - 6);
}

// ---- Editors ---------------------------------------------------------------------------------

TEST(InspectorEditors, TextEditorsLoadPlaceAndAccept) {
    TScriptedUI ui;
    TDecimalSeparator comma(QLatin1Char(','));
    TInspected t;
    t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"));
    auto* integer = t.Add<TIntegerProperty>(QStringLiteral("Left"), 42);
    auto* real = t.Add<TExtendedProperty>(QStringLiteral("Lenght"), 2.5L);
    auto* fixed = t.Add<TStringProperty>(QStringLiteral("Kind"), QStringLiteral("Line"), true);
    auto* handle = t.Add<TIntegerProperty>(QStringLiteral("Handle"), 9, true);
    t.Show();
    TInsForm& f = t.Form();

    struct TCase {
        TProperty* Property;
        QString Loaded;
        bool ReadOnly;
        QString Typed;  // empty: leave the text
        QString Stored; // the value's text after acceptance
    };
    const TCase cases[] = {
        {integer, QStringLiteral("42"), false, QStringLiteral("-5"), QStringLiteral("-5")},
        {real, QStringLiteral("2,50"), false, QStringLiteral("3,1"), QStringLiteral("3,10")},
        {fixed, QStringLiteral("Line"), true, QString(), QStringLiteral("Line")},
        {handle, QStringLiteral("9"), true, QString(), QStringLiteral("9")},
    };
    for (const TCase& k : cases) {
        const int row = t.RowOf(k.Property);
        t.Open(k.Property);
        QLineEdit* edit = t.Edit(k.Property);
        ASSERT_TRUE(edit) << k.Property->Name.toStdString();
        EXPECT_EQ(f.ActiveEditor(), edit);
        EXPECT_EQ(f.CurrentRow(), row);
        EXPECT_EQ(edit->text(), k.Loaded);
        EXPECT_EQ(edit->isReadOnly(), k.ReadOnly);
        EXPECT_FALSE(edit->hasFrame());
        EXPECT_EQ(edit->geometry(), QRect(0, (row - 1) * 19 + 2, f.AttrValPanel->width(), 14));
        // The open row's cells and value make way for the editor; its name stays.
        EXPECT_TRUE(f.Row(row).ValuePanel->isHidden());
        EXPECT_TRUE(f.Row(row).NameCell->isHidden());
        EXPECT_FALSE(f.Row(row).NameLabel->isHidden());
        if (!k.Typed.isEmpty()) edit->setText(k.Typed);
        f.whenbutclick(1); // accepts, opens the name row
        EXPECT_EQ(k.Property->ValueToText(), k.Stored);
        EXPECT_TRUE(edit->isHidden());
        EXPECT_EQ(f.Row(row).ValuePanel->Caption(), k.Stored);
        EXPECT_FALSE(f.Row(row).ValuePanel->isHidden());
    }
    EXPECT_DOUBLE_EQ(double(real->Value->ExtValue), 3.1);
    EXPECT_EQ(ui.Messages(Invalid), 0);
    // The same editor serves every opening of its property.
    QLineEdit* first = t.Edit(integer);
    t.Open(integer);
    EXPECT_EQ(t.Edit(integer), first);
}

TEST(InspectorEditors, ChoiceEditorsLoadPlaceAndAccept) {
    TInspected t;
    t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"));
    auto* flag = t.Add<TBoolProperty>(QStringLiteral("Visible"), true, true);
    auto* state = t.Add<TEnumProperty>(
        QStringLiteral("ViewState"), 0,
        QStringList{QStringLiteral("Visible"), QStringLiteral("UnVisible"), QStringLiteral("Flue")}, true);
    auto* font = t.Add<TStringsProperty>(QStringLiteral("Font"), QStringLiteral("courier"),
                                         QStringList{QStringLiteral("Arial"), QStringLiteral("Courier")});
    auto* missing = t.Add<TStringsProperty>(QStringLiteral("Face"), QStringLiteral("Symbol"),
                                            QStringList{QStringLiteral("Arial")});
    auto* penStyle = t.Add<TLineStyleProperty>(QStringLiteral("PenStyle"), 3);
    auto* penWidth = t.Add<TLineWidthProperty>(QStringLiteral("PenWidth"), 2);
    auto* brush = t.Add<TBrushStyleProperty>(QStringLiteral("BrushStyle"), 7);
    auto* ends = t.Add<TRowStyleProperty>(QStringLiteral("RowStyle"), 6);
    auto* empty = t.Add<TEnumProperty>(QStringLiteral("Mode"), 0);
    t.Show();
    TInsForm& f = t.Form();

    struct TCase {
        TProperty* Property;
        int Items;
        int Loaded;
        int Chosen; // -2: leave the selection
        QString Stored;
    };
    const TCase cases[] = {
        // Read-only choices still open and take the new choice.
        {flag, 2, 0, 1, QStringLiteral("False")},
        {state, 3, 0, 2, QStringLiteral("Flue")},
        {font, 2, 1, -2, QStringLiteral("Courier")},
        // A text not among the choices opens with none selected and is then stored empty.
        {missing, 1, -1, -2, QString()},
        {penStyle, 6, 3, 5, QStringLiteral("5")},
        {penWidth, 10, 1, 4, QStringLiteral("5")},
        {brush, 8, 7, 0, QStringLiteral("0")},
        {ends, 7, 6, 1, QStringLiteral("1")},
        // No choices at all: nothing to take, the value stays.
        {empty, 0, -1, -2, QString()},
    };
    for (const TCase& k : cases) {
        const std::string name = k.Property->Name.toStdString();
        const int row = t.RowOf(k.Property);
        t.Open(k.Property);
        QComboBox* combo = t.Combo(k.Property);
        ASSERT_TRUE(combo) << name;
        EXPECT_EQ(combo->count(), k.Items) << name;
        EXPECT_EQ(combo->currentIndex(), k.Loaded) << name;
        EXPECT_EQ(combo->geometry().topLeft(), QPoint(-1, (row - 1) * 19 - 1)) << name;
        EXPECT_EQ(combo->width(), f.AttrValPanel->width()) << name;
        if (k.Chosen != -2) combo->setCurrentIndex(k.Chosen);
        f.whenbutclick(1);
        EXPECT_EQ(k.Property->ValueToText(), k.Stored) << name;
        EXPECT_TRUE(combo->isHidden()) << name;
    }
    EXPECT_EQ(penWidth->Value->ByteValue, 5);
    EXPECT_EQ(empty->Value->ByteValue, 0);
    EXPECT_TRUE(dynamic_cast<TPenStyleCombo*>(t.Combo(penStyle)));
    EXPECT_TRUE(dynamic_cast<TPenWidthCombo*>(t.Combo(penWidth)));
    EXPECT_TRUE(dynamic_cast<TBrushStyleCombo*>(t.Combo(brush)));
    EXPECT_TRUE(dynamic_cast<TRowCombo*>(t.Combo(ends)));

    // A read-only pen width opens no editor at all.
    TInspected r;
    r.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("x"));
    auto* fixedWidth = r.Add<TLineWidthProperty>(QStringLiteral("PenWidth"), 3, true);
    r.Show();
    r.Open(fixedWidth);
    EXPECT_EQ(r.Form().ActiveEditor(), nullptr);
    EXPECT_EQ(r.Form().EditorOf(fixedWidth), nullptr);
    EXPECT_EQ(r.Form().CurrentRow(), r.RowOf(fixedWidth));
}

TEST(InspectorEditors, ColourAndFileDialogs) {
    TInspected t;
    t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Bitmap1"));
    auto* colour = t.Add<TColorProperty>(QStringLiteral("PenColor"), 0x0000FF);
    auto* file = t.Add<TFileNameProperty>(QStringLiteral("File"), QStringLiteral("/old.bmp"));
    t.Show();
    TInsForm& f = t.Form();
    bool colourAnswer = true, fileAnswer = true;
    int dialogs = 0;
    f.Dialogs.ChooseColor = [&](QWidget*, TColor& c) {
        ++dialogs;
        c = 0x123456;
        return colourAnswer;
    };
    f.Dialogs.ChooseFile = [&](QWidget*, QString& name) {
        ++dialogs;
        name = QStringLiteral("/new.bmp");
        return fileAnswer;
    };

    // Colour: the dialog's colour is stored at once; cancelling stores nothing.
    t.Open(colour);
    auto* colourPanel = dynamic_cast<TPanelExt*>(f.EditorOf(colour));
    ASSERT_TRUE(colourPanel);
    const int colourRow = t.RowOf(colour);
    EXPECT_EQ(colourPanel->geometry(), QRect(0, (colourRow - 1) * 19 + 1, f.AttrValPanel->width() - 2, 18));
    auto* button = colourPanel->findChild<TSuperButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("..."));
    colourAnswer = false;
    button->click();
    EXPECT_EQ(colour->Value->IntValue, 0x0000FF);
    colourAnswer = true;
    button->click();
    EXPECT_EQ(colour->Value->IntValue, 0x123456);
    // Leaving the window for the dialog accepts nothing.
    f.Dialogs.ChooseColor = [&](QWidget*, TColor& c) {
        f.FormDeactivate();
        c = 0x654321;
        return true;
    };
    button->click();
    EXPECT_TRUE(t.Log.isEmpty());
    EXPECT_EQ(colour->Value->IntValue, 0x654321);
    f.whenbutclick(1);
    EXPECT_EQ(t.Log,
              QStringList({QStringLiteral("window PenColor"), QStringLiteral("object PenColor=6636321")}));
    t.Log.clear();

    // File name: the chosen path goes on the panel; the value follows only on acceptance.
    t.Open(file);
    auto* filePanel = dynamic_cast<TPanelExt*>(f.EditorOf(file));
    ASSERT_TRUE(filePanel);
    EXPECT_EQ(filePanel->Caption(), QStringLiteral("/old.bmp"));
    EXPECT_EQ(filePanel->width(), f.AttrValPanel->width());
    filePanel->findChild<TSuperButton*>()->click();
    EXPECT_EQ(filePanel->Caption(), QStringLiteral("/new.bmp"));
    EXPECT_EQ(file->Value->StrValue, QStringLiteral("/old.bmp"));
    f.whenbutclick(1);
    EXPECT_EQ(file->Value->StrValue, QStringLiteral("/new.bmp"));
    EXPECT_EQ(dialogs, 3);

    // A dialog still open when its object is replaced and freed writes nowhere.
    t.Open(colour);
    button = dynamic_cast<TPanelExt*>(f.EditorOf(colour))->findChild<TSuperButton*>();
    f.Dialogs.ChooseColor = [&](QWidget*, TColor& c) {
        t.Inspector.SetActiveObject(nullptr);
        t.Object.reset();
        c = 0x111111;
        return true;
    };
    button->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(InspectorEditors, HoverButtonIsFlatUntilTheMouseIsOver) {
    TSuperButton b;
    EXPECT_TRUE(b.Flat());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &enter);
    EXPECT_FALSE(b.Flat());
    QApplication::sendEvent(&b, &leave);
    EXPECT_TRUE(b.Flat());
    b.setEnabled(false);
    QApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(b.Flat());
}

// ---- The editing cycle -----------------------------------------------------------------------

TEST(InspectorCycle, OpeningARowAcceptsThePreviousOneFirst) {
    TInspected t;
    t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"));
    auto* a = t.Add<TIntegerProperty>(QStringLiteral("A"), 1);
    auto* b = t.Add<TIntegerProperty>(QStringLiteral("B"), 2);
    t.Show();
    t.Open(a); // row 2: nothing to accept yet
    EXPECT_TRUE(t.Log.isEmpty());
    t.Edit(a)->setText(QStringLiteral("10"));
    // The owner redraws the window in its change handler, as the drawing does.
    const auto logged = t.Inspector.OnPropertyChange;
    t.Inspector.OnPropertyChange = [&](void* owner, const QString& name) {
        logged(owner, name);
        EXPECT_TRUE(t.EditorOpen(b)); // the new row is open before the events
        t.Inspector.RefreshProperties();
    };
    t.Open(b); // row 3: accepts row 2
    t.Inspector.OnPropertyChange = logged;
    EXPECT_EQ(t.Log, QStringList({QStringLiteral("window A"), QStringLiteral("object A=10")}));
    // The redraw during the events kept the new row current and its editor open.
    EXPECT_EQ(t.Form().CurrentRow(), t.RowOf(b));
    EXPECT_TRUE(t.EditorOpen(b));
    EXPECT_EQ(a->Value->IntValue, 10);

    // Real clicks on a name label and on a value panel do the same.
    t.Log.clear();
    t.Edit(b)->setText(QStringLiteral("20"));
    ClickWidget(t.Form().Row(t.RowOf(a)).NameLabel);
    EXPECT_EQ(t.Log, QStringList({QStringLiteral("window B"), QStringLiteral("object B=20")}));
    EXPECT_TRUE(t.EditorOpen(a));
    t.Log.clear();
    ClickWidget(t.Form().Row(1).ValuePanel);
    EXPECT_EQ(t.Log, QStringList({QStringLiteral("window A"), QStringLiteral("object A=10")}));
    EXPECT_EQ(t.Form().CurrentRow(), 1);
}

TEST(InspectorCycle, RefusedValueKeepsItsEditorOpen) {
    struct TCase {
        const char* Text;
        bool Refused;
    };
    for (const TCase& k : {TCase{"12a", true}, TCase{"-12993732", true}, TCase{"", true}, TCase{"0", false},
                           TCase{"-5", false}}) {
        TScriptedUI ui;
        TInspected t;
        t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"));
        auto* a = t.Add<TIntegerProperty>(QStringLiteral("A"), 1);
        auto* b = t.Add<TIntegerProperty>(QStringLiteral("B"), 2);
        t.Show();
        t.Open(a);
        t.Edit(a)->setText(QString::fromLatin1(k.Text));
        t.Open(b);
        if (k.Refused) {
            EXPECT_EQ(ui.Messages(Invalid), 1) << k.Text;
            EXPECT_TRUE(t.EditorOpen(a)) << k.Text;
            EXPECT_FALSE(t.EditorOpen(b)) << k.Text;
            EXPECT_EQ(t.Form().CurrentRow(), t.RowOf(a)) << k.Text;
            EXPECT_EQ(a->Value->IntValue, 1) << k.Text;
            EXPECT_TRUE(t.Log.isEmpty()) << k.Text;
            // Leaving the window tries again, with the same result.
            t.Form().FormDeactivate();
            EXPECT_EQ(ui.Messages(Invalid), 2) << k.Text;
            EXPECT_TRUE(t.EditorOpen(a)) << k.Text;
            EXPECT_TRUE(t.Log.isEmpty()) << k.Text;
        } else {
            EXPECT_EQ(ui.Messages(Invalid), 0) << k.Text;
            EXPECT_EQ(a->Value->IntValue, QByteArray(k.Text).toInt()) << k.Text;
            EXPECT_TRUE(t.EditorOpen(b)) << k.Text;
            EXPECT_EQ(t.Log.size(), 2) << k.Text;
        }
    }
}

TEST(InspectorCycle, RefusalWhoseMessageDeactivatesTheWindowAsksOnce) {
    // The message box takes the activation away from the window while the value is checked.
    struct TDeactivatingUI : TScriptedUIServices {
        TInsForm* Form = nullptr;
        void ShowMessage(const QString& text) override {
            TScriptedUIServices::ShowMessage(text);
            if (Form) Form->FormDeactivate();
        }
    } ui;
    SetUIServices(&ui);
    TInspected t;
    t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"));
    auto* a = t.Add<TIntegerProperty>(QStringLiteral("A"), 1);
    t.Show();
    ui.Form = &t.Form();
    t.Open(a);
    t.Edit(a)->setText(QStringLiteral("x"));
    t.Form().whenbutclick(1);
    EXPECT_EQ(ui.Requests().size(), 1);
    EXPECT_TRUE(t.EditorOpen(a));
    SetUIServices(nullptr);
}

TEST(InspectorCycle, LeavingTheWindowAppliesTheEdit) {
    TInspected t;
    t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"));
    auto* a = t.Add<TIntegerProperty>(QStringLiteral("A"), 1);
    auto* b = t.Add<TIntegerProperty>(QStringLiteral("B"), 2);
    t.Show();
    t.Open(a);
    t.Edit(a)->setText(QStringLiteral("7"));
    t.Form().FormDeactivate();
    EXPECT_EQ(t.Log, QStringList({QStringLiteral("window A"), QStringLiteral("object A=7")}));
    EXPECT_FALSE(t.EditorOpen(a));
    EXPECT_EQ(t.Form().Row(t.RowOf(a)).ValuePanel->Caption(), QStringLiteral("7"));
    EXPECT_FALSE(t.Form().Row(t.RowOf(a)).ValuePanel->isHidden());
    EXPECT_EQ(t.Form().CurrentRow(), t.RowOf(a)); // still current

    // Back in the window, opening another row applies it a second time, after the new row opened.
    t.Log.clear();
    const auto logged = t.Inspector.OnPropertyChange;
    t.Inspector.OnPropertyChange = [&](void* owner, const QString& name) {
        logged(owner, name);
        EXPECT_TRUE(t.EditorOpen(b));
    };
    t.Open(b);
    t.Inspector.OnPropertyChange = logged;
    EXPECT_EQ(t.Log, QStringList({QStringLiteral("window A"), QStringLiteral("object A=7")}));

    // An accepted editor keeps no say: a value the owner wrote since (a drag, an undo) is the
    // one applied again, not the editor's old text.
    t.Log.clear();
    t.Edit(b)->setText(QStringLiteral("8"));
    t.Form().FormDeactivate();
    b->Value->IntValue = 30; // the owner refreshes its value
    t.Inspector.RefreshProperties();
    t.Open(a);
    EXPECT_EQ(t.Log, QStringList({QStringLiteral("window B"), QStringLiteral("object B=8"),
                                  QStringLiteral("window B"), QStringLiteral("object B=30")}));
    EXPECT_EQ(b->Value->IntValue, 30);

    // A real loss of activation reaches the same handler.
    t.Log.clear();
    t.Edit(a)->setText(QStringLiteral("9"));
    QEvent change(QEvent::ActivationChange);
    QApplication::sendEvent(&t.Form(), &change); // the offscreen window is not the active one
    EXPECT_EQ(t.Log, QStringList({QStringLiteral("window A"), QStringLiteral("object A=9")}));
}

TEST(InspectorCycle, SettingTheShownObjectAgainDoesNotRedraw) {
    TInspected t;
    t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"));
    auto* a = t.Add<TIntegerProperty>(QStringLiteral("A"), 1);
    t.Show();
    t.Open(a);
    ASSERT_TRUE(t.Form().ActiveEditor());
    a->Value->IntValue = 5;
    t.Inspector.SetActiveObject(t.Object.get());
    EXPECT_TRUE(t.Form().ActiveEditor()); // no redraw
    t.Inspector.RefreshProperties();
    EXPECT_EQ(t.Form().ActiveEditor(), nullptr); // a redraw
    EXPECT_TRUE(t.EditorOpen(a));                // which leaves the open editor alone
    EXPECT_EQ(t.Form().CurrentRow(), t.RowOf(a));
}

TEST(InspectorCycle, ReplacingTheShownObject) {
    struct TCase {
        int Properties;       // of the new object
        bool AcceptsPosition; // the current row's position is accepted for the new object
    };
    for (const TCase& k : {TCase{2, false}, TCase{3, false}, TCase{4, true}}) {
        TInspected t;
        // Shown as Name, A, B, C, D: row 4 shows C, the property at index 2.
        t.Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Line3"));
        for (const char* name : {"D", "C", "B", "A"})
            t.Add<TIntegerProperty>(QString::fromLatin1(name), 1);
        t.Show();
        t.Form().whenbutclick(4);
        ASSERT_EQ(t.Form().PropertyOfRow(4)->Name, QStringLiteral("C"));
        QPointer<QLineEdit> old = dynamic_cast<QLineEdit*>(t.Form().ActiveEditor());
        ASSERT_TRUE(old);
        old->setText(QStringLiteral("99"));

        TMyObject second(QStringLiteral("Layer1"), QStringLiteral("Layer"), &t.OwnerTag);
        second.OnChange = [&](const QString& name, TPropertyValue& value) {
            t.Log << QStringLiteral("second ") + name + QLatin1Char('=') + QString::number(value.IntValue);
        };
        for (int i = 0; i < k.Properties; ++i)
            second.AddProperty(std::make_unique<TIntegerProperty>(QStringLiteral("B%1").arg(i), 10 + i));
        t.Inspector.SetActiveObject(&second);
        // The old object's editor does not linger over the new rows.
        EXPECT_TRUE(old.isNull() || old->isHidden());
        EXPECT_EQ(t.Form().CurrentRow(), 4);

        t.Form().whenbutclick(1);
        EXPECT_EQ(t.Form().CurrentRow(), 1);
        if (k.AcceptsPosition)
            EXPECT_EQ(t.Log, QStringList({QStringLiteral("window B3"), QStringLiteral("second B3=13")}));
        else
            EXPECT_TRUE(t.Log.isEmpty());
        EXPECT_EQ(t.Object->Find(QStringLiteral("C"))->Value->IntValue, 1); // the old edit is gone
        t.Inspector.SetActiveObject(nullptr);
    }
}

TEST(InspectorCycle, NoObjectShown) {
    TObjectInspector inspector;
    EXPECT_FALSE(inspector.Visible());
    EXPECT_EQ(inspector.ActiveObject(), nullptr);
    inspector.ShowInspector();
    EXPECT_TRUE(inspector.Visible());
    EXPECT_EQ(inspector.Form().windowTitle(), QStringLiteral("Objects"));
    EXPECT_EQ(inspector.Form().RowCount(), 0);
    inspector.Form().whenbutclick(1);
    inspector.Form().FormDeactivate();
    EXPECT_EQ(inspector.Form().CurrentRow(), 0);

    // The header keeps the last object's text when nothing is shown any more.
    auto object = inspector.CreateObject(QStringLiteral("Drawing"), QStringLiteral("ZazivUZA"), &inspector);
    EXPECT_EQ(object->Owner, &inspector);
    object->AddProperty(
        std::make_unique<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Drawing"), true));
    inspector.SetActiveObject(object.get());
    EXPECT_EQ(inspector.ActiveObject(), object.get());
    EXPECT_EQ(inspector.Form().lbObj->Caption(), QStringLiteral("Drawing:ZazivUZA"));
    inspector.SetActiveObject(nullptr);
    EXPECT_EQ(inspector.Form().lbObj->Caption(), QStringLiteral("Drawing:ZazivUZA"));
    EXPECT_FALSE(inspector.Form().Row(1).NameLabel->isVisible());
    inspector.SetVisible(false);
    EXPECT_FALSE(inspector.Visible());
}

// ---- With a drawing --------------------------------------------------------------------------

TEST(InspectorWithDrawing, ShowsAndEditsTheDrawingAndItsFigures) {
    TScriptedUI ui;
    TPCDrawing drawing;
    auto window = std::make_unique<TObjectInspector>();
    TObjectInspector& inspector = *window;
    drawing.SetPropertyWindow(std::move(window));
    drawing.ShowPropertyWindow();
    drawing.Refresh();
    TInsForm& f = inspector.Form();
    ASSERT_EQ(inspector.ActiveObject(), &drawing.DrawingObject());
    EXPECT_EQ(f.lbObj->Caption(), QStringLiteral("Drawing:ZazivUZA"));
    EXPECT_EQ(f.RowCount(), 15);
    EXPECT_EQ(f.Row(1).NameLabel->Caption(), QStringLiteral("Name"));
    EXPECT_EQ(f.Row(2).NameLabel->Caption(), QStringLiteral("AutoSelect"));

    // A drawing property edited in the window reaches its setter.
    const bool grids = drawing.Grids();
    TProperty* showGrids = drawing.DrawingObject().Find(QStringLiteral("ShowGrids"));
    f.whenbutclick(f.RowOfProperty(showGrids));
    QComboBox* combo = dynamic_cast<QComboBox*>(f.EditorOf(showGrids));
    ASSERT_TRUE(combo);
    combo->setCurrentIndex(grids ? 1 : 0);
    f.whenbutclick(1);
    EXPECT_EQ(drawing.Grids(), !grids);

    // The selected figure is shown; a name typed for it renames the figure.
    auto* line = drawing.AddFigure(
        std::make_unique<TLine>(0, 0, 500, 0, 1, psSolid, 0, rsNone, drawing.LayerAt(0), true, &drawing));
    line->BuildInspector();
    line->Select();
    drawing.HasSelection = true;
    drawing.Refresh();
    ASSERT_EQ(inspector.ActiveObject(), line->InspectorObject.get());
    EXPECT_EQ(f.lbObj->Caption(), line->Name() + QStringLiteral(":Line"));
    TProperty* name = line->InspectorObject->Find(QStringLiteral("Name"));
    f.whenbutclick(f.RowOfProperty(name));
    ASSERT_TRUE(dynamic_cast<QLineEdit*>(f.EditorOf(name)));
    dynamic_cast<QLineEdit*>(f.EditorOf(name))->setText(QStringLiteral("Wire"));
    f.FormDeactivate();
    EXPECT_EQ(line->Name(), QStringLiteral("Wire"));
    EXPECT_EQ(f.lbObj->Caption(), QStringLiteral("Wire:Line"));

    // Removing the figure takes its object out of the window before it goes; the window then
    // works on the drawing's object.
    drawing.RemoveSelection();
    EXPECT_EQ(inspector.ActiveObject(), &drawing.DrawingObject());
    f.whenbutclick(1);
    f.FormDeactivate();
    EXPECT_EQ(f.lbObj->Caption(), QStringLiteral("Drawing:ZazivUZA"));
    EXPECT_EQ(ui.Messages(Invalid), 0);
}
