/*
 * Turns a bar code's settings and data into a size, a picture in the designer and a filled draw
 * command for the page. Setters such as SetData store a value and call AdjustBounds, which
 * measures the code with a private draw command unless the component is being read or a bulk
 * change is open. FillCommand alone copies the fields into a command, so sizing, painting and
 * printing work from the same values. The database variant replaces Data() with its field's value
 * and brings changes in through SetData. Registration of the classes and their published
 * properties comes last.
 */
#include "BarCodeComponent.h"

#include "DisplayFormat.h"
#include "EngineTexts.h"
#include "ModelTables.h"
#include "ReportErrors.h"
#include "ReportVariant.h"

#include "Canvas.h"
#include "UIServices.h"

#include <cmath>

// With calcCheckDigit the UPC-A sample leaves its last digit to be worked out: 01234567890 gives 3
// x (0+2+4+6+8+0) + (1+3+5+7+9) = 60 + 25 = 85, and 5 more reach 90, so the full form ends in 5. A
// type outside the enumeration gives an empty string.
QString BarCodeSampleData(TrpBarCodeType type, bool calcCheckDigit, bool dataAware) {
    switch (type) {
    case bcUPC_A: return calcCheckDigit ? QStringLiteral("01234567890") : QStringLiteral("012345678905");
    case bcUPC_E: return calcCheckDigit ? QStringLiteral("012345") : QStringLiteral("0123456");
    case bcEAN_13: return QStringLiteral("0012345678905");
    case bcEAN_8: return QStringLiteral("20123451");
    case bcInt2of5: return calcCheckDigit ? QStringLiteral("0123456789") : QStringLiteral("01234567");
    case bcCode128:
        // Start C encodes digits in pairs, so 1234 takes two symbols; the CodeB character then
        // switches to the set that holds letters and the space.
        return QString(QChar(Code128::StartC)) + QStringLiteral("1234") + QChar(Code128::CodeB) + QStringLiteral(" abcd");
    case bcCode39: return dataAware ? QStringLiteral("DBBarCode") : QStringLiteral("BarCode");
    case bcPostnet: return QStringLiteral("012345678");
    case bcFIM: return QStringLiteral("A");
    case bcCodabar: return QStringLiteral("A01234B");
    case bcMSI: return QStringLiteral("0139725");
    }
    return QString();
}

double DefaultBarWidthInches(TrpBarCodeType type) {
    switch (type) {
    case bcUPC_A:
    case bcUPC_E:
    case bcEAN_13:
    case bcEAN_8: return 0.013;
    case bcInt2of5: return 0.015;
    case bcPostnet: return 0.02;
    case bcFIM: return 0.031;
    case bcCode128:
    case bcCode39:
    case bcCodabar:
    case bcMSI: return 0.01;
    }
    return 0.01;
}

// ---- TrpCustomBarCode

namespace {

// One inch is 25400 thousandths of a millimetre, so 0.01 becomes 254. Inches do not depend on a
// resolution, hence no printer.
int InchesToMM(double inches) {
    return UnitsToMMThousandths(utInches, 0, nullptr, inches);
}

// SetBarCodeType turns AutoSize on for these types and SetAutoSize refuses to turn it off; both
// ask here, so that they agree on the list.
bool SizesItself(TrpBarCodeType type) {
    return type == bcPostnet || type == bcFIM;
}

} // namespace

TrpCustomBarCode::TrpCustomBarCode(TrpOwner* owner) : TrpCustomComponent(owner) {
    // Nothing is sized while the component is made.
    BeginUpdate();
    FmmBarWidth = InchesToMM(0.01);
    // The ratio is kept as if it were a length in inches: 3 becomes 76200, and WideBarRatio()
    // turns that back into 3.
    FmmWideBarRatio = InchesToMM(3);
    TrpPrintable::SetColor(clWhite);
    TrpFont font = Font();
    font.Name = QStringLiteral("Courier New");
    TrpPrintable::SetFont(font);
    SetBounds(mmLeft(), mmTop(), InchesToMM(1.53), InchesToMM(0.5083));
    TrpPrintable::SetAutoSize(true);
    DrawCommandClass = [] { return std::make_unique<TrpDrawBarCode>(); };
    // Set straight to zero instead of through EndUpdate, which would size or redraw a component
    // still being made.
    FUpdateCount = 0;
}

TrpCustomBarCode::~TrpCustomBarCode() = default;

void TrpCustomBarCode::ShowMessage(const QString& text) {
    if (Reading() || IsPrinting() || text.isEmpty()) return;
    UIServices().MessageBox(TMsgKind::Information, QString(), text, TMsgButtons::Ok);
}

// Judges by the current type and check digit setting, so both must be stored before the call. The
// caller keeps the result, in FCodeValid or in a command's CodeOK.
bool TrpCustomBarCode::CheckData(const QString& data, bool quiet) {
    const TrpBarCodeCheck check = CheckBarCodeData(FBarCodeType, data, FCalcCheckDigit);
    if (!check.Valid && !quiet) ShowMessage(check.Message);
    return check.Valid;
}

void TrpCustomBarCode::EndUpdate() {
    // Bulk changes may nest: when ApplySettings changes the type, the count goes 1, 2, 1, 0 and
    // only the last step refreshes. A call without its BeginUpdate leaves the count at 0 and still
    // refreshes.
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount > 0) return;
    if (AutoSize()) AdjustBounds();
    else InvalidateDesignControl();
}

void TrpCustomBarCode::SetBarCodeType(TrpBarCodeType value) {
    if (value == FBarCodeType) return;
    // The sample data and defaults below would overwrite options the stream has already delivered,
    // so reading stores the type and nothing else.
    if (Reading()) {
        FBarCodeType = value;
        return;
    }
    BeginUpdate();
    // The type goes in before the options below, because SetAutoEncode ignores being turned on
    // while another type is set.
    FBarCodeType = value;
    FData = BarCodeSampleData(value, FCalcCheckDigit, IsDataAware());
    FCodeValid = true;
    if (SizesItself(value)) {
        SetAutoSize(true);
        FPrintHumanReadable = false;
    }
    if (IsUpcEan(value)) FAutoSizeFont = true;
    if (value == bcCode128) SetAutoEncode(true);
    FmmBarWidth = InchesToMM(DefaultBarWidthInches(value));
    AdjustBounds();
    EndUpdate();
    Changed();
}

void TrpCustomBarCode::SetAddOnCode(const QString& value) {
    if (value == FAddOnCode) return;
    if (!Reading()) {
        // An empty value passes both tests whatever the type, so an add-on can still be cleared
        // after a change to a type that takes none.
        if (!value.isEmpty() && !IsUpcEan(FBarCodeType)) return ShowMessage(GetEngineMessage(423));
        if (value.size() != 0 && value.size() != 2 && value.size() != 5) return ShowMessage(GetEngineMessage(424));
    }
    FAddOnCode = value;
    AdjustBounds();
    Changed();
}

void TrpCustomBarCode::SetAutoEncode(bool value) {
    if (value == FAutoEncode) return;
    if (!Reading() && value && FBarCodeType != bcCode128) return;
    FAutoEncode = value;
    AdjustBounds();
    Changed();
}

void TrpCustomBarCode::SetAutoSize(bool value) {
    if (!value && SizesItself(FBarCodeType) && !Reading()) return ShowMessage(GetEngineMessage(425));
    TrpCustomComponent::SetAutoSize(value);
}

void TrpCustomBarCode::SetAutoSizeFont(bool value) {
    if (value == FAutoSizeFont) return;
    if (!value && IsUpcEan(FBarCodeType) && !Reading()) return ShowMessage(GetEngineMessage(426));
    FAutoSizeFont = value;
    AdjustBounds();
    Changed();
}

void TrpCustomBarCode::SetBarColor(TColor value) {
    FBarColor = value;
    if (Font().Color != value) {
        TrpFont font = Font();
        font.Color = value;
        // The ancestor's SetFont is called directly, because this class's own does nothing in the
        // state dsKeepBarCodeFont and the text would then keep its former colour.
        TrpCustomComponent::SetFont(font);
    }
    InvalidateDesignControl();
    Changed();
}

void TrpCustomBarCode::FontChanged() {
    FBarColor = Font().Color;
    TrpCustomComponent::FontChanged();
}

void TrpCustomBarCode::SetFont(const TrpFont& font) {
    if (DesignState() & dsKeepBarCodeFont) return;
    TrpCustomComponent::SetFont(font);
}

float TrpCustomBarCode::BarWidth() const {
    return MMThousandthsToUnits(FmmBarWidth, Units(), 0, GetPrinter());
}

void TrpCustomBarCode::SetBarWidth(double value) {
    const int width = UnitsToMMThousandths(Units(), 0, GetPrinter(), value);
    if (width == FmmBarWidth) return;
    if (!Reading()) {
        const auto fourDecimals = [](double inches) { return std::round(inches * 10000) / 10000; };
        // Four decimals absorb the rounding of the stored integer: 0.004 inch is 101.6
        // thousandths, and 102 reads back as 0.004016, 101 as 0.003976, yet both round to 0.0040
        // and pass the lower limit.
        const double inches = fourDecimals(double(MMThousandthsToUnits(width, utInches, 0, nullptr)));
        const auto refuse = [this](int message, double limitInches) {
            const float limit = MMThousandthsToUnits(InchesToMM(limitInches), Units(), 0, GetPrinter());
            ShowMessage(FormatEngineMessage(message, {{QStringLiteral("width"), QString::number(double(limit), 'g', 6)}}));
        };
        if (inches < MinBarWidthInches) return refuse(427, MinBarWidthInches);
        if (inches > MaxBarWidthInches) return refuse(428, MaxBarWidthInches);
    }
    FmmBarWidth = width;
    AdjustBounds();
    Changed();
}

void TrpCustomBarCode::SetBearerBars(bool value) {
    if (value == FBearerBars) return;
    if (value && FBarCodeType != bcInt2of5 && !Reading()) return ShowMessage(GetEngineMessage(429));
    FBearerBars = value;
    AdjustBounds();
    Changed();
}

void TrpCustomBarCode::SetCalcCheckDigit(bool value) {
    if (value == FCalcCheckDigit) return;
    FCalcCheckDigit = value;
    // Whether data fits can depend on this setting, as the UPC-A samples show with 11 digits
    // against 12. Data() is asked rather than FData, so a database bar code checks its field's
    // value. The setting stays even when the check fails.
    if (!Reading()) FCodeValid = CheckData(Data(), false);
    AdjustBounds();
    Changed();
}

void TrpCustomBarCode::SetData(const QString& value) {
    if (value == FData) return;
    // Unlike a refused option, data that fails the check stays stored; FCodeValid then turns
    // false.
    FData = value;
    if (Reading()) return;
    FCodeValid = CheckData(value, false);
    AdjustBounds();
    // A field's value moving from record to record is no edit of the component, so a data-aware
    // one reports no change.
    if (!IsDataAware()) Changed();
}

void TrpCustomBarCode::SetCaption(const QString& value) {
    SetData(value);
}

void TrpCustomBarCode::SetOrientation(TrpBarCodeOrientation value) {
    FOrientation = value;
    Changed();
    AdjustBounds();
}

void TrpCustomBarCode::SetPrintHumanReadable(bool value) {
    FPrintHumanReadable = value;
    Changed();
    AdjustBounds();
}

float TrpCustomBarCode::WideBarRatio() const {
    return MMThousandthsToUnits(FmmWideBarRatio, utInches, 0, nullptr);
}

void TrpCustomBarCode::SetWideBarRatio(double value) {
    // Written as !(value > 0), the test turns away NaN along with zero and negatives. The value is
    // narrowed to float to match the getter, since 2.2 as a double differs from 2.2 as a float.
    if (!(value > 0) || float(value) == WideBarRatio()) return;
    FmmWideBarRatio = InchesToMM(value);
    AdjustBounds();
    Changed();
}

TrpCustomBarCode::TSettings TrpCustomBarCode::Settings() const {
    TSettings settings;
    settings.BarCodeType = FBarCodeType;
    settings.Orientation = FOrientation;
    settings.BarWidth = BarWidth();
    settings.WideBarRatio = WideBarRatio();
    settings.AddOnCode = FAddOnCode;
    settings.BearerBars = FBearerBars;
    settings.CalcCheckDigit = FCalcCheckDigit;
    settings.AutoEncode = FAutoEncode;
    return settings;
}

void TrpCustomBarCode::ApplySettings(const TSettings& settings) {
    BeginUpdate();
    // The order matters. The check digit goes first and straight into its field, because
    // SetBarCodeType picks its sample by it and the setter would check the old data. The type
    // comes before the width, which a new type resets, and before the add-on, bearer bars and
    // encoding, whose setters test the type.
    FCalcCheckDigit = settings.CalcCheckDigit;
    SetBarCodeType(settings.BarCodeType);
    SetOrientation(settings.Orientation);
    SetBarWidth(settings.BarWidth);
    SetWideBarRatio(settings.WideBarRatio);
    SetAddOnCode(settings.AddOnCode);
    SetBearerBars(settings.BearerBars);
    SetAutoEncode(settings.AutoEncode);
    EndUpdate();
}

// AdjustBounds and PaintDesignControl share this command, and each calls FillCommand before using
// it because the other may have left older values in it.
TrpDrawBarCode& TrpCustomBarCode::SizingCommand() {
    if (!FSizingCommand) FSizingCommand = std::make_unique<TrpDrawBarCode>();
    return *FSizingCommand;
}

void TrpCustomBarCode::AdjustBounds() {
    if (Reading() || FUpdateCount > 0) return;
    if (AutoSize()) {
        TrpDrawBarCode& command = SizingCommand();
        FillCommand(command);
        command.Left = 0;
        command.Top = 0;
        command.Width = mmWidth();
        command.Height = mmHeight();
        // CalcSize may replace the width and height and may find the code unusable, so CodeOK is
        // tested after it. With an unusable code the component keeps its last bounds.
        command.CalcSize(GetPrinter());
        if (command.CodeOK) {
            FAutoWidth = command.Width;
            FAutoHeight = command.Height;
            SetBounds(mmLeft(), mmTop(), FAutoWidth, FAutoHeight);
        }
    }
    InvalidateDesignControl();
}

void TrpCustomBarCode::FillCommand(TrpDrawBarCode& command) {
    command.Alignment = Alignment();
    command.AddOnCode = FAddOnCode;
    command.AutoEncode = FAutoEncode;
    command.AutoSize = AutoSize();
    command.AutoSizeFont = FAutoSizeFont;
    command.BarCodeType = FBarCodeType;
    command.BarColor = FBarColor;
    command.BarWidth = FmmBarWidth;
    command.BearerBars = FBearerBars;
    command.CalcCheckDigit = FCalcCheckDigit;
    command.Color = Color();
    // Data() is read once and the check runs on that copy, so the text judged is the text drawn
    // even when it comes from a field. Position and size are left to the caller.
    command.Data = Data();
    command.CodeOK = CheckData(command.Data, true);
    command.Font = Font();
    command.Orientation = FOrientation;
    command.PrintHumanReadable = FPrintHumanReadable;
    command.Transparent = Transparent();
    command.WideBarRatio = WideBarRatio();
    // The setters told the data's faults when it changed: the commands filled for sizing,
    // painting and the page tell none.
    command.NoMessages = true;
}

void TrpCustomBarCode::PropertiesToDrawCommand(TrpDrawCommand& command) {
    TrpCustomComponent::PropertiesToDrawCommand(command);
    auto* code = dynamic_cast<TrpDrawBarCode*>(&command);
    if (!code) return;
    // Each record's data is checked again, without a message.
    FillCommand(*code);
    code->Left = PrintPosRect.left();
    code->Top = PrintPosRect.top();
    code->Width = PrintPosRect.right() - PrintPosRect.left();
    code->Height = PrintPosRect.bottom() - PrintPosRect.top();
    code->CalcSize(GetPrinter());
}

QString TrpCustomBarCode::GetDefaultPropHint() const {
    return GetEngineMessage(694);
}

bool TrpCustomBarCode::UsesDesignImage() const {
    return !(Transparent() && Font().Color == clWhite);
}

void TrpCustomBarCode::PaintDesignControl(TCanvas& canvas) {
    if (FUpdateCount > 0) return;
    TrpDrawBarCode& command = SizingCommand();
    FillCommand(command);
    command.Width = mmWidth();
    command.Height = mmHeight();
    const QRect client = GetDesignClientRect();
    QImage image;
    // Invalid data, a refusal by the encoder or an EOndaError while rendering all leave the image
    // null, and the control then shows its background and, in a designer, the dashed frame.
    if (command.CodeOK) {
        command.CalcSize(GetPrinter()); // the encoder has the last word on the data
        try {
            if (command.CodeOK) image = command.RenderImage(canvas.PixelsPerInch());
        } catch (const EOndaError&) {
            image = QImage();
        }
    }
    const TCanvasPen savedPen = canvas.Pen();
    const TCanvasBrush savedBrush = canvas.Brush();
    if (!image.isNull()) {
        canvas.DrawImage(client.left(), client.top(), client.right(), client.bottom(), image);
    } else if (!Transparent()) {
        canvas.SetBrush(TCanvasBrush{Color(), bsSolid});
        canvas.FillRect(client.left(), client.top(), client.right(), client.bottom());
    }
    if (image.isNull() && (DesignState() & dsDesigning)) {
        canvas.SetPen(TCanvasPen{clBlack, 1, psDash, pmCopy});
        canvas.SetBrushStyle(bsClear);
        canvas.Rectangle(client.left(), client.top(), client.right(), client.bottom());
    }
    canvas.SetPen(savedPen);
    canvas.SetBrush(savedBrush);
}

// ---- TrpBarCode

TrpBarCode::TrpBarCode(TrpOwner* owner) : TrpCustomBarCode(owner) {
    DefaultPropName = QStringLiteral("Data");
    DefaultPropEditType = peGeneral;
}

// ---- TrpDBBarCode

TrpDBBarCode::TrpDBBarCode(TrpOwner* owner) : TrpCustomBarCode(owner) {}

QString TrpDBBarCode::Data() const {
    auto* self = const_cast<TrpDBBarCode*>(this);
    // An empty string while printing keeps sample text off the page, while the designer gets a
    // sample it can size and draw.
    if (!self->IsDataAvailable()) return IsPrinting() ? QString() : BarCodeSampleData(BarCodeType(), CalcCheckDigit(), true);
    TrpDataPipeline* pipeline = DataPipeline();
    TrpDataType type = dtString;
    try {
        type = pipeline->GetFieldDataType(DataField());
    } catch (...) {
        type = dtString;
    }
    try {
        const TrpVariant value = pipeline->GetFieldValue(DataField());
        QString text;
        TrpDisplayFormat::FormatValue(QString(), type, value, text);
        return text;
    } catch (const EDataError&) {
        return QString();
    } catch (const EConvertError&) {
        return QString();
    }
}

void TrpDBBarCode::SetDataField(const QString& field) {
    TrpCustomBarCode::SetDataField(field);
    // Sends itself the notice of a data change, so the rule on when to refresh stays in Notify.
    if (!Reading()) Notify(DataPipeline(), opDataChange);
}

void TrpDBBarCode::SetCaption(const QString&) {
    // The text passed in is ignored. SetData compares the field's value with the one kept in
    // FData, so an unchanged value causes no new check or sizing.
    SetData(Data());
}

void TrpDBBarCode::Notify(TrpCommunicator* sender, int operation) {
    TrpCustomBarCode::Notify(sender, operation);
    if (IsDestroying() || (operation != opFreeing && operation != opDataChange)) return;
    // Printing needs no refresh here, since FillCommand reads Data() afresh for each draw command.
    if ((DesignState() & dsDesigning) && !IsPrinting()) SetData(Data());
}

// ---- designer menu

void TrpCustomBarCode::CreatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomComponent::CreatePopupMenu(menu);
    menu.AddItems(PopupSettingItems, {{"AutoSize", 226},
                                      {"AutoSizeFont", 441},
                                      {"PrintHumanReadable", 442},
                                      {"ReprintOnOverFlow", 238},
                                      {"ShiftWithParent", 240},
                                      {"Transparent", 246},
                                      {"Configure", 443}});
}

void TrpCustomBarCode::UpdatePopupMenu(TrpPopupMenu& menu) {
    TrpCustomComponent::UpdatePopupMenu(menu);
    menu.DisableItems({"Configure"});
}

// ---- stored form

void RegisterBarCodeReflection() {
    using Bc = TrpCustomBarCode;
    auto barCode = MakeCommunicatorRTTI<Bc>(QStringLiteral("TrpCustomBarCode"),
                                            RegisteredModelClass("TrpCustomComponent"), false);
    {
        // The braces end the table, which refers to *barCode, before barCode is moved into the
        // registry.
        TrfTable<Bc> t(*barCode);
        MrProp(t, "AddOnCode", &Bc::AddOnCode, &Bc::SetAddOnCode, TrpVariant(QString()));
        // The variants equal the members' initial values in the class, false here and true for
        // CalcCheckDigit; a change to one needs the same in the other.
        MrProp(t, "AutoEncode", &Bc::AutoEncode, &Bc::SetAutoEncode, TrpVariant(false));
        MrProp(t, "AutoSizeFont", &Bc::AutoSizeFont, &Bc::SetAutoSizeFont, TrpVariant(true));
        MrProp(t, "BarCodeType", &Bc::BarCodeType, &Bc::SetBarCodeType, TrpVariant(), "TrpBarCodeType");
        MrProp(t, "BarColor", &Bc::BarColor, &Bc::SetBarColor);
        MrProp(t, "BearerBars", &Bc::BearerBars, &Bc::SetBearerBars, TrpVariant(false));
        MrProp(t, "CalcCheckDigit", &Bc::CalcCheckDigit, &Bc::SetCalcCheckDigit, TrpVariant(true));
        MrProp(t, "Orientation", &Bc::Orientation, &Bc::SetOrientation, TrpVariant(),
               "TrpBarCodeOrientation");
        MrProp(t, "PrintHumanReadable", &Bc::PrintHumanReadable, &Bc::SetPrintHumanReadable,
               TrpVariant(true));
        // These setters store the integer without a range check or sizing, so a streamed width
        // comes back without a detour through Units.
        MrMM<Bc>(*barCode, "mmBarWidth", &Bc::mmBarWidth, &Bc::SetmmBarWidth);
        MrMM<Bc>(*barCode, "mmWideBarRatio", &Bc::mmWideBarRatio, &Bc::SetmmWideBarRatio);
        MrUnits(t, "BarWidth", &Bc::BarWidth, &Bc::SetBarWidth);
        MrProp(t, "WideBarRatio", &Bc::WideBarRatio, &Bc::SetWideBarRatio);
        t.NotStored();
    }
    // The pointer returned is the parent of both classes below, so this registration has to come
    // first.
    const TrfClass* barCodeClass = MrRegisterComponentClass(std::move(barCode));
    auto plainBarCode = MakeCommunicatorRTTI<TrpBarCode>(QStringLiteral("TrpBarCode"), barCodeClass, true);
    MrProp(TrfTable<TrpBarCode>(*plainBarCode), "Data", &TrpBarCode::Data, &TrpBarCode::SetData);
    MrRegisterComponentClass(std::move(plainBarCode));
    MrRegisterComponentClass(
        MakeCommunicatorRTTI<TrpDBBarCode>(QStringLiteral("TrpDBBarCode"), barCodeClass, true));
}
