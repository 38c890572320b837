#include "DimLines.h"

#include "TextFigure.h"

#include <cmath>
#include <cstdlib>

namespace {

const QStringList& TextLocationNames() {
    static const QStringList names{QStringLiteral("OnLine"), QStringLiteral("AboveLine"), QStringLiteral("BelowLine")};
    return names;
}

const QStringList& EndTypeNames() {
    static const QStringList names{QStringLiteral("ClearEnd"), QStringLiteral("RowEnd"), QStringLiteral("DotEnd"),
                                   QStringLiteral("NickEnd")};
    return names;
}

// A labeling of 100 units or more is inside, a shorter one on a leader.
constexpr int64_t InsideFrom = 100;

} // namespace

// ---- TDimLine ------------------------------------------------------------------------------

TDimLine::TDimLine(TLayer* layer, TDrawingHost* drawing, bool finished) : TFigure(layer, finished, drawing) {
    TDimLine::InitDefaults();
}

void TDimLine::InitDefaults() {
    PointCount = 3;
    Label = QStringLiteral("Label");
    LPrefix.clear();
    LSuffix.clear();
    AutoLabel = true;
    TextLocation = tlAboveLine;
    LabelFont = Drawing ? Drawing->Defaults().FontName : QStringLiteral("Courier New");
    LabelHeight = 40;
    LabelBold = false;
    LabelItalic = false;
    EndType = etRowEnd;
    MapScale = Drawing ? Drawing->MapScale() : 1;
    Labeling = 0;
    AlwaysHorizontal = false;
}

void TDimLine::AddGripHandles(std::vector<TModPoint*>& list) {
    for (int k = 1; k <= 3; ++k) {
        const TPoint p = GetPoint(k);
        AddGrip(list, gkLineEnd, gsSquare, 0xFF0000, 5, p.X, p.Y, k);
    }
}

void TDimLine::GetExtent(int32_t& maxX, int32_t& maxY, int32_t& minX, int32_t& minY) {
    GetRegionExtent(maxX, maxY, minX, minY);
}

QString TDimLine::LabelText() {
    if (!Finished) return {};
    if (!AutoLabel) return Label;
    if (Drawing) MapScale = Drawing->MapScale();
    const double number = std::nearbyint(MeasuredLength() / 10.0 * MapScale);
    return LPrefix + QString::number(number, 'f', 0) + LSuffix;
}

void TDimLine::BuildInspector() {
    if (!BeginInspector(InspectorCaption())) return;
    AddProperty<TColorProperty>(QStringLiteral("PenColor"), int32_t(PenColor), false);
    AddProperty<TEnumProperty>(QStringLiteral("Labeling"), int(Labeling), LabelingNames(), true);
    AddProperty<TEnumProperty>(QStringLiteral("TextLocation"), int(TextLocation), TextLocationNames(), true);
    AddProperty<TStringProperty>(QStringLiteral("Label"), Label, false);
    AddProperty<TStringProperty>(QStringLiteral("LPrefix"), LPrefix, false);
    AddProperty<TStringProperty>(QStringLiteral("LSuffix"), LSuffix, false);
    AddProperty<TBoolProperty>(QStringLiteral("AutoLabel"), AutoLabel, false);
    AddProperty<TStringsProperty>(QStringLiteral("LabelFont"), LabelFont, ScreenFonts(), false);
    AddProperty<TBoolProperty>(QStringLiteral("LabelBold"), LabelBold, false);
    AddProperty<TBoolProperty>(QStringLiteral("LabelItalic"), LabelItalic, false);
    AddProperty<TIntegerProperty>(QStringLiteral("LabelHeight"), LabelHeight, false);
    AddProperty<TEnumProperty>(QStringLiteral("EndType"), int(EndType), EndTypeNames(), true);
    if (IsAligned())
        AddProperty<TBoolProperty>(QStringLiteral("AlwaysHorizontal"), AlwaysHorizontal, false);
}

void TDimLine::RefreshInspector() {
    if (!InspectorObject) return;
    RefreshBaseInspector();
    auto text = [&](const char* name, const QString& value) {
        if (auto* v = PropertyValue(QLatin1String(name))) v->StrValue = value.left(MaxPropertyText);
    };
    auto byte = [&](const char* name, int value) {
        if (auto* v = PropertyValue(QLatin1String(name))) v->ByteValue = uint8_t(value);
    };
    if (auto* v = PropertyValue(QStringLiteral("PenColor"))) v->IntValue = int32_t(PenColor);
    if (auto* v = PropertyValue(QStringLiteral("LabelHeight"))) v->IntValue = LabelHeight;
    byte("Labeling", Labeling);
    byte("TextLocation", TextLocation);
    text("Label", Label);
    text("LPrefix", LPrefix);
    text("LSuffix", LSuffix);
    byte("AutoLabel", AutoLabel);
    text("LabelFont", LabelFont);
    byte("LabelBold", LabelBold);
    byte("LabelItalic", LabelItalic);
    byte("EndType", EndType);
    byte("AlwaysHorizontal", AlwaysHorizontal);
}

void TDimLine::ApplyInspectorChange(const QString& propertyName, const TPropertyValue& value) {
    const QString& n = propertyName;
    if (n == QLatin1String("Name") || n == QLatin1String("PenColor")) ApplyStyleProperty(n, value);
    else if (n == QLatin1String("Labeling")) Labeling = uint8_t(std::min<int>(value.ByteValue, int(LabelingNames().size()) - 1));
    else if (n == QLatin1String("TextLocation")) TextLocation = std::min<uint8_t>(value.ByteValue, tlBelowLine);
    else if (n == QLatin1String("Label")) Label = value.StrValue;
    else if (n == QLatin1String("LPrefix")) LPrefix = value.StrValue;
    else if (n == QLatin1String("LSuffix")) LSuffix = value.StrValue;
    else if (n == QLatin1String("AutoLabel")) AutoLabel = value.ByteValue != 0;
    else if (n == QLatin1String("LabelFont")) LabelFont = value.StrValue;
    else if (n == QLatin1String("LabelBold")) LabelBold = value.ByteValue != 0;
    else if (n == QLatin1String("LabelItalic")) LabelItalic = value.ByteValue != 0;
    else if (n == QLatin1String("LabelHeight")) LabelHeight = value.IntValue;
    else if (n == QLatin1String("EndType")) EndType = std::min<uint8_t>(value.ByteValue, etNickEnd);
    else if (n == QLatin1String("AlwaysHorizontal")) AlwaysHorizontal = value.ByteValue != 0;
    DropRegion();
    Dirty = true;
    NotifyPropertyApplied(propertyName, value);
}

bool TDimLine::ToolClick(int click, int32_t x, int32_t y) {
    if (click < 1 || click > 3) return false;
    SetPoint(click, TPoint{x, y});
    return click == 3;
}

void TDimLine::ToolMove(int click, int32_t x, int32_t y) {
    if (click == 1) {
        SetPoint(2, TPoint{x, y});
        SetPoint(3, TPoint{x, y});
    } else if (click == 2) {
        SetPoint(3, TPoint{x, y});
    }
}

std::unique_ptr<TFigure> TDimLine::MakeRubber(std::unique_ptr<TDimLine> figure, int32_t x, int32_t y) {
    for (int k = 1; k <= 3; ++k) {
        figure->SetRefPoint(k, TPoint{x, y});
        figure->SetPoint(k, TPoint{x, y});
    }
    figure->PenColor = clToolColor;
    figure->Labeling = 0;
    figure->AlwaysHorizontal = false;
    return figure;
}

std::unique_ptr<TFigure> TDimLine::Complete(std::unique_ptr<TDimLine> figure, TFigure& tool) {
    const TPoint p1 = tool.GetPoint(1), p2 = tool.GetPoint(2);
    const TPoint p3 = figure->AnchorFor(p1, p2, tool.GetPoint(3));
    const TPoint points[3] = {p1, p2, p3};
    for (int k = 1; k <= 3; ++k) {
        figure->SetRefPoint(k, points[k - 1]);
        figure->SetPoint(k, points[k - 1]);
    }
    if (const auto* dim = dynamic_cast<const TDimLine*>(&tool)) {
        figure->Labeling = dim->Labeling;
        figure->EndType = dim->EndType;
    }
    return figure;
}

std::unique_ptr<TFigure> TDimLine::Clone() const {
    auto copy = NewOfClass(Layer, Drawing, Finished);
    copy->Label = Label;
    copy->LPrefix = LPrefix;
    copy->LSuffix = LSuffix;
    copy->AutoLabel = AutoLabel;
    copy->TextLocation = TextLocation;
    copy->LabelFont = LabelFont;
    copy->LabelHeight = LabelHeight;
    copy->LabelBold = LabelBold;
    copy->LabelItalic = LabelItalic;
    copy->EndType = EndType;
    copy->MapScale = MapScale;
    copy->Labeling = Labeling;
    copy->AlwaysHorizontal = AlwaysHorizontal;
    CopyBaseTo(*copy);
    return copy;
}

void TDimLine::Draw(TPCDrawEngine& engine, bool greyed) {
    SetDrawMode(engine);
    // Tools and ghosts build no region.
    if (!Finished && !Region) Region = std::make_unique<TRegion>();
    TDimensionStyle style;
    style.EndType = EndType;
    style.TextLocation = TextLocation;
    style.Labeling = Labeling;
    style.LabelHeight = LabelHeight;
    style.Color = DrawColor(PenColor, greyed);
    style.Bold = LabelBold;
    style.Italic = LabelItalic;
    style.FontName = LabelFont;
    style.Label = LabelText();
    style.AlwaysHorizontal = AlwaysHorizontal;
    DrawDimension(engine, style);
}

std::unique_ptr<TFigure> TDimLine::MakeGhost() const {
    auto ghost = NewOfClass(nullptr, nullptr, false);
    for (int k = 1; k <= 3; ++k)
        ghost->SetPoint(k, GetPoint(k));
    ghost->PenColor = clToolColor;
    ghost->EndType = EndType;
    ghost->Labeling = Labeling;
    return ghost;
}

void TDimLine::GripDragFeedback(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                                Qt::KeyboardModifiers) {
    auto* dim = dynamic_cast<TDimLine*>(ghost);
    if (!dim || grip.Index < 1 || grip.Index > 3) return;
    dim->SetPoint(grip.Index, TPoint{x, y});
    dim->UpdateLabeling(grip.Index);
}

void TDimLine::GripDragEnd(TDrawingHost*, const TModPoint& grip, TFigure* ghost, int32_t x, int32_t y,
                           Qt::KeyboardModifiers) {
    if (grip.Index == 3) {
        SetPoint(3, AnchorFor(GetPoint(1), GetPoint(2), TPoint{x, y}));
    } else if (grip.Index == 1 || grip.Index == 2) {
        SetPoint(grip.Index, TPoint{x, y});
        SetPoint(3, AnchorFor(GetPoint(1), GetPoint(2), GetPoint(3)));
        if (const auto* dim = dynamic_cast<const TDimLine*>(ghost)) Labeling = dim->Labeling;
    }
    DropRegion();
    Dirty = true;
}

void TDimLine::FillPopupMenu(TPopupMenu& menu, int32_t& next) {
    const int32_t b = next;
    PopupBase = b;
    auto choices = [&](const QStringList& names, int32_t first, int current) {
        std::vector<TPopupItem> items;
        for (int i = 0; i < names.size(); ++i)
            items.push_back(TPopupItem{names[i], first + i, i == current, {}});
        return items;
    };
    menu.push_back(TPopupItem{QStringLiteral("EndType"), b, false, choices(EndTypeNames(), b + 1, EndType)});
    menu.push_back(TPopupItem{QStringLiteral("AutoLabel"), b + 5, AutoLabel, {}});
    menu.push_back(TPopupItem{QStringLiteral("Text Position"), b + 6, false,
                              choices({QStringLiteral("On Line"), QStringLiteral("Above Line"),
                                       QStringLiteral("Below Line")},
                                      b + 7, TextLocation)});
    menu.push_back(TPopupItem{QStringLiteral("Labeling"), b + 10, false, choices(LabelingNames(), b + 11, Labeling)});
    if (IsAligned()) {
        menu.push_back(TPopupItem{QStringLiteral("Always Horizontal"), b + 14, AlwaysHorizontal, {}});
        next += 15;
    } else {
        next += 18;
    }
}

void TDimLine::PopupCommand(int32_t command) {
    const int64_t offset = int64_t(command) - PopupBase;
    const int64_t labelings = LabelingNames().size();
    if (offset >= 1 && offset <= 4)
        EndType = uint8_t(offset - 1);
    else if (offset == 5)
        AutoLabel = !AutoLabel;
    else if (offset >= 7 && offset <= 9)
        TextLocation = uint8_t(offset - 7);
    else if (offset >= 11 && offset < 11 + labelings)
        Labeling = uint8_t(offset - 11);
    else if (IsAligned() && offset == 14)
        AlwaysHorizontal = !AlwaysHorizontal;
    else
        return;
    DropRegion();
    Dirty = true;
}

void TDimLine::SaveToStream(TStream& stream) const {
    TFigure::SaveToStream(stream);
    WriteTagText(180, stream, Label);
    WriteTagText(181, stream, LPrefix);
    WriteTagText(182, stream, LSuffix);
    WriteTagText(183, stream, LabelFont);
    WriteTagInt(20, stream, LabelHeight);
    if (LabelBold) WriteTagByte(90, stream, 1);
    if (LabelItalic) WriteTagByte(91, stream, 1);
    WriteTagByte(92, stream, AutoLabel ? 1 : 0);
    const uint8_t shift = IsAligned() ? 1 : 0;
    if (IsAligned() && AlwaysHorizontal) WriteTagByte(93, stream, 1);
    WriteTagByte(93 + shift, stream, TextLocation);
    WriteTagByte(94 + shift, stream, EndType);
    WriteTagByte(95 + shift, stream, Labeling);
}

void TDimLine::LoadField(const TFigureField& field) {
    const int shift = IsAligned() ? 1 : 0;
    switch (field.Tag) {
    case 180: Label = field.AsText(); return;
    case 181: LPrefix = field.AsText(); return;
    case 182: LSuffix = field.AsText(); return;
    case 183: LabelFont = field.AsText(); return;
    case 20: LabelHeight = field.AsInt(); return;
    case 90: LabelBold = field.AsByte() == 1; return;
    case 91: LabelItalic = field.AsByte() == 1; return;
    case 92: AutoLabel = field.AsByte() == 1; return;
    default: break;
    }
    if (IsAligned() && field.Tag == 93)
        AlwaysHorizontal = field.AsByte() == 1;
    else if (field.Tag == 93 + shift)
        TextLocation = field.AsByte();
    else if (field.Tag == 94 + shift)
        EndType = field.AsByte();
    else if (field.Tag == 95 + shift)
        Labeling = field.AsByte();
}

// ---- THDimLine -----------------------------------------------------------------------------

THDimLine::THDimLine(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TDimLineOf(layer, drawing, finished) {
    MakeDefaultName();
}

void THDimLine::ToolMove(int click, int32_t x, int32_t y) {
    TDimLine::ToolMove(click, x, y);
    if (click == 1) UpdateLabeling(1);
}

void THDimLine::UpdateLabeling(int grip) {
    if (grip == 1 || grip == 2)
        Labeling = std::llabs(int64_t(GetPoint(1).X) - GetPoint(2).X) >= InsideFrom ? 0 : 2;
}

double THDimLine::MeasuredLength() const {
    return std::fabs(double(GetPoint(1).X) - GetPoint(2).X);
}

TPoint THDimLine::AnchorFor(TPoint p1, TPoint p2, TPoint p) const {
    return TPoint{MidPoint(p1, p2).X, p.Y};
}

QStringList THDimLine::LabelingNames() const {
    return {QStringLiteral("Inside"),   QStringLiteral("Left"),       QStringLiteral("Right"),
            QStringLiteral("LeftTop"),  QStringLiteral("LeftBottom"), QStringLiteral("RightTop"),
            QStringLiteral("RightBottom")};
}

void THDimLine::DrawDimension(TPCDrawEngine& engine, const TDimensionStyle& style) {
    const TPoint p1 = GetPoint(1), p2 = GetPoint(2);
    engine.DrawHDimLine(p1, p2, AnchorFor(p1, p2, GetPoint(3)), Region, style);
}

// ---- TVDimLine -----------------------------------------------------------------------------

TVDimLine::TVDimLine(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TDimLineOf(layer, drawing, finished) {
    MakeDefaultName();
}

void TVDimLine::ToolMove(int click, int32_t x, int32_t y) {
    TDimLine::ToolMove(click, x, y);
    Labeling = std::llabs(int64_t(GetPoint(1).Y) - GetPoint(2).Y) < InsideFrom ? 1 : 0;
}

double TVDimLine::MeasuredLength() const {
    return std::fabs(double(GetPoint(1).Y) - GetPoint(2).Y);
}

TPoint TVDimLine::AnchorFor(TPoint p1, TPoint p2, TPoint p) const {
    return TPoint{p.X, MidPoint(p1, p2).Y};
}

QStringList TVDimLine::LabelingNames() const {
    return {QStringLiteral("Inside"),  QStringLiteral("Top"),        QStringLiteral("Bottom"),
            QStringLiteral("TopLeft"), QStringLiteral("TopRight"),   QStringLiteral("BottomLeft"),
            QStringLiteral("BottomRight")};
}

void TVDimLine::DrawDimension(TPCDrawEngine& engine, const TDimensionStyle& style) {
    const TPoint p1 = GetPoint(1), p2 = GetPoint(2);
    engine.DrawVDimLine(p1, p2, AnchorFor(p1, p2, GetPoint(3)), Region, style);
}

// ---- TADimLine -----------------------------------------------------------------------------

TADimLine::TADimLine(TLayer* layer, TDrawingHost* drawing, bool finished)
    : TDimLineOf(layer, drawing, finished) {
    MakeDefaultName();
}

double TADimLine::MeasuredLength() const {
    return PointDistanceF(GetPoint(1), GetPoint(2));
}

TPoint TADimLine::AnchorFor(TPoint p1, TPoint p2, TPoint p) const {
    ParallelMeetsBisector(p1, p2, p.X, p.Y);
    return p;
}

QStringList TADimLine::LabelingNames() const {
    return {QStringLiteral("Inside"), QStringLiteral("Left"), QStringLiteral("Right")};
}

void TADimLine::DrawDimension(TPCDrawEngine& engine, const TDimensionStyle& style) {
    engine.DrawADimLine(GetPoint(1), GetPoint(2), GetPoint(3), Region, style);
}
