#pragma once
// Bar code components: TrpBarCode prints a bar code of its own text, TrpDBBarCode one of a
// pipeline field's value. The component keeps the symbology and its options, checks the data
// against the symbology's rules, sizes itself to the bar pattern (AutoSize) and hands all of it
// to the bar code draw command, which encodes the data and draws bars and text on each device.
//
// A refused setting (an option the symbology does not take, a bar width out of range) or data
// the symbology cannot hold is told in an information box through the UI services, never while
// the component is read or its report prints; a refused value is not stored. Values read from a
// stream are stored as they come (the type may follow the options that depend on it).
//
// Lengths are thousandths of a millimetre; BarWidth and WideBarRatio read and write in the
// component's Units (the ratio in plain numbers).
//
// Cache record: the component's 1 byte (DrawComponent).

#include "BarCode.h"
#include "CustomComponent.h"

#include <memory>

// The design state in which a designer sets fonts on all of its selection: a bar code keeps its
// own.
constexpr uint16_t dsKeepBarCodeFont = 0x400;

// Data is checked against its symbology by CheckBarCodeData (BarCodeEncoder.h), shared with the
// draw command and the tool.
// The data a component shows after a change to the type (dataAware: a database bar code).
QString BarCodeSampleData(TrpBarCodeType type, bool calcCheckDigit, bool dataAware = false);
// The narrowest bar a type starts with, in inches.
double DefaultBarWidthInches(TrpBarCodeType type);

// The narrowest bar accepted, in inches (four decimals).
constexpr double MinBarWidthInches = 0.004;
constexpr double MaxBarWidthInches = 0.1;

class TrpCustomBarCode : public TrpCustomComponent {
public:
    explicit TrpCustomBarCode(TrpOwner* owner = nullptr);
    ~TrpCustomBarCode() override;
    QString ClassName() const override { return QStringLiteral("TrpCustomBarCode"); }
    // Its designer popup menu's items and their binding.
    void CreatePopupMenu(TrpPopupMenu& menu) override;
    void UpdatePopupMenu(TrpPopupMenu& menu) override;

    // ---- Symbology and options ----
    TrpBarCodeType BarCodeType() const { return FBarCodeType; }
    // A new type takes its sample data and bar width and the options it needs (POSTNET and FIM
    // size themselves without text, UPC and EAN size their text, Code 128 encodes itself), in
    // one bulk change.
    virtual void SetBarCodeType(TrpBarCodeType value);
    const QString& AddOnCode() const { return FAddOnCode; }
    // 2 or 5 characters, UPC and EAN only (messages 423, 424).
    void SetAddOnCode(const QString& value);
    bool AutoEncode() const { return FAutoEncode; }
    // Turning on is ignored for a type other than Code 128.
    void SetAutoEncode(bool value);
    bool AutoSizeFont() const { return FAutoSizeFont; }
    // Cannot be turned off for UPC and EAN (message 426).
    void SetAutoSizeFont(bool value);
    TColor BarColor() const { return FBarColor; }
    // The font colour follows.
    void SetBarColor(TColor value);
    // The narrowest bar in Units; between 0.004 and 0.1 inch (messages 427, 428).
    float BarWidth() const;
    void SetBarWidth(double value);
    int mmBarWidth() const { return FmmBarWidth; }
    // The streamed value, stored as it is.
    void SetmmBarWidth(int value) { FmmBarWidth = value; }
    bool BearerBars() const { return FBearerBars; }
    // Interleaved 2 of 5 only (message 429).
    void SetBearerBars(bool value);
    bool CalcCheckDigit() const { return FCalcCheckDigit; }
    void SetCalcCheckDigit(bool value);
    TrpBarCodeOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TrpBarCodeOrientation value);
    bool PrintHumanReadable() const { return FPrintHumanReadable; }
    void SetPrintHumanReadable(bool value);
    // The ratio of wide to narrow bars; only a positive ratio is taken.
    float WideBarRatio() const;
    void SetWideBarRatio(double value);
    int mmWideBarRatio() const { return FmmWideBarRatio; }
    void SetmmWideBarRatio(int value) { FmmWideBarRatio = value; }

    // ---- Data ----
    // The text encoded: the component's own (a database bar code reads its field).
    virtual QString Data() const { return FData; }
    void SetData(const QString& value);
    // Whether the data passed the check of its symbology at its last change.
    bool CodeValid() const { return FCodeValid; }

    // ---- Bulk changes ----
    // Changes between the two are sized once, at the end.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // The size the last auto sizing found (thousandths).
    int AutoWidth() const { return FAutoWidth; }
    int AutoHeight() const { return FAutoHeight; }

    // The settings of the configuration form, applied in one bulk change (the check digit
    // stored as it is, then the type, orientation, bar width, ratio, add-on, bearer bars and
    // encoding through their setters, in this order).
    struct TSettings {
        TrpBarCodeType BarCodeType = bcCode39;
        TrpBarCodeOrientation Orientation = orLeftToRight;
        double BarWidth = 0.01; // in Units
        double WideBarRatio = 3;
        QString AddOnCode;
        bool BearerBars = false;
        bool CalcCheckDigit = true;
        bool AutoEncode = false;
    };
    TSettings Settings() const;
    void ApplySettings(const TSettings& settings);

    // Tells the text in an information box, unless the component is read or prints.
    virtual void ShowMessage(const QString& text);

    // ---- Printable ----
    QString Caption() override { return Data(); }
    void SetCaption(const QString& value) override;
    // POSTNET and FIM cannot be turned off (message 425).
    void SetAutoSize(bool value) override;
    void SetFont(const TrpFont& font) override;
    // The bar colour follows the font's.
    void FontChanged() override;
    // With AutoSize the component takes the size of its code at the printer's resolution.
    void AdjustBounds() override;
    QString GetDefaultPropHint() const override;
    bool UsesDesignImage() const override;
    void PropertiesToDrawCommand(TrpDrawCommand& command) override;
    // The code drawn at the screen's resolution, stretched to the component; an invalid code in
    // a designer is framed with a dashed line.
    void PaintDesignControl(TCanvas& canvas) override;

protected:
    // Checks the data; a broken rule is told (ShowMessage) unless quiet.
    bool CheckData(const QString& data, bool quiet);
    // Whether the component is being read (values are stored as they come).
    bool Reading() const { return IsLoading(); }

private:
    void FillCommand(TrpDrawBarCode& command);
    TrpDrawBarCode& SizingCommand();

    QString FAddOnCode;
    bool FAutoEncode = false;
    bool FAutoSizeFont = true;
    int FAutoWidth = 0, FAutoHeight = 0;
    TrpBarCodeType FBarCodeType = bcCode39;
    TColor FBarColor = clBlack;
    int FmmBarWidth = 0;
    bool FBearerBars = false;
    bool FCalcCheckDigit = true;
    QString FData = QStringLiteral("Barcode");
    std::unique_ptr<TrpDrawBarCode> FSizingCommand;
    TrpBarCodeOrientation FOrientation = orLeftToRight;
    bool FPrintHumanReadable = true;
    int FmmWideBarRatio = 0;
    int FUpdateCount = 0;
    bool FCodeValid = true;
};

class TrpBarCode : public TrpCustomBarCode {
public:
    explicit TrpBarCode(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpBarCode"); }
};

// A bar code of a pipeline field's value: at design time without data the type's sample, while
// printing without data nothing.
class TrpDBBarCode : public TrpCustomBarCode {
public:
    explicit TrpDBBarCode(TrpOwner* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TrpDBBarCode"); }

    // The field's value as printed (empty for Null or a value that cannot be read).
    QString Data() const override;
    bool IsDataAware() const override { return true; }
    void SetDataField(const QString& field) override;
    // The data is taken again from the field.
    void SetCaption(const QString& value) override;
    void Notify(TrpCommunicator* sender, int operation) override;
};

// Registers the reflection of the bar codes: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterBarCodeReflection();
