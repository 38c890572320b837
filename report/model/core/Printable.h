#pragma once
// The common base of everything a report band prints (labels, database texts, memos, regions,
// shapes, lines, images, variables, bar codes, subreports): its geometry in thousandths of a
// millimetre with the unit the user sees it in, its font, colours, caption and text, its
// binding to a pipeline field, the flags the band engine lays pages out with, and the draw
// command it puts on a page.
//
// The user-facing Left, Top, Width and Height convert the stored thousandths into Units (the
// inch is 25.4 mm: 12700 reads 0.5 in). Design-time work (a design control, its cached image,
// its selection, its popup menu, messages to a designer) happens only with a designer: the
// designer answers the message to create the control (1136) by handing the component one
// (SetDesignControl); without a designer nothing happens.
//
// Events: 32 before the component is laid out (after OnPrint), 84 when it created a draw
// command, 85 when one of its drawn commands was clicked; both carry "aDrawCommand".

#include "PageCache.h"

#include "DesignControls.h"

#include "DataPipeline.h"
#include "DrawCommand.h"
#include "Units.h"

#include <functional>
#include <memory>

class TCanvas;
class TrpCustomPrinter;
class TrpPrintable;

enum TrpPrintableEvent : int {
    evComponentPrint = 32,
    evDrawCommandCreate = 84,
    evDrawCommandClick = 85,
};

// Design-state flags of report components.
enum TrpComponentDesignState : uint16_t {
    dsDesigning = 1,    // shown in a designer
    dsDisplayData = 2,  // the designer shows data instead of field names
    dsDesignLocked = 0x8000, // changes are not reported to the designer
};

// Messages a component sends to its designer.
enum TrpDesignerMessage : int {
    dmNameChanged = 1124,
    dmComponentChanged = 1131,
    dmPipelineChanged = 1132,
    dmCreateDesignControl = 1136,
};

// The designer a report and its bands and components report to: a message number and the
// object concerned (none while the program prints; the program attaches no designer).
class TrpDesigner {
public:
    virtual ~TrpDesigner() = default;
    // posted: the message is queued rather than handled at once.
    virtual void DesignerMessage(int message, TrpCommunicator* object, bool posted) = 0;
};

// How a designer edits the default property.
enum TrpPropEditType : uint8_t { peGeneral = 1, peFieldList = 2 };

using TrpDrawCommandClass = std::function<std::unique_ptr<TrpDrawCommand>()>;

class TrpPrintable : public TrpCacheable {
public:
    explicit TrpPrintable(TrpOwner* owner = nullptr);
    ~TrpPrintable() override;

    QString ClassName() const override { return QStringLiteral("TrpPrintable"); }

    // ---- Geometry ----
    int mmLeft() const { return FmmLeft; }
    int mmTop() const { return FmmTop; }
    int mmWidth() const { return FmmWidth; }
    int mmHeight() const { return FmmHeight; }
    virtual void SetmmLeft(int value);
    virtual void SetmmTop(int value);
    virtual void SetmmWidth(int value);
    virtual void SetmmHeight(int value);
    // Stores the four values (thousandths) at once.
    virtual void SetBounds(int left, int top, int width, int height);

    TrpUnitType Units() const { return FUnits; }
    virtual void SetUnits(TrpUnitType value) { FUnits = value; }
    // The geometry in Units (printer pixels at GetPrinter's resolution).
    float Left() const { return ToUnits(FmmLeft, 0); }
    float Top() const { return ToUnits(FmmTop, 1); }
    float Width() const { return ToUnits(FmmWidth, 0); }
    float Height() const { return ToUnits(FmmHeight, 1); }
    void SetLeft(double value);
    void SetTop(double value);
    void SetWidth(double value);
    void SetHeight(double value);
    // The geometry in screen pixels (cut to whole pixels).
    int spLeft() const { return ToScreenPixels(FmmLeft, 0); }
    int spTop() const { return ToScreenPixels(FmmTop, 1); }
    int spWidth() const { return ToScreenPixels(FmmWidth, 0); }
    int spHeight() const { return ToScreenPixels(FmmHeight, 1); }
    // (spLeft, spTop) to the screen pixels of the right and bottom edges, as left, top,
    // right, bottom.
    QRect GetScreenRect() const;
    // (0, 0, spWidth, spHeight) as left, top, right, bottom.
    virtual QRect GetDesignClientRect() const;

    // ---- Appearance ----
    TAlignment Alignment() const { return FAlignment; }
    virtual void SetAlignment(TAlignment value);
    TrpTextAlignment TextAlignment() const { return FTextAlignment; }
    virtual void SetTextAlignment(TrpTextAlignment value);
    bool AutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool value);
    bool WordWrap() const { return FWordWrap; }
    virtual void SetWordWrap(bool value);
    // Filled from GetText in a designer when empty.
    virtual QString Caption();
    virtual void SetCaption(const QString& value);
    TColor Color() const { return FColor; }
    virtual void SetColor(TColor value);
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);
    const TrpFont& Font() const { return FFont; }
    virtual void SetFont(const TrpFont& font);
    bool ForceJustifyLastLine() const { return FForceJustifyLastLine; }
    virtual void SetForceJustifyLastLine(bool value);
    const QString& Text() const { return FText; }
    virtual void SetText(const QString& text);

    // ---- Layout flags ----
    bool ParentHeight() const { return FParentHeight; }
    bool ParentWidth() const { return FParentWidth; }
    virtual void SetParentHeight(bool value) { FParentHeight = value; }
    virtual void SetParentWidth(bool value) { FParentWidth = value; }
    bool ReprintOnOverFlow() const { return FReprintOnOverFlow; }
    virtual void SetReprintOnOverFlow(bool value);
    bool ShiftWithParent() const { return FShiftWithParent; }
    bool StretchWithParent() const { return FStretchWithParent; }
    virtual void SetShiftWithParent(bool value);
    virtual void SetStretchWithParent(bool value);
    int SpaceUsed() const { return FSpaceUsed; }
    virtual void SetSpaceUsed(int value) { FSpaceUsed = value; }
    bool ResetOnCompute() const { return FResetOnCompute; }
    virtual void SetResetOnCompute(bool value) { FResetOnCompute = value; }

    // ---- Data ----
    virtual TrpDataPipeline* DataPipeline() const { return FDataPipeline; }
    virtual void SetDataPipeline(TrpDataPipeline* pipeline);
    const QString& DataField() const { return FDataField; }
    virtual void SetDataField(const QString& field);
    virtual bool IsDataAware() const { return false; }
    // Whether the bound field can be read now (never raises).
    virtual bool IsDataAvailable();
    virtual QString GetDefaultPropHint() const;
    virtual void FollowFieldRename(TrpDataPipeline* pipeline, const QString& oldName, const QString& newName);
    virtual void ReplaceDataPipeline(TrpDataPipeline* pipeline, const QString& oldUserName);
    virtual void AddDataPipelines(std::vector<TrpDataPipeline*>& list) const;
    virtual void ResolveDataPipelineName(const std::vector<TrpDataPipeline*>& pipelines);

    // ---- Page layout ----
    virtual void AdjustBounds();
    virtual void BoundsChanged();
    virtual void FontChanged();
    virtual void NewPageStarted() {}
    virtual void MarkForDrawing();
    virtual void UpdateDrawState();
    virtual bool CanFullJustify() const { return false; }
    virtual void Init();
    virtual void ResetValue() { FResetOnCompute = true; }
    // Drops the values recorded ahead for a later pass (the components that look ahead).
    virtual void ResetLookAhead() {}
    virtual void Compute() {}
    virtual void BandNotify() {}
    // Lays the component out on the page (each concrete class).
    virtual void Generate() = 0;
    virtual void Reset();
    virtual bool TracksPriorValue() const { return false; }
    virtual bool IsDrillDownCandidate() const { return true; }
    virtual void ReportStarting() {}
    virtual void ReportEnded() {}
    virtual void PlacedInReport() {}
    // Whether the report the component prints in is printing.
    virtual bool IsPrinting() const { return false; }
    // The printer whose resolution printer pixels follow; none by default.
    virtual const TrpCustomPrinter* GetPrinter() const { return nullptr; }
    virtual int GetLanguageIndex() const { return 0; }
    virtual TrpDesigner* GetDesigner() const { return nullptr; }
    // Tells the band its objects changed.
    virtual void NotifyBandOfChange() {}

    // ---- Drawing ----
    // Makes the component's draw command on the page (which owns it); null without a class.
    virtual TrpDrawCommand* CreateDrawCommand(TrpPage& page);
    virtual void PropertiesToDrawCommand(TrpDrawCommand& command);
    virtual void DrawToPage(TrpPage& page);
    virtual void DrawCommandClick(TrpCommunicator* command);
    virtual void GetBackgroundColor(TColor& color, bool& transparent) const;
    virtual void GetForegroundColor(TColor& color, bool& transparent) const;
    virtual void SetBackgroundColor(TColor color, bool transparent);
    virtual void SetForegroundColor(TColor color, bool transparent);
    virtual void SetPenWidth(int width) {}
    virtual QString GetText() const { return FText; }
    virtual bool HasColor() const { return true; }
    virtual bool HasFont() const { return true; }

    // ---- Design (does nothing without a design control) ----
    virtual bool UsesDesignImage() const { return true; }
    bool HasDesignControl() const { return FDesignControl != nullptr; }
    TrpDesignControl* DesignControl() const { return FDesignControl.get(); }
    // The designer's answer to the message to create the control: the component owns it.
    void SetDesignControl(std::unique_ptr<TrpDesignControl> control);
    // Once, never while printing: joins the design, asks the designer for the control (1136)
    // and gives it the design painting.
    virtual void CreateDesignControl();
    // Leaves the design; frees the selection, the design image and the control.
    virtual void DestroyDesignControl();
    // The cached design image is painted again, and the control with it.
    virtual void InvalidateDesignControl();
    virtual void UpdateDesignControlBounds() {}
    // The designer's selection of the component (owned); null when it has none.
    TrpSelectionObject* SelectionObject() const { return FSelectionObject.get(); }
    void SetSelectionObject(std::unique_ptr<TrpSelectionObject> selection);
    // The design picture as the control shows it: through the cached image when the class uses
    // one (painted again only when invalid), laid over the control without its white when
    // transparent; else straight on the canvas.
    void PaintDesign(TCanvas& canvas);
    const QImage& DesignImage() const { return FDesignImage; }
    // Adds the class's items to its popup menu (the report keeps one menu a class).
    virtual void CreatePopupMenu(TrpPopupMenu& menu) {}
    // Binds the menu to this component before it is shown: check marks and handlers.
    virtual void UpdatePopupMenu(TrpPopupMenu& menu) { menu.BindComponent(this); }
    virtual void GetDesignChoices(QStringList& list) {}
    // Paints the design picture: background, caption at the top-left, black frame.
    virtual void PaintDesignControl(TCanvas& canvas);
    // The same with the lines one below the other in place of the caption, framed in that style.
    void PaintDesignText(TCanvas& canvas, const QStringList& lines, TPenStyle frame = psSolid);
    // The black frame of the client rectangle (a clear brush left on the canvas).
    void PaintDesignFrame(TCanvas& canvas, TPenStyle style = psSolid) const;
    virtual QString GetDescription() const { return UserName(); }
    virtual QString GetDisplayClassName() const { return ClassName(); }
    virtual void LanguageChanged() {}

    // Maps the values of older streams after loading.
    virtual void ConvertLegacyValues(int version);

    void Changed() override;
    void SetUserName(const QString& name) override;
    void Notify(TrpCommunicator* sender, int operation) override;

    TrpDrawCommandClass DrawCommandClass;
    std::function<void(TrpPrintable*, TrpDrawCommand*)> OnDrawCommandCreate;
    std::function<void(TrpPrintable*, TrpDrawCommand*)> OnDrawCommandClick;
    std::function<void(TrpPrintable*)> OnPrint;

    bool CheckOutOfSpace = true;
    QString DataPipelineName;
    TrpPropEditType DefaultPropEditType = peGeneral;
    QString DefaultPropName;
    bool DrawComponent = false;
    bool GenerationComplete = false;
    bool LookupPipeline = false;
    bool OutOfSpace = false;
    bool OverFlow = false;
    QRect PrintPosRect; // thousandths, as left, top, right, bottom
    int SaveHeight = 0, SaveWidth = 0;
    int Tag = 0;
    bool ValidImage = false;
    int ZOrder = 0;
    QString DataSource;  // legacy "DataSource"
    QString ReportField; // legacy "ReportField"

protected:
    // Fires OnPrint, then event 32 (the concrete classes' Generate begins with it).
    void DoOnPrint();
    void SendDesignerMessage(int message, bool posted);
    // While reading no change is reported.
    bool IsLoading() const { return IsReading(); }

private:
    float ToUnits(int value, int axis) const;
    int ToScreenPixels(int value, int axis) const;
    int FromUnits(double value, int axis) const;

    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = false;
    QString FCaption;
    TColor FColor = clWhite;
    QString FDataField;
    TrpDataPipeline* FDataPipeline = nullptr;
    TrpFont FFont;
    bool FForceJustifyLastLine = false;
    int FmmHeight = 0, FmmLeft = 0, FmmTop = 0, FmmWidth = 0;
    bool FParentHeight = false, FParentWidth = false;
    bool FReprintOnOverFlow = false;
    bool FResetOnCompute = false;
    bool FShiftWithParent = false, FStretchWithParent = false;
    int FSpaceUsed = 0;
    QString FText;
    TrpTextAlignment FTextAlignment = taLeftJustified;
    bool FTransparent = false;
    TrpUnitType FUnits = utInches;
    bool FVisible = true;
    bool FWordWrap = false;
    // Design: the selection, declared after the control it refers to, is freed before it.
    std::unique_ptr<TrpDesignControl> FDesignControl;
    std::unique_ptr<TrpSelectionObject> FSelectionObject;
    QImage FDesignImage;
};

// Registers the reflection of TrpPrintable: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterPrintableReflection();
