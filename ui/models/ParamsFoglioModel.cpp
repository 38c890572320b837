/*
 * Backs the sheet form and the smaller sheet-scale form, keeping what the user types as text and
 * converting it to tenths or whole numbers on demand. In the sheet form a paper, standard or
 * orientation choice is applied first, then SizeCheck judges the result, and the choice is either
 * recorded by Remember or undone with message 40. FAccepted and FAcceptedItem hold the state to
 * fall back on, so they must be filled before the first choice, which SetPageSetup does. Both
 * forms judge a typed scale with ScaleOf.
 */
#include "ParamsFoglioModel.h"

#include "Formatting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The least page content each way, whatever the figures' extent.
constexpr int32_t MinimumExtent = 500;

// Millimetres in an edit, from tenths.
QString MillimetreText(int32_t tenths) {
    // Dividing by 10.0 keeps the last digit: 2975 tenths become 297.5, where integer division
    // would give 297.
    return ShortestText(tenths / 10.0);
}

// Half-to-even rounding of millimetres to tenths, within the 32-bit range.
std::optional<int32_t> TenthsOfText(const QString& text) {
    const std::optional<double> mm = FieldNumber(text);
    // A NaN would slip through the range test below, since comparisons with it are false, and
    // converting it to an integer is undefined.
    if (!mm || !std::isfinite(*mm)) return std::nullopt;
    // Under the default rounding mode 10.25 mm gives 102.5 and so 102, while 10.75 mm gives 107.5
    // and so 108.
    const double tenths = std::nearbyint(*mm * 10.0);
    if (std::fabs(tenths) > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(tenths);
}

} // namespace

std::optional<int32_t> ScaleOf(const QString& text) {
    int value = 0;
    if (!TryParseInt(text, value) || value < 1) return std::nullopt;
    return value;
}

// ---------------------------------------------------------------------------------------------
// The sheet form

const std::vector<TParamsFoglioModel::TPaperItem>& TParamsFoglioModel::PaperItems() {
    // The position is the combo's index and differs from the code: position 0 has code 10, while
    // code 0 is at position 8. Each width is below its height, which ShowPaperSize relies on for
    // portrait.
    static const std::vector<TPaperItem> items = {
        {QStringLiteral("Lettera  [8,5 x 11 pollici]"), 10, 2150, 2790},
        {QStringLiteral("Tabloid  [11 x 17 pollici]"), 9, 2790, 4310},
        {QStringLiteral("A6       [7,4 x 10,5 cm]"), 6, 740, 1050},
        {QStringLiteral("A5       [14,8 x 21 cm]"), 5, 1480, 2100},
        {QStringLiteral("A4       [21 x 29,7 cm]"), 4, 2100, 2970},
        {QStringLiteral("A3       [29,7 x 42,1 cm]"), 3, 2970, 4210},
        {QStringLiteral("A2       [42,1 x 59,4 cm]"), 2, 4210, 5940},
        {QStringLiteral("A1       [59,4 x 84,1 cm]"), 1, 5940, 8410},
        {QStringLiteral("A0       [84,1 x 118,9 cm]"), 0, 8410, 11890},
        {QStringLiteral("B5       [17,6 x 25 cm]"), 8, 1760, 2500},
        {QStringLiteral("B4       [25 x 35,3 cm]"), 7, 2500, 3530},
    };
    return items;
}

int TParamsFoglioModel::PaperItemOf(int32_t code) {
    const auto& items = PaperItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Code == code) return static_cast<int>(i);
    return -1;
}

const std::array<QString, TParamsFoglioModel::ctCount>& TParamsFoglioModel::ControlNames() {
    // The order must be that of TControl, because ControlIndex uses a name's position here as the
    // index into FTexts and FAccepted.
    static const std::array<QString, ctCount> names = {
        QStringLiteral("EditNome"),   QStringLiteral("EditScala"),  QStringLiteral("Larghezza"),
        QStringLiteral("Altezza"),    QStringLiteral("EdSinistro"), QStringLiteral("EdDestro"),
        QStringLiteral("EdSuperiore"), QStringLiteral("EdInferiore")};
    return names;
}

int TParamsFoglioModel::ControlIndex(const QString& control) {
    const auto& names = ControlNames();
    const auto found = std::find(names.begin(), names.end(), control);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

TParamsFoglioModel::TParamsFoglioModel(const TSheetParamsForm& form) {
    // The page setup is stored without a size check, so a page below the minimum is still shown as
    // it was saved. It also calls Remember before the name and scale are filled, which does no
    // harm because RestoreRemembered leaves those two alone.
    SetPageSetup(form.Paper, form.Orientation == 1, form.CustomWidth, form.CustomHeight, form.RightMargin,
                 form.LeftMargin, form.TopMargin, form.BottomMargin);
    SetSheetName(form.Name);
    SetDescription(form.Description);
    SetMinimumSize(form.MinimumWidth, form.MinimumHeight);
    SetScale(form.Scale);
    SetMultiplier(form.QuantityMultiplier);
    if (form.ReadOnly) ShowReadOnly();
}

void TParamsFoglioModel::SetPageSetup(int32_t paper, bool portrait, int32_t customWidth, int32_t customHeight,
                                      int32_t right, int32_t left, int32_t top, int32_t bottom) {
    FPortrait = portrait;
    FTexts[ctSinistro] = MillimetreText(left);
    FTexts[ctDestro] = MillimetreText(right);
    FTexts[ctSuperiore] = MillimetreText(top);
    FTexts[ctInferiore] = MillimetreText(bottom);
    const int item = PaperItemOf(paper);
    // A code without an item makes the page custom; FItem then keeps its earlier value, the paper
    // StandardChosen will offer.
    FCustom = item < 0;
    if (FCustom) {
        FTexts[ctLarghezza] = MillimetreText(customWidth);
        FTexts[ctAltezza] = MillimetreText(customHeight);
    } else {
        FItem = item;
    }
    ShowPaperSize();
    // The sizes agree with the orientation.
    const std::optional<int32_t> width = TenthsOf(ctLarghezza);
    const std::optional<int32_t> height = TenthsOf(ctAltezza);
    // A custom page stored as 2970 x 2100 with portrait set becomes 2100 x 2970. A square page
    // stays as it is under either orientation.
    if (width && height && (FPortrait ? *height < *width : *height > *width))
        std::swap(FTexts[ctLarghezza], FTexts[ctAltezza]);
    // Gives the later restores a filled state to return to.
    Remember();
}

void TParamsFoglioModel::SetMinimumSize(int32_t width, int32_t height) {
    FMinWidth = std::max(width, MinimumExtent);
    FMinHeight = std::max(height, MinimumExtent);
}

void TParamsFoglioModel::SetScale(int32_t scale) {
    FTexts[ctScala] = QString::number(scale);
}

QString TParamsFoglioModel::Text(const QString& control) const {
    const int index = ControlIndex(control);
    return index < 0 ? QString() : FTexts[index];
}

void TParamsFoglioModel::TextEdited(const QString& control, const QString& text) {
    const int index = ControlIndex(control);
    if (index >= 0) FTexts[index] = text;
}

std::optional<int32_t> TParamsFoglioModel::TenthsOf(TControl control) const {
    return TenthsOfText(FTexts[control]);
}

int32_t TParamsFoglioModel::MarginOf(TControl control) const {
    // The fallback of 150 tenths is a margin of 15 mm.
    return TenthsOf(control).value_or(150);
}

int32_t TParamsFoglioModel::GetPageWidth() const {
    return TenthsOf(ctLarghezza).value_or(0);
}

int32_t TParamsFoglioModel::GetPageHeight() const {
    return TenthsOf(ctAltezza).value_or(0);
}

int32_t TParamsFoglioModel::GetPaperCode() const {
    return FCustom ? int32_t(spCustom) : PaperItems()[FItem].Code;
}

int32_t TParamsFoglioModel::GetScale() const {
    int value = 0;
    // Any whole number is returned, even one below 1; the lower bound is applied by ExitCheck
    // through ScaleOf.
    return TryParseInt(FTexts[ctScala], value) ? value : 1;
}

bool TParamsFoglioModel::SizeCheck() const {
    // The 64-bit result keeps the subtractions below from overflowing when the edits hold values
    // near the 32-bit limits.
    const auto value = [this](TControl control) -> int64_t {
        if (const std::optional<int32_t> tenths = TenthsOf(control)) return *tenths;
        return TenthsOfText(FAccepted[control]).value_or(0);
    };
    // A4 portrait with margins of 150 leaves 2100 - 150 - 150 = 1800 across and 2970 - 300 = 2670
    // down; each must reach its minimum, and being equal is enough.
    return value(ctLarghezza) - value(ctSinistro) - value(ctDestro) >= FMinWidth &&
           value(ctAltezza) - value(ctSuperiore) - value(ctInferiore) >= FMinHeight;
}

void TParamsFoglioModel::ShowPaperSize() {
    // On a custom page the sizes are the user's own and must not be overwritten by the paper's.
    if (FCustom) return;
    const TPaperItem& paper = PaperItems()[FItem];
    FTexts[ctLarghezza] = MillimetreText(FPortrait ? paper.Width : paper.Height);
    FTexts[ctAltezza] = MillimetreText(FPortrait ? paper.Height : paper.Width);
}

void TParamsFoglioModel::Remember() {
    FAccepted = FTexts;
    FAcceptedItem = FItem;
}

void TParamsFoglioModel::RestoreRemembered() {
    // The name and scale are left out, so undoing a page choice does not throw away what was typed
    // in them.
    for (TControl control : {ctLarghezza, ctAltezza, ctSinistro, ctDestro, ctSuperiore, ctInferiore})
        FTexts[control] = FAccepted[control];
    FItem = FAcceptedItem;
}

TCheck TParamsFoglioModel::PaperChosen(int item) {
    // An index outside the list, such as -1 for no selection, changes nothing and gives no
    // message.
    if (item < 0 || item >= static_cast<int>(PaperItems().size())) return std::nullopt;
    FItem = item;
    ShowPaperSize();
    if (!SizeCheck()) {
        RestoreRemembered();
        return Refuse(40, QStringLiteral("ComboLayout"));
    }
    Remember();
    return std::nullopt;
}

TCheck TParamsFoglioModel::StandardChosen() {
    if (!FCustom) return std::nullopt;
    // Must be cleared before ShowPaperSize, which does nothing while the page is custom.
    FCustom = false;
    ShowPaperSize();
    if (!SizeCheck()) {
        FCustom = true;
        RestoreRemembered();
        return Refuse(40, QStringLiteral("RadioCustom"));
    }
    Remember();
    return std::nullopt;
}

void TParamsFoglioModel::CustomChosen() {
    // The shown sizes do not change, so there is nothing to check or record. FItem is kept so that
    // StandardChosen can return to that paper.
    FCustom = true;
}

TCheck TParamsFoglioModel::OrientationChosen(bool portrait) {
    // Choosing the current orientation again must stop here, or the exchange below would turn the
    // page the wrong way.
    if (portrait == FPortrait) return std::nullopt;
    FPortrait = portrait;
    std::swap(FTexts[ctLarghezza], FTexts[ctAltezza]);
    if (!SizeCheck()) {
        // A second exchange undoes the first exactly; unlike RestoreRemembered it leaves margin
        // texts not yet accepted as they are.
        FPortrait = !portrait;
        std::swap(FTexts[ctLarghezza], FTexts[ctAltezza]);
        // The control named is the button of the orientation that has come back, not the one just
        // chosen.
        return Refuse(40, portrait ? QStringLiteral("RadioOrizzontale") : QStringLiteral("RadioVerticale"));
    }
    Remember();
    return std::nullopt;
}

bool TParamsFoglioModel::MultiplierChanged(int32_t value) {
    if (value < 1) return false;
    FMultiplier = value;
    return true;
}

QStringList TParamsFoglioModel::ExitChecked() const {
    QStringList controls;
    for (const QString& name : ControlNames()) controls.append(name);
    return controls;
}

TCheck TParamsFoglioModel::ExitCheck(const QString& control) {
    const int index = ControlIndex(control);
    switch (index) {
    case ctNome:
        if (FTexts[ctNome].isEmpty()) return RefuseFocus(control);
        return std::nullopt;
    case ctScala:
        if (!ScaleOf(FTexts[ctScala])) return RefuseFocus(control);
        return std::nullopt;
    case ctLarghezza:
    case ctAltezza:
    case ctSinistro:
    case ctDestro:
    case ctSuperiore:
    case ctInferiore: {
        const std::optional<int32_t> tenths = TenthsOf(TControl(index));
        // The sign test covers only the margins and depends on their following ctSinistro in
        // TControl.
        if (!tenths || (index >= ctSinistro && *tenths < 0)) return RefuseFocus(control);
        if (!SizeCheck()) {
            // 41 height, 42 width, 43-46 left, right, top, bottom.
            static const int messages[ctCount] = {-1, -1, 42, 41, 43, 44, 45, 46};
            // SizeCheck has already judged the new text, so it can now be replaced; the other
            // edits keep theirs.
            FTexts[index] = FAccepted[index];
            return Refuse(messages[index], control);
        }
        // Only this edit is recorded, because another one may still hold text that has not passed
        // its own check.
        FAccepted[index] = FTexts[index];
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void TParamsFoglioModel::Answer(TSheetParamsForm& form) const {
    form.Name = GetSheetName();
    form.Description = GetDescription();
    form.Paper = GetPaperCode();
    form.Orientation = GetPortrait() ? 1 : 0;
    // The shown size goes out for a standard paper too; SetPageSetup reads it back only when the
    // paper code has no item.
    form.CustomWidth = GetPageWidth();
    form.CustomHeight = GetPageHeight();
    form.RightMargin = GetRightMargin();
    form.LeftMargin = GetLeftMargin();
    form.TopMargin = GetTopMargin();
    form.BottomMargin = GetBottomMargin();
    form.Scale = GetScale();
    form.QuantityMultiplier = GetMultiplier();
}

// ---------------------------------------------------------------------------------------------
// The sheet-scale form

TImpostaScalaModel::TImpostaScalaModel(const TSheetScaleForm& form) {
    SetScales(form.CurrentScale, form.Scale);
}

void TImpostaScalaModel::SetScales(int32_t current, int32_t proposed) {
    FCurrent = QStringLiteral("1:") + QString::number(current);
    FScale = QString::number(proposed);
}

int32_t TImpostaScalaModel::GetScale() const {
    // Since ScaleOf never yields a value below 1, a result of 0 can only mean that the text is no
    // valid scale.
    return ScaleOf(FScale).value_or(0);
}

TCheck TImpostaScalaModel::ExitCheck(const QString& control) {
    if (control == QLatin1String("edNuovaScala") && !ScaleOf(FScale)) return RefuseFocus(control);
    return std::nullopt;
}

void TImpostaScalaModel::Answer(TSheetScaleForm& form) const {
    form.Scale = GetScale();
}
