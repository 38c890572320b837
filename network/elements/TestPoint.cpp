/*
 * Builds, draws, edits and stores the test point of a device's port. Parameters come from
 * NewTestPointParams for a new point or from LoadParamsFromStream for a stored one, and Create
 * turns either into an object owned by the port, with a figure when there is a drawing. Later
 * changes go through RefreshText, which passes the lines of BuildText to the figure. Saving reads
 * extent and font back from that figure and falls back to the creation values without one.
 */
#include "TestPoint.h"

#include "Dispositivi.h"
#include "Figure.h"
#include "Formatting.h"
#include "Localizzazione.h"
#include "ModelLinks.h"
#include "OndaError.h"
#include "PuntiContatto.h"
#include "UIServices.h"
#include "Utils.h"

namespace {

QString Level(double value) {
    return FormatFloat(QStringLiteral("####0.00"), value);
}

// "TV 62,50-71,00 dBµV", or one value when both ends are equal; nothing when either is -1.
void AddRangeLine(QStringList& lines, const QString& prefix, double minimum, double maximum) {
    if (minimum == -1 || maximum == -1) return;
    QString line = prefix + Level(minimum);
    if (minimum != maximum) line += QLatin1Char('-') + Level(maximum);
    lines.append(line + QStringLiteral(" dB\u00B5V"));
}

} // namespace

TParamTestPoint NewTestPointParams(const TPuntoContatto& port, const QString& name, bool showValues,
                                   std::optional<TPoint> at) {
    TParamTestPoint params;
    params.Name = name;
    params.ShowValues = showValues;
    if (!at) {
        // A port without a figure counts from the origin, so its text block starts at 40, 40.
        const TPoint centre = port.Figure ? port.Figure->Figure().GetPoint(1) : TPoint{};
        at = TPoint{AddCoord(centre.X, 40), AddCoord(centre.Y, 40)};
    }
    // Right and Bottom stay 0 here; once a figure exists, StoredExtent takes the real extent from
    // it.
    params.Left = at->X;
    params.Top = at->Y;
    if (Impostazioni) {
        params.Font = Impostazioni->FontTestPoint;
        // The settings' font is copied whole first, then its size is replaced, because the
        // parameters hold a text height and not the settings' size.
        params.Font.Size = FontSizeToTextHeight(Impostazioni->FontTestPoint.Size);
    }
    return params;
}

TTestPoint::TTestPoint(TPuntoContatto& point, const TParamTestPoint& params)
    : Name(params.Name), Point(&point),
      ShowValues(params.ShowValues), FExtent{params.Left, params.Top, params.Right, params.Bottom},
      FFont(params.Font) {
    // The record carries no UID, so a test point rebuilt from its parameters gets a new one.
    AssignUID(NewUID());
}

TTestPoint& TTestPoint::Create(TPuntoContatto& point, const TParamTestPoint& params) {
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<TTestPoint> owned(new TTestPoint(point, params));
    TTestPoint& testPoint = *owned;
    // The move frees the port's previous test point, whose destructor removes its figure before
    // the new one is drawn. The reference taken above stays valid because the object itself does
    // not move.
    point.TestPoint = std::move(owned);
    TSheetLink* sheet = testPoint.Sheet();
    // Without a sheet the values count as not current.
    testPoint.ValuesCurrent = sheet && !sheet->Project().ResultsInvalid();
    TSchematicDrawing* drawing = sheet ? sheet->Drawing() : nullptr;
    if (drawing && point.Figure) {
        const TPoint centre = point.Figure->Figure().GetPoint(1);
        testPoint.Figure = drawing->CreateTestPointFigure(centre.X, centre.Y, params);
        if (testPoint.Figure) testPoint.Figure->SetTestPoint(&testPoint);
    }
    // Comes after the figure is linked, since RefreshText does nothing without one. When settings
    // exist, their font replaces the one the figure was made with.
    testPoint.RefreshText();
    return testPoint;
}

TTestPoint::~TTestPoint() {
    if (Figure) {
        // Both links are cut before the figure is freed, so its removal cannot lead back to a
        // half-destroyed test point. If the drawing freed the figure first, DetachFigure must have
        // cleared the pointer by then.
        TTestPointFigure* figure = Figure;
        Figure = nullptr;
        figure->SetTestPoint(nullptr);
        figure->RemoveAndFree();
    }
}

TSheetLink* TTestPoint::Sheet() const {
    const TDispositivo* device = Point ? Point->GetDevice() : nullptr;
    return device ? device->Sheet() : nullptr;
}

void TTestPoint::SetValuesCurrent(bool flag) {
    ValuesCurrent = flag;
    RefreshText();
}

QStringList TTestPoint::BuildText() const {
    QStringList lines;
    if (!Name.isEmpty()) lines.append(Name);
    if (!ShowValues || !Point) return lines;
    const TListCanaliTV& channels = *Point->Channels;
    if (channels.HasAnyChannel()) {
        AddRangeLine(lines, QStringLiteral("TV "), channels.GetMinLevelTV(), channels.GetMaxLevelTV());
        AddRangeLine(lines, QStringLiteral("Sat "), channels.GetMinLevelSat(), channels.GetMaxLevelSat());
    }
    // The optical line does not depend on the channels: a port with light but no active channel
    // still shows its power.
    if (Point->Optical->IsOptical)
        lines.append(QStringLiteral("PO ") + Level(Point->Optical->OpticalPower) + QStringLiteral(" dBm"));
    return lines;
}

void TTestPoint::RefreshText() {
    if (!Figure) return;
    if (Impostazioni)
        Figure->SetFont(ValuesCurrent ? Impostazioni->FontTestPoint : Impostazioni->FontTestPointDimmed);
    Figure->SetLines(BuildText());
}

bool AcceptTestPointName(const QString& name, const QString& shown, const TProjectLink* project) {
    // The empty name is tested first. An unchanged name skips the duplicate test, because the
    // project already holds it for this very test point. Without a project duplicates are not
    // looked for.
    const int refusal = name.isEmpty()                                                    ? 67
                        : name != shown && project && !project->IsTestPointNameFree(name) ? 68
                                                                                          : 0;
    if (refusal == 0) return true;
    UIServices().MessageBox(TMsgKind::Warning, QString(), MessageText(refusal), TMsgButtons::Ok);
    return false;
}

bool TTestPoint::EditProperties() {
    TSheetLink* sheet = Sheet();
    TProjectLink* project = sheet ? &sheet->Project() : nullptr;
    TTestPointForm form;
    form.CancelAllowed = true;
    form.Name = Name;
    form.ShowValues = ShowValues;
    if (project) form.UsedNames = project->TestPointNames();
    if (UIServices().ShowForm(form) != ModalResultOk) return false;
    if (!AcceptTestPointName(form.Name, Name, project)) return false;
    // Compared before the assignments below, which would make both sides equal.
    const bool changed = form.Name != Name || form.ShowValues != ShowValues;
    Name = form.Name;
    ShowValues = form.ShowValues;
    RefreshText();
    // Modified; the results stay as they are (a name changes no level, and stale results must
    // not pass for current ones).
    if (changed && project) project->SetModified(true);
    return true;
}

TRect TTestPoint::StoredExtent() const {
    return Figure ? Figure->TextExtent() : FExtent;
}

TFontSpec TTestPoint::StoredFont() const {
    // A figure that reports no font falls through to the creation font.
    if (Figure)
        if (std::optional<TFontSpec> font = Figure->GetFont()) return *font;
    return FFont;
}

void TTestPoint::SaveToStream(TStream& stream) const {
    const TRect extent = StoredExtent();
    const TFontSpec font = StoredFont();
    const TDispositivo* device = Point ? Point->GetDevice() : nullptr;
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedString(3, stream, Name);
    StreamUtil::WriteTaggedInt(4, stream, extent.Right);
    StreamUtil::WriteTaggedInt(5, stream, extent.Bottom);
    StreamUtil::WriteTaggedInt(6, stream, extent.Top);
    StreamUtil::WriteTaggedInt(7, stream, extent.Left);
    StreamUtil::WriteTaggedString(8, stream, font.Name);
    StreamUtil::WriteTaggedInt(9, stream, font.Size);
    StreamUtil::WriteTaggedInt(10, stream, font.Charset);
    StreamUtil::WriteTaggedInt(11, stream, font.Color);
    // Links are stored as list positions taken at the moment of saving, so they hold for the order
    // the lists have then.
    StreamUtil::WriteTaggedInt(12, stream, Point && Point->Owner ? Point->Owner->IndexOf(Point) : -1);
    StreamUtil::WriteTaggedInt(13, stream, device && device->Owner ? device->Owner->IndexOf(device) : -1);
    StreamUtil::WriteTaggedBool(14, stream, ShowValues);
}

// Returns parameters rather than a test point, because building one needs a live port. The caller
// finds it through DeviceIndex and PointIndex, which are passed on as read, -1 included. The reads
// must follow the order of SaveToStream: right, bottom, top, left.
std::unique_ptr<TParamTestPoint> TTestPoint::LoadParamsFromStream(TStream& stream) {
    StreamUtil::ReadHeader(stream, QStringLiteral("TTestPoint"));
    auto params = std::make_unique<TParamTestPoint>();
    params->Name = StreamUtil::ReadTaggedString(3, stream);
    params->Right = CheckedCoordinate(StreamUtil::ReadTaggedInt(4, stream));
    params->Bottom = CheckedCoordinate(StreamUtil::ReadTaggedInt(5, stream));
    params->Top = CheckedCoordinate(StreamUtil::ReadTaggedInt(6, stream));
    params->Left = CheckedCoordinate(StreamUtil::ReadTaggedInt(7, stream));
    params->Font.Name = StreamUtil::ReadTaggedString(8, stream);
    params->Font.Size = StreamUtil::ReadTaggedInt(9, stream);
    params->Font.Charset = StreamUtil::ReadTaggedInt(10, stream);
    // 0 and 255 pass, while -1 and 256 raise the error and the partly filled parameters are freed.
    if (params->Font.Charset < 0 || params->Font.Charset > 255) throw EStreamError();
    params->Font.Color = StreamUtil::ReadTaggedInt(11, stream);
    params->PointIndex = StreamUtil::ReadTaggedInt(12, stream);
    params->DeviceIndex = StreamUtil::ReadTaggedInt(13, stream);
    params->ShowValues = StreamUtil::ReadTaggedBool(14, stream);
    return params;
}
