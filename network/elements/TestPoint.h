#pragma once
// A test point: a named measuring point attached to one port of a device. On a sheet a figure
// on layer 5 shows it (a block of text lines in a filled frame, joined to the port's circle by
// a leader line): its name and, after a calculation, the range of levels present at the port
// and the optical power. The port owns its test point; the test point owns nothing but frees
// its figure, which the drawing holds.
//
// TParamTestPoint is a test point as its record stores it, kept until the sheet can rebuild
// the test point on its port (loading a sheet, undoing a deletion).

#include "ElementForms.h"
#include "Impostazioni.h"
#include "SchematicLinks.h"
#include "Stream.h"
#include "StreamUtil.h"
#include "UID.h"
#include "UIServices.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TProjectLink;
class TPuntoContatto;
class TSheetLink;

class TParamTestPoint {
public:
    QString Name;
    // Extent of the text block: largest and smallest x and y, drawing units.
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Top = 0;
    int32_t Left = 0;
    // Font of the text block; Size is the text height in drawing units.
    TFontSpec Font;
    bool ShowValues = false;
    // Index of the port in its device's port list, and of the device in the sheet's device list.
    int32_t PointIndex = -1;
    int32_t DeviceIndex = -1;
};

// The parameters of a new test point of the port: its name and value display, the settings'
// test-point font (its size as the text height) and the text block's top-left corner at `at`,
// or 40 units right of and below the centre of the port's circle when none is given.
TParamTestPoint NewTestPointParams(const TPuntoContatto& port, const QString& name, bool showValues,
                                   std::optional<TPoint> at = std::nullopt);

// The name the test-point form answered, checked as the model takes it: an empty name is refused
// with message 67 and a name other than the one shown at opening that a test point of the
// project carries with message 68 (warnings). True when the name may be taken.
bool AcceptTestPointName(const QString& name, const QString& shown, const TProjectLink* project);

class TTestPoint : public TOndaObject, public TUIDCarrier {
public:
    // Makes the test point of the port (freeing any test point the port had), links both ways
    // and, when the port's circle stands on a sheet's drawing, makes its figure at the circle's
    // centre on layer 5 from the parameters; then builds its text. The values count as current
    // unless the project's results are invalid.
    static TTestPoint& Create(TPuntoContatto& point, const TParamTestPoint& params);
    // Frees the figure (taken out of its drawing). The port holds the test point and lets it go
    // first.
    ~TTestPoint() override;
    TTestPoint(const TTestPoint&) = delete;
    TTestPoint& operator=(const TTestPoint&) = delete;

    QString ClassName() const override { return QStringLiteral("TTestPoint"); }
    static QString GetVersion() { return StreamUtil::Version; }

    // ---- fields
    // The shown values belong to the latest calculation; false greys the text.
    bool ValuesCurrent = false;
    QString Name;
    // The port it is attached to; its TestPoint refers back.
    TPuntoContatto* Point = nullptr;
    // The figure on the sheet; nullptr without a drawing.
    TTestPointFigure* Figure = nullptr;
    // Show the calculated values under the name.
    bool ShowValues = false;

    // ---- operations
    // Sets ValuesCurrent and rebuilds the text.
    void SetValuesCurrent(bool flag);
    // The lines of the text, empty ones left out: the name; with ShowValues, the terrestrial
    // and satellite level ranges ("TV 62,50-71,00 dBµV", "Sat ...") when the port has an
    // active channel between 41 and 3000 MHz, and the optical power ("PO -3,20 dBm") when an
    // optical signal reached the port. Numbers in the user's number format.
    QStringList BuildText() const;
    // The figure takes the settings' test-point font (its grey copy while the values are not
    // current) and the lines of BuildText. Nothing without a figure.
    void RefreshText();
    // The test-point form (TTestPointForm). On OK an empty name is refused with message 67 and
    // a new name that another test point of the project carries with message 68, changing
    // nothing (false); otherwise the name and the flag are taken back, the text is rebuilt
    // and, when either changed, the project is marked modified (its results stay as they were,
    // valid or not). True when confirmed and taken.
    bool EditProperties();

    // tag 1 "TTestPoint", 2 "1.0", 3 name, 4-7 the text block's extent (right, bottom, top,
    // left), 8 font name, 9 size (the text height), 10 character set, 11 colour, 12 the port's
    // index in its list, 13 the device's index in its sheet's list (-1 when there is none),
    // 14 ShowValues. Without a figure the extent and the font are those it was made with.
    void SaveToStream(TStream& stream) const;
    // The parameters of a record. Another class name, a character set outside 0-255 or a
    // damaged record raises EStreamError.
    static std::unique_ptr<TParamTestPoint> LoadParamsFromStream(TStream& stream);

    // Forgets the figure without freeing it (the drawing freed it).
    void DetachFigure() { Figure = nullptr; }

private:
    TTestPoint(TPuntoContatto& point, const TParamTestPoint& params);
    // The sheet of the port's device; nullptr when there is none.
    TSheetLink* Sheet() const;
    // The text block's extent and font as the record stores them.
    TRect StoredExtent() const;
    TFontSpec StoredFont() const;

    // The extent and the font the test point was made with: what it stores without a figure.
    TRect FExtent;
    TFontSpec FFont;
};
