/*
 * Keeps a line of text and its four-corner frame in step. Edits that can change the text's size
 * set Dirty; the next Draw paints the text, measures it and only then rebuilds the frame about
 * point 1. Angle and frame feed each other: a rebuild turns the corners by Angle, while RotateBy
 * reads Angle back from the turned corners. Height and Color are the lasting values, and Font
 * carries copies of both. Inspector properties are matched by name and stored fields by tag
 * number, so a new one has to be added to every method that handles its kind.
 */
#include "TextFigure.h"

#include "DxfText.h"
#include "UIServices.h"

#include <QFontDatabase>
#include <QPointer>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace {

// A width factor the text can be drawn with: finite and positive, else 1.
double SaneFactor(double factor) {
    return std::isfinite(factor) && factor > 0 ? factor : 1.0;
}

} // namespace

// Asked of Qt once per application (a drawing of many texts made each text ask for the whole
// list) and again after the font database changes.
QStringList ScreenFonts() {
    // The cast gives null both without an application and with one that has no GUI, and the font
    // database needs a GUI application.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return {};
    static QStringList families;
    // A QPointer clears itself when the application is destroyed, so a later application at the
    // same address is still seen as new and gets its own signal connection.
    static QPointer<QGuiApplication> readFor;
    static bool stale = true;
    if (readFor != app) {
        readFor = app;
        stale = true;
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { stale = true; });
    }
    if (stale) {
        families = QFontDatabase::families();
        stale = false;
    }
    return families;
}

TText::TText(int32_t x, int32_t y, int32_t height, double widthFactor, const QString& text,
             const QString& fontName, int32_t charset, TLayer* layer, bool finished, TDrawingHost* drawing)
    : TFigure(layer, finished, drawing) {
    // Runs before the font is filled in, because it resets Font and Angle. The class is named
    // since a virtual call in a constructor would not reach a derived override anyway.
    TText::InitDefaults();
    Text = DiameterToCp1252(text);
    Charset = charset;
    Font.Height = height;
    Font.Name = fontName;
    Height = height;
    WidthFactor = widthFactor;
    Dirty = true;
    // All corners start on the origin. Without a drawing engine the text is not measured here, and
    // the frame stays collapsed until a draw measures it, which Dirty sees to.
    for (int k = 1; k <= 4; ++k)
        SetPoint(k, TPoint{x, y});
    if (drawing && drawing->Engine()) {
        TPCDrawEngine& engine = *drawing->Engine();
        engine.MeasureText(Text, Font, engine.ToDeviceLength(Height), Angle, TextWidth, TextHeight);
    }
    // The signs follow the side on which each axis has its zero. With neither flag at 1, a text 50
    // wide and 20 high at (100, 200) gets the corners (150, 200), (150, 180) and (100, 180).
    const int64_t sx = HorizontalZero == 1 ? -1 : 1, sy = VerticalZero == 1 ? -1 : 1;
    const TPoint frame[3] = {{AddCoord(x, sx * TextWidth), y},
                             {AddCoord(x, sx * TextWidth), AddCoord(y, -sy * TextHeight)},
                             {x, AddCoord(y, -sy * TextHeight)}};
    for (int k = 2; k <= 4; ++k)
        SetPoint(k, frame[k - 2]);
    MakeDefaultName();
}

TText::TText(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigure(layer, finished, drawing) {
    MakeDefaultName();
}

void TText::InitDefaults() {
    Font = TCanvasFont{};
    Font.Name.clear();
    PointCount = 4;
    Angle = 0;
}

std::unique_ptr<TFigure> TText::RubberForPoint(int32_t x, int32_t y) {
    // Empty, unfinished and without a drawing, so nothing is measured and BeginDraw shows just the
    // frame.
    return std::make_unique<TText>(x, y, 1, 1.0, QString(), QString(), 0, nullptr, false, nullptr);
}

std::unique_ptr<TFigure> TText::CompleteTool(TDrawingHost* drawing, TLayer* layer, TFigure& tool) {
    QString answer;
    // Only cancelling gives up the figure; an empty answer still makes one.
    if (!UIServices().InputBox(QStringLiteral("Text Tool"), QStringLiteral("Enter Text"), answer))
        return nullptr;
    const TFigureDefaults d = drawing ? drawing->Defaults() : TFigureDefaults{};
    const TPoint p = tool.GetPoint(1);
    return std::make_unique<TText>(p.X, p.Y, 20, 0.9, answer, d.FontName, d.FontCharset, layer, true,
                                   drawing);
}

const QStringList& TText::CharsetNames() {
    // Paired by position with CharsetValues: GREEK_CHARSET at index 11 goes with 161. An entry
    // added to or moved in one list needs the same change in the other, as the inspector stores
    // the index.
    static const QStringList names{QStringLiteral("ANSI_CHARSET"),        QStringLiteral("DEFAULT_CHARSET"),
                                   QStringLiteral("SYMBOL_CHARSET"),      QStringLiteral("SHIFTJIS_CHARSET"),
                                   QStringLiteral("GB2312_CHARSET"),      QStringLiteral("HANGEUL_CHARSET"),
                                   QStringLiteral("CHINESEBIG5_CHARSET"), QStringLiteral("OEM_CHARSET"),
                                   QStringLiteral("JOHAB_CHARSET"),       QStringLiteral("HEBREW_CHARSET"),
                                   QStringLiteral("ARABIC_CHARSET"),      QStringLiteral("GREEK_CHARSET"),
                                   QStringLiteral("TURKISH_CHARSET"),     QStringLiteral("THAI_CHARSET"),
                                   QStringLiteral("EASTEUROPE_CHARSET"),  QStringLiteral("RUSSIAN_CHARSET"),
                                   QStringLiteral("MAC_CHARSET"),         QStringLiteral("BALTIC_CHARSET")};
    return names;
}

const std::vector<int32_t>& TText::CharsetValues() {
    static const std::vector<int32_t> values{0,   1,   2,   128, 134, 129, 136, 255, 130,
                                             177, 178, 161, 162, 222, 238, 204, 77,  186};
    return values;
}

int TText::CharsetIndex(int32_t charset) {
    const auto& values = CharsetValues();
    // A character set missing from the table is shown as the first entry, but the figure keeps its
    // own number until the property is changed.
    int index = 0;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == charset) index = static_cast<int>(i);
    return index;
}

TFontStyle TText::Style() const {
    return TFontStyle{Font.Bold, Font.Italic, Font.Underline, Font.StrikeOut};
}

void TText::SetStyle(TFontStyle style) {
    Font.Bold = style.Bold;
    Font.Italic = style.Italic;
    Font.Underline = style.Underline;
    Font.StrikeOut = style.StrikeOut;
}

// Lays the frame out unturned, with the same axis signs as the constructor, then turns corners 2
// to 4 about point 1. Point 1 never moves here, so the text keeps its origin when its size
// changes.
void TText::RecalcTextFrame() {
    const TPoint p1 = GetPoint(1);
    const int64_t sx = HorizontalZero == 1 ? -1 : 1, sy = VerticalZero == 1 ? -1 : 1;
    const TPoint frame[3] = {{AddCoord(p1.X, sx * TextWidth), p1.Y},
                             {AddCoord(p1.X, sx * TextWidth), AddCoord(p1.Y, -sy * TextHeight)},
                             {p1.X, AddCoord(p1.Y, -sy * TextHeight)}};
    for (int k = 2; k <= 4; ++k)
        SetPoint(k, RotatePoint(Angle, p1, frame[k - 2]));
    // Reference points taken from the old frame no longer match the new corners, so they are
    // dropped.
    ClearRefPoints();
    RotationCentre = TPoint{-1000, -1000};
}

void TText::AddGripHandles(std::vector<TModPoint*>& list) {
    for (int i = 0; i < 4; ++i) {
        const TPoint corner = GetPoint(i + 1);
        // The grip numbers run round the frame, odd on corners and even on side middles. For i =
        // 3, corner 4 gets 7, and (3 + 1) % 4 + 1 = 1 closes the ring, so the middle between
        // points 4 and 1 gets 8.
        const TPoint middle = MidPoint(corner, GetPoint((i + 1) % 4 + 1));
        AddGrip(list, gkShape, gsSquare, 0xFF0000, 5, corner.X, corner.Y, 2 * i + 1);
        AddGrip(list, gkShape, gsSquare, 0xFF0000, 5, middle.X, middle.Y, 2 * i + 2);
    }
}

bool TText::EditContent() {
    // The box opens with the present text, and a cancelled box leaves the figure untouched.
    QString answer = Text;
    if (!UIServices().InputBox(QStringLiteral("Text Tool"), QStringLiteral("Enter New Text"), answer))
        return false;
    Text = DiameterToCp1252(answer);
    Dirty = true;
    return true;
}

void TText::BuildInspector() {
    if (!BeginInspector(QStringLiteral("Text"))) return;
    AddProperty<TStringsProperty>(QStringLiteral("FontName"), Font.Name, ScreenFonts(), false);
    AddProperty<TIntegerProperty>(QStringLiteral("Height"), Height, false);
    AddProperty<TExtendedProperty>(QStringLiteral("HWRatio"), static_cast<long double>(WidthFactor), false);
    AddProperty<TColorProperty>(QStringLiteral("Color"), static_cast<int32_t>(Color), false);
    AddProperty<TBoolProperty>(QStringLiteral("Bold"), Font.Bold, false);
    AddProperty<TBoolProperty>(QStringLiteral("Italic"), Font.Italic, false);
    AddProperty<TBoolProperty>(QStringLiteral("Underline"), Font.Underline, false);
    AddProperty<TBoolProperty>(QStringLiteral("Strikeout"), Font.StrikeOut, false);
    AddProperty<TEnumProperty>(QStringLiteral("CharacterSet"), CharsetIndex(Charset), CharsetNames(), false);
}

void TText::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    // Only the shown value is cut to the property's length; Font.Name stays whole.
    if (auto* v = PropertyValue(QStringLiteral("FontName"))) v->StrValue = Font.Name.left(MaxPropertyText);
    if (auto* v = PropertyValue(QStringLiteral("Height"))) v->IntValue = Height;
    if (auto* v = PropertyValue(QStringLiteral("HWRatio")))
        v->ExtValue = static_cast<long double>(WidthFactor);
    if (auto* v = PropertyValue(QStringLiteral("Color"))) v->IntValue = static_cast<int32_t>(Color);
    if (auto* v = PropertyValue(QStringLiteral("Bold"))) v->ByteValue = Font.Bold ? 1 : 0;
    if (auto* v = PropertyValue(QStringLiteral("Italic"))) v->ByteValue = Font.Italic ? 1 : 0;
    if (auto* v = PropertyValue(QStringLiteral("Underline"))) v->ByteValue = Font.Underline ? 1 : 0;
    if (auto* v = PropertyValue(QStringLiteral("Strikeout"))) v->ByteValue = Font.StrikeOut ? 1 : 0;
    if (auto* v = PropertyValue(QStringLiteral("CharacterSet")))
        v->ByteValue = static_cast<uint8_t>(CharsetIndex(Charset));
}

void TText::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    if (propertyName == QLatin1String("Name")) {
        ApplyStyleProperty(propertyName, value);
    } else if (propertyName == QLatin1String("FontName")) {
        Font.Name = value.StrValue;
    } else if (propertyName == QLatin1String("Height")) {
        // Height and Font.Height have to change together: drawing and measuring are passed Height,
        // while the font travels with them.
        Height = value.IntValue;
        Font.Height = Height;
    } else if (propertyName == QLatin1String("HWRatio")) {
        WidthFactor = SaneFactor(static_cast<double>(value.ExtValue));
    } else if (propertyName == QLatin1String("Color")) {
        // Only Color is set, since BeginDraw copies it into Font.Color at each draw.
        Color = static_cast<TColor>(value.IntValue);
    } else if (propertyName == QLatin1String("Bold")) {
        Font.Bold = value.ByteValue != 0;
    } else if (propertyName == QLatin1String("Italic")) {
        Font.Italic = value.ByteValue != 0;
    } else if (propertyName == QLatin1String("Underline")) {
        Font.Underline = value.ByteValue != 0;
    } else if (propertyName == QLatin1String("Strikeout")) {
        Font.StrikeOut = value.ByteValue != 0;
    } else if (propertyName == QLatin1String("CharacterSet")) {
        const auto& values = CharsetValues();
        // The value is an index into the table, not a character-set number; one past the end
        // leaves Charset as it was.
        if (value.ByteValue < values.size()) Charset = values[value.ByteValue];
    }
    // Reached for every property, even the name or the colour, so any inspector change has the
    // frame rebuilt at the next successful measurement.
    Dirty = true;
    NotifyPropertyApplied(propertyName, value);
}

void TText::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    TPoint p = GetPoint(1);
    maxX = minX = p.X;
    maxY = minY = p.Y;
    for (int k = 2; k <= 4; ++k) {
        p = GetPoint(k);
        maxX = std::max(maxX, p.X);
        minX = std::min(minX, p.X);
        maxY = std::max(maxY, p.Y);
        minY = std::min(minY, p.Y);
    }
}

void TText::RotateBy(int32_t angle, TPoint centre) {
    TFigure::RotateBy(angle, centre);
    // Angle is read from the side between points 1 and 2 after the turn instead of being summed,
    // so it agrees with the rounded corners.
    Angle = AxisAngleTenths(GetPoint(1), GetPoint(2));
}

bool TText::SetTextAttribute(int32_t kind, int32_t value, TFontStyle style, const QString& text) {
    switch (kind) {
    case taText:
        Text = DiameterToCp1252(text);
        break;
    case taFontName:
        Font.Name = text;
        break;
    case taFontSize:
        Font.Height = value;
        Height = value;
        break;
    case taCharset:
        Charset = value;
        break;
    case taColor:
        Font.Color = static_cast<TColor>(value);
        Color = static_cast<TColor>(value);
        // A colour does not alter the text's size, so this returns before Dirty is set and the
        // frame is kept.
        return true;
    case taStyle:
        SetStyle(style);
        break;
    default:
        return true;
    }
    Dirty = true;
    return true;
}

void TText::ScaleBy(int32_t percentX, int32_t percentY, TPoint origin) {
    TFigure::ScaleBy(percentX, percentY, origin);
    // Only the vertical percentage reaches the letters: height 20 at 150 percent becomes 30.
    // WidthFactor is unchanged, and the next rebuild sizes the frame from the measured text.
    Height = RoundToInt(double(Height) * percentY / 100.0);
    Font.Height = Height;
    Dirty = true;
}

bool TText::HitTest(int32_t x, int32_t y) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    GetExtent(maxX, maxY, minX, minY);
    // The test uses the upright box around the corners, so a slanted text is also hit in the box's
    // empty corners. The comparisons are strict: a point on the border misses, and a collapsed
    // frame cannot be hit.
    return minX < x && x < maxX && minY < y && y < maxY;
}

std::unique_ptr<TFigure> TText::Clone() const {
    const TPoint r = ReferencePoint(1);
    auto copy = std::make_unique<TText>(r.X, r.Y, Height, WidthFactor, Text, Font.Name, Charset, Layer,
                                        Finished, Drawing);
    // The constructor laid out an unturned frame of its own; the real corners, and as many
    // reference points as this figure has, replace it. The copy is still Dirty from its
    // construction, so its first measured draw rebuilds the frame from the Angle copied below.
    copy->SetPoint(1, GetPoint(1));
    for (int k = 2; k <= 4; ++k) {
        copy->SetPoint(k, GetPoint(k));
        if (k <= RefPointCount()) copy->SetRefPoint(k, GetRefPoint(k));
    }
    copy->Angle = Angle;
    copy->Height = Height;
    copy->PenWidth = PenWidth;
    copy->RotationCentre = RotationCentre;
    copy->Color = Color;
    copy->Font.Color = Font.Color;
    copy->SetStyle(Style());
    copy->TextWidth = TextWidth;
    copy->TextHeight = TextHeight;
    return copy;
}

void TText::Measure(TPCDrawEngine& engine) {
    int32_t width = 0, height = 0;
    // Measured at angle 0, because RecalcTextFrame needs the unturned width and height and does
    // the turning itself.
    engine.MeasureTextDevice(Text, Font, Height, SaneFactor(WidthFactor), 0, width, height);
    if (engine.WorldToDeviceLength) {
        // Device pixels of 100 world units: at scales where they come to less than a pixel
        // the text cannot be measured, and the frame stays as it was.
        const int32_t per100 = engine.ToDeviceLength(100);
        // Returning here also leaves Dirty set, so the rebuild is tried again at the next draw,
        // perhaps at a larger scale.
        if (per100 <= 0) return;
        // With 40 pixels for 100 units the scale is 0.4, and a text 60 pixels wide is 150 units
        // wide. Asking for 100 units keeps a fraction that a whole-pixel answer for one unit would
        // lose.
        const double scale = per100 / 100.0;
        width = RoundToInt(width / scale);
        height = RoundToInt(height / scale);
    }
    TextWidth = width;
    TextHeight = height;
    // The sizes are refreshed at each draw, but the corners only after a change, so a frame that
    // was moved or turned is not laid out anew each time.
    if (Dirty) {
        RecalcTextFrame();
        Dirty = false;
    }
}

bool TText::BeginDraw(TPCDrawEngine& engine, bool greyed) {
    // Derived from Color at each draw, so greying leaves no lasting trace.
    Font.Color = greyed ? clGreyed : Color;
    engine.Canvas().SetPenColor(0);
    if (!Finished) {
        engine.SetPenMode(pmXor);
        const TPoint frame[4] = {GetPoint(1), GetPoint(2), GetPoint(3), GetPoint(4)};
        // DrawPolygon wants a region to fill; it is thrown away, as HitTest works from the
        // corners.
        std::unique_ptr<TRegion> scratch = std::make_unique<TRegion>();
        engine.DrawPolygon(frame, scratch, bsSolid, 0, psSolid, 1, clToolColor);
        return false;
    }
    engine.SetPenMode(pmCopy);
    return true;
}

void TText::Draw(TPCDrawEngine& engine, bool greyed) {
    if (!BeginDraw(engine, greyed)) return;
    // The anchor corner and the drawing angle follow from the frame as it lies on the device,
    // so that the text reads upright whichever way the drawing's axes run.
    TPoint p[5];
    for (int k = 1; k <= 4; ++k)
        p[k] = engine.ToDevice(GetPoint(k));
    TPoint anchor = GetPoint(1);
    int32_t angle = Angle;
    // Exact equality in device pixels: a side even one pixel off level is handled by the last
    // branch, as is a collapsed frame, which fails all the strict comparisons.
    const bool sameY = p[1].Y == p[2].Y, sameX = p[1].X == p[2].X;
    // The side from point 1 to 2 gives the axis, and point 3 tells on which side of it the frame
    // lies. With device points 1 (10, 10), 2 (60, 10) and 3 (60, 30) the text starts at point 1
    // with angle 0. Mirrored, with point 1 at (60, 10) and point 2 at (10, 10), it starts at point
    // 2, still at angle 0, so it is not drawn backwards.
    if (sameY && p[1].X < p[2].X && p[1].Y < p[3].Y)
        anchor = GetPoint(1), angle = 0;
    else if (sameY && p[1].X > p[2].X && p[1].Y < p[3].Y)
        anchor = GetPoint(2), angle = 0;
    else if (sameX && p[1].Y < p[2].Y && p[1].X > p[3].X)
        anchor = GetPoint(1), angle = -900;
    else if (sameX && p[1].Y > p[2].Y && p[1].X > p[3].X)
        anchor = GetPoint(2), angle = -900;
    else if (sameY && p[1].X > p[2].X && p[1].Y > p[3].Y)
        anchor = GetPoint(1), angle = 1800;
    else if (sameY && p[1].X < p[2].X && p[1].Y > p[3].Y)
        anchor = GetPoint(2), angle = 1800;
    else if (sameX && p[1].Y > p[2].Y && p[1].X < p[3].X)
        anchor = GetPoint(1), angle = 900;
    else if (sameX && p[1].Y < p[2].Y && p[1].X < p[3].X)
        anchor = GetPoint(2), angle = 900;
    else
        angle = AxisAngleTenths(p[1], p[2]);
    engine.DrawRotatedText(anchor, Text, Font, Height, SaneFactor(WidthFactor), angle);
    // Comes after the drawing, so anchor and angle were taken from the frame as it stood; a
    // rebuilt frame counts from the next draw.
    Measure(engine);
}

void TText::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    WriteTagText(180, stream, Text);
    WriteTagText(181, stream, Font.Name);
    WriteTagInt(20, stream, Height);
    WriteTagInt(21, stream, static_cast<int32_t>(Color));
    WriteTagDouble(220, stream, WidthFactor);
    // Styles are written only when on, so an absent tag means off.
    if (Font.Bold) WriteTagByte(90, stream, 1);
    if (Font.Italic) WriteTagByte(91, stream, 1);
    if (Font.StrikeOut) WriteTagByte(92, stream, 1);
    if (Font.Underline) WriteTagByte(93, stream, 1);
}

void TText::LoadField(const TFigureField& field) {
    switch (field.Tag) {
    case 20:
        Height = field.AsInt();
        Font.Height = Height;
        break;
    case 21:
        Color = static_cast<TColor>(field.AsInt());
        break;
    case 90:
        // Combined with the present value, so a stored 0 never switches a style off.
        Font.Bold = Font.Bold || field.AsByte() != 0;
        break;
    case 91:
        Font.Italic = Font.Italic || field.AsByte() != 0;
        break;
    case 92:
        Font.StrikeOut = Font.StrikeOut || field.AsByte() != 0;
        break;
    case 93:
        Font.Underline = Font.Underline || field.AsByte() != 0;
        break;
    case 180:
        // Taken as stored, without DiameterToCp1252, which the constructor and the edits apply
        // before a text is saved.
        Text = field.AsText();
        break;
    case 181:
        Font.Name = field.AsText();
        break;
    case 220:
        // A stored factor that is zero, negative or not finite becomes 1.
        WidthFactor = SaneFactor(field.AsDouble());
        break;
    default:
        break;
    }
}
