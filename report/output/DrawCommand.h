#pragma once
// Draw commands: the finished pieces of a page (texts, shapes, lines, pictures), placed in
// thousandths of a millimetre from the paper's top-left corner. The page owns them. A command
// does not draw itself: it asks the device, which draws the families it knows (Draw).

#include "DataPipeline.h"
#include "DisplayFormat.h"
#include "Relative.h"
#include "ReportUtils.h"

#include "Canvas.h"
#include "Picture.h"

#include <QImage>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class TrpDevice;
class TrpPage;

class TrpDrawCommand : public TrpRelative {
public:
    explicit TrpDrawCommand(TrpOwner* owner = nullptr);
    ~TrpDrawCommand() override;

    QString ClassName() const override { return QStringLiteral("TrpDrawCommand"); }
    // A new command of the same class with its defaults.
    virtual std::unique_ptr<TrpDrawCommand> CreateSame() const = 0;
    // A new command of the same class with the same values, on no page.
    std::unique_ptr<TrpDrawCommand> Clone() const;

    // True when drawn: the device draws what it knows.
    virtual bool Draw(TrpDevice& device);
    // The same place and size; each family adds its own values.
    virtual bool IsEqual(const TrpDrawCommand& other) const;
    // The value is completed after the page was made (page counts, totals).
    virtual bool IsUpdateable() const { return false; }
    // Recomputes a late value; true when the shown text may have changed.
    virtual bool UpdateValue() { return false; }
    // The outline of a page (at most one a page).
    virtual bool IsOutlineCommand() const { return false; }
    // Copies the values (not the page, clip rectangle or redraw mark); a family copies its own
    // when the source is of its class.
    virtual void Assign(const TrpDrawCommand& source);

    TrpPage* Page() const;
    // Takes the command off its page and puts it on page (nullptr: on none, owned by the
    // caller). EOutlineError when page refuses it; the command then stays where it was.
    void SetPage(TrpPage* page);

    QRect GetDrawRect() const { return QRect(QPoint(DrawLeft, DrawTop), QPoint(DrawRight, DrawBottom)); }
    void Click() {
        if (OnClick) OnClick(this);
    }

    TrpCommunicator* Band = nullptr;
    bool Clickable = false;
    QRect ClipRect; // thousandths: the printable area it was made in (left, top, right, bottom)
    TrpDataType DataType = dtString;
    int DrawLeft = 0, DrawRight = 0, DrawTop = 0, DrawBottom = 0; // device pixels
    QString ExpansionKey;
    int Left = 0, Top = 0, Width = 0, Height = 0; // thousandths of a millimetre
    std::function<void(TrpDrawCommand*)> OnClick;
    bool RedrawPage = false;
    int Tag = 0;
};

// Implements CreateSame for a family.
template <class T, class TBase>
class TrpDrawCommandOf : public TBase {
public:
    using TBase::TBase;
    std::unique_ptr<TrpDrawCommand> CreateSame() const override { return std::make_unique<T>(); }
};

// A report font: face, size in points, style, colour.
struct TrpFont {
    QString Name = QStringLiteral("Liberation Sans");
    int Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = clBlack;
    friend bool operator==(const TrpFont&, const TrpFont&) = default;
};

// The canvas font of a report font on a surface of that many pixels an inch (the height is
// the size in points taken to the nearest pixel, at least 1).
TCanvasFont CanvasFontOf(const TrpFont& font, int pixelsPerInch);

// The horizontal alignment (taLeftJustify, taRightJustify, taCenter) is the pipelines' one.
using TAlignment = TrpAlignment;
enum TrpTextAlignment { taLeftJustified, taRightJustified, taCentered, taFullJustified };

// The two characters the text wrapper puts at the end of the last line of a paragraph of
// fully justified text.
inline QString ParagraphEndMarker() { return QStringLiteral("$\u00b6"); }

class TrpDrawText : public TrpDrawCommandOf<TrpDrawText, TrpDrawCommand> {
public:
    using TrpDrawCommandOf::TrpDrawCommandOf;
    QString ClassName() const override { return QStringLiteral("TrpDrawText"); }
    void Assign(const TrpDrawCommand& source) override;
    bool IsEqual(const TrpDrawCommand& other) const override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TrpTextAlignment TextAlignment() const { return FTextAlignment; }
    void SetTextAlignment(TrpTextAlignment value);
    // The older stored "Alignment": "taLeftJustify", "taCenter" or "taRightJustify"; other
    // names are ignored.
    void ReadAlignmentName(const QString& name);
    // BandSaveNo and ComponentSaveNo, each right-aligned in 8 characters.
    QString GetSaveOrderKey() const;

    bool AutoSize = false;
    TColor Color = clWhite;
    TrpFont Font;
    bool IsMemo = false;
    int Leading = 0; // thousandths
    QString Text;
    bool Transparent = false;
    bool WordWrap = false;
    QStringList WrappedText;
    QStringList TabStopPositions; // thousandths, one a line
    int MeasuredFontHeight = 0, MeasuredLineHeight = 0, MeasuredTextWidth = 0;
    bool BandSave = false;
    int BandSaveNo = 0;
    TrpCommunicator* TextComponent = nullptr;
    bool ComponentSave = false;
    int ComponentSaveNo = 0;
    bool ForceJustifyLastLine = false;
    int SaveLength = 0;

protected:
    bool TextEqual(const TrpDrawText& other) const;

private:
    TAlignment FAlignment = taLeftJustify;
    TrpTextAlignment FTextAlignment = taLeftJustified;
};

// A value completed later in the report (look-ahead): it takes the values a computing
// component sends as event 67 (key, sequence number, value) for its key, each newer than the
// last, until a value of another key says the computation moved on.
class TrpDrawVariable : public TrpDrawCommandOf<TrpDrawVariable, TrpDrawText> {
public:
    static constexpr int evLookAheadValue = 67;
    using TrpDrawCommandOf::TrpDrawCommandOf;
    ~TrpDrawVariable() override;
    QString ClassName() const override { return QStringLiteral("TrpDrawVariable"); }
    void Assign(const TrpDrawCommand& source) override;
    bool IsUpdateable() const override { return LookAhead(); }
    bool UpdateValue() override;

    bool LookAhead() const { return FReceiver != nullptr; }
    void SetLookAhead(bool value);
    // The object that subscribes to the computing component's events; null without look-ahead.
    TrpCommunicator* Receiver() const { return FReceiver.get(); }

    QString LookAheadKey;
    int LookAheadSequence = 0;

private:
    void ReceiveValue(TrpParamList* params);
    std::unique_ptr<TrpCommunicator> FReceiver;
};

// A system variable (date, page number, page count...).
class TrpDrawVar : public TrpDrawCommandOf<TrpDrawVar, TrpDrawText> {
public:
    using TrpDrawCommandOf::TrpDrawCommandOf;
    QString ClassName() const override { return QStringLiteral("TrpDrawVar"); }
    void Assign(const TrpDrawCommand& source) override;
    // Dates and times are equal to one another wherever they stand.
    bool IsEqual(const TrpDrawCommand& other) const override;
    bool IsUpdateable() const override;
    bool UpdateValue() override;

    TrpVarType VarType = vtDate;
    // The display format of page numbers and counts (the creating component's); empty: plain.
    QString DisplayFormat;
};

// The older calculated value.
class TrpDrawCalc : public TrpDrawCommandOf<TrpDrawCalc, TrpDrawText> {
public:
    using TrpDrawCommandOf::TrpDrawCommandOf;
    QString ClassName() const override { return QStringLiteral("TrpDrawCalc"); }
    void Assign(const TrpDrawCommand& source) override;
    bool IsUpdateable() const override { return true; }
    bool UpdateValue() override;

    TrpCalcType CalcType = ctDate;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TrpDrawShape : public TrpDrawCommandOf<TrpDrawShape, TrpDrawCommand> {
public:
    explicit TrpDrawShape(TrpOwner* owner = nullptr) : TrpDrawCommandOf(owner) { DataType = dtGraphic; }
    QString ClassName() const override { return QStringLiteral("TrpDrawShape"); }
    void Assign(const TrpDrawCommand& source) override;
    bool IsEqual(const TrpDrawCommand& other) const override;

    TCanvasBrush Brush;
    TCanvasPen Pen; // width in screen pixels
    TShapeType ShapeType = stRectangle;
    int XCornerRound = 0, YCornerRound = 0; // thousandths
};

enum TrpLinePositionType { lpTop, lpBottom, lpLeft, lpRight };
enum TrpLineStyleType { lsSingle, lsDouble };

class TrpDrawLine : public TrpDrawCommandOf<TrpDrawLine, TrpDrawCommand> {
public:
    explicit TrpDrawLine(TrpOwner* owner = nullptr) : TrpDrawCommandOf(owner) { DataType = dtGraphic; }
    QString ClassName() const override { return QStringLiteral("TrpDrawLine"); }
    void Assign(const TrpDrawCommand& source) override;
    // The weight is not compared.
    bool IsEqual(const TrpDrawCommand& other) const override;

    TrpLinePositionType LinePosition = lpTop;
    TrpLineStyleType LineStyle = lsSingle;
    TCanvasPen Pen; // its width decides only the gap of a double line
    float Weight = 0; // points
};

class TrpDrawImage : public TrpDrawCommandOf<TrpDrawImage, TrpDrawCommand> {
public:
    explicit TrpDrawImage(TrpOwner* owner = nullptr) : TrpDrawCommandOf(owner) { DataType = dtGraphic; }
    QString ClassName() const override { return QStringLiteral("TrpDrawImage"); }
    void Assign(const TrpDrawCommand& source) override;

    bool Center = false;
    bool MaintainAspectRatio = false;
    // The picture (copies share its graphic).
    TrpPicture Picture;
    bool Scale = false;
    bool Stretch = false;
    // Combined with the page by AND instead of copied.
    bool Transparent = false;
    bool DirectDraw = false;
    QString ImageName;
};
